// The proxies of the HR and office module: their tables in order, found by
// name in any capitals, and the dispatch by name on the in-process path.
#include "core/cio_atm_special.h"
#include "core/cio_slm_special.h"
#include "platform/ado/VelRecordset.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include <map>
#include <gtest/gtest.h>

namespace HrProxyTest {

// The order of the methods within a class is compared, while the classes may come in any order,
// since each is looked up in the map by its name.
TEST(HrProxy, TablesKeepTheirOrderAndTheClassesAreFoundInAnyCapitals) {
  const std::map<QString, QStringList> expected{
      {QStringLiteral("Tcio_atm_special"),
       {QStringLiteral("GenDailyAttend"), QStringLiteral("CalcSalary"), QStringLiteral("HandleCheckIn")}},
      {QStringLiteral("Tcio_slm_special"),
       {QStringLiteral("CalcSalary"), QStringLiteral("UpdateSalary"), QStringLiteral("CalcAttendSalary")}},
      {QStringLiteral("Tcio_tes_special"), {QStringLiteral("GetQuestions"), QStringLiteral("HandPaper")}},
      {QStringLiteral("Tcio_eip_special"), {QStringLiteral("SendEmail")}},
      {QStringLiteral("Tcio_vod_act_special"),
       {QStringLiteral("CalcCharge"), QStringLiteral("ChargeByContract"), QStringLiteral("ChargeByMetering")}},
  };
  TVelTestFakeServer fake;
  // The classes must be registered before the registry can create them by name below.
  RegisterCoreProxyClasses();
  ASSERT_EQ(HrProxyTables().size(), int(expected.size()));
  for (const TVelProxyTable& proxy : HrProxyTables()) {
    // Stops the test at an unknown class, because at() on the next line would throw for it.
    ASSERT_TRUE(expected.count(proxy.ClassName)) << proxy.ClassName.toStdString();
    EXPECT_EQ(proxy.MethodNames, expected.at(proxy.ClassName)) << proxy.ClassName.toStdString();
    for (const QString& spelled : {proxy.ClassName.toUpper(), proxy.ClassName.toLower()}) {
      // Whatever spelling is asked for, the object made reports the class name and methods in the
      // spelling of its table.
      auto made = VelClassRegistry().Create<Tcio_base>(spelled, QString());
      EXPECT_EQ(made->ClassName(), proxy.ClassName);
      EXPECT_EQ(made->MethodNames(), proxy.MethodNames) << proxy.ClassName.toStdString();
    }
  }
}

// InvokeMethodByName answers 1 when it finds the method and 0 when it does not. An unknown name is
// reported through rststr alone, without a message box and without a call to the server.
TEST(HrProxy, NamesInAnyCapitalsReachTheirMethodAndOthersAnswerZeroWithoutABox) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  Tcio_slm_special salary{QString()};
  int rstno = 7;
  QString rststr;
  QVariant rstrs;
  for (const char* given : {"calcsalary", "CALCSALARY"}) {
    EXPECT_EQ(salary.InvokeMethodByName(QString::fromLatin1(given), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
    // The server is given the object name without the Tcio_ prefix, and the method in its table
    // spelling instead of the caller's.
    EXPECT_EQ(fake.LastCall().Object, QStringLiteral("slm_special"));
    EXPECT_EQ(fake.LastCall().Method, QStringLiteral("CalcSalary"));
  }
  Tcio_atm_special attendance{QString()};
  EXPECT_EQ(attendance.InvokeMethodByName(QStringLiteral("handlecheckin"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("HandleCheckIn"));
  // Drops the calls made so far, so that the count of 0 at the end speaks for the unknown names
  // alone.
  fake.ClearCalls();
  // One name is a letter short and the other a letter too long, so matching by a common beginning
  // would be caught.
  for (const char* unknown : {"CalcSalar", "HandleCheckInX"}) {
    rstno = 7;
    // The stale result must be cleared by the failed call, while rstno keeps the 7 it came with.
    rstrs = QStringLiteral("stale");
    EXPECT_EQ(attendance.InvokeMethodByName(QString::fromLatin1(unknown), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
    EXPECT_EQ(rststr, QStringLiteral("不可识别的函数名：") + QString::fromLatin1(unknown));
    EXPECT_FALSE(rstrs.isValid());
    EXPECT_EQ(rstno, 7);
  }
  EXPECT_EQ(fake.CallCount(), 0);
  EXPECT_TRUE(boxes.Messages().empty());
}

}  // namespace HrProxyTest
