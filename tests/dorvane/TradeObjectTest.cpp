// The business objects of the trade proxies on both engines, in-process
// and over TCP: each method of each table reaches its object, which knows
// it and answers for itself or that it is not provided yet; the proxies find a method by
// its name in any capitals and refuse a name outside their table.
#include "DorvaneFixture.h"

#include "core/cio_acc_special.h"
#include "core/cio_base.h"
#include "core/cio_mek_stk_special.h"

#include <map>

class TradeObjectTest : public DorvaneTest {};

const QString kNoLedgerTable = QStringLiteral("先进先出出库只能写入库存明细（stk_trx_detail）。");
const QString kNoMethod = QStringLiteral("不可识别的核价方式：");

TEST_P(TradeObjectTest, EveryMethodReachesItsObjectInTableOrder) {
  const std::map<QString, QStringList> expected{
      {QStringLiteral("Tcio_csm_special"), {QStringLiteral("Pay"), QStringLiteral("Return")}},
      {QStringLiteral("Tcio_vip_special"), {QStringLiteral("ExchangeVipCard")}},
      {QStringLiteral("Tcio_cat_special"), {QStringLiteral("Pay")}},
      {QStringLiteral("Tcio_acc_special"), {QStringLiteral("InvCalc")}},
      {QStringLiteral("Tcio_ifm_special"), {QStringLiteral("InvCalc")}},
      {QStringLiteral("Tcio_inv_special"), {QStringLiteral("InvCalc"), QStringLiteral("MekInvCalc")}},
      {QStringLiteral("Tcio_led_special"), {QStringLiteral("CalcIssCost")}},
      {QStringLiteral("Tcio_mek_stk_special"), {QStringLiteral("FIFOIssue")}},
  };
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_EQ(TradeProxyTables().size(), int(expected.size()));
  for (const TVelProxyTable& proxy : TradeProxyTables()) {
    ASSERT_TRUE(expected.count(proxy.ClassName)) << proxy.ClassName.toStdString();
    EXPECT_EQ(proxy.MethodNames, expected.at(proxy.ClassName)) << proxy.ClassName.toStdString();
    for (const QString& method : proxy.MethodNames) {
      const TVelCallResult r = Call(proxy.ClassName, method.toLower());
      EXPECT_EQ(r.result, 0);
      // Built methods answer for themselves: this call names no table and
      // no costing method.
      if (method == QLatin1String("FIFOIssue"))
        EXPECT_EQ(r.rststr, kNoLedgerTable);
      else if (proxy.ClassName == QLatin1String("Tcio_csm_special") && method == QLatin1String("Pay"))
        EXPECT_EQ(r.rststr, QString::fromUtf8("前台收银只能写入前台销售（csm_sale）。"));
      else if (proxy.ClassName == QLatin1String("Tcio_cat_special"))
        EXPECT_EQ(r.rststr, QString::fromUtf8("没有指定操作的表名。"));
      else if (proxy.ClassName == QLatin1String("Tcio_csm_special") && method == QLatin1String("Return"))
        EXPECT_EQ(r.rststr, QString::fromUtf8("前台退货只能写入前台销售（csm_sale）。"));
      else if (method == QLatin1String("ExchangeVipCard"))
        EXPECT_EQ(r.rststr, QString::fromUtf8("换卡缺少功能信息（Issue）。"));
      else if (method.contains(QLatin1String("Calc")))
        EXPECT_EQ(r.rststr, kNoMethod) << proxy.ClassName.toStdString() << '.' << method.toStdString();
      else
        EXPECT_EQ(r.rststr, QStringLiteral("业务服务器没有提供方法 %1.%2。").arg(proxy.ClassName.mid(5), method));
    }
  }
}

TEST_P(TradeObjectTest, TheProxyFindsItsMethodByNameAndRefusesAnUnknownOne) {
  // The proxies reach this business server as the in-process one (over
  // TCP the relay's own proxies do).
  if (!IsTcp()) {
    std::shared_ptr<TVelDorvane> server = ServerFor(Suite());
    VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });
  }
  RegisterCoreProxyClasses();
  const QString token = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  auto proxy = VelClassRegistry().Create<Tcio_base>(QStringLiteral("TCIO_ACC_SPECIAL"), QString());
  ASSERT_TRUE(proxy);
  proxy->SetSilenceMode(true);
  int rstno = 7;
  QString rststr;
  QVariant rstrs;
  EXPECT_EQ(proxy->InvokeMethodByName(QStringLiteral("invcalc"), Global(token), {}, {}, rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, kNoMethod);

  rstno = 7;
  EXPECT_EQ(proxy->InvokeMethodByName(QStringLiteral("GetX"), Global(token), {}, {}, rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, QStringLiteral("不可识别的函数名：GetX"));
  EXPECT_EQ(rstno, 7);

  Tcio_mek_stk_special stock{QString()};
  stock.SetSilenceMode(true);
  EXPECT_EQ(stock.FIFOIssue(Global(token), {}, {}, rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, kNoLedgerTable);
  if (!IsTcp()) VelBusinessServer::SetLocalFactory({});
}

VEL_INSTANTIATE_DORVANE_TEST(TradeObjectTest);
