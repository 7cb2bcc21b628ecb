#pragma once
// The business tables the generic data object works on: which tables the
// data designs name, the physical columns of a table, the record ids the
// server hands out, the system columns it fills from the session, and the
// "<table>_<column>" select lists of its answers.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/security/VelSqlGuard.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <memory>

enum class TVelColumnClass { ccText, ccInteger, ccFloat, ccBool, ccBlob };

struct TVelTableColumn {
  QString Name;  // spelled as the designs spell it
  TVelColumnClass Class = TVelColumnClass::ccText;
};

class TVelTableColumns {
public:
  QString Table;
  QVector<TVelTableColumn> Columns;
  const TVelTableColumn* Find(const QString& name) const;
  bool Has(const QString& name) const { return Find(name) != nullptr; }
};

// What the server read of the suite's design tables (data, elements,
// functions, logic), kept with the call's connection from call to call
// while the design stamp stands: every write to those tables moves it
// (by trigger, whoever writes), and a write on the connection itself
// sets the facts aside at once.
struct TVelDesignFacts {
  qint64 Stamp = -1;
  int Writes = 0;  // the connection's design writes they were read after
  // By kind and key ("spellings\n<table>"); each kind one type.
  QHash<QString, std::shared_ptr<const void>> Items;
};

namespace VelDataTables {

// The design facts of the call's connection; null when nothing may be
// kept: the suite has no design stamp, or the call wrote the design.
TVelDesignFacts* DesignFacts(TVelCallContext& c);

// A fact read by read() the first time and kept under key while the
// design stands; read() again on each use where nothing may be kept.
template <class T, class Read>
std::shared_ptr<const T> DesignFact(TVelCallContext& c, const QString& key, Read read) {
  TVelDesignFacts* facts = DesignFacts(c);
  if (!facts) return std::make_shared<const T>(read());
  if (auto it = facts->Items.constFind(key); it != facts->Items.constEnd()) return std::static_pointer_cast<const T>(it.value());
  auto fact = std::make_shared<const T>(read());
  facts->Items.insert(key, fact);
  return fact;
}

// True when a data design (sys_data or sys_element) names the table and it
// is none of the log-on tables.
bool IsDesignedTable(TVelCallContext& c, const QString& table);
// The check the SQL guard uses for client SQL of the data object.
TVelTableCheck DesignedTableCheck(TVelCallContext& c);
// Raises unless the table is designed and exists; returns its columns.
TVelTableColumns RequireTable(TVelCallContext& c, const QString& table);
// The physical columns of a table (empty when there is no such table).
TVelTableColumns Columns(TVelCallContext& c, const QString& table);

// "t.col AS "t_col", ..." over every column of the table.
QString PrefixedSelectList(const TVelTableColumns& t);
// The stored record of that id with prefixed columns.
TVelRecordsetPtr PrefixedRecord(TVelCallContext& c, const TVelTableColumns& t, qint64 rid);

// The next record id of a table: unique under concurrent callers on both
// engines, and above every id the table already holds.
qint64 NextRid(TVelCallContext& c, const QString& table);
// The first of count new values of an id column (rid, or a voucher's vid),
// handed out the same way; the caller uses first .. first + count - 1.
qint64 NextId(TVelCallContext& c, const QString& table, const QString& column, int count = 1);

// A client's value converted for the column (numbers from text, "是"/"否"
// for flags, empty text as 0 for numbers).
QVariant ColumnValue(const TVelTableColumn& column, const QVariant& value);

// True for the system columns only the server writes (ids, owners, audit
// trail, sharding and hierarchy stamps), and for the control columns of
// workflow and status (hStatus, HCtrlID), which change only through the
// operations that own them (their logic rows).
bool IsServerColumn(const QString& column);
// The same for a name already case-folded (QString::toCaseFolded).
bool IsFoldedServerColumn(const QString& folded);

}  // namespace VelDataTables

// The data design named in the call ("数据信息.数据名称" of the global set).
struct TVelDataDesign {
  QString Name;
  QString Kind;
  QString TableName;
  QString Sheet;
  QString SqlString;
};

