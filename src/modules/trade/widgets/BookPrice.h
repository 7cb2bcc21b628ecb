#pragma once
// Prices of the sales and purchase books:
// - Tsal_book_set_price (every row): the customer's quote, else the uniform
//   price when the quote is exactly 0; with a price above 0 the row gets
//   nIssPrice and, from its quantity (sal_book_nIssQty) and tax rate
//   (sal_book_nIssTaxRate, percent), mIssAmt = q × p and mIssNetAmt =
//   q × p ÷ (1 + t / 100) to the cent and mIssTax = mIssAmt − mIssNetAmt;
// - Tpur_book_set_price (selected rows): the order price ("订货价格查询")
//   and mAmt = price × (shipped − returned) to the cent.
// A failed call ends the run; rows done before keep their prices.
#include "modules/trade/widgets/VelCostRowRun.h"

class Tsal_book_set_price : public TVelCostRowRun {
  VEL_CLASS(Tsal_book_set_price, TVelCostRowRun)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class Tpur_book_set_price : public TVelActionButton {
  VEL_CLASS(Tpur_book_set_price, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
