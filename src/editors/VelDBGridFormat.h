#pragma once
// The saved format of a schema-driven grid and its row colour rules. A
// format is one XML text per user, function and grid (root "Grid", children
// "RowColorTransformers" and "Columns"); merging it changes the grid's own
// copy of the column definitions before the columns are built.
#include "editors/VelGridColumn.h"

#include <QString>
#include <memory>
#include <vector>

class TVelRecordset;

// Colour of a rule without a "Color" attribute: the system's window-text
// colour constant.
inline constexpr quint32 kVelClWindowText = 0x80000008u;

// Colours whole rows by a field's value: 等于, 大于, 大于等于, 小于, 小于等于
// on numbers for numeric fields, else on texts ignoring capitals.
class TVelDBGridRowColorTransformer {
public:
  QString Express() const { return FExpress; }
  void SetExpress(const QString& v) { FExpress = v; }
  QString Comparer() const { return FComparer; }
  void SetComparer(const QString& v) {
    FComparer = v;
    FParsed = false;
  }
  QString Value1() const { return FValue1; }
  void SetValue1(const QString& v) {
    FValue1 = v;
    FParsed = false;
  }
  QString Value2() const { return FValue2; }
  void SetValue2(const QString& v) { FValue2 = v; }
  quint32 Color() const { return FColor; }
  void SetColor(quint32 v) { FColor = v; }
  bool Ignored() const { return FIgnore; }

  // True when row (a view row) of rows meets the rule. The field is looked
  // up once per recordset; a rule with an empty Express or Comparer, a
  // missing field or an unknown Comparer never colours; a rule that raises
  // is off for the rest of its life.
  bool Satisfy(const TVelRecordset& rows, int row);

private:
  QString FComparer;
  QString FValue1;
  QString FValue2;
  QString FExpress;
  quint32 FColor = kVelClWindowText;
  bool FIgnore = false;
  bool FPrepared = false;
  // Comparer and Value1 as tested (read once, not per row).
  bool FParsed = false;
  int FOperator = 0;  // 0: unknown, then 等于, 大于, 大于等于, 小于, 小于等于
  double FNumber = 0;
  QString FLowerValue;
  const TVelRecordset* FFieldOf = nullptr;
  int FFieldCount = -1;
  int FField = -1;
};

using TVelRowColorTransformers = std::vector<std::unique_ptr<TVelDBGridRowColorTransformer>>;

// Merges a saved format into the definitions: rules are appended; each
// "Columns" child naming a definition sets its caption, width, decimals,
// alignment, sort, sort index, sum kind and (only while shown) visibility,
// and its Index from -100 up, so saved columns come first in saved order.
// Raises EVelError with the parser's message for a text that does not
// parse (nothing changed then).
void VelMergeGridFormat(const QString& text, TVelGridInfo& grid, TVelRowColorTransformers& rules);

// One column as the format keeps it: the live column and its title's sort
// index (1-based place among the markers; 0 when not sorted).
struct TVelGridFormatColumn {
  const TVelGridColumn* Column = nullptr;
  int SortIndex = 0;
};
// The format text: declared GB18030, tab-indented, the rules and the
// columns in the order given.
QString VelGridFormatText(const TVelRowColorTransformers& rules, const QVector<TVelGridFormatColumn>& columns);
