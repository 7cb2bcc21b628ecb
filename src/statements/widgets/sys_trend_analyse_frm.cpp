/*
 * Cuts a date range into periods, runs one data-mining query per period and shows the figures both
 * as chart lines and as list rows. FormInit must create the result recordset before the grid,
 * since the grid's columns are taken from its fields. AnalyseClick drives the run and
 * AnalysePeriod handles one period, storing its dates in FAnalyseParams under the period's label.
 * A click on a chart point hands that label to DrillDown, which finds the dates again. Each run
 * clears the chart and the stored dates, while the list rows accumulate.
 */
#include "statements/widgets/sys_trend_analyse_frm.h"

#include "base/VelError.h"
#include "controls/VelEdit.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelChartPrint.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_data_viewer_frm.h"
#include "statements/VelStatementRules.h"
#include "statements/widgets/VelBaseStatementForm.h"
#include "statements/widgets/VelChart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXYSeries>

namespace {
// Names the first column in both the recordset and the grid; the two must agree for the dates to
// appear.
const char* const kTrendDateField = "截止日期";
}  // namespace

Tfrm_sys_trend_analyse::Tfrm_sys_trend_analyse(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FAnalyseParams(std::make_unique<TVelParameters>()) {
  FParametersOnF8 = true;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("趋势分析"));
  resize(860, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  top->setFixedHeight(34);
  layout->addWidget(top);
  auto* means = new QLabel(QStringLiteral("分析方式"), top);
  means->setGeometry(6, 6, 52, 22);
  cbo_means = new QComboBox(top);
  cbo_means->setObjectName(QStringLiteral("cbo_means"));
  cbo_means->setGeometry(60, 6, 96, 22);
  means->setBuddy(cbo_means);
  dat_begdate = VelStatementDateEdit(top, 222, 6, QStringLiteral("dat_begdate"), QStringLiteral("开始日期"));
  dat_enddate = VelStatementDateEdit(top, 388, 6, QStringLiteral("dat_enddate"), QStringLiteral("截止日期"));
  btn_dates = new QToolButton(top);
  btn_dates->setObjectName(QStringLiteral("btn_dates"));
  btn_dates->setText(QStringLiteral("日期选择"));
  btn_dates->setPopupMode(QToolButton::InstantPopup);
  btn_dates->setGeometry(494, 5, 80, 24);
  pm_dates = new QMenu(btn_dates);
  pm_dates->setObjectName(QStringLiteral("pm_dates"));
  // Each caption is also part of a parameter name in ApplyDatePreset, so changing one here changes
  // which global values are read.
  for (const char* caption : {"本年", "本月", "本季", "本周", "-", "上年", "上月", "上季", "上周"}) {
    const QString text = QString::fromUtf8(caption);
    if (text == QStringLiteral("-")) {
      pm_dates->addSeparator();
      continue;
    }
    pm_dates->addAction(text, this, [this, text] { ApplyDatePreset(text); });
  }
  btn_dates->setMenu(pm_dates);
  auto button = [top](const QString& caption, const QString& name, int x) {
    auto* b = new QPushButton(caption, top);
    b->setObjectName(name);
    b->setGeometry(x, 5, 64, 24);
    return b;
  };
  btn_analyse = button(QStringLiteral("分析"), QStringLiteral("btn_analyse"), 584);
  btn_print = button(QStringLiteral("打印"), QStringLiteral("btn_print"), 652);
  btn_exit = button(QStringLiteral("关闭"), QStringLiteral("btn_exit"), 720);
  connect(btn_analyse, &QPushButton::clicked, this, [this] { AnalyseClick(); });
  connect(btn_print, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });

  // The display-mode choice sits on a hidden panel: the chart is what shows.
  pnl_mode = new QWidget(this);
  pnl_mode->setObjectName(QStringLiteral("pnl_mode"));
  auto* mode = new QHBoxLayout(pnl_mode);
  mode->addWidget(new QLabel(QStringLiteral("显示方式:"), pnl_mode));
  rb_chart = new QRadioButton(QStringLiteral("图形"), pnl_mode);
  rb_list = new QRadioButton(QStringLiteral("列表"), pnl_mode);
  rb_chart->setChecked(true);
  mode->addWidget(rb_chart);
  mode->addWidget(rb_list);
  mode->addStretch(1);
  pnl_mode->hide();
  layout->addWidget(pnl_mode);
  // Connecting one button is enough: the two radio buttons share a parent and exclude each other,
  // so choosing either one toggles rb_chart.
  connect(rb_chart, &QRadioButton::toggled, this, [this] { ApplyDisplayMode(); });

  pnl_chart = new QWidget(this);
  pnl_chart->setObjectName(QStringLiteral("pnl_chart"));
  auto* chartLayout = new QVBoxLayout(pnl_chart);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  FChart1 = new QChartView(pnl_chart);
  FChart1->setObjectName(QStringLiteral("Chart1"));
  FChart1->setRenderHint(QPainter::Antialiasing, true);
  FChart1->setRubberBand(QChartView::NoRubberBand);
  chartLayout->addWidget(FChart1);
  layout->addWidget(pnl_chart, 1);
  pnl_list = new QWidget(this);
  pnl_list->setObjectName(QStringLiteral("pnl_list"));
  auto* listLayout = new QVBoxLayout(pnl_list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  grd_list = new TVELDBGrids(pnl_list);
  grd_list->setObjectName(QStringLiteral("grd_list"));
  listLayout->addWidget(grd_list);
  layout->addWidget(pnl_list, 1);

  // The order matters, because Means() translates the bare index and ApplyDatePreset selects
  // entries 0 (day) and 1 (month) by number.
  for (const char* caption : {"按天分析", "按月分析", "按季度分析", "按半年分析", "按年分析"}) cbo_means->addItem(QString::fromUtf8(caption));
  cbo_means->setCurrentIndex(1);
  ApplyDisplayMode();
}

Tfrm_sys_trend_analyse::~Tfrm_sys_trend_analyse() {
  // The grid and the wrapper go before the controls they use.
  FDBGrid.reset();
  FLineChart.reset();
}

bool Tfrm_sys_trend_analyse::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  FAnalyseParams->Clear();
  // A schema that is already set is kept; otherwise the function's own is loaded. The series and
  // result columns below are built from it.
  SetFunctionSchema(FFunctionSchema ? FFunctionSchema : LoadFunctionSchema());
  FChart1->chart()->setTitle(ExtractNameAfterBackslash(GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString()));
  ApplyDatePreset(QStringLiteral("本年"));
  CreateResults();
  FLineChart = std::make_unique<TVelLineChart>(FChart1);
  FLineChart->SetFont(font());
  FLineChart->SetShowMarkTips(true);
  // The label that comes back is the one AnalysePeriod gave to AddValue, which is also the prefix
  // of that period's stored dates.
  FLineChart->SetOnSeriesClick([this](QXYSeries*, int, const QString& name, const QString& label, double) { DrillDown(name, label); });
  const auto& items = FFunctionSchema->DataMinings();
  for (int i = 0; i < items.Count(); ++i) FLineChart->AddSeries(items.GetItem(i)->Caption(), items.GetItem(i)->Uom());
  CreateGrid();
  LoadIcon(QStringLiteral("报表"));
  return result;
}

