/*
 * Gathers free helper functions for GB18030 conversion, delimited text, versions, dates and
 * amounts, SQL clauses, connection strings, machine information, named packages and a keyed text
 * scrambler. Scrambling runs from text through the code page to bytes, then rotates and permutes
 * bits; unscrambling takes the same steps backwards, so both share one permutation table and one
 * shift rule. The code page converters are kept per thread and reset for each text. The date,
 * amount, package and scrambler functions report bad input by exceptions, while several of the
 * simpler lookups answer an empty or zero value.
 */
#include "core/utl_public.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "base/VelVariant.h"
#include "core/VelZlib.h"

#include <QDate>
#include <QDir>
#include <QDomElement>
#include <QHostAddress>
#include <QHostInfo>
#include <QIODevice>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace utl_public_cpp {

// ASCII takes one byte in this encoding and a Chinese character two or four, so byte counts differ
// from QString lengths.
const char* const AnsiCodec = "GB18030";

// Indexed by TVelLogLevel from llCommon to llDebug: the order here must follow that enum, since
// LogKindFromName and LogKindToName convert by position.
const QString LogLevelNames[] = {QStringLiteral("日志"), QStringLiteral("提示"), QStringLiteral("警告"),
                                 QStringLiteral("异常"), QStringLiteral("调试")};

const QString CapitalDigits[] = {QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"),
                                 QStringLiteral("叁"), QStringLiteral("肆"), QStringLiteral("伍"),
                                 QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"),
                                 QStringLiteral("玖")};

// Units of the 14 digit positions of an amount in cents, from the highest.
const QString MoneyUnits[14] = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("亿"),
                                QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("万"),
                                QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QStringLiteral("圆"),
                                QStringLiteral("角"), QStringLiteral("分")};
// Indexes into MoneyUnits. A zero digit at one of these places needs its own treatment in
// AmountToChineseText.
constexpr int PosYi = 3, PosWan = 7, PosYuan = 11, PosJiao = 12, PosFen = 13;

// The two bit permutations of the scrambler: new bit i is old bit P[i].
// Key 0 selects the first, every other key the second. Fixed forever: stored
// scripts depend on them.
constexpr int ScramblePermutations[2][8] = {{3, 1, 5, 7, 2, 0, 4, 6}, {5, 2, 6, 1, 3, 0, 7, 4}};

// The header of a packed stream is 10 UTF-16 units, or 20 bytes: two decimal digits for the name's
// length, then 8 units of the name.
constexpr int NamedHeaderUnits = 10;
constexpr int NamedHeaderBytes = NamedHeaderUnits * 2;
constexpr int NamedTextUnits = NamedHeaderUnits - 2;

const char* const LocalPasswordKey = "Database/LocalPassword";
const char* const LocalPasswordEnv = "VELMOR_LOCAL_DB_PASSWORD";
// The value local account suites were created with; a setting may replace it.
const char* const LocalPasswordShipped = "Marlindex$$$";

// Trims each condition, strips a keyword it already carries and skips blanks: "a=1", "" and "where
// b=2" with WHERE give " WHERE a=1 AND b=2". The leading blank lets the result be appended
// directly to a statement, and no usable condition gives an empty text instead of a bare keyword.
QString MergeSqlClause(const QStringList& Conditions, const QString& Keyword) {
  QStringList parts;
  for (const QString& c : Conditions) {
    QString s = c.trimmed();
    // Drop a leading keyword only when it stands as a word ("WHERE a=1",
    // "where(a=1)"), not as the start of a column name ("whereabouts=1").
    if (s.size() > Keyword.size() && s.startsWith(Keyword, Qt::CaseInsensitive)) {
      const QChar next = s.at(Keyword.size());
      if (!next.isLetterOrNumber() && next != QLatin1Char('_')) s = s.mid(Keyword.size()).trimmed();
    }
    if (!s.isEmpty()) parts << s;
  }
  if (parts.isEmpty()) return QString();
  return QLatin1Char(' ') + Keyword.toUpper() + QLatin1Char(' ') + parts.join(QStringLiteral(" AND "));
}

