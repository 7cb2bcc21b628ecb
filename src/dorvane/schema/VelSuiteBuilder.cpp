#include "dorvane/schema/VelSuiteBuilder.h"

#include "base/VelClock.h"
#include "core/VelCrypto.h"
#include "base/VelError.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "dorvane/schema/VelFunctionLinks.h"
#include "dorvane/schema/VelFunctionParams.h"
#include "dorvane/schema/VelSeedGenerator.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

namespace VelSuiteBuilder {

TVelSuiteEngine EngineOf(const TVelConnection& connection) {
  return connection.Engine() == TVelDbEngine::dePostgreSQL ? TVelSuiteEngine::sePostgreSQL : TVelSuiteEngine::seSQLite;
}

// Sets an internal value of the suite (system 运行信息), adding its row when missing.
void SetInternalParam(TVelConnection& connection, const QString& name, const QString& value) {
  if (connection.ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"),
                               {value, QStringLiteral("运行信息"), name}) == 0)
    InsertRow(connection, QStringLiteral("sys_param"),
              {{QStringLiteral("sSystem"), QStringLiteral("运行信息")},
               {QStringLiteral("sName"), name},
               {QStringLiteral("sValue"), value},
               {QStringLiteral("sType"), QStringLiteral("内部")}});
}

void CreateSchema(TVelConnection& connection) {
  if (connection.TableExists(QStringLiteral("sys_param")))
    throw EVelError(QStringLiteral("数据库中已经存在帐套，不能重复创建。"));
  TVelTransaction tx(connection);
  for (const QString& sql : VelSuiteDDL(EngineOf(connection))) connection.ExecuteNative(sql);
  SetInternalParam(connection, QStringLiteral("架构版本"), QString::number(VelSuiteSchemaVersion));
  tx.Commit();
}

void InsertRow(TVelConnection& connection, const QString& table, const QVariantMap& values) {
  const TVelTableDef* t = VelFindSuiteTable(table);
  if (!t) throw EVelError(QStringLiteral("种子数据中的表 %1 不存在。").arg(table));
  QStringList cols, marks;
  QVariantList params;
  for (auto it = values.begin(); it != values.end(); ++it) {
    const TVelColumnDef* c = t->FindColumn(it.key());
    if (!c) throw EVelError(QStringLiteral("种子数据中的字段 %1.%2 不存在。").arg(table, it.key()));
    cols << c->Name;
    marks << QStringLiteral("?");
    QVariant v = it.value();
    if (c->Kind == TVelColumnKind::ckBlob && v.typeId() == QMetaType::QString)
      v = QByteArray::fromBase64(v.toString().toLatin1());
    params << v;
  }
  connection.ExecuteNative(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(t->Name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                           params);
}

void AddUser(TVelConnection& connection, const QVariantMap& userColumns, const QString& password) {
  const QString code = userColumns.value(QStringLiteral("sUserCode")).toString().trimmed();
  if (code.isEmpty()) throw EVelError(QStringLiteral("用户的登录名称不能为空。"));
  QVariantMap cols = userColumns;
  if (!cols.contains(QStringLiteral("sUserName"))) cols.insert(QStringLiteral("sUserName"), code);
  if (!cols.contains(QStringLiteral("sEnabled"))) cols.insert(QStringLiteral("sEnabled"), QStringLiteral("是"));
  InsertRow(connection, QStringLiteral("sys_user"), cols);
  InsertRow(connection, QStringLiteral("sys_credential"),
            {{QStringLiteral("sUserCode"), code},
             {QStringLiteral("sHash"), VelPasswordHash(password)},
             {QStringLiteral("sChanged"), VelNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}});
}

// Removes the row a keyed seed row replaces.
void ReplaceKeyedRow(TVelConnection& connection, const QString& table, const QVariantMap& values) {
  const TVelTableDef* t = VelFindSuiteTable(table);
  if (!t || t->PrimaryKey.isEmpty()) return;
  QStringList where;
  QVariantList params;
  for (const QString& k : t->PrimaryKey) {
    bool found = false;
    for (auto v = values.begin(); v != values.end(); ++v)
      if (v.key().compare(k, Qt::CaseInsensitive) == 0) {
        where << k + QStringLiteral(" = ?");
        params << v.value();
        found = true;
      }
    if (!found) return;
  }
  connection.ExecuteNative(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t->Name, where.join(QStringLiteral(" AND "))), params);
}

