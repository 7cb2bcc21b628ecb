#include "dorvane/modules/hr/VelPunchJudge.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelAttendanceRules.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

#include <QCryptographicHash>
#include <QDate>
#include <QTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

// A schedule as read: its texts by their numbers in TScheduleTexts (a
// month of schedules is a quarter of a million rows: kept small).
struct TVelPunchJudge::TSchedule {
  qint64 Rid = 0;
  int Code = -1;      // the code's number as written (its rank orders the rows)
  int Employee = -1;  // the employee's number in this run
  int Name = 0, Day = 0, Shift = 0;
  int Kept = -1;  // the start's and end's own texts, when either is not the plain text of its moment
  TVelJudgedSchedule Judged;
};

namespace VelPunchJudgeImpl {

QString JudgeText(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kIdsPerStatement = 500;
constexpr int kResultsPerInsert = 200;

// A schedule's key as numbers: employee and shift by their texts with
// capitals ignored, the day by its text (TDayNumbers).
struct TJudgeKey {
  int Employee = -1;
  int Shift = -1;
  qint64 Day = 0;
  bool operator==(const TJudgeKey& o) const { return Employee == o.Employee && Shift == o.Shift && Day == o.Day; }
};

size_t qHash(const TJudgeKey& k, size_t seed = 0) { return qHashMulti(seed, k.Employee, k.Shift, k.Day); }

QString DayOffset(const QString& day, int offset) {
  return QDate::fromString(day, Qt::ISODate).addDays(offset).toString(Qt::ISODate);
}

// Writes the number as n digits (with leading zeros) at p.
void PutDigits(QChar* p, qint64 value, int n) {
  for (int i = n - 1; i >= 0; --i, value /= 10) p[i] = QChar(char16_t(u'0' + value % 10));
}

// A value per number (of a text), worked out by Make the first time only.
template <class TValue, class TMake>
TValue OncePer(std::vector<std::optional<TValue>>& Memo, int n, TMake Make) {
  if (size_t(n) >= Memo.size()) Memo.resize(size_t(n) + 1);
  std::optional<TValue>& v = Memo[size_t(n)];
  if (!v) v = Make();
  return *v;
}

// The moment of a punch second as "yyyy-MM-dd hh:mm:ss" written at p (room
// for 19); answers its length, 0 for none. Moments written one after the
// other mostly share their day: its text is kept from the call before.
int PutMoment(QChar* p, qint64 seconds) {
  if (seconds < 0) return 0;
  thread_local qint64 lastDay = -1;
  thread_local QChar dayText[10];
  const qint64 julian = seconds / 86400;
  if (julian != lastDay) {
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(julian).getDate(&year, &month, &day);
    if (year < 1 || year > 9999) return 0;
    PutDigits(dayText, year, 4);
    dayText[4] = QLatin1Char('-');
    dayText[7] = QLatin1Char('-');
    PutDigits(dayText + 5, month, 2);
    PutDigits(dayText + 8, day, 2);
    lastDay = julian;
  }
  const int s = int(seconds % 86400);
  std::copy(dayText, dayText + 10, p);
  p[10] = QLatin1Char(' ');
  PutDigits(p + 11, s / 3600, 2);
  p[13] = QLatin1Char(':');
  PutDigits(p + 14, s / 60 % 60, 2);
  p[16] = QLatin1Char(':');
  PutDigits(p + 17, s % 60, 2);
  return 19;
}

// The same as a text; empty for none.
QString MomentText(qint64 seconds) {
  QChar room[19];
  const int n = PutMoment(room, seconds);
  return n > 0 ? QString(room, n) : QString();
}

// A schedule's stored moment text: null when it is exactly the plain text
// of its moment (most are), else a copy of it.
QString KeptMomentText(QByteArrayView text, qint64 seconds) {
  QChar room[19];
  const int n = PutMoment(room, seconds);
  bool plain = n > 0 && text.size() == n;
  for (int i = 0; plain && i < n; ++i) plain = char16_t(uchar(text[i])) == room[i].unicode();
  if (plain) return QString();
  const QString kept = QString::fromUtf8(text);
  return kept.isNull() ? QString(QLatin1String("")) : kept;
}

// The stored moment text kept by KeptMomentText.
QString StoredMomentText(const QString& kept, qint64 seconds) { return kept.isNull() ? MomentText(seconds) : kept; }

int Grace(TVelCallContext& c) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                {JudgeText("人事管理"), JudgeText("迟到早退宽限分钟")});
  if (rs->IsEmpty()) return 0;
  rs->First();
  return std::max(0, rs->AsString(0).trimmed().toInt());
}

// What a schedule's punches say, as its result row holds it.
struct TVerdict {
  qint64 Taken[4] = {-1, -1, -1, -1};  // on, off, rest out, rest in; -1 for none
  std::array<int, 4> Minutes{};      // scheduled, worked, late, early
  QString Result;
};

struct TPunch {
  qint64 Rid = 0;
  qint64 Moment = 0;
  int Employee = -1;
  int Shift = 0, Result = 0;  // the marks' numbers (TTextNumbers)
  bool Enabled = true;
};

// PostgreSQL takes the ids of a mark as one array value: one statement
// (parsed and planned once) for many rows.
constexpr int kIdsPerArray = 100000;

// Sets the marks of the punches, one statement per value pair and block of ids.
int WriteMarks(TVelCallContext& c, const QMap<QPair<QString, QString>, QList<qint64>>& marks) {
  int written = 0;
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    // In the order of the table's rows: neighbouring rows share pages.
    QList<qint64> ids = it.value();
    std::sort(ids.begin(), ids.end());
    if (c.IsPostgreSQL()) {
      for (qsizetype at = 0; at < ids.size(); at += kIdsPerArray) {
        const qsizetype end = std::min<qsizetype>(ids.size(), at + kIdsPerArray);
        QByteArray array;  // "{1,2,3}": numbers only, nothing of the caller's text
        array.reserve((end - at) * 8 + 2);
        array += '{';
        for (qsizetype i = at; i < end; ++i) {
          if (i > at) array += ',';
          array += QByteArray::number(ids[i]);
        }
        array += '}';
        written += c.Exec(QStringLiteral("UPDATE atm_checkin SET sShiftName = ?, sResult = ? WHERE rid = ANY(CAST(? AS bigint[]))"),
                          {it.key().first, it.key().second, QString::fromLatin1(array)});
      }
      continue;
    }
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerStatement) {
      const qsizetype n = std::min<qsizetype>(ids.size(), at + kIdsPerStatement) - at;
      QString places;
      places.reserve(n * 2);
      QVariantList params{it.key().first, it.key().second};
      params.reserve(n + 2);
      for (qsizetype i = 0; i < n; ++i) {
        if (i > 0) places += QLatin1Char(',');
        places += QLatin1Char('?');
        params << ids[at + i];
      }
      written += c.Exec(QStringLiteral("UPDATE atm_checkin SET sShiftName = ?, sResult = ? WHERE rid IN (%1)").arg(places), params);
    }
  }
  return written;
}

