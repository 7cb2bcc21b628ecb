// The business modules' hook on both engines: a module's named operation
// and query found after the function's own logic and before the built-in
// operations, run in the call's transaction as the call's user, and a
// module's table writer that every insert, update and delete of its table
// goes through.
#include "DataFixture.h"

#include "base/VelError.h"
#include "dorvane/objects/VelModuleOperations.h"

namespace ModuleOperationsTests {

namespace {

const QString kData = QStringLiteral("sys_data");
const QString kTable = QStringLiteral("会话信息.操作表名");
const QString kOp = QStringLiteral("会话信息.操作名称");
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Registrations of one test, taken back when it ends.
class TModuleRegistrations {
public:
  ~TModuleRegistrations() {
    for (const TVelModuleOperation& op : FOperations) VelModuleOperations::Remove(op.Kind, op.Name, op.Function, op.Table);
    for (const QString& table : FWriters) VelModuleOperations::RemoveWriter(table);
  }
  void Add(const TVelModuleOperation& op) {
    VelModuleOperations::Register(op);
    FOperations << op;
  }
  void Add(const TVelTableWriter& writer) {
    VelModuleOperations::RegisterWriter(writer);
    FWriters << writer.Table;
  }

private:
  QVector<TVelModuleOperation> FOperations;
  QStringList FWriters;
};

// The demo operation "清零" of the goods function: sets the record's
// quantity to 0 and answers how many rows it changed, written by the
// call's user.
TVelModuleOperation ClearQuantity() {
  TVelModuleOperation op;
  op.Name = U("清零");
  op.Function = kGoodsFunction;
  op.Handler = [](TVelCallContext& c, const TVelModuleCall& call) {
    const qint64 rid = c.SessionText(QStringLiteral("rid")).toLongLong();
    const int changed = c.Exec(QStringLiteral("UPDATE %1 SET iQty = 0, hModifier = ? WHERE rid = ?").arg(call.Table), {c.User.UserName, rid});
    return c.Query(QStringLiteral("SELECT %1 AS n").arg(changed));
  };
  return op;
}

// The demo query "库存合计" of every function on the goods table: the sum
// of the quantities under the call's checked condition.
TVelModuleOperation StockTotal() {
  TVelModuleOperation op;
  op.Kind = TVelModuleKind::mkQuery;
  op.Name = U("库存合计");
  op.Table = kGoods;
  op.Handler = [](TVelCallContext& c, const TVelModuleCall& call) {
    const QString where = call.Sources.Where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + call.Sources.Where;
    return c.Query(QStringLiteral("SELECT SUM(iQty) AS nTotal FROM demo_goods") + where);
  };
  return op;
}

// The demo writer of the goods table: no stored quantity below zero (read
// from the row as stored), and no row with stock left deleted (read before
// it goes). Every call it sees is counted.
int StoredQty(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT iQty FROM demo_goods WHERE rid = ?"), {rid});
  rs->First();
  return rs->IsEmpty() ? 0 : int(rs->AsInteger(0));
}

struct TStockWriter {
  QStringList Seen;  // "kind:rid" in call order
  TVelTableWriter Writer() {
    TVelTableWriter w;
    w.Table = kGoods;
    w.Before = [this](TVelCallContext& c, const TVelTableWrite& write) {
      Seen << QStringLiteral("before %1:%2").arg(int(write.Kind)).arg(write.Rid);
      if (write.Kind != TVelWriteKind::wkDelete) return;
      if (StoredQty(c, write.Rid) != 0) throw EVelError(U("库存不为零，不能删除。"));
    };
    w.After = [this](TVelCallContext& c, const TVelTableWrite& write) {
      Seen << QStringLiteral("after %1:%2").arg(int(write.Kind)).arg(write.Rid);
      if (write.Kind == TVelWriteKind::wkDelete) return;
      if (StoredQty(c, write.Rid) < 0) throw EVelError(U("库存不能小于零。"));
    };
    return w;
  }
};

}  // namespace

class ModuleOperationsTest : public DataObjectFixture {
protected:
  int Qty(qint64 rid) { return Count(QStringLiteral("SELECT iQty FROM demo_goods WHERE rid = ?"), {rid}); }
  TModuleRegistrations FModules;
};

TEST_P(ModuleOperationsTest, AnOperationRunsAfterTheFunctionsOwnLogicAndBeforeTheBuiltInOnes) {
  FModules.Add(ClearQuantity());
  const qint64 rid = AddGoods(QStringLiteral("A1"), U("螺丝"), 7);
  auto clear = [&] {
    return DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {kOp, U("清零")}, {QStringLiteral("rid"), rid}});
  };
  TVelCallResult r = clear();
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Qty(rid), 0);
  // The data object answers the record, as after a logic.
  EXPECT_EQ(ResultColumn(r.rstrs, kGoods + QStringLiteral("_iQty")), QStringList{QStringLiteral("0")});
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT hModifier FROM demo_goods WHERE rid = ?"), {rid}).toString(), U("系统管理员"));

  // A designer's logic of the same name wins.
  Exec(QStringLiteral("UPDATE demo_goods SET iQty = 5 WHERE rid = ?"), {rid});
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sParameter) VALUES (?, ?, 1, ?, ?)"),
       {kGoodsFunction, U("清零"), U("执行"), QStringLiteral("UPDATE demo_goods SET iQty = 1 WHERE rid = $rid")});
  ASSERT_EQ(clear().result, 1);
  EXPECT_EQ(Qty(rid), 1);
  Exec(QStringLiteral("DELETE FROM sys_logic WHERE sFunction = ?"), {kGoodsFunction});

  // A module's operation of a built-in name stands in front of it: "分类"
  // then clears instead of classifying.
  TVelModuleOperation classify = ClearQuantity();
  classify.Name = U("分类");
  FModules.Add(classify);
  r = DataCall(kData, QStringLiteral("update"),
               {{kTable, kGoods}, {kOp, U("分类")}, {QStringLiteral("rid"), rid}, {QStringLiteral("FieldName"), QStringLiteral("sClass")},
                {QStringLiteral("sClass"), U("五金")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Qty(rid), 0);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sClass FROM demo_goods WHERE rid = ?"), {rid}).toString(), QString());
}

TEST_P(ModuleOperationsTest, AnOperationIsRefusedWithoutTheGrantAndRolledBackWithTheCall) {
  int runs = 0;
  TVelModuleOperation failing = ClearQuantity();
  failing.Name = U("结帐");
  failing.Handler = [&runs](TVelCallContext& c, const TVelModuleCall& call) -> TVelRecordsetPtr {
    ++runs;
    c.Exec(QStringLiteral("UPDATE demo_goods SET iQty = 0"));
    throw EVelError(U("收款不足。"));
  };
  FModules.Add(failing);
  FModules.Add(ClearQuantity());
  const qint64 rid = AddGoods(QStringLiteral("A1"), U("螺丝"), 7);
  TVelCallResult r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {kOp, U("结帐")}, {QStringLiteral("rid"), rid}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("收款不足。"));
  EXPECT_EQ(Qty(rid), 7);  // what the operation wrote is rolled back
  EXPECT_EQ(runs, 1);

  // A level-1 user holding 修改 but not 清零 is refused before it runs.
  Exec(QStringLiteral("UPDATE sys_user SET iLevel = 1 WHERE sUserCode = 'demo'"));
  Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
       {U("演示用户"), U("演示\\演示商品"), U("修改"), U("是")});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {kOp, U("清零")}, {QStringLiteral("rid"), rid}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Qty(rid), 7);
  // A name nobody defined is still refused as undefined.
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {kOp, U("盘点")}, {QStringLiteral("rid"), rid}});
  EXPECT_EQ(r.rststr, U("未定义操作逻辑：盘点"));
}

