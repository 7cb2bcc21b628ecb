/*
 * Turns a definition script of version 4.31.02, together with the design rows the server returns,
 * into the function schema. Build parses the text and BuildParsed runs the steps in a fixed order:
 * wildcards and attribute, the fetch into FSchemaParam, data objects and statistics, the
 * registered section readers, and last forms, grids, reports and interferes. GetDesignRecordset
 * hands out the fetched rows by name, through a small cache shared by all builders in the process.
 * FWildcards, FDataName and FSchemaParam carry results from the early steps to the later ones, so
 * a step moved forward would find them empty. Builders of earlier versions override BuildParsed
 * and reuse the readers.
 */
#include "definitions/VelFunctionSchemaBuilderV43102.h"

#include "core/VelDatabaseFactory.h"
#include "base/VelError.h"
#include "core/cio_sys_function.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScriptUtils.h"
#include "definitions/VelScriptXml.h"
#include "core/VelTextTables.h"

#include <QMutex>
#include <algorithm>
#include <vector>

namespace VelBuilderV43102Script {
// The child elements of a node in document order.
QList<TVelScriptElement> Children(const TVelScriptElement& node) { return ScriptChildren(node); }

// The design rows of a function come back byte for byte the same while its
// design is unchanged, so the recordsets read from the latest answers are
// kept, keyed by their bytes, and handed out as copies (which share the rows
// until one of them changes): a schema built again reads none of them again.
TVelRecordsetPtr DesignRecordsetOf(const QByteArray& Bytes) {
  // Bounds the memory held and the number of byte comparisons a lookup makes.
  constexpr size_t Kept = 32;
  // Guards the list only. Parsing happens between the two locks so that a long read does not hold
  // up other threads; two threads missing the same bytes at once therefore both parse them.
  static QMutex mutex;
  static std::vector<std::pair<QByteArray, TVelRecordsetPtr>> kept;  // the latest first
  {
    QMutexLocker lock(&mutex);
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i].first != Bytes) continue;
      // Moves the hit to the front and shifts those before it back by one: with A B C D and a hit
      // on C the list becomes C A B D. This keeps the entry unused for longest at the end, where
      // it is dropped first.
      std::rotate(kept.begin(), kept.begin() + qsizetype(i), kept.begin() + qsizetype(i) + 1);
      return kept.front().second->Clone();
    }
  }
  TVelRecordsetPtr rs = TVelRecordset::LoadFromBytes(Bytes);
  QMutexLocker lock(&mutex);
  // Dropping before inserting keeps the list at 32 entries at most. Testing for equality is
  // enough, as each insertion adds one entry under this same lock.
  if (kept.size() == Kept) kept.pop_back();
  // The list keeps its own copy and the caller gets the recordset just read, so what the caller
  // does to its rows does not reach later lookups.
  kept.insert(kept.begin(), {Bytes, rs->Clone()});
  return rs;
}
}  // namespace VelBuilderV43102Script

using namespace VelBuilderV43102Script;

TVelFunctionSchemaBuilderV43102::TVelFunctionSchemaBuilderV43102(TVelFunctionSchema& FunctionSchema)
    : TVelFunctionSchemaBuilder(FunctionSchema) {
  // These sections need nothing but a single reader each. Forms and grids are not registered,
  // because BuildParsed calls their readers itself after this list is done.
  Register("Buttons", &TVelFunctionSchemaBuilderV43102::ReadButtons);
  Register("DataMinings", &TVelFunctionSchemaBuilderV43102::ReadDataMinings);
  Register("ElementMasks", &TVelFunctionSchemaBuilderV43102::ReadElementMasks);
  Register("Filters", &TVelFunctionSchemaBuilderV43102::ReadFilters);
  Register("FunctionLinks", &TVelFunctionSchemaBuilderV43102::ReadFunctionLinks);
  Register("Nodes", &TVelFunctionSchemaBuilderV43102::ReadNodes);
  Register("Parameters", &TVelFunctionSchemaBuilderV43102::ReadParameters);
  Register("RelFunctions", &TVelFunctionSchemaBuilderV43102::ReadRelFunctions);
  Register("Sheets", &TVelFunctionSchemaBuilderV43102::ReadSheets);
  Register("SubFunctions", &TVelFunctionSchemaBuilderV43102::ReadSubFunctions);
  Register("Traces", &TVelFunctionSchemaBuilderV43102::ReadTraces);
  Register("Mappings", &TVelFunctionSchemaBuilderV43102::ReadMappings);
}

TVelFunctionSchemaBuilderV43102::~TVelFunctionSchemaBuilderV43102() = default;

