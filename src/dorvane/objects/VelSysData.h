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