// Rows are read as the engine hands them out (QueryEachNative): cells are
// UTF-8 bytes, decoded only where a text is needed, into buffers whose
// room is reused from row to row.

// The text of UTF-8 bytes in Buffer.
const QString& Utf8Into(QByteArrayView bytes, QString& Buffer) {
  Buffer.resize(bytes.size());  // a UTF-16 unit takes one byte at least
  QChar* p = Buffer.data();
  qsizetype i = 0;
  for (; i < bytes.size() && uchar(bytes[i]) < 0x80; ++i) p[i] = QLatin1Char(bytes[i]);
  if (i < bytes.size()) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* end = decoder.appendToBuffer(p + i, bytes.sliced(i));
    Buffer.truncate(end - p);
  }
  return Buffer;
}

bool SameBytes(QByteArrayView a, QByteArrayView b) {
  return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

void KeepBytes(QByteArray& Into, QByteArrayView bytes) {
  Into.resize(bytes.size());
  if (!bytes.isEmpty()) std::memcpy(Into.data(), bytes.data(), size_t(bytes.size()));
}

// Whether UTF-8 bytes hold the expected text (Scratch: room for decoding).
bool SameUtf8(QByteArrayView bytes, QStringView expected, QString& Scratch) {
  if (bytes.size() < expected.size()) return false;
  if (bytes.size() == expected.size()) {
    qsizetype i = 0;
    for (; i < bytes.size() && uchar(bytes[i]) < 0x80; ++i)
      if (char16_t(bytes[i]) != expected[i].unicode()) return false;
    if (i == bytes.size()) return true;
  }
  return QStringView(Utf8Into(bytes, Scratch)) == expected;
}

// A cell's integer: as stored, else read from its text; 0 for Null or a
// text that is no number.
qint64 CellInteger(const TVelRowCells& row, int field) {
  qint64 v = 0;
  if (row.Integer(field, v)) return v;
  if (row.IsNull(field)) return 0;
  const QByteArray text = row.Text(field).toByteArray();
  bool ok = false;
  v = text.trimmed().toLongLong(&ok);
  if (ok) return v;
  const double d = text.trimmed().toDouble(&ok);
  return ok ? qint64(d) : 0;
}

// Whether a cell's text, spaces around it ignored, is Wanted; the cell
// before's bytes and answer kept (the same few texts repeat).
class TTextTest {
public:
  explicit TTextTest(QString Wanted) : FWanted(std::move(Wanted)) {}
  bool Of(const TVelRowCells& row, int field) {
    const QByteArrayView bytes = row.Text(field);
    if (FHasLast && SameBytes(bytes, FLast)) return FLastAnswer;
    FLastAnswer = QStringView(Utf8Into(bytes, FBuffer)).trimmed() == FWanted;
    KeepBytes(FLast, bytes);
    FHasLast = true;
    return FLastAnswer;
  }

private:
  QString FWanted, FBuffer;
  QByteArray FLast;
  bool FHasLast = false, FLastAnswer = false;
};

// Texts numbered, one copy of each (the few marks punches carry, the
// names, days and shifts of schedules): 0 is the null text, 1 the empty one.
class TTextNumbers {
public:
  int Of(const QString& text) {
    if (text.isEmpty()) return text.isNull() ? 0 : 1;
    if (FLast > 1 && text == FTexts[size_t(FLast)]) return FLast;
    auto it = FNumbers.constFind(text);
    if (it == FNumbers.cend()) {
      FTexts.push_back(QString(text.constData(), text.size()));
      it = FNumbers.insert(FTexts.back(), int(FTexts.size()) - 1);
    }
    FLast = it.value();
    return FLast;
  }
  // The number of a cell's text; a Keep of 0 or more keeps only that many
  // characters. The cell before's bytes and number are kept.
  int OfCell(const TVelRowCells& row, int field, QString& Buffer, qsizetype Keep = -1) {
    if (row.IsNull(field)) return 0;
    const QByteArrayView bytes = row.Text(field);
    if (bytes.isEmpty()) return 1;
    if (FLastCellNumber >= 0 && SameBytes(bytes, FLastCell)) return FLastCellNumber;
    Utf8Into(bytes, Buffer);
    if (Keep >= 0 && Buffer.size() > Keep) Buffer.truncate(Keep);
    FLastCellNumber = Buffer.isEmpty() ? 1 : Of(Buffer);
    KeepBytes(FLastCell, bytes);
    return FLastCellNumber;
  }
  const QString& Text(int n) const { return FTexts[size_t(n)]; }
  static bool IsEmpty(int n) { return n <= 1; }

private:
  std::vector<QString> FTexts{QString(), QString(QLatin1String(""))};
  QHash<QString, int> FNumbers;
  int FLast = 0;
  QByteArray FLastCell;
  int FLastCellNumber = -1;
};

// Days numbered by their texts: "yyyy-MM-dd" with every digit in place by
// its Julian day, any other text by a number of its own below zero, so
// two days have the same number exactly when their texts are equal.
class TDayNumbers {
public:
  qint64 Of(QStringView day) {
    if (FHasLast && day == FLast) return FLastNumber;
    qint64 n = 0;
    if (const std::optional<qint64> julian = PlainJulianDay(day)) {
      n = *julian;
    } else {
      const QString text = day.toString();
      auto it = FOthers.constFind(text);
      if (it == FOthers.cend()) it = FOthers.insert(text, -1 - qint64(FOthers.size()));
      n = it.value();
    }
    FLast.resize(day.size());
    std::copy(day.begin(), day.end(), FLast.begin());
    FLastNumber = n;
    FHasLast = true;
    return n;
  }

  // The number of a cell's day (its first ten characters); the cell
  // before's bytes and number kept.
  qint64 OfCell(const TVelRowCells& row, int field, QString& Buffer) {
    const QByteArrayView bytes = row.Text(field);
    if (FHasLastCell && SameBytes(bytes, FLastCell)) return FLastCellNumber;
    const QStringView day = Utf8Into(bytes, Buffer);
    FLastCellNumber = Of(day.first(std::min<qsizetype>(day.size(), 10)));
    KeepBytes(FLastCell, bytes);
    FHasLastCell = true;
    return FLastCellNumber;
  }

  // The Julian day of "yyyy-MM-dd" with every digit in place; nullopt for
  // any other text and for a day the calendar does not have. Of UTF-16
  // (QStringView) or of bytes (QByteArrayView, ASCII).
  template <class TView>
  static std::optional<qint64> PlainJulianDay(TView day) {
    if (day.size() != 10 || Unit(day[4]) != u'-' || Unit(day[7]) != u'-') return std::nullopt;
    const int y = Digits(day, 0, 4), m = Digits(day, 5, 2), d = Digits(day, 8, 2);
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d)) return std::nullopt;
    return QDate(y, m, d).toJulianDay();
  }

  // The number of the n digits from at, or -1 when one is not an ASCII digit.
  template <class TView>
  static int Digits(TView text, qsizetype at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
      const char16_t c = Unit(text[at + i]);
      if (c < u'0' || c > u'9') return -1;
      v = v * 10 + (c - u'0');
    }
    return v;
  }
  static char16_t Unit(QChar c) { return c.unicode(); }
  static char16_t Unit(char c) { return char16_t(uchar(c)); }

