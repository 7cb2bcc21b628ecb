#pragma once
// The maintenance object (Tcio_sys_maintain): data corrections. RectifyData
// runs the items of one correction definition for one spreadsheet row,
// all of them or none, with the row's values bound.
#include "dorvane/VelDorvaneCall.h"

#include <QString>
#include <QVector>

class TVelSysMaintain {
public:
  static QVector<TVelMethodDef> Methods();
};

// Raises unless Sql is one data-changing statement (UPDATE, DELETE or
// INSERT) without separators, comments, "?" marks, schema or session
// keywords, and without the log-on tables.
void VelCheckRectifyStatement(const QString& Sql, bool AccessDates);
