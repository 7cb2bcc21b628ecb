/*
 * Turns one flat list of procedure rows into a table that grows sideways, with contracts as parent
 * nodes, plans as rows and procedures as cells. QueryDemands joins the ticked statuses to the
 * node's condition, runs the query and hands the recordset to BuildProgressTable. That method
 * makes a single pass and opens a new contract or plan row when the value changes, so the rows
 * have to arrive grouped. The column titles, the cell list of a plan and kFixedColumns share one
 * layout and have to change together.
 */
#include "modules/production/widgets/OomMakeProgress.h"

#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QCheckBox>
#include <QLabel>
#include <QTreeWidgetItem>

namespace {

QString OT(const char* utf8) { return QString::fromUtf8(utf8); }

// A column the query did not deliver reads as empty text, so the table is still built with a blank
// in its place.
QString Cell(const TVelRecordset& Rows, int Row, const char* Field) {
  const int i = Rows.FieldIndex(QString::fromLatin1(Field));
  return i < 0 ? QString() : Rows.TextAt(Row, i);
}

// A quantity in general format, up to 15 significant digits; empty is 0.
QString Quantity(const QString& Text) {
  // Both quantities pass through here before they are compared, so "5.00" and "5" both become "5"
  // and count as equal.
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  return QString::number(ok ? v : 0.0, 'g', 15);
}

// Index of the first procedure cell. With 20 procedures the cells run from 5 to 24.
constexpr int kFixedColumns = 5;

}  // namespace

Tfrm_oom_make_progress::Tfrm_oom_make_progress(QWidget* AOwner, bool IsMdiChild) : TVelPlanProgressForm(AOwner, IsMdiChild) {
  SetModule(QStringLiteral("oom_make"));
  setWindowTitle(OT("加工进度表"));
}

void Tfrm_oom_make_progress::AddColumns() {
  for (const char* title : {"计划单号", "产品名称", "产品规格", "要求完工日期", "加工数量"}) TreeListView()->AddColumn(OT(title), 120);
  for (int i = 1; i <= MaxProcedures; ++i) TreeListView()->AddColumn(OT("工序") + QString::number(i), 120);
}

