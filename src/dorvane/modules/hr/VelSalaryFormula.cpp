/*
 * Turns the text of a salary item's formula into postfix code and runs that code on a value stack,
 * once per employee. Compile hands the text to a recursive descent parser that checks syntax and
 * appends operations straight to the formula's code, asking the caller's resolver for a slot
 * number at each bracketed name. Evaluate later reads those slots by number, so the caller must
 * lay out its value vector as the resolver numbered it. VelSalaryItemOrder sorts the items so that
 * what a formula reads is computed before it, and raises on a loop.
 */
#include "dorvane/modules/hr/VelSalaryFormula.h"

#include "base/VelError.h"
#include "base/VelRound.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace VelSalaryFormulaImpl {

QString FormulaText(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelSalaryFormulaImpl

using VelSalaryFormulaImpl::FormulaText;
using TOp = TVelSalaryFormula::TOp;
using TOpKind = TVelSalaryFormula::TOpKind;

// Recursive descent over the text, emitting postfix code:
//   or := and {OR and};  and := not {AND not};  not := NOT not | cmp;
//   cmp := sum [(= <> < <= > >=) sum];  sum := term {(+ -) term};
//   term := unary {(* /) unary};  unary := - unary | primary;
//   primary := number | [name] | ( or ) | function ( args ).
class TVelSalaryFormulaParser {
public:
  // Text and Resolve are held by reference, so both must outlive the parser; Compile uses it as a
  // temporary within one statement.
  TVelSalaryFormulaParser(TVelSalaryFormula& F, const QString& Text, const TVelSalaryFormula::TResolver& Resolve)
      : FF(F), FText(Text), FResolve(Resolve) {}

  void Run() {
    SkipSpace();
    if (AtEnd()) Fail(FormulaText("公式为空"));
    Or();
    SkipSpace();
    // Text left after a complete expression is an error. In "1 < 2 < 3" the second "<" ends up
    // here, because Compare takes at most one operator.
    if (!AtEnd()) Fail(FormulaText("多余的“%1”").arg(FText.mid(FPos, 1)));
  }

private:
  bool AtEnd() const { return FPos >= FText.size(); }
  void SkipSpace() {
    while (!AtEnd() && FText[FPos].isSpace()) ++FPos;
  }
  [[noreturn]] void Fail(const QString& What) const {
    throw EVelError(FormulaText("工资项“%1”的公式在第%2个字符处有错误：%3").arg(FF.FItem).arg(FPos + 1).arg(What));
  }
  // The operator or keyword at the cursor, taken when it matches.
  bool Take(const char* Token) {
    // Spaces are skipped even when the token does not match, so a failed Take may move the cursor,
    // but only past blanks.
    SkipSpace();
    const QString t = QString::fromLatin1(Token);
    // Near the end of the text mid() returns fewer characters, which compare unequal, so no bounds
    // check is needed.
    if (FText.mid(FPos, t.size()).compare(t, Qt::CaseInsensitive) != 0) return false;
    // A keyword is a whole word.
    if (t[0].isLetter() && FPos + t.size() < FText.size() && (FText[FPos + t.size()].isLetterOrNumber() || FText[FPos + t.size()] == u'_'))
      return false;
    FPos += int(t.size());
    return true;
  }
  void Expect(const char* Token) {
    if (!Take(Token)) Fail(FormulaText("缺少“%1”").arg(QString::fromLatin1(Token)));
  }
  void Emit(TOpKind Kind, double Value = 0) { FF.FCode.append(TOp{Kind, Value}); }

  void Or() { Chain(&TVelSalaryFormulaParser::And, {{"OR", TOpKind::Or}}); }
  void And() { Chain(&TVelSalaryFormulaParser::Not, {{"AND", TOpKind::And}}); }
  // Sits above Compare, so "NOT [a] = 1" negates the whole comparison, not just [a].
  void Not() {
    if (Take("NOT")) {
      Not();
      Emit(TOpKind::Not);
      return;
    }
    Compare();
  }
  void Compare() {
    Sum();
    // Two-character operators first.
    static const QPair<const char*, TOpKind> ops[] = {{"<>", TOpKind::Ne}, {"<=", TOpKind::Le}, {">=", TOpKind::Ge},
                                                      {"=", TOpKind::Eq},  {"<", TOpKind::Lt},  {">", TOpKind::Gt}};
    for (const auto& [token, kind] : ops)
      if (Take(token)) {
        Sum();
        Emit(kind);
        return;
      }
  }
  // Next {op Next}, left to right, for the operators given.
  void Chain(void (TVelSalaryFormulaParser::*Next)(), std::initializer_list<QPair<const char*, TOpKind>> Ops) {
    (this->*Next)();
    // The operator search restarts after each operand, so operators of one level mix left to
    // right: 10 - 3 + 2 emits 10 3 Sub 2 Add and gives 9.
    for (bool more = true; more;) {
      more = false;
      for (const auto& [token, kind] : Ops)
        if (Take(token)) {
          (this->*Next)();
          Emit(kind);
          more = true;
          break;
        }
    }
  }
  void Sum() { Chain(&TVelSalaryFormulaParser::Term, {{"+", TOpKind::Add}, {"-", TOpKind::Sub}}); }
  void Term() { Chain(&TVelSalaryFormulaParser::Unary, {{"*", TOpKind::Mul}, {"/", TOpKind::Div}}); }
  void Unary() {
    if (Take("-")) {
      Unary();
      Emit(TOpKind::Neg);
      return;
    }
    // A leading plus emits no code.
    if (Take("+")) {
      Unary();
      return;
    }
    Primary();
  }
  // Arguments of a function after its "(": answers how many.
  int Arguments() {
    int count = 0;
    Expect("(");
    // At least one argument is required: for "()" the first Or already fails at the closing
    // bracket.
    do {
      Or();
      ++count;
    } while (Take(","));
    Expect(")");
    return count;
  }
  void Primary() {
    SkipSpace();
    if (AtEnd()) Fail(FormulaText("公式不完整"));
    const QChar c = FText[FPos];
    if (c.isDigit() || c == u'.') {
      const int start = FPos;
      while (!AtEnd() && (FText[FPos].isDigit() || FText[FPos] == u'.')) ++FPos;
      bool ok = false;
      const double v = FText.mid(start, FPos - start).toDouble(&ok);
      if (!ok) {
        // Goes back to the start of the number so that the reported position points there; "1.2.3"
        // is scanned as one piece and rejected whole.
        FPos = start;
        Fail(FormulaText("数字不正确"));
      }
      Emit(TOpKind::Number, v);
      return;
    }
    if (c == u'[') {
      const int close = FText.indexOf(u']', FPos);
      if (close < 0) Fail(FormulaText("缺少“]”"));
      const QString name = FText.mid(FPos + 1, close - FPos - 1).trimmed();
      // Empty brackets count as unknown without asking the resolver. The resolver may add a slot
      // during this call, as the salary run's does, so value vectors are sized after compiling.
      const int slot = name.isEmpty() ? -1 : FResolve(name);
      if (slot < 0) throw EVelError(FormulaText("工资项“%1”的公式中的“[%2]”无法识别。").arg(FF.FItem, name));
      if (!FF.FNames.contains(name)) FF.FNames << name;
      FPos = close + 1;
      Emit(TOpKind::Slot, slot);
      return;
    }
    if (Take("(")) {
      Or();
      Expect(")");
      return;
    }
    if (Take("IIF")) {
      // c JumpIfZero(else) a Jump(end) else: b end:
      Expect("(");
      Or();
      Expect(",");
      // The jump's index is kept rather than a reference, since later appends may reallocate the
      // code. For IIF([a], 1, 2) the code is 0 Slot, 1 JumpIfZero, 2 Number 1, 3 Jump, 4 Number 2;
      // the targets filled in below are 4 for the first jump and 5, the end, for the second.
      const qsizetype toElse = FF.FCode.size();
      Emit(TOpKind::JumpIfZero);
      Or();
      Expect(",");
      const qsizetype toEnd = FF.FCode.size();
      Emit(TOpKind::Jump);
      FF.FCode[toElse].Value = double(FF.FCode.size());
      Or();
      Expect(")");
      FF.FCode[toEnd].Value = double(FF.FCode.size());
      return;
    }
    struct TFunction {
      const char* Name;
      TOpKind Kind;
      int Min, Max;
    };
    static const TFunction functions[] = {{"ROUND", TOpKind::Round, 1, 2}, {"INT", TOpKind::Int, 1, 1}, {"ABS", TOpKind::Abs, 1, 1},
                                          {"MIN", TOpKind::Min, 2, 64},    {"MAX", TOpKind::Max, 2, 64}};
    for (const TFunction& f : functions)
      if (Take(f.Name)) {
        const int count = Arguments();
        if (count < f.Min || count > f.Max) Fail(FormulaText("%1 的参数个数不正确").arg(QString::fromLatin1(f.Name)));
        // The argument count travels with the operation, as Evaluate needs it to know how many
        // values to pop.
        Emit(f.Kind, count);
        return;
      }
    Fail(FormulaText("不可识别的“%1”").arg(c));
  }

  TVelSalaryFormula& FF;
  const QString& FText;
  const TVelSalaryFormula::TResolver& FResolve;
  int FPos = 0;
};

TVelSalaryFormula TVelSalaryFormula::Compile(const QString& Item, const QString& Text, const TResolver& Resolve) {
  TVelSalaryFormula f;
  f.FItem = Item;
  TVelSalaryFormulaParser(f, Text, Resolve).Run();
  return f;
}

// Each operation replaces its operands on the stack with one result, so compiled code ends with
// exactly one value.
double TVelSalaryFormula::Evaluate(const QVector<double>& Slots, const QString& Employee) const {
  // On the call's own stack while the formula stays shallow (every formula
  // of a period runs once per employee).
  QVarLengthArray<double, 32> stack;
  auto pop = [&] {
    const double v = stack.last();
    stack.removeLast();
    return v;
  };
  for (qsizetype pc = 0; pc < FCode.size(); ++pc) {
    const TOp& op = FCode[pc];
    switch (op.Kind) {
      case TOpKind::Number: stack.append(op.Value); break;
      case TOpKind::Slot: {
        const int slot = int(op.Value);
        // A slot beyond the vector reads as 0 instead of failing.
        stack.append(slot < Slots.size() ? Slots[slot] : 0.0);
        break;
      }
      case TOpKind::Neg: stack.last() = -stack.last(); break;
      case TOpKind::Not: stack.last() = stack.last() == 0 ? 1 : 0; break;
      // Rounds toward minus infinity, so INT(-2.5) is -3.
      case TOpKind::Int: stack.last() = std::floor(stack.last()); break;
      case TOpKind::Abs: stack.last() = std::fabs(stack.last()); break;
      case TOpKind::Round: {
        // With two arguments the digits lie on top of the stack and come off first. They lose any
        // fraction and are held to 0..10, so ROUND(x, -1) rounds to a whole number.
        const int digits = op.Value > 1 ? int(pop()) : 0;
        stack.last() = VelRoundHalfEven(stack.last(), std::clamp(digits, 0, 10));
        break;
      }
      case TOpKind::Min:
      case TOpKind::Max: {
        double v = pop();
        for (int i = 1; i < int(op.Value); ++i) {
          const double w = pop();
          v = op.Kind == TOpKind::Min ? std::min(v, w) : std::max(v, w);
        }
        stack.append(v);
        break;
      }
      case TOpKind::JumpIfZero:
        // One less than the target, because the loop's ++pc still follows.
        if (pop() == 0) pc = qsizetype(op.Value) - 1;
        break;
      case TOpKind::Jump: pc = qsizetype(op.Value) - 1; break;
      default: {
        // The right operand was pushed last and so is popped first; swapping the two would turn 7
        // - 2 into 2 - 7.
        const double b = pop(), a = pop();
        double r = 0;
        switch (op.Kind) {
          case TOpKind::Add: r = a + b; break;
          case TOpKind::Sub: r = a - b; break;
          case TOpKind::Mul: r = a * b; break;
          case TOpKind::Div:
            // Raised only when the division is reached: IIF([x] = 0, 0, 10 / [x]) jumps past it
            // when x is 0.
            if (b == 0) throw EVelError(FormulaText("员工“%1”的工资项“%2”计算时除数为零。").arg(Employee, FItem));
            r = a / b;
            break;
          case TOpKind::Eq: r = a == b; break;
          case TOpKind::Ne: r = a != b; break;
          case TOpKind::Lt: r = a < b; break;
          case TOpKind::Le: r = a <= b; break;
          case TOpKind::Gt: r = a > b; break;
          case TOpKind::Ge: r = a >= b; break;
          // Both operands have already run by now, so AND and OR do not shield a division on their
          // right side; only IIF does.
          case TOpKind::And: r = a != 0 && b != 0; break;
          case TOpKind::Or: r = a != 0 || b != 0; break;
          default: break;
        }
        stack.append(r);
      }
    }
  }
  // The stack is empty only for a formula without code, such as a default-constructed one.
  return stack.isEmpty() ? 0.0 : stack.last();
}

// Depth-first walk that places an item after the items it reads. If B (order 1) reads C (order 3)
// and A has order 2, the result is C, B, A.
QStringList VelSalaryItemOrder(const QStringList& Items, const std::function<QString(const QString&)>& OrderNo,
                               const std::function<QStringList(const QString&)>& Reads) {
  const QSet<QString> known(Items.begin(), Items.end());
  auto byOrder = [&](const QString& a, const QString& b) {
    // Order numbers compare as text, so "10" comes before "9".
    const QString oa = OrderNo(a), ob = OrderNo(b);
    return oa != ob ? oa < ob : a < b;
  };
  // Visited in the tie order, so equal standing keeps it.
  QStringList sorted = Items;
  std::sort(sorted.begin(), sorted.end(), byOrder);
  QStringList order, path;
  QHash<QString, int> state;  // 1: on the path, 2: placed
  std::function<void(const QString&)> visit = [&](const QString& item) {
    // Also makes a name listed twice in Items appear once in the result.
    if (state.value(item) == 2) return;
    if (state.value(item) == 1) {
      // Cuts off the part of the path that leads into the loop: with path X, A, B and A met again,
      // the message names A → B → A.
      const QStringList loop = path.mid(path.indexOf(item)) << item;
      throw EVelError(FormulaText("工资项公式存在循环引用：%1。").arg(loop.join(FormulaText(" → "))));
    }
    state[item] = 1;
    path << item;
    QStringList reads = Reads(item);
    // Sorted so that the result does not depend on the order in which a formula mentions its
    // names.
    std::sort(reads.begin(), reads.end(), byOrder);
    for (const QString& r : reads)
      if (known.contains(r)) visit(r);
    path.removeLast();
    state[item] = 2;
    order << item;
  };
  for (const QString& item : sorted) visit(item);
  return order;
}
