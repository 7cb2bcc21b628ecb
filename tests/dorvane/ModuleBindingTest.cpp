// Module methods bound to the functions whose data holds their tables, on
// the whole demo suite on both engines, in-process and over TCP: every
// registered module method named under a function the caller may use but
// whose data holds none of its tables is refused before it runs (nothing
// stored); under the demo's own functions the binding lets each through.
// Functions no tree node shows are usable only through their system's or
// their naming functions; the employee file's pay is withheld from raw
// SQL of users without 人事管理 rights.
#include "DorvaneFixture.h"

#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelRecordset.h"

namespace VelModuleBindingTest {

QString MbU(const char* s) { return QString::fromUtf8(s); }

// A call's global values naming a function (and its data's table).
QVariant FunctionGlobal(const QString& token, const QString& function, const QString& table = QString()) {
  std::map<QString, QVariant> g{{MbU("帐套信息.帐套名称"), VelDemoSuiteName()},
                                {MbU("用户信息.会话令牌"), token},
                                {MbU("功能信息.功能名称"), function}};
  if (!table.isEmpty()) {
    g[MbU("数据信息.数据名称")] = table;
    g[MbU("数据信息.表名")] = table;
  }
  return Params(g);
}

const char* const kBindingRefusal = "的权限：功能的数据中没有表";

}  // namespace VelModuleBindingTest

using namespace VelModuleBindingTest;

class ModuleBindingTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanySuite(); }
  // A digest of the tables module methods write.
  QString Stored() {
    QString s;
    for (const char* t : {"slm_salary", "atm_daily", "atm_salary", "atm_checkin", "tes_result", "tes_sitting", "eip_email", "vod_charge",
                          "aps_schedule", "mps_schedule", "pdm_node", "mea_manufacture", "stk_trx_detail", "csm_sale", "vip_card",
                          "vip_card_log", "sal_delivery"})
      s += QString::fromLatin1(t) + QLatin1Char('=') + QString::number(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t)))) + QLatin1Char(' ');
    return s;
  }
};

