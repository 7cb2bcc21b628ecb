// Forms, grids, reports and interferes: made from the data object's elements
// or from the script's hand-made definitions, then adjusted by the
// interfere design rows.
#include "core/VelCollections.h"
#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "core/utl_public.h"
#include "core/VelDesignRows.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaBuilderV43102.h"
#include "definitions/VelScriptXml.h"
#include "core/VelTextTables.h"

#include <QRegularExpression>

namespace VelBuilderV43102Forms {
// The first child of Parent whose attribute Attribute equals Value
// (capitals ignored), or a null element.
TVelScriptElement ChildByAttribute(const TVelScriptElement& Parent, const char* Attribute, const QString& Value) {
  // Several children may carry the same value; document order decides, and callers test the result
  // with isNull.
  for (TVelScriptElement c = Parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
    if (VelSameText(ScriptAttr(c, Attribute), Value)) return c;
  return TVelScriptElement();
}

// The two source types a session or grid row can name. With another text the form or grid is still
// added to the schema, but without edits or columns.
const QString SourceElements = QStringLiteral("数据元素");
const QString SourceScript = QStringLiteral("外部脚本");
}  // namespace VelBuilderV43102Forms

using namespace VelBuilderV43102Forms;

// Cuts the data name and its dot from the front: with the data name "Order", "order.GAF" becomes
// "GAF", while "GAF" and "Orders.GAF" stay unchanged. The dot in the prefix is what keeps the
// longer name "Orders" from matching.
QString TVelFunctionSchemaBuilderV43102::RowObjectName(const QString& Name) const {
  const QString prefix = FDataName + QLatin1Char('.');
  return Name.startsWith(prefix, Qt::CaseInsensitive) ? Name.mid(prefix.size()) : Name;
}

// Callers dereference the result directly, so a missing data object raises an error here instead
// of returning null. FDataName therefore has to name an object that is already in the schema.
TVelDataInfo* TVelFunctionSchemaBuilderV43102::DataOfDataName() const {
  TVelDataInfo* data = FFunctionSchema.Datas().Find(FDataName);
  if (!data) throw EVelError(QStringLiteral("未发现数据 ") + FDataName + QStringLiteral(" 的定义。"));
  return data;
}

// ---- forms ------------------------------------------------------------------------

void TVelFunctionSchemaBuilderV43102::ReadSessions() {
  // Each design row yields one form, filled from the data elements or from the script session of
  // the same name. These forms have to be in place before ReadScriptSessions runs, as that method
  // leaves out names that already exist.
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("Session"));
  const TVelScriptElement sessions = Section(QStringLiteral("Sessions"));
  for (; !rows->Eof(); rows->Next()) {
    auto form = std::make_unique<TVelFormInfo>();
    form->SetName(RowObjectName(DesignText(*rows, "sSessionName")));
    form->SetStyle(StrToFormRenderStyle(DesignText(*rows, "sStyle")));
    const QString source = DesignText(*rows, "sSourceType");
    if (VelSameText(source, SourceElements)) {
      BuildFormFromData(*form, *DataOfDataName());
    } else if (VelSameText(source, SourceScript)) {
      const TVelScriptElement node = ChildByAttribute(sessions, "Name", form->Name());
      if (!node.isNull()) BuildFormFromXml(*form, node);
    }
    // The name is copied out first because the next call moves the form away. Reading form->Name()
    // within the same argument list could meet an empty pointer, as the order in which arguments
    // are evaluated is not fixed.
    const QString name = form->Name();
    FFunctionSchema.Forms().Add(name, std::move(form));
  }
}

// Adds the script sessions that no design row has claimed. Since each new form is added at once, a
// second session with the same name is skipped too.
void TVelFunctionSchemaBuilderV43102::ReadScriptSessions() {
  const TVelScriptElement sessions = Section(QStringLiteral("Sessions"));
  for (TVelScriptElement s = sessions.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
    const QString name = ScriptAttr(s, "Name");
    if (FFunctionSchema.Forms().Exists(name)) continue;
    auto form = std::make_unique<TVelFormInfo>();
    form->SetName(name);
    BuildFormFromXml(*form, s);
    FFunctionSchema.Forms().Add(name, std::move(form));
  }
}

