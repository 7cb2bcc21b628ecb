#include "dorvane/modules/hr/VelPunchJudge.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelAttendanceRules.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <map>
#include <vector>

struct TVelPunchJudge::TSchedule {
  qint64 Rid = 0;
  QString EmpCode, EmpName, Day, Shift, BegText, EndText;
  int Employee = -1;  // the employee's number in this run
  TVelJudgedSchedule Judged;
};

namespace VelPunchJudgeImpl {

QString JudgeText(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kIdsPerStatement = 500;
constexpr int kResultsPerInsert = 200;

QString Key(const QString& emp, const QString& day, const QString& shift) {
  return emp.toCaseFolded() + QLatin1Char('\n') + day + QLatin1Char('\n') + shift.toCaseFolded();
}

QString DayOffset(const QString& day, int offset) {
  return QDate::fromString(day, Qt::ISODate).addDays(offset).toString(Qt::ISODate);
}

// Writes the number as n digits (with leading zeros) at p.
void PutDigits(QChar* p, qint64 value, int n) {
  for (int i = n - 1; i >= 0; --i, value /= 10) p[i] = QChar(char16_t(u'0' + value % 10));
}

// The moment of a punch second as "yyyy-MM-dd hh:mm:ss"; empty for none.
QString MomentText(qint64 seconds) {
  if (seconds < 0) return QString();
  const QDate d = QDate::fromJulianDay(seconds / 86400);
  if (d.year() < 1 || d.year() > 9999) return QString();
  const int s = int(seconds % 86400);
  QString text(19, QLatin1Char('-'));
  QChar* p = text.data();
  PutDigits(p, d.year(), 4);
  PutDigits(p + 5, d.month(), 2);
  PutDigits(p + 8, d.day(), 2);
  p[10] = QLatin1Char(' ');
  PutDigits(p + 11, s / 3600, 2);
  p[13] = QLatin1Char(':');
  PutDigits(p + 14, s / 60 % 60, 2);
  p[16] = QLatin1Char(':');
  PutDigits(p + 17, s % 60, 2);
  return text;
}

int Grace(TVelCallContext& c) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                {JudgeText("人事管理"), JudgeText("迟到早退宽限分钟")});
  if (rs->IsEmpty()) return 0;
  rs->First();
  return std::max(0, rs->AsString(0).trimmed().toInt());
}

struct TPunch {
  qint64 Rid = 0;
  qint64 Moment = 0;
  int Employee = -1;
  bool Enabled = true;
  QString Shift, Result;
};

// Sets the marks of the punches, one statement per value pair and block of ids.
int WriteMarks(TVelCallContext& c, const QMap<QPair<QString, QString>, QList<qint64>>& marks) {
  int written = 0;
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    const QList<qint64>& ids = it.value();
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

// The text of a cell in Buffer, whose room is reused from row to row.
const QString& CellText(const TVelRecordset& rs, int row, int field, QString& Buffer) {
  const QStringView v = rs.TextViewOr(row, field, Buffer);
  if (v.data() == Buffer.constData()) {
    Buffer.truncate(v.size());
  } else {
    Buffer.resize(v.size());
    std::copy(v.begin(), v.end(), Buffer.begin());
  }
  return Buffer;
}

// One shared copy of each of the few texts many rows repeat.
class TTextPool {
public:
  QString Of(const QString& text) {
    if (text.isEmpty()) return QString();
    auto it = FTexts.constFind(text);
    if (it == FTexts.cend()) it = FTexts.insert(QString(text.constData(), text.size()));
    return *it;
  }

private:
  QSet<QString> FTexts;
};

// New result rows, added kResultsPerInsert to a statement.
class TResultInserts {
public:
  explicit TResultInserts(TVelCallContext& c) : FC(c) {}
  void Add(const QVariantList& Row) {
    FParams += Row;
    if (++FRows == kResultsPerInsert) Flush();
  }
  void Flush() {
    if (FRows == 0) return;
    QString rows;
    for (int i = 0; i < FRows; ++i) rows += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    FC.Exec(QStringLiteral("INSERT INTO atm_result (sEmpName, tBegTime, tEndTime, tOnTime, tOffTime, tRestOutTime, tRestInTime, nScheduledMinute, "
                           "nWorkedMinute, nLateMinute, nEarlyMinute, sResult, sEmpCode, dTrxDate, sShiftName) VALUES ") +
                rows,
            FParams);
    FParams.clear();
    FRows = 0;
  }

private:
  TVelCallContext& FC;
  QVariantList FParams;
  int FRows = 0;
};

// Employees numbered by their code, capitals ignored. Codes are looked up
// as written first (most are written one way), folded only when new.
class TEmployeeNumbers {
public:
  // The code's number, a new one when Add and the code is unknown, else -1.
  int Of(const QString& code, bool Add) {
    const auto written = FWritten.constFind(code);
    if (written != FWritten.cend()) return written.value();
    const QString folded = code.toCaseFolded();
    auto it = FNumbers.constFind(folded);
    int n = -1;
    if (it != FNumbers.cend()) n = it.value();
    else if (Add) n = int(FNumbers.size()), FNumbers.insert(folded, n);
    if (n >= 0) FWritten.insert(code, n);
    return n;
  }
  int Count() const { return int(FNumbers.size()); }

private:
  QHash<QString, int> FNumbers;  // folded code → number
  QHash<QString, int> FWritten;  // code as written → number
};

}  // namespace VelPunchJudgeImpl

