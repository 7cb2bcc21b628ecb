#pragma once
// The staged demo suite 试用帐套 for the benchmarks that go through the
// in-process business server: its files copied into a run folder, and a
// log-on that gives the session's global parameters.
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Copies the staged Account folder into RunFolder (ending with "/"); the
// suite file copied (qFatal when there is none).
inline QString VelBenchCopyStagedSuites(const QString& Stage, const QString& RunFolder) {
  QString suiteFile;
  const QString from = Stage + QStringLiteral("/Account");
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString to = RunFolder + QStringLiteral("Account/") + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(to).path());
    QFile::copy(file, to);
    if (to.endsWith(QLatin1String(".mdb"))) suiteFile = to;
  }
  if (suiteFile.isEmpty()) qFatal("no staged demo suite in %s", qPrintable(Stage));
  return suiteFile;
}

// Logs a user on to 试用帐套 (qFatal when refused).
inline QVariant VelBenchLogOn(const QString& Code, const QString& Password) {
  TVelParameters g, session;
  g.SetValue(QStringLiteral("帐套信息.帐套名称"), QStringLiteral("试用帐套"));
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  session.SetValue(QStringLiteral("UserCode"), Code);
  session.SetValue(QStringLiteral("Password"), Password);
  Tcio_sys_system proxy{QString()};
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.Login(g.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1)
    qFatal("log-on failed: %s", qPrintable(rststr));
  g.AddParamstr(rstrs);
  return g.Str();
}

// The global parameters of a function of 试用帐套 for a logged-on user:
// system, function, data name and table.
inline QVariant VelBenchFunctionGlobal(const QString& Code, const QString& Password, const QString& System, const QString& Function,
                                       const QString& DataName, const QString& Table) {
  TVelParameters g(VelBenchLogOn(Code, Password));
  g.SetValue(QStringLiteral("功能信息.所属系统"), System);
  g.SetValue(QStringLiteral("功能信息.功能名称"), Function);
  g.SetValue(QStringLiteral("数据信息.数据名称"), DataName);
  g.SetValue(QStringLiteral("数据信息.表名"), Table);
  return g.Str();
}
