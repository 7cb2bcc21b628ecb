#pragma once
// "费用分摊": the apportionment voucher of one fee. The head holds the fee's
// number, what is charged (sKind), the base (sMethod: 次数, 数量 or 金额)
// and the total; 分摊 lets the user pick the documents to charge from the
// function named after the kind and spreads the total over them. The rows
// always add up to the total: the last row takes the rounding difference.
#include "actions/widgets/sys_voucher_gaf_frm.h"

#include <memory>

class IVelLookupProvider;

class Tfrm_uam_fee_apportion_gaf : public Tfrm_sys_voucher_gaf {
  Q_OBJECT

public:
  explicit Tfrm_uam_fee_apportion_gaf(QWidget* AOwner = nullptr);
  ~Tfrm_uam_fee_apportion_gaf() override;

  static const TVelEntryLook& Look();
  // The pick-list function of a kind: this dialog's function, "-", kind.
  QString PickFunction(const QString& Kind) const;
  // 分摊: the head must validate; the picked documents replace the rows,
  // each with its weight and amount. Cancelled: nothing changes.
  void Apportion();

  QAction* tbApportion = nullptr;

protected:
  // Where the documents are picked (the program's lookup provider unless a
  // test gives another).
  virtual std::unique_ptr<IVelLookupProvider> MakeLookupProvider() const;
};
