/*
 * Sends design files to the server, creates tables from stored definitions and lists the contents
 * of design folders. The script loader derives a kind from the file name and sends the file
 * through the script manager, as a whole or row by row. The table creator works in two phases:
 * LoadTables gathers tables and fields from function scripts and data designs, then CreateTable
 * merges the fields of one table and sends the SQL. Both classes build their proxies on first use
 * and reuse FSessionParam and the result members between calls, so each call has to prepare the
 * session it sends.
 */
#include "devtools/VelDeployTools.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelDataTypes.h"
#include "core/VelProgressSink.h"
#include "core/VelTableSchema.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_query.h"
#include "core/cio_sys_system.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "devtools/VelCustomization.h"
#include "platform/ado/VelRecordset.h"

#include <QDomDocument>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace VelDeployToolsImpl {

QString DS(const char* utf8) { return QString::fromUtf8(utf8); }

QByteArray ReadDeployFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(DS("无法打开文件 %1：%2").arg(FileName, file.errorString()));
  return file.readAll();
}

// The caller supplies doc and keeps it alive while it walks the returned root.
QDomElement ReadXmlRoot(const QString& FileName, QDomDocument& doc) {
  QString error;
  int line = 0, column = 0;
  const QString text = VelDecodeXmlFile(ReadDeployFile(FileName));
  // Applied to the decoded text before setContent builds a tree from it.
  VelRequireXmlBounds(text, QFileInfo(FileName).fileName());
  if (!doc.setContent(text, &error, &line, &column))
    throw EVelError(DS("文件 %1 不是有效的 XML 文件：第 %2 行 %3").arg(QFileInfo(FileName).fileName()).arg(line).arg(error));
  return doc.documentElement();
}

// A row of a row file: every child element is one column.
void RowToSession(const QDomElement& row, TVelParameters& session) {
  // Cleared for each row, so a column absent from this row does not keep the previous row's value.
  // Callers therefore add their own session entries after this call.
  session.Clear();
  for (QDomElement col = row.firstChildElement(); !col.isNull(); col = col.nextSiblingElement())
    session.SetValue(col.tagName(), col.text());
}

const char* const kSequenceFunction = "系统管理-流水编号";

}  // namespace VelDeployToolsImpl

using namespace VelDeployToolsImpl;

// ---- the script loader ------------------------------------------------------

TVelScriptLoader::TVelScriptLoader(IVelProgressSink* AIndicator) : FIndicator(AIndicator) {}

TVelScriptLoader::~TVelScriptLoader() = default;

// The kind is the text before the first dash of the bare file name, compared without case:
// "ab-cd-ef.xml" is looked up as "ab". With no dash or an unknown prefix the result is false and
// Kind is left untouched.
bool TVelScriptLoader::KindOfFile(const QString& FileName, TVelScriptKind& Kind) {
  const QString name = QFileInfo(FileName).fileName();
  const int dash = name.indexOf(QLatin1Char('-'));
  if (dash < 0) return false;
  const QString candidate = name.left(dash);
  for (int k = 0; k < VelScriptKindCount; ++k)
    if (candidate.compare(ScriptKindToName(TVelScriptKind(k)), Qt::CaseInsensitive) == 0) {
      Kind = TVelScriptKind(k);
      return true;
    }
  return false;
}

void TVelScriptLoader::CreateProxies() {
  // cio_sys_design is assigned last and stands for both proxies. The location is read once, so the
  // global parameters must be set before the first load; later changes do not reach existing
  // proxies.
  if (cio_sys_design) return;
  const QString location = FGlobalParam.GetValue(DS("帐套信息.帐套位置")).toString();
  cio_sys_data = std::make_unique<Tcio_sys_data>(location);
  cio_sys_design = std::make_unique<Tcio_sys_design>(location);
  cio_sys_data->SetSilenceMode(true);
  cio_sys_design->SetSilenceMode(true);
}

void TVelScriptLoader::Load(const QString& FileName) {
  TVelScriptKind kind;
  // A file whose name gives no kind is passed over without an error.
  if (KindOfFile(FileName, kind)) Load(FileName, kind);
}

