/*
 * Builds the schema for scripts of version 4.31.01 from two sources: design rows fetched from the
 * business server and sections of the script itself. BuildParsed fixes the order: wildcards and
 * attribute, then the fetch, then data objects, data mining and statistics, and after these the
 * script sections through a local table of inherited and own readers. Forms and grids can draw on
 * the elements read before, so they have to come later. Where an inherited reader sets more than
 * this version knows, a small wrapper or a later pass takes the surplus away.
 */
#include "definitions/VelFunctionSchemaBuilderV43101.h"

#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "core/VelDesignRows.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScriptXml.h"
#include "core/VelTextTables.h"

namespace VelBuilderV43101 {
// The source of a form or grid of this version.
bool IsSource(const QString& SourceType, const char* Name) {
  return VelSameText(SourceType, QString::fromLatin1(Name));
}
}  // namespace VelBuilderV43101

using namespace VelBuilderV43101;

void TVelFunctionSchemaBuilderV43101::BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) {
  const auto held = HoldScript(Doc, AScript);
  ReadWildcards();
  ReadAttribute();
  LoadDesignRows(false);
  ReadDatas();
  Read43101DataMinings();
  BuildStatistics(false);
  using TReader = void (TVelFunctionSchemaBuilderV43101::*)(const TVelScriptElement&);
  // The order of this table decides, not the order of the sections in the script. It stands in for
  // the handlers the base constructor registers, so a reader added through RegisterNodeHandler
  // does not run for this version. DataMinings is absent because the design rows supply those
  // items.
  const std::pair<const char*, TReader> readers[] = {
      {"Buttons", &TVelFunctionSchemaBuilderV43101::Read43101Buttons},
      {"Filters", &TVelFunctionSchemaBuilderV43101::Read41101Filters},
      {"FunctionLinks", &TVelFunctionSchemaBuilderV43101::ReadFunctionLinks},
      {"Nodes", &TVelFunctionSchemaBuilderV43101::ReadNodes},
      {"Grids", &TVelFunctionSchemaBuilderV43101::Read43101Grids},
      {"Parameters", &TVelFunctionSchemaBuilderV43101::ReadParameters},
      {"Sessions", &TVelFunctionSchemaBuilderV43101::Read43101Sessions},
      {"RelFunctions", &TVelFunctionSchemaBuilderV43101::ReadRelFunctions},
      {"Sheets", &TVelFunctionSchemaBuilderV43101::Read41101Sheets},
      {"SubFunctions", &TVelFunctionSchemaBuilderV43101::Read41101SubFunctions},
      {"Traces", &TVelFunctionSchemaBuilderV43101::ReadTraces},
      {"Mappings", &TVelFunctionSchemaBuilderV43101::Read43101Mappings},
      {"Logics", &TVelFunctionSchemaBuilderV43101::Read41101Logics},
  };
  for (const auto& [tag, reader] : readers) {
    const TVelScriptElement section = Section(QString::fromLatin1(tag));
    if (!section.isNull()) (this->*reader)(section);
  }
  // Has to follow the RelFunctions reader, which marks a pair numeric when its master field is
  // "rid".
  ClearNumericRelations();
  ReadInterferes(true);
  ReadReports(false);
  // "功能信息.逻辑Xml" stays as the Logics reader set it.
  PublishSheetWhere();
}

// BuildParsed of this version does not load FSequenceNos, so the sequence number has to come from
// the row. The average columns stored here are used later by BuildGridFromElements.
void TVelFunctionSchemaBuilderV43101::CompleteElement(TVelElementInfo& Element, const TVelDesignFields& Row, bool,
                                                      const TVelDataInfo&) const {
  // The row carries its own sequence number and average columns; a sheet
  // does not make hSheet a key and no parameter hides an element.
  Element.SetSequenceNo(DesignText(Row.Rows(), "sSequenceNo"));
  Element.SetAvgBy(DesignText(Row.Rows(), "sAvgBy"));
}

// Needs LoadDesignRows to have run. An answer without a DataMining entry raises an error, while an
// entry without rows adds nothing.
void TVelFunctionSchemaBuilderV43101::Read43101DataMinings() {
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("DataMining"));
  for (; !rows->Eof(); rows->Next()) {
    auto d = std::make_unique<TVelDataMiningInfo>();
    d->SetCaption(DesignText(*rows, "sCaption"));
    d->SetDataName(DesignText(*rows, "sDataName"));
    d->SetKpiName(DesignText(*rows, "sKpiName"));
    d->SetUom(DesignText(*rows, "sUom"));
    d->SetFormula(DesignText(*rows, "sFormula"));
    // The parameters arrive as one text column here, not as child elements as in a script section.
    d->Parameters().SetText(DesignText(*rows, "sParameter"));
    FFunctionSchema.DataMinings().Add(std::move(d));
  }
}