// Makes one edit for each element that a user may enter, in element order. Internal and
// output-only elements are left out, as is an element whose edit name is already taken.
void TVelFunctionSchemaBuilderV43102::BuildFormFromData(TVelFormInfo& Form, const TVelDataInfo& Data) const {
  // The form GBF names its edits by full name, the others by field name. Elements Orders_sCode and
  // Items_sCode thus give two edits in GBF, but elsewhere only the first, as both would be called
  // sCode.
  const bool queryForm = VelSameText(Form.Name(), QStringLiteral("GBF"));
  for (int i = 0; i < Data.ElementCount(); ++i) {
    const TVelElementInfo* e = Data.Element(i);
    const QString editName = queryForm ? e->FullName() : e->FieldName();
    if (VelSameText(e->Section(), QStringLiteral("内部")) || e->InteractiveMeans() == imOutput || Form.FindEdit(editName))
      continue;
    std::unique_ptr<TVelEditInfo> edit = EditFromElement(*e, editName);
    edit->SetIsAK(e->IsAK());
    edit->SetSumType(StrToSumType(e->SumType()));
    // Elements of the extension sections appear in the form but cannot be edited, whatever their
    // own enabled flag says.
    if (VelSameText(e->Section(), QStringLiteral("扩展")) || VelSameText(e->Section(), QStringLiteral("单头扩展")) ||
        VelSameText(e->Section(), QStringLiteral("明细扩展")))
      edit->SetEnabled(false);
    if (edit->EditType() == etSpecial && !edit->Visible()) continue;  // a hidden special control has no use
    Form.AddEdit(std::move(edit));
  }
}

// Copies an element's settings into a new edit that the caller owns. The key mark and the sum type
// are left to the caller. Of the steps at the end, the later ones overrule the earlier, so their
// order decides which provider and which edit type remain.
std::unique_ptr<TVelEditInfo> TVelFunctionSchemaBuilderV43102::EditFromElement(const TVelElementInfo& Element,
                                                                               const QString& EditName) const {
  const TVelElementInfo* e = &Element;
  auto edit = std::make_unique<TVelEditInfo>();
  edit->SetAllowEmpty(e->AllowEmpty());
  edit->SetCaption(e->Caption());
  edit->SetColSpan(e->ColSpan());
  edit->SetRowSpan(e->RowSpan());
  edit->SetDefault(e->Default());
  edit->SetEnabled(e->Enabled());
  edit->SetFieldName(e->FieldName());
  edit->SetFullName(e->FullName());
  edit->SetFormula(e->Formula());
  edit->SetGroup(e->Group());
  edit->SetHint(e->Hint());
  edit->SetLock(e->Lock());
  edit->SetMaxLength(e->MaxLength());
  edit->SetPostfix(e->Postfix());
  edit->SetPrecision(e->Precision());
  edit->SetTableName(e->TableName());
  // Visibility comes from the interactive means and not from the element's visible flag, which is
  // why code that hides an element has to set imHide as well.
  edit->SetVisible(e->InteractiveMeans() != imHide);
  edit->SetMatchType(StrToMatchType(e->Match()));
  edit->SetName(EditName);
  edit->SetDataType(e->DataType());
  // A dictionary needs a control that offers choices, so other edit types become a drop-down; an
  // edit that is already a drop-down or a multiple choice keeps its type.
  if (!e->DataDicName().isEmpty()) {
    edit->SetProviderType(dptDataDic);
    edit->SetProvider(e->DataDicName());
    if (edit->EditType() != etDropDown && edit->EditType() != etMultiChoice) edit->SetEditType(etDropDown);
  }
  // Replaces a dictionary provider set just above, so an element that has both ends up with the
  // sequence number as its provider. The edit type is not touched here.
  if (!e->SequenceNo().isEmpty()) {
    edit->SetProviderType(dptSequenceNo);
    edit->SetProvider(e->SequenceNo());
  }
  if (e->DataType() == QStringLiteral("富文本")) edit->SetEditClassName(QStringLiteral("TVelRichEdit"));
  // Runs last so that a control with its own class stays special even when a dictionary name has
  // just made it a drop-down.
  if (!edit->EditClassName().isEmpty()) edit->SetEditType(etSpecial);
  return edit;
}