bool IsVariableNameChar(QChar c) {
  const ushort u = c.unicode();
  // Every code unit from 128 up counts as part of a name, so Chinese names pass; a point, a blank
  // or "$" ends one.
  return u >= 128 || c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('@') ||
         c == QLatin1Char('_') || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

void AddDistinctName(QStringList& List, const QString& Name) {
  // The comparison ignores case and the first spelling stays, so the list keeps the order in which
  // names were first met.
  if (!List.contains(Name, Qt::CaseInsensitive)) List << Name;
}

int ReadVersionNumber(const QString& s) {
  bool ok = false;
  // The whole text must be a number: "12" gives 12, while "12b" and an empty text give 0.
  const int v = s.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Rounds to the nearest integer, halves to the even one.
long double RoundCentsHalfEven(long double x) {
  const long double f = std::floor(x);
  const long double diff = x - f;
  if (diff > 0.5L) return f + 1;
  if (diff < 0.5L) return f;
  // Exactly half way: 2.5 has the even floor 2 and stays there, 3.5 has the odd floor 3 and goes
  // up to 4.
  return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

QString HardwareAddressDigits(const QNetworkInterface& ni) {
  QString mac = ni.hardwareAddress();
  mac.remove(QLatin1Char(':'));
  mac.remove(QLatin1Char('-'));
  // Only six-byte addresses, 12 hex digits, are accepted; adapters with no address or another
  // length give an empty text, which MacAddressList skips.
  if (mac.size() != 12 || mac == QStringLiteral("000000000000")) return QString();
  return mac.toUpper();
}

QStringList MacAddressList() {
  QStringList out;
  for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
    if (ni.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    const QString mac = HardwareAddressDigits(ni);
    // Adapters that share one hardware address appear once, at the place of the first.
    if (!mac.isEmpty()) AddDistinctName(out, mac);
  }
  return out;
}

// The scrambler works on the bits of a byte string, most significant bit of
// the first byte first. Rotates the n bytes at In left by s places into Out
// (n bytes, not In): bit j becomes bit j + s of before (around the end).
void RotateBitsLeft(const uchar* In, size_t n, size_t s, uchar* Out) {
  // Without this exit the modulo below would divide by zero.
  if (n == 0) return;
  // Unscrambling passes a full turn when the key's shift is 0; the modulo reduces that to no
  // rotation.
  s %= n * 8;
  const size_t q = s / 8;
  const unsigned r = unsigned(s % 8);
  size_t a = q;  // the byte bit j comes from
  for (size_t k = 0; k < n; ++k) {
    const size_t b = a + 1 == n ? 0 : a + 1;
    // Each output byte joins the low bits of one input byte with the high bits of the next,
    // wrapping at the end. With n = 2 and s = 11, q is 1 and r is 3, so Out[0] is In[1] << 3
    // joined with In[0] >> 5.
    Out[k] = r == 0 ? In[a] : uchar((In[a] << r) | (In[b] >> (8 - r)));
    a = b;
  }
}

QByteArray RotateBitsLeft(const QByteArray& bytes, size_t s) {
  const size_t n = size_t(bytes.size());
  if (n == 0) return bytes;
  QByteArray out(qsizetype(n), Qt::Uninitialized);
  RotateBitsLeft(reinterpret_cast<const uchar*>(bytes.constData()), n, s, reinterpret_cast<uchar*>(out.data()));
  return out;
}

const int* ScramblePermutation(int Key) { return ScramblePermutations[Key == 0 ? 0 : 1]; }

// A non-negative remainder, whatever the sign of the key.
size_t ScrambleShift(int Key, size_t bits) {
  // The arithmetic must be signed, because a negative key gives a negative remainder: key -3 with
  // 16 bits gives -3, then 13, and 13 places left equal 3 places right. bits must not be 0, so the
  // callers return early for empty text.
  const long long m = static_cast<long long>(bits);
  return size_t(((static_cast<long long>(Key) % m) + m) % m);
}

}  // namespace utl_public_cpp

using namespace utl_public_cpp;

// ---- the ANSI code page --------------------------------------------------

// Opening the code page is most of a short conversion's cost: each thread
// keeps one encoder and one decoder, each started afresh for every text.
QByteArray AnsiEncode(const QString& S) {
  thread_local QStringEncoder encoder(AnsiCodec);
  encoder.resetState();
  return encoder.encode(S);
}

namespace utl_public_cpp {
// Hands out the calling thread's own decoder, so no lock is needed. Code that decodes must reset
// it first, or an incomplete character at the end of the previous text could affect the next.
QStringDecoder& AnsiDecoder() {
  thread_local QStringDecoder decoder(AnsiCodec);
  return decoder;
}
}  // namespace utl_public_cpp

QString AnsiDecode(const QByteArray& Bytes) {
  QStringDecoder& decoder = AnsiDecoder();
  decoder.resetState();
  return decoder.decode(Bytes);
}

// An upper bound on the characters AnsiDecodeInto may write for this many bytes; it depends on the
// count alone, not on the content.
qsizetype AnsiDecodeSpace(qsizetype Bytes) { return AnsiDecoder().requiredSpace(Bytes); }

// Writes without checking room: Out must have at least AnsiDecodeSpace characters available. The
// result points just behind the last character written, which gives the caller the real length.
QChar* AnsiDecodeInto(QChar* Out, QByteArrayView Bytes) {
  QStringDecoder& decoder = AnsiDecoder();
  decoder.resetState();
  return decoder.appendToBuffer(Out, Bytes);
}

// Encodes the whole text to measure it: "中a" has two characters but three bytes.
int AnsiByteLength(const QString& S) { return int(AnsiEncode(S).size()); }

// ---- texts and lists -------------------------------------------------------

bool SplitText(const QString& S, QChar Separator, QStringList& List) {
  // List is appended to, not cleared. An empty text adds nothing, where QString::split would give
  // one empty field.
  if (S.isEmpty()) return true;
  // "a; b;" adds "a" and "b". Only one final separator is dropped, so "a;;" adds "a" and an empty
  // entry.
  QStringList parts = S.split(Separator);
  if (S.endsWith(Separator)) parts.removeLast();  // the final separator is implied
  for (const QString& p : parts) List << p.trimmed();
  return true;
}

QString JoinStrings(const QStringList& List, const QString& Separator) { return List.join(Separator); }

// Unlike SplitText, this neither trims fields nor drops the one behind a final separator: "a;b;"
// has three fields, matching GetDelimitedFieldCount. An index out of range gives an empty text,
// the same as an empty field.
QString GetDelimitedField(const QString& S, QChar Separator, int Index) {
  if (S.isEmpty() || Index < 0) return QString();
  const QStringList parts = S.split(Separator);
  return Index < parts.size() ? parts[Index] : QString();
}

int GetDelimitedFieldCount(const QString& S, QChar Separator) {
  return S.isEmpty() ? 0 : int(S.count(Separator)) + 1;
}

// Without an underscore lastIndexOf gives -1, so mid starts at 0 and the whole text comes back.
QString GetTextAfterLastUnderscore(const QString& S) { return S.mid(S.lastIndexOf(QLatin1Char('_')) + 1); }

QString VelSafeFileName(const QString& Name) {
  static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
  QString safe = Name;
  // Each refused character becomes one underscore, so the length is kept, and different names can
  // become equal: "a:b" and "a?b" both give "a_b".
  safe.replace(refused, QStringLiteral("_"));
  return safe;
}

QString VelRequireFileName(const QString& Name) {
  const QString safe = VelSafeFileName(Name);
  // "." and ".." hold no refused character but stand for directories, so a name made up of only
  // points and blanks is rejected as well.
  if (safe.trimmed().isEmpty() || QString(safe).remove(QLatin1Char('.')).trimmed().isEmpty())
    throw EVelError(QStringLiteral("文件名“%1”无效。").arg(Name));
  return safe;
}

QString ExtractNameAfterBackslash(const QString& S) { return S.mid(S.lastIndexOf(QLatin1Char('\\')) + 1); }

// Counts the parts between backslashes after dropping one at each end: "\a\b\" becomes "a\b" and
// has depth 2, while a lone "\" has depth 0.
int GetPathDepth(const QString& S) {
  QString t = S.trimmed();
  if (t.startsWith(QLatin1Char('\\'))) t.remove(0, 1);
  if (t.endsWith(QLatin1Char('\\'))) t.chop(1);
  return t.isEmpty() ? 0 : int(t.count(QLatin1Char('\\'))) + 1;
}

bool StartsWithText(const QString& Prefix, const QString& S) {
  // An empty prefix answers false here, whereas QString::startsWith would answer true.
  return !Prefix.isEmpty() && !S.isEmpty() && S.startsWith(Prefix, Qt::CaseInsensitive);
}

bool EndsWithText(const QString& Suffix, const QString& S) {
  return !Suffix.isEmpty() && !S.isEmpty() && S.endsWith(Suffix, Qt::CaseInsensitive);
}

bool VelIsVariableNameChar(QChar c) { return utl_public_cpp::IsVariableNameChar(c); }

// Scans once, collecting the characters behind a "$" until one that cannot belong to a name. The
// names are added without the "$", and those List already holds are not repeated.
void ExtractVariableNames(const QString& Text, QStringList& List) {
  bool inName = false;
  QString name;
  for (const QChar c : Text) {
    if (!inName) {
      if (c == QLatin1Char('$')) {
        inName = true;
        name.clear();
      }
      continue;
    }
    if (IsVariableNameChar(c)) {
      name += c;
      continue;
    }
    if (!name.isEmpty()) AddDistinctName(List, name);
    name.clear();
    // The character that ends a name may itself start the next one, so "$a$b" gives both a and b,
    // and "$$x" gives x.
    inName = c == QLatin1Char('$');
  }
  // A name that runs to the end of the text has no ending character to trigger the add in the
  // loop.
  if (inName && !name.isEmpty()) AddDistinctName(List, name);
}

QString GetXmlAttributeDef(const QDomElement& Node, const QString& Name, const QString& Default) {
  // An attribute that is present but empty gives the empty text; the default stands in only for a
  // missing attribute or a null node.
  return !Node.isNull() && Node.hasAttribute(Name) ? Node.attribute(Name) : Default;
}

// Compares up to three parts as numbers, not as text: "1.10.2" against "1.9.7" is decided by 10 >
// 9 and gives 1. Equal versions give 0, an older A gives -1.
int CompareVersions(const QString& A, const QString& B) {
  const auto parts = [](const QString& s) {
    std::array<int, 3> p{0, 0, 0};
    const qsizetype d1 = s.indexOf(QLatin1Char('.'));
    if (d1 < 0) {
      p[0] = ReadVersionNumber(s);
      return p;
    }
    p[0] = ReadVersionNumber(s.left(d1));
    const qsizetype d2 = s.indexOf(QLatin1Char('.'), d1 + 1);
    if (d2 < 0) return p;  // without a second point the other parts stay 0
    p[1] = ReadVersionNumber(s.mid(d1 + 1, d2 - d1 - 1));
    p[2] = ReadVersionNumber(s.mid(d2 + 1));
    return p;
  };
  const auto a = parts(A), b = parts(B);
  for (int i = 0; i < 3; ++i)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// Collects the runs of digits and takes them as year, month and day, whatever stands between them:
// "2024年3月5日" gives "2024-03-05". An empty text stays empty, and anything else that is no valid
// date throws.
QString NormalizeDateText(const QString& S) {
  if (S.isEmpty()) return QString();
  QStringList numbers;
  QString run;
  for (const QChar c : S) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      run += c;
    } else if (!run.isEmpty()) {
      numbers << run;
      run.clear();
    }
  }
  if (!run.isEmpty()) numbers << run;
  QDate date;
  // Exactly three runs are required, so "20240305" (one run) and a date followed by a time are
  // refused. The length limits also keep toInt from overflowing.
  if (numbers.size() == 3 && numbers[0].size() <= 4 && numbers[1].size() <= 2 && numbers[2].size() <= 2) {
    int year = numbers[0].toInt();
    // Two-digit years as the short date format reads them.
    if (numbers[0].size() <= 2) year += year < 50 ? 2000 : 1900;
    // A two-digit 49 has become 2049 by now and 50 has become 1950. An impossible day such as
    // 2023-2-30 makes the QDate invalid and is caught by the test below.
    date = QDate(year, numbers[1].toInt(), numbers[2].toInt());
  }
  if (!date.isValid()) throw EVelConvertError(QStringLiteral("无法识别的日期格式： ") + S);
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString AmountToChineseText(double Value) {
  // NaN compares false with any limit and needs the isfinite test; converting it to an integer
  // later would be undefined.
  if (!std::isfinite(Value) || std::fabs(Value) >= 1e12)
    throw EVelConvertError(QStringLiteral("金额 %1 超出可以大写的范围（不足一万亿）。").arg(VelFloatToStr(Value)));
  QString prefix;
  long double amount = Value;
  if (amount < 0) {
    prefix = QStringLiteral("负");
    amount = -amount;
  }
  // Working in whole cents makes every later step exact: 0.125 is 12.5 cents and becomes 12, 0.375
  // is 37.5 and becomes 38.
  const long long cents = static_cast<long long>(RoundCentsHalfEven(amount * 100.0L));
  // Returned without the prefix, so a tiny negative amount does not read as a negative zero.
  if (cents == 0) return QStringLiteral("零圆整");  // also for amounts below half a cent
  const QString digits = QString::number(cents);
  // Aligns the digits to the right of the 14 places. For 1050.00 there are six digits, 105000, so
  // first is 8 and the leading 1 gets 仟; the loop then gives 壹仟零伍拾圆, and 整 follows.
  const int first = 14 - int(digits.size());
  QString text;
  for (int pos = first; pos < 14; ++pos) {
    const int d = digits[pos - first].digitValue();
    if (d != 0) {
      text += CapitalDigits[d] + MoneyUnits[pos];
    } else if (pos == PosJiao || pos == PosFen) {
      // nothing
    } else if (pos == PosWan) {
      // A zero in this place still closes its group with 万, unless the whole group is empty: for
      // 100000000 the text ends in 亿 here and no 万 may follow.
      if (!text.endsWith(QStringLiteral("亿"))) text += MoneyUnits[pos];
    } else if (pos == PosYi || pos == PosYuan) {
      text += MoneyUnits[pos];
    } else if (pos + 1 < 14 && digits[pos + 1 - first].digitValue() != 0) {
      // A zero is written only when the next digit is not zero, so a run of zeros gives a single
      // 零: 1005 reads 壹仟零伍圆整.
      text += CapitalDigits[0];
    }
  }
  text = prefix + text;
  // Only an amount without 角 and 分 still ends in 圆 and takes the closing word.
  if (text.endsWith(QStringLiteral("圆"))) text += QStringLiteral("整");
  return text;
}

// ---- conversions -------------------------------------------------------------

bool VarIsNullOrEmpty(const QVariant& V) { return VarIsEmptyOrNull(V); }

double VarToFloatDef(const QVariant& V) {
  // Null, empty and unreadable values all give 0, so a caller cannot tell them from a real zero.
  if (VarIsEmptyOrNull(V)) return 0;
  bool ok = false;
  double d = 0;
  if (V.metaType().id() == QMetaType::QString)
    d = V.toString().trimmed().toDouble(&ok);  // always "." as the decimal point
  else
    d = V.toDouble(&ok);
  return ok ? d : 0;
}

QString VarToStr(const QVariant& V) {
  if (VarIsEmptyOrNull(V)) return QString();
  // Numbers, dates and booleans get fixed formats here because QVariant's own text differs, for
  // example "true" instead of "True". Fractions of a second are dropped.
  switch (V.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return VelFloatToStr(V.toDouble());
    case QMetaType::QDate: return V.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return V.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime: return V.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool: return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return V.toString();
  }
}

// ---- SQL clauses and connection strings ----------------------------------------

QString MergeWhereClause(const QStringList& Conditions) { return MergeSqlClause(Conditions, QStringLiteral("WHERE")); }

QString MergeHavingClause(const QStringList& Conditions) { return MergeSqlClause(Conditions, QStringLiteral("HAVING")); }

// Cuts from the key, matched in any case, through the next semicolon and puts one semicolon in its
// place: "Server=x;Initial Catalog=db;User=y" becomes "Server=x;;User=y".
QString RemoveInitialCatalog(const QString& ConnectionString) {
  const qsizetype at = ConnectionString.indexOf(QLatin1String("initial catalog"), 0, Qt::CaseInsensitive);
  if (at < 0) return ConnectionString;
  const qsizetype semi = ConnectionString.indexOf(QLatin1Char(';'), at);
  return ConnectionString.left(at) + QLatin1Char(';') + (semi < 0 ? QString() : ConnectionString.mid(semi + 1));
}

QString GetLocalDatabasePassword() {
  const QByteArray env = qgetenv(LocalPasswordEnv);
  if (!env.isEmpty()) return QString::fromUtf8(env);
  QSettings settings(QStringLiteral("Velmor"), QStringLiteral("Velmor"));
  return settings.value(QLatin1String(LocalPasswordKey), QString::fromLatin1(LocalPasswordShipped)).toString();
}

QVariant ExpandConnectionString(const QVariant& Paramstr) {
  TVelParameters params;
  params.AddParamstr(Paramstr);
  const QString serverPath = params.GetValue(QStringLiteral("运行信息.服务目录")).toString();
  const QString productCode = params.GetValue(QStringLiteral("产品信息.产品代码")).toString();
  const int n = params.Count();
  // The names are collected before the loop starts to write, so the loop does not depend on
  // positions while values change.
  const QStringList names = [&] {
    QStringList l;
    for (int i = 0; i < n; ++i) l << params.GetName(i);
    return l;
  }();
  QString password;
  bool passwordRead = false;
  for (const QString& name : names) {
    QString text = VarToStr(params.GetValue(name));
    // The order matters: a server path that itself contains "[productcode]" is completed by the
    // next replacement.
    text.replace(QLatin1String("[serverpath]"), serverPath);
    text.replace(QLatin1String("[productcode]"), productCode);
    if (text.contains(QLatin1String("[password]"))) {
      if (!passwordRead) {
        password = GetLocalDatabasePassword();
        passwordRead = true;
      }
      text.replace(QLatin1String("[password]"), password);
    }
    // Every value is written back as text, including those without a placeholder, so numbers and
    // dates take VarToStr's format.
    params.SetValue(name, text);
  }
  return params.Str();
}

// ---- system information and processes -------------------------------------------

QString GetLocalHostName() { return QHostInfo::localHostName(); }

QString GetLocalIPAddresses() {
  QStringList v4, v6;
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.isLoopback()) continue;
    if (a.protocol() == QAbstractSocket::IPv4Protocol)
      v4 << a.toString();
    else
      v6 << a.toString();
  }
  // IPv4 addresses come first, whatever order the system lists them in.
  return (v4 + v6).join(QLatin1Char(';'));
}

