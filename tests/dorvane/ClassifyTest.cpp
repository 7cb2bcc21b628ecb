// Classes written by dropping rows on a tree class ("分类"), and classes
// deleted from a dictionary while records still carry them, on both
// engines.
#include "DataFixture.h"

#include "base/VelVariant.h"

namespace {

QString C8(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kClassTable = QStringLiteral("会话信息.操作表名");
const QString kClassOp = QStringLiteral("会话信息.操作名称");

}  // namespace

class ClassifyTest : public DataObjectFixture {
protected:
  // What the tree sends for one dropped row: the whole row as the caller
  // listed it, the class under the field's name and "FieldName".
  TVelCallResult Classify(qint64 rid, const QString& listedName, const QString& cls) {
    return DataCall(QStringLiteral("sys_data"), QStringLiteral("update"),
                    {{kClassTable, kGoods}, {kClassOp, C8("分类")}, {QStringLiteral("rid"), rid},
                     {QStringLiteral("sName"), listedName}, {QStringLiteral("hSeqStamp"), 0},
                     {QStringLiteral("sClass"), cls}, {QStringLiteral("FieldName"), QStringLiteral("sClass")}});
  }
  QString Stored(qint64 rid, const char* column) {
    return Conn().QueryValue(QStringLiteral("SELECT %1 FROM demo_goods WHERE rid = ?").arg(QString::fromLatin1(column)), {rid}).toString();
  }
  void LogOnDemo(const QString& grants) {
    Exec(QStringLiteral("UPDATE sys_user SET iLevel = 1, sPersonLevel = '01' WHERE sUserCode = 'demo'"));
    Exec(QStringLiteral("DELETE FROM sys_grant WHERE sUserName = ? AND sFunction = ?"), {C8("演示用户"), C8("演示\\演示商品")});
    Exec(QStringLiteral("INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)"),
         {C8("演示用户"), C8("演示\\演示商品"), grants, C8("是")});
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
};

TEST_P(ClassifyTest, DroppedRowsGetOnlyTheirClassUnderTheRulesOfAChange) {
  const qint64 a = AddGoods(QStringLiteral("A1"), C8("螺丝"), 1);
  const qint64 b = AddGoods(QStringLiteral("A2"), C8("螺母"), 1);
  const qint64 c = AddGoods(QStringLiteral("A3"), C8("垫圈"), 1);
  // Private data: an audited record refuses a change below level 3.
  Exec(QStringLiteral("INSERT INTO sys_param (sSystem, sName, sValue, sType) VALUES (?, ?, ?, ?)"),
       {C8("演示"), C8("数据是否私有"), C8("是"), C8("文本")});
  Exec(QStringLiteral("UPDATE demo_goods SET hPersonLevel = '01'"));
  Exec(QStringLiteral("UPDATE demo_goods SET hStatus = ?, hModifier = ? WHERE rid = ?"), {C8("审核"), C8("系统管理员"), c});
  // Another user renamed a after the list was read (its stamp rose).
  Exec(QStringLiteral("UPDATE demo_goods SET sName = ?, hSeqStamp = 5 WHERE rid = ?"), {C8("别人改的"), a});

  // Without the grant of 修改 nothing is written.
  LogOnDemo(C8("查询"));
  TVelCallResult r = Classify(b, C8("螺母"), C8("五金\\紧固件"));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(C8("修改"))) << r.rststr.toStdString();
  EXPECT_EQ(Stored(b, "sClass"), QString());

  LogOnDemo(C8("修改"));
  int updated = 0;
  for (const qint64 rid : {a, b, c}) {
    r = Classify(rid, C8("旧名"), C8("五金\\紧固件"));
    if (r.result == 1) {
      ++updated;
      EXPECT_EQ(ResultColumn(r.rstrs, kGoods + QStringLiteral("_sClass")), QStringList{C8("五金\\紧固件")});
    } else {
      EXPECT_EQ(rid, c);
      EXPECT_TRUE(r.rststr.contains(C8("审核"))) << r.rststr.toStdString();
    }
  }
  EXPECT_EQ(updated, 2);
  EXPECT_EQ(Stored(a, "sClass"), C8("五金\\紧固件"));
  EXPECT_EQ(Stored(b, "sClass"), C8("五金\\紧固件"));
  EXPECT_EQ(Stored(c, "sClass"), QString());
  // Only the class column: the listed (stale) name never overwrote anything.
  EXPECT_EQ(Stored(a, "sName"), C8("别人改的"));
  EXPECT_EQ(Stored(b, "sName"), C8("螺母"));
  EXPECT_EQ(Stored(a, "hSeqStamp").toInt(), 6);

