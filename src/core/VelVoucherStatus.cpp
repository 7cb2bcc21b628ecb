/*
 * Looks up an operation name in a fixed table that pairs the status a voucher must have with the
 * one it gets.
 */
#include "core/VelVoucherStatus.h"

TVelVoucherTransition VelVoucherTransition(const QString& Action) {
  static const TVelVoucherTransition table[] = {
      {QString::fromUtf8("审核"), QString::fromUtf8(kVelVoucherDrafting), QString::fromUtf8(kVelVoucherConfirmed)},
      {QString::fromUtf8("反审核"), QString::fromUtf8(kVelVoucherConfirmed), QString::fromUtf8(kVelVoucherDrafting)},
      {QString::fromUtf8("结案"), QString::fromUtf8(kVelVoucherConfirmed), QString::fromUtf8(kVelVoucherClosed)},
      {QString::fromUtf8("反结案"), QString::fromUtf8(kVelVoucherClosed), QString::fromUtf8(kVelVoucherConfirmed)},
  };
  const QString action = Action.trimmed();
  for (const TVelVoucherTransition& t : table)
    if (t.Action == action) return t;
  // The empty Action makes IsValid() false, also for blank input.
  return {};
}