void TVelFunctionSchemaBuilderV43102::Register(const char* TagName, TReader Reader) {
  // Capturing this is sound because the handler is stored in this builder's own list and goes away
  // with it.
  RegisterNodeHandler(QString::fromLatin1(TagName), [this, Reader](const TVelScriptElement& node) { (this->*Reader)(node); });
}

void TVelFunctionSchemaBuilderV43102::RegisterNodeHandler(const QString& TagName, TVelXmlNodeHandleProc Reader) {
  // The check comes before anything is added, so a refused tag leaves the first reader in place.
  if (FXmlNodeHandlers.ContainsKey(TagName))
    throw EVelError(QStringLiteral("节点") + TagName + QStringLiteral("已经注册。"));
  auto handler = std::make_unique<TVelXmlNodeHandler>();
  handler->TagName = TagName;
  handler->Reader = std::move(Reader);
  FXmlNodeHandlers.Add(TagName, std::move(handler));
}

void TVelFunctionSchemaBuilderV43102::Build(const QString& AScript) {
  // The tree has to stay in a local until BuildParsed returns, since HoldScript stores only a
  // pointer to it.
  const TVelScriptDocument doc = VelParseScriptXml(AScript);
  BuildParsed(doc, AScript);
}

void TVelFunctionSchemaBuilderV43102::BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) {
  // The guard needs a name to live to the end of the method. An unnamed one would end at once and
  // reset FXmlDoc, and then Root would give a null element and the sections would look absent.
  const auto held = HoldScript(Doc, AScript);
  // Comes first because the attribute, the buttons, the filters and the related functions replace
  // wildcards in their texts.
  ReadWildcards();
  // Has to run before the fetch: it puts the function name and the data name into the global set,
  // which LoadDesignRows sends along.
  ReadAttribute();
  LoadDesignRows();
  // Loaded before ReadDatas, because completing an element looks its sequence number up in these
  // rows.
  FSequenceNos = GetDesignRecordset(QStringLiteral("SequenceNo"));
  ReadDatas();
  ApplyParameterBindings();
  BuildStatistics();
  for (int i = 0; i < FXmlNodeHandlers.Count(); ++i) {
    const TVelXmlNodeHandler* handler = FXmlNodeHandlers.GetItem(i);
    // A section missing from the script is skipped without an error. If a tag occurs twice under
    // the root, only the first one is read.
    const TVelScriptElement section = Section(handler->TagName);
    if (!section.isNull()) handler->Reader(section);
  }
  ReadSessions();
  ReadScriptSessions();
  ReadGrids();
  ReadScriptGrids();
  ReadReports();
  ReadInterferes();
  // The constructor registers no reader for logic rules, so the value is set empty here; 4.31.01
  // leaves it to its Logics reader.
  FGlobalParam.SetValue(QStringLiteral("功能信息.逻辑Xml"), QString());
  PublishSheetWhere();
}

// For a first data object with table T1 and sheet S1 the condition is "T1.hSheet = " followed by
// S1 as VelSqlQuoted writes it. Without a data object, a table or a sheet the value is left as it
// was, not cleared.
void TVelFunctionSchemaBuilderV43102::PublishSheetWhere() {
  if (FFunctionSchema.Datas().Count() == 0) return;
  const TVelDataInfo* data = FFunctionSchema.Datas().GetItem(0);
  if (!data->Sheet().isEmpty() && !data->TableName().isEmpty())
    FGlobalParam.SetValue(QStringLiteral("数据信息.数据分片WHERE"),
                          data->TableName() + QStringLiteral(".hSheet = ") + VelSqlQuoted(data->Sheet()));
}

TVelScriptElement TVelFunctionSchemaBuilderV43102::Section(const QString& Name) const {
  return Root().firstChildElement(Name);
}

// Asks the current database context at each call, so the choice of parameters follows the database
// in use while the script is read.
QString TVelFunctionSchemaBuilderV43102::DatabaseKindName() const {
  return DatabaseKindToName(CurrentDatabaseContext()->Kind());
}

TVelScriptElement TVelFunctionSchemaBuilderV43102::ParametersUseIn(const TVelScriptElement& Item) const {
  return ScriptChildUseIn(Item, u"Parameters", DatabaseKindName());
}

// The tag is the key and the text the value: an element Width with the text 80 becomes the pair
// Width and 80.
void TVelFunctionSchemaBuilderV43102::ReadParameterList(const TVelScriptElement& Parameters, TVelKeyValues& Target) {
  for (const TVelScriptElement& p : Children(Parameters)) Target.Add(p.tagName(), p.text());
}

