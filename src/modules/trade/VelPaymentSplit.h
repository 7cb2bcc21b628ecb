#pragma once
// The split of a sale's amount due over the seven means of payment, as the
// cashier's "收款" dialog keeps it: what a box is offered when entered, when
// the payments may be confirmed, and the change. Money is compared in
// cents, rounded half to even.
#include <array>

class TVelPaymentSplit {
public:
  // In the order of the dialog's boxes.
  enum TMeans { pmBank, pmCard, pmCheque, pmCash, pmCoupon, pmCredit, pmTrunc };
  static constexpr int MeansCount = 7;

  double Due() const { return FDue; }
  void SetDue(double Value);
  double Value(TMeans Means) const { return FValues[Means]; }
  void SetValue(TMeans Means, double Value);
  void Clear();

  // The amount due less every other box, at least 0.
  double Remaining(TMeans Means) const;
  // Sets the box to Remaining (entering a box offers what is still open).
  void Fill(TMeans Means);
  double Sum() const;
  // True when the payments cover the amount due.
  bool CanConfirm() const;
  // The part the cash must pay: the amount due less the six other means,
  // at least 0.
  double CashDue() const;
  // Cash less CashDue when cash was given (negative when it falls short);
  // 0 without cash.
  double Change() const;

private:
  double FDue = 0;
  std::array<double, MeansCount> FValues{};
};
