#pragma once
// The install builder's reading of a package project: the twelve steps of
// a build, the choice of the package configuration file and its reading
// (parameters with date placeholders, systems and their design folders,
// initial-data mappings, the product's code, name and install name).
// Widget-free: the configuration choice reaches the window through a hook.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TVelConnection;

class TVelInstallBuilder {
public:
  // The choice among several configuration files (their names); false
  // when cancelled.
  using TOnChooseConfig = std::function<bool(const QStringList& FileNames, QString& Chosen)>;
  // The question about missing design folders; true to go on.
  using TOnMissingFolders = std::function<bool(const QStringList& Folders)>;
  // A line of the build log; Error for the failures.
  using TOnLog = std::function<void(const QString& Text, bool Error)>;

  // Both folders end with "/" once given (an empty text stays empty).
  TVelInstallBuilder(const QString& SrcPath, const QString& DestPath);

  // The names of the twelve steps, in order, appended.
  static void GetSteps(QStringList& Steps);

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

  // A parameter value with the date placeholders of the moment replaced
  // ("[YYYY]", "[MM]", "[DD]", "[hh]", "[mm]", "[ss]", exact case).
  static QString ReplaceDatePlaceholders(const QString& Value);

  TOnChooseConfig OnChooseConfig;
  TOnMissingFolders OnMissingFolders;
  TOnLog OnLog;
  bool LoadDesignFile = false;
  bool CreateDemo = false;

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

private:
  void Log(const QString& Text, bool Error = false) const;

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
};
