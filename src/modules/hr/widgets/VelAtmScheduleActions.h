#pragma once
// The toolbar actions of the work-calendar and employee-schedule functions:
// - TAtmCalendarGen: one calendar record per day of a range ("正常",
//   "周末" or the holiday's name), through the data object's "增加";
// - TAtmScheduleGen: the ticked employees of "<系统>-员工档案选择" get one
//   schedule of the chosen shift per working day, each through a silent
//   "增加" whose refusals a remembering message box shows;
// - TAtmScheduleAdjust and its kinds TAtmScheduleChange ("员工调班"),
//   TAtmScheduleChangeAll ("整体调班"), TAtmScheduleExchange ("员工换班"):
//   the function's form of that name in the record dialog, then the
//   business server's operation of that name;
// - TAtmScheduleTimeAdjust: a shift's definition applied again over a range
//   ("班次时间调整").
// The business server checks and writes; these only collect and send.
#include "core/VelAttendanceRules.h"
#include "core/VelParameters.h"
#include "runtime/widgets/VelActionButton.h"

#include <QDate>
#include <QVariantMap>
#include <functional>
#include <memory>

class TVelMessageBox;
class TfrmAtmScheduleGenSelect;

// The rows of a named query of the action's function (session value
// "会话信息.操作名称"), or false after the proxy showed the refusal.
bool VelAtmQuery(TVelActionButton& Action, const QString& Name, QVector<QVariantMap>& Rows, const QVariantMap& Values = {});

class TAtmCalendarGen : public TVelActionButton {
  VEL_CLASS(TAtmCalendarGen, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // Inserts the days of the range; answers how many were stored (a refused
  // insert ends the run; the days before it stay).
  int GenerateCalendar(const QDate& Begin, const QDate& End, const QString& CalendarName, const TVelWorkWeek& Week);

protected:
  bool GetEnabled() const override { return true; }
  // Inserts one record of the action's table per day ("生成...", "正在生成(%d /
  // %d)..."), Values giving the day's fields; each stored record is added
  // to the grid. A refused insert ends the run; answers how many were stored.
  int InsertDays(const QList<QDate>& Days, const std::function<void(const QDate& Day, TVelParameters& Session)>& Values);
};

// One generated schedule's values before the employee's are added.
struct TVelScheduleDay {
  QVariantMap Values;
  QString Error;  // why the day cannot be scheduled
};

class TAtmScheduleGen : public TVelActionButton {
  VEL_CLASS(TAtmScheduleGen, TVelActionButton)

public:
  TAtmScheduleGen();
  ~TAtmScheduleGen() override;
  TVelActionResult Execute(QVariant& rec) override;

  // The picker, made on the first run and kept.
  TfrmAtmScheduleGenSelect* SelectForm() const { return frmSelect.get(); }
  // The schedules of the ticked employees over the range: one per working
  // day (holidays only with IncludeHolidays); answers how many were stored.
  int Generate(const QVector<QVariantMap>& Employees, const QVariantMap& Shift, const QDate& Begin, const QDate& End,
               const TVelWorkWeek& Week, bool IncludeHolidays);
  // The values of one day's schedule of the shift.
  static TVelScheduleDay ScheduleDay(const QDate& Day, const QVariantMap& Shift);
  // One schedule through the data object; false when refused.
  bool InsertSchedule(const QVariantMap& Values);

protected:
  bool GetEnabled() const override { return true; }

private:
  // The ticked employees (the picker's rows) to the shift dialog and the
  // generation; true closes the picker.
  bool Confirm(const TVelRecordsetPtr& Ticked);
  void CreateSelectForm();

  QString FTableName;
  std::unique_ptr<TVelMessageBox> FMessageBox;
  std::unique_ptr<TfrmAtmScheduleGenSelect> frmSelect;
};

class TAtmScheduleAdjust : public TVelActionButton {
  VEL_CLASS(TAtmScheduleAdjust, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  const QString& SessionName() const { return FSessionName; }
  const QString& LogicName() const { return FLogicName; }
  // Sends the dialog's values with the operation; true when done.
  bool DoAdjust(const QVariant& DialogSession);

protected:
  bool GetEnabled() const override { return true; }
  QString FTableName;
  QString FSessionName;
  QString FLogicName;
};

class TAtmScheduleChange : public TAtmScheduleAdjust {
  VEL_CLASS(TAtmScheduleChange, TAtmScheduleAdjust)

public:
  TAtmScheduleChange();
};

class TAtmScheduleChangeAll : public TAtmScheduleAdjust {
  VEL_CLASS(TAtmScheduleChangeAll, TAtmScheduleAdjust)

public:
  TAtmScheduleChangeAll();
};

class TAtmScheduleExchange : public TAtmScheduleAdjust {
  VEL_CLASS(TAtmScheduleExchange, TAtmScheduleAdjust)

public:
  TAtmScheduleExchange();
};

class TAtmScheduleTimeAdjust : public TVelActionButton {
  VEL_CLASS(TAtmScheduleTimeAdjust, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
};

// Registers the actions by class name.
void RegisterAtmScheduleActions();