// ---- wildcards, attribute, design rows --------------------------------------

void TVelFunctionSchemaBuilderV43102::ReadWildcards() {
  for (const TVelScriptElement& w : Children(Section(QStringLiteral("Wildcards"))))
    FWildcards.Add(ScriptAttr(w, "Name"), ScriptAttr(w, "Value"));
}

QString TVelFunctionSchemaBuilderV43102::ReplaceWildcards(const QString& Text) const {
  return VelReplaceScriptWildcards(Text, FWildcards);
}

void TVelFunctionSchemaBuilderV43102::ReadAttribute() {
  const TVelScriptElement a = Section(QStringLiteral("Attribute"));
  // Without an Attribute section the function info and FDataName stay as they are, and the level
  // check below does not apply.
  if (a.isNull()) return;
  TVelFunctionInfo& info = FFunctionSchema.FunctionInfo();
  info.SetSystem(ScriptChildText(a, "System"));
  info.SetFunctionName(ScriptChildText(a, "Function"));
  info.SetCaption(ScriptChildText(a, "Caption"));
  info.SetKind(ScriptChildText(a, "Kind"));
  info.SetCatalog(ScriptChildText(a, "Catalog"));
  info.SetGroup(ScriptChildText(a, "Group"));
  info.SetFunctionClassName(ScriptChildText(a, "ClassName"));
  info.SetParameter(ScriptChildText(a, "Parameter"));
  info.SetHint(ScriptChildText(a, "Hint"));
  info.SetGrant(ScriptChildText(a, "Grant"));
  info.SetDependency(ScriptChildText(a, "Dependency"));
  const QString levelText = ScriptChildText(a, "Level");
  // Level is mandatory once the section exists: an empty text fails the conversion just as "2.5"
  // does, while blanks around a number are accepted.
  bool ok = false;
  const int level = levelText.trimmed().toInt(&ok);
  if (!ok) throw EVelConvertError(QStringLiteral("“") + levelText + QStringLiteral("”不是有效的整数值。"));
  // Both ends are allowed. The check precedes the cast so that no number outside the enumeration
  // becomes a grant level.
  if (level < glAll || level > glDeveloper)
    throw EVelError(QStringLiteral("功能级别必须介于 %1 与 %2 之间").arg(int(glAll)).arg(int(glDeveloper)));
  info.SetLevel(TVelGrantLevel(level));
  // The data name is the one attribute whose wildcards are replaced; the others keep their text as
  // written.
  FDataName = ReplaceWildcards(ScriptChildText(a, "DataName"));
  FGlobalParam.SetValue(QStringLiteral("功能信息.功能名称"), info.FunctionName());
  FGlobalParam.SetValue(QStringLiteral("功能信息.数据名称"), FDataName);
}

