/*
 * Shows one order's tasks as bars and lets a drag move all of them together by whole days.
 * SetItems copies the task rows, builds the bars in Tasks and resets the pending shift.
 * TaskDropped moves the bars and records the days in Shift, with IsChanged marking that something
 * waits, and Save sends the day count and clears both. The button action queries the tasks of the
 * current schedule row and runs the window modally on them.
 */
#include "modules/production/widgets/ApsScheduleTaskChart.h"

#include "core/cio_aps_special.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "modules/production/widgets/VelApsActionGrid.h"
#include "modules/production/widgets/VelGanttView.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace ApsScheduleTaskChartImpl {

QString Tk(const char* utf8) { return QString::fromUtf8(utf8); }

// Only the first 16 characters count, so "2024-03-05 08:30:45" becomes 08:30. A text without a
// time, such as "2024-03-05", fails the first parse and is read as a date alone.
QDateTime MomentOf(const QString& text) {
  const QString t = text.trimmed();
  const QDateTime m = QDateTime::fromString(t.left(16), QStringLiteral("yyyy-MM-dd hh:mm"));
  return m.isValid() ? VelWallClock(m) : VelWallClock(QDate::fromString(t.left(10), Qt::ISODate));
}

}  // namespace ApsScheduleTaskChartImpl

using namespace ApsScheduleTaskChartImpl;

Tfrm_aps_schedule_aps::Tfrm_aps_schedule_aps(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(Tk("加工排程"));
  resize(900, 400);
  auto* layout = new QVBoxLayout(this);
  tbButtons = new QToolBar(this);
  btnSave = tbButtons->addAction(Tk("保存"));
  btn_close = tbButtons->addAction(Tk("关闭"));
  cbx_style = new QComboBox(this);
  cbx_style->addItems({Tk("日期"), Tk("星期")});
  tbButtons->addWidget(cbx_style);
  layout->addWidget(tbButtons);
  APSChart = new TVelGanttView(this);
  // The view gets the address of the Tasks member, so later changes to Tasks need only a Redraw.
  APSChart->SetLayout(&Tasks);
  APSChart->SetLinks(true);
  APSChart->SetTitle(Tk("任务排程"));
  layout->addWidget(APSChart, 1);
  connect(btnSave, &QAction::triggered, this, [this] { Save(); });
  connect(btn_close, &QAction::triggered, this, [this] { close(); });
  connect(cbx_style, &QComboBox::currentTextChanged, this, [this](const QString& s) { SetDisplayStyle(s); });
  connect(APSChart, &TVelGanttView::BarDropped, this, [this](int i, const QDate& d) { TaskDropped(i, d); });
}

Tfrm_aps_schedule_aps::~Tfrm_aps_schedule_aps() = default;

void Tfrm_aps_schedule_aps::SetItems(const QVariant& TasksRows) {
  const TVelRecordsetPtr rs = VarToRecordset(TasksRows);
  // A variant without a recordset gives a fresh one, so the loop below and Save can use FItems
  // without a null test.
  FItems = rs ? rs->Clone() : TVelRecordset::Create();
  QVector<TVelGanttBar> bars;
  QStringList labels;
  for (FItems->First(); !FItems->Eof(); FItems->Next()) {
    TVelGanttBar b;
    // Taken before the label is appended, so the first task gets row 0 and each task has a row of
    // its own.
    b.Row = int(labels.size());
    b.Label = FItems->AsString(QStringLiteral("sProcName"));
    labels << b.Label;
    b.Start = MomentOf(FItems->AsString(QStringLiteral("dBeginDate")));
    b.End = MomentOf(FItems->AsString(QStringLiteral("dEndDate")));
    // A missing end, or one before the start, becomes a one-day bar: a start of 5 March 08:00 ends
    // on 6 March 08:00.
    if (!b.End.isValid() || b.End < b.Start) b.End = b.Start.addDays(1);
    b.Info.FDate = b.Start.date();
    b.Info.FGroupNo = FItems->AsString(QStringLiteral("sGroupNo"));
    b.Info.FMakeno = FItems->AsString(QStringLiteral("sMakeno"));
    bars << b;
  }
  Tasks.SetBars(bars, labels);
  IsChanged = false;
  Shift.Saved();
  Redraw();
}

