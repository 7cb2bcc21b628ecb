#include "base/VelXmlBounds.h"

#include "base/VelError.h"

#include <QStringDecoder>
#include <algorithm>

namespace VelXmlBoundsImpl {

QString Named(const QString& what, const QString& message) { return what.isEmpty() ? message : what + QStringLiteral("：") + message; }

template <typename C>
class TScan {
public:
  TScan(const C* begin, const C* end) : P(begin), E(end) {}

  // The message of the first bound the text passes; null when none.
  QString Run() {
    int depth = 0;
    while ((P = std::find(P, E, C('<'))) != E) {
      if (StartsWith("<!--")) {
        SkipPast(4, "-->");
      } else if (StartsWith("<![CDATA[")) {
        SkipPast(9, "]]>");
      } else if (StartsWith("<?")) {
        SkipPast(2, "?>");
      } else if (StartsWith("<!")) {
        if (!Declaration()) return QStringLiteral("XML 的文档类型定义中含有元素、属性或参数实体，不能读取。");
      } else if (StartsWith("</")) {
        if (depth > 0) --depth;
        P = std::find(P, E, C('>'));
      } else {
        ++P;
        const C* name = P;
        while (P < E && !IsSpace(*P) && *P != C('/') && *P != C('>') && *P != C('<')) ++P;
        const C* nameEnd = P;
        int attributes = 0;
        C last = 0;
        while (P < E && *P != C('>') && *P != C('<')) {
          if (*P == C('"') || *P == C('\'')) {
            const C quote = *P;
            P = std::find(P + 1, E, quote);
            if (P == E) break;
            last = quote;
          } else if (*P == C('=')) {
            // Each attribute has exactly one "=" outside its quoted value.
            if (++attributes > VelXmlMaxAttributes)
              return QStringLiteral("XML 元素“%1”的属性超过 %2 个，不能读取。").arg(NameText(name, nameEnd)).arg(VelXmlMaxAttributes);
          } else if (!IsSpace(*P)) {
            last = *P;
          }
          ++P;
        }
        // A tag that breaks off ends what any parser reads.
        if (P == E || *P == C('<')) continue;
        if (last != C('/') && ++depth > VelXmlMaxDepth)
          return QStringLiteral("XML 的嵌套超过 %1 层，不能读取。").arg(VelXmlMaxDepth);
      }
    }
    return {};
  }

private:
  const C* P;
  const C* const E;

  // A declaration (the document type) at P: moves to its ">" outside
  // quotes. False when its own definitions could add elements or
  // attributes: a default attribute (ATTLIST), an entity whose value holds
  // markup or references (which may stand for markup), a parameter entity.
  bool Declaration() {
    bool subset = false;
    for (P += 2; P < E; ++P) {
      if (subset && StartsWith("<!--")) {
        SkipPast(4, "-->");
        --P;
        continue;
      }
      if (subset && StartsWith("<?")) {
        SkipPast(2, "?>");
        --P;
        continue;
      }
      const C c = *P;
      if (c == C('"') || c == C('\'')) {
        const C* close = std::find(P + 1, E, c);
        if (subset && std::find_if(P + 1, close, [](C x) { return x == C('<') || x == C('&') || x == C('%'); }) != close)
          return false;
        P = close;
        if (P == E) break;
      } else if (!subset) {
        if (c == C('[')) subset = true;
        else if (c == C('>')) break;
      } else if (c == C(']')) {
        subset = false;
      } else if (c == C('%') || StartsWith("<!ATTLIST")) {
        return false;
      }
    }
    return true;
  }

  static bool IsSpace(C c) { return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r'); }

  bool StartsWith(const char* s) const {
    const C* q = P;
    for (; *s; ++s, ++q)
      if (q == E || *q != C(*s)) return false;
    return true;
  }

  // Moves past the first Close after the opening of Skip characters; to
  // the end when there is none.
  void SkipPast(int skip, const char* close) {
    const C* from = P + skip;
    const C pattern[3] = {C(close[0]), C(close[1]), close[2] ? C(close[2]) : C(0)};
    const int n = close[2] ? 3 : 2;
    const C* at = std::search(from, E, pattern, pattern + n);
    P = at == E ? E : at + n;
  }

  static QString NameText(const C* b, const C* e) {
    const qsizetype n = std::min<qsizetype>(e - b, 64);
    if constexpr (sizeof(C) == 1) return QString::fromUtf8(reinterpret_cast<const char*>(b), n);
    else return QString(reinterpret_cast<const QChar*>(b), n);
  }
};

}  // namespace VelXmlBoundsImpl

QString VelXmlBoundsError(QStringView Text, const QString& What) {
  const QString message = VelXmlBoundsImpl::TScan<char16_t>(Text.utf16(), Text.utf16() + Text.size()).Run();
  return message.isNull() ? message : VelXmlBoundsImpl::Named(What, message);
}

QString VelXmlBoundsError(QByteArrayView Bytes, const QString& What) {
  // UTF-16 and UTF-32 hold bytes of other characters that read as "<";
  // every other encoding keeps the markup's characters as single bytes.
  if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(Bytes, u'<');
      bom && *bom != QStringConverter::Utf8) {
    QStringDecoder decoder(*bom);
    const QString text = decoder(Bytes);
    return VelXmlBoundsError(QStringView(text), What);
  }
  const auto* b = reinterpret_cast<const unsigned char*>(Bytes.data());
  const QString message = VelXmlBoundsImpl::TScan<unsigned char>(b, b + Bytes.size()).Run();
  return message.isNull() ? message : VelXmlBoundsImpl::Named(What, message);
}

void VelRequireXmlBounds(QStringView Text, const QString& What) {
  const QString message = VelXmlBoundsError(Text, What);
  if (!message.isNull()) throw EVelError(message);
}

void VelRequireXmlBounds(QByteArrayView Bytes, const QString& What) {
  const QString message = VelXmlBoundsError(Bytes, What);
  if (!message.isNull()) throw EVelError(message);
}
