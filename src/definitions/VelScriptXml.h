#pragma once
// The XML routines of the configuration unit (core/VelConfiguration.cpp)
// that the script builders use, declared exactly as that unit declares them.
// Its header is not included here: it declares a window-placement record
// named like the schema's form class, and the two names cannot meet in one
// translation unit (unity builds join the files of this library).
#include <QDomDocument>
#include <QDomElement>
#include <QString>

QDomDocument VelParseXml(const QString& Text);
QDomElement FindChildNode(const QDomNode& Node, const QString& Name);
QString GetChildText(const QDomNode& Node, const QString& Name);
QDomElement FindChildNodeUseIn(const QDomNode& Node, const QString& Name, const QString& KindName);
QString GetAttributeDef(const QDomNode& Node, const QString& Name, const QString& Default);
int GetIntAttributeDef(const QDomNode& Node, const QString& Name, int Default);
bool GetBoolAttributeDef(const QDomNode& Node, const QString& Name, bool Default);

// Shorthands of the builders, with Latin-1 attribute names.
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
