#pragma once
// 费用分摊 of a fee: opens the apportionment voucher of the fee under the
// cursor in "费用分摊" — the stored one when the business server finds one
// for the fee's number ("费用分摊单据查询"), else a new one whose head holds
// the fee's number, kind and, as the total, its amount.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelFunctionSchema;

class TUamFeeApportion : public TVelActionButton {
  VEL_CLASS(TUamFeeApportion, TVelActionButton)
public:
  TUamFeeApportion();
  ~TUamFeeApportion() override;
  TVelActionResult Execute(QVariant& rec) override;

  // The apportionment function of a fee function.
  static QString ApportionFunction(const QString& FeeFunction) { return FeeFunction + QString::fromUtf8("-费用分摊"); }
  // The stored voucher of a fee number: its vid, -1 without one; false when
  // the query failed (the proxy has said why).
  bool FindVoucher(const QVariant& Global, const QString& Vocno, qint64& Vid) const;

private:
  std::shared_ptr<TVelFunctionSchema> FSchema;
  QString FTableName;
};
