/*
 * Fills a function schema from a script of this version, section by section, then adds the reports
 * that a server request returns. BuildParsed drives everything: attributes come first, then the
 * sections in the order of a fixed table, then the reports and a last pass over the relations.
 * Most readers turn script elements into new objects and hand them over to the schema.
 * Read41101Interferes instead changes forms and grids that are already there, so it depends on the
 * readers that run before it. The global parameters are shared state: they decide visibility, feed
 * the report request and receive the text of the logic section.
 */
#include "definitions/VelFunctionSchemaBuilderV41101.h"

#include "core/VelDataTypes.h"
#include "core/VelTextTables.h"
#include "base/VelError.h"
#include "core/cio_sys_function.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelScriptXml.h"

#include <QDomDocument>
#include <QTextStream>

void TVelFunctionSchemaBuilderV41101::BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) {
  // Named so that it lives until the method returns; an unnamed result would be destroyed at the
  // end of this statement, before any reader runs.
  const auto held = HoldScript(Doc, AScript);
  // Runs ahead of the readers because they pass table names, full names and filter conditions
  // through ReplaceWildcards.
  ReadWildcards();
  Read41101Attribute();
  using TReader = void (TVelFunctionSchemaBuilderV41101::*)(const TVelScriptElement&);
  // The order of this table, not the order in the script, decides when a section is read.
  // Interferes has to stay after Grids and Sessions, since it looks up columns and edits those two
  // create; a script that lists Interferes first still works. Sections the script lacks are
  // skipped.
  const std::pair<const char*, TReader> readers[] = {
      {"Datas", &TVelFunctionSchemaBuilderV41101::Read41101Datas},
      {"Buttons", &TVelFunctionSchemaBuilderV41101::ReadButtons},
      {"Filters", &TVelFunctionSchemaBuilderV41101::Read41101Filters},
      {"FunctionLinks", &TVelFunctionSchemaBuilderV41101::ReadFunctionLinks},
      {"Nodes", &TVelFunctionSchemaBuilderV41101::ReadNodes},
      {"Grids", &TVelFunctionSchemaBuilderV41101::Read41101Grids},
      {"Parameters", &TVelFunctionSchemaBuilderV41101::ReadParameters},
      {"Sessions", &TVelFunctionSchemaBuilderV41101::Read41101Sessions},
      {"RelFunctions", &TVelFunctionSchemaBuilderV41101::ReadRelFunctions},
      {"Sheets", &TVelFunctionSchemaBuilderV41101::Read41101Sheets},
      {"SubFunctions", &TVelFunctionSchemaBuilderV41101::Read41101SubFunctions},
      {"Statistics", &TVelFunctionSchemaBuilderV41101::Read41101Statistics},
      {"Traces", &TVelFunctionSchemaBuilderV41101::ReadTraces},
      {"Mappings", &TVelFunctionSchemaBuilderV41101::ReadMappings},
      {"Interferes", &TVelFunctionSchemaBuilderV41101::Read41101Interferes},
      {"Logics", &TVelFunctionSchemaBuilderV41101::Read41101Logics},
  };
  for (const auto& [tag, reader] : readers) {
    const TVelScriptElement section = Section(QString::fromLatin1(tag));
    if (!section.isNull()) (this->*reader)(section);
  }
  // Not part of the table because the list of reports comes from the server, so it is requested
  // even when the script has no Reports section.
  Read41101Reports();
  ClearNumericRelations();
}

// Turns the numeric mark off on every relation of every related function. It reaches only what the
// schema holds at the time of the call, so it must run after the RelFunctions section is read.
void TVelFunctionSchemaBuilderV41101::ClearNumericRelations() {
  for (int i = 0; i < FFunctionSchema.RelFunctions().Count(); ++i) {
    TVelRelFunctionInfo* r = FFunctionSchema.RelFunctions().GetItem(i);
    for (int j = 0; j < r->RelationCount(); ++j) r->Relation(j)->SetIsNumeric(false);
  }
}

