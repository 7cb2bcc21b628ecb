#pragma once
// What the definition tests ask of the actions: run once without their
// dialogs (IVelTestable::Test), timed by a TVelTestExecuteInfo, with sample
// values for the record form (MakeTestSessionParamstr) and sample
// conditions of the query form (MakeTestWhereString).
#include "core/VelDataTypes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class TVelFunctionSchema;

// The timing of one tested action: the preparation and the execution, each
// between a begin and an end stamp (all four the creation time at first).
class TVelTestExecuteInfo {
public:
  TVelTestExecuteInfo();
  void BeginPrepare() { FPrepareBeginTime = QDateTime::currentDateTime(); }
  void EndPrepare() { FPrepareEndTime = QDateTime::currentDateTime(); }
  void BeginExecute() { FExecuteBeginTime = QDateTime::currentDateTime(); }
  void EndExecute() { FExecuteEndTime = QDateTime::currentDateTime(); }
  const QDateTime& Begin() const { return FExecuteBeginTime; }
  const QDateTime& End() const { return FExecuteEndTime; }
  const QDateTime& PrepareBegin() const { return FPrepareBeginTime; }
  const QDateTime& PrepareEnd() const { return FPrepareEndTime; }
  // Whole milliseconds between the stamps of a pair, never negative;
  // a span beyond the integer range raises EVelRangeError.
  int PrepareTime() const;
  int ExecuteTime() const;
  // For tests: stamps set as given.
  void SetStamps(const QDateTime& PrepareBegin, const QDateTime& PrepareEnd, const QDateTime& ExecuteBegin,
                 const QDateTime& ExecuteEnd);

private:
  QDateTime FPrepareBeginTime;
  QDateTime FPrepareEndTime;
  QDateTime FExecuteBeginTime;
  QDateTime FExecuteEndTime;
};

class IVelTestable {
public:
  virtual ~IVelTestable() = default;
  // Runs the action on the current record without asking; ResultText is
  // empty on success, else the service's message.
  virtual void Test(TVelTestExecuteInfo& Info, QString& ResultText) = 0;
};

// Where the samples come from: GenerateSampleValue unless a test installs
// a source of fixed values (an empty function restores it).
void SetVelTestSampleSource(std::function<QVariant(TVelDataType)> Source);

// One sample value (GenerateSampleValue) per edit of the schema's record
// form "GAF", a text cut to the edit's length (a later edit of the same
// field overwrites the earlier one); the string of an empty set without
// that form.
QVariant MakeTestSessionParamstr(const TVelFunctionSchema* Schema);

// " WHERE " and one sample condition per query edit of the schema's query
// form "GBF" by its match type, joined with " AND "; the empty text when
// UseQueryForm is false, without that form or when no edit gives a
// condition (the LIKE kinds give none on numbers).
QString MakeTestWhereString(const TVelFunctionSchema* Schema, bool UseQueryForm);
