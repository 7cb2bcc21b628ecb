#include "definitions/VelScriptXml.h"

#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"

#include <QDomDocument>
#include <QXmlStreamReader>

#include <algorithm>
#include <string_view>

class TVelScriptTreeBuilder {
public:
  using TNode = TVelScriptDocument::TNode;

  explicit TVelScriptTreeBuilder(TVelScriptDocument& Doc) : FNodes(Doc.FNodes) {}

  // Reads a script of the plain form the scripts are written in: an XML
  // declaration, elements, attributes, texts with the predefined and
  // character references, comments and CDATA sections, checked as strictly
  // as the XML rules ask. False for anything else (processing instructions,
  // document types, names with colons or beyond the common letters, a
  // malformed text), which the stream reader then reads.
  bool FromText(QStringView Text) {
    FP = Text.utf16();
    FEnd = FP + Text.size();
    FNodes.reserve(64);
    if (At(u"<?xml") && !Declaration()) return false;
    if (!Misc()) return false;
    if (FP == FEnd || *FP != u'<' || !StartTag()) return false;
    while (!FOpen.empty()) {
      const char16_t* start = FP;
      bool plain = true;  // no reference and no carriage return: the text as it stands
      while (FP < FEnd && *FP != u'<') {
        const char16_t c = *FP;
        if (c == u'&' || c == u'\r') {
          plain = false;
          ++FP;
        } else if (c == u']' && FEnd - FP >= 3 && FP[1] == u']' && FP[2] == u'>') {
          return false;
        } else if (!CharOk()) {
          return false;
        }
      }
      if (FP == FEnd) return false;
      if (FP > start) {
        if (plain) {
          KeepText(QStringView(start, FP));
        } else {
          FScratch.clear();
          if (!Decode(start, FP, dText)) return false;
          KeepText(FScratch);
        }
      }
      // At '<'.
      if (At(u"</")) {
        FP += 2;
        const QString& open = FNodes[size_t(FOpen.back())].Tag;
        const char16_t* name = FP;
        if (!Name()) return false;
        if (QStringView(name, FP) != open) return false;
        SkipBlanks();
        if (FP == FEnd || *FP != u'>') return false;
        ++FP;
        FOpen.pop_back();
      } else if (At(u"<!--")) {
        if (!Comment()) return false;
      } else if (At(u"<![CDATA[")) {
        FP += 9;
        const char16_t* from = FP;
        while (!(FEnd - FP >= 3 && FP[0] == u']' && FP[1] == u']' && FP[2] == u'>')) {
          if (FP == FEnd || !CharOk()) return false;
        }
        FScratch.clear();
        if (!Decode(from, FP, dCData)) return false;
        FP += 3;
        AddText(FScratch);  // the DOM keeps every CDATA section
      } else if (!StartTag()) {
        return false;
      }
    }
    return Misc() && FP == FEnd;
  }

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

  void Clear() {
    FNodes.clear();
    FOpen.clear();
  }

  // The same tree from a parsed DOM document.
  void FromDom(const QDomDocument& Dom) {
    Clear();
    const QDomElement root = Dom.documentElement();
    if (!root.isNull()) AddDom(root);
  }

private:
  // A new last child of the innermost open element (the root when none is open).
  TNode& Append() {
    const int index = int(FNodes.size());
    TNode& n = FNodes.emplace_back();
    if (!FOpen.empty()) {
      TNode& parent = FNodes[size_t(FOpen.back())];
      if (parent.LastChild < 0)
        parent.FirstChild = index;
      else
        FNodes[size_t(parent.LastChild)].Next = index;
      parent.LastChild = index;
    }
    return n;
  }
  // A new element, open until its end.
  TNode& Add(QString Tag) {
    TNode& n = Append();
    n.Tag = std::move(Tag);
    FOpen.push_back(int(FNodes.size()) - 1);
    return n;
  }