using namespace VelPunchJudgeImpl;

int TVelPunchJudge::JudgeKeys(const QList<TVelScheduleKey>& Keys) {
  if (Keys.isEmpty()) return 0;
  QString begin, end;
  QSet<QString> wanted;
  wanted.reserve(Keys.size());
  for (const TVelScheduleKey& k : Keys) {
    const QString day = k.dTrxDate.left(10);
    if (!QDate::fromString(day, Qt::ISODate).isValid()) throw EVelError(JudgeText("日期“%1”不正确。").arg(k.dTrxDate));
    wanted.insert(Key(k.sEmpCode.trimmed(), day, k.sShiftName.trimmed()));
    if (begin.isEmpty() || day < begin) begin = day;
    if (end.isEmpty() || day > end) end = day;
  }
  FWanted = wanted;
  FByKeys = true;
  const int judged = JudgeRange(begin, end);
  FByKeys = false;
  return judged;
}

int TVelPunchJudge::JudgeRange(const QString& Begin, const QString& End) {
  FWrites = 0;
  // Every schedule that a punch of the range could belong to: one day more
  // on each side. Plain columns (no expressions), so the rows are read
  // into typed columns.
  TVelRecordsetPtr rs = FC.Query(
      QStringLiteral("SELECT s.rid, s.sEmpCode, s.sEmpName, s.dTrxDate, s.sShiftName, s.tBegTime, s.tEndTime, s.tRestTime, s.nRestMinute, "
                     "f.nCheckInMinute, f.sCheckInKind FROM atm_schedule s LEFT JOIN atm_shift f ON f.sShiftName = s.sShiftName "
                     "WHERE s.dTrxDate >= ? AND s.dTrxDate <= ?"),
      {DayOffset(Begin, -1), DayOffset(End, 1)});
  const QString twoShifts = JudgeText("两班考勤");
  const int rows = rs->RecordCount();
  std::vector<TSchedule> read;
  read.reserve(size_t(rows));
  // Rows of one employee share the code's text.
  QString lastCode;
  for (int row = 0; row < rows; ++row) {
    TSchedule s;
    s.BegText = rs->TextAt(row, 5);
    s.EndText = rs->TextAt(row, 6);
    const std::optional<qint64> b = VelPunchSeconds(s.BegText), e = VelPunchSeconds(s.EndText), r = VelPunchSeconds(rs->TextAt(row, 7));
    if (!b || !e) continue;
    s.Rid = rs->IntegerAt(row, 0);
    s.EmpCode = rs->TextAt(row, 1);
    if (s.EmpCode == lastCode) s.EmpCode = lastCode;
    else lastCode = s.EmpCode;
    s.EmpName = rs->TextAt(row, 2);
    s.Day = rs->TextAt(row, 3).left(10);
    s.Shift = rs->TextAt(row, 4);
    s.Judged.sShiftName = s.Shift;
    s.Judged.Begin = *b;
    s.Judged.End = *e;
    s.Judged.Rest = r ? *r : -1;
    s.Judged.nRestMinute = int(rs->IntegerAt(row, 8));
    s.Judged.nCheckInMinute = int(rs->IntegerAt(row, 9));
    s.Judged.TwoShifts = rs->TextAt(row, 10).trimmed() == twoShifts;
    read.push_back(std::move(s));
  }
  rs.reset();
  // Each employee's schedules by start (then by row), whatever order the
  // engine gave them in: the rows' numbers are sorted, the rows moved once.
  std::vector<int> order(read.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const TSchedule &x = read[size_t(a)], &y = read[size_t(b)];
    if (!x.EmpCode.isSharedWith(y.EmpCode)) {
      const int byCode = x.EmpCode.compare(y.EmpCode);
      if (byCode != 0) return byCode < 0;
    }
    return x.Judged.Begin != y.Judged.Begin ? x.Judged.Begin < y.Judged.Begin : x.Rid < y.Rid;
  });
  QList<TSchedule> all;
  all.reserve(qsizetype(order.size()));
  for (int i : order) all.push_back(std::move(read[size_t(i)]));
  read.clear();
  return Judge(all, Begin, End);
}

