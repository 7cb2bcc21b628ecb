#include "modules/production/VelGanttLayout.h"

#include "base/VelTextIndex.h"

#include <algorithm>
#include <vector>

namespace VelGanttLayoutImpl {

constexpr qint64 kDayMs = 86400000;
// The Julian day of 1970-01-01, where wall-clock milliseconds count from.
constexpr qint64 kEpochDay = 2440588;

qint64 FloorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

QDateTime DayOf(const QString& text, const QDateTime& now) {
  const QString t = text.trimmed();
  // A plain day (the usual case) is read as one.
  if (t.size() == 10) {
    const QDate day = QDate::fromString(t, Qt::ISODate);
    return day.isValid() ? VelWallClock(day) : now;
  }
  QDateTime d = QDateTime::fromString(t.left(19), Qt::ISODate);
  if (d.isValid()) return VelWallClock(d);
  const QDate day = QDate::fromString(t.left(10), Qt::ISODate);
  return day.isValid() ? VelWallClock(day) : now;
}

int Digits(QStringView t, int from, int n) {
  int v = 0;
  for (int i = from; i < from + n; ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// The moment of a row's date cell and its Day: "YYYY-MM-DD" read at once,
// anything else as DayOf reads it.
QDateTime DayOf(const TVelRecordset& rows, int row, int field, const QDateTime& now, QDate& Day) {
  QString owned;
  const QStringView t = field < 0 ? QStringView() : rows.TextViewOr(row, field, owned).trimmed();
  if (t.size() == 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
    const int y = Digits(t, 0, 4), m = Digits(t, 5, 2), d = Digits(t, 8, 2);
    if (y >= 0 && m >= 0 && d >= 0) {
      Day = QDate(y, m, d);
      if (Day.isValid()) return VelWallClock(Day);
      Day = now.date();
      return now;
    }
  }
  const QDateTime moment = DayOf(t.toString(), now);
  Day = moment.date();
  return moment;
}

// A cell's text without its surrounding spaces (most have none).
QStringView Trimmed(QStringView t) { return t.isEmpty() || (!t.front().isSpace() && !t.back().isSpace()) ? t : t.trimmed(); }

// The moments of a date column's texts: each distinct (trimmed) text read
// once, as the bars of one day share it. Start is the text's moment, Day its
// day, End the moment a day later.
class TDays {
public:
  struct TDay {
    QDateTime Start, End;
    QDate Day;
  };
  const TDay& Of(const TVelRecordset& rows, int row, int field, const QDateTime& now) {
    if (field < 0) {
      if (FNone.Day.isNull()) FNone = {now, now.addMSecs(kDayMs), now.date()};
      return FNone;
    }
    QString owned;
    const int index = FTexts.Add(Trimmed(rows.TextViewOr(row, field, owned)));
    if (index == int(FDays.size())) {
      TDay& d = FDays.emplace_back();
      d.Start = DayOf(rows, row, field, now, d.Day);
      d.End = d.Start.addMSecs(kDayMs);
    }
    return FDays[size_t(index)];
  }

private:
  TVelTextIndex FTexts;
  std::vector<TDay> FDays;
  TDay FNone;
};

// A bar within a day of the arranged range: its Julian day, row and place.
struct TGanttKey {
  qint64 Day;
  int Row, Bar;
};

// The distinct texts of a column in order of first appearance, each made once.
class TTexts {
public:
  // The place of the row's (trimmed) text; an absent column gives the empty text.
  int Index(const TVelRecordset& rows, int row, int field) {
    QString owned;
    const QStringView t = field < 0 ? QStringView() : Trimmed(rows.TextViewOr(row, field, owned));
    // Rows of one label often follow each other.
    if (FLast >= 0 && t == QStringView(FTexts.At(FLast))) return FLast;
    return FLast = FTexts.Add(t);
  }
  const QString& At(int index) const { return FTexts.At(index); }
  QStringList Texts() const {
    QStringList all;
    all.reserve(FTexts.Count());
    for (int i = 0; i < FTexts.Count(); ++i) all << FTexts.At(i);
    return all;
  }

private:
  TVelTextIndex FTexts;
  int FLast = -1;
};

// Bar keys in bar order put in order of day, then row, keeping bar order:
// counted out by row, then by day (days from first to last), when those
// counts are few beside the bars; else sorted.
void SortByDayAndRow(std::vector<TGanttKey>& keys, qint64 first, qint64 last, qsizetype rows) {
  const qint64 days = last - first + 1;
  if (days > qint64(keys.size()) * 4 + 1024 || std::any_of(keys.begin(), keys.end(), [rows](const TGanttKey& k) { return k.Row < 0 || k.Row >= rows; })) {
    std::sort(keys.begin(), keys.end(),
              [](const TGanttKey& a, const TGanttKey& b) { return a.Day != b.Day ? a.Day < b.Day : a.Row != b.Row ? a.Row < b.Row : a.Bar < b.Bar; });
    return;
  }
  std::vector<TGanttKey> out(keys.size());
  const auto pass = [&](size_t buckets, auto bucketOf) {
    std::vector<int> starts(buckets + 1, 0);
    for (const TGanttKey& k : keys) ++starts[size_t(bucketOf(k)) + 1];
    for (size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    for (const TGanttKey& k : keys) out[size_t(starts[size_t(bucketOf(k))]++)] = k;
    keys.swap(out);
  };
  pass(size_t(rows), [](const TGanttKey& k) { return k.Row; });
  pass(size_t(days), [first](const TGanttKey& k) { return k.Day - first; });
}

}  // namespace VelGanttLayoutImpl

using namespace VelGanttLayoutImpl;

double VelDaysFrom(const QDate& Day, const QDateTime& Moment) {
  qint64 day, ms;
  if (Moment.timeSpec() == Qt::UTC) {
    // A wall-clock moment: its day and time read from its milliseconds.
    const qint64 at = Moment.toMSecsSinceEpoch();
    day = FloorDiv(at, kDayMs);
    ms = at - day * kDayMs;
    day += kEpochDay;
  } else {
    day = Moment.date().toJulianDay();
    ms = Moment.time().msecsSinceStartOfDay();
  }
  return double(day - Day.toJulianDay()) + double(ms) / 86400000.0;
}

void TVelGanttLayout::Build(const TVelRecordset& Rows, const QString& Prefix, TVelGanttMode Labels, const QDateTime& Now,
                            const QString& LabelColumn) {
  FBars.clear();
  FLabels.clear();
  FHasChanged = false;
  FFirst = FLast = Now.date();
  const QDateTime now = VelWallClock(Now);
  const int rid = Rows.FieldIndex(Prefix + QStringLiteral("rid"));
  const int date = Rows.FieldIndex(Prefix + QStringLiteral("dTrxDate"));
  const int proc = Rows.FieldIndex(Prefix + QStringLiteral("sProcName"));
  const int group = Rows.FieldIndex(Prefix + QStringLiteral("sGroupNo"));
  const int makeno = Rows.FieldIndex(Prefix + QStringLiteral("sMakeno"));
  const int label = !LabelColumn.isEmpty()                   ? Rows.FieldIndex(Prefix + LabelColumn)
                    : Labels == TVelGanttMode::gmByRid     ? proc
                    : Labels == TVelGanttMode::gmByGroupNo ? group
                                                           : makeno;
  // Each row read in place by its position; the labels, groups and make
  // numbers repeat, so each distinct text is made once and shared.
  TTexts groups, makenos, own;
  TDays days;
  // A label of the group or make number shares its texts.
  TTexts& labels = label == makeno ? makenos : label == group ? groups : own;
  const int count = Rows.RecordCount();
  FBars.reserve(count);
  for (int r = 0; r < count; ++r) {
    TVelGanttBar& b = FBars.emplaceBack();
    b.Row = labels.Index(Rows, r, label);
    b.Label = labels.At(b.Row);
    const TDays::TDay& day = days.Of(Rows, r, date, now);
    b.Start = day.Start;
    b.End = day.End;
    b.Info.FDate = day.Day;
    b.Info.FRid = rid < 0 ? 0 : Rows.IntegerAt(r, rid);
    b.Info.FGroupNo = label == group ? b.Label : groups.At(groups.Index(Rows, r, group));
    b.Info.FMakeno = label == makeno ? b.Label : makenos.At(makenos.Index(Rows, r, makeno));
    FFirst = std::min(FFirst, b.Info.FDate);
    FLast = std::max(FLast, b.Info.FDate);
  }
  FLabels = labels.Texts();
}

void TVelGanttLayout::Arrange(const QDate& First, const QDate& Last) {
  FArrangedFirst = First;
  FArrangedLast = Last;
  // The bars within a day of the range, by day, row and bar order; each
  // bar's day read once. Wall-clock moments are counted in milliseconds.
  std::vector<TGanttKey> within;
  within.reserve(size_t(FBars.size()));
  const qint64 first = First.toJulianDay(), last = Last.toJulianDay();
  for (int i = 0; i < FBars.size(); ++i) {
    const TVelGanttBar& b = FBars[i];
    qint64 day;
    bool inDay;
    if (b.Start.timeSpec() == Qt::UTC && b.End.timeSpec() == Qt::UTC) {
      const qint64 start = b.Start.toMSecsSinceEpoch();
      day = FloorDiv(start, kDayMs);
      inDay = b.End.toMSecsSinceEpoch() <= (day + 1) * kDayMs;
      day += kEpochDay;
    } else {
      const QDate d = b.Start.date();
      day = d.toJulianDay();
      inDay = b.End <= VelWallClock(d.addDays(1));
    }
    if (day < first || day > last || !inDay) continue;
    within.push_back({day, b.Row, i});
  }
  SortByDayAndRow(within, first, last, FLabels.size());
  // The midnights of the days, each made once: a bar alone in its day of
  // its row (the usual case) runs from one to the next.
  QDateTime midnight, next;
  qint64 midnightDay = 0;
  for (size_t k = 0; k < within.size();) {
    size_t e = k;
    while (e < within.size() && within[e].Day == within[k].Day && within[e].Row == within[k].Row) ++e;
    if (!midnight.isValid() || midnightDay != within[k].Day) {
      midnightDay = within[k].Day;
      midnight = VelWallClock(QDate::fromJulianDay(midnightDay));
      next = midnight.addMSecs(kDayMs);
    }
    if (e == k + 1) {
      TVelGanttBar& b = FBars[within[k].Bar];
      b.Start = midnight;
      b.End = next;
      k = e;
      continue;
    }
    const qint64 slot = qint64(1440 / int(e - k)) * 60000;
    qint64 at = 0;
    for (size_t j = k; j < e; ++j) {
      TVelGanttBar& b = FBars[within[j].Bar];
      b.Start = midnight.addMSecs(at);
      at = std::min(at + slot, kDayMs);
      b.End = at == kDayMs ? next : midnight.addMSecs(at);
    }
    k = e;
  }
}

int TVelGanttLayout::Drop(int Index, const QDate& Day, TVelGanttMode Carry, bool NotBeforeOld) {
  FHasChanged = true;
  if (Index < 0 || Index >= FBars.size() || !Day.isValid()) return 0;
  TVelGanttBar& dropped = FBars[Index];
  dropped.Start = VelWallClock(Day);
  dropped.End = dropped.Start.addDays(1);
  const QDate old = dropped.Info.FDate;
  int k = 0;
  if (old != Day) {
    k = int(old.daysTo(Day));
    dropped.Info.FChanged = true;
    dropped.Info.FDate = Day;
    for (int i = 0; i < FBars.size(); ++i) {
      TVelGanttBar& b = FBars[i];
      if (i == Index || b.Info.FRid == dropped.Info.FRid) continue;
      const bool same = (Carry == TVelGanttMode::gmByGroupNo && b.Info.FGroupNo.compare(dropped.Info.FGroupNo, Qt::CaseInsensitive) == 0) ||
                        (Carry == TVelGanttMode::gmByMakeno && b.Info.FMakeno == dropped.Info.FMakeno);
      if (!same || (NotBeforeOld && b.Start.date() < old)) continue;
      b.Start = b.Start.addDays(k);
      b.End = b.Start.addDays(1);
      b.Info.FDate = b.Start.date();
      b.Info.FChanged = true;
    }
  }
  if (FArrangedFirst.isValid()) Arrange(FArrangedFirst, FArrangedLast);
  return k;
}

QStringList TVelGanttLayout::ChangedItems() const {
  QStringList lines;
  for (const TVelGanttBar& b : FBars)
    if (b.Info.FChanged) lines << QStringLiteral("%1=%2").arg(b.Info.FRid).arg(b.Info.FDate.toString(Qt::ISODate));
  return lines;
}

void TVelGanttLayout::SetBars(const QVector<TVelGanttBar>& Bars, const QStringList& Labels) {
  FBars = Bars;
  FLabels = Labels;
  FHasChanged = false;
}

void TVelGanttLayout::ShiftAll(int Days) {
  for (TVelGanttBar& b : FBars) {
    b.Start = b.Start.addDays(Days);
    b.End = b.End.addDays(Days);
    b.Info.FDate = b.Start.date();
  }
}

TVelCapacityBars VelCapacityBars(const QStringList& Labels, const QStringList& Usages) {
  TVelCapacityBars bars;
  bars.Labels = Labels;
  for (const QString& text : Usages) {
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok) v = 0;
    bars.Values << v;
    bars.Colours << (v > 100 ? TVelCapacityBars::ccRed : v > 60 ? TVelCapacityBars::ccGreen : TVelCapacityBars::ccBlue);
    bars.Minimum = std::min(bars.Minimum, v);
    bars.Maximum = std::max(bars.Maximum, v);
  }
  return bars;
}