private:
  QByteArray FLastCell;
  qint64 FLastCellNumber = 0;
  bool FHasLastCell = false;
  QHash<QString, qint64> FOthers;
  QString FLast;
  qint64 FLastNumber = 0;
  bool FHasLast = false;
};

// The punch second of a punch's date ("yyyy-MM-dd", more after it is
// ignored) and time ("hh:mm:ss"): as VelPunchSeconds reads the date's first
// ten characters, a space and the time, with the plain shape read by hand
// and its day kept from the row before.
class TPunchMoments {
public:
  std::optional<qint64> Of(QStringView date, QStringView time) {
    if (const std::optional<qint64> plain = Plain(date, time)) return plain;
    const qsizetype n = std::min<qsizetype>(date.size(), 10);
    FText.resize(n + 1 + time.size());
    std::copy(date.begin(), date.begin() + n, FText.begin());
    FText[n] = QLatin1Char(' ');
    std::copy(time.begin(), time.end(), FText.begin() + n + 1);
    return VelPunchSeconds(FText);
  }

  // The same for UTF-8 cells.
  std::optional<qint64> Of(QByteArrayView date, QByteArrayView time) {
    if (const std::optional<qint64> plain = Plain(date, time)) return plain;
    return Of(QStringView(QString::fromUtf8(date)), QStringView(QString::fromUtf8(time)));
  }

  // The same for a "yyyy-MM-dd hh:mm:ss" text, as VelPunchSeconds reads it.
  std::optional<qint64> Of(QByteArrayView moment) {
    if (moment.size() == 19 && moment[10] == ' ') return Of(moment.first(10), moment.sliced(11));
    return VelPunchSeconds(QString::fromUtf8(moment));
  }

private:
  // The plain shape read by hand (bytes of it ASCII), else nullopt.
  template <class TView>
  std::optional<qint64> Plain(TView date, TView time) {
    if (date.size() < 10 || time.size() != 8 || TDayNumbers::Unit(time[2]) != u':' || TDayNumbers::Unit(time[5]) != u':') return std::nullopt;
    const TView day = date.first(10);
    const int h = TDayNumbers::Digits(time, 0, 2), mi = TDayNumbers::Digits(time, 3, 2), s = TDayNumbers::Digits(time, 6, 2);
    if (h < 0 || mi < 0 || s < 0 || !QTime::isValid(h, mi, s)) return std::nullopt;
    bool same = FDayValid;
    for (int i = 0; same && i < 10; ++i) same = TDayNumbers::Unit(day[i]) == FDay[i];
    if (!same) {
      const std::optional<qint64> julian = TDayNumbers::PlainJulianDay(day);
      FDayValid = julian.has_value();
      if (!FDayValid) return std::nullopt;
      for (int i = 0; i < 10; ++i) FDay[i] = TDayNumbers::Unit(day[i]);
      FJulian = *julian;
    }
    return FJulian * 86400 + h * 3600 + mi * 60 + s;
  }

  char16_t FDay[10] = {};
  qint64 FJulian = 0;
  bool FDayValid = false;
  QString FText;
};

// New result rows: on SQLite kResultsPerInsert to an INSERT, on PostgreSQL
// kResultsPerCopy to a COPY (the server takes the rows as one stream).
class TResultInserts {
public:
  explicit TResultInserts(TVelCallContext& c) : FC(c), FCopy(c.IsPostgreSQL()) {}
  void Add(const QVariantList& Row) {
    if (FCopy) {
      if (!FRowSet) {
        FRowSet = TVelRecordset::Create();
        for (int i = 0; i < Row.size(); ++i)
          FRowSet->AddField(Columns()[i], Row[i].metaType().id() == QMetaType::QString ? TVelFieldType::ftWideString : TVelFieldType::ftInteger);
      }
      // A text goes in as the INSERT binds it: a null text as an empty one.
      QVariantList values = Row;
      for (QVariant& v : values)
        if (v.metaType().id() == QMetaType::QString && v.toString().isNull()) v = QString(QLatin1String(""));
      FRowSet->AppendRecord(values);
      if (++FRows == kResultsPerCopy) Flush();
      return;
    }
    FParams += Row;
    if (++FRows == kResultsPerInsert) Flush();
  }
  void Flush() {
    if (FRows == 0) return;
    if (FCopy) {
      const std::unique_ptr<TVelBulkInsert> load = FC.Db().OpenBulkInsert(QStringLiteral("atm_result"), Columns());
      load->Add(*FRowSet);
      load->Finish();
      FRowSet.reset();
      FRows = 0;
      return;
    }
    QString rows;
    for (int i = 0; i < FRows; ++i) rows += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    FC.Exec(QStringLiteral("INSERT INTO atm_result (%1) VALUES ").arg(Columns().join(QStringLiteral(", "))) + rows, FParams);
    FParams.clear();
    FRows = 0;
  }

private:
  static constexpr int kResultsPerCopy = 20000;
  static const QStringList& Columns() {
    static const QStringList columns{QStringLiteral("sEmpName"),      QStringLiteral("tBegTime"),     QStringLiteral("tEndTime"),
                                     QStringLiteral("tOnTime"),       QStringLiteral("tOffTime"),     QStringLiteral("tRestOutTime"),
                                     QStringLiteral("tRestInTime"),   QStringLiteral("nScheduledMinute"), QStringLiteral("nWorkedMinute"),
                                     QStringLiteral("nLateMinute"),   QStringLiteral("nEarlyMinute"), QStringLiteral("sResult"),
                                     QStringLiteral("sEmpCode"),      QStringLiteral("dTrxDate"),     QStringLiteral("sShiftName")};
    return columns;
  }
  TVelCallContext& FC;
  const bool FCopy;
  QVariantList FParams;
  TVelRecordsetPtr FRowSet;
  int FRows = 0;
};

