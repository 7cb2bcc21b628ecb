// Schedule generation on the demo suite, both engines: a week for two
// employees over a holiday with and without "节假日参与排班", only that box
// ticked generating nothing, and a second run refused by the business
// server record by record with nothing doubled.
#include "VelTestDemoSession.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/hr/widgets/VelAtmScheduleActions.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <gtest/gtest.h>

namespace {

QString GU(const char* text) { return QString::fromUtf8(text); }

class ScheduleGenerationTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override {
    return {SourceDir() + GU("/data/demo/Script/功能设计-人事管理-员工排班.txt"),
            SourceDir() + GU("/data/demo/Script/功能设计-人事管理-员工档案选择.txt")};
  }
  std::unique_ptr<TAtmScheduleGen> Action() {
    return VelTestFunctionAction<TAtmScheduleGen>(*Functions, Admin, GU("人事管理-员工排班"), FSchema);
  }
  std::unique_ptr<TVelFunctionSchema> FSchema;
  int Stored() { return Conn().QueryValue(GU("SELECT COUNT(*) FROM atm_schedule")).toInt(); }
  static QVector<QVariantMap> Employees() {
    return {{{"sEmpCode", "E001"}, {"sEmpName", GU("王芳")}, {"sDept", GU("门店")}, {"sGroup", GU("一组")}},
            {{"sEmpCode", "E002"}, {"sEmpName", GU("李娜")}, {"sDept", GU("门店")}, {"sGroup", GU("一组")}}};
  }
  static QVariantMap Early() {
    return {{"sShiftName", GU("早班")}, {"tBegTime", "08:30:00"}, {"tEndTime", "17:30:00"}, {"tRestTime", "12:00:00"}, {"nRestMinute", 60}};
  }
};

TEST_P(ScheduleGenerationTest, AWeekForTwoEmployeesOverAHoliday) {
  Session(Admin);
  Conn().Execute(GU("DELETE FROM atm_schedule"));
  Conn().Execute(GU("DELETE FROM atm_holiday"));
  Conn().Execute(GU("INSERT INTO atm_holiday (sHolidayName, dBegDate, dEndDate) VALUES ('店庆假', '2013-03-05', '2013-03-06')"));
  const TVelWorkWeek weekdays{true, true, true, true, true, false, false};
  struct TCase {
    const char* Name;
    TVelWorkWeek Week;
    bool Holidays;
    int Rows;
  };
  const std::vector<TCase> cases{{"only the holiday box", TVelWorkWeek{}, true, 0},
                                 {"holidays skipped", weekdays, false, 6},
                                 {"holidays scheduled", weekdays, true, 10}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    Conn().Execute(GU("DELETE FROM atm_schedule"));
    auto action = Action();
    EXPECT_EQ(action->Generate(Employees(), Early(), QDate(2013, 3, 4), QDate(2013, 3, 10), t.Week, t.Holidays), t.Rows);
    EXPECT_EQ(Stored(), t.Rows);
    EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  }
  EXPECT_EQ(Conn().QueryValue(GU("SELECT tRestTime FROM atm_schedule WHERE sEmpCode = 'E002' AND dTrxDate = '2013-03-05'")).toString(),
            GU("2013-03-05 12:00:00"));
  // Again: every record refused by the server, none doubled; each
  // message is offered with its "不再提示".
  auto action = Action();
  const int modals = Dialogs.ModalCount();
  EXPECT_EQ(action->Generate(Employees(), Early(), QDate(2013, 3, 4), QDate(2013, 3, 4), weekdays, true), 0);
  EXPECT_EQ(Stored(), 10);
  EXPECT_EQ(action->rststr, GU("员工“李娜”在2013-03-04已经排有班次“早班”。"));
  EXPECT_EQ(Dialogs.ModalCount() - modals, 3);  // the progress window and one box for each message
}

}  // namespace

VEL_INSTANTIATE_DB_TEST(ScheduleGenerationTest);
