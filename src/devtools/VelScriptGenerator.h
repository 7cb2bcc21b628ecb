#pragma once
// A first function design script of a data object, generated from a text
// template of the program's "Pattern" folder ("业务功能-*.txt"). The
// template is worked line by line: "$name" wildcards take the current
// element row's column ("sys_element_…"), a fixed value or a computed
// value; a line starting with "gen:<routine>" opens a loop body that ends
// at "end_gen", and the routine repeats the body over the element rows.
// Templates are read by byte-order mark, else as GB18030; the script is
// written as GB18030.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

// The single-choice question the generator asks (a template among several,
// a date column among several): Caption, Prompt, Items, the chosen item.
// False when cancelled.
using TVelScriptGenChoice = std::function<bool(const QString& Caption, const QString& Prompt, const QStringList& Items, QString& Value)>;
// Installed by the widgets library; without one the first item is taken.
void SetVelScriptGenChoice(TVelScriptGenChoice Choice);
// The templates' folder of generators given none; empty (the default)
// is the program's "Pattern" folder.
void SetVelScriptPatternFolder(const QString& Folder);

class TVelScriptGenerator {
public:
  using TVelScriptGen = void (TVelScriptGenerator::*)(const QStringList& Inputs, QStringList& Outputs);
  using TVelWildcardEval = QString (TVelScriptGenerator::*)(const QString& Wildcard);

  TVelScriptGenerator();
  TVelScriptGenerator(const TVelScriptGenerator&) = delete;
  TVelScriptGenerator& operator=(const TVelScriptGenerator&) = delete;

  // The folder of the templates; the program's "Pattern" folder when empty.
  void SetPatternFolder(const QString& Folder) { FPatternFolder = Folder; }
  // Writes the script of the element rows to FileName (replaced). Nothing
  // is written when no template is chosen; errors are raised.
  void Gen(const QString& FunctionName, const QString& FileName, const TVelRecordsetPtr& Elements);
  // The generated lines of the last Gen.
  const QStringList& Outputs() const { return FOutputs; }

  // The template's file: "未能发现模板文件，不能进行脚本的生成。" without one;
  // empty when the choice among several is cancelled.
  QString GetTemplateFileName();
  void AddSystemFieldWildcards();
  void GenOutputs();
  QString ReplaceWildcards(const QString& Line);
  bool GetWildcardValue(const QString& Name, QString& Value);
  void SetWildcardValue(const QString& Name, const QString& Value);
  void RunGenRoutine(const QString& Name, const QStringList& Inputs);
  void RegisterGenRoutine(const QString& Name, TVelScriptGen Gen);
  void RegisterWildcardEval(const QString& Wildcard, TVelWildcardEval Eval);

private:
  QString Text(const QString& Column) const;
  bool HasColumn(const QString& Column) const;
  bool TypeIsOneOf(std::initializer_list<int> Types) const;
  void ExpandBody(const QStringList& Inputs, QStringList& Outputs);
  void RowLoop(const QStringList& Inputs, QStringList& Outputs, const std::function<bool()>& Test);
  void GroupLoop(const QStringList& Inputs, QStringList& Outputs, bool Match);
  QString SelectSql(bool Head);

  QString EvalFunctionName(const QString& Wildcard);
  QString EvalSqlString(const QString& Wildcard);
  QString EvalVoucherHeadSqlString(const QString& Wildcard);
  QString EvalGridSumType(const QString& Wildcard);
  QString EvalAkWhere(const QString& Wildcard);

  void GenElement(const QStringList& Inputs, QStringList& Outputs);
  void GenGridHeadColumn(const QStringList& Inputs, QStringList& Outputs);
  void GenClassifyNode(const QStringList& Inputs, QStringList& Outputs);
  void GenStatisticsGroupBy(const QStringList& Inputs, QStringList& Outputs);
  void GenStatisticsResult(const QStringList& Inputs, QStringList& Outputs);
  void GenGaf(const QStringList& Inputs, QStringList& Outputs);
  void GenGbf(const QStringList& Inputs, QStringList& Outputs);
  void GenDateQueryNode(const QStringList& Inputs, QStringList& Outputs);

  struct TKeep {
    TVelWildcardEval Eval;
    bool Keep;
  };
  TVelRecordsetPtr FDataSet;
  int FRow = 0;
  QString FFunctionName;
  QString FPatternFolder;
  QStringList FInputs;
  QStringList FOutputs;
  // Keys in lower case: names are compared ignoring capitals.
  std::map<QString, TVelScriptGen> FGenRoutines;
  std::map<QString, TKeep> FWildcardEvals;
  std::map<QString, QString> FWildcardValues;
};
