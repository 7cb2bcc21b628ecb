/*
 * Shows schedule rows as a Gantt chart beside a capacity chart for one day, and writes dragged
 * bars back as new row dates. The window keeps a copy of the rows and reaches the grid only
 * through the callbacks OnSaveGantt, OnRefresh and OnGenerate, which the action's Execute sets. A
 * drop changes GanttLayout alone; saving passes the changed items to SaveRows, which updates the
 * server and the grid row by row. The master-schedule window reuses all of this and adds shortage
 * figures through the hooks Refreshed and CapacityShown. FormInit has to run before
 * SetScheduleInfos, and that before Refresh.
 */
#include "modules/production/widgets/ApsScheduleChart.h"

#include "controls/VelEdit.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "modules/production/widgets/VelApsActionGrid.h"
#include "modules/production/widgets/VelGanttView.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "workflow/widgets/VelCapture.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

namespace ApsScheduleChartImpl {

QString Tc(const char* utf8) { return QString::fromUtf8(utf8); }

// Cuts text to its first ten characters and reads them as yyyy-MM-dd; anything else gives an
// invalid date, which the callers test for where rows or input may be empty.
QDate DayOfText(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}

}  // namespace ApsScheduleChartImpl

using namespace ApsScheduleChartImpl;

Tfrm_aps_schedule_chart::Tfrm_aps_schedule_chart(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(Tc("生产排程"));
  resize(1000, 600);
  auto* layout = new QVBoxLayout(this);
  tbButtons = new QToolBar(this);
  btn_gen = tbButtons->addAction(Tc("生成"));
  btnSave = tbButtons->addAction(Tc("保存"));
  btn_close = tbButtons->addAction(Tc("关闭"));
  btn_close->setToolTip(Tc("按ESC关闭"));
  layout->addWidget(tbButtons);
  auto* bar = new QHBoxLayout;
  auto date = [this](const char* name, const char* caption) {
    auto* e = new TVelDateTimeEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->_EditLabel()->SetCaption(Tc(caption));
    e->Set_LabelPosition(lpLeft);
    e->Set_Kind(TDateTimeKind::dtkDate);
    e->Set_Empty(false);
    return e;
  };
  dat_Begin = date("dat_Begin", "开始日期");
  dat_End = date("dat_End", "截止日期");
  rdo_ByRid = new QRadioButton(Tc("精细排程"), this);
  rdo_ByGroupNo = new QRadioButton(Tc("分组排程"), this);
  rdo_ByMakeno = new QRadioButton(Tc("批次排程"), this);
  // The starting mode of this window; the master-schedule window picks another one in its
  // constructor.
  rdo_ByMakeno->setChecked(true);
  btn_set = new QPushButton(Tc("刷新"), this);
  bar->addSpacing(60);
  for (QWidget* w : std::initializer_list<QWidget*>{dat_Begin, dat_End}) {
    bar->addWidget(w);
    bar->addSpacing(70);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{rdo_ByRid, rdo_ByGroupNo, rdo_ByMakeno, btn_set}) bar->addWidget(w);
  bar->addStretch();
  layout->addLayout(bar);
  auto* split = new QSplitter(this);
  GanttChart = new TVelGanttView(split);
  GanttChart->setObjectName(QStringLiteral("GanttChart"));
  // The view gets the address of the form's own layout, so a change made to GanttLayout shows
  // after Redraw without being handed over again.
  GanttChart->SetLayout(&GanttLayout);
  CapacityChart = new QChartView(split);
  CapacityChart->setObjectName(QStringLiteral("CapacityChart"));
  CapacityChart->chart()->legend()->hide();
  CapacityChart->setMinimumWidth(280);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  split->setSizes({700, 300});
  layout->addWidget(split, 1);
  connect(btnSave, &QAction::triggered, this, [this] { btnSaveClick(); });
  // The callback is looked up at the click, so it may be assigned after the window has been built,
  // and an unset one makes the button do nothing.
  connect(btn_gen, &QAction::triggered, this, [this] {
    if (OnGenerate) OnGenerate();
  });
  connect(btn_close, &QAction::triggered, this, [this] { close(); });
  connect(btn_set, &QPushButton::clicked, this, [this] { btn_setClick(); });
  connect(GanttChart, &TVelGanttView::BarDropped, this, [this](int i, const QDate& d) { BarDropped(i, d); });
  connect(GanttChart, &TVelGanttView::CursorMoved, this, [this](const QDate& d) {
    // ShowCapacity asks the server on each call, so movement within the same day is dropped here.
    if (d == FCurrentDate) return;
    FCurrentDate = d;
    ShowCapacity(d);
  });
}