// A text of a seed with its relative dates filled: "[$-n]" is today less
// n days ("yyyy-MM-dd"), "[$-n:pattern]" the same day in a date pattern of
// Qt's ("[$-40:yyyyMM]"), so demo rows keep their age whenever a suite is
// made. Other values pass unchanged.
QVariant SeedValue(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return value;
  static const QRegularExpression relative(QStringLiteral("\\[\\$-(\\d{1,5})(?::([A-Za-z]+))?\\]"));
  const QString text = value.toString();
  if (!text.contains(QStringLiteral("[$-"))) return value;
  QString out;
  qsizetype at = 0;
  for (auto m = relative.globalMatch(text); m.hasNext();) {
    const QRegularExpressionMatch hit = m.next();
    out += text.mid(at, hit.capturedStart() - at);
    const QDate day = VelToday().addDays(-hit.captured(1).toInt());
    out += day.toString(hit.captured(2).isEmpty() ? QStringLiteral("yyyy-MM-dd") : hit.captured(2));
    at = hit.capturedEnd();
  }
  return out + text.mid(at);
}

QVariantMap SeedRow(const QString& table, const QJsonValue& row) {
  if (!row.isObject()) throw EVelError(QStringLiteral("种子数据中表 %1 的行格式错误。").arg(table));
  QVariantMap values = row.toObject().toVariantMap();
  for (auto it = values.begin(); it != values.end(); ++it) it.value() = SeedValue(it.value());
  return values;
}

void ApplySeed(TVelConnection& connection, const QByteArray& seedJson) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(seedJson, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    throw EVelError(QStringLiteral("种子数据格式错误：%1").arg(err.errorString()));
  const QJsonObject root = doc.object();
  TVelTransaction tx(connection);
  const QJsonObject tables = root.value(QStringLiteral("tables")).toObject();
  // The suite's own tables first: they hold the data designs that the
  // business tables of the seed are made from.
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    if (!VelFindSuiteTable(it.key())) continue;
    for (const QJsonValue& row : it.value().toArray()) {
      const QVariantMap values = SeedRow(it.key(), row);
      ReplaceKeyedRow(connection, it.key(), values);
      InsertRow(connection, it.key(), values);
    }
  }
  for (auto it = tables.begin(); it != tables.end(); ++it) {
    if (VelFindSuiteTable(it.key())) continue;
    const std::unique_ptr<TVelTableSchema> schema = VelDesignedTables::DesignedSchema(connection, it.key());
    if (!schema) throw EVelError(QStringLiteral("种子数据中的表 %1 不存在，也没有它的数据定义。").arg(it.key()));
    VelDesignedTables::EnsureTable(connection, it.key());
    for (const QJsonValue& row : it.value().toArray()) {
      try {
        VelDesignedTables::InsertRow(connection, *schema, SeedRow(it.key(), row));
      } catch (const EVelError& e) {
        throw EVelError(QStringLiteral("种子数据中表 %1 的行不能写入：%2").arg(it.key(), e.Message()));
      }
    }
  }
  const QJsonObject generated = root.value(QStringLiteral("generated")).toObject();
  for (auto it = generated.begin(); it != generated.end(); ++it) VelSeedGenerator::Generate(connection, it.key(), it.value().toObject());
  for (const QJsonValue& u : root.value(QStringLiteral("users")).toArray()) {
    QVariantMap cols = u.toObject().toVariantMap();
    const QString password = cols.take(QStringLiteral("password")).toString();
    AddUser(connection, cols, password);
  }
  ResetIdentities(connection);
  tx.Commit();
}

void ApplySeedFile(TVelConnection& connection, const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取种子数据文件 %1。").arg(fileName));
  ApplySeed(connection, f.readAll());
}