// Texts numbered (employee codes, shift names), capitals ignored. Texts
// are looked up as written first (most are written one way), folded only
// when new.
class TFoldedNumbers {
public:
  // The text's number, a new one when Add and the text is unknown, else -1.
  int Of(const QString& text, bool Add) {
    const auto written = FWritten.constFind(text);
    if (written != FWritten.cend()) return written.value();
    const QString folded = text.toCaseFolded();
    auto it = FNumbers.constFind(folded);
    int n = -1;
    if (it != FNumbers.cend()) n = it.value();
    else if (Add) n = int(FNumbers.size()), FNumbers.insert(folded, n);
    if (n >= 0) FWritten.insert(QString(text.constData(), text.size()), n);
    return n;
  }
  int Count() const { return int(FNumbers.size()); }

  // The number of a cell's text (Of without adding), read into Buffer; the
  // cell before's text and number are kept, as rows of one text mostly
  // follow each other.
  int OfCell(const TVelRowCells& row, int field, QString& Buffer) {
    const QByteArrayView bytes = row.Text(field);
    if (FHasLastCell && SameBytes(bytes, FLastCell)) return FLastCellNumber;
    FLastCellNumber = Of(Utf8Into(bytes, Buffer), false);
    KeepBytes(FLastCell, bytes);
    FHasLastCell = true;
    return FLastCellNumber;
  }

private:
  QByteArray FLastCell;
  int FLastCellNumber = -1;
  bool FHasLastCell = false;
  QHash<QString, int> FNumbers;  // folded text → number
  QHash<QString, int> FWritten;  // text as written → number
};

