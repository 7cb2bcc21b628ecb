#pragma once
// The staged demo suite 试用帐套 for the benchmarks that go through the
// in-process business server: its files copied into a run folder, and a
// log-on that gives the session's global parameters.
#include "BenchSqliteRows.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "dorvane/VelDorvane.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <sqlite3.h>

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

// Keeps the first row of each table as the temporary table seed_<table>
// (the row VelBenchGenerate copies); with Empty, the table is emptied.
inline void VelBenchSeedTables(sqlite3* db, std::initializer_list<const char*> Tables, bool Empty = true) {
  for (const char* t : Tables) {
    const QString table = QString::fromLatin1(t);
    VelBenchExec(db, QStringLiteral("CREATE TEMP TABLE seed_%1 AS SELECT * FROM %1 ORDER BY rid LIMIT 1").arg(table));
    if (Empty) VelBenchExec(db, QStringLiteral("DELETE FROM %1").arg(table));
  }
}

// One bench program's copy of 试用帐套 in a temporary folder: the
// program's Qt application, the staged suite copied, its rows prepared by
// Fill through raw sqlite3 in one transaction, then the in-process
// business server installed on the copy.
struct TVelBenchDemoRun {
  QTemporaryDir Dir;
  QString SuiteFile;
  TVelBenchDemoRun(const char* Program, const QString& Stage, const std::function<void(sqlite3*)>& Fill) {
    static int argc = 1;
    static QByteArray name(Program);
    static char* argv[] = {name.data(), nullptr};
    static QCoreApplication app(argc, argv);
    const QString run = Dir.path() + QLatin1Char('/');
    SuiteFile = VelBenchCopyStagedSuites(Stage, run);
    sqlite3* db = nullptr;
    sqlite3_open(SuiteFile.toUtf8().constData(), &db);
    VelBenchExec(db, QStringLiteral("BEGIN"));
    Fill(db);
    VelBenchExec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    VelDorvane::InstallLocal(run);
  }
};
