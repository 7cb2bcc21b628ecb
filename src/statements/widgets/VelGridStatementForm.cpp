/*
 * Keeps a statement's rows, columns and record count in one schema grid in step with the query
 * options held in the session parameters. Button and node clicks go to VelRunStatementAction with
 * the callbacks from Hooks, which lead back to RefreshData, ApplyOptions or ShowRows. RefreshData
 * chooses the query kind from the two options and passes its result to ShowRows.
 * CreateStatementLayout has to run first, because ConnectGrid, ShowRows and ApplyOptions rely on
 * the FLayout and FDBGrid it fills.
 */
#include "statements/widgets/VelGridStatementForm.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"

#include <QEvent>
#include <QLabel>

TVelGridStatementForm::TVelGridStatementForm(QWidget* AOwner, bool IsMdiChild)
    : TVelBaseStatementForm(AOwner, IsMdiChild), FActionGrid(nullptr) {}

TVelGridStatementForm::~TVelGridStatementForm() = default;

void TVelGridStatementForm::CreateStatementLayout() {
  FLayout = VelBuildStatementLayout(this);
  FDBGrid = std::make_unique<TVelDBGrid>(FLayout.grd_sys_statement);
  // The constructor starts the adapter on a null grid. Assigning into the member keeps its
  // address, so a pointer taken from ActionGrid() earlier stays valid.
  FActionGrid = TVelGridActionAdapter(FLayout.grd_sys_statement);
}

