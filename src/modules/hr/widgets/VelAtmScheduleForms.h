#pragma once
// The input windows of work-calendar and schedule generation and of the
// shift-time adjustment: a date range, the working weekdays and a calendar
// or shift name, each checked on "确定" with its own message.
#include "core/VelAttendanceRules.h"
#include "core/widgets/VelDialogForm.h"
#include "modules/hr/widgets/sys_multi_select_frm.h"

#include <QDate>
#include <QVariantMap>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The date range, the weekday boxes (Monday to Friday ticked at first) and
// the name combo (hidden without a caption) the windows share.
class TfrmAtmRangeForm : public TVelDialogForm {
  Q_OBJECT

public:
  TfrmAtmRangeForm(const QString& Caption, const QString& NameCaption, bool Weekdays, bool Holiday, QWidget* parent = nullptr);

  QDateEdit* dat_begdate = nullptr;
  QDateEdit* dat_enddate = nullptr;
  QComboBox* prp_name = nullptr;
  QCheckBox* chk_days[7] = {};  // Monday first: chk_monday … chk_sunday
  QCheckBox* chk_holiday = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  QDate BeginDate() const;
  QDate EndDate() const;
  void SetRange(const QDate& Begin, const QDate& End);
  QString NameText() const;
  void SetNames(const QStringList& Names);
  TVelWorkWeek Week() const;
  bool HolidaysIncluded() const;

protected:
  // The checks of "确定": the message of the first one refusing, else empty.
  virtual QString Refusal() const;
  void Confirm();

  bool FWeekdays;
  bool FHoliday;
};

// "单位日历生成": range, working weekdays and the calendar name (may stay
// blank, new names allowed).
class TfrmAtmCalendarGen : public TfrmAtmRangeForm {
  Q_OBJECT

public:
  explicit TfrmAtmCalendarGen(QWidget* parent = nullptr);
  QComboBox* prp_sCalendarName() const { return prp_name; }

protected:
  // A calendar dialog of another caption and name (none: no name combo).
  TfrmAtmCalendarGen(const QString& Caption, const QString& NameCaption, QWidget* parent);
  QString Refusal() const override;
};

// "员工排班设置": range, shift, weekdays and "节假日参与排班".
class TfrmAtmScheduleGenConfig : public TfrmAtmRangeForm {
  Q_OBJECT

public:
  explicit TfrmAtmScheduleGenConfig(QWidget* parent = nullptr);
  QComboBox* prp_sShiftName() const { return prp_name; }

protected:
  QString Refusal() const override;
};

// "班次时间调整": range and shift.
class TfrmAtmScheduleTimeAdjustConfig : public TfrmAtmRangeForm {
  Q_OBJECT

public:
  explicit TfrmAtmScheduleTimeAdjustConfig(QWidget* parent = nullptr);
  QComboBox* prp_sShiftName() const { return prp_name; }
};

// "员工打卡处理": the range of the schedules whose punches are processed.
class TfrmAtmCheckInHandle : public TfrmAtmRangeForm {
  Q_OBJECT

public:
  explicit TfrmAtmCheckInHandle(QWidget* parent = nullptr);
};

// "员工排班": the picker "数据选择" over the employee-file choice function
// ("<系统>-员工档案选择"): its tree nodes, quick filter and grid with a tick
// per row; "确定" needs a ticked row ("请勾选所需的记录。") and hands the
// ticked rows to OnConfirm.
class TfrmAtmScheduleGenSelect : public Tfrm_sys_multi_select {
  Q_OBJECT
  VEL_CLASS(TfrmAtmScheduleGenSelect, Tfrm_sys_multi_select)

public:
  TfrmAtmScheduleGenSelect(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
