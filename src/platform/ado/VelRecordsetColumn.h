#pragma once
// The column storage of TVelRecordset, for VelRecordset.cpp and for the
// readers of this library that push cells straight into a recordset's
// columns (TVelRecordset::LoadTarget). Not for use outside platform/ado.
#include "platform/ado/VelRecordset.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>

// ===================================================================
// Column storage. Every field keeps its cells in one vector of its own
// type, so a read of many rows costs no allocation per row or per cell:
// integers, floats, yes/no and dates lie in plain arrays (with a Null byte
// per row once a cell is Null); texts lie in one UTF-16 buffer per field,
// each cell naming its span, and a text equal to the one above it shares
// its span. A text column filled by a database read keeps the UTF-8 bytes
// the database gave instead (no decoding while rows are fetched); a cell is
// decoded when it is read, and the column turns into UTF-16 at its first
// edit or appended text. A value of another type than the field's own (a
// reader may give one) turns that column into one QVariant per cell, so
// whatever was put in comes back unchanged.
// ===================================================================

namespace VelRecordsetUtf8 {

// Whether the n bytes start with a byte order mark (which QString::fromUtf8
// drops).
inline bool StartsWithBom(const char* p, qsizetype n) {
  const uchar* s = reinterpret_cast<const uchar*>(p);
  return n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF;
}

// Reads well-formed UTF-8, writing its units into out (room for n units)
// when Write; the number of units, -1 when the bytes hold anything else (a
// malformed or overlong sequence, an encoded surrogate).
template <bool Write>
inline qsizetype ReadWellFormed(const char* p, qsizetype n, char16_t* out) {
  const uchar* s = reinterpret_cast<const uchar*>(p);
  qsizetype units = 0;
  auto put = [&](char16_t u) {
    if constexpr (Write) out[units] = u;
    ++units;
  };
  qsizetype i = 0;
  while (i < n) {
    const uint c = s[i];
    if (c < 0x80) {
      put(char16_t(c));
      ++i;
    } else if (c >= 0xE0 && c < 0xF0) {  // three bytes (Chinese text) first
      if (i + 2 >= n || (s[i + 1] & 0xC0) != 0x80 || (s[i + 2] & 0xC0) != 0x80) return -1;
      const uint u = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      if (u < 0x800 || (u >= 0xD800 && u < 0xE000)) return -1;
      put(char16_t(u));
      i += 3;
    } else if (c >= 0xC2 && c < 0xE0) {
      if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) return -1;
      put(char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
      i += 2;
    } else if (c >= 0xF0 && c < 0xF5) {
      if (i + 3 >= n || (s[i + 1] & 0xC0) != 0x80 || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80)
        return -1;
      const uint u = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      if (u < 0x10000 || u > 0x10FFFF) return -1;
      put(char16_t(0xD800 + ((u - 0x10000) >> 10)));
      put(char16_t(0xDC00 + ((u - 0x10000) & 0x3FF)));
      i += 4;
    } else {
      return -1;
    }
  }
  return units;
}

// Decodes well-formed UTF-8 into out (room for n units), as QString::fromUtf8
// would; -1 when the bytes hold anything else (see ReadWellFormed, and a
// byte order mark at the start), which is then left to Qt's decoder.
inline qsizetype DecodeWellFormed(const char* p, qsizetype n, char16_t* out) {
  return StartsWithBom(p, n) ? -1 : ReadWellFormed<true>(p, n, out);
}

// The ASCII bytes at the start of the n bytes, eight at a time, then byte
// by byte, widened into out when Write; how many there are.
template <bool Write>
Q_ALWAYS_INLINE qsizetype ScanAscii(const char* p, qsizetype n, char16_t* out) {
  const uchar* bytes = reinterpret_cast<const uchar*>(p);
  qsizetype i = 0;
  for (; i + 8 <= n; i += 8) {
    quint64 word;
    std::memcpy(&word, bytes + i, 8);
    if (word & 0x8080808080808080ULL) break;
    if constexpr (Write)
      for (int k = 0; k < 8; ++k) out[i + k] = char16_t(bytes[i + k]);
  }
  for (; i < n && bytes[i] < 0x80; ++i)
    if constexpr (Write) out[i] = char16_t(bytes[i]);
  return i;
}

// The number of ASCII bytes at the start of the n bytes.
inline qsizetype AsciiPrefix(const char* p, qsizetype n) { return ScanAscii<false>(p, n, nullptr); }

// Widens the ASCII bytes at the start of the n bytes into out; how many
// there are.
Q_ALWAYS_INLINE qsizetype WidenAscii(const char* p, qsizetype n, char16_t* out) { return ScanAscii<true>(p, n, out); }

// Decodes n bytes into out (room for n units) as QString::fromUtf8 reads
// them, the first i of them (ASCII) already widened; the number of units
// written.
inline qsizetype DecodeRest(const char* p, qsizetype n, qsizetype i, char16_t* out) {
  const qsizetype rest = DecodeWellFormed(p + i, n - i, out + i);
  if (rest >= 0) return i + rest;
  // The decoder QString::fromUtf8 uses: invalid bytes become U+FFFD, a
  // leading byte order mark is dropped.
  thread_local QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(p, n));
  return end - reinterpret_cast<QChar*>(out);
}

