#pragma once
// The membership-card desk on the business server. The card account
// (vip_card) is kept here; a card only carries a copy of it.
//
// The records of the desk are rows of vip_card_log, each written through a
// function whose data slice (hSheet) names what it is: 发卡 creates the
// account (a new card number, a chip not in use on a valid card nor on the
// blacklist, the balance sent), 充值 adds a positive amount to a valid card
// whose chip is not blacklisted, 销卡 closes the account and records the
// balance it held, whatever amount was sent. Each is booked by the table's
// writer in the call's transaction; the log's other rows (payments and
// credits of the till) pass through untouched, and no row of the log is
// changed or removed afterwards.
//
// Tcio_vip_special.ExchangeVipCard replaces a card by a new one: the old
// chip is blacklisted, the old card cancelled, and the new card takes the
// old card's stored balance and credits. The four functions the records
// go to are named by the client ("功能信息.功能名称_Issue", "_Blacklist",
// "_Cancel", "_Credits"); their tables and slices come from their own
// designs, and the user needs 增加 on each. It answers the new issue record.
//
// The query "会员卡余额信息" answers mCardRemain and nCredits of a card
// number (sCardNo) from the account.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelVipCardDesk {

void ExchangeVipCard(TVelCallContext& c);
TVelTableWriter Writer();

// While one lives on this thread, the log rows written are the writer's
// own booking (the till's payments and credits, whose account was already
// changed): the table's writer stands aside and reads none of them back.
class TVelLogRowsBooked {
public:
  TVelLogRowsBooked();
  ~TVelLogRowsBooked();
  TVelLogRowsBooked(const TVelLogRowsBooked&) = delete;
  TVelLogRowsBooked& operator=(const TVelLogRowsBooked&) = delete;
};
void RegisterQueries();

}  // namespace VelVipCardDesk
