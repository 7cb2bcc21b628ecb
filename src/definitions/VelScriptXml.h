#pragma once
// Shorthands of the script builders over the configuration unit's XML
// routines (a missing attribute takes the default, a missing child reads as
// the empty text), with Latin-1 attribute names.
#include "core/VelConfiguration.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>

// A Latin-1 name as a QString over a buffer on the stack, for look-ups that
// only read the name while it lives: a builder looks up a dozen names an
// element, and a copy of each on the heap cost more than the look-up.
class TVelScriptName {
public:
  explicit TVelScriptName(const char* Name) {
    const qsizetype n = qsizetype(qstrlen(Name));
    if (n > Capacity) {
      FText = QString::fromLatin1(Name, n);
      return;
    }
    for (qsizetype i = 0; i < n; ++i) FBuffer[i] = char16_t(uchar(Name[i]));
    FText = QString::fromRawData(reinterpret_cast<const QChar*>(FBuffer), n);
  }
  TVelScriptName(const TVelScriptName&) = delete;
  TVelScriptName& operator=(const TVelScriptName&) = delete;
  const QString& Text() const { return FText; }

private:
  static constexpr qsizetype Capacity = 40;
  char16_t FBuffer[Capacity];
  QString FText;
};

inline QString ScriptAttr(const QDomElement& e, const char* name, const QString& def = QString()) {
  // GetAttributeDef for an element: a null one gives the default as well.
  return e.attribute(TVelScriptName(name).Text(), def);
}
inline bool ScriptFlag(const QDomElement& e, const char* name, bool def) {
  return GetBoolAttributeDef(e, TVelScriptName(name).Text(), def);
}
inline int ScriptInt(const QDomElement& e, const char* name, int def) {
  return GetIntAttributeDef(e, TVelScriptName(name).Text(), def);
}
inline QString ScriptChildText(const QDomElement& e, const char* name) {
  return GetChildText(e, TVelScriptName(name).Text());
}
// The child elements of a node in document order (none for a null node).
inline QList<QDomElement> ScriptChildren(const QDomNode& node) {
  QList<QDomElement> out;
  for (QDomElement c = node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) out << c;
  return out;
}
