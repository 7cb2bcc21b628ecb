/*
 * Converts the dimension text into field paths and back, and builds rows holding every combination
 * of several value lists. SetDimensionText replaces the dimensions and then derives the distinct
 * pivot fields, which keeps the two in step. The cross table builder collects one list per field
 * through Add and makes its rows only on Build.
 */
#include "statements/VelPivotConfig.h"

#include "base/VelError.h"
#include "core/utl_public.h"

QStringList TVelPivotDimension::Fields() const {
  QStringList parts;
  SplitWideText(FPivotPath, QLatin1Char('\\'), parts);
  parts.removeAll(QString());
  return parts;
}

QString TVelPivotConfig::DimensionText() const {
  QStringList entries;
  for (const TVelPivotDimension& d : FDimensions) entries << d.PivotPath() + QLatin1Char(',') + BoolToYesNo(d.RequireSummary());
  return entries.join(QLatin1Char(';'));
}

void TVelPivotConfig::SetDimensionText(const QString& Value) {
  FDimensions.clear();
  QStringList items;
  SplitWideText(Value, QLatin1Char(';'), items);
  for (const QString& item : items) {
    if (item.isEmpty()) continue;  // "a;;b" or a final ";" adds no dimension
    TVelPivotDimension d;
    const int comma = item.indexOf(QLatin1Char(','));
    d.SetPivotPath(comma < 0 ? item : item.left(comma));
    d.SetRequireSummary(comma >= 0 && YesNoToBool(item.mid(comma + 1)));
    FDimensions.push_back(d);
  }
  UpdatePivotFields();
}

void TVelPivotConfig::UpdatePivotFields() {
  FPivotFields.clear();
  for (const TVelPivotDimension& d : FDimensions)
    for (const QString& f : d.Fields())
      if (!FPivotFields.contains(f, Qt::CaseInsensitive)) FPivotFields << f;
}

bool TVelPivotConfig::Check() const {
  if (FDimensions.empty()) throw EVelError(QStringLiteral("未定义多栏维度，无法进行多栏展开。"));
  if (FPivotResultFields.isEmpty()) throw EVelError(QStringLiteral("未定义多栏结果列，无法进行多栏展开。"));
  return true;
}

void TVelCrossTableBuilder::Add(const QString& FieldName, const QStringList& FieldValues) {
  // The two lists run in parallel: position i is both the column and its values in Build.
  FFieldNames << FieldName;
  FFieldValues.push_back(FieldValues);
}

void TVelCrossTableBuilder::Clear() {
  FFieldNames.clear();
  FFieldValues.clear();
}

void TVelCrossTableBuilder::Build() {
  // A new recordset each time, so rows handed out by an earlier Build are left alone.
  FDataSet = TVelRecordset::Create();
  for (const QString& name : FFieldNames) FDataSet->AddField(name, TVelFieldType::ftWideString, 255);
  // Stays 0 until the first list with values, then multiplies: sizes 2, 0 and 3 give 6 rows.
  qint64 rows = 0;
  for (const QStringList& values : FFieldValues)
    if (!values.isEmpty()) rows = (rows == 0 ? 1 : rows) * values.size();
  const QVariantList empty(FFieldNames.size(), QString());
  for (qint64 r = 0; r < rows; ++r) FDataSet->AppendRecord(empty);
  for (size_t i = 0; i < FFieldValues.size(); ++i) {
    const QStringList& values = FFieldValues[i];
    if (values.isEmpty()) continue;
    // With lists A, B and x, y, z the first list has repeat 3, so rows 0 to 5 get A A A B B B; the
    // second has repeat 1 and gets x y z x y z.
    qint64 repeat = 1;  // how many consecutive rows share one value of list i
    for (size_t j = i + 1; j < FFieldValues.size(); ++j)
      if (!FFieldValues[j].isEmpty()) repeat *= FFieldValues[j].size();
    for (qint64 r = 0; r < rows; ++r) FDataSet->SetCellValue(int(r), int(i), values[int((r / repeat) % values.size())]);
  }
  FDataSet->First();
}
