/*
 * Exchanges definition rows with XML files: the export splits a recordset into groups by key
 * fields and writes one document per group, the import reads documents and inserts their rows
 * through a proxy. On export, Execute settles the key fields, the columns, the rows and the folder
 * in that order, and ExportGroups and SaveGroupToFile work from those members. On import, Execute
 * settles the table name, LoadFiles lends one proxy to all files through cio_sys_data, and
 * LoadFile checks the document before its first insert. Two macros define what the concrete
 * classes differ in: key fields and file prefix, or the accepted root element.
 */
#include "devtools/widgets/ccp_group_xml.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/VelProgressSink.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScriptUtils.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <memory>

namespace CcpGroupXmlImpl {
QString GT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace CcpGroupXmlImpl

using namespace CcpGroupXmlImpl;

QVector<TVelExchangeColumn> VelExchangeColumns(const TVelFunctionSchema* Schema) {
  QVector<TVelExchangeColumn> columns;
  // Tested before Default is used; a missing schema or one without data gives no columns.
  if (!Schema || Schema->Datas().Count() == 0) return columns;
  const TVelDataInfo* data = Schema->Datas().Default();
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    // Only interactive elements are exchanged; the others are left out of the file altogether.
    if (e->InteractiveMeans() != imInteractive) continue;
    QString field = e->FieldName();
    // An element without a field name of its own takes the end of its full name, so
    // "sys_deploy_sSystem" becomes the tag "sSystem". The import uses the tag as the name of a
    // session value.
    if (field.isEmpty()) field = GetTextAfterLastUnderscore(e->FullName());
    columns << TVelExchangeColumn{e->FullName(), field};
  }
  return columns;
}

QString VelExchangeText(const QVariant& Value) {
  // Times get a fixed form that does not depend on the locale and drops milliseconds. Group keys
  // and cell texts both come through here, so a time looks the same in either.
  if (Value.typeId() == QMetaType::QTime) return Value.toTime().toString(QStringLiteral("hh:mm:ss"));
  return VarToStr(Value);
}

QString VelGroupKeyOf(const TVelRecordset& Rows, int ViewRow, const QStringList& KeyFields) {
  QStringList parts;
  for (const QString& f : KeyFields) {
    const int field = Rows.FieldIndex(f);
    // A missing field still adds an empty part, so the parts keep their places: "A" and a missing
    // second field give "A-". With no key fields each row has the empty key and all rows form one
    // group.
    parts << (field < 0 ? QString() : VelExchangeText(Rows.ValueAt(ViewRow, field)));
  }
  return parts.join(QLatin1Char('-'));
}

QStringList VelGroupKeys(const TVelRecordset& Rows, const QStringList& KeyFields) {
  QStringList keys;
  for (int r = 0; r < Rows.RecordCount(); ++r) {
    const QString key = VelGroupKeyOf(Rows, r, KeyFields);
    // Keys that differ only in capitals are one group, named as in its first row: "ERP" followed
    // by "erp" gives the single key "ERP". Two such files would overwrite each other where file
    // names ignore capitals.
    if (!keys.contains(key, Qt::CaseInsensitive)) keys << key;
  }
  return keys;
}

QDomDocument VelGroupDocument(const TVelRecordset& Rows, const QStringList& KeyFields, const QString& Key,
                              const QVector<TVelExchangeColumn>& Columns, const QString& Root, const QString& Item) {
  QDomDocument doc = CreateXmlDocument();
  QDomElement root = doc.createElement(Root);
  doc.appendChild(root);
  for (int r = 0; r < Rows.RecordCount(); ++r) {
    // Must ignore capitals just as VelGroupKeys does; otherwise a row with "erp" in the group
    // "ERP" would be written to no file at all.
    if (VelGroupKeyOf(Rows, r, KeyFields).compare(Key, Qt::CaseInsensitive) != 0) continue;
    QDomElement item = doc.createElement(Item);
    root.appendChild(item);
    for (const TVelExchangeColumn& c : Columns) {
      // The tag is written even when the column is missing or its text is empty, so the items of a
      // document have the same children in the same order.
      QDomElement child = doc.createElement(c.FieldName);
      const int field = Rows.FieldIndex(c.FullName);
      const QString text = field < 0 ? QString() : VelExchangeText(Rows.ValueAt(r, field));
      if (!text.isEmpty()) child.appendChild(doc.createTextNode(text));
      item.appendChild(child);
    }
  }
  return doc;
}

QString VelGroupFileName(const QString& Folder, const QString& Prefix, const QString& Key) {
  // A key of one system's rows can be anything a designer typed: it is
  // made a plain name so it never leaves the chosen folder.
  const QString name = Key.isEmpty() ? QString() : VelRequireFileName(Key);
  // An empty key leaves just the prefix and the dash, as in "文件导出-.txt".
  return QDir(Folder).filePath(Prefix + QLatin1Char('-') + name + QStringLiteral(".txt"));
}