// Field 0 is the period's end date, 10 characters wide to fit yyyy-MM-dd, and the figures follow
// from field 1. AnalysePeriod and CreateGrid both rely on this layout.
void Tfrm_sys_trend_analyse::CreateResults() {
  FAnalyseResults = TVelRecordset::Create();
  FAnalyseResults->AddField(QString::fromUtf8(kTrendDateField), TVelFieldType::ftWideString, 10);
  const auto& items = FFunctionSchema->DataMinings();
  for (int i = 0; i < items.Count(); ++i) {
    const QString caption = items.GetItem(i)->Caption();
    // Two figures of one name share their column.
    if (!FAnalyseResults->HasField(caption)) FAnalyseResults->AddField(caption, TVelFieldType::ftFloat);
  }
}

void Tfrm_sys_trend_analyse::CreateGrid() {
  FDBGridInfo = std::make_unique<TVelGridInfo>();
  FDBGridInfo->SetName(QStringLiteral("Default"));
  auto column = [this](const QString& name, TVelDataType type, int width) {
    auto c = std::make_unique<TVelGridColumnInfo>();
    c->SetCaption(name);
    c->SetFullName(name);
    c->SetDataType(type);
    c->SetWidth(width);
    // Taken before the column is added, so the indexes run 0, 1, 2 in the order of the AddColumn
    // calls.
    c->SetIndex(FDBGridInfo->ColumnCount());
    c->SetVisible(true);
    c->SetCanBeSave(true);
    return c;
  };
  auto date = column(QString::fromUtf8(kTrendDateField), dtString, 80);
  date->SetLength(10);
  FDBGridInfo->AddColumn(std::move(date));
  // Starts at 1 because field 0, the date, already has its own text column. Going by the
  // recordset's fields rather than the schema's items gives figures of the same name one grid
  // column, too.
  for (int i = 1; i < FAnalyseResults->FieldCount(); ++i) {
    auto figure = column(FAnalyseResults->FieldDefs()[i].Name, dtFloat, 120);
    figure->SetAlignment(taRightJustify);
    figure->SetPrecision(2);
    FDBGridInfo->AddColumn(std::move(figure));
  }
  FDBGrid = std::make_unique<TVelDBGrid>(grd_list);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  // The grid receives a plain pointer, while the form keeps ownership of the column definitions in
  // FDBGridInfo.
  FDBGrid->Initialize(FDBGridInfo.get());
  FDBGrid->SetRecordset(VarFromRecordset(FAnalyseResults));
}

