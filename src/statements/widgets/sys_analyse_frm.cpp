/*
 * Turns one grouped query into a pie or bar chart and keeps its rows in rstrs, which drawing and
 * export share. Three things lead to RunAnalysis: a new grouping field, a tree node that yields
 * parameters, and an accepted filter. RunAnalysis puts the query texts into the session, runs the
 * query and passes FillChart on to draw the rows. A new result column goes straight to FillChart,
 * because the rows already hold the result columns. FormInit must have set the function schema
 * before any of this runs, as the field lists and the query texts are read from it.
 */
#include "statements/widgets/sys_analyse_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelDatabaseFactory.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelChartPrint.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelExcel.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelAnalysisChart.h"
#include "statements/widgets/VelBaseStatementForm.h"
#include "statements/widgets/sys_analyse_hb_frm.h"
#include "statements/widgets/sys_gbf_frm.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QComboBox* AnalyseFieldList(QWidget* Parent, const QString& Name) {
  auto* box = new QComboBox(Parent);
  box->setObjectName(Name);
  box->setMaxVisibleItems(20);
  box->setMinimumWidth(140);
  return box;
}

}  // namespace

Tfrm_sys_analyse::Tfrm_sys_analyse(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  FParametersOnF8 = true;
  setWindowTitle(QStringLiteral("数据分析"));
  resize(820, 560);
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  tbButtons = new QToolBar(this);
  tbButtons->setObjectName(QStringLiteral("tbButtons"));
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FFilterAction = tbButtons->addAction(QStringLiteral("筛选"), this, [this] { Filter(); });
  FExportAction = tbButtons->addAction(QStringLiteral("导出"), this, [this] { Export(); });
  FPrintAction = tbButtons->addAction(QStringLiteral("打印"), this, [this] { Print(); });
  FCloseAction = tbButtons->addAction(QStringLiteral("关闭"), this, [this] { close(); });
  for (QAction* a : tbButtons->actions())
    if (QWidget* w = tbButtons->widgetForAction(a)) w->setMinimumWidth(60);
  frame->addWidget(tbButtons);

  pnl_main = new QWidget(this);
  pnl_main->setObjectName(QStringLiteral("pnl_main"));
  auto* main = new QVBoxLayout(pnl_main);
  main->setContentsMargins(4, 4, 4, 4);
  auto* options = new QHBoxLayout();
  cboGroupBy = AnalyseFieldList(pnl_main, QStringLiteral("cboGroupBy"));
  cboResult = AnalyseFieldList(pnl_main, QStringLiteral("cboResult"));
  rdo_bar = new QRadioButton(QStringLiteral("直方图"), pnl_main);
  rdo_pie = new QRadioButton(QStringLiteral("圆饼图"), pnl_main);
  // Set before the signals are connected, so this change reaches no handler; the ApplyStyle call
  // at the end of the constructor gives the chart its first style.
  rdo_pie->setChecked(true);
  chk_3d = new QCheckBox(QStringLiteral("立体效果"), pnl_main);
  chk_3d->setChecked(true);
  chkShowLegend = new QCheckBox(QStringLiteral("显示图例"), pnl_main);
  chkShowLegend->setChecked(true);
  options->addWidget(new QLabel(QStringLiteral("分析列"), pnl_main));
  options->addWidget(cboGroupBy);
  options->addSpacing(12);
  options->addWidget(new QLabel(QStringLiteral("结果列"), pnl_main));
  options->addWidget(cboResult);
  options->addSpacing(12);
  for (QWidget* w : std::initializer_list<QWidget*>{rdo_bar, rdo_pie, chk_3d, chkShowLegend}) options->addWidget(w);
  options->addStretch(1);
  main->addLayout(options);
  pnl_chart = new QWidget(pnl_main);
  pnl_chart->setObjectName(QStringLiteral("pnl_chart"));
  auto* chartLayout = new QHBoxLayout(pnl_chart);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  FChart = new TVelAnalysisChart(pnl_chart, {TVelChartStyle::csPie, TVelChartStyle::csBar});
  chartLayout->addWidget(FChart->View(), 1);
  main->addWidget(pnl_chart, 1);
  frame->addWidget(pnl_main, 1);

  FChart->OnPointClick = [this](int Index, Qt::MouseButton Button) { ChartPointClicked(Index, Button); };
  // Another grouping field changes the rows themselves and needs a new query. FFilling keeps the
  // handler quiet while FillFieldLists rebuilds the list.
  connect(cboGroupBy, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) RunAnalysis();
  });
  connect(cboResult, &QComboBox::currentIndexChanged, this, [this] {
    if (!FFilling) FillChart();
  });
  // One switch toggles both buttons, so ApplyStyle runs twice. It reads the state of rdo_pie
  // instead of the signal's argument, so the repeat just sets the same style.
  connect(rdo_bar, &QRadioButton::toggled, this, [this] { ApplyStyle(); });
  connect(rdo_pie, &QRadioButton::toggled, this, [this] { ApplyStyle(); });
  connect(chk_3d, &QCheckBox::toggled, this, [this](bool on) { FChart->Set3D(on); });
  connect(chkShowLegend, &QCheckBox::toggled, this, [this](bool on) { FChart->SetLegendVisible(on); });
  ApplyStyle();
}

