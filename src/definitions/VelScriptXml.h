#pragma once
// Shorthands of the script builders over the configuration unit's XML
// routines (a missing attribute takes the default, a missing child reads as
// the empty text), with Latin-1 attribute names.
#include "core/VelConfiguration.h"

#include <QList>

inline QString ScriptAttr(const QDomElement& e, const char* name, const QString& def = QString()) {
  return GetAttributeDef(e, QString::fromLatin1(name), def);
}
inline bool ScriptFlag(const QDomElement& e, const char* name, bool def) {
  return GetBoolAttributeDef(e, QString::fromLatin1(name), def);
}
inline int ScriptInt(const QDomElement& e, const char* name, int def) {
  return GetIntAttributeDef(e, QString::fromLatin1(name), def);
}
inline QString ScriptChildText(const QDomElement& e, const char* name) {
  return GetChildText(e, QString::fromLatin1(name));
}
// The child elements of a node in document order (none for a null node).
inline QList<QDomElement> ScriptChildren(const QDomNode& node) {
  QList<QDomElement> out;
  for (QDomElement c = node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) out << c;
  return out;
}
