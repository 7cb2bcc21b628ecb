#include "dorvane/objects/VelScriptTree.h"

#include "base/VelXmlBounds.h"

#include <QXmlStreamReader>

bool TVelScriptNode::HasAttr(QLatin1StringView name) const {
  for (const auto& [n, v] : Attrs)
    if (n == name) return true;
  return false;
}

QString TVelScriptNode::AttrText(QLatin1StringView name) const {
  for (const auto& [n, v] : Attrs)
    if (n == name) return v.toString();
  return {};
}

QVariant TVelScriptNode::Attr(const char* name) const {
  const QLatin1StringView key(name);
  for (const auto& [n, v] : Attrs)
    if (n == key) return QVariant(v.toString());
  return {};
}

const TVelScriptNode& TVelScriptNode::Child(QLatin1StringView tag) const {
  static const TVelScriptNode none;
  for (const TVelScriptNode& c : Children)
    if (c.Tag == tag) return c;
  return none;
}

QString TVelScriptNode::Text() const {
  if (Children.empty()) return OwnText.toString();
  QString out;
  AppendText(out);
  return out;
}

void TVelScriptNode::AppendText(QString& out) const {
  if (!OwnText.isNull()) out += OwnText;
  for (const TVelScriptNode& c : Children) c.AppendText(out);
}

QStringView TVelScriptTree::Keep(QString text) {
  FOwned.push_back(std::move(text));
  return FOwned.back();
}

// The own scanner: reads the common form of a script, and gives up
// (Failed) on anything else, well-formed or not, leaving it to the stream
// reader.
class TVelScriptScanner {
public:
  TVelScriptScanner(TVelScriptTree& tree) : T(tree), P(tree.FSource.constData()), E(P + tree.FSource.size()) {}

  bool Run() {
    if (P == E) return false;
    if (StartsWith(u"<?xml") && P + 5 < E && IsSpace(P[5]) && !Declaration()) return false;
    if (!Misc()) return false;
    if (P == E || *P != u'<') return false;
    if (!Content()) return false;
    return Misc() && P == E;
  }

private:
  TVelScriptTree& T;
  const QChar* P;
  const QChar* const E;
  std::vector<TVelScriptNode*> Open;

