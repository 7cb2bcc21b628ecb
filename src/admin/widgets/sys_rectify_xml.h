#pragma once
// Correction methods moved between suites as files ("数据更正-<name>.txt"):
// Rectify / Attribute (sKind, sName, sFieldName, sDescr, sRemark) / Items /
// Item (sItemName, sSqlString, sDescr, sRemark), one tab per level, the
// statement on lines of its own. TSysRectifySaveXml writes the selected
// methods with their items; TSysRectifyLoadXml reads files back, each file
// whole or not at all.
#include "devtools/widgets/VelBaseExport.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <QVector>

class IVelProgressSink;
class TVelParameters;

// The text of a method's file: Attribute from the method's values, one
// Item per row of Items (fields sItemName, sSqlString, sDescr, sRemark).
QString VelRectifyXml(const TVelParameters& Attribute, const TVelRecordset* Items);
// Folder + "数据更正-" + Name + ".txt"; a name that is no plain file name
// (empty, "." or "..", separators, control or reserved characters) raises.
QString VelRectifyFileName(const QString& Folder, const QString& Name);

class TSysRectifySaveXml : public TVelBaseExport {
  VEL_CLASS(TSysRectifySaveXml, TVelBaseExport)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The methods of these view rows into FPath.
  void SaveRows(IVelProgressSink* Progress, const QVector<int>& ViewRows);
  const QString& Path() const { return FPath; }
  void SetPath(const QString& Value) { FPath = Value; }
  void SetTableName(const QString& Value) { FTableName = Value; }

private:
  QString FTableName;
  QString FPath;
};

class TSysRectifyLoadXml : public TVelRowAction {
  VEL_CLASS(TSysRectifyLoadXml, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Every file in order; a refused file ends the run with a message.
  void LoadFiles(IVelProgressSink* Progress, const QStringList& Files);
  // One file: its method, then its items; a refused item takes the method
  // out again and raises the server's message.
  void LoadFile(const QString& FileName);
  void SetTableName(const QString& Value) { FTableName = Value; }

protected:
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
};

void VelRegisterRectifyXmlClasses();
