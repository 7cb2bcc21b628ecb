#include "devtools/VelXmlTree.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"

#include <QDomDocument>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- the tree -------------------------------------------------------------------

TVelXmlNode& TVelXmlNode::Add(QString Tag) { return Append(std::make_unique<TVelXmlNode>(std::move(Tag))); }

TVelXmlNode& TVelXmlNode::AddText(QString Tag, QString Text) {
  // The same check as AddTextChildNode: a bad name would give XML that
  // cannot be read back.
  if (!VelIsXmlName(Tag)) throw EVelError(QStringLiteral("无效的 XML 节点名称：%1").arg(Tag));
  TVelXmlNode& e = Add(std::move(Tag));
  if (!Text.isEmpty()) e.Append(std::make_unique<TVelXmlNode>(TKind::Text, QString(), std::move(Text)));
  return e;
}

TVelXmlNode& TVelXmlNode::Append(std::unique_ptr<TVelXmlNode> Node) {
  FChildren.push_back(std::move(Node));
  return *FChildren.back();
}

TVelXmlNode* TVelXmlNode::FirstChild(QStringView Tag) const {
  for (const auto& c : FChildren)
    if (c->IsElement(Tag)) return c.get();
  return nullptr;
}

std::unique_ptr<TVelXmlNode> TVelXmlNode::TakeAt(size_t Index) {
  std::unique_ptr<TVelXmlNode> node = std::move(FChildren.at(Index));
  FChildren.erase(FChildren.begin() + qsizetype(Index));
  return node;
}

void TVelXmlNode::Replace(const TVelXmlNode* Child, std::unique_ptr<TVelXmlNode> Node) {
  for (auto& c : FChildren)
    if (c.get() == Child) {
      c = std::move(Node);
      return;
    }
}

void TVelXmlNode::RemoveAll(QStringView Tag) {
  FChildren.erase(std::remove_if(FChildren.begin(), FChildren.end(), [&](const auto& c) { return c->IsElement(Tag); }),
                  FChildren.end());
}

void TVelXmlNode::SetAttribute(QString Name, QString Value) {
  TAttribute& a = FAttributes.emplace_back();
  a.Name = std::move(Name);
  a.Owned = std::move(Value);
  // A moved QString keeps its characters where they are, so the view stays
  // good when the list grows.
  a.Value = a.Owned;
}

void TVelXmlNode::SetAttributeView(QString Name, QStringView Value) {
  TAttribute& a = FAttributes.emplace_back();
  a.Name = std::move(Name);
  a.Value = Value;
}

QStringView TVelXmlNode::Attribute(QStringView Name) const {
  for (const TAttribute& a : FAttributes)
    if (a.Name == Name) return a.Value.isNull() ? QStringView(u"") : a.Value;
  return {};
}

// ---- from a document object -----------------------------------------------------

std::unique_ptr<TVelXmlNode> VelXmlTreeFromDom(const QDomNode& Node) {
  using K = TVelXmlNode::TKind;
  std::unique_ptr<TVelXmlNode> out;
  switch (Node.nodeType()) {
    case QDomNode::DocumentNode: out = std::make_unique<TVelXmlNode>(K::Document, QString()); break;
    case QDomNode::ElementNode: {
      const QDomElement e = Node.toElement();
      out = std::make_unique<TVelXmlNode>(e.tagName());
      const QDomNamedNodeMap attrs = e.attributes();
      out->ReserveAttributes(size_t(attrs.count()));
      for (int i = 0; i < attrs.count(); ++i) {
        const QDomNode a = attrs.item(i);
        out->SetAttribute(a.nodeName(), a.nodeValue());
      }
      break;
    }
    case QDomNode::TextNode: return std::make_unique<TVelXmlNode>(K::Text, QString(), Node.nodeValue());
    case QDomNode::CDATASectionNode: return std::make_unique<TVelXmlNode>(K::CData, QString(), Node.nodeValue());
    case QDomNode::CommentNode: return std::make_unique<TVelXmlNode>(K::Comment, QString(), Node.nodeValue());
    case QDomNode::ProcessingInstructionNode: {
      const QDomProcessingInstruction pi = Node.toProcessingInstruction();
      return std::make_unique<TVelXmlNode>(K::Instruction, pi.target(), pi.data());
    }
    default: return nullptr;
  }
  for (QDomNode c = Node.firstChild(); !c.isNull(); c = c.nextSibling())
    if (auto child = VelXmlTreeFromDom(c)) out->Append(std::move(child));
  return out;
}

