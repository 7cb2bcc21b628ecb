#pragma once
// The business objects of the data area: the generic data object (records
// of every designed business table, named queries and operation logics),
// the query object (raw SELECTs, trees), the function object (design rows
// for the schema builders, parameters, bindings, reports, configuration),
// the sequence-number object and the two data-dictionary objects.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelDataTables.h"

#include <QVector>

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
};

// Posting and push of the data object (Book, GetBookInfo, Push, PushCheck,
// GetPushItems; VelSysDataPosting.cpp) and the report engine's server
// formulas (InvokeFormula).
QVector<TVelMethodDef> VelPostingMethods();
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
