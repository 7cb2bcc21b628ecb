#pragma once
// SQL测试: the named statements of a data object (sys_sql) run, and "查询"
// and "单头查询" return the fields their elements expect.
#include "devtools/VelDataTest.h"

#include <QStringList>

class TVelSqlStringTest : public TVelDataTest {
  VEL_TEST_CLASS(TVelSqlStringTest)
public:
  QString GetTestName() const override { return QStringLiteral("SQL测试"); }
  void Test(const QString& TestObject) override;

  // The fields a statement of this name must return.
  QStringList ExpectedFields(const QString& SqlName) const;

private:
  void TestStatement(const QString& SqlName, const QString& Sql);
};