QString GetLocalComputerName() { return QSysInfo::machineHostName(); }

QString GetWindowsProductName() { return QSysInfo::prettyProductName(); }

QString GetMacAddressFromUuid() {
  // The first usable adapter in the system's order decides; the result is empty when there is
  // none.
  const QStringList macs = MacAddressList();
  return macs.isEmpty() ? QString() : macs.first();
}

QString GetMacAddresses() { return MacAddressList().join(QLatin1Char(';')); }

void WriteInstallPath(const QString& ProductCode, const QString& ProductVersion, const QString& InstallPath) {
  Q_UNUSED(ProductVersion);
  QSettings settings(QStringLiteral("Velmor"), QStringLiteral("Velmor"));
  settings.setValue(ProductCode + QStringLiteral("/InstallPath"), InstallPath);
  settings.sync();
}

QString ReadInstallPath(const QString& ProductCode) {
  QSettings settings(QStringLiteral("Velmor"), QStringLiteral("Velmor"));
  return settings.value(ProductCode + QStringLiteral("/InstallPath")).toString();
}

// ---- user interface ----------------------------------------------------------------

int ShowMessageBox(const QString& Text, TVelMsgIcon Icon, int Buttons) {
  return VelDialogs::MessageBox(Text, QStringLiteral("信息"), Icon, Buttons);
}

