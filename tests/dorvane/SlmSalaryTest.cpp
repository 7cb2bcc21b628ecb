// Salary calculation on the business server, both engines: items compiled
// when stored (unknown names, loops), the items of a period computed in
// dependency order from the employee file and attendance, hand-adjusted
// amounts kept, the same rows again on a second run, and closed periods.
#include "DorvaneFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"

#include <QDate>

namespace SlmSalaryTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// SetUp prepares two employees, one attendance deduction, a closed period and six linked salary
// items. Item, Calc and Write send calls to the server as the administrator, with GlobalOf
// supplying the function and table they run under. Row and Amount go straight to the database, so
// a test can prepare data without the server's checks and compare stored amounts independently of
// the answer.
class SlmSalaryTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that method, so it has to be
    // asked for here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Each name is entered twice, as a data entity on its table and as an enabled function
    // pointing to that entity. 人事管理-离职员工 gets no table of its own but works on emp_employee.
    for (const auto& [name, table] : {std::pair<const char*, const char*>{"人事管理-工资项目", "slm_item"}, {"人事管理-工资清单", "slm_salary"}, {"人事管理-工资期间", "slm_period"},
                                            {"人事管理-计件记录", "slm_piece"}, {"人事管理-工资日历", "slm_calendar"}, {"人事管理-离职员工", "emp_employee"}}) {
      Row("sys_data", {{"sDataName", QString::fromLatin1(table)}, {"sKind", U("实体")}, {"sCaption", U(name)}, {"sTableName", QString::fromLatin1(table)}});
      Row("sys_function", {{"sSystem", U("人事管理")}, {"sFunction", U(name)}, {"sCaption", U(name)}, {"sDataName", QString::fromLatin1(table)},
                           {"sEnabled", U("是")}, {"iLevel", 0}, {"sGrant", QString()}});
    }
    // GlobalOf puts this token into each call, so the log-on has to come before the first Item
    // below.
    FAdmin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    // The two base pays lie on either side of the tax limit in the 个税 formula. E001 has 5000 - 30
    // = 4970 and pays nothing; E002 has 6000.5 and is taxed on 1000.5.
    Row("emp_employee", {{"sEmpCode", QStringLiteral("E001")}, {"sEmpName", U("张伟")}, {"sDept", U("生产部")}, {"mBasePay", 5000.0}});
    Row("emp_employee", {{"sEmpCode", QStringLiteral("E002")}, {"sEmpName", U("王芳")}, {"sDept", U("销售部")}, {"mBasePay", 6000.5}});
    // Only E001 has an attendance amount. For E002 [考勤.迟到扣款] finds no row and counts as 0.
    Row("atm_salary", {{"sEmpCode", QStringLiteral("E001")}, {"sPeriodYear", QStringLiteral("2026")}, {"sPeriodNo", QStringLiteral("02")},
                       {"sItem", U("迟到扣款")}, {"mAmt", 30.0}});
    // Period 01 is the closed one used for refusals. The calculations run on period 02, for which
    // no slm_period row is written here.
    Row("slm_period", {{"sPeriodYear", QStringLiteral("2026")}, {"sPeriodNo", QStringLiteral("01")}, {"sStatus", U("已结账")}});
    // The items go in one by one through the server, and a formula naming an item not stored yet
    // is refused. 应发工资 must therefore follow 基本工资, 奖金 and 迟到扣款, and 实发工资 must come last. 奖金 is the
    // one item adjusted by hand and has no formula.
    for (const auto& [item, order, mode, formula] :
         {std::tuple<const char*, const char*, const char*, const char*>{"基本工资", "01", "自动计算", "[员工.基本工资]"},
          {"迟到扣款", "02", "自动计算", "[考勤.迟到扣款]"},
          {"奖金", "03", "手工调整", ""},
          {"应发工资", "04", "自动计算", "[基本工资] + [奖金] - [迟到扣款]"},
          {"个税", "05", "自动计算", "IIF([应发工资] > 5000, ROUND(([应发工资] - 5000) * 0.03, 2), 0)"},
          {"实发工资", "06", "自动计算", "[应发工资] - [个税]"}}) {
      const TVelCallResult r = Item(item, order, mode, formula);
      ASSERT_EQ(r.result, 1) << item << ": " << r.rststr.toStdString();
    }
  }
  // Bypasses the server, so none of its checks run on these values.
  void Row(const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); }
  QVariant GlobalOf(const QString& function, const QString& table) {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()}, {QStringLiteral("用户信息.会话令牌"), FAdmin},
                   {QStringLiteral("功能信息.功能名称"), function},      {QStringLiteral("功能信息.数据名称"), table},
                   {QStringLiteral("数据信息.数据名称"), table},          {QStringLiteral("数据信息.表名"), table}});
  }
  // Uses the ordinary insert of the data object, which is where the formula is compiled; the
  // result carries the refusal if it cannot be.
  TVelCallResult Item(const char* item, const char* order, const char* mode, const char* formula) {
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), GlobalOf(U("人事管理-工资项目"), QStringLiteral("slm_item")), {},
                  Params({{QStringLiteral("sItem"), U(item)}, {QStringLiteral("sOrderNo"), U(order)}, {QStringLiteral("sCalcMode"), U(mode)},
                          {QStringLiteral("sFormula"), U(formula)}, {QStringLiteral("sEnabled"), U("是")},
                          {QStringLiteral("会话信息.操作名称"), U("增加")}, {QStringLiteral("会话信息.操作表名"), QStringLiteral("slm_item")}}));
  }
  // An empty emp computes every employee and an empty items every item. mBasePay is a decoy: the
  // session claims 99999, and the tests expect the base pay stored in the employee file to be used
  // regardless.
  TVelCallResult Calc(const QString& emp, const QString& no, const QString& items = QString()) {
    return Invoke(QStringLiteral("Tcio_slm_special"), QStringLiteral("CalcSalary"), GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
                  Params({{QStringLiteral("sEmpCode"), emp}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")}, {QStringLiteral("sPeriodNo"), no},
                          {QStringLiteral("CalcSalaryItems"), items}, {QStringLiteral("mBasePay"), 99999}}));
  }
  // A data-object write of Function's table (T) with these values.
  TVelCallResult Write(const char* function, const char* table, const char* method, const char* operation, std::map<QString, QVariant> values) {
    // The operation name tells the server what the write means. The same update method serves 修改
    // on a salary row and 离职红冲 on an employee. values is a copy, so the caller's map is not
    // changed.
    values[QStringLiteral("会话信息.操作名称")] = U(operation);
    values[QStringLiteral("会话信息.操作表名")] = QString::fromLatin1(table);
    return Invoke(QStringLiteral("sys_data"), QString::fromLatin1(method), GlobalOf(U(function), QString::fromLatin1(table)), {}, Params(values));
  }
  // Looks at period 02 only. A null value also converts to 0.0, so tests that care whether rows
  // exist count them separately.
  double Amount(const char* emp, const char* item) {
    return Conn().QueryValue(QStringLiteral("SELECT mAmt FROM slm_salary WHERE sEmpCode = ? AND sItem = ? AND sPeriodNo = '02'"), {U(emp), U(item)}).toDouble();
  }
  QString FAdmin;
};

