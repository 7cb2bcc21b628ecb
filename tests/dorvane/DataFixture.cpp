/*
 * Builds the demo goods table with its design rows, logs on as Admin and sends calls to the server
 * on behalf of the tests. The set-up writes its rows straight through the connection, while goods
 * rows are added later through the sys_data object, so they take the same path as a client's
 * insert. A call combines the demo function's global values, the current FToken and the caller's
 * session values. Answers come back as recordsets, from which one column is read out as strings.
 * The helper for parallel calls needs no fixture.
 */
#include "DataFixture.h"

#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QMutex>
#include <thread>
#include <vector>

QStringList ResultColumn(const QVariant& rstrs, const QString& field) {
  QStringList values;
  // A variant without a recordset gives an empty list, the same answer as a recordset without
  // rows.
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return values;
  for (rs->First(); !rs->Eof(); rs->Next()) values << rs->AsString(field);
  return values;
}

void DataObjectFixture::Exec(const QString& sql, const QVariantList& params) { Conn().Execute(sql, params); }

void DataObjectFixture::SetUp() {
  DorvaneTest::SetUp();
  // A skip in the base set-up returns from that function alone, so without this check the table
  // would still be built.
  if (IsSkipped()) return;
  TVelTableSchema schema(kGoods);
  schema.AddSystemFields();
  schema.AddField(QStringLiteral("sCode"), dtString, 20, 0);
  schema.AddField(QStringLiteral("sName"), dtString, 60, 0);
  schema.AddField(QStringLiteral("sUnit"), dtString, 20, 0);
  schema.AddField(QStringLiteral("sClass"), dtString, 100, 0);
  schema.AddField(QStringLiteral("iQty"), dtInteger, 0, 0);
  schema.AddField(QStringLiteral("nPrice"), dtFloat, 28, 12);
  // Exec takes Access SQL or T-SQL, so on PostgreSQL the generator writes T-SQL, and Access SQL
  // otherwise.
  TVelCreateTableSqlGenerator gen(IsPg() ? dbkSqlServer : dbkAccess, &schema);
  gen.Gen();
  for (int i = 0; i < gen.Count(); ++i) Exec(gen.Item(i));

  auto row = [&](const char* table, const QVariantMap& values) {
    VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
  };
  row("sys_data", {{"sDataName", kGoods}, {"sKind", QStringLiteral("实体")}, {"sCaption", QStringLiteral("商品")},
                   {"sTableName", kGoods}});
  // Gives the elements orderno 1 (sCode) to 6 (nPrice).
  int order = 0;
  for (const char* f : {"sCode", "sName", "sUnit", "sClass", "iQty", "nPrice"})
    row("sys_element", {{"sDataName", kGoods}, {"sTableName", kGoods}, {"sFieldName", QString::fromLatin1(f)},
                        {"sFullName", kGoods + QLatin1Char('_') + QString::fromLatin1(f)}, {"sCaption", QString::fromLatin1(f)},
                        {"sDataType", QStringLiteral("字符串")}, {"orderno", ++order}});
  row("sys_function", {{"sSystem", QStringLiteral("演示")}, {"sFunction", kGoodsFunction}, {"sCaption", kGoodsFunction},
                       {"sDataName", kGoods}, {"sEnabled", QStringLiteral("是")}, {"iLevel", 1},
                       {"sGrant", QStringLiteral("新增\r\n修改\r\n删除\r\n审核")}});
  row("sys_deploy", {{"sSystem", QStringLiteral("演示")}, {"sName", QStringLiteral("演示\\演示商品")}, {"sFunction", kGoodsFunction},
                     {"sVisible", QStringLiteral("是")}, {"iLevel", 1}});
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
}

QVariant DataObjectFixture::FunctionGlobal(const QString& token, const std::map<QString, QVariant>& extra) const {
  std::map<QString, QVariant> g{{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                {QStringLiteral("用户信息.会话令牌"), token},
                                {QStringLiteral("功能信息.功能名称"), kGoodsFunction},
                                {QStringLiteral("功能信息.数据名称"), kGoods},
                                {QStringLiteral("数据信息.数据名称"), kGoods},
                                {QStringLiteral("数据信息.表名"), kGoods}};
  // Laid over the defaults: a key in both takes the caller's value, so a test can swap the
  // function and keep the token.
  for (const auto& [k, v] : extra) g[k] = v;
  return Params(g);
}

TVelCallResult DataObjectFixture::DataCall(const QString& object, const QString& method,
                                           const std::map<QString, QVariant>& session, const QVariant& record,
                                           const std::map<QString, QVariant>& extraGlobal) {
  return Invoke(object, method, FunctionGlobal(FToken, extraGlobal), record, Params(session));
}

qint64 DataObjectFixture::AddGoods(const QString& code, const QString& name, int qty, double price) {
  const TVelCallResult r = DataCall(QStringLiteral("sys_data"), QStringLiteral("insert"),
                                    {{QStringLiteral("会话信息.操作表名"), kGoods},
                                     {QStringLiteral("会话信息.操作名称"), QStringLiteral("增加")},
                                     {QStringLiteral("sCode"), code},
                                     {QStringLiteral("sName"), name},
                                     {QStringLiteral("iQty"), QString::number(qty)},
                                     {QStringLiteral("nPrice"), QString::number(price)}});
  // ASSERT needs a void function, so a failed insert is reported here and the method goes on to
  // return 0.
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  const QStringList rid = ResultColumn(r.rstrs, kGoods + QStringLiteral("_rid"));
  return rid.isEmpty() ? 0 : rid.first().toLongLong();
}

QSet<QString> VelParallelCalls(int threads, int calls, const std::function<TVelCallResult(int, int)>& call,
                               const std::function<QString(const TVelCallResult&)>& take, QStringList& errors) {
  QMutex lock;
  QSet<QString> values;
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    // t is copied because the loop changes it; the references stay valid because the threads are
    // joined before the function returns.
    running.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) {
        const TVelCallResult r = call(t, i);
        // The call itself runs outside the lock, so calls overlap. A failed result still goes
        // through take, and its value joins the set.
        QMutexLocker guard(&lock);
        if (r.result != 1) errors << r.rststr;
        values.insert(take(r));
      }
      // Runs on the worker itself, after its last call, because it is given no thread to act for.
      VelCloseThreadConnections();
    });
  }
  for (std::thread& th : running) th.join();
  return values;
}
