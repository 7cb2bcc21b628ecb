#include "definitions/VelScriptXml.h"

#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"

#include <QDomDocument>
#include <QXmlStreamReader>

class TVelScriptTreeBuilder {
public:
  using TNode = TVelScriptDocument::TNode;

  explicit TVelScriptTreeBuilder(TVelScriptDocument& Doc) : FNodes(Doc.FNodes) {}

  // Reads the text through the stream reader, keeping what QDomDocument
  // keeps of elements, attributes and text. False for anything it leaves to
  // the DOM: a document type, an entity reference, a malformed text.
  bool FromStream(const QString& Text) {
    QXmlStreamReader r(Text);
    r.setNamespaceProcessing(false);  // as QDomDocument::setContent by default
    FNodes.reserve(64);
    while (!r.atEnd()) {
      switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
          break;
        case QXmlStreamReader::StartElement: {
          if (FOpen.empty() && !FNodes.empty()) return false;
          TNode& n = Add(r.qualifiedName().toString());
          const QXmlStreamAttributes attributes = r.attributes();
          n.Attributes.reserve(size_t(attributes.size()));
          for (const QXmlStreamAttribute& a : attributes)
            n.Attributes.push_back({a.qualifiedName().toString(), a.value().toString()});
          break;
        }
        case QXmlStreamReader::EndElement:
          if (FOpen.empty()) return false;
          FOpen.pop_back();
          break;
        case QXmlStreamReader::Characters: {
          // The DOM drops a text of nothing but blanks (QString::trimmed's),
          // but keeps every CDATA section.
          const QStringView text = r.text();
          if (!r.isCDATA() && (r.isWhitespace() || text.trimmed().isEmpty())) break;
          if (FOpen.empty()) return false;
          AddText(text);
          break;
        }
        default:
          return false;
      }
    }
    return !r.hasError() && FOpen.empty() && !FNodes.empty();
  }

  // The same tree from a parsed DOM document.
  void FromDom(const QDomDocument& Dom) {
    FNodes.clear();
    FOpen.clear();
    const QDomElement root = Dom.documentElement();
    if (!root.isNull()) AddDom(root);
  }

private:
  TNode& Add(QString Tag) {
    const int index = int(FNodes.size());
    TNode& n = FNodes.emplace_back();
    n.Tag = std::move(Tag);
    if (!FOpen.empty()) {
      TNode& parent = FNodes[size_t(FOpen.back())];
      n.Parent = FOpen.back();
      if (parent.LastChild < 0)
        parent.FirstChild = index;
      else
        FNodes[size_t(parent.LastChild)].Next = index;
      parent.LastChild = index;
    }
    FOpen.push_back(index);
    return n;
  }

  // An element's text holds its descendants' texts in document order.
  void AddText(QStringView Text) {
    for (const int i : FOpen) FNodes[size_t(i)].Text += Text;
  }

  void AddDom(const QDomElement& e) {
    TNode& n = Add(e.tagName());
    const QDomNamedNodeMap attributes = e.attributes();
    n.Attributes.reserve(size_t(attributes.count()));
    for (int i = 0; i < attributes.count(); ++i) {
      const QDomAttr a = attributes.item(i).toAttr();
      n.Attributes.push_back({a.name(), a.value()});
    }
    for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) {
      if (c.isElement())
        AddDom(c.toElement());
      else if (c.isText() || c.isCDATASection())
        AddText(c.nodeValue());
    }
    FOpen.pop_back();
  }

  std::vector<TNode>& FNodes;
  std::vector<int> FOpen;  // the open elements, the innermost last
};

TVelScriptDocument VelParseScriptXml(const QString& Text, const QString& What) {
  VelRequireXmlBounds(Text, What);
  TVelScriptDocument doc;
  TVelScriptTreeBuilder builder(doc);
  // What the stream pass leaves is parsed by the DOM, which raises
  // VelParseXml's error for a malformed text.
  if (!builder.FromStream(Text)) builder.FromDom(VelParseXml(Text, What));
  return doc;
}

