#pragma once
// The functions of the program that every report offers its scripts beside
// the report engine's own, in the engine's category "自定义": dates in the
// program's format words, a formula kept on the business server, an amount
// in Chinese capital figures and a text replacement. TVelReportUserFunctions
// keeps their table and answers the engine's calls of them by name
// (capitals ignored), with a count check and one wrapping of every error.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

using TVelUserFunctionEval = std::function<QVariant(const QVariantList& Params)>;

// One registered function.
struct TVelUserFunctionInfo {
  QString Name;
  TVelUserFunctionEval Eval;
  int ParamsCount = -1;  // the highest parameter index: declared parameters less one
  bool FixedParamsCount = true;
};

// What a function declaration gives the engine.
struct TVelUserFunctionDeclaration {
  QString Text;  // "function Name(A: string; B: string): string"
  QString Category;
  QString Description;
};

// What a script formula needs of its report: the global parameters (the
// suite's location "帐套信息.帐套位置"), the report object's session
// parameters and report parameters, and whether the engine runs its final
// pass (formulas are asked only then).
struct TVelReportScriptContext {
  QVariant GlobalParamstr;
  QVariant SessionParamstr;
  QVariant ReportParamstr;
  bool FinalPass = true;
};

class TVelReportUserFunctions {
public:
  // Registers the four functions; Report is borrowed and read at each call.
  explicit TVelReportUserFunctions(const TVelReportScriptContext* Report);
  ~TVelReportUserFunctions();

  // Adds a function; "已经存在同名的函数。" for a name taken (capitals
  // ignored). Params are declarations "Name: type".
  void AddFunction(const QString& Name, const QString& Description, bool FixedParamsCount, const QStringList& Params,
                   const QString& ResultType, TVelUserFunctionEval Eval);
  // The declarations handed to the engine, in registration order.
  const QVector<TVelUserFunctionDeclaration>& Declarations() const { return FDeclarations; }
  int Count() const { return int(FFunctions.size()); }
  const TVelUserFunctionInfo& Function(int Index) const { return *FFunctions[size_t(Index)]; }

  // Answers the engine's call: "不可识别的函数：" + Name for a name not
  // registered; any error of the call itself (a wrong count, a date that
  // cannot be read, the function's own) as "在调用函数“%s”时发生错误：%s".
  QVariant CallUserFunction(const QString& Name, const QVariantList& Params);

  // The four functions themselves.
  static QString DateTimeToString(const QString& Format, const QString& DateTime);
  // The server formula "{Name(Params)}": its answer, or "" before the final
  // pass and when the server refuses (the proxy has shown why).
  QString InvokeFormula(const QVariantList& Params) const;
  static QString MoneyToChinese(double Amount);
  static QString StringReplace(const QString& S, const QString& OldStr, const QString& NewStr);

private:
  const TVelReportScriptContext* FReport;
  std::vector<std::unique_ptr<TVelUserFunctionInfo>> FFunctions;
  QVector<TVelUserFunctionDeclaration> FDeclarations;
};
