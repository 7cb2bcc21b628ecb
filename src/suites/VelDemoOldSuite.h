#pragma once
// The older database the demo suite ships beside it (the program folder's
// Demo/旧版试用帐套.mdb): a suite file of the older layout (system tables
// version V4.31.001) with users, parameters, dictionary values and an
// older customer table, which 系统管理 → 产品升级 moves into the demo suite.
#include <QString>

// The system tables version of the older database.
QString VelOldDemoSuiteVersion();
// Writes the file (an existing one is replaced); raises EVelError when it
// cannot be written.
void VelWriteOldDemoSuite(const QString& FileName);
