// The MES hand-overs' queries on the demo company's workshop BOM and
// routings, both engines, in process and over TCP: the draws of a notice
// (its quantity times each component's usage), the routings of an item and
// the tasks of one routing, each under the rights of the call's function;
// another item's routing gives no tasks, a quantity that is not a number
// is refused.
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace MesQueriesTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kDraw = QStringLiteral("mes_draw");
const QString kTask = QStringLiteral("mes_task");
const QString kDrawFunction = QString::fromUtf8("车间管理-车间领料");
const QString kTaskFunction = QString::fromUtf8("车间管理-工序任务");

}  // namespace

class MesQueriesTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    // The demo company's workshop tables (车间领料, 工序任务) and functions.
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }
  TVelCallResult Query(const QString& function, const QString& table, const char* name, std::map<QString, QVariant> session) {
    session[U("会话信息.操作名称")] = U(name);
    session[U("会话信息.操作表名")] = table;
    const QVariant global = Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {U("用户信息.会话令牌"), FToken},
                                    {U("功能信息.功能名称"), function},
                                    {U("数据信息.数据名称"), table},
                                    {U("数据信息.表名"), table}});
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), global, {}, Params(session));
  }
  // "a b c" per row of these columns.
  static QStringList Rows(const TVelCallResult& r, const QStringList& columns) {
    QStringList out;
    const TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
    for (int i = 0; rs && i < rs->RecordCount(); ++i) {
      QStringList line;
      for (const QString& c : columns) line << rs->TextAt(i, rs->FieldIndex(c));
      out << line.join(u' ');
    }
    return out;
  }
};

TEST_P(MesQueriesTest, ANoticeDrawsItsComponentsTimesItsQuantity) {
  TVelCallResult r = Query(kDrawFunction, kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01")}, {QStringLiteral("nMakeQty"), 20}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sItemCode"), QStringLiteral("nDrawQty")}),
            (QStringList{QStringLiteral("GB-01 40"), QStringLiteral("KQ-01 10"), QStringLiteral("LS-01 20")}));
  // 3 cabinets draw 3 × 1/3 of a unit: 4 places.
  r = Query(kDrawFunction, kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("MB-01")}, {QStringLiteral("nMakeQty"), 0.33333}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sItemCode"), QStringLiteral("nDrawQty")}), (QStringList{QStringLiteral("GB-01 0.1667"), QStringLiteral("KQ-01 0.0333")}));
  // No BOM: no rows; a quantity that is not a number is refused.
  r = Query(kDrawFunction, kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GB-01")}, {QStringLiteral("nMakeQty"), 5}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Rows(r, {QStringLiteral("sItemCode")}).isEmpty());
  r = Query(kDrawFunction, kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01")}, {QStringLiteral("nMakeQty"), U("二十")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("数量“二十”不是数字。"));
}

TEST_P(MesQueriesTest, TheTasksOfAChosenRoutingCarryTheNoticesItemQuantityAndMakeNumber) {
  TVelCallResult r = Query(kTaskFunction, kTask, "工序编号查询", {{QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sProcNo")}), (QStringList{QStringLiteral("GY-WJG-01"), QStringLiteral("GY-WJG-02")}));
  r = Query(kTaskFunction, kTask, "工序编号查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01'")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Rows(r, {QStringLiteral("sProcNo")}).isEmpty()) << "a quote is part of the code";

  const std::map<QString, QVariant> notice{{QStringLiteral("sItemCode"), QStringLiteral("GT-01")},
                                           {QStringLiteral("sItemName"), U("柜体组件")},
                                           {QStringLiteral("sMakeno"), QStringLiteral("ZZ-2401")},
                                           {QStringLiteral("nMakeQty"), 20},
                                           {QStringLiteral("sProcNo"), QStringLiteral("GY-GT-01")}};
  r = Query(kTaskFunction, kTask, "需生成任务查询", notice);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sOrderNo"), QStringLiteral("sProcName"), QStringLiteral("sItemCode"), QStringLiteral("sMakeno"),
                     QStringLiteral("nMakeQty")}),
            (QStringList{U("10 下料 GT-01 ZZ-2401 20"), U("20 冲压 GT-01 ZZ-2401 20"), U("30 焊接 GT-01 ZZ-2401 20")}));
  // Another item's routing gives no tasks.
  std::map<QString, QVariant> other = notice;
  other[QStringLiteral("sProcNo")] = QStringLiteral("GY-WJG-01");
  r = Query(kTaskFunction, kTask, "需生成任务查询", other);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Rows(r, {QStringLiteral("sProcName")}).isEmpty());
}

TEST_P(MesQueriesTest, AFunctionThatCannotReadTheTableIsRefused) {
  // 销售订单's function reads no task table.
  TVelCallResult r = Query(U("销售管理-销售订单"), kTask, "工序编号查询", {{QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.rststr.isEmpty());
  r = Query(U("销售管理-销售订单"), kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01")}, {QStringLiteral("nMakeQty"), 1}});
  EXPECT_EQ(r.result, 0);
}

VEL_INSTANTIATE_DORVANE_TEST(MesQueriesTest);

}  // namespace MesQueriesTests
