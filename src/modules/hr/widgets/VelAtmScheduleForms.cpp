/*
 * Builds the date-range dialogs of calendar, schedule, shift-time and punch processing, plus the
 * employee picker. The base constructor lays out one window from its flags, and the derived
 * classes pass captions and flags and rename the controls. The OK button runs Confirm, which asks
 * the virtual Refusal for a message and closes with mrOk only when there is none. The caller then
 * reads the input through BeginDate, EndDate, NameText, Week and HolidaysIncluded.
 */
#include "modules/hr/widgets/VelAtmScheduleForms.h"

#include "base/VelClock.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VelAtmScheduleFormsImpl {

QString AtmFormText(const char* utf8) { return QString::fromUtf8(utf8); }

// Starts on today, so a dialog left untouched gives a valid range of one day.
QDateEdit* DateEdit(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  d->setCalendarPopup(true);
  d->setDate(VelToday());
  return d;
}

}  // namespace VelAtmScheduleFormsImpl

using namespace VelAtmScheduleFormsImpl;

// Optional controls are built only when their flag asks for them; the others stay null, and the
// getters allow for that.
TfrmAtmRangeForm::TfrmAtmRangeForm(const QString& Caption, const QString& NameCaption, bool Weekdays, bool Holiday, QWidget* parent)
    : TVelDialogForm(parent), FWeekdays(Weekdays), FHoliday(Holiday) {
  setWindowTitle(Caption);
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(this);
  outer->addWidget(group);
  auto* grid = new QGridLayout(group);
  int row = 0;
  dat_begdate = DateEdit(group, "dat_begdate");
  dat_enddate = DateEdit(group, "dat_enddate");
  grid->addWidget(new QLabel(AtmFormText("开始日期"), group), row, 0);
  grid->addWidget(dat_begdate, row++, 1, 1, 3);
  grid->addWidget(new QLabel(AtmFormText("截止日期"), group), row, 0);
  grid->addWidget(dat_enddate, row++, 1, 1, 3);
  prp_name = new QComboBox(group);
  prp_name->setObjectName(QStringLiteral("prp_name"));
  // The combo is created even without a caption and merely hidden, so NameText and SetNames need
  // no null check.
  if (NameCaption.isEmpty()) {
    prp_name->hide();
  } else {
    grid->addWidget(new QLabel(NameCaption, group), row, 0);
    grid->addWidget(prp_name, row++, 1, 1, 3);
  }
  if (Weekdays) {
    grid->addWidget(new QLabel(AtmFormText("工作日设置:"), group), row++, 0, 1, 4);
    static const char* const names[7] = {"chk_monday", "chk_tuesday", "chk_wednesday", "chk_thursday", "chk_friday", "chk_saturday", "chk_sunday"};
    static const char* const captions[7] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int i = 0; i < 7; ++i) {
      chk_days[i] = new QCheckBox(AtmFormText(captions[i]), group);
      chk_days[i]->setObjectName(QString::fromLatin1(names[i]));
      chk_days[i]->setChecked(i < 5);
      // Four boxes to a line: Saturday, i = 5, lands on the second line (5 / 4 = 1) in column 1 (5
      // % 4).
      grid->addWidget(chk_days[i], row + i / 4, i % 4);
    }
    // Seven boxes at four to a line take two grid rows.
    row += 2;
    // The holiday box belongs to the weekday block; without Weekdays it is not built, whatever
    // Holiday says.
    if (Holiday) {
      chk_holiday = new QCheckBox(AtmFormText("节假日参与排班"), group);
      chk_holiday->setObjectName(QStringLiteral("chk_holiday"));
      grid->addWidget(chk_holiday, row++, 0, 1, 4);
    }
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 0, 0);
  btn_cancel = MakeCancelButton(this, QStringLiteral("btn_cancel"), 0, 0);
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  outer->addLayout(buttons);
  // Refusal is resolved at the click, long after construction, so the derived class's checks
  // apply.
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
}

QDate TfrmAtmRangeForm::BeginDate() const { return dat_begdate->date(); }
QDate TfrmAtmRangeForm::EndDate() const { return dat_enddate->date(); }

void TfrmAtmRangeForm::SetRange(const QDate& Begin, const QDate& End) {
  dat_begdate->setDate(Begin);
  dat_enddate->setDate(End);
}

QString TfrmAtmRangeForm::NameText() const { return prp_name->currentText().trimmed(); }

