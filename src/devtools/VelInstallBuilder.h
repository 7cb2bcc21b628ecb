#pragma once
// The install builder: turns a package project folder into a self-extracting
// install package of one product in twelve steps. It reads the package
// configuration file (parameters with date placeholders, systems and their
// design folders, initial-data mappings, the product's code, name and
// install name), prepares the install folder, builds the product database
// (a copy of the template filled with the definition files, tables and
// initial data; the server work runs in-process on that one file), makes the
// account suites 试用帐套 and 演示帐套 and packs the folder with makeself.
// Widget-free: the configuration choice and the missing-folder question
// reach the window through hooks.
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "devtools/VelDeployTools.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class TVelConnection;

class TVelInstallBuilder {
public:
  // The choice among several configuration files (their names); false
  // when cancelled.
  using TOnChooseConfig = std::function<bool(const QStringList& FileNames, QString& Chosen)>;
  // The question about missing design folders; true to go on.
  using TOnMissingFolders = std::function<bool(const QStringList& Folders)>;
  // A step's name before and after it runs.
  using TOnStep = std::function<void(const QString& Step)>;
  // Text, position, maximum.
  using TOnProgress = std::function<void(const QString& Text, int Position, int Max)>;

  // Both folders end with "/" once given (an empty text stays empty).
  TVelInstallBuilder(const QString& SrcPath, const QString& DestPath);

  ~TVelInstallBuilder();
  TVelInstallBuilder(const TVelInstallBuilder&) = delete;
  TVelInstallBuilder& operator=(const TVelInstallBuilder&) = delete;

  // The names of the twelve steps, in order, appended.
  static void GetSteps(QStringList& Steps);

  // Runs the checks and the twelve steps. Raises the refusals before the
  // steps ("缺少打包配置文件。", "缺少Release目录。", "缺少Runtime目录。",
  // "模板数据库文件丢失。", the configuration errors); false when the run was
  // cancelled, a choice or question was declined, or any step, file or
  // table failed (each failure is logged at llError).
  bool CreateInstall();

  // The configuration file of the project: raises "缺少打包配置文件。"
  // without one; false when the choice among several was cancelled.
  bool SelectConfigFile();
  // Reads the chosen configuration file; raises the configuration errors;
  // false when the user would not go on without missing design folders.
  bool ReadConfig();

  // Copies the rows of one SELECT on a source database into an existing
  // table of the destination, columns matched by name, in one transaction;
  // nulls become 0 in number columns, '' in text columns and stay null in
  // byte, date and time columns. Raises EVelError (nothing written) for a
  // query that is not one SELECT, a table name that is not plain or a
  // table the destination lacks. Returns the rows copied.
  static int CopyTableData(TVelConnection& Source, const QString& Query, TVelConnection& Dest, const QString& Table);
  // The mappings (table, query) copied from a source database file into the
  // destination file, each table in its own transaction. With the presence
  // check a table the source lacks ends the copy from that source. Raises
  // for a source that is not a suite file; a failing table is logged and
  // the others follow. Cancel ends the copy after the current table.
  void CopyTableData(const QString& SourceFile, const QString& DestFile, bool CheckExists,
                     const QVector<QPair<QString, QString>>& Mappings);

  // A relative folder ("\" or "/", every ".." counts, never absolute)
  // resolved against a base folder; ends with "/".
  static QString ResolvePath(const QString& Base, const QString& Relative);
  // The files matching one of the masks directly in the folders named with
  // Word (ending with it, capitals ignored) of every design folder.
  QStringList NamedFolderFiles(const QString& Word, const QStringList& Masks);

  // A parameter value with the date placeholders of the moment replaced
  // ("[YYYY]", "[MM]", "[DD]", "[hh]", "[mm]", "[ss]", exact case).
  static QString ReplaceDatePlaceholders(const QString& Value);

  TOnChooseConfig OnChooseConfig;
  TOnMissingFolders OnMissingFolders;
  TVelLogEvent OnLog;
  TOnStep OnBeforeStep;
  TOnStep OnAfterStep;
  TOnProgress OnProgress;
  TOnProgress OnSecondaryProgess;
  bool LoadDesignFile = false;
  bool CreateDemo = false;
  // Set from outside to stop; read after every step and in the loops.
  bool Cancel = false;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // The client's program folder: the run-time files and the template
  // database come from it. The global parameters' "运行信息.运行目录" when
  // they name one, else the running program's folder.
  const QString& ApplicationPath() const { return FApplicationPath; }
  // The archiver; the one on the PATH unless set (tests point it elsewhere,
  // an empty text means there is none).
  void SetArchiverPath(const QString& Value) {
    FArchiverPath = Value;
    FArchiverSet = true;
  }

  const QString& SrcPath() const { return FSrcPath; }
  const QString& DestPath() const { return FDestPath; }
  const QString& ConfigFile() const { return FConfigFile; }
  void SetConfigFile(const QString& Value) { FConfigFile = Value; }
  const QVector<QPair<QString, QString>>& Parameters() const { return FParameters; }
  QString Parameter(const QString& Name) const;
  const QStringList& SystemNames() const { return FSystemNames; }
  const QStringList& DesignPaths() const { return FDesignPaths; }
  const QVector<QPair<QString, QString>>& InitDataMappings() const { return FInitDataMappings; }
  const QString& ProductCode() const { return FProductCode; }
  const QString& ProductName() const { return FProductName; }
  const QString& InstallName() const { return FInstallName; }
  const QString& InstallPath() const { return FInstallPath; }
  const QString& ProductDatabase() const { return FProductDatabase; }
  const QStringList& Tables() const { return FTables; }
  // The failures logged during the last run.
  int ErrorCount() const { return FErrorCount; }

private:
  void Log(const QString& Text, bool Error = false);
  void Secondary(const QString& Text, int Position, int Max) const;
  bool CopyFile(const QString& Source, const QString& Dest);
  void CopyIcons(const QString& Word, const QString& Folder);
  void CreateAccountSuite(const QString& Name);
  QString ProductConnectionString() const;
  // Every parameter of the configuration into a parameter table (the name
  // split at its first "."), values bound.
  void WriteParameters(TVelConnection& Db, const QString& Table) const;
  // The twelve steps.
  void Prepare();
  void InitConfig();
  void InitProductDatabase();
  void FindTables();
  void CreateTables();
  void LoadInitData();
  void CopyFiles();
  void CopyButtonIcons();
  void CopyFunctionIcons();
  void CreateTrialSuite();
  void CreateDemoSuite();
  void Pack();

  QString FSrcPath;
  QString FDestPath;
  QString FConfigFile;
  QVector<QPair<QString, QString>> FParameters;
  QStringList FSystemNames;
  QStringList FDesignPaths;
  QVector<QPair<QString, QString>> FInitDataMappings;
  QString FProductCode;
  QString FProductName;
  QString FInstallName;
  QString FReleasePath;
  QString FRuntimePath;
  QString FApplicationPath;
  QString FInstallPath;
  QString FProductDatabase;
  QString FArchiverPath;
  bool FArchiverSet = false;
  // The demonstration sources of "demos": the file name without ".mdb" in
  // Demo/ and the mappings of the tables of the configuration's systems.
  struct TDemoSource {
    QString DbName;
    QVector<QPair<QString, QString>> Mappings;
  };
  QVector<TDemoSource> FDemos;
  QVector<TVelSystemConfig> FSystems;
  QStringList FTables;
  TVelParameters FGlobalParam;
  int FErrorCount = 0;
  std::unique_ptr<TVelTableCreater> FTableCreater;
};