// The punch stamp (sys_stamp "punch"; the attendance tables' triggers move
// it on every write to a punch, schedule, shift or result) and the record
// of each judgement known to stand: a row "punch:<value>:<digest>" holding
// how many schedules it judged, its digest made of the keys asked for, the
// stamp's value and the grace (bump the rules' edition in Name when the
// judging rules change). While the stamp stands at that value,
// nothing the judgement was made of has changed, and judging the same keys
// again would write nothing and answer the same count.
class TPunchStamp {
public:
  explicit TPunchStamp(TVelCallContext& c) : FC(c), FPg(c.IsPostgreSQL()) {
    // A stamp row made again starts anew: no record of before may match it.
    if (FC.Exec(QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES ('punch', 0) ON CONFLICT (sName) DO NOTHING")) > 0)
      FC.Exec(QStringLiteral("DELETE FROM sys_stamp WHERE sName LIKE 'punch:%'"));
    // On PostgreSQL the row is held until the call ends: every writer of
    // those tables takes it first (its trigger moves it), so nothing read
    // from here on changes before the record is written.
    FValue = Value(FPg);
    FTriggers = TriggersStand();
  }

  // The count recorded for these keys and grace at the stamp as it stands.
  std::optional<int> Recorded(const QByteArray& Keys, int Grace) {
    if (!FTriggers) return std::nullopt;
    TVelRecordsetPtr rs = FC.Query(QStringLiteral("SELECT iValue FROM sys_stamp WHERE sName = ?"), {Name(Keys, FValue, Grace)});
    if (rs->IsEmpty()) return std::nullopt;
    rs->First();
    return int(rs->AsInteger(0));
  }

  // Records a judgement that stands as the tables now are (in place of the one before).
  void Record(const QByteArray& Keys, int Grace, int Count) {
    if (!FTriggers) return;
    qint64 value = Value(false);
    // On SQLite the triggers move an odd value only: the record's value
    // is odd, and the next write makes it even.
    if (!FPg && value % 2 == 0)
      FC.Exec(QStringLiteral("UPDATE sys_stamp SET iValue = ? WHERE sName = 'punch'"), {++value});
    // Records of another value can never match again; those of this one
    // stay (a run in blocks records each block).
    FC.Exec(QStringLiteral("DELETE FROM sys_stamp WHERE sName LIKE 'punch:%' AND sName NOT LIKE ?"), {Prefix(value) + QLatin1Char('%')});
    const QString name = Name(Keys, value, Grace);
    FC.Exec(QStringLiteral("DELETE FROM sys_stamp WHERE sName = ?"), {name});
    FC.Exec(QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES (?, ?)"), {name, Count});
  }

  // The digest of the keys as the judge reads them, in their order.
  class TKeys {
  public:
    TKeys() : FHash(QCryptographicHash::Sha256) {}
    void Add(QStringView Code, QStringView Day, QStringView Shift) {
      for (QStringView part : {Code, Day, Shift}) {
        const qint64 n = part.size();
        FHash.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
        FHash.addData(QByteArrayView(reinterpret_cast<const char*>(part.data()), part.size() * qsizetype(sizeof(QChar))));
      }
    }
    QByteArray Result() const { return FHash.result(); }

  private:
    QCryptographicHash FHash;
  };

private:
  qint64 Value(bool Hold) {
    TVelRecordsetPtr rs = FC.Query(QStringLiteral("SELECT iValue FROM sys_stamp WHERE sName = 'punch'") +
                                   (Hold ? QStringLiteral(" FOR UPDATE") : QString()));
    if (rs->IsEmpty()) return -1;
    rs->First();
    return rs->AsInteger(0);
  }

  // Whether every trigger that moves the stamp is there (and on
  // PostgreSQL enabled) on its table.
  bool TriggersStand() {
    const TVelSuiteEngine engine = FPg ? TVelSuiteEngine::sePostgreSQL : TVelSuiteEngine::seSQLite;
    TVelRecordsetPtr rs = FC.Query(
        FPg ? QStringLiteral("SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                             "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND NOT t.tgisinternal "
                             "AND t.tgenabled IN ('O', 'A') AND t.tgname LIKE '%_punch'")
            : QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' AND name LIKE '%_punch_%'"));
    QSet<QString> found;
    for (rs->First(); !rs->Eof(); rs->Next()) {
      const QString name = rs->AsString(0).toLower(), table = rs->AsString(1).toLower();
      if (name.startsWith(table + QStringLiteral("_punch"))) found.insert(name);
    }
    for (const QString& name : VelPunchStampTriggers(engine))
      if (!found.contains(name)) return false;
    return true;
  }

  static QString Name(const QByteArray& Keys, qint64 Value, int Grace) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The rules' edition: a program that judges otherwise judges anew.
    h.addData(QByteArrayView("punch judge 1"));
    h.addData(Keys);
    const qint64 parts[2] = {Value, Grace};
    h.addData(QByteArrayView(reinterpret_cast<const char*>(parts), sizeof parts));
    return Prefix(Value) + QString::fromLatin1(h.result().first(18).toHex());
  }
  static QString Prefix(qint64 Value) { return QStringLiteral("punch:%1:").arg(Value); }

  TVelCallContext& FC;
  const bool FPg;
  qint64 FValue = -1;
  bool FTriggers = false;
};

}  // namespace VelPunchJudgeImpl

using namespace VelPunchJudgeImpl;

struct TVelPunchJudge::TScheduleTexts {
  std::vector<QString> Codes;
  TTextNumbers Names, Days, Shifts;
  std::vector<std::pair<QString, QString>> Kept;  // start and end texts (null: the moment's plain text)
  const QString& Code(const TSchedule& s) const { return Codes[size_t(s.Code)]; }
  QString BegText(const TSchedule& s) const { return s.Kept < 0 ? QString() : Kept[size_t(s.Kept)].first; }
  QString EndText(const TSchedule& s) const { return s.Kept < 0 ? QString() : Kept[size_t(s.Kept)].second; }
};

struct TVelPunchJudge::TWanted {
  TFoldedNumbers Employees, Shifts;
  TDayNumbers Days;
  QSet<TJudgeKey> Keys;
};

int TVelPunchJudge::JudgeKeys(const QList<TVelScheduleKey>& Keys) {
  FWrites = 0;
  if (Keys.isEmpty()) return 0;
  QString begin, end;
  QString checked;  // the last day found readable
  bool anyChecked = false;
  TPunchStamp::TKeys digest;
  for (const TVelScheduleKey& k : Keys) {
    const QStringView day = QStringView(k.dTrxDate).left(10);
    if (!anyChecked || day != checked) {
      if (!QDate::fromString(day, Qt::ISODate).isValid()) throw EVelError(JudgeText("日期“%1”不正确。").arg(k.dTrxDate));
      checked = day.toString();
      anyChecked = true;
    }
    digest.Add(QStringView(k.sEmpCode).trimmed(), day, QStringView(k.sShiftName).trimmed());
    if (begin.isEmpty() || day < begin) begin = day.toString();
    if (end.isEmpty() || day > end) end = day.toString();
  }
  // Nothing judged from has changed since these keys were judged last:
  // the same answer, nothing to write.
  TPunchStamp stamp(FC);
  const QByteArray keys = digest.Result();
  const int grace = Grace(FC);
  if (const std::optional<int> recorded = stamp.Recorded(keys, grace)) return *recorded;
  auto wanted = std::make_shared<TWanted>();
  wanted->Keys.reserve(Keys.size());
  for (const TVelScheduleKey& k : Keys)
    wanted->Keys.insert(TJudgeKey{wanted->Employees.Of(k.sEmpCode.trimmed(), true), wanted->Shifts.Of(k.sShiftName.trimmed(), true),
                                  wanted->Days.Of(QStringView(k.dTrxDate).left(10))});
  FWanted = std::move(wanted);
  FByKeys = true;
  FGrace = grace;
  FStands = false;
  const int judged = JudgeRange(begin, end);
  FByKeys = false;
  FWanted.reset();
  FGrace.reset();
  // Judged again as the tables now are, the same keys would write
  // nothing: recorded.
  if (FStands) stamp.Record(keys, grace, judged);
  return judged;
}

int TVelPunchJudge::JudgeRange(const QString& Begin, const QString& End) {
  FWrites = 0;
  // Every schedule that a punch of the range could belong to: one day more
  // on each side, each row taken as the engine hands it out.
  const QString twoShifts = JudgeText("两班考勤");
  std::vector<TSchedule> read;
  // The named schedules and their neighbours: room taken at once, not
  // grown row by row (a month is a quarter of a million schedules).
  if (FByKeys) read.reserve(size_t(FWanted->Keys.size()) + size_t(FWanted->Keys.size()) / 8);
  // Codes numbered as written: rows of one code share its text, and the
  // rows are ordered by the codes' ranks rather than by comparing texts.
  QHash<QString, int> codeNumbers;
  int lastCode = -1;
  QByteArray lastCodeBytes;
  // Names, days and shifts repeat from row to row: one copy of each.
  auto texts = std::make_shared<TScheduleTexts>();
  std::vector<QString>& codes = texts->Codes;
  TPunchMoments moments;
  TTextTest twoShiftKind(twoShifts);
  QString code, cell;
  FC.Db().QueryEachNative(
      QStringLiteral("SELECT s.rid, s.sEmpCode, s.sEmpName, s.dTrxDate, s.sShiftName, s.tBegTime, s.tEndTime, s.tRestTime, s.nRestMinute, "
                     "f.nCheckInMinute, f.sCheckInKind FROM atm_schedule s LEFT JOIN atm_shift f ON f.sShiftName = s.sShiftName "
                     "WHERE s.dTrxDate >= ? AND s.dTrxDate <= ?"),
      {DayOffset(Begin, -1), DayOffset(End, 1)}, [&](const TVelRowCells& row) {
        const QByteArrayView begText = row.Text(5), endText = row.Text(6);
        const std::optional<qint64> b = moments.Of(begText), e = moments.Of(endText);
        if (!b || !e) return;
        const std::optional<qint64> r = moments.Of(row.Text(7));
        TSchedule& s = read.emplace_back();
        {
          QString keptBeg = KeptMomentText(begText, *b), keptEnd = KeptMomentText(endText, *e);
          if (!keptBeg.isNull() || !keptEnd.isNull()) {
            s.Kept = int(texts->Kept.size());
            texts->Kept.emplace_back(std::move(keptBeg), std::move(keptEnd));
          }
        }
        s.Rid = CellInteger(row, 0);
        const QByteArrayView codeBytes = row.Text(1);
        if (lastCode < 0 || !SameBytes(codeBytes, lastCodeBytes)) {
          Utf8Into(codeBytes, code);
          auto it = codeNumbers.constFind(code);
          if (it == codeNumbers.cend()) {
            it = codeNumbers.insert(QString(code.constData(), code.size()), int(codes.size()));
            codes.push_back(it.key());
          }
          lastCode = it.value();
          KeepBytes(lastCodeBytes, codeBytes);
        }
        s.Code = lastCode;
        s.Name = texts->Names.OfCell(row, 2, cell);
        s.Day = texts->Days.OfCell(row, 3, cell, 10);
        s.Shift = texts->Shifts.OfCell(row, 4, cell);
        s.Judged.sShiftName = texts->Shifts.Text(s.Shift);
        s.Judged.Begin = *b;
        s.Judged.End = *e;
        s.Judged.Rest = r ? *r : -1;
        s.Judged.nRestMinute = int(CellInteger(row, 8));
        s.Judged.nCheckInMinute = int(CellInteger(row, 9));
        s.Judged.TwoShifts = twoShiftKind.Of(row, 10);
      });
  // Each employee's schedules by start (then by row), whatever order the
  // engine gave them in: the codes ranked as their texts sort, the rows'
  // numbers sorted, the rows moved once.
  std::vector<int> rank(codes.size());
  {
    std::vector<int> byText(codes.size());
    for (size_t i = 0; i < byText.size(); ++i) byText[i] = int(i);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return codes[size_t(a)].compare(codes[size_t(b)]) < 0; });
    for (size_t i = 0; i < byText.size(); ++i) rank[size_t(byText[i])] = int(i);
  }
  struct TOrder {
    int Rank;
    int Row;
    qint64 Begin, Rid;
  };
  std::vector<TOrder> order(read.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = TOrder{rank[size_t(read[i].Code)], int(i), read[i].Judged.Begin, read[i].Rid};
  std::sort(order.begin(), order.end(), [](const TOrder& x, const TOrder& y) {
    if (x.Rank != y.Rank) return x.Rank < y.Rank;
    return x.Begin != y.Begin ? x.Begin < y.Begin : x.Rid < y.Rid;
  });
  // The rows moved into their places along the permutation's cycles, in
  // the same vector.
  {
    std::vector<char> placed(read.size(), 0);
    for (size_t start = 0; start < read.size(); ++start) {
      if (placed[start]) continue;
      TSchedule carried = std::move(read[start]);
      for (size_t at = start;;) {
        const size_t from = size_t(order[at].Row);
        placed[at] = 1;
        if (from == start) {
          read[at] = std::move(carried);
          break;
        }
        read[at] = std::move(read[from]);
        at = from;
      }
    }
  }
  FTexts = std::move(texts);
  const int judged = Judge(read, Begin, End);
  FTexts.reset();
  return judged;
}

int TVelPunchJudge::Judge(std::vector<TSchedule>& All, const QString& Begin, const QString& End) {
  const int scheduleCount = int(All.size());
  const TScheduleTexts& T = *FTexts;
  // Which schedules this run judges; their keys when the caller named them.
  // Codes, shifts and days are looked up once per text (a few thousand),
  // not once per schedule.
  std::vector<char> judged(size_t(scheduleCount), 0);
  {
    std::vector<std::optional<bool>> inRange;
    std::vector<std::optional<int>> wantedEmployee, wantedShift;
    std::vector<std::optional<qint64>> wantedDay;
    for (int i = 0; i < scheduleCount; ++i) {
      const TSchedule& s = All[i];
      bool wanted = OncePer(inRange, s.Day, [&] { return T.Days.Text(s.Day) >= Begin && T.Days.Text(s.Day) <= End; });
      if (wanted && FByKeys) {
        const TJudgeKey key{OncePer(wantedEmployee, s.Code, [&] { return FWanted->Employees.Of(T.Code(s), false); }),
                            OncePer(wantedShift, s.Shift, [&] { return FWanted->Shifts.Of(T.Shifts.Text(s.Shift), false); }),
                            OncePer(wantedDay, s.Day, [&] { return FWanted->Days.Of(T.Days.Text(s.Day)); })};
        wanted = key.Employee >= 0 && key.Shift >= 0 && FWanted->Keys.contains(key);
      }
      judged[size_t(i)] = wanted;
    }
  }
  // Employees numbered; only those with a judged schedule get a number.
  TFoldedNumbers employees;
  {
    std::vector<std::optional<int>> added;
    for (int i = 0; i < scheduleCount; ++i)
      if (judged[size_t(i)]) OncePer(added, All[i].Code, [&] { return employees.Of(T.Code(All[i]), true); });
  }
  if (employees.Count() == 0) return 0;
  // Each numbered employee's schedules, by start.
  std::vector<std::vector<int>> byEmployee(size_t(employees.Count()));
  std::vector<std::optional<int>> employeeOfCode;
  for (int i = 0; i < scheduleCount; ++i) {
    All[i].Employee = OncePer(employeeOfCode, All[i].Code, [&] { return employees.Of(T.Code(All[i]), false); });
    if (All[i].Employee >= 0) byEmployee[size_t(All[i].Employee)].push_back(i);
  }
  for (std::vector<int>& list : byEmployee)
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return All[a].Judged.Begin < All[b].Judged.Begin; });
  // The punches of those employees around the range, in one pass, then
  // ordered by employee and moment here.
  const QString disabled = JudgeText("禁用");
  std::vector<TPunch> punches;
  punches.reserve(size_t(scheduleCount) * 4);  // mostly on, off, rest out and in
  // Cells are read into buffers reused from row to row: a million rows
  // make no text of their own. A cell that repeats the row above (most
  // codes, marks and states do) takes that row's number without being
  // decoded.
  QString code, mark;
  TTextNumbers shiftMarks, resultMarks;
  TPunchMoments moments;
  TTextTest disabledState(disabled);
  FC.Db().QueryEachNative(QStringLiteral("SELECT rid, sEmpCode, dTrxDate, tTrxTime, sShiftName, sResult, sStatus FROM atm_checkin "
                                         "WHERE dTrxDate >= ? AND dTrxDate <= ?"),
                          {DayOffset(Begin, -1), DayOffset(End, 2)}, [&](const TVelRowCells& row) {
                            const int employee = employees.OfCell(row, 1, code);
                            const bool enabled = !disabledState.Of(row, 6);
                            const int shift = shiftMarks.OfCell(row, 4, mark);
                            const int result = resultMarks.OfCell(row, 5, mark);
                            if (employee < 0) return;
                            const std::optional<qint64> m = moments.Of(row.Text(2), row.Text(3));
                            if (!m) return;
                            punches.push_back(TPunch{CellInteger(row, 0), *m, employee, shift, result, enabled});
                          });
  std::sort(punches.begin(), punches.end(), [](const TPunch& a, const TPunch& b) {
    if (a.Employee != b.Employee) return a.Employee < b.Employee;
    return a.Moment != b.Moment ? a.Moment < b.Moment : a.Rid < b.Rid;
  });
  // Each punch to its schedule. A schedule can hold a punch only when its
  // start lies within reach of the punch (its length and window): only
  // the employee's schedules within reach are offered to the match.
  qint64 reach = 0;
  for (const TSchedule& s : All) reach = std::max(reach, s.Judged.End - s.Judged.Begin + s.Judged.WindowSeconds());
  const int punchCount = int(punches.size());
  std::vector<int> scheduleOf(size_t(punchCount), -1);  // punch → schedule index
  std::vector<const TVelJudgedSchedule*> candidates;
  // The schedule (index) a punch goes to when it carries the shift mark; -1 for none.
  auto scheduleFor = [&](const TPunch& punch, QStringView shiftMark) {
    const std::vector<int>& sorted = byEmployee[size_t(punch.Employee)];
    const auto lo = std::lower_bound(sorted.begin(), sorted.end(), punch.Moment - reach, [&](int i, qint64 v) { return All[i].Judged.Begin < v; });
    const auto hi = std::upper_bound(lo, sorted.end(), punch.Moment + reach, [&](qint64 v, int i) { return v < All[i].Judged.Begin; });
    if (lo == hi) return -1;
    candidates.clear();
    for (auto it = lo; it != hi; ++it) candidates.push_back(&All[*it].Judged);
    // A punch carrying a shift (given before, or by hand) goes only to a
    // schedule of that shift.
    const int found = VelMatchShift(candidates.data(), qsizetype(candidates.size()), punch.Moment, shiftMark, punch.Enabled);
    return found >= 0 ? *(lo + found) : -1;
  };
  for (int p = 0; p < punchCount; ++p) scheduleOf[size_t(p)] = scheduleFor(punches[size_t(p)], shiftMarks.Text(punches[size_t(p)].Shift));
  // The punches of each schedule: offsets into one list.
  std::vector<int> firstOf(static_cast<size_t>(scheduleCount) + 1, 0);
  std::vector<int> taken(static_cast<size_t>(punchCount), -1);
  for (int p = 0; p < punchCount; ++p)
    if (scheduleOf[size_t(p)] >= 0) ++firstOf[size_t(scheduleOf[size_t(p)]) + 1];
  for (int i = 0; i < scheduleCount; ++i) firstOf[size_t(i) + 1] += firstOf[size_t(i)];
  {
    std::vector<int> fill(firstOf.begin(), firstOf.end() - 1);
    for (int p = 0; p < punchCount; ++p)
      if (scheduleOf[size_t(p)] >= 0) taken[size_t(fill[size_t(scheduleOf[size_t(p)])]++)] = p;
  }
  const int grace = FGrace ? *FGrace : Grace(FC);
  // Each judged schedule judged by its punches.
  const QString normal = JudgeText("正常"), abnormal = JudgeText("异常");
  std::vector<TVerdict> verdicts(static_cast<size_t>(scheduleCount));
  {
    std::vector<qint64> times;
    for (int i = 0; i < scheduleCount; ++i) {
      if (!judged[size_t(i)]) continue;
      times.clear();
      for (int k = firstOf[size_t(i)]; k < firstOf[size_t(i) + 1]; ++k) times.push_back(punches[size_t(taken[size_t(k)])].Moment);
      const TVelShiftVerdict j = VelJudgeShiftVerdict(All[i].Judged, times.data(), qsizetype(times.size()), grace);
      TVerdict& v = verdicts[size_t(i)];
      for (int k = 0; k < 4; ++k) v.Taken[k] = j.Taken[size_t(k)];
      v.Minutes = {j.ScheduledMinutes, j.WorkedMinutes, j.LateMinutes, j.EarlyMinutes};
      v.Result = j.sResult;
    }
  }
  // The stored results of the range, read in one pass: each goes to its
  // judged schedule (matched by numbered keys), with its rid and whether
  // its values are the verdict's.
  std::vector<qint64> storedRid(size_t(scheduleCount), 0);
  std::vector<char> storedSame(size_t(scheduleCount), 0);
  {
    TFoldedNumbers shiftNumbers;
    TDayNumbers dayNumbers;
    QHash<TJudgeKey, int> scheduleByKey;
    scheduleByKey.reserve(scheduleCount);
    std::vector<std::optional<int>> shiftOf;
    std::vector<std::optional<qint64>> dayOf;
    for (int i = 0; i < scheduleCount; ++i)
      if (judged[size_t(i)])
        scheduleByKey.insert(TJudgeKey{All[i].Employee, OncePer(shiftOf, All[i].Shift, [&] { return shiftNumbers.Of(T.Shifts.Text(All[i].Shift), true); }),
                                       OncePer(dayOf, All[i].Day, [&] { return dayNumbers.Of(T.Days.Text(All[i].Day)); })},
                             i);
    QString cell, shiftCell, scratch;
    QChar moment[19];
    FC.Db().QueryEachNative(
        QStringLiteral("SELECT rid, sEmpCode, dTrxDate, sShiftName, sEmpName, tBegTime, tEndTime, tOnTime, tOffTime, tRestOutTime, tRestInTime, "
                       "nScheduledMinute, nWorkedMinute, nLateMinute, nEarlyMinute, sResult FROM atm_result WHERE dTrxDate >= ? AND dTrxDate <= ?"),
        {Begin, End}, [&](const TVelRowCells& row) {
          const int employee = employees.OfCell(row, 1, cell);
          if (employee < 0) return;
          const int shift = shiftNumbers.OfCell(row, 3, shiftCell);
          if (shift < 0) return;
          const auto at = scheduleByKey.constFind(TJudgeKey{employee, shift, dayNumbers.OfCell(row, 2, cell)});
          if (at == scheduleByKey.cend()) return;
          const int i = at.value();
          const TSchedule& s = All[i];
          const TVerdict& v = verdicts[size_t(i)];
          auto sameText = [&](int field, QStringView expected) { return SameUtf8(row.Text(field), expected, scratch); };
          auto sameMoment = [&](int field, const QString& kept, qint64 seconds) {
            return kept.isNull() ? sameText(field, QStringView(moment, PutMoment(moment, seconds))) : sameText(field, kept);
          };
          bool same = sameText(4, T.Names.Text(s.Name)) && sameMoment(5, T.BegText(s), s.Judged.Begin) &&
                      sameMoment(6, T.EndText(s), s.Judged.End) && sameText(15, v.Result);
          for (int k = 0; same && k < 4; ++k) same = sameText(7 + k, QStringView(moment, PutMoment(moment, v.Taken[k])));
          for (int k = 0; same && k < 4; ++k) {
            qint64 number = 0;
            same = row.Integer(11 + k, number) ? number == v.Minutes[size_t(k)] : sameText(11 + k, QString::number(v.Minutes[size_t(k)]));
          }
          storedRid[size_t(i)] = CellInteger(row, 0);
          storedSame[size_t(i)] = same;
        });
  }
  int count = 0;
  std::vector<char> normalOf(size_t(scheduleCount), 0);  // schedule index → judged 正常
  TResultInserts inserts(FC);
  for (int i = 0; i < scheduleCount; ++i) {
    if (!judged[size_t(i)]) continue;
    ++count;
    const TSchedule& s = All[i];
    const TVerdict& v = verdicts[size_t(i)];
    normalOf[size_t(i)] = v.Result == normal;
    if (storedRid[size_t(i)] != 0 && storedSame[size_t(i)]) continue;
    const QVariantList values{T.Names.Text(s.Name),
                              StoredMomentText(T.BegText(s), s.Judged.Begin),
                              StoredMomentText(T.EndText(s), s.Judged.End),
                              MomentText(v.Taken[0]),
                              MomentText(v.Taken[1]),
                              MomentText(v.Taken[2]),
                              MomentText(v.Taken[3]),
                              v.Minutes[0],
                              v.Minutes[1],
                              v.Minutes[2],
                              v.Minutes[3],
                              v.Result};
    if (storedRid[size_t(i)] == 0)
      inserts.Add(values + QVariantList{T.Code(s), T.Days.Text(s.Day), T.Shifts.Text(s.Shift)});
    else
      FC.Exec(QStringLiteral("UPDATE atm_result SET sEmpName = ?, tBegTime = ?, tEndTime = ?, tOnTime = ?, tOffTime = ?, tRestOutTime = ?, "
                             "tRestInTime = ?, nScheduledMinute = ?, nWorkedMinute = ?, nLateMinute = ?, nEarlyMinute = ?, sResult = ? WHERE rid = ?"),
              values + QVariantList{storedRid[size_t(i)]});
    ++FWrites;
  }
  inserts.Flush();
  // The punches' marks where they change: taken by a judged schedule, or
  // no longer taken though marked with the shift of one.
  QMap<QPair<QString, QString>, QList<qint64>> marks;
  bool stands = true;
  for (int p = 0; p < punchCount; ++p) {
    const TPunch& punch = punches[size_t(p)];
    QString shift, result;
    const int i = scheduleOf[size_t(p)];
    if (i >= 0) {
      if (!judged[size_t(i)]) continue;  // a neighbouring schedule's punch is not this run's
      shift = T.Shifts.Text(All[i].Shift);
      result = normalOf[size_t(i)] ? normal : abnormal;
    } else {
      if (TTextNumbers::IsEmpty(punch.Shift)) continue;
      // Marked by a schedule of this run whose window no longer takes it.
      bool ours = false;
      for (int k : byEmployee[size_t(punch.Employee)])
        if (judged[size_t(k)] && T.Shifts.Text(All[k].Shift).compare(shiftMarks.Text(punch.Shift), Qt::CaseInsensitive) == 0 &&
            std::llabs(punch.Moment - All[k].Judged.Begin) <= 2 * 86400)
          ours = true;
      if (!ours) continue;
    }
    if (shiftMarks.Text(punch.Shift) == shift && resultMarks.Text(punch.Result) == result) continue;
    marks[{shift, result}] << punch.Rid;
    // With its new shift mark the punch must go where it went, else the
    // next run would judge otherwise.
    if (shiftMarks.Text(punch.Shift) != shift && scheduleFor(punch, shift) != i) stands = false;
  }
  FStands = stands;
  FWrites += WriteMarks(FC, marks);
  return count;
}