TVelRecordsetPtr VelCopyRow(const TVelRecordset& Rows, int ViewRow) {
  TVelRecordsetPtr copy = TVelRecordset::Create();
  QVariantList values;
  for (int f = 0; f < Rows.FieldCount(); ++f) {
    const TVelFieldDef& def = Rows.FieldDef(f);
    // Field and value are collected in the same pass, so the value list matches the columns by
    // position when the row is appended after the loop.
    copy->AddField(def.Name, def.DataType, def.Size);
    values << Rows.ValueAt(ViewRow, f);
  }
  copy->AppendRecord(values);
  copy->First();
  return copy;
}

// ---- exporters -------------------------------------------------------------

QString TVelGroupSaveToXml::GetGrantName() const { return GT("保存"); }

bool TVelGroupSaveToXml::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

QString TVelGroupSaveToXml::GetFilePrefix() const { return GT("文件导出"); }

void TVelGroupSaveToXml::AddGroupByField(const QString& FullName) {
  // Execute prepares the fields on each run. Without this test a second run could add them again
  // and turn the key "A" into "A-A", which would change the file name.
  if (!FGroupByFields.contains(FullName, Qt::CaseInsensitive)) FGroupByFields << FullName;
}

bool TVelGroupSaveToXml::SelectRecords(TVelRecordsetPtr& Rows) {
  bool all = true;
  if (!SelectWorkRange(GT("导出"), all)) return false;
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  if (all || !rows) {
    // For the full range the grid's own recordset is handed on, not a copy, so the export must
    // only read it.
    Rows = rows;
    return true;
  }
  const int current = DBGrid()->GridCurrentRow();
  // Without a current row the result is an empty recordset, which Execute treats as nothing to
  // export.
  Rows = current >= 0 ? VelCopyRow(*rows, current) : TVelRecordset::Create();
  return true;
}

TVelActionResult TVelGroupSaveToXml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  // Has to come before SelectRecords, which uses the grid without testing it.
  if (!DBGrid()) throw EVelError(GT("外部程序未传递Grid"));
  PrepareGroupFields();
  FColumns = VelExchangeColumns(FunctionSchema());
  TVelRecordsetPtr rows;
  if (!SelectRecords(rows)) return result;
  FDataSet = rows;
  if (!FDataSet || FDataSet->IsEmpty()) return result;
  // The last folder is offered again, and the member changes only once the dialog is confirmed.
  QString folder = FSavePath;
  if (!BrowseForFolder(GT("请选择保存位置"), folder)) return result;
  FSavePath = folder;
  // The bar starts with a length of 0 because the number of files is known only after ExportGroups
  // has collected the keys; it sets the length then.
  ExecuteWithProgress(GT("导出..."), 0, [&](TVelProgressIndicator* indicator, QObject*) { ExportGroups(indicator); });
  return result;
}

void TVelGroupSaveToXml::ExportGroups(IVelProgressSink* Progress) {
  Progress->SetText(GT("正在准备进行导出"));
  // Fills the columns when they are still empty, for instance when the export is started without
  // Execute.
  if (FColumns.isEmpty()) FColumns = VelExchangeColumns(FunctionSchema());
  const QStringList keys = FDataSet ? VelGroupKeys(*FDataSet, FGroupByFields) : QStringList();
  Progress->SetMax(int(keys.size()));
  for (int i = 0; i < keys.size(); ++i) {
    Progress->SetText(GT("正在导出 (%1 / %2)").arg(i + 1).arg(keys.size()));
    // Tested between files, so a cancel does not cut a document short and the files already saved
    // remain.
    if (Progress->Abort()) return;
    SaveGroupToFile(keys[i]);
    Progress->SetPosition(i + 1);
  }
}

void TVelGroupSaveToXml::SaveGroupToFile(const QString& Key) {
  // Each file goes through the full recordset again and builds the key of each row: 1000 rows in
  // 20 groups mean 20000 keys. The columns and key fields must therefore not change while the
  // groups are being saved.
  const QDomDocument doc = VelGroupDocument(*FDataSet, FGroupByFields, Key, FColumns, GetRootName(), GetItemName());
  VelSaveXmlFile(doc, VelGroupFileName(FSavePath, GetFilePrefix(), Key));
}

// Defines the two overrides of one exporter. The inherited fields come first and the listed ones
// follow in their order, which is also the order of the key parts: function "F1" and flow "审批"
// give "F1-审批". The prefix comes from the script kind.
#define VEL_GROUP_SAVE_KIND(Name, Kind, ...)                                                    \
  void Name::PrepareGroupFields() {                                                             \
    TVelGroupSaveToXml::PrepareGroupFields();                                                   \
    for (const char* f : {__VA_ARGS__}) AddGroupByField(QString::fromUtf8(f));                  \
  }                                                                                             \
  QString Name::GetFilePrefix() const { return ScriptKindToName(Kind); }

