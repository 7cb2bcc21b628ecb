// The functions every report offers its scripts: the table handed to the
// engine, the dispatch by name with its count check and error wrapping,
// and the three functions that need no server (InvokeFormula is tried on
// the demo suite in shell_widgets).
#include "base/VelError.h"
#include "reports/VelReportUserFunctions.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The message a call raises; empty when it raises none.
QString Refusal(TVelReportUserFunctions& f, const char* name, const QVariantList& params) {
  try {
    f.CallUserFunction(S(name), params);
  } catch (const EVelError& e) {
    return e.Message();
  }
  return QString();
}

TEST(ReportUserFunctionsTest, TheFourFunctionsAreDeclaredInTheCustomCategory) {
  TVelReportUserFunctions f(nullptr);
  ASSERT_EQ(f.Declarations().size(), 4);
  EXPECT_EQ(f.Declarations()[0].Text, S("function DateTimeToString(Format: string; DateTime: string): string"));
  EXPECT_EQ(f.Declarations()[1].Text, S("function InvokeFormula(FormulaName: string; FormulaParams: string): string"));
  EXPECT_EQ(f.Declarations()[2].Text, S("function MoneyToChinese(M: Double): string"));
  EXPECT_EQ(f.Declarations()[3].Text, S("function StringReplace(S: string; OldStr: string; NewStr: string): string"));
  EXPECT_EQ(f.Declarations()[1].Description, S("调用系统内部公式"));
  for (const TVelUserFunctionDeclaration& d : f.Declarations()) EXPECT_EQ(d.Category, S("自定义"));
  EXPECT_EQ(f.Function(3).ParamsCount, 2);
  EXPECT_THROW(f.AddFunction(S("stringreplace"), QString(), true, {}, S("string"), nullptr), EVelError);
  EXPECT_EQ(f.Count(), 4);
}

TEST(ReportUserFunctionsTest, CallsAreFoundIgnoringCapitalsAndCheckedForTheirCount) {
  TVelReportUserFunctions f(nullptr);
  EXPECT_EQ(f.CallUserFunction(S("datetimetostring"), {S("YYYY年MM月DD日"), S("2013-03-05 08:07:06")}).toString(), S("2013年03月05日"));
  EXPECT_EQ(f.CallUserFunction(S("StringReplace"), {S("aAa"), S("a"), S("b")}).toString(), S("bbb"));
  EXPECT_EQ(f.CallUserFunction(S("MoneyToChinese"), {0}).toString(), S("零圆整"));
  EXPECT_EQ(f.CallUserFunction(S("MoneyToChinese"), {1234.56}).toString(), S("壹仟贰佰叁拾肆圆伍角陆分"));
  EXPECT_EQ(Refusal(f, "StringReplace", {S("a"), S("b")}),
            S("在调用函数“StringReplace”时发生错误：函数 StringReplace 需要 3 个参数，当前传递了 2 个参数"));
  EXPECT_EQ(Refusal(f, "NoSuchThing", {}), S("不可识别的函数：NoSuchThing"));
  EXPECT_TRUE(Refusal(f, "DateTimeToString", {S("YYYY"), S("不是日期")}).startsWith(S("在调用函数“DateTimeToString”时发生错误：")));
}

TEST(ReportUserFunctionsTest, DatesTakeTheProgramsFormatWords) {
  struct TCase {
    const char* format;
    const char* moment;
    const char* expected;
  };
  for (const TCase& c : {TCase{"YYYY-MM-DD hh:mm:ss", "2013-03-05 08:07:06", "2013-03-05 08:07:06"},
                         TCase{"YY/MM/DD", "2013-03-05 08:07:06", "13/03/05"},
                         TCase{"MM月mm分", "2013-03-05 08:07:06", "03月07分"},  // capitals count
                         TCase{"DD日", "2013-12-25", "25日"},
                         TCase{"", "2013-03-05", ""},
                         TCase{"YYYY", "", ""}}) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(TVelReportUserFunctions::DateTimeToString(S(c.format), S(c.moment)), S(c.expected));
  }
  EXPECT_EQ(TVelReportUserFunctions::StringReplace(S("abc"), QString(), S("x")), S("abc"));
}

// Before the engine's final pass a formula is not asked for.
TEST(ReportUserFunctionsTest, FormulasWaitForTheFinalPass) {
  TVelReportScriptContext report;
  report.FinalPass = false;
  TVelReportUserFunctions f(&report);
  EXPECT_EQ(f.CallUserFunction(S("InvokeFormula"), {S("客户欠款"), S("KH0001")}).toString(), QString());
}

}  // namespace
