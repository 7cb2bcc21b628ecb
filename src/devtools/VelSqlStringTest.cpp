/*
 * Runs the stored statements of one data object and checks the columns they return. Test loads the
 * object's sys_sql rows and hands each to TestStatement, which executes the text with a condition
 * no row meets and strikes the returned field names off the list from ExpectedFields. What is left
 * over is reported as missing; fields nobody expected are ignored.
 */
#include "devtools/VelSqlStringTest.h"

#include "core/VelSqlUtils.h"
#include "core/cio_sys_query.h"

namespace {

bool SameName(const QString& a, const char* b) { return a.compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0; }

}  // namespace

void TVelSqlStringTest::Test(const QString& TestObject) {
  TVelDataTest::Test(TestObject);
  TVelRecordsetPtr rows = QueryBySql(QStringLiteral("SELECT * FROM sys_sql WHERE sDataName = ") + VelSqlLiteral(TestObject));
  const int name = rows->FieldIndex(QStringLiteral("sSqlName")), sql = rows->FieldIndex(QStringLiteral("sSqlString"));
  for (int i = 0; i < rows->RecordCount(); ++i) TestStatement(rows->TextAt(i, name), rows->TextAt(i, sql));
}

// An empty list means nothing is demanded of the columns, so a statement of any other name passes
// as soon as it runs. "单头查询" is held to fields only when the data kind is "单据", and then only to
// those of the two head sections.
QStringList TVelSqlStringTest::ExpectedFields(const QString& SqlName) const {
  QStringList expected;
  const bool query = SqlName == QStringLiteral("查询");
  const bool head = SqlName == QStringLiteral("单头查询") && SameName(FDataKind, "单据");
  if (!query && !head) return expected;
  const int full = FElements->FieldIndex(QStringLiteral("sFullName")), interactive = FElements->FieldIndex(QStringLiteral("sInteractive")),
            section = FElements->FieldIndex(QStringLiteral("sSection"));
  for (int i = 0; i < FElements->RecordCount(); ++i) {
    // Without the sInteractive column every element reads as empty and is skipped, rather than the
    // lookup failing.
    const QString shown = interactive < 0 ? QString() : FElements->TextAt(i, interactive);
    if (!SameName(shown, "交互") && !SameName(shown, "输出")) continue;
    if (head) {
      const QString s = section < 0 ? QString() : FElements->TextAt(i, section);
      if (!SameName(s, "表头") && !SameName(s, "单头扩展")) continue;
    }
    expected << FElements->TextAt(i, full);
  }
  if (query && SameName(FDataKind, "交接") && !expected.contains(QStringLiteral("selectcol"), Qt::CaseInsensitive))
    expected << QStringLiteral("selectcol");
  return expected;
}

void TVelSqlStringTest::TestStatement(const QString& SqlName, const QString& Sql) {
  Tcio_sys_query proxy(FGlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  // Never true, so the statement yields its columns without rows: "SELECT a FROM t $wherestr" runs
  // as "SELECT a FROM t WHERE 1 = 0".
  const QString where = QStringLiteral("WHERE 1 = 0");
  // The statement's own condition mark takes the empty condition here.
  FSessionParam->SetValue(QStringLiteral("SqlStr"), QString(Sql).replace(QStringLiteral("$wherestr"), where, Qt::CaseInsensitive));
  FSessionParam->SetValue(QStringLiteral("wherestr"), where);
  // Cleared because these outlive the call: a failure must not be reported with the previous
  // statement's message or recordset.
  rstno = 0;
  rststr.clear();
  rstrs.clear();
  if (proxy.QueryBySQL(FGlobalParam->Str(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) != 1) {
    ReportError(QStringLiteral("SQL测试"), SqlName, rststr);
    return;
  }
  // Starts as all expected fields and shrinks: with a and b expected and A and c returned, b
  // remains and is named in the error. A result that gives no recordset strikes nothing off.
  QStringList missing = ExpectedFields(SqlName);
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs))
    for (const QString& field : rs->FieldNames())
      for (int i = 0; i < missing.size(); ++i)
        if (missing[i].compare(field, Qt::CaseInsensitive) == 0) {
          missing.removeAt(i);
          // One returned field settles one entry; leaving here also ends the index loop over the
          // list just shortened.
          break;
        }
  if (missing.isEmpty())
    ReportSuccess(QStringLiteral("SQL测试"), SqlName);
  else
    ReportError(QStringLiteral("SQL测试"), SqlName, QStringLiteral("返回的语句中缺少字段：") + missing.join(QStringLiteral(", ")));
}
