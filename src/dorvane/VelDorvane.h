#pragma once
// Dorvane, the business server: every remote method of every business
// object, on the account suite's database.
//
// A call names the object ("sys_system", with or without "Tcio_") and the
// method, both ignoring capitals. The dispatcher finds the suite, takes the
// calling thread's connection to it, checks the log-on session (all but a
// few public methods need one), runs the method inside one transaction
// (rolled back on any error) and answers rstno, rststr, rstrs and the
// result. Nothing is thrown across Invoke.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/VelSuiteLocator.h"
#include "platform/com/VelBusinessServer.h"
#include "platform/com/VelUserNotices.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <memory>
#include <optional>

namespace VelBackupStaging {
class TVelStagingFolder;
}

class TVelDorvane : public IVelBusinessServer {
public:
  explicit TVelDorvane(TVelSuiteLocatorPtr locator, TVelDorvaneOptions options = {});
  ~TVelDorvane() override;

  TVelCallResult Invoke(const QString& objectName, const QString& methodName, const QVariant& globalParamstr,
                        const QVariant& recordParamstr, const QVariant& sessionParamstr) override;

  const IVelSuiteLocator& Locator() const { return *FLocator; }
  // The suite the global parameters name, its connection string with the
  // placeholders filled in (raises EVelError when there is none).
  TVelSuiteInfo ExpandedSuite(const TVelParameters& global) const;
  // The connection string of a resolved suite with the placeholders
  // filled in for the global parameters.
  QString ExpandedConnection(const TVelSuiteInfo& suite, const TVelParameters& global) const;
  const TVelDorvaneOptions& Options() const { return FOptions; }

  // The methods of an object (lower-case object name without "tcio_").
  const QHash<QString, TVelMethodDef>* FindObject(const QString& objectName) const;

  // Calls that need a log-on session run on behalf of this user instead
  // (the method's own level check still applies). Only for a program of the
  // system that holds the suite's database itself and files material into
  // it: such a server never answers callers from outside.
  void ActAs(const TVelSessionUser& user) { FActingUser = user; }

private:
  void CheckSuiteSchema(TVelConnection& db);
  // Reads the suite's change stamp (one small row a call); when it moved
  // since the connection last saw it, another call (of this server or of
  // another server on the same suite) changed tables: the connection
  // forgets what it learnt of them and the suite's version is checked
  // again, so a server never runs on a suite a newer one has upgraded.
  void FollowChangeStamp(TVelConnection& db);
  // One run of a known method in one transaction (read-only: without the
  // write lock; raises EVelWriteLockNeeded when it would write; raises
  // EVelStalePlan, when it may run again, for statements prepared before
  // their tables changed).
  TVelCallResult Run(const TVelMethodDef& method, bool readOnly, bool mayRunAgain, const QVariant& globalParamstr,
                     const QVariant& recordParamstr, const QVariant& sessionParamstr);
  void RegisterObject(const QString& name, const QVector<TVelMethodDef>& methods);

  TVelSuiteLocatorPtr FLocator;
  TVelDorvaneOptions FOptions;
  QHash<QString, QHash<QString, TVelMethodDef>> FObjects;
  QMutex FCheckedMutex;
  QSet<QString> FCheckedSuites;
  std::optional<TVelSessionUser> FActingUser;
  // Held while the server lives; its start removed the folder's leftovers.
  std::unique_ptr<VelBackupStaging::TVelStagingFolder> FStaging;
};

namespace VelDorvane {
// Installs the in-process business server for the local suites of a
// program folder (the desktop client).
void InstallLocal(const QString& programFolder, const TVelDorvaneOptions& options = {});
// Installs the in-process business server for the one suite a server
// serves (velmor-server).
void InstallServing(const TVelSuiteInfo& suite, const QString& programFolder, const TVelDorvaneOptions& options = {});
// Installs a business server with its own locator (tests).
void Install(TVelSuiteLocatorPtr locator, const TVelDorvaneOptions& options = {});
// Installs the in-process business server for one suite that a tool of
// the system is building (velmor-suitegen): every call runs as the given
// user without a log-on, so the tool goes through the same methods as a
// client does (uploading a script, for one) and stores the same rows.
// The suite the business server installed in this process serves for the
// global parameters, as ExpandedSuite gives it: the database a window that
// works on the suite itself opens. Nothing when none is installed.
std::optional<TVelSuiteInfo> InstalledSuite(const TVelParameters& global);
void InstallActingAs(const TVelSuiteInfo& suite, const QString& programFolder, const TVelSessionUser& user);
// The notices of committed calls (VelQueueUserNotice), on the thread of
// the call; the id takes the subscription back.
int SubscribeNotices(TVelNoticeSubscriber subscriber);
void UnsubscribeNotices(int id);
}  // namespace VelDorvane