// Reads a session of two levels: the children of the session are groups, and the children of a
// group are edits that take the group's caption. Attributes left out get defaults that give a
// usable edit: visible, enabled, allowed to be empty and one cell in size. Unlike
// BuildFormFromData, it does not look for an edit of the same name before adding one.
void TVelFunctionSchemaBuilderV43102::BuildFormFromXml(TVelFormInfo& Form, const TVelScriptElement& Session,
                                                       bool IsAKFromData) const {
  const bool queryForm = VelSameText(Form.Name(), QStringLiteral("GBF"));
  for (TVelScriptElement group = Session.firstChildElement(); !group.isNull(); group = group.nextSiblingElement()) {
    for (TVelScriptElement c = group.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
      auto edit = std::make_unique<TVelEditInfo>();
      edit->SetAllowEmpty(ScriptFlag(c, "AllowEmpty", true));
      edit->SetCaption(ScriptAttr(c, "Caption"));
      edit->SetColSpan(ScriptInt(c, "ColSpan", 1));
      edit->SetDefault(ScriptAttr(c, "Default"));
      edit->SetEditClassName(ScriptAttr(c, "EditClassName"));
      edit->SetEnabled(ScriptFlag(c, "Enabled", true));
      edit->SetFieldName(ScriptAttr(c, "FieldName"));
      edit->SetFormula(ScriptAttr(c, "Formula"));
      edit->SetGroup(ScriptAttr(group, "Caption"));
      edit->SetHint(ScriptAttr(c, "Hint"));
      edit->SetLock(ScriptFlag(c, "Lock", false));
      edit->SetMaxLength(ScriptInt(c, "MaxLength", 0));
      edit->SetPostfix(ScriptAttr(c, "Postfix"));
      edit->SetPrecision(ScriptInt(c, "Precision", 0));
      edit->SetSumType(StrToSumType(ScriptAttr(c, "SumType")));
      edit->SetRowSpan(ScriptInt(c, "RowSpan", 1));
      edit->SetSearchable(ScriptFlag(c, "Searchable", false));
      edit->SetShowEditor(ScriptFlag(c, "ShowEditor", false));
      edit->SetTableName(ReplaceWildcards(ScriptAttr(c, "TableName")));
      edit->SetVisible(ScriptFlag(c, "Visible", true));
      edit->SetMatchType(StrToMatchType(ScriptAttr(c, "Match")));
      // Needs the table and field names set above, with wildcards already replaced. Table "Orders"
      // and field "sCode" give "Orders_sCode"; without a table the field name stands alone. This
      // has to match the full names of the data elements for the key lookup below to find
      // anything.
      edit->SetFullName(edit->TableName().isEmpty() ? edit->FieldName()
                                                    : edit->TableName() + QLatin1Char('_') + edit->FieldName());
      const QString dataType = ScriptAttr(c, "DataType");
      edit->SetDataType(dataType);
      if (dataType == QStringLiteral("富文本")) edit->SetEditClassName(QStringLiteral("TVelRichEdit"));
      // The special type is set before the dictionary is looked at, so here a dictionary name
      // turns a control with its own class into a drop-down. EditFromElement takes these steps in
      // the opposite order.
      if (!edit->EditClassName().isEmpty()) edit->SetEditType(etSpecial);
      const QString dataDic = ScriptAttr(c, "DataDicName");
      if (!dataDic.isEmpty()) {
        edit->SetProviderType(dptDataDic);
        edit->SetProvider(dataDic);
        if (edit->EditType() != etDropDown && edit->EditType() != etMultiChoice) edit->SetEditType(etDropDown);
      }
      const QString sequenceNo = ScriptAttr(c, "SequenceNo");
      // The provider blocks run from dictionary over sequence number and provider class to lookup,
      // and each overwrites the one before. An edit with both a SequenceNo and a filled Lookup
      // node ends up as a lookup.
      if (!sequenceNo.isEmpty()) {
        edit->SetProviderType(dptSequenceNo);
        edit->SetProvider(sequenceNo);
      }
      // A data provider class (for example the serial-port settings).
      const QString dataProvider = ScriptAttr(c, "DataProvider");
      if (!dataProvider.isEmpty()) {
        edit->SetProviderType(dptCustomize);
        edit->SetProvider(dataProvider);
      }
      const TVelScriptElement lookup = c.firstChildElement(QStringLiteral("Lookup"));
      // An empty Lookup node counts as none, so it does not displace a provider chosen above.
      if (!lookup.firstChildElement().isNull()) {
        edit->SetProviderType(dptLookup);
        edit->SetProvider(ScriptChildText(lookup, "SrcFunction"));
        edit->SetLookupWhere(ScriptChildText(lookup, "WhereStr"));
        const TVelScriptElement mappings = lookup.firstChildElement(QStringLiteral("Mappings"));
        for (TVelScriptElement m = mappings.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
          edit->Mappings().Add(ScriptAttr(m, "FieldName"), ScriptAttr(m, "Source"));
      }
      // Has to follow the full name, which GBF uses as the edit's name so that equal field names
      // of different tables stay apart.
      edit->SetName(queryForm ? edit->FullName() : edit->FieldName());
      // On request the key mark is taken from the element of the same full name in the first data
      // object. An edit without such an element is left as it was created.
      if (IsAKFromData && FFunctionSchema.Datas().Count() > 0)
        if (const TVelElementInfo* e = FFunctionSchema.Datas().GetItem(0)->FindElement(edit->FullName()))
          edit->SetIsAK(e->IsAK());
      Form.AddEdit(std::move(edit));
    }
  }
}

// ---- grids ------------------------------------------------------------------------

void TVelFunctionSchemaBuilderV43102::ReadGrids() {
  // Works like ReadSessions: one grid per design row, filled from the elements or from the script
  // grid of the same name. It has to run before ReadScriptGrids, which only adds names that are
  // still free.
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("Grid"));
  const TVelScriptElement grids = Section(QStringLiteral("Grids"));
  for (; !rows->Eof(); rows->Next()) {
    auto grid = std::make_unique<TVelGridInfo>();
    grid->SetName(RowObjectName(DesignText(*rows, "sGridName")));
    // Only the explicit "no" text turns sorting off; an empty column leaves it on.
    grid->SetAllowSort(DesignText(*rows, "sAllowSort") != QStringLiteral("否"));
    const QString source = DesignText(*rows, "sSourceType");
    if (VelSameText(source, SourceElements)) {
      BuildGridFromData(*grid, *DataOfDataName());
    } else if (VelSameText(source, SourceScript)) {
      const TVelScriptElement node = ChildByAttribute(grids, "Name", grid->Name());
      if (!node.isNull()) BuildGridFromXml(*grid, node);
    }
    FFunctionSchema.Grids().Add(std::move(grid));
  }
}

