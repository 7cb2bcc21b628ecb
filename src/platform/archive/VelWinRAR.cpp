/*
 * Turns the folder and the self-unzip options into one command line for makeself or tar, runs it
 * and checks the outcome. The constructor looks makeself up; Zip then checks the input, derives
 * the start-up steps, fills the arguments, runs the program and deletes the source last. What it
 * ran stays in the fields, so it can still be read after a failed run.
 */
#include "platform/archive/VelWinRAR.h"

#include "base/VelError.h"
#include "base/VelProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace VelWinRARImpl {

// The archive's start-up command is stored in it and run by its shell:
// only plain file names go there.
bool IsPlainFileName(const QString& s) {
  static const QString allowed = QStringLiteral("._-");
  if (s.isEmpty() || s.startsWith(QLatin1Char('-'))) return false;
  // The limit to codes below 128 narrows Qt's Unicode letters to ASCII: "setup_1.sh" passes,
  // "安装.sh" and "a b.sh" do not.
  for (const QChar c : s)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && !allowed.contains(c)) return false;
  return true;
}

}  // namespace VelWinRARImpl

TVelWinRAR::TVelWinRAR() : FSelfUnZipOptions(std::make_unique<TVelWinRARSelfUnZipOptions>()) {
  FWinRARPath = QStandardPaths::findExecutable(QStringLiteral("makeself"));
  if (FWinRARPath.isEmpty()) FWinRARPath = QStandardPaths::findExecutable(QStringLiteral("makeself.sh"));
  FTempPath = GetTempDirectory();
}

TVelWinRAR::~TVelWinRAR() = default;

void TVelWinRAR::Zip(const QString& APath, const QString& ZipFileName) {
  // QFileInfo gives an empty file name for a path ending in a slash, and that name becomes the
  // archive's root: "/srv/app/" must become "/srv/app" to yield "app".
  QString s = APath;
  while (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')))) s.chop(1);
  FArguments.clear();
  FComments.clear();
  const TVelWinRARSelfUnZipOptions& o = *FSelfUnZipOptions;
  // Only the self-extracting package needs makeself; a plain archive goes through tar.
  if (o.Enabled && (FWinRARPath.isEmpty() || !QFileInfo(FWinRARPath).isExecutable()))
    throw EVelError(QStringLiteral("未发现makeself安装位置，无法进行压缩处理。"));
  if (!QFileInfo(s).isDir()) throw EVelError(QStringLiteral("找不到要压缩的目录 %1。").arg(s));
  FRootPathInZip = QFileInfo(s).fileName();

  // What to run after unpacking: the programs that exist in the folder.
  QStringList steps;
  // The options are tested as full paths but run by bare name: "/srv/app/pre.sh" gives "./pre.sh",
  // so the program must lie at the top of the packed folder.
  const QString before = QFileInfo(o.ExecuteBefore).fileName();
  const QString after = QFileInfo(o.ExecuteAfter).fileName();
  if (!o.ExecuteBefore.isEmpty() && QFileInfo(o.ExecuteBefore).isFile()) {
    FComments << QStringLiteral("Presetup=") + FRootPathInZip + QLatin1Char('/') + before;
    steps << QStringLiteral("./") + before;
  }
  if (!o.ExecuteAfter.isEmpty() && QFileInfo(o.ExecuteAfter).isFile()) {
    FComments << QStringLiteral("Setup=") + FRootPathInZip + QLatin1Char('/') + after;
    steps << QStringLiteral("./") + after;
  }
  if (o.UnZipToTempPath) FComments << QStringLiteral("TempMode");

  const QString target = QFileInfo(ZipFileName).absoluteFilePath();
  if (o.Enabled) {
    FProgram = FWinRARPath;
    // The package carries its own checksum: "<package> --check" verifies it.
    FArguments << QStringLiteral("--quiet") << QStringLiteral("--nox11") << QStringLiteral("--sha256");
    if (!o.UnZipToTempPath) FArguments << QStringLiteral("--notemp");
    // makeself reads these by position: folder, package file, label, then the start-up command
    // appended below.
    FArguments << s << target << FRootPathInZip;
    for (const QString& step : steps)
      if (!VelWinRARImpl::IsPlainFileName(step.mid(2)))
        throw EVelError(QStringLiteral("安装程序的文件名“%1”只能由字母、数字、“.”、“_”和“-”组成。").arg(step.mid(2)));
    // "true" is a start-up command that does nothing. Two steps become sh -c './pre.sh &&
    // ./setup.sh', where the second runs only if the first succeeds; the quotes belong to the
    // argument because the package's shell parses it again.
    if (steps.isEmpty())
      FArguments << QStringLiteral("true");
    else if (steps.size() == 1)
      FArguments << steps.first();
    else
      FArguments << QStringLiteral("sh") << QStringLiteral("-c") << QLatin1Char('\'') + steps.join(QStringLiteral(" && ")) + QLatin1Char('\'');
  } else {
    // A plain archive keeps the folder's own name at its root.
    FProgram = QStringLiteral("tar");
    // "--" ends the options, so a folder name starting with "-" is still taken as a name.
    FArguments << QStringLiteral("-czf") << target << QStringLiteral("-C") << QFileInfo(s).absolutePath() << QStringLiteral("--")
               << FRootPathInZip;
  }
  const int code = RunAndWait(FProgram, FArguments);
  if (code != 0 || !QFileInfo(target).isFile())
    throw EVelError(QStringLiteral("压缩处理失败（%1 的退出代码为 %2），源文件没有删除。").arg(QFileInfo(FProgram).fileName()).arg(code));
  // Reached only once the archive exists. If removal fails, Zip raises although the archive is
  // complete.
  if (FDeleteSourceFileAfterZip && !QDir(s).removeRecursively())
    throw EVelError(QStringLiteral("压缩已完成，但无法删除目录 %1。").arg(s));
}
