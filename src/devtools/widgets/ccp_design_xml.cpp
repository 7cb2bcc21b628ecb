/*
 * Exports field mappings, data relations and data designs to files, and loads these and data
 * dictionaries back. Mapping and relation exports run one query for the chosen names and build a
 * DOM document per name here, while the text of a data design comes ready from the design object.
 * The loaders share one file loop: mapping files are parsed here and inserted row by row, the
 * other kinds go as whole text to a method of the design object. Loaded records reach the grid
 * through AppendChecked, and failures travel as EVelError to the loop, which asks whether to go
 * on.
 */
#include "devtools/widgets/ccp_design_xml.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/VelProgressSink.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_design.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelScriptUtils.h"
#include "devtools/widgets/ccp_group_xml.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

namespace CcpDesignXmlImpl {
QString DT(const char* utf8) { return QString::fromUtf8(utf8); }

// The attributes Names of row R, read from Table + "_" + name; a Null or
// missing column writes none.
void CopyAttributes(const TVelRecordset& Rows, int R, const QString& Table, const QStringList& Names, QDomElement& Element) {
  // With Table "T" and name "sKind" the column T_sKind is read and the attribute is written as
  // plain sKind, so the file does not depend on the table name.
  for (const QString& name : Names) {
    const int field = Rows.FieldIndex(Table + QLatin1Char('_') + name);
    if (field < 0 || Rows.IsNullAt(R, field)) continue;
    Element.setAttribute(name, VelExchangeText(Rows.ValueAt(R, field)));
  }
}

// Returns row indexes in recordset order. A missing column gives an empty list, the same as no
// match, and both document builders then return a bare root element.
QVector<int> RowsNamed(const TVelRecordset& Rows, const QString& Field, const QString& Name) {
  QVector<int> rows;
  const int field = Rows.FieldIndex(Field);
  if (field < 0) return rows;
  for (int r = 0; r < Rows.RecordCount(); ++r)
    if (Rows.TextAt(r, field).compare(Name, Qt::CaseInsensitive) == 0) rows << r;
  return rows;
}

// The names are read as Latin-1, so only plain attribute names belong here; Chinese text has to go
// through DT.
QStringList Names(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* n : names) list << QString::fromLatin1(n);
  return list;
}

QString ReadText(const QString& FileName) {
  QFile f(FileName);
  // Thrown as EVelError so that LoadFiles can catch it and offer to continue with the next file.
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(DT("不能读取文件 %1：%2").arg(FileName, f.errorString()));
  return VelDecodeXmlBytes(f.readAll());
}
}  // namespace CcpDesignXmlImpl

using namespace CcpDesignXmlImpl;

QDomDocument VelMappingDocument(const TVelRecordset& Rows, const QString& Table, const QString& Name) {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("Mappings"));
  doc.appendChild(root);
  const QVector<int> rows = RowsNamed(Rows, Table + QStringLiteral("_sName"), Name);
  // Leaves the empty root in place; it also protects rows.front() below, which needs at least one
  // row.
  if (rows.isEmpty()) return doc;
  CopyAttributes(Rows, rows.front(), Table, Names({"sSystem", "sKind", "sName"}), root);
  for (int r : rows) {
    QDomElement item = doc.createElement(QStringLiteral("Mapping"));
    CopyAttributes(Rows, r, Table, Names({"sFieldName", "sSource", "sSourceType"}), item);
    root.appendChild(item);
  }
  return doc;
}

QDomDocument VelRelationDocument(const TVelRecordset& Rows, const QString& Table, const QString& Name) {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(QStringLiteral("Relations"));
  doc.appendChild(root);
  const QVector<int> rows = RowsNamed(Rows, Table + QStringLiteral("_sRelName"), Name);
  if (rows.isEmpty()) return doc;
  QDomElement relation = doc.createElement(QStringLiteral("Relation"));
  // These values come from the first matching row alone, so rows sharing a sRelName are expected
  // to agree on them. What differs per row goes into the Item elements below.
  CopyAttributes(Rows, rows.front(), Table, Names({"sSystem", "sRelName", "sKind", "sType", "sSrcDataName", "sDestDataName"}),
                 relation);
  root.appendChild(relation);
  for (int r : rows) {
    QDomElement item = doc.createElement(QStringLiteral("Item"));
    CopyAttributes(Rows, r, Table, Names({"sSrcFieldName", "sDestFieldName", "sMode", "sRemark"}), item);
    relation.appendChild(item);
  }
  return doc;
}