void TfrmAtmRangeForm::SetNames(const QStringList& Names) {
  prp_name->clear();
  prp_name->addItems(Names);
}

// Index 0 is Monday. A box that was not built counts as unticked, so a dialog without weekdays
// answers seven times false.
TVelWorkWeek TfrmAtmRangeForm::Week() const {
  TVelWorkWeek week{};
  for (int i = 0; i < 7; ++i) week[i] = chk_days[i] && chk_days[i]->isChecked();
  return week;
}

bool TfrmAtmRangeForm::HolidaysIncluded() const { return chk_holiday && chk_holiday->isChecked(); }

// Equal dates pass, since one day is a valid range; only a begin after the end is refused.
QString TfrmAtmRangeForm::Refusal() const {
  if (BeginDate() > EndDate()) return AtmFormText("开始日期不能大于截止日期");
  return QString();
}

// A refusal leaves the dialog open with its input kept, so the user can correct it and confirm
// again.
void TfrmAtmRangeForm::Confirm() {
  const QString refusal = Refusal();
  if (!refusal.isEmpty()) {
    VelDialogs::ShowInfo(refusal);
    return;
  }
  done(mrOk);
}

TfrmAtmCalendarGen::TfrmAtmCalendarGen(const QString& Caption, const QString& NameCaption, QWidget* parent)
    : TfrmAtmRangeForm(Caption, NameCaption, true, false, parent) {}

TfrmAtmCalendarGen::TfrmAtmCalendarGen(QWidget* parent) : TfrmAtmRangeForm(AtmFormText("单位日历生成"), AtmFormText("日历名称"), true, false, parent) {
  setObjectName(QStringLiteral("frmAtmCalendarGen"));
  prp_name->setObjectName(QStringLiteral("prp_sCalendarName"));
  prp_name->setEditable(true);
}

// Replaces the base check instead of extending it, because the date message is worded differently
// here. The weekdays are tested first, so with both wrong only their message appears.
QString TfrmAtmCalendarGen::Refusal() const {
  const TVelWorkWeek week = Week();
  if (std::find(week.begin(), week.end(), true) == week.end()) return AtmFormText("请选择工作日。");
  if (BeginDate() > EndDate()) return AtmFormText("开始日期不能大于截止日期。");
  return QString();
}

// The combo is not editable here, so the shift can only be one of those given to SetNames; with
// none given, NameText is empty.
TfrmAtmScheduleGenConfig::TfrmAtmScheduleGenConfig(QWidget* parent) : TfrmAtmRangeForm(AtmFormText("员工排班设置"), AtmFormText("班次名称"), true, true, parent) {
  setObjectName(QStringLiteral("frmAtmScheduleGenConfig"));
  prp_name->setObjectName(QStringLiteral("prp_sShiftName"));
}

// Ticking holidays alone is enough: a run may cover holidays and no ordinary weekday. The range
// check of the base follows.
QString TfrmAtmScheduleGenConfig::Refusal() const {
  const TVelWorkWeek week = Week();
  if (std::find(week.begin(), week.end(), true) == week.end() && !HolidaysIncluded()) return AtmFormText("请进行工作日设置。");
  return TfrmAtmRangeForm::Refusal();
}

TfrmAtmScheduleTimeAdjustConfig::TfrmAtmScheduleTimeAdjustConfig(QWidget* parent)
    : TfrmAtmRangeForm(AtmFormText("班次时间调整"), AtmFormText("班次名称"), false, false, parent) {
  setObjectName(QStringLiteral("frmAtmScheduleTimeAdjustConfig"));
  prp_name->setObjectName(QStringLiteral("prp_sShiftName"));
  prp_name->setEditable(true);
}

// The base constructor has to have made FGrid by now, as it is renamed here.
TfrmAtmScheduleGenSelect::TfrmAtmScheduleGenSelect(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_multi_select(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frmAtmScheduleGenSelect"));
  setWindowTitle(AtmFormText("员工排班"));
  FGrid->setObjectName(QStringLiteral("grd_sys_lookup"));
  FNoTickText = AtmFormText("请勾选所需的记录。");
}

// The empty name caption keeps the combo hidden, leaving only the two dates to fill in.
TfrmAtmCheckInHandle::TfrmAtmCheckInHandle(QWidget* parent) : TfrmAtmRangeForm(AtmFormText("员工打卡处理"), QString(), false, false, parent) {
  setObjectName(QStringLiteral("frmAtmCheckInHandle"));
}
