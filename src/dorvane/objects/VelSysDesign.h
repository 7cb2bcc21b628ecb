#pragma once
// The design object of the developer tools (Tcio_sys_design): design rows
// loaded into the suite from definition and customisation files. Every
// method needs the design level; the methods not built yet answer
// "业务服务器没有提供方法 …".
#include "dorvane/VelDorvaneCall.h"

#include <QStringList>
#include <QVector>

class TVelSysDesign {
public:
  static QVector<TVelMethodDef> Methods();
};

// The tables LoadData may write (lower case). A file names its table; any
// other name is refused, so a file can never write the log-on tables or a
// business table.
const QStringList& VelLoadableDesignTables();