// Decodes n bytes into out (room for n units) as QString::fromUtf8 reads
// them; the number of units written.
inline qsizetype Decode(const char* p, qsizetype n, char16_t* out) {
  const qsizetype i = WidenAscii(p, n, out);
  return i == n ? n : DecodeRest(p, n, i, out);
}

// The number of units QString::fromUtf8 makes of n bytes: counted where the
// bytes are well-formed, else decoded.
inline qsizetype Utf16Length(const char* p, qsizetype n) {
  const qsizetype i = AsciiPrefix(p, n);
  if (i == n) return n;
  const qsizetype rest = StartsWithBom(p, n) ? -1 : ReadWellFormed<false>(p + i, n - i, nullptr);
  return rest >= 0 ? i + rest : QString::fromUtf8(p, n).size();
}

// Whether the bytes are what QStringView::toUtf8 gives for their decoded
// text: well-formed, without a leading byte order mark.
inline bool RoundTrips(const char* p, qsizetype n) {
  const qsizetype i = AsciiPrefix(p, n);
  return i == n || (!StartsWithBom(p, n) && ReadWellFormed<false>(p + i, n - i, nullptr) >= 0);
}

}  // namespace VelRecordsetUtf8

struct TVelRecordset::Column {
  enum Kind : quint8 { Int32, Int64, Real, Bool, Date, Time, DateTime, Text, Blob, Variant };
  // A text cell: Len units of chars (of bytes when utf8) from Start. Len < 0
  // = Null; Start = NullString (Len 0) = a null QString, which is not Null.
  struct Span {
    quint32 Start;
    qint32 Len;
  };
  static constexpr quint32 NullString = 0xFFFFFFFFu;
  // Texts beyond what a span can name turn the column into variants.
  static constexpr size_t MaxChars = 0xFFFFFFF0u;

  explicit Column(TVelFieldType type) : kind(KindOf(type)) {}

  Kind kind;
  TVelPodArray<quint8> nulls;  // typed kinds: empty while no cell is Null, else one byte per row
  TVelPodArray<qint32> i32;
  TVelPodArray<qint64> i64;
  TVelPodArray<double> reals;
  TVelPodArray<quint8> bools;
  TVelPodArray<QDate> dates;
  TVelPodArray<QTime> times;
  std::vector<QDateTime> stamps;
  std::vector<QByteArray> blobs;
  std::vector<QVariant> vars;  // Variant: an invalid QVariant is Null
  TVelPodArray<Span> spans;
  TVelPodArray<char16_t> chars;
  TVelPodArray<char> bytes;  // the texts as UTF-8, in place of chars when utf8
  bool utf8 = false;
  quint32 unshared = 0;  // texts in a row (utf8 columns) that did not repeat the one above
  size_t nextProbe = 0;  // utf8 columns: the row from which texts are compared with the one above again
  qint64 garbage = 0;  // units of chars (bytes) that no cell uses any more (an estimate)

  static Kind KindOf(TVelFieldType t) {
    switch (t) {
      case TVelFieldType::ftSmallint:
      case TVelFieldType::ftInteger: return Int32;
      case TVelFieldType::ftLargeint: return Int64;
      case TVelFieldType::ftFloat:
      case TVelFieldType::ftCurrency: return Real;
      case TVelFieldType::ftBoolean: return Bool;
      case TVelFieldType::ftDate: return Date;
      case TVelFieldType::ftTime: return Time;
      case TVelFieldType::ftDateTime: return DateTime;
      case TVelFieldType::ftBlob: return Blob;
      default: return Text;  // texts, ftBCD, ftGuid, ftUnknown: ConvertForField makes them QString
    }
  }