void Tfrm_aps_schedule_aps::Redraw() {
  // Starting from today keeps today in view whatever the bars hold. With today 10 March and bars
  // from 12 to 15 March, the range is 9 to 16 March.
  QDate first = QDate::currentDate(), last = first;
  for (const TVelGanttBar& b : Tasks.Bars()) {
    first = std::min(first, b.Start.date());
    last = std::max(last, b.End.date());
  }
  APSChart->SetRange(first.addDays(-1), last.addDays(1));
  APSChart->Redraw();
}

void Tfrm_aps_schedule_aps::SetDisplayStyle(const QString& Name) {
  APSChart->SetAxisFormat(Name == Tk("星期") ? QStringLiteral("dddd") : QStringLiteral("MM-dd"));
  Redraw();
}

void Tfrm_aps_schedule_aps::TaskDropped(int Index, const QDate& Day) {
  if (Index < 0 || Index >= Tasks.Bars().size()) return;
  // A move of less than a day springs back.
  const int days = int(Tasks.Bars()[Index].Start.date().daysTo(Day));
  // The dragged bar only supplies the distance: from 5 March to 8 March is 3 days, and every task
  // moves by 3.
  if (days != 0) {
    Tasks.ShiftAll(days);
    Shift.Move(days);
    IsChanged = true;
  }
  Redraw();
}

bool Tfrm_aps_schedule_aps::Save() {
  // The day count is tested beside IsChanged because moves that cancel out leave the flag set with
  // nothing to send.
  if (!IsChanged || Shift.Days() == 0 || Tasks.Bars().isEmpty()) return true;
  Tcio_aps_special proxy(VelSuiteLocation(*GlobalParam));
  // The order's identifying fields are read from the last task row, or sent as null values when
  // there are no rows.
  FItems->Last();
  for (const char* f : {"sRefno", "sCode", "sName", "sSpec", "sType", "sUom", "sMakeno"})
    SessionParam.SetValue(QString::fromLatin1(f), FItems->IsEmpty() ? QVariant() : FItems->Value(QString::fromLatin1(f)));
  // The shift since the last save, as the chart shows it.
  SessionParam.SetValue(QStringLiteral("DelayDays"), Shift.Days());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Leaving here keeps IsChanged and Shift as they were, so the same shift can be sent again.
  if (proxy.Delay(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return false;
  IsChanged = false;
  Shift.Saved();
  VelDialogs::ShowInfo(Tk("生产排程完成。"));
  return true;
}

void Tfrm_aps_schedule_aps::closeEvent(QCloseEvent* e) {
  if (IsChanged) {
    const int answer = ShowMessageBox(Tk("当前排程信息已经改变，是否保存？"), TVelMsgIcon::Warning, mbYes | mbNo | mbCancel);
    // Cancelling and a failed save both keep the window open; answering no closes it and drops the
    // pending shift.
    if (answer == mrCancel || (answer == mrYes && !Save())) {
      e->ignore();
      return;
    }
  }
  TVelForm::closeEvent(e);
}

bool Taps_schedule_aps::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

TVelActionResult Taps_schedule_aps::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Execute can be called directly, so the rows are tested here too.
  if (!GetEnabled()) return result;
  const QString table = VelApsOperationTable(*this);
  // The current row's values go in first, then the operation name and table that tell the server
  // which query to run.
  SessionParam.SetStr(GetCurrentRecordParamStr(table));
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Tk("排程情况"));
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), table);
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  Tfrm_aps_schedule_aps form;
  // Set before FormInit, since the window's own Save later needs the global parameters for its
  // server call.
  form.SetGlobalParamstr(GlobalParamstr());
  form.FormInit();
  form.SetItems(rstrs);
  VelDialogs::ExecModal(&form);
  return result;
}
