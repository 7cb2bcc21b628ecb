#pragma once
// How far each market demand has come ("计划跟踪"): the window lists the
// demands of the function's plan table, filtered by the navigation node and
// the status boxes. Expanding a demand the first time fetches, in one call
// each, the plans under its trace number and its product's BOM; every
// component that has plans is placed level by level with its plans below
// it. Tfrm_mcs_plan_progress works on the workshop's tables (mcs_),
// Tfrm_mrp_plan_progress on the planners' (mrp_).
//
// The plan columns are read in the vocabulary of the plan table as the
// function's data design names them: the workshop's sCode … sUom, or the
// planners' sItemCode … sItemUom. The trace number is sTraceNo; a plan
// table designed without one is traced by its make number sMakeno, which
// every plan exploded from a demand carries down unchanged.
#include "modules/production/VelProcessPlanExplosion.h"
#include "runtime/widgets/VelFunctionForm.h"

#include <QHash>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QToolBar;
class QTreeWidgetItem;
class TVelRecordset;
class TVelImageList;
class TVelTreeListView;

class TVelPlanProgressForm : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(TVelPlanProgressForm, TVelFunctionForm)

public:
  explicit TVelPlanProgressForm(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TVelPlanProgressForm() override;

  bool FormInit() override;
  bool Refresh() override;
  void DoNodeClick(QObject* Sender) override;

  // Runs the selected node; when it answers a condition the demands are
  // queried with it.
  void RefreshByNode();
  // The demands of the session's condition and the ticked statuses.
  virtual bool QueryDemands();
  // The first expansion of a demand row: its plans and its BOM; any other
  // row, or a demand already expanded, fetches nothing.
  void ExpandDemand(QTreeWidgetItem* Node);

  // The condition on the ticked statuses, as sent in "appendwherestr".
  QString StatusCondition() const;
  QString Module() const { return FModule; }
  QString PlanTable() const { return FModule + QStringLiteral("_plan"); }
  // The plan table's column of the trace number: sTraceNo, or sMakeno.
  const QString& TraceColumn() const { return FTrace; }
  // A plan column by its workshop name, in the plan table's vocabulary.
  QString PlanField(const QString& WorkshopName) const;
  TVelTreeListView* TreeListView() const { return FTreeListView.get(); }
  QCheckBox* EditBox() const { return chk_edit; }
  QCheckBox* ConfirmBox() const { return chk_confirm; }
  QCheckBox* CloseBox() const { return chk_close; }
  QAction* RefreshButton() const { return btn_refresh; }
  // Demand rows not expanded yet.
  int PendingCount() const { return int(FPending.size()); }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void SetModule(const QString& Value) { FModule = Value; }
  // The tree's columns, added once by FormInit.
  virtual void AddColumns();
  QTreeWidgetItem* AddRow(QTreeWidgetItem* Parent, const QStringList& Cells, const QString& Icon);
  // The text of a plan column of a row, by its workshop name; whether the
  // rows carry that column.
  QString PlanText(const TVelRecordset& Rows, int Row, const QString& WorkshopName) const;
  bool HasPlanColumn(const TVelRecordset& Rows, const QString& WorkshopName) const;
  QLabel* StatusBar() const { return stb_Bottom; }

private:

  // Reads the vocabulary of the plan table from the function's design.
  void ReadPlanColumns();

  QString FModule = QStringLiteral("mcs");
  TVelPlanFields FFields;
  QStringList FPlanNames;
  QString FTrace = QStringLiteral("sTraceNo");
  QToolBar* tb_button;
  QAction* btn_refresh;
  QAction* btn_exit;
  QWidget* pnl_client;
  QWidget* Panel1;
  QCheckBox* chk_edit;
  QCheckBox* chk_confirm;
  QCheckBox* chk_close;
  QLabel* stb_Bottom;
  std::unique_ptr<TVelImageList> FImages;
  std::unique_ptr<TVelTreeListView> FTreeListView;
  TVelRecordsetPtr FOrderInfos;
  QHash<QTreeWidgetItem*, int> FPending;  // demand row → its row in FOrderInfos
};

class Tfrm_mcs_plan_progress : public TVelPlanProgressForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_mcs_plan_progress, TVelPlanProgressForm)
public:
  explicit Tfrm_mcs_plan_progress(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

class Tfrm_mrp_plan_progress : public TVelPlanProgressForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_mrp_plan_progress, TVelPlanProgressForm)
public:
  explicit Tfrm_mrp_plan_progress(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