  // The variant type a cell of this kind holds.
  int MetaType() const {
    switch (kind) {
      case Int32: return QMetaType::Int;
      case Int64: return QMetaType::LongLong;
      case Real: return QMetaType::Double;
      case Bool: return QMetaType::Bool;
      case Date: return QMetaType::QDate;
      case Time: return QMetaType::QTime;
      case DateTime: return QMetaType::QDateTime;
      case Blob: return QMetaType::QByteArray;
      case Text: return QMetaType::QString;
      case Variant: break;
    }
    return QMetaType::UnknownType;
  }

  template <typename Self, typename F>
  static void Visit(Self& self, F&& f) {
    switch (self.kind) {
      case Int32: f(self.i32); break;
      case Int64: f(self.i64); break;
      case Real: f(self.reals); break;
      case Bool: f(self.bools); break;
      case Date: f(self.dates); break;
      case Time: f(self.times); break;
      case DateTime: f(self.stamps); break;
      case Text: f(self.spans); break;
      case Blob: f(self.blobs); break;
      case Variant: f(self.vars); break;
    }
  }

  size_t Size() const {
    size_t n = 0;
    Visit(*this, [&](const auto& v) { n = v.size(); });
    return n;
  }

  bool HasNullBytes() const { return kind != Text && kind != Variant; }

  bool IsNull(size_t r) const {
    if (kind == Text) return spans[r].Len < 0;
    if (kind == Variant) return !vars[r].isValid();
    return !nulls.empty() && nulls[r];
  }

