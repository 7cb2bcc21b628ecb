#pragma once
// The till's sales on the business server (table csm_sale, one table per
// sale: the head's values on every line of one vid).
//
// Pay books a checkout in the call's one transaction: the lines and the
// amount due are worked out again from the quantities and prices sent
// (halves to even), the payment must cover them and the change must be
// what the cash leaves over; a new sale takes its vid and number, a
// suspended one ("挂单") has its lines replaced; every line is issued from
// the store's stock (its lot, else first in first out; too little stock
// refuses the whole sale); a card payment is one conditional debit of the
// card account, and the card earns credits on what was paid otherwise.
// The account, not the card, holds the balance and the credits.
//
// The writer of csm_sale keeps a saved sale (the voucher object's Save of a
// suspend) "挂单" and refuses to change or remove a booked one.
//
// The queries of the till: "会员卡选择" (the card account by number),
// "会员卡验证" (a chip serial on the blacklist), "会员卡信息" (balance and
// credits of the account), "明细查询" (a sale's lines) and "商品选择" (the
// products a scanned or typed text names) and "销售单选择" (a booked sale's
// lines with nRemainQty, nMaxQty, mMaxAmt and sAllowBack).
#include "dorvane/objects/VelModuleOperations.h"

namespace VelRetailSale {

inline const char* const kSaleTable = "csm_sale";
inline const char* const kSuspended = "挂单";
inline const char* const kBooked = "完成";

// Tcio_csm_special.Pay
void Pay(TVelCallContext& c);
// Tcio_csm_special.Return: goods of a booked sale ("sRefno") taken back, in
// the call's one transaction: at most what earlier returns left of each
// product (quantity and amount), none of a product that may not come back
// (bas_product.sAllowBack 否); a voucher of its own (销售退货) under the
// sale's member and card; the goods received into the lots of the sale's
// issues at their cost; the refund (cash + card) exactly the lines' total,
// a card part credited to the account; the sale's credits taken back in
// proportion (never more than it earned less earlier returns, never below
// zero). rstno is the change of the card's credits.
void Return(TVelCallContext& c);

// The writer of csm_sale and the till's queries (registered by
// RegisterTradeOperations).
TVelTableWriter Writer();
void RegisterQueries();

}  // namespace VelRetailSale
