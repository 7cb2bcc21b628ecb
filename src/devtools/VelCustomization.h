#pragma once
// Loads one customer's customisation files into the account suite: report
// designs (stored as reports of level 4) and the XML files of transfer
// rules, data corrections, workflows and field configurations, each row
// through the design object's LoadData. The kind of a file is the part of
// its name before the first "-". Widget-free: progress goes to the sink
// the caller gives.
#include "core/VelParameters.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>

class IVelProgressSink;
class Tcio_sys_data;
class Tcio_sys_design;
class Tcio_sys_query;

enum class TVelCustomizationScriptKind { cskReport, cskTransfer, cskRectify, cskWorkflow, cskParameter, cskElement };

struct TVelCustomizationKindInfo {
  TVelCustomizationScriptKind Kind;
  const char* Prefix;       // the file-name prefix
  const char* Table;        // the target table; empty for the parameter kind
  const char* ClearSql;     // the statement that deletes earlier rows; empty for none
};

// The kinds in their order, with prefix, table and clear statement.
const QVector<TVelCustomizationKindInfo>& VelCustomizationKinds();

class TVelCustomization {
public:
  // The sink must be given and outlive the loader.
  explicit TVelCustomization(IVelProgressSink* AProgressIndicator);
  ~TVelCustomization();
  TVelCustomization(const TVelCustomization&) = delete;
  TVelCustomization& operator=(const TVelCustomization&) = delete;

  QVariant GlobalParamStr() const { return FGlobalParam.Str(); }
  void SetGlobalParamStr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  bool ClearBeforeLoad() const { return FClearBeforeLoad; }
  void SetClearBeforeLoad(bool Value) { FClearBeforeLoad = Value; }

  // Loads one file given by its full path; raises EVelError with the
  // message on every failure (rows loaded before a failing row stay).
  void LoadScript(const QString& AFileName);

  // The kind of a file by its name (the folder does not count); raises the
  // two kind messages.
  static TVelCustomizationScriptKind KindOf(const QString& AFileName);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void CreateProxies();
  void Clear(const TVelCustomizationKindInfo& Info);
  void LoadReport(const QString& AFileName);
  void LoadXmlRows(const QString& AFileName, const QString& Table);
  void LoadRow();

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  IVelProgressSink* FProgressIndicator;
  bool FClearBeforeLoad = false;
  QSet<int> FClearedItems;
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
  std::unique_ptr<Tcio_sys_design> cio_sys_design;
  std::unique_ptr<Tcio_sys_query> cio_sys_query;
};

// The text of an XML file by its declared encoding: GB2312, GBK and
// GB18030 read as GB18030 (which holds the other two), anything else as
// UTF-8.
QString VelDecodeXmlFile(const QByteArray& Bytes);

// The session values that store a report file as a report of a function at
// the given level ("<kind>-系统名称-功能名称-报表名称.fr3": the system, the
// function's full name, the report's name and the file's bytes); raises
// the naming message for a name of fewer than four parts.
void VelReportFileSession(const QString& AFileName, int Level, TVelParameters& Session);