  bool At(std::u16string_view Mark) const {
    return size_t(FEnd - FP) >= Mark.size() && std::u16string_view(FP, Mark.size()) == Mark;
  }
  static bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
  void SkipBlanks() {
    while (FP < FEnd && IsBlank(*FP)) ++FP;
  }
  // Moves over one character an XML text may hold (a surrogate pair whole).
  bool CharOk() {
    const char16_t c = *FP;
    if (c < 0x20) {
      if (c != u'\t' && c != u'\n' && c != u'\r') return false;
    } else if (c >= 0xD800 && c < 0xE000) {
      if (c >= 0xDC00 || FEnd - FP < 2 || FP[1] < 0xDC00 || FP[1] >= 0xE000) return false;
      ++FP;
    } else if (c >= 0xFFFE) {
      return false;
    }
    ++FP;
    return true;
  }
  // Letters, digits and the punctuation of names, and the common Chinese
  // characters; the colon is left to the reader.
  static bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= 0x4E00 && c <= 0x9FA5);
  }
  static bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
  }
  // Moves over a name; false unless a name ends at a blank or a markup character.
  bool Name() {
    if (FP == FEnd || !IsNameStart(*FP)) return false;
    ++FP;
    while (FP < FEnd && IsNameChar(*FP)) ++FP;
    return FP < FEnd && (IsBlank(*FP) || *FP == u'>' || *FP == u'/' || *FP == u'=');
  }
  // Moves over the blanks, the '=', the blanks and the opening quote before
  // a value; the quote, or 0 where one of them is missing.
  char16_t OpenValue() {
    SkipBlanks();
    if (FP == FEnd || *FP != u'=') return 0;
    ++FP;
    SkipBlanks();
    if (FP == FEnd || (*FP != u'"' && *FP != u'\'')) return 0;
    return *FP++;
  }
  // Blanks, comments: what may stand around the root element.
  bool Misc() {
    for (;;) {
      SkipBlanks();
      if (!At(u"<!--")) return true;
      if (!Comment()) return false;
    }
  }
  bool Comment() {
    FP += 4;
    while (!At(u"--")) {
      if (FP == FEnd || !CharOk()) return false;
    }
    FP += 2;
    if (FP == FEnd || *FP != u'>') return false;  // "--" only closes a comment
    ++FP;
    return true;
  }
  // <?xml version="1.0" encoding="..." standalone="..."?> at the very start.
  bool Declaration() {
    FP += 5;
    const char16_t* value = nullptr;
    const auto pseudo = [&](std::u16string_view name, bool required) {
      const char16_t* back = FP;
      const bool blank = FP < FEnd && IsBlank(*FP);
      SkipBlanks();
      if (!blank || !At(name)) {
        FP = back;
        return !required;
      }
      FP += name.size();
      const char16_t quote = OpenValue();
      if (!quote) return false;
      value = FP;
      while (FP < FEnd && *FP != quote) ++FP;
      if (FP == FEnd) return false;
      ++FP;
      return true;
    };
    const auto valueIs = [&](std::u16string_view v) { return std::u16string_view(value, size_t(FP - 1 - value)) == v; };
    if (!pseudo(u"version", true) || !valueIs(u"1.0")) return false;
    value = nullptr;
    if (!pseudo(u"encoding", false)) return false;
    if (value) {
      // An encoding name: a letter, then letters, digits, '.', '_' and '-'.
      const char16_t* v = value;
      if (v == FP - 1 || !((*v >= u'a' && *v <= u'z') || (*v >= u'A' && *v <= u'Z'))) return false;
      for (; v < FP - 1; ++v)
        if (!((*v >= u'a' && *v <= u'z') || (*v >= u'A' && *v <= u'Z') || (*v >= u'0' && *v <= u'9') || *v == u'.' ||
              *v == u'_' || *v == u'-'))
          return false;
    }
    value = nullptr;
    if (!pseudo(u"standalone", false)) return false;
    if (value && !valueIs(u"yes") && !valueIs(u"no")) return false;
    SkipBlanks();
    if (!At(u"?>")) return false;
    FP += 2;
    return true;
  }
  enum TDecode { dText, dAttribute, dCData };
  // Appends From..To to FScratch with the line ends made "\n" and, but in a
  // CDATA section, the references replaced; in an attribute value every
  // blank becomes a space.
  bool Decode(const char16_t* From, const char16_t* To, TDecode Kind) {
    const bool Attribute = Kind == dAttribute;
    FScratch.reserve(To - From);
    for (const char16_t* p = From; p < To; ++p) {
      char16_t c = *p;
      if (c == u'\r') {
        if (p + 1 < To && p[1] == u'\n') ++p;
        c = Attribute ? u' ' : u'\n';
      } else if (Attribute && (c == u'\t' || c == u'\n')) {
        c = u' ';
      } else if (c == u'&' && Kind != dCData) {
        const char16_t* semi = std::find(p + 1, To, u';');
        if (semi == To) return false;
        const std::u16string_view ref(p + 1, size_t(semi - p - 1));
        if (ref == u"lt") c = u'<';
        else if (ref == u"gt") c = u'>';
        else if (ref == u"amp") c = u'&';
        else if (ref == u"quot") c = u'"';
        else if (ref == u"apos") c = u'\'';
        else if (ref.size() >= 2 && ref[0] == u'#') {
          const bool hex = ref[1] == u'x';
          const std::u16string_view digits = ref.substr(hex ? 2 : 1);
          if (digits.empty() || digits.size() > 6) return false;
          uint v = 0;
          for (const char16_t d : digits) {
            uint n;
            if (d >= u'0' && d <= u'9') n = d - u'0';
            else if (hex && d >= u'a' && d <= u'f') n = d - u'a' + 10;
            else if (hex && d >= u'A' && d <= u'F') n = d - u'A' + 10;
            else return false;
            v = v * (hex ? 16 : 10) + n;
          }
          // Characters of the basic plane an XML text may hold.
          if (!(v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v < 0xD800) || (v >= 0xE000 && v < 0xFFFE))) return false;
          c = char16_t(v);
        } else {
          return false;
        }
        p = semi;
      }
      FScratch.append(QChar(c));
    }
    return true;
  }
  // A text the DOM keeps: not blank (QString::trimmed's blanks).
  void KeepText(QStringView Text) {
    if (!Text.trimmed().isEmpty()) AddText(Text);
  }
  // At '<' of a start tag: the element with its attributes.
  bool StartTag() {
    ++FP;
    const char16_t* name = FP;
    if (!Name()) return false;
    if (FOpen.empty() && !FNodes.empty()) return false;  // a second root
    Add(QString(reinterpret_cast<const QChar*>(name), FP - name));
    const int index = FOpen.back();
    for (;;) {
      const bool blank = FP < FEnd && IsBlank(*FP);
      SkipBlanks();
      if (FP == FEnd) return false;
      if (*FP == u'>') {
        ++FP;
        return true;
      }
      if (*FP == u'/') {
        if (FEnd - FP < 2 || FP[1] != u'>') return false;
        FP += 2;
        FOpen.pop_back();
        return true;
      }
      if (!blank) return false;
      const char16_t* attr = FP;
      if (!Name()) return false;
      const QStringView attrName(attr, FP);
      const char16_t quote = OpenValue();
      if (!quote) return false;
      const char16_t* value = FP;
      bool plain = true;
      while (FP < FEnd && *FP != quote) {
        const char16_t c = *FP;
        if (c == u'<') return false;
        if (c == u'&' || c == u'\r' || c == u'\n' || c == u'\t') {
          plain = false;
          ++FP;
        } else if (!CharOk()) {
          return false;
        }
      }
      if (FP == FEnd) return false;
      auto& attributes = FNodes[size_t(index)].Attributes;
      for (const auto& a : attributes)
        if (a.Name == attrName) return false;  // named twice
      QString text;
      if (plain) {
        text = QString(reinterpret_cast<const QChar*>(value), FP - value);
      } else {
        FScratch.clear();
        if (!Decode(value, FP, dAttribute)) return false;
        text = FScratch;
      }
      ++FP;
      attributes.push_back({attrName.toString(), std::move(text)});
    }
  }

  // Text within the innermost open element: added to a run just before it,
  // else a run of its own.
  void AddText(QStringView Text) {
    const TNode& parent = FNodes[size_t(FOpen.back())];
    if (parent.LastChild >= 0 && FNodes[size_t(parent.LastChild)].IsText) {
      FNodes[size_t(parent.LastChild)].Text += Text;
      return;
    }
    TNode& run = Append();
    run.IsText = true;
    run.Text = Text.toString();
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
  const char16_t* FP = nullptr;  // FromText's place in the text
  const char16_t* FEnd = nullptr;
  QString FScratch;
};

