#pragma once
// The statuses of a voucher (sStatus) and the four operations that move a
// voucher between them. The client's status actions and the business
// server read the one table, so both agree on what each operation lists
// and writes.
#include <QString>

inline constexpr const char* kVelVoucherDrafting = "1-编制";
inline constexpr const char* kVelVoucherConfirmed = "2-确认";
inline constexpr const char* kVelVoucherClosed = "3-关闭";

struct TVelVoucherTransition {
  QString Action;     // the operation: "审核", "反审核", "结案", "反结案"
  QString OldStatus;  // the status a voucher must be in
  QString NewStatus;  // the status it gets
  bool IsValid() const { return !Action.isEmpty(); }
};

// The transition of an operation name; an invalid one for any other name.
TVelVoucherTransition VelVoucherTransition(const QString& Action);

// The audit flag values of a line (hChecked).
inline constexpr const char* kVelAudited = "是";
inline constexpr const char* kVelNotAudited = "否";
