#pragma once
// The value rule of a system parameter (sys_param.sReference): kind and
// detail separated by the first "=". Kind "i" (the default, capitals
// ignored) is typed input: "s" text, "f" a number, "i" an integer, anything
// else no editor at all. Every other kind is a list of the detail's
// items, split at ";" and trimmed (a final ";" adds no item). No "=" at all
// is text. The parameter dialog picks its editor by it and the business
// server checks a new value against it.
#include <QString>
#include <QStringList>

enum class TVelSysParamEditor { speNone, speString, speFloat, speInteger, speList };

struct TVelSysParamRule {
  TVelSysParamEditor Editor = TVelSysParamEditor::speString;
  QStringList Items;  // of a list
};

TVelSysParamRule VelSysParamRule(const QString& Reference);

// Empty when Value fits the rule of Reference; otherwise the refusal. An
// empty value always fits; a list value fits when it is an item or the
// value stored before (Stored), which the dialog keeps when no item is
// picked.
QString VelSysParamRefusal(const QString& Name, const QString& Reference, const QString& Value, const QString& Stored);