int LogKindFromName(const QString& Name) {
  for (int i = 0; i < 5; ++i)
    if (LogLevelNames[i].compare(Name, Qt::CaseInsensitive) == 0) return i;
  // One past the last level marks an unknown name, and LogKindToName turns values out of range
  // into an empty text.
  return 5;
}

QString LogKindToName(TVelLogLevel Level) {
  return Level >= llCommon && Level <= llDebug ? LogLevelNames[Level] : QString();
}

// ---- byte arrays, recordsets and compression -------------------------------------------

QByteArray StreamToByteArray(QIODevice& Stream) {
  // Reading starts at the beginning wherever the stream stood, and leaves it at the end.
  Stream.seek(0);
  return Stream.readAll();
}

void ByteArrayToStream(const QByteArray& Bytes, QIODevice& Stream) {
  Stream.write(Bytes);
  // Rewinds so that the next reader starts at the beginning instead of behind the bytes just
  // written.
  Stream.seek(0);
}

QByteArray RecordsetToStream(const TVelRecordset& Recordset) { return Recordset.SaveToBytes(); }

TVelRecordsetPtr RecordsetFromStream(const QByteArray& Stream) { return TVelRecordset::LoadFromBytes(Stream); }

void CompressStream(QByteArray& Stream) { Stream = VelDeflate(Stream); }

