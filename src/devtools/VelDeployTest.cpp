/*
 * Looks up the function of each sys_deploy row of a system in FAllFunctions and reports the rows
 * whose function is not there.
 */
#include "devtools/VelDeployTest.h"

#include "core/VelSqlUtils.h"

void TVelDeployTest::Test(const QString& TestObject) {
  TVelBaseTest::Test(TestObject);
  DoProgress(QStringLiteral("正在读取布局定义信息"));
  TVelRecordsetPtr rows = QueryBySql(QStringLiteral("SELECT * FROM sys_deploy WHERE sSystem = ") + VelSqlLiteral(TestObject));
  const int count = rows->RecordCount();
  const int functionField = rows->FieldIndex(QStringLiteral("sFunction")), nameField = rows->FieldIndex(QStringLiteral("sName"));
  // Stays -1 without a function list or without its column; the search loop is then skipped and
  // each row is reported as unresolved.
  const int known = FAllFunctions ? FAllFunctions->FieldIndex(QStringLiteral("sFunction")) : -1;
  bool failed = false;
  for (int i = 0; i < count; ++i) {
    DoProgress(QStringLiteral("正在测试布局定义是否正确"), i + 1, count);
    // Leaves without a success line, since the remaining rows have not been judged.
    if (FAbort) return;
    const QString function = rows->TextAt(i, functionField);
    bool found = false;
    for (int f = 0; known >= 0 && f < FAllFunctions->RecordCount() && !found; ++f)
      found = FAllFunctions->TextAt(f, known) == function;
    if (!found) {
      ReportError(QStringLiteral("功能引用测试"), rows->TextAt(i, nameField), QStringLiteral("其指向的功能“%1”不存在。").arg(function));
      failed = true;
    }
  }
  if (!failed) ReportSuccess(QStringLiteral("布局测试"));
}
