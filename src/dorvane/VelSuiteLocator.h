#pragma once
// Which account suite (and so which database) a call is for.
//
// The in-process business server of the desktop client serves the local
// suites of its program folder: "Account/<folder>/config.ini" ([Info] Name,
// ServerName, ConnectionString, DatabaseKind, Shared); the call's global
// parameter "帐套信息.帐套名称" picks one whose ServerName is empty. The
// business server inside velmor-server serves exactly one suite, given by
// the server's own configuration: whatever a client sends, its calls go to
// that suite. A connection string never comes from the caller.
#include "platform/ado/VelConnection.h"

#include <QString>
#include <QVector>
#include <memory>

class TVelParameters;

struct TVelSuiteInfo {
  QString Name;
  QString ServerName;        // empty for a local suite
  QString DatabaseKind;      // "Access" (SQLite file) or "SqlServer" (PostgreSQL)
  QString ConnectionString;  // as configured, placeholders and all
  QString Folder;            // the suite's folder (local suites)
  bool Shared = false;
  TVelOpenOptions OpenOptions;  // a PostgreSQL password from the server's own settings
};

namespace VelSuiteLocator {
// The product code of this installation: it names the template suite file
// (<program folder>/<code>.mdb) and fills "[productcode]" when a call
// names none. Known before anybody has logged on.
QString InstalledProductCode();
}  // namespace VelSuiteLocator

class IVelSuiteLocator {
public:
  virtual ~IVelSuiteLocator() = default;
  // The suite the call's global parameters name; raises EVelError with the
  // user's message when there is none.
  virtual TVelSuiteInfo Resolve(const TVelParameters& global) const = 0;
  // The suites this business server offers.
  virtual QVector<TVelSuiteInfo> List() const = 0;
  // The program folder of the business server ("运行信息.服务目录"), with a
  // trailing "/".
  virtual QString ServerFolder() const = 0;
  // The product code used for "[productcode]" when the call names none.
  virtual QString DefaultProductCode() const = 0;
};

using TVelSuiteLocatorPtr = std::shared_ptr<IVelSuiteLocator>;

// Local suites below <programFolder>/Account. The list read from the
// folder is kept and checked against the stamps (one stat each) of the
// folder and of every suite folder's config.ini at each call: a suite
// added, removed, renamed or changed on disk is seen by the next call.
// Safe to use from several threads at once.
class TVelLocalSuiteLocator : public IVelSuiteLocator {
public:
  explicit TVelLocalSuiteLocator(QString programFolder, QString productCode = VelSuiteLocator::InstalledProductCode());
  ~TVelLocalSuiteLocator() override;
  TVelSuiteInfo Resolve(const TVelParameters& global) const override;
  QVector<TVelSuiteInfo> List() const override;
  QString ServerFolder() const override { return FFolder; }
  QString DefaultProductCode() const override { return FProductCode; }
  // How long the folder and the files must have been still before a list
  // read from them serves later calls (3 s: file systems keep times in
  // ticks of up to 2 s). Tests on a local disk shorten it.
  void SetSettleTime(int milliseconds);

private:
  struct TSnapshot;
  struct TCache;
  std::shared_ptr<const TSnapshot> Read() const;

  QString FFolder;
  QString FProductCode;
  std::unique_ptr<TCache> FCache;
};

// The one suite a velmor-server serves.
class TVelFixedSuiteLocator : public IVelSuiteLocator {
public:
  TVelFixedSuiteLocator(TVelSuiteInfo suite, QString programFolder, QString productCode = VelSuiteLocator::InstalledProductCode());
  TVelSuiteInfo Resolve(const TVelParameters& global) const override;
  QVector<TVelSuiteInfo> List() const override { return {FSuite}; }
  QString ServerFolder() const override { return FFolder; }
  QString DefaultProductCode() const override { return FProductCode; }

private:
  TVelSuiteInfo FSuite;
  QString FFolder;
  QString FProductCode;
};

namespace VelSuiteLocator {
// Reads one suite folder's config.ini; false when the folder has none.
bool ReadSuiteFolder(const QString& folder, TVelSuiteInfo& suite);
// The connection string with "[serverpath]", "[productcode]" and
// "[password]" filled in and a file path in the system's "\" form made a
// path of this system. Raises EVelError on a product code that is no plain
// name.
QString ExpandConnectionString(const QString& connectionString, const QString& serverFolder,
                               const QString& productCode);
// The connection string without any password item (for lists shown to
// clients).
QString StripCredentials(const QString& connectionString);
}  // namespace VelSuiteLocator