// A formula is checked when its item is saved, not at the first calculation. A case without an
// error text asks only for the refusal, as for the formula that ends after the plus sign.
TEST_P(SlmSalaryTest, ItemsAreCompiledWhenStored) {
  const struct {
    const char* item;
    const char* formula;
    const char* error;
  } cases[] = {{"补贴", "[员工.不存在]", "工资项“补贴”的公式中的“[员工.不存在]”无法识别。"},
               {"补贴", "[基本工资] +", nullptr},
               {"补贴", "[补贴2] + 1", "工资项“补贴”的公式中的“[补贴2]”无法识别。"}};
  for (const auto& c : cases) {
    const TVelCallResult r = Item(c.item, "09", "自动计算", c.formula);
    EXPECT_EQ(r.result, 0) << c.formula;
    if (c.error) {
      EXPECT_EQ(r.rststr, U(c.error));
    }
  }
  // A loop through 应发工资 is refused.
  TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), GlobalOf(U("人事管理-工资项目"), QStringLiteral("slm_item")), {},
                            Params({{QStringLiteral("rid"), Conn().QueryValue(U("SELECT rid FROM slm_item WHERE sItem = '基本工资'"))},
                                    {QStringLiteral("sFormula"), U("[实发工资]")}, {QStringLiteral("会话信息.操作名称"), U("修改")},
                                    {QStringLiteral("会话信息.操作表名"), QStringLiteral("slm_item")}}));
  EXPECT_EQ(r.result, 0);
  // The loop runs 基本工资, 实发工资, 应发工资 and back to 基本工资. Only the start of the message is compared, so
  // the test does not depend on which item the path is told from.
  EXPECT_TRUE(r.rststr.startsWith(U("工资项公式存在循环引用："))) << r.rststr.toStdString();
  // The refused update must leave the old formula in place.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_item WHERE sFormula = ?"), {U("[员工.基本工资]")}), 1);
}