// ---- mapping and relation export -------------------------------------------

QString Tccp_mapping_save_xml::FilePrefix() const { return ScriptKindToName(skFieldMapping); }
QString Tccp_relation_save_xml::FilePrefix() const { return ScriptKindToName(skRelation); }

// Asks for the range and the folder first, and leaves without a query when either is cancelled or
// no name is found. The query runs inside the progress window and its single result serves every
// file.
TVelActionResult TVelNamedRowsSaveXml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelBaseExport::Execute(rec);
  bool all = true;
  if (!SelectExportRange(all)) return result;
  QString folder;
  if (!BrowseForFolder(DT("请选择保存位置"), folder)) return result;
  QString table = SessionParam.GetValue(DT("会话信息.操作表名")).toString().trimmed();
  if (table.isEmpty()) table = ActionTable();
  QStringList names;
  // The grid column is named with an underscore, such as T_sName, while the where string below
  // addresses the database column with a dot, T.sName.
  CollectKeyValues(table + QLatin1Char('_') + KeyField(), all, names);
  if (names.isEmpty()) return result;
  // The lambda holds references to the locals table, names and folder, so it must have finished
  // before Execute returns.
  ExecuteWithProgress(DT("导出..."), int(names.size()), [&](TVelProgressIndicator* progress, QObject*) {
    Tcio_sys_data proxy(Location());
    progress->SetText(DT("正在准备进行导出..."));
    SessionParam.SetValue(DT("wherestr"), MakeInWhereString(table + QLatin1Char('.') + KeyField(), names, false));
    SessionParam.SetValue(DT("会话信息.操作名称"), DT("查询"));
    // Any result other than 1 ends the export before a file is written.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    const TVelRecordsetPtr rows = VarToRecordset(rstrs);
    if (rows) SaveFiles(*rows, table, names, folder, progress);
  });
  return result;
}

void TVelNamedRowsSaveXml::SaveFiles(const TVelRecordset& Rows, const QString& Table, const QStringList& Names,
                                     const QString& Folder, IVelProgressSink* Progress) {
  int done = 0;
  for (const QString& name : Names) {
    // Document picks the rows of this name out of the shared result, and the derived class decides
    // through Document and FilePrefix what is written and under which file name.
    VelSaveXmlFile(Document(Rows, Table, name), VelGroupFileName(Folder, FilePrefix(), name));
    Progress->SetPosition(++done);
  }
}

// ---- loaders ---------------------------------------------------------------

TVelActionResult TVelFileLoadAction::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  FTableName = SessionParam.GetValue(DT("会话信息.操作表名")).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = ActionTable();
  TVelConfigurationManager* config = VelConfiguration();
  const QString key = ClassName();
  const QString start = config ? config->AppSettings().GetSetting(key) : QString();
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, DT("打开"), QString(), start);
  if (files.isEmpty()) return result;
  // Stored before loading starts, so the folder is remembered even when a file fails or the user
  // stops. Only the first file's folder counts.
  if (config) config->AppSettings().SetSetting(key, QFileInfo(files.front()).absolutePath());
  // The first progress bar counts files; the second is free for the steps within one file and is
  // used by the mapping loader.
  ExecuteWithProgressSecondary(DT("装入..."), int(files.size()), true,
                               [&](TVelProgressIndicator* indicator, QObject*) { LoadFiles(indicator, files); });
  return result;
}