void TVelFunctionSchemaBuilderV43101::Read43101Buttons(const TVelScriptElement& Node) {
  // Taking the count first limits the clearing below to the buttons this call adds.
  const int first = FFunctionSchema.Buttons().Count();
  ReadButtons(Node);
  // Buttons of this version carry no logic rule.
  for (int i = first; i < FFunctionSchema.Buttons().Count(); ++i) FFunctionSchema.Buttons().GetItem(i)->SetLogic(QString());
}

void TVelFunctionSchemaBuilderV43101::Read43101Mappings(const TVelScriptElement& Node) {
  // Without a target function the capture description stays empty.
  if (ScriptAttr(Node, "TargetFunction").isEmpty()) return;
  ReadMappings(Node);
}

void TVelFunctionSchemaBuilderV43101::Read43101Grids(const TVelScriptElement& Node) {
  for (const TVelScriptElement& g : ScriptChildren(Node)) {
    auto grid = std::make_unique<TVelGridInfo>();
    grid->SetName(ScriptAttr(g, "Name"));
    grid->SetAllowSort(ScriptFlag(g, "AllowSort", true));
    // A missing SourceType counts as "Script". With a value that matches neither test the grid is
    // still added, but gets no columns here.
    const QString source = ScriptAttr(g, "SourceType", QStringLiteral("Script"));
    if (IsSource(source, "Element"))
      BuildGridFromElements(*grid, *DataOfDataName());
    else if (IsSource(source, "Script"))
      BuildGridFromXml(*grid, g);
    FFunctionSchema.Grids().Add(std::move(grid));
  }
}

void TVelFunctionSchemaBuilderV43101::Read43101Sessions(const TVelScriptElement& Node) {
  for (const TVelScriptElement& s : ScriptChildren(Node)) {
    const QString name = ScriptAttr(s, "Name");
    auto form = std::make_unique<TVelFormInfo>();
    // The name goes in before the edits are built, because BuildFormFromElements tests it to
    // decide how they are named.
    form->SetName(name);
    const QString source = ScriptAttr(s, "SourceType", QStringLiteral("Script"));
    if (IsSource(source, "Element"))
      BuildFormFromElements(*form, *DataOfDataName());
    else if (IsSource(source, "Script"))
      BuildFormFromXml(*form, s, false);
    FFunctionSchema.Forms().Add(name, std::move(form));
  }
}

void TVelFunctionSchemaBuilderV43101::BuildGridFromElements(TVelGridInfo& Grid, const TVelDataInfo& Data) const {
  // Only this grid is narrowed to the two header sections; other grids take elements of any
  // section.
  const bool header = VelSameText(Grid.Name(), QStringLiteral("VoucherHeader"));
  for (int i = 0; i < Data.ElementCount(); ++i) {
    const TVelElementInfo* e = Data.Element(i);
    if (e->InteractiveMeans() == imInput) continue;
    if (header && !VelSameText(e->Section(), QStringLiteral("表头")) && !VelSameText(e->Section(), QStringLiteral("表头扩展")))
      continue;
    std::unique_ptr<TVelGridColumnInfo> col = ColumnFromElement(*e);
    // The index is the element's position in the data object, so skipped elements leave gaps: if
    // element 1 of 0 to 2 is input-only, the columns get 0 and 2.
    col->SetIndex(i);
    // An average over two columns is the first summed over the second summed.
    const QStringList avgBy = e->AvgBy().split(QLatin1Char(','));
    // With "fAmt, fQty" and precision 2 this gives ROUND(IIF($fQty = 0, 0, $fAmt / $fQty), 2); the
    // IIF avoids a division by zero. Any other number of names leaves the sum formula as
    // ColumnFromElement set it.
    if (col->SumType() == fvtAvg && avgBy.size() == 2)
      col->SetSumFormula(QStringLiteral("ROUND(IIF($%1 = 0, 0, $%2 / $%1), %3)")
                             .arg(avgBy[1].trimmed(), avgBy[0].trimmed(), QString::number(col->Precision())));
    Grid.AddColumn(std::move(col));
  }
}

void TVelFunctionSchemaBuilderV43101::BuildFormFromElements(TVelFormInfo& Form, const TVelDataInfo& Data) const {
  // The query form names its edits by full name, other forms by field name.
  const bool queryForm = VelSameText(Form.Name(), QStringLiteral("GBF"));
  static const QStringList leftOut = {QStringLiteral("内部"), QStringLiteral("扩展"), QStringLiteral("单头扩展"),
                                      QStringLiteral("明细扩展")};
  for (int i = 0; i < Data.ElementCount(); ++i) {
    const TVelElementInfo* e = Data.Element(i);
    const QString editName = queryForm ? e->FullName() : e->FieldName();
    // The FindEdit test keeps edit names unique: of two elements that give the same name, the
    // first in element order wins.
    if (leftOut.contains(e->Section(), Qt::CaseInsensitive) || e->InteractiveMeans() == imOutput ||
        e->InteractiveMeans() == imHide || Form.FindEdit(editName))
      continue;
    Form.AddEdit(EditFromElement(*e, editName));
  }
}