  // ---- texts ----
  static const QChar* EmptyChars() {
    static const char16_t empty[1] = {0};
    return reinterpret_cast<const QChar*>(empty);
  }
  QStringView TextView(const Span& s) const {
    if (s.Len <= 0) return QStringView(EmptyChars(), 0);
    return QStringView(chars.data() + s.Start, s.Len);
  }
  QString TextAt(const Span& s) const {
    if (s.Start == NullString) return QString();
    // A non-null pointer: an empty cell stays an empty, not a null, QString.
    if (s.Len <= 0) return QString(EmptyChars(), 0);
    if (utf8) return DecodedText(s);
    return QString(reinterpret_cast<const QChar*>(chars.data() + s.Start), s.Len);
  }
  // The text of a non-empty cell of a utf8 column (kept out of the reads of
  // UTF-16 texts).
  Q_NEVER_INLINE QString DecodedText(const Span& s) const {
    QString text(s.Len, Qt::Uninitialized);
    text.truncate(VelRecordsetUtf8::Decode(bytes.data() + s.Start, s.Len, reinterpret_cast<char16_t*>(text.data())));
    return text;
  }
  // The text of a non-Null cell in place, or (utf8) decoded into scratch,
  // whose room is reused from cell to cell.
  QStringView TextViewOf(const Span& s, QString& scratch) const {
    if (!utf8 || s.Len <= 0) return TextView(s);
    scratch.resize(s.Len);
    const qsizetype n = VelRecordsetUtf8::Decode(bytes.data() + s.Start, s.Len, reinterpret_cast<char16_t*>(scratch.data()));
    return QStringView(scratch.constData(), n);
  }
  bool TextEquals(const Span& s, const QString& text) const {
    if (s.Len < 0 || (s.Start == NullString) != text.isNull() || s.Len != text.size()) return false;
    return s.Len == 0 || std::memcmp(chars.data() + s.Start, text.utf16(), size_t(s.Len) * sizeof(char16_t)) == 0;
  }
  bool Fits(qsizetype units) const { return units <= std::numeric_limits<qint32>::max() && chars.size() + size_t(units) <= MaxChars; }
  // Adds a text's units at the end of chars; false (nothing added) when the
  // buffer cannot name them.
  bool AppendChars(QStringView text, Span& span) {
    if (!Fits(text.size())) return false;
    span = Span{quint32(chars.size()), qint32(text.size())};
    chars.Append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    return true;
  }
  // Texts of a column that differ mostly differ at the end (numbers, codes):
  // the last unit first, then the rest, inline for the short ones.
  static bool SameUnits(const char16_t* a, const char16_t* b, qint32 n) {
    if (a[n - 1] != b[n - 1]) return false;
    if (n > 16) return std::memcmp(a, b, size_t(n) * sizeof(char16_t)) == 0;
    for (qint32 k = 0; k < n - 1; ++k)
      if (a[k] != b[k]) return false;
    return true;
  }
  // The units of the cell above when it holds a text of n units, else null.
  Q_ALWAYS_INLINE const char16_t* AboveText(qsizetype n) const {
    if (n <= 0 || spans.empty()) return nullptr;
    const Span& above = spans.back();
    if (above.Len != n || above.Start == NullString) return nullptr;
    return chars.data() + above.Start;
  }
  // Whether the n units hold exactly the n bytes, all of them ASCII.
  static bool SameAscii(const char16_t* units, const uchar* bytes, qsizetype n) {
    if (units[n - 1] != bytes[n - 1]) return false;
    for (qsizetype k = 0; k < n; ++k)
      if (units[k] != bytes[k] || bytes[k] >= 0x80) return false;
    return true;
  }
  // The cell above once more (its span shared).
  Q_ALWAYS_INLINE void RepeatAbove() { spans.push_back(spans.back()); }
  Q_ALWAYS_INLINE void PushText(QStringView text) {
    if (utf8) Widen();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    if (const char16_t* above = AboveText(text.size()); above && SameUnits(above, units, qint32(text.size()))) {
      RepeatAbove();
      return;
    }
    Span s;
    if (AppendChars(text, s)) {
      spans.push_back(s);
    } else {
      Demote();
      vars.push_back(QVariant(text.toString()));
    }
  }
  Q_ALWAYS_INLINE void PushUtf8(const char* p, qsizetype n) {
    if (utf8) {
      PushBytes(p, n);
      return;
    }
    const uchar* bytes = reinterpret_cast<const uchar*>(p);
    // An ASCII text equal to the one above: compared before anything is written.
    if (const char16_t* above = AboveText(n); above && SameAscii(above, bytes, n)) {
      RepeatAbove();
      return;
    }
    if (!Fits(n)) {  // UTF-8 never takes fewer bytes than UTF-16 units
      Demote();
      vars.push_back(QVariant(QString::fromUtf8(p, n)));
      return;
    }
    const size_t start = chars.size();
    chars.ResizeUninitialized(start + size_t(n));
    char16_t* out = chars.data() + start;
    const qsizetype ascii = VelRecordsetUtf8::WidenAscii(p, n, out);
    if (ascii == n) {  // ASCII: compared with the text above already
      spans.push_back(Span{quint32(start), qint32(n)});
      return;
    }
    const qsizetype units = VelRecordsetUtf8::DecodeRest(p, n, ascii, out);
    chars.ResizeUninitialized(start + size_t(units));
    // A text beyond ASCII equal to the one above shares its span.
    const Span s{quint32(start), qint32(units)};
    if (const char16_t* above = AboveText(s.Len); above && SameUnits(above, chars.data() + s.Start, s.Len)) {
      chars.ResizeUninitialized(start);
      RepeatAbove();
      return;
    }
    spans.push_back(s);
  }
  // UTF-8 bytes kept as they are (utf8 columns); a text equal to the one
  // above shares its span. A column whose last ProbeAfter texts all differed
  // from the ones above them (codes, names) compares only at every
  // ProbeEvery-th row, until one is found equal.
  Q_ALWAYS_INLINE void PushBytes(const char* p, qsizetype n) {
    const size_t row = spans.size();
    if (row >= nextProbe && n > 0 && row > 0) {
      const Span& above = spans.back();
      if (above.Len == n && above.Start != NullString && SameBytes(bytes.data() + above.Start, p, size_t(n))) {
        unshared = 0;
        RepeatAbove();
        return;
      }
      if (++unshared >= ProbeAfter) nextProbe = row + ProbeEvery;
    }
    const size_t start = bytes.size();
    if (Q_UNLIKELY(n > std::numeric_limits<qint32>::max() || start + size_t(n) > MaxChars)) {
      Demote();
      vars.push_back(QVariant(QString::fromUtf8(p, n)));
      return;
    }
    // The span first: the byte stores below may alias anything, so whatever
    // the compiler holds in registers is reloaded after them.
    spans.push_back(Span{quint32(start), qint32(n)});
    bytes.ResizeUninitialized(start + size_t(n));
    CopySmall(bytes.data() + start, p, size_t(n));
  }
  static constexpr quint32 ProbeAfter = 64;
  static constexpr size_t ProbeEvery = 16;
  // A memcmp of n > 0 bytes; texts of a column that differ mostly differ
  // at the end (numbers, codes), which is compared first.
  static Q_ALWAYS_INLINE bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8 && n <= 16) {
      return Word64(a + n - 8) == Word64(b + n - 8) && Word64(a) == Word64(b);
    } else if (n > 16 && n <= 24) {
      return Word64(a + n - 8) == Word64(b + n - 8) && Word64(a) == Word64(b) && Word64(a + 8) == Word64(b + 8);
    } else if (n >= 4 && n < 8) {
      quint32 x, y, u, v;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      std::memcpy(&u, a + n - 4, 4);
      std::memcpy(&v, b + n - 4, 4);
      return x == y && u == v;
    }
    return a[n - 1] == b[n - 1] && std::memcmp(a, b, n) == 0;
  }
  static Q_ALWAYS_INLINE quint64 Word64(const char* p) {
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
  }
  // A memcpy of the few bytes a cell usually holds, without a call.
  static Q_ALWAYS_INLINE void CopySmall(char* to, const char* from, size_t n) {
    if (n >= 8 && n <= 16) {
      quint64 a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n > 16 && n <= 32) {
      char a[16], b[16];
      std::memcpy(a, from, 16);
      std::memcpy(b, from + n - 16, 16);
      std::memcpy(to, a, 16);
      std::memcpy(to + n - 16, b, 16);
    } else if (n >= 4 && n < 8) {
      quint32 a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else if (n < 4) {
      for (size_t k = 0; k < n; ++k) to[k] = from[k];
    } else {
      std::memcpy(to, from, n);
    }
  }
  // Turns an empty text column into one that keeps UTF-8 bytes (for a
  // database read).
  void KeepUtf8() {
    if (kind == Text && spans.empty()) {
      utf8 = true;
      unshared = 0;
      nextProbe = 0;
      chars.clear();
      bytes.clear();
      garbage = 0;
    }
  }
  // A UTF-16 copy of a text column (shared spans stay shared).
  static Column Widened(const Column& other) {
    Column c(TVelFieldType::ftWideString);
    c.spans = other.spans;
    c.chars.reserve(other.bytes.size() + 64);
    Span oldPrev{NullString, -1}, newPrev{NullString, -1};
    for (Span& s : c.spans) {
      if (s.Len <= 0) continue;
      if (s.Start == oldPrev.Start && s.Len == oldPrev.Len) {
        s = newPrev;
        continue;
      }
      oldPrev = s;
      const size_t start = c.chars.size();
      c.chars.ResizeUninitialized(start + size_t(s.Len));
      const qsizetype units = VelRecordsetUtf8::Decode(other.bytes.data() + s.Start, s.Len, c.chars.data() + start);
      c.chars.ResizeUninitialized(start + size_t(units));
      s = Span{quint32(start), qint32(units)};
      newPrev = s;
    }
    return c;
  }
  // Turns a utf8 column into UTF-16 (before a text given as UTF-16 goes in).
  void Widen() {
    Column wide = Widened(*this);
    std::swap(*this, wide);
  }
  void ReplaceText(size_t r, const QString& text) {
    if (utf8) Widen();
    if (TextEquals(spans[r], text)) return;  // an edit that leaves the text alone costs nothing
    Span s{NullString, 0};
    if (!text.isNull() && !AppendChars(text, s)) {
      Demote();
      vars[r] = QVariant(text);
      return;
    }
    garbage += std::max<qint64>(spans[r].Len, 0);
    spans[r] = s;
    MaybeCompact();
  }
  void MaybeCompact() {
    if (garbage > 4096 && garbage * 2 > qint64(utf8 ? bytes.size() : chars.size())) Compact();
  }
  // A copy holding only the live texts of another text column (shared spans
  // stay shared), with room for edits to come.
  static Column LiveTextCopy(const Column& other) {
    Column c(TVelFieldType::ftWideString);
    c.utf8 = other.utf8;
    c.spans = other.spans;
    if (other.utf8)
      CopyLive(c.spans, other.bytes, c.bytes, other.garbage);
    else
      CopyLive(c.spans, other.chars, c.chars, other.garbage);
    return c;
  }

  // Copies the live texts into a fresh buffer, keeping shared spans shared.
  void Compact() {
    if (utf8) {
      TVelPodArray<char> fresh;
      CopyLive(spans, bytes, fresh, garbage);
      bytes.swap(fresh);
    } else {
      TVelPodArray<char16_t> fresh;
      CopyLive(spans, chars, fresh, garbage);
      chars.swap(fresh);
    }
    garbage = 0;
  }

  // Copies the texts the spans name from one buffer into an empty one (with
  // room for edits to come) and points the spans there.
  template <typename T>
  static void CopyLive(TVelPodArray<Span>& spans, const TVelPodArray<T>& from, TVelPodArray<T>& to, qint64 garbage) {
    const size_t live = size_t(std::max<qint64>(qint64(from.size()) - garbage, 0));
    to.reserve(live + live / 4 + 64);
    Span oldPrev{NullString, -1}, newPrev{NullString, -1};
    for (Span& s : spans) {
      if (s.Len <= 0) continue;
      if (s.Start == oldPrev.Start && s.Len == oldPrev.Len) {
        s = newPrev;
        continue;
      }
      oldPrev = s;
      const quint32 start = quint32(to.size());
      to.Append(from.data() + s.Start, size_t(s.Len));
      s.Start = start;
      newPrev = s;
    }
  }

  // ---- any kind ----
  QVariant Get(size_t r) const {
    switch (kind) {
      case Text: {
        const Span& s = spans[r];
        return s.Len < 0 ? QVariant() : QVariant(TextAt(s));
      }
      case Variant: return vars[r];
      default: break;
    }
    if (!nulls.empty() && nulls[r]) return QVariant();
    switch (kind) {
      case Int32: return QVariant(int(i32[r]));
      case Int64: return QVariant(qlonglong(i64[r]));
      case Real: return QVariant(reals[r]);
      case Bool: return QVariant(bools[r] != 0);
      case Date: return QVariant(dates[r]);
      case Time: return QVariant(times[r]);
      case DateTime: return QVariant(stamps[r]);
      case Blob: return QVariant(blobs[r]);
      default: return QVariant();
    }
  }

  // Turns the column into one QVariant per cell.
  void Demote() {
    std::vector<QVariant> all;
    const size_t n = Size();
    all.reserve(n);
    for (size_t r = 0; r < n; ++r) all.push_back(Get(r));
    Column empty(TVelFieldType::ftUnknown);
    std::swap(*this, empty);
    kind = Variant;
    vars = std::move(all);
  }

  Q_ALWAYS_INLINE void PushNull() {
    switch (kind) {
      case Text: spans.push_back(Span{0, -1}); return;
      case Variant: vars.push_back(QVariant()); return;
      default: break;
    }
    if (nulls.empty()) nulls.assign(Size(), 0);
    nulls.push_back(1);
    Visit(*this, [](auto& v) { v.emplace_back(); });
  }

  // Marks a typed cell as holding a value (after it was written).
  void PushNotNull() {
    if (!nulls.empty()) nulls.push_back(0);
  }

  // A reader's cells: stored straight when the column holds that kind of
  // value, otherwise as Push takes a variant.
  Q_ALWAYS_INLINE void PushInteger(qint64 value) {
    if (kind == Int64) {
      i64.push_back(value);
      PushNotNull();
    } else if (kind == Int32 && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
      i32.push_back(qint32(value));
      PushNotNull();
    } else {
      Push(QVariant(qlonglong(value)));
    }
  }
  Q_ALWAYS_INLINE void PushFloat(double value) {
    if (kind == Real) {
      reals.push_back(value);
      PushNotNull();
    } else {
      Push(QVariant(value));
    }
  }
  Q_ALWAYS_INLINE void PushDate(QDate value) {
    if (kind == Date) {
      dates.push_back(value);
      PushNotNull();
    } else {
      Push(QVariant(value));
    }
  }
  Q_ALWAYS_INLINE void PushTextCell(QStringView text) {
    if (kind == Text)
      PushText(text);
    else
      Push(QVariant(text.toString()));
  }
  Q_ALWAYS_INLINE void PushUtf8Cell(const char* utf8, qsizetype size) {
    if (kind == Text)
      PushUtf8(utf8, size);
    else
      Push(QVariant(QString::fromUtf8(utf8, size)));
  }

  void Push(const QVariant& v) {
    if (kind == Variant) { vars.push_back(v); return; }
    if (!v.isValid()) { PushNull(); return; }
    if (v.metaType().id() != MetaType()) {
      Demote();
      vars.push_back(v);
      return;
    }
    const void* p = v.constData();
    switch (kind) {
      case Text: {
        const QString& s = *static_cast<const QString*>(p);
        if (s.isNull()) spans.push_back(Span{NullString, 0});
        else PushText(s);
        return;
      }
      case Int32: i32.push_back(*static_cast<const int*>(p)); break;
      case Int64: i64.push_back(*static_cast<const qlonglong*>(p)); break;
      case Real: reals.push_back(*static_cast<const double*>(p)); break;
      case Bool: bools.push_back(*static_cast<const bool*>(p) ? 1 : 0); break;
      case Date: dates.push_back(*static_cast<const QDate*>(p)); break;
      case Time: times.push_back(*static_cast<const QTime*>(p)); break;
      case DateTime: stamps.push_back(*static_cast<const QDateTime*>(p)); break;
      case Blob: blobs.push_back(*static_cast<const QByteArray*>(p)); break;
      case Variant: break;
    }
    PushNotNull();
  }

  void Set(size_t r, const QVariant& v) {
    if (kind == Variant) { vars[r] = v; return; }
    if (!v.isValid()) {
      if (kind == Text) {
        garbage += std::max<qint64>(spans[r].Len, 0);
        spans[r] = Span{0, -1};
        MaybeCompact();
        return;
      }
      if (nulls.empty()) nulls.assign(Size(), 0);
      nulls[r] = 1;
      Visit(*this, [r](auto& cells) { cells[r] = {}; });
      return;
    }
    if (v.metaType().id() != MetaType()) {
      Demote();
      vars[r] = v;
      return;
    }
    const void* p = v.constData();
    switch (kind) {
      case Text: ReplaceText(r, *static_cast<const QString*>(p)); return;
      case Int32: i32[r] = *static_cast<const int*>(p); break;
      case Int64: i64[r] = *static_cast<const qlonglong*>(p); break;
      case Real: reals[r] = *static_cast<const double*>(p); break;
      case Bool: bools[r] = *static_cast<const bool*>(p) ? 1 : 0; break;
      case Date: dates[r] = *static_cast<const QDate*>(p); break;
      case Time: times[r] = *static_cast<const QTime*>(p); break;
      case DateTime: stamps[r] = *static_cast<const QDateTime*>(p); break;
      case Blob: blobs[r] = *static_cast<const QByteArray*>(p); break;
      case Variant: break;
    }
    if (!nulls.empty()) nulls[r] = 0;
  }

  void Erase(size_t r) {
    if (kind == Text) garbage += std::max<qint64>(spans[r].Len, 0);
    Visit(*this, [r](auto& cells) { cells.erase(cells.begin() + qptrdiff(r)); });
    if (!nulls.empty()) nulls.erase(nulls.begin() + qptrdiff(r));
    if (kind == Text) MaybeCompact();
  }

  // Erases every row marked in drop (one flag per row) in one pass.
  void EraseRows(const std::vector<char>& drop) {
    const auto keep = [&drop](auto& cells) {
      size_t kept = 0;
      for (size_t r = 0; r < cells.size(); ++r)
        if (!drop[r]) {
          if (kept != r) cells[kept] = std::move(cells[r]);
          ++kept;
        }
      cells.resize(kept);
    };
    if (kind == Text)
      for (size_t r = 0; r < spans.size(); ++r)
        if (drop[r]) garbage += std::max<qint64>(spans[r].Len, 0);
    Visit(*this, keep);
    if (!nulls.empty()) keep(nulls);
    if (kind == Text) MaybeCompact();
  }

  void Truncate(size_t n) {
    Visit(*this, [n](auto& cells) {
      if (cells.size() > n) cells.resize(n);
    });
    if (nulls.size() > n) nulls.resize(n);
  }

  void Reserve(size_t n) {
    Visit(*this, [n](auto& cells) { cells.reserve(n); });
  }

  void Clear() {
    Column empty(TVelFieldType::ftUnknown);
    empty.kind = kind;
    std::swap(*this, empty);
  }
};
