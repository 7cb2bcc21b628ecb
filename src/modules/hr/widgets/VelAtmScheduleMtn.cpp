/*
 * Colours the day cells of the schedule pivot by each employee's work calendar and completes the
 * times of a schedule inserted from a cell. GetPivotValues loads the lookup maps, from employee to
 * calendar and from day and calendar to day type, before the base supplies the pivot columns.
 * DrawCell later reads the maps through DayColor for the cell it paints, so painting sends no
 * query. The legend shows the same two colours that DayColor answers.
 */
#include "modules/hr/widgets/VelAtmScheduleMtn.h"

#include "core/cio_sys_data.h"
#include "core/widgets/VelColorLegend.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "core/VelAttendanceRules.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDateEdit>
#include <QHBoxLayout>

namespace VelAtmScheduleMtnImpl {

QString ScheduleText(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelAtmScheduleMtnImpl

TfrmAtmScheduleMtn::TfrmAtmScheduleMtn(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_date_pivot_mtn(AOwner, IsMdiChild) {}
TfrmAtmScheduleMtn::~TfrmAtmScheduleMtn() = default;

// The legend is added after the base has run, and also when the base reports failure; the base's
// result is returned unchanged.
bool TfrmAtmScheduleMtn::FormInit() {
  const bool result = Tfrm_sys_date_pivot_mtn::FormInit();
  FLegendPanel = new QWidget(TopPanel());
  FLegendPanel->setObjectName(QStringLiteral("pnl_legend"));
  FLegendPanel->setFixedSize(150, 32);
  if (auto* strip = qobject_cast<QHBoxLayout*>(TopPanel()->layout())) strip->addWidget(FLegendPanel);
  ColorLegend = std::make_unique<TVelColorLegend>(FLegendPanel);
  ColorLegend->Add(VelAtmScheduleMtnImpl::ScheduleText("周末"), WeekendColor());
  ColorLegend->Add(VelAtmScheduleMtnImpl::ScheduleText("节假日"), HolidayColor());
  return result;
}

// Runs two queries with one parameter set, then leaves the column values to the base. Each map is
// cleared only once its own query has succeeded, so a failed query keeps the earlier contents, and
// false is returned without calling the base.
bool TfrmAtmScheduleMtn::GetPivotValues(QStringList& Values) {
  using VelAtmScheduleMtnImpl::ScheduleText;
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  TVelParameters p;
  p.SetValue(ScheduleText("会话信息.操作名称"), ScheduleText("员工工作日历查询"));
  if (proxy.query(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, rstrs) == 0) return false;
  FCalendarByCode.clear();
  FCalendarByName.clear();
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (rs) {
    const int code = rs->FieldIndex(QStringLiteral("sEmpCode")), name = rs->FieldIndex(QStringLiteral("sEmpName")),
              calendar = rs->FieldIndex(QStringLiteral("sWorkCalendar"));
    // A missing calendar column skips the loop, which leaves both maps empty and the cells
    // uncoloured.
    for (rs->First(); calendar >= 0 && !rs->Eof(); rs->Next()) {
      // The first row of an employee counts.
      if (code >= 0 && !FCalendarByCode.contains(rs->AsString(code))) FCalendarByCode.insert(rs->AsString(code), rs->AsString(calendar));
      if (name >= 0 && !FCalendarByName.contains(rs->AsString(name))) FCalendarByName.insert(rs->AsString(name), rs->AsString(calendar));
    }
  }
  p.SetValue(ScheduleText("会话信息.操作名称"), ScheduleText("日历查询"));
  p.SetValue(QStringLiteral("begdate"), BegDate()->date().toString(Qt::ISODate));
  p.SetValue(QStringLiteral("enddate"), EndDate()->date().toString(Qt::ISODate));
  if (proxy.query(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, rstrs) == 0) return false;
  FCalendars.clear();
  rs = VarToRecordset(rstrs);
  if (rs) {
    const int day = rs->FieldIndex(QStringLiteral("dTrxDate")), calendar = rs->FieldIndex(QStringLiteral("sCalendarName")),
              type = rs->FieldIndex(QStringLiteral("sWorkType"));
    // The key is the day's first ten characters, a line feed and the calendar name, so "2024-05-01
    // 00:00:00" is filed under "2024-05-01". If a day occurs twice for one calendar, the later row
    // wins.
    for (rs->First(); day >= 0 && calendar >= 0 && type >= 0 && !rs->Eof(); rs->Next())
      FCalendars.insert(rs->AsString(day).left(10) + QLatin1Char('\n') + rs->AsString(calendar), rs->AsString(type));
  }
  return Tfrm_sys_date_pivot_mtn::GetPivotValues(Values);
}

// The code decides when it is known; an empty or unknown code falls back to the name, where
// employees sharing a name share the first one's calendar. An invalid colour means no colouring,
// as for "正常" or a day the calendar lacks. Other types than "周末" count as holidays, because such a
// day carries the holiday's own name.
QColor TfrmAtmScheduleMtn::DayColor(const QString& EmpCode, const QString& EmpName, const QString& Day) const {
  const QString calendar = !EmpCode.isEmpty() && FCalendarByCode.contains(EmpCode) ? FCalendarByCode.value(EmpCode) : FCalendarByName.value(EmpName);
  if (calendar.isEmpty()) return QColor();
  const QString type = FCalendars.value(Day + QLatin1Char('\n') + calendar);
  if (type.isEmpty() || type == VelAtmScheduleMtnImpl::ScheduleText("正常")) return QColor();
  return type == VelAtmScheduleMtnImpl::ScheduleText("周末") ? WeekendColor() : HolidayColor();
}

void TfrmAtmScheduleMtn::DrawCell(int Row, const QString& FieldName, TVelCellStyle& Style) {
  // The date pivot's own rest-day colour is not used here.
  if (!Model().IsPivotColumn(FieldName)) return;
  const TVelRecordsetPtr& rows = Model().GridData();
  if (!rows || Row < 0 || Row >= rows->RecordCount()) return;
  const QString table = Model().TableName;
  // Grid fields are named table, underscore, field. A field absent from the grid gives an empty
  // text, which ends in no colour instead of an error.
  auto text = [&](const QString& name) {
    const int field = rows->FieldIndex(table + QLatin1Char('_') + name);
    return field < 0 ? QString() : rows->TextAt(Row, field);
  };
  // The pivot value is cut to ten characters to match the day part of the map's key.
  const QColor color = DayColor(text(QStringLiteral("sEmpCode")), text(QStringLiteral("sEmpName")), Model().GetPivotValue(FieldName).left(10));
  if (color.isValid()) Style.Background = color;
}

// Takes the date and times from the session, lets VelScheduleTimes work them out and writes all
// four results back. On an error the message is shown and false returned before anything is
// written, so the session keeps what was entered.
bool TfrmAtmScheduleMtn::PrepareCellInsert() {
  TVelParameters& session = SessionParam();
  auto text = [&](const char* name) { return session.GetValue(QString::fromLatin1(name)).toString().trimmed(); };
  const TVelScheduleTimes t =
      VelScheduleTimes(QDate::fromString(text("dTrxDate").left(10), Qt::ISODate), {text("tBegTime"), text("tEndTime"), text("tRestTime")});
  if (!t.Error.isEmpty()) {
    VelDialogs::ShowInfo(t.Error);
    return false;
  }
  session.SetValue(QStringLiteral("dTrxDate"), t.dTrxDate);
  session.SetValue(QStringLiteral("tBegTime"), t.tBegTime);
  session.SetValue(QStringLiteral("tEndTime"), t.tEndTime);
  session.SetValue(QStringLiteral("tRestTime"), t.tRestTime);
  return true;
}

// The columns are frozen after the base has built the grid; the first two then stay in view while
// the days scroll sideways.
void TfrmAtmScheduleQuery::BuildGrid() {
  TfrmAtmScheduleMtn::BuildGrid();
  if (GetGridControl()) GetGridControl()->SetFrozenCols(2);
}
