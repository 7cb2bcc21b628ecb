#include "devtools/VelScriptConverter.h"

#include "base/VelError.h"
#include "core/VelConfiguration.h"
#include "core/VelDataTypes.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "definitions/VelScript.h"
#include "platform/ado/VelRecordset.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace VelScriptConverterImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kVersion = "4.31.02";

// ---- design values ---------------------------------------------------------

QVariant Value(const TVelRecordset& rs, const char* column) {
  const int i = rs.FieldByName(QLatin1StringView(column));
  return rs.IsNull(i) ? QVariant() : QVariant(rs.AsString(i));
}
// The column's text, the empty text for Null.
QString Text(const TVelRecordset& rs, const char* column) { return Value(rs, column).toString(); }
// True when the column holds exactly Fixed (Null differs from every text).
bool Is(const TVelRecordset& rs, const char* column, const char* fixed) {
  const QVariant v = Value(rs, column);
  return !v.isNull() && v.toString() == S(fixed);
}
// Parts joined: Null when any part is Null.
QVariant Join(const QVariantList& parts) {
  QString out;
  for (const QVariant& p : parts) {
    if (p.isNull()) return {};
    out += p.toString();
  }
  return out;
}
// An attribute that a Null value leaves out.
void SetAttr(QDomElement e, const char* name, const QVariant& value) {
  if (!value.isNull()) e.setAttribute(QString::fromLatin1(name), value.toString());
}
void SetAttr(QDomElement e, const char* name, const TVelRecordset& rs, const char* column) {
  SetAttr(e, name, Value(rs, column));
}
// Attributes from columns, in order: (attribute, column) pairs.
void SetAttrs(QDomElement e, const TVelRecordset& rs, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  for (const auto& [name, column] : pairs) SetAttr(e, name, rs, column);
}
QDomElement Add(QDomElement parent, const char* name) {
  QDomElement e = parent.ownerDocument().createElement(S(name));
  parent.appendChild(e);
  return e;
}
// The root's first section of that name, added when it has none.
QDomElement Section(QDomElement root, const char* name) {
  QDomElement e = root.firstChildElement(S(name));
  return e.isNull() ? Add(root, name) : e;
}
// True when the row's name starts a new run: the first row, and every row
// whose name differs from the current one (Null differs from every name).
bool StartsRun(const QDomElement& current, QVariant& name, const QVariant& rowName) {
  if (!current.isNull() && !name.isNull() && !rowName.isNull() && rowName.toString() == name.toString()) return false;
  name = rowName;
  return true;
}
QString Quoted(const QString& text) {
  return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), S("''")) + QLatin1Char('\'');
}

// White space and control characters off both ends, or off the end only.
QString TrimmedAll(const QString& s) {
  int b = 0, e = s.size();
  while (b < e && s.at(b) <= QLatin1Char(' ')) ++b;
  while (e > b && s.at(e - 1) <= QLatin1Char(' ')) --e;
  return s.mid(b, e - b);
}
QString TrimmedEnd(const QString& s) {
  int e = s.size();
  while (e > 0 && s.at(e - 1) <= QLatin1Char(' ')) --e;
  return s.left(e);
}

// The Parameters blocks of an action: the plain one, then the one for
// SqlServer, each only when its text is not blank.
void AddParameterBlocks(QDomElement action, const TVelRecordset& rs) {
  const QString plain = Text(rs, "sParameter").trimmed();
  if (!plain.isEmpty()) AddKeyValueChildNodes(Add(action, "Parameters"), plain);
  const QString server = Text(rs, "sMSSQLParameter").trimmed();
  if (!server.isEmpty()) {
    QDomElement p = Add(action, "Parameters");
    p.setAttribute(S("UseIn"), S("SqlServer"));
    AddKeyValueChildNodes(p, server);
  }
}

void AddDescription(QDomElement root) {
  AddTextChildNode(root, S("Descr"), S("这里填写功能的详细说明以及功能的需求等"));
  QDomElement history = AddTextChildNode(Add(root, "ModifyHistories"), S("ModifyHistory"), S("这些填写功能的修改情况"));
  history.setAttribute(S("Modifier"), S("修改人"));
  history.setAttribute(S("ModifyDate"), S("修改日期"));
}

// The document written to a temporary file beside FileName and renamed to
// it once complete: a failed write leaves no file of that name. (No flush
// to disk per file: a migration writes hundreds.)
void SaveDocument(const QDomDocument& doc, const QString& fileName) {
  const QByteArray bytes = VelXmlToBytes(doc);
  QTemporaryFile f(QFileInfo(fileName).absolutePath() + S("/.vel-script-XXXXXX"));
  if (!f.open() || f.write(bytes) != bytes.size() || !f.flush())
    throw EVelError(S("无法写入文件 %1：%2").arg(fileName, f.errorString()));
  f.close();
  if (QFile::exists(fileName) && !QFile::remove(fileName))
    throw EVelError(S("无法写入文件 %1：%2").arg(fileName, S("文件不能替换")));
  if (!f.rename(fileName)) throw EVelError(S("无法写入文件 %1：%2").arg(fileName, f.errorString()));
  f.setAutoRemove(false);
}

