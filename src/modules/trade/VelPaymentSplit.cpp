/*
 * Keeps the amount due and one rounded value per means of payment, and derives what is open, the
 * total and the change from them on every call.
 */
#include "modules/trade/VelPaymentSplit.h"

#include "base/VelRound.h"

#include <cmath>

void TVelPaymentSplit::SetDue(double Value) { FDue = VelRoundMoney(Value); }

void TVelPaymentSplit::SetValue(TMeans Means, double Value) { FValues[Means] = VelRoundMoney(Value); }

void TVelPaymentSplit::Clear() { FValues.fill(0); }

double TVelPaymentSplit::Remaining(TMeans Means) const {
  double rest = FDue;
  for (int i = 0; i < MeansCount; ++i)
    if (i != Means) rest -= FValues[size_t(i)];
  // Rounding removes binary residue from the subtractions before the comparison with 0.
  rest = VelRoundMoney(rest);
  return rest > 0 ? rest : 0.0;
}

void TVelPaymentSplit::Fill(TMeans Means) { FValues[Means] = Remaining(Means); }

double TVelPaymentSplit::Sum() const {
  double sum = 0;
  for (double v : FValues) sum += v;
  return VelRoundMoney(sum);
}

bool TVelPaymentSplit::CanConfirm() const { return std::llround(Sum() * 100) >= std::llround(FDue * 100); }

double TVelPaymentSplit::CashDue() const { return Remaining(pmCash); }

double TVelPaymentSplit::Change() const {
  if (FValues[pmCash] <= 0) return 0.0;
  // With 100 due, 30 by card and 80 in cash, CashDue is 70 and the change 10.
  return VelRoundMoney(FValues[pmCash] - CashDue());
}
