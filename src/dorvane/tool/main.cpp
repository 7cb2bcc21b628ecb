// velmor-suitegen <stage folder> <seed folder> <product code> <demo suite name> [<script folder> [<demo folder>]]
// velmor-suitegen --create <connection string> <seed file>... [--scripts <script folder>]... [--reports <report folder>]...
// (a report folder's sub-folder 客户定制 holds customer reports, stored at level 4)
//
// The second form creates a suite on an empty database named by a
// connection string of the system's form (a PostgreSQL database for a
// server suite, say: "Provider=SQLOLEDB.1;Data Source=host,5432;Initial
// Catalog=db;User ID=user"; the password comes from PGPASSWORD or
// ~/.pgpass), with the given seeds and an identity of its own.
//
// Writes into the stage folder:
//   <product code>.mdb                             the template account suite
//   Account/<demo>/<product code>_<demo>.mdb       the demo account suite
//   Account/<demo>/config.ini                      its entry in the suite list
// The template holds template.json; the demo suite template.json and
// demo.json, with an identity of its own, and the demo company of the demo
// folder: its seed company.json (designs, dictionaries, numbering, grants
// and the rows of the business tables, each table made from its data
// design first) and the function scripts of its folder Script. The
// template never gets the demo company.
//
// Every suite written also holds the function design scripts of the script
// folders (files named "功能设计-…", in name order): each is uploaded through
// the business server's UploadFunction exactly as a designer's upload does,
// by the user "系统" (level 开发) without a log-on, so the stored script and
// catalogue fields are those of a real upload and the functions work in a
// new suite without anyone uploading them first. The demo suite also gets
// the report definitions of the demo folder's Report (files named
// "报表设计-<系统>-<功能>-<报表>.fr3"), stored through SaveReport after the
// scripts, so the functions they belong to exist; those of Report/客户定制
// are stored as a customer's reports (level 4), as a customisation file's
// are, and win over the standard report of the same name.
#include "base/VelError.h"
#include "definitions/VelScript.h"
#include "devtools/VelCustomization.h"
#include "definitions/VelScriptUtils.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_function.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <cstdio>

namespace {

// The function design scripts of a folder, in name order. A file of
// another script kind is refused: the tool files only function scripts,
// and a suite silently missing a shipped definition is worse than a
// failed build.
QStringList FunctionScripts(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QDir dir(folder);
  if (!dir.exists()) throw EVelError(QStringLiteral("脚本目录 %1 不存在。").arg(folder));
  QStringList out;
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
    const QString name = fi.fileName();
    const int dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0) continue;
    const QString kind = name.left(dash);
    if (kind.compare(ScriptKindToName(skFunction), Qt::CaseInsensitive) == 0) {
      out << fi.absoluteFilePath();
      continue;
    }
    for (int k = 0; k < VelScriptKindCount; ++k)
      if (kind.compare(ScriptKindToName(TVelScriptKind(k)), Qt::CaseInsensitive) == 0)
        throw EVelError(QStringLiteral("无法装入脚本 %1：只能装入功能设计脚本。").arg(fi.absoluteFilePath()));
  }
  return out;
}

