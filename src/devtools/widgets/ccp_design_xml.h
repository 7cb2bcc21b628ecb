#pragma once
// Definition records that span several rows, moved between suites as XML
// files: field mappings ("字段映射-<name>.txt", root "Mappings" with the
// mapping's attributes, one "Mapping" per row) and data relations
// ("数据关联-<name>.txt", root "Relations", one "Relation" with its "Item"
// pairs), and the data designs and data dictionaries whose files the
// business server writes and reads ("数据设计-<data name>.txt").
#include "devtools/widgets/VelBaseExport.h"
#include "platform/ado/VelRecordset.h"

#include <QDomDocument>
#include <QStringList>

class IVelProgressSink;
class Tcio_sys_design;

// The mapping file of Name: the root's attributes from the first row of
// that name, a "Mapping" per row of it (names compared ignoring capitals).
// Columns are read as Table + "_" + attribute; a Null writes no attribute.
QDomDocument VelMappingDocument(const TVelRecordset& Rows, const QString& Table, const QString& Name);
// The relation file of Name: one "Relation" with the first row's six
// attributes and an "Item" per row of the relation.
QDomDocument VelRelationDocument(const TVelRecordset& Rows, const QString& Table, const QString& Name);

// The export of mappings or relations: range, folder, one query for the
// chosen names, a file per name.
class TVelNamedRowsSaveXml : public TVelBaseExport {
  VEL_CLASS(TVelNamedRowsSaveXml, TVelBaseExport)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The files of Names from the queried Rows into Folder.
  void SaveFiles(const TVelRecordset& Rows, const QString& Table, const QStringList& Names, const QString& Folder,
                 IVelProgressSink* Progress);

protected:
  virtual QString KeyField() const = 0;
  virtual QString FilePrefix() const = 0;
  virtual QDomDocument Document(const TVelRecordset& Rows, const QString& Table, const QString& Name) const = 0;
};

class Tccp_mapping_save_xml : public TVelNamedRowsSaveXml {
  VEL_CLASS(Tccp_mapping_save_xml, TVelNamedRowsSaveXml)
protected:
  QString KeyField() const override { return QStringLiteral("sName"); }
  QString FilePrefix() const override;
  QDomDocument Document(const TVelRecordset& Rows, const QString& Table, const QString& Name) const override {
    return VelMappingDocument(Rows, Table, Name);
  }
};

class Tccp_relation_save_xml : public TVelNamedRowsSaveXml {
  VEL_CLASS(Tccp_relation_save_xml, TVelNamedRowsSaveXml)
protected:
  QString KeyField() const override { return QStringLiteral("sRelName"); }
  QString FilePrefix() const override;
  QDomDocument Document(const TVelRecordset& Rows, const QString& Table, const QString& Name) const override {
    return VelRelationDocument(Rows, Table, Name);
  }
};

// The loaders share the file dialog (several files, the folder kept under
// the class name), the progress window and the continue question.
class TVelFileLoadAction : public TVelRowAction {
  VEL_CLASS(TVelFileLoadAction, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Every file in order; an error asks "…\r是否继续？", No ends the load.
  void LoadFiles(IVelProgressSink* Progress, const QStringList& Files);
  virtual void LoadFile(IVelProgressSink* Progress, const QString& FileName) = 0;
  void SetTableName(const QString& Value) { FTableName = Value; }

protected:
  bool GetEnabled() const override { return true; }
  // Appends a returned recordset to the grid after its column check.
  void AppendChecked(const QVariant& Recordset);
  QString FTableName;
};

// Mapping files: every row of the file becomes a new record, with the
// root's attributes and its own.
class Tccp_mapping_load_xml : public TVelFileLoadAction {
  VEL_CLASS(Tccp_mapping_load_xml, TVelFileLoadAction)
public:
  void LoadFile(IVelProgressSink* Progress, const QString& FileName) override;
};

// The files the business server reads whole: the text goes as "Xml" to a
// method of the design object.
class TVelDesignTextLoad : public TVelFileLoadAction {
  VEL_CLASS(TVelDesignTextLoad, TVelFileLoadAction)
public:
  void LoadFile(IVelProgressSink* Progress, const QString& FileName) override;

protected:
  virtual QString MethodName() const = 0;
  // The error of a refused file; the file is named unless a kind says not.
  virtual QString Refusal(const QString& FileName, const QString& Message) const;
};

class Tccp_relation_load_xml : public TVelDesignTextLoad {
  VEL_CLASS(Tccp_relation_load_xml, TVelDesignTextLoad)
protected:
  QString MethodName() const override { return QStringLiteral("LoadRelation"); }
};

class Tccp_data_load_xml : public TVelDesignTextLoad {
  VEL_CLASS(Tccp_data_load_xml, TVelDesignTextLoad)
protected:
  QString MethodName() const override { return QStringLiteral("LoadDataDesign"); }
};

class Tccp_datadic_load_xml : public TVelDesignTextLoad {
  VEL_CLASS(Tccp_datadic_load_xml, TVelDesignTextLoad)
protected:
  QString MethodName() const override { return QStringLiteral("LoadDataDic"); }
  QString Refusal(const QString& FileName, const QString& Message) const override;
};

// 导出 of the data designs: the server writes each selected design's file
// text ("Script_Version" 4.31.02); the file is 数据设计-<data name>.txt.
class Tccp_data_save_xml : public TVelRowAction {
  VEL_CLASS(Tccp_data_save_xml, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The selected rows (the current one without a highlight) into Folder.
  void SaveDesigns(IVelProgressSink* Progress, const QVector<int>& ViewRows);
  void SetSavePath(const QString& Value) { FSavePath = Value; }
  const QString& SavePath() const { return FSavePath; }

private:
  QString FSavePath;
  QString FTableName;
  QString FVersion;
};

void VelRegisterDesignXmlClasses();