TEST_P(SlmSalaryTest, APeriodIsComputedFromTheEmployeeFileAndAttendance) {
  TVelCallResult r = Calc(QStringLiteral("E001"), QStringLiteral("02"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The employee's wide list row.
  EXPECT_EQ(r.rstno, 1);
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("slm_salary_sEmpCode")), QStringList{QStringLiteral("E001")});
  // The wide row has one amount column per item, named by the item after slm_salary_mAmt_. The
  // value is 5000 + 0 - 30, and whole amounts come without decimals.
  EXPECT_EQ(AnswerColumn(r.rstrs, U("slm_salary_mAmt_实发工资")), QStringList{QStringLiteral("4970")});
  EXPECT_DOUBLE_EQ(Amount("E001", "基本工资"), 5000.0) << "the stored base pay, not the session's";
  EXPECT_DOUBLE_EQ(Amount("E001", "迟到扣款"), 30.0);
  EXPECT_DOUBLE_EQ(Amount("E001", "应发工资"), 4970.0);
  EXPECT_DOUBLE_EQ(Amount("E001", "个税"), 0.0);
  EXPECT_DOUBLE_EQ(Amount("E001", "实发工资"), 4970.0);
  ASSERT_EQ(Calc(QStringLiteral("E002"), QStringLiteral("02")).result, 1);
  EXPECT_DOUBLE_EQ(Amount("E002", "个税"), 30.02);  // 1000.5 × 0.03 = 30.015, half to even
  // 6000.5 - 30.02: the tax is rounded first, and the net pay is taken from the rounded amount.
  EXPECT_DOUBLE_EQ(Amount("E002", "实发工资"), 5970.48);

  // A hand adjustment is kept and followed; a second run changes nothing.
  Conn().ExecuteNative(U("UPDATE slm_salary SET mAmt = 500 WHERE sEmpCode = 'E002' AND sItem = '奖金'"));
  ASSERT_EQ(Calc(QStringLiteral("E002"), QStringLiteral("02")).result, 1);
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金"), 500.0);
  // 6000.5 + 500 = 6500.5. The tax on the 1500.5 above the limit is 45.015, which rounds to the
  // even 45.02, and so 6455.48 remains.
  EXPECT_DOUBLE_EQ(Amount("E002", "应发工资"), 6500.5);
  EXPECT_DOUBLE_EQ(Amount("E002", "实发工资"), 6455.48);
  // Setting every stamp to an old date makes writes visible: a row the next run stores again would
  // get a new hSysTime. The count below must stay 0, so unchanged amounts are not rewritten.
  Conn().ExecuteNative(U("UPDATE slm_salary SET hSysTime = '2000-01-01 00:00:00'"));
  ASSERT_EQ(Calc(QStringLiteral("E002"), QStringLiteral("02")).result, 1);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_salary WHERE hSysTime <> '2000-01-01 00:00:00'")), 0) << "nothing written again";
  // Two employees with six items each; repeated runs add no second row for the same item.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_salary")), 12);
}

TEST_P(SlmSalaryTest, ClosedOrMissingPeriodsAndUnknownItemsAreRefused) {
  struct Case {
    QString Emp, No, Items, Error;
  };
  // One refusal for each thing a run depends on: an open period, an existing period, a defined
  // item and a known employee. Each case is wrong in just one of them, so the message shows which
  // check answered.
  for (const Case& c : {Case{QStringLiteral("E001"), QStringLiteral("01"), QString(), U("工资期间“2026年01期”已经结账，不能修改工资。")},
                        Case{QStringLiteral("E001"), QStringLiteral("13"), QString(), U("工资期间“2026年13期”不存在。")},
                        Case{QStringLiteral("E001"), QStringLiteral("02"), U("年终奖"), U("未发现工资项“年终奖”的定义。")},
                        Case{QStringLiteral("E404"), QStringLiteral("02"), QString(), U("员工“E404”不存在。")}}) {
    const TVelCallResult r = Calc(c.Emp, c.No, c.Items);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.Error);
  }
  // A refused run may not leave some of its items behind, so the table is still empty after all
  // four.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_salary")), 0);
  // Nor does a row of a closed period come in through the data object.
  const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("insert"), GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
                                  Params({{QStringLiteral("sEmpCode"), QStringLiteral("E001")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
                                          {QStringLiteral("sPeriodNo"), QStringLiteral("01")}, {QStringLiteral("sItem"), U("奖金")},
                                          {QStringLiteral("mAmt"), 100}, {QStringLiteral("会话信息.操作名称"), U("增加")},
                                          {QStringLiteral("会话信息.操作表名"), QStringLiteral("slm_salary")}}));
  // The data object gives the same text as CalcSalary, so the period check holds on both ways into
  // slm_salary.
  EXPECT_EQ(r.rststr, U("工资期间“2026年01期”已经结账，不能修改工资。"));
}