// Adds the script grids that have no grid of that name yet, so a grid from a design row takes
// precedence over the script's.
void TVelFunctionSchemaBuilderV43102::ReadScriptGrids() {
  const TVelScriptElement grids = Section(QStringLiteral("Grids"));
  for (TVelScriptElement g = grids.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
    const QString name = ScriptAttr(g, "Name");
    if (FFunctionSchema.Grids().Exists(name)) continue;
    auto grid = std::make_unique<TVelGridInfo>();
    grid->SetName(name);
    grid->SetAllowSort(ScriptFlag(g, "AllowSort", true));
    BuildGridFromXml(*grid, g);
    FFunctionSchema.Grids().Add(std::move(grid));
  }
}

// Makes the columns from the elements in their order. Input-only elements have nothing to show and
// are skipped.
void TVelFunctionSchemaBuilderV43102::BuildGridFromData(TVelGridInfo& Grid, const TVelDataInfo& Data) const {
  const bool header = VelSameText(Grid.Name(), QStringLiteral("VoucherHeader"));
  for (int i = 0; i < Data.ElementCount(); ++i) {
    const TVelElementInfo* e = Data.Element(i);
    if (e->InteractiveMeans() == imInput) continue;
    // Hidden elements are dropped unless they belong to the internal section. Those still become
    // columns, so their values are present in the grid, with the element's visible flag deciding
    // whether they are shown.
    if (e->InteractiveMeans() == imHide && e->Section() != QStringLiteral("内部")) continue;
    // The voucher header grid shows one line per voucher, so elements of the detail sections do
    // not belong in it.
    if (header && (VelSameText(e->Section(), QStringLiteral("明细")) || VelSameText(e->Section(), QStringLiteral("明细扩展"))))
      continue;
    std::unique_ptr<TVelGridColumnInfo> col = ColumnFromElement(*e);
    col->SetSection(e->Section());
    // The count before adding is the new column's position, which keeps the indexes free of gaps:
    // if the second of three elements is skipped, the other two get 0 and 1.
    col->SetIndex(Grid.ColumnCount());
    Grid.AddColumn(std::move(col));
  }
}

