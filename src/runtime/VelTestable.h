#pragma once
// What the function tester asks of the actions: run once without their
// dialogs (IVelTestable::Test), timed by a TVelTestExecuteInfo, with sample
// values for the record form (MakeTestSessionParamstr) and sample
// conditions of the query form (MakeTestWhereString).
#include <QDateTime>
#include <QString>
#include <QVariant>

class TVelFunctionSchema;

// The timing of one tested action.
class TVelTestExecuteInfo {
public:
  void BeginExecute() { FBegin = QDateTime::currentDateTime(); }
  void EndExecute() { FEnd = QDateTime::currentDateTime(); }
  const QDateTime& Begin() const { return FBegin; }
  const QDateTime& End() const { return FEnd; }

private:
  QDateTime FBegin;
  QDateTime FEnd;
};

class IVelTestable {
public:
  virtual ~IVelTestable() = default;
  // Runs the action on the current record without asking; ResultText is
  // empty on success, else the service's message.
  virtual void Test(TVelTestExecuteInfo& Info, QString& ResultText) = 0;
};

// One sample value per edit of the schema's record form "GAF", chosen by
// its data type (texts cut to the edit's length); Empty without a form.
QVariant MakeTestSessionParamstr(const TVelFunctionSchema* Schema);

// " WHERE " and one sample condition per query edit of the schema's query
// form "GBF" (its table, field, operator and a sample value of its data
// type), joined with " AND "; the empty text without samples, without that
// form or when no edit takes part.
QString MakeTestWhereString(const TVelFunctionSchema* Schema, bool WithSamples);
