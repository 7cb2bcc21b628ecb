#pragma once
// The one rule for passwords a user sets: the log-on field takes what a
// change may set, and a change is checked the same way by the dialogs and
// by the business server.
#include <QString>

// The log-on field's limit: never shorter than what a change allows.
constexpr int kVelPasswordMaxLength = 64;
// The shortest password a change accepts.
constexpr int kVelPasswordMinLength = 6;

// "" when a new password is acceptable, else the user's message.
QString VelCheckNewPassword(const QString& Password);