void VelPunchJudge::HandleCheckIn(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  QList<TVelScheduleKey> keys;
  auto field = [](const TVelRecordsetPtr& rs, const char* name) {
    int f = rs->FieldIndex(QStringLiteral("atm_schedule_") + QString::fromLatin1(name));
    return f >= 0 ? f : rs->FieldIndex(QString::fromLatin1(name));
  };
  TVelRecordsetPtr block = VarToRecordset(c.RecordRaw);
  if (block && !TVelParameters::IsParamstr(c.RecordRaw) && field(block, "sEmpCode") >= 0) {
    const int emp = field(block, "sEmpCode"), day = field(block, "dTrxDate"), shift = field(block, "sShiftName");
    if (day < 0 || shift < 0) throw EVelError(JudgeText("排班记录缺少日期或班次。"));
    const int rows = block->RecordCount();
    keys.reserve(rows);
    for (int row = 0; row < rows; ++row) keys << TVelScheduleKey{block->TextAt(row, emp), block->TextAt(row, day), block->TextAt(row, shift)};
  } else {
    keys << TVelScheduleKey{c.SessionText(QStringLiteral("sEmpCode")), c.SessionText(QStringLiteral("dTrxDate")),
                            c.SessionText(QStringLiteral("sShiftName"))};
  }
  TVelPunchJudge judge(c);
  const int judged = judge.JudgeKeys(keys);
  c.Answer();
  c.Result.rstno = judged;
}