Tfrm_aps_schedule_chart::~Tfrm_aps_schedule_chart() = default;

bool Tfrm_aps_schedule_chart::FormInit() {
  const bool result = TVelForm::FormInit();
  // The caller has to put the table name into SessionParam before FormInit. SetScheduleInfos and
  // Refresh build their column names from TableName.
  TableName = SessionParam.GetValue(QStringLiteral("会话信息.操作表名")).toString().trimmed();
  if (TableName.isEmpty()) TableName = QStringLiteral("aps_schedule");
  return result;
}

void Tfrm_aps_schedule_chart::SetScheduleInfos(const QVariant& Rows) {
  const TVelRecordsetPtr given = VarToRecordset(Rows);
  // A clone keeps the window's rows apart from the grid's record set; a value that holds no record
  // set gives an empty one.
  FScheduleInfos = given ? given->Clone() : TVelRecordset::Create();
  // The range: the rows' days and today, a day more on each side.
  const QDate today = QDate::currentDate();
  QDate first = today, last = today;
  // A missing day column gives a negative index, which ends the loop below before its first pass;
  // the range is then yesterday to tomorrow.
  const int day = FScheduleInfos->FieldIndex(TableName + QStringLiteral("_dTrxDate"));
  for (int r = 0; day >= 0 && r < FScheduleInfos->RecordCount(); ++r) {
    const QDate d = DayOfText(FScheduleInfos->ValueAt(r, day));
    // A row without a readable day does not affect the range.
    if (!d.isValid()) continue;
    first = std::min(first, d);
    last = std::max(last, d);
  }
  // Rows on the 10th and 14th with today the 12th give the 9th to the 15th. With today the 20th
  // the range reaches to the 21st, because today is always included.
  dat_Begin->Set_Value(first.addDays(-1).toString(Qt::ISODate));
  dat_End->Set_Value(last.addDays(1).toString(Qt::ISODate));
}

QVariant Tfrm_aps_schedule_chart::ScheduleInfos() const { return VarFromRecordset(FScheduleInfos); }

// Batch mode is the fallback when neither of the other two buttons is checked.
TVelGanttMode Tfrm_aps_schedule_chart::Mode() const {
  return rdo_ByRid->isChecked() ? TVelGanttMode::gmByRid : rdo_ByGroupNo->isChecked() ? TVelGanttMode::gmByGroupNo : TVelGanttMode::gmByMakeno;
}

// Redraws from the copy that SetScheduleInfos took and fetches no schedule rows itself. It answers
// false, with the chart unchanged, when either date is refused or unreadable.
bool Tfrm_aps_schedule_chart::Refresh() {
  if (!dat_Begin->_Validity() || !dat_End->_Validity()) return false;
  const QDate first = DayOfText(dat_Begin->_Value()), last = DayOfText(dat_End->_Value());
  if (!first.isValid() || !last.isValid()) return false;
  GanttChart->SetTitle(Tc("生产排程图"));
  GanttChart->SetAxisFormat(QStringLiteral("MM-dd"));
  GanttChart->SetRange(first, last);
  if (FScheduleInfos) GanttLayout.Build(*FScheduleInfos, TableName + QLatin1Char('_'), Mode(), QDateTime::currentDateTime(), LabelColumn());
  // Build turns the rows into bars for the chosen mode; Arrange then lays them out for the date
  // range, so it has to come second.
  GanttLayout.Arrange(first, last);
  GanttChart->Redraw();
  // Called last, when the range is known to be valid; the master-schedule window fills its
  // shortage table here.
  Refreshed();
  return true;
}

void Tfrm_aps_schedule_chart::btn_setClick() {
  // Moves not saved yet are asked about first; Cancel keeps them.
  if (!AskToSave()) return;
  Refresh();
}

// Works in memory only. Nothing reaches the server until SaveChanges runs.
void Tfrm_aps_schedule_chart::BarDropped(int Index, const QDate& Day) {
  // The detailed schedule carries only bars not dated before the old day.
  GanttLayout.Drop(Index, Day, Mode(), CarriesOnlyLater());
  GanttChart->Redraw();
}

