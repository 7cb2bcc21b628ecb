#pragma once
// The business objects of the data area: the generic data object (records
// of every designed business table, named queries and operation logics),
// the query object (raw SELECTs, trees), the function object (design rows
// for the schema builders, parameters, bindings, reports, configuration),
// the sequence-number object and the two data-dictionary objects.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysData {
public:
  static QVector<TVelMethodDef> Methods();
  // "query": the named operation of the call's function (default "查询"),
  // "统计" or "记录定位"; the function must be usable. The function
  // object's GetPreviewData answers the same.
  static void Query(TVelCallContext& c);
};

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
