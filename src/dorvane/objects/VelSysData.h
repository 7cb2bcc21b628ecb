#pragma once
// The business objects of the data area: the generic data object (records
// of every designed business table, named queries and operation logics),
// the query object (raw SELECTs, trees), the function object (design rows
// for the schema builders, parameters, bindings, reports, configuration),
// the sequence-number object and the two data-dictionary objects.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"

#include <QVector>
#include <functional>
#include <optional>

class TVelSysData {
public:
  static QVector<TVelMethodDef> Methods();
  // "query": the named operation of the call's function (default "查询"),
  // "统计" or "记录定位"; the function must be usable. The function
  // object's GetPreviewData answers the same.
  static void Query(TVelCallContext& c);
  // "insert": the generic insert (and the logic "增加") of the call's
  // function, or its named logic; a push into another function runs it.
  static void Insert(TVelCallContext& c);
  // "update": the generic update (and the logic "修改") of the call's
  // function, or its named operation on the record.
  static void Update(TVelCallContext& c);
};

// The rows of the call's data ("数据信息.数据名称") as the built-in "查询"
// reads them: the design's SQL (or its table, or a voucher's heads with
// their lines) with the checked "wherestr", "havingstr" and
// "appendwherestr", the data slice and the level rule; the data must be
// readable by the call's function.
TVelRecordsetPtr VelDataQueryRows(TVelCallContext& c, const TVelParameters& record);

// Posting and push of the data object (Book, GetBookInfo, Push, PushCheck,
// GetPushItems; VelSysDataPosting.cpp) and the report engine's server
// formulas (InvokeFormula).
QVector<TVelMethodDef> VelPostingMethods();
// The source row a push or an issue finishes, named by the session values
// "SourceFunction", "SourceRid" and "SourceAction" (nothing when the call
// names no source function): the user must be able to use that function
// and hold that action, and the row of the function's table must be
// "2-确认"; it becomes "3-关闭" and its stamp rises, in the call's
// transaction. Otherwise raises "来源单据的状态已经是“%1”，不能再次%2。".
void VelCloseSourceRow(TVelCallContext& c);
void VelInvokeFormula(TVelCallContext& c);

class TVelSysQuery {
public:
  static QVector<TVelMethodDef> Methods();
};

class TVelSysFunction {
public:
  static QVector<TVelMethodDef> Methods();
};

class TVelSysSequenceNo {
public:
  static QVector<TVelMethodDef> Methods();
};

// A new record's columns that a numbering rule names (sys_sequenceno's
// table and column) and that Values leave empty get the rule's next number.
void VelNumberEmptyColumns(TVelCallContext& c, const TVelTableColumns& cols, TVelParameters& Values);

class TVelSysDataDic {
public:
  static QVector<TVelMethodDef> Methods();
};

class TVelSysDataDicDesc {
public:
  static QVector<TVelMethodDef> Methods();
};

// Adds the dictionary values a record editor collected for editable
// dictionaries ("会话信息.数据字典字符串": lines of dictionary=value) in the
// caller's transaction. A dictionary that takes no new values, an unknown
// one, or a value the dictionary would refuse is left out; the record is
// saved all the same. The voucher save passes the lines of its detail rows.
void VelAddSessionDataDicValues(TVelCallContext& c, const QString& Lines);

// The data design of a call and its checked conditions: "wherestr" and
// "appendwherestr" with the design's data slice, and "havingstr", all
// through the SQL guard over the tables the call's function may read. The
// user must be able to read the design's data.
struct TVelDataConditions {
  TVelDataDesign Design;
  QString Where;   // checked, in the suite's dialect, without "WHERE"
  QString Having;  // checked, without "HAVING"
  QVariantList WhereParams;  // values of the server's own conditions in Where
};
TVelDataConditions VelDataConditions(TVelCallContext& c);

// The placeholder sources of a call's design SQL and logics: the call's
// session, the record set, the global values and the checked conditions.
TVelBindSources VelCallSources(TVelCallContext& c, const TVelParameters& record, const QString& where = {},
                               const QString& having = {});

// Refuses texts longer than their elements' designed lengths (the same
// message the client's accessor gives); names[i] is written with values[i].
void VelRequireDesignedLengths(TVelCallContext& c, const QString& table, const QStringList& names, const QVariantList& values);

// ---- record writes shared by the data object and the voucher object ----

struct TVelLengthRule {
  QString Field;
  QString Caption;
  int Max = 0;
};

// The value a write takes for a column; none when the caller names none.
using TVelColumnValues = std::function<std::optional<QVariant>(const TVelTableColumn&)>;
// The call's session values by column name.
TVelColumnValues VelSessionValues(TVelCallContext& c);

// Adds records to one table: the server's system columns (docs/business-logic.md),
// every other column from the caller's values ('' / 0 / Null when none),
// designed lengths and unique keys checked. Everything a row does not
// change is worked out once, so many rows cost one statement each.
class TVelRecordInserter {
public:
  // ServerValues (by lower-case column name) replace what the server would
  // write into those of its columns: for module code that decides them
  // itself (the sheet of a booked sale, say), never for a caller's values.
  TVelRecordInserter(TVelCallContext& c, const TVelTableColumns& cols, const QHash<QString, QVariant>& ServerValues = {});
  // Takes the ids of that many rows in one counter step.
  void Reserve(int rows);
  // Answers the new rid; orderno 0 is the rid itself. With Stored, the
  // stored row comes back from the insert itself, under prefixed names as
  // VelDataTables::PrefixedRecord reads it (null where the database
  // numbers the rows).
  qint64 Insert(const TVelColumnValues& values, qint64 orderno = 0, TVelRecordsetPtr* Stored = nullptr);

private:
  struct TSlot {
    int Column = 0;
    enum { skClient, skServer, skRid, skOrderNo } Kind = skClient;
    QVariant Value;  // of a server column
  };
  TVelCallContext& FC;
  TVelTableColumns FCols;
  bool FByDatabase = false;
  QVector<TSlot> FSlots;
  QStringList FNames;
  QString FInsert, FInsertOrdered;
  QVector<TVelLengthRule> FRules;
  QVector<std::pair<int, int>> FRuleSlots;  // (rule, value position), in the rules' order
  QVector<QStringList> FKeys;
  qint64 FNext = 0, FEnd = 0;  // reserved ids [FNext, FEnd)
  TVelTableWriter FWriter;      // a module's writer of the table
};

// The generic change of one stored record: the columns the values name
// (server columns ignored) and the server's stamps; with stamp >= 0 the
// write compares it and refuses a stale save.
void VelUpdateRecord(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, qint64 stamp, const TVelColumnValues& values);
// The record check of the actions on one stored record (callers below level 3).
void VelRequireRecordState(TVelCallContext& c, const TVelTableColumns& cols, qint64 rid, const QString& op);
