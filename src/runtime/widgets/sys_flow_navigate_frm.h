#pragma once
// "流程导航": the records of the window's function as process scenes grouped
// by business system (事件场景, 责任人员); a double-click on a scene asks the
// business server for its stored document (the query "文件内容", one row,
// the document's bytes first) and shows it below the list. The document is
// written to the user's private temporary folder and shown by the page
// view, which runs no script and loads nothing from the network.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"

#include <QHash>
#include <memory>

class QLabel;
class QTimer;
class QWidget;
class TVelFunctionSchema;
class TVelTreeListView;
class TVelTreeNode;
class TVelWebBrowser;

class Tfrm_sys_flow_navigate : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_flow_navigate, TVelForm)

public:
  Tfrm_sys_flow_navigate(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_flow_navigate() override;

  bool FormInit() override;
  // The start timer: queries the scenes.
  void tm_delayTimer();
  // Fills the list from the query's rows: a row per system in the order
  // systems first occur, its scenes below it in record order.
  void Fill(const QVariant& Recordset);
  // Shows the document of the selected scene; a system row (or none)
  // clears the title to its hint and the page.
  void ShowScene();

  // The schema to use instead of the session's schema cache (tests).
  void SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Schema) { FunctionSchema = Schema; }

  TVelTreeListView* FileList() const { return FFileList.get(); }
  TVelWebBrowser* Browser() const { return FBrowser.get(); }
  QLabel* TitlePanel() const { return pnl_title; }
  QTimer* DelayTimer() const { return tm_delay; }
  const QString& TableName() const { return FTableName; }
  // The record id of a scene row ("" for a system row).
  QString SceneId(const TVelTreeNode* Node) const { return NodeIds.value(Node); }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  bool RunQuery();
  void ShowHint();

  TVelParameters SessionParam;
  QHash<const TVelTreeNode*, QString> NodeIds;
  std::shared_ptr<TVelFunctionSchema> FunctionSchema;
  QString FTableName;
  std::unique_ptr<TVelTreeListView> FFileList;
  std::unique_ptr<TVelWebBrowser> FBrowser;
  QWidget* pnl_list;
  QLabel* pnl_title;
  QWidget* pnl_browser;
  QTimer* tm_delay;
};