void TVelScriptLoader::Load(const QString& FileName, TVelScriptKind Kind) {
  CreateProxies();
  switch (Kind) {
    case skFunction: {
      TVelScriptManager manager;
      manager.SetGlobalParamstr(FGlobalParam.Str());
      manager.UploadFile(FileName);
      break;
    }
    case skSequenceNo: LoadSequenceNos(FileName); break;
    case skDataDic:
    case skDataDesign:
    case skRelation: LoadWhole(FileName, Kind); break;
    // The layout rows are those the function tree reads.
    case skDeploy: LoadRows(FileName, DS("sys_deploy")); break;
    case skParameter: LoadRows(FileName, DS("sys_param")); break;
    case skReport: LoadReport(FileName); break;
    // Kinds without a loader of their own are ignored.
    default: break;
  }
}

void TVelScriptLoader::WriteMenuInfo(const QString&, const QString&, const QString&) {}

// Sends whatever FSessionParam holds at that moment; a result other than 1 becomes an exception
// carrying the returned text.
void TVelScriptLoader::CallLoadData() {
  if (cio_sys_design->LoadData(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(rststr);
}

void TVelScriptLoader::LoadRows(const QString& FileName, const QString& Table) {
  QDomDocument doc;
  const QDomElement root = ReadXmlRoot(FileName, doc);
  for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
    RowToSession(row, FSessionParam);
    // Has to follow RowToSession, which clears the session.
    FSessionParam.SetValue(DS("会话信息.操作表名"), Table);
    // One call per row: when a row fails, the exception ends the file after the rows before it
    // have been sent.
    CallLoadData();
  }
}

void TVelScriptLoader::LoadSequenceNos(const QString& FileName) {
  // The schema of the sequence function is built once per loader and kept under the function's
  // name. It is stored only after Initialize has returned, so an exception there leaves the slot
  // empty and the next file tries again.
  std::shared_ptr<TVelFunctionSchema>& schema = FSchemas[DS(kSequenceFunction)];
  if (!schema) {
    auto made = std::make_shared<TVelFunctionSchema>();
    made->SetGlobalParamstr(FGlobalParam.Str());
    made->GlobalParam().SetValue(DS("功能信息.功能名称"), DS(kSequenceFunction));
    made->Initialize();
    schema = made;
  }
  QDomDocument doc;
  const QDomElement root = ReadXmlRoot(FileName, doc);
  if (FIndicator) {
    int n = 0;
    // The rows are counted beforehand so that the indicator knows its maximum before the first
    // insert.
    for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) ++n;
    FIndicator->SetSecondaryPosition(0);
    FIndicator->SetSecondaryMax(n);
  }
  int done = 0;
  for (QDomElement row = root.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
    RowToSession(row, FSessionParam);
    // Set after RowToSession for the same reason as in LoadRows.
    FSessionParam.SetValue(DS("会话信息.操作名称"), DS("增加"));
    FSessionParam.SetValue(DS("会话信息.操作表名"), DS("sys_sequenceno"));
    // Passes the schema's global parameters, not the loader's own, because the function name was
    // set on the schema.
    if (cio_sys_data->insert(schema->GlobalParamstr(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1)
      throw EVelError(rststr);
    if (FIndicator) {
      FIndicator->SetSecondaryPosition(++done);
      // Checked after an insert, so an abort takes effect between rows; the rows already inserted
      // are not taken back here.
      if (FIndicator->Abort()) return;
    }
  }
}

// The file travels unparsed as the single entry "Xml", and the kind decides which server method
// receives it.
void TVelScriptLoader::LoadWhole(const QString& FileName, TVelScriptKind Kind) {
  const QString text = VelDecodeXmlFile(ReadDeployFile(FileName));
  VelRequireXmlBounds(text, QFileInfo(FileName).fileName());
  // Relations start from an empty session. The other two kinds also send the entries FSessionParam
  // already holds.
  if (Kind == skRelation) FSessionParam.Clear();
  FSessionParam.SetValue(DS("Xml"), text);
  int result = 0;
  if (Kind == skDataDic)
    result = cio_sys_design->LoadDataDic(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs);
  else if (Kind == skDataDesign)
    result = cio_sys_design->LoadDataDesign(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs);
  else
    result = cio_sys_design->LoadRelation(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs);
  if (result != 1) throw EVelError(rststr);
}

void TVelScriptLoader::LoadReport(const QString& FileName) {
  VelReportFileSession(FileName, 5, FSessionParam);
  CallLoadData();
}

// ---- the table creator ------------------------------------------------------

namespace VelDeployToolsImpl {

// Fields in these sections are kept out of the table definitions by both passes of LoadTables.
bool IsExtensionSection(const QString& section) {
  const QString s = section.trimmed();
  return s == DS("扩展") || s == DS("单头扩展") || s == DS("明细扩展");
}

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace VelDeployToolsImpl

TVelTableCreater::TVelTableCreater() = default;

TVelTableCreater::~TVelTableCreater() = default;

// The systems LoadTables drops from the selection unless the caller asks for system tables; the
// comparison there ignores case.
const QStringList& TVelTableCreater::ExcludedSystems() {
  static const QStringList systems{DS("系统管理"), DS("系统设计"), DS("系统维护"), DS("基础管理"), DS("基础功能")};
  return systems;
}

void TVelTableCreater::CreateProxies() {
  // cio_sys_design is assigned last and marks all three proxies as created.
  if (cio_sys_design) return;
  const QString location = FGlobalParam.GetValue(DS("帐套信息.帐套位置")).toString();
  cio_sys_system = std::make_unique<Tcio_sys_system>(location);
  cio_sys_query = std::make_unique<Tcio_sys_query>(location);
  cio_sys_design = std::make_unique<Tcio_sys_design>(location);
  cio_sys_design->SetSilenceMode(true);
}

// Returns true when the handler asked to cancel; without a handler the work goes on.
bool TVelTableCreater::Progress(const QString& Message, int Position, int Max) {
  bool cancel = false;
  if (OnProgress) OnProgress(Message, Position, Max, cancel);
  return cancel;
}

void TVelTableCreater::FoundTable(const QString& TableName, const QString& Description) {
  // Added even for a table already known, so a table used by two data objects keeps both
  // descriptions for GetTableDescription.
  FTableDescriptions << TableName + DS("=") + Description;
  // Names differing only in case are one table. The first spelling is kept, and the event fires
  // for that first find alone.
  for (const QString& t : FTables)
    if (SameText(t, TableName)) return;
  FTables << TableName;
  if (OnFindNewTable) OnFindNewTable(TableName);
}

// Starts from empty lists and fills them from two sources. A failed query or a cancel returns
// without an exception and leaves what was found up to then, so the lists may be partial.
void TVelTableCreater::LoadTables(bool LoadAll, bool IncludeSystemTables) {
  CreateProxies();
  FTables.clear();
  FTableDescriptions.clear();
  FFields.clear();
  FSheetedTables.clear();
  const QVariant global = FGlobalParam.Str();
  if (cio_sys_system->GetAllFunction(global, FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr functions = VarToRecordset(rstrs);
  QStringList systems;
  auto addSystem = [&](const QString& system) {
    for (const QString& s : systems)
      if (SameText(s, system)) return;
    systems << system;
  };
  QVector<int> functionRows;
  // A system enters the selection through a function row of group "功能" here, or through a data
  // object below.
  for (functions->First(); !functions->Eof(); functions->Next())
    if (functions->AsString(DS("sGroup")).trimmed() == DS("功能")) addSystem(functions->AsString(DS("sSystem")).trimmed());
  FSessionParam.Clear();
  FSessionParam.SetValue(DS("sqlstr"), DS("SELECT * FROM sys_data WHERE sKind IN ('实体', '单据')"));
  if (cio_sys_query->QueryBySQL(global, FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr datas = VarToRecordset(rstrs);
  for (datas->First(); !datas->Eof(); datas->Next()) addSystem(datas->AsString(DS("sSystem")).trimmed());
  if (!IncludeSystemTables)
    systems.erase(std::remove_if(systems.begin(), systems.end(),
                                 [](const QString& s) { return ExcludedSystems().contains(s, Qt::CaseInsensitive); }),
                  systems.end());
  QStringList chosen = systems;
  // With LoadAll set or no chooser attached, all remaining systems are taken. A chooser that
  // returns false ends the load before any table is recorded.
  if (!LoadAll && OnChooseSystems) {
    chosen.clear();
    if (!OnChooseSystems(systems, chosen)) return;
  }

  // The data objects of the functions whose scripts still describe them.
  int position = 0;
  const int functionCount = functions->RecordCount();
  for (functions->First(); !functions->Eof(); functions->Next()) {
    const QString function = functions->AsString(DS("sFunction")).trimmed();
    // Reported before the filters, so the position moves through all function rows, including
    // those skipped.
    if (Progress(DS("正在从功能“") + function + DS("”中查找表"), ++position, functionCount)) return;
    if (!chosen.contains(functions->AsString(DS("sSystem")).trimmed(), Qt::CaseInsensitive)) continue;
    // Tested before the download, so scripts of functions with another version are not fetched.
    if (functions->AsString(DS("sScriptVersion")).trimmed() != DS("4.11.01")) continue;
    TVelScriptManager manager;
    manager.SetGlobalParamstr(global);
    const QString xml = manager.Download(function);
    if (xml.trimmed().isEmpty()) continue;
    TVelFunctionSchema schema;
    schema.SetGlobalParamstr(global);
    schema.Initialize(xml);
    for (int d = 0; d < schema.Datas().Count(); ++d) {
      const TVelDataInfo* data = schema.Datas().GetItem(d);
      if (data->TableName().trimmed().isEmpty()) continue;
      FoundTable(data->TableName().trimmed(), data->Name());
      for (int e = 0; e < data->ElementCount(); ++e) {
        const TVelElementInfo* el = data->Element(e);
        if (IsExtensionSection(el->Section())) continue;
        // The field is filed under the element's own table name, which may differ from the data
        // object's; TableStatements later selects fields by this name.
        FFields << TVelFieldDefinition{el->TableName().trimmed(), el->FieldName().trimmed(), el->DataType().trimmed(),
                                       el->MaxLength(), function, el->IsAK(), el->IsIndex()};
      }
    }
  }

  // The data designs of entities and sheets.
  position = 0;
  const int dataCount = datas->RecordCount();
  for (datas->First(); !datas->Eof(); datas->Next()) {
    const QString table = datas->AsString(DS("sTableName")).trimmed();
    const QString dataName = datas->AsString(DS("sDataName")).trimmed();
    // Noted ahead of the system filter, so sheets of systems not chosen count as well.
    // TableStatements uses the list to extend the unique key.
    if (!datas->AsString(DS("sSheet")).trimmed().isEmpty()) FSheetedTables << table;
    if (Progress(DS("正在从数据“") + dataName + DS("”中查找表"), ++position, dataCount)) return;
    if (!chosen.contains(datas->AsString(DS("sSystem")).trimmed(), Qt::CaseInsensitive)) continue;
    if (table.isEmpty()) continue;
    FoundTable(table, datas->AsString(DS("sCaption")).trimmed());
    FSessionParam.Clear();
    FSessionParam.SetValue(DS("数据信息.数据名称"), dataName);
    if (cio_sys_system->GetElements(global, FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1) return;
    const TVelRecordsetPtr elements = VarToRecordset(rstrs);
    for (elements->First(); !elements->Eof(); elements->Next()) {
      // Elements stored in another table are skipped, which is why the definition below can use
      // table directly.
      if (!SameText(elements->AsString(DS("sTableName")).trimmed(), table)) continue;
      if (IsExtensionSection(elements->AsString(DS("sSection")))) continue;
      // The data object's name takes the place of the function name, so a conflict can be traced
      // to the design it came from.
      FFields << TVelFieldDefinition{table,
                                     elements->AsString(DS("sFieldName")).trimmed(),
                                     elements->AsString(DS("sDataType")).trimmed(),
                                     int(elements->AsInteger(DS("iMaxLength"))),
                                     dataName,
                                     elements->AsString(DS("sIsAK")).trimmed() == DS("是"),
                                     elements->AsString(DS("sIsIndex")).trimmed() == DS("是")};
    }
  }
}

void TVelTableCreater::LoadDefaultElements() {
  // Read once per creator. The flag is set after a successful call, so a failed read is tried
  // again next time.
  if (FDefaultElementsRead) return;
  CreateProxies();
  FSessionParam.Clear();
  if (cio_sys_system->GetDefElements(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(rststr);
  FDefaultElements = rstrs;
  FDefaultElementsRead = true;
}

// Builds the SQL for one table from the fields LoadTables gathered, which must have run before.
// Fields are merged by name first, and contradictions stop the work; then columns are added in the
// order default elements, system fields, merged fields, followed by the indexes. Since a name
// already in the schema is skipped, the earlier source decides the type and length.
QStringList TVelTableCreater::TableStatements(const QString& TableName) {
  // The merged definitions, one per column in the order found.
  QVector<TVelFieldDefinition> merged;
  QVector<TVelFieldDefinition> conflicts;
  auto listed = [&](const TVelFieldDefinition& f) {
    for (const TVelFieldDefinition& c : conflicts)
      if (SameText(c.FieldName, f.FieldName) && c.Function == f.Function) return true;
    return false;
  };
  for (const TVelFieldDefinition& row : FFields) {
    if (!SameText(row.TableName, TableName)) continue;
    auto it = std::find_if(merged.begin(), merged.end(), [&](const TVelFieldDefinition& m) { return SameText(m.FieldName, row.FieldName); });
    if (it == merged.end()) {
      merged << row;
      continue;
    }
    // Suppose a field has length 20 in A, 30 in B and 40 in C. A's definition is the merged one; B
    // puts both A and B on the list, and C adds just itself because A is already listed. A further
    // definition of length 20 agrees with A and is not listed.
    if (!SameText(it->TableName, row.TableName) || !SameText(it->DataType, row.DataType) || it->Length != row.Length) {
      if (!listed(*it)) conflicts << *it;
      conflicts << row;
    }
    // One source that marks the field as a key is enough, whichever position it was found in.
    if (row.IsAK) it->IsAK = true;
  }
  if (merged.isEmpty()) throw EVelError(DS("未发现关于表 ") + TableName + DS(" 的定义信息。"));
  if (!conflicts.isEmpty()) {
    // The handler receives the contradicting definitions before the exception, which then ends the
    // work without any SQL.
    if (OnInvalidFields) OnInvalidFields(TableName, conflicts);
    throw EVelError(DS("未完成对表 ") + TableName + DS(" 的创建。"));
  }
  LoadDefaultElements();
  TVelTableSchema schema(TableName);
  if (const TVelRecordsetPtr defaults = VarToRecordset(FDefaultElements)) {
    for (defaults->First(); !defaults->Eof(); defaults->Next()) {
      const QString name = defaults->AsString(DS("sFieldName")).trimmed();
      // Unnamed default elements and repeated names are passed over, so the first one holds.
      if (name.isEmpty() || schema.FindField(name)) continue;
      const TVelDataType type = DataTypeFromName(defaults->AsString(DS("sDataType")).trimmed());
      schema.AddField(name, type, int(defaults->AsInteger(DS("iMaxLength"))), GetDataTypeScale(type));
    }
  }
  // Every business table carries the system columns, whatever the default
  // elements hold: the key rid first among them.
  schema.AddSystemFields();
  for (const TVelFieldDefinition& f : merged) {
    // A column that came from the default elements or the system fields keeps their type and
    // length.
    if (schema.FindField(f.FieldName)) continue;
    const TVelDataType type = DataTypeFromName(f.DataType);
    schema.AddField(f.FieldName, type, f.Length, GetDataTypeScale(type));
  }
  QStringList key;
  for (const TVelFieldDefinition& f : merged)
    if (f.IsAK) key << f.FieldName;
  if (!key.isEmpty()) {
    // On a table with sheets the sheet handle joins the key, so uniqueness applies within one
    // sheet: the key sCode becomes sCode, hSheet.
    if (FSheetedTables.contains(TableName, Qt::CaseInsensitive) && !key.contains(DS("hSheet"), Qt::CaseInsensitive))
      key << DS("hSheet");
    // All key fields share a single unique index; without key fields none is created.
    TVelIndexInfo* ak = schema.AddIndex(DS("udx_") + TableName);
    ak->SetUnique(true);
    ak->Fields() = key;
  }
  for (const TVelFieldDefinition& f : merged)
    if (f.IsIndex) schema.AddIndex(DS("idx_") + TableName + DS("_") + f.FieldName)->Fields() = QStringList{f.FieldName};
  // The generator works on a pointer to schema, and its items are read after Gen has run.
  TVelCreateTableSqlGenerator gen(&schema);
  gen.Gen();
  QStringList out;
  for (int i = 0; i < gen.Count(); ++i) out << gen.Item(i);
  return out;
}

void TVelTableCreater::CreateTable(const QString& TableName) {
  // Names beginning with "$" are passed over silently; no statements are built for them.
  if (TableName.startsWith(QLatin1Char('$'))) return;
  // Has to come before the session is filled, because it may read the default elements and that
  // clears FSessionParam.
  const QStringList sqls = TableStatements(TableName);
  CreateProxies();
  FSessionParam.Clear();
  FSessionParam.SetValue(DS("TableName"), TableName);
  FSessionParam.SetValue(DS("SqlCount"), int(sqls.size()));
  // The statements are numbered from 0: two of them give SqlCount 2 with Sql0 and Sql1.
  for (int i = 0; i < sqls.size(); ++i) FSessionParam.SetValue(DS("Sql%1").arg(i), sqls[i]);
  if (cio_sys_design->CreateTable(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(rststr);
}

QString TVelTableCreater::GetTableDescription(const QString& TableName) const {
  QStringList out;
  for (const QString& line : FTableDescriptions) {
    // Split at the first "=", so a description may itself contain that character. A table without
    // an entry gives an empty string.
    const int eq = line.indexOf(QLatin1Char('='));
    if (SameText(line.left(eq), TableName)) out << line.mid(eq + 1);
  }
  return out.join(DS(", "));
}

// ---- design folders ---------------------------------------------------------

QString VelResolveDesignPath(const QString& Base, const QString& Relative) {
  // Accepts both kinds of slash. Base "/a/b/c/" with "..\x\d" counts one step up, keeps a and b,
  // appends x and d and gives "/a/b/x/d/".
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  QStringList base, tail;
  for (const QString& p : Base.split(separators))
    if (!p.trimmed().isEmpty()) base << p;
  int up = 0;
  for (const QString& p : Relative.split(separators)) {
    if (p.trimmed().isEmpty()) continue;
    // Each ".." takes a part off the end of Base wherever it stands, so such parts belong at the
    // front of Relative.
    if (p.trimmed() == QLatin1String("..")) ++up;
    else if (p.trimmed() != QLatin1String(".")) tail << p;
  }
  // More steps up than Base has parts leave an empty head, and the path then starts at the root.
  const QStringList head = base.mid(0, std::max(0, int(base.size()) - up));
  QString out = QStringLiteral("/");
  for (const QString& p : head + tail) out += p + QLatin1Char('/');
  return out;
}

QVector<TVelSystemConfig> VelReadSystemConfigs(const QString& FileName) {
  QDomDocument doc;
  const QDomElement root = ReadXmlRoot(FileName, doc);
  const QString folder = QFileInfo(FileName).absolutePath() + QLatin1Char('/');
  QVector<TVelSystemConfig> out;
  // A file without this element gives a null node, and so an empty list.
  const QDomElement systems = root.firstChildElement(DS("systems"));
  for (QDomElement s = systems.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
    TVelSystemConfig c;
    c.Name = s.firstChildElement(DS("name")).text().trimmed();
    c.Target = s.firstChildElement(DS("target")).text().trimmed();
    c.Kind = s.firstChildElement(DS("kind")).text().trimmed();
    // An empty or missing subdir resolves to the folder of the configuration file itself.
    c.Path = VelResolveDesignPath(folder, s.firstChildElement(DS("subdir")).text().trimmed());
    out << c;
  }
  return out;
}

QStringList VelDesignFolderFiles(const QString& Folder) {
  QStringList files;
  // Looks exactly one level down: files lying directly in Folder or deeper than its kind folders
  // are not listed, and symbolic links are left out. Both listings are unsorted, so a caller that
  // needs an order has to sort the result.
  const QFileInfoList kinds = QDir(Folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
  for (const QFileInfo& kind : kinds) {
    if (!HasScriptKindSuffix(kind.fileName())) continue;
    const QFileInfoList entries = QDir(kind.absoluteFilePath()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& f : entries) files << f.absoluteFilePath();
  }
  return files;
}

bool VelIsSkippedDesignFile(const QString& FileName) {
  const QString name = QFileInfo(FileName).fileName();
  // The mark is the first character of the bare file name: "!a.xml" and "xa.xml" are both skipped.
  // VelDesignFolderFiles does not apply this test, so its callers have to.
  return name.startsWith(QLatin1Char('!')) || name.startsWith(QLatin1Char('x')) || name.startsWith(QLatin1Char('X'));
}