Tfrm_sys_analyse::~Tfrm_sys_analyse() = default;

bool Tfrm_sys_analyse::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // The panel is hidden while its contents are set up and shown again on both ways out; after an
  // error it is shown before the exception travels on.
  pnl_main->hide();
  try {
    // Has to exist before FillFieldLists, which takes the icons of both lists from it.
    ImageList = std::make_unique<TVelImageList>(GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
    auto schema = std::make_shared<TVelFunctionSchema>();
    schema->SetGlobalParamstr(GlobalParamstr());
    schema->Initialize();
    for (int i = 0; i < schema->Nodes().Count(); ++i) {
      TVelNodeInfo* node = schema->Nodes().GetItem(i);
      // A node stays visible only when the first part of its caption path is "查询". This is settled
      // before the schema is handed over and the node manager is created from it.
      node->SetVisible(GetPathPart(node->Caption(), 0) == QStringLiteral("查询"));
    }
    SetFunctionSchema(schema);
    CreateNodeManager(pnl_chart, nullptr, nullptr);
    FillFieldLists();
    FChart->SetTitle(QString());
    CreateToolBarConfig(tbButtons);
    LoadIcon(QStringLiteral("分析"));
  } catch (...) {
    pnl_main->show();
    throw;
  }
  pnl_main->show();
  // The selected node's query at once; without one the analysis itself.
  if (NodeManager() && NodeManager()->TreeView()->Selected())
    DoNodeClick(nullptr);
  else
    RunAnalysis();
  return result;
}

// Rebuilds both lists from the schema's statistics. QComboBox emits currentIndexChanged on clear
// and when the first item goes in, so without FFilling each list would start a query or a redraw
// while half filled. A list without entries is left with index -1.
void Tfrm_sys_analyse::FillFieldLists() {
  FFilling = true;
  const TVelStatisticsInfo& info = FunctionSchema()->StatisticsInfo();
  const QIcon group = ImageList->IconByName(QStringLiteral("分组"));
  const QIcon sum = ImageList->IconByName(QStringLiteral("结果"));
  cboGroupBy->clear();
  for (int i = 0; i < info.GroupByFieldCount(); ++i) cboGroupBy->addItem(group, info.GetGroupByField(i)->Caption());
  cboResult->clear();
  for (const QString& item : VelAnalysisResultItems(info)) cboResult->addItem(sum, item);
  if (cboGroupBy->count() > 0) cboGroupBy->setCurrentIndex(0);
  if (cboResult->count() > 0) cboResult->setCurrentIndex(0);
  FFilling = false;
}