// Finds the class for a report by comparing the report's name with the Caption of the script's
// entries. The first match wins, and an empty string means the script names no such report.
QString TVelFunctionSchemaBuilderV41101::ScriptReportClassName(const QString& Name) const {
  for (const TVelScriptElement& r : ScriptChildren(Section(QStringLiteral("Reports"))))
    if (VelSameText(ScriptAttr(r, "Caption"), Name)) return ScriptAttr(r, "ClassName");
  return QString();
}

void TVelFunctionSchemaBuilderV41101::Read41101Attribute() {
  const TVelScriptElement a = Section(QStringLiteral("Attribute"));
  if (a.isNull()) return;
  // The same facts as the current version, without a data name; the
  // function and data names of the global set stay as they were.
  const QString functionKey = QStringLiteral("功能信息.功能名称");
  const QString dataKey = QStringLiteral("功能信息.数据名称");
  const QVariant functionName = FGlobalParam.GetValue(functionKey);
  const QVariant dataName = FGlobalParam.GetValue(dataKey);
  // The two values must be fetched before this call and put back after it, and FDataName cleared
  // after it; moved to the other side, those steps would no longer undo what the call sets.
  ReadAttribute();
  FDataName.clear();
  FGlobalParam.SetValue(functionKey, functionName);
  FGlobalParam.SetValue(dataKey, dataName);
}

