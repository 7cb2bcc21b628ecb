#pragma once
// The business objects of the system area: the system object (log-on,
// system check, suites, passwords, users' parameters and configuration,
// grants, catalogue and deployment, periods, definition scripts, log,
// resources, elements and relations), the user object (subordinates,
// superiors, default tree actions) and the grid-format object.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysSystem {
public:
  static QVector<TVelMethodDef> Methods();
};

class TVelSysUser {
public:
  static QVector<TVelMethodDef> Methods();
};

class TVelSysFormat {
public:
  static QVector<TVelMethodDef> Methods();
};