TEST_P(ModuleOperationsTest, AQueryRegisteredForATableAnswersUnderTheCheckedCondition) {
  FModules.Add(StockTotal());
  const qint64 rid = AddGoods(QStringLiteral("A1"), U("螺丝"), 7);
  AddGoods(QStringLiteral("B1"), U("螺母"), 5);
  TVelCallResult r = DataCall(kData, QStringLiteral("query"), {{kTable, kGoods}, {kOp, U("库存合计")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("nTotal")).value(0).toInt(), 12);
  r = DataCall(kData, QStringLiteral("query"),
               {{kTable, kGoods}, {kOp, U("库存合计")}, {QStringLiteral("wherestr"), QStringLiteral("WHERE demo_goods.sCode = 'B1'")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("nTotal")).value(0).toInt(), 5);
  // The condition passes the SQL guard before the module sees it.
  r = DataCall(kData, QStringLiteral("query"),
               {{kTable, kGoods}, {kOp, U("库存合计")}, {QStringLiteral("wherestr"), QStringLiteral("WHERE 1 = 1; DELETE FROM demo_goods")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 2);
  // The query is not an operation: an update of that name is undefined.
  r = DataCall(kData, QStringLiteral("update"), {{kTable, kGoods}, {kOp, U("库存合计")}, {QStringLiteral("rid"), rid}});
  EXPECT_EQ(r.rststr, U("未定义操作逻辑：库存合计"));
}

TEST_P(ModuleOperationsTest, EveryWriteOfATableGoesThroughItsWriterInTheCallsTransaction) {
  TStockWriter stock;
  FModules.Add(stock.Writer());
  const qint64 rid = AddGoods(QStringLiteral("A1"), U("螺丝"), 3);
  EXPECT_EQ(stock.Seen, (QStringList{QStringLiteral("before 0:0"), QStringLiteral("after 0:%1").arg(rid)}));

  struct Case {
    const char* What;
    const char* Method;
    std::map<QString, QVariant> Session;
    QString Refusal;  // empty: accepted
  } const cases[] = {
      {"an insert below zero", "insert", {{kTable, kGoods}, {kOp, U("增加")}, {QStringLiteral("sCode"), QStringLiteral("B1")}, {QStringLiteral("iQty"), QStringLiteral("-1")}}, U("库存不能小于零。")},
      {"an update below zero", "update", {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("iQty"), QStringLiteral("-2")}}, U("库存不能小于零。")},
      {"a delete with stock left", "delete", {{kTable, kGoods}, {kOp, U("删除")}, {QStringLiteral("rid"), rid}}, U("库存不为零，不能删除。")},
      {"an update to zero", "update", {{kTable, kGoods}, {QStringLiteral("rid"), rid}, {QStringLiteral("iQty"), QStringLiteral("0")}}, QString()},
      {"a delete without stock", "delete", {{kTable, kGoods}, {kOp, U("删除")}, {QStringLiteral("rid"), rid}}, QString()},
  };
  for (const Case& c : cases) {
    const int rows = Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods"));
    const TVelCallResult r = DataCall(kData, QString::fromLatin1(c.Method), c.Session);
    if (c.Refusal.isEmpty()) {
      EXPECT_EQ(r.result, 1) << c.What << ": " << r.rststr.toStdString();
      continue;
    }
    EXPECT_EQ(r.result, 0) << c.What;
    EXPECT_EQ(r.rststr, c.Refusal) << c.What;
    // Nothing of the refused write stays.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), rows) << c.What;
    EXPECT_EQ(Qty(rid), 3) << c.What;
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 0);
  EXPECT_TRUE(stock.Seen.contains(QStringLiteral("before 2:%1").arg(rid)));
  EXPECT_TRUE(stock.Seen.contains(QStringLiteral("after 2:%1").arg(rid)));
  EXPECT_TRUE(stock.Seen.contains(QStringLiteral("after 1:%1").arg(rid)));
}

TEST(ModuleOperations, RegistrationsNeedANameAnOwnerAndAreMadeOnce) {
  TVelModuleOperation op = ClearQuantity();
  op.Name = U("登记测试");
  TModuleRegistrations modules;
  modules.Add(op);
  EXPECT_THROW(VelModuleOperations::Register(op), EVelError);
  // The same name for a table is another registration.
  TVelModuleOperation forTable = op;
  forTable.Function.clear();
  forTable.Table = kGoods;
  EXPECT_NO_THROW(modules.Add(forTable));
  TVelModuleOperation nameless = op;
  nameless.Name.clear();
  EXPECT_THROW(VelModuleOperations::Register(nameless), EVelError);
  TVelModuleOperation ownerless = op;
  ownerless.Function.clear();
  EXPECT_THROW(VelModuleOperations::Register(ownerless), EVelError);
  // Names and owners ignore capitals; the function's registration comes first.
  EXPECT_TRUE(VelModuleOperations::Has(TVelModuleKind::mkOperation, QString(), QStringLiteral("DEMO_GOODS"), U("登记测试")));
  EXPECT_FALSE(VelModuleOperations::Has(TVelModuleKind::mkQuery, kGoodsFunction, kGoods, U("登记测试")));
  TStockWriter stock;
  modules.Add(stock.Writer());
  EXPECT_THROW(VelModuleOperations::RegisterWriter(stock.Writer()), EVelError);
  EXPECT_TRUE(VelModuleOperations::HasWriter(QStringLiteral("Demo_Goods")));
}

VEL_INSTANTIATE_DORVANE_TEST(ModuleOperationsTest);

}  // namespace ModuleOperationsTests