// Builds a column that the caller owns and still has to give a section and an index.
// DataTypeFromName raises for a type name it does not know.
std::unique_ptr<TVelGridColumnInfo> TVelFunctionSchemaBuilderV43102::ColumnFromElement(const TVelElementInfo& Element) const {
  const TVelElementInfo* e = &Element;
  auto col = std::make_unique<TVelGridColumnInfo>();
  col->SetCaption(e->Caption());
  col->SetFullName(e->FullName());
  col->SetVisible(e->Visible());
  col->SetWidth(e->Width());
  const TVelDataType type = DataTypeFromName(e->DataType());
  col->SetDataType(type);
  col->SetLength(e->MaxLength());
  // Takes the decimals meant for display, not the scale that follows from the data type.
  col->SetPrecision(e->DisplayPrecision());
  col->SetMultiColumn(e->MultiColumn());
  col->SetSumType(StrToSumType(e->SumType()));
  // The formula is carried over only when the sum type asks for one, so text left in that field
  // has no effect under another sum type.
  col->SetSumFormula(e->SumType() == QStringLiteral("公式") ? e->SumFormula() : QString());
  col->SetAlignment(IsNumericDataType(type) ? taRightJustify : taLeftJustify);
  // A column made from its element shows negative figures in red, as the
  // grids built from a data object's elements do.
  col->SetRedWhenNegative(true);
  // Without a width of its own a column gets 80 for each cell the element spans: a span of 2 gives
  // 160, and a span of 0 or less counts as 1.
  if (col->Width() <= 0) col->SetWidth(80 * (e->ColSpan() > 0 ? e->ColSpan() : 1));
  return col;
}

// A column without its own precision shows the decimals its data element
// is designed with.
int TVelFunctionSchemaBuilderV43102::ElementPrecision(const QString& FullName) const {
  // Searches the data objects in order and returns the value of the first element found, even if
  // it is 0. An unknown name also gives 0, so the data objects have to be read before the grids.
  for (int i = 0; i < FFunctionSchema.Datas().Count(); ++i)
    if (const TVelElementInfo* e = FFunctionSchema.Datas().GetItem(i)->FindElement(FullName)) return e->DisplayPrecision();
  return 0;
}