// ---- writing --------------------------------------------------------------------

namespace VelXmlTreeImpl {

// Text written into a QString through a count of its own: the string is
// grown in steps and cut to the written length by Finish, so a character
// written costs a store rather than a call that checks the string.
class TTextOut {
public:
  explicit TTextOut(QString& s) : S(s), N(s.size()) { Take(); }
  void Finish() { S.resize(N); }

  void Append(const QChar* p, qsizetype n) {
    if (n <= 0) return;  // an empty view may have no characters behind it at all
    Room(n);
    std::memcpy(D + N, p, size_t(n) * sizeof(char16_t));
    N += n;
  }
  TTextOut& operator+=(QStringView v) {
    Append(v.data(), v.size());
    return *this;
  }
  TTextOut& operator+=(QLatin1Char c) {
    Room(1);
    D[N++] = char16_t(uchar(c.toLatin1()));
    return *this;
  }
  TTextOut& operator+=(QLatin1StringView l) {
    Room(l.size());
    for (qsizetype i = 0; i < l.size(); ++i) D[N + i] = char16_t(uchar(l.data()[i]));
    N += l.size();
    return *this;
  }
  void Fill(char16_t c, qsizetype n) {
    Room(n);
    std::fill(D + N, D + N + n, c);
    N += n;
  }

private:
  QString& S;
  qsizetype N;
  char16_t* D = nullptr;

  void Take() { D = reinterpret_cast<char16_t*>(S.data()); }
  void Room(qsizetype n) {
    if (N + n <= S.size()) return;
    S.resize(std::max<qsizetype>(N + n, S.size() * 2 + 1024));
    Take();
  }
};

// Characters of Text with the five XML specials as references; in an
// attribute tab, line feed and carriage return too. Other control
// characters and U+FFFE/U+FFFF cannot stand in XML and are left out — the
// same text the stream writer gives.
void AppendEscaped(TTextOut& out, QStringView text, bool attribute) {
  const QChar* p = text.data();
  const qsizetype n = text.size();
  qsizetype run = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c > u'>' && c < 0xfffe) continue;
    const char* ref = nullptr;
    switch (c) {
      case u'<': ref = "&lt;"; break;
      case u'>': ref = "&gt;"; break;
      case u'&': ref = "&amp;"; break;
      case u'"': ref = "&quot;"; break;
      case u'\t': ref = attribute ? "&#9;" : nullptr; break;
      case u'\n': ref = attribute ? "&#10;" : nullptr; break;
      case u'\r': ref = attribute ? "&#13;" : nullptr; break;
      default:
        if (c >= 0x20 && c < 0xfffe) continue;
        // Left out.
        out.Append(p + run, i - run);
        run = i + 1;
        continue;
    }
    if (!ref) continue;
    out.Append(p + run, i - run);
    out += QLatin1StringView(ref);
    run = i + 1;
  }
  out.Append(p + run, n - run);
}

// The order attributes are written in: "Name" first, then by name. A key
// made of the first four characters decides most comparisons at once; the
// names compared whole decide the rest.
struct TSortedAttribute {
  const TVelXmlNode::TAttribute* A;
  bool IsName;
  quint64 Key;
};

TSortedAttribute SortedAttribute(const TVelXmlNode::TAttribute& a) {
  quint64 key = 0;
  const qsizetype n = a.Name.size();
  for (qsizetype i = 0; i < 4; ++i) key = (key << 16) | (i < n ? a.Name.at(i).unicode() : 0u);
  return {&a, a.Name == QLatin1StringView("Name"), key};
}

bool WrittenBefore(const TSortedAttribute& a, const TSortedAttribute& b) {
  if (a.IsName != b.IsName) return a.IsName;
  if (a.Key != b.Key) return a.Key < b.Key;
  return a.A->Name < b.A->Name;
}

// The layout of the stream writer with automatic formatting and one tab
// per level, state for state: a start tag goes on a line of its own unless
// text came just before; an element without content closes as "/>"; an
// end tag goes on a line of its own after child elements, not after text.
class TWriter {
public:
  explicit TWriter(TTextOut& out) : Out(out) {}