  static bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
  static bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0x3400 && c <= 0x4DBF);
  }
  static bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'; }
  // A character the scanner takes as it stands in text or a value (the
  // others, and every surrogate, are left to the stream reader).
  static bool IsPlain(char16_t c) { return c >= 0x20 ? (c < 0xD800 || (c >= 0xE000 && c < 0xFFFE)) : c == u'\t' || c == u'\n'; }

  bool StartsWith(QStringView s) const { return E - P >= s.size() && QStringView(P, s.size()) == s; }
  void SkipSpace() {
    while (P < E && IsSpace(*P)) ++P;
  }
  // "= " and the opening quote of an attribute's value, spaces allowed
  // around "="; false when they are not there.
  bool OpenValue(QChar& quote) {
    SkipSpace();
    if (P == E || *P != u'=') return false;
    ++P;
    SkipSpace();
    if (P == E || (*P != u'"' && *P != u'\'')) return false;
    quote = *P++;
    return true;
  }
  QStringView Name() {
    const QChar* b = P;
    if (P == E || !IsNameStart(P->unicode())) return {};
    ++P;
    while (P < E && IsNameChar(P->unicode())) ++P;
    return QStringView(b, P);
  }

  // <?xml version="1.0" encoding="…" standalone="…"?> in that order, with
  // plain values only.
  bool Declaration() {
    P += 5;
    auto pseudo = [&](QStringView name, bool required, auto valid) {
      const QChar* keep = P;
      SkipSpace();
      if (P == keep || !StartsWith(name)) {
        P = keep;
        return !required;
      }
      P += name.size();
      QChar quote;
      if (!OpenValue(quote)) return false;
      const QChar* b = P;
      while (P < E && *P != quote) ++P;
      if (P == E) return false;
      const QStringView value(b, P++);
      return valid(value);
    };
    const bool ok =
        pseudo(u"version", true, [](QStringView v) { return v == u"1.0"; }) &&
        pseudo(u"encoding", false,
               [](QStringView v) {
                 if (v.isEmpty() || !((v[0] >= u'a' && v[0] <= u'z') || (v[0] >= u'A' && v[0] <= u'Z'))) return false;
                 for (QChar c : v)
                   if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_' && c != u'-') return false;
                 return true;
               }) &&
        pseudo(u"standalone", false, [](QStringView v) { return v == u"yes" || v == u"no"; });
    if (!ok) return false;
    SkipSpace();
    if (!StartsWith(u"?>")) return false;
    P += 2;
    return true;
  }

  // <!-- … --> at P (without "--" inside and not ending in "-").
  bool Comment() {
    P += 4;
    const QChar* b = P;
    while (P < E && !(*P == u'-' && P + 1 < E && P[1] == u'-')) {
      if (!IsPlain(P->unicode()) && *P != u'\r') return false;
      ++P;
    }
    if (E - P < 3 || P[2] != u'>' || (P > b && P[-1] == u'-')) return false;
    P += 3;
    return true;
  }

  // White space and comments outside the root element.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (StartsWith(u"<!--")) {
        if (!Comment()) return false;
        continue;
      }
      return true;
    }
  }

  // One reference after "&": the character(s) it stands for appended to
  // Out (a reference to a tab, LF or CR gives that character as it is);
  // false for what is left to the stream reader (other entities,
  // references to characters XML cannot hold).
  bool Reference(QString& out) {
    ++P;
    const QChar* b = P;
    while (P < E && *P != u';' && P - b < 12) ++P;
    if (P == E || *P != u';') return false;
    const QStringView name(b, P++);
    if (name == u"lt") out += u'<';
    else if (name == u"gt") out += u'>';
    else if (name == u"amp") out += u'&';
    else if (name == u"quot") out += u'"';
    else if (name == u"apos") out += u'\'';
    else if (name.size() >= 2 && name[0] == u'#') {
      const bool hex = name[1] == u'x';
      const QStringView digits = name.mid(hex ? 2 : 1);
      if (digits.isEmpty()) return false;
      char32_t code = 0;
      for (QChar c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9') d = c.unicode() - u'0';
        else if (hex && c >= u'a' && c <= u'f') d = c.unicode() - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') d = c.unicode() - u'A' + 10;
        if (d < 0) return false;
        code = code * (hex ? 16 : 10) + char32_t(d);
        if (code > 0x10FFFF) return false;
      }
      if (code >= 0x10000) {
        const char32_t c[1] = {code};
        out += QString::fromUcs4(c, 1);
      } else if (code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && IsPlain(char16_t(code)))) {
        out += QChar(char16_t(code));
      } else {
        return false;
      }
    } else {
      return false;
    }
    return true;
  }

  // An attribute value after its opening quote, up to the closing one:
  // references resolved, each white-space character one blank (a CR LF
  // pair one blank).
  bool Value(QChar quote, QStringView& value) {
    const QChar* b = P;
    while (P < E && *P != quote && *P != u'&' && *P != u'<' && *P != u'\t' && *P != u'\n' && *P != u'\r' &&
           IsPlain(P->unicode()))
      ++P;
    if (P < E && *P == quote) {
      value = QStringView(b, P++);
      return true;
    }
    QString out(b, P - b);
    while (P < E && *P != quote) {
      const char16_t c = P->unicode();
      if (c == u'<') return false;
      if (c == u'&') {
        if (!Reference(out)) return false;
        continue;
      }
      if (c == u'\r') {
        out += u' ';
        ++P;
        if (P < E && *P == u'\n') ++P;
        continue;
      }
      if (c == u'\t' || c == u'\n') out += u' ';
      else if (IsPlain(c)) out += *P;
      else return false;
      ++P;
    }
    if (P == E) return false;
    ++P;
    value = T.Keep(std::move(out));
    return true;
  }

  // A text piece of the current element: up to "<", or a CDATA section.
  void AddText(QStringView piece, bool fromReferences, bool cdata, bool& failed) {
    if (!cdata) {
      bool blank = true;
      for (QChar c : piece)
        if (!IsSpace(c)) {
          blank = false;
          break;
        }
      if (blank) {
        // A blank produced by references is left to the stream reader.
        if (fromReferences && !piece.isEmpty()) failed = true;
        return;
      }
    }
    TVelScriptNode& n = *Open.back();
    if (n.OwnText.isNull()) n.OwnText = piece;
    else n.OwnText = T.Keep(n.OwnText.toString().append(piece));
  }

  // Text up to the next "<": line ends made LF, references resolved.
  bool Text() {
    const QChar* b = P;
    while (P < E && *P != u'<' && *P != u'&' && *P != u'\r' && *P != u']' && IsPlain(P->unicode())) ++P;
    bool failed = false;
    if (P == E || *P == u'<') {
      AddText(QStringView(b, P), false, false, failed);
      return !failed;
    }
    QString out(b, P - b);
    bool references = false;
    while (P < E && *P != u'<') {
      const char16_t c = P->unicode();
      if (c == u'&') {
        if (!Reference(out)) return false;
        references = true;
        continue;
      }
      if (c == u']' && E - P >= 3 && P[1] == u']' && P[2] == u'>') return false;
      if (c == u'\r') {
        out += u'\n';
        ++P;
        if (P < E && *P == u'\n') ++P;
        continue;
      }
      if (!IsPlain(c)) return false;
      out += *P++;
    }
    AddText(T.Keep(std::move(out)), references, false, failed);
    return !failed;
  }

  bool CData() {
    P += 9;
    const QChar* b = P;
    bool plain = true;
    while (P < E && !(*P == u']' && E - P >= 3 && P[1] == u']' && P[2] == u'>')) {
      if (*P == u'\r') plain = false;
      else if (!IsPlain(P->unicode())) return false;
      ++P;
    }
    if (P == E) return false;
    QStringView piece(b, P);
    P += 3;
    if (piece.isEmpty()) return false;
    if (!plain) piece = T.Keep(piece.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
    bool failed = false;
    AddText(piece, false, true, failed);
    return !failed;
  }

  // The root element and everything inside it.
  bool Content() {
    if (StartsWith(u"</") || StartsWith(u"<!") || StartsWith(u"<?")) return false;
    do {
      if (P == E) return false;
      if (*P != u'<') {
        if (!Text()) return false;
        continue;
      }
      if (StartsWith(u"</")) {
        P += 2;
        const QStringView name = Name();
        if (name.isNull() || name != Open.back()->Tag) return false;
        SkipSpace();
        if (P == E || *P != u'>') return false;
        ++P;
        Open.pop_back();
        continue;
      }
      if (StartsWith(u"<!--")) {
        if (!Comment()) return false;
        continue;
      }
      if (StartsWith(u"<![CDATA[")) {
        if (!CData()) return false;
        continue;
      }
      ++P;
      const QStringView name = Name();
      if (name.isNull()) return false;
      // Room for a few children and attributes at once: a script's elements
      // mostly have several, and growing one at a time moves them each time.
      if (!Open.empty() && Open.back()->Children.empty()) Open.back()->Children.reserve(4);
      TVelScriptNode* node = Open.empty() ? &T.FRoot : &Open.back()->Children.emplace_back();
      node->Tag = name;
      for (;;) {
        const QChar* beforeSpace = P;
        SkipSpace();
        if (P == E) return false;
        if (*P == u'>') {
          ++P;
          // Deeper than the XML bounds allow: left to the stream reader's
          // way, which refuses it.
          if (Open.size() == size_t(VelXmlMaxDepth)) return false;
          Open.push_back(node);
          break;
        }
        if (*P == u'/') {
          if (P + 1 == E || P[1] != u'>') return false;
          P += 2;
          break;
        }
        if (P == beforeSpace) return false;
        const QStringView attr = Name();
        if (attr.isNull() || attr == u"xmlns") return false;
        QChar quote;
        if (!OpenValue(quote)) return false;
        QStringView value;
        if (!Value(quote, value)) return false;
        if (node->Attrs.size() == size_t(VelXmlMaxAttributes)) return false;
        for (const auto& [n, v] : node->Attrs)
          if (n == attr) return false;
        if (node->Attrs.empty()) node->Attrs.reserve(8);
        node->Attrs.emplace_back(attr, value);
      }
    } while (!Open.empty());
    return true;
  }
};

