/*
 * Creates and drops test databases by sending each statement over its own short connection to the
 * maintenance database. The constructor and Kept differ in who cleans up: the destructor drops a
 * database unless it is marked kept. Connection details are read from VELMOR_TEST_PG again at each
 * call, so the variable must stay unchanged while an object lives.
 */
#include "VelTestPg.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>
#include <libpq-fe.h>
#include <stdexcept>

namespace {
// Splits at spaces and then at the first '=', so "port=5433" gives port → 5433. Quotes are not
// interpreted.
QMap<QString, QString> ParseConninfo() {
  QMap<QString, QString> out;
  const QString text = QString::fromUtf8(qgetenv("VELMOR_TEST_PG"));
  for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const int eq = part.indexOf(QLatin1Char('='));
    if (eq > 0) out.insert(part.left(eq), part.mid(eq + 1));
  }
  return out;
}

// CREATE and DROP DATABASE cannot run inside a transaction block, so callers pass one statement
// per call.
void ExecOnMaintenance(const QString& sql) {
  PGconn* c = PQconnectdb(VelTestPgConninfo().toUtf8().constData());
  if (PQstatus(c) != CONNECTION_OK) {
    // Copied first, as PQfinish frees the connection's message.
    const std::string err = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("cannot reach the test PostgreSQL server: " + err);
  }
  PGresult* r = PQexec(c, sql.toUtf8().constData());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  const std::string err = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("test PostgreSQL: " + err);
}
}  // namespace

bool VelTestPgAvailable() { return !qgetenv("VELMOR_TEST_PG").isEmpty(); }

QString VelTestPgConninfo() { return QString::fromUtf8(qgetenv("VELMOR_TEST_PG")); }

TVelTestPgDatabase::TVelTestPgDatabase(const QString& templateName) {
  // 2 + 20 = 22 characters, well within PostgreSQL's 63-byte limit for names.
  FName = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
  if (templateName.isEmpty()) {
    // template0 accepts an encoding other than the server's default.
    ExecOnMaintenance(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(FName));
    return;
  }
  // A file copy of the template's folder: for a suite of a few tens of
  // megabytes quicker than copying it page by page through the WAL.
  ExecOnMaintenance(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\" STRATEGY FILE_COPY").arg(FName, templateName));
}

std::unique_ptr<TVelTestPgDatabase> TVelTestPgDatabase::Kept(const QString& Name, bool Create) {
  std::unique_ptr<TVelTestPgDatabase> db(new TVelTestPgDatabase(TKeptTag{}));
  db->FName = Name;
  if (Create) {
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    ExecOnMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(Name));
    ExecOnMaintenance(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0 ENCODING 'UTF8'").arg(Name));
  }
  return db;
}

TVelTestPgDatabase::~TVelTestPgDatabase() {
  if (FKept) return;
  // An exception leaving a destructor would end the whole test run.
  try {
    ExecOnMaintenance(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(FName));
  } catch (...) {
  }
}

QString TVelTestPgDatabase::Conninfo() const {
  QString base = VelTestPgConninfo();
  // Takes out the maintenance dbname, so that the one appended below is the only one.
  base.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QString());
  return base.trimmed() + QStringLiteral(" dbname=") + FName;
}

QString TVelTestPgDatabase::Host() const { return ParseConninfo().value(QStringLiteral("host")); }
// 0 when the conninfo names no port.
int TVelTestPgDatabase::Port() const { return ParseConninfo().value(QStringLiteral("port")).toInt(); }
QString TVelTestPgDatabase::User() const { return ParseConninfo().value(QStringLiteral("user")); }
QString TVelTestPgDatabase::Password() const { return ParseConninfo().value(QStringLiteral("password")); }
