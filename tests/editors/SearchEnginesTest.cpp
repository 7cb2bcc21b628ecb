/*
 * Checks how TVelSearchEngines turns an engine name and a search text into a web address, and
 * which addresses VelDialogs::OpenUrl lets through. A TVelDialogRecorder stands in for the
 * desktop: it collects the opened addresses, so each test compares them without starting a
 * browser.
 */
#include "base/VelError.h"
#include "editors/VelSearchEngines.h"
#include "platform/dialogs/VelDialogs.h"
#include "VelTestDialogs.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace SearchEnginesTest {

TEST(SearchEngines, ListsTheEnginesInMenuOrder) {
  TVelSearchEngines engines;
  ASSERT_EQ(engines.Count(), 3);
  EXPECT_EQ(engines.Caption(0), QStringLiteral("Google"));
  EXPECT_EQ(engines.Caption(1), QStringLiteral("百度"));
  EXPECT_EQ(engines.Caption(2), QStringLiteral("雅虎"));
}

// The searched text is one query value: separators, a fragment mark, a
// percent sign and Chinese are encoded, so nothing of it changes the
// address around it.
TEST(SearchEngines, EncodesTheTextIntoTheQuery) {
  // Engine names match whatever their case, as google and GOOGLE show, and an empty text still
  // opens the address with an empty value.
  const struct {
    const char* Name;
    const char* Text;
    const char* Opened;
  } cases[] = {
      {"百度", "a b&c=d#e", "https://www.baidu.com/s?wd=a%20b%26c%3Dd%23e"},
      {"google", "中文", "https://www.google.com/search?q=%E4%B8%AD%E6%96%87"},
      {"雅虎", "100%", "https://tw.search.yahoo.com/search?p=100%25"},
      {"GOOGLE", "", "https://www.google.com/search?q="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A new recorder per row keeps the addresses of earlier rows out of the comparison.
    TVelDialogRecorder dialogs;
    TVelSearchEngines engines;
    EXPECT_TRUE(engines.Search(QString::fromUtf8(c.Name), QString::fromUtf8(c.Text)));
    EXPECT_EQ(dialogs.Urls(), QStringList{QString::fromUtf8(c.Opened)});
    // The decoded query gives the text back exactly.
    const QUrl opened(QString::fromUtf8(c.Opened));
    // Full decoding turns %25 back into a percent sign, so 100%25 ends in 100% again.
    EXPECT_TRUE(opened.query(QUrl::FullyDecoded).endsWith(QString::fromUtf8(c.Text)));
  }
}

TEST(SearchEngines, UnknownNameRaisesAndOpensNothing) {
  TVelDialogRecorder dialogs;
  TVelSearchEngines engines;
  try {
    engines.Search(QStringLiteral("必应"), QStringLiteral("x"));
    FAIL() << "an unknown engine was searched";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("未发现名称为 必应 的搜索引擎。"));
  }
  // Index 3 is one past the last of the three engines.
  EXPECT_THROW(engines.Search(3, QStringLiteral("x")), EVelError);
  EXPECT_TRUE(dialogs.Urls().isEmpty());
}

// Only http, https and mailto addresses leave the program.
TEST(SearchEngines, SeamOpensWebAndMailAddressesOnly) {
  const struct {
    const char* Address;
    bool Opens;
  } cases[] = {
      {"https://example.com/a", true},  {"http://example.com", true},  {"mailto:a@example.com", true},
      {"file:///etc/passwd", false},    {"javascript:alert(1)", false}, {"../x.html", false},
      {"ftp://example.com/x", false},   {"https://", false},            {"mailto:", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    TVelDialogRecorder dialogs;
    EXPECT_EQ(VelDialogs::OpenUrl(QUrl(QString::fromUtf8(c.Address))), c.Opens);
    // The return value and the record must agree: a refused address leaves no trace in the
    // recorder.
    EXPECT_EQ(dialogs.Urls().size(), c.Opens ? 1 : 0);
  }
}

}  // namespace SearchEnginesTest