  void Write(const TVelXmlNode& node) {
    using K = TVelXmlNode::TKind;
    switch (node.Kind()) {
      case K::Document:
        for (const auto& c : node.Children()) Write(*c);
        break;
      case K::Element: Element(node); break;
      case K::Text:
        FinishStartTag(true);
        AppendEscaped(Out, node.Value(), false);
        break;
      case K::CData:
        FinishStartTag(true);
        Out += QLatin1StringView("<![CDATA[");
        Out += QString(node.Value()).replace(QLatin1StringView("]]>"), QLatin1StringView("]]]]><![CDATA[>"));
        Out += QLatin1StringView("]]>");
        break;
      case K::Comment:
        if (!FinishStartTag(false)) Indent(Depth);
        Out += QLatin1StringView("<!--");
        Out += node.Value();
        Out += QLatin1StringView("-->");
        InStartTag = LastWasStartTag = false;
        break;
      case K::Instruction:
        if (node.Name().compare(QLatin1StringView("xml"), Qt::CaseInsensitive) == 0) break;
        if (!FinishStartTag(false)) Indent(Depth);
        Out += QLatin1StringView("<?");
        Out += node.Name();
        if (!node.Value().isEmpty()) {
          Out += QLatin1Char(' ');
          Out += node.Value();
        }
        Out += QLatin1StringView("?>");
        break;
    }
  }

private:
  void Element(const TVelXmlNode& node) {
    if (!FinishStartTag(false)) Indent(Depth);
    Out += QLatin1Char('<');
    Out += node.Name();
    ++Depth;
    LastWasStartTag = InStartTag = true;
    const auto& attrs = node.Attributes();
    for (const int i : Order(attrs)) {
      const TVelXmlNode::TAttribute& a = attrs[size_t(i)];
      Out += QLatin1Char(' ');
      Out += a.Name;
      Out += QLatin1StringView("=\"");
      AppendEscaped(Out, a.Value, true);
      Out += QLatin1Char('"');
    }
    for (const auto& c : node.Children()) Write(*c);
    // The end tag.
    if (InStartTag) {
      Out += QLatin1StringView("/>");
      LastWasStartTag = InStartTag = false;
      --Depth;
      return;
    }
    if (!FinishStartTag(false) && !LastWasStartTag) Indent(Depth - 1);
    LastWasStartTag = false;
    --Depth;
    Out += QLatin1StringView("</");
    Out += node.Name();
    Out += QLatin1Char('>');
  }

  // The order in which an element's attributes are written, as indexes.
  // Elements written one after another mostly have the same attribute
  // names, which a document built in code takes from the same constant
  // strings: the orders of a few recent lists of names are kept, known by
  // the names' characters (their place and length; every name stays alive
  // while the document is written), and sorted only when new.
  const QVarLengthArray<int, 32>& Order(const std::vector<TVelXmlNode::TAttribute>& attrs) {
    const qsizetype n = qsizetype(attrs.size());
    for (TOrderMemo& m : Memos) {
      if (m.Names.size() != n) continue;
      qsizetype i = 0;
      while (i < n && m.Names[i].first == attrs[size_t(i)].Name.constData() && m.Names[i].second == attrs[size_t(i)].Name.size()) ++i;
      if (i == n) return m.Order;
    }
    TOrderMemo& m = Memos[NextMemo];
    NextMemo = (NextMemo + 1) % std::size(Memos);
    m.Names.clear();
    for (const auto& a : attrs) m.Names.push_back({a.Name.constData(), a.Name.size()});
    SortInto(attrs, m);
    return m.Order;
  }

  struct TOrderMemo {
    QVarLengthArray<std::pair<const QChar*, qsizetype>, 32> Names;
    QVarLengthArray<int, 32> Order;
  };

  static void SortInto(const std::vector<TVelXmlNode::TAttribute>& attrs, TOrderMemo& m) {
    QVarLengthArray<TSortedAttribute, 32> sorted;
    for (const auto& a : attrs) sorted.push_back(SortedAttribute(a));
    // Insertion sort: few attributes, mostly in order already.
    for (qsizetype i = 1; i < sorted.size(); ++i) {
      const TSortedAttribute x = sorted[i];
      qsizetype j = i;
      for (; j > 0 && WrittenBefore(x, sorted[j - 1]); --j) sorted[j] = sorted[j - 1];
      sorted[j] = x;
    }
    m.Order.clear();
    for (const TSortedAttribute& s : sorted) m.Order.push_back(int(s.A - attrs.data()));
  }

  // Closes an open start tag; true when content was written last.
  bool FinishStartTag(bool content) {
    const bool had = WroteContent;
    WroteContent = content;
    if (InStartTag) {
      Out += QLatin1Char('>');
      InStartTag = false;
    }
    return had;
  }

