/*
 * Queries grouped totals for a function and opens the rows behind a group. FormInit prepares the
 * schema and the grid, then starts either from the selected node or with the whole statistics.
 * RunStatistics writes the conditions and field lists into the session and fills the grid. The
 * group and filter dialogs change only the schema's active fields or FFilterWhereStr and then run
 * it again. ShowDetail builds on the session that the last run left behind.
 */
#include "statements/widgets/sys_statistics_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelGuarded.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_data_viewer_frm.h"
#include "statements/VelStatisticsTexts.h"
#include "statements/widgets/sys_detail_viewer_frm.h"
#include "statements/widgets/sys_gbf_frm.h"
#include "statements/widgets/sys_statistics_customize_frm.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

namespace SysStatisticsImpl {

const QString kCountColumn = QStringLiteral("__Count__");

// The row count of each group as a column of the grid definition.
void AddCountColumn(TVelGridInfo& Grid) {
  // A grid that already has the column is left alone, so a second call adds nothing.
  if (Grid.FindColumn(kCountColumn)) return;
  auto column = std::make_unique<TVelGridColumnInfo>();
  column->SetFullName(kCountColumn);
  column->SetCaption(QStringLiteral("笔数"));
  column->SetAlignment(taRightJustify);
  column->SetDataType(dtInteger);
  column->SetWidth(80);
  column->SetVisible(true);
  column->SetCanBeSave(true);
  // The count before the insertion puts the column last: with four columns there, it gets index 4.
  column->SetIndex(Grid.ColumnCount());
  Grid.AddColumn(std::move(column));
}

}  // namespace SysStatisticsImpl

using namespace SysStatisticsImpl;

Tfrm_sys_statistics::Tfrm_sys_statistics(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  FParametersOnF8 = true;
  setObjectName(QStringLiteral("frm_sys_statistics"));
  setWindowTitle(QStringLiteral("数据统计"));
  resize(800, 500);
  FLayout = VelBuildStatementLayout(this);
  FLayout.grd_sys_statement->setObjectName(QStringLiteral("grd_sys_statistics"));
  FActionGrid = TVelGridActionAdapter(FLayout.grd_sys_statement);
  // The slot is copied into the connected lambda, which lives on after this call. Its type is auto
  // because some of the methods return bool and others void. Each one runs inside VelGuarded.
  auto add = [this](const QString& caption, const char* name, auto slot) {
    QAction* a = FLayout.tbButtons->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] { VelGuarded([this, slot] { (this->*slot)(); }); });
    return a;
  };
  tbRefresh = add(QStringLiteral("刷新"), "tbRefresh", &Tfrm_sys_statistics::RunStatistics);
  tbGroup = add(QStringLiteral("分组"), "tbGroup", &Tfrm_sys_statistics::ChooseGroupFields);
  tbFilter = add(QStringLiteral("筛选"), "tbFilter", &Tfrm_sys_statistics::ChooseFilter);
  tbDetail = add(QStringLiteral("明细"), "tbDetail", &Tfrm_sys_statistics::ShowDetail);
  tbExport = add(QStringLiteral("导出"), "tbExport", &Tfrm_sys_statistics::Export);
  tbClose = FLayout.tbButtons->addAction(QStringLiteral("关闭"));
  tbClose->setObjectName(QStringLiteral("tbClose"));
  connect(tbClose, &QAction::triggered, this, [this] { close(); });
  // There is no grid wrapper and no row yet; UpdateButtonState takes over later.
  tbDetail->setEnabled(false);
  connect(FLayout.grd_sys_statement, &TVelDBGridEh::CurrentRowChanged, this, [this](int) { UpdateButtonState(); });
}

Tfrm_sys_statistics::~Tfrm_sys_statistics() = default;

