/*
 * Works out the columns of a multi-column statement from its dimensions. VelBuildPivotLayout
 * parses the dimension text, has ClassifyElements fill the field lists and then lets ExpandColumns
 * copy the fixed columns and add the result columns for each combination of dictionary values.
 * Classifying must follow the parsing because it skips the pivot fields, and it appends, so it
 * needs lists that are still empty. VelPivotShownRows handles the query's rows and recognises the
 * expanded fields by the same name prefix.
 */
#include "statements/VelPivotLayout.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "statements/VelStatementRules.h"

namespace {
const QString kTotal = QStringLiteral("合计");
// Used both to name the expanded columns and to find their fields in the pivot result, so the two
// uses must stay the same.
const QString kSeparator = QStringLiteral("___");

void AddCopy(TVelGridInfo& Target, const TVelGridColumnInfo& Source, const QString& FullName, const QString& Caption) {
  auto column = std::make_unique<TVelGridColumnInfo>();
  column->Assign(Source);
  column->SetFullName(FullName);
  column->SetCaption(Caption);
  // Set before the column is added, so the count is its position and columns are numbered in the
  // order they are added.
  column->SetIndex(Target.ColumnCount());
  column->SetMultiColumn(false);  // already spread: the grid shows it as it is
  Target.AddColumn(std::move(column));
}
}  // namespace

void TVelPivotLayout::ClassifyElements(TVelPivotConfig& Config) const {
  for (int i = 0; i < FData.ElementCount(); ++i) {
    const TVelElementInfo* e = FData.Element(i);
    if (e->InteractiveMeans() == imInput || Config.PivotFields().contains(e->FullName(), Qt::CaseInsensitive)) continue;
    // The first test that fits decides, so a multi-column element is a result field whatever its
    // statistic. An element that is not multi-column and has no statistic joins no list and gets
    // no column in the expanded layout.
    if (e->MultiColumn())
      Config.PivotResultFields() << e->FullName();
    else if (e->StatisticsMeans() == smGroupBy || e->StatisticsMeans() == smMultiColumn)
      Config.GroupByFields() << e->FullName();
    else if (e->StatisticsMeans() != smNone)
      Config.SummaryFields() << e->FullName();
  }
}

QStringList TVelPivotLayout::DataDicNames(const TVelPivotConfig& Config) const {
  QStringList names;
  for (const QString& f : Config.PivotFields()) names << GetDataDicName(f);
  return names;
}

QString TVelPivotLayout::GetDataDicName(const QString& FullName) const {
  const TVelElementInfo* e = FData.FindElement(FullName);
  if (!e) throw EVelError(QStringLiteral("未在数据元素中发现字段“%1”的定义。").arg(FullName));
  if (e->DataDicName().isEmpty()) throw EVelError(QStringLiteral("字段“%1”不是数据字典类型，无法进行多栏展开。").arg(FullName));
  return e->DataDicName();
}

TVelRecordsetPtr TVelPivotLayout::BuildCombinations(const QStringList& Fields) const {
  TVelCrossTableBuilder builder;
  for (const QString& f : Fields) builder.Add(f, FValues(GetDataDicName(f)));
  builder.Build();
  // Raised only when no field has any value. If just one of several dictionaries is empty, its
  // field stays empty in each combination.
  if (builder.Recordset()->IsEmpty()) throw EVelError(QStringLiteral("由于多栏展开字段上的数据字典内容不存在，无法进行多栏展开。"));
  return builder.Recordset();
}

std::unique_ptr<TVelGridInfo> TVelPivotLayout::ExpandColumns(const TVelGridInfo& Source, const TVelPivotConfig& Config) const {
  Config.Check();
  auto layout = std::make_unique<TVelGridInfo>();
  layout->SetName(Source.Name());
  layout->SetAllowSort(Source.AllowSort());
  // Group-by columns come before summary columns. A name Source lacks is left out silently here,
  // while a missing result column raises in AddResultColumns.
  for (const QStringList* names : {&Config.GroupByFields(), &Config.SummaryFields()})
    for (const QString& name : *names)
      if (const TVelGridColumnInfo* column = Source.FindColumn(name)) AddCopy(*layout, *column, column->FullName(), column->Caption());
  for (const TVelPivotDimension& d : Config.Dimensions()) {
    const TVelRecordsetPtr combinations = BuildCombinations(d.Fields());
    for (int row = 0; row < combinations->RecordCount(); ++row) {
      QStringList values;
      for (int f = 0; f < combinations->FieldCount(); ++f) values << combinations->ValueAt(row, f).toString();
      // The total is offered before every row, but AddResultColumns drops repeated names, so it
      // ends up once, ahead of its group's first combination. This relies on the last field
      // varying fastest. For 华东 with two goods, both rows offer 华东, 合计 and only the first adds it.
      // With a single field there is one total for the whole dimension.
      if (d.RequireSummary()) {
        QStringList total = values;
        total.last() = kTotal;
        AddResultColumns(*layout, Source, Config, total);
      }
      AddResultColumns(*layout, Source, Config, values);
    }
  }
  return layout;
}

void TVelPivotLayout::AddResultColumns(TVelGridInfo& Target, const TVelGridInfo& Source, const TVelPivotConfig& Config,
                                       const QStringList& Values) const {
  const bool single = Config.PivotResultFields().size() == 1;
  for (const QString& result : Config.PivotResultFields()) {
    const TVelGridColumnInfo* source = Source.FindColumn(result);
    if (!source) throw EVelError(QStringLiteral("未找到多栏结果列“%1”的定义。").arg(result));
    const QString name = source->FullName() + kSeparator + Values.join(QLatin1Char('_'));
    // Reached by a group's repeated totals and by dimensions that share a combination; the first
    // column stands.
    if (Target.FindColumn(name)) continue;
    const QString levels = Values.join(QLatin1Char('|'));
    AddCopy(Target, *source, name,
            single ? source->Caption() + QLatin1Char('|') + levels : levels + QLatin1Char('|') + source->Caption());
  }
}

std::unique_ptr<TVelGridInfo> VelBuildPivotLayout(const QString& DimensionText, const TVelDataInfo& Data, const TVelGridInfo& Source,
                                                  const TVelDataDicValues& Values) {
  TVelPivotConfig config;
  config.SetDimensionText(DimensionText);
  // The layout keeps a reference to Data, which must outlive it, but holds its own copy of Values.
  TVelPivotLayout layout(Data, Values);
  layout.ClassifyElements(config);
  return layout.ExpandColumns(Source, config);
}

TVelRecordsetPtr VelPivotShownRows(const TVelDataInfo& Data, const TVelRecordsetPtr& Rows) {
  if (!Rows || Rows->IsEmpty()) return nullptr;
  QStringList heads, tails;
  for (int i = 0; i < Data.ElementCount(); ++i) {
    const TVelElementInfo* e = Data.Element(i);
    if (e->Attribute() != eaSnakeHead && e->Attribute() != eaSnakeTail) continue;
    // Ending the prefix with the separator keeps out the unexpanded field itself and fields whose
    // longer names merely begin the same way.
    const QString prefix = e->FullName() + kSeparator;
    for (const QString& field : Rows->FieldNames())
      if (field.startsWith(prefix, Qt::CaseInsensitive)) (e->Attribute() == eaSnakeHead ? heads : tails) << field;
  }
  // Three expanded head fields need three tail fields. Only the numbers are compared; both lists
  // follow the order of the elements, then that of the fields in Rows.
  if (heads.isEmpty() || heads.size() != tails.size()) return Rows;
  return CalcSnakeBalance(Rows, heads, tails);
}