// Answers true when nothing is left to save, so AskToSave can use the result as leave to go on.
// The changed flag is cleared only after a successful save; after a failure the user is asked
// again.
bool Tfrm_aps_schedule_chart::SaveChanges() {
  if (!GanttLayout.HasChanged()) return true;
  const QStringList changed = GanttLayout.ChangedItems();
  // A change without items to send, or without a handler to send them, counts as not saved.
  if (changed.isEmpty() || !OnSaveGantt) return false;
  const bool ok = OnSaveGantt(changed);
  if (ok) GanttLayout.SetHasChanged(false);
  return ok;
}

void Tfrm_aps_schedule_chart::btnSaveClick() {
  // The rows are read again only after a save that really took place and succeeded.
  if (GanttLayout.HasChanged() && SaveChanges() && OnRefresh) OnRefresh();
}

// Queries the day's capacity rows and rebuilds the bar chart from them. SessionParam is shared
// with the window's other queries, so day, operation and table are set anew before the call.
void Tfrm_aps_schedule_chart::ShowCapacity(const QDate& Day) {
  SessionParam.SetValue(QStringLiteral("dTrxDate"), Day.toString(Qt::ISODate));
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), CapacityOperation());
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), TableName);
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A failed query leaves the chart and title of the previous day on screen.
  if (proxy.query(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  QStringList labels, usages;
  const TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (rs) for (rs->First(); !rs->Eof(); rs->Next()) {
    labels << rs->AsString(QStringLiteral("sCapacity"));
    usages << rs->AsString(QStringLiteral("nUsage"));
  }
  Capacity = VelCapacityBars(labels, usages);
  CapacityTitle = Tc("生产能力(") + Day.toString(Qt::ISODate) + QLatin1Char(')');
  // One set per colour, so each bar takes its own.
  auto* series = new QHorizontalStackedBarSeries;
  QBarSet* sets[3] = {new QBarSet(Tc("正常")), new QBarSet(Tc("较满")), new QBarSet(Tc("超负荷"))};
  sets[0]->setColor(Qt::blue);
  sets[1]->setColor(Qt::green);
  sets[2]->setColor(Qt::red);
  // Every set needs a value for each label, or the bars would shift against the categories. A bar
  // of value 95 with colour index 1 adds 0, 95 and 0 to the three sets; stacked, only the green
  // part has any length.
  for (int i = 0; i < Capacity.Values.size(); ++i)
    for (int c = 0; c < 3; ++c) sets[c]->append(int(Capacity.Colours[i]) == c ? Capacity.Values[i] : 0);
  for (QBarSet* s : sets) series->append(s);
  QChart* chart = CapacityChart->chart();
  chart->removeAllSeries();
  // axes() returns its list by value, so removing axes does not disturb the loop over it.
  for (QAbstractAxis* axis : chart->axes()) chart->removeAxis(axis);
  // The series has to be in the chart before an axis can be attached to it, and each axis is
  // likewise added before its attachAxis.
  chart->addSeries(series);
  auto* categories = new QBarCategoryAxis;
  categories->append(Capacity.Labels);
  chart->addAxis(categories, Qt::AlignLeft);
  series->attachAxis(categories);
  auto* values = new QValueAxis;
  values->setRange(Capacity.Minimum, Capacity.Maximum);
  chart->addAxis(values, Qt::AlignBottom);
  series->attachAxis(values);
  chart->setTitle(CapacityTitle);
  // Reached only after a successful query, with the day, table name and parameters still in
  // SessionParam.
  CapacityShown(Day);
}

QString Tfrm_aps_schedule_chart::CapacityOperation() const { return Tc("日设备能力"); }

// Answers whether the caller may go on. "No" also answers true and so gives up the moves, while
// "Cancel" stops a close or a redraw.
bool Tfrm_aps_schedule_chart::AskToSave() {
  if (!GanttLayout.HasChanged()) return true;
  const int answer = ShowMessageBox(Tc("当前排程信息已经改变，是否需要保存？"), TVelMsgIcon::Warning, mbYes | mbNo | mbCancel);
  if (answer == mrCancel) return false;
  // A save that fails keeps the window open with its moves.
  if (answer == mrYes) return SaveChanges();
  return true;
}

void Tfrm_aps_schedule_chart::closeEvent(QCloseEvent* e) {
  if (!AskToSave()) {
    // Ignoring the event keeps the window open. The close button comes through here as well, since
    // it calls close().
    e->ignore();
    return;
  }
  TVelForm::closeEvent(e);
}

// ---- 排程图 ----------------------------------------------------------------------------

TVelActionResult TApsScheduleChart::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Kept in the member because SaveRows needs it later, when the window calls back.
  FTableName = VelApsOperationTable(*this);
  TVelDBGridEh* grid = VelApsGrid(*this);
  // The virtual CreateForm is the step where the master schedule's action differs; the rest of
  // this routine serves both windows.
  const std::unique_ptr<Tfrm_aps_schedule_chart> owned = CreateForm();
  Tfrm_aps_schedule_chart& form = *owned;
  form.SetGlobalParamstr(GlobalParamstr());
  form.SessionParam.SetStr(SessionParamstr());
  // Set after SetStr and before FormInit, which takes TableName from this entry.
  form.SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  form.OnSaveGantt = [this](const QStringList& changed) {
    // The result comes back through this local, captured by reference, so the routine has to
    // finish before ExecuteWithProgress returns.
    bool ok = true;
    ExecuteWithProgress(QString::fromUtf8("保存..."), int(changed.size()),
                        [&](TVelProgressIndicator* indicator, QObject*) { ok = SaveRows(changed, indicator); });
    return ok;
  };
  // The callbacks hold the form by reference and the grid as a plain pointer. Both have to live as
  // long as the modal window, which they do as long as it runs inside this call.
  form.OnRefresh = [&form, grid] {
    form.SetScheduleInfos(grid ? grid->_RecordSet() : QVariant());
    form.Refresh();
  };
  // The function's own hand-over "交接\从生产计划中转入", its rows into the grid.
  form.OnGenerate = [this, &form] {
    // The hand-over is made at the first click and kept in the action; later clicks reuse it with
    // the parameters it was given then.
    if (!FCapture) {
      FCapture = std::make_unique<TVelCapture>();
      AssignContextTo(*FCapture);
      FCapture->SetGlobalParamstr(GlobalParamstr());
      FCapture->SetSessionParamstr(SessionParamstr());
      FCapture->SetRecordParamstr(RecordParamstr());
      FCapture->ActionInfo().SetCaption(QString::fromUtf8("交接\\从生产计划中转入"));
    }
    QVariant none;
    FCapture->Execute(none);
    // The hand-over puts its rows into the grid, so the window has to read the grid again to show
    // them.
    if (form.OnRefresh) form.OnRefresh();
  };
  // The order matters: FormInit sets TableName, SetScheduleInfos uses it to find the day column
  // and sets the range, and Refresh draws that range.
  form.FormInit();
  form.SetScheduleInfos(grid ? grid->_RecordSet() : QVariant());
  form.Refresh();
  VelDialogs::ExecModal(&form);
  return result;
}