bool Tfrm_sys_statistics::FormInit() {
  FLayout.pnl_frm->hide();
  try {
    // This schema is written to: node visibility and the count column below, the active group
    // fields in ChooseGroupFields. It therefore must not be one that other windows depend on.
    const std::shared_ptr<TVelFunctionSchema> schema = CreateOwnFunctionSchema();
    SetFunctionSchema(schema);
    // Only the "查询" nodes narrow a statistics.
    TVelNodeInfos& nodes = schema->Nodes();
    for (int i = 0; i < nodes.Count(); ++i)
      nodes.GetItem(i)->SetVisible(GetPathPart(nodes.GetItem(i)->Caption(), 0) == QStringLiteral("查询"));
    TVelGridInfo* grid = schema->Grids().Default();
    // Has to come before Initialize, which sets up the grid from this definition.
    AddCountColumn(*grid);
    FDBGrid = std::make_unique<TVelDBGrid>(FLayout.grd_sys_statement);
    FDBGrid->SetGlobalParamstr(GlobalParamstr());
    FDBGrid->SetAllowSaveFormat(false);
    FDBGrid->SetAllowMultiColumn(false);  // one column per result field, never spread
    FDBGrid->Initialize(grid);
    FLayout.grd_sys_statement->SetFooterVisible(true);
    CreateNodeManager(FLayout.pnl_client, &FActionGrid, nullptr);
    CreateQuickFilter(FLayout.grd_sys_statement, FLayout.pnl_quick_filter);
    // Makes the first successful statistics build its columns from the result.
    FNeedRefreshGrid = true;
    CreateToolBarConfig(FLayout.tbButtons);
    LoadIcon(QStringLiteral("统计"));
  } catch (...) {
    FLayout.pnl_frm->show();
    throw;
  }
  FLayout.pnl_frm->show();
  // The selected node's statistics at once; a function without "查询"
  // nodes shows its whole statistics.
  if (NodeManager() && NodeManager()->HasActionNodes())
    DoNodeClick(nullptr);
  else
    RunStatistics();
  return true;
}

QString Tfrm_sys_statistics::SummaryFields() const {
  if (!FFunctionSchema) return QString();
  return VelStatisticsTexts(FFunctionSchema->StatisticsInfo(), GlobalParam->GetValue(QStringLiteral("数据信息.数据名称")).toString())
      .SummaryFields;
}

QString Tfrm_sys_statistics::GroupByFields() const {
  if (!FFunctionSchema) return QString();
  return VelStatisticsTexts(FFunctionSchema->StatisticsInfo(), QString()).GroupByFields;
}

// Returns true only when the query succeeded. On a result of 0 the grid keeps its former rows and
// FNeedRefreshGrid stays set, so the columns are rebuilt by the next run that works.
bool Tfrm_sys_statistics::RunStatistics() {
  if (!FFunctionSchema || !FDBGrid) return false;
  TVelParameters& session = SessionParam();
  // Kept aside because the merged condition below is meant for this one call.
  const QVariant where = session.GetValue(QStringLiteral("wherestr"));
  bool done = false;
  {
    TVelProgressInfo progress;
    try {
      progress.Show(QStringLiteral("查询..."), 0, TVelProgressStyle::psQuery, false, false);
      // The quick filter was entered against the old rows, so it is emptied before new ones
      // arrive.
      if (QuickFilter()) QuickFilter()->Clear();
      session.SetValue(QStringLiteral("wherestr"), MergeWhereClause({where.toString(), FFilterWhereStr}));
      session.SetValue(QStringLiteral("summary_fields"), SummaryFields());
      session.SetValue(QStringLiteral("groupby_fields"), GroupByFields());
      session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("统计"));
      session.SetValue(QStringLiteral("会话信息.Sql字符串"), GlobalParam->GetValue(QStringLiteral("数据信息.Sql字符串")));
      rststr.clear();
      rstrs = QVariant();
      Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
      if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 0) {
        // The columns must fit the result before its rows go in. They are rebuilt only after a
        // change of grouping, or on the first run.
        if (FNeedRefreshGrid) FDBGrid->RefreshColumns(rstrs);
        FDBGrid->SetRecordset(rstrs);
        FNeedRefreshGrid = false;
        FLayout.Status->setText(QStringLiteral("共 %1 组").arg(FDBGrid->RowCount()));
        done = true;
      }
    } catch (const EVelError& e) {
      VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    }
    // Without this, filters would pile up: a session condition a=1 with filter b=2 would be stored
    // as both, and a later filter b=3 would be added to b=2. The line follows the catch, so it is
    // also reached after an EVelError. The other values stay in the session for ShowDetail.
    session.SetValue(QStringLiteral("wherestr"), where);
  }
  UpdateButtonState();
  return done;
}

void Tfrm_sys_statistics::ChooseGroupFields() {
  if (!FFunctionSchema) return;
  TVelStatisticsInfo& info = FFunctionSchema->StatisticsInfo();
  Tfrm_sys_statistics_customize dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  for (int i = 0; i < info.GroupByFieldCount(); ++i) {
    const TVelGroupByFieldInfo* g = info.GetGroupByField(i);
    dialog.AddItem(g->Caption(), g->Name(), g->Active());
  }
  // Cancelling leaves every Active flag as it was, since the flags are written only below.
  if (dialog.ShowModal() != mrOk) return;
  const QStringList& selected = dialog.Selected();
  for (int i = 0; i < info.GroupByFieldCount(); ++i) {
    TVelGroupByFieldInfo* g = info.GetGroupByField(i);
    // Every field is set, not just the ticked ones: with A, B and C listed and A and C ticked, B
    // is switched off. Names are compared without regard to case.
    g->SetActive(selected.contains(g->Name(), Qt::CaseInsensitive));
  }
  // Other group fields give other result columns, so the grid has to rebuild them.
  FNeedRefreshGrid = true;
  RunStatistics();
}

