/*
 * Keeps a table of script functions and runs them by name. The constructor fills the table through
 * AddFunction, which stores a declaration for the engine and a callable side by side;
 * CallUserFunction finds the callable, checks the argument count and passes the arguments on as
 * variants. Three of the functions work on their arguments alone, while InvokeFormula also reads
 * the borrowed report context and asks the server.
 */
#include "reports/VelReportUserFunctions.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"

#include <QDateTime>

namespace {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }
QString Text(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }
}  // namespace

TVelReportUserFunctions::TVelReportUserFunctions(const TVelReportScriptContext* Report) : FReport(Report) {
  AddFunction(S("DateTimeToString"), S("将日期按照指定的格式转换为字符串"), true, {S("Format: string"), S("DateTime: string")},
              S("string"), [](const QVariantList& p) { return QVariant(DateTimeToString(Text(p[0]), Text(p[1]))); });
  // The lambda holds this, so the object has to stay where it was built; FFunctions holds
  // unique_ptrs, so a copy would not compile.
  AddFunction(S("InvokeFormula"), S("调用系统内部公式"), true, {S("FormulaName: string"), S("FormulaParams: string")}, S("string"),
              [this](const QVariantList& p) { return QVariant(InvokeFormula(p)); });
  AddFunction(S("MoneyToChinese"), S("以中文大写的形式表示金额"), true, {S("M: Double")}, S("string"),
              [](const QVariantList& p) { return QVariant(MoneyToChinese(p[0].toDouble())); });
  AddFunction(S("StringReplace"), S("字符串替换"), true, {S("S: string"), S("OldStr: string"), S("NewStr: string")}, S("string"),
              [](const QVariantList& p) { return QVariant(StringReplace(Text(p[0]), Text(p[1]), Text(p[2]))); });
}

TVelReportUserFunctions::~TVelReportUserFunctions() = default;

void TVelReportUserFunctions::AddFunction(const QString& Name, const QString& Description, bool FixedParamsCount,
                                          const QStringList& Params, const QString& ResultType, TVelUserFunctionEval Eval) {
  // Checked before either table is touched: a refused name leaves FDeclarations and FFunctions in
  // step, the same index meaning the same function in both.
  for (const auto& f : FFunctions)
    if (f->Name.compare(Name, Qt::CaseInsensitive) == 0) throw EVelError(S("已经存在同名的函数。"));
  FDeclarations.append({S("function %1(%2): %3").arg(Name, Params.join(S("; ")), ResultType), S("自定义"), Description});
  auto info = std::make_unique<TVelUserFunctionInfo>();
  info->Name = Name;
  info->Eval = std::move(Eval);
  // Three declared parameters give 2, none gives -1; CallUserFunction compares on the same scale.
  info->ParamsCount = int(Params.size()) - 1;
  info->FixedParamsCount = FixedParamsCount;
  FFunctions.push_back(std::move(info));
}

QVariant TVelReportUserFunctions::CallUserFunction(const QString& Name, const QVariantList& Params) {
  const TVelUserFunctionInfo* found = nullptr;
  for (const auto& f : FFunctions)
    if (f->Name.compare(Name, Qt::CaseInsensitive) == 0) found = f.get();
  if (!found) throw EVelError(S("不可识别的函数：") + Name);
  try {
    // This check lets the registered lambdas index p[0] to p[2] unchecked. A function added with
    // FixedParamsCount false must look at the size itself. Thrown inside the try, the count error
    // gets the same wrapping as the function's own errors.
    if (found->FixedParamsCount && int(Params.size()) - 1 != found->ParamsCount)
      throw EVelError(S("函数 %1 需要 %2 个参数，当前传递了 %3 个参数").arg(found->Name).arg(found->ParamsCount + 1).arg(Params.size()));
    return found->Eval(Params);
  } catch (const EVelError& e) {
    throw EVelError(S("在调用函数“%1”时发生错误：%2").arg(found->Name, e.Message()));
  }
}

QString TVelReportUserFunctions::DateTimeToString(const QString& Format, const QString& DateTime) {
  if (Format.isEmpty() || DateTime.isEmpty()) return QString();
  const QString text = DateTime.trimmed();
  QDateTime moment = QDateTime::fromString(text, S("yyyy-MM-dd hh:mm:ss"));
  // A date without a time counts as midnight.
  if (!moment.isValid()) moment = QDateTime(QDate::fromString(text, S("yyyy-MM-dd")), QTime(0, 0));
  if (!moment.isValid()) throw EVelError(S("“%1”不是有效的日期时间。").arg(text));
  const auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
  const QString year = QString::number(moment.date().year()).rightJustified(4, QLatin1Char('0'));
  QString out = Format;
  // YYYY must go before YY, or 2024 would come out as "2424". Case tells MM (month) from mm
  // (minute), so "YYYY/MM/DD hh:mm" gives "2024/03/05 09:07".
  out.replace(S("YYYY"), year, Qt::CaseSensitive);
  out.replace(S("YY"), year.mid(2, 2), Qt::CaseSensitive);
  out.replace(S("MM"), two(moment.date().month()), Qt::CaseSensitive);
  out.replace(S("DD"), two(moment.date().day()), Qt::CaseSensitive);
  out.replace(S("hh"), two(moment.time().hour()), Qt::CaseSensitive);
  out.replace(S("mm"), two(moment.time().minute()), Qt::CaseSensitive);
  out.replace(S("ss"), two(moment.time().second()), Qt::CaseSensitive);
  return out;
}

QString TVelReportUserFunctions::InvokeFormula(const QVariantList& Params) const {
  if (!FReport || !FReport->FinalPass || Params.isEmpty()) return QString();
  QStringList rest;
  for (int i = 1; i < Params.size(); ++i) rest << Text(Params[i]);
  // The first parameter is the name and the others are the arguments: "F" and "1, 2" give "{F(1,
  // 2)}".
  const QString formula = S("{") + Text(Params[0]) + S("(") + rest.join(S(", ")) + S(")}");
  TVelParameters set(FReport->SessionParamstr);
  set.AddParamstr(FReport->ReportParamstr);
  set.SetValue(S("Formula"), formula);
  const TVelParameters global(FReport->GlobalParamstr);
  Tcio_sys_data proxy(global.GetValue(S("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // The answer comes back in rststr; the recordset in rstrs is not used.
  if (proxy.InvokeFormula(FReport->GlobalParamstr, set.Str(), set.Str(), rstno, rststr, rstrs) != 1) return QString();
  return rststr;
}

QString TVelReportUserFunctions::MoneyToChinese(double Amount) { return AmountToChineseText(Amount); }

QString TVelReportUserFunctions::StringReplace(const QString& S, const QString& OldStr, const QString& NewStr) {
  // QString::replace with an empty search text would put NewStr around every character. The
  // parameter S hides the helper S() in this method.
  if (OldStr.isEmpty()) return S;
  QString out = S;
  return out.replace(OldStr, NewStr, Qt::CaseInsensitive);
}
