/*
 * Puts one entry at the head of libpq's password file and rewrites the other lines behind it. The
 * four matching fields are escaped and joined into a key, and old lines with exactly that key are
 * dropped. The result goes out through QSaveFile, which replaces the old file only on commit.
 */
#include "platform/ado/VelPgPassFile.h"

#include "base/VelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>

namespace VelPgPassFileImpl {

// Backslashes go first, or the one added before a colon would be doubled as well: `a:b\c` becomes
// `a\:b\\c`.
QString Escaped(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
  return text;
}

// The first four fields of a line as written (escapes kept), empty for a
// comment or a line with fewer fields.
QString Key(const QString& line) {
  if (line.startsWith(QLatin1Char('#'))) return QString();
  int fields = 0;
  for (int i = 0; i < line.size(); ++i) {
    // The character after a backslash is skipped, so an escaped colon ends no field.
    if (line[i] == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    if (line[i] == QLatin1Char(':') && ++fields == 4) return line.left(i);
  }
  return QString();
}

}  // namespace VelPgPassFileImpl

QString VelPgPassFileName() {
  const QString named = qEnvironmentVariable("PGPASSFILE");
  return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : named;
}

void VelSavePgPassword(const TVelConnectionInfo& Info, const QString& Password) {
  using namespace VelPgPassFileImpl;
  // An empty host is the local socket, which libpq matches as "localhost".
  const QString key = QStringList{Escaped(Info.Host.isEmpty() ? QStringLiteral("localhost") : Info.Host),
                                  Info.Port > 0 ? QString::number(Info.Port) : QStringLiteral("*"), Escaped(Info.Database),
                                  Escaped(Info.User)}
                          .join(QLatin1Char(':'));
  const QString fileName = VelPgPassFileName();
  QStringList lines{key + QLatin1Char(':') + Escaped(Password)};
  QFile old(fileName);
  if (old.exists()) {
    if (!old.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取密码文件 %1。").arg(fileName));
    for (const QString& line : QString::fromUtf8(old.readAll()).split(QLatin1Char('\n'))) {
      const QString l = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
      // A comment line has an empty key, which never equals the new one, so comments stay.
      if (!l.isEmpty() && Key(l) != key) lines << l;
    }
  }
  QSaveFile file(fileName);
  // The mode is narrowed before the password is written.
  if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 ||
      file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 || !file.commit())
    throw EVelError(QStringLiteral("无法写入密码文件 %1。").arg(fileName));
}