// The report definitions of a folder, in name order: files
// "报表设计-<系统>-<功能>-<报表>.fr3".
QStringList ReportFiles(const QString& folder) {
  if (folder.isEmpty() || !QDir(folder).exists()) return {};
  QStringList out;
  for (const QFileInfo& fi : QDir(folder).entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
    out << fi.absoluteFilePath();
  return out;
}

// The report definitions of a folder and, in its sub-folder 客户定制,
// the customer's ones.
void AddReportFolder(const QString& folder, QStringList& reports, QStringList& customerReports) {
  reports += ReportFiles(folder);
  customerReports += ReportFiles(QDir(folder).filePath(QStringLiteral("客户定制")));
}

// Stores one definition: the function is the name's parts between the
// kind and the report name.
void SaveReportFile(const TVelParameters& global, const QString& file) {
  const QStringList parts = QFileInfo(file).completeBaseName().split(QLatin1Char('-'));
  if (parts.size() < 4) throw EVelError(QStringLiteral("报表文件名 %1 应为“报表设计-系统-功能-报表.fr3”。").arg(file));
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取 %1。").arg(file));
  TVelParameters g;
  g.AddParamstr(global.Str());
  g.SetValue(QStringLiteral("功能信息.功能名称"), parts.mid(1, parts.size() - 2).join(QLatin1Char('-')).trimmed());
  TVelParameters session;
  session.SetValue(QStringLiteral("ReportName"), parts.last().trimmed());
  session.SetValue(QStringLiteral("Content"), f.readAll());
  Tcio_sys_function proxy{QString()};
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.SaveReport(g.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 0)
    throw EVelError(QStringLiteral("%1：%2").arg(file, rststr));
}

// Stores one definition as a customer's (level 4, beside the standard one
// of the same name), as a customisation file's report is loaded.
void SaveCustomerReportFile(const TVelParameters& global, const QString& file) {
  TVelParameters session;
  VelReportFileSession(file, 4, session);
  Tcio_sys_design proxy{QString()};
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.LoadData(global.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1)
    throw EVelError(QStringLiteral("%1：%2").arg(file, rststr));
}

// Uploads the scripts (then the report definitions) into the suite through
// the in-process business server, acting as the system's own user.
void UploadScripts(const TVelSuiteInfo& suite, const QString& programFolder, const QStringList& scripts,
                   const QStringList& reports = {}, const QStringList& customerReports = {}) {
  if (scripts.isEmpty() && reports.isEmpty() && customerReports.isEmpty()) return;
  TVelSessionUser user;
  user.UserCode = QStringLiteral("velmor-suitegen");
  user.UserName = QStringLiteral("系统");
  user.Level = ulDeveloper;
  VelDorvane::InstallActingAs(suite, programFolder, user);
  try {
    TVelParameters global;
    global.SetValue(QStringLiteral("帐套信息.帐套名称"), suite.Name);
    global.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    global.SetValue(QStringLiteral("运行信息.运行机器"), QStringLiteral("velmor-suitegen"));
    TVelScriptManager manager;
    manager.SetGlobalParamstr(global.Str());
    manager.SetSkipUnknownActions(true);
    for (const QString& file : scripts) {
      try {
        manager.UploadFile(file);
      } catch (const EVelError& e) {
        throw EVelError(QStringLiteral("%1：%2").arg(file, e.Message()));
      }
    }
    for (const QString& file : reports) SaveReportFile(global, file);
    for (const QString& file : customerReports) SaveCustomerReportFile(global, file);
  } catch (...) {
    VelBusinessServer::SetLocalFactory({});
    throw;
  }
  VelBusinessServer::SetLocalFactory({});
}

// A SQLite suite file with its seeds and scripts.
void WriteSqliteSuite(const QString& fileName, const QString& suiteName, const QStringList& seeds, bool newIdentity,
                      const QString& programFolder, const QStringList& scripts, const QStringList& reports = {},
                      const QStringList& customerReports = {}) {
  VelSuiteBuilder::CreateSqliteFile(fileName, seeds, newIdentity, [&](const QString& connectionString) {
    TVelSuiteInfo suite;
    suite.Name = suiteName;
    suite.DatabaseKind = QStringLiteral("Access");
    suite.ConnectionString = connectionString;
    UploadScripts(suite, programFolder, scripts, reports, customerReports);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == QLatin1String("--create")) {
    try {
      QStringList seeds = args.mid(3);
      QStringList scripts, reports, customerReports;
      for (int at = seeds.indexOf(QStringLiteral("--reports")); at >= 0; at = seeds.indexOf(QStringLiteral("--reports"))) {
        if (at + 1 >= seeds.size()) throw EVelError(QStringLiteral("--reports 后面缺少报表目录。"));
        AddReportFolder(seeds[at + 1], reports, customerReports);
        seeds.remove(at, 2);
      }
      for (int at = seeds.indexOf(QStringLiteral("--scripts")); at >= 0; at = seeds.indexOf(QStringLiteral("--scripts"))) {
        if (at + 1 >= seeds.size()) throw EVelError(QStringLiteral("--scripts 后面缺少脚本目录。"));
        scripts += FunctionScripts(seeds[at + 1]);
        seeds.remove(at, 2);
      }
      TVelOpenOptions options;
      options.CreateFile = true;
      TVelConnectionPtr c = TVelConnection::Open(args[2], options);
      VelSuiteBuilder::CreateSuite(*c, seeds, true);
      TVelSuiteInfo suite;
      suite.Name = QStringLiteral("新帐套");
      suite.DatabaseKind = c->Engine() == TVelDbEngine::dePostgreSQL ? QStringLiteral("SqlServer") : QStringLiteral("Access");
      suite.ConnectionString = args[2];
      UploadScripts(suite, QDir::currentPath(), scripts, reports, customerReports);
      VelCloseThreadConnections();
    } catch (const EVelError& e) {
      std::fprintf(stderr, "velmor-suitegen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (args.size() < 5 || args.size() > 7) {
    std::fprintf(stderr,
                 "usage: velmor-suitegen <stage folder> <seed folder> <product code> <demo suite name> [<script folder> [<demo folder>]]\n"
                 "       velmor-suitegen --create <connection string> <seed file>... [--scripts <script folder>]... "
                 "[--reports <report folder>]...\n");
    return 2;
  }
  const QDir stage(args[1]);
  const QDir seeds(args[2]);
  const QString product = args[3];
  const QString demo = args[4];
  try {
    const QStringList scripts = FunctionScripts(args.value(5));
    const QString demoFolder = args.value(6);
    QStringList demoSeeds{seeds.filePath(QStringLiteral("template.json")), seeds.filePath(QStringLiteral("demo.json"))};
    QStringList demoScripts = scripts, demoReports, customerReports;
    if (!demoFolder.isEmpty()) {
      const QDir company(demoFolder);
      demoSeeds << company.filePath(QStringLiteral("company.json"));
      demoScripts += FunctionScripts(company.filePath(QStringLiteral("Script")));
      AddReportFolder(company.filePath(QStringLiteral("Report")), demoReports, customerReports);
    }
    const QString templateSeed = seeds.filePath(QStringLiteral("template.json"));
    stage.mkpath(QStringLiteral("."));
    WriteSqliteSuite(stage.filePath(product + QStringLiteral(".mdb")), product, {templateSeed}, false, stage.absolutePath(), scripts);

    const QString folder = QStringLiteral("Account/") + demo;
    stage.mkpath(folder);
    WriteSqliteSuite(stage.filePath(folder + QLatin1Char('/') + product + QLatin1Char('_') + demo + QStringLiteral(".mdb")), demo,
                     demoSeeds, true, stage.absolutePath(), demoScripts, demoReports, customerReports);

    const QString ini = stage.filePath(folder + QStringLiteral("/config.ini"));
    QFile::remove(ini);
    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Info"));
    s.setValue(QStringLiteral("Name"), demo);
    s.setValue(QStringLiteral("ServerName"), QString());
    s.setValue(QStringLiteral("ConnectionString"),
               QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=[serverpath]Account/%1/[productcode]_%1.mdb;"
                              "Persist Security Info=False")
                   .arg(demo));
    s.setValue(QStringLiteral("DatabaseKind"), QStringLiteral("Access"));
    s.setValue(QStringLiteral("Shared"), 0);
    s.endGroup();
    s.sync();
    if (s.status() != QSettings::NoError) throw EVelError(QStringLiteral("无法写入 %1。").arg(ini));
  } catch (const EVelError& e) {
    std::fprintf(stderr, "velmor-suitegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