  void Indent(int level) {
    Out += QLatin1Char('\n');
    Out.Fill(u'\t', level);
  }

  TTextOut& Out;
  TOrderMemo Memos[8];
  size_t NextMemo = 0;
  int Depth = 0;
  bool InStartTag = false;
  bool LastWasStartTag = false;
  bool WroteContent = false;
};

// The text in GB18030, as one QStringEncoder pass gives it. The encoding
// keeps no state from one character to the next, so each character of the
// basic plane is encoded once per thread and its bytes kept in a table;
// ASCII is copied, and surrogate pairs go through the encoder.
QByteArray EncodeGb18030(QStringView text) {
  // Per character: the bytes in the low 32 bits, their count above them
  // (0: not met yet).
  thread_local std::vector<quint64> known(0x10000, 0);
  thread_local QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
  // The bytes are made in room kept by the thread and copied out at their
  // size (see VelXmlTreeToBytes).
  thread_local QByteArray room;
  room.resize(text.size() * 4);
  char* w = room.data();
  const char16_t* p = reinterpret_cast<const char16_t*>(text.data());
  const qsizetype n = text.size();
  auto put = [&](const QByteArray& bytes) {
    memcpy(w, bytes.constData(), size_t(bytes.size()));
    w += bytes.size();
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80) {
#if defined(__SSE2__)
      // Markup, names and indentation: eight ASCII characters at a time.
      if (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xff80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xffff) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(units, units));
          w += 8;
          i += 7;
          continue;
        }
      }
#endif
      *w++ = char(c);
      continue;
    }
    if (QChar::isSurrogate(c)) {
      // What the encoder makes of a lone surrogate depends on what follows:
      // such a text goes through it whole.
      if (!QChar::isHighSurrogate(c) || i + 1 == n || !QChar::isLowSurrogate(p[i + 1]))
        return QStringEncoder("GB18030").encode(text);
      put(encoder.encode(QStringView(p + i, 2)));
      ++i;
      continue;
    }
    quint64 entry = known[c];
    if (!entry) {
      const QByteArray bytes = encoder.encode(QStringView(p + i, 1));
      if (bytes.size() > 4) {
        put(bytes);
        continue;
      }
      quint64 packed = 0;
      for (qsizetype b = 0; b < bytes.size(); ++b) packed |= quint64(uchar(bytes.at(b))) << (8 * b);
      entry = packed | (quint64(bytes.size()) << 32);
      known[c] = entry;
    }
    const int count = int(entry >> 32);
    for (int b = 0; b < count; ++b) *w++ = char((entry >> (8 * b)) & 0xff);
  }
  return QByteArray(room.constData(), w - room.constData());
}

// The whole document's text appended to Out; the number of characters at
// Out's old end that are not part of it (0 or 1). The declaration's line
// break is followed directly by the root's start tag: the line break the
// writer puts before the first node is left out by moving the declaration
// onto it, which moves its few characters rather than the whole text.
qsizetype WriteDocumentText(const TVelXmlNode& Node, QString& out) {
  const qsizetype docStart = out.size();
  out += QLatin1StringView("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n");
  const qsizetype bodyStart = out.size();
  TTextOut text(out);
  TWriter(text).Write(Node);
  text.Finish();
  qsizetype skipped = 0;
  if (out.size() > bodyStart && out.at(bodyStart) == QLatin1Char('\n')) {
    QChar* d = out.data();
    std::memmove(d + docStart + 1, d + docStart, size_t(bodyStart - docStart) * sizeof(QChar));
    skipped = 1;
  }
  if (out.size() - skipped == bodyStart || !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
  return skipped;
}

}  // namespace VelXmlTreeImpl

QString VelXmlTreeToText(const TVelXmlNode& Node) {
  QString out;
  out.reserve(64 * 1024);
  const qsizetype skipped = VelXmlTreeImpl::WriteDocumentText(Node, out);
  if (skipped) out.remove(0, skipped);
  return out;
}

QByteArray VelXmlTreeToBytes(const TVelXmlNode& Node) {
  // The text goes into room kept by the thread. A script's text is often
  // larger than what the allocator hands out without growing the heap and
  // trimming it again when it is freed, so a buffer taken and freed per
  // file made every file of a migration pay those system calls and the
  // page faults after them.
  thread_local QString text;
  text.resize(0);
  const qsizetype skipped = VelXmlTreeImpl::WriteDocumentText(Node, text);
  return VelXmlTreeImpl::EncodeGb18030(QStringView(text).sliced(skipped));
}
