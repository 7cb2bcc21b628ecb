#pragma once
// Linking an existing suite database file ("引入"): the file must belong to
// this product and not be listed yet; it is copied into the program's
// DataBase folder and, when its database version is older than the
// program's, a new database is made from the template and the old data is
// moved into it by the upgrade script Migrate/<old>-<new>.txt.
//
// The upgrade script is XML: the element "migrates" holds one child per
// table (attributes "table" and "locate", the text a SELECT on the old
// database), the element "updates" one child per statement run on the new
// database.
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"

#include <QString>
#include <functional>
#include <memory>

struct TVelAccBookInfo {
  QString Code;
  QString Name;
  QString Version;
  QString DBVersion;
};

using TVelAccBookLinkProgress = std::function<void(const QString& CurrentHint, const QString& TotalHint,
                                                   int CurrentPosition, int CurrentMax, int TotalPosition, int TotalMax)>;
using TVelUpgradeMessage = std::function<void(const QString& Msg)>;

// A table or column name that may be put into SQL as it stands: letters
// (any script), digits and "_", not starting with a digit.
bool VelIsPlainTableName(const QString& Name);

// The database file of a suite from its connection string and kind: the
// "Data Source" item ("Initial Catalog" for a server kind, when present),
// with the first "[serverpath]" and "[productcode]" filled in. Callers
// compare it ignoring capitals.
QString VelAccBookDatabaseFile(const QString& ConnectionString, const QString& Kind, const QString& RunPath,
                               const QString& ProductCode);

class TVelMdbStaging;

class TVelAccBookLink {
public:
  TVelAccBookLink();
  ~TVelAccBookLink();

  QVariant GlobalParamstr() const { return FParams.Str(); }
  void SetGlobalParamstr(const QVariant& Value);
  const QString& AccBookName() const { return FAccBookName; }
  // The linked (and perhaps upgraded) database once Link succeeded.
  const QString& NewDBFile() const { return FNewDBFile; }

  TVelAccBookLinkProgress OnProgress;
  TVelUpgradeMessage OnUpgradeMessage;

  // Every failure is shown in an information box and answers false.
  bool Link(const QString& AccBookFile);

  // Reads product code, name, version and database version of a suite file.
  static TVelAccBookInfo ReadAccBookInfo(const QString& FileName);
  // The suite name of a file: the file name after the product prefix (when
  // it holds it), up to the first ".".
  static QString SuiteNameOfFile(const QString& FileName, const QString& Prefix);

private:
  bool DoLink();
  // Undoes what a failed link did to the database folder: the copy it made
  // goes, a file it moved aside comes back.
  void UndoFiles();
  bool IsListed(const QString& FileName) const;
  bool CreateNewDatabase(bool upgrade);
  void Upgrade();
  void MigrateTable(TVelConnection& oldDb, TVelConnection& newDb, const QString& table, const QString& locate,
                    const QString& sql);
  void Progress(const QString& currentHint, const QString& totalHint);
  void Message(const QString& msg);
  QString RunPath() const;
  QString Param(const char* name) const;

  TVelParameters FParams;
  QString FPrefix;
  QString FOldDBFile;
  QString FNewDBFile;
  QString FAccBookName;
  QString FOldDBVersion;
  QString FCreatedFile;  // the copy this link made in DataBase/
  QString FMovedFrom;    // a file this link moved aside, and where to
  QString FMovedTo;
  int FCurrentPosition = 0;
  int FCurrentMax = 0;
  int FTotalPosition = 0;
  int FTotalMax = 0;
  // A legacy Access suite file is read through its staged SQLite copy.
  std::unique_ptr<TVelMdbStaging> FStaging;
};