TVelModuleOperation VelPunchJudge::MarkUnassigned() {
  TVelModuleOperation op;
  op.Name = JudgeText("打卡异常标记");
  op.Table = QStringLiteral("atm_checkin");
  op.Handler = [](TVelCallContext& c, const TVelModuleCall&) -> TVelRecordsetPtr {
    const QDate b = QDate::fromString(c.SessionText(QStringLiteral("begdate")).trimmed().left(10), Qt::ISODate);
    const QDate e = QDate::fromString(c.SessionText(QStringLiteral("enddate")).trimmed().left(10), Qt::ISODate);
    if (!b.isValid() || !e.isValid()) throw EVelError(JudgeText("请指定正确的开始日期和截止日期。"));
    // Nothing to mark, no statement: on PostgreSQL any statement on the
    // punches moves the punch stamp, and a run over the same month again
    // would judge every schedule anew.
    const QString filter = QStringLiteral("WHERE dTrxDate >= ? AND dTrxDate <= ? AND sShiftName = '' AND sResult = ''");
    const QVariantList range{b.toString(Qt::ISODate), e.toString(Qt::ISODate)};
    int marked = 0;
    if (!c.Query(QStringLiteral("SELECT 1 FROM atm_checkin %1 LIMIT 1").arg(filter), range)->IsEmpty())
      marked = c.Exec(QStringLiteral("UPDATE atm_checkin SET sStatus = ?, sCheckPerson = ?, dCheckDate = ?, sResult = ? %1").arg(filter),
                      QVariantList{JudgeText("禁用"), c.User.UserName, VelToday().toString(Qt::ISODate), JudgeText("异常")} + range);
    return c.Query(QStringLiteral("SELECT %1 AS nMarked").arg(marked));
  };
  return op;
}