void Tfrm_sys_statistics::ChooseFilter() {
  if (!FFunctionSchema) return;
  // The dialog is created on first use and kept, so later openings get the same instance.
  if (!FFilterDlg) {
    FFilterDlg = std::make_unique<Tfrm_sys_gbf>();
    FFilterDlg->SetGlobalParamstr(GlobalParamstr());
    FFilterDlg->SetDataDicManager(DataDicManager());
    FFilterDlg->SetFormInfo(FFunctionSchema->Forms().GBF());
    FFilterDlg->FormInit();
  }
  if (VelDialogs::ExecModal(FFilterDlg.get()) != mrOk) return;
  // Kept in a member and not in the session, so the filter survives the session being cleared by
  // DoNodeClick.
  FFilterWhereStr = FFilterDlg->WhereString();
  RunStatistics();
}

// Builds the condition from the grid's current row, so the result changes as the user moves
// between groups.
QString Tfrm_sys_statistics::GroupCondition() const {
  if (!FFunctionSchema || !FDBGrid) return QString();
  return VelStatisticsGroupCondition(FFunctionSchema->StatisticsInfo(),
                                     [this](const QString& name) { return FDBGrid->GetFieldValue(name); });
}

bool Tfrm_sys_statistics::ShowDetail() {
  if (!FFunctionSchema || !FDBGrid || FDBGrid->RowIsEmpty()) return false;
  const QString condition = GroupCondition();
  {
    // The session of the last statistics, with the group's condition.
    TVelParameters q(SessionParamstr());
    // RunStatistics put the plain condition back, so the dialog's filter has to be merged in
    // again. With a=1 in the session, filter b=2 and group c=3, the detail query gets all three.
    // Only the copy q is changed.
    q.SetValue(QStringLiteral("wherestr"),
               MergeWhereClause({q.GetValue(QStringLiteral("wherestr")).toString(), FFilterWhereStr, condition}));
    // The session still carries "统计" from the last run; the detail needs the plain query.
    q.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
    q.SetValue(QStringLiteral("会话信息.Sql字符串"), GlobalParam->GetValue(QStringLiteral("数据信息.Sql字符串")));
    rststr.clear();
    rstrs = QVariant();
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    // A failed call returns before any viewer is created. By then rststr and rstrs no longer hold
    // the statistics' results.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), q.Str(), rstno, rststr, rstrs) == 0) return false;
  }
  Tfrm_sys_detail_viewer viewer;
  viewer.SetGlobalParamstr(GlobalParamstr());
  viewer.SetRecordset(rstrs);
  viewer.SetSavable(true);
  viewer.FormInit();
  viewer.ShowModal();
  return true;
}

QString Tfrm_sys_statistics::ProposedFileName() const { return VelExportFileName(*GlobalParam); }

bool Tfrm_sys_statistics::Export() { return VelExportGridRows(FLayout.grd_sys_statement, ProposedFileName()); }

// Record and session are rebuilt from the grid's current row before the node runs, so values of an
// earlier node do not carry over. The kind of result then decides between a new statistics and
// showing rows directly.
void Tfrm_sys_statistics::DoNodeClick(QObject*) {
  if (!NodeManager()) return;
  TVelParameters& record = RecordParam();
  TVelParameters& session = SessionParam();
  record.Clear();
  session.Clear();
  AddGridColumnValues(FActionGrid, record);
  AddGridColumnValues(FActionGrid, session);
  NodeManager()->SetRecordParamstr(record.Str());
  NodeManager()->SetSessionParamstr(session.Str());
  QVariant output;
  switch (NodeManager()->Execute(output)) {
    case arParameter:
      // The node's output replaces the row values completely; RunStatistics then adds its own
      // fields to it.
      session.Clear();
      session.AddParamstr(output);
      RunStatistics();
      break;
    case arRecordset:
      // The node delivered finished rows, so they go straight to the grid control and no
      // statistics query runs.
      FLayout.grd_sys_statement->Set_RecordSet(output);
      UpdateButtonState();
      break;
    default: break;
  }
}

void Tfrm_sys_statistics::UpdateButtonState() {
  TVelFunctionForm::UpdateButtonState();
  // FDBGrid is created only in FormInit, while row changes are connected in the constructor, hence
  // the null check.
  tbDetail->setEnabled(FDBGrid && !FDBGrid->RowIsEmpty());
}