void DecompressStream(QByteArray& Stream) { Stream = VelInflate(Stream); }

// Puts the 20-byte name header in front of Source. Names up to 99 characters are accepted, but the
// header has room for only 8: "Invoice2024" is stored as "11Invoice2" and unpacks as "Invoice2".
QByteArray PackNamedStream(const QByteArray& Source, const QString& Name) {
  if (Name.size() >= 100)
    throw EVelConvertError(QStringLiteral("名称“%1”太长：打包的名称不能超过 99 个字符。").arg(Name.left(20)));
  QString header = QStringLiteral("%1").arg(Name.size(), 2, 10, QLatin1Char('0')) + Name;
  // Cuts or pads with zero units to exactly 10, because the content is found by this fixed offset.
  header = header.left(NamedHeaderUnits).leftJustified(NamedHeaderUnits, QChar(0));
  QByteArray out;
  out.reserve(NamedHeaderBytes + Source.size());
  for (const QChar c : header) {
    // Low byte first on every machine, matching the way UnpackNamedStream joins the bytes.
    out.append(char(c.unicode() & 0xFF));
    out.append(char(c.unicode() >> 8));
  }
  out.append(Source);
  return out;
}

void UnpackNamedStream(const QByteArray& Bytes, QString& Name, QByteArray& Content) {
  if (Bytes.size() < NamedHeaderBytes)
    throw EVelStreamError(QStringLiteral("数据不完整：缺少 %1 字节的名称头。").arg(NamedHeaderBytes));
  QString header;
  // The bytes are read as unsigned, since a negative char would spread its sign over the upper
  // half of the unit.
  for (int i = 0; i < NamedHeaderUnits; ++i)
    header += QChar(ushort(static_cast<unsigned char>(Bytes[2 * i]) | (static_cast<unsigned char>(Bytes[2 * i + 1]) << 8)));
  bool ok = false;
  int length = header.left(2).toInt(&ok);
  // An unreadable length costs only the name; the content is still delivered.
  if (!ok) length = 0;
  // The stored length may exceed the 8 units kept, so it is capped; it also excludes the zero
  // padding of shorter names.
  Name = length <= 0 ? QString() : header.mid(2, qMin(length, NamedTextUnits));
  // Appends to Content without clearing it, so a caller who wants only this package passes an
  // empty array, as UnpackNamedBytes does.
  Content.append(Bytes.constData() + NamedHeaderBytes, Bytes.size() - NamedHeaderBytes);
}

