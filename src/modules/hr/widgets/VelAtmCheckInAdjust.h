#pragma once
// Corrections of the punch-record function:
// - 班次设置 (TAtmCheckInSetShiftName): each selected punch without a shift
//   gets the shift of the one schedule of its employee whose window holds
//   it ("员工排班信息查询" over the punch date ∓ 2 days); none or several:
//   the punch stays as it is;
// - 打卡调整 (TAtmCheckInUpdate, TfrmAtmCheckInUpdate "打卡信息调整"): the
//   punches of the current punch's employee, day and shift switched on or
//   off, manual punches added at the scheduled on, rest and off moments,
//   all with one remark; the schedule is judged again afterwards.
#include "core/widgets/VelDialogForm.h"
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"

#include <QDateTime>

class QCheckBox;
class TVelFunctionSchema;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TAtmCheckInSetShiftName : public TVelActionButton {
  VEL_CLASS(TAtmCheckInSetShiftName, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The selected rows given their shifts; answers how many were given one,
  // or -1 when a schedule query was refused (the run ends there).
  int SetShiftNames();
};

class TfrmAtmCheckInUpdate : public TVelDialogForm {
  Q_OBJECT

public:
  explicit TfrmAtmCheckInUpdate(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* edt_sEmpCode = nullptr;
  QLineEdit* edt_sEmpName = nullptr;
  QLineEdit* edt_sShiftName = nullptr;
  QDateEdit* dat_dTrxDate = nullptr;
  QLineEdit* edt_sCheckInMeans = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QTreeWidget* lvItems = nullptr;
  QCheckBox* chkOnCheckIn = nullptr;
  QCheckBox* chkRestCheckIn = nullptr;
  QCheckBox* chkOffCheckIn = nullptr;
  QComboBox* prp_sDescr = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

  // What the window works on: the action's global string, the punch row
  // (short names), the punch table and the grid generated punches join.
  void Setup(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, const QString& TableName, IVelActionGrid* Grid);
  // Shows the punch's schedule and lists its punches; false (and "确定"
  // stays disabled) when the schedule is not exactly one or a query failed.
  bool FormInit();
  bool LoadScheduleInfo();
  bool LoadCheckInItems();
  // The remark's dictionary: the one the element "<table>_sSpecialDescr" of
  // the schema's default data names (set with SetFunctionSchema); its
  // values become the items of prp_sDescr.
  void LoadDescrItems();
  void SetFunctionSchema(const TVelFunctionSchema* Schema) { FSchema = Schema; }
  QString DescrDataDicName() const { return FDescrDataDicName; }
  // The list's "√" column clicked: every punch ticked, the next time none.
  void ToggleAll();
  // The changes through the data object; false when one was refused or
  // the run cancelled (no punch generated then).
  bool ApplyAdjustment();
  // One manual punch at a moment; false when refused.
  bool GenerateCheckIn(const QDateTime& Moment);

  const TVelRecordsetPtr& CheckInItems() const { return FCheckInItems; }
  // The schedule's value of a field; empty without a schedule.
  QString ScheduleText(const QString& FieldName) const;

private:
  QVariant Global() const { return FGlobal.Str(); }
  // P := the listed punch of a row under its short names and the changes.
  void PunchParams(int Row, TVelParameters& P) const;
  void Accept();

  TVelParameters FGlobal, FSession;
  TVelRecordsetPtr ScheduleInfo;  // the punch's schedule: one row
  TVelRecordsetPtr FCheckInItems;
  QString FTableName, FDescrDataDicName;
  const TVelFunctionSchema* FSchema = nullptr;
  IVelActionGrid* FDBGrid = nullptr;
  bool CheckFlag = false;
};

class TAtmCheckInUpdate : public TVelActionButton {
  VEL_CLASS(TAtmCheckInUpdate, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
};

void RegisterAtmCheckInAdjust();
