/*
 * Tries a non-blocking flock on the lock file, creating it if needed, and reports the outcome
 * through FFd and FBusy instead of raising.
 */
#include "dorvane/VelServeLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString TVelServeLock::LockFile(const QString& SuiteFolder) {
  QString folder = SuiteFolder;
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder + QStringLiteral("/velmor-server.lock");
}

TVelServeLock::TVelServeLock(const QString& SuiteFolder, TMode Mode) : TVelServeLock(Mode, LockFile(SuiteFolder)) {}

TVelServeLock::TVelServeLock(TMode Mode, const QString& LockFileName) {
  const QByteArray path = QFile::encodeName(LockFileName);
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, (Mode == lmServe ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    // errno is read before close can overwrite it; a failed open or any other flock error leaves
    // FBusy false.
    FBusy = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  FFd = fd;
}

TVelServeLock::~TVelServeLock() {
  if (FFd >= 0) ::close(FFd);  // releases the lock
}
