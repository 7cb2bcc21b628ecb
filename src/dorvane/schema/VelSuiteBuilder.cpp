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

// The seeds compiled into the business server (a static library's
// resources are registered by hand).
static void VelInitSuiteSeeds() { Q_INIT_RESOURCE(VelSuiteSeeds); }

namespace VelSuiteBuilder {

TVelSuiteEngine EngineOf(const TVelConnection& connection) {
  return connection.Engine() == TVelDbEngine::dePostgreSQL ? TVelSuiteEngine::sePostgreSQL : TVelSuiteEngine::seSQLite;
}

// True when the SQLite suite's operation log still numbers its lines with
// the engine's AUTOINCREMENT counter (suites before version 55).
bool LogHasIdCounter(TVelConnection& db) {
  if (EngineOf(db) != TVelSuiteEngine::seSQLite) return false;
  const TVelRecordsetPtr rs = db.QueryNative(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'sys_log'"));
  return !rs->IsEmpty() && rs->ValueAt(0, 0).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
}

// SQLite keeps the AUTOINCREMENT counters in sqlite_sequence, one row per
// table, and every insert into such a table reads that table row by row
// until it meets its own. The operation log gets a line with nearly every
// call that writes, so its counter row is put first; the counter itself
// (the highest id ever handed out, deleted lines too) is kept as it is.
void PutLogCounterFirst(TVelConnection& db) {
  if (!LogHasIdCounter(db)) return;
  auto value = [&db](const char* sql) {
    const TVelRecordsetPtr rs = db.QueryNative(QString::fromLatin1(sql));
    return rs->IsEmpty() ? QVariant() : rs->ValueAt(0, 0);
  };
  if (value("SELECT name FROM sqlite_sequence ORDER BY rowid LIMIT 1").toString() == QLatin1String("sys_log")) return;
  const qint64 counter = qMax(value("SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = 'sys_log'").toLongLong(),
                              value("SELECT coalesce(max(rid), 0) FROM sys_log").toLongLong());
  db.ExecuteNative(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'sys_log'"));
  db.ExecuteNative(QStringLiteral("INSERT INTO sqlite_sequence (rowid, name, seq) "
                                  "SELECT coalesce(min(rowid), 1) - 1, 'sys_log', ? FROM sqlite_sequence"),
                   {counter});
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
  SetInternalParam(connection, QStringLiteral("系统表版本"), QString::fromLatin1(VelSystemTableVersion));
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
// n days ("yyyy-MM-dd"), "[$+n]" today and n days, "[$-n:pattern]" the same day in a date pattern of
// Qt's ("[$-40:yyyyMM]"), "[$-nM:pattern]" today less n calendar months
// ("[$-1M:yyyy-MM]" is always last month), so demo rows keep their age
// whenever a suite is made; "[$hash:text]" is the salted hash of text (a
// password). Other values pass unchanged.
QVariant SeedValue(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return value;
  static const QRegularExpression relative(QStringLiteral("\\[\\$([-+])(\\d{1,5})(M?)(?::([A-Za-z]+))?\\]"));
  const QString text = value.toString();
  // "[$hash:text]": a password kept as its salted hash.
  static const QString hashMark = QStringLiteral("[$hash:");
  if (text.startsWith(hashMark) && text.endsWith(QLatin1Char(']')))
    return VelPasswordHash(text.mid(hashMark.size(), text.size() - hashMark.size() - 1));
  if (!text.contains(QStringLiteral("[$-")) && !text.contains(QStringLiteral("[$+"))) return value;
  QString out;
  qsizetype at = 0;
  for (auto m = relative.globalMatch(text); m.hasNext();) {
    const QRegularExpressionMatch hit = m.next();
    out += text.mid(at, hit.capturedStart() - at);
    const int count = hit.captured(1) == QLatin1String("-") ? -hit.captured(2).toInt() : hit.captured(2).toInt();
    const QDate day = hit.captured(3).isEmpty() ? VelToday().addDays(count) : VelToday().addMonths(count);
    out += day.toString(hit.captured(4).isEmpty() ? QStringLiteral("yyyy-MM-dd") : hit.captured(4));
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

// Makes a SQLite suite table again by its current statement, with the rows
// it holds (the columns both have) and its indexes; the row ids stay. The
// operation log's AUTOINCREMENT counter, which goes with the old table,
// becomes the mark its new ids start above (VelLogIdDDL).
void RemakeSqliteTable(TVelConnection& db, const TVelTableDef& t) {
  if (t.Name == QLatin1String("sys_log") && VelSuiteBuilder::LogHasIdCounter(db)) {
    const qint64 counter =
        db.QueryNative(QStringLiteral("SELECT max(coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = 'sys_log'), 0), "
                                      "coalesce((SELECT max(rid) FROM sys_log), 0))"))
            ->ValueAt(0, 0)
            .toLongLong();
    db.ExecuteNative(QStringLiteral("INSERT INTO sys_stamp (sName, iValue) VALUES ('log', ?) "
                                    "ON CONFLICT (sName) DO UPDATE SET iValue = max(sys_stamp.iValue, excluded.iValue)"),
                     {counter});
  }
  const TVelRecordsetPtr probe = db.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.Name));
  QStringList common;
  for (const TVelColumnDef& c : t.Columns)
    if (probe->HasField(c.Name)) common << c.Name;
  const QString fresh = t.Name + QStringLiteral("__remade");
  QString create = VelTableDDL(t, TVelSuiteEngine::seSQLite).first();
  create.replace(QStringLiteral("CREATE TABLE %1 (").arg(t.Name), QStringLiteral("CREATE TABLE %1 (").arg(fresh));
  db.ExecuteNative(create);
  db.ExecuteNative(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(fresh, common.join(QStringLiteral(", ")), t.Name));
  db.ExecuteNative(QStringLiteral("DROP TABLE %1").arg(t.Name));
  db.ExecuteNative(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh, t.Name));
  for (const QString& sql : VelIndexDDL(t, true)) db.ExecuteNative(sql);
}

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
    RemakeSqliteTable(db, t);
  }
}

// The operation log of a SQLite suite before version 55 is made again
// without its AUTOINCREMENT counter; the highest id the counter handed out
// becomes the mark new ids start above, so no id comes back.
void DropLogIdCounter(TVelConnection& db) {
  if (VelSuiteBuilder::EngineOf(db) != TVelSuiteEngine::seSQLite) return;
  if (VelSuiteBuilder::LogHasIdCounter(db)) RemakeSqliteTable(db, *VelFindSuiteTable(QStringLiteral("sys_log")));
  for (const QString& sql : VelLogIdDDL(TVelSuiteEngine::seSQLite)) db.ExecuteNative(sql);
}

}  // namespace VelSuiteBuilderImpl