void CreateSuite(TVelConnection& connection, const QStringList& seedFiles, bool newIdentity) {
  CreateSchema(connection);
  for (const QString& f : seedFiles) ApplySeedFile(connection, f);
  // Seeded function parameters get their numbers as an upload gives them.
  VelFunctionParams::NumberRows(connection);
  if (newIdentity) {
    SetInternalParam(connection, QStringLiteral("帐套标识"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
  }
}

void CreateSqliteFile(const QString& fileName, const QStringList& seedFiles, bool newIdentity,
                      const std::function<void(const QString& connectionString)>& complete) {
  const QString temp = fileName + QStringLiteral(".new");
  const QStringList tempFiles{temp, temp + QStringLiteral("-wal"), temp + QStringLiteral("-shm")};
  for (const QString& f : tempFiles) QFile::remove(f);
  try {
    const QString connectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(QDir::toNativeSeparators(temp));
    TVelOpenOptions options;
    options.CreateFile = true;
    TVelConnectionPtr c = TVelConnection::Open(connectionString, options);
    CreateSuite(*c, seedFiles, newIdentity);
    if (complete) {
      try {
        complete(connectionString);
      } catch (...) {
        VelCloseThreadConnections();
        throw;
      }
      VelCloseThreadConnections();
    }
    // One self-contained file that can be copied as it is.
    c->ExecuteNative(QStringLiteral("PRAGMA journal_mode=DELETE"));
  } catch (...) {
    for (const QString& f : tempFiles) QFile::remove(f);
    throw;
  }
  QFile::remove(fileName);
  if (!QFile::rename(temp, fileName)) throw EVelError(QStringLiteral("无法写入帐套文件 %1。").arg(fileName));
}

}  // namespace VelSuiteBuilder

namespace VelSuiteBuilderImpl {

// The user stamps of version 1 (owner, creator, modifier) held 18
// characters, fewer than a user name: a longer name failed every stamped
// write. They take the user name's width now.
const char* const kStamps[] = {"hOwner", "hCreater", "hModifier"};

void WidenStamps(TVelConnection& db, TVelSuiteEngine engine) {
  const TVelColumnDef* width = VelFindSuiteTable(QStringLiteral("sys_user"))->FindColumn(QStringLiteral("sUserName"));
  const int size = width->Size;
  if (engine == TVelSuiteEngine::sePostgreSQL) {
    for (const TVelTableDef& t : VelSuiteTables()) {
      for (const char* stamp : kStamps) {
        const TVelColumnDef* c = t.FindColumn(QString::fromLatin1(stamp));
        if (!c) continue;
        const QString check = QStringLiteral("%1_%2_check").arg(t.Name, c->Name).toLower();
        db.ExecuteNative(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS %2").arg(t.Name, check));
        db.ExecuteNative(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 CHECK (char_length(%3) <= %4)")
                             .arg(t.Name, check, c->Name)
                             .arg(c->Size));
      }
    }
    // Business tables made by the table generator: sized text columns.
    const TVelRecordsetPtr rs = db.QueryNative(
        QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                       "AND lower(column_name) IN ('howner', 'hcreater', 'hmodifier') AND character_maximum_length < ?"),
        {size});
    for (rs->First(); !rs->Eof(); rs->Next())
      db.ExecuteNative(QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN \"%2\" TYPE varchar(%3)")
                           .arg(rs->AsString(0), rs->AsString(1))
                           .arg(size));
    return;
  }
  // SQLite keeps a column's check in the table's statement: a table whose
  // stamps are checked narrower is made again with the rows it holds.
  for (const TVelTableDef& t : VelSuiteTables()) {
    if (!t.FindColumn(QStringLiteral("hOwner"))) continue;
    const TVelRecordsetPtr sql = db.QueryNative(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {t.Name});
    sql->First();
    const QString stored = sql->IsEmpty() ? QString() : sql->AsString(0);
    if (!stored.contains(QStringLiteral("length(hOwner) <= 18"), Qt::CaseInsensitive)) continue;
    const TVelRecordsetPtr probe = db.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.Name));
    QStringList common;
    for (const TVelColumnDef& c : t.Columns)
      if (probe->HasField(c.Name)) common << c.Name;
    const QString fresh = t.Name + QStringLiteral("__wide");
    QString create = VelTableDDL(t, engine).first();
    create.replace(QStringLiteral("CREATE TABLE %1 (").arg(t.Name), QStringLiteral("CREATE TABLE %1 (").arg(fresh));
    db.ExecuteNative(create);
    db.ExecuteNative(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(fresh, common.join(QStringLiteral(", ")), t.Name));
    db.ExecuteNative(QStringLiteral("DROP TABLE %1").arg(t.Name));
    db.ExecuteNative(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, t.Name));
    for (const QString& sql : VelIndexDDL(t, true)) db.ExecuteNative(sql);
  }
}

}  // namespace VelSuiteBuilderImpl

