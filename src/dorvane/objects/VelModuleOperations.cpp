/*
 * Keeps one process-wide registry of module operations, table writers and business objects, and
 * runs them for incoming calls. Lookups copy an entry out under the read lock and release it
 * before any handler runs, so a handler may use the registry itself. Named operations try the
 * function's stored logic first and the registry second; row writes are bracketed by BeforeWrite
 * and AfterWrite. Methods of business objects get their table check wrapped around them at
 * registration, and the SQL of logic steps is scanned for tables a writer reserves.
 */
#include "dorvane/objects/VelModuleOperations.h"

#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"

#include <QHash>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <optional>

namespace VelModuleOperationsImpl {

// Operations under "kind\nname\nf:function" or "kind\nname\nt:table",
// names and owners in lower case; writers under the table in lower case.
struct TRegistry {
  // Guards the three containers below. It is not recursive, so code holding it must not call
  // another function here that locks.
  QReadWriteLock Lock;
  QHash<QString, TVelModuleOperation> Operations;
  QHash<QString, TVelTableWriter> Writers;
  QVector<VelModuleOperations::TVelModuleObject> Objects;
};

// Built on first use, so registration also works from static initialisers in other source files.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// The function wins over the table: an operation registered with both is filed under the function
// alone, and Remove needs the same pair. Kind mkOperation, name " Post " and function "Bill" give
// "1\npost\nf:bill". The f: and t: prefixes keep a function and a table of the same name apart.
QString Key(TVelModuleKind kind, const QString& name, const QString& function, const QString& table) {
  const QString owner = function.trimmed().isEmpty() ? QStringLiteral("t:") + table.trimmed().toLower()
                                                     : QStringLiteral("f:") + function.trimmed().toLower();
  return QString::number(int(kind)) + QLatin1Char('\n') + name.trimmed().toLower() + QLatin1Char('\n') + owner;
}

// The registered operation for the function, else for the table.
std::optional<TVelModuleOperation> Find(TVelModuleKind kind, const QString& function, const QString& table, const QString& name) {
  TRegistry& r = Registry();
  QReadLocker lock(&r.Lock);
  if (r.Operations.isEmpty() || name.trimmed().isEmpty()) return std::nullopt;
  if (!function.trimmed().isEmpty()) {
    const auto it = r.Operations.constFind(Key(kind, name, function, QString()));
    // Returned by value, so the copy outlives the lock and a Remove made while the handler runs.
    if (it != r.Operations.constEnd()) return *it;
  }
  if (!table.trimmed().isEmpty()) {
    const auto it = r.Operations.constFind(Key(kind, name, QString(), table));
    if (it != r.Operations.constEnd()) return *it;
  }
  return std::nullopt;
}

}  // namespace VelModuleOperationsImpl

