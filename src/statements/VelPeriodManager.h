#pragma once
// The account suite's business periods (业务期间): loaded once from the
// business server, then asked for years, numbers of a year, the dates and
// description of a period and the period of today. Module screens that
// calculate per period ask the user for one through ShowPeriodSelectDialog.
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class TVelPeriodManager {
public:
  TVelPeriodManager();
  ~TVelPeriodManager();

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // GetPeriods of the system proxy; on failure the definitions stay.
  void Refresh();
  // Uses definitions the caller already has (server order).
  void SetPeriodDefine(const TVelRecordsetPtr& Rows);
  const TVelRecordsetPtr& PeriodDefine() const { return FPeriodDefine; }

  // Distinct years in definition order, added to PeriodYears unless there.
  void GetPeriodYears(QStringList& PeriodYears) const;
  // Distinct numbers of PeriodYear (capitals ignored) in definition order.
  void GetPeriodNos(const QString& PeriodYear, QStringList& PeriodNos) const;
  // The period of exactly that year and number; raise when none or when
  // its date is not defined.
  QDateTime GetBeginDate(const QString& PeriodYear, const QString& PeriodNo) const;
  QDateTime GetEndDate(const QString& PeriodYear, const QString& PeriodNo) const;
  QString GetPeriodDescr(const QString& PeriodYear, const QString& PeriodNo) const;

  // The name of the first period containing today ("" when none).
  QString CurrentPeriodName() const;
  // Distinct period names in definition order.
  const QStringList& PeriodNames() const;

  // The modal "业务期间" dialog (Caption replaces its title). True when the
  // user accepted; then the four values hold the choice. On cancel they
  // stay as they were.
  bool ShowPeriodSelectDialog(QString& PeriodYear, QString& PeriodNo, QVariant& BeginDate, QVariant& EndDate);
  bool ShowPeriodSelectDialog(const QString& Caption, QString& PeriodYear, QString& PeriodNo, QVariant& BeginDate,
                              QVariant& EndDate);

  // The window library installs the dialog (RegisterStatementClasses).
  using TVelPeriodDialogRunner =
      std::function<bool(TVelPeriodManager& Manager, const QString& Caption, QString& Year, QString& No, QVariant& Begin, QVariant& End)>;
  static void SetDialogRunner(TVelPeriodDialogRunner Runner);

  // A date cell of the definitions as a date (a date value, or the first
  // ten characters "YYYY-MM-DD" of its text); invalid when empty.
  static QDate CellDate(const QVariant& Value);

private:
  int Find(const QString& PeriodYear, const QString& PeriodNo) const;
  QDateTime PeriodDate(const QString& PeriodYear, const QString& PeriodNo, const char* Field, const char* Missing,
                       const char* NotFound) const;

  TVelRecordsetPtr FPeriodDefine;
  mutable QStringList FPeriodNames;
  mutable bool FNamesLoaded = false;
  TVelParameters FGlobalParam;
};
