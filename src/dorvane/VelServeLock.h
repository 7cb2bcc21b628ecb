#pragma once
// Who is using an account suite's folder. A velmor-server holds a shared
// lock on the folder's "velmor-server.lock" for as long as it serves the
// suite (the system releases it when the process ends, however it ends);
// clearing the suite takes the same lock exclusively, so it is refused
// while any server serves the suite, and no server starts on it meanwhile.
// The same lock on another file guards the staged backups of a server
// folder (VelBackupStaging::TVelStagingFolder).
#include <QString>

class TVelServeLock {
public:
  enum TMode { lmServe, lmClear };
  TVelServeLock(const QString& SuiteFolder, TMode Mode);
  // The lock on the named lock file itself.
  TVelServeLock(TMode Mode, const QString& LockFileName);
  ~TVelServeLock();
  TVelServeLock(const TVelServeLock&) = delete;
  TVelServeLock& operator=(const TVelServeLock&) = delete;

  bool Acquired() const { return FFd >= 0; }
  // Not acquired because another holder's lock is in the way (rather than
  // a folder where no lock file can be made).
  bool Busy() const { return FBusy; }

  static QString LockFile(const QString& SuiteFolder);

private:
  int FFd = -1;
  bool FBusy = false;
};
