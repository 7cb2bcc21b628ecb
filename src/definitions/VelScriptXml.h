#pragma once
// The parsed definition script the schema builders read: a small read-only
// tree of the elements, their attributes and their text, and the builders'
// shorthands over it (a missing attribute takes the default, a missing
// child reads as the empty text), with Latin-1 attribute names.
//
// The builders only read elements, attributes and element text, so the
// script is parsed into this tree rather than a QDomDocument: it holds what
// QDomDocument (default options) would give for those, at a fraction of the
// cost of building and freeing the DOM's nodes.
#include "core/VelConfiguration.h"

#include <QByteArray>
#include <QDomElement>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

class TVelScriptDocument;

// One element of a parsed script, or a null element; it stays valid while
// its document lives. The names follow QDomElement's.
class TVelScriptElement {
public:
  TVelScriptElement() = default;
  TVelScriptElement(const TVelScriptDocument* Doc, int Index) : FDoc(Doc), FIndex(Index) {}

  bool isNull() const { return FIndex < 0; }
  // The element's name (empty for a null element).
  const QString& tagName() const;
  // The attribute's value, or Default when the element has no such attribute.
  QString attribute(QStringView Name, const QString& Default = QString()) const;
  QString attribute(QLatin1StringView Name, const QString& Default = QString()) const;
  bool hasAttribute(QStringView Name) const;
  // The first child element (named TagName unless it is empty), or a null element.
  TVelScriptElement firstChildElement(QStringView TagName = {}) const;
  TVelScriptElement firstChildElement(QLatin1StringView TagName) const;
  // The next sibling element (named TagName unless it is empty), or a null element.
  TVelScriptElement nextSiblingElement(QStringView TagName = {}) const;
  // The text of the element and its descendants in document order.
  QString text() const;

private:
  // The first element from node Index on along the sibling chain that is
  // named TagName (any name when it is empty), or a null element.
  template <typename TName>
  static TVelScriptElement ElementFrom(const TVelScriptDocument* Doc, int Index, TName TagName);
  // The text runs below node Index in document order, appended to Out.
  static void GatherText(const TVelScriptDocument& Doc, int Index, QString& Out);

  const TVelScriptDocument* FDoc = nullptr;
  int FIndex = -1;
};

class TVelScriptDocument {
public:
  // The root element (a null element for an empty document).
  TVelScriptElement documentElement() const { return FNodes.empty() ? TVelScriptElement() : TVelScriptElement(this, 0); }

private:
  friend class TVelScriptElement;
  friend class TVelScriptTreeBuilder;
  struct TAttribute {
    QString Name;
    QString Value;
  };
  // An element, or a run of text within one (IsText: Text holds it). An
  // element's text is gathered from its text runs when asked for, so a
  // text is kept once however deep it stands.
  struct TNode {
    QString Tag;
    QString Text;
    std::vector<TAttribute> Attributes;
    int FirstChild = -1;
    int LastChild = -1;
    int Next = -1;
    bool IsText = false;
  };
  std::vector<TNode> FNodes;  // in document order; the root first
};

// Parses a script as VelParseXml would (the same bounds and the same error
// on a malformed text), into the builders' tree. What names the text in the
// error, as for VelParseXml.
TVelScriptDocument VelParseScriptXml(const QString& Text, const QString& What = {});

inline QString ScriptAttr(const TVelScriptElement& e, const char* name, const QString& def = QString()) {
  return e.attribute(QLatin1StringView(name), def);
}
// "是" for true; a missing attribute gives the default.
bool ScriptFlag(const TVelScriptElement& e, const char* name, bool def);
// The attribute as an integer (blanks around it ignored); the default when
// it is missing or no integer.
int ScriptInt(const TVelScriptElement& e, const char* name, int def);
// The text of the first child named name; the empty text without one.
QString ScriptChildText(const TVelScriptElement& e, QLatin1StringView name);
inline QString ScriptChildText(const TVelScriptElement& e, const char* name) {
  return ScriptChildText(e, QLatin1StringView(name));
}
// The first child named Name whose UseIn attribute is KindName, else the
// first child named Name (as FindChildNodeUseIn does for a DOM node).
TVelScriptElement ScriptChildUseIn(const TVelScriptElement& e, QStringView Name, const QString& KindName);
// The child elements of an element in document order (none for a null one).
QList<TVelScriptElement> ScriptChildren(const TVelScriptElement& e);

// ---- the same shorthands over a DOM element (for the script's other readers) ----

// A Latin-1 name as a QString over a buffer on the stack, for look-ups that
// only read the name while it lives.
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
