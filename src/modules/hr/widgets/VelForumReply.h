#pragma once
// The forum's thread view.
//
// - TVelRepeater: one panel per record of its own copy of a recordset,
//   stacked from the top in a scroll box; OnRender fills each new panel.
// - TSysForumReply (回复 of the forum function): opens the selected topic's
//   thread in Tfrm_sys_forum_reply ("论坛回复", the "论坛内容" query):
//   every post with the poster's avatar and name, the time and the content
//   as read-only rich text (links open in the browser); "回复" writes a
//   reply in Tfrm_sys_forum_reply_gaf ("回复") and shows it last.
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>
#include <functional>
#include <memory>

class QFrame;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TVelRichEditor;
class TVelUserFace;

// RenderPanel: the record's panel; Index: its position from 0;
// RenderParamStr: one value per field (blobs as bytes).
using TVelRenderEvent = std::function<void(QObject* Sender, QFrame* RenderPanel, int Index, const QVariant& RenderParamStr)>;

class TVelRepeater {
public:
  explicit TVelRepeater(QWidget* AParent);
  ~TVelRepeater();
  TVelRepeater(const TVelRepeater&) = delete;
  TVelRepeater& operator=(const TVelRepeater&) = delete;

  // A copy of the records shown.
  TVelRecordsetPtr Recordset() const;
  // Loads a copy of the records and renders each of them.
  void SetRecordset(const TVelRecordsetPtr& Value);
  // Appends the records (fields taken by name) and renders them below.
  void Append(const TVelRecordsetPtr& Rec);

  void SetOnRender(TVelRenderEvent Value) { FOnRender = std::move(Value); }
  QScrollArea* ScrollBox() const { return FScrollBox; }
  int PanelCount() const { return int(FRenderPanels.size()); }
  QFrame* Panel(int Index) const { return FRenderPanels.value(Index); }

private:
  void RenderCurrent();
  QScrollArea* FScrollBox = nullptr;
  QWidget* FContent = nullptr;
  QVBoxLayout* FLayout = nullptr;
  TVelRecordsetPtr FDataSet;
  QList<QFrame*> FRenderPanels;
  TVelRenderEvent FOnRender;
};

class Tfrm_sys_forum_reply_gaf : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_sys_forum_reply_gaf(QWidget* parent = nullptr);
  TVelRichEditor* RichEditor = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
};

class Tfrm_sys_forum_reply : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_sys_forum_reply(QWidget* parent = nullptr);
  ~Tfrm_sys_forum_reply() override;

  void FormInit();

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  QString TableName;
  QPushButton* btn_reply = nullptr;
  QPushButton* btn_exit = nullptr;
  QWidget* pnl_frm = nullptr;
  std::unique_ptr<TVelRepeater> Repeater;
  std::unique_ptr<TVelUserFace> UserFace;
  // The face pictures' folder (empty: Face/ beside the program).
  QString FacePath;
  // The content editor of each rendered post, in order.
  QList<TVelRichEditor*> ContentEditors;

  // 回复: the dialog, then the insert; the new post is appended.
  void Reply();

private:
  void RenderPost(QFrame* RenderPanel, const QVariant& RenderParamStr);
};

class TSysForumReply : public TVelActionButton {
  VEL_CLASS(TSysForumReply, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

void RegisterForumClasses();
