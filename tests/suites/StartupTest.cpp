/*
 * Checks two startup steps: filling the run information parameters from the program folder, and
 * choosing the database dialect from the suite kind. The second sets a context shared by the whole
 * process.
 */
#include "core/VelDatabase.h"
#include "core/VelDatabaseFactory.h"
#include "suites/VelStartup.h"

#include <gtest/gtest.h>

TEST(Startup, RunInformationFollowsTheProgramFolder) {
  TVelParameters g;
  VelFillRunInformation(g, QStringLiteral("/opt/velmor"), false);
  const struct {
    const char* name;
    const char* value;
  } expected[] = {{"运行信息.运行目录", "/opt/velmor/"},   {"运行信息.Image目录", "/opt/velmor/Image/"},
                  {"运行信息.Icon目录", "/opt/velmor/Icon/"}, {"运行信息.Script目录", "/opt/velmor/Script/"},
                  {"运行信息.Help目录", "/opt/velmor/Help/"}, {"运行信息.临时目录", "/opt/velmor/Temp/"},
                  {"运行信息.接口版本", "5.0.2013.03.01"}};
  for (const auto& e : expected)
    EXPECT_EQ(g.GetValue(QString::fromUtf8(e.name)).toString(), QString::fromUtf8(e.value)) << e.name;
  EXPECT_FALSE(g.GetValue(QStringLiteral("运行信息.运行机器")).toString().isEmpty());
  EXPECT_FALSE(g.Exists(QStringLiteral("运行信息.调试模式")));  // absent, not "否"
  // Fills the same parameters again, now with a trailing slash on the folder and debug mode on.
  VelFillRunInformation(g, QStringLiteral("/opt/velmor/"), true);
  EXPECT_EQ(g.GetValue(QStringLiteral("运行信息.调试模式")).toString(), QStringLiteral("是"));
}

TEST(Startup, DialectFollowsTheSuiteKind) {
  const struct {
    const char* kind;
    // Case does not matter for SqlServer; an empty or unknown kind such as "MsSQL" falls back to
    // Access.
    TVelDatabaseKind expected;
  } cases[] = {{"SqlServer", dbkSqlServer}, {"sqlserver", dbkSqlServer}, {"Access", dbkAccess}, {"", dbkAccess}, {"MsSQL", dbkAccess}};
  for (const auto& c : cases) {
    TVelParameters g;
    g.SetValue(QStringLiteral("帐套信息.帐套类型"), QString::fromUtf8(c.kind));
    VelSelectDatabaseContext(g);
    ASSERT_NE(CurrentDatabaseContext(), nullptr);
    EXPECT_EQ(CurrentDatabaseContext()->Kind(), c.expected) << c.kind;
  }
  // Resets the shared context so that later tests do not inherit the last case's.
  SetCurrentDatabaseContext(nullptr);
}