TApsScheduleChart::TApsScheduleChart() = default;
TApsScheduleChart::~TApsScheduleChart() = default;

std::unique_ptr<Tfrm_aps_schedule_chart> TApsScheduleChart::CreateForm() const { return std::make_unique<Tfrm_aps_schedule_chart>(); }

std::unique_ptr<Tfrm_aps_schedule_chart> TMpsScheduleChart::CreateForm() const { return std::make_unique<Tfrm_mps_schedule_chart>(); }

// Unlike the action it derives from, this one asks for at least one row in the grid.
bool TMpsScheduleChart::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

// ---- the master schedule's window -------------------------------------------------------

Tfrm_mps_schedule_chart::Tfrm_mps_schedule_chart(QWidget* AOwner, bool IsMdiChild) : Tfrm_aps_schedule_chart(AOwner, IsMdiChild) {
  // Radio buttons with the same parent exclude each other, so this unchecks the batch mode set by
  // the base constructor.
  rdo_ByRid->setChecked(true);
  pnl_shortage = new QWidget(this);
  auto* box = new QHBoxLayout(pnl_shortage);
  auto* counts = new QVBoxLayout;
  counts->addWidget(new QLabel(Tc("缺料情况"), pnl_shortage));
  // Refreshed and CountShortages address rows 1 and 2 by number, and column 0 holds the captions,
  // so these positions have to stay in step.
  sgShortage = new QTableWidget(3, 1, pnl_shortage);
  sgShortage->setObjectName(QStringLiteral("sgShortage"));
  sgShortage->verticalHeader()->hide();
  sgShortage->verticalHeader()->setDefaultSectionSize(18);
  sgShortage->setEditTriggers(QAbstractItemView::NoEditTriggers);
  counts->addWidget(sgShortage);
  auto* details = new QVBoxLayout;
  details->addWidget(new QLabel(Tc("缺料明细"), pnl_shortage));
  lvShortage = new QTreeWidget(pnl_shortage);
  lvShortage->setObjectName(QStringLiteral("lvShortage"));
  lvShortage->setRootIsDecorated(false);
  lvShortage->setHeaderLabels({Tc("物料名称"), Tc("物料状态"), Tc("数量")});
  details->addWidget(lvShortage);
  box->addLayout(counts, 3);
  box->addLayout(details, 1);
  pnl_shortage->setMaximumHeight(150);
  // The cast relies on the base constructor having installed a QVBoxLayout; another layout type
  // there would break it.
  static_cast<QVBoxLayout*>(layout())->addWidget(pnl_shortage);
}

