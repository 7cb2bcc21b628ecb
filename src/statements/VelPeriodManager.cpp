/*
 * Answers questions about business periods from one recordset of definitions, which Refresh
 * fetches through the system proxy or SetPeriodDefine takes from the caller. The lookups scan its
 * rows in order and compare cells as text, and the date methods turn that text back into dates.
 * The list of names is built on first request and kept until the definitions are replaced. The
 * selection dialog is a function shared by all managers, which has to be installed before it is
 * shown.
 */
#include "statements/VelPeriodManager.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/utl_public.h"
#include "core/cio_sys_system.h"

namespace {
// The one runner for all managers. As a local static it is created on the first call, so it can be
// installed from any start-up code.
TVelPeriodManager::TVelPeriodDialogRunner& DialogRunner() {
  static TVelPeriodManager::TVelPeriodDialogRunner runner;
  return runner;
}

// An unknown field and a null cell both give empty text. Dates come out as "yyyy-MM-dd", the form
// CellDate reads back, and lose their time.
QString Cell(const TVelRecordset& rs, int row, const char* field) {
  const int f = rs.FieldIndex(QLatin1StringView(field));
  if (f < 0 || rs.IsNullAt(row, f)) return QString();
  const QVariant v = rs.ValueAt(row, f);
  if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(Qt::ISODate);
  return v.toString();
}
}  // namespace

// Starts with an empty recordset, and SetPeriodDefine replaces a null one likewise, so the methods
// can dereference FPeriodDefine unchecked.
TVelPeriodManager::TVelPeriodManager() : FPeriodDefine(TVelRecordset::Create()) {}
TVelPeriodManager::~TVelPeriodManager() = default;

void TVelPeriodManager::SetDialogRunner(TVelPeriodDialogRunner Runner) { DialogRunner() = std::move(Runner); }

void TVelPeriodManager::Refresh() {
  // The global parameters must be set before this call: both the proxy's location and the request
  // itself are taken from them.
  Tcio_sys_system proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetPeriods(FGlobalParam.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) != 0) SetPeriodDefine(VarToRecordset(rstrs));
}

void TVelPeriodManager::SetPeriodDefine(const TVelRecordsetPtr& Rows) {
  FPeriodDefine = Rows ? Rows : TVelRecordset::Create();
  // The names belong to the old definitions; without this reset PeriodNames would go on returning
  // them.
  FPeriodNames.clear();
  FNamesLoaded = false;
}

void TVelPeriodManager::GetPeriodYears(QStringList& PeriodYears) const {
  const TVelRecordset& rs = *FPeriodDefine;
  for (int row = 0; row < rs.RecordCount(); ++row) {
    const QString year = Cell(rs, row, "sPeriodYear");
    if (!PeriodYears.contains(year)) PeriodYears << year;
  }
}

void TVelPeriodManager::GetPeriodNos(const QString& PeriodYear, QStringList& PeriodNos) const {
  const TVelRecordset& rs = *FPeriodDefine;
  for (int row = 0; row < rs.RecordCount(); ++row) {
    if (Cell(rs, row, "sPeriodYear").compare(PeriodYear, Qt::CaseInsensitive) != 0) continue;
    const QString no = Cell(rs, row, "sPeriodNo");
    if (!PeriodNos.contains(no)) PeriodNos << no;
  }
}

// The first match wins. Capitals count here, unlike in GetPeriodNos, so pass the year as
// GetPeriodYears spelled it.
int TVelPeriodManager::Find(const QString& PeriodYear, const QString& PeriodNo) const {
  const TVelRecordset& rs = *FPeriodDefine;
  for (int row = 0; row < rs.RecordCount(); ++row)
    if (Cell(rs, row, "sPeriodYear") == PeriodYear && Cell(rs, row, "sPeriodNo") == PeriodNo) return row;
  return -1;
}