QByteArray UnpackNamedBytes(const QByteArray& Bytes, QString& Name) {
  QByteArray content;
  UnpackNamedStream(Bytes, Name, content);
  return content;
}

// ---- the text scrambler -------------------------------------------------------------------

QString ScrambleText(const QString& Text, int Key) {
  if (Text.isEmpty()) return QString();
  const QByteArray plain = AnsiEncode(Text);
  // Rotation comes first and the permutation of the first byte second; UnscrambleInto relies on
  // that order. "A" with key 1 is 0x41, turns to 0x82, is permuted to 0x24 and is written as "24".
  QByteArray bytes = RotateBitsLeft(plain, ScrambleShift(Key, size_t(plain.size()) * 8));
  // The first byte's bits are put in the key's order: bit i takes bit p[i].
  const int* p = ScramblePermutation(Key);
  const uchar head = uchar(bytes[0]);
  uchar first = 0;
  for (int i = 0; i < 8; ++i)
    if (head & (0x80 >> p[i])) first |= uchar(0x80 >> i);
  bytes[0] = char(first);
  QString out(bytes.size() * 2, Qt::Uninitialized);
  QChar* o = out.data();
  for (const char c : bytes) {
    // Values from 10 up are added to 'A' directly, so they are written as "K" to "P" and not as
    // usual hex letters: 0xAF gives "KP".
    const int hi = uchar(c) >> 4, lo = uchar(c) & 0xF;
    *o++ = QChar(hi < 10 ? '0' + hi : 'A' + hi);
    *o++ = QChar(lo < 10 ? '0' + lo : 'A' + lo);
  }
  return out;
}

