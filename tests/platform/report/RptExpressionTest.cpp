// Expressions of report texts, evaluated by a real prepare over a one-row
// master: variables, fields, operators, functions, formats and errors.
#include "RptTestReports.h"
#include "VelTestClock.h"
#include "base/VelError.h"
#include "platform/report/VelRptExpression.h"

#include <gtest/gtest.h>

using namespace VelRptTest;

namespace {

// Runs report expressions through a real prepare and compares the printed text. SetUp builds one
// page with a master band, a single memo and a one-row data set bound as Master, then registers
// variables, a custom function and a look-up handler. Eval puts a text into that shared memo,
// prepares the report and returns the text of the first page, while Error returns the message of
// the EVelError raised on the way. The table tests reuse one report for all their rows, so Eval
// sets both text and format each time.
class RptExpression : public ::testing::Test {
protected:
  TVelRptReport Report;
  TVelRptMemo* Memo = nullptr;
  QStringList LookedUp;

  void SetUp() override {
    auto* page = AddPage(Report);
    auto* band = AddBand(page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 0, 20,
                         QStringLiteral("Master"));
    Memo = AddMemo(band, QStringLiteral("Memo1"), QString(), 0, 700);
    Memo->WordWrap = false;
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("金额"), TVelFieldType::ftFloat);
    rs->AddField(QStringLiteral("名称"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("日期"), TVelFieldType::ftDateTime);
    rs->AddField(QStringLiteral("备注"), TVelFieldType::ftWideString, 20);
    // The last value is a null, which the row with 备注 followed by a bar expects to print as
    // nothing. The float 1234.5 is the basis of the arithmetic rows.
    rs->AppendRecord({1234.5, QStringLiteral("螺丝"), QDateTime(QDate(2013, 3, 5), QTime(8, 7, 6)), QVariant()});
    Report.BindDataSet(QStringLiteral("Master"), rs);
    // The text variable prints as 2024-01-01, not as the result of a subtraction. 税率 below goes
    // through AddVariable and takes part in arithmetic: 1234.5 * 0.13 gives 160.485.
    Report.AddTextVariable(QStringLiteral("会话参数"), QStringLiteral("会话参数.开始日期"), QStringLiteral("2024-01-01"));
    Report.AddTextVariable(QStringLiteral("系统参数"), QStringLiteral("公司名称"), QStringLiteral("维尔摩"));
    Report.AddVariable(QStringLiteral("系统参数"), QStringLiteral("税率"), QStringLiteral("0.13"));
    Report.AddFunction(QStringLiteral("自定义"),
                       QStringLiteral("function StringReplace(S: string; OldStr: string; NewStr: string): string"),
                       QStringLiteral("字符串替换"), [](const QVariantList& a) {
                         // The count is checked before indexing, since a[2] needs three arguments.
                         if (a.size() != 3)
                           throw EVelError(QStringLiteral("函数 StringReplace 需要 3 个参数，当前传递了 %1 个参数").arg(a.size()));
                         return QVariant(a[0].toString().replace(a[1].toString(), a[2].toString(), Qt::CaseInsensitive));
                       });
    // Each name asked for is recorded, found or not, so tests can prove that the handler was
    // reached. For other names found stays untouched and the expression ends in the unknown name
    // error.
    Report.OnGetValue = [this](const QString& name, bool& found) {
      LookedUp << name;
      if (name == QStringLiteral("报表会话:客户")) {
        found = true;
        return QVariant(QStringLiteral("东方公司"));
      }
      return QVariant();
    };
  }

  QString Eval(const QString& text, const QString& format = QString()) {
    Memo->Text = text;
    Memo->DisplayFormat = format;
    TVelRptEngine engine(Report);
    auto pages = engine.Prepare();
    return pages->PageText(0);
  }

