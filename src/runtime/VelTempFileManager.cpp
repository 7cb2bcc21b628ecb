/*
 * Hands out file names below one folder and remembers them, so that the destructor can remove what
 * was created under them.
 */
#include "runtime/VelTempFileManager.h"

#include "base/VelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

TVelTempFileManager::TVelTempFileManager(const QString& TempPath) {
  FTempPath = TempPath.isEmpty() ? QDir::tempPath() + QStringLiteral("/velmor-%1/").arg(::getuid()) : TempPath;
  // Names are joined to the folder by plain concatenation, so the path must end in a slash:
  // "/tmp/x" becomes "/tmp/x/".
  if (!FTempPath.endsWith(QLatin1Char('/'))) FTempPath += QLatin1Char('/');
}

TVelTempFileManager::~TVelTempFileManager() {
  for (const QString& name : FTempFileNames) {
    const QFileInfo fi(name);
    // The link test comes first because isFile and isDir follow links: a link to a folder must be
    // removed itself, not have its target emptied.
    if (fi.isSymLink() || fi.isFile())
      QFile::remove(name);
    else if (fi.isDir())
      QDir(name).removeRecursively();
  }
  FTempFileNames.clear();
}

QString TVelTempFileManager::GetTempFileName(const QString& ShortFileName) {
  if (ShortFileName.isEmpty() || ShortFileName.contains(QLatin1Char('/')) || ShortFileName.contains(QLatin1Char('\\')) ||
      ShortFileName.contains(QLatin1String("..")))
    throw EVelError(QStringLiteral("临时文件名“%1”无效。").arg(ShortFileName));
  if (!QFileInfo(FTempPath).isDir()) {
    QDir().mkpath(FTempPath);
    ::chmod(QFile::encodeName(FTempPath).constData(), 0700);
  }
  const QString full = FTempPath + ShortFileName;
  if (!FTempFileNames.contains(full)) FTempFileNames << full;
  const QFileInfo fi(full);
  if (fi.isSymLink() || fi.isFile())
    QFile::remove(full);
  else if (fi.isDir())
    QDir(full).removeRecursively();
  // No new file is created under the name; that is left to the caller.
  return full;
}