TVelScriptTree TVelScriptTree::Read(const QString& Xml, const QString& What) {
  // The scanner keeps to the XML bounds itself (it takes no document type,
  // no element nested deeper and no attribute beyond their number): a text
  // it does not read goes the stream reader's way, which checks the bounds
  // before it reads.
  TVelScriptTree tree;
  tree.FSource = Xml;
  if (TVelScriptScanner(tree).Run()) return tree;
  return ReadByStreamReader(Xml, What);
}

bool TVelScriptTree::ScannerReads(const QString& Xml) {
  TVelScriptTree tree;
  tree.FSource = Xml;
  return TVelScriptScanner(tree).Run();
}

TVelScriptTree TVelScriptTree::ReadByStreamReader(const QString& Xml, const QString& What) {
  TVelScriptTree tree;
  if (Xml.isEmpty()) return tree;
  VelRequireXmlBounds(Xml, What);
  QXmlStreamReader r(Xml);
  std::vector<TVelScriptNode*> open;
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement: {
        TVelScriptNode* node = &tree.FRoot;
        if (!open.empty()) node = &open.back()->Children.emplace_back();
        else if (!tree.FRoot.IsNull()) return {};
        node->Tag = tree.Keep(r.name().toString());
        for (const QXmlStreamAttribute& a : r.attributes())
          node->Attrs.emplace_back(tree.Keep(a.qualifiedName().toString()), tree.Keep(a.value().toString()));
        open.push_back(node);
        break;
      }
      case QXmlStreamReader::EndElement: open.pop_back(); break;
      case QXmlStreamReader::Characters:
        if (!open.empty() && !r.isWhitespace()) {
          TVelScriptNode& n = *open.back();
          n.OwnText = tree.Keep(n.OwnText.isNull() ? r.text().toString() : n.OwnText.toString().append(r.text()));
        }
        break;
      default: break;
    }
  }
  if (r.hasError()) return {};
  return tree;
}
