#include "modules/production/VelGanttLayout.h"

#include <QHash>
#include <algorithm>

namespace VelGanttLayoutImpl {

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

QString Text(const TVelRecordset& rows, int row, int field) { return field < 0 ? QString() : rows.TextAt(row, field).trimmed(); }

}  // namespace VelGanttLayoutImpl

using namespace VelGanttLayoutImpl;

void TVelGanttLayout::Build(const TVelRecordset& Rows, const QString& Prefix, TVelGanttMode Labels, const QDateTime& Now,
                            const QString& LabelColumn) {
  FBars.clear();
  FLabels.clear();
  FHasChanged = false;
  FFirst = FLast = Now.date();
  const QDateTime now = VelWallClock(Now);
  TVelRecordset& rows = const_cast<TVelRecordset&>(Rows);
  const int rid = rows.FieldIndex(Prefix + QStringLiteral("rid"));
  const int date = rows.FieldIndex(Prefix + QStringLiteral("dTrxDate"));
  const int proc = rows.FieldIndex(Prefix + QStringLiteral("sProcName"));
  const int group = rows.FieldIndex(Prefix + QStringLiteral("sGroupNo"));
  const int makeno = rows.FieldIndex(Prefix + QStringLiteral("sMakeno"));
  const int label = !LabelColumn.isEmpty()                   ? rows.FieldIndex(Prefix + LabelColumn)
                    : Labels == TVelGanttMode::gmByRid     ? proc
                    : Labels == TVelGanttMode::gmByGroupNo ? group
                                                           : makeno;
  QHash<QString, int> rowOf;
  // Each row read in place by its position (no cursor, no variants).
  const int count = rows.RecordCount();
  FBars.reserve(count);
  for (int r = 0; r < count; ++r) {
    TVelGanttBar b;
    b.Label = Text(rows, r, label);
    auto it = rowOf.constFind(b.Label);
    if (it == rowOf.constEnd()) {
      it = rowOf.insert(b.Label, int(FLabels.size()));
      FLabels << b.Label;
    }
    b.Row = *it;
    b.Start = DayOf(date < 0 ? QString() : rows.TextAt(r, date), now);
    b.End = b.Start.addDays(1);
    b.Info.FRid = rid < 0 ? 0 : rows.IntegerAt(r, rid);
    b.Info.FDate = b.Start.date();
    b.Info.FGroupNo = Text(rows, r, group);
    b.Info.FMakeno = Text(rows, r, makeno);
    FFirst = std::min(FFirst, b.Info.FDate);
    FLast = std::max(FLast, b.Info.FDate);
    FBars << std::move(b);
  }
}

void TVelGanttLayout::Arrange(const QDate& First, const QDate& Last) {
  FArrangedFirst = First;
  FArrangedLast = Last;
  // The bars within a day of the range, by day, row and bar order.
  QVector<int> within;
  for (int i = 0; i < FBars.size(); ++i) {
    const TVelGanttBar& b = FBars[i];
    const QDate d = b.Start.date();
    if (d < First || d > Last || b.End > VelWallClock(d.addDays(1))) continue;
    within << i;
  }
  std::stable_sort(within.begin(), within.end(), [this](int a, int b) {
    const QDate da = FBars[a].Start.date(), db = FBars[b].Start.date();
    if (da != db) return da < db;
    return FBars[a].Row < FBars[b].Row;
  });
  for (int k = 0; k < within.size();) {
    int e = k;
    const QDate d = FBars[within[k]].Start.date();
    const int row = FBars[within[k]].Row;
    while (e < within.size() && FBars[within[e]].Start.date() == d && FBars[within[e]].Row == row) ++e;
    const qint64 slot = qint64(1440 / (e - k)) * 60;
    const QDateTime midnight = VelWallClock(d), next = midnight.addDays(1);
    QDateTime cursor = midnight;
    for (int j = k; j < e; ++j) {
      TVelGanttBar& b = FBars[within[j]];
      b.Start = cursor;
      cursor = cursor.addSecs(slot);
      b.End = std::min(cursor, next);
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
