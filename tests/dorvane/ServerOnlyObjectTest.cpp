// The objects of the server-only proxies and of the HR and production modules on
// both engines, in-process and over TCP: every method of their tables is
// known and answers that the business server does not provide it yet; a
// name outside a table is not recognised.
#include "DorvaneFixture.h"

#include "core/VelProductionProxies.h"
#include "core/cio_base.h"

class ServerOnlyObjectTest : public DorvaneTest {};

TEST_P(ServerOnlyObjectTest, EveryMethodOfEveryTableAnswersNotProvided) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_EQ(ServerOnlyProxyTables().size(), 22);
  ASSERT_EQ(HrProxyTables().size(), 5);
  ASSERT_EQ(ProductionProxyTables().size(), 6);
  // The BOM methods have their meaning (WorkshopBomTest).
  const QStringList built{QStringLiteral("mps_special.BomLevelCheck"), QStringLiteral("mcs_special.GetBom"),
                          QStringLiteral("mrp_special.GetBom"), QStringLiteral("pdm_special.GetBom"),
                          QStringLiteral("pdm_special.GetBomByVocno"),
                          // The product structure's rename and move (ProductNodeTest).
                          QStringLiteral("pdm_special.UpdateProductNode"),
                          // Scheduling (FiniteSchedulerTest, ScheduleCalcTest).
                          QStringLiteral("aps_special.ChooseDevice"), QStringLiteral("aps_special.Delay"),
                          QStringLiteral("aps_special.ScheduleCalc"), QStringLiteral("mps_special.ScheduleCalc"),
                          // The measurements' confirmation (ShopFloorTest).
                          QStringLiteral("mea_special.Confirm"),
                          // The chat's store and token check (ChatTest).
                          QStringLiteral("sys_chat_history.Insert"), QStringLiteral("sys_chat_history.Query")};
  for (const TVelProxyTable& proxy : ServerOnlyProxyTables() + HrProxyTables() + ProductionProxyTables()) {
    const QString object = proxy.ClassName.mid(5);
    for (const QString& method : proxy.MethodNames) {
      if (built.contains(object + QLatin1Char('.') + method)) continue;
      // Built: the attendance object (WorkScheduleTest).
      if (proxy.ClassName == QStringLiteral("Tcio_atm_special")) continue;
      // Built: the office object's mail tasks (EipMailTest).
      if (proxy.ClassName == QStringLiteral("Tcio_eip_special") && method == QStringLiteral("SendEmail")) continue;
      // Built: the property charges (VodChargeTest).
      if (proxy.ClassName == QStringLiteral("Tcio_vod_act_special")) continue;
      // Built: the exams (TesExamTest).
      if (proxy.ClassName == QStringLiteral("Tcio_tes_special")) continue;
      // Built: the salary calculation (SlmSalaryTest).
      if (proxy.ClassName == QStringLiteral("Tcio_slm_special") &&
          (method == QStringLiteral("CalcSalary") || method == QStringLiteral("UpdateSalary") || method == QStringLiteral("CalcAttendSalary")))
        continue;
      // Over TCP the class arrives in other capitals and is still found.
      const QString sent = IsTcp() ? proxy.ClassName.toUpper() : proxy.ClassName;
      const TVelCallResult r = Call(sent, method.toLower());
      EXPECT_EQ(r.result, 0) << proxy.ClassName.toStdString() << "." << method.toStdString();
      EXPECT_EQ(r.rststr, QStringLiteral("业务服务器没有提供方法 %1.%2。").arg(object, method))
          << proxy.ClassName.toStdString();
      EXPECT_FALSE(r.rstrs.isValid() && !r.rstrs.isNull()) << proxy.ClassName.toStdString();
    }
  }
}

TEST_P(ServerOnlyObjectTest, SqlTextAndUpdatesAreNeverServedEvenToTheAdministrator) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const int users = Count(QStringLiteral("SELECT COUNT(*) FROM sys_user"));
  const QVariant sql = Params({{QStringLiteral("SQL"), QStringLiteral("DELETE FROM sys_user")},
                               {QStringLiteral("sSQL"), QStringLiteral("DELETE FROM sys_user")}});
  for (const char* method : {"Query", "Dbaccess"}) {
    const TVelCallResult r = Call(QStringLiteral("Tcio_sys_sql"), QString::fromLatin1(method), sql, sql);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.rststr.startsWith(QStringLiteral("业务服务器没有提供方法 sys_sql."))) << r.rststr.toStdString();
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_user")), users);
  const TVelCallResult r = Call(QStringLiteral("Tcio_sys_update"), QStringLiteral("DownloadUpdate"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("业务服务器没有提供方法 sys_update.DownloadUpdate。"));
}

TEST_P(ServerOnlyObjectTest, ANameOutsideTheTableIsNotRecognised) {
  for (const auto& [object, method] : {std::pair{"Tcio_sys_chart", "Percentage"}, std::pair{"Tcio_atm_special", "HandleCheckInX"},
                                          std::pair{"Tcio_pdm_special", "GetBomX"}}) {
    const TVelCallResult r = Call(QString::fromLatin1(object), QString::fromLatin1(method));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, QStringLiteral("不可识别的函数名：") + QString::fromLatin1(method));
  }
}

VEL_INSTANTIATE_DORVANE_TEST(ServerOnlyObjectTest);
