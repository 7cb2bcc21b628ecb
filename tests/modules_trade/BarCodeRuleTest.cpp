// Label barcodes built from rules, and scans cut by the scanning rules.
#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "modules/trade/VelBarCodeCutter.h"
#include "modules/trade/VelBarCodeRule.h"
#include "modules/trade/VelLabelPrint.h"
#include "platform/ado/VelRecordset.h"

#include <gtest/gtest.h>

namespace {

// These tests fix how label barcodes are made and how scanned ones are taken apart. A rule is text
// with tokens in square brackets: the expander replaces them by parameter values, a padded serial
// number, dates or a check digit, while the cutter uses caption and width to slice a scan into
// named parameters. The label tests then group rows by label name and batch, build a filter for
// one group and collect the fields a layout refers to. Expected results are written out in full,
// so a change in padding, order or quoting shows at once.
QString BU(const char* utf8) { return QString::fromUtf8(utf8); }

class BarCodeRuleTest : public ::testing::Test {
protected:
  // The clock is fixed at 2020-01-02 03:04:05 because empty dates expand to now; [检验日期] then gives
  // 200102 on any day.
  void SetUp() override { VelSetFixedNow(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))); }
  // The fixed time is global to the process, so it has to be lifted or later tests would see it.
  void TearDown() override { VelClearFixedNow(); }
};

TEST_F(BarCodeRuleTest, RulesExpandForEachSerialNumber) {
  // The count of # is a minimum width: 42 becomes 00042, while 123456 is not cut to five digits.
  // The check digit is worked out over the text built before it, so "69" + "01234" + "00001" gives
  // 690123400001 and then 6.
  struct Case {
    const char* Rule;
    qint64 Serial;
    const char* Expected;
  } const cases[] = {
      {"P[#####]", 42, "P00042"},
      {"P[#####]", 123456, "P123456"},
      {"[批次号]-[#]", 8, "B7-8"},
      {"[批次号]-[#]", 10, "B7-10"},
      {"69[#####][校验码]", 1234, "69012341"},
      {"AB123[校验码]", 0, "AB1236"},
      {"69[公司代码][#####][校验码]", 1, "6901234000016"},
      {"69[公司代码][#####][校验码]", 2, "6901234000023"},
      {"69[公司代码][#####][校验码]", 3, "6901234000030"},
      {"[YYYYMMDD]", 0, "20130325"},
      {"[YYYYMMDDhhmmss]", 0, "20130325000000"},
      {"[生产日期]/[检验日期]/[有效期]", 0, "130325/200102/202001"},  // empty dates are now
      {"[批次号][批次号]-[#]", 5, "B7B7-5"},                            // a repeated token
      {"A]B[批次号]", 0, "A]BB7"},                                      // "]" alone is text
      {"X[批次号", 0, "X[批次号"},                                      // an unfinished token stays
      {"[包装代码][产品代码]", 0, "0PX"},
  };
  TVelParameters v;
  v.SetValue(QStringLiteral("sMakeno"), QStringLiteral("B7"));
  // The date has no time part, so a token with hours, minutes and seconds ends in 000000.
  v.SetValue(QStringLiteral("dMakeDate"), QStringLiteral("2013-03-25"));
  v.SetValue(BU("用户单位.公司代码"), QStringLiteral("01234"));
  v.SetValue(QStringLiteral("sPackageCode"), QStringLiteral("0"));
  v.SetValue(QStringLiteral("sItemBarCode"), QStringLiteral("PX"));
  for (const Case& c : cases) EXPECT_EQ(TVelBarCodeRule::ExpandBarCodeRule(BU(c.Rule), c.Serial, v), BU(c.Expected)) << c.Rule;
  try {
    TVelBarCodeRule::ExpandBarCodeRule(BU("[批[次号]"), 1, v);
    // Adding a failure does not throw, so a rule that expands without an error is reported and not
    // swallowed by the handler.
    ADD_FAILURE() << "expanded";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), BU("条码规则定义错误，通配符中不能包括["));
  }
}

TEST_F(BarCodeRuleTest, CheckDigitsAreThoseOfGs1) {
  // Weights 3 and 1 alternate from the rightmost digit. Here they sum to 96, and 4 is missing to
  // the next ten.
  EXPECT_EQ(TVelBarCodeRule::CalcCheckDigit(QStringLiteral("978020137962")), QStringLiteral("4"));
  EXPECT_EQ(TVelBarCodeRule::CalcCheckDigit(QStringLiteral("690123400001")), QStringLiteral("6"));
  EXPECT_EQ(TVelBarCodeRule::CalcCheckDigit(QStringLiteral("6901234")), QStringLiteral("1"));
  // Letters keep their place but count as 0: 3*3 + 2*1 + 1*3 = 14, which leaves 6.
  EXPECT_EQ(TVelBarCodeRule::CalcCheckDigit(QStringLiteral("AB123")), QStringLiteral("6"));
  // Without any digit the sum is 0, and the result is 0 rather than 10.
  EXPECT_EQ(TVelBarCodeRule::CalcCheckDigit(QStringLiteral("AB")), QStringLiteral("0"));
}

