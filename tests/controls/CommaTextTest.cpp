// Comma text: splitting at commas only, quoted items of older values,
// joining that keeps plain values as stored.
#include "controls/VelCommaText.h"

#include <gtest/gtest.h>

namespace {

// Blanks around an item are trimmed and empty items dropped, so "  A ,, ,B," gives A and B. A
// doubled quote inside quotes stands for one, and an unclosed quote still yields its item.
TEST(CommaTextTest, SplitTable) {
  struct {
    QString Text;
    QStringList Items;
  } cases[] = {
      {"a, c", {"a", "c"}},
      {"red car,blue", {"red car", "blue"}},
      {"  A ,, ,B,", {"A", "B"}},
      {"", {}},
      {" , ", {}},
      {R"("x, y",z)", {"x, y", "z"}},
      {R"("say ""hi""", b)", {R"(say "hi")", "b"}},
      {R"( "quoted" )", {"quoted"}},
      {R"("open)", {"open"}},
      {"红色,蓝色", {"红色", "蓝色"}},
  };
  for (const auto& c : cases) EXPECT_EQ(VelCommaSplit(c.Text), c.Items) << c.Text.toStdString();
}

// Only an item with a comma or a leading quote gets quoted here; in"side stays bare.
TEST(CommaTextTest, JoinRoundTrips) {
  struct {
    QStringList Items;
    QString Text;
  } cases[] = {
      {{"A", "B"}, "A,B"},
      {{"red car"}, "red car"},
      {{"x, y", "z"}, R"("x, y",z)"},
      {{R"("q" start)", "b"}, R"("""q"" start",b)"},
      {{R"(in"side)"}, R"(in"side)"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VelCommaJoin(c.Items), c.Text) << c.Text.toStdString();
    // The table holds no blank or padded items, since splitting drops or trims those and they
    // would not come back.
    EXPECT_EQ(VelCommaSplit(VelCommaJoin(c.Items)), c.Items) << c.Text.toStdString();
  }
}

TEST(CommaTextTest, LookupIgnoresCapitals) {
  const QStringList items{"Alpha", "red car"};
  EXPECT_EQ(VelCommaIndexOf(items, "ALPHA"), 0);
  EXPECT_EQ(VelCommaIndexOf(items, "Red Car"), 1);
  // The whole item must match, not its beginning.
  EXPECT_EQ(VelCommaIndexOf(items, "red"), -1);
  EXPECT_TRUE(VelCommaSame("abc", "ABC"));
}

}  // namespace