bool Tfrm_mps_schedule_chart::FormInit() {
  const bool result = Tfrm_aps_schedule_chart::FormInit();
  // Replaces whatever table name the base class took from the session.
  TableName = QStringLiteral("mps_schedule");
  return result;
}

QString Tfrm_mps_schedule_chart::CapacityOperation() const { return Tc("日生产能力"); }

void Tfrm_mps_schedule_chart::Refreshed() {
  const QDate first = DayOfText(dat_Begin->_Value()), last = DayOfText(dat_End->_Value());
  // Both ends count: the 3rd to the 5th gives 2 + 1 = 3 days, and with the caption column the
  // table gets 4 columns.
  const int days = int(first.daysTo(last)) + 1;
  sgShortage->clear();
  // clear() has removed headers and captions along with the counts, so all of them are set again
  // on every refresh.
  sgShortage->setColumnCount(days + 1);
  sgShortage->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
  for (int c = 1; c <= days; ++c) sgShortage->setHorizontalHeaderItem(c, new QTableWidgetItem(first.addDays(c - 1).toString(QStringLiteral("MM-dd"))));
  sgShortage->setItem(1, 0, new QTableWidgetItem(Tc("缺料品种")));
  sgShortage->setItem(2, 0, new QTableWidgetItem(Tc("产能不足")));
  sgShortage->setColumnWidth(0, 55);
  ExecuteWithProgress(Tc("查询缺料情况..."), days, [this](TVelProgressIndicator* indicator, QObject*) { CountShortages(indicator); });
}

// Makes two queries per day and fills that day's column, offset i going to column i + 1. An abort
// or a failed query ends the run and leaves the remaining cells empty.
void Tfrm_mps_schedule_chart::CountShortages(TVelProgressIndicator* Indicator) {
  const QDate first = DayOfText(dat_Begin->_Value());
  // Taken from the table, so Refreshed has to set the column count first.
  const int days = sgShortage->columnCount() - 1;
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  for (int i = 0; i < days; ++i) {
    if (Indicator) {
      Indicator->SetText(Tc("正在进行缺料情况计算 (%1/%2)").arg(i + 1).arg(days));
      if (Indicator->Abort()) return;
    }
    SessionParam.SetValue(QStringLiteral("dTrxDate"), first.addDays(i).toString(Qt::ISODate));
    SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), TableName);
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Tc("缺料情况"));
    if (proxy.QueryCount(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
    // QueryCount delivers its count in rstno. It is written to the cell now because the next query
    // reuses the same variable.
    sgShortage->setItem(1, i + 1, new QTableWidgetItem(QString::number(rstno)));
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Tc("日生产能力"));
    if (proxy.query(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
    int over = 0;
    const TVelRecordsetPtr rs = VarToRecordset(rstrs);
    if (rs) for (rs->First(); !rs->Eof(); rs->Next()) {
      bool ok = false;
      const double usage = rs->AsString(QStringLiteral("nUsage")).toDouble(&ok);
      // Exactly 100 is not counted, and text that is no number is passed over.
      if (ok && usage > 100) ++over;
    }
    sgShortage->setItem(2, i + 1, new QTableWidgetItem(QString::number(over)));
    if (Indicator) Indicator->StepIt();
  }
}

void Tfrm_mps_schedule_chart::CapacityShown(const QDate& Day) {
  // Emptied before the query, so a failure shows an empty list and not the figures of another day.
  lvShortage->clear();
  SessionParam.SetValue(QStringLiteral("dTrxDate"), Day.toString(Qt::ISODate));
  // The table name is not set here; ShowCapacity, which calls this hook, has already put it into
  // SessionParam.
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Tc("缺料情况"));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr rs = VarToRecordset(rstrs);
  // Constructing an item with the tree as parent adds it to the list and gives the tree ownership.
  // The quantity's sign is turned, so a stored -12 appears as 12.
  if (rs) for (rs->First(); !rs->Eof(); rs->Next())
    new QTreeWidgetItem(lvShortage, {rs->AsString(QStringLiteral("mps_item_sItemName")), rs->AsString(QStringLiteral("mps_item_sItemPhase")),
                                     QString::number(-rs->AsFloat(QStringLiteral("mps_item_nQty")))});
}