void TVelGridStatementForm::ConnectGrid() {
  TVELDBGrids* grid = FLayout.grd_sys_statement;
  // Qt delivers the mouse events of a scrolling view to its viewport, so a filter on the view
  // itself would miss the double-click.
  grid->View()->viewport()->installEventFilter(this);
  connect(grid, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
}

bool TVelGridStatementForm::eventFilter(QObject* watched, QEvent* e) {
  if (FLayout.grd_sys_statement && watched == FLayout.grd_sys_statement->View()->viewport() &&
      e->type() == QEvent::MouseButtonDblClick) {
    if (!DblClickAction().isEmpty()) InvokeAction(DblClickAction());
    // The double-click is consumed even when no action is set, so the view's own double-click
    // handling does not run.
    return true;
  }
  return TVelBaseStatementForm::eventFilter(watched, e);
}

void TVelGridStatementForm::SetDefaultQueryOptions() {
  SessionParam().SetValue(GroupByOption(), GetFunctionParam(QStringLiteral("默认分组字段"), false).toString());
  SessionParam().SetValue(MultiColumnOption(), GetFunctionParam(QStringLiteral("默认多栏字段"), false).toString());
}

bool TVelGridStatementForm::RefreshData() {
  // One option is enough: an empty group-by with a filled multi-column field still takes the
  // advanced query.
  const bool advanced = !SessionParam().GetValue(GroupByOption()).toString().isEmpty() ||
                        !SessionParam().GetValue(MultiColumnOption()).toString().isEmpty();
  QVariant rows;
  // A failed query returns before ShowRows, so the rows already in the grid stay.
  if (!ExecuteQuery(advanced, rows)) return false;
  try {
    ShowRows(rows);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
  return true;
}

// The filter is applied before RowCount is read for the label. Passing fckFilter alone matters:
// the where and having kinds would make DoFilterChanged query again and come back here.
void TVelGridStatementForm::ShowRows(const QVariant& Rows) {
  FDBGrid->SetRecordset(Rows);
  FDBGrid->SetSessionParamstr(SessionParamstr());
  // The filter panel's client filter holds for the new rows too.
  if (FilterManager() && !FilterManager()->FilterString().isEmpty()) DoFilterChanged(fckFilter);
  FLayout.Status->setText(QStringLiteral("共 %1 条记录").arg(FDBGrid->RowCount()));
}

// Collects the full names of the elements with one of five statistic kinds and lets
// VelGroupedColumns combine them with the current options. The lists are built anew on each call,
// so changed session values count at once. A null Column gives Cancel = false.
void TVelGridStatementForm::BeforeCreateColumn(TVelDBGrid*, const TVelGridColumnInfo* Column, bool& Cancel) {
  QStringList statistics;
  if (FFunctionSchema)
    if (const TVelDataInfo* data = FFunctionSchema->Datas().Default())
      for (int i = 0; i < data->ElementCount(); ++i) {
        const TVelElementInfo* e = data->Element(i);
        switch (e->StatisticsMeans()) {
        case smSum:
        case smAvg:
        case smMax:
        case smMin:
        case smCount:
          statistics << e->FullName();
          break;
        default:
          break;
        }
      }
  const QStringList grouped = VelGroupedColumns(SessionParam().GetValue(GroupByOption()).toString(), statistics,
                                                SessionParam().GetValue(MultiColumnOption()).toString());
  Cancel = Column && VelSkipGroupedColumn(grouped, Column->FullName());
}

void TVelGridStatementForm::ApplyOptions(const QVariant& Output) {
  TVelParameters& session = SessionParam();
  const QString g0 = session.GetValue(GroupByOption()).toString();
  const QString m0 = session.GetValue(MultiColumnOption()).toString();
  // Clear drops the leftovers of earlier actions. The two options are put back first, so an Output
  // that names neither leaves them as they were. With g0 "A", an empty m0 and an Output setting
  // only the multi-column field to "B", g1 stays "A", m1 is "B" and the columns are rebuilt.
  session.Clear();
  session.SetValue(GroupByOption(), g0);
  session.SetValue(MultiColumnOption(), m0);
  session.AddParamstr(Output);
  const QString g1 = session.GetValue(GroupByOption()).toString();
  const QString m1 = session.GetValue(MultiColumnOption()).toString();
  if (!VelSameQueryOption(g0, g1) || !VelSameQueryOption(m0, m1)) {
    FDBGrid->_ClearRows();
    // Set from the new option ahead of Reset, so the reset already works with the new mode.
    FDBGrid->SetAllowMultiColumn(!m1.isEmpty());
    FDBGrid->Reset();
    ++FColumnRebuilds;
  }
  // Runs whether or not the columns were rebuilt, since Output may carry other query values.
  RefreshData();
}

TVelStatementHooks TVelGridStatementForm::Hooks() {
  // The callbacks capture this, so they must not be kept longer than the form lives.
  TVelStatementHooks h;
  h.FillRecord = [this](TVelParameters& record) {
    // Every field of the grid's dataset, from the current row.
    const TVelRecordsetPtr& rs = FDBGrid->DataSet();
    if (!rs) return;
    const bool onRow = !rs->IsEmpty() && !rs->Eof();
    // Without a current row each field is still written, with an empty value, so no value of an
    // earlier row remains under its name.
    for (int f = 0; f < rs->FieldCount(); ++f) record.SetValue(rs->FieldDef(f).Name, onRow ? rs->Value(f) : QVariant());
  };
  h.Query = [this] { RefreshData(); };
  h.OptionsRule = [this](const QVariant& output) { ApplyOptions(output); };
  h.RestoreDefaultOptions = [this] { SetDefaultQueryOptions(); };
  h.AppendRows = [this](const QVariant& rows) { FDBGrid->_AppendRecord(rows); };
  h.SetRecordset = [this](const QVariant& rows) { ShowRows(rows); };
  return h;
}

void TVelGridStatementForm::DoButtonClick(QObject*, const QString& ActionPath) {
  VelRunStatementAction(*this, TVelStatementKind::skGrid, ActionPath, rstrs, Hooks());
}

void TVelGridStatementForm::DoNodeClick(QObject*) {
  // A local result is passed in place of rstrs, which only button clicks hand over.
  QVariant unused;
  VelRunStatementAction(*this, TVelStatementKind::skGrid, QString(), unused, Hooks());
}

void TVelGridStatementForm::DoFilterChanged(int Kinds) {
  // The kinds are bits tested one by one. With fckFilter and fckWhere together the filter is
  // applied to the old rows first, and ShowRows applies it again after the query.
  if (Kinds & fckFilter) VelApplyStatementFilter(*this);
  if (Kinds & (fckWhere | fckHaving)) RefreshData();
}