QDate TVelPeriodManager::CellDate(const QVariant& Value) {
  if (VarIsNullOrEmpty(Value)) return QDate();
  if (Value.typeId() == QMetaType::QDate) return Value.toDate();
  if (Value.typeId() == QMetaType::QDateTime) return Value.toDateTime().date();
  // Cutting at ten characters drops a time: "2024-03-01 08:30:00" is read as 2024-03-01. Text in
  // another form, such as "2024/3/1", gives an invalid date.
  return QDate::fromString(Value.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Tells three failures apart: no such period, an empty date and an unreadable one. In both message
// texts %1 is the year and %2 the number. The result is midnight at the start of the day, for end
// dates too, so an end date of 2024-01-31 lies before 08:00 on that day.
QDateTime TVelPeriodManager::PeriodDate(const QString& PeriodYear, const QString& PeriodNo, const char* Field,
                                        const char* Missing, const char* NotFound) const {
  const int row = Find(PeriodYear, PeriodNo);
  if (row < 0) throw EVelError(QString::fromUtf8(NotFound).arg(PeriodYear, PeriodNo));
  const QString text = Cell(*FPeriodDefine, row, Field);
  if (text.trimmed().isEmpty()) throw EVelError(QString::fromUtf8(Missing).arg(PeriodYear, PeriodNo));
  const QDate date = CellDate(text);
  if (!date.isValid()) throw EVelError(QStringLiteral("无法识别的日期格式： ") + text);
  return QDateTime(date, QTime(0, 0));
}

QDateTime TVelPeriodManager::GetBeginDate(const QString& PeriodYear, const QString& PeriodNo) const {
  return PeriodDate(PeriodYear, PeriodNo, "dBeginDate", "未定义期间年度为“%1”、期间编号为“%2”的期间的开始日期。",
                    "未发现期间年度为“%1”、期间编号为“%2”的期间定义。");
}

QDateTime TVelPeriodManager::GetEndDate(const QString& PeriodYear, const QString& PeriodNo) const {
  return PeriodDate(PeriodYear, PeriodNo, "dEndDate", "未定义期间年度为“%1”、期间编号为“%2”的期间的截止日期。",
                    "未发现期间年度为“%1”，期间编号为“%2”的期间定义。");
}

QString TVelPeriodManager::GetPeriodDescr(const QString& PeriodYear, const QString& PeriodNo) const {
  const int row = Find(PeriodYear, PeriodNo);
  // Only a missing period raises; a period without a description gives empty text.
  if (row < 0) throw EVelError(QStringLiteral("未发现期间年度为“%1”，期间编号为“%2”的期间定义。").arg(PeriodYear, PeriodNo));
  return Cell(*FPeriodDefine, row, "sPeriodDescr");
}

QString TVelPeriodManager::CurrentPeriodName() const {
  const QDate today = VelToday();
  const TVelRecordset& rs = *FPeriodDefine;
  for (int row = 0; row < rs.RecordCount(); ++row) {
    const QDate begin = CellDate(Cell(rs, row, "dBeginDate"));
    const QDate end = CellDate(Cell(rs, row, "dEndDate"));
    // Both ends count as inside the period. A row lacking a readable begin or end date is passed
    // over, and of overlapping periods the earlier row wins.
    if (begin.isValid() && end.isValid() && begin <= today && end >= today) return Cell(rs, row, "sPeriodName");
  }
  return QString();
}

const QStringList& TVelPeriodManager::PeriodNames() const {
  if (!FNamesLoaded) {
    // A flag marks the list as built, because an empty list is also a valid result and would
    // otherwise be scanned for again on each call.
    FNamesLoaded = true;
    const TVelRecordset& rs = *FPeriodDefine;
    for (int row = 0; row < rs.RecordCount(); ++row) {
      const QString name = Cell(rs, row, "sPeriodName");
      if (!FPeriodNames.contains(name)) FPeriodNames << name;
    }
  }
  return FPeriodNames;
}

bool TVelPeriodManager::ShowPeriodSelectDialog(QString& PeriodYear, QString& PeriodNo, QVariant& BeginDate, QVariant& EndDate) {
  return ShowPeriodSelectDialog(QStringLiteral("业务期间"), PeriodYear, PeriodNo, BeginDate, EndDate);
}

bool TVelPeriodManager::ShowPeriodSelectDialog(const QString& Caption, QString& PeriodYear, QString& PeriodNo, QVariant& BeginDate,
                                               QVariant& EndDate) {
  // Calling an empty std::function would throw std::bad_function_call; this gives the user a
  // readable message instead.
  if (!DialogRunner()) throw EVelError(QStringLiteral("业务期间窗口尚未注册。"));
  return DialogRunner()(*this, Caption, PeriodYear, PeriodNo, BeginDate, EndDate);
}
