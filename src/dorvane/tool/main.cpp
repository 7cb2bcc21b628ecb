// velmor-suitegen <stage folder> <seed folder> <product code> <demo suite name>
// velmor-suitegen --create <connection string> <seed file>...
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
// demo.json, with an identity of its own.
#include "core/VelError.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == QLatin1String("--create")) {
    try {
      TVelOpenOptions options;
      options.CreateFile = true;
      TVelConnectionPtr c = TVelConnection::Open(args[2], options);
      VelSuiteBuilder::CreateSuite(*c, args.mid(3), true);
    } catch (const EVelError& e) {
      std::fprintf(stderr, "velmor-suitegen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (args.size() != 5) {
    std::fprintf(stderr,
                 "usage: velmor-suitegen <stage folder> <seed folder> <product code> <demo suite name>\n"
                 "       velmor-suitegen --create <connection string> <seed file>...\n");
    return 2;
  }
  const QDir stage(args[1]);
  const QDir seeds(args[2]);
  const QString product = args[3];
  const QString demo = args[4];
  try {
    const QString templateSeed = seeds.filePath(QStringLiteral("template.json"));
    stage.mkpath(QStringLiteral("."));
    VelSuiteBuilder::CreateSqliteFile(stage.filePath(product + QStringLiteral(".mdb")), {templateSeed}, false);

    const QString folder = QStringLiteral("Account/") + demo;
    stage.mkpath(folder);
    VelSuiteBuilder::CreateSqliteFile(stage.filePath(folder + QLatin1Char('/') + product + QLatin1Char('_') + demo + QStringLiteral(".mdb")),
                                      {templateSeed, seeds.filePath(QStringLiteral("demo.json"))}, true);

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
