#pragma once
// The business modules' hook into the business server: their named
// operations and queries, and the writers of their tables.
//
// A module registers, once, from its Register<Module>Operations
// (src/dorvane/modules/<module>/):
// - operations and queries by name, for one function or for every function
//   whose call names one table. A call's operation name
//   ("会话信息.操作名称") is looked up in the function's own sys_logic rows
//   first (a designer's logic still wins), then here (the function's
//   registration before the table's), then among the server's built-in
//   operations, before the call is refused as undefined. Queries are
//   reached through the data object's "query"; operations through the
//   data object's insert, update and delete and the voucher object's update
//   and delete with a named operation. A handler runs inside the call's
//   transaction, after the method's rights check for that name, as the
//   call's user; raising EVelError refuses the call and rolls everything
//   back. Its rows are the answer of a query, and for an operation what a
//   logic's last query would be (the data object answers the record itself
//   when the call names one).
// - a writer for any of its tables: every row the data object's insert,
//   update and delete and the voucher object's Save, SaveSingle, Update
//   and Delete write to that table goes through it, in the call's
//   transaction. Before runs before the row is written (an insert's rid is
//   0 then) or removed; After runs once the row is written (so it reads the
//   row as stored) or removed. Checks such as a loop in a bill of
//   materials or a stock balance live here; raising refuses the write.
//
// Registrations are for the whole program and are meant to be made before
// the first call; they may be made and removed while calls run.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelLogicEngine.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// What a module operation or query is handed besides the call itself.
struct TVelModuleCall {
  QString Function;         // the call's function
  QString Table;            // the table the call names (may be empty)
  QString Operation;        // the operation's name as registered
  TVelBindSources Sources;  // session, record and global values, a query's checked conditions
};

// Answers the rows of a query, or of an operation (may be null).
using TVelModuleHandler = std::function<TVelRecordsetPtr(TVelCallContext& c, const TVelModuleCall& call)>;

enum class TVelModuleKind { mkQuery, mkOperation };

struct TVelModuleOperation {
  TVelModuleKind Kind = TVelModuleKind::mkOperation;
  QString Name;      // the operation name a call gives
  QString Function;  // registered for this function (capitals ignored), or
  QString Table;     // for every function whose call names this table
  TVelModuleHandler Handler;
};

enum class TVelWriteKind { wkInsert, wkUpdate, wkDelete };

// One row a writer is asked about.
struct TVelTableWrite {
  TVelWriteKind Kind = TVelWriteKind::wkInsert;
  QString Table;  // as the design names it
  qint64 Rid = 0;
};

using TVelWriteHandler = std::function<void(TVelCallContext& c, const TVelTableWrite& write)>;

struct TVelTableWriter {
  QString Table;
  TVelWriteHandler Before;  // may be empty
  TVelWriteHandler After;   // may be empty
  // When set, the writer is the table's only way in: a logic step whose
  // SQL inserts into, updates or deletes from the table is refused with
  // this message.
  QString LogicRefusal;
};

// What a module method reads or writes. The business server runs it only
// under a function the user may use whose readable data (its own, its
// sheets', the functions' it names) holds each of Tables; "*" stands for
// the table the call names ("会话信息.操作表名", else "数据信息.表名"),
// which must be of the function's own data. OwnRowsOnly: a method of the
// caller's own rows alone that the server's own services call without a
// function (the chat service's): bound to none.
struct TVelMethodTables {
  QStringList Tables;
  bool OwnRowsOnly = false;
};

namespace VelModuleOperations {

// Registers an operation or a query (one per kind, name and function or
// table); raises EVelError for a second one of the same key or one that
// names neither a function nor a table.
void Register(const TVelModuleOperation& operation);
// Registers the writer of a table (one per table).
void RegisterWriter(const TVelTableWriter& writer);
// Take a registration back (tests, a module switched off).
void Remove(TVelModuleKind kind, const QString& name, const QString& function, const QString& table);
void RemoveWriter(const QString& table);

// True when a module registered that name for the function or the table.
bool Has(TVelModuleKind kind, const QString& function, const QString& table, const QString& name);
// Runs the registered one; Found false (and nothing run) when there is none.
TVelLogicRun Run(TVelCallContext& c, TVelModuleKind kind, const QString& function, const QString& table, const QString& name,
                 const TVelBindSources& sources);
// The function's logic of that name when it has one, else a module's
// operation: what the data and voucher objects run for a named operation.
TVelLogicRun RunNamed(TVelCallContext& c, const QString& function, const QString& table, const QString& name,
                      const TVelBindSources& sources);
// True when a logic of the function or a module's operation has that name
// (a built-in operation of that name then stands aside).
bool NamedExists(TVelCallContext& c, const QString& function, const QString& table, const QString& name);


// A module's business object, answered by name like the server's own: a
// method without a handler answers that the server does not provide it.
// Every method with a handler is bound, here in one place, to the tables
// it declares (by method name in tables; a handled method without them is
// refused at registration): the call's function must be usable and hold
// them (RequireMethodTables), else "您没有在功能“…”中使用“…”的权限：…"
// and nothing runs.
// Registered before the business server is made (each server takes the
// objects registered by then); a second one of the same name raises
// EVelError.
void RegisterObject(const QString& name, const QVector<TVelMethodDef>& methods, const QHash<QString, TVelMethodTables>& tables);
struct TVelModuleObject {
  QString Name;
  QVector<TVelMethodDef> Methods;
  QHash<QString, TVelMethodTables> Tables;  // by method name
};
QVector<TVelModuleObject> Objects();
// The binding above, for a call of object.method.
void RequireMethodTables(TVelCallContext& c, const QString& object, const QString& method, const TVelMethodTables& tables);

// The writer of a table, empty handlers when it has none.
TVelTableWriter Writer(const QString& table);
bool HasWriter(const QString& table);
// Runs the table's writer, when it has one, around one row's write.
void BeforeWrite(TVelCallContext& c, TVelWriteKind kind, const QString& table, qint64 rid);
void AfterWrite(TVelCallContext& c, TVelWriteKind kind, const QString& table, qint64 rid);
// Raises the writer's LogicRefusal when a logic step's SQL writes a table
// whose writer keeps it to itself.
void RequireLogicMayWrite(const QString& sql);
// The tables a statement inserts into, updates, replaces, merges into or
// deletes from (lower case), read past quoted texts and comments.
QStringList WrittenTables(const QString& sql);

}  // namespace VelModuleOperations
