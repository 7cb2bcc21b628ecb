// The shop floor on the demo company, both engines, in process and over
// TCP: the defect voucher of a task found by its voucher number and item
// with the values bound (a quote in a name is a character like any
// other), a voucher saved twice under the id the first save gave it, and
// the lookup refused to a function that may not read the defect vouchers;
// a measurement confirmed once by the server, refused a second time and
// refused to a user without the grant.
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace ShopFloorTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kFaultFunction = U("生产管理-缺陷处理");
const QString kFault = QStringLiteral("man_fault");

}  // namespace

class ShopFloorTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  QVariant FunctionGlobal(const QString& function, const QString& table) const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), function},
                   {QStringLiteral("功能信息.数据名称"), table},
                   {QStringLiteral("数据信息.数据名称"), table},
                   {QStringLiteral("数据信息.表名"), table}});
  }
  // The task's head values.
  static std::map<QString, QVariant> Head(const QString& name) {
    return {{QStringLiteral("sVocno"), QStringLiteral("RW-001")}, {QStringLiteral("sCode"), QStringLiteral("GT-01")},
            {QStringLiteral("sName"), name},                     {QStringLiteral("sSpec"), U("1320×460×620")},
            {QStringLiteral("sType"), QString()},                 {QStringLiteral("sUom"), U("套")}};
  }
  // One voucher of these lines ("type qty") under vid (-1: a new one); the vid stored.
  qint64 Save(qint64 vid, const QString& name, const QStringList& lines) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("man_fault_sFaultType"), TVelFieldType::ftWideString, 30);
    rs->AddField(QStringLiteral("man_fault_nQty"), TVelFieldType::ftFloat);
    for (const QString& line : lines) rs->AppendRecord({line.section(u' ', 0, 0), line.section(u' ', 1).toDouble()});
    std::map<QString, QVariant> session = Head(name);
    session[QStringLiteral("vid")] = vid;
    session[QStringLiteral("会话信息.操作名称")] = U("增加");
    session[QStringLiteral("会话信息.操作表名")] = kFault;
    const TVelCallResult r = Invoke(QStringLiteral("sys_voucher"), QStringLiteral("Save"), FunctionGlobal(kFaultFunction, kFault),
                                    VarFromRecordset(rs), Params(session));
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return AnswerColumn(r.rstrs, QStringLiteral("man_fault_vid")).value(0).toLongLong();
  }
  TVelCallResult Locate(const QString& function, const QString& name) {
    std::map<QString, QVariant> session = Head(name);
    session[QStringLiteral("会话信息.操作名称")] = U("缺陷单定位");
    session[QStringLiteral("会话信息.操作表名")] = kFault;
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), FunctionGlobal(function, kFault), {}, Params(session));
  }
};

TEST_P(ShopFloorTest, TheDefectVoucherOfATaskIsFoundAndASecondSaveUpdatesIt) {
  const QString quoted = U("柜体'组件");
  EXPECT_TRUE(AnswerColumn(Locate(kFaultFunction, quoted).rstrs, QStringLiteral("vid")).isEmpty());
  const qint64 vid = Save(-1, quoted, {U("焊穿 2")});
  ASSERT_GT(vid, 0);
  TVelCallResult r = Locate(kFaultFunction, quoted);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("vid")), QStringList{QString::number(vid)});
  // Another item name finds nothing.
  EXPECT_TRUE(AnswerColumn(Locate(kFaultFunction, U("柜体组件")).rstrs, QStringLiteral("vid")).isEmpty());

  // Saved again under its id: one voucher with the second save's lines.
  EXPECT_EQ(Save(vid, quoted, {U("焊穿 3"), U("变形 1")}), vid);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT vid) FROM man_fault")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM man_fault")), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM man_fault WHERE sFaultType = ? AND nQty = 3"), {U("焊穿")}), 1);

  // A function whose data holds no defect vouchers may not look them up.
  r = Locate(U("生产管理-主生产计划"), quoted);
  EXPECT_EQ(r.result, 0);
}

TEST_P(ShopFloorTest, AMeasurementIsConfirmedOnceAndOnlyWithTheGrant) {
  const QString function = U("生产管理-计量");
  const QString table = QStringLiteral("mea_manufacture");
  const QVariant global = FunctionGlobal(function, table);
  TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), global, {},
                            Params({{QStringLiteral("sRefno"), QStringLiteral("RW-001")},
                                    {QStringLiteral("nMakeQty"), 12.35},
                                    {U("会话信息.操作表名"), table},
                                    {U("会话信息.操作名称"), U("增加")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QString rid = AnswerColumn(r.rstrs, QStringLiteral("mea_manufacture_rid")).value(0);
  auto confirm = [&](const QVariant& g) {
    return Invoke(QStringLiteral("mea_special"), QStringLiteral("Confirm"), g, Params({{QStringLiteral("mea_manufacture_rid"), rid}}),
                  Params({{QStringLiteral("rid"), rid}, {U("会话信息.操作表名"), table}}));
  };
  r = confirm(global);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("mea_manufacture_sStatus")), QStringList{U("确认")});
  r = confirm(global);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("当前计量记录已经确认。"));

  // Without the grant 确认 the server refuses, whatever the client shows.
  Conn().ExecuteNative(QStringLiteral("UPDATE mea_manufacture SET sStatus = '' WHERE rid = %1").arg(rid.toLongLong()));
  Conn().ExecuteNative(U("UPDATE sys_grant SET sGrant = '增加' WHERE sFunction = ? AND sUserName = ?"), {U("生产管理\\计量"), U("演示用户")});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  r = confirm(FunctionGlobal(function, table));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM mea_manufacture WHERE sStatus = '确认'")), 0);
}

VEL_INSTANTIATE_DORVANE_TEST(ShopFloorTest);

}  // namespace ShopFloorTests