  // The fixed text returned without an exception makes a row that wrongly succeeds fail its
  // comparison readably. Exceptions of other types pass through and fail the test.
  QString Error(const QString& text) {
    try {
      Eval(text);
    } catch (const EVelError& e) {
      return e.Message();
    }
    return QStringLiteral("(no error)");
  }
};

TEST_F(RptExpression, ValuesOfTheTable) {
  // Pins the moment that the [Date] [Time] row prints; the local object lives until all rows have
  // run.
  TVelFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0)));
  struct TCase {
    const char* text;
    const char* format;
    const char* expected;
  };
  // Copy counts from 1, so Copy('abcdef', 2, 3) is bcd, and the trimmed length adds 2 to give
  // BCD2. In formats, mm is the month after yyyy but minutes after h. 0.125 as a percentage is
  // 12.5, rounded up to 13%, and -0.001 rounded to two places loses its minus sign.
  const TCase cases[] = {
      {"起始 [会话参数.开始日期]", "", "起始 2024-01-01"},
      {"[公司名称]", "", "维尔摩"},
      {"[报表会话:客户]", "", "东方公司"},
      {"[Master.\"金额\"]", "", "1234.5"},
      {"[<Master.\"名称\">]", "", "螺丝"},
      {"[<Master.\"金额\"> * 2 + 1]", "", "2470"},
      {"[Master.\"金额\" * <税率>]", "", "160.485"},
      {"[IIF(<Master.\"金额\"> > 1000, '大额', '小额')]", "", "大额"},
      {"[IIF(Master.\"金额\" <= 1000 or Master.\"名称\" = '钉子', '是', '否')]", "", "否"},
      {"[UpperCase(Copy('abcdef', 2, 3)) + IntToStr(Length(Trim('  xy ')))]", "", "BCD2"},
      {"[StringReplace(UpperCase('aAa'), 'a', 'b')]", "", "bbb"},
      {"[stringreplace('aAa', 'a', 'b')]", "", "bbb"},
      {"[FormatFloat('#,##0.00', <Master.\"金额\"> * 1000)]", "", "1,234,500.00"},
      {"[FormatFloat('0.##', 2.5)] [FormatFloat('0%', 0.125)] [FormatFloat('0.00', -0.001)]", "", "2.5 13% 0.00"},
      {"[FormatDateTime('yyyy年mm月dd日 hh:nn:ss', <Master.\"日期\">)]", "", "2013年03月05日 08:07:06"},
      {"[FormatDateTime('yy-m-d h:mm', <Master.\"日期\">)]", "", "13-3-5 8:07"},
      {"[Master.\"金额\"]", "#,##0.00", "1,234.50"},
      {"[Master.\"日期\"]", "yyyy/mm/dd", "2013/03/05"},
      {"[10 div 3]-[10 mod 3]-[7 / 2]", "", "3-1-3.5"},
      {"[not (1 > 2) and (2 >= 2)] [1 <> 1]", "", "True False"},
      {"['它''s' + 1]", "", "它's1"},
      {"[Date] [Time]", "", "2026-12-14 09:30:00"},
      {"[Master.\"备注\"]|", "", "|"},
      {"[Page#]/[Line#]", "", "1/1"},
      {"没有表达式的文本", "", "没有表达式的文本"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Eval(QString::fromUtf8(c.text), QString::fromUtf8(c.format)), QString::fromUtf8(c.expected));
  }
  EXPECT_TRUE(LookedUp.contains(QStringLiteral("报表会话:客户")));
}

TEST_F(RptExpression, ErrorsNameTheMemoAndThePart) {
  struct TCase {
    const char* text;
    const char* expected;
  };
  // The message quotes just the failing bracketed part, so 合计 is absent from the first one. There
  // the divisor is 1234.5 - 1234.5, which is zero.
  const TCase cases[] = {
      {"合计 [1 / (Master.\"金额\" - 1234.5)]", "报表对象“Memo1”的表达式“[1 / (Master.\"金额\" - 1234.5)]”有错误：除数为零"},
      {"[不存在的名称 + 1]", "报表对象“Memo1”的表达式“[不存在的名称 + 1]”有错误：未知的名称：不存在的名称"},
      {"[1 +]", "报表对象“Memo1”的表达式“[1 +]”有错误：语法错误：表达式不完整"},
      {"[IIF(1, 2)]", "报表对象“Memo1”的表达式“[IIF(1, 2)]”有错误：函数 IIF 需要 3 个参数，当前传递了 2 个参数"},
      {"[NoSuch(1)]", "报表对象“Memo1”的表达式“[NoSuch(1)]”有错误：不可识别的函数：NoSuch"},
      {"[Master.\"数量\"]", "报表对象“Memo1”的表达式“[Master.\"数量\"]”有错误：数据集“Master”没有字段“数量”"},
      {"[报表会话:不存在]", "报表对象“Memo1”的表达式“[报表会话:不存在]”有错误：未知的名称：报表会话:不存在"},
      {"['未结束]", "报表对象“Memo1”的表达式“['未结束]”有错误：语法错误：文本没有结束"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Error(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
  }
  // The look-up is asked for a name nothing else knows.
  EXPECT_TRUE(LookedUp.contains(QStringLiteral("不存在的名称")));
}

TEST(RptFormatting, NumberAndDateFormats) {
  // Sections split by semicolons serve positive, negative and zero values. The negative section
  // gets the absolute value, so its brackets replace the minus sign.
  EXPECT_EQ(VelRptFormatFloat(QStringLiteral("#,##0.00;(#,##0.00);零"), -1234.567), QStringLiteral("(1,234.57)"));
  EXPECT_EQ(VelRptFormatFloat(QStringLiteral("#,##0.00;(#,##0.00);零"), 0), QStringLiteral("零"));
  EXPECT_EQ(VelRptFormatFloat(QStringLiteral("¥#,##0.00元"), 1000), QStringLiteral("¥1,000.00元"));
  EXPECT_EQ(VelRptFormatFloat(QStringLiteral("000"), 7), QStringLiteral("007"));
  // The double nearest 2.675 lies slightly below it, so rounding the exact binary value would give
  // 2.67. Expecting 2.68 demands rounding of the decimal digits.
  EXPECT_EQ(VelRptFormatFloat(QStringLiteral("0.00"), 2.675), QStringLiteral("2.68"));
  const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5, 6));
  EXPECT_EQ(VelRptFormatDateTime(QStringLiteral("yyyy-mm-dd hh:mm:ss.zzz"), t), QStringLiteral("2024-01-02 03:04:05.006"));
  // Quoted parts are copied literally; the bare d between them becomes the unpadded day 2.
  EXPECT_EQ(VelRptFormatDateTime(QStringLiteral("'第'd'天'"), t), QStringLiteral("第2天"));
}

}  // namespace
