#pragma once
// Definition records moved between suites as XML text files.
//
// The exporters (TVelGroupSaveToXml and its kinds) write the chosen rows of
// their grid into one file per group of rows, the group given by key
// columns: "<prefix>-<key>.txt", the root element, one row element per
// record and in it one element per interactive ("交互") element of the
// function's first data object. The importers (Tccp_load_xml and its
// kinds) check a file's root and insert every row element as a new record
// of the function's table through the generic data service.
#include "actions/widgets/VelRowActions.h"
#include "platform/ado/VelRecordset.h"

#include <QDomDocument>
#include <QStringList>
#include <QVector>

class IVelProgressSink;
class TVelFunctionSchema;

// One column an exchange file holds: the dataset's full name and the
// element name written (the column without its table).
struct TVelExchangeColumn {
  QString FullName;
  QString FieldName;
};

// The interactive elements of the schema's first data object, in order.
QVector<TVelExchangeColumn> VelExchangeColumns(const TVelFunctionSchema* Schema);
// A value as the files hold it: Null → "", dates "yyyy-MM-dd", times
// "hh:mm:ss".
QString VelExchangeText(const QVariant& Value);
// The key of a row: the texts of the key columns joined by "-".
QString VelGroupKeyOf(const TVelRecordset& Rows, int ViewRow, const QStringList& KeyFields);
// The distinct keys in order of first appearance (capitals ignored; the
// first spelling kept).
QStringList VelGroupKeys(const TVelRecordset& Rows, const QStringList& KeyFields);
// The document of one group: the rows whose key equals Key (capitals
// ignored).
QDomDocument VelGroupDocument(const TVelRecordset& Rows, const QStringList& KeyFields, const QString& Key,
                              const QVector<TVelExchangeColumn>& Columns, const QString& Root, const QString& Item);
// Folder + Prefix + "-" + Key + ".txt", the key made one plain file name
// inside the folder (separators replaced).
QString VelGroupFileName(const QString& Folder, const QString& Prefix, const QString& Key);
// One row of Rows as a recordset of its own.
TVelRecordsetPtr VelCopyRow(const TVelRecordset& Rows, int ViewRow);

class TVelGroupSaveToXml : public TVelRowAction {
  VEL_CLASS(TVelGroupSaveToXml, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Inside the progress window: one file per key.
  void ExportGroups(IVelProgressSink* Progress);
  void SaveGroupToFile(const QString& Key);

  void AddGroupByField(const QString& FullName);
  const QStringList& GroupByFields() const { return FGroupByFields; }
  const QString& SavePath() const { return FSavePath; }
  void SetSavePath(const QString& Value) { FSavePath = Value; }
  TVelRecordsetPtr DataSet() const { return FDataSet; }
  void SetDataSet(TVelRecordsetPtr Value) { FDataSet = std::move(Value); }

  virtual void PrepareGroupFields() {}
  // The rows to export ("导出" range: 全部 or 选中项, the current row);
  // false when the user cancels.
  virtual bool SelectRecords(TVelRecordsetPtr& Rows);
  virtual QString GetFilePrefix() const;
  virtual QString GetRootName() const { return QStringLiteral("Items"); }
  virtual QString GetItemName() const { return QStringLiteral("Item"); }

protected:
  QString GetGrantName() const override;
  bool GetEnabled() const override;

private:
  QString FSavePath;
  TVelRecordsetPtr FDataSet;
  QStringList FGroupByFields;
  QVector<TVelExchangeColumn> FColumns;
};

class Tcio_sys_data;

// The largest exchange file an importer reads: far beyond any suite's
// definitions, and a file past it is refused before it is read.
inline constexpr qint64 VelExchangeFileMaxBytes = qint64(64) * 1024 * 1024;

class Tccp_load_xml : public TVelRowAction {
  VEL_CLASS(Tccp_load_xml, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Inside the progress window: every file in order; a failing file asks
  // whether to go on.
  void LoadFiles(IVelProgressSink* Progress, const QStringList& Files);
  void LoadFile(IVelProgressSink* Progress, const QString& FileName);
  // Raises when the document is not of this kind; the base takes any.
  virtual void CheckDocument(const QDomDocument& Doc) const { Q_UNUSED(Doc); }
  void SetTableName(const QString& Value) { FTableName = Value; }

protected:
  bool GetEnabled() const override { return true; }
  // Raises Message when the root of Doc is not Root (capitals count).
  static void RequireRoot(const QDomDocument& Doc, const char* Root, const char* Message);

  QString FTableName;

private:
  Tcio_sys_data* cio_sys_data = nullptr;
};

#define VEL_GROUP_SAVE_XML(Name, Root, Item)          \
  class Name : public TVelGroupSaveToXml {                      \
    VEL_CLASS(Name, TVelGroupSaveToXml)                         \
  public:                                                       \
    void PrepareGroupFields() override;                         \
    QString GetFilePrefix() const override;                     \
    QString GetRootName() const override { return QStringLiteral(Root); } \
    QString GetItemName() const override { return QStringLiteral(Item); } \
  };

VEL_GROUP_SAVE_XML(Tccp_deploy_save_xml, "Deploys", "Deploy")
VEL_GROUP_SAVE_XML(Tccp_function_distribute_save_xml, "Distributes", "Distribute")
VEL_GROUP_SAVE_XML(Tccp_function_flow_save_xml, "Flows", "Flow")
VEL_GROUP_SAVE_XML(Tccp_function_link_save_xml, "FunctionLinks", "FunctionLink")
VEL_GROUP_SAVE_XML(Tccp_sequenceno_save_xml, "sequencenos", "sequenceno")
VEL_GROUP_SAVE_XML(Tccp_formula_save_xml, "formulas", "formula")
VEL_GROUP_SAVE_XML(Tccp_migration_save_xml, "migrations", "migration")
#undef VEL_GROUP_SAVE_XML

#define VEL_LOAD_XML(Name)                                      \
  class Name : public Tccp_load_xml {                           \
    VEL_CLASS(Name, Tccp_load_xml)                              \
  public:                                                       \
    void CheckDocument(const QDomDocument& Doc) const override; \
  };

VEL_LOAD_XML(Tccp_deploy_load_xml)
VEL_LOAD_XML(Tccp_element_load_xml)
VEL_LOAD_XML(Tccp_formula_load_xml)
VEL_LOAD_XML(Tccp_function_distribute_load_xml)
VEL_LOAD_XML(Tccp_function_flow_load_xml)
VEL_LOAD_XML(Tccp_function_link_load_xml)
VEL_LOAD_XML(Tccp_interface_spec_load_xml)
VEL_LOAD_XML(Tccp_migration_load_xml)
VEL_LOAD_XML(Tccp_sequenceno_load_xml)
#undef VEL_LOAD_XML

// Registers the exporters and importers above by class name.
void VelRegisterGroupXmlClasses();
