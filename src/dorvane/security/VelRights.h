#pragma once
// Rights of the logged-on user, decided on the server.
//
// A function is usable when it is enabled, its level is not above the
// user's, and either the user's level is ulAdmin or above (every grant
// check passes), or no grant-controlled deploy entry (sys_deploy.iLevel
// not 0) shows it, or the user holds a grant row (sys_grant, keyed by the
// deploy entry's path) for one of those entries. A function that no
// deploy entry shows at all (a look-up, a sheet, a sub-function) is usable
// below ulAdmin only when a usable function names it in its definition
// (sys_function_link). An action of a function
// is granted when the user is ulAdmin or above, or one of the function's
// grant rows lists the action (one per line).
#include "dorvane/VelDorvaneCall.h"

#include <QSet>
#include <QStringList>

namespace VelRights {

// Lower-case names of the functions the user may open, out of all
// functions the catalogue holds; every function for ulAdmin and above.
QSet<QString> UsableFunctions(TVelCallContext& c);

// What the user may do with one function, read in one statement (the
// catalogue's part kept under the design stamp, grants read every time).
struct TVelFunctionRights {
  bool Admin = false;       // ulAdmin or above: every grant check passes
  bool Usable = false;      // the function may be opened
  bool Controlled = false;  // a grant-controlled deploy entry shows it
  QStringList GrantTexts;   // the user's grant rows of its deploy entries
  // True when a grant row lists the action (one per line).
  bool Allows(const QString& action) const;
};
TVelFunctionRights FunctionRights(TVelCallContext& c, const QString& functionName);
// The same, asked depth steps up from a function no deploy entry shows.
TVelFunctionRights FunctionRightsAt(TVelCallContext& c, const QString& functionName, int depth);
bool CanUseFunction(TVelCallContext& c, const QString& functionName);
// Raises "您没有该功能的使用权限，请与管理员联系授权。" unless usable;
// answers the rights it read.
TVelFunctionRights RequireFunction(TVelCallContext& c, const QString& functionName);
bool HasActionGrant(TVelCallContext& c, const QString& functionName, const QString& action);

// The one name of a right as a grant line states it: suites filed before
// the add right was named like its action hold "新增" for "增加"; this is
// the one place that maps it.
QString GrantName(const QString& line);
// The lines of a grant text, each by GrantName, joined as they were.
QString GrantText(const QString& text);

}  // namespace VelRights
