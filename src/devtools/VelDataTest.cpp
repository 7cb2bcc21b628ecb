/*
 * Reads the sys_data row and the sys_element rows of one data object into the members that derived
 * tests use after calling this Test.
 */
#include "devtools/VelDataTest.h"

#include "core/VelSqlUtils.h"

void TVelDataTest::Test(const QString& TestObject) {
  TVelBaseTest::Test(TestObject);
  DoProgress(QStringLiteral("正在读取数据定义信息"));
  FDataInfo = QueryBySql(QStringLiteral("SELECT * FROM sys_data    WHERE sDataName = ") + VelSqlLiteral(TestObject));
  FElements = QueryBySql(QStringLiteral("SELECT * FROM sys_element WHERE sDataName = ") + VelSqlLiteral(TestObject));
  // An object without a row gets an empty kind, which avoids reading row 0 of an empty recordset.
  FDataKind = FDataInfo->IsEmpty() ? QString() : FDataInfo->TextAt(0, FDataInfo->FieldByName(QStringLiteral("sKind")));
}
