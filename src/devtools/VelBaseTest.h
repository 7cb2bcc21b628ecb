#pragma once
// The base of the definition test classes: one class checks one aspect of
// the definitions of an account suite for one test object (a system, a data
// object or a function, by its kind) and reports each finding as one line.
#include "devtools/VelTestUtils.h"
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TVelFunctionSchema;

// Declares a test class's name, as the registry and the selection find it.
#define VEL_TEST_CLASS(ClassT) \
public:                        \
  static QString StaticClassName() { return QStringLiteral(#ClassT); } \
  QString ClassName() const override { return StaticClassName(); }

class TVelBaseTest {
public:
  TVelBaseTest();
  virtual ~TVelBaseTest();
  TVelBaseTest(const TVelBaseTest&) = delete;
  TVelBaseTest& operator=(const TVelBaseTest&) = delete;

  static QString StaticClassName() { return QStringLiteral("TVelBaseTest"); }
  virtual QString ClassName() const { return StaticClassName(); }
  virtual TVelTestKind GetTestKind() const { return tkFunction; }
  virtual QString GetTestName() const { return QString(); }
  // Runs the checks on one test object; every override calls the
  // inherited one first.
  virtual void Test(const QString& TestObject) { (void)TestObject; }

  bool Abort() const { return FAbort; }
  void SetAbort(bool Value) { FAbort = Value; }
  const TVelRecordsetPtr& AllDatas() const { return FAllDatas; }
  void SetAllDatas(TVelRecordsetPtr Value) { FAllDatas = std::move(Value); }
  const TVelRecordsetPtr& AllFunctions() const { return FAllFunctions; }
  void SetAllFunctions(TVelRecordsetPtr Value) { FAllFunctions = std::move(Value); }
  TVelTestKind TestKind() const { return GetTestKind(); }
  QString TestName() const { return GetTestName(); }
  TVelFunctionSchema* FunctionSchema() const { return FFunctionSchema; }
  void SetFunctionSchema(TVelFunctionSchema* Value) { FFunctionSchema = Value; }
  const TVelTestProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TVelTestProgressEvent Value) { FOnProgress = std::move(Value); }
  const TVelTestReportEvent& OnReport() const { return FOnReport; }
  void SetOnReport(TVelTestReportEvent Value) { FOnReport = std::move(Value); }
  QVariant GlobalParamstr() const { return FGlobalParam->Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam->SetStr(Value); }
  QVariant RecordParamstr() const { return FRecordParam->Str(); }
  void SetRecordParamstr(const QVariant& Value) { FRecordParam->SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam->Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam->SetStr(Value); }

  // One SQL text run on the server ("sqlstr" of a fresh session set); a
  // refusal raises the server's message.
  TVelRecordsetPtr QueryBySql(const QString& Sql);

protected:
  void DoProgress(const QString& Msg) { DoProgress(Msg, 0, 0); }
  void DoProgress(const QString& Msg, int Position, int Max);
  void DoReport(TVelTestResult Result, const QString& TestItem, const QString& TestContent, const QString& Reason);
  void ReportError(const QString& Item, const QString& Reason) { DoReport(trError, Item, Item, Reason); }
  void ReportError(const QString& Item, const QString& Content, const QString& Reason) { DoReport(trError, Item, Content, Reason); }
  void ReportWarning(const QString& Item, const QString& Content, const QString& Reason) { DoReport(trWarning, Item, Content, Reason); }
  void ReportHint(const QString& Item, const QString& Content, const QString& Reason) { DoReport(trHint, Item, Content, Reason); }
  void ReportSuccess(const QString& Item) { DoReport(trSuccess, Item, Item, QString()); }
  void ReportSuccess(const QString& Item, const QString& Content) { DoReport(trSuccess, Item, Content, QString()); }

  TVelTestProgressEvent FOnProgress;
  TVelTestReportEvent FOnReport;
  std::unique_ptr<TVelParameters> FGlobalParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  TVelRecordsetPtr FAllFunctions;
  TVelRecordsetPtr FAllDatas;
  bool FAbort = false;
  TVelFunctionSchema* FFunctionSchema = nullptr;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};

// A registered test class: its name and how to make one.
struct TVelTestClass {
  QString ClassName;
  std::function<std::unique_ptr<TVelBaseTest>()> Create;
};

// One SQL text run through the query proxy of the global set's suite,
// silent; a refusal raises the server's message.
TVelRecordsetPtr VelTestQueryBySql(const TVelParameters& Global, const TVelParameters& Record, const QString& Sql);