// Makes a column from each child of the Columns node and leaves none out, so the running index
// equals the position in the script.
void TVelFunctionSchemaBuilderV43102::BuildGridFromXml(TVelGridInfo& Grid, const TVelScriptElement& GridNode) const {
  const TVelScriptElement columns = GridNode.firstChildElement(QStringLiteral("Columns"));
  int index = 0;
  for (TVelScriptElement c = columns.firstChildElement(); !c.isNull(); c = c.nextSiblingElement(), ++index) {
    auto col = std::make_unique<TVelGridColumnInfo>();
    col->SetAlignment(StrToAlignment(ScriptAttr(c, "Alignment")));
    col->SetBlueWhenPositive(ScriptFlag(c, "BlueWhenPositive", false));
    col->SetCanBeSave(ScriptFlag(c, "CanBeSave", true));
    col->SetCaption(ScriptAttr(c, "Caption"));
    col->SetDataType(DataTypeFromName(ScriptAttr(c, "DataType")));
    col->SetFullName(ReplaceWildcards(ScriptAttr(c, "Name")));
    col->SetHideWhenZero(ScriptFlag(c, "HideWhenZero", false));
    col->SetIndex(index);
    col->SetLength(ScriptInt(c, "Length", 0));
    col->SetMultiColumn(ScriptFlag(c, "MultiColumn", false));
    col->SetMultiColumnBy(ScriptAttr(c, "MultiColumnBy"));
    // Reads back the full name set a few lines above, so that assignment has to stay first. An
    // explicit Precision attribute wins over the element's value.
    col->SetPrecision(ScriptInt(c, "Precision", ElementPrecision(col->FullName())));
    col->SetRedWhenNegative(ScriptFlag(c, "RedWhenNegative", false));
    col->SetSortMarker(StrToSortMarker(ScriptAttr(c, "Sort")));
    col->SetSortIndex(ScriptInt(c, "SortIndex", -1));
    col->SetSumFormula(ScriptAttr(c, "SumFormula"));
    col->SetSumType(StrToSumType(ScriptAttr(c, "SumType")));
    col->SetVisible(ScriptFlag(c, "Visible", true));
    col->SetWidth(ScriptInt(c, "Width", 80));
    const TVelScriptElement link = c.firstChildElement(QStringLiteral("Hyperlink"));
    // The mere presence of a Hyperlink node makes the column a link, even if its attributes are
    // empty.
    if (!link.isNull()) {
      col->SetIsHyperlink(true);
      col->HyperlinkInfo().SetActionClassName(ScriptAttr(link, "ClassName"));
      col->HyperlinkInfo().SetCaption(ScriptAttr(link, "Caption"));
      col->HyperlinkInfo().SetHint(ScriptAttr(link, "Hint"));
      col->HyperlinkInfo().SetSession(ScriptAttr(link, "Session"));
      // The link's parameters are read straight into the column's own list.
      ReadParameterList(ParametersUseIn(link), col->HyperlinkInfo().Parameters());
    }
    Grid.AddColumn(std::move(col));
  }
}

// ---- reports and interferes ---------------------------------------------------------

void TVelFunctionSchemaBuilderV43102::ReadReports(bool ReuseByName) {
  // Takes name and hint from the design rows and the class name from the script. With ReuseByName
  // a report already in the list is updated in place; without it each row adds a new report, even
  // under a name that exists.
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("Report"));
  const TVelScriptElement reports = Section(QStringLiteral("Reports"));
  auto& list = FFunctionSchema.Reports();
  for (; !rows->Eof(); rows->Next()) {
    const QString name = DesignText(*rows, "sName");
    TVelReportInfo* report = nullptr;
    // The loop ends at the first report with this name, and does not start at all when reuse is
    // not wanted.
    for (int i = 0; ReuseByName && i < list.Count() && !report; ++i)
      if (VelSameText(list.GetItem(i)->Name(), name)) report = list.GetItem(i);
    if (!report) report = list.Add(std::make_unique<TVelReportInfo>());
    report->SetName(name);
    report->SetHint(DesignText(*rows, "sHint"));
    if (!reports.isNull()) {
      // The script identifies a report by its Caption, which is compared with the row's name.
      // Without a matching node the class name is not touched, so a reused report keeps the one it
      // had.
      const TVelScriptElement node = ChildByAttribute(reports, "Caption", name);
      if (!node.isNull()) report->SetReportClassName(ScriptAttr(node, "ClassName"));
    }
  }
}