VEL_GROUP_SAVE_KIND(Tccp_deploy_save_xml, skDeploy, "sys_deploy_sSystem")
VEL_GROUP_SAVE_KIND(Tccp_function_distribute_save_xml, skDistribute, "sys_function_distribute_sFunction",
                    "sys_function_distribute_sRuleName")
VEL_GROUP_SAVE_KIND(Tccp_function_flow_save_xml, skFlow, "sys_function_flow_sFunction", "sys_function_flow_sFlowName")
// The suite's links belong to the function whose definition names them
// (the table has no system column): one file per function.
VEL_GROUP_SAVE_KIND(Tccp_function_link_save_xml, skFunctionLink, "sys_function_link_sFunction")
// The suite's numbering rules belong to a table (they carry no data name).
VEL_GROUP_SAVE_KIND(Tccp_sequenceno_save_xml, skSequenceNo, "sys_sequenceno_sTableName")
// One file per server formula; the upgrade items one file per product.
VEL_GROUP_SAVE_KIND(Tccp_formula_save_xml, skFormula, "sys_formula_sName")
VEL_GROUP_SAVE_KIND(Tccp_migration_save_xml, skMigration, "sys_migration_sProductName")
#undef VEL_GROUP_SAVE_KIND

// ---- importers -------------------------------------------------------------

void Tccp_load_xml::RequireRoot(const QDomDocument& Doc, const char* Root, const char* Message) {
  // The comparison is exact, capitals included, so "deploys" is refused where "Deploys" is
  // expected. A document without a root element has an empty tag name and is refused too.
  if (Doc.documentElement().tagName() != QString::fromUtf8(Root)) throw EVelError(QString::fromUtf8(Message));
}

TVelActionResult Tccp_load_xml::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  // The table name is saved in a member now because LoadFile clears the session parameters for
  // each row. An empty session value falls back to the action's own table.
  FTableName = SessionParam.GetValue(GT("会话信息.操作表名")).toString().trimmed();
  if (FTableName.isEmpty()) FTableName = ActionTable();
  TVelConfigurationManager* config = VelConfiguration();
  // The class name is the settings key, so each kind of importer remembers its own folder.
  const QString key = ClassName();
  const QString start = config ? config->AppSettings().GetSetting(key) : QString();
  const QStringList files = VelFileDialogs::OpenFileNames(nullptr, GT("打开"), QString(), start);
  if (files.isEmpty()) return result;
  if (config) config->AppSettings().SetSetting(key, QFileInfo(files.front()).absolutePath());
  ExecuteWithProgressSecondary(GT("装入..."), int(files.size()), true,
                               [&](TVelProgressIndicator* indicator, QObject*) { LoadFiles(indicator, files); });
  return result;
}