TVelScriptDocument VelParseScriptXml(const QString& Text, const QString& What) {
  VelRequireXmlBounds(Text, What);
  TVelScriptDocument doc;
  TVelScriptTreeBuilder builder(doc);
  // What the stream pass leaves is parsed by the DOM, which raises
  // VelParseXml's error for a malformed text.
  if (builder.FromText(Text)) return doc;
  builder.Clear();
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

template <typename TName>
TVelScriptElement TVelScriptElement::ElementFrom(const TVelScriptDocument* Doc, int Index, TName TagName) {
  for (int i = Index; i >= 0; i = Doc->FNodes[size_t(i)].Next) {
    const auto& n = Doc->FNodes[size_t(i)];
    if (!n.IsText && (TagName.isEmpty() || n.Tag == TagName)) return {Doc, i};
  }
  return {};
}

TVelScriptElement TVelScriptElement::firstChildElement(QStringView TagName) const {
  return isNull() ? TVelScriptElement() : ElementFrom(FDoc, FDoc->FNodes[size_t(FIndex)].FirstChild, TagName);
}

TVelScriptElement TVelScriptElement::firstChildElement(QLatin1StringView TagName) const {
  return isNull() ? TVelScriptElement() : ElementFrom(FDoc, FDoc->FNodes[size_t(FIndex)].FirstChild, TagName);
}

TVelScriptElement TVelScriptElement::nextSiblingElement(QStringView TagName) const {
  return isNull() ? TVelScriptElement() : ElementFrom(FDoc, FDoc->FNodes[size_t(FIndex)].Next, TagName);
}

void TVelScriptElement::GatherText(const TVelScriptDocument& Doc, int Index, QString& Out) {
  const auto& nodes = Doc.FNodes;
  for (int i = nodes[size_t(Index)].FirstChild; i >= 0; i = nodes[size_t(i)].Next) {
    if (nodes[size_t(i)].IsText)
      Out += nodes[size_t(i)].Text;
    else
      GatherText(Doc, i, Out);
  }
}

QString TVelScriptElement::text() const {
  if (isNull()) return QString();
  const auto& nodes = FDoc->FNodes;
  const auto& n = nodes[size_t(FIndex)];
  // The usual element holds one run of text and nothing else: that text, shared.
  if (n.FirstChild >= 0 && n.FirstChild == n.LastChild && nodes[size_t(n.FirstChild)].IsText) return nodes[size_t(n.FirstChild)].Text;
  // QDomElement::text gives an empty, not a null, text for an element without any.
  QString out(QLatin1StringView(""));
  GatherText(*FDoc, FIndex, out);
  return out;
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
