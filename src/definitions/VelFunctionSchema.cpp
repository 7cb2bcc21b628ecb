/*
 * Builds the model of one function from its script and writes the SQL conditions that go with it.
 * Initialize parses the text, lets a builder chosen by version fill the schema, takes the
 * builder's parameters back, publishes the schema's own facts among them and finally adds the
 * system parameters from the server. The parameter set FGlobalParam is shared by all these steps,
 * so their order counts. The keyed containers take ownership of what is added, and several refuse
 * a second entry of the same name with an error.
 */
#include "definitions/VelFunctionSchema.h"

#include "core/VelConfiguration.h"
#include "core/VelDatabaseFactory.h"
#include "base/VelError.h"
#include "core/utl_public.h"
#include "core/cio_sys_function.h"
#include "definitions/VelScript.h"
#include "definitions/VelFunctionSchemaBuilder.h"
#include "definitions/VelScriptXml.h"
#include "core/VelTextTables.h"
#include "platform/ado/VelRecordset.h"

#include <algorithm>

namespace VelFunctionSchemaUnit {

// Each of these tables serves both directions, text to value and value to text, so a caption
// changed here changes what is read as well as what is written.
const TVelTextEntry<TVelAlignment> AlignmentTexts[] = {
    {"左对齐", taLeftJustify}, {"右对齐", taRightJustify}, {"居中", taCenter}};
// smNoneEh has no caption; StrToSortMarker falls back to it for any other text.
const TVelTextEntry<TVelSortMarker> SortMarkerTexts[] = {{"升序", smUpEh}, {"降序", smDownEh}};
// Only three of the footer kinds have captions. An element's sum type "公式" is not among them and
// so reads as fvtNon.
const TVelTextEntry<TVelFooterValueType> SumTypeTexts[] = {{"合计", fvtSum}, {"平均", fvtAvg}, {"计数", fvtCount}};


// The escape character of the LIKE patterns the schema writes: not the
// backslash, which level texts hold and which PostgreSQL takes as its
// default escape.
const QChar LikeEscapeChar = QLatin1Char('!');

// Text taken literally inside a LIKE pattern with LikeEscapeChar.
QString LikeEscaped(const QString& s) {
  QString out;
  for (QChar c : s) {
    // The escape character is escaped too, or a "!" in the text would swallow the character after
    // it. For example, "5%_a!" becomes "5!%!_a!!".
    if (c == LikeEscapeChar || c == QLatin1Char('%') || c == QLatin1Char('_')) out += LikeEscapeChar;
    out += c;
  }
  return out;
}

// True when the text holds nothing but blanks and control characters.
bool IsBlankScript(const QString& xml) {
  // 32 is the blank, so tabs and line breaks count as well. An empty text is blank too, as all_of
  // holds for an empty range.
  return std::all_of(xml.begin(), xml.end(), [](QChar c) { return c.unicode() <= 32; });
}

}  // namespace VelFunctionSchemaUnit

using namespace VelFunctionSchemaUnit;

