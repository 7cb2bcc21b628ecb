/*
 * Splits a web archive held in memory into decoded parts and looks parts up by the references a
 * page uses. Parse reads the top headers, then walks from one delimiter line to the next; each
 * section passes through ReadHeaders and MakePart, which undoes its transfer encoding. Format
 * errors are thrown as EVelError, and the list of parts is stored after the last section has been
 * read, so a broken document leaves no half-filled list. The lookups return pointers into that
 * list, which hold until the next Parse. Characters are decoded later, when Text is called on a
 * part.
 */
#include "platform/web/VelMhtReader.h"

#include "base/VelError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {

struct THeaders {
  QList<QPair<QString, QString>> Items;  // name in small letters, value unfolded
  QString Value(const char* name) const {
    // The first of several headers with the same name wins. A missing header gives an empty
    // string, which the callers treat as "not given".
    for (const auto& [n, v] : Items)
      if (n == QLatin1String(name)) return v;
    return QString();
  }
};

EVelError Malformed(const QString& why) { return EVelError(QStringLiteral("MHT 文档格式不正确：%1").arg(why)); }

// The header block starting at Pos, up to the empty line; Pos is left at the
// first byte of the body. Folded lines (leading blank) continue the header.
THeaders ReadHeaders(const QByteArray& Data, qsizetype& Pos, qsizetype End) {
  THeaders h;
  while (Pos < End) {
    qsizetype eol = Data.indexOf('\n', Pos);
    // The search runs over the whole of Data, so a line break found beyond End belongs to a later
    // section and is cut back to End.
    if (eol < 0 || eol > End) eol = End;
    QByteArray line = Data.mid(Pos, eol - Pos);
    Pos = eol < End ? eol + 1 : End;
    // With the CR removed, CRLF and bare LF files read alike, and the empty line that ends the
    // block is recognised in both.
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) return h;
    // A leading blank on the very first line has nothing to continue, so it falls through to the
    // colon check. "multipart/related;" followed by a tab and "boundary=x" becomes
    // "multipart/related; boundary=x".
    if ((line.startsWith(' ') || line.startsWith('\t')) && !h.Items.isEmpty()) {
      h.Items.last().second += QLatin1Char(' ') + QString::fromLatin1(line.trimmed());
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    // Position 0 is refused too, since the name would be empty. The message quotes at most 60
    // bytes of the line.
    if (colon <= 0) throw Malformed(QStringLiteral("标头行“%1”缺少冒号。").arg(QString::fromLatin1(line.left(60))));
    h.Items.append({QString::fromLatin1(line.left(colon)).trimmed().toLower(),
                    QString::fromUtf8(line.mid(colon + 1)).trimmed()});
  }
  throw Malformed(QStringLiteral("标头没有结束。"));
}