// Builds one data object per child, with its elements, and adds it to the schema only once it is
// complete. Wildcards are replaced in table names and full names, while captions and field names
// are taken as written.
void TVelFunctionSchemaBuilderV41101::Read41101Datas(const TVelScriptElement& Node) {
  for (const TVelScriptElement& d : ScriptChildren(Node)) {
    auto data = std::make_unique<TVelDataInfo>();
    data->SetKind(ScriptAttr(d, "Kind"));
    data->SetCaption(ScriptAttr(d, "Caption"));
    data->SetName(ScriptAttr(d, "Name"));
    data->SetTableName(ReplaceWildcards(ScriptAttr(d, "TableName")));
    data->SetSheet(ScriptAttr(d, "Sheet"));
    // The SQL text is chosen by the kind of database in use; when there is none for it, the data
    // gets an empty SQL string.
    const TVelScriptElement sql = ScriptChildUseIn(d, u"SqlString", DatabaseKindName());
    data->SetSqlString(sql.isNull() ? QString() : sql.text());
    for (const TVelScriptElement& c : ScriptChildren(d.firstChildElement(QStringLiteral("Elements")))) {
      auto e = std::make_unique<TVelElementInfo>();
      // The last argument of the flag and number readers is the value for a missing attribute: an
      // element that says nothing may be empty, is enabled and visible, is not locked, and has
      // length and precision 0.
      e->SetAllowEmpty(ScriptFlag(c, "AllowEmpty", true));
      e->SetAttribute(StrToElementAttribute(ScriptAttr(c, "Attribute")));
      e->SetCaption(ScriptAttr(c, "Caption"));
      e->SetDataType(ScriptAttr(c, "DataType"));
      e->SetDefault(ScriptAttr(c, "Default"));
      e->SetDataDicName(ScriptAttr(c, "DropDown"));
      e->SetEnabled(ScriptFlag(c, "Enabled", true));
      e->SetFieldName(ScriptAttr(c, "FieldName"));
      e->SetFormula(ScriptAttr(c, "Formula"));
      e->SetFullName(ReplaceWildcards(ScriptAttr(c, "FullName")));
      e->SetGroup(ScriptAttr(c, "Group"));
      e->SetHint(ScriptAttr(c, "Hint"));
      e->SetIsAK(ScriptFlag(c, "IsAK", false));
      e->SetLock(ScriptFlag(c, "Lock", false));
      e->SetMatch(ScriptAttr(c, "Match"));
      e->SetMaxLength(ScriptInt(c, "MaxLength", 0));
      e->SetPostfix(ScriptAttr(c, "Postfix"));
      e->SetPrecision(ScriptInt(c, "Precision", 0));
      e->SetSection(ScriptAttr(c, "Section"));
      e->SetSequenceNo(ScriptAttr(c, "SeqNo"));
      e->SetTableName(ReplaceWildcards(ScriptAttr(c, "TableName")));
      e->SetVisible(ScriptFlag(c, "Visible", true));
      e->SetStatisticsMeans(StrToStatisticsMeans(ScriptAttr(c, "Statistics")));
      data->AddElement(std::move(e));
    }
    FFunctionSchema.Datas().Add(std::move(data));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Filters(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : ScriptChildren(Node)) {
    auto f = std::make_unique<TVelFilterInfo>();
    f->SetCaption(ScriptAttr(c, "Caption"));
    f->SetChecked(ScriptFlag(c, "Checked", false));
    f->SetEnabled(ScriptFlag(c, "Enabled", true));
    // Filters of this version cannot be hidden: every one is shown.
    f->SetVisible(true);
    // The three conditions are child elements, unlike the attributes above, and each may contain
    // wildcards.
    f->SetOnFilterString(ReplaceWildcards(ScriptChildText(c, "FilterStr")));
    f->SetOnWhereString(ReplaceWildcards(ScriptChildText(c, "WhereStr")));
    f->SetOnHavingString(ReplaceWildcards(ScriptChildText(c, "HavingStr")));
    FFunctionSchema.Filters().Add(std::move(f));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Grids(const TVelScriptElement& Node) {
  for (const TVelScriptElement& g : ScriptChildren(Node)) {
    QString name = ScriptAttr(g, "Name");
    // Renamed before the grid is built and stored, so the schema knows this grid only as
    // VoucherHeader and a search for Head will not find it.
    if (VelSameText(name, QStringLiteral("Head"))) name = QStringLiteral("VoucherHeader");
    auto grid = std::make_unique<TVelGridInfo>();
    grid->SetName(name);
    grid->SetAllowSort(ScriptFlag(g, "AllowSort", true));
    BuildGridFromXml(*grid, g);
    // No Alignment in this version: numbers right, the rest left; a
    // visible column also depends on the system and its parameters.
    int index = 0;
    for (const TVelScriptElement& c : ScriptChildren(g.firstChildElement(QStringLiteral("Columns")))) {
      // Pairs script columns with built columns by position: the third child of Columns belongs to
      // Column(2). This relies on BuildGridFromXml having made one column per child in the same
      // order.
      TVelGridColumnInfo* col = grid->Column(index++);
      col->SetAlignment(IsNumericDataType(col->DataType()) ? taRightJustify : taLeftJustify);
      // The dependency check can only hide a column; one the script already hides is never shown
      // again by it.
      if (col->Visible())
        col->SetVisible(CheckSystemDependency(GlobalParamstr(), ScriptAttr(c, "SystemDepend"), ScriptAttr(c, "ParamDepend")));
    }
    FFunctionSchema.Grids().Add(std::move(grid));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Sessions(const TVelScriptElement& Node) {
  for (const TVelScriptElement& s : ScriptChildren(Node)) {
    auto form = std::make_unique<TVelFormInfo>();
    // Edits of this version are named by their field on every form, the
    // query form included: build under a neutral name, then name it.
    BuildFormFromXml(*form, s);
    form->SetName(ScriptAttr(s, "Name"));
    // Counts across all groups of the form and is not reset per group: with two edits in the first
    // group, the first edit of the second group is Edit(2).
    int index = 0;
    for (const TVelScriptElement& group : ScriptChildren(s))
      for (const TVelScriptElement& c : ScriptChildren(group)) {
        TVelEditInfo* edit = form->Edit(index++);
        edit->SetIsAK(false);
        const QString colors = ScriptAttr(c, "Color");
        // Splits a list such as "1=Red;2=Blue" into 1 with Red and 2 with Blue. Empty parts are
        // dropped, only the first equals sign separates, so "x=a=b" gives x with "a=b", and a part
        // without one gets an empty value.
        for (const QString& pair : colors.split(QLatin1Char(';'), Qt::SkipEmptyParts))
          edit->Colors().Add(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        if (edit->Visible())
          edit->SetVisible(CheckSystemDependency(GlobalParamstr(), ScriptAttr(c, "SystemDepend"), ScriptAttr(c, "ParamDepend")));
      }
    // Copied first because the next call moves the form away, and C++ does not fix the order in
    // which arguments are evaluated.
    const QString name = form->Name();
    FFunctionSchema.Forms().Add(name, std::move(form));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Sheets(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : ScriptChildren(Node)) {
    auto s = std::make_unique<TVelSheetInfo>();
    s->SetCaption(ScriptChildText(c, "Caption"));
    // Sheets keep their values in child elements, and only the exact text "是" counts as yes; a
    // sheet with any other text for Visible is hidden.
    s->SetDefault(ScriptChildText(c, "Default") == QStringLiteral("是"));
    s->SetVisible(ScriptChildText(c, "Visible") == QStringLiteral("是"));
    s->SetDependency(ScriptChildText(c, "Dependency"));
    FFunctionSchema.Sheets().Add(std::move(s));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101SubFunctions(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : ScriptChildren(Node)) {
    auto s = std::make_unique<TVelSubFunctionInfo>();
    s->SetCaption(ScriptAttr(c, "Caption"));
    s->SetFunctionName(ScriptAttr(c, "Name"));
    s->SetDefault(ScriptFlag(c, "Default", false));
    // Unlike a sheet, a subfunction is visible unless the script says otherwise.
    s->SetVisible(ScriptFlag(c, "Visible", true));
    FFunctionSchema.SubFunctions().Add(std::move(s));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Statistics(const TVelScriptElement& Node) {
  // The schema has a single statistics object, so both lists below are added to it in place.
  TVelStatisticsInfo& stats = FFunctionSchema.StatisticsInfo();
  for (const TVelScriptElement& c : ScriptChildren(Node.firstChildElement(QStringLiteral("GroupBys")))) {
    auto g = std::make_unique<TVelGroupByFieldInfo>();
    g->SetName(ReplaceWildcards(ScriptAttr(c, "Name")));
    g->SetCaption(ScriptAttr(c, "Caption"));
    g->SetTableName(ReplaceWildcards(ScriptAttr(c, "TableName")));
    g->SetFieldName(ScriptAttr(c, "FieldName"));
    // No attribute is consulted here: every group-by field starts out active.
    g->SetActive(true);
    stats.AddGroupByField(std::move(g));
  }
  for (const TVelScriptElement& c : ScriptChildren(Node.firstChildElement(QStringLiteral("Results")))) {
    auto r = std::make_unique<TVelResultFieldInfo>();
    r->SetName(ReplaceWildcards(ScriptAttr(c, "Name")));
    r->SetCaption(ScriptAttr(c, "Caption"));
    r->SetSumType(StrToStatisticsMeans(ScriptAttr(c, "SumType")));
    stats.AddResultField(std::move(r));
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Logics(const TVelScriptElement& Node) {
  // The section as the DOM writes it: the script is parsed again into a DOM
  // here, since only scripts of these earlier versions have the section.
  // The document stays while its element is written (an element does not keep it).
  const QDomDocument doc = VelParseXml(FScriptText);
  // Node belongs to the other parser's tree, so only its tag name is used to find the same section
  // directly under the root of the DOM.
  const QDomElement logics = doc.documentElement().firstChildElement(Node.tagName());
  QString text;
  QTextStream out(&text);
  logics.save(out, 1);
  // Saving an element writes no XML declaration, so one is put in front to let the stored text
  // stand as a document of its own.
  FGlobalParam.SetValue(QStringLiteral("功能信息.逻辑Xml"),
                        QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n\r") + text);
}

// Attaches extra behaviour to items built earlier, by kind: a button on a session edit, a
// hyperlink on a grid column, or a drop-down on string edits. Entries of another kind, or whose
// target is not found, change nothing.
void TVelFunctionSchemaBuilderV41101::Read41101Interferes(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : ScriptChildren(Node)) {
    const QString kind = ScriptAttr(c, "Kind");
    const QString fullName = ReplaceWildcards(ScriptAttr(c, "FullName"));
    if (kind == QStringLiteral("会话")) {
      TVelFormInfo* gaf = FFunctionSchema.Forms().GAF();
      TVelEditInfo* edit = nullptr;
      // An edit is matched by table and field joined with an underscore, so table "T1" and field
      // "Code" answer to "T1_Code". The loop stops at the first match and does not run at all
      // without a GAF form.
      for (int i = 0; gaf && i < gaf->EditCount() && !edit; ++i)
        if (VelSameText(gaf->Edit(i)->TableName() + QLatin1Char('_') + gaf->Edit(i)->FieldName(), fullName))
          edit = gaf->Edit(i);
      if (!edit) continue;
      auto button = std::make_unique<TVelEditButtonInfo>(edit);
      button->SetCaption(ScriptAttr(c, "Caption"));
      button->SetButtonClassName(ScriptAttr(c, "ClassName"));
      button->SetHint(ScriptAttr(c, "Hint"));
      button->SetLogic(ScriptAttr(c, "Logic"));
      edit->Buttons().Add(std::move(button));
    } else if (kind == QStringLiteral("超链接")) {
      // A script without the default grid has no column to link.
      TVelGridInfo* grid = FFunctionSchema.Grids().Default();
      TVelGridColumnInfo* col = nullptr;
      for (int i = 0; grid && i < grid->ColumnCount() && !col; ++i)
        if (VelSameText(grid->Column(i)->FullName(), fullName)) col = grid->Column(i);
      // Tested before the link is touched, so a disabled entry leaves the column exactly as it
      // was.
      if (!col || !ScriptFlag(c, "Enabled", true)) continue;
      // A reference into the column, so the settings below take effect without being stored back.
      TVelActionInfo& link = col->HyperlinkInfo();
      link.SetCaption(ScriptAttr(c, "Name"));
      link.SetHint(ScriptAttr(c, "Hint"));
      link.SetActionClassName(ScriptAttr(c, "ClassName"));
      link.SetLogic(ScriptAttr(c, "Logic"));
      link.SetSession(ScriptAttr(c, "Session"));
      link.SetConvention(ScriptAttr(c, "Convention"));
      link.SetFilter(ScriptAttr(c, "Filter"));
      ReadParameterList(ParametersUseIn(c), link.Parameters());
      col->SetIsHyperlink(true);
    } else if (kind == QStringLiteral("下拉选择")) {
      // Searches every form, where the session kind looks at one only, because the same field may
      // appear on several forms.
      for (int f = 0; f < FFunctionSchema.Forms().Count(); ++f) {
        const TVelFormInfo* form = FFunctionSchema.Forms().GetItem(f);
        for (int i = 0; i < form->EditCount(); ++i) {
          TVelEditInfo* edit = form->Edit(i);
          if (!VelSameText(edit->FullName(), fullName)) continue;
          // Edits of other types keep their type and provider.
          if (edit->EditType() == etString) {
            edit->SetEditType(etDropDown);
            edit->SetProviderType(dptQuery);
            edit->SetProvider(ScriptAttr(c, "Logic"));
          }
          // Ends the search in this form at the first edit with that name, even if it was not a
          // string edit; the next form is still searched.
          break;
        }
      }
    }
  }
}

void TVelFunctionSchemaBuilderV41101::Read41101Reports() {
  // A failed request is shown by the proxy; the function then has no reports.
  Tcio_sys_function proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Any result other than 1 counts as failure and leaves the schema without reports from here.
  if (proxy.GetReports(FGlobalParam.Str(), TVelParameters().Str(), TVelParameters().Str(), rstno, rststr, rstrs) != 1)
    return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    auto report = std::make_unique<TVelReportInfo>();
    report->SetName(rows->Value(QStringLiteral("sName")).toString());
    report->SetHint(rows->Value(QStringLiteral("sHint")).toString());
    // The server decides which reports exist and the script only supplies the class: a report
    // known only to the script is not added, and one known only to the server gets an empty class
    // name.
    report->SetReportClassName(ScriptReportClassName(report->Name()));
    FFunctionSchema.Reports().Add(std::move(report));
  }
}
