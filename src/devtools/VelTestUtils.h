#pragma once
// The vocabulary of the definition tests: results, scopes and kinds with
// their display names, and the report event through which a test delivers
// one result line. The timing record and the sample builders the actions
// use live in runtime/VelTestable.
#include "runtime/VelTestable.h"

#include <QString>
#include <functional>

enum TVelTestResult { trError, trWarning, trHint, trSuccess };
enum TVelTestScope { tsAll, tsSelected };
enum TVelTestKind { tkDeploy, tkNavigate, tkData, tkFunction };

// "错误", "警告", "提示", "成功"; a name that is none of them (compared
// exactly) gives trHint.
TVelTestResult TestResultFromName(const QString& Name);
QString TestResultName(TVelTestResult Result);

// "布局测试", "导航测试", "数据测试", "功能测试", compared ignoring capitals;
// any other name raises "不可识别的测试类型：" + the name.
TVelTestKind TestKindFromName(const QString& Name);
QString TestKindName(TVelTestKind Kind);

// One result line: (Sender, TestName, TestItem, TestContent, TestResult,
// Reason, Solution).
using TVelTestReportEvent = std::function<void(void* Sender, const QString& TestName, const QString& TestItem,
                                               const QString& TestContent, TVelTestResult TestResult, const QString& Reason,
                                               const QString& Solution)>;
// Progress of a test: (Sender, Position, Max, Msg).
using TVelTestProgressEvent = std::function<void(void* Sender, int Position, int Max, const QString& Msg)>;