// Every module method with a handler, named under 办公管理-费用申请 (the
// demo user's own, granted function over oa_expense): refused, by a user
// and by the administrator alike.
TEST_P(ModuleBindingTest, EveryModuleMethodUnderAnUnrelatedFunctionIsRefused) {
  const QString before = Stored();
  int walked = 0;
  QStringList unbound;
  for (const auto& [user, password] : {std::pair{"demo", "demo01"}, std::pair{"Admin", "admin1"}}) {
    const QString token = LogOn(QString::fromLatin1(user), QString::fromLatin1(password));
    for (const VelModuleOperations::TVelModuleObject& object : VelModuleOperations::Objects()) {
      for (const TVelMethodDef& m : object.Methods) {
        if (!m.Handler) continue;
        if (object.Tables.value(m.Name).OwnRowsOnly) {
          unbound << object.Name + QLatin1Char('.') + m.Name;
          continue;
        }
        // The call names its table too, as a window would: slm_salary of
        // another function's data, or the function's own oa_expense.
        for (const QString& table : {QStringLiteral("oa_expense"), QStringLiteral("slm_salary")}) {
          // A method over the call's own table ("*") may work on the
          // function's own oa_expense.
          if (object.Tables.value(m.Name).Tables.contains(QStringLiteral("*")) && table == QLatin1String("oa_expense")) continue;
          const TVelCallResult r =
              Invoke(object.Name, m.Name, FunctionGlobal(token, MbU("办公管理-费用申请"), QStringLiteral("oa_expense")), {},
                     Params({{MbU("会话信息.操作表名"), table},
                             {QStringLiteral("sEmpCode"), QStringLiteral("E001")},
                             {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
                             {QStringLiteral("sPeriodNo"), QStringLiteral("01")},
                             {QStringLiteral("sItem"), MbU("基本工资")},
                             {QStringLiteral("mAmt"), QStringLiteral("99999")}}));
          EXPECT_EQ(r.result, 0) << user << " " << object.Name.toStdString() << "." << m.Name.toStdString();
          EXPECT_TRUE(r.rststr.startsWith(MbU("您没有在功能“办公管理-费用申请”中使用“%1.%2”").arg(object.Name, m.Name)))
              << user << " " << object.Name.toStdString() << "." << m.Name.toStdString() << ": " << r.rststr.toStdString();
          ++walked;
        }
      }
    }
  }
  EXPECT_GT(walked, 40);
  // Only the chat service's methods work on the caller's own messages alone.
  unbound.removeDuplicates();
  EXPECT_EQ(unbound, (QStringList{QStringLiteral("Tcio_sys_chat_history.Insert"), QStringLiteral("Tcio_sys_chat_history.Query")}));
  EXPECT_EQ(Stored(), before);
}

// The methods as the demo's windows and buttons call them, each under the
// function the client names for it: the binding lets each through, for
// the administrator and for the demo user (what the method then answers is
// its own business and tested with it).
TEST_P(ModuleBindingTest, TheDemoFunctionsHoldTheTablesOfTheirMethods) {
  const QString token = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const QString demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  const struct {
    const char* object;
    const char* method;
    const char* function;
    const char* table;  // the table the call names, when it names one
  } calls[] = {
      {"Tcio_atm_special", "HandleCheckIn", "人事管理-打卡记录", "atm_checkin"},
      {"Tcio_atm_special", "GenDailyAttend", "人事管理-日考勤", "atm_daily"},
      {"Tcio_atm_special", "GenDailyAttend", "人事管理-日考勤-按员工生成", ""},
      {"Tcio_atm_special", "CalcSalary", "人事管理-考勤工资", "atm_salary"},
      {"Tcio_atm_special", "CalcSalary", "人事管理-考勤工资计算", ""},
      {"Tcio_slm_special", "CalcSalary", "人事管理-工资计算", ""},
      {"Tcio_slm_special", "CalcSalary", "人事管理-工资清单", "slm_salary"},
      {"Tcio_slm_special", "UpdateSalary", "人事管理-工资清单", "slm_salary"},
      {"Tcio_slm_special", "CalcAttendSalary", "人事管理-考勤工资转入", ""},
      {"Tcio_tes_special", "GetQuestions", "测评管理-考试安排", "tes_arrange"},
      {"Tcio_tes_special", "HandPaper", "测评管理-测评结果", ""},
      {"Tcio_eip_special", "SendEmail", "办公管理-邮件", "eip_email"},
      {"Tcio_vod_act_special", "ChargeByContract", "物业管理-应收费用", "vod_charge"},
      {"Tcio_vod_act_special", "ChargeByMetering", "物业管理-应收费用", "vod_charge"},
      {"Tcio_vod_act_special", "CalcCharge", "物业管理-应收费用", "vod_charge"},
      {"Tcio_mcs_special", "GetBom", "生产管理-车间料单", "mcs_bom"},
      {"Tcio_mcs_special", "GetBom", "生产管理-计划跟踪", ""},
      {"Tcio_mrp_special", "GetBom", "生产管理-计划料单", "mrp_bom"},
      {"Tcio_pdm_special", "GetBom", "产品管理-产品料单", "pdm_bom"},
      {"Tcio_pdm_special", "GetBomByVocno", "产品管理-产品料单", "pdm_bom"},
      {"Tcio_pdm_special", "UpdateProductNode", "产品管理-产品节点", ""},
      {"Tcio_mps_special", "BomLevelCheck", "生产管理-产品料单", "mps_bom"},
      {"Tcio_aps_special", "ScheduleCalc", "生产管理-生产排程", "aps_schedule"},
      {"Tcio_aps_special", "ChooseDevice", "生产管理-生产排程", "aps_schedule"},
      {"Tcio_aps_special", "Delay", "生产管理-生产排程", "aps_schedule"},
      {"Tcio_mps_special", "ScheduleCalc", "生产管理-主排程", "mps_schedule"},
      {"Tcio_mea_special", "Confirm", "生产管理-计量", "mea_manufacture"},
      {"Tcio_mek_stk_special", "FIFOIssue", "库存管理-门店出库", "stk_trx_detail"},
      {"Tcio_led_special", "CalcIssCost", "库存管理-存货核价", ""},
      {"Tcio_led_special", "CalcIssCost", "库存管理-存货核价-成本核算", ""},
      {"Tcio_inv_special", "InvCalc", "库存管理-存货核价", ""},
      {"Tcio_inv_special", "InvCalc", "库存管理-存货核价-存货核价", ""},
      {"Tcio_inv_special", "MekInvCalc", "库存管理-门店核价", ""},
      {"Tcio_inv_special", "MekInvCalc", "库存管理-门店核价-门店核价", ""},
      {"Tcio_csm_special", "Pay", "零售管理-前台收银", ""},
      {"Tcio_csm_special", "Return", "零售管理-客户退货", ""},
      {"Tcio_cat_special", "Pay", "零售管理-批发销售", "cat_sale"},
      {"Tcio_vip_special", "ExchangeVipCard", "会员管理-开卡记录", "vip_card_log"},
  };
  for (const auto& call : calls)
    for (const QString& who : {token, demo}) {
      const TVelCallResult r = Invoke(MbU(call.object), MbU(call.method), FunctionGlobal(who, MbU(call.function), MbU(call.table)), {},
                                      Params({{QStringLiteral("sPeriodYear"), QStringLiteral("2099")}}));
      EXPECT_FALSE(r.rststr.contains(MbU(kBindingRefusal)) || r.rststr.contains(MbU("使用权限")))
          << (who == token ? "Admin " : "demo ") << call.object << "." << call.method << " " << call.function << ": " << r.rststr.toStdString();
    }
  // A sale voucher's payment binds to the table the call names: one of the
  // function's own data.
  TVelCallResult r = Invoke(MbU("Tcio_cat_special"), MbU("Pay"), FunctionGlobal(token, MbU("销售管理-销售发货"), QStringLiteral("sal_delivery")), {},
                            Params({{QStringLiteral("sVocno"), QStringLiteral("none")}}));
  EXPECT_FALSE(r.rststr.contains(MbU(kBindingRefusal))) << r.rststr.toStdString();
  r = Invoke(MbU("Tcio_cat_special"), MbU("Pay"), FunctionGlobal(token, MbU("销售管理-销售发货"), QStringLiteral("slm_salary")), {},
             Params({{QStringLiteral("sVocno"), QStringLiteral("none")}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(MbU(kBindingRefusal))) << r.rststr.toStdString();
  // An administrator's call that names no function is bound to none, as
  // data calls are; a user's is refused.
  r = Invoke(MbU("Tcio_slm_special"), MbU("CalcAttendSalary"), FunctionGlobal(token, QString()), {}, Params({{QStringLiteral("x"), 1}}));
  EXPECT_FALSE(r.rststr.contains(MbU(kBindingRefusal))) << r.rststr.toStdString();
  r = Invoke(MbU("Tcio_slm_special"), MbU("CalcAttendSalary"), FunctionGlobal(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")), QString()),
             {}, Params({{QStringLiteral("x"), 1}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, MbU("没有指定功能，不能进行数据操作。"));
}

// 人事管理-员工档案选择 and 零售管理-销售人员选择 have no deploy entry:
// usable only with a function of their system or one naming them; the
// pay columns answer empty to raw SQL of users without 人事管理 rights.
TEST_P(ModuleBindingTest, FunctionsWithoutADeployEntryAndThePayOfTheEmployeeFile) {
  const auto query = [&](const QString& token, const QString& function, const QString& sql) {
    return Invoke(QStringLiteral("sys_query"), QStringLiteral("QueryBySQL"), FunctionGlobal(token, function), {}, Params({{QStringLiteral("sqlstr"), sql}}));
  };
  const auto list = [&](const QString& token, const QString& function) {
    const QString data = function.endsWith(MbU("销售人员选择")) ? QStringLiteral("emp_salesman") : QStringLiteral("emp_employee");
    std::map<QString, QVariant> g{{MbU("帐套信息.帐套名称"), VelDemoSuiteName()}, {MbU("用户信息.会话令牌"), token},
                                  {MbU("功能信息.功能名称"), function},           {MbU("数据信息.数据名称"), data},
                                  {MbU("数据信息.表名"), QStringLiteral("emp_employee")}};
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), Params(g), {}, Params({{MbU("会话信息.操作名称"), MbU("查询")}}));
  };
  const QString pay = QStringLiteral("SELECT sEmpCode, mBasePay, mPostPay FROM emp_employee WHERE sEmpCode = 'E001'");
  // The sales manager holds no grant of 人事管理 nor of 零售管理.
  QString manager = LogOn(QStringLiteral("manager"), QStringLiteral("manager1"));
  for (const char* function : {"人事管理-员工档案选择", "零售管理-销售人员选择"}) {
    TVelCallResult r = list(manager, MbU(function));
    EXPECT_EQ(r.result, 0) << function;
    EXPECT_EQ(r.rststr, MbU("您没有该功能的使用权限，请与管理员联系授权。")) << function;
    r = query(manager, MbU(function), pay);
    EXPECT_EQ(r.result, 0) << function;
  }
  // With the cashier's grant the sales people's picker opens, the pay of
  // the employees stays empty; the HR picker stays closed.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_grant"),
                             {{"sUserName", MbU("销售经理")}, {"sFunction", MbU("零售管理\\前台收银")}, {"sGrant", MbU("增加")}, {"iLevel", 1}, {"sHasGrant", MbU("是")}});
  manager = LogOn(QStringLiteral("manager"), QStringLiteral("manager1"));
  TVelCallResult r = list(manager, MbU("零售管理-销售人员选择"));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(list(manager, MbU("人事管理-员工档案选择")).result, 0);
  r = query(manager, MbU("零售管理-前台收银"), pay);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs && rs->RecordCount() == 1);
  rs->First();
  EXPECT_EQ(rs->AsString(0), QStringLiteral("E001"));
  EXPECT_TRUE(rs->IsNull(1));
  EXPECT_TRUE(rs->IsNull(2));
  r = query(manager, MbU("零售管理-前台收银"), QStringLiteral("SELECT * FROM emp_employee WHERE mBasePay > 0"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(VarToRecordset(r.rstrs)->RecordCount(), 0);
  // The demo user holds grants of 人事管理: the pay answers.
  const QString demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  EXPECT_EQ(list(demo, MbU("人事管理-员工档案选择")).result, 1);
  r = query(demo, MbU("人事管理-员工档案"), pay);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs && rs->RecordCount() == 1);
  rs->First();
  EXPECT_GT(rs->AsFloat(1), 0);
}

VEL_INSTANTIATE_DORVANE_TEST(ModuleBindingTest);