// The part of a "name=value" line before its first "=", and after it.
std::pair<QString, QString> SplitPair(const QString& line) {
  const int at = line.indexOf(QLatin1Char('='));
  if (at < 0) return {QString(), QString()};
  return {line.left(at), line.mid(at + 1)};
}

}  // namespace VelScriptConverterImpl

using namespace VelScriptConverterImpl;

TVelScriptConverter::TVelScriptConverter() : FProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/')) {}

TVelScriptConverter::~TVelScriptConverter() = default;

TVelRecordsetPtr TVelScriptConverter::OpenDesignRecordset(const QString& Name) const {
  if (!FSessionParam.Exists(Name)) throw EVelError(S("功能设计中缺少“%1”。").arg(Name));
  TVelRecordsetPtr rs = RecordsetFromStream(FSessionParam.GetValue(Name).toByteArray());
  rs->First();
  return rs;
}

QString TVelScriptConverter::Substituted(const QString& Text) const {
  if (FTableName.isEmpty()) return Text;
  return QString(Text).replace(FTableName, S("$MasterTable"), Qt::CaseSensitive);
}

bool TVelScriptConverter::QueryBySQL(const QString& Sql, TVelRecordsetPtr& Result) {
  Tcio_sys_query proxy(FGlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
  // The statement travels alone: the design result stays here.
  TVelParameters session;
  session.SetValue(S("SqlStr"), Sql);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.QueryBySQL(FGlobalParam.Str(), FRecordParam.Str(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  Result = VarToRecordset(rstrs);
  if (!Result) Result = TVelRecordset::Create();
  Result->First();
  return true;
}

void TVelScriptConverter::Convert(const QString& FunctionName, const QString& OutputFileName) {
  FFunctionName = FunctionName;
  FOutputFileName = OutputFileName;
  FTableName.clear();
  FFunctionGroup.clear();
  FLookups.clear();
  struct TClearLookups {
    QList<QPair<QString, QString>>& L;
    ~TClearLookups() { L.clear(); }
  } clearLookups{FLookups};

  QDomDocument doc = CreateXmlDocument();
  {
    Tcio_sys_design proxy(FGlobalParam.GetValue(S("帐套信息.帐套位置")).toString());
    // The request carries the function's name only, not an earlier design.
    FSessionParam.Clear();
    FSessionParam.SetValue(S("功能信息.功能名称"), FunctionName);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.GetFunctionSchema(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
    FSessionParam.SetStr(rstrs);
  }
  QDomElement root = doc.createElement(S("Function"));
  doc.appendChild(root);
  root.setAttribute(S("Version"), S(kVersion));
  AddDescription(root);
  QDomElement wildcards = Add(root, "Wildcards");
  LoadLookups(*OpenDesignRecordset(S("Lookup")));
  WriteAttribute(root, *OpenDesignRecordset(S("Function")));
  WriteDatas(root, *OpenDesignRecordset(S("Data")), *OpenDesignRecordset(S("Element")));
  WriteButtons(root, *OpenDesignRecordset(S("Button")));
  WriteNodes(root, *OpenDesignRecordset(S("Node")));
  WriteHandOverNodes(root, *OpenDesignRecordset(S("Button")));
  WriteHyperlinks(root, *OpenDesignRecordset(S("Hyperlink")));
  QDomElement sessions = Add(root, "Sessions");
  if (FFunctionGroup == S("功能")) WriteSession(sessions, *OpenDesignRecordset(S("Element")), true);
  WriteSession(sessions, *OpenDesignRecordset(S("Element")), false);
  WriteGrids(root, *OpenDesignRecordset(S("Element")));
  WriteReports(root, *OpenDesignRecordset(S("Button")));
  WriteStatistics(root, *OpenDesignRecordset(S("Element")));
  WriteTraces(root, *OpenDesignRecordset(S("Trace")), *OpenDesignRecordset(S("Relation")));
  WriteParameters(root, *OpenDesignRecordset(S("Parameter")));
  WriteRelations(root, *OpenDesignRecordset(S("Relation")));
  WriteLogics(root, *OpenDesignRecordset(S("Logic")));
  WriteHandOverFunctions(*OpenDesignRecordset(S("Capture")));
  MergeExistingScript(root);
  QDomElement master = Add(wildcards, "Wildcard");
  master.setAttribute(S("Name"), S("MasterTable"));
  master.setAttribute(S("Value"), FTableName);
  SaveDocument(doc, FOutputFileName);
}

// ---- lookup table, attribute, merge -------------------------------------------

void TVelScriptConverter::LoadLookups(TVelRecordset& Lookups) {
  QVariant kept;
  bool first = true;
  for (Lookups.First(); !Lookups.Eof(); Lookups.Next()) {
    const QVariant function = Value(Lookups, "sFunction");
    const QVariant slave = Value(Lookups, "sSlaveField"), master = Value(Lookups, "sMasterField");
    const QString pair = Join({slave, S("="), master}).toString();
    const bool differs = kept.isNull() || function.isNull() || function.toString() != kept.toString();
    if (first || differs) {
      first = false;
      kept = function;
      const QVariant value =
          Join({function, S("/"), Value(Lookups, "sMasterTable"), S("."), master, S(" LIKE "),
                slave.isNull() ? QVariant() : QVariant(Quoted(S("%$") + slave.toString() + S("%"))), S("/"), pair});
      FLookups << qMakePair(slave.toString(), value.toString());
    } else {
      FLookups.last().second += QLatin1Char(';') + pair;
    }
  }
}

void TVelScriptConverter::WriteAttribute(QDomElement Root, TVelRecordset& Functions) {
  QDomElement a = Add(Root, "Attribute");
  static const std::pair<const char*, const char*> kChildren[] = {
      {"System", "sSystem"},   {"Function", "sFunction"}, {"Caption", "sCaption"},     {"Kind", "sKind"}, {"Level", "iLevel"},
      {"Catalog", "sCatalog"}, {"Group", "sGroup"},       {"ClassName", "sClassName"}, {"Hint", "sHint"}};
  Functions.First();
  for (const auto& [child, column] : kChildren)
    AddTextChildNode(a, S(child), Functions.Eof() ? QString() : Text(Functions, column));
  // The data the function is catalogued under, so that filing the script
  // keeps it also when its data design has no elements.
  TVelRecordsetPtr data = OpenDesignRecordset(S("Data"));
  if (!data->Eof() && !Value(*data, "sName").isNull()) AddTextChildNode(a, S("DataName"), Text(*data, "sName"));
  FFunctionGroup = Functions.Eof() ? QString() : Text(Functions, "sGroup");
}

void TVelScriptConverter::ReplaceSection(QDomElement Target, const QDomElement& Source, const QString& Name) {
  QDomDocument doc = Target.ownerDocument();
  QDomElement from = Source.firstChildElement(Name);
  QDomElement section = from.isNull() ? doc.createElement(Name) : doc.importNode(from, true).toElement();
  QDomElement old = Target.firstChildElement(Name);
  if (old.isNull())
    Target.appendChild(section);
  else
    Target.replaceChild(section, old);
}

// The function's script in the program's Script folder, named by its
// catalogue parameter (a plain file name only), gives the data, node,
// session and grid sections.
void TVelScriptConverter::MergeExistingScript(QDomElement Root) {
  TVelRecordsetPtr functions = OpenDesignRecordset(S("Function"));
  if (functions->Eof() || functions->IsNull(functions->FieldByName(S("sParameter")))) return;
  const QString name = Text(*functions, "sParameter");
  if (name.isEmpty() || VelSafeFileName(name) != name || name == S(".") || name == S("..")) return;
  const QString file = FProgramFolder + S("Script/") + name;
  if (!QFileInfo(file).isFile()) return;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(S("无法读取文件“%1”：%2").arg(file, f.errorString()));
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(FGlobalParam.Str());
  const QString folder = QFileInfo(FOutputFileName).absolutePath() + QLatin1Char('/');
  const QDomDocument existing = VelParseXml(scripts.Update(VelDecodeXmlBytes(f.readAll()), folder));
  for (const char* section : {"Datas", "Nodes", "Sessions", "Grids"})
    ReplaceSection(Root, existing.documentElement(), S(section));
}

// ---- data, sessions, grids, statistics ----------------------------------------

QStringList TVelScriptConverter::KeyFields() {
  TVelRecordsetPtr rs;
  const QString sql = S(" SELECT   sParameter  FROM     sys_logic    WHERE    sFunction = ") + VelSqlLiteral(FFunctionName) +
                      S(" AND      sAction   = ") + VelSqlLiteral(S("记录定位")) + S(" ORDER BY sOrder");
  if (!QueryBySQL(sql, rs) || rs->RecordCount() != 1) return {};
  rs->First();
  QString text = rs->AsString(0).toLower();
  const int where = text.indexOf(S("where"));
  text = where >= 0 ? text.mid(where + 5) : text.mid(4);
  static const QRegularExpression andWord(QStringLiteral("\\band\\b"));
  QStringList keys;
  for (const QString& piece : text.split(andWord)) {
    const int eq = piece.indexOf(QLatin1Char('='));
    keys << (eq < 0 ? QString() : piece.left(eq).trimmed());
  }
  return keys;
}

void TVelScriptConverter::WriteDatas(QDomElement Root, TVelRecordset& Data, TVelRecordset& Elements) {
  QDomElement data = Add(Add(Root, "Datas"), "Data");
  if (Data.IsEmpty() || Elements.IsEmpty()) return;
  const QStringList keys = KeyFields();
  Data.First();
  FTableName = Text(Data, "sTable");
  SetAttrs(data, Data, {{"Kind", "sKind"}, {"Caption", "sCaption"}, {"Name", "sName"}});
  data.setAttribute(S("TableName"), S("$MasterTable"));
  SetAttr(data, "Sheet", Data, "sSheet");
  QDomElement elements = Add(data, "Elements");
  for (Elements.First(); !Elements.Eof(); Elements.Next()) {
    QDomElement e = Add(elements, "Element");
    SetAttrs(e, Elements,
             {{"Caption", "sCaption"},
              {"Hint", "sHint"},
              {"AllowEmpty", "sAllowEmpty"},
              {"Visible", "sVisible"},
              {"Enabled", "sEnabled"},
              {"Lock", "sLock"}});
    e.setAttribute(S("TableName"), Substituted(Text(Elements, "sTableName")));
    SetAttr(e, "FieldName", Elements, "sFieldName");
    e.setAttribute(S("FullName"), Substituted(Text(Elements, "sFullName")));
    SetAttrs(e, Elements, {{"DataType", "sDataType"}, {"MaxLength", "iLength"}, {"Precision", "iPrecision"}});
    const QString field = Text(Elements, "sFieldName");
    bool key = false;
    for (const QString& k : keys) key = key || (!k.isEmpty() && k.compare(field, Qt::CaseInsensitive) == 0);
    e.setAttribute(S("IsAK"), key ? S("是") : S("否"));
    e.setAttribute(S("IsIndex"), S("否"));
    static const std::pair<const char*, const char*> kRest[] = {
        {"Postfix", "sPostfix"},     {"Group", "sGroup"},     {"Section", "sSection"},   {"Attribute", "sAttribute"},
        {"Match", "sMatch"},         {"Default", "sDefault"}, {"DropDown", "sDropDown"}, {"SeqNo", "sSeqNo"},
        {"Reference", "sReference"}, {"Plugin", "sPlugin"},   {"Range", "sRange"},       {"Formula", "sFormula"},
        {"Remark", "sRemark"}};
    for (const auto& [attr, column] : kRest) SetAttr(e, attr, Elements, column);
  }
  AddTextChildNode(data, S("SqlString"), Text(Data, "sSql"));
}

void TVelScriptConverter::WriteSession(QDomElement Sessions, TVelRecordset& Elements, bool RecordForm) {
  QDomElement session = Add(Sessions, "Session");
  session.setAttribute(S("Name"), RecordForm ? S("GAF") : S("GBF"));
  if (Elements.IsEmpty()) return;
  auto qualifies = [&] {
    if (Is(Elements, "sSection", "内部")) return false;
    return RecordForm || !Is(Elements, "sMatch", "");
  };
  QStringList groups;
  for (Elements.First(); !Elements.Eof(); Elements.Next()) {
    const QString group = Text(Elements, "sGroup");
    if (qualifies() && group != S("扩展信息") && !groups.contains(group, Qt::CaseInsensitive)) groups << group;
  }
  for (const QString& group : groups) {
    QDomElement g = Add(session, "Group");
    g.setAttribute(S("Caption"), group);
    for (Elements.First(); !Elements.Eof(); Elements.Next()) {
      if (!qualifies() || Text(Elements, "sGroup") != group) continue;
      QDomElement item = Add(g, "Item");
      SetAttrs(item, Elements, {{"Caption", "sCaption"}, {"Hint", "sHint"}});
      item.setAttribute(S("TableName"), Substituted(Text(Elements, "sTableName")));
      SetAttr(item, "FieldName", Elements, "sFieldName");
      if (!RecordForm) SetAttr(item, "Match", Elements, "sMatch");
      item.setAttribute(S("ColSpan"), S("1"));
      item.setAttribute(S("RowSpan"), S("1"));
      SetAttrs(item, Elements,
               {{"AllowEmpty", "sAllowEmpty"},
                {"Enabled", "sEnabled"},
                {"Visible", "sVisible"},
                {"Default", "sDefault"},
                {"Formula", "sFormula"},
                {"Postfix", "sPostfix"}});
      if (RecordForm) SetAttr(item, "Lock", Elements, "sLock");
      SetAttrs(item, Elements, {{"MaxLength", "iLength"}, {"Precision", "iPrecision"}, {"DataDicName", "sDropDown"}});
      if (RecordForm) SetAttr(item, "SequenceNo", Elements, "sSeqNo");
      SetAttr(item, "DataType", Elements, "sDataType");
      item.setAttribute(S("EditClassName"), QString());
      WriteLookup(item, Text(Elements, "sFieldName"));
    }
  }
}

void TVelScriptConverter::WriteLookup(QDomElement Item, const QString& FieldName) const {
  for (const auto& [name, value] : FLookups) {
    if (name.compare(FieldName, Qt::CaseInsensitive) != 0) continue;
    if (value.trimmed().isEmpty()) return;
    QStringList pieces;
    SplitWideText(value, QLatin1Char('/'), pieces);
    if (pieces.size() != 3) return;
    QDomElement lookup = Add(Item, "Lookup");
    AddTextChildNode(lookup, S("SrcFunction"), pieces.at(0));
    AddTextChildNode(lookup, S("WhereStr"), pieces.at(1));
    QDomElement mappings = Add(lookup, "Mappings");
    QStringList maps;
    SplitWideText(pieces.at(2), QLatin1Char(';'), maps);
    for (const QString& m : maps) {
      const int at = m.indexOf(QLatin1Char('='));
      QDomElement mapping = Add(mappings, "Mapping");
      mapping.setAttribute(S("FieldName"), at < 0 ? m : m.left(at));
      mapping.setAttribute(S("Source"), at < 0 ? QString() : m.mid(at + 1));
    }
    return;
  }
}

void TVelScriptConverter::WriteGrids(QDomElement Root, TVelRecordset& Elements) {
  QDomElement grid = Add(Add(Root, "Grids"), "Grid");
  grid.setAttribute(S("Name"), S("Default"));
  if (Elements.IsEmpty()) return;
  QDomElement columns = Add(grid, "Columns");
  for (Elements.First(); !Elements.Eof(); Elements.Next()) {
    const TVelDataType type = DataTypeFromName(Text(Elements, "sDataType"));
    QDomElement c = Add(columns, "Column");
    c.setAttribute(S("Name"), Substituted(Text(Elements, "sFullName")));
    SetAttrs(c, Elements, {{"Caption", "sCaption"}, {"DataType", "sDataType"}, {"Length", "iLength"}});
    // A missing precision counts as none.
    const int precision = Elements.IsNull(Elements.FieldByName(S("iPrecision"))) ? 0 : int(Elements.AsInteger(S("iPrecision")));
    c.setAttribute(S("Precision"), QString::number(qMin(precision, 2)));
    c.setAttribute(S("Alignment"), IsNumericDataType(type) ? S("右对齐") : S("左对齐"));
    const bool sum = type == dtInteger || type == dtQuantity || type == dtCurrency;
    c.setAttribute(S("SumType"), sum ? S("合计") : QString());
    c.setAttribute(S("Sort"), QString());
    c.setAttribute(S("Width"), S("80"));
    SetAttr(c, "Visible", Elements, "sVisible");
    c.setAttribute(S("MultiColumn"), S("否"));
    c.setAttribute(S("CanBeSave"), Is(Elements, "sSection", "内部") ? S("否") : S("是"));
    for (const char* flag : {"HideWhenZero", "BlueWhenPositive", "RedWhenNegative"}) c.setAttribute(S(flag), S("否"));
  }
}

void TVelScriptConverter::WriteStatistics(QDomElement Root, TVelRecordset& Elements) {
  QDomElement statistics = Add(Root, "Statistics");
  QDomElement groupBys = Add(statistics, "GroupBys");
  QDomElement results = Add(statistics, "Results");
  for (Elements.First(); !Elements.Eof(); Elements.Next()) {
    if (Is(Elements, "sSection", "内部")) continue;
    const TVelDataType type = DataTypeFromName(Text(Elements, "sDataType"));
    if (type == dtString || type == dtLongString || type == dtDate || type == dtTime) {
      QDomElement g = Add(groupBys, "GroupBy");
      g.setAttribute(S("Name"), Substituted(Text(Elements, "sFullName")));
      SetAttr(g, "Caption", Elements, "sCaption");
      g.setAttribute(S("TableName"), Substituted(Text(Elements, "sTableName")));
      SetAttr(g, "FieldName", Elements, "sFieldName");
    } else if (type == dtInteger || type == dtQuantity || type == dtCurrency) {
      QDomElement r = Add(results, "Result");
      r.setAttribute(S("Name"), Substituted(Text(Elements, "sFullName")));
      SetAttr(r, "Caption", Elements, "sCaption");
      r.setAttribute(S("SumType"), S("合计"));
    }
  }
}

// ---- buttons, nodes, hyperlinks, reports ----------------------------------------

namespace VelScriptConverterImpl {
bool IsHandOver(const TVelRecordset& rs) { return Text(rs, "sClass").compare(S("TVelCapture"), Qt::CaseInsensitive) == 0; }
}  // namespace VelScriptConverterImpl

void TVelScriptConverter::WriteButtons(QDomElement Root, TVelRecordset& Buttons) {
  QDomElement buttons = Add(Root, "Buttons");
  bool printWritten = false;
  for (Buttons.First(); !Buttons.Eof(); Buttons.Next()) {
    if (IsHandOver(Buttons)) continue;
    const bool print = Is(Buttons, "sGroup", "打印");
    if (print && printWritten) continue;
    printWritten = printWritten || print;
    QDomElement b = Add(buttons, "Button");
    if (print)
      b.setAttribute(S("Caption"), S("打印"));
    else if (Is(Buttons, "sDropDown", "否"))
      SetAttr(b, "Caption", Buttons, "sGroup");
    else
      SetAttr(b, "Caption", Join({Value(Buttons, "sGroup"), S("\\"), Value(Buttons, "sCaption")}));
    SetAttrs(b, Buttons, {{"Hint", "sHint"}, {"ClassName", "sClass"}, {"Default", "sDefault"}, {"Visible", "sEnabled"}});
    AddParameterBlocks(b, Buttons);
  }
}

void TVelScriptConverter::WriteNodes(QDomElement Root, TVelRecordset& Nodes) {
  QDomElement nodes = Section(Root, "Nodes");
  for (Nodes.First(); !Nodes.Eof(); Nodes.Next()) {
    QDomElement n = Add(nodes, "Node");
    SetAttr(n, "Caption", Join({Value(Nodes, "sGroup"), S("\\"), Value(Nodes, "sCaption")}));
    SetAttrs(n, Nodes,
             {{"Hint", "sHint"},
              {"ClassName", "sClass"},
              {"CanBeRemind", "sRemindFlag"},
              {"Default", "sDefault"},
              {"Visible", "sEnabled"}});
    AddParameterBlocks(n, Nodes);
  }
}

void TVelScriptConverter::WriteHyperlinks(QDomElement Root, TVelRecordset& Hyperlinks) {
  QDomElement links = Add(Root, "Hyperlinks");
  for (Hyperlinks.First(); !Hyperlinks.Eof(); Hyperlinks.Next()) {
    QDomElement h = Add(links, "Hyperlink");
    SetAttrs(h, Hyperlinks, {{"FieldName", "sCaption"}, {"Hint", "sHint"}, {"ClassName", "sClass"}, {"Visible", "sEnabled"}});
    AddParameterBlocks(h, Hyperlinks);
  }
}

void TVelScriptConverter::WriteReports(QDomElement Root, TVelRecordset& Buttons) {
  QDomElement reports = Add(Root, "Reports");
  for (Buttons.First(); !Buttons.Eof(); Buttons.Next()) {
    if (!Is(Buttons, "sGroup", "打印")) continue;
    QDomElement r = Add(reports, "Report");
    SetAttrs(r, Buttons, {{"Caption", "sCaption"}, {"Hint", "sHint"}});
    r.setAttribute(S("ClassName"), QString());
    r.setAttribute(S("Visible"), S("是"));
    AddParameterBlocks(r, Buttons);
    Add(r, "Content");
  }
}

// ---- traces, parameters, relations, logics ----------------------------------------

void TVelScriptConverter::WriteTraces(QDomElement Root, TVelRecordset& Traces, TVelRecordset& Relations) {
  QDomElement traces = Add(Root, "Traces");
  for (Traces.First(); !Traces.Eof(); Traces.Next()) {
    const QString relation = Text(Traces, "sName");
    const bool record = Traces.AsString(S("sKind")).trimmed() == S("1");
    QString where, lastTable;
    for (Relations.First(); !Relations.Eof(); Relations.Next()) {
      if (!Is(Relations, "sFieldLevel", "关键") || Value(Relations, "sName").isNull() || Text(Relations, "sName") != relation)
        continue;
      const QString master = Text(Relations, "sMasterTable"), masterField = Text(Relations, "sMasterField");
      const QString slave = Text(Relations, "sSlaveTable"), slaveField = Text(Relations, "sSlaveField");
      where += where.isEmpty() ? S("WHERE ") : S(" AND ");
      if (record)
        where += slave + QLatin1Char('.') + slaveField + S(" = ") + Quoted(S("$") + master + QLatin1Char('_') + masterField);
      else
        where += master + QLatin1Char('.') + masterField + S(" = ") + Quoted(S("$") + slave + QLatin1Char('_') + slaveField);
      lastTable = record ? slave : master;
    }
    if (where.isEmpty()) continue;
    if (!Is(Traces, "sSheet", "")) where += S(" AND ") + lastTable + S(".hSheet = ") + Quoted(Text(Traces, "sSheet"));
    QDomElement t = Add(traces, "Trace");
    const QString caption = Text(Traces, "sCaption");
    t.setAttribute(S("Caption"), caption.mid(caption.lastIndexOf(QLatin1Char('\\')) + 1));
    SetAttr(t, "Function", Traces, "sFunction");
    t.setAttribute(S("Action"), S("查询"));
    t.setAttribute(S("Kind"), record ? S("记录") : S("实体"));
    AddTextChildNode(Add(t, "Parameters"), S("WhereStr"), where);
  }
}

void TVelScriptConverter::WriteParameters(QDomElement Root, TVelRecordset& Parameters) {
  QDomElement params = Add(Root, "Parameters");
  for (Parameters.First(); !Parameters.Eof(); Parameters.Next()) {
    if (Text(Parameters, "sType") == S("内部")) continue;
    QDomElement p = Add(params, "Parameter");
    SetAttrs(p, Parameters,
             {{"Type", "sType"}, {"Name", "sName"}, {"Value", "sValue"}, {"Reference", "sReference"}, {"Hint", "sDescr"}});
  }
}

void TVelScriptConverter::WriteRelations(QDomElement Root, TVelRecordset& Relations) {
  QDomElement relations = Add(Root, "Relations");
  QDomElement current;
  QVariant name;
  for (Relations.First(); !Relations.Eof(); Relations.Next()) {
    const QVariant rowName = Value(Relations, "sName");
    if (StartsRun(current, name, rowName)) {
      current = Add(relations, "Relation");
      current.setAttribute(S("Name"), rowName.toString());
      SetAttrs(current, Relations,
               {{"MasterData", "sMasterData"},
                {"SlaveData", "sSlaveData"},
                {"Mode", "sMode"},
                {"Level", "sLevel"},
                {"Message", "sMessage"}});
    }
    QDomElement item = Add(current, "Item");
    SetAttrs(item, Relations,
             {{"MasterTable", "sMasterTable"},
              {"MasterField", "sMasterField"},
              {"SlaveTable", "sSlaveTable"},
              {"SlaveField", "sSlaveField"},
              {"Level", "sFieldLevel"}});
  }
}

void TVelScriptConverter::WriteLogics(QDomElement Root, TVelRecordset& Logics) {
  QDomElement logics = Section(Root, "Logics");
  QDomElement current;
  QVariant name;
  for (Logics.First(); !Logics.Eof(); Logics.Next()) {
    const QVariant action = Value(Logics, "sAction");
    if (StartsRun(current, name, action)) {
      current = Add(logics, "Logic");
      current.setAttribute(S("Name"), action.toString());
    }
    QDomElement step = Add(current, "Step");
    SetAttrs(step, Logics, {{"Type", "sType"}, {"Level", "sLevel"}, {"Enabled", "sEnabled"}});
    AddTextChildNode(step, S("If"), TrimmedAll(Text(Logics, "sIf")));
    AddTextChildNode(step, S("Parameter"), TrimmedEnd(Text(Logics, "sParameter")));
    const QString server = Text(Logics, "sMSSQLParameter");
    if (!TrimmedAll(server).isEmpty())
      AddTextChildNode(step, S("Parameter"), TrimmedEnd(server)).setAttribute(S("UseIn"), S("SqlServer"));
    AddTextChildNode(step, S("Message"), TrimmedAll(Text(Logics, "sMessage")));
  }
}

// ---- hand-overs -------------------------------------------------------------------

void TVelScriptConverter::WriteHandOverNodes(QDomElement Root, TVelRecordset& Buttons) {
  QDomElement nodes = Section(Root, "Nodes");
  for (Buttons.First(); !Buttons.Eof(); Buttons.Next()) {
    if (!IsHandOver(Buttons)) continue;
    QDomElement n = Add(nodes, "Node");
    SetAttr(n, "Caption", Join({S("交接\\"), Value(Buttons, "sCaption")}));
    SetAttrs(n, Buttons, {{"Hint", "sHint"}, {"ClassName", "sClass"}});
    n.setAttribute(S("CanBeRemind"), S("否"));
    n.setAttribute(S("Default"), S("否"));
    SetAttr(n, "Visible", Buttons, "sEnabled");
    AddTextChildNode(Add(n, "Parameters"), S("TargetFunction"),
                     Join({Value(Buttons, "sFunction"), S("-交接-"), Value(Buttons, "sCaption")}).toString());
  }
}

// Beside the main file: its name without ".txt", "-交接-", the caption made
// one file name (the hand-over's number when it has none), ".txt".
QString TVelScriptConverter::HandOverFileName(const QVariant& Caption, int Index) const {
  QString base = FOutputFileName;
  if (base.endsWith(S(".txt"), Qt::CaseInsensitive)) base.chop(4);
  QString part = Caption.isNull() ? QString() : VelSafeFileName(Caption.toString());
  if (part.isEmpty() || part.count(QLatin1Char('.')) == part.size()) part = QString::number(Index + 1);
  return base + S("-交接-") + part + S(".txt");
}

void TVelScriptConverter::WriteHandOverFunctions(TVelRecordset& Captures) {
  int index = 0;
  for (Captures.First(); !Captures.Eof(); Captures.Next(), ++index) {
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(FGlobalParam.Str());
    QDomDocument doc = VelParseXml(scripts.Update(Text(Captures, "sXml"), QString()));
    QDomElement root = doc.documentElement();
    // The hand-over's own catalogue entry replaces whatever the stored
    // script said of itself.
    for (const char* own : {"Attribute", "Descr", "ModifyHistories"})
      for (QDomElement e = root.firstChildElement(S(own)); !e.isNull(); e = root.firstChildElement(S(own))) root.removeChild(e);
    const QString name = Join({Value(Captures, "sFunction"), S("-交接-"), Value(Captures, "sCaption")}).toString();
    QDomElement a = Add(root, "Attribute");
    const std::pair<const char*, QString> kChildren[] = {{"System", Text(Captures, "sSystem")},
                                                         {"Function", name},
                                                         {"Caption", QString(name).replace(QLatin1Char('-'), QLatin1Char('\\'))},
                                                         {"Kind", S("数据交接")},
                                                         {"Level", S("1")},
                                                         {"Catalog", S("模型")},
                                                         {"Group", S("会话")},
                                                         {"ClassName", S("Tfrm_sys_capture")},
                                                         {"Hint", QString()}};
    for (const auto& [child, text] : kChildren) AddTextChildNode(a, S(child), text);
    AddDescription(root);
    if (root.firstChildElement(S("Buttons")).isNull()) Add(root, "Buttons");
    QDomElement mappings = Add(root, "Mappings");
    SetAttrs(mappings, Captures, {{"TargetFunction", "sFunction"}, {"TargetAction", "sAction"}});
    // A field named again keeps the source of its first line.
    QHash<QString, QString> first;
    for (const QString& line : Text(Captures, "sMapping").split(QRegularExpression(S("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
      const auto [field, source] = SplitPair(line);
      if (!first.contains(field)) first.insert(field, source);
      QDomElement m = Add(mappings, "Mapping");
      m.setAttribute(S("FieldName"), field);
      m.setAttribute(S("Source"), first.value(field));
    }
    TVelRecordsetPtr logic;
    const QString sql = S(" SELECT   '查询' as sAction, sType, sIf, sParameter, sMSSQLParameter, sMessage, sLevel, sEnabled  "
                          "FROM     sys_logic    WHERE    sFunction = ") +
                        VelSqlLiteral(Text(Captures, "sSrcFunction")) + S(" AND      sAction   = ") +
                        VelSqlLiteral(Text(Captures, "sSrcLogic")) + S(" ORDER BY sOrder");
    if (!QueryBySQL(sql, logic)) return;
    WriteLogics(root, *logic);
    VelSortHandOverSections(doc);
    SaveDocument(doc, HandOverFileName(Value(Captures, "sCaption"), index));
  }
}

void VelSortHandOverSections(QDomDocument& Document) {
  static const char* const kOrder[] = {"Descr",     "ModifyHistories", "Attribute", "Datas", "Buttons",
                                       "Nodes",     "Hyperlinks",      "Sessions",  "Grids", "Parameters",
                                       "Relations", "Mappings",        "Logics"};
  QDomElement root = Document.documentElement();
  QList<QDomElement> named;
  for (const char* name : kOrder) {
    QDomElement e = root.firstChildElement(S(name));
    if (e.isNull()) continue;
    root.removeChild(e);
    named << e;
  }
  QList<QDomElement> rest;
  for (QDomElement e = root.lastChildElement(); !e.isNull(); e = root.lastChildElement()) {
    root.removeChild(e);
    rest << e;
  }
  for (const QDomElement& e : named) root.appendChild(e);
  for (const QDomElement& e : rest) root.appendChild(e);
}