namespace VelBuilderV43102Forms {
// The first edit of the form whose full name equals FullName (capitals ignored).
TVelEditInfo* EditByFullName(const TVelFormInfo& form, const QString& fullName) {
  // Compares full names and not edit names, because outside GBF an edit's name is only its field
  // name. The edit stays in the form's ownership.
  for (int i = 0; i < form.EditCount(); ++i)
    if (VelSameText(form.Edit(i)->FullName(), fullName)) return form.Edit(i);
  return nullptr;
}
// key=value lines, each line trimmed.
QString TrimmedLines(const QString& text) {
  // The two-character line end comes first in the pattern so that it counts as one break;
  // otherwise it would leave an empty line between the parts. "a=1 ", a line end of either kind
  // and " b=2" give "a=1" and "b=2" joined by a carriage return.
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (QString& l : lines) l = l.trimmed();
  return lines.join(QLatin1Char('\r'));
}
}  // namespace VelBuilderV43102Forms

// Changes forms and grids that already exist, so it has to run after they are built. Each row's
// kind picks one of four adjustments, and rows of another kind are ignored. Style43101 selects
// which columns are read: buttons then get no session and parameters, and links get a convention
// in addition.
void TVelFunctionSchemaBuilderV43102::ReadInterferes(bool Style43101) {
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("Interfere"));
  for (; !rows->Eof(); rows->Next()) {
    const QString kind = DesignText(*rows, "sKind");
    const QString fullName = DesignText(*rows, "sFullName");
    if (kind == QStringLiteral("会话")) {
      // Buttons go only to the form GAF. A row is skipped when that form is missing or has no edit
      // with this full name.
      TVelFormInfo* gaf = FFunctionSchema.Forms().GAF();
      TVelEditInfo* edit = gaf ? EditByFullName(*gaf, fullName) : nullptr;
      if (!edit) continue;
      auto button = std::make_unique<TVelEditButtonInfo>(edit);
      button->SetCaption(DesignText(*rows, "sCaption"));
      button->SetButtonClassName(DesignText(*rows, "sClassName"));
      button->SetHint(DesignText(*rows, "sHint"));
      button->SetLogic(DesignText(*rows, "sLogic"));
      if (!Style43101) {
        button->SetSession(DesignText(*rows, "sSession"));
        button->Parameters().SetText(TrimmedLines(DesignText(*rows, "sParameter")));
      }
      edit->Buttons().Add(std::move(button));
    } else if (kind == QStringLiteral("下拉选择")) {
      // Unlike the buttons, this applies to every form that has the field.
      for (int f = 0; f < FFunctionSchema.Forms().Count(); ++f) {
        TVelEditInfo* edit = EditByFullName(*FFunctionSchema.Forms().GetItem(f), fullName);
        // Only plain text edits are turned into a query drop-down. An edit that already became a
        // drop-down or special control keeps its provider, and for the same reason a second row
        // for the same field changes nothing.
        if (!edit || edit->EditType() != etString) continue;
        edit->SetEditType(etDropDown);
        edit->SetProviderType(dptQuery);
        edit->SetProvider(DesignText(*rows, "sLogic"));
      }
    } else if (kind == QStringLiteral("超链接")) {
      TVelGridInfo* grid = FFunctionSchema.Grids().Default();
      // Here the column has to hold the explicit "yes"; an empty one leaves the link out.
      if (DesignText(*rows, "sEnabled") != QStringLiteral("是")) continue;
      TVelGridColumnInfo* col = grid->FindColumn(fullName);
      if (!col) continue;
      // Writes into the column's existing link, so a caption, hint, class or session read from the
      // script's Hyperlink node is replaced by the row's values.
      TVelActionInfo& link = col->HyperlinkInfo();
      link.SetCaption(DesignText(*rows, "sCaption"));
      link.SetHint(DesignText(*rows, "sHint"));
      link.SetActionClassName(DesignText(*rows, "sClassName"));
      link.SetLogic(DesignText(*rows, "sLogic"));
      link.SetSession(DesignText(*rows, "sSession"));
      link.SetFilter(DesignText(*rows, "sFilter"));
      if (Style43101) link.SetConvention(DesignText(*rows, "sConvention"));
      link.Parameters().SetText(DesignText(*rows, "sParameter"));
      col->SetIsHyperlink(true);
    } else if (kind == QStringLiteral("数据选择")) {
      ApplyDataSelection(*rows);
    }
  }
}