namespace VelSuiteBuilder {

void UpgradeSchema(TVelConnection& connection) {
  const TVelSuiteEngine engine = EngineOf(connection);
  const int from = StoredSchemaVersion(connection);
  for (const TVelTableDef& t : VelSuiteTables()) {
    if (!connection.TableExists(t.Name)) {
      for (const QString& sql : VelTableDDL(t, engine)) connection.ExecuteNative(sql);
      continue;
    }
    const TVelRecordsetPtr probe = connection.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.Name));
    for (const TVelColumnDef& c : t.Columns)
      if (!probe->HasField(c.Name)) connection.ExecuteNative(VelAddColumnDDL(t, c, engine));
    for (const QString& sql : VelIndexDDL(t, true)) connection.ExecuteNative(sql);
  }
  // Version 2 keeps what each definition names (sys_function_link) and
  // stamps user names at their full width; version 4 adds the properties of
  // characteristics (sys_characteristic), version 5 the business clauses
  // (sys_article_item, sys_article), version 6 the failed log-ons and the
  // change stamp of several servers (sys_logon_failure, sys_stamp) and
  // version 7 the posting, push and formula tables (sys_book,
  // sys_book_log, sys_push, sys_formula), version 8 the users' messages,
  // memos and shortcuts (sys_message, sys_memo, sys_shortcut) and version 9
  // the value rules of system parameters (sys_param.sReference), the
  // version of each user's rights (sys_grant_stamp) and the business
  // templates (sys_template), version 10 the questions and basic concepts
  // (sys_faq, sys_concept), all made by the loop above. Version 11 adds
  // the design stamp's triggers, made after the tables may have been made
  // again (a table made again loses its triggers); version 12 the trigger
  // of the posting functions (sys_book). Version 16 adds the documents and
  // record attachments (sys_file with its versions, rights, applications
  // and wrong passwords; sys_attach_file), made by the loop above.
  if (from < 2) {
    VelFunctionLinks::StoreAll(connection);
    VelSuiteBuilderImpl::WidenStamps(connection, engine);
  }
  // Version 6: function parameters filed before they had a number (the
  // loop above gave them the number, description, type and value-rule
  // columns).
  if (from < 6) VelFunctionParams::NumberRows(connection);
  for (const QString& sql : VelDesignStampDDL(engine)) connection.ExecuteNative(sql);
  SetInternalParam(connection, QStringLiteral("架构版本"), QString::number(VelSuiteSchemaVersion));
  MoveChangeStamp(connection);
}

qint64 ChangeStamp(TVelConnection& connection) { return ChangeStamps(connection).Schema; }

TVelChangeStamps ChangeStamps(TVelConnection& connection) {
  TVelChangeStamps stamps;
  const TVelRecordsetPtr rs = connection.QueryNative(QStringLiteral("SELECT sName, iValue FROM sys_stamp WHERE sName IN (?, ?)"),
                                                     {QStringLiteral("schema"), QStringLiteral("design")});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (rs->AsString(0).compare(QLatin1String("schema"), Qt::CaseInsensitive) == 0)
      stamps.Schema = rs->AsInteger(1);
    else
      stamps.Design = rs->AsInteger(1);
  }
  return stamps;
}

void MoveChangeStamp(TVelConnection& connection) {
  connection.ExecuteNative(QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES (?, 0) ON CONFLICT (sName) DO NOTHING"),
                           {QStringLiteral("schema")});
  connection.ExecuteNative(QStringLiteral("UPDATE sys_stamp SET iValue = iValue + 1 WHERE sName = ?"), {QStringLiteral("schema")});
}

int StoredSchemaVersion(TVelConnection& connection) {
  if (!connection.TableExists(QStringLiteral("sys_param"))) return 0;
  const TVelRecordsetPtr rs = connection.QueryNative(
      QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
      {QStringLiteral("运行信息"), QStringLiteral("架构版本")});
  if (rs->IsEmpty()) return 0;
  rs->First();
  bool ok = false;
  const int n = rs->AsString(0).toInt(&ok);
  return ok ? n : 0;
}

void ResetIdentities(TVelConnection& connection) {
  if (EngineOf(connection) != TVelSuiteEngine::sePostgreSQL) return;
  for (const TVelTableDef& t : VelSuiteTables()) {
    const TVelColumnDef* rid = t.FindColumn(QStringLiteral("rid"));
    if (!rid || rid->Kind != TVelColumnKind::ckIdentity) continue;
    connection.QueryNative(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rid'), "
                                            "COALESCE((SELECT MAX(rid) FROM %1), 0) + 1, false)")
                                 .arg(t.Name));
  }
}

}  // namespace VelSuiteBuilder
