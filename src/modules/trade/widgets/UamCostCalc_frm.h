#pragma once
// Hand-overs that price per business period: the user picks a period
// ("业务期间") before the run; each ticked row then asks the business
// server a named query ("材料价格查询" for material prices, "成本计算" for
// product costs) with the period and the row's values, and the fields of
// its first answer row join the record made. A refused query, or a
// cancelled input form, ends the run.
#include "workflow/widgets/sys_capture_frm.h"
#include "core/VelParameters.h"

#include <memory>

class TVelPeriodManager;
class Tcio_sys_data;

class TfrmUamMaterialPriceCalc : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(TfrmUamMaterialPriceCalc, Tfrm_sys_capture)

public:
  explicit TfrmUamMaterialPriceCalc(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmUamMaterialPriceCalc() override;
  // The period dialog; false when cancelled.
  bool ConfirmBeforeCapture() override;
  void BeforeGenerate() override;
  bool InputCaptureParams() override;
  void AfterGenerate() override;

  // sPeriodYear, sPeriodNo, dBeginDate, dEndDate of the chosen period.
  TVelParameters FPeriodSession;

protected:
  virtual QString QueryName() const;

private:
  std::unique_ptr<TVelPeriodManager> FPeriodManager;
  std::unique_ptr<Tcio_sys_data> FData;
};

class TfrmUamProductCostCalc : public TfrmUamMaterialPriceCalc {
  Q_OBJECT
  VEL_CLASS(TfrmUamProductCostCalc, TfrmUamMaterialPriceCalc)

public:
  explicit TfrmUamProductCostCalc(QWidget* AOwner = nullptr, bool IsMdiChild = false) : TfrmUamMaterialPriceCalc(AOwner, IsMdiChild) {}

protected:
  QString QueryName() const override;
};
