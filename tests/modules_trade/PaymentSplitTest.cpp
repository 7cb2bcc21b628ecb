// The payment split of the cashier's "收款" dialog.
#include "modules/trade/VelPaymentSplit.h"

#include <gtest/gtest.h>

namespace {

using P = TVelPaymentSplit;

TEST(PaymentSplit, EnteringABoxOffersWhatIsStillOpen) {
  P split;
  split.SetDue(100);
  split.Fill(P::pmCash);
  EXPECT_DOUBLE_EQ(split.Value(P::pmCash), 100);
  // Cash already covers the 100, so the next box is offered 0.
  split.Fill(P::pmBank);
  EXPECT_DOUBLE_EQ(split.Value(P::pmBank), 0);
  split.Clear();
  split.SetValue(P::pmBank, 30);
  // The due amount outlives Clear: 100 less the bank's 30 leaves 70 without another SetDue.
  split.Fill(P::pmCash);
  EXPECT_DOUBLE_EQ(split.Value(P::pmCash), 70);
  // A typed value replaces the filled one, so 30 + 100 against 100 gives 30 back.
  split.SetValue(P::pmCash, 100);
  EXPECT_DOUBLE_EQ(split.Change(), 30);
  // Rounding-off is offered the whole remainder too.
  split.Clear();
  split.SetValue(P::pmCash, 99.5);
  split.Fill(P::pmTrunc);
  EXPECT_DOUBLE_EQ(split.Value(P::pmTrunc), 0.5);
  EXPECT_TRUE(split.CanConfirm());
}

TEST(PaymentSplit, ConfirmAndChangeCases) {
  struct TCase {
    const char* Name;
    double Due, Bank, Card, Cash, Coupon, Trunc;
    bool Confirm;
    double Change;
  } cases[] = {
      {"a cent short", 100, 0, 0, 99.99, 0, 0, false, -0.01},
      {"exact", 100, 0, 0, 100, 0, 0, true, 0},
      {"cash over", 29.97, 0, 0, 50, 0, 0, true, 20.03},
      {"card and cash", 100, 0, 80, 50, 0, 0, true, 30},
      {"bank covers it, no cash", 100, 100, 0, 0, 0, 0, true, 0},
      {"coupon and trunc count", 100, 0, 0, 90, 9.9, 0.1, true, 0},
      {"others over the due leave all cash as change", 10, 20, 0, 5, 0, 0, true, 5},
      {"0.125 is held as cents", 0.125, 0, 0, 0.12, 0, 0, true, 0},
  };
  // Change is what is paid over the due, but no more than the cash: 80 + 50 against 100 gives 30,
  // while 20 by bank and 5 in cash against 10 give 5, not 15. A shortfall shows as negative change
  // and blocks confirming. A due of 0.125 counts as 0.12, so 0.12 in cash settles it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    P split;
    split.SetDue(c.Due);
    split.SetValue(P::pmBank, c.Bank);
    split.SetValue(P::pmCard, c.Card);
    split.SetValue(P::pmCash, c.Cash);
    split.SetValue(P::pmCoupon, c.Coupon);
    split.SetValue(P::pmTrunc, c.Trunc);
    EXPECT_EQ(split.CanConfirm(), c.Confirm);
    EXPECT_DOUBLE_EQ(split.Change(), c.Change);
  }
}

}  // namespace
