/*
 * Expands default-value texts against a clock fixed at one moment, so that the date and time
 * macros have known results.
 */
#include "core/VelParameters.h"
#include "editors/VelDefaultValue.h"
#include "VelTestClock.h"

#include <gtest/gtest.h>

namespace DefaultValueTest {

TEST(DefaultValue, MacrosReadTheProgramClock) {
  TVelFixedClock clock(2013, 2, 5, 8, 7, 6);
  TVelParameters global, session;
  global.SetValue(QStringLiteral("today"), QStringLiteral("$d"));
  global.SetValue(QStringLiteral("user"), QStringLiteral("张三"));
  session.SetValue(QStringLiteral("who"), QStringLiteral("$unknown"));
  // A macro counts only when it is the whole text: "a $d" stays as it is. A parameter's value is
  // expanded in turn, so [today] gives $d and then 2013-02-05. Unknown macros become empty.
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"$d", "2013-02-05"},
      {"$D", "2013-02-05"},
      {"$t", "08:07:06"},
      {"$dt", "2013-02-05 08:07:06"},
      {"$yyyy", "2013"},
      {"$mm", "02"},
      {"$dd", "05"},
      {"$x", ""},
      {"$", ""},
      {"[today]", "2013-02-05"},
      {"[会话参数.who]", ""},
      {"[user]", "张三"},
      {"a $d", "a $d"},
      {"现金", "现金"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(VelExpandDefaultValue(global, &session, QString::fromUtf8(c.Text)), QString::fromUtf8(c.Expected));
  }
  EXPECT_EQ(VelExpandDefaultValue(global, nullptr, QStringLiteral("$dd")), QStringLiteral("05"));
}

}  // namespace DefaultValueTest