QString VelSqlQuoted(const QString& s) {
  QString t = s;
  // Doubling keeps an inner quote from ending the literal: it's becomes 'it''s'. LIKE wildcards
  // are not touched here; LikeEscaped has to run first for a pattern.
  t.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// ---- free routines -------------------------------------------------------

TVelAlignment StrToAlignment(const QString& text) { return VelLookupText(AlignmentTexts, text, taLeftJustify); }
QString AlignmentToStr(TVelAlignment value) { return VelTextOfValue(AlignmentTexts, value); }
TVelSortMarker StrToSortMarker(const QString& text) { return VelLookupText(SortMarkerTexts, text, smNoneEh); }
QString SortMarkerToStr(TVelSortMarker value) { return VelTextOfValue(SortMarkerTexts, value); }
TVelFooterValueType StrToSumType(const QString& text) { return VelLookupText(SumTypeTexts, text, fvtNon); }
QString SumTypeToStr(TVelFooterValueType value) { return VelTextOfValue(SumTypeTexts, value); }

TVelFormRenderStyle StrToFormRenderStyle(const QString& text) {
  return text == QStringLiteral("多卡片") ? frsMultiPage : frsNormal;
}

QString GetPathPart(const QString& text, int index) {
  QStringList parts;
  SplitText(text, QLatin1Char('\\'), parts);
  // Also covers an index beyond a short path: "a\b" has parts 0 and 1, so index 2 gives the empty
  // text.
  if (index < 0 || index >= parts.size()) return QString();
  return parts[index];
}

QString VelLevelFilterWhere(const QString& TableName, const QString& Level) {
  // Records without a level, of exactly the user's level, or of a level
  // below it ("level\..."). The prefix test escapes the LIKE wildcards of
  // the level text and names its escape character: PostgreSQL would take
  // the backslash of "level\%" as its default escape. Access patterns also
  // read "*" and "?" as wildcards, which no escape character covers there;
  // a level holding them gets an exact prefix comparison besides.
  const QString column = TableName + QStringLiteral(".hPersonLevel");
  // The closing backslash keeps siblings out: level "1\1" gives the prefix "1\1\", which "1\1\3"
  // starts with but "1\10" does not.
  const QString prefix = Level + QLatin1Char('\\');
  QString below = column + QStringLiteral(" LIKE ") + VelSqlQuoted(LikeEscaped(prefix) + QLatin1Char('%')) +
                  QStringLiteral(" ESCAPE ") + VelSqlQuoted(QString(LikeEscapeChar));
  // The length counts the backslash: level "A*" has the prefix "A*\" and is compared over 3
  // characters. arg() works on its own fragment only, so a "%1" in the table name or level is not
  // replaced.
  if (CurrentDatabaseContext()->Kind() == dbkAccess &&
      (Level.contains(QLatin1Char('*')) || Level.contains(QLatin1Char('?'))))
    below = QLatin1Char('(') + below + QStringLiteral(" AND LEFT(") + column + QStringLiteral(", %1) = ").arg(prefix.size()) +
            VelSqlQuoted(prefix) + QLatin1Char(')');
  // The outer parentheses hold the three OR terms together when the condition is joined to others
  // with AND.
  return QLatin1Char('(') + column + QStringLiteral(" = ") + VelSqlQuoted(QString()) + QStringLiteral(" OR ") + column +
         QStringLiteral(" = ") + VelSqlQuoted(Level) + QStringLiteral(" OR ") + below + QLatin1Char(')');
}

QString VelSqlLikeContains(const QString& Reference, const QString& Text) {
  // The outer percent signs stay wildcards while those of the text are escaped: "5%" gives LIKE
  // '%5!%%' ESCAPE '!'. An empty text gives '%%', which any non-null value matches.
  QString where = Reference + QStringLiteral(" LIKE ") + VelSqlQuoted(QLatin1Char('%') + LikeEscaped(Text) + QLatin1Char('%')) +
                  QStringLiteral(" ESCAPE ") + VelSqlQuoted(QString(LikeEscapeChar));
  // LIKE alone would find too much here, as "a*b" would also match "axxb". INSTR knows no
  // wildcards, so it gets the text unescaped; it counts from 1 and returns 0 when nothing is
  // found.
  if (CurrentDatabaseContext()->Kind() == dbkAccess && (Text.contains(QLatin1Char('*')) || Text.contains(QLatin1Char('?'))))
    where = QLatin1Char('(') + where + QStringLiteral(" AND INSTR(") + Reference + QStringLiteral(", ") + VelSqlQuoted(Text) +
            QStringLiteral(") > 0)");
  return where;
}

// ---- TVelDataInfo ----------------------------------------------------------

void TVelDataInfo::AddElement(std::unique_ptr<TVelElementInfo> Info) {
  // Read while Info still owns the element; it is needed for the check, the message and the move
  // below.
  const QString key = Info->FullName();
  if (FElements.ContainsKey(key))
    throw EVelError(QStringLiteral("列 ") + key + QStringLiteral(" 在Element中已经存在。"));
  FElements.Add(key, std::move(Info));
}

int TVelDataInfo::DeleteElement(const QString& FullName) {
  // Searched by position because the caller wants the index. The loop ends with the deletion, so
  // the shifted positions are never visited.
  for (int i = 0; i < FElements.Count(); ++i) {
    if (VelSameText(FElements.GetKey(i), FullName)) {
      FElements.Delete(i);
      return i;
    }
  }
  return -1;
}

// Walks the elements in list order and uses those flagged IsAK. A numeric key fID and a text key
// sCode of table T give " WHERE T.fID = $fID AND T.sCode = '$sCode'".
QString TVelDataInfo::UniqueString() const {
  QString result;
  QString joiner = QStringLiteral(" WHERE ");
  for (int i = 0; i < FElements.Count(); ++i) {
    const TVelElementInfo* e = FElements.GetItem(i);
    if (!e->IsAK()) continue;
    // The quotes of a text value are written around the placeholder here, so whoever fills it in
    // supplies the bare value.
    const QString placeholder = QLatin1Char('$') + e->FieldName();
    result += joiner + e->TableName() + QLatin1Char('.') + e->FieldName() + QStringLiteral(" = ") +
              (IsNumericTypeName(e->DataType()) ? placeholder : QLatin1Char('\'') + placeholder + QLatin1Char('\''));
    joiner = QStringLiteral(" AND ");
  }
  // Without a key the clause matches no row; an empty clause would let a statement reach the whole
  // table.
  return result.isEmpty() ? QStringLiteral(" WHERE 1 = 0 ") : result;
}

bool TVelDataInfo::NamesUniqueKey(const QString& Unique) {
  // simplified() trims the ends and joins inner blanks, so the padded text of UniqueString
  // compares equal. Both texts must be changed together.
  const QString text = Unique.simplified();
  return !text.isEmpty() && text.compare(QStringLiteral("WHERE 1 = 0"), Qt::CaseInsensitive) != 0;
}

// ---- actions, forms, grids ---------------------------------------------------

void TVelActionInfo::Assign(const TVelActionInfo& Source) {
  FActionClassName = Source.FActionClassName;
  FCaption = Source.FCaption;
  FDefault = Source.FDefault;
  FHint = Source.FHint;
  FParameters.SetText(Source.FParameters.Text());
  FVisible = Source.FVisible;
  FSession = Source.FSession;
  FLogic = Source.FLogic;
  FFilter = Source.FFilter;
}

void TVelFormInfo::AddEdit(std::unique_ptr<TVelEditInfo> Info) {
  const QString key = Info->Name();
  if (FEdits.ContainsKey(key))
    throw EVelError(QStringLiteral("控件 ") + key + QStringLiteral(" 在窗体 ") + FName + QStringLiteral(" 中已经存在。"));
  // Fetched before the move, after which Info is empty.
  const QString group = Info->Group();
  FEdits.Add(key, std::move(Info));
  // Groups keep the order and spelling of their first edit. An edit without a group adds the empty
  // caption as a group of its own.
  if (!FGroups.contains(group, Qt::CaseInsensitive)) FGroups.append(group);
}

QString TVelFormInfo::Group(int Index) const {
  // Checked here because QStringList does not report a bad index with an exception.
  if (Index < 0 || Index >= FGroups.size()) throw EVelListError(QStringLiteral("列表索引越界（%1）").arg(Index));
  return FGroups[Index];
}

void TVelGridColumnInfo::Assign(const TVelGridColumnInfo& Source) {
  FBlueWhenPositive = Source.FBlueWhenPositive;
  FRedWhenNegative = Source.FRedWhenNegative;
  FVisible = Source.FVisible;
  FCanBeSave = Source.FCanBeSave;
  FMultiColumn = Source.FMultiColumn;
  FHideWhenZero = Source.FHideWhenZero;
  FIndex = Source.FIndex;
  FLength = Source.FLength;
  FWidth = Source.FWidth;
  FPrecision = Source.FPrecision;
  FFullName = Source.FFullName;
  FSection = Source.FSection;
  FCaption = Source.FCaption;
  FAlignment = Source.FAlignment;
  FSumType = Source.FSumType;
  FDataType = Source.FDataType;
  FSortMarker = Source.FSortMarker;
  FIsHyperlink = Source.FIsHyperlink;
  FMultiColumnBy = Source.FMultiColumnBy;
  FSortIndex = Source.FSortIndex;
  FSumFormula = Source.FSumFormula;
  // Goes through TVelActionInfo::Assign, so the link's GroupName, Dependency and Convention stay
  // as they were in this column.
  FHyperlinkInfo.Assign(Source.FHyperlinkInfo);
}

void TVelGridInfo::AddColumn(std::unique_ptr<TVelGridColumnInfo> Info) {
  const QString key = Info->FullName();
  if (FColumns.ContainsKey(key)) throw EVelError(QStringLiteral("GRID列 ") + key + QStringLiteral(" 已经存在。"));
  FColumns.Add(key, std::move(Info));
}

void TVelGridInfo::Sort() {
  // The difference serves as a three-way result: indexes 3 and 5 give -2, which puts the first
  // column ahead.
  FColumns.Sort([](const QString&, const TVelGridColumnInfo* a, const QString&, const TVelGridColumnInfo* b) {
    return a->Index() - b->Index();
  });
}

void TVelGridInfos::Add(std::unique_ptr<TVelGridInfo> Info) {
  // Has no duplicate check of its own, unlike AddColumn; a repeated name is left to the list.
  const QString key = Info->Name();
  FList.Add(key, std::move(Info));
}

TVelGridInfo* TVelGridInfos::Find(const QString& Name) const {
  if (FList.Count() == 0) throw EVelError(QStringLiteral("未找到当前功能的GRID定义信息。"));
  TVelGridInfo* grid = FList.Find(Name);
  // Callers get a grid or an exception, never null, so an optional grid should be tested with
  // Exists first.
  if (!grid) throw EVelError(QStringLiteral("未找到名称为“") + Name + QStringLiteral("”的Grid定义"));
  return grid;
}

// Repeats the steps of Find so that a missing voucher header gets its own message.
TVelGridInfo* TVelGridInfos::VoucherHeader() const {
  if (FList.Count() == 0) throw EVelError(QStringLiteral("未找到当前功能的GRID定义信息。"));
  TVelGridInfo* grid = FList.Find(QStringLiteral("VoucherHeader"));
  if (!grid) throw EVelError(QStringLiteral("未找到单据头GRID的定义信息。"));
  return grid;
}

void TVelParameterInfos::Add(std::unique_ptr<TVelParameterInfo> Info) {
  const QString key = Info->Name();
  FList.Add(key, std::move(Info));
}

TVelDataInfo* TVelDataInfos::Find(const QString& Name) const {
  // Data objects are kept by position and may share a name, hence the scan; the earliest one wins.
  for (int i = 0; i < Count(); ++i)
    if (VelSameText(GetItem(i)->Name(), Name)) return GetItem(i);
  return nullptr;
}

void TVelRelFunctionInfo::AddRelation(const QString& MasterTable, const QString& MasterField,
                                      const QString& SlaveTable, const QString& SlaveField,
                                      TVelRelFunctionRelationProperty RelProperty) {
  // IsNumeric is not among the arguments and keeps its default; a relation that needs it can be
  // added through the other overload.
  auto info = std::make_unique<TVelRelFunctionRelationInfo>();
  info->SetMasterTable(MasterTable);
  info->SetMasterField(MasterField);
  info->SetSlaveTable(SlaveTable);
  info->SetSlaveField(SlaveField);
  info->SetRelationProperty(RelProperty);
  FRelations.Add(std::move(info));
}

TVelMappingInfo* TVelMappingInfos::AddMapping(const QString& FieldName, const QString& Source,
                                              const QString& MappingType) {
  auto info = std::make_unique<TVelMappingInfo>();
  info->SetFieldName(FieldName);
  info->SetMappingType(MappingType == QStringLiteral("交互") ? mtInteractive : mtAssign);
  // The first "$" decides: "10" has none and is a constant, "$fQty" names the field fQty, and
  // "-$fQty" names it with the sign reversed. A constant therefore cannot contain a "$".
  const int p = Source.indexOf(QLatin1Char('$'));
  if (p < 0) {
    info->SetSource(Source);
    info->SetSourceKind(mskConstant);
    info->SetReverse(false);
  } else {
    info->SetSource(Source.mid(p + 1));
    info->SetSourceKind(mskField);
    // Only a lone minus sign before the "$" reverses; other text there is dropped without effect.
    info->SetReverse(Source.left(p) == QStringLiteral("-"));
  }
  return FList.Add(std::move(info));
}

// ---- TVelFunctionSchema ------------------------------------------------------

TVelFunctionSchema::TVelFunctionSchema() = default;
TVelFunctionSchema::~TVelFunctionSchema() = default;

void TVelFunctionSchema::Initialize() {
  TVelScriptManager scripts;
  // Set before the download, because these parameters name the function whose script is fetched.
  scripts.SetGlobalParamstr(GlobalParamstr());
  Initialize(scripts.Download());
}

void TVelFunctionSchema::Initialize(const QString& Xml) {
  // Returns before anything is published, so neither the parameters nor the table name change.
  if (IsBlankScript(Xml)) return;
  const TVelScriptDocument doc = VelParseScriptXml(Xml);
  const TVelScriptElement root = doc.documentElement();
  if (root.tagName() != QStringLiteral("Function"))
    throw EVelError(QStringLiteral("脚本错误，脚本根节点与要求的不相符。"));
  const QString version = root.attribute(QStringLiteral("Version"));
  std::unique_ptr<TVelFunctionSchemaBuilder> builder = CreateFunctionSchemaBuilder(version, *this);
  // No builder means that the version is unknown; the schema has not been filled at this point.
  if (!builder) throw EVelError(QStringLiteral("无法处理的脚本版本号：") + version);
  builder->SetGlobalParams(FGlobalParam);
  builder->BuildParsed(doc, Xml);
  {
    // The builder goes first: the set then holds the only copy of the rows
    // it takes back, and changes them without copying them again.
    const QVariant built = builder->GlobalParamstr();
    builder.reset();
    FGlobalParam.AddParamstr(built);
  }
  // Comes after the builder's parameters are back and before the system parameters are requested,
  // since that request sends the whole set, including the facts published here.
  PublishSchemaParameters();
  LoadSystemParameters();
}

TVelDataInfo* TVelFunctionSchema::DefaultDataObject() {
  if (FDatas.Count() == 0) FDatas.Add(std::make_unique<TVelDataInfo>());
  return FDatas.GetItem(0);
}

// Can add an empty data object as a side effect through DefaultDataObject, and is therefore not
// const. An unknown name gives the empty text.
QString TVelFunctionSchema::GetDataDicNameByFullName(const QString& FullName) {
  const TVelElementInfo* e = DefaultDataObject()->FindElement(FullName);
  return e ? e->DataDicName() : QString();
}

QString TVelFunctionSchema::GetDataDicNameByFieldName(const QString& FieldName) {
  // Relies on the usual key form: field "b" of table "T" is looked up as "T_b". An element with
  // another full name is not found this way.
  return GetDataDicNameByFullName(DefaultDataObject()->TableName() + QLatin1Char('_') + FieldName);
}

void TVelFunctionSchema::PublishSchemaParameters() {
  TVelDataInfo* data = DefaultDataObject();
  FTableName = data->TableName();

  // The loop only ever raises the flag, so it has to start lowered for each build.
  FHasVoucherStatus = false;
  QStringList lines;
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    if (VelSameText(e->FieldName(), QStringLiteral("sStatus")) &&
        VelSameText(e->DataDicName(), QStringLiteral("基础编码-执行状态")))
      FHasVoucherStatus = true;
    // Stands after the status test on purpose: a status element in one of these sections still
    // sets the flag, though it is not listed.
    if (e->Section() == QStringLiteral("内部") || e->Section() == QStringLiteral("扩展")) continue;
    // Joined, not formatted: a caption holding "%1" stays as it is.
    const QLatin1Char semicolon(';');
    // One line per element, such as "A;b;C;10;2" for caption A, field b, type C, length 10 and
    // precision 2.
    lines << e->Caption() + semicolon + e->FieldName() + semicolon + e->DataType() + semicolon +
                 QString::number(e->MaxLength()) + semicolon + QString::number(e->Precision());
  }

  // One pass over the set, with the outcome of setting them one by one (the
  // level filter reads none of them).
  FGlobalParam.SetValues({
      {QStringLiteral("功能信息.所属系统"), FFunctionInfo.System()},
      {QStringLiteral("功能信息.功能名称"), FFunctionInfo.FunctionName()},
      {QStringLiteral("功能信息.显示名称"), FFunctionInfo.Caption()},
      {QStringLiteral("功能信息.功能分类"), FFunctionInfo.Kind()},
      {QStringLiteral("功能信息.功能类别"), FFunctionInfo.Catalog()},
      {QStringLiteral("功能信息.功能分组"), FFunctionInfo.Group()},
      {QStringLiteral("功能信息.功能类名"), FFunctionInfo.FunctionClassName()},
      {QStringLiteral("功能信息.功能提示"), FFunctionInfo.Hint()},
      {QStringLiteral("功能信息.功能级别"), int(FFunctionInfo.Level())},
      {QStringLiteral("数据信息.分类"), data->Kind()},
      {QStringLiteral("数据信息.数据标签"), data->Caption()},
      {QStringLiteral("数据信息.数据名称"), data->Name()},
      {QStringLiteral("数据信息.表名"), data->TableName()},
      {QStringLiteral("数据信息.数据分片"), data->Sheet()},
      {QStringLiteral("数据信息.Sql字符串"), data->SqlString()},
      {QStringLiteral("数据信息.唯一字符串"), data->UniqueString()},
      {QStringLiteral("功能信息.数据名称"), data->Name()},
      {QStringLiteral("功能信息.数据元素"), lines.join(QStringLiteral("\r\n"))},
      {QStringLiteral("期间信息.日期控制"), QStringLiteral("否")},
  });
  AddLevelFilter();
}

