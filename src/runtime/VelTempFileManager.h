#pragma once
// Temporary files of the session: names handed out below a private folder
// of this user (0700), deleted again when the manager goes.
#include <QString>
#include <QStringList>

class TVelTempFileManager {
public:
  // TempPath empty: the user's private folder below the system temporary folder.
  explicit TVelTempFileManager(const QString& TempPath = QString());
  ~TVelTempFileManager();

  // The full name of ShortFileName in the folder (created when missing). An
  // existing file of that name is deleted; the name is recorded once.
  // Raises EVelError for a name with a path separator or "..".
  QString GetTempFileName(const QString& ShortFileName);
  const QString& TempPath() const { return FTempPath; }
  const QStringList& FileNames() const { return FTempFileNames; }

private:
  QString FTempPath;
  QStringList FTempFileNames;
};
