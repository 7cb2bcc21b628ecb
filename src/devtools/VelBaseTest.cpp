/*
 * Runs SQL for the definition tests and hands their progress and findings to callbacks; a test's
 * own query goes through the free function with its global and record sets, while its session set
 * stays out of it.
 */
#include "devtools/VelBaseTest.h"

#include "base/VelError.h"
#include "core/cio_sys_query.h"

TVelRecordsetPtr VelTestQueryBySql(const TVelParameters& Global, const TVelParameters& Record, const QString& Sql) {
  Tcio_sys_query proxy(Global.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  TVelParameters session;
  session.SetValue(QStringLiteral("sqlstr"), Sql);
  int no = 0;
  QString message;
  QVariant rs;
  // Zero means refusal here, and the server's message becomes the exception text.
  if (proxy.QueryBySQL(Global.Str(), Record.Str(), session.Str(), no, message, rs) == 0) throw EVelError(message);
  TVelRecordsetPtr result = VarToRecordset(rs);
  // A reply without a recordset becomes a newly created one rather than a null pointer.
  return result ? result : TVelRecordset::Create();
}

TVelBaseTest::TVelBaseTest()
    : FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()) {}

TVelBaseTest::~TVelBaseTest() = default;

TVelRecordsetPtr TVelBaseTest::QueryBySql(const QString& Sql) { return VelTestQueryBySql(*FGlobalParam, *FRecordParam, Sql); }

void TVelBaseTest::DoProgress(const QString& Msg, int Position, int Max) {
  if (FOnProgress) FOnProgress(this, Position, Max, Msg);
}

// The finding is dropped when no handler is set.
void TVelBaseTest::DoReport(TVelTestResult Result, const QString& TestItem, const QString& TestContent, const QString& Reason) {
  if (FOnReport) FOnReport(this, GetTestName(), TestItem, TestContent, Result, Reason, QString());
}
