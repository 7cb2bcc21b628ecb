/*
 * Builds a throwaway program folder from the staged files and puts the in-process business server
 * on it. The constructor copies the accounts and root databases first and installs the server
 * last, so a suite marked valid has both. Log-ons then fill the run information for a folder and
 * hand it to the test log-on, which needs no instance when the folder is given.
 */
#include "DemoSuite.h"
#include "VelTestFolders.h"

#include "VelTestDemoSuite.h"
#include "dorvane/VelDorvane.h"
#include "suites/VelStartup.h"

#include <QDir>
#include <QFile>

namespace {
void CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (fi.isDir())
      CopyTree(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
    else
      QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
  }
}
}  // namespace

TVelDemoSuite::TVelDemoSuite() {
  const QString stage = VelTestStageDir();
  // Without the staged demo suite nothing is copied and no server is installed; IsValid() stays
  // false.
  if (!FDir.isValid() || !QFile::exists(stage + QStringLiteral("/Account/试用帐套/config.ini"))) return;
  CopyTree(stage + QStringLiteral("/Account"), Run() + QStringLiteral("Account"));
  for (const QFileInfo& fi : QDir(stage).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files))
    QFile::copy(fi.absoluteFilePath(), Run() + fi.fileName());
  VelDorvane::InstallLocal(Run());
  FValid = true;
}

void TVelDemoSuite::AddProgramPages(const QString& Run) {
  const QString stage = VelTestStageDir();
  for (const QString& folder : {QStringLiteral("Help"), QStringLiteral("Pattern")})
    CopyTree(stage + QLatin1Char('/') + folder, Run + folder);
}

// The body runs before FDir is destroyed, so the factory is cleared while the folder still exists.
TVelDemoSuite::~TVelDemoSuite() { VelBusinessServer::SetLocalFactory({}); }

// A name can be added once per folder: QFile::copy refuses to overwrite, so a second call returns
// false.
bool TVelDemoSuite::AddSuiteFromTemplate(const QString& Name) {
  const QString folder = Run() + QStringLiteral("Account/") + Name;
  if (!FValid || !QDir().mkpath(folder) ||
      !QFile::copy(Run() + QStringLiteral("Velmor.mdb"), folder + QStringLiteral("/Velmor_%1.mdb").arg(Name)))
    return false;
  QFile ini(folder + QStringLiteral("/config.ini"));
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write(QStringLiteral("[Info]\nName=%1\nServerName=\nConnectionString=\"Provider=Microsoft.Jet.OLEDB.4.0;"
                           "Data Source=[serverpath]Account/%1/[productcode]_%1.mdb\"\nDatabaseKind=Access\n")
                .arg(Name)
                .toUtf8());
  ini.close();
  VelDorvane::InstallLocal(Run());
  return true;
}

QVariant TVelDemoSuite::LogOn(const QString& UserCode, const QString& Password, const QString& Suite) const {
  return LogOnAt(Run(), Suite, UserCode, Password);
}

QVariant TVelDemoSuite::LogOnAt(const QString& Run, const QString& Suite, const QString& UserCode, const QString& Password) {
  TVelParameters g;
  VelFillRunInformation(g, Run, false);
  return VelTestLogOn(g.Str(), Suite, UserCode, Password);
}
