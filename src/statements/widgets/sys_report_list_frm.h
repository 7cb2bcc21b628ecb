#pragma once
// "业务报表": gathers the report functions deployed below it in the
// function tree (a tree of report groups on the left) and opens a
// double-clicked one embedded on the right. Opened reports are marked in
// the tree and the caption names the one in front.
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <memory>

class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TVelFunctionHost;
class TVelImageList;

class Tfrm_sys_report_list : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_report_list, TVelForm)

public:
  explicit Tfrm_sys_report_list(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_report_list() override;

  bool FormInit() override;
  // GetDeploys below "功能信息.显示名称" into the tree.
  void LoadReportTree();
  // Opens the report of a node below the root level (a double-click).
  void OpenReport(QTreeWidgetItem* Node);
  // The host's show and close events.
  void MarkShownReport(const QString& DeployName);
  void ResetReportMarks(const QString& DeployName);

  QTreeWidget* Tree() const { return tvItems; }
  TVelFunctionHost* FunctionHost() const { return FFunctionHost.get(); }
  QWidget* HostPanel() const { return pnlHost; }
  const QStringList& NodeHints() const { return FNodeHints; }
  const TVelRecordsetPtr& DeployInfos() const { return FDeployInfos; }
  QString OriginCaption() const { return FOriginCaption; }
  // The deploy row of a report node (-1 for a group node).
  static int NodeRow(const QTreeWidgetItem* Node);
  // True while a node is marked as the report in front (bold).
  static bool NodeMarked(const QTreeWidgetItem* Node);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void SetNodeMark(QTreeWidgetItem* Node, bool Marked);

  QSplitter* Splitter1;
  QTreeWidget* tvItems;
  QWidget* pnlHost;
  QLabel* lblEmpty;
  TVelRecordsetPtr FDeployInfos;
  std::unique_ptr<TVelImageList> FImageList;
  QStringList FNodeHints;
  std::unique_ptr<TVelFunctionHost> FFunctionHost;
  QString FOriginCaption;
};
