/*
 * Feeds formula texts of the form kind:name;name to TVelFormula and checks what comes out.
 * SetFormula splits the text into the kind and its names, then Calc takes one value per name, by
 * position, and returns a QVariant. The big table covers results, and smaller tests cover day
 * counts, rounding, name parsing, error messages and the limit on registered kinds. Kinds that
 * fall back on today's date depend on a clock that the table test fixes first.
 */
#include "base/VelError.h"
#include "editors/VelFormula.h"
#include "VelTestClock.h"

#include <gtest/gtest.h>

namespace FormulaTest {

struct TCase {
  const char* Name;
  const char* Formula;
  // Values pair with the names by position, and numeric texts count as numbers: 1, "2" and 3.5 add
  // up to 6.5.
  QVariantList Values;
  QVariant Expected;
};

QString Text(const char* s) { return QString::fromUtf8(s); }

TEST(Formula, KindsGiveTheirResults) {
  // Must exist before the rows run: an unreadable date counts as today, so "someday" plus 1 gives
  // 2013-02-06, and 2013-02-01 against "x" gives 4 days.
  TVelFixedClock clock(2013, 2, 5);
  // Some rows worked out: tax inside 117 at 17 percent is 117 - 117 / 1.17 = 17; the late fee is
  // 10 days * 1000 * 0.5 percent = 50; wages are 1000 + 200 - 50 - 30 = 1120, with the fifth value
  // left out. Chains run from left to right, and a division by zero yields 0 there, so 6 / 0 + 4
  // gives 4.
  const TCase cases[] = {
      {"sum", "+:a;b;c", {1, "2", 3.5}, 6.5},
      {"difference", "-:a;b", {10, 4}, 6.0},
      {"product", "*:a;b;c", {2, 3, 4}, 24.0},
      {"quotient", "/:a;b", {9, 2}, 4.5},
      {"division by zero", "/:a;b", {9, 0}, 0},
      {"division by zero further on", "/:a;b;c", {9, 3, 0}, 0},
      {"minus then times", "-*:a;b;c;d", {10, 2, 3, 4}, 20.0},
      {"minus then times needs three", "-*:a;b", {10, 2}, 0},
      {"percentage", "百分率:a;b", {1, 0.5}, 200.0},
      {"percentage of nothing", "百分率:a;b", {1, 0}, 0},
      {"amount", "金额:qty;price", {3, "2.5"}, 7.5},
      {"amount of no number", "金额:qty;price", {"abc", "2.5"}, 0.0},
      {"tax inside an amount", "税额:amount;rate", {117, 17}, 17.0},
      {"tax of quantity and price", "税额:qty;price;rate", {10, 11.7, 17}, 17.0},
      {"tax with one value", "税额:a", {117}, 0},
      {"discount", "折扣:a;b", {200, 15}, 30.0},
      {"total", "总量:a;b", {10, 0.5}, 15.0},
      {"shortfall", "差额:a;b", {3, 5}, 0},
      {"surplus", "差额:a;b", {5, 3}, 2.0},
      {"wages", "合计工资:a;b;c;d;e", {1000, 200, 50, 30, 999}, 1120.0},
      {"net of tax", "除税金额:a;b", {117, 17}, 100.0},
      {"net price", "除税价格:a;b", {11.7, 17}, 10.0},
      {"birth date, 18 characters", "出生日期:id", {"110101198001021234"}, "1980-01-02"},
      {"birth date, 15 characters", "出生日期:id", {"110101800102123"}, "1980-01-02"},
      {"birth date, no date", "出生日期:id", {"110101198013401234"}, ""},
      {"birth date, wrong length", "出生日期:id", {"12345"}, ""},
      {"quality wages", "质量工资:a;b;c;d", {10, 200, 5, 2}, 360.0},
      {"date plus days", "日期加:d;n", {"2013-02-27", 3}, "2013-03-02"},
      {"date plus days from no date", "日期加:d;n", {"someday", 1}, "2013-02-06"},
      {"days between", "日期减:a;b", {"2013-03-01", "2013-02-27"}, 2},
      {"days to today", "日期减:a;b", {"2013-02-01", "x"}, 4},
      {"late fee", "滞纳金:due;paid;amount;rate", {"2013-01-01", "2013-01-11", 1000, 0.5}, 50.0},
      {"paid in time", "滞纳金:due;paid;amount;rate", {"2013-01-11", "2013-01-11", 1000, 0.5}, 0},
      {"months", "期间数量:a;b;unit", {"2013-01-01", "2013-03-15", "月"}, 2},
      {"days", "期间数量:a;b;unit", {"2013-01-01", "2013-03-15", "天"}, 73},
      {"backwards period", "期间数量:a;b;unit", {"2013-03-15", "2013-01-01", "天"}, 0},
      {"joined", "字符串连接:a;b;c", {"A", 1, 2.5}, "A12.5"},
      {"chain", "+-:a;b;c", {1, 2, 5}, -2.0},
      {"chain times over", "*/:a;b;c", {6, 2, 4}, 3.0},
      {"chain over zero", "/+:a;b;c", {6, 0, 4}, 4.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVelFormula f;
    f.SetFormula(Text(c.Formula));
    ASSERT_EQ(f.ParamCount(), c.Values.size());
    const QVariant r = f.Calc(c.Values);
    // The expected value's type picks the comparison: texts must match exactly, while numbers may
    // differ by 1e-9, so an int 0 matches a double 0.0.
    if (c.Expected.metaType().id() == QMetaType::QString || c.Expected.metaType().id() == QMetaType::QByteArray ||
        c.Expected.metaType().id() == QMetaType::Char)
      EXPECT_EQ(r.toString(), c.Expected.toString());
    else
      EXPECT_NEAR(r.toDouble(), c.Expected.toDouble(), 1e-9) << r.toString().toStdString();
  }
}

TEST(Formula, DatesIgnoreDaylightSaving) {
  // Across a change of clocks the day count stays a calendar count.
  qputenv("TZ", "Europe/Berlin");
  // Berlin put its clocks forward on 31 March 2013, so the midnights of 30 March and 1 April lie
  // 47 hours apart; counting full 24 hour spans would give 1.
  TVelFormula f;
  f.SetFormula(QStringLiteral("日期减:a;b"));
  EXPECT_EQ(f.Calc({QStringLiteral("2013-03-30"), QStringLiteral("2013-04-01")}).toInt(), 2);
  f.SetFormula(QStringLiteral("日期加:a;b"));
  EXPECT_EQ(f.Calc({QStringLiteral("2013-03-30"), 1}).toString(), QStringLiteral("2013-03-31"));
  qunsetenv("TZ");
}

TEST(Formula, RoundsToItsPrecision) {
  TVelFormula f;
  // Set once, the precision outlives the SetFormula calls below.
  f.SetPrecision(2);
  f.SetFormula(QStringLiteral("/:a;b"));
  EXPECT_DOUBLE_EQ(f.Calc({10, 3}).toDouble(), 3.33);
  f.SetFormula(QStringLiteral("除税金额:a;b"));  // never rounded
  // 10 / (1 + 200 / 100) is 3.333..., and the tight tolerance would reject 3.33.
  EXPECT_NEAR(f.Calc({10, 200}).toDouble(), 10.0 / 3, 1e-12);
}

TEST(Formula, ParsesNamesAfterTheColon) {
  TVelFormula f;
  // Blanks around the kind and the names are dropped, and the closing semicolon adds no third
  // name.
  f.SetFormula(QStringLiteral(" 金额 : 数量 ; 单价 ;"));
  EXPECT_EQ(f.FormulaName(), QStringLiteral("金额"));
  EXPECT_EQ(f.Params(), QStringList({QStringLiteral("数量"), QStringLiteral("单价")}));
  f.SetFormula(QStringLiteral("+:a;;b"));
  // An empty name between two others keeps its place, so later values stay aligned.
  EXPECT_EQ(f.Params(), QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(Formula, ErrorsCarryTheirMessages) {
  const QString format = QStringLiteral("公式格式错误，请以这样的格式定义公式：计算类型:参数1;参数2");
  struct TErr {
    const char* Formula;
    QVariantList Values;
    QString Message;
  };
  // The first four texts lack a colon, names or a kind; the others are well formed but have the
  // wrong number of names or an unknown kind.
  const TErr cases[] = {
      {"金额", {}, format},
      {"金额:", {}, format},
      {"金额:  ", {}, format},
      {":a;b", {}, format},
      {"+-:a;b", {1, 2}, QStringLiteral("计算参数错误，需要传递 3 个参数")},
      {"金额:a", {1}, QStringLiteral("计算参数错误，需要传递 2 个参数")},
      {"出生日期:a;b", {1, 2}, QStringLiteral("计算参数错误，需要传递 1 个参数")},
      {"合计工资:a;b;c", {1, 2, 3}, QStringLiteral("必须要有4个参数")},
      {"平均x:a;b", {1, 2}, QStringLiteral("不可识别的计算类型：平均x")},
      {"+x:a;b", {1, 2}, QStringLiteral("不可识别的计算类型：+x")},
  };
  for (const TErr& c : cases) {
    SCOPED_TRACE(c.Formula);
    TVelFormula f;
    try {
      // Either call may raise the error, so both stand inside the try.
      f.SetFormula(Text(c.Formula));
      f.Calc(c.Values);
      ADD_FAILURE() << "no error";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  TVelFormula f;
  f.SetFormula(QStringLiteral("合计工资:a;b;c;d"));
  // Unlike the amount kind, which takes "abc" as 0, this kind raises an error on a text that is no
  // number.
  EXPECT_THROW(f.Calc({QStringLiteral("x"), 1, 1, 1}), EVelConvertError);
}

TEST(Formula, HoldsThirtyKinds) {
  TVelFormula f;
  EXPECT_EQ(f.CalculatorCount(), 21);
  // The built-in kinds take 21 places; the loop fills the rest, so the next registration must
  // fail.
  for (int i = 21; i < TVelFormula::kMaxCalculators; ++i)
    f.RegisterCalculator(QStringLiteral("k%1").arg(i), [](const QVariantList&) { return QVariant(1); });
  EXPECT_THROW(f.RegisterCalculator(QStringLiteral("one more"), [](const QVariantList&) { return QVariant(); }),
               EVelError);
}

}  // namespace FormulaTest
