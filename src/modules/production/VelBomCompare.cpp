/*
 * Turns each bill into rows with a path key and looks each key up on the other side. Rows builds
 * the keys, Index maps them to row numbers, and Mark runs once in each direction to set the
 * statuses and count unmatched branches. Quantity changes are counted in the left run alone.
 */
#include "modules/production/VelBomCompare.h"

#include <QHash>
#include <QStringList>

namespace VelBomCompareImpl {

struct TRow {
  QString Key;  // the path of codes, with the occurrence of that path
  double Rate = 0;
  bool HasRate = false;
  int Parent = -1;
};

std::vector<TRow> Rows(const TVelRecordset& Rs) {
  std::vector<TRow> rows;
  const int level = Rs.FieldIndex(QStringLiteral("iLevel"));
  const int code = Rs.FieldIndex(QStringLiteral("sCode"));
  const int rate = Rs.FieldIndex(QStringLiteral("nInRate"));
  std::vector<int> stack;  // the rows on the way down, by depth
  std::vector<int> levels;
  QHash<QString, int> seen;
  for (int r = 0; r < Rs.RecordCount(); ++r) {
    const int l = level < 0 ? 0 : Rs.TextAt(r, level).trimmed().toInt();
    // Drops rows of the same depth or deeper, leaving the parent on top: after levels 0, 1, 2 a
    // row of level 1 pops two and hangs under the 0.
    while (!levels.empty() && levels.back() >= l) {
      levels.pop_back();
      stack.pop_back();
    }
    TRow row;
    row.Parent = stack.empty() ? -1 : stack.back();
    const QString path = (row.Parent < 0 ? QString() : rows[size_t(row.Parent)].Key + QLatin1Char('/')) +
                         (code < 0 ? QString() : Rs.TextAt(r, code).trimmed());
    // The count starts at 0 and the parent's count is part of the path: a second top-level A is
    // A#1 and its child B is A#1/B#0, so that B matches only under the other side's second A.
    row.Key = path + QLatin1Char('#') + QString::number(seen[path]++);
    const QString rateText = rate < 0 ? QString() : Rs.TextAt(r, rate).trimmed();
    row.HasRate = !rateText.isEmpty();
    row.Rate = rateText.toDouble();
    rows.push_back(row);
    stack.push_back(r);
    levels.push_back(l);
  }
  return rows;
}

// Marks each row of one side; answers the unmatched rows that start a branch.
int Mark(const std::vector<TRow>& mine, const QHash<QString, int>& other, const std::vector<TRow>& otherRows, const QString& missing,
         std::vector<QString>& status, int* changed) {
  int branches = 0;
  status.assign(mine.size(), QString());
  for (size_t i = 0; i < mine.size(); ++i) {
    const TRow& row = mine[i];
    auto it = other.constFind(row.Key);
    if (it == other.constEnd()) {
      status[i] = missing;
      // Parents come before children, so the parent's status is already set; a missing row with
      // three missing children counts 1.
      if (row.Parent < 0 || status[size_t(row.Parent)] != missing) ++branches;
      continue;
    }
    const TRow& twin = otherRows[size_t(it.value())];
    // qFuzzyCompare does not work against 0, hence the added 1; HasRate keeps a blank rate apart
    // from 0.
    const bool same = row.HasRate == twin.HasRate && qFuzzyCompare(1.0 + row.Rate, 1.0 + twin.Rate);
    status[i] = same ? QStringLiteral("相同") : QStringLiteral("用量不同");
    if (!same && changed) ++*changed;
  }
  return branches;
}

QHash<QString, int> Index(const std::vector<TRow>& rows) {
  QHash<QString, int> index;
  for (size_t i = 0; i < rows.size(); ++i) index.insert(rows[i].Key, int(i));
  return index;
}

}  // namespace VelBomCompareImpl

TVelBomComparison VelCompareBoms(const TVelRecordset& Left, const TVelRecordset& Right) {
  using namespace VelBomCompareImpl;
  const std::vector<TRow> left = Rows(Left);
  const std::vector<TRow> right = Rows(Right);
  TVelBomComparison c;
  int changed = 0;
  c.Differences += Mark(left, Index(right), right, QStringLiteral("删除"), c.Left, &changed);
  // No counter here, as the left run has already counted the changed pairs.
  c.Differences += Mark(right, Index(left), left, QStringLiteral("新增"), c.Right, nullptr);
  c.Differences += changed;
  return c;
}