  // A system column or an unknown field is no class column.
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  r = DataCall(QStringLiteral("sys_data"), QStringLiteral("update"),
               {{kClassTable, kGoods}, {kClassOp, C8("分类")}, {QStringLiteral("rid"), b},
                {QStringLiteral("hStatus"), C8("审核")}, {QStringLiteral("FieldName"), QStringLiteral("hStatus")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Stored(b, "hStatus"), QString());

  // A function that defines its own "分类" keeps it.
  Exec(QStringLiteral("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sIf, sParameter, sMessage) "
                      "VALUES (?, ?, 1, ?, ?, '', ?, '')"),
       {kGoodsFunction, C8("分类"), C8("执行"), C8("是"), QStringLiteral("UPDATE demo_goods SET sUnit = 'L' WHERE rid = $rid")});
  r = Classify(b, C8("螺母"), C8("其他"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stored(b, "sUnit"), QStringLiteral("L"));
  EXPECT_EQ(Stored(b, "sClass"), C8("五金\\紧固件"));
}

TEST_P(ClassifyTest, AClassRecordsStillCarryIsNotDeleted) {
  Exec(QStringLiteral("INSERT INTO sys_datadic (sName, sSystem, sNew, sTree) VALUES (?, ?, ?, ?)"),
       {C8("商品类"), C8("演示"), C8("是"), C8("是")});
  int order = 0;
  for (const char* v : {"五金", "五金\\紧固件", "五金\\工具"})
    Exec(QStringLiteral("INSERT INTO sys_datadic_desc (sDataDicName, sValue, sSystem, orderno) VALUES (?, ?, ?, ?)"),
         {C8("商品类"), C8(v), C8("演示"), ++order});
  const qint64 a = AddGoods(QStringLiteral("A1"), C8("螺丝"), 1);
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = ? WHERE rid = ?"), {C8("五金\\紧固件"), a});
  auto del = [&](const char* value) {
    return DataCall(QStringLiteral("sys_datadic_desc"), QStringLiteral("DelItem"),
                    {{QStringLiteral("DataDicName"), C8("商品类")}, {QStringLiteral("DataDicValue"), C8(value)},
                     {kClassTable, kGoods}, {QStringLiteral("TableName"), kGoods}, {QStringLiteral("FieldName"), QStringLiteral("sClass")}});
  };
  auto values = [&] {
    return Count(QStringLiteral("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?"), {C8("商品类")});
  };
  TVelCallResult r = del("五金\\紧固件");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, C8("分类“五金\\紧固件”还有 1 条记录在使用，不能删除。"));
  EXPECT_EQ(values(), 3);
  // A class below which records sit counts them too (its children first).
  r = del("五金");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(values(), 3);
  // An unused class goes.
  r = del("五金\\工具");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(values(), 2);
  // Once the record moved on, its old class goes too.
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = '' WHERE rid = ?"), {a});
  r = del("五金\\紧固件");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(values(), 1);
}

// The uses of a class are found from the dictionary's own bindings (every
// element bound to it, here demo_goods.sClass, its table given by the
// element or by its data object), whatever table and field the call names:
// a call that omits them, names the right table with another field, or
// names only a table, is refused while three records carry the class; the
// class goes once none does.
TEST_P(ClassifyTest, AClassInUseIsFoundFromTheDictionarysBindings) {
  Exec(QStringLiteral("INSERT INTO sys_datadic (sName, sSystem, sNew, sTree) VALUES (?, ?, ?, ?)"),
       {C8("商品类"), C8("演示"), C8("是"), C8("是")});
  Exec(QStringLiteral("INSERT INTO sys_datadic_desc (sDataDicName, sValue, sSystem, orderno) VALUES (?, ?, ?, 1)"),
       {C8("商品类"), C8("五金"), C8("演示")});
  Exec(QStringLiteral("UPDATE sys_element SET sDataDicName = ? WHERE sDataName = ? AND sFieldName = 'sClass'"), {C8("商品类"), kGoods});
  QVector<qint64> goods;
  for (const char* code : {"A1", "A2", "A3"}) goods << AddGoods(QString::fromLatin1(code), C8("螺丝"), 1);
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = ?"), {C8("五金")});
  struct TCall {
    const char* name;
    std::map<QString, QVariant> named;
  };
  const TCall calls[] = {
      {"no table, no field", {}},
      {"the table with another field", {{kClassTable, kGoods}, {QStringLiteral("FieldName"), QStringLiteral("sUnit")}}},
      {"a table without a field", {{kClassTable, kGoods}}},
  };
  const auto del = [&](const TCall& call) {
    std::map<QString, QVariant> session = call.named;
    session[QStringLiteral("DataDicName")] = C8("商品类");
    session[QStringLiteral("DataDicValue")] = C8("五金");
    return DataCall(QStringLiteral("sys_datadic_desc"), QStringLiteral("DelItem"), session);
  };
  const auto values = [&] {
    return Count(QStringLiteral("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?"), {C8("商品类")});
  };
  for (const TCall& call : calls) {
    SCOPED_TRACE(call.name);
    const TVelCallResult r = del(call);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, C8("分类“五金”还有 3 条记录在使用，不能删除。"));
    EXPECT_EQ(values(), 1);
  }
  // An element that names no table of its own takes its data object's.
  Exec(QStringLiteral("UPDATE sys_element SET sTableName = '' WHERE sDataName = ? AND sFieldName = 'sClass'"), {kGoods});
  EXPECT_EQ(del(calls[0]).rststr, C8("分类“五金”还有 3 条记录在使用，不能删除。"));
  // Unused, it goes whatever the call names.
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = ''"));
  const TVelCallResult r = del(calls[1]);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(values(), 0);
}

VEL_INSTANTIATE_DORVANE_TEST(ClassifyTest);
