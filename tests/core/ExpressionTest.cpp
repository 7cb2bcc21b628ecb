/*
 * Checks the formula evaluator and the colour helpers. A formula has its names filled from the
 * given arguments and its calls in braces replaced by their results, and SQLite computes the
 * remaining text as one expression; the outcome comes back as text. Failures raise EVelError,
 * whose message the tests compare word for word. Each Expression test makes its own evaluator, so
 * functions registered in one do not reach another. The colour tests map names to numbers and
 * back, and draw text into an image to see where it lands.
 */
#include "base/VelError.h"
#include "core/VelExpression.h"
#include "core/VelParameters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

namespace ExpressionTest {

// Gives the message of the error a formula raises, or a marker that no real message equals, so one
// comparison covers both a wrong message and a missing error. Exceptions of other types pass
// through and fail the test.
QString CalcError(TVelExpression& e, const QString& text) {
  try {
    e.Calc(text);
  } catch (const EVelError& err) {
    return err.Message();
  }
  return QStringLiteral("<no error>");
}

// For the failing formulas the second text is the expected message instead of a result. Both are
// UTF-8 and must be converted with fromUtf8.
struct TCase {
  const char* Expression;
  const char* Expected;
};


TEST(Expression, ExpandsFunctionsAndComputesTheRest) {
  TVelExpression e;
  // Calls in braces turn into text first and the rest is computed afterwards: {Ceiling(2.1)} * 2
  // becomes 3 * 2 and gives 6. Inner calls go before outer ones, so {Max({Floor(2.5)}, 1)} becomes
  // Max(2, 1). Ceiling(-0.5) must give 0 and not -0, and a closing brace inside a quoted text is
  // left alone. LEN counts characters, not bytes, so 2 + 2 gives 4.
  const TCase cases[] = {
      {"{Max(1, 5, 3)}", "5"},
      {"{Ceiling(2.1)} * 2", "6"},
      {"{Max({Floor(2.5)}, 1)}", "2"},
      {"{max(1.5, 2)}", "2"},
      {"{Min(4, -1.25, 3)}", "-1.25"},
      {"{Ceiling(-0.5)}", "0"},
      {"{Floor(-0.5)} + 0.5", "-0.5"},
      {"{IIF(2 > 1, 'yes', 'no')}", "yes"},
      {"10 / 4.0", "2.5"},
      {"'a}b'", "a}b"},
      {"NULL", ""},
      // Access SQL and its functions.
      {"INT(2.7) + LEN('汉字')", "4"},
      {"MID('abcdef', 2, 3) & LEFT('xyz', 1) & UCASE(\"q\")", "bcdxQ"},
      {"7 MOD 3", "1"},
      {"NZ(NULL, 5)", "5"},
      {"DATEPART('yyyy', #2013-03-25#)", "2013"},
      {"{IIF({Max(1, 2)} = 2, CSTR(3), 'no')}", "3"},
      {"   ", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(e.Calc(QString::fromUtf8(c.Expression)), QString::fromUtf8(c.Expected)) << c.Expression;
}

TEST(Expression, FillsNamesFromTheArguments) {
  TVelExpression e;
  TVelParameters args;
  args.SetValue(QStringLiteral("qty"), 3);
  args.SetValue(QStringLiteral("price"), 2.5);
  args.SetValue(QStringLiteral("name"), QStringLiteral("O'Neil"));
  // An argument can be named as $qty or as [price], in plain expressions as well as inside a
  // call's parentheses.
  EXPECT_EQ(e.Calc(QStringLiteral("$qty * [price]"), &args), QStringLiteral("7.5"));
  EXPECT_EQ(e.Calc(QStringLiteral("{Max($qty, [price])}"), &args), QStringLiteral("3"));
  // The apostrophe in the value must not end the quoted text it is put into, or the database would
  // see a broken expression.
  EXPECT_EQ(e.Calc(QStringLiteral("'$name'"), &args), QStringLiteral("O'Neil"));
  // Empty after substitution: no query runs, the result is empty.
  EXPECT_EQ(e.Calc(QStringLiteral("$missing"), &args), QString());
}

// The message names the function that failed. For {Ceiling({Floor(1, 2)})} that is the inner
// Floor, because it is evaluated first. Too many arguments, none at all, and one that is empty
// each have their own text, and a call left open is reported as such wherever it starts.
TEST(Expression, ReportsBadCallsWithTheSystemTexts) {
  TVelExpression e;
  const TCase cases[] = {
      {"{Floor(1, 2)}", "在对函数 Floor 进行运算时发生错误：函数需要1个参数。"},
      {"{Max()}", "在对函数 Max 进行运算时发生错误：未传递参数"},
      {"{Nope(1)}", "在对函数 Nope 进行运算时发生错误：不可识别的函数名称。"},
      {"{Max(1, abc)}", "在对函数 Max 进行运算时发生错误：“abc”不是有效的浮点数。"},
      {"{Max(1, )}", "在对函数 Max 进行运算时发生错误：“”不是有效的浮点数。"},
      {"{Max(1, 2}", "函数 Max 的括号未闭合。"},
      {"1 + {Max(1, 2)", "函数 Max 的括号未闭合。"},
      {"{Ceiling({Floor(1, 2)})}", "在对函数 Floor 进行运算时发生错误：函数需要1个参数。"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CalcError(e, QString::fromUtf8(c.Expression)), QString::fromUtf8(c.Expected)) << c.Expression;
  // The database's own error comes through unchanged.
  EXPECT_EQ(CalcError(e, QStringLiteral("1 + * 2")), QStringLiteral("near \"*\": syntax error"));
}

TEST(Expression, RegisteredAndDefaultFunctions) {
  TVelExpression e;
  // The last parameter is the number of arguments the function takes; -1 accepts any number. Names
  // match in any capitals, so registering MAX takes the place of the built-in Max.
  e.RegisterFunction(QStringLiteral("Twice"), [](const QStringList& a) { return a[0] + a[0]; }, 1);
  e.RegisterFunction(QStringLiteral("MAX"), [](const QStringList& a) { return QString::number(a.size()); }, -1);
  // Arguments arrive as texts, so a[0] + a[0] joins 21 and 21 to 2121 instead of adding them.
  EXPECT_EQ(e.Calc(QStringLiteral("{twice(21)}")), QStringLiteral("2121"));
  EXPECT_EQ(e.Calc(QStringLiteral("{Max(9, 9, 9)}")), QStringLiteral("3")) << "registering a name again replaces it";

  QStringList seen;
  // The default handler is asked for names that are not registered. It holds a reference to the
  // list, which lets the test see exactly what was passed.
  e.SetDefaultEval([&](const QString& name, const QStringList& args) {
    seen << name << args;
    return QStringLiteral("42");
  });
  // The handler gets the bare a as it stands, the nested call already computed as 11, and an empty
  // text for the place after the last comma. Its answer is then part of the expression 42 + 0.
  EXPECT_EQ(e.Calc(QStringLiteral("{Answer(a, {Twice(1)},)} + 0")), QStringLiteral("42"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Answer"), QStringLiteral("a"), QStringLiteral("11"), QString()}));
}

TEST(Expression, RunsOneReadOnlyExpressionOnly) {
  TVelExpression e;
  // A second statement after a semicolon must be refused, and so must a recursive query, which
  // could run without end.
  const char* refused[] = {
      "1; CREATE TABLE t(a)",
      "1; ATTACH DATABASE '/tmp/velmor-formula.db' AS x",
      "1; PRAGMA writable_schema = 1",
      "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c)",
  };
  for (const char* text : refused) EXPECT_NE(CalcError(e, QString::fromUtf8(text)), QStringLiteral("<no error>")) << text;
  // The attach must not have left a database file. A file of this name from elsewhere would also
  // fail the check.
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/velmor-formula.db")));
  // An ordinary sub-select is still allowed, and the count of 0 shows that the refused CREATE
  // TABLE left nothing in the schema.
  EXPECT_EQ(e.Calc(QStringLiteral("(SELECT count(*) FROM sqlite_master)")), QStringLiteral("0"));
  EXPECT_EQ(e.Calc(QStringLiteral("1 + 1")), QStringLiteral("2")) << "the evaluator still works after refusals";
}

TEST(Colors, NamesAndDefaults) {
  // Colours are numbers with red in the low byte: red is 255, and blue is 255 × 65536 = 16711680.
  EXPECT_EQ(ColorFromName(QStringLiteral("红色")), 255u);
  EXPECT_EQ(ColorFromName(QStringLiteral("蓝色")), 16711680u);
  try {
    ColorFromName(QStringLiteral("紫红"));
    FAIL() << "an unknown colour name must raise";
  } catch (const EVelError& err) {
    EXPECT_EQ(err.Message(), QStringLiteral("无法识别的颜色值：紫红"));
  }
  // The variant with a default raises nothing: an empty or unknown name gives the default.
  EXPECT_EQ(ColorFromNameDef(QStringLiteral("红色"), 7), 255u);
  EXPECT_EQ(ColorFromNameDef(QString(), 7), 7u);
  EXPECT_EQ(ColorFromNameDef(QStringLiteral("紫红"), 7), 7u);
}

TEST(Colors, EveryNameOfTheTableBothWays) {
  const struct {
    const char* name;
    QColor rgb;
  } table[] = {
      {"红色", QColor(255, 0, 0)},       {"蓝色", QColor(0, 0, 255)},       {"黑色", QColor(0, 0, 0)},
      {"白色", QColor(255, 255, 255)},   {"绿色", QColor(0, 128, 0)},       {"黄色", QColor(255, 255, 0)},
      {"褐红色", QColor(128, 0, 0)},     {"橄榄色", QColor(128, 128, 0)},   {"深蓝色", QColor(0, 0, 128)},
      {"紫色", QColor(128, 0, 128)},     {"蓝绿色", QColor(0, 128, 128)},   {"灰色", QColor(128, 128, 128)},
      {"银色", QColor(192, 192, 192)},   {"亮绿色", QColor(0, 255, 0)},     {"紫红色", QColor(255, 0, 255)},
      {"青色", QColor(0, 255, 255)},
  };
  QStringList names;
  for (const auto& c : table) {
    const QString name = QString::fromUtf8(c.name);
    names << name;
    // Blue-green-red order: red in the low byte.
    const TVelColor bgr = TVelColor(c.rgb.red()) | TVelColor(c.rgb.green()) << 8 | TVelColor(c.rgb.blue()) << 16;
    EXPECT_EQ(ColorFromName(name), bgr) << c.name;
    EXPECT_EQ(ColorToName(bgr), name) << c.name;
  }
  // The list must hold these names in the order of the table above, so moving a row there changes
  // what is expected here.
  EXPECT_EQ(ColorNameList(), names);
  try {
    // The message shows the number in decimal: 0x123456 is 1193046.
    ColorToName(0x123456);
    FAIL() << "a colour outside the table must raise";
  } catch (const EVelError& err) {
    EXPECT_EQ(err.Message(), QStringLiteral("无法识别的颜色值：1193046"));
  }
}

TEST(Colors, DrawTextInRectAlignsTheText) {
  // Where the text lands for each alignment: the inked pixels' bounds.
  auto inkBounds = [](int vAlign, int hAlign) {
    // The image starts white, so yellow in it can only come from the drawing call.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    DrawTextInRect(p, QRect(0, 0, 200, 100), QStringLiteral("MMM"), 5, 10, vAlign, hAlign, Qt::black, Qt::yellow);
    // Painting has to be finished before the pixels are read.
    p.end();
    QRect ink;
    // Black has a grey value of 0 and the yellow background one of about 223, so the bound of 100
    // counts the letters and leaves out the background and most of the soft edges.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 100) ink |= QRect(x, y, 1, 1);
    EXPECT_EQ(img.pixelColor(199, 99), QColor(Qt::yellow)) << "the background fills the rectangle";
    return ink;
  };
  // Alignment 0 is top or left, 1 the middle, 2 bottom or right. The side margin is 10 and the one
  // above and below is 5, so text aligned right ends by 190 and text at the bottom by 95. The
  // bounds leave some room because the glyph sizes depend on the installed font.
  const QRect topLeft = inkBounds(0, 0);
  ASSERT_FALSE(topLeft.isEmpty());
  EXPECT_GE(topLeft.left(), 10);
  EXPECT_LT(topLeft.left(), 20);
  EXPECT_LT(topLeft.top(), 30);
  const QRect centre = inkBounds(1, 1);
  EXPECT_NEAR(centre.center().x(), 100, 6);
  EXPECT_NEAR(centre.center().y(), 50, 8);
  const QRect bottomRight = inkBounds(2, 2);
  EXPECT_LE(bottomRight.right(), 190);
  EXPECT_GT(bottomRight.right(), 180);
  EXPECT_GT(bottomRight.bottom(), 70);
  EXPECT_LE(bottomRight.bottom(), 95);
}

}  // namespace ExpressionTest