namespace VelModuleOperations {

using namespace VelModuleOperationsImpl;

void Register(const TVelModuleOperation& operation) {
  // Run calls the handler without testing it, so an empty one has to be refused here.
  if (operation.Name.trimmed().isEmpty() || !operation.Handler ||
      (operation.Function.trimmed().isEmpty() && operation.Table.trimmed().isEmpty()))
    throw EVelError(QStringLiteral("模块操作“%1”没有名称、处理或所属的功能和表。").arg(operation.Name));
  TRegistry& r = Registry();
  QWriteLocker lock(&r.Lock);
  const QString key = Key(operation.Kind, operation.Name, operation.Function, operation.Table);
  // QHash::insert would silently replace the earlier operation.
  if (r.Operations.contains(key)) throw EVelError(QStringLiteral("模块操作“%1”已经登记过。").arg(operation.Name));
  r.Operations.insert(key, operation);
}

void RequireMethodTables(TVelCallContext& c, const QString& object, const QString& method, const TVelMethodTables& tables) {
  if (tables.OwnRowsOnly) return;
  const QString function = VelDataTables::CallFunction(c);
  // An administrator's call that names no function is bound to none, as
  // data calls are.
  if (function.isEmpty() && c.User.Level >= ulAdmin) return;
  if (function.isEmpty()) throw EVelError(QStringLiteral("没有指定功能，不能进行数据操作。"));
  VelDataTables::RequireRights(c, QString());
  // Throws on every call, so the loop below never goes on past a refused table.
  const auto refuse = [&](const QString& table) {
    throw EVelError(QStringLiteral("您没有在功能“%1”中使用“%2.%3”的权限：功能的数据中没有表 %4。")
                        .arg(function, object, method, table.isEmpty() ? QStringLiteral("（未指定）") : table));
  };
  for (const QString& table : tables.Tables) {
    if (table == QLatin1String("*")) {
      const QString named = VelDataTables::CallTable(c);
      if (named.isEmpty()) refuse(named);
      // A refusal from the table check is replaced by this method's own message; exceptions of
      // other types pass through unchanged.
      try {
        VelDataTables::RequireFunctionTable(c, named);
      } catch (const EVelError&) {
        refuse(named);
      }
      continue;
    }
    if (!VelDataTables::IsReadableTable(c, table)) refuse(table);
  }
}

void RegisterObject(const QString& name, const QVector<TVelMethodDef>& given, const QHash<QString, TVelMethodTables>& tables) {
  QVector<TVelMethodDef> methods = given;
  const QString object = name.trimmed();
  for (TVelMethodDef& m : methods) {
    if (!m.Handler) continue;
    // The lookup is by exact method name, capitals included. A missing entry yields a default
    // value with no tables and OwnRowsOnly false, which the next test refuses.
    const TVelMethodTables declared = tables.value(m.Name);
    if (declared.Tables.isEmpty() && !declared.OwnRowsOnly)
      throw EVelError(QStringLiteral("模块方法“%1.%2”没有声明它读写的表。").arg(object, m.Name));
    // The lambda copies the original handler into inner before m.Handler is overwritten, so it
    // calls the original and not itself. Everything is captured by value because the wrapper
    // outlives this function's arguments.
    m.Handler = [declared, object, method = m.Name, inner = m.Handler](TVelCallContext& c) {
      RequireMethodTables(c, object, method, declared);
      inner(c);
    };
  }
  TRegistry& r = Registry();
  QWriteLocker lock(&r.Lock);
  // Checked under the same write lock as the append, so two threads cannot both add the same name.
  for (const TVelModuleObject& o : std::as_const(r.Objects))
    if (o.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
      throw EVelError(QStringLiteral("业务对象“%1”已经登记过。").arg(name));
  r.Objects.append({object, methods, tables});
}

QVector<TVelModuleObject> Objects() {
  TRegistry& r = Registry();
  QReadLocker lock(&r.Lock);
  // The caller gets a snapshot; objects registered later do not appear in it.
  return r.Objects;
}

void RegisterWriter(const TVelTableWriter& writer) {
  // A blank table must not get in: HasWriter takes an empty Table to mean that there is no writer.
  if (writer.Table.trimmed().isEmpty()) throw EVelError(QStringLiteral("模块的写入处理没有指定表。"));
  TRegistry& r = Registry();
  QWriteLocker lock(&r.Lock);
  const QString key = writer.Table.trimmed().toLower();
  if (r.Writers.contains(key)) throw EVelError(QStringLiteral("表 %1 的写入处理已经登记过。").arg(writer.Table));
  r.Writers.insert(key, writer);
}

void Remove(TVelModuleKind kind, const QString& name, const QString& function, const QString& table) {
  TRegistry& r = Registry();
  QWriteLocker lock(&r.Lock);
  r.Operations.remove(Key(kind, name, function, table));
}

void RemoveWriter(const QString& table) {
  TRegistry& r = Registry();
  QWriteLocker lock(&r.Lock);
  r.Writers.remove(table.trimmed().toLower());
}

bool Has(TVelModuleKind kind, const QString& function, const QString& table, const QString& name) {
  return Find(kind, function, table, name).has_value();
}

TVelLogicRun Run(TVelCallContext& c, TVelModuleKind kind, const QString& function, const QString& table, const QString& name,
                 const TVelBindSources& sources) {
  TVelLogicRun run;
  const std::optional<TVelModuleOperation> op = Find(kind, function, table, name);
  if (!op) return run;
  run.Found = true;
  // The handler sees the name as registered, not as the call spelled it. Rows may stay null while
  // Found is true, so callers should test Found.
  run.Rows = op->Handler(c, TVelModuleCall{function, table, op->Name, sources});
  return run;
}

TVelLogicRun RunNamed(TVelCallContext& c, const QString& function, const QString& table, const QString& name,
                      const TVelBindSources& sources) {
  TVelLogicRun run = VelLogicEngine::Run(c, function, name, sources);
  // Found decides, not Rows: a logic that ran without producing rows still keeps the module's
  // operation from running as well.
  if (run.Found) return run;
  return Run(c, TVelModuleKind::mkOperation, function, table, name, sources);
}

bool NamedExists(TVelCallContext& c, const QString& function, const QString& table, const QString& name) {
  return VelLogicEngine::Exists(c, function, name) || Has(TVelModuleKind::mkOperation, function, table, name);
}

TVelTableWriter Writer(const QString& table) {
  TRegistry& r = Registry();
  QReadLocker lock(&r.Lock);
  if (r.Writers.isEmpty()) return {};
  // value() gives a default writer for an unknown table: empty Table, no handlers, no refusal.
  return r.Writers.value(table.trimmed().toLower());
}

bool HasWriter(const QString& table) { return !Writer(table).Table.isEmpty(); }

void BeforeWrite(TVelCallContext& c, TVelWriteKind kind, const QString& table, qint64 rid) {
  const TVelTableWriter w = Writer(table);
  if (w.Before) w.Before(c, TVelTableWrite{kind, table, rid});
}

void AfterWrite(TVelCallContext& c, TVelWriteKind kind, const QString& table, qint64 rid) {
  // Looked up afresh, since registrations may change during a call; After should not rely on its
  // own Before having run.
  const TVelTableWriter w = Writer(table);
  if (w.After) w.After(c, TVelTableWrite{kind, table, rid});
}

QStringList WrittenTables(const QString& sql) {
  // Quoted texts and comments blanked out first, so a word inside them is
  // never taken for a statement.
  static const QRegularExpression hidden(QStringLiteral("'(?:[^']|'')*'|--[^\n]*|/\\*.*?\\*/"),
                                         QRegularExpression::DotMatchesEverythingOption);
  QString text = sql;
  text.replace(hidden, QStringLiteral(" "));
  // Allows one schema prefix and an opening [, " or ` before the name, and captures the bare name.
  // Unicode properties let \w match Chinese table names. For UPDATE dbo.[Stock] SET a = 'DELETE
  // FROM b' the quoted text is already blank, so the result is just "stock".
  static const QRegularExpression writes(
      QStringLiteral("\\b(?:INSERT(?:\\s+OR\\s+\\w+)?\\s+INTO|REPLACE\\s+INTO|MERGE\\s+INTO|UPDATE(?:\\s+OR\\s+\\w+)?|DELETE(?:\\s+FROM)?|"
                     "TRUNCATE(?:\\s+TABLE)?|DROP\\s+TABLE(?:\\s+IF\\s+EXISTS)?|ALTER\\s+TABLE)\\s+(?:ONLY\\s+)?"
                     "[\\[\"`]?(?:\\w+[\\]\"`]?\\.[\\[\"`]?)?(\\w+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  QStringList tables;
  for (auto it = writes.globalMatch(text); it.hasNext();) {
    // Lower case, as the keys of Writers are.
    const QString table = it.next().captured(1).toLower();
    if (!tables.contains(table)) tables << table;
  }
  return tables;
}

void RequireLogicMayWrite(const QString& sql) {
  TRegistry& r = Registry();
  {
    // The braces end this lock before Writer takes it again below: a second read lock on the same
    // thread could deadlock with a waiting writer. The scan also spares the SQL parsing when no
    // writer has a refusal.
    QReadLocker lock(&r.Lock);
    bool guarded = false;
    for (const TVelTableWriter& w : std::as_const(r.Writers)) guarded = guarded || !w.LogicRefusal.isEmpty();
    if (!guarded) return;
  }
  for (const QString& table : WrittenTables(sql)) {
    const TVelTableWriter w = Writer(table);
    if (!w.LogicRefusal.isEmpty()) throw EVelError(w.LogicRefusal);
  }
}

}  // namespace VelModuleOperations
