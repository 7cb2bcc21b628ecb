#pragma once
// Expressions of report texts. A memo's text holds [...] parts; each part is
// first looked up whole as a variable (names may hold ".", ":" and CJK), a
// name holding ":" goes to the report's look-up, anything else is parsed:
// numbers, 'texts', <DS."F"> and DS."F" fields, <Name> variables, + - * /
// div mod, comparisons, and/or/not, IIF, text, number and date functions,
// FormatFloat, FormatDateTime, SUM/COUNT/MIN/MAX/AVG over a band, Page#,
// TotalPages#, Line#, Date, Time, and the report's own functions (names
// ignoring capitals). Errors raise EVelError with a message of their own;
// the engine names the memo and the part around it.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct TVelRptFunction;

enum class TVelRptNodeKind {
  Literal,
  Name,       // a variable, system value, field "A.B" or look-up name
  Field,      // DS."F"
  Unary,      // Op: '-', '!' (not)
  Binary,     // Op: + - * / d(div) m(mod) = # (<>) < > l(<=) g(>=) & (and) | (or)
  Call,       // Text = function name
  Aggregate,  // Text = SUM, COUNT, MIN, MAX, AVG; Args[0] the value; Band
};

struct TVelRptExprNode {
  TVelRptNodeKind Kind = TVelRptNodeKind::Literal;
  QVariant Value;
  QString Text;   // name, data set, function
  QString Field;  // field of a Field node
  QString Band;   // band of an aggregate
  char Op = 0;
  std::vector<std::unique_ptr<TVelRptExprNode>> Args;
};

// What an expression reads while it runs.
class IVelRptExprContext {
public:
  virtual ~IVelRptExprContext() = default;
  // A field of a data set's current row; raises for an unknown one.
  virtual QVariant FieldValue(const QString& dataSet, const QString& field) = 0;
  // Whether the data set exists.
  virtual bool HasDataSet(const QString& dataSet) = 0;
  // Page#, TotalPages#, Line#, report variables, and names holding ":"
  // through the report's look-up; false when nobody knows the name.
  virtual bool NameValue(const QString& name, QVariant& value) = 0;
  // The report's look-up for a name nothing else knows.
  virtual bool LookUp(const QString& name, QVariant& value) = 0;
  virtual QVariant AggregateValue(const TVelRptExprNode& node) = 0;
  virtual const TVelRptFunction* Function(const QString& name) = 0;
};

namespace TVelRptExpression {
// Parses one expression; raises EVelError for a syntax error.
std::unique_ptr<TVelRptExprNode> Parse(const QString& text);
QVariant Eval(const TVelRptExprNode& node, IVelRptExprContext& context);
// The aggregate nodes inside a tree.
void CollectAggregates(const TVelRptExprNode& node, std::vector<const TVelRptExprNode*>& out);
bool UsesName(const TVelRptExprNode& node, const QString& name);
}  // namespace TVelRptExpression

// A text with [...] parts, split once and evaluated many times.
class TVelRptTextTemplate {
public:
  explicit TVelRptTextTemplate(const QString& text, bool expressions = true);
  bool HasParts() const { return FHasParts; }
  // The whole text with every part replaced by its value's text; a single
  // part with nothing around it answers its value in Value when given.
  // Errors raise "表达式“[...]”有错误：..." naming the part.
  QString Evaluate(IVelRptExprContext& context, const QString& displayFormat, QVariant* value = nullptr) const;
  void CollectAggregates(std::vector<const TVelRptExprNode*>& out) const;
  // Whether the text reads the name (TotalPages#, Page#...).
  bool UsesName(const QString& name) const;

private:
  struct TPart {
    QString Text;  // literal text, or the source of a part
    bool IsExpr = false;
    std::shared_ptr<TVelRptExprNode> Node;
    QString ParseError;
  };
  static TPart Literal(const QString& text) {
    TPart p;
    p.Text = text;
    return p;
  }
  std::vector<TPart> FParts;
  bool FHasParts = false;
};

// The value as text: numbers without trailing zeros, dates "yyyy-MM-dd",
// date-times "yyyy-MM-dd hh:mm:ss", Null and Empty as "".
QString VelRptValueText(const QVariant& v);
// Delphi-style number formats: "0.00", "#,##0.##", "0%", sections by ";".
QString VelRptFormatFloat(const QString& format, double value);
// Delphi-style date formats: yyyy yy m mm mmm d dd hh h nn n ss s zzz,
// "mm" after an hour meaning minutes, quoted literals.
QString VelRptFormatDateTime(const QString& format, const QDateTime& value);
// Applies a memo's display format to a value.
QString VelRptFormatValue(const QVariant& v, const QString& displayFormat);
