#pragma once
// Edit formulas: the calculation behind an edit whose value follows from
// other values of its record ("金额:数量;单价").
//
// The text names a kind, a colon, then parameter names separated by
// semicolons. The record editor resolves each name to a value and passes
// the values, in formula order, to Calc. The kinds are the suite's business
// calculations (amounts, tax, discounts, wages, dates, late fees); a kind
// made only of "+", "-", "*" and "/" is an operator chain folded from the
// left. Dates are read and written as "yyyy-MM-dd" whatever the locale.
//
// Every error is an EVelError with the message shown to the user.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

using TVelCalcProc = std::function<QVariant(const QVariantList& Params)>;

struct TVelFormulaCalculator {
  QString Name;
  TVelCalcProc Proc;
};

class TVelFormula {
public:
  // Room for kinds; registering one more raises.
  static constexpr int kMaxCalculators = 30;

  TVelFormula();
  TVelFormula(const TVelFormula&) = delete;
  TVelFormula& operator=(const TVelFormula&) = delete;

  // Decimals the rounding kinds round to; 0 leaves results unrounded.
  unsigned Precision() const { return FPrecision; }
  void SetPrecision(unsigned Value) { FPrecision = Value; }

  const QString& Formula() const { return FFormula; }
  // Stores and parses the text. Raises the format message when it has no
  // colon, no kind before it or nothing after it; the parameters are then
  // empty.
  void SetFormula(const QString& Value);
  const QString& FormulaName() const { return FFormulaName; }

  int ParamCount() const { return int(FParamList.size()); }
  QString Param(int Index) const { return FParamList.value(Index); }
  const QStringList& Params() const { return FParamList; }

  // The result over one value per parameter name, in formula order.
  void Calc(const QVariantList& Params, QVariant& Result) const;
  QVariant Calc(const QVariantList& Params) const {
    QVariant r;
    Calc(Params, r);
    return r;
  }

  // Adds a kind after the built-in ones.
  void RegisterCalculator(const QString& Name, TVelCalcProc Proc);
  int CalculatorCount() const { return int(FCalculators.size()); }
  const TVelFormulaCalculator& Calculator(int Index) const { return FCalculators.at(size_t(Index)); }

  // The messages raised.
  static QString FormatMessage();
  static QString CountMessage(int Required);

private:
  QVariant Rounded(double Value) const;
  QVariant Apply(QChar Op, double A, double B) const;
  void RegisterBuiltIns();

  unsigned FPrecision = 0;
  QString FFormula;
  QString FFormulaName;
  QStringList FParamList;
  std::vector<TVelFormulaCalculator> FCalculators;
};