QString Tfrm_sys_analyse::SelectedNodeText() const {
  if (!NodeManager()) return QString();
  const TVelTreeNode* node = NodeManager()->TreeView()->Selected();
  return node ? node->Text() : QString();
}

// The node's output replaces the whole session, so nothing set by the previously chosen node
// survives. The user's filter is held apart in FFilterWhereStr and therefore still applies to the
// new node. A node that returns anything but arParameter leaves session and chart as they are.
void Tfrm_sys_analyse::DoNodeClick(QObject*) {
  if (!NodeManager()) return;
  NodeManager()->SetSessionParamstr(SessionParamstr());
  NodeManager()->SetRecordParamstr(RecordParamstr());
  QVariant rec;
  if (NodeManager()->Execute(rec) != arParameter) return;
  SessionParam().Clear();
  SessionParam().AddParamstr(rec);
  RunAnalysis();
}

// Needs at least one grouping field; without one the user is told and nothing is queried. The
// texts for the summary and group-by parts are built for the chosen field, and a list with no
// selection (index -1) counts as the first field.
void Tfrm_sys_analyse::RunAnalysis() {
  const TVelStatisticsInfo& info = FunctionSchema()->StatisticsInfo();
  if (info.GroupByFieldCount() == 0) {
    ShowMessageBox(QStringLiteral("没有定义分析维度，不能完成本次分析。"), TVelMsgIcon::Information);
    return;
  }
  const QString data = GlobalParam->GetValue(QStringLiteral("数据信息.数据名称")).toString();
  const TVelAnalysisQuery texts = VelAnalysisQueryTexts(info, std::max(0, cboGroupBy->currentIndex()), data, *CurrentDatabaseContext());
  TVelParameters& session = SessionParam();
  // The unfiltered condition is kept for the way back. With "a=1" in the session and "b=2" as the
  // filter, the query gets both merged and the session then returns to "a=1". Otherwise each
  // further run would merge the filter into an already filtered condition, and a replaced filter
  // would go on working.
  const QVariant w = session.GetValue(QStringLiteral("wherestr"));
  session.SetValue(QStringLiteral("wherestr"), MergeWhereClause({VarToStr(w), FFilterWhereStr}));
  session.SetValue(QStringLiteral("summary_fields"), texts.Summary);
  session.SetValue(QStringLiteral("groupby_fields"), texts.GroupBy);
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("统计"));
  session.SetValue(QStringLiteral("会话信息.Sql字符串"), GlobalParam->GetValue(QStringLiteral("数据信息.Sql字符串")));
  // The shared query routine restores what it found; "wherestr" goes back
  // to the value before the filter was merged, also after an error.
  struct TRestore {
    TVelParameters& Session;
    QVariant Where;
    ~TRestore() { Session.SetValue(QStringLiteral("wherestr"), Where); }
  } restore{session, w};
  VelRunSessionQuery(
      *this,
      [this](const QVariant& Session) {
        // The old rows are dropped before the call, so a call that fails leaves no earlier result
        // behind for Export or FillChart to take as the current one.
        rststr.clear();
        rstrs = QVariant();
        Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
        return proxy.query(GlobalParamstr(), RecordParamstr(), Session, rstno, rststr, rstrs);
      },
      [this] { FillChart(); });
}