// The salary list's adjustments: a hand-adjusted cell recomputes what
// depends on it, an automatic one is refused, the dialog's pairs and a
// recalculation answer the wide row; closing a period stops every change.
TEST_P(SlmSalaryTest, HandAdjustmentsRecomputeTheRowAndClosedPeriodsRefuseThem) {
  // No employee is named, so E001 and E002 are both computed; the wide list further down needs
  // rows of both.
  ASSERT_EQ(Calc(QString(), QStringLiteral("02")).result, 1);
  // Starts from a session for E002 in period 02 and lets the caller's values add to it or replace
  // entries. An edit can arrive as sItem with mAmt or, as the dialog sends it, with the item name
  // itself as the key. mBasePay is again a false base pay that must have no effect.
  const auto update = [&](const std::map<QString, QVariant>& values) {
    std::map<QString, QVariant> session{{QStringLiteral("sEmpCode"), QStringLiteral("E002")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
                        {QStringLiteral("sPeriodNo"), QStringLiteral("02")}, {QStringLiteral("mBasePay"), 99999},
                        {QStringLiteral("会话信息.操作名称"), U("修改")}, {QStringLiteral("会话信息.操作表名"), QStringLiteral("slm_salary")}};
    for (const auto& [k, v] : values) session[k] = v;
    return Invoke(QStringLiteral("Tcio_slm_special"), QStringLiteral("UpdateSalary"), GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
                  Params(session));
  };
  // A cell edit: the item by the multi-column key, the amount by the field.
  TVelCallResult r = update({{QStringLiteral("slm_salary_sItem"), U("奖金")}, {QStringLiteral("sItem"), U("奖金")}, {QStringLiteral("mAmt"), QStringLiteral("500")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(r.rstno, 1);
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金"), 500.0);
  EXPECT_DOUBLE_EQ(Amount("E002", "应发工资"), 6500.5);
  EXPECT_DOUBLE_EQ(Amount("E002", "实发工资"), 6455.48);
  // The answer already holds the recomputed net pay, so the client can refresh the row without
  // another query.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("slm_salary_mAmt_实发工资")), QStringList{QStringLiteral("6455.48")});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("slm_salary_sEmployee")), QStringList{U("王芳")});

  struct Case {
    std::map<QString, QVariant> Values;
    QString Error;
  };
  // The amount is checked as text, so 1e3 is refused although it could be read as 1000. The last
  // case uses the dialog's form, and an automatic item is refused there just as in a cell edit.
  for (const Case& c : {Case{{{QStringLiteral("sItem"), U("应发工资")}, {QStringLiteral("mAmt"), QStringLiteral("1")}}, U("工资项“应发工资”为自动计算，不能直接修改。")},
                        Case{{{QStringLiteral("sItem"), U("年终奖")}, {QStringLiteral("mAmt"), QStringLiteral("1")}}, U("未发现工资项“年终奖”的定义。")},
                        Case{{{QStringLiteral("sItem"), U("奖金")}, {QStringLiteral("mAmt"), QStringLiteral("1e3")}}, U("工资项“奖金”的金额“1e3”不正确。")},
                        Case{{{U("基本工资"), QStringLiteral("100")}}, U("工资项“基本工资”为自动计算，不能直接修改。")}}) {
    r = update(c.Values);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.Error);
  }
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金"), 500.0) << "a refused edit changes nothing";

  // The dialog's pairs; then a recalculation writes nothing new.
  r = update({{U("奖金"), QStringLiteral("-20.5")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_DOUBLE_EQ(Amount("E002", "实发工资"), 5950.6);  // 5980 less 个税 29.40
  Conn().ExecuteNative(U("UPDATE slm_salary SET hSysTime = '2000-01-01 00:00:00'"));
  // Without an item or pairs the call is a plain recalculation. The old stamps show again that
  // nothing is stored when no amount changes.
  ASSERT_EQ(update({}).result, 1);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_salary WHERE hSysTime <> '2000-01-01 00:00:00'")), 0);

  // The dialog's list of items.
  r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
             Params({{QStringLiteral("sEmpCode"), QStringLiteral("E002")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
                     {QStringLiteral("sPeriodNo"), QStringLiteral("02")}, {QStringLiteral("会话信息.操作名称"), U("工资信息查询")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The items come in the order of their sOrderNo, 01 to 06, not by name.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sItem")), (QStringList{U("基本工资"), U("迟到扣款"), U("奖金"), U("应发工资"), U("个税"), U("实发工资")}));

  // The wide list: one row per employee, Null where an item has no row.
  Conn().ExecuteNative(U("DELETE FROM slm_salary WHERE sEmpCode = 'E001' AND sItem = '奖金'"));
  // The row deleted just before gives E001 a gap in the 奖金 column. He must still be listed, with
  // an empty cell, and his other amounts must stay in their columns.
  r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
             Params({{QStringLiteral("会话信息.操作名称"), U("查询")}, {QStringLiteral("wherestr"), U("slm_salary.sPeriodNo = '02'")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("slm_salary_sEmpCode")), (QStringList{QStringLiteral("E001"), QStringLiteral("E002")}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("slm_salary_mAmt_奖金")), (QStringList{QString(), QStringLiteral("-20.5")}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("slm_salary_mAmt_基本工资")), (QStringList{QStringLiteral("5000"), QStringLiteral("6000.5")}));

  // Closing: every change refused until the period is reopened.
  const auto period = [&](const char* op) {
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), GlobalOf(U("人事管理-工资期间"), QStringLiteral("slm_period")), {},
                  Params({{QStringLiteral("sPeriodYear"), QStringLiteral("2026")}, {QStringLiteral("sPeriodNo"), QStringLiteral("02")},
                          {QStringLiteral("会话信息.操作名称"), U(op)}, {QStringLiteral("会话信息.操作表名"), QStringLiteral("slm_period")}}));
  };
  r = period("工资结账");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The status is stored together with the name of the person logged on, which the call itself
  // does not send.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_period WHERE sPeriodNo = '02' AND sStatus = '已结账' AND sClosePerson = ?"), {U("系统管理员")}), 1);
  // Closing is no silent repeat: a period already closed answers with its own message, and so does
  // reopening one that is open.
  EXPECT_EQ(period("工资结账").rststr, U("工资期间“2026年02期”已经结账。"));
  r = update({{QStringLiteral("sItem"), U("奖金")}, {QStringLiteral("mAmt"), QStringLiteral("1")}});
  EXPECT_EQ(r.rststr, U("工资期间“2026年02期”已经结账，不能修改工资。"));
  // The recalculation is refused too, even though it would change no amount.
  EXPECT_EQ(Calc(QStringLiteral("E001"), QStringLiteral("02")).rststr, U("工资期间“2026年02期”已经结账，不能修改工资。"));
  ASSERT_EQ(period("反结账").result, 1);
  EXPECT_EQ(period("反结账").rststr, U("工资期间“2026年02期”尚未结账。"));
  // After reopening, the same edit that was refused above goes through.
  EXPECT_EQ(update({{QStringLiteral("sItem"), U("奖金")}, {QStringLiteral("mAmt"), QStringLiteral("1")}}).result, 1);
}

// [员工.caption] names a field by its caption in the design of the function
// "人事管理.员工档案功能名称" names: another design's caption is unknown.
TEST_P(SlmSalaryTest, EmployeeCaptionsComeFromTheEmployeeFileFunction) {
  // Both designs describe the same column mPostPay but caption it differently, 津贴 in emp_file and
  // 补助 in emp_other. Which caption a formula may use then depends only on the design that is
  // consulted.
  for (const auto& [data, function, caption] : {std::tuple<const char*, const char*, const char*>{"emp_file", "人事管理-员工档案", "津贴"},
                                                {"emp_other", "人事管理-员工查询", "补助"}}) {
    Row("sys_function", {{"sSystem", U("人事管理")}, {"sFunction", U(function)}, {"sCaption", U(function)}, {"sDataName", QString::fromLatin1(data)},
                         {"sEnabled", U("是")}, {"iLevel", 0}, {"sGrant", QString()}});
    Row("sys_element", {{"sDataName", QString::fromLatin1(data)}, {"sTableName", QStringLiteral("emp_employee")}, {"sFieldName", QStringLiteral("mPostPay")},
                        {"sFullName", QStringLiteral("emp_employee_mPostPay")}, {"sCaption", U(caption)}, {"sDataType", U("金额")}});
  }
  // The parameter selects 人事管理-员工档案, whose data is emp_file. From here on 津贴 is known and 补助 is
  // not.
  Row("sys_param", {{"sSystem", U("人事管理")}, {"sName", U("员工档案功能名称")}, {"sValue", U("人事管理-员工档案")}, {"sType", U("参数")}});
  EXPECT_EQ(Item("补贴", "10", "自动计算", "[员工.津贴] * 2").result, 1);
  const TVelCallResult r = Item("补贴2", "11", "自动计算", "[员工.补助]");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("工资项“补贴2”的公式中的“[员工.补助]”无法识别。"));
  // Without the parameter every design of the employee file counts.
  Conn().ExecuteNative(U("DELETE FROM sys_param WHERE sName = '员工档案功能名称'"));
  // The very formula refused above is accepted now, since the caption from emp_other counts as
  // well.
  EXPECT_EQ(Item("补贴2", "11", "自动计算", "[员工.补助]").result, 1);
  Conn().ExecuteNative(U("UPDATE emp_employee SET mPostPay = 300 WHERE sEmpCode = 'E001'"));
  ASSERT_EQ(Calc(QStringLiteral("E001"), QStringLiteral("02")).result, 1);
  // Both captions lead to the same mPostPay of 300: 补贴 doubles it to 600, and 补贴2 takes it as it
  // is.
  EXPECT_DOUBLE_EQ(Amount("E001", "补贴"), 600.0);
  EXPECT_DOUBLE_EQ(Amount("E001", "补贴2"), 300.0);
}

// Salary rows written through the data object (a load): a 手工调整 item of a
// stored employee, the employee's items computed again with it.
TEST_P(SlmSalaryTest, LoadedAmountsAreHandAdjustmentsTheRowFollows) {
  ASSERT_EQ(Calc(QStringLiteral("E001"), QStringLiteral("02")).result, 1);
  // Sends what a loaded row would contain: employee, period, item and amount, with neither the
  // employee's name nor the calculation mode.
  const auto load = [&](const char* emp, const char* item, double amount) {
    return Write("人事管理-工资清单", "slm_salary", "insert", "增加",
                 {{QStringLiteral("sEmpCode"), U(emp)}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")}, {QStringLiteral("sPeriodNo"), QStringLiteral("02")},
                  {QStringLiteral("sItem"), U(item)}, {QStringLiteral("mAmt"), amount}});
  };
  // 奖金 of E001 exists after the run: changed through 修改 by its rid.
  const QVariant rid = Conn().QueryValue(U("SELECT rid FROM slm_salary WHERE sEmpCode = 'E001' AND sItem = '奖金'"));
  TVelCallResult r = Write("人事管理-工资清单", "slm_salary", "update", "修改", {{QStringLiteral("rid"), rid}, {QStringLiteral("mAmt"), 300.125}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The loaded amount is rounded to two places on storing, with the tie going to the even digit.
  // The gross pay uses the rounded value: 5000 + 300.12 - 30 = 5270.12.
  EXPECT_DOUBLE_EQ(Amount("E001", "奖金"), 300.12);
  EXPECT_DOUBLE_EQ(Amount("E001", "应发工资"), 5270.12);
  const struct {
    const char* emp;
    const char* item;
    const char* error;
  } refusals[] = {{"E001", "年终奖", "未发现工资项“年终奖”的定义。"},
                  {"E002", "应发工资", "工资项“应发工资”为自动计算，不能直接修改。"},
                  {"E404", "奖金", "员工“E404”不存在。"}};
  // A loaded row passes the same checks as an edit: the item must be defined and adjustable by
  // hand, and the employee must exist.
  for (const auto& c : refusals) {
    r = load(c.emp, c.item, 10);
    EXPECT_EQ(r.result, 0) << c.item;
    EXPECT_EQ(r.rststr, U(c.error));
  }
  // A row of an employee not computed yet: his other items come with it.
  r = load("E002", "奖金", 500);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金"), 500.0);
  EXPECT_DOUBLE_EQ(Amount("E002", "应发工资"), 6500.5);
  // The load sent neither the name nor the mode, so both must have been filled in by the server
  // from the employee file and the item's definition.
  EXPECT_EQ(Conn().QueryValue(U("SELECT sEmployee FROM slm_salary WHERE sEmpCode = 'E002' AND sItem = '奖金'")).toString(), U("王芳"));
  EXPECT_EQ(Conn().QueryValue(U("SELECT sCalcMode FROM slm_salary WHERE sEmpCode = 'E002' AND sItem = '奖金'")).toString(), U("手工调整"));
  // A later calculation keeps it.
  ASSERT_EQ(Calc(QStringLiteral("E002"), QStringLiteral("02")).result, 1);
  EXPECT_DOUBLE_EQ(Amount("E002", "奖金"), 500.0);
}

// Amounts beyond what a salary item may hold are refused whichever way they
// come (a cell edit, the dialog's pairs, a loaded row, a formula), and
// nothing of the call is stored; the bound is a parameter of 人事管理.
TEST_P(SlmSalaryTest, AmountsOutOfRangeAreRefusedAndNothingIsStored) {
  ASSERT_EQ(Calc(QStringLiteral("E001"), QStringLiteral("02")).result, 1);
  // Row count and total in one string, so a single comparison notices an added, a lost or a
  // changed amount.
  const auto rows = [&] {
    return Conn().QueryValue(U("SELECT COUNT(*) || ':' || SUM(mAmt) FROM slm_salary")).toString();
  };
  const QString before = rows();
  const auto cell = [&](const QString& amount) {
    return Invoke(QStringLiteral("Tcio_slm_special"), QStringLiteral("UpdateSalary"), GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
                  Params({{QStringLiteral("sEmpCode"), QStringLiteral("E001")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
                          {QStringLiteral("sPeriodNo"), QStringLiteral("02")}, {QStringLiteral("sItem"), U("奖金")}, {QStringLiteral("mAmt"), amount}}));
  };
  // Two different refusals are covered. Plain decimals are read and then compared with the bound,
  // while 1e20 and NaN already fail as text and are quoted as sent. The twenty nines come back as
  // 100000000000000000000 because that is the nearest double. 10000000.01 is just one cent too
  // much.
  const struct {
    const char* amount;
    const char* message;
  } cases[] = {{"99999999999999999999", "工资项“奖金”的金额 100000000000000000000 超出范围（绝对值不能超过 10000000.00）。"},
               {"-999999999999.99", "工资项“奖金”的金额 -999999999999.99 超出范围（绝对值不能超过 10000000.00）。"},
               {"10000000.01", "工资项“奖金”的金额 10000000.01 超出范围（绝对值不能超过 10000000.00）。"},
               {"1e20", "工资项“奖金”的金额“1e20”不正确。"},
               {"NaN", "工资项“奖金”的金额“NaN”不正确。"}};
  for (const auto& c : cases) {
    const TVelCallResult r = cell(U(c.amount));
    EXPECT_EQ(r.result, 0) << c.amount;
    EXPECT_EQ(r.rststr, U(c.message)) << c.amount;
  }
  // The dialog's item = amount pairs and a loaded row take the same check.
  TVelCallResult r = Invoke(QStringLiteral("Tcio_slm_special"), QStringLiteral("UpdateSalary"),
                            GlobalOf(U("人事管理-工资清单"), QStringLiteral("slm_salary")), {},
                            Params({{QStringLiteral("sEmpCode"), QStringLiteral("E001")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
                                    {QStringLiteral("sPeriodNo"), QStringLiteral("02")}, {U("奖金"), QStringLiteral("-999999999999.99")}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("超出范围"))) << r.rststr.toStdString();
  // Here 1e20 is sent as a number, not as text, so it gets past the reading step and has to be
  // stopped by the range check.
  r = Write("人事管理-工资清单", "slm_salary", "insert", "增加",
            {{QStringLiteral("sEmpCode"), QStringLiteral("E002")}, {QStringLiteral("sPeriodYear"), QStringLiteral("2026")},
             {QStringLiteral("sPeriodNo"), QStringLiteral("02")}, {QStringLiteral("sItem"), U("奖金")}, {QStringLiteral("mAmt"), 1e20}});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("超出范围"))) << r.rststr.toStdString();
  // Covers every refused call above, including the load for E002, who must not have received any
  // rows either.
  EXPECT_EQ(rows(), before);
  // A smaller bound set by the parameter; an amount within it is stored.
  Row("sys_param", {{"sSystem", U("人事管理")}, {"sName", U("工资金额上限")}, {"sValue", QStringLiteral("6000")}, {"sType", U("参数")}});
  r = cell(QStringLiteral("6000.01"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("工资项“奖金”的金额 6000.01 超出范围（绝对值不能超过 6000.00）。"));
  // The bound applies to the absolute value, so -1000 is within 6000 and is stored.
  r = cell(QStringLiteral("-1000"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_DOUBLE_EQ(Amount("E001", "奖金"), -1000.0);
  // A formula's result beyond the bound refuses the run as well.
  Conn().ExecuteNative(U("UPDATE sys_param SET sValue = '1000' WHERE sName = '工资金额上限'"));
  // With the bound at 1000 the computed base pay of 5000 is too large. The run stops at that item,
  // and the amount stored by the earlier run stays.
  r = Calc(QStringLiteral("E001"), QStringLiteral("02"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("工资项“基本工资”的金额 5000.00 超出范围（绝对值不能超过 1000.00）。"));
  EXPECT_DOUBLE_EQ(Amount("E001", "基本工资"), 5000.0);
}

// The salary calendar, piece records and their amount in the formulas.
TEST_P(SlmSalaryTest, CalendarDaysPiecesAndTheirAmountInFormulas) {
  // Adds one calendar day through the data object. A date that exists already is replaced, so the
  // three inserts below leave two rows.
  const auto day = [&](const char* date, const char* type) {
    return Write("人事管理-工资日历", "slm_calendar", "insert", "增加", {{QStringLiteral("dTrxDate"), QString::fromLatin1(date)}, {QStringLiteral("sType"), U(type)}});
  };
  ASSERT_EQ(day("2026-02-07", "正常").result, 1);
  ASSERT_EQ(day("2026-02-07", "周末").result, 1) << "generated again: replaced";
  ASSERT_EQ(day("2026-02-09", "正常").result, 1);
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM slm_calendar")), 2);
  // Runs the calendar lookups under the piece record function; the operation name decides which of
  // them is answered.
  const auto query = [&](const char* name, std::map<QString, QVariant> values) {
    values[QStringLiteral("会话信息.操作名称")] = U(name);
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), GlobalOf(U("人事管理-计件记录"), QStringLiteral("slm_piece")), {}, Params(values));
  };
  TVelCallResult r = query("工作类型查询", {});
  // The replaced day is the newer row: 周末 appears first now.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sType")), (QStringList{U("周末"), U("正常")}));
  // The date is understood with the table prefix, as here, and without it, as in the next query.
  r = query("工作日历查询", {{QStringLiteral("slm_piece_dTrxDate"), QStringLiteral("2026-02-07")}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sType")), QStringList{U("周末")});
  r = query("工作日历查询", {{QStringLiteral("dTrxDate"), QStringLiteral("2026-02-08")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // A day missing from the calendar is an ordinary empty answer with result 1, not an error.
  EXPECT_TRUE(AnswerColumn(r.rstrs, QStringLiteral("sType")).isEmpty()) << "a day without calendar";

  // Pieces: the amount rounded half to even, no negative quantity.
  const QString first = Conn().QueryValue(U("SELECT dBeginDate FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodNo = '02'")).toString().left(10);
  // The caller passes an amount that fits quantity × price × coefficient: 1 × 0.125 × 1 is 0.125,
  // and 800 × 0.125 × 1 is 100.
  const auto piece = [&](double qty, double amt) {
    return Write("人事管理-计件记录", "slm_piece", "insert", "增加",
                 {{QStringLiteral("sEmpCode"), QStringLiteral("E001")}, {QStringLiteral("dTrxDate"), first}, {QStringLiteral("sItemName"), U("书架")},
                  {QStringLiteral("sProcName"), U("组装")}, {QStringLiteral("nQty"), qty}, {QStringLiteral("nPrice"), 0.125},
                  {QStringLiteral("nCoefficient"), 1}, {QStringLiteral("mAmt"), amt}});
  };
  ASSERT_EQ(piece(1, 0.125).result, 1);
  EXPECT_DOUBLE_EQ(Conn().QueryValue(U("SELECT mAmt FROM slm_piece")).toDouble(), 0.12);
  r = piece(-1, -0.125);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("计件数量不能为负数。"));
  ASSERT_EQ(piece(800, 100).result, 1);
  ASSERT_EQ(Item("计件工资", "07", "自动计算", "[计件.金额]").result, 1);
  ASSERT_EQ(Calc(QStringLiteral("E001"), QStringLiteral("02")).result, 1);
  // Each piece is rounded when it is stored and the sum is taken afterwards: 0.12 + 100 = 100.12.
  // Summing the raw amounts first would give 100.125.
  EXPECT_DOUBLE_EQ(Amount("E001", "计件工资"), 100.12);
  EXPECT_DOUBLE_EQ(Amount("E002", "计件工资"), 0.0);
}

// Pieces count in the pay of the period their date falls in, its first
// and last day included: each amount a power of two, so the sum names the
// days taken.
TEST_P(SlmSalaryTest, PiecesOnThePeriodsFirstAndLastDayAreInItsPay) {
  ASSERT_EQ(Item("计件工资", "07", "自动计算", "[计件.金额]").result, 1);
  // A column name cannot be bound as a value, so it is put into the text; both callers pass fixed
  // names.
  const auto periodDay = [&](const char* column) {
    return QDate::fromString(
        Conn().QueryValue(QStringLiteral("SELECT %1 FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodNo = '02'").arg(QLatin1String(column)))
            .toString()
            .left(10),
        Qt::ISODate);
  };
  const QDate first = periodDay("dBeginDate"), last = periodDay("dEndDate");
  // The first and the last day must be different dates, otherwise the four pieces would not stand
  // for four separate days.
  ASSERT_TRUE(first.isValid() && last.isValid() && first < last);
  // Each sum can be reached in one way only. The expected 6 is 2 + 4; a result of 7 would mean the
  // day before was counted, 14 the day after, and 2 that the last day was lost.
  const struct {
    QDate Day;
    double Amount;
  } pieces[] = {{first.addDays(-1), 1}, {first, 2}, {last, 4}, {last.addDays(1), 8}};
  for (const auto& p : pieces) {
    const TVelCallResult r = Write("人事管理-计件记录", "slm_piece", "insert", "增加",
                                   {{QStringLiteral("sEmpCode"), QStringLiteral("E001")}, {QStringLiteral("dTrxDate"), p.Day.toString(Qt::ISODate)},
                                    {QStringLiteral("sItemName"), U("书架")}, {QStringLiteral("sProcName"), U("组装")},
                                    {QStringLiteral("nQty"), 1}, {QStringLiteral("nPrice"), p.Amount}, {QStringLiteral("nCoefficient"), 1},
                                    {QStringLiteral("mAmt"), p.Amount}});
    ASSERT_EQ(r.result, 1) << p.Day.toString(Qt::ISODate).toStdString() << ": " << r.rststr.toStdString();
  }
  ASSERT_EQ(Calc(QStringLiteral("E001"), QStringLiteral("02")).result, 1);
  EXPECT_DOUBLE_EQ(Amount("E001", "计件工资"), 2 + 4) << "the first day (2) and the last (4), not the days around them (1, 8)";
}

// 离职红冲: only an employee who left, values of the two dictionaries; the
// stop date cleared and one log line.
TEST_P(SlmSalaryTest, AnEmployeeWhoLeftIsTakenBack) {
  // The dictionaries hold one permitted value each, 正式 and 在职, so any other kind or status can
  // serve as a wrong one.
  for (const auto& [dictionary, value] : {std::pair<const char*, const char*>{"人事管理-员工分类", "正式"}, {"人事管理-员工状态", "在职"}})
    Row("sys_datadic_desc", {{"sDataDicName", U(dictionary)}, {"sValue", U(value)}, {"sSystem", U("人事管理")}, {"orderno", 1}});
  // Makes E001 someone who has left, with a stop date and the kind 临时. That kind differs from the
  // one set later, so a refused call that wrote anything would show.
  Conn().ExecuteNative(U("UPDATE emp_employee SET dStopDate = '2026-01-31', sKind = '临时', sStatus = '离职' WHERE sEmpCode = 'E001'"));
  // The employee is found by sEmpCode, not by rid, and the operation name turns the ordinary
  // update into the reversal.
  const auto reverse = [&](const char* emp, const char* kind, const char* status) {
    return Write("人事管理-离职员工", "emp_employee", "update", "离职红冲",
                 {{QStringLiteral("sEmpCode"), U(emp)}, {QStringLiteral("sKind"), U(kind)}, {QStringLiteral("sStatus"), U(status)}});
  };
  // E002 never left, E404 does not exist, and the two cases for E001 are each wrong in one
  // dictionary value only, so every check is reached by itself.
  const struct {
    const char* emp;
    const char* kind;
    const char* status;
    const char* error;
  } refusals[] = {{"E002", "正式", "在职", "员工“E002”没有离职记录，不需要红冲。"},
                  {"E001", "合同", "在职", "员工分类“合同”不是数据字典“人事管理-员工分类”中的值。"},
                  {"E001", "正式", "休假", "员工状态“休假”不是数据字典“人事管理-员工状态”中的值。"},
                  {"E404", "正式", "在职", "员工“E404”不存在。"}};
  for (const auto& c : refusals) {
    const TVelCallResult r = reverse(c.emp, c.kind, c.status);
    EXPECT_EQ(r.result, 0) << c.error;
    EXPECT_EQ(r.rststr, U(c.error));
  }
  // The kind from before the refused calls is still there.
  EXPECT_EQ(Conn().QueryValue(U("SELECT sKind FROM emp_employee WHERE sEmpCode = 'E001'")).toString(), U("临时"));
  const TVelCallResult r = reverse("E001", "正式", "在职");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The stop date is cleared to an empty text, which is what the query compares with; kind and
  // status take the values that were sent.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM emp_employee WHERE sEmpCode = 'E001' AND dStopDate = '' AND sKind = '正式' AND sStatus = '在职'")), 1);
  // Exactly one line although five calls were made: the four refused ones leave no trace in the
  // log under this action.
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM sys_log WHERE sAction = '离职红冲'")), 1);
  // With the stop date gone the employee no longer counts as having left, so a repeat is refused
  // like the case of E002.
  EXPECT_EQ(reverse("E001", "正式", "在职").rststr, U("员工“E001”没有离职记录，不需要红冲。"));
}

VEL_INSTANTIATE_DORVANE_TEST(SlmSalaryTest);

}  // namespace SlmSalaryTests
