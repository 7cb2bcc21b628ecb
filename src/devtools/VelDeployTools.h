#pragma once
// Deploying a design into an account suite, without widgets:
// TVelScriptLoader writes the definition files of a design folder into the
// suite of its global parameters (the kind of a file is the script kind
// its name begins with); TVelTableCreater gathers the column definitions
// the suite's function scripts and data designs describe and has the
// business server create the tables. Dialogs reach them through hooks.
#include "core/VelParameters.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "definitions/VelScriptUtils.h"

class IVelProgressSink;
class TVelFunctionSchema;
class Tcio_sys_data;
class Tcio_sys_design;
class Tcio_sys_query;
class Tcio_sys_system;

class TVelScriptLoader {
public:
  // The indicator may be none; when given it outlives the loader, its
  // second bar follows the rows of a numbering file and its Abort stops
  // that file quietly after the current row.
  explicit TVelScriptLoader(IVelProgressSink* AIndicator = nullptr);
  ~TVelScriptLoader();
  TVelScriptLoader(const TVelScriptLoader&) = delete;
  TVelScriptLoader& operator=(const TVelScriptLoader&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // The kind a file name begins with ("功能设计-…"): the text before the
  // first "-", compared with the kind names ignoring capitals; false when
  // the name has no kind.
  static bool KindOfFile(const QString& FileName, TVelScriptKind& Kind);

  // Loads one file whose kind follows from its name; a name without kind
  // does nothing. Every failure raises EVelError with the server's text.
  void Load(const QString& FileName);
  void Load(const QString& FileName, TVelScriptKind Kind);
  // Takes a system of a package configuration; it has no effect.
  void WriteMenuInfo(const QString& Caption, const QString& Target, const QString& Kind);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void CreateProxies();
  void LoadRows(const QString& FileName, const QString& Table);
  void LoadSequenceNos(const QString& FileName);
  void LoadWhole(const QString& FileName, TVelScriptKind Kind);
  void LoadReport(const QString& FileName);
  void CallLoadData();

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  IVelProgressSink* FIndicator;
  QHash<QString, std::shared_ptr<TVelFunctionSchema>> FSchemas;
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
  std::unique_ptr<Tcio_sys_design> cio_sys_design;
};

// One gathered column definition of a table.
struct TVelFieldDefinition {
  QString TableName;
  QString FieldName;
  QString DataType;  // the Chinese data-type name
  int Length = 0;
  QString Function;  // the function or data design it comes from
  bool IsAK = false;
  bool IsIndex = false;
};

class TVelTableCreater {
public:
  // Message, position, maximum; setting Cancel ends the search.
  using TOnProgress = std::function<void(const QString& Message, int Position, int Max, bool& Cancel)>;
  using TOnFindNewTable = std::function<void(const QString& TableName)>;
  // The system choice: the systems offered; false when cancelled.
  using TOnChooseSystems = std::function<bool(const QStringList& Systems, QStringList& Chosen)>;
  // The conflicting definitions of a table, shown before the creation is
  // refused.
  using TOnInvalidFields = std::function<void(const QString& TableName, const QVector<TVelFieldDefinition>& Fields)>;

  TVelTableCreater();
  ~TVelTableCreater();
  TVelTableCreater(const TVelTableCreater&) = delete;
  TVelTableCreater& operator=(const TVelTableCreater&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  TOnProgress OnProgress;
  TOnFindNewTable OnFindNewTable;
  TOnChooseSystems OnChooseSystems;
  TOnInvalidFields OnInvalidFields;

  // The systems left out unless system tables are asked for.
  static const QStringList& ExcludedSystems();

  // Gathers the definitions and the tables (LoadAll: every system without
  // asking; IncludeSystemTables: the excluded systems too).
  void LoadTables(bool LoadAll, bool IncludeSystemTables);
  // Merges the table's definitions and has the server create it; raises on
  // every failure (nothing is created then). A "$" table does nothing.
  void CreateTable(const QString& TableName);
  // The statements CreateTable sends for the table (the same checks).
  QStringList TableStatements(const QString& TableName);
  // The descriptions of a table (capitals ignored), joined with ", ".
  QString GetTableDescription(const QString& TableName) const;

  const QStringList& Tables() const { return FTables; }
  const QVector<TVelFieldDefinition>& Fields() const { return FFields; }
  // Adds gathered definitions by hand (the search does the same).
  void AddField(const TVelFieldDefinition& Field) { FFields << Field; }
  void AddSheetedTable(const QString& TableName) { FSheetedTables << TableName; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  void CreateProxies();
  bool Progress(const QString& Message, int Position, int Max);
  void FoundTable(const QString& TableName, const QString& Description);
  void LoadDefaultElements();

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  QVector<TVelFieldDefinition> FFields;
  QVariant FDefaultElements;
  bool FDefaultElementsRead = false;
  QStringList FTables;
  QStringList FTableDescriptions;
  QStringList FSheetedTables;
  std::unique_ptr<Tcio_sys_system> cio_sys_system;
  std::unique_ptr<Tcio_sys_query> cio_sys_query;
  std::unique_ptr<Tcio_sys_design> cio_sys_design;
};

// One system of a package configuration ("systems" of its file).
struct TVelSystemConfig {
  QString Name;    // trimmed; "\" separates the levels of the system tree
  QString Target;  // the system whose definitions are replaced
  QString Path;    // the design folder, resolved, ending with "/"
  QString Kind;
};

// A relative folder resolved against a base folder: both split at "\" and
// "/", blank parts dropped; every ".." takes one part off the base, wherever
// it stands; the result ends with "/" and never leaves the base's root (a
// relative path is never taken as absolute).
QString VelResolveDesignPath(const QString& Base, const QString& Relative);

// The systems of a package configuration file, their folders resolved
// against the file's folder; raises EVelError for an unreadable file.
// A file without a "systems" element with children gives none.
QVector<TVelSystemConfig> VelReadSystemConfigs(const QString& FileName);

// The definition files of a design folder: the files directly in each of
// its kind folders (sub-folders whose names end with a script-kind name),
// folders and files in listing order. Only real folders and files are
// taken: links are not followed.
QStringList VelDesignFolderFiles(const QString& Folder);

// True for a file the loaders pass over: "!", "x" or "X" first.
bool VelIsSkippedDesignFile(const QString& FileName);