// "type/sub; a=1; b="x"" → the type in small letters and the parameters.
QString SplitParameters(const QString& Value, QList<QPair<QString, QString>>& Params) {
  const qsizetype semi = Value.indexOf(QLatin1Char(';'));
  const QString type = (semi < 0 ? Value : Value.left(semi)).trimmed().toLower();
  if (semi < 0) return type;
  // Group 3 is the inside of a quoted value and group 2 the whole value. A quoted value may hold
  // semicolons: boundary="a;b" gives a;b, while the unquoted form would stop at a.
  static const QRegularExpression kParam(QStringLiteral(R"re(\s*([^=;\s]+)\s*=\s*("([^"]*)"|[^;]*))re"));
  QRegularExpressionMatchIterator it = kParam.globalMatch(Value, semi + 1);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString v = m.captured(3).isNull() ? m.captured(2).trimmed() : m.captured(3);
    // The name is lowered for Param, but the value keeps its case, because a boundary must match
    // the delimiter lines byte for byte.
    Params.append({m.captured(1).toLower(), v});
  }
  return type;
}

QString Param(const QList<QPair<QString, QString>>& Params, const char* Name) {
  for (const auto& [n, v] : Params)
    if (n == QLatin1String(Name)) return v;
  return QString();
}

QString StripAngles(QString Id) {
  Id = Id.trimmed();
  if (Id.startsWith(QLatin1Char('<')) && Id.endsWith(QLatin1Char('>'))) Id = Id.mid(1, Id.size() - 2);
  return Id;
}

TVelMhtPart MakePart(const THeaders& h, const QByteArray& Body) {
  TVelMhtPart p;
  QList<QPair<QString, QString>> params;
  p.ContentType = SplitParameters(h.Value("content-type"), params);
  // This default serves sections inside a multipart document; Parse refuses a document whose top
  // headers name no type.
  if (p.ContentType.isEmpty()) p.ContentType = QStringLiteral("text/plain");
  p.Charset = Param(params, "charset").toLower();
  p.Location = h.Value("content-location");
  p.ContentId = StripAngles(h.Value("content-id"));
  const QString encoding = h.Value("content-transfer-encoding").toLower();
  // The encoding picks the decoder. No encoding, 7bit, 8bit and binary keep the bytes as they are;
  // an unknown name throws, which fails the whole document.
  if (encoding == QLatin1String("base64"))
    p.Body = VelDecodeBase64Strict(Body);
  else if (encoding == QLatin1String("quoted-printable"))
    p.Body = VelDecodeQuotedPrintable(Body);
  else if (encoding.isEmpty() || encoding == QLatin1String("7bit") || encoding == QLatin1String("8bit") ||
           encoding == QLatin1String("binary"))
    p.Body = Body;
  else
    throw Malformed(QStringLiteral("不支持的传输编码“%1”。").arg(encoding));
  return p;
}

// Position of the next delimiter line ("--boundary" at the start of a line)
// at or after From; -1 when none.
qsizetype FindDelimiter(const QByteArray& Data, const QByteArray& Delimiter, qsizetype From) {
  // A hit in the middle of a line is body text, so the search goes on one byte further.
  for (qsizetype at = Data.indexOf(Delimiter, From); at >= 0; at = Data.indexOf(Delimiter, at + 1))
    if (at == 0 || Data.at(at - 1) == '\n') return at;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Well-formed UTF-8: lead bytes with the right number of continuation
// bytes, no overlong forms, nothing above U+10FFFF.
bool IsValidUtf8(const QByteArray& Bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.constData());
  const qsizetype n = Bytes.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned char c = p[i];
    int more = 0;
    unsigned min = 0;
    if (c < 0x80) {
      ++i;
      // C0 and C1 could begin nothing but overlong forms and F5 upwards would exceed U+10FFFF, so
      // the ranges below leave them out.
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, min = 0x10000;
    } else {
      return false;
    }
    // The shift leaves the payload bits of the lead byte: mask 1F, 0F or 07 for 1, 2 or 3
    // continuation bytes. E4 B8 AD gives 4, then 0x138, then U+4E2D.
    unsigned code = c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      // A sequence cut off by the end of the data counts as invalid.
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    // The minimum catches overlong forms such as E0 80 80, which decodes to 0 and not to at least
    // 0x800. Surrogates are refused as well.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

}  // namespace

QString TVelMhtPart::Text() const { return VelDecodeWebText(Body, Charset); }

QByteArray VelDecodeQuotedPrintable(const QByteArray& Data) {
  QByteArray out;
  // Decoding never lengthens the data, so this one allocation is enough.
  out.reserve(Data.size());
  for (qsizetype i = 0; i < Data.size(); ++i) {
    const char c = Data.at(i);
    if (c != '=') {
      out.append(c);
      continue;
    }
    // Soft line break: "=" at the end of a line (blanks may follow it).
    qsizetype j = i + 1;
    while (j < Data.size() && (Data.at(j) == ' ' || Data.at(j) == '\t')) ++j;
    if (j < Data.size() && (Data.at(j) == '\r' || Data.at(j) == '\n')) {
      // CRLF is taken as one break. The index is left on its last byte and the loop steps past it,
      // so "ab= \r\ncd" becomes "abcd".
      if (Data.at(j) == '\r' && j + 1 < Data.size() && Data.at(j + 1) == '\n') ++j;
      i = j;
      continue;
    }
    // An "=" with nothing but blanks up to the end of the data is dropped together with them.
    if (j >= Data.size()) break;
    // The digits must follow the "=" directly, so this looks from i and not from j. "=E4" gives 14
    // * 16 + 4 = 228.
    const int hi = i + 1 < Data.size() ? HexValue(Data.at(i + 1)) : -1;
    const int lo = i + 2 < Data.size() ? HexValue(Data.at(i + 2)) : -1;
    if (hi >= 0 && lo >= 0) {
      out.append(char(hi * 16 + lo));
      i += 2;
    } else {
      out.append(c);  // a stray "=" stays as it is
    }
  }
  return out;
}

QByteArray VelDecodeBase64Strict(const QByteArray& Data) {
  QByteArray compact;
  compact.reserve(Data.size());
  for (char c : Data)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') compact.append(c);
  const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
  // The length check also refuses data whose padding is missing: "QUI=" decodes to "AB", while
  // "QUI" throws. Line breaks and blanks were removed before, as the strict decoder would stop at
  // them.
  if (!decoded || compact.size() % 4 != 0) throw Malformed(QStringLiteral("base64 数据不完整或含有非法字符。"));
  return *decoded;
}

QString VelHtmlDeclaredCharset(const QByteArray& Bytes) {
  // Matches both a charset attribute and a charset inside a content attribute; [^>]* keeps the
  // match within one tag.
  static const QRegularExpression kMeta(QStringLiteral(R"re(<meta[^>]*charset\s*=\s*["']?\s*([A-Za-z0-9_:\-]+))re"),
                                        QRegularExpression::CaseInsensitiveOption);
  // Latin-1 maps each byte to one character, so the tag can be searched before the real encoding
  // is known.
  const QRegularExpressionMatch m = kMeta.match(QString::fromLatin1(Bytes.left(2048)));
  return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString VelDecodeWebText(const QByteArray& Bytes, const QString& Charset) {
  if (const auto bom = QStringConverter::encodingForData(Bytes)) {
    QStringDecoder d(*bom, QStringDecoder::Flag::Stateless);
    return d.decode(Bytes);
  }
  const QString cs = Charset.trimmed().toLower();
  // UTF-8 that is named is taken at its word: invalid bytes become replacement characters and do
  // not switch the text to GB18030.
  if (cs == QLatin1String("utf-8") || cs == QLatin1String("utf8")) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return d.decode(Bytes);
  }
  const bool gb = cs == QLatin1String("gb2312") || cs == QLatin1String("gbk") || cs == QLatin1String("gb18030") ||
                  cs == QLatin1String("x-gbk") || cs == QLatin1String("cp936");
  // A declared GB charset skips this test, because short GB text can pass as UTF-8: C4 A3 is one
  // GB character but also valid UTF-8 for U+0123. Other charset names are not honoured and end up
  // here.
  if (!gb && IsValidUtf8(Bytes)) return QString::fromUtf8(Bytes);
  QStringDecoder d("GB18030", QStringDecoder::Flag::Stateless);
  // Whether GB18030 is available depends on the Qt build; without it each byte becomes one Latin-1
  // character.
  if (d.isValid()) return d.decode(Bytes);
  return QString::fromLatin1(Bytes);
}

void TVelMhtDocument::LoadFromFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取文件：%1").arg(FileName));
  // Checked before reading, so an oversize file is not pulled into memory. Parse repeats the check
  // for callers that pass bytes.
  if (f.size() > MaxDocumentBytes)
    throw EVelError(QStringLiteral("MHT 文档超过 %1 MB，不能打开。").arg(MaxDocumentBytes / (1024 * 1024)));
  Parse(f.readAll());
}

void TVelMhtDocument::Parse(const QByteArray& Data) {
  FParts.clear();
  FStart.clear();
  if (Data.size() > MaxDocumentBytes)
    throw EVelError(QStringLiteral("MHT 文档超过 %1 MB，不能打开。").arg(MaxDocumentBytes / (1024 * 1024)));
  qsizetype pos = 0;
  const THeaders top = ReadHeaders(Data, pos, Data.size());
  QList<QPair<QString, QString>> params;
  const QString type = SplitParameters(top.Value("content-type"), params);
  if (!type.startsWith(QLatin1String("multipart/"))) {
    // A single page saved as a web archive without pictures.
    if (!type.startsWith(QLatin1String("text/"))) throw Malformed(QStringLiteral("不是 multipart/related 文档。"));
    // ReadHeaders has moved pos past the empty line, so everything from there on is the single
    // part's body.
    FParts.append(MakePart(top, Data.mid(pos)));
    return;
  }
  const QString boundary = Param(params, "boundary");
  if (boundary.isEmpty()) throw Malformed(QStringLiteral("缺少分隔符（boundary）。"));
  // Content-IDs are stored without angle brackets, so the start value must lose them too before
  // RootPart compares the two.
  FStart = StripAngles(Param(params, "start"));
  const QByteArray delimiter = "--" + boundary.toLatin1();
  // Text between the top headers and the first delimiter is skipped.
  qsizetype at = FindDelimiter(Data, delimiter, pos);
  if (at < 0) throw Malformed(QStringLiteral("找不到分隔符“%1”。").arg(boundary));
  QVector<TVelMhtPart> parts;
  for (;;) {
    qsizetype after = at + delimiter.size();
    if (Data.mid(after, 2) == "--") break;  // the closing delimiter
    const qsizetype eol = Data.indexOf('\n', after);
    if (eol < 0) throw Malformed(QStringLiteral("文档在分隔符之后结束。"));
    qsizetype bodyStart = eol + 1;
    // Each part needs a delimiter after it, the last one the closing delimiter, so a truncated
    // file is noticed here.
    const qsizetype next = FindDelimiter(Data, delimiter, bodyStart);
    if (next < 0) throw Malformed(QStringLiteral("第 %1 部分没有结束（文档不完整）。").arg(parts.size() + 1));
    // The line break before the delimiter belongs to the delimiter.
    qsizetype bodyEnd = next;
    // One line break at most is removed; further empty lines belong to the body.
    if (bodyEnd > bodyStart && Data.at(bodyEnd - 1) == '\n') --bodyEnd;
    if (bodyEnd > bodyStart && Data.at(bodyEnd - 1) == '\r') --bodyEnd;
    // Moves bodyStart to the first byte after the part's headers; bodyEnd keeps the reading inside
    // this part.
    const THeaders h = ReadHeaders(Data, bodyStart, bodyEnd);
    if (parts.size() >= MaxParts) throw Malformed(QStringLiteral("部分超过 %1 个。").arg(MaxParts));
    parts.append(MakePart(h, Data.mid(bodyStart, bodyEnd - bodyStart)));
    at = next;
  }
  if (parts.isEmpty()) throw Malformed(QStringLiteral("文档没有内容。"));
  FParts = std::move(parts);
}

const TVelMhtPart* TVelMhtDocument::RootPart() const {
  if (FParts.isEmpty()) return nullptr;
  // A start value that matches no part is passed over, and the search falls back to the first HTML
  // part.
  if (!FStart.isEmpty())
    for (const TVelMhtPart& p : FParts)
      if (p.ContentId == FStart || p.Location == FStart) return &p;
  for (const TVelMhtPart& p : FParts)
    if (p.ContentType == QLatin1String("text/html")) return &p;
  return &FParts.first();
}

const TVelMhtPart* TVelMhtDocument::FindPart(const QString& Reference) const {
  const QString ref = Reference.trimmed();
  if (ref.isEmpty()) return nullptr;
  // An unknown id ends the search here, since the location rules below do not apply to ids.
  if (ref.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive)) {
    const QString id = StripAngles(ref.mid(4));
    for (const TVelMhtPart& p : FParts)
      if (p.ContentId == id) return &p;
    return nullptr;
  }
  for (const TVelMhtPart& p : FParts)
    if (!p.Location.isEmpty() && p.Location == ref) return &p;
  // Relative to the page's own location.
  const TVelMhtPart* root = RootPart();
  if (root && !root->Location.isEmpty()) {
    // Both sides go through QUrl so that they are spelled alike. With a root location ending in
    // "docs/page.htm", "img/1.png" resolves to one ending in "docs/img/1.png".
    const QString resolved = QUrl(root->Location).resolved(QUrl(ref)).toString();
    for (const TVelMhtPart& p : FParts)
      if (!p.Location.isEmpty() && QUrl(p.Location).toString() == resolved) return &p;
  }
  // Archives written with bare file names in the locations.
  const QString name = QFileInfo(QUrl(ref).path()).fileName();
  // The last resort compares file names alone, so "img/1.png?x=2" finds a part located at "1.png".
  // With equal names in several folders the first part wins.
  if (!name.isEmpty())
    for (const TVelMhtPart& p : FParts)
      if (!p.Location.isEmpty() && QFileInfo(QUrl(p.Location).path()).fileName() == name) return &p;
  return nullptr;
}
