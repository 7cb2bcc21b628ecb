#pragma once
// Formulas of footers, reports and definitions: names filled from one
// argument set, function calls in braces, {Name(arguments)}, replaced by
// the results of registered functions, and what is left computed by SQLite
// as "SELECT " + expression with the Access functions (IIF, INT, MID, NZ,
// ...) registered.
//
// The expression runs on a private in-memory database that holds nothing,
// as one read-only expression: a second statement, a write or a schema
// change is refused before it runs.
//
// The same unit holds the colour names and DrawTextInRect.
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TVelParameters;
class QPainter;
class QRect;
struct sqlite3;

// A registered function: its arguments (already expanded) give its result.
using TVelFunctionCall = std::function<QString(const QStringList& Args)>;
// The evaluator of function names that are not registered.
using TVelFunctionEval = std::function<QString(const QString& FunctionName, const QStringList& Args)>;

struct TVelFunctionInfo {
  QString Name;
  TVelFunctionCall Eval;
  int RequiredArgsCount = -1;  // -1: any number
};

class TVelExpression {
public:
  TVelExpression();
  ~TVelExpression();
  TVelExpression(const TVelExpression&) = delete;
  TVelExpression& operator=(const TVelExpression&) = delete;

  // The value of the expression as text ("" when the query gives no row or
  // Null). Raises EVelError with the system's texts for a bad call, and
  // EVelDatabaseError with SQLite's own message for an expression the
  // database rejects.
  QString Calc(const QString& AExpression);
  QString Calc(const QString& AExpression, const TVelParameters* Arguments);

  // Adds a function, or replaces the one of that name (capitals ignored).
  void RegisterFunction(const QString& Name, TVelFunctionCall Eval, int RequiredArgsCount);

  const TVelFunctionEval& DefaultEval() const { return FDefaultEval; }
  void SetDefaultEval(TVelFunctionEval Value) { FDefaultEval = std::move(Value); }

  // Replaces every {Name(arguments)} of S by the function's result.
  QString ExpandFunctions(const QString& S);

private:
  QString CallFunction(const QString& C);
  const TVelFunctionInfo* FindFunction(const QString& Name) const;
  void OpenDatabase();
  QString RunSelect(const QString& Expression);

  std::vector<TVelFunctionInfo> FFunctions;
  TVelFunctionEval FDefaultEval;
  sqlite3* FConnection = nullptr;
};

// Colours are held as the system stores them: an integer in blue-green-red
// order (255 is red, 16711680 blue). The edit controls declare the same
// type with its QColor conversions.
using TVelColor = quint32;

// The colour of a name of the table ("红色", "蓝色", "黑色", … the sixteen
// basic colours; capitals ignored); raises EVelError "无法识别的颜色值：" +
// Name for another name.
TVelColor ColorFromName(const QString& Name);
// The other way: the name of a colour of the table; raises EVelError
// "无法识别的颜色值：" + the colour in decimal for another colour.
QString ColorToName(TVelColor Color);
// Every name of the table, in its order.
QStringList ColorNameList();
// Default for an empty name or a name ColorFromName does not know.
TVelColor ColorFromNameDef(const QString& Name, TVelColor Default);

// Fills Rect with Background and writes Text aligned in it: alignments
// 0 left/top, 1 centre, 2 right/bottom, each with its margin.
void DrawTextInRect(QPainter& Canvas, const QRect& Rect, const QString& Text, int VMargin, int HMargin, int VAlign,
                    int HAlign, const QColor& TextColor, const QColor& Background);