// Each item reads "rid=day", as in "17=" followed by a yyyy-MM-dd date. The matching grid row is
// found by its record id, sent with the new day and replaced by the server's answer. True means
// that no update was refused and the user did not abort; skipped items do not change that.
bool TApsScheduleChart::SaveRows(const QStringList& ChangedItems, TVelProgressIndicator* Indicator) {
  TVelDBGridEh* grid = VelApsGrid(*this);
  if (!grid || !grid->DataSet()) return false;
  const QString prefix = FTableName + QLatin1Char('_');
  const TVelRecordsetPtr rows = grid->DataSet();
  const int ridField = rows->FieldIndex(prefix + QStringLiteral("rid"));
  if (ridField < 0) return false;
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // The routine shows a refusal itself, from rststr, further down.
  proxy.SetSilenceMode(true);
  for (int i = 0; i < ChangedItems.size(); ++i) {
    if (Indicator) {
      Indicator->SetText(Tc("正在保存 (%1/%2)").arg(i + 1).arg(ChangedItems.size()));
      if (Indicator->Abort()) return false;
    }
    const qint64 rid = ChangedItems[i].section(QLatin1Char('='), 0, 0).toLongLong();
    const QDate day = QDate::fromString(ChangedItems[i].section(QLatin1Char('='), 1), Qt::ISODate);
    int row = -1;
    for (int r = 0; r < rows->RecordCount() && row < 0; ++r)
      if (rows->ValueAt(r, ridField).toLongLong() == rid) row = r;
    // Stepped before the checks below, so items that are skipped still move the bar.
    if (Indicator) Indicator->StepIt();
    // A row no longer in the grid is skipped.
    if (row < 0 || !day.isValid()) continue;
    // Cleared for each item, or columns of the row before could remain in the call.
    RecordParam.Clear();
    SessionParam.Clear();
    const QStringList names = rows->FieldNames();
    for (int f = 0; f < names.size(); ++f) {
      if (names[f].compare(QLatin1String("selectcol"), Qt::CaseInsensitive) == 0) continue;
      RecordParam.SetValue(names[f], rows->ValueAt(row, f));
      const QString plain = names[f].startsWith(prefix, Qt::CaseInsensitive) ? names[f].mid(prefix.size()) : names[f];
      // RecordParam carries every column under its full name and its plain name, the session only
      // under the plain one.
      RecordParam.SetValue(plain, rows->ValueAt(row, f));
      SessionParam.SetValue(plain, rows->ValueAt(row, f));
    }
    const QDate old = QDate::fromString(SessionParam.GetValue(QStringLiteral("dTrxDate")).toString().left(10), Qt::ISODate);
    // A bar dragged away and back to its old day needs no update.
    if (old == day) continue;
    // The row's day, and its times moved by as many days.
    const qint64 shift = old.isValid() ? old.daysTo(day) : 0;
    // Only the session gets the new day and times; RecordParam keeps the row as it stood before
    // the move.
    SessionParam.SetValue(QStringLiteral("dTrxDate"), day.toString(Qt::ISODate));
    for (const char* f : {"dBeginDate", "dEndDate"}) {
      const QString name = QString::fromLatin1(f);
      if (!SessionParam.Exists(name)) continue;
      // Sixteen characters hold the date and the time to the minute, so seconds are dropped. Text
      // not in this form is replaced by the new day without a time.
      const QDateTime t = QDateTime::fromString(SessionParam.GetValue(name).toString().left(16), QStringLiteral("yyyy-MM-dd hh:mm"));
      SessionParam.SetValue(name, t.isValid() ? t.addDays(shift).toString(QStringLiteral("yyyy-MM-dd hh:mm")) : day.toString(Qt::ISODate));
    }
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Tc("修改"));
    SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
    if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) {
      // The refusal ends the routine; what was saved before stays saved.
      ShowMessageBox(rststr, TVelMsgIcon::Warning);
      return false;
    }
    // _UpdateRecord counts rows from 1, while the search above counts from 0.
    grid->_UpdateRecord(rstrs, row + 1);
  }
  return true;
}
