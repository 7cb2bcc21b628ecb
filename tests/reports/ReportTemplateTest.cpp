// A new report made from a template: loop blocks repeated per ticked
// element of their group with the six placeholders, columns side by side,
// head fields two a row, and what is copied as plain text.
#include "reports/VelReportTemplate.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Both groups are mixed in one list, so a block has to pick out its own group and keep the list's
// order within it. The last caption holds markup characters, which must come out as &lt;, &amp;
// and &gt;.
std::vector<TVelTemplateElement> Elements() {
  return {{"h_a", U("单号"), U("基本信息")},   {"d_a", U("商品"), U("明细信息")}, {"h_b", U("日期"), U("基本信息")},
          {"d_b", U("数量"), U("明细信息")},   {"h_c", U("客户"), U("基本信息")}, {"d_c", U("金额"), U("明细信息")},
          {"h_d", U("备注<&>"), U("基本信息")}};
}

// The bars keep the values apart, so an expected line reads as name, left, top, width, field name
// and caption.
const QString Body = QStringLiteral("$name|$left|$top|$width|$fieldname|$caption");

TEST(ReportTemplate, BlocksExpandTheirGroupWithThePlaceholders) {
  struct TCase {
    const char* Name;
    QStringList Lines;
    QStringList Expected;
  };
  // Names count from Memo10. Side by side, the width is 718 divided by the number of elements,
  // rounded down: 239 for three, so lefts 0, 239, 478, and 102 for all seven. Head fields ignore
  // that: h_a stands alone at top 35, later rows step by 20 with lefts 15 and 500.
  const std::vector<TCase> cases = {
      {"loop by detail: three columns of 718 / 3",
       {"a", "loop by detail", Body, "end loop by detail", "z"},
       {"a", U("Memo10|0|0|239|d_a|商品"), U("Memo11|239|0|239|d_b|数量"), U("Memo12|478|0|239|d_c|金额"), "z"}},
      {"loop by head: one field, then two a row",
       {"loop by head", Body, "end loop by head"},
       {U("Memo10|15|35|179|h_a|单号"), U("Memo11|15|55|179|h_b|日期"), U("Memo12|500|55|179|h_c|客户"),
        U("Memo13|15|75|179|h_d|备注&lt;&amp;&gt;")}},
      {"loop takes every group, the counter runs on over blocks",
       {"loop by detail", "$name", "end loop by detail", "loop", "$name $left", "end loop"},
       {"Memo10", "Memo11", "Memo12", "Memo13 0", "Memo14 102", "Memo15 204", "Memo16 306", "Memo17 408",
        "Memo18 510", "Memo19 612"}},
      {"a missing end line drops the block and the rest",
       {"a", "loop by head", Body, "end loop by detail", "b"},
       {"a"}},
      {"headers with capitals or blanks are plain text",
       {"Loop", " loop", "loop by detail ", "end loop"},
       {"Loop", " loop", "loop by detail ", "end loop"}},
      {"every body line of an element shares its name",
       {"loop by detail", "<$name>", "</$name>", "end loop by detail"},
       {"<Memo10>", "</Memo10>", "<Memo11>", "</Memo11>", "<Memo12>", "</Memo12>"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TVelReportTemplate::Expand(c.Lines, Elements()), c.Expected);
  }
}

// With no elements the body gives nothing, while the lines around the block still pass. The
// closing CRLF adds no empty fourth line.
TEST(ReportTemplate, NoTickedElementGivesNoLinesAndCrLfSplits) {
  EXPECT_EQ(TVelReportTemplate::Expand({"x", "loop", Body, "end loop", "y"}, {}), QStringList({"x", "y"}));
  EXPECT_EQ(TVelReportTemplate::SplitLines("loop\r\n$name\r\nend loop\r\n"), QStringList({"loop", "$name", "end loop"}));
}

}  // namespace
