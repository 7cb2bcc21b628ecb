/*
 * Turns a flat list of rows that carry their depth into a tree whose rows name their parent by
 * index. VelBuildLevelTree sorts the fields into shown and colour ones, then walks the records
 * once, remembering for each level the row last placed there. Rows and colours it can't use don't
 * stop the build: they are counted, and Note words these counts for the user.
 */
#include "statements/VelLevelTree.h"

#include <array>

namespace {

bool IsColorField(const QString& Name) {
  return Name.startsWith(QLatin1String("ForeColor"), Qt::CaseInsensitive) ||
         Name.startsWith(QLatin1String("BackColor"), Qt::CaseInsensitive);
}

// The colour of a row's field; a field absent leaves the window's colour.
std::optional<TVelColor> RowColor(const TVelRecordset& Rows, int Record, int Field, bool& Bad) {
  if (Field < 0 || Rows.IsNullAt(Record, Field)) return std::nullopt;
  const QString text = Rows.TextAt(Record, Field).trimmed();
  if (text.isEmpty()) return std::nullopt;
  const std::optional<TVelColor> color = VelHexColor(text);
  // Bad is only set here, not cleared, so one flag can serve both colours of a row and the row is
  // counted once.
  if (!color) Bad = true;
  return color;
}

}  // namespace

std::optional<TVelColor> VelHexColor(const QString& Text) {
  QString digits = Text.trimmed();
  if (digits.startsWith(QLatin1Char('$'))) digits.remove(0, 1);
  // Eight hexadecimal digits fill the 32 bits of the value; longer text is refused even when the
  // extra digits are zeros. "$FF0000" gives 16711680, which is pure blue.
  if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return TVelColor(value);
}

QString TVelLevelTree::Note() const {
  QStringList parts;
  if (Unplaced > 0) parts << QStringLiteral("有 %1 行的层次不在 1 到 %2 之间，未显示").arg(Unplaced).arg(VelMaxTreeLevel);
  if (BadColours > 0) parts << QStringLiteral("有 %1 行的颜色不是十六进制数，按窗口颜色显示").arg(BadColours);
  return parts.isEmpty() ? QString() : parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

TVelLevelTree VelBuildLevelTree(const TVelRecordset& Rows) {
  TVelLevelTree tree;
  std::vector<int> dataFields;
  for (int f = 0; f + 1 < Rows.FieldCount(); ++f) {
    const QString name = Rows.FieldDef(f).Name;
    if (IsColorField(name)) {
      tree.ColorFieldNames << name;
    } else {
      tree.DataFieldNames << name;
      dataFields.push_back(f);
    }
  }
  // Only the exact names colour a row, and only when they are colour
  // fields (not the last, hidden one).
  auto colorField = [&](const char* Name) {
    for (const QString& name : tree.ColorFieldNames)
      if (name.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0) return Rows.FieldIndex(name);
    return -1;
  };
  const int foreField = colorField("ForeColor");
  const int backField = colorField("BackColor");
  const int levelField = Rows.FieldIndex(QStringLiteral("__Level__"));

  // lastAt[L]: the row last placed at level L, -1 when none; slot 0 is the root.
  std::array<int, VelMaxTreeLevel + 1> lastAt;
  lastAt.fill(-1);
  std::array<bool, VelMaxTreeLevel + 1> filled{};
  filled[0] = true;
  for (int r = 0; r < Rows.RecordCount(); ++r) {
    bool ok = false;
    // Without a level field ok stays false, so every row is counted as unplaced.
    const int level = levelField < 0 ? 0 : Rows.TextAt(r, levelField).trimmed().toInt(&ok);
    if (!ok || level < 1 || level > VelMaxTreeLevel) {
      ++tree.Unplaced;
      continue;
    }
    // The search upwards ends at slot 0 at the latest, which stays filled. For levels 1, 3, 2 the
    // second row finds slot 2 unfilled and hangs under the first; the third hangs there too and
    // clears slot 3.
    int parentLevel = level - 1;
    while (!filled[size_t(parentLevel)]) --parentLevel;
    TVelLevelTreeRow row;
    row.Record = r;
    row.Level = level;
    row.Parent = lastAt[size_t(parentLevel)];
    for (int f : dataFields) row.Cells << Rows.TextAt(r, f);
    bool bad = false;
    row.ForeColor = RowColor(Rows, r, foreField, bad);
    row.BackColor = RowColor(Rows, r, backField, bad);
    if (bad) ++tree.BadColours;
    // Taken before the push_back below, so this is the row's own index in tree.Rows. It falls
    // behind Record once a row has been skipped.
    lastAt[size_t(level)] = int(tree.Rows.size());
    filled[size_t(level)] = true;
    for (int deeper = level + 1; deeper <= VelMaxTreeLevel; ++deeper) {
      lastAt[size_t(deeper)] = -1;
      filled[size_t(deeper)] = false;
    }
    tree.Rows.push_back(std::move(row));
  }
  return tree;
}