TEST(BarCodeCutter, RulesAreParsedAndScansCutByPosition) {
  // Pairs of caption and parameter name. A caption found here is stored under its parameter name,
  // an unknown one under the caption itself.
  const QVector<QPair<QString, QString>> elements{{BU("物料编号"), QStringLiteral("sItemCode")}, {BU("批号"), QStringLiteral("sRotno")},
                                                  {QStringLiteral("Serial"), QStringLiteral("sSerialNo")}};
  // A part without a usable width is dropped and takes up no characters, so the next part starts
  // where it would have: with "x" as width the batch is ABC1. A scan that ends early gives the
  // part it breaks off in what is left, and the parts after it no value.
  struct Case {
    const char* What;
    const char* Rule;
    const char* Code;
    const char* Expected;  // "name=value" pairs cut, in part order
  } const cases[] = {
      {"two parts", "[物料编号:6][批号:4]", "ABC123X9Y8Z7", "sItemCode=ABC123 sRotno=X9Y8"},
      {"a width that is no number", "[物料编号:x][批号:4]", "ABC123X9Y8Z7", "sRotno=ABC1"},
      {"a short code", "[物料编号:6][批号:4][serial:6]", "ABC12", "sItemCode=ABC12"},
      {"text outside and unknown captions", "前缀[物料编号:2]中间[颜色:1]", "ABC", "sItemCode=AB 颜色=C"},
      {"an unfinished part", "[物料编号:2[批号:3]", "ABCDE", "sRotno=ABC"},
      {"no colon", "[物料编号][批号:3]", "ABCDE", "sRotno=ABC"},
      {"capitals ignored", "[SERIAL:3]", "ABCDE", "sSerialNo=ABC"},
  };
  for (const Case& c : cases) {
    TVelBarCodeCutter cutter;
    cutter.SetRule(BU(c.Rule), elements);
    TVelParameters values;
    cutter.Cut(BU(c.Code), values);
    QStringList cut;
    // Walking the parameters by index shows the order of the parts as well as which ones were left
    // out.
    for (int i = 0; i < values.Count(); ++i) cut << values.GetName(i) + u'=' + values.GetValueAt(i).toString();
    EXPECT_EQ(cut.join(u' ').toLower(), BU(c.Expected).toLower()) << c.What;  // parameter names keep no capitals
  }
  TVelBarCodeCutter demo;
  demo.SetRule(BU("[物料编号:6][批号:5][序列号:6]"), elements);
  TVelParameters values;
  // The widths 6, 5 and 6 use up the 17 characters exactly.
  demo.Cut(QStringLiteral("SP0005L2403000001"), values);
  EXPECT_EQ(values.GetValue(QStringLiteral("sItemCode")).toString(), QStringLiteral("SP0005"));
  EXPECT_EQ(values.GetValue(QStringLiteral("sRotno")).toString(), QStringLiteral("L2403"));
  // 序列号 is not among the captions, so the value is found under the caption; as text it keeps its
  // leading zeros.
  EXPECT_EQ(values.GetValue(BU("序列号")).toString(), QStringLiteral("000001"));
}

}  // namespace

namespace {

TEST(LabelPrint, GroupsInFirstOrderTheirFilterAndTheLayoutsFields) {
  TVelRecordset rows;
  rows.AddField(QStringLiteral("lbl_sLabelName"), TVelFieldType::ftWideString, 60);
  rows.AddField(QStringLiteral("lbl_sMakeno"), TVelFieldType::ftWideString, 60);
  // The pair A and B8 comes twice with another batch between, so the three groups prove that
  // repeats are merged even when they are not adjacent.
  for (const auto& [name, batch] : {std::pair{"A", "B8"}, std::pair{"A", "B7"}, std::pair{"A", "B8"}, std::pair{"O'K", "B7"}})
    rows.AppendRecord({QString::fromUtf8(name), QString::fromUtf8(batch)});
  const QVector<QPair<QString, QString>> groups = VelLabelGroups(rows, QStringLiteral("lbl"));
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0], qMakePair(QStringLiteral("A"), QStringLiteral("B8")));
  EXPECT_EQ(groups[1], qMakePair(QStringLiteral("A"), QStringLiteral("B7")));
  // The quote in the name must be doubled, or it would end the literal early and break the filter.
  const QString filter = VelLabelGroupFilter(QStringLiteral("lbl"), QStringLiteral("O'K"), QStringLiteral("B7"));
  EXPECT_EQ(filter, QStringLiteral("lbl_sLabelName = 'O''K' AND lbl_sMakeno    = 'B7'"));
  // The text is applied to the same rows to show that the recordset's filter understands it: one
  // row is left.
  rows.SetFilter(filter);
  EXPECT_EQ(rows.RecordCount(), 1);
  // The layout refers to its fields in two ways, through escaped quotes and through plain ones
  // inside a single-quoted attribute. It also has one name in blanks, one lower-case "master" and
  // one repeated field.
  const QByteArray layout =
      "<Report Version=\"1\"><Page Name=\"P\"><Band Name=\"B\"><Memo Name=\"M\" Text=\"[Master.&quot;sMakeno&quot;] [master.&quot; sRemark &quot;]\"/>"
      "<Barcode Name=\"C\" Expression='&lt;Master.\"sBarCode\"&gt;'/><Memo Name=\"N\" Text=\"[Master.&quot;sMakeno&quot;]\"/></Band></Page></Report>";
  // Names come back trimmed, in small letters, once each and in the order first met.
  EXPECT_EQ(VelLayoutMasterFields(layout), (QStringList{QStringLiteral("smakeno"), QStringLiteral("sremark"), QStringLiteral("sbarcode")}));
}

}  // namespace