TVelTrendMeans Tfrm_sys_trend_analyse::Means() const { return VelTrendMeansFromIndex(cbo_means->currentIndex()); }

// The caption is put into the parameter name: "本月" reads "时间信息.本月开始" and "时间信息.本月结束". It also
// overwrites whatever analysis mode the user had chosen.
void Tfrm_sys_trend_analyse::ApplyDatePreset(const QString& Caption) {
  dat_begdate->Set_Value(GlobalParam->GetValue(QStringLiteral("时间信息.") + Caption + QStringLiteral("开始")).toString());
  dat_enddate->Set_Value(GlobalParam->GetValue(QStringLiteral("时间信息.") + Caption + QStringLiteral("结束")).toString());
  const bool byMonth = Caption == QStringLiteral("本年") || Caption == QStringLiteral("本季") || Caption == QStringLiteral("上年") ||
                       Caption == QStringLiteral("上季");
  cbo_means->setCurrentIndex(byMonth ? 1 : 0);
}

void Tfrm_sys_trend_analyse::ApplyDisplayMode() {
  const bool chart = rb_chart->isChecked();
  pnl_chart->setVisible(chart);
  pnl_list->setVisible(!chart);
}

void Tfrm_sys_trend_analyse::AnalyseClick() {
  if (!FFunctionSchema || !dat_begdate->_Validity() || !dat_enddate->_Validity()) return;
  if (cbo_means->currentIndex() < 0) {
    VelDialogs::ShowHint(QStringLiteral("分析方式：不允许为空！"));
    return;
  }
  const QDate begin = VelStatementDate(dat_begdate->_Value());
  const QDate end = VelStatementDate(dat_enddate->_Value());
  // Equal dates are refused as well, so a range from 2024-03-01 to 2024-03-01 does not run, even
  // by day.
  if (end <= begin) {
    VelDialogs::ShowInfo(QStringLiteral("截止日期必须大于开始日期。"));
    return;
  }
  const TVelTrendMeans means = Means();
  const int count = VelTrendPeriodCount(begin, end, means);
  // Asked before anything is cleared, so answering no leaves the previous chart and its drill-down
  // dates usable.
  if (count > VelTrendPeriodWarning &&
      VelDialogs::MessageBox(QStringLiteral("在当前指定的分析条件下，需要较长的时间才能完成分析工作，是否继续？"), QStringLiteral("信息"),
                             TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  // Cleared together with the chart's values, because the stored dates belong to the labels drawn
  // there. FAnalyseResults is left alone, so the list keeps earlier rows.
  FAnalyseParams->Clear();
  FLineChart->ClearValues();
  const QList<TVelTrendPeriod> periods = VelTrendPeriods(begin, end, means);
  // The periods are captured by reference and the display scale is adjusted right after this call,
  // so the work has to be finished when it returns. The count is the number of steps, one StepIt
  // per completed period.
  ExecuteWithProgress(QStringLiteral("正在进行分析..."), count, [this, &periods](TVelProgressIndicator* indicator, QObject*) {
    FLineChart->BeginUpdate();
    try {
      // One proxy serves all periods of the run.
      Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
      for (const TVelTrendPeriod& period : periods) {
        indicator->SetText(QStringLiteral("正在进行分析..."));
        if (indicator->Abort()) break;
        // The first failed period ends the run; the rows and points of the periods before it stay.
        if (!AnalysePeriod(period.Begin, period.End, period.Label, proxy)) break;
        indicator->StepIt();
      }
    } catch (...) {
      // Ends the update that BeginUpdate opened before the exception travels on, so that the chart
      // is not left in the middle of one.
      FLineChart->EndUpdate();
      throw;
    }
    FLineChart->EndUpdate();
  });
  // Runs once after the loop, and also after an abort or a failed period, so that the scale fits
  // whatever points were added.
  FLineChart->AdjustDisplayScale();
}

// Sends the period's dates as session values, then turns the returned name/value rows into one
// list row and a set of chart points. The row is built completely before it is appended, so a
// failed call adds neither a row nor points.
bool Tfrm_sys_trend_analyse::AnalysePeriod(const QDate& Begin, const QDate& End, const QString& Label, Tcio_sys_query& Proxy) {
  TVelParameters session;
  session.SetValue(QStringLiteral("begdate"), Begin.toString(QStringLiteral("yyyy-MM-dd")));
  session.SetValue(QStringLiteral("enddate"), End.toString(QStringLiteral("yyyy-MM-dd")));
  const int n = session.Count();
  // Keeps the dates for a later drill-down under label, underscore and name: a label "A" gives
  // "A_begdate" and "A_enddate".
  for (int i = 0; i < n; ++i) FAnalyseParams->SetValue(Label + QStringLiteral("_") + session.GetName(i), session.GetValueAt(i));
  // The result members are shared by all calls, so they are emptied to keep one period's message
  // or data from passing for the next one's.
  rststr.clear();
  rstrs = QVariant();
  if (Proxy.DataMining(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  const int nameField = rows ? rows->FieldIndex(QStringLiteral("DataMining_Name")) : -1;
  const int valueField = rows ? rows->FieldIndex(QStringLiteral("DataMining_Value")) : -1;
  QVariantList record;
  record << End.toString(QStringLiteral("yyyy-MM-dd"));
  // Figures start as null, so one that the query does not return shows as empty in the list rather
  // than as zero.
  for (int i = 1; i < FAnalyseResults->FieldCount(); ++i) record << QVariant();
  QList<QPair<QString, double>> points;
  if (rows && nameField >= 0) {
    for (int r = 0; r < rows->RecordCount(); ++r) {
      const QString name = rows->ValueAt(r, nameField).toString();
      const double value = valueField < 0 ? 0 : VarToFloatDef(rows->ValueAt(r, valueField));
      const int column = FAnalyseResults->FieldIndex(name);
      // Above 0 rules out both an unknown name (-1) and the date column (0), so a figure can never
      // overwrite the period's date. If a name comes twice, the later value stays in the row,
      // while the chart is given both.
      if (column > 0) record[column] = value;
      points.append({name, value});
    }
  }
  FAnalyseResults->AppendRecord(record);
  // Handed over again after each period, so the grid takes in the new row while the run is still
  // going on.
  FDBGrid->SetRecordset(VarFromRecordset(FAnalyseResults));
  for (const auto& [name, value] : points)
    if (FLineChart->SeriesExists(name)) FLineChart->AddValue(name, Label, value);
  return true;
}

// Ignores case and returns the first match, so of several figures with one caption only the first
// can be drilled into.
const TVelDataMiningInfo* Tfrm_sys_trend_analyse::FindItem(const QString& Caption) const {
  if (!FFunctionSchema) return nullptr;
  const auto& items = FFunctionSchema->DataMinings();
  for (int i = 0; i < items.Count(); ++i)
    if (items.GetItem(i)->Caption().compare(Caption, Qt::CaseInsensitive) == 0) return items.GetItem(i);
  return nullptr;
}

bool Tfrm_sys_trend_analyse::DrillDownParams(const QString& SeriesName, const QString& LabelName, QString& DataName,
                                             TVelParameters& Params) const {
  const TVelDataMiningInfo* item = FindItem(SeriesName);
  if (!item) return false;
  // The underscore belongs to the prefix so that a label "1" does not pick up "11_begdate".
  const QString prefix = LabelName + QStringLiteral("_");
  const int n = FAnalyseParams->Count();
  for (int i = 0; i < n; ++i) {
    const QString name = FAnalyseParams->GetName(i);
    // Strips the prefix again: with the label "A", "A_begdate" goes into Params as "begdate", the
    // name the query itself was given.
    if (StartsWithText(prefix, name)) Params.SetValue(name.mid(prefix.size()), FAnalyseParams->GetValueAt(i));
  }
  // Applied after the period's dates, because the figure's parameter values may contain wildcards
  // that are resolved against the global values and Params. Since Params grows in the loop, a
  // later parameter can refer to an earlier one, and one named "begdate" would replace the
  // period's date.
  const TVelKeyValues& parameters = item->Parameters();
  for (int i = 0; i < parameters.Count(); ++i)
    Params.SetValue(parameters.GetKey(i), ParseWildcards(GlobalParam.get(), &Params, &Params, parameters.GetValueAt(i)));
  DataName = item->DataName();
  return true;
}

// Gathers everything through DrillDownParams first, so no viewer opens for a name that matches no
// figure. True means that the viewer was called, not that it found records.
bool Tfrm_sys_trend_analyse::DrillDown(const QString& SeriesName, const QString& LabelName) {
  QString dataName;
  TVelParameters params;
  if (!DrillDownParams(SeriesName, LabelName, dataName, params)) return false;
  ShowDataViewer(GlobalParamstr(), dataName, params.Str());
  return true;
}

void Tfrm_sys_trend_analyse::PrintClick() { VelChartPrintPreview(FChart1, windowTitle()); }