// Turns the edits for one field into lookups on the function named in the row. The where clause
// and the field mappings are worked out from the references of the data elements. Definitions that
// are incomplete are reported to the user in a message box and end the method without raising an
// error.
void TVelFunctionSchemaBuilderV43102::ApplyDataSelection(const TVelRecordset& Row) {
  const QString fullName = DesignText(Row, "sFullName");
  const QString session = DesignText(Row, "sSession");
  if (session.isEmpty()) {
    ShowMessageBox(QStringLiteral("未为名称为“%1”的%2干涉定义功能名称").arg(DesignText(Row, "sCaption"), DesignText(Row, "sKind")));
    return;
  }
  TVelDataInfo* data = FFunctionSchema.DefaultDataObject();
  for (int f = 0; f < FFunctionSchema.Forms().Count(); ++f) {
    TVelEditInfo* edit = EditByFullName(*FFunctionSchema.Forms().GetItem(f), fullName);
    if (!edit) continue;
    edit->SetProviderType(dptLookup);
    edit->SetProvider(session);
    const TVelElementInfo* element = data->FindElement(fullName);
    // Returns instead of going on to the next form: the field and the data object are the same for
    // all forms, so the same message would only appear again. The two checks below do so for the
    // same reason.
    if (!element) {
      ShowMessageBox(QStringLiteral("未在数据元素中发现字段“") + fullName + QStringLiteral("”的定义。"));
      return;
    }
    const QString reference = element->Reference();
    if (reference.isEmpty()) {
      ShowMessageBox(QStringLiteral("字段“") + fullName + QStringLiteral("”未定义其字段引用。"));
      return;
    }
    // With the reference "Dept.sName" and an edit named "sDept" the first condition reads
    // Dept.sName LIKE '%$sDept%'. It is merged with the filter from the row. The edit's name
    // differs between GBF and other forms, so the clause is made anew for each edit.
    edit->SetLookupWhere(MergeWhereClause(
        {reference + QStringLiteral(" LIKE '%$") + edit->Name() + QStringLiteral("%'"), DesignText(Row, "sFilter")}));
    const int dot = reference.indexOf(QLatin1Char('.'));
    if (dot < 0) {
      ShowMessageBox(QStringLiteral("字段“") + fullName +
                           QStringLiteral("”未定义其引用表名，请在字段引用中以“表名.字段名”这样的格式予以定义。"));
      return;
    }
    // The dot is kept in the prefix so that only fields of this very table match: "Dept." fits
    // "Dept.sCode" but not "DeptGroup.sCode".
    const QString prefix = reference.left(dot + 1);
    for (int i = 0; i < data->ElementCount(); ++i) {
      const TVelElementInfo* other = data->Element(i);
      // The looked-up field itself passes this test too, so choosing a record fills it together
      // with the other fields that refer to the same table.
      if (!other->Reference().startsWith(prefix, Qt::CaseInsensitive)) continue;
      const QString rest = other->Reference().mid(prefix.size());
      // Each source field is mapped under both names, because edits are called by full name in GBF
      // and by field name elsewhere. An element Orders_sDeptCode with the reference "Dept.sCode"
      // maps both Orders_sDeptCode and sDeptCode to sCode.
      edit->Mappings().Add(other->FullName(), rest);
      edit->Mappings().Add(other->FieldName(), rest);
    }
  }
}
