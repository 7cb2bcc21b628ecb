#pragma once
// Log-on, log-on sessions and the operation log.
//
// A log-on checks the password against the salted hash in sys_credential
// and opens a session: a random token that goes back to the client as
// "用户信息.会话令牌" and is kept only as its SHA-256 in sys_logon. Every
// later call brings the token in its global parameters; the user, level
// and grants then come from the suite, never from what the client sends.
// Failed log-ons are logged without the password, and after repeated
// failures for one log-on name each further attempt is answered late; the
// count is kept in the suite, so it holds across the servers of a suite.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace VelLogon {

// Called before the log-on's transaction: after repeated failures for the
// log-on name, waits a while (longer with every further failure), then
// checks the password against the stored hash, so the slow hash never
// runs while the suite's write lock is held.
void PrepareLogin(TVelCallContext& c);
// "Login": session "UserCode" and "Password". Uses the check of
// PrepareLogin unless the stored hash changed meanwhile.
void Login(TVelCallContext& c);
// The suite's change stamps and the session row of the call's token, read
// in one statement (the stamps alone when the call brings no token).
struct TVelSessionRead {
  VelSuiteBuilder::TVelChangeStamps Stamps;
  QVariantList Session;      // the session row's values, as ReadSession's statement lists them
  bool Read = false;         // Session was read (the call brought a token)
  QString TokenHash;         // of the token it was read with
};
TVelSessionRead ReadSession(TVelCallContext& c);
// Checks "用户信息.会话令牌" of the call and fills c.User; raises EVelError
// with the user's message when there is no live session. The session row
// is the one Read holds, read here when there is none.
void CheckSession(TVelCallContext& c, const TVelSessionRead* Read = nullptr);
// "Logout": keeps "sFace", "sTrends" and "sConfig" and ends the session.
void Logout(TVelCallContext& c);
// Changes the logged-on user's password ("OldPassword", "NewPassword").
void ChangePassword(TVelCallContext& c);

// One line of the operation log.
void WriteLog(TVelCallContext& c, const QString& userName, const QString& system, const QString& function,
              const QString& action, const QString& parameter = {});

QString TokenHash(const QString& token);

}  // namespace VelLogon