QString Tfrm_oom_make_progress::PlanStatusCondition() const {
  QStringList statuses;
  for (const QCheckBox* box : {EditBox(), ConfirmBox(), CloseBox()})
    if (box->isChecked()) statuses << VelSqlQuoted(box->text());
  return statuses.isEmpty() ? QString() : QStringLiteral("oom_make_plan.sStatus IN (") + statuses.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool Tfrm_oom_make_progress::QueryDemands() {
  TVelProgressInfo progress;
  progress.Show(OT("正在查询..."), 0, TVelProgressStyle::psQuery, false, false);
  if (SessionParam().GetValue(OT("会话信息.操作名称")).toString().isEmpty())
    SessionParam().SetValue(OT("会话信息.操作名称"), OT("查询"));
  // The node's own condition, never one a refresh wrote before.
  const QString current = SessionParam().GetValue(QStringLiteral("appendwherestr")).toString();
  // A value that differs from the last one sent must come from the node. The same value is this
  // method's own combined text, and taking it as the node's would append the status clause a
  // second time.
  if (FSentCondition.isNull() || current != FSentCondition) FNodeCondition = current;
  const QString status = PlanStatusCondition();
  QString condition = FNodeCondition;
  // The AND is left out when the node has no condition, otherwise the text would begin with it.
  if (!status.isEmpty()) condition = FNodeCondition.trimmed().isEmpty() ? status : FNodeCondition + QStringLiteral(" AND ") + status;
  // Null is reserved for "nothing sent yet", which the test above relies on, so a null condition
  // is replaced before it is remembered.
  FSentCondition = condition.isNull() ? QString(QLatin1String("")) : condition;
  SessionParam().SetValue(QStringLiteral("appendwherestr"), FSentCondition);
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // BuildProgressTable shows a progress window of its own, so this one goes first.
  progress.Hide();
  return rows && BuildProgressTable(*rows);
}

bool Tfrm_oom_make_progress::BuildProgressTable(const TVelRecordset& Rows) {
  TVelTreeListView* view = TreeListView();
  // Cleared before the count is tested, so an empty answer also removes the rows of the previous
  // query.
  view->Clear();
  const int count = Rows.RecordCount();
  if (count == 0) return true;
  TVelProgressInfo progress;
  progress.Show(OT("组织..."), count, TVelProgressStyle::psNormal, true, true);
  // The first contract node is made ahead of the loop, which then only has to react to a change of
  // contract.
  QString contract = Cell(Rows, 0, "oom_make_plan_sContractNo");
  QTreeWidgetItem* contractRow = AddRow(nullptr, {contract}, OT("订单"));
  QString lastPlan = QStringLiteral("0");
  TVelTreeListItem* plan = nullptr;
  int next = kFixedColumns;
  for (int r = 0; r < count; ++r) {
    progress.SetText(OT("正在进行加工进度表的组织 (%1 / %2)").arg(r + 1).arg(count));
    if (progress.Abort()) return false;
    const QString rowContract = Cell(Rows, r, "oom_make_plan_sContractNo");
    if (rowContract != contract) {
      contract = rowContract;
      contractRow = AddRow(nullptr, {contract}, OT("订单"));
    }
    const QString planId = Cell(Rows, r, "oom_make_plan_rid");
    // The test on plan covers the first row, whose id could equal the starting "0".
    if (planId != lastPlan || !plan) {
      lastPlan = planId;
      QStringList cells{rowContract, Cell(Rows, r, "oom_make_plan_sName"), Cell(Rows, r, "oom_make_plan_sSpec"),
                        Cell(Rows, r, "oom_make_plan_dFinDate").left(10), Cell(Rows, r, "oom_make_plan_nMakeQty")};
      // Blank texts for the procedure columns, so the row has its full width before the cells are
      // filled one by one.
      for (int i = 0; i < MaxProcedures; ++i) cells << QString();
      plan = view->RowOf(static_cast<TVelTreeNode*>(AddRow(contractRow, cells, OT("产品"))));
      next = kFixedColumns;
    }
    // The 21st procedure of a plan arrives with next at 25 and stops the build. The rows made so
    // far stay in the tree, not expanded.
    if (next >= kFixedColumns + MaxProcedures) {
      VelDialogs::ShowWarning(OT("系统所允许的最大工序数量为") + QString::number(MaxProcedures) + OT("，计划单号“") + plan->GetSubItem(0)->Text() +
                              OT("”中的产品“") + plan->GetSubItem(1)->Text() + OT("”，其工序数量超过了系统所允许的最大工序数量。"));
      return false;
    }
    const QString good = Cell(Rows, r, "oom_make_plan_nGoodQty");
    const QString made = Cell(Rows, r, "oom_make_plan_nActualMakeQty");
    TVelTreeListSubItem* cell = plan->GetSubItem(next);
    cell->SetText(Cell(Rows, r, "oom_procedure_sProcName") + QStringLiteral("  ") + Cell(Rows, r, "oom_make_plan_dReqDate").left(10) +
                  QStringLiteral(" (") + Quantity(good) + QLatin1Char('/') + Quantity(made) + QLatin1Char(')'));
    // Without the test for blank text, a procedure with neither quantity filled in would compare 0
    // with 0 and turn green.
    if (!good.trimmed().isEmpty() && Quantity(good) == Quantity(made)) cell->SetBackColor(TVelColor(0x008000));
    else if (Cell(Rows, r, "oom_make_plan_sStatus") == OT("2-确认")) cell->SetBackColor(TVelColor(0xFF0000));
    ++next;
    progress.StepIt();
  }
  view->TreeView()->expandAll();
  StatusBar()->setText(OT("共 %1 条工序").arg(count));
  return true;
}