namespace VelSuiteBuilder {

const QVector<TVelUpgradeStep>& UpgradeSteps() {
  static const QVector<TVelUpgradeStep> steps = [] {
    auto seedFunctionsOf = [](int version) {
      return [version](TVelConnection& db) {
        for (const TVelUpgradeStep& step : UpgradeSteps())
          if (step.Version == version) AddSeedFunctions(db, step.Functions, step.Datas);
      };
    };
    QVector<TVelUpgradeStep> s;
    // 2: what each definition names, kept for the rights of linked
    // functions; user stamps as wide as a user name.
    s << TVelUpgradeStep{2, "sys_function_link; stamps as wide as a user name", {QStringLiteral("sys_function_link")}, {}, {}, {},
                         [](TVelConnection& db) {
                           VelFunctionLinks::StoreAll(db);
                           VelSuiteBuilderImpl::WidenStamps(db, EngineOf(db));
                         }};
    // 3: SMS templates and their two functions.
    s << TVelUpgradeStep{3, "sys_sms_template; 系统管理-短信模板 and its choice", {QStringLiteral("sys_sms_template")}, {},
                         {QStringLiteral("系统管理-短信模板"), QStringLiteral("系统管理-短信模板选择")}, {QStringLiteral("sys_sms_template")}, {}};
    s.back().Run = seedFunctionsOf(3);
    // 4: the properties of characteristics and their function.
    s << TVelUpgradeStep{4, "sys_characteristic; 特征属性", {QStringLiteral("sys_characteristic")}, {},
                         {QStringLiteral("特征属性")}, {QStringLiteral("sys_characteristic")}, {}};
    s.back().Run = seedFunctionsOf(4);
    // 5: business clauses.
    s << TVelUpgradeStep{5, "sys_article_item, sys_article", {QStringLiteral("sys_article_item"), QStringLiteral("sys_article")}, {}, {}, {}, {}};
    // 6: failed log-ons, the change stamp of several servers, and function
    // parameters with a number, description, type and value rule (rows
    // filed before get their numbers).
    s << TVelUpgradeStep{6, "sys_logon_failure, sys_stamp; numbered function parameters",
                         {QStringLiteral("sys_logon_failure"), QStringLiteral("sys_stamp")},
                         {QStringLiteral("sys_function_param.rid"), QStringLiteral("sys_function_param.sType"),
                          QStringLiteral("sys_function_param.sDescr"), QStringLiteral("sys_function_param.sReference")},
                         {}, {}, [](TVelConnection& db) { VelFunctionParams::NumberRows(db); }};
    // 7: posting, push and formula tables.
    s << TVelUpgradeStep{7, "sys_book, sys_book_log, sys_push, sys_formula",
                         {QStringLiteral("sys_book"), QStringLiteral("sys_book_log"), QStringLiteral("sys_push"), QStringLiteral("sys_formula")},
                         {}, {}, {}, {}};
    // 8: the users' messages, memos and shortcuts.
    s << TVelUpgradeStep{8, "sys_message, sys_memo, sys_shortcut",
                         {QStringLiteral("sys_message"), QStringLiteral("sys_memo"), QStringLiteral("sys_shortcut")}, {}, {}, {}, {}};
    // 9: value rules of system parameters, the version of each user's
    // rights, business templates.
    s << TVelUpgradeStep{9, "sys_param.sReference, sys_grant_stamp, sys_template",
                         {QStringLiteral("sys_grant_stamp"), QStringLiteral("sys_template")}, {QStringLiteral("sys_param.sReference")}, {}, {}, {}};
    // 10: questions and basic concepts.
    s << TVelUpgradeStep{10, "sys_faq, sys_concept", {QStringLiteral("sys_faq"), QStringLiteral("sys_concept")}, {}, {}, {}, {}};
    // 11: the triggers that move the design stamp (made at the end of every
    // upgrade: a table made again loses its triggers).
    s << TVelUpgradeStep{11, "the design stamp's triggers", {}, {}, {}, {}, {}};
    // 12: the trigger of the posting functions (sys_book), likewise.
    s << TVelUpgradeStep{12, "the design stamp's trigger on sys_book", {}, {}, {}, {}, {}};
    // 13: the function rows of steps 3 and 4 for suites upgraded past
    // those versions before the steps added them (they got the tables
    // only).
    s << TVelUpgradeStep{13, "the rows of 系统管理-短信模板, 系统管理-短信模板选择 and 特征属性 where missing", {}, {}, {}, {},
                         [](TVelConnection& db) {
                           for (const TVelUpgradeStep& step : UpgradeSteps())
                             if (step.Version == 3 || step.Version == 4) AddSeedFunctions(db, step.Functions, step.Datas);
                         }};
    // 14: reminder items and their functions; a subscribed memo names the
    // system, function and node it came from.
    s << TVelUpgradeStep{14, "sys_notify; sys_memo.sSystem, sFunction, sAction; 系统提醒, 提醒项目, 个人备忘",
                         {QStringLiteral("sys_notify")},
                         {QStringLiteral("sys_memo.sSystem"), QStringLiteral("sys_memo.sFunction"), QStringLiteral("sys_memo.sAction")},
                         {QStringLiteral("系统管理-系统提醒"), QStringLiteral("系统管理-提醒项目"), QStringLiteral("办公管理-个人备忘")},
                         {QStringLiteral("sys_notify")}, {}};
    s.back().Run = seedFunctionsOf(14);
    // 15: approval flows: definitions, transfer rules, the steps records
    // wait at and their log.
    s << TVelUpgradeStep{15, "sys_flow, sys_transfer, sys_flow_to, sys_flow_log; 待审批, 业务流程, 传递规则",
                         {QStringLiteral("sys_flow"), QStringLiteral("sys_transfer"), QStringLiteral("sys_flow_to"), QStringLiteral("sys_flow_log")},
                         {},
                         {QStringLiteral("系统管理-待审批"), QStringLiteral("系统管理-业务流程"), QStringLiteral("系统管理-传递规则")},
                         {QStringLiteral("sys_flow"), QStringLiteral("sys_transfer"), QStringLiteral("sys_flow_to"), QStringLiteral("sys_flow_log")}, {}};
    s.back().Run = seedFunctionsOf(15);
    // 16: documents with their versions, rights, applications and wrong
    // passwords, record attachments, and their functions.
    s << TVelUpgradeStep{16, "sys_file, sys_file_version, sys_file_grant, sys_file_apply, sys_file_password_failure, sys_attach_file; 文件管理, 附件管理, 用户档案选择",
                         {QStringLiteral("sys_file"), QStringLiteral("sys_file_version"), QStringLiteral("sys_file_grant"),
                          QStringLiteral("sys_file_apply"), QStringLiteral("sys_file_password_failure"), QStringLiteral("sys_attach_file")},
                         {},
                         {QStringLiteral("系统管理-文件管理"), QStringLiteral("系统管理-附件管理"), QStringLiteral("系统管理-用户档案选择")},
                         {QStringLiteral("sys_file"), QStringLiteral("sys_attach_file"), QStringLiteral("sys_user_select")}, {}};
    s.back().Run = seedFunctionsOf(16);
    // 17: the stock ledger and the on-hand balances it keeps.
    s << TVelUpgradeStep{17, "stk_trx_detail, stk_balance", {QStringLiteral("stk_trx_detail"), QStringLiteral("stk_balance")}, {}, {}, {}, {}};
    // 18: the SMS outbox and its function.
    s << TVelUpgradeStep{18, "sys_sms_task; 系统管理-短信平台", {QStringLiteral("sys_sms_task")}, {},
                         {QStringLiteral("系统管理-短信平台")}, {QStringLiteral("sys_sms_task")}, {}};
    s.back().Run = seedFunctionsOf(18);
    // 19: the costing method an issue was priced with.
    s << TVelUpgradeStep{19, "stk_trx_detail.sIssCalcMeans", {}, {QStringLiteral("stk_trx_detail.sIssCalcMeans")}, {}, {}, {}};
    // 20: the service provider's web site in the system's functions.
    s << TVelUpgradeStep{20, "服务商网站", {}, {}, {QStringLiteral("系统管理-服务商网站")}, {}, {}};
    s.back().Run = seedFunctionsOf(20);
    // 21: the report definitions become business rows, kept in 系统管理-报表管理;
    // 系统管理-业务条款 lists the clause rows reports choose from, 系统管理-业务标签
    // keeps their text blocks.
    s << TVelUpgradeStep{21, "sys_report business columns, sys_label; 报表管理, 业务条款, 业务标签", {QStringLiteral("sys_label")}, [] {
                           QStringList c;
                           for (const char* n : {"iRecno", "nReserve", "bReserve", "vid", "hSysTime", "hOwner", "hChecked",
                                                 "hCreater", "hCDate", "hModifier", "hMDate", "hSheet", "hStatus", "hCMode",
                                                 "hAttach", "hPersonLevel", "hPersonDepth", "hOrgLevel", "hOrgDepth", "hSeqStamp", "HCtrlID"})
                             c << QStringLiteral("sys_report.") + QLatin1String(n);
                           return c;
                         }(),
                         {QStringLiteral("系统管理-报表管理"), QStringLiteral("系统管理-业务条款"), QStringLiteral("系统管理-业务标签")},
                         {QStringLiteral("sys_report"), QStringLiteral("sys_article"), QStringLiteral("sys_label")}, {}};
    s.back().Run = seedFunctionsOf(21);
    // 22: employees, shifts, holidays, work calendars and schedules;
    // punches, their results, daily attendance and attendance pay.
    s << TVelUpgradeStep{22, "emp_employee, atm_shift, atm_holiday, atm_calendar, atm_schedule, atm_checkin, atm_result, atm_daily, atm_salary",
                         {QStringLiteral("emp_employee"), QStringLiteral("atm_shift"), QStringLiteral("atm_holiday"),
                          QStringLiteral("atm_calendar"), QStringLiteral("atm_schedule"), QStringLiteral("atm_checkin"),
                          QStringLiteral("atm_result"), QStringLiteral("atm_daily"), QStringLiteral("atm_salary")},
                         {}, {}, {}, {}};
    // 23: the stock ledger's movements of an item by its code and lot
    // ignoring capitals (the index is made with the missing ones), and the
    // supplier's mark of a receipt.
    s << TVelUpgradeStep{23, "stk_trx_detail index by item and lot, stk_trx_detail.sItemIdNo", {}, {QStringLiteral("stk_trx_detail.sItemIdNo")}, {}, {}, {}};
    // 24: the chat messages.
    s << TVelUpgradeStep{24, "coa_chat", {QStringLiteral("coa_chat")}, {}, {}, {}, {}};
    // 25: the membership-card sector key.
    s << TVelUpgradeStep{25, "vip_key", {QStringLiteral("vip_key")}, {}, {}, {}, {}};
    // 26: text messages, business cards, phrases, mail accounts and the
    // mail outbox with its attachments, customers' contact details.
    s << TVelUpgradeStep{26, "eip_sms, biz_sms, eip_card, biz_card, biz_phrase, eip_email_account, eip_email, eip_email_attach, sal_custom",
                         {QStringLiteral("eip_sms"), QStringLiteral("biz_sms"), QStringLiteral("eip_card"), QStringLiteral("biz_card"),
                          QStringLiteral("biz_phrase"), QStringLiteral("eip_email_account"), QStringLiteral("eip_email"),
                          QStringLiteral("eip_email_attach"), QStringLiteral("sal_custom")},
                         {}, {}, {}, {}};
    // 27: property rental: houses, lease contracts, meter readings and the
    // receivable charges made from them.
    s << TVelUpgradeStep{27, "vod_house, vod_contract, vod_meter, vod_charge",
                         {QStringLiteral("vod_house"), QStringLiteral("vod_contract"), QStringLiteral("vod_meter"), QStringLiteral("vod_charge")},
                         {}, {}, {}, {}};
    // 28: copying chosen tables into a dump file and back; moving the
    // suite to another database.
    s << TVelUpgradeStep{28, "系统管理-数据转储, 系统管理-数据库切换", {}, {}, {QStringLiteral("系统管理-数据转储"), QStringLiteral("系统管理-数据库切换")}, {}, {}};
    s.back().Run = seedFunctionsOf(28);
    // 29: the product structure's nodes and the products' information;
    // the product data window and its functions.
    s << TVelUpgradeStep{29, "pdm_node, pdm_product; 产品节点, 产品数据, 产品数据-文件, 产品数据-借用信息",
                         {QStringLiteral("pdm_node"), QStringLiteral("pdm_product")},
                         {},
                         {QStringLiteral("产品管理-产品节点"), QStringLiteral("产品管理-产品数据"), QStringLiteral("产品管理-产品数据-文件"),
                          QStringLiteral("产品管理-产品数据-借用信息")},
                         {QStringLiteral("pdm_node"), QStringLiteral("pdm_product")}, {}};
    s.back().Run = seedFunctionsOf(29);
    // 30: the quality rank and the worker of a finished-goods receipt.
    s << TVelUpgradeStep{30, "stk_trx_detail.sRank, stk_trx_detail.sPerson", {},
                         {QStringLiteral("stk_trx_detail.sRank"), QStringLiteral("stk_trx_detail.sPerson")}, {}, {}, {}};
    // 31: the till's sales, the membership-card accounts and the payments
    // of sale vouchers.
    s << TVelUpgradeStep{31, "csm_sale, vip_member, vip_card, vip_blacklist, vip_card_log, cat_payment",
                         {QStringLiteral("csm_sale"), QStringLiteral("vip_member"), QStringLiteral("vip_card"),
                          QStringLiteral("vip_blacklist"), QStringLiteral("vip_card_log"), QStringLiteral("cat_payment")},
                         {}, {}, {}, {}};
    // 32: purchase orders with their suggested quantities, product costs per
    // period, the unit cost a priced receipt was given, fee apportionments.
    s << TVelUpgradeStep{32, "pur_order, uam_product_cost, uam_fee_apportion, stk_trx_detail.nRecCostPrice",
                         {QStringLiteral("pur_order"), QStringLiteral("uam_product_cost"), QStringLiteral("uam_fee_apportion")}, {QStringLiteral("stk_trx_detail.nRecCostPrice")}, {}, {}, {}};
    // 33: internal messages, mottos with their comments, the forum.
    s << TVelUpgradeStep{33, "coa_message, coa_motto, coa_motto_comment, coa_forum",
                         {QStringLiteral("coa_message"), QStringLiteral("coa_motto"), QStringLiteral("coa_motto_comment"),
                          QStringLiteral("coa_forum")},
                         {}, {}, {}, {}};
    // 34: exam arrangements, questions, sittings and results.
    s << TVelUpgradeStep{34, "tes_arrange, tes_question, tes_sitting, tes_result",
                         {QStringLiteral("tes_arrange"), QStringLiteral("tes_question"), QStringLiteral("tes_sitting"),
                          QStringLiteral("tes_result")},
                         {}, {}, {}, {}};
    // 35: salary items, salary rows and salary periods; employees' pay.
    s << TVelUpgradeStep{35, "slm_item, slm_salary, slm_period, emp_employee.mBasePay, emp_employee.mPostPay",
                         {QStringLiteral("slm_item"), QStringLiteral("slm_salary"), QStringLiteral("slm_period")},
                         {QStringLiteral("emp_employee.mBasePay"), QStringLiteral("emp_employee.mPostPay")}, {}, {}, {}};
    // 36: the barcode rules of the scanning windows.
    s << TVelUpgradeStep{36, "sys_barcode", {QStringLiteral("sys_barcode")}, {}, {}, {}, {}};
    // 37: the system and level of stored reports, the customers' field
    // settings; the resource files and customisation loading functions.
    s << TVelUpgradeStep{37, "sys_element_config, sys_report.sSystem, sys_report.iLevel; 系统设计-资源文件, 系统管理-客户定制",
                         {QStringLiteral("sys_element_config")},
                         {QStringLiteral("sys_report.sSystem"), QStringLiteral("sys_report.iLevel")},
                         {QStringLiteral("系统设计-资源文件"), QStringLiteral("系统管理-客户定制")}, {QStringLiteral("sys_resource")}, {}};
    s.back().Run = seedFunctionsOf(37);
    // 38: the design tools 系统设计\脚本迁移, 系统设计\脚本升级 and
    // 系统设计\功能目录 (with its data design over sys_function).
    s << TVelUpgradeStep{38, "系统设计-脚本迁移, 系统设计-脚本升级, 系统设计-功能目录", {}, {},
                         {QStringLiteral("系统设计-脚本迁移"), QStringLiteral("系统设计-脚本升级"), QStringLiteral("系统设计-功能目录")},
                         {QStringLiteral("sys_function")}, seedFunctionsOf(38)};
    // 39: the definition test results and the named statements of the data
    // objects; the test console and its two companions.
    s << TVelUpgradeStep{39, "sys_test_result, sys_sql; 系统设计-系统测试", {QStringLiteral("sys_test_result"), QStringLiteral("sys_sql")}, {},
                         {QStringLiteral("系统设计-系统测试"), QStringLiteral("系统设计-系统测试-测试对象"), QStringLiteral("系统设计-系统测试-测试结果")},
                         {QStringLiteral("sys_test_result"), QStringLiteral("sys_test_object")}, {}};
    s.back().Run = seedFunctionsOf(39);
    // 40: the member, card type and reason of the membership-card desk's
    // records.
    s << TVelUpgradeStep{40, "vip_card_log.sVipName, vip_card_log.sType, vip_card_log.sReason", {},
                         {QStringLiteral("vip_card_log.sVipName"), QStringLiteral("vip_card_log.sType"), QStringLiteral("vip_card_log.sReason")},
                         {}, {}, {}};
    // 41: the items of a data upgrade from an older database and the names
    // that changed between versions; the version of the system tables.
    s << TVelUpgradeStep{41, "sys_migration, sys_function_rename; 系统管理-产品升级",
                         {QStringLiteral("sys_migration"), QStringLiteral("sys_function_rename")}, {},
                         {QStringLiteral("系统管理-产品升级")}, {}, {}};
    s.back().Run = seedFunctionsOf(41);
    // 42: the design tools 系统设计\系统构建 and 系统设计\创建表结构.
    s << TVelUpgradeStep{42, "系统设计-系统构建, 系统设计-创建表结构", {}, {},
                         {QStringLiteral("系统设计-系统构建"), QStringLiteral("系统设计-创建表结构")}, {}, {}};
    s.back().Run = seedFunctionsOf(42);
    // 43: the definitions of records exchanged with another system.
    s << TVelUpgradeStep{43, "sys_sync", {QStringLiteral("sys_sync")}, {}, {}, {}, {}};
    // 44: the data objects of the suite with their definition check
    // (系统设计\数据对象, data design over sys_data), their elements with the
    // element tools (系统设计\数据元素, over sys_element), their named
    // statements (系统设计\查询语句, over sys_sql) and the function tester
    // (系统设计\功能测试).
    s << TVelUpgradeStep{44, "系统设计-数据对象, 系统设计-数据元素, 系统设计-查询语句, 系统设计-功能测试", {}, {},
                         {QStringLiteral("系统设计-数据对象"), QStringLiteral("系统设计-数据元素"), QStringLiteral("系统设计-查询语句"),
                          QStringLiteral("系统设计-功能测试")},
                         {QStringLiteral("sys_data"), QStringLiteral("sys_element"), QStringLiteral("sys_sql")}, seedFunctionsOf(44)};
    s << TVelUpgradeStep{45, "uam_fee", {QStringLiteral("uam_fee")}, {}, {}, {}, {}};
    // 46: the salary work calendar, piece records and piece quotas.
    s << TVelUpgradeStep{46, "slm_calendar, slm_piece, slm_piece_quota",
                         {QStringLiteral("slm_calendar"), QStringLiteral("slm_piece"), QStringLiteral("slm_piece_quota")}, {}, {}, {}, {}};
    // 47: the numbering rules as a design function (系统设计\编号规则) that
    // moves them between suites as files; data corrections (their methods
    // and items, 更正定义 and 数据更正).
    s << TVelUpgradeStep{47, "sys_rectify, sys_rectify_detail; 系统管理-流水编号, 系统管理-更正定义, 系统管理-数据更正",
                         {QStringLiteral("sys_rectify"), QStringLiteral("sys_rectify_detail")}, {},
                         {QStringLiteral("系统管理-流水编号"), QStringLiteral("系统管理-更正定义"), QStringLiteral("系统管理-数据更正")},
                         {QStringLiteral("sys_sequenceno"), QStringLiteral("sys_rectify"), QStringLiteral("sys_rectify_detail")}, {}};
    s.back().Run = seedFunctionsOf(47);
    // 48: indexes for the look-ups of a function's logic and of a data
    // design's elements that ignore capitals (the upgrade adds them).
    s << TVelUpgradeStep{48, "ix_sys_element_data_ci, ix_sys_logic_function_ci", {}, {}, {}, {}, {}};
    // 49: the design functions that move layout entries, field mappings and
    // data relations between suites as files; the items of a correction
    // method as the related tab of 更正定义.
    s << TVelUpgradeStep{49, "系统设计-功能部署, 系统设计-字段映射, 系统设计-数据关联, 系统管理-更正项目", {}, {},
                         {QStringLiteral("系统设计-功能部署"), QStringLiteral("系统设计-字段映射"), QStringLiteral("系统设计-数据关联"),
                          QStringLiteral("系统管理-更正项目")},
                         {QStringLiteral("sys_deploy"), QStringLiteral("sys_mapping"), QStringLiteral("sys_relation")}, {}};
    s.back().Run = seedFunctionsOf(49);
    // 50: moving an older database's system tables by one upgrade scheme.
    s << TVelUpgradeStep{50, "系统管理-系统升级", {}, {}, {QStringLiteral("系统管理-系统升级")}, {}, {}};
    s.back().Run = seedFunctionsOf(50);
    // 51: the install packaging window (系统设计\产品打包).
    s << TVelUpgradeStep{51, "系统设计-产品打包", {}, {}, {QStringLiteral("系统设计-产品打包")}, {}, {}};
    s.back().Run = seedFunctionsOf(51);
    // 52: the grids, sessions, logics and data selections generated for a
    // data object belong to it (sSystem, sDataName, the logic's own name);
    // the template rows of the entity and voucher kinds and the template
    // functions over them; 生成定义 and 生成脚本 of 系统设计\数据对象.
    {
      QStringList columns;
      for (const char* table : {"sys_grid", "sys_session", "sys_logic", "sys_data_interfere"})
        for (const char* column : {"sSystem", "sDataName"}) columns << QStringLiteral("%1.%2").arg(QLatin1String(table), QLatin1String(column));
      columns << QStringLiteral("sys_logic.sLogicName");
      s << TVelUpgradeStep{52,
                           "sys_grid, sys_session, sys_logic, sys_data_interfere: sSystem, sDataName; sys_logic.sLogicName; "
                           "系统管理-查询脚本, -数据显示, -数据会话, -数据逻辑, -数据干涉",
                           {},
                           columns,
                           {QStringLiteral("系统管理-查询脚本"), QStringLiteral("系统管理-数据显示"), QStringLiteral("系统管理-数据会话"),
                            QStringLiteral("系统管理-数据逻辑"), QStringLiteral("系统管理-数据干涉")},
                           {QStringLiteral("sys_grid"), QStringLiteral("sys_session"), QStringLiteral("sys_logic"),
                            QStringLiteral("sys_data_interfere"), QStringLiteral("数据模板-实体模板"), QStringLiteral("数据模板-单据模板")},
                           seedFunctionsOf(52)};
    }
    // 53: indexes for reading salary and attendance rows by period and
    // employee with plain comparisons (the unique indexes of those tables
    // hold lower() of their columns); the upgrade adds them.
    s << TVelUpgradeStep{53, "ix_slm_salary_period, ix_atm_salary_period, ix_atm_daily_period", {}, {}, {}, {}, {}};
    // 54: on SQLite the operation log's AUTOINCREMENT counter row comes
    // first in sqlite_sequence, where every log line's insert looks it up;
    // the correction methods move the design stamp (their triggers come
    // with the upgrade's design stamp statements).
    s << TVelUpgradeStep{54, "the operation log's id counter read first; sys_rectify, sys_rectify_detail move the design stamp",
                         {}, {}, {}, {}, PutLogCounterFirst};
    // 55: on SQLite the operation log numbers its lines without the
    // engine's AUTOINCREMENT counter (one page less written per logged
    // call); a trigger keeps the highest id of deleted newest lines, so
    // ids stay unique and increasing.
    s << TVelUpgradeStep{55, "the operation log's ids without the AUTOINCREMENT counter on SQLite", {}, {}, {}, {},
                         VelSuiteBuilderImpl::DropLogIdCounter};
    // 56: the punch stamp: atm_checkin, atm_schedule, atm_shift and
    // atm_result move it through triggers (they come with the upgrade's
    // punch stamp statements), so the punch judge knows when nothing it
    // judged from has changed.
    s << TVelUpgradeStep{56, "the punch stamp's triggers on atm_checkin, atm_schedule, atm_shift, atm_result", {}, {}, {}, {}, {}};
    // 57: the design functions that move server formulas, upgrade items and
    // function links between suites as files.
    s << TVelUpgradeStep{57, "系统设计-服务器公式, 系统设计-升级项目, 系统设计-功能链接", {}, {},
                         {QStringLiteral("系统设计-服务器公式"), QStringLiteral("系统设计-升级项目"), QStringLiteral("系统设计-功能链接")},
                         {QStringLiteral("sys_formula"), QStringLiteral("sys_migration"), QStringLiteral("sys_function_link")}, {}};
    s.back().Run = seedFunctionsOf(57);
    return s;
  }();
  return steps;
}

void UpgradeSchema(TVelConnection& connection) {
  const TVelSuiteEngine engine = EngineOf(connection);
  const int from = StoredSchemaVersion(connection);
  if (from >= VelSuiteSchemaVersion) return;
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
  for (const TVelUpgradeStep& step : UpgradeSteps())
    if (step.Version > from && step.Run) step.Run(connection);
  for (const QString& sql : VelDesignStampDDL(engine)) connection.ExecuteNative(sql);
  for (const QString& sql : VelPunchStampDDL(engine)) connection.ExecuteNative(sql);
  SetInternalParam(connection, QStringLiteral("架构版本"), QString::number(VelSuiteSchemaVersion));
  SetInternalParam(connection, QStringLiteral("系统表版本"), QString::fromLatin1(VelSystemTableVersion));
  MoveChangeStamp(connection);
}

// True when a unique index of the table already holds the row's values
// (a designer's menu entry of the same name, say).
bool UniqueKeyTaken(TVelConnection& connection, const TVelTableDef& t, const QVariantMap& values) {
  for (const TVelIndexDef& index : t.Indexes) {
    if (!index.Unique) continue;
    QStringList where;
    QVariantList params;
    for (const QString& column : index.Columns) {
      where << QStringLiteral("lower(%1) = lower(?)").arg(column);
      QVariant value;
      for (auto v = values.begin(); v != values.end(); ++v)
        if (v.key().compare(column, Qt::CaseInsensitive) == 0) value = v.value();
      params << value.toString();
    }
    if (!connection.QueryNative(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(t.Name, where.join(QStringLiteral(" AND "))), params)->IsEmpty())
      return true;
  }
  return false;
}

void AddSeedFunctions(TVelConnection& connection, const QStringList& functions, const QStringList& datas) {
  if (functions.isEmpty() && datas.isEmpty()) return;
  static const bool seeds = (VelInitSuiteSeeds(), true);
  Q_UNUSED(seeds);
  QFile f(QStringLiteral(":/velmor/suite/template.json"));
  if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("程序中缺少帐套模板的种子数据。"));
  const QJsonObject tables = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tables")).toObject();
  auto missing = [&](const char* table, const char* column, const QString& name) {
    return connection
        .QueryNative(QStringLiteral("SELECT 1 FROM %1 WHERE lower(%2) = lower(?)").arg(QString::fromLatin1(table), QString::fromLatin1(column)),
                     {name})
        ->IsEmpty();
  };
  // Every seed row of a suite table whose column holds one of the names.
  auto add = [&](const QString& column, const QStringList& names, bool skipFunctionRows) {
    for (auto it = tables.begin(); it != tables.end(); ++it) {
      if (!VelFindSuiteTable(it.key())) continue;
      for (const QJsonValue& row : it.value().toArray()) {
        const QJsonObject o = row.toObject();
        if (skipFunctionRows && o.contains(QStringLiteral("sFunction"))) continue;
        const QString name = o.value(column).toString();
        if (name.isEmpty() || !names.contains(name, Qt::CaseInsensitive)) continue;
        const QVariantMap values = SeedRow(it.key(), row);
        if (!UniqueKeyTaken(connection, *VelFindSuiteTable(it.key()), values)) InsertRow(connection, it.key(), values);
      }
    }
  };
  QStringList newFunctions, newDatas;
  for (const QString& name : functions)
    if (missing("sys_function", "sFunction", name)) newFunctions << name;
  for (const QString& name : datas)
    if (missing("sys_data", "sDataName", name)) newDatas << name;
  add(QStringLiteral("sFunction"), newFunctions, false);
  add(QStringLiteral("sDataName"), newDatas, true);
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

void ResetIdentity(TVelConnection& connection, const QString& table) {
  if (EngineOf(connection) != TVelSuiteEngine::sePostgreSQL) {
    // An operation log made again by a copy gets back the trigger that
    // keeps its ids from coming back.
    if (table.compare(QLatin1String("sys_log"), Qt::CaseInsensitive) == 0 && connection.TableExists(QStringLiteral("sys_stamp")))
      for (const QString& sql : VelLogIdDDL(TVelSuiteEngine::seSQLite)) connection.ExecuteNative(sql);
    return;
  }
  connection.QueryNative(QStringLiteral("SELECT setval(s, COALESCE((SELECT MAX(rid) FROM %1), 0) + 1, false) "
                                        "FROM (SELECT pg_get_serial_sequence(?, 'rid') AS s) q WHERE s IS NOT NULL")
                             .arg(table),
                         {table.toLower()});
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
