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

// The user's grants of a function as the windows that open it hand them on
// ("功能信息.功能权限", "用户信息.用户层级", "用户信息.机构层级"): the
// operations granted over every grant-controlled deploy entry of the
// function (the business server grants an operation held on any of them),
// the levels of the first entry that names them. An empty parameter string
// when no entry of the function is under grant control, or without a grant
// manager: the catalogue's values stand then.
QVariant VelFunctionGrantParamstr(const QString& FunctionName);

// Params take the grants of the function they now open: what the catalogue
// says it offers, then the user's grants of it (VelFunctionGrantParamstr).
// For a window that starts from another window's values.
void VelHandOverFunctionGrants(TVelParameters& Params, const QString& FunctionName);

// True when the user holds the grant of a deploy entry of the function (or
// the function has none); a refusal shows the rights message.
bool VelHasFunctionGrant(const QString& FunctionName);

// The global values a function opened from a caller starts with: the
// caller's without its grant lines, the target's catalogue values and
// grants, the caller's system, the target's name and the caller as
// "功能信息.来源系统"/"功能信息.来源功能".
QVariant VelTargetGlobalParamstr(const TVelParameters& CallerGlobals, const QString& TargetFunction);