// Builds the title in two parts. With a selected node it starts with the grouping field and the
// node's text; without one that part is empty. If the result column is absent from the rows, a
// note naming it follows, after a space only when there is a first part. The note needs a
// recordset, so it does not appear when there are no rows to look in.
void Tfrm_sys_analyse::FillChart() {
  const QString result = cboResult->currentText();
  FChart->SetPoints(VelRecordsetPoints(rstrs, result, QStringLiteral("Title"), &FResultMissing));
  QString title;
  const QString node = SelectedNodeText();
  if (!node.isEmpty()) title = VelAnalysisTitle(cboGroupBy->currentText(), node);
  if (FResultMissing && VarToRecordset(rstrs))
    title += (title.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("（“%1”没有统计方式，不在分析结果中）").arg(result);
  FChart->SetTitle(title);
}

void Tfrm_sys_analyse::ApplyStyle() {
  FChart->SetStyle(rdo_pie->isChecked() ? TVelChartStyle::csPie : TVelChartStyle::csBar);
}

// Opens the period-on-period window for the clicked value. Several things have to hold first: the
// left button, a point and node that allow drilling, a valid grouping index, and a result column
// that VelAnalysisResultOf can resolve into its field name and sum type.
void Tfrm_sys_analyse::ChartPointClicked(int Index, Qt::MouseButton Button) {
  if (Button != Qt::LeftButton || !VelAnalysisCanDrill(Index, SelectedNodeText())) return;
  const TVelStatisticsInfo& info = FunctionSchema()->StatisticsInfo();
  const int group = cboGroupBy->currentIndex();
  if (group < 0 || group >= info.GroupByFieldCount()) return;
  TVelPeriodAnalysis analysis;
  if (!VelAnalysisResultOf(info, cboResult->currentIndex(), analysis.HBResultFullName, analysis.HBSumType)) return;
  const TVelGroupByFieldInfo* g = info.GetGroupByField(group);
  analysis.Year = VelAnalysisYear(SessionParam().GetValue(QStringLiteral("begdate")), VelToday());
  analysis.DateFieldName = SessionParam().GetValue(QStringLiteral("FieldName")).toString();
  analysis.HBCaption = g->Caption();
  analysis.HBFullName = g->Name();
  // The label of the clicked point serves as the field value to analyse.
  analysis.HBValue = FChart->Points().value(Index).Label;
  Tfrm_sys_analyse_hb hb;
  hb.SetGlobalParamstr(GlobalParamstr());
  // Assigned before FormInit, because that call already runs the window's query.
  hb.Analysis() = analysis;
  hb.FormInit();
  hb.ShowModal();
}

void Tfrm_sys_analyse::Filter() {
  if (!FFilterDlg) {
    // Built on first use and kept for later calls. It moves into FFilterDlg only after FormInit
    // has succeeded, so an exception there leaves the member empty and the next click builds a new
    // dialog.
    auto dialog = std::make_unique<Tfrm_sys_gbf>(this);
    dialog->SetGlobalParamstr(GlobalParamstr());
    dialog->SetDataDicManager(DataDicManager());
    dialog->SetFormInfo(FunctionSchema() ? FunctionSchema()->Forms().GBF() : nullptr);
    dialog->FormInit();
    FFilterDlg = std::move(dialog);
  }
  // Cancelling keeps the filter and the chart of the last run.
  if (VelDialogs::ExecModal(FFilterDlg.get()) != mrOk) return;
  // The new condition replaces the former one; it is not added to it.
  FFilterWhereStr = FFilterDlg->WhereString();
  RunAnalysis();
}

// Writes the rows of the last query, not the points drawn. Without rows, or when the file dialog
// is cancelled, it ends without a message.
void Tfrm_sys_analyse::Export() {
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  QString file = VelFileDialogs::SaveFileName(this, QStringLiteral("导出"), QStringLiteral("Excel文件(*.xlsx)|*.xlsx"));
  if (file.isEmpty()) return;
  // "report" becomes "report.xlsx", while "Report.XLSX" is kept as typed because the comparison
  // ignores case.
  if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) file += QStringLiteral(".xlsx");
  if (ExportToExcel(*rows, file)) ShowMessageBox(QStringLiteral("数据导出完毕!"), TVelMsgIcon::Information);
}

void Tfrm_sys_analyse::Print() { VelChartPrintPreview(FChart->View(), windowTitle()); }