int TVelPunchJudge::Judge(QList<TSchedule>& All, const QString& Begin, const QString& End) {
  const int scheduleCount = int(All.size());
  // Which schedules this run judges; their keys when the caller named them.
  std::vector<char> judged(size_t(scheduleCount), 0);
  for (int i = 0; i < scheduleCount; ++i) {
    const TSchedule& s = All[i];
    judged[size_t(i)] = s.Day >= Begin && s.Day <= End && (!FByKeys || FWanted.contains(Key(s.EmpCode, s.Day, s.Shift)));
  }
  // Employees numbered; only those with a judged schedule get a number.
  TEmployeeNumbers employees;
  for (int i = 0; i < scheduleCount; ++i)
    if (judged[size_t(i)]) employees.Of(All[i].EmpCode, true);
  if (employees.Count() == 0) return 0;
  // Each numbered employee's schedules, by start.
  std::vector<std::vector<int>> byEmployee(size_t(employees.Count()));
  for (int i = 0; i < scheduleCount; ++i) {
    All[i].Employee = employees.Of(All[i].EmpCode, false);
    if (All[i].Employee >= 0) byEmployee[size_t(All[i].Employee)].push_back(i);
  }
  for (std::vector<int>& list : byEmployee)
    std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return All[a].Judged.Begin < All[b].Judged.Begin; });
  // The punches of those employees around the range, in one pass, then
  // ordered by employee and moment here.
  TVelRecordsetPtr rs = FC.Query(QStringLiteral("SELECT rid, sEmpCode, dTrxDate, tTrxTime, sShiftName, sResult, sStatus FROM atm_checkin "
                                                "WHERE dTrxDate >= ? AND dTrxDate <= ?"),
                                 {DayOffset(Begin, -1), DayOffset(End, 2)});
  const QString disabled = JudgeText("禁用");
  const int punchRows = rs->RecordCount();
  std::vector<TPunch> punches;
  punches.reserve(size_t(punchRows));
  // Cells are read into buffers reused from row to row: a million rows
  // make no text of their own but the moment's.
  QString momentText, code, date, time, mark, status;
  TTextPool pool;
  for (int row = 0; row < punchRows; ++row) {
    const int employee = employees.Of(CellText(*rs, row, 1, code), false);
    if (employee < 0) continue;
    CellText(*rs, row, 2, date);
    CellText(*rs, row, 3, time);
    momentText.resize(std::min<qsizetype>(date.size(), 10) + 1 + time.size());
    std::copy(date.cbegin(), date.cbegin() + std::min<qsizetype>(date.size(), 10), momentText.begin());
    momentText[std::min<qsizetype>(date.size(), 10)] = QLatin1Char(' ');
    std::copy(time.cbegin(), time.cend(), momentText.begin() + std::min<qsizetype>(date.size(), 10) + 1);
    const std::optional<qint64> m = VelPunchSeconds(momentText);
    if (!m) continue;
    const bool enabled = CellText(*rs, row, 6, status).trimmed() != disabled;
    const QString shift = pool.Of(CellText(*rs, row, 4, mark));
    punches.push_back(TPunch{rs->IntegerAt(row, 0), *m, employee, enabled, shift, pool.Of(CellText(*rs, row, 5, mark))});
  }
  rs.reset();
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
  QList<TVelJudgedSchedule> candidates;
  for (int p = 0; p < punchCount; ++p) {
    const std::vector<int>& sorted = byEmployee[size_t(punches[size_t(p)].Employee)];
    const qint64 moment = punches[size_t(p)].Moment;
    const auto lo = std::lower_bound(sorted.begin(), sorted.end(), moment - reach, [&](int i, qint64 v) { return All[i].Judged.Begin < v; });
    const auto hi = std::upper_bound(lo, sorted.end(), moment + reach, [&](qint64 v, int i) { return v < All[i].Judged.Begin; });
    if (lo == hi) continue;
    candidates.resize(0);
    for (auto it = lo; it != hi; ++it) candidates << All[*it].Judged;
    // A punch carrying a shift (given before, or by hand) goes only to a
    // schedule of that shift.
    const TVelJudgedPunch jp{moment, punches[size_t(p)].Shift, punches[size_t(p)].Enabled};
    const int found = VelMatchShift(candidates, jp);
    if (found >= 0) scheduleOf[size_t(p)] = *(lo + found);
  }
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
  const int grace = Grace(FC);
  // The stored results of the range, read in one pass: each goes to its
  // judged schedule, with its rid and the compared values as texts.
  constexpr int kCompared = 12;
  std::vector<qint64> storedRid(size_t(scheduleCount), 0);
  std::vector<QStringList> storedTexts(static_cast<size_t>(scheduleCount));
  {
    QHash<QString, int> scheduleByKey;
    scheduleByKey.reserve(scheduleCount);
    for (int i = 0; i < scheduleCount; ++i)
      if (judged[size_t(i)]) scheduleByKey.insert(Key(All[i].EmpCode, All[i].Day, All[i].Shift), i);
    TVelRecordsetPtr rr = FC.Query(
        QStringLiteral("SELECT rid, sEmpCode, dTrxDate, sShiftName, sEmpName, tBegTime, tEndTime, tOnTime, tOffTime, tRestOutTime, tRestInTime, "
                       "nScheduledMinute, nWorkedMinute, nLateMinute, nEarlyMinute, sResult FROM atm_result WHERE dTrxDate >= ? AND dTrxDate <= ?"),
        {Begin, End});
    const int resultRows = rr->RecordCount();
    for (int row = 0; row < resultRows; ++row) {
      const auto at = scheduleByKey.constFind(Key(rr->TextAt(row, 1), rr->TextAt(row, 2).left(10), rr->TextAt(row, 3)));
      if (at == scheduleByKey.cend()) continue;
      QStringList texts;
      texts.reserve(kCompared);
      for (int f = 4; f < 4 + kCompared; ++f) texts << rr->TextAt(row, f);
      storedRid[size_t(at.value())] = rr->IntegerAt(row, 0);
      storedTexts[size_t(at.value())] = std::move(texts);
    }
  }
  const QString normal = JudgeText("正常"), abnormal = JudgeText("异常");
  int count = 0;
  std::vector<char> normalOf(size_t(scheduleCount), 0);  // schedule index → judged 正常
  QList<qint64> moments;
  TResultInserts inserts(FC);
  for (int i = 0; i < scheduleCount; ++i) {
    if (!judged[size_t(i)]) continue;
    ++count;
    const TSchedule& s = All[i];
    moments.resize(0);
    for (int k = firstOf[size_t(i)]; k < firstOf[size_t(i) + 1]; ++k) moments << punches[size_t(taken[size_t(k)])].Moment;
    const TVelShiftJudgement j = VelJudgeShift(s.Judged, moments, grace);
    normalOf[size_t(i)] = j.sResult == normal;
    const QStringList texts{s.EmpName,
                            s.BegText,
                            s.EndText,
                            MomentText(j.Taken.value(0, -1)),
                            MomentText(j.Taken.value(1, -1)),
                            MomentText(j.Taken.value(2, -1)),
                            MomentText(j.Taken.value(3, -1)),
                            QString::number(j.ScheduledMinutes),
                            QString::number(j.WorkedMinutes),
                            QString::number(j.LateMinutes),
                            QString::number(j.EarlyMinutes),
                            j.sResult};
    if (storedRid[size_t(i)] != 0 && storedTexts[size_t(i)] == texts) continue;
    const QVariantList values{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                              j.ScheduledMinutes, j.WorkedMinutes, j.LateMinutes, j.EarlyMinutes, j.sResult};
    if (storedRid[size_t(i)] == 0)
      inserts.Add(values + QVariantList{s.EmpCode, s.Day, s.Shift});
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
  for (int p = 0; p < punchCount; ++p) {
    const TPunch& punch = punches[size_t(p)];
    QString shift, result;
    const int i = scheduleOf[size_t(p)];
    if (i >= 0) {
      if (!judged[size_t(i)]) continue;  // a neighbouring schedule's punch is not this run's
      shift = All[i].Shift;
      result = normalOf[size_t(i)] ? normal : abnormal;
    } else {
      if (punch.Shift.isEmpty()) continue;
      // Marked by a schedule of this run whose window no longer takes it.
      bool ours = false;
      for (int k : byEmployee[size_t(punch.Employee)])
        if (judged[size_t(k)] && All[k].Shift.compare(punch.Shift, Qt::CaseInsensitive) == 0 &&
            std::llabs(punch.Moment - All[k].Judged.Begin) <= 2 * 86400)
          ours = true;
      if (!ours) continue;
    }
    if (punch.Shift == shift && punch.Result == result) continue;
    marks[{shift, result}] << punch.Rid;
  }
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
    const int marked = c.Exec(QStringLiteral("UPDATE atm_checkin SET sStatus = ?, sCheckPerson = ?, dCheckDate = ?, sResult = ? "
                                             "WHERE dTrxDate >= ? AND dTrxDate <= ? AND sShiftName = '' AND sResult = ''"),
                              {JudgeText("禁用"), c.User.UserName, VelToday().toString(Qt::ISODate), JudgeText("异常"), b.toString(Qt::ISODate),
                               e.toString(Qt::ISODate)});
    return c.Query(QStringLiteral("SELECT %1 AS nMarked").arg(marked));
  };
  return op;
}
