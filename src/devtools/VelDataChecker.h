#pragma once
// The data definition checker: fixed rules over the definition of one data
// object (its table and key fields, then every element: type, length, value
// source, spans, match type, sum and statistic). Each finding is reported as
// one line; a checking step that finds nothing reports one passed line.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TVelParameters;

enum TVelDataCheckResult { dcrError, dcrWarning, dcrHint, dcrPassed };

// "错误", "警告", "提示", "通过"; any other text (compared exactly) gives
// dcrHint.
TVelDataCheckResult DataCheckResultFromName(const QString& Name);
QString DataCheckResultName(TVelDataCheckResult Result);

// (Sender, DataName, Msg, Position, Max).
using TVelCheckProgressEvent = std::function<void(void* Sender, const QString& DataName, const QString& Msg, int Position, int Max)>;
// (Sender, DataName, CheckName, CheckItem, CheckResult, Reason, Solution).
using TVelCheckReportEvent =
    std::function<void(void* Sender, const QString& DataName, const QString& CheckName, const QString& CheckItem,
                       TVelDataCheckResult CheckResult, const QString& Reason, const QString& Solution)>;

class TVelDataChecker {
public:
  TVelDataChecker();
  ~TVelDataChecker();
  TVelDataChecker(const TVelDataChecker&) = delete;
  TVelDataChecker& operator=(const TVelDataChecker&) = delete;

  // Reads the definition of DataName from the server and runs the steps in
  // order. A definition that cannot be read raises "不能读取名称为 … 的定义信息。".
  void Check(const QString& DataName);
  // The steps in their order: "数据定义", "字段定义", "命名规范".
  QStringList StepNames() const;

  // The messages of the element rules that fire for one element row, in
  // rule order.
  static QStringList ElementMessages(const TVelRecordset& Elements, int Row);

  bool Abort() const { return FAbort; }
  void SetAbort(bool Value) { FAbort = Value; }
  void SetOnProgress(TVelCheckProgressEvent Value) { FOnProgress = std::move(Value); }
  void SetOnReport(TVelCheckReportEvent Value) { FOnReport = std::move(Value); }
  QVariant GlobalParamstr() const;
  void SetGlobalParamstr(const QVariant& Value);

private:
  struct TVelCheckStepInfo {
    QString Name;
    bool (TVelDataChecker::*CheckRoutine)(const QString& CheckName);
  };
  void LoadDefinition();
  TVelRecordsetPtr Entry(const QString& Name) const;
  bool CheckData(const QString& CheckName);
  bool CheckElements(const QString& CheckName);
  bool CheckNaming(const QString& CheckName);
  void DoProgress(const QString& Msg, int Position, int Max);
  void DoReport(const QString& CheckName, const QString& CheckItem, TVelDataCheckResult Result, const QString& Reason);

  std::unique_ptr<TVelParameters> FGlobalParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  std::unique_ptr<TVelParameters> FDataDefineParam;
  std::vector<TVelCheckStepInfo> FCheckSteps;
  TVelRecordsetPtr FDataInfo;
  TVelRecordsetPtr FElements;
  QString FDataName;
  QString FDataKind;
  bool FAbort = false;
  TVelCheckProgressEvent FOnProgress;
  TVelCheckReportEvent FOnReport;
};
