#pragma once
// Opening another function on a window's behalf (a detail view, a link
// cell): may the user use it, and the global values it opens with.
#include <QString>
#include <QStringList>
#include <QVariant>

class TVelParameters;

// The deploy entries of a function (a function may hang in the tree more
// than once), from the session's deploy list.
QStringList VelDeployNamesOf(const QString& FunctionName);

// True when the user holds the grant of a deploy entry of the function (or
// the function has none); a refusal shows the rights message.
bool VelHasFunctionGrant(const QString& FunctionName);

// The global values a function opened from a caller starts with: the
// caller's without its grant lines, the target's catalogue values and
// grants, the caller's system, the target's name and the caller as
// "功能信息.来源系统"/"功能信息.来源功能".
QVariant VelTargetGlobalParamstr(const TVelParameters& CallerGlobals, const QString& TargetFunction);
