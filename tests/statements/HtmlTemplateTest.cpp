// HTML templates filled from a recordset, and the addresses of their links.
#include "base/VelError.h"
#include "statements/VelHtmlTemplate.h"
#include "statements/VelUrl.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Rows of (sDept, sName, nQty), in this order.
TVelRecordsetPtr Staff(const QVector<QVariantList>& Rows) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sDept"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("nQty"), TVelFieldType::ftInteger);
  for (const QVariantList& r : Rows) rs->AppendRecord(r);
  return rs;
}

// The rows are out of order and "B" and "b" differ only in capitals, so sorting and case-blind
// grouping both show in the results.
TVelRecordsetPtr Sample() {
  return Staff({{QStringLiteral("B"), QStringLiteral("li"), 1},
                {QStringLiteral("A"), QStringLiteral("wang"), 2},
                {QStringLiteral("b"), QStringLiteral("zhao"), 3}});
}

// Splits the template into lines, expands it and joins the result. Line ends are reduced to "\n",
// so the expected texts need not care which kind the expansion writes.
QString Expand(const QString& Template, const TVelRecordsetPtr& Rows) {
  return VelExpandHtmlTemplate(Template.split(QLatin1Char('\n')), *Rows).join(QLatin1Char('\n')).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// With GroupBy=sDept the sample gives two groups: A with wang, then B with li and zhao, because
// "b" joins "B" and the first row's spelling is shown. A plain loop nested in a group runs over
// that group's rows only, while one nested in a plain loop runs over all three rows each time. A
// blank before "=" means GroupBy is not recognised, so the loop gives B, A, b in record order.
TEST(HtmlTemplateTest, ExpansionTable) {
  const struct {
    const char* Name;
    const char* Template;
    const char* Expected;
  } cases[] = {
      {"no markers: unchanged, $ kept", "<p>$sName</p>\n<b>x</b>", "<p>$sName</p>\n<b>x</b>"},
      {"per record", "<ul>\n<!--begin-->\n<li>$sName|$nQty</li>\n<!--end-->\n</ul>",
       "<ul>\n<li>li|1</li>\n<li>wang|2</li>\n<li>zhao|3</li>\n</ul>"},
      {"unknown names, $100 and empty", "<!--begin-->\n[$none][$100][$]\n<!--end-->",
       "[&nbsp;][&nbsp;][$]\n[&nbsp;][&nbsp;][$]\n[&nbsp;][&nbsp;][$]"},
      {"\":\" belongs to a name, its field's start is taken", "<!--begin-->\n[$sName:x][$x:sName]\n<!--end-->",
       "[li:x][&nbsp;]\n[wang:x][&nbsp;]\n[zhao:x][&nbsp;]"},
      {"$a before $ab", "<!--BEGIN-->\n$sName $sNameX\n<!--END-->", "li liX\nwang wangX\nzhao zhaoX"},
      {"by group, ignoring capitals", "<!--begin GroupBy= sDept -->\n<h2>$sDept</h2>\n<!--end-->",
       "<h2>A</h2>\n<h2>B</h2>"},
      {"GroupBy with a blank before = renders per record", "<!--begin GroupBy =sDept-->\n$sDept\n<!--end-->", "B\nA\nb"},
      {"marker over two lines", "<!--begin\nGroupBy=sDept-->\n$sDept\n<!--end-->", "A\nB"},
      {"nested in a group: the group's rows",
       "<!--begin GroupBy=sDept-->\n<h2>$sDept</h2>\n<!--begin-->\n<i>$sName</i>\n<!--end-->\n<!--end-->",
       "<h2>A</h2>\n<i>wang</i>\n<h2>B</h2>\n<i>li</i>\n<i>zhao</i>"},
      {"nested per record: all rows each time",
       "<!--begin-->\n$nQty|\n<!--begin-->\n$nQty\n<!--end-->\n<!--end-->",
       "1|\n1\n2\n3\n2|\n1\n2\n3\n3|\n1\n2\n3"},
      {"stray end marker is text", "a\n<!--end-->\nb\n<!--begin-->\n$nQty\n<!--end-->",
       "a\n<!--end-->\nb\n1\n2\n3"},
      {"unclosed begin: plain lines", "a\n<!--begin GroupBy=sDept-->\n$sDept\nb", "a\n<!--begin GroupBy=sDept-->\n$sDept\nb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Expand(QString::fromUtf8(c.Template), Sample()), QString::fromUtf8(c.Expected)) << c.Name;
}

// A placeholder is the longest field name that starts the name after its
// "$": with fields a and ab, "$ab" is ab wherever it stands; the rest of a
// longer name stays as text; a name no field starts is blank.
TEST(HtmlTemplateTest, PlaceholdersTakeTheLongestFieldName) {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"a", "ab", "ab_c", "名称"}) rs->AddField(QString::fromUtf8(f), TVelFieldType::ftWideString, 20);
  // Each value is different, so a result tells which field was taken.
  rs->AppendRecord({QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("ABC"), QStringLiteral("N")});
  const struct {
    // In "$abc" the longest field that starts the name is ab, which gives "AB" and leaves "c".
    // "$ab_d" does not match ab_c and falls back to ab, giving "AB_d". "$ba" holds a field name
    // but does not start with one, so it is blank. In "$$a" the first "$" has no name and stays.
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"$a|$ab", "A|AB"},
      {"$ab|$a", "AB|A"},
      {"$abc", "ABc"},
      {"$ab_c $ab_d", "ABC AB_d"},
      {"$AB", "AB"},
      {"$a$ab$a", "AAB" "A"},
      {"$ab.$a,", "AB.A,"},
      {"$名称$名称X", "NNX"},
      {"$b|$ba|$", "&nbsp;|&nbsp;|$"},
      {"$$a", "$A"},
      {"x$", "x$"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VelSubstituteHtmlPlaceholders(QString::fromUtf8(c.Text), *rs).toStdString(), std::string(c.Expected)) << c.Text;
}

// The marker lines go together with the loop bodies, leaving no empty line between "top" and
// "end".
TEST(HtmlTemplateTest, EmptyRecordsetDropsEveryLoop) {
  EXPECT_EQ(Expand(QStringLiteral("top\n<!--begin-->\n$sName\n<!--end-->\n<!--begin GroupBy=sDept-->\n$sDept\n<!--end-->\nend"),
                   Staff({})),
            QStringLiteral("top\nend"));
}

TEST(HtmlTemplateTest, ValuesAreEscapedAndNullsBlank) {
  // The name's value contains "$sDept", which must come out as text: inserted values are not
  // searched for placeholders again. Quotes are escaped as well, since the value lands inside an
  // attribute. The null quantity becomes "&nbsp;".
  auto rs = Staff({{QStringLiteral("<script>alert('x')</script>"), QStringLiteral("\"q\" & $sDept"), QVariant::fromValue(nullptr)}});
  EXPECT_EQ(Expand(QStringLiteral("<!--begin-->\n<a title=\"$sName\">$sDept</a>[$nQty]\n<!--end-->"), rs),
            QStringLiteral("<a title=\"&quot;q&quot; &amp; $sDept\">&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</a>[&nbsp;]"));
}

TEST(HtmlTemplateTest, GroupsPutFilterAndSortBack) {
  auto rs = Sample();
  // The filter leaves wang (A, 2) and zhao (b, 3), so li must not appear and the second heading is
  // "b". The sort by nQty DESC would put zhao first, yet the groups come in the order of sDept.
  rs->SetFilter(QStringLiteral("nQty > 1"));
  rs->SetSort(QStringLiteral("nQty DESC"));
  EXPECT_EQ(Expand(QStringLiteral("<!--begin GroupBy=sDept-->\n$sDept\n<!--begin-->\n$sName\n<!--end-->\n<!--end-->"), rs),
            QStringLiteral("A\nwang\nb\nzhao"));
  // Grouping may change the filter and sort while it works, but the caller's recordset must come
  // back with both as they were, and with its two visible rows.
  EXPECT_EQ(rs->Filter(), QStringLiteral("nQty > 1"));
  EXPECT_EQ(rs->Sort(), QStringLiteral("nQty DESC"));
  EXPECT_EQ(rs->RecordCount(), 2);
}

TEST(HtmlTemplateTest, GroupValueWithQuoteAndUnknownGroupField) {
  // The quote in the value must not upset the selection of the group's rows: both a and b have to
  // be found.
  auto rs = Staff({{QStringLiteral("O'Neil"), QStringLiteral("a"), 1}, {QStringLiteral("O'Neil"), QStringLiteral("b"), 2}});
  EXPECT_EQ(Expand(QStringLiteral("<!--begin GroupBy=sDept-->\n$sDept|\n<!--begin-->\n$sName\n<!--end-->\n<!--end-->"), rs),
            QStringLiteral("O&#39;Neil|\na\nb"));
  // An unknown group field is an error, unlike an unknown placeholder, which is only blank.
  EXPECT_THROW(Expand(QStringLiteral("<!--begin GroupBy=sNone-->\nx\n<!--end-->"), rs), EVelError);
}

TEST(HtmlTemplateTest, LoopConditionGroupByFields) {
  // The key is matched without regard to capitals, blanks around names are trimmed, and the empty
  // name between the two commas is dropped.
  TVelLoopCondition spaced(QStringLiteral("  groupby= a , ,b  "));
  EXPECT_EQ(spaced.GroupByFields(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  // The field list runs to the end of the text, so a second setting joined on without a separator
  // becomes part of the name.
  TVelLoopCondition joined(QStringLiteral("GroupBy=a") + QStringLiteral("Other=b"));
  EXPECT_EQ(joined.GroupByFields(), QStringList({QStringLiteral("aOther=b")}));
  TVelLoopCondition none(QStringLiteral("Other=b"));
  EXPECT_TRUE(none.GroupByFields().isEmpty());
}

TEST(HtmlTemplateTest, ReadsTemplatesByMarkUtf8OrGb18030) {
  QTemporaryDir dir;
  const QString text = QStringLiteral("<p>销售</p>\n<!--begin-->");
  // Asked for by name because GB18030 is not one of the encodings QStringConverter lists in its
  // enum.
  QStringEncoder gb("GB18030");
  const struct {
    const char* Name;
    // The three byte forms hold the same text. A mark left in place would show up as an extra
    // character at the start of the first line.
    QByteArray Bytes;
  } cases[] = {{"utf-8", text.toUtf8()}, {"utf-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()}, {"gb18030", gb.encode(text)}};
  for (const auto& c : cases) {
    const QString path = dir.filePath(QStringLiteral("t.htm"));
    QFile f(path);
    // All cases write to the same path, so nothing of the previous one may remain.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.Bytes);
    // Closing flushes the buffered bytes before the template is read through its path.
    f.close();
    EXPECT_EQ(VelReadHtmlTemplate(path), QStringList({QStringLiteral("<p>销售</p>"), QStringLiteral("<!--begin-->")})) << c.Name;
  }
  const QString missing = dir.filePath(QStringLiteral("none.htm"));
  // Caught by hand rather than with EXPECT_THROW, because the message has to name the full path.
  try {
    VelReadHtmlTemplate(missing);
    ADD_FAILURE() << "a missing template was read";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("模板文件 ") + missing + QStringLiteral(" 丢失。"));
  }
}

// In "a=1?b" the second "?" is dropped and the value becomes "1b". Without a scheme the whole text
// is the domain and the protocol is upHttp. The scheme ignores capitals, and "form:" works without
// the slashes. "mailto:" also yields upHttp, with the scheme cut off the domain.
TEST(HtmlTemplateTest, UrlParserTable) {
  const struct {
    const char* Url;
    TVelUrlProtocal Protocal;
    const char* Domain;
    const char* Query;  // the pairs as "k=v;k=v"
  } cases[] = {
      {"form://销售订单/?a=1?b", upForm, "销售订单", "a=1b"},
      {"销售订单", upHttp, "销售订单", ""},
      {"http://example.com/", upHttp, "example.com", ""},
      {"FORM://经营分析-销售查询?区域=华东&x=1", upForm, "经营分析-销售查询", "区域=华东;x=1"},
      {"form:A-B/", upForm, "A-B", ""},
      {"mailto:a@b.c", upHttp, "a@b.c", ""},
  };
  for (const auto& c : cases) {
    TVelUrlParser p(QString::fromUtf8(c.Url));
    EXPECT_EQ(p.Protocal(), c.Protocal) << c.Url;
    EXPECT_EQ(p.Domain(), QString::fromUtf8(c.Domain)) << c.Url;
    QStringList pairs;
    // The pairs are joined in stored order, so the table checks their order too; an address
    // without a query gives an empty text.
    for (int i = 0; i < p.QueryStrings().Count(); ++i)
      pairs << p.QueryStrings().GetKey(i) + QLatin1Char('=') + p.QueryStrings().GetValueAt(i);
    EXPECT_EQ(pairs.join(QLatin1Char(';')), QString::fromUtf8(c.Query)) << c.Url;
  }
}

}  // namespace
