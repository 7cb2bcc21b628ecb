#pragma once
// 建议数量 of the purchase orders: for the orders of the selected rows the
// user gives a sales period and a markup ("建议数量设置"); then every line
// of those orders is sent to the business server once with the operation
// "设置建议数量", the period and the markup, which sets the line's
// suggested quantity. The grid is not refreshed.
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <QVariant>

class QLabel;
class QPushButton;
class TVelDateTimeEdit;
class TVelFloatEdit;
class TVelProgressIndicator;

// "建议数量设置": the period whose sales count and the markup in percent.
class TfrmPurOrderSetSuggestQtySet : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmPurOrderSetSuggestQtySet, TVelForm)

public:
  explicit TfrmPurOrderSetSuggestQtySet(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  bool FormInit() override;
  void reject() override { SetModalResult(mrCancel); }
  // OK only when both dates and the markup pass their own checks.
  void btn_okClick();

  QLabel* Label1 = nullptr;
  TVelDateTimeEdit* dat_begin = nullptr;
  TVelDateTimeEdit* dat_end = nullptr;
  TVelFloatEdit* flt_percent = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;
};

class TPurOrderSetSuggestQty : public TVelActionButton {
  VEL_CLASS(TPurOrderSetSuggestQty, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QVariant FBeginDate;
  QVariant FEndDate;
  QVariant FPercent;
  QString FTableName;

  // The lines of the selected orders, one update each.
  void SetSuggestQty(TVelProgressIndicator* Progress);
};