// The account set location must already be in the global set, as it tells the proxy where to call.
// Any result other than 1 counts as failure and raises the server's text, which ends the build.
void TVelFunctionSchemaBuilderV43102::LoadDesignRows(bool SendScriptVersion) {
  Tcio_sys_function proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  // Has to be set before FSessionParam.Str() is taken for the call. The constant is the one of
  // this class, so a derived builder that passes true would still announce 4.31.02.
  if (SendScriptVersion) FSessionParam.SetValue(QStringLiteral("功能信息.脚本版本"), QString::fromLatin1(ScriptVersion));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.LoadSchema(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(rststr);
  // From here on the rows can be fetched by name through GetDesignRecordset.
  FSchemaParam.SetStr(rstrs);
}

// A name missing from the answer is an error, unlike a recordset that is present but has no rows.
TVelRecordsetPtr TVelFunctionSchemaBuilderV43102::GetDesignRecordset(const QString& Name) const {
  if (!FSchemaParam.Exists(Name))
    throw EVelError(QStringLiteral("不能读取名称为 ") + Name + QStringLiteral(" 的定义信息。"));
  TVelRecordsetPtr rs = DesignRecordsetOf(FSchemaParam.GetValue(Name).toByteArray());
  // Callers loop with Eof and Next from where the recordset stands, so it is put on its first row
  // here.
  rs->First();
  return rs;
}

// ---- script sections ------------------------------------------------------------

void TVelFunctionSchemaBuilderV43102::ReadButtons(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto b = std::make_unique<TVelButtonInfo>();
    b->SetCaption(ScriptAttr(c, "Caption"));
    b->SetActionClassName(ScriptAttr(c, "ClassName"));
    b->SetHint(ScriptAttr(c, "Hint"));
    b->SetDefault(ScriptFlag(c, "Default", false));
    b->SetVisible(ScriptFlag(c, "Visible", true));
    b->SetGridMenuItem(ScriptFlag(c, "MenuItem", false));
    b->SetGroupName(ScriptAttr(c, "Group"));
    b->SetSession(ScriptAttr(c, "Session"));
    // Only the logic text takes wildcards; caption, hint and class name are stored as written. The
    // 4.31.01 builder empties this text again after the call.
    b->SetLogic(ReplaceWildcards(ScriptAttr(c, "Logic")));
    // A button may carry parameters for particular database kinds; the set matching the current
    // one is taken.
    ReadParameterList(ParametersUseIn(c), b->Parameters());
    FFunctionSchema.Buttons().Add(std::move(b));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadNodes(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto n = std::make_unique<TVelNodeInfo>();
    n->SetCaption(ScriptAttr(c, "Caption"));
    n->SetActionClassName(ScriptAttr(c, "ClassName"));
    n->SetHint(ScriptAttr(c, "Hint"));
    n->SetCanBeRemind(ScriptFlag(c, "CanBeRemind", false));
    n->SetDefault(ScriptFlag(c, "Default", false));
    n->SetVisible(ScriptFlag(c, "Visible", true));
    n->SetGroupName(ScriptAttr(c, "Group"));
    n->SetDependency(ScriptAttr(c, "Dependency"));
    ReadParameterList(ParametersUseIn(c), n->Parameters());
    // The dependency can only hide a node. One marked invisible in the script stays so even if its
    // dependency is met.
    if (n->Visible()) n->SetVisible(IsDependencyMet(n->Dependency()));
    FFunctionSchema.Nodes().Add(std::move(n));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadFilters(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto f = std::make_unique<TVelFilterInfo>();
    f->SetCaption(ScriptAttr(c, "Caption"));
    f->SetChecked(ScriptFlag(c, "Checked", false));
    f->SetEnabled(ScriptFlag(c, "Enabled", true));
    f->SetVisible(ScriptFlag(c, "Visible", true));
    // The six conditions are child elements, not attributes, and all of them go through the
    // wildcards. The Off variants are read in the same way from their own tags.
    f->SetOnFilterString(ReplaceWildcards(ScriptChildText(c, "FilterStr")));
    f->SetOnWhereString(ReplaceWildcards(ScriptChildText(c, "WhereStr")));
    f->SetOnHavingString(ReplaceWildcards(ScriptChildText(c, "HavingStr")));
    f->SetOffFilterString(ReplaceWildcards(ScriptChildText(c, "OffFilterStr")));
    f->SetOffWhereString(ReplaceWildcards(ScriptChildText(c, "OffWhereStr")));
    f->SetOffHavingString(ReplaceWildcards(ScriptChildText(c, "OffHavingStr")));
    FFunctionSchema.Filters().Add(std::move(f));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadFunctionLinks(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto l = std::make_unique<TVelFunctionLinkInfo>();
    l->SetCaption(ScriptAttr(c, "Caption"));
    l->SetFunctionName(ScriptAttr(c, "Function"));
    l->SetVisible(ScriptFlag(c, "Visible", true));
    FFunctionSchema.FunctionLinks().Add(std::move(l));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadParameters(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto p = std::make_unique<TVelParameterInfo>();
    // The comparison is exact, so a missing or differently written Type gives a parameter that is
    // not inner.
    p->SetIsInner(ScriptAttr(c, "Type") == QStringLiteral("内部"));
    p->SetName(ScriptAttr(c, "Name"));
    p->SetValue(ScriptAttr(c, "Value"));
    p->SetHint(ScriptAttr(c, "Hint"));
    p->SetReference(ScriptAttr(c, "Reference"));
    FFunctionSchema.Parameters().Add(std::move(p));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadRelFunctions(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto r = std::make_unique<TVelRelFunctionInfo>();
    r->SetCaption(ScriptAttr(c, "Caption"));
    r->SetFunctionName(ScriptAttr(c, "Function"));
    r->SetFunctionClassName(ScriptAttr(c, "ClassName"));
    const QList<TVelScriptElement> relations = Children(c.firstChildElement(QStringLiteral("Relations")));
    // A related function without a field pair raises an error and ends the whole build. It is not
    // added itself, but those read before it remain in the schema.
    if (relations.isEmpty()) throw EVelError(QStringLiteral("必须为相互关联的功能进行字段映射信息的定义。"));
    for (const TVelScriptElement& rel : relations) {
      auto info = std::make_unique<TVelRelFunctionRelationInfo>();
      // Of the four names only the master table takes wildcards.
      info->SetMasterTable(ReplaceWildcards(ScriptAttr(rel, "MasterTable")));
      info->SetMasterField(ScriptAttr(rel, "MasterField"));
      info->SetSlaveTable(ScriptAttr(rel, "SlaveTable"));
      info->SetSlaveField(ScriptAttr(rel, "SlaveField"));
      // Only the exact text "关键" makes a key pair; a missing or different Property gives a common
      // one.
      info->SetRelationProperty(ScriptAttr(rel, "Property") == QStringLiteral("关键") ? rpAK : rpCommon);
      // The master side alone decides: "rid" to "hOrder" is numeric, "hOrder" to "rid" is not.
      info->SetIsNumeric(VelSameText(info->MasterField(), QStringLiteral("rid")));
      r->AddRelation(std::move(info));
    }
    FFunctionSchema.RelFunctions().Add(std::move(r));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadSheets(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto s = std::make_unique<TVelSheetInfo>();
    s->SetCaption(ScriptAttr(c, "Caption"));
    s->SetDataName(ScriptAttr(c, "DataName"));
    // The Session attribute ends up in the sheet's function name.
    s->SetFunctionName(ScriptAttr(c, "Session"));
    s->SetReturnFullName(ScriptAttr(c, "ReturnFullName"));
    s->SetDefault(ScriptFlag(c, "Default", false));
    s->SetVisible(ScriptFlag(c, "Visible", true));
    // The dependency is only stored here. Unlike for nodes, it does not change the visibility at
    // this point.
    s->SetDependency(ScriptAttr(c, "Dependency"));
    ReadParameterList(ParametersUseIn(c), s->Parameters());
    FFunctionSchema.Sheets().Add(std::move(s));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadSubFunctions(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto s = std::make_unique<TVelSubFunctionInfo>();
    s->SetCaption(ScriptAttr(c, "Caption"));
    s->SetFunctionName(ScriptAttr(c, "Function"));
    s->SetDefault(ScriptFlag(c, "Default", false));
    s->SetVisible(ScriptFlag(c, "Visible", true));
    FFunctionSchema.SubFunctions().Add(std::move(s));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadTraces(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto t = std::make_unique<TVelTraceInfo>();
    t->SetCaption(ScriptAttr(c, "Caption"));
    t->SetFunctionName(ScriptAttr(c, "Function"));
    t->SetActionName(ScriptAttr(c, "Action"));
    // A missing Kind defaults to "记录" and gives tkRecord; any other text gives tkEntity.
    t->SetKind(ScriptAttr(c, "Kind", QStringLiteral("记录")) == QStringLiteral("记录") ? tkRecord : tkEntity);
    // Takes the first Parameters child whatever the database kind, unlike buttons, nodes and
    // sheets.
    ReadParameterList(c.firstChildElement(QStringLiteral("Parameters")), t->Parameters());
    FFunctionSchema.Traces().Add(std::move(t));
  }
}

void TVelFunctionSchemaBuilderV43102::ReadMappings(const TVelScriptElement& Node) {
  // Fills the schema's one capture description instead of adding an item to a list, so the
  // attributes of the section itself apply to all its field mappings.
  TVelCaptureInfo& capture = FFunctionSchema.CaptureInfo();
  capture.SetSrcFunction(ScriptAttr(Node, "SrcFunction"));
  capture.SetTargetFunction(ScriptAttr(Node, "TargetFunction"));
  // A missing action means "增加".
  capture.SetTargetAction(ScriptAttr(Node, "TargetAction", QStringLiteral("增加")));
  for (const TVelScriptElement& c : Children(Node))
    capture.Mappings().AddMapping(ScriptAttr(c, "FieldName"), ScriptAttr(c, "Source"), ScriptAttr(c, "Type"));
}

void TVelFunctionSchemaBuilderV43102::ReadDataMinings(const TVelScriptElement& Node) {
  for (const TVelScriptElement& c : Children(Node)) {
    auto d = std::make_unique<TVelDataMiningInfo>();
    d->SetCaption(ScriptAttr(c, "Caption"));
    d->SetDataName(ScriptAttr(c, "DataName"));
    d->SetKpiName(ScriptAttr(c, "KpiName"));
    d->SetUom(ScriptAttr(c, "Uom"));
    // The formula is the text of a child element and is stored without replacing wildcards.
    d->SetFormula(ScriptChildText(c, "Formula"));
    ReadParameterList(ParametersUseIn(c), d->Parameters());
    FFunctionSchema.DataMinings().Add(std::move(d));
  }
}