namespace utl_public_cpp {

// The value of a character ScrambleText writes: "0"-"9" and "K"-"P" (10-15);
// -1 for any other.
constexpr std::array<signed char, 128> ScrambleDigits = [] {
  std::array<signed char, 128> t{};
  // With -1 as the default, the tables filled in below define the only accepted characters;
  // lower-case letters are refused.
  for (signed char& v : t) v = -1;
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = static_cast<signed char>(c - '0');
  for (int c = 'K'; c <= 'P'; ++c) t[size_t(c)] = static_cast<signed char>(c - 'A');
  return t;
}();

// UnscrambleBytes of the n characters at Text into the n / 2 bytes at Out.
template <class TChar>
void UnscrambleInto(const TChar* Text, qsizetype n, int Key, uchar* Out) {
  if (n % 2 != 0) throw EVelConvertError(QStringLiteral("无法还原的文本：长度不是偶数。"));
  // An empty text has no first byte to permute, and a bit count of 0 would divide by zero in
  // ScrambleShift.
  if (n == 0) return;
  // The bytes as written, before their bits go back in place; a line of a
  // script fits on the stack.
  QVarLengthArray<uchar, 1024> bytes(n / 2);
  uchar* out = bytes.data();
  // The table covers only 128 codes, so the range test must come before the lookup.
  const auto digit = [](char16_t c) { return c < 128 ? int(ScrambleDigits[c]) : -1; };
  for (qsizetype k = 0; k < n; k += 2) {
    const char16_t a = char16_t(Text[k]), b = char16_t(Text[k + 1]);
    const int hi = digit(a), lo = digit(b);
    // -1 has its sign bit set, so the combined value is negative as soon as either digit is
    // invalid.
    if ((hi | lo) < 0)
      throw EVelConvertError(QStringLiteral("无法还原的文本：含有字符“%1”。").arg(QChar(hi < 0 ? a : b)));
    out[k / 2] = uchar((hi << 4) | lo);
  }
  // The first byte's bits back in their places: bit p[i] takes bit i.
  const int* p = ScramblePermutation(Key);
  const uchar head = out[0];
  uchar first = 0;
  for (int i = 0; i < 8; ++i)
    if (head & (0x80 >> i)) first |= uchar(0x80 >> p[i]);
  out[0] = first;
  // A left turn by the remaining bits completes the circle: with 24 bits and a shift of 5, turning
  // by 19 restores the start. The separate buffer matters here, because RotateBitsLeft must not
  // write over its input.
  const size_t bits = size_t(bytes.size()) * 8;
  RotateBitsLeft(out, size_t(bytes.size()), bits - ScrambleShift(Key, bits), Out);
}

}  // namespace utl_public_cpp

QByteArray UnscrambleBytes(QStringView Text, int Key) {
  // An odd length is rounded down here, but UnscrambleInto throws before it writes anything.
  QByteArray bytes(Text.size() / 2, Qt::Uninitialized);
  UnscrambleInto(Text.utf16(), Text.size(), Key, reinterpret_cast<uchar*>(bytes.data()));
  return bytes;
}

// Out needs room for half as many bytes as Text has characters. All digits are checked before the
// first write, so Out is unchanged when this throws.
void UnscrambleBytesInto(QLatin1StringView Text, int Key, char* Out) {
  UnscrambleInto(reinterpret_cast<const uchar*>(Text.data()), Text.size(), Key, reinterpret_cast<uchar*>(Out));
}

// The key must select the same shift and permutation as when scrambling; nothing in the text
// records it, so another key can give different text without an error.
QString UnscrambleText(const QString& Text, int Key) {
  if (Text.isEmpty()) return QString();
  return AnsiDecode(UnscrambleBytes(Text, Key));
}
