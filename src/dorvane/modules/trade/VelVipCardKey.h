#pragma once
// The query "会员卡密钥": the suite's membership-card sector key (12
// hexadecimal digits), made on first request from 6 random bytes and kept
// in the restricted table vip_key, so that cards stay readable wherever the
// suite goes (backups carry it). It answers only a function whose class or
// one of whose buttons' classes is a cashier or card class; no other query,
// data viewer or log reads it.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelVipCardKey {

// The classes that may ask for the key.
bool IsCardClass(const QString& ClassName);
TVelRecordsetPtr CardKey(TVelCallContext& c, const TVelModuleCall& call);
// Registers the query for the tables of the cashier and the card functions.
void Register();

}  // namespace VelVipCardKey