void TVelFunctionSchema::AddLevelFilter() {
  const QString level = FGlobalParam.GetValue(QStringLiteral("用户信息.用户层级")).toString();
  const QString table = DefaultDataObject()->TableName();
  // Without a user level or a table there is nothing to confine, and no marker is added.
  if (level.isEmpty() || table.isEmpty()) return;
  static const QStringList systemTables = {QStringLiteral("sys_datadic"), QStringLiteral("sys_datadic_desc"),
                                           QStringLiteral("sys_param"), QStringLiteral("sys_sequenceno")};
  // These shared tables are exempt; the comparison ignores capitals because table names may be
  // written either way.
  if (systemTables.contains(table, Qt::CaseInsensitive)) return;
  auto filter = std::make_unique<TVelFilterInfo>();
  filter->SetCaption(QStringLiteral("__层级过滤__"));
  // Checked but hidden and disabled, so the user can neither see the filter nor switch it off. Its
  // condition texts are left unset.
  filter->SetChecked(true);
  filter->SetVisible(false);
  filter->SetEnabled(false);
  // The business server confines the records to the user's level itself
  // (with the records shared with them); the filter only marks the rule.
  FFilters.Add(std::move(filter));
}

void TVelFunctionSchema::LoadSystemParameters() {
  Tcio_sys_function proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // The text form of an empty parameter set, passed for both arguments that have nothing to say.
  const QVariant none = TVelParameters().Str();
  // Any result but 1 ends the loading without an error; the schema stays usable with the
  // parameters it already has.
  if (proxy.LoadParam(GlobalParamstr(), none, none, rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  // Each row becomes a parameter named "system.name", the same dotted form as the facts published
  // above, and its value keeps the type it has in the row.
  for (rows->First(); !rows->Eof(); rows->Next())
    FGlobalParam.SetValue(rows->AsString(QStringLiteral("sSystem")) + QLatin1Char('.') +
                              rows->AsString(QStringLiteral("sName")),
                          rows->Value(QStringLiteral("sValue")));
}