// ---- TVelScriptElement ---------------------------------------------------------

const QString& TVelScriptElement::tagName() const {
  static const QString none;
  return isNull() ? none : FDoc->FNodes[size_t(FIndex)].Tag;
}

QString TVelScriptElement::attribute(QStringView Name, const QString& Default) const {
  if (isNull()) return Default;
  for (const auto& a : FDoc->FNodes[size_t(FIndex)].Attributes)
    if (a.Name == Name) return a.Value;
  return Default;
}

QString TVelScriptElement::attribute(QLatin1StringView Name, const QString& Default) const {
  if (isNull()) return Default;
  for (const auto& a : FDoc->FNodes[size_t(FIndex)].Attributes)
    if (a.Name == Name) return a.Value;
  return Default;
}

bool TVelScriptElement::hasAttribute(QStringView Name) const {
  if (isNull()) return false;
  for (const auto& a : FDoc->FNodes[size_t(FIndex)].Attributes)
    if (a.Name == Name) return true;
  return false;
}

TVelScriptElement TVelScriptElement::firstChildElement(QStringView TagName) const {
  if (isNull()) return {};
  for (int i = FDoc->FNodes[size_t(FIndex)].FirstChild; i >= 0; i = FDoc->FNodes[size_t(i)].Next)
    if (TagName.isEmpty() || FDoc->FNodes[size_t(i)].Tag == TagName) return {FDoc, i};
  return {};
}

TVelScriptElement TVelScriptElement::firstChildElement(QLatin1StringView TagName) const {
  if (isNull()) return {};
  for (int i = FDoc->FNodes[size_t(FIndex)].FirstChild; i >= 0; i = FDoc->FNodes[size_t(i)].Next)
    if (TagName.isEmpty() || FDoc->FNodes[size_t(i)].Tag == TagName) return {FDoc, i};
  return {};
}

TVelScriptElement TVelScriptElement::nextSiblingElement(QStringView TagName) const {
  if (isNull()) return {};
  for (int i = FDoc->FNodes[size_t(FIndex)].Next; i >= 0; i = FDoc->FNodes[size_t(i)].Next)
    if (TagName.isEmpty() || FDoc->FNodes[size_t(i)].Tag == TagName) return {FDoc, i};
  return {};
}

QString TVelScriptElement::text() const {
  if (isNull()) return QString();
  const QString& t = FDoc->FNodes[size_t(FIndex)].Text;
  // QDomElement::text gives an empty, not a null, text for an element without any.
  return t.isNull() ? QString(QLatin1StringView("")) : t;
}

// ---- shorthands ------------------------------------------------------------------

bool ScriptFlag(const TVelScriptElement& e, const char* name, bool def) {
  const QString yes = VelBoolText(true);
  return e.attribute(QLatin1StringView(name), VelBoolText(def)) == yes;
}

int ScriptInt(const TVelScriptElement& e, const char* name, int def) {
  bool ok = false;
  const int v = e.attribute(QLatin1StringView(name)).trimmed().toInt(&ok);
  return ok ? v : def;
}

QString ScriptChildText(const TVelScriptElement& e, QLatin1StringView name) {
  const TVelScriptElement c = e.firstChildElement(name);
  return c.isNull() ? QString() : c.text();
}

TVelScriptElement ScriptChildUseIn(const TVelScriptElement& e, QStringView Name, const QString& KindName) {
  const TVelScriptElement first = e.firstChildElement(Name);
  const QLatin1StringView useIn("UseIn");
  for (TVelScriptElement c = first; !c.isNull(); c = c.nextSiblingElement(Name))
    if (c.hasAttribute(QStringView(u"UseIn")) && c.attribute(useIn) == KindName) return c;
  return first;
}

QList<TVelScriptElement> ScriptChildren(const TVelScriptElement& e) {
  QList<TVelScriptElement> out;
  for (TVelScriptElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) out << c;
  return out;
}