void Tccp_load_xml::LoadFiles(IVelProgressSink* Progress, const QStringList& Files) {
  Tcio_sys_data proxy(Location());
  // The member points to a local object and is valid only during this loop, which is why it is set
  // back to null below.
  cio_sys_data = &proxy;
  int done = 0;
  for (const QString& file : Files) {
    Progress->SetText(GT("正在装入 ") + file);
    // Leaves by break, as the refusal further down does, because a return would skip the reset of
    // the proxy pointer.
    if (Progress->Abort()) break;
    try {
      LoadFile(Progress, file);
    } catch (const EVelError& e) {
      if (VelDialogs::MessageBox(e.Message() + QLatin1Char('\r') + GT("是否继续？"), GT("提示"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        break;
    }
    // A file that failed but was passed over with Yes also counts as done.
    Progress->SetPosition(++done);
  }
  cio_sys_data = nullptr;
}

void Tccp_load_xml::LoadFile(IVelProgressSink* Progress, const QString& FileName) {
  // A file far larger than any definition list is refused after reading
  // one byte past the bound (a device or pipe gives no size beforehand); the
  // reader refuses nesting and attribute lists beyond its bounds.
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(GT("无法读取文件 %1：%2").arg(FileName, file.errorString()));
  const QByteArray bytes = file.read(VelExchangeFileMaxBytes + 1);
  if (bytes.size() > VelExchangeFileMaxBytes)
    throw EVelError(GT("文件 %1 超过定义交换文件的上限 %2 MB，不能装入。").arg(FileName).arg(VelExchangeFileMaxBytes / (1024 * 1024)));
  const QDomDocument doc = VelParseXmlBytes(bytes, FileName);
  // Runs before the first insert, so a file of the wrong kind changes nothing in the table.
  CheckDocument(doc);
  std::unique_ptr<Tcio_sys_data> own;
  Tcio_sys_data* proxy = cio_sys_data;
  // When called outside LoadFiles there is no shared proxy; one is created for this file and freed
  // on return.
  if (!proxy) {
    own = std::make_unique<Tcio_sys_data>(Location());
    proxy = own.get();
  }
  // The list also holds comments and other nodes that are not elements. They count for the
  // progress, but toElement gives null for them and they are passed over.
  const QDomNodeList rows = doc.documentElement().childNodes();
  Progress->SetSecondaryMax(int(rows.count()));
  Progress->SetSecondaryPosition(0);
  for (int i = 0; i < rows.count(); ++i) {
    // Rows inserted before the cancel stay. LoadFiles then asks Abort again before it opens the
    // next file.
    if (Progress->Abort()) return;
    const QDomElement row = rows.at(i).toElement();
    if (!row.isNull()) {
      // Without clearing, a tag that this row lacks would keep the value of the row before: if
      // only the first row has "sRemark", the second would be stored with the same remark.
      SessionParam.Clear();
      for (QDomElement c = row.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        SessionParam.SetValue(c.tagName(), c.text().trimmed());
      // Set after the file's own values, so a tag of the same name cannot choose another operation
      // or table.
      SessionParam.SetValue(GT("会话信息.操作名称"), GT("增加"));
      SessionParam.SetValue(GT("会话信息.操作表名"), FTableName);
      // A refused row: the proxy has shown the server's message; the next
      // row follows.
      if (proxy->insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1 && DBGrid())
        DBGrid()->GridAppendRecord(rstrs);
    }
    Progress->SetSecondaryPosition(i + 1);
  }
}

// Defines the document check of one importer: the inherited check runs first, then the root
// element is compared, and a mismatch throws the given message.
#define VEL_LOAD_XML_KIND(Name, Root, Message) \
  void Name::CheckDocument(const QDomDocument& Doc) const { \
    Tccp_load_xml::CheckDocument(Doc);                     \
    RequireRoot(Doc, Root, Message);                       \
  }

// The root names mix capitals and small letters, and each must match the files exactly; changing
// one makes existing files of that kind unreadable for its importer.
VEL_LOAD_XML_KIND(Tccp_deploy_load_xml, "Deploys", "当前文件不是正确的功能配置定义文件。")
VEL_LOAD_XML_KIND(Tccp_element_load_xml, "elements", "当前文件不是正确的数据元素定义文件。")
VEL_LOAD_XML_KIND(Tccp_formula_load_xml, "formulas", "当前文件不是正确的运算公式定义文件。")
VEL_LOAD_XML_KIND(Tccp_function_distribute_load_xml, "Distributes", "当前文件不是正确的分发规则定义文件。")
VEL_LOAD_XML_KIND(Tccp_function_flow_load_xml, "Flows", "当前文件不是正确的业务流程定义文件。")
VEL_LOAD_XML_KIND(Tccp_function_link_load_xml, "FunctionLinks", "当前文件不是正确的功能链接定义文件。")
VEL_LOAD_XML_KIND(Tccp_interface_spec_load_xml, "interfaces", "当前文件不是正确的接口规范定义文件。")
VEL_LOAD_XML_KIND(Tccp_migration_load_xml, "migrations", "当前文件不是正确的产品升级定义文件。")
VEL_LOAD_XML_KIND(Tccp_sequenceno_load_xml, "sequencenos", "当前文件不是正确的流水编号定义文件。")
#undef VEL_LOAD_XML_KIND

void VelRegisterGroupXmlClasses() {
  // Registration lets the classes be created by name. A new kind needs its macro line above and
  // its line here.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tccp_deploy_save_xml>();
  r.RegisterClass<Tccp_function_distribute_save_xml>();
  r.RegisterClass<Tccp_function_flow_save_xml>();
  r.RegisterClass<Tccp_function_link_save_xml>();
  r.RegisterClass<Tccp_sequenceno_save_xml>();
  r.RegisterClass<Tccp_formula_save_xml>();
  r.RegisterClass<Tccp_migration_save_xml>();
  r.RegisterClass<Tccp_deploy_load_xml>();
  r.RegisterClass<Tccp_element_load_xml>();
  r.RegisterClass<Tccp_formula_load_xml>();
  r.RegisterClass<Tccp_function_distribute_load_xml>();
  r.RegisterClass<Tccp_function_flow_load_xml>();
  r.RegisterClass<Tccp_function_link_load_xml>();
  r.RegisterClass<Tccp_interface_spec_load_xml>();
  r.RegisterClass<Tccp_migration_load_xml>();
  r.RegisterClass<Tccp_sequenceno_load_xml>();
}
