#pragma once
// The formulas of salary items: a closed little language, compiled once per
// item into postfix code over value slots and run per employee.
//
//   numbers, [name], + - * /, unary -, ( ), = <> < <= > >=, AND OR NOT,
//   IIF(c, a, b) (only the chosen branch is run), ROUND(x[, digits]) (halves
//   to even), INT(x) (the whole number at or below), ABS(x), MIN(a, b, …),
//   MAX(a, b, …)
//
// Nothing else: no text, no SQL, no other function. A comparison or a
// logical operator answers 1 or 0; a condition is true when not 0. Names
// are resolved at compile time to slots by the caller (a salary item, a
// field of the employee file, an attendance figure).
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TVelSalaryFormula {
public:
  // The slot of a name written between brackets; -1 when it is unknown.
  using TResolver = std::function<int(const QString& Name)>;

  // Compiles the formula of the item Item. Raises EVelError:
  // "工资项“%1”的公式中的“[%2]”无法识别。" for an unknown name,
  // "工资项“%1”的公式在第%2个字符处有错误：%3" for a syntax error (1-based).
  static TVelSalaryFormula Compile(const QString& Item, const QString& Text, const TResolver& Resolve);

  // The names the formula reads, as written, each once.
  const QStringList& Names() const { return FNames; }
  // Runs the code over the slot values. Raises
  // "员工“%1”的工资项“%2”计算时除数为零。" when a division by zero is run.
  double Evaluate(const QVector<double>& Slots, const QString& Employee) const;

  enum class TOpKind { Number, Slot, Add, Sub, Mul, Div, Neg, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, Round, Int, Abs, Min, Max, JumpIfZero, Jump };
  struct TOp {
    TOpKind Kind = TOpKind::Number;
    double Value = 0;  // Number: the value; Slot: the slot; Min/Max/Round: argument count; jumps: target
  };

private:
  friend class TVelSalaryFormulaParser;
  QString FItem;
  QVector<TOp> FCode;
  QStringList FNames;
};

// The items in the order they are computed: every item after the items its
// formula reads, ties by their order numbers (as they sort), then by name.
// Reads maps an item to the items it reads (other names are ignored).
// Raises "工资项公式存在循环引用：A → B → A。" naming the loop.
QStringList VelSalaryItemOrder(const QStringList& Items, const std::function<QString(const QString&)>& OrderNo,
                               const std::function<QStringList(const QString&)>& Reads);
