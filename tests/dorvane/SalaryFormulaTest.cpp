// The salary item formulas: the little language, its refusals and the
// order items are computed in.
#include "base/VelError.h"
#include "dorvane/modules/hr/VelSalaryFormula.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

// Names and their values: 基本工资 1000, 岗位工资 500, 迟到次数 3, 零 0, 负数 −2.5.
struct TValues {
  // The number stored with each name is its index in Values, so a name added here needs its value
  // at the same position there. 员工.岗位工资 has slot 1 and so reads 500.
  QHash<QString, int> Slots{{FU("基本工资"), 0}, {FU("员工.岗位工资"), 1}, {FU("考勤.迟到次数"), 2}, {FU("零"), 3}, {FU("负数"), 4}};
  QVector<double> Values{1000, 500, 3, 0, -2.5};
  // An unknown name gives -1, which makes Compile refuse the formula; the [奖金] case below relies
  // on this.
  int Resolve(const QString& Name) const { return Slots.value(Name, -1); }
};

// Names are resolved to slots while compiling, and Evaluate then reads the values by slot. Errors
// of either stage leave as EVelError, carrying the item name 测试项 or the employee name 张伟 in their
// text.
double Computed(const char* Formula) {
  TValues v;
  const TVelSalaryFormula f = TVelSalaryFormula::Compile(FU("测试项"), FU(Formula), [&](const QString& n) { return v.Resolve(n); });
  return f.Evaluate(v.Values, FU("张伟"));
}

// Returns an empty string when nothing is thrown, so a formula accepted by mistake fails the
// comparison with its expected message.
QString Refusal(const char* Formula) {
  try {
    Computed(Formula);
  } catch (const EVelError& e) {
    return e.Message();
  }
  return QString();
}

TEST(SalaryFormula, ComputesAsWritten) {
  const struct {
    const char* formula;
    double expected;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"10 - 4 - 3", 3},
      {"12 / 4 / 3", 1},
      {"-[负数] * 2", 5},
      {"- -3", 3},
      {"[基本工资] + [员工.岗位工资] - [考勤.迟到次数] * 20", 1440},
      {"2 < 3", 1},
      {"2 >= 3", 0},
      {"[零] = 0 AND NOT [基本工资] <> 1000", 1},
      {"0 OR 0", 0},
      {"1 OR 0 AND 0", 1},  // AND binds tighter
      {"IIF([考勤.迟到次数] > 2, 100, 200)", 100},
      {"IIF([零] = 0, 0, [基本工资] / [零])", 0},  // the branch not chosen is not run
      {"ROUND(0.125, 2)", 0.12},
      {"ROUND(0.375, 2)", 0.38},
      {"ROUND(2.675, 2)", 2.68},
      {"ROUND(2.5)", 2},
      {"INT(-1.5)", -2},
      {"INT(1.9)", 1},
      {"ABS([负数])", 2.5},
      {"MIN(3, 1, 2)", 1},
      {"max([基本工资], [员工.岗位工资])", 1000},
      {"  [基本工资]*0.1  ", 100},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Computed(c.formula), c.expected) << c.formula;
}

// Positions count characters from 1, and an error at the end of the text is placed one past it: "1
// +" has three characters and is refused at 4. An unclosed bracket is reported where it opens. The
// division by zero is found only in Evaluate, so its message names the employee as well.
TEST(SalaryFormula, RefusesWhatItCannotRead) {
  const struct {
    const char* formula;
    const char* message;
  } cases[] = {
      {"[基本工资] + [奖金]", "工资项“测试项”的公式中的“[奖金]”无法识别。"},
      {"1 +", "工资项“测试项”的公式在第4个字符处有错误：公式不完整"},
      {"(1 + 2", "工资项“测试项”的公式在第7个字符处有错误：缺少“)”"},
      {"1 2", "工资项“测试项”的公式在第3个字符处有错误：多余的“2”"},
      {"'a'", "工资项“测试项”的公式在第1个字符处有错误：不可识别的“'”"},
      {"SELECT 1", "工资项“测试项”的公式在第1个字符处有错误：不可识别的“S”"},
      {"MIN(1)", "工资项“测试项”的公式在第7个字符处有错误：MIN 的参数个数不正确"},
      {"[基本工资", "工资项“测试项”的公式在第1个字符处有错误：缺少“]”"},
      {"", "工资项“测试项”的公式在第1个字符处有错误：公式为空"},
      {"[基本工资] / [零]", "员工“张伟”的工资项“测试项”计算时除数为零。"},
  };
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.formula), FU(c.message)) << c.formula;
}

// A name read twice is listed once, at the place of its first appearance.
TEST(SalaryFormula, NamesEachReadNameOnce) {
  TValues v;
  const TVelSalaryFormula f =
      TVelSalaryFormula::Compile(FU("应发"), FU("[基本工资] + [员工.岗位工资] + [基本工资]"), [&](const QString& n) { return v.Resolve(n); });
  EXPECT_EQ(f.Names(), (QStringList{FU("基本工资"), FU("员工.岗位工资")}));
}

TEST(SalaryFormula, ItemsComeAfterWhatTheyRead) {
  // 实发工资 reads 应发工资 and 个税; 个税 reads 应发工资; 应发工资 reads 基本工资.
  const QHash<QString, QStringList> reads{{FU("实发工资"), {FU("应发工资"), FU("个税")}},
                                          {FU("个税"), {FU("应发工资")}},
                                          {FU("应发工资"), {FU("基本工资"), FU("考勤.迟到扣款")}}};
  // The order numbers deliberately contradict the dependencies: 实发工资 has 02 but reads 应发工资 with 05
  // and 个税 with 03. Both must move ahead of it, while 奖金, which reads nothing, stays behind at 04.
  // 考勤.迟到扣款 is read but is no item, so it does not appear in the result.
  const QHash<QString, QString> order{{FU("基本工资"), "01"}, {FU("应发工资"), "05"}, {FU("个税"), "03"}, {FU("实发工资"), "02"}, {FU("奖金"), "04"}};
  const QStringList items{FU("实发工资"), FU("个税"), FU("奖金"), FU("应发工资"), FU("基本工资")};
  const QStringList computed =
      VelSalaryItemOrder(items, [&](const QString& i) { return order.value(i); }, [&](const QString& i) { return reads.value(i); });
  EXPECT_EQ(computed, (QStringList{FU("基本工资"), FU("应发工资"), FU("个税"), FU("实发工资"), FU("奖金")}));

  QHash<QString, QStringList> loop = reads;
  // Now 应发工资 and 个税 read each other. 实发工资 only leads into the loop, so the message leaves it out.
  loop[FU("应发工资")] << FU("个税");
  try {
    VelSalaryItemOrder(items, [&](const QString& i) { return order.value(i); }, [&](const QString& i) { return loop.value(i); });
    FAIL() << "a loop is refused";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), FU("工资项公式存在循环引用：个税 → 应发工资 → 个税。"));
  }
}

}  // namespace
