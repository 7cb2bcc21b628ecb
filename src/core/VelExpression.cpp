/*
 * Evaluates a formula in stages: names are filled from the arguments, calls in braces are replaced
 * by their results, and the remaining text is run as a SELECT whose first value comes back as
 * text. ExpandFunctions and CallFunction call each other, which is how nested calls are resolved
 * from the inside out. The SQLite connection is opened by the first formula that reaches the
 * database and kept until the object is destroyed. The colour table and the text drawing below
 * share nothing with the evaluator.
 */
#include "core/VelExpression.h"

#include <sqlite3.h>

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <cmath>
#include <memory>

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelWildcardParser.h"
#include "platform/ado/VelAccessFunctions.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelSqlTranslator.h"

namespace VelExpression_cpp {

// A number argument, read with the program's decimal point.
double ArgToFloat(const QString& s) {
  bool ok = false;
  const double d = VelTrimBlanks(s).toDouble(&ok);
  if (!ok || !std::isfinite(d)) throw EVelConvertError(QStringLiteral("“%1”不是有效的浮点数。").arg(s));
  return d;
}

QString FloatResult(double d) { return VelFloatToStr(d + 0.0); }  // + 0.0: no "-0"

// Compares as numbers, not as text, so 10 is larger than 9. Every argument is converted, and one
// that is not a number raises even if it could not have won.
double Extreme(const QStringList& args, bool largest) {
  if (args.isEmpty()) throw EVelError(QStringLiteral("未传递参数"));
  double r = ArgToFloat(args.first());
  for (qsizetype i = 1; i < args.size(); ++i) {
    const double d = ArgToFloat(args[i]);
    if (largest ? d > r : d < r) r = d;
  }
  return r;
}

// Only reading is authorised: a SELECT, reading columns and calling
// functions. Everything else (writes, schema, ATTACH, PRAGMA, recursive
// queries) is refused while the statement is prepared.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
      return SQLITE_OK;
    default:
      // SQLITE_DENY makes the prepare fail with an error, whereas SQLITE_IGNORE would let some
      // actions pass quietly.
      return SQLITE_DENY;
  }
}

// A null pointer counts as blank. The cast to uchar keeps UTF-8 bytes above 127 from turning
// negative and passing as blanks.
bool OnlyBlanks(const char* p) {
  for (; p && *p; ++p)
    if (uchar(*p) > 32) return false;
  return true;
}

struct TVelColorName {
  TVelColor Color;
  const char16_t* Name;
};

// The sixteen basic colours of the system, red and blue first. Where two
// names share a colour, the first is the one a colour gives back.
constexpr TVelColorName ColorNames[] = {
    {255, u"红色"},        {16711680, u"蓝色"},     {0, u"黑色"},         {16777215, u"白色"},
    {32768, u"绿色"},      {65535, u"黄色"},        {128, u"褐红色"},     {32896, u"橄榄色"},
    {8388608, u"深蓝色"},  {8388736, u"紫色"},      {8421376, u"蓝绿色"}, {8421504, u"灰色"},
    {12632256, u"银色"},   {65280, u"亮绿色"},      {16711935, u"紫红色"}, {16776960, u"青色"},
};

}  // namespace VelExpression_cpp

// The functions with a fixed count index their arguments without a test, because CallFunction
// compares the count first. With -1 that comparison is skipped, so Extreme checks for an empty
// list itself.
TVelExpression::TVelExpression() {
  RegisterFunction(
      QStringLiteral("Ceiling"),
      [](const QStringList& a) {
        return VelExpression_cpp::FloatResult(std::ceil(VelExpression_cpp::ArgToFloat(a[0])));
      },
      1);
  RegisterFunction(
      QStringLiteral("Floor"),
      [](const QStringList& a) {
        return VelExpression_cpp::FloatResult(std::floor(VelExpression_cpp::ArgToFloat(a[0])));
      },
      1);
  // IIF returns SQL text, not a value: {IIF(1>2, 3, 4)} becomes IIF(1>2, 3, 4) and SQLite chooses
  // the 4 later. As an argument of Max or Min that text is not a number and raises.
  RegisterFunction(
      QStringLiteral("IIF"),
      [](const QStringList& a) { return QStringLiteral("IIF(%1, %2, %3)").arg(a[0], a[1], a[2]); }, 3);
  RegisterFunction(
      QStringLiteral("Max"),
      [](const QStringList& a) { return VelExpression_cpp::FloatResult(VelExpression_cpp::Extreme(a, true)); }, -1);
  RegisterFunction(
      QStringLiteral("Min"),
      [](const QStringList& a) { return VelExpression_cpp::FloatResult(VelExpression_cpp::Extreme(a, false)); }, -1);
}

TVelExpression::~TVelExpression() {
  if (FConnection) sqlite3_close_v2(FConnection);
}

