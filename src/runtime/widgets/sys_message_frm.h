#pragma once
// Tfrm_sys_message "系统消息": the logged-on user's messages (workflow steps,
// data handed over or shared, memo reminders). Opening a message hands a
// workflow message to its workflow class, opens the function and record of
// any other, or shows the memo it reminds of; messages are deleted or their
// reminder stopped through the message service.
//
// The unit's small window helpers (scroll-bar width, a picture from a file,
// fitting a list column or a status panel to the free width) serve other
// windows too.
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelImageList.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelEmptyListHint.h"

#include <QHash>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class TVelFunctionSchema;
class TVelNotifyService;

class Tfrm_sys_message : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_message, TVelForm)

public:
  explicit Tfrm_sys_message(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_message() override;

  bool FormInit() override;
  // Lists the user's messages again (GetMessages).
  void LoadMessages();
  void btn_openClick();
  void btnDeleteClick();
  void pmiDonotRemindClick();
  // Shows the memo of that id, or says it is gone.
  void ShowMemo(qint64 Id);

  // Handles a message of a workflow kind; true when the step was done.
  using TVelMessageHandler = std::function<bool(const QVariant& ParamStr)>;
  QHash<QString, TVelMessageHandler> MessageHandlers;

  TVelParameters& RecordParam() { return *FRecordParam; }
  TVelParameters& SessionParam() { return *FSessionParam; }
  const TVelRecordsetPtr& Messages() const { return FMessages; }

  QPushButton* btn_refresh;
  QPushButton* btn_open;
  QPushButton* btnDelete;
  QPushButton* btn_exit;
  TVelEmptyHintView<QTreeWidget>* lvMessages;
  QMenu* pmMessages;
  QAction* pmiDonotRemind;

protected:
  // Opens a function with navigation parameters (the function manager).
  virtual void InvokeFunction(const QString& FunctionName, const QVariant& InvokeParamStr);

  void resizeEvent(QResizeEvent* Event) override;

private:
  bool HandleWorkflowMessage(const QString& ClassName, const QVariant& ParamStr);
  std::shared_ptr<TVelFunctionSchema> SchemaOf(const QString& FunctionName);
  // The row of the item's message in Messages (the cursor on it), or false.
  bool LocateItem(QTreeWidgetItem* Item);
  // The selected items from the last in the list to the first.
  QList<QTreeWidgetItem*> SelectedFromLast() const;
  void RemoveItem(QTreeWidgetItem* Item);
  void UpdateButtons();
  // Asks Question, then runs Action on each selected message from the last
  // to the first in the progress window Caption.
  void ForSelectedMessages(const QString& Question, const QString& Caption,
                           const std::function<void(TVelNotifyService&, QTreeWidgetItem*, qint64)>& Action);

  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  TVelRecordsetPtr FMessages;
  TVelImageList ImageList;
  QHash<QString, std::shared_ptr<TVelFunctionSchema>> FunctionSchemas;
};

// A row of flat 60 × 30 buttons at the top of a window's vertical layout
// (a window with no toolbar of its own): Add puts the next button, named
// and captioned, into the row; Finish ends the row.
class TVelFlatButtonRow {
public:
  TVelFlatButtonRow(QWidget* Window, QBoxLayout* Layout);
  QPushButton* Add(const char* Name, const char* Caption);
  void Finish();
  QWidget* Row() const { return FRow; }

private:
  QWidget* FRow;
  QBoxLayout* FRowLayout;
};

// The platform's width of a vertical scroll bar.
int GetVScrollBarWidth();
// False when the file does not exist; otherwise the label shows the
// picture of the file and the answer is true.
bool LoadImageFile(QLabel* Image, const QString& FileName);
// Column Index takes the list's width less the other columns and the
// scroll bar.
void FitListViewColumn(QTreeWidget* ListView, int Index, int ScrollBarWidth = GetVScrollBarWidth());
// Panel Index (the bar's permanent and normal widgets in order) takes the
// bar's width less the other panels.
void FitStatusPanel(QStatusBar* StatusBar, int Index);
