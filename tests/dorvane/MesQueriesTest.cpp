// The MES hand-overs' queries on the demo company's workshop BOM and
// routings, both engines, in process and over TCP: the draws of a notice
// (its quantity times each component's usage), the routings of an item and
// the tasks of one routing, each under the rights of the call's function;
// another item's routing gives no tasks, a quantity that is not a number
// is refused.
#include "DorvaneFixture.h"

#include "dorvane/schema/VelDesignedTables.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelRecordset.h"

namespace MesQueriesTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kDraw = QStringLiteral("mes_draw");
const QString kTask = QStringLiteral("mes_task");

}  // namespace

class MesQueriesTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    // The MES tables and functions of a fixture suite.
    const auto row = [&](const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); };
    for (const QString& table : {kDraw, kTask}) {
      row("sys_data", {{"sDataName", table}, {"sKind", U("实体")}, {"sCaption", table}, {"sTableName", table}});
      int order = 0;
      for (const char* field : {"sVocno", "sMakeno", "sItemCode", "sItemName", "sProcNo", "sProcName", "nMakeQty", "nDrawQty"}) {
        const QString f = QString::fromLatin1(field);
        row("sys_element", {{"sDataName", table}, {"sTableName", table}, {"sFieldName", f}, {"sFullName", table + QLatin1Char('_') + f},
                            {"sCaption", f}, {"sDataType", f.startsWith(QLatin1Char('n')) ? U("数量") : U("字符串")}, {"iMaxLength", 30},
                            {"sGroup", U("基本")}, {"orderno", ++order}});
      }
      VelDesignedTables::EnsureTable(Conn(), table);
    }
    row("sys_function", {{"sSystem", U("生产管理")}, {"sFunction", U("MES-生产领料")}, {"sCaption", U("生产领料")}, {"sDataName", kDraw},
                         {"sKind", U("实体")}, {"sEnabled", U("是")}, {"iLevel", 1}});
    row("sys_function", {{"sSystem", U("生产管理")}, {"sFunction", U("MES-工序任务")}, {"sCaption", U("工序任务")}, {"sDataName", kTask},
                         {"sKind", U("实体")}, {"sEnabled", U("是")}, {"iLevel", 1}});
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
  TVelCallResult r = Query(U("MES-生产领料"), kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01")}, {QStringLiteral("nMakeQty"), 20}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sItemCode"), QStringLiteral("nDrawQty")}),
            (QStringList{QStringLiteral("GB-01 40"), QStringLiteral("KQ-01 10"), QStringLiteral("LS-01 20")}));
  // 3 cabinets draw 3 × 1/3 of a unit: 4 places.
  r = Query(U("MES-生产领料"), kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("MB-01")}, {QStringLiteral("nMakeQty"), 0.33333}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sItemCode"), QStringLiteral("nDrawQty")}), (QStringList{QStringLiteral("GB-01 0.1667"), QStringLiteral("KQ-01 0.0333")}));
  // No BOM: no rows; a quantity that is not a number is refused.
  r = Query(U("MES-生产领料"), kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GB-01")}, {QStringLiteral("nMakeQty"), 5}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Rows(r, {QStringLiteral("sItemCode")}).isEmpty());
  r = Query(U("MES-生产领料"), kDraw, "子件查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01")}, {QStringLiteral("nMakeQty"), U("二十")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("数量“二十”不是数字。"));
}

TEST_P(MesQueriesTest, TheTasksOfAChosenRoutingCarryTheNoticesItemQuantityAndMakeNumber) {
  TVelCallResult r = Query(U("MES-工序任务"), kTask, "工序编号查询", {{QStringLiteral("sItemCode"), QStringLiteral("WJG-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sProcNo")}), (QStringList{QStringLiteral("GY-WJG-01"), QStringLiteral("GY-WJG-02")}));
  r = Query(U("MES-工序任务"), kTask, "工序编号查询", {{QStringLiteral("sItemCode"), QStringLiteral("GT-01'")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Rows(r, {QStringLiteral("sProcNo")}).isEmpty()) << "a quote is part of the code";

  const std::map<QString, QVariant> notice{{QStringLiteral("sItemCode"), QStringLiteral("GT-01")},
                                           {QStringLiteral("sItemName"), U("柜体组件")},
                                           {QStringLiteral("sMakeno"), QStringLiteral("ZZ-2401")},
                                           {QStringLiteral("nMakeQty"), 20},
                                           {QStringLiteral("sProcNo"), QStringLiteral("GY-GT-01")}};
  r = Query(U("MES-工序任务"), kTask, "需生成任务查询", notice);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Rows(r, {QStringLiteral("sOrderNo"), QStringLiteral("sProcName"), QStringLiteral("sItemCode"), QStringLiteral("sMakeno"),
                     QStringLiteral("nMakeQty")}),
            (QStringList{U("10 下料 GT-01 ZZ-2401 20"), U("20 冲压 GT-01 ZZ-2401 20"), U("30 焊接 GT-01 ZZ-2401 20")}));
  // Another item's routing gives no tasks.
  std::map<QString, QVariant> other = notice;
  other[QStringLiteral("sProcNo")] = QStringLiteral("GY-WJG-01");
  r = Query(U("MES-工序任务"), kTask, "需生成任务查询", other);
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
