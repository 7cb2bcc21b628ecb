#pragma once
// The account suites this machine knows: one folder per suite below
// "Account/" in the program folder, each with a config.ini ([Info] Name,
// ServerName, ConnectionString, DatabaseKind, Shared). New local suites are
// copies of the product's template database.
#include "core/VelParameters.h"

#include <QString>
#include <memory>
#include <vector>

class TVelAccountSuite {
public:
  bool Shared = false;
  QString ServerName;
  QString Name;
  QString ConnectionString;
  QString DatabaseKind = QStringLiteral("Access");
  QString Path;  // the suite folder, without a trailing separator
};

class TVelAccountSuiteManager {
public:
  // InstallPath is the program folder; the suites live in InstallPath/Account.
  explicit TVelAccountSuiteManager(const QString& InstallPath);
  ~TVelAccountSuiteManager();

  void Refresh();
  int Count() const { return int(FList.size()); }
  // The suite at a position; raises EVelListError outside the list.
  TVelAccountSuite& Item(int Index) const;
  bool Exists(const QString& Name, const QString& ServerName) const;

  QVariant GlobalParamstr() const { return FParams.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FParams.SetStr(Value); }

  QVariant GetAccountParamStr(int Index) const;
  // Empty when no suite has that name and server location.
  QVariant GetAccountParamStr(const QString& Name, const QString& ServerName) const;

  // A new local suite copied from the template; nullptr when the copy fails.
  // With a DataFile (a linked suite database) that file is moved into the
  // suite folder in place of the template copy.
  TVelAccountSuite* New(const QString& Name, const QString& DataFile = QString());
  // Registers a suite the caller filled (a suite found on a server); the
  // manager takes it over.
  TVelAccountSuite* Add(std::unique_ptr<TVelAccountSuite> AccountSuite);
  // Writes ConnectionString, DatabaseKind and Shared of a listed suite.
  void Update(const TVelAccountSuite& AccountSuite) const;
  // Removes config.ini (the data stays) and drops the suite from the list.
  bool Remove(int Index);
  // Empties a local file suite: the template is copied over its database
  // file, which must lie inside the Account folder, and the suite gets a
  // new identity. Raises EVelError with the reason when the suite is not
  // such a suite; false when the copy fails.
  bool Clear(int Index);
  // The suite's database file (local file suites), "[serverpath]" and
  // "[productcode]" filled in from the manager's parameters.
  QString DatabaseFile(const TVelAccountSuite& Suite) const;
  // Gives the suite database of that (resolved) connection string an
  // identity of its own (运行信息.帐套标识).
  static void GiveNewIdentity(const QString& ConnectionString);

  // "产品信息.产品代码" of the parameters, or the installation's when they
  // name none (before a log-on).
  QString ProductCode() const;
  const QString& InstallPath() const { return FInstallPath; }
  const QString& AccountPath() const { return FAccountPath; }

  // The folder name of a suite: the name, or name + "(" + location + ")"
  // for a suite on a server, every ":" turned into "_".
  static QString FolderName(const QString& Name, const QString& ServerName);
  // Refuses names that could leave the Account folder (separators, "..",
  // control characters, a leading ".") with a clear message.
  static void CheckName(const QString& What, const QString& Value);
  // The connection string of a suite with its placeholders "[serverpath]"
  // (the program folder) and "[productcode]" filled in.
  static QString ResolveConnectionString(const QString& ConnectionString, const QString& RunPath,
                                         const QString& ProductCode);

private:
  void CheckDuplicate(const QString& Name, const QString& ServerName, const QString& OwnPath) const;
  QString MakeSuiteFolder(const QString& Name, const QString& ServerName) const;
  static void WriteIni(const TVelAccountSuite& Suite, bool All);

  QString FInstallPath;
  QString FAccountPath;
  TVelParameters FParams;
  std::vector<std::unique_ptr<TVelAccountSuite>> FList;
};
