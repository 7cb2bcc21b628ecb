#pragma once
// 物业管理 → 应收费用: 合同计费 and 抄表计费 ask for a business period and the
// billing dates in "应收费用计算", read the contracts or meter readings of
// the period with the function's named query and have the business server
// bill them one by one, each returned charge appended to the list.
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class TVelPeriodManager;
class TVelProgressIndicator;
class Tcio_vod_act_special;

class TfrmVODActChargeCalcSet : public TVelDialogForm {
  Q_OBJECT

public:
  explicit TfrmVODActChargeCalcSet(QWidget* parent = nullptr);
  ~TfrmVODActChargeCalcSet() override;

  QComboBox* prp_sPeriodYear = nullptr;
  QComboBox* prp_sPeriodNo = nullptr;
  QDateEdit* dat_begin = nullptr;
  QDateEdit* dat_end = nullptr;
  QDateEdit* dat_dNotifyDate = nullptr;
  QDateEdit* dat_dPayEndDate = nullptr;
  QCheckBox* chk_ByContract = nullptr;
  QCheckBox* chk_ByMeasure = nullptr;
  QCheckBox* chk_ByShare = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

  // Loads the periods of the global values' suite.
  void FormInit(const QVariant& GlobalParamstr);
  // Uses these period rows (sPeriodYear, sPeriodNo, dBeginDate, dEndDate).
  void SetPeriods(const TVelRecordsetPtr& Rows);

private:
  void Confirm();
  std::unique_ptr<TVelPeriodManager> PeriodManager;
};

// The common run of the two actions.
class TVODActCharge : public TVelActionButton {
  VEL_CLASS(TVODActCharge, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The session values of the dialog's choice (the period, its dates under
  // this action's names, the billing dates and the three ticks).
  void TakeSettings(const TfrmVODActChargeCalcSet& Form);
  // Reads the rows to bill and bills them under the progress window.
  void CalcCharge();
  // Bills the rows; stops when cancelled or when a refusal is answered 否.
  int Bill(const TVelRecordsetPtr& Rows, TVelProgressIndicator* Progress);

protected:
  bool GetEnabled() const override { return true; }
  virtual const char* BeginName() const { return "dBegDate"; }
  virtual const char* EndName() const { return "dEndDate"; }
  virtual const char* QueryName() const { return "租赁协议查询"; }
  virtual const char* NoneMessage() const { return "没有需要进行计费的合同。"; }
  virtual const char* ProgressCaption() const { return "合同计费..."; }
  virtual QString ProgressText(const TVelRecordset& Row, int Position, int Max) const;
  // The remote method of the row: ChargeByContract here.
  virtual int Call(Tcio_vod_act_special& Proxy, int& RstNo, QString& RstStr, QVariant& RstRs);
  virtual const char* ErrorHead() const { return "在计算应收费用时发生错误：\r\n"; }

  QString FTableName;
  QVariant FSettings;  // the dialog's session values
};

class TVODActChargeByContract : public TVODActCharge {
  VEL_CLASS(TVODActChargeByContract, TVODActCharge)
};

class TVODActChargeByMeasure : public TVODActCharge {
  VEL_CLASS(TVODActChargeByMeasure, TVODActCharge)
protected:
  const char* BeginName() const override { return "dFeeBegDate"; }
  const char* EndName() const override { return "dFeeEndDate"; }
  const char* QueryName() const override { return "抄表记录查询"; }
  const char* NoneMessage() const override { return "没有需要进行计费的抄表记录。"; }
  const char* ProgressCaption() const override { return "抄表计费计算..."; }
  QString ProgressText(const TVelRecordset& Row, int Position, int Max) const override;
  int Call(Tcio_vod_act_special& Proxy, int& RstNo, QString& RstStr, QVariant& RstRs) override;
  const char* ErrorHead() const override { return "在进行抄表计费时发生错误：\r\n"; }
};

void RegisterVodChargeClasses();