void TVelExpression::RegisterFunction(const QString& Name, TVelFunctionCall Eval, int RequiredArgsCount) {
  for (TVelFunctionInfo& f : FFunctions)
    if (f.Name.compare(Name, Qt::CaseInsensitive) == 0) {
      f.Eval = std::move(Eval);
      f.RequiredArgsCount = RequiredArgsCount;
      return;
    }
  FFunctions.push_back({Name, std::move(Eval), RequiredArgsCount});
}

// The pointer leads into FFunctions. Registering a new name can move the entries, so do not keep
// it across RegisterFunction.
const TVelFunctionInfo* TVelExpression::FindFunction(const QString& Name) const {
  for (const TVelFunctionInfo& f : FFunctions)
    if (f.Name.compare(Name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

QString TVelExpression::Calc(const QString& AExpression) { return Calc(AExpression, nullptr); }

QString TVelExpression::Calc(const QString& AExpression, const TVelParameters* Arguments) {
  // Filling names comes before expanding calls, so functions receive values rather than names. The
  // one argument set serves as all three sources of the wildcard parser.
  const QString t = VelTrimBlanks(ExpandFunctions(ParseWildcards(Arguments, Arguments, Arguments, AExpression)));
  if (t.isEmpty()) return QString();
  return RunSelect(t);
}

// Cuts out each outermost pair of braces and leaves inner ones to CallFunction.
// "{Max(1,{Min(5,3)})}+1" passes on "Max(1,{Min(5,3)})" and yields "3+1". Results are appended
// without being scanned again.
QString TVelExpression::ExpandFunctions(const QString& S) {
  QString out;
  QString buffer;
  int depth = 0;
  for (QChar c : S) {
    if (c == u'{') {
      ++depth;
      // Inner braces stay in the buffer, as the expansion of the arguments needs them to recognise
      // the nested call.
      if (depth > 1) buffer += c;
    } else if (c == u'}') {
      if (depth == 0) {
        out += c;  // a closing brace without an opening one is plain text
        continue;
      }
      --depth;
      if (depth == 0) {
        out += CallFunction(buffer);
        buffer.clear();
      } else {
        buffer += c;
      }
    } else if (depth > 0) {
      buffer += c;
    } else {
      out += c;
    }
  }
  if (depth > 0) {
    // A call whose brace is never closed: refused rather than dropped.
    const qsizetype p = buffer.indexOf(QLatin1Char('('));
    const QString name = VelTrimBlanks(p < 0 ? buffer : buffer.left(p));
    throw EVelError(QStringLiteral("函数 ") + name + QStringLiteral(" 的括号未闭合。"));
  }
  return out;
}

// A name without a parenthesis is a call with no arguments. Otherwise the text must end in the
// closing parenthesis, with nothing but blanks after it.
QString TVelExpression::CallFunction(const QString& C) {
  QString name;
  QStringList args;
  const qsizetype p = C.indexOf(QLatin1Char('('));
  if (p < 0) {
    name = VelTrimBlanks(C);
  } else {
    name = VelTrimBlanks(C.left(p));
    QString argText = VelTrimBlanks(C.mid(p + 1));
    if (!argText.endsWith(QLatin1Char(')')))
      throw EVelError(QStringLiteral("函数 ") + name + QStringLiteral(" 的括号未闭合。"));
    argText.chop(1);
    argText = VelTrimBlanks(argText);
    // "F()" passes no arguments, while "F(,)" passes two empty ones.
    if (!argText.isEmpty()) {
      // Commas split the arguments outside braces; parentheses do not count.
      QStringList pieces;
      QString current;
      int depth = 0;
      for (QChar c : argText) {
        if (c == u'{') ++depth;
        if (c == u'}') --depth;
        // "Max((1,2),3)" therefore splits into "(1", "2)" and "3".
        if (c == u',' && depth <= 0) {
          pieces << current;
          current.clear();
        } else {
          current += c;
        }
      }
      pieces << current;
      // Expanding after the split keeps a comma in a nested result from creating another argument.
      // It also happens outside the try below, so an inner failure names the inner function only.
      for (const QString& piece : std::as_const(pieces)) args << ExpandFunctions(VelTrimBlanks(piece));
    }
  }
  try {
    if (const TVelFunctionInfo* f = FindFunction(name)) {
      if (f->RequiredArgsCount != -1 && f->RequiredArgsCount != args.size())
        throw EVelError(QStringLiteral("函数需要%1个参数。").arg(f->RequiredArgsCount));
      return f->Eval(args);
    }
    // Reached only when no registered function has the name, so a registration takes precedence
    // over the default evaluator.
    if (FDefaultEval) return FDefaultEval(name, args);
    throw EVelError(QStringLiteral("不可识别的函数名称。"));
  } catch (const EVelError& e) {
    throw EVelError(QStringLiteral("在对函数 %1 进行运算时发生错误：%2").arg(name, e.Message()));
  } catch (const std::exception& e) {
    throw EVelError(QStringLiteral("在对函数 %1 进行运算时发生错误：%2").arg(name, QString::fromUtf8(e.what())));
  }
}

void TVelExpression::OpenDatabase() {
  if (FConnection) return;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // The message belongs to the handle and must be copied before closing. SQLite can return a
    // handle even when opening fails, so it is closed here as well.
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close_v2(db);
    throw EVelError(msg);
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  VelRegisterAccessFunctions(db);
  sqlite3_set_authorizer(db, VelExpression_cpp::Authorize, nullptr);
  // Set last, so a failed open leaves the member null and the next formula tries again.
  FConnection = db;
}

QString TVelExpression::RunSelect(const QString& Expression) {
  OpenDatabase();
  // Formulas are written in Access SQL ("&", MOD, #date#, LEFT, ...).
  const QString sql = VelTranslateAccessSql(QStringLiteral("SELECT ") + Expression);
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(FConnection, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
    throw EVelDatabaseError(QString::fromUtf8(sqlite3_errmsg(FConnection)), sql);
  // Owns the statement from here on, so the throws and returns below all finalize it.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
  // Preparing compiles only the first statement and points tail behind it: "SELECT 1; SELECT 2"
  // leaves " SELECT 2", which is refused before anything is stepped.
  if (!stmt || !VelExpression_cpp::OnlyBlanks(tail) || !sqlite3_stmt_readonly(stmt))
    throw EVelError(QStringLiteral("公式只能是一个表达式：") + Expression);
  // One step is enough, since only the first column of the first row is used.
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return QString();
  if (rc != SQLITE_ROW) throw EVelDatabaseError(QString::fromUtf8(sqlite3_errmsg(FConnection)), sql);
  switch (sqlite3_column_type(stmt, 0)) {
    case SQLITE_INTEGER:
      return QString::number(sqlite3_column_int64(stmt, 0));
    case SQLITE_FLOAT:
      return VelExpression_cpp::FloatResult(sqlite3_column_double(stmt, 0));
    case SQLITE_NULL:
      return QString();
    default:
      // Text and blobs end up here. Passing the byte count keeps an embedded zero character from
      // cutting the result short.
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                               sqlite3_column_bytes(stmt, 0));
  }
}

// ---- colours ------------------------------------------------------------

TVelColor ColorFromName(const QString& Name) {
  for (const VelExpression_cpp::TVelColorName& c : VelExpression_cpp::ColorNames)
    if (Name.compare(QString::fromUtf16(c.Name), Qt::CaseInsensitive) == 0) return c.Color;
  throw EVelError(QStringLiteral("无法识别的颜色值：") + Name);
}

QString ColorToName(TVelColor Color) {
  for (const VelExpression_cpp::TVelColorName& c : VelExpression_cpp::ColorNames)
    if (c.Color == Color) return QString::fromUtf16(c.Name);
  throw EVelError(QStringLiteral("无法识别的颜色值：") + QString::number(Color));
}

QStringList ColorNameList() {
  QStringList names;
  for (const VelExpression_cpp::TVelColorName& c : VelExpression_cpp::ColorNames) names << QString::fromUtf16(c.Name);
  return names;
}

// Only EVelError is turned into Default; any other exception passes through.
TVelColor ColorFromNameDef(const QString& Name, TVelColor Default) {
  if (Name.isEmpty()) return Default;
  try {
    return ColorFromName(Name);
  } catch (const EVelError&) {
    return Default;
  }
}

void DrawTextInRect(QPainter& Canvas, const QRect& Rect, const QString& Text, int VMargin, int HMargin, int VAlign,
                    int HAlign, const QColor& TextColor, const QColor& Background) {
  Canvas.fillRect(Rect, Background);
  const QFontMetrics fm(Canvas.font());
  const int w = fm.horizontalAdvance(Text);
  const int h = fm.height();
  int x = Rect.left() + HMargin;
  // Centring ignores the margin. With left 10, width 100 and a text 40 wide, centred text starts
  // at 40, and right-aligned text with a margin of 5 at 65. Alignment values other than 1 and 2
  // keep the left or top position.
  if (HAlign == 1) x = Rect.left() + (Rect.width() - w) / 2;
  if (HAlign == 2) x = Rect.left() + Rect.width() - w - HMargin;
  int y = Rect.top() + VMargin;
  if (VAlign == 1) y = Rect.top() + (Rect.height() - h) / 2;
  if (VAlign == 2) y = Rect.top() + Rect.height() - h - VMargin;
  Canvas.save();
  Canvas.setPen(TextColor);
  // drawText takes the baseline, so the ascent is added to the top edge. The text is neither
  // wrapped nor clipped here and can extend beyond Rect.
  Canvas.drawText(QPoint(x, y + fm.ascent()), Text);
  Canvas.restore();
}