namespace VelDataTables {

// The design of that data name; raises "未发现数据 X 的定义。" without one.
TVelDataDesign RequireDesign(TVelCallContext& c, const QString& dataName);
// The function of the call ("功能信息.功能名称").
QString CallFunction(const TVelCallContext& c);
// Raises unless the user may use the function of the call and, when an
// action is named and the function is grant-controlled, holds its grant.
// Administrators pass.
void RequireRights(TVelCallContext& c, const QString& action);
// The add right: "增加" or "复制" (a copy is an insert); the refusal of
// "增加" when the caller holds neither.
void RequireAddRights(TVelCallContext& c);
// The same for a function named by the caller (posting and pushing into
// another function).
void RequireRightsOn(TVelCallContext& c, const QString& function, const QString& action);
// A change binds to the function of the call: the table must be one of
// that function's own data design (sys_function.sDataName: its table and
// the tables of its elements), whatever the caller's level. Only an
// administrator's call that names no function is not bound to one.
void RequireFunctionTable(TVelCallContext& c, const QString& table);
// A read binds the same way, to the function's own data or a data name
// its definition names (sheets, lookups, data minings, the data of the
// functions it opens).
// The refusal names the data's table.
void RequireReadableData(TVelCallContext& c, const QString& dataName, const QString& table);
void RequireReadableTable(TVelCallContext& c, const QString& table);
// True when the call's function may read the table (the rule above).
bool IsReadableTable(TVelCallContext& c, const QString& table);
// The tables conditions and sub-queries of a data call may read: those of
// the readable data of the call's function (every designed table for an
// administrator's call that names no function).
TVelTableCheck ReadableTableCheck(TVelCallContext& c);

// Lower-case data names the functions (lower-case names) may read.
QSet<QString> ReadableDataNames(TVelCallContext& c, const QSet<QString>& functions);
// Lower-case table names of those data names (design and element tables).
QSet<QString> TablesOfData(TVelCallContext& c, const QSet<QString>& dataNames);
// Lower-case values one column of the element rows of those data names
// holds: the dictionaries (sDataDicName) or numbering rules (sSequenceNo)
// their fields use.
QSet<QString> ElementValuesOfData(TVelCallContext& c, const QSet<QString>& dataNames, const QString& column);

// A condition of the server's own with its "?" values.
struct TVelBoundCondition {
  QString Where;
  QVariantList Params;
  bool IsEmpty() const { return Where.isEmpty(); }
};
// The level rule on a table for a caller below level 3 with a level path
// L: records without a level, of level L or below it ("L\..."), and the
// records shared with the caller (sys_record_grant). Empty for other
// callers, for the tables of dictionaries, parameters and numbering, and
// for tables without a level column. On a per-user table (messages, memos,
// shortcuts: VelFindOwnRowsTable) it is the owner rule instead: the
// caller's own rows only.
TVelBoundCondition LevelCondition(TVelCallContext& c, const TVelTableColumns& cols);
// The columns of a table the caller never reads through client SQL: the
// withheld ones (VelIsWithheldColumn) and, for a caller below level 3
// without a grant in 人事管理, the employee file's pay columns. Empty for
// most tables.
QStringList WithheldColumns(TVelCallContext& c, const QString& table);
// True when the caller sees the employee file's pay: level 3 and above, or
// a grant row on a grant-controlled function of the system 人事管理.
bool SeesPay(TVelCallContext& c);
// What stands in a table's place in the caller's raw SQL, as one
// sub-query: only the caller's own rows of a per-user table (the owner
// bound by mark), and each withheld column always empty (Null, of its own
// type). Empty when the table is read as it is. aliased: an alias follows
// the name, else the sub-query takes the table's name.
QString RawSqlStandIn(TVelCallContext& c, const QString& table, bool aliased, const QString& mark);
// The column naming the owner of a per-user table's rows when the owner
// rule binds this caller ("" otherwise).
QString OwnerColumn(const TVelCallContext& c, const QString& table);
// "<table>.<owner> = ?" with the caller's name; empty where no owner rule binds.
TVelBoundCondition OwnRowsCondition(TVelCallContext& c, const TVelTableColumns& cols);
// False when the row of that id belongs to another user (or does not exist)
// under the owner rule; true on other tables.
bool IsOwnRow(TVelCallContext& c, const QString& table, qint64 rid);
// True when the record is shared with the logged-on user for that operation
// (a share with an empty grant allows every operation).
bool IsSharedWithUser(TVelCallContext& c, const QString& table, qint64 rid, const QString& operation);

// The table of a data call: "会话信息.操作表名", else "数据信息.表名".
QString CallTable(const TVelCallContext& c);
// A record id from a set: "rid", else "<table>_rid"; 0 when neither.
qint64 RecordId(const TVelParameters& p, const QString& table);

}  // namespace VelDataTables