void TVelFileLoadAction::LoadFiles(IVelProgressSink* Progress, const QStringList& Files) {
  int done = 0;
  for (const QString& file : Files) {
    Progress->SetText(DT("正在装入 ") + file);
    if (Progress->Abort()) return;
    try {
      LoadFile(Progress, file);
    } catch (const EVelError& e) {
      // Yes moves on to the next file, and the failed one still counts as a step because
      // SetPosition follows the catch. Records inserted from the file before the error stay
      // stored. Exceptions other than EVelError are not caught here and end the loop.
      if (VelDialogs::MessageBox(e.Message() + QLatin1Char('\r') + DT("是否继续？"), DT("提示"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        return;
    }
    Progress->SetPosition(++done);
  }
}

void TVelFileLoadAction::AppendChecked(const QVariant& Recordset) {
  // The column check comes before the append, so a recordset it rejects with an exception is not
  // added to the grid. The records themselves have already been stored by the server call at this
  // point.
  if (TVelDBGridEh* grid = VelActionRecordGrid(*this)) VelRequireGridColumns(*grid, Recordset);
  if (DBGrid()) DBGrid()->GridAppendRecord(Recordset);
}

// Merges the attributes of the root and of each child element into one session and inserts it. For
// example, a root with sName="A" and a child with sFieldName="f" give one record holding both
// values; an attribute present on both takes the child's value.
void Tccp_mapping_load_xml::LoadFile(IVelProgressSink* Progress, const QString& FileName) {
  const QDomDocument doc = VelLoadXmlFile(FileName);
  const QDomElement root = doc.documentElement();
  TVelParameters rootValues;
  const QDomNamedNodeMap rootAttrs = root.attributes();
  for (int i = 0; i < rootAttrs.count(); ++i) rootValues.SetValue(rootAttrs.item(i).nodeName(), rootAttrs.item(i).nodeValue());
  // childNodes also returns comments and other nodes that are not elements. They are counted in
  // the secondary maximum but skipped in the loop, where toElement gives a null element for them.
  const QDomNodeList rows = root.childNodes();
  Progress->SetSecondaryMax(int(rows.count()));
  Progress->SetSecondaryPosition(0);
  Tcio_sys_data proxy(Location());
  proxy.SetSilenceMode(true);
  for (int i = 0; i < rows.count(); ++i) {
    // This leaves only the current file; LoadFiles asks Abort again before it starts the next one.
    if (Progress->Abort()) return;
    const QDomElement row = rows.at(i).toElement();
    if (row.isNull()) continue;
    // Each row starts from the root's values: a row never keeps another
    // row's attributes.
    SessionParam.SetStr(rootValues.Str());
    const QDomNamedNodeMap attrs = row.attributes();
    for (int a = 0; a < attrs.count(); ++a) SessionParam.SetValue(attrs.item(a).nodeName(), attrs.item(a).nodeValue());
    // Set after the attributes, so nothing in the file can change the target table or the
    // operation. They are needed for every row because SetStr has just replaced the session's
    // content.
    SessionParam.SetValue(DT("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(DT("会话信息.操作名称"), DT("增加"));
    // The server's message becomes the text of the continue question in LoadFiles, and the
    // remaining rows of this file are not inserted.
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) throw EVelError(rststr);
    AppendChecked(rstrs);
    Progress->SetSecondaryPosition(i + 1);
  }
}

QString TVelDesignTextLoad::Refusal(const QString& FileName, const QString& Message) const {
  return DT("在装载文件 ") + FileName + DT(" 时发生错误：") + Message;
}

// Passes the server's message on unchanged, without the file name.
QString Tccp_datadic_load_xml::Refusal(const QString&, const QString& Message) const { return Message; }

// Sends the file without parsing it here; the derived class only names the method. The session
// from Execute is kept from file to file, with Xml replaced each time.
void TVelDesignTextLoad::LoadFile(IVelProgressSink*, const QString& FileName) {
  const QString text = ReadText(FileName);
  Tcio_sys_design proxy(Location());
  proxy.SetSilenceMode(true);
  SessionParam.SetValue(DT("Xml"), text);
  // Asks for the loaded rows in rstrs, which AppendChecked puts into the grid below.
  SessionParam.SetValue(DT("Return_Recordset"), DT("是"));
  if (proxy.InvokeMethodByName(MethodName(), GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1)
    throw EVelError(Refusal(FileName, rststr));
  AppendChecked(rstrs);
}

// ---- data designs ----------------------------------------------------------

TVelActionResult Tccp_data_save_xml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  QString folder = FSavePath;
  if (!BrowseForFolder(DT("请选择保存位置"), folder)) return result;
  // Must be set before SaveDesigns, which builds its file names from it. It also becomes the
  // starting folder of the next export.
  FSavePath = folder;
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  QVector<int> viewRows;
  if (const TVelDBGridEh* grid = VelActionRecordGrid(*this))
    for (const TVelBookmark& mark : grid->SelectedBookmarks())
      if (const int r = rows ? rows->ViewRowOf(mark) : -1; r >= 0) viewRows << r;
  // Bookmarks without a row in the current view gave -1 and were dropped above; if none is left,
  // no progress window opens.
  if (viewRows.isEmpty()) return result;
  ExecuteWithProgress(DT("保存..."), int(viewRows.size()),
                      [&](TVelProgressIndicator* progress, QObject*) { SaveDesigns(progress, viewRows); });
  return result;
}

// Can also be called without Execute, since it reads the table name itself, but the save path has
// to be set beforehand. Rows are read by view index, so the grid's current row does not move.
void Tccp_data_save_xml::SaveDesigns(IVelProgressSink* Progress, const QVector<int>& ViewRows) {
  FVersion = DT("4.31.02");
  FTableName = SessionParam.GetValue(DT("会话信息.操作表名")).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = ActionTable();
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return;
  Tcio_sys_design proxy(Location());
  const int count = int(ViewRows.size());
  for (int i = 0; i < count; ++i) {
    const int row = ViewRows[i];
    Progress->SetText(DT("正在导出数据设计脚本(%1 / %2)").arg(i + 1).arg(count));
    if (Progress->Abort()) return;
    TVelParameters values;
    // full keeps the grid's column names for the record, while values also holds the short names
    // for the session. With table T, the column T_sDataName is stored in values again as
    // sDataName: mid skips the one character of T and the underscore.
    TVelParameters full;
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString name = rows->FieldDef(f).Name;
      full.SetValue(name, rows->ValueAt(row, f));
      values.SetValue(name, rows->ValueAt(row, f));
      if (name.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive))
        values.SetValue(name.mid(FTableName.size() + 1), rows->ValueAt(row, f));
    }
    RecordParam.SetStr(full.Str());
    SessionParam.SetStr(values.Str());
    SessionParam.SetValue(DT("Script_Version"), FVersion);
    // A refusal ends the export quietly at this point; files of earlier rows stay on disk.
    if (proxy.SaveDataAsXml(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    // sDataName is the short name added above, or the column itself if the grid has it without the
    // prefix.
    const QString file = VelGroupFileName(FSavePath, ScriptKindToName(skDataDesign), values.GetValue(DT("sDataName")).toString());
    const QByteArray bytes = QStringEncoder("GB18030").encode(rststr);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing file as it was. The conditions below run in order: commit is
    // reached only after all bytes were accepted.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw EVelError(DT("无法写入文件 %1：%2").arg(file, out.errorString()));
    Progress->SetPosition(i + 1);
  }
}

// Makes the concrete actions known to the class registry. The shared bases TVelNamedRowsSaveXml,
// TVelFileLoadAction and TVelDesignTextLoad are abstract and cannot be created, so they are not
// listed.
void VelRegisterDesignXmlClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tccp_mapping_save_xml>();
  r.RegisterClass<Tccp_relation_save_xml>();
  r.RegisterClass<Tccp_mapping_load_xml>();
  r.RegisterClass<Tccp_relation_load_xml>();
  r.RegisterClass<Tccp_data_save_xml>();
  r.RegisterClass<Tccp_data_load_xml>();
  r.RegisterClass<Tccp_datadic_load_xml>();
}
