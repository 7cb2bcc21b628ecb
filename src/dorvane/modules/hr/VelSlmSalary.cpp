#include "dorvane/modules/hr/VelSlmSalary.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "dorvane/modules/hr/VelSalaryFormula.h"
#include "base/VelClock.h"
#include "dorvane/objects/VelDataObjectQuery.h"
#include "dorvane/objects/VelDataTables.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <QRegularExpression>
#include <functional>

#include <QHash>
#include <QMap>

namespace VelSlmSalaryImpl {

QString ST(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kEmployeePrefix = QStringLiteral("员工.");
const QString kAttendancePrefix = QStringLiteral("考勤.");
// The employee's piece amounts dated in the period.
const QString kPieceAmount = QStringLiteral("计件.金额");

// Attendance figures of atm_daily by their names.
const QMap<QString, QString>& DailyFigures() {
  static const QMap<QString, QString> figures{
      {ST("应出勤天数"), QStringLiteral("nPlanDays")},   {ST("实出勤天数"), QStringLiteral("nWorkDays")},
      {ST("迟到次数"), QStringLiteral("nLateTimes")},    {ST("迟到分钟"), QStringLiteral("nLateMinute")},
      {ST("早退次数"), QStringLiteral("nEarlyTimes")},   {ST("早退分钟"), QStringLiteral("nEarlyMinute")},
      {ST("旷工天数"), QStringLiteral("nAbsentDays")},   {ST("缺卡次数"), QStringLiteral("nMissing")},
      {ST("应出勤分钟"), QStringLiteral("nPlanMinute")}, {ST("实出勤分钟"), QStringLiteral("nWorkMinute")}};
  return figures;
}

// The employee-file function whose design names the fields: the parameter
// "<系统>.员工档案功能名称" of the calling function's system (人事管理 when
// the call names none); empty when unset.
QString EmployeeFunction(TVelCallContext& c) {
  TVelRecordsetPtr system = c.Query(ST("SELECT sSystem FROM sys_function WHERE sFunction = ?"), {c.GlobalText(ST("功能信息.功能名称"))});
  const QString name = system->IsEmpty() ? ST("人事管理") : (system->First(), system->AsString(0).trimmed());
  TVelRecordsetPtr rs = c.Query(ST("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {name, ST("员工档案功能名称")});
  return rs->IsEmpty() ? QString() : (rs->First(), rs->AsString(0).trimmed());
}

// Numeric columns of the employee file by their captions: the pay columns'
// own captions, then the elements of the employee-file function's design
// (of every design of emp_employee when no function is set).
QMap<QString, QString> EmployeeFields(TVelCallContext& c) {
  QMap<QString, QString> fields{{ST("基本工资"), QStringLiteral("mBasePay")}, {ST("岗位工资"), QStringLiteral("mPostPay")}};
  const QString function = EmployeeFunction(c);
  TVelRecordsetPtr rs = c.Query(ST("SELECT sCaption, sFieldName FROM sys_element WHERE lower(sTableName) = 'emp_employee' AND sDataType IN (?, ?, ?, ?, ?) "
                                   "AND (? = '' OR sDataName IN (SELECT sDataName FROM sys_function WHERE sFunction = ?))"),
                                {ST("金额"), ST("浮点"), ST("整数"), ST("数量"), ST("单价"), function, function});
  const TVelTableColumns cols = VelDataTables::Columns(c, QStringLiteral("emp_employee"));
  for (rs->First(); !rs->Eof(); rs->Next())
    if (const TVelTableColumn* col = cols.Find(rs->AsString(1).trimmed())) fields.insert(rs->AsString(0).trimmed(), col->Name);
  return fields;
}

struct TItem {
  QString Name, OrderNo, Mode, Formula;
  bool Auto = true;
  TVelSalaryFormula Code;
};

// Every slot a formula may read: the items, then the employee fields, then
// the attendance values, by the names formulas write.
struct TSlots {
  QStringList Names;
  QHash<QString, int> Index;
  int Add(const QString& name) {
    if (Index.contains(name)) return Index.value(name);
    Index.insert(name, int(Names.size()));
    Names << name;
    return int(Names.size()) - 1;
  }
};

struct TModel {
  QVector<TItem> Items;  // in computing order
  TSlots Slots;
  QMap<QString, QString> EmployeeFields;
  QStringList AttendanceItems;
};

// The items with their code, in computing order; raises for an unknown
// name, a syntax error or a loop.
TModel Model(TVelCallContext& c) {
  TModel m;
  TVelRecordsetPtr rs = c.Query(ST("SELECT sItem, sOrderNo, sCalcMode, sFormula FROM slm_item WHERE sEnabled <> ? ORDER BY sOrderNo, sItem"), {ST("否")});
  QHash<QString, TItem> byName;
  QStringList names;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    TItem item{rs->AsString(0).trimmed(), rs->AsString(1), rs->AsString(2).trimmed(), rs->AsString(3), rs->AsString(2).trimmed() != ST("手工调整"), {}};
    names << item.Name;
    byName.insert(item.Name, item);
    m.Slots.Add(item.Name);
  }
  m.EmployeeFields = EmployeeFields(c);
  m.AttendanceItems = QStringList{ST("全勤奖"), ST("迟到扣款"), ST("早退扣款"), ST("旷工扣款")};
  // Another attendance pay item is known when some attendance pay row
  // holds it (asked only for the names formulas write, not by reading the
  // distinct items of every period's attendance pay on each call).
  const auto isAttendanceItem = [&](const QString& a) {
    if (m.AttendanceItems.contains(a)) return true;
    if (c.Query(ST("SELECT 1 WHERE EXISTS (SELECT 1 FROM atm_salary WHERE TRIM(sItem) = ?)"), {a})->IsEmpty()) return false;
    m.AttendanceItems << a;
    return true;
  };
  const auto resolve = [&](const QString& name) -> int {
    const QString n = name.trimmed();
    if (n.startsWith(kEmployeePrefix)) return m.EmployeeFields.contains(n.mid(kEmployeePrefix.size())) ? m.Slots.Add(n) : -1;
    if (n == kPieceAmount) return m.Slots.Add(n);
    if (n.startsWith(kAttendancePrefix)) {
      const QString a = n.mid(kAttendancePrefix.size());
      return DailyFigures().contains(a) || a == ST("全勤") || isAttendanceItem(a) ? m.Slots.Add(n) : -1;
    }
    return m.Slots.Index.value(n, -1);
  };
  QHash<QString, QStringList> reads;
  for (const QString& name : names) {
    TItem& item = byName[name];
    if (item.Auto) {
      item.Code = TVelSalaryFormula::Compile(item.Name, item.Formula, resolve);
      reads.insert(name, item.Code.Names());
    }
  }
  const QStringList order = VelSalaryItemOrder(
      names, [&](const QString& n) { return byName.value(n).OrderNo; }, [&](const QString& n) { return reads.value(n); });
  for (const QString& n : order) m.Items << byName.value(n);
  return m;
}

// The largest amount of one salary item, either sign: the parameter
// 人事管理.工资金额上限 (10,000,000 unless set), never above what the
// amount column keeps to the cent (10^13).
double AmountLimit(TVelCallContext& c) {
  constexpr double kColumn = 1e13;
  TVelRecordsetPtr rs = c.Query(ST("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {ST("人事管理"), ST("工资金额上限")});
  bool ok = false;
  const double set = rs->IsEmpty() ? 0 : (rs->First(), rs->AsString(0).trimmed().toDouble(&ok));
  return ok && set > 0 ? std::min(set, kColumn) : 1e7;
}

// Raises unless the amount is a number within the limit: nothing of the
// call is stored then.
void RequireAmountInRange(const QString& item, double amount, double limit) {
  if (!std::isfinite(amount) || std::fabs(amount) > limit)
    throw EVelError(ST("工资项“%1”的金额 %2 超出范围（绝对值不能超过 %3）。")
                        .arg(item, QString::number(amount, 'f', std::isfinite(amount) && std::fabs(amount) < 1e18 ? 2 : 0).left(40),
                             QString::number(limit, 'f', 2)));
}

}  // namespace VelSlmSalaryImpl

namespace VelSlmSalary {

QString PeriodText(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo) {
  using VelSlmSalaryImpl::ST;
  TVelRecordsetPtr periodRow = c.Query(ST("SELECT sPeriodDescr FROM sys_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {PeriodYear, PeriodNo});
  if (!periodRow->IsEmpty()) {
    periodRow->First();
    if (!periodRow->AsString(0).trimmed().isEmpty()) return periodRow->AsString(0).trimmed();
  }
  return ST("%1年%2期").arg(PeriodYear, PeriodNo);
}

void RequireOpenPeriod(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo) {
  using VelSlmSalaryImpl::ST;
  // A salary period is a business period; it is open until 工资期间 marks it 已结账.
  if (c.Query(ST("SELECT 1 FROM sys_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {PeriodYear.trimmed(), PeriodNo.trimmed()})->IsEmpty())
    throw EVelError(ST("工资期间“%1年%2期”不存在。").arg(PeriodYear.trimmed(), PeriodNo.trimmed()));
  TVelRecordsetPtr rs = c.Query(ST("SELECT sStatus FROM slm_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {PeriodYear.trimmed(), PeriodNo.trimmed()});
  if (rs->IsEmpty()) return;
  rs->First();
  if (rs->AsString(0).trimmed() == ST("已结账"))
    throw EVelError(ST("工资期间“%1年%2期”已经结账，不能修改工资。").arg(PeriodYear.trimmed(), PeriodNo.trimmed()));
}

int Run(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo, const QStringList& Employees, const QStringList& Items,
        const QHash<QString, double>& Manual) {
  using namespace VelSlmSalaryImpl;
  RequireOpenPeriod(c, PeriodYear, PeriodNo);
  const double limit = AmountLimit(c);
  for (auto it = Manual.cbegin(); it != Manual.cend(); ++it) RequireAmountInRange(it.key(), it.value(), limit);
  TModel m = Model(c);
  QStringList chosen;
  for (const QString& i : Items)
    if (!i.trimmed().isEmpty()) chosen << i.trimmed();
  for (const QString& i : chosen) {
    bool known = false;
    for (const TItem& item : m.Items) known = known || item.Name == i;
    if (!known) throw EVelError(ST("未发现工资项“%1”的定义。").arg(i));
  }
  const auto isChosen = [&](const QString& name) { return chosen.isEmpty() || chosen.contains(name); };
  // The employees with the fields formulas read.
  QStringList fieldColumns;
  for (const QString& caption : m.EmployeeFields.keys()) fieldColumns << m.EmployeeFields.value(caption);
  QString sql = ST("SELECT sEmpCode, sEmpName, sDept%1 FROM emp_employee").arg(fieldColumns.isEmpty() ? QString() : QStringLiteral(", ") + fieldColumns.join(QStringLiteral(", ")));
  QVariantList params;
  if (!Employees.isEmpty()) {
    QStringList marks;
    for (const QString& e : Employees) {
      marks << QStringLiteral("?");
      params << e.trimmed();
    }
    sql += ST(" WHERE sEmpCode IN (%1)").arg(marks.join(QStringLiteral(", ")));
  }
  TVelRecordsetPtr employees = c.Query(sql + QStringLiteral(" ORDER BY sEmpCode"), params);
  if (!Employees.isEmpty() && employees->RecordCount() < Employees.size()) {
    QStringList found;
    for (employees->First(); !employees->Eof(); employees->Next()) found << employees->AsString(0);
    for (const QString& e : Employees)
      if (!found.contains(e.trimmed())) throw EVelError(ST("员工“%1”不存在。").arg(e.trimmed()));
  }
  // Attendance and stored rows of the period, read once: of the employees
  // named (through the period-and-employee indexes), else of everybody.
  QString ofEmployees;
  QVariantList periodParams{PeriodYear, PeriodNo};
  if (!Employees.isEmpty()) {
    ofEmployees = QStringLiteral(" AND sEmpCode IN (%1)").arg(QStringList(Employees.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    periodParams += params;
  }
  QHash<QString, QHash<QString, double>> attendance;
  TVelRecordsetPtr pay = c.Query(ST("SELECT sEmpCode, sItem, mAmt FROM atm_salary WHERE sPeriodYear = ? AND sPeriodNo = ?") + ofEmployees, periodParams);
  for (pay->First(); !pay->Eof(); pay->Next()) attendance[pay->AsString(0)][pay->AsString(1).trimmed()] += pay->AsFloat(2);
  const QStringList figureColumns = DailyFigures().values();
  TVelRecordsetPtr daily = c.Query(ST("SELECT sEmpCode, sFullAttendance, %1 FROM atm_daily WHERE sPeriodYear = ? AND sPeriodNo = ?")
                                           .arg(figureColumns.join(QStringLiteral(", "))) +
                                       ofEmployees,
                                   periodParams);
  for (daily->First(); !daily->Eof(); daily->Next()) {
    QHash<QString, double>& a = attendance[daily->AsString(0)];
    a.insert(ST("全勤"), daily->AsString(1).trimmed() == ST("是") ? 1 : 0);
    for (auto it = DailyFigures().cbegin(); it != DailyFigures().cend(); ++it) a.insert(it.key(), daily->AsFloat(daily->FieldIndex(it.value())));
  }
  struct TStored {
    qint64 Rid = 0;
    double Amt = 0;
    QString OrderNo, Mode;
  };
  // The stored rows of each employee, one place per item in m.Items' order.
  QHash<QString, int> itemAt;
  for (int i = 0; i < m.Items.size(); ++i) itemAt.insert(m.Items[i].Name, i);
  QHash<QString, QVector<TStored>> stored;  // employee → the items' rows
  TVelRecordsetPtr rows =
      c.Query(ST("SELECT rid, sEmpCode, sItem, mAmt, sOrderNo, sCalcMode FROM slm_salary WHERE sPeriodYear = ? AND sPeriodNo = ?") + ofEmployees,
              periodParams);
  {
    QString lastCode;
    QVector<TStored>* mineRows = nullptr;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const int at = itemAt.value(rows->AsString(2).trimmed(), -1);
      if (at < 0) continue;  // not an item of the run
      const QString code = rows->AsString(1);
      if (!mineRows || code != lastCode) {
        lastCode = code;
        QVector<TStored>& slot = stored[code];
        if (slot.isEmpty()) slot.resize(m.Items.size());
        mineRows = &slot;
      }
      (*mineRows)[at] = {rows->AsInteger(0), rows->AsFloat(3), rows->AsString(4), rows->AsString(5).trimmed()};
    }
  }
  rows.reset();
  const QString period = PeriodText(c, PeriodYear, PeriodNo);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  // Where each slot's value comes from, looked up once: an employee
  // column, an attendance value or a stored item.
  struct TSlotSource {
    int Field = -1;
    int Item = -1;  // the item's place in m.Items
    QString Attendance;
  };
  QVector<TSlotSource> sources(m.Slots.Names.size());
  for (int i = 0; i < m.Slots.Names.size(); ++i) {
    const QString& n = m.Slots.Names[i];
    if (n.startsWith(kEmployeePrefix))
      sources[i].Field = employees->FieldIndex(m.EmployeeFields.value(n.mid(kEmployeePrefix.size())));
    else if (n.startsWith(kAttendancePrefix))
      sources[i].Attendance = n.mid(kAttendancePrefix.size());
    else if (n == kPieceAmount)
      sources[i].Attendance = n;
    else
      sources[i].Item = itemAt.value(n, -1);
  }
  // Each item's slot and whether the call computes it.
  QVector<int> itemSlot(m.Items.size());
  QVector<bool> itemChosen(m.Items.size());
  for (int at = 0; at < m.Items.size(); ++at) {
    itemSlot[at] = m.Slots.Index.value(m.Items[at].Name);
    itemChosen[at] = isChosen(m.Items[at].Name);
  }
  if (m.Slots.Index.contains(kPieceAmount)) {
    TVelRecordsetPtr pieces = c.Query(ST("SELECT p.sEmpCode, SUM(p.mAmt) FROM slm_piece p, sys_period d WHERE d.sPeriodYear = ? AND d.sPeriodNo = ? "
                                         "AND p.dTrxDate >= d.dBeginDate AND p.dTrxDate <= d.dEndDate GROUP BY p.sEmpCode"),
                                      {PeriodYear, PeriodNo});
    for (pieces->First(); !pieces->Eof(); pieces->Next()) attendance[pieces->AsString(0)].insert(kPieceAmount, pieces->AsFloat(1));
  }
  // The stored amounts that change alone (order and mode as they are),
  // written a block at a time.
  QVector<QPair<qint64, double>> amounts;
  const auto writeAmounts = [&] {
    if (amounts.isEmpty()) return;
    QString cases;
    QStringList marks;
    QVariantList values;
    for (const auto& [rid, amt] : std::as_const(amounts)) {
      cases += QStringLiteral(" WHEN ? THEN CAST(? AS DOUBLE PRECISION)");
      values << rid << amt;
    }
    values << c.User.UserName << stamp.left(10) << stamp;
    for (const auto& written : std::as_const(amounts)) {
      marks << QStringLiteral("?");
      values << written.first;
    }
    c.Exec(ST("UPDATE slm_salary SET mAmt = CASE rid%1 END, hModifier = ?, hMDate = ?, hSysTime = ? WHERE rid IN (%2)")
               .arg(cases, marks.join(QLatin1Char(','))),
           values);
    amounts.clear();
  };
  const QVector<TStored> none(m.Items.size());
  QVector<double> slotValues(m.Slots.Names.size(), 0.0);
  int done = 0;
  for (employees->First(); !employees->Eof(); employees->Next()) {
    const QString code = employees->AsString(0), name = employees->AsString(1), dept = employees->AsString(2);
    const auto mineAt = stored.constFind(code);
    const QVector<TStored>& mine = mineAt == stored.cend() ? none : *mineAt;
    const auto attendanceAt = attendance.constFind(code);
    for (int i = 0; i < m.Slots.Names.size(); ++i) {
      const TSlotSource& from = sources[i];
      if (from.Field >= 0)
        slotValues[i] = employees->AsFloat(from.Field);
      else if (!from.Attendance.isEmpty())
        slotValues[i] = attendanceAt == attendance.cend() ? 0.0 : attendanceAt->value(from.Attendance, 0.0);
      else
        slotValues[i] = from.Item >= 0 ? mine[from.Item].Amt : 0.0;
    }
    for (int at = 0; at < m.Items.size(); ++at) {
      if (!itemChosen[at]) continue;
      const TItem& item = m.Items[at];
      const int slot = itemSlot[at];
      const TStored& was = mine[at];
      const double amt = item.Auto ? VelRoundHalfEven(item.Code.Evaluate(slotValues, name), 2) : Manual.value(item.Name, was.Amt);
      if (item.Auto || Manual.contains(item.Name)) RequireAmountInRange(item.Name, amt, limit);
      slotValues[slot] = amt;
      if (was.Rid == 0) {
        c.Exec(ST("INSERT INTO slm_salary (sEmpCode, sEmployee, sDept, sPeriod, sPeriodYear, sPeriodNo, sItem, sOrderNo, sCalcMode, mAmt, "
                  "hOwner, hCreater, hCDate, hSysTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {code, name, dept, period, PeriodYear, PeriodNo, item.Name, item.OrderNo, item.Mode, amt, c.User.UserName, c.User.UserName,
                stamp.left(10), stamp});
      } else if (was.OrderNo != item.OrderNo || was.Mode != item.Mode) {
        c.Exec(ST("UPDATE slm_salary SET mAmt = ?, sOrderNo = ?, sCalcMode = ?, hModifier = ?, hMDate = ?, hSysTime = ? WHERE rid = ?"),
               {amt, item.OrderNo, item.Mode, c.User.UserName, stamp.left(10), stamp, was.Rid});
      } else if (was.Amt != amt) {
        amounts << qMakePair(was.Rid, amt);
        if (amounts.size() >= 64) writeAmounts();
      }
    }
    ++done;
  }
  writeAmounts();
  return done;
}

namespace {

using VelSlmSalaryImpl::ST;

// A value the client sends by field name or by the table's full name.
QString Sent(const TVelCallContext& c, const QString& name, const QString& table = QStringLiteral("slm_salary")) {
  const QString full = table + QLatin1Char('_') + name;
  return (c.Session.Exists(name) ? c.SessionText(name) : c.SessionText(full)).trimmed();
}

QStringList EnabledItems(TVelCallContext& c) {
  QStringList items;
  TVelRecordsetPtr rs = c.Query(ST("SELECT sItem FROM slm_item WHERE sEnabled <> ? ORDER BY sOrderNo, sItem"), {ST("否")});
  for (rs->First(); !rs->Eof(); rs->Next()) items << rs->AsString(0).trimmed();
  return items;
}

QString Alias(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// The salary list's wide shape: one row per employee and period, the head
// columns, then "slm_salary_mAmt_<item>" for every enabled item in sOrderNo
// order (Null where the employee has no row of it). ref names a column of
// slm_salary in the statement the select is part of.
struct TWideSelect {
  QString Select, GroupBy;
  QVariantList Params;
};

TWideSelect WideSelect(TVelCallContext& c, const std::function<QString(const QString&)>& ref) {
  TWideSelect w;
  QStringList select, group;
  for (const char* head : {"sEmpCode", "sEmployee", "sDept", "sPeriod", "sPeriodYear", "sPeriodNo"}) {
    const QString field = QString::fromLatin1(head);
    select << QStringLiteral("%1 AS %2").arg(ref(field), Alias(QStringLiteral("slm_salary_") + field));
    group << ref(field);
  }
  select << QStringLiteral("MIN(%1) AS %2").arg(ref(QStringLiteral("rid")), Alias(QStringLiteral("slm_salary_rid")));
  for (const QString& item : EnabledItems(c)) {
    select << QStringLiteral("MAX(CASE WHEN %1 = ? THEN %2 END) AS %3")
                  .arg(ref(QStringLiteral("sItem")), ref(QStringLiteral("mAmt")), Alias(QStringLiteral("slm_salary_mAmt_") + item));
    w.Params << item;
  }
  w.Select = select.join(QStringLiteral(", "));
  w.GroupBy = group.join(QStringLiteral(", "));
  return w;
}

// The wide row of one employee and period.
TVelRecordsetPtr WideRow(TVelCallContext& c, const QString& code, const QString& year, const QString& no) {
  const TWideSelect w = WideSelect(c, [](const QString& f) { return QStringLiteral("slm_salary.") + f; });
  return c.Query(QStringLiteral("SELECT %1 FROM slm_salary WHERE slm_salary.sEmpCode = ? AND slm_salary.sPeriodYear = ? AND slm_salary.sPeriodNo = ? "
                                "GROUP BY %2")
                     .arg(w.Select, w.GroupBy),
                 w.Params + QVariantList{code, year, no});
}

struct TRowKey {
  QString Code, Year, No;
};

// The employee and period a call names: sent, else those of the row by rid.
TRowKey RowKey(TVelCallContext& c) {
  TRowKey k{Sent(c, QStringLiteral("sEmpCode")), Sent(c, QStringLiteral("sPeriodYear")), Sent(c, QStringLiteral("sPeriodNo"))};
  const qint64 rid = VelDataTables::RecordId(c.Session, QStringLiteral("slm_salary"));
  if ((k.Code.isEmpty() || k.Year.isEmpty() || k.No.isEmpty()) && rid > 0) {
    TVelRecordsetPtr rs = c.Query(ST("SELECT sEmpCode, sPeriodYear, sPeriodNo FROM slm_salary WHERE rid = ?"), {rid});
    if (!rs->IsEmpty()) {
      rs->First();
      k = {rs->AsString(0).trimmed(), rs->AsString(1).trimmed(), rs->AsString(2).trimmed()};
    }
  }
  if (k.Code.isEmpty()) throw EVelError(ST("没有指定员工。"));
  return k;
}

// An amount in the fixed number format.
double Amount(const QString& item, const QString& text) {
  static const QRegularExpression fixed(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  if (!fixed.match(t).hasMatch()) throw EVelError(ST("工资项“%1”的金额“%2”不正确。").arg(item, t));
  return t.toDouble();
}

void AnswerWide(TVelCallContext& c, const TRowKey& k) {
  c.Answer(WideRow(c, k.Code, k.Year, k.No));
  c.Result.rstno = 1;
}

}  // namespace

void CalcSalary(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const QString code = c.SessionText(QStringLiteral("sEmpCode")).trimmed();
  const QString year = c.SessionText(QStringLiteral("sPeriodYear")).trimmed(), no = c.SessionText(QStringLiteral("sPeriodNo")).trimmed();
  QStringList items;
  for (const QString& line : c.SessionText(QStringLiteral("CalcSalaryItems")).split(QRegularExpression(QStringLiteral("[\r\n]+"))))
    if (!line.trimmed().isEmpty()) items << line.trimmed();
  const int done = Run(c, year, no, code.isEmpty() ? QStringList() : QStringList{code}, items);
  // One employee (a hand-over row): the salary list's wide row of that
  // employee. The whole period: how many employees were computed, no rows
  // (a caller that shows the list reads it with "查询"; sending every
  // employee's row back would cost as much as the run itself).
  if (!code.isEmpty()) return AnswerWide(c, TRowKey{code, year, no});
  c.Answer();
  c.Result.rstno = done;
}

void UpdateSalary(TVelCallContext& c) {
  VelDataTables::RequireRights(c, ST("修改"));
  const TRowKey k = RowKey(c);
  QHash<QString, QString> modes;
  TVelRecordsetPtr rs = c.Query(ST("SELECT sItem, sCalcMode FROM slm_item WHERE sEnabled <> ?"), {ST("否")});
  for (rs->First(); !rs->Eof(); rs->Next()) modes.insert(rs->AsString(0).trimmed(), rs->AsString(1).trimmed());
  // A cell edit names its item and amount; the dialog sends item = amount
  // pairs; neither: the employee's items are computed again.
  QHash<QString, QString> sent;
  const QString cellItem = Sent(c, QStringLiteral("sItem"));
  if (!cellItem.isEmpty()) {
    sent.insert(cellItem, Sent(c, QStringLiteral("mAmt")));
  } else {
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
      if (c.Session.Exists(it.key())) sent.insert(it.key(), c.SessionText(it.key()));
  }
  QHash<QString, double> manual;
  for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
    if (!modes.contains(it.key())) throw EVelError(ST("未发现工资项“%1”的定义。").arg(it.key()));
    if (modes.value(it.key()) != ST("手工调整")) throw EVelError(ST("工资项“%1”为自动计算，不能直接修改。").arg(it.key()));
    manual.insert(it.key(), VelRoundHalfEven(Amount(it.key(), it.value()), 2));
  }
  Run(c, k.Year, k.No, {k.Code}, {}, manual);
  AnswerWide(c, k);
}

void CalcAttendSalary(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const TRowKey k = RowKey(c);
  const QString item = Sent(c, QStringLiteral("sItem"));
  if (item.isEmpty()) throw EVelError(ST("没有指定工资项。"));
  Run(c, k.Year, k.No, {k.Code}, {item});
  AnswerWide(c, k);
}

QVector<TVelModuleOperation> Operations() {
  QVector<TVelModuleOperation> ops;
  // The salary list: one wide row per employee and period, through the data
  // object's rights, level rule and the client's checked conditions.
  TVelModuleOperation list;
  list.Kind = TVelModuleKind::mkQuery;
  list.Name = ST("查询");
  list.Table = QStringLiteral("slm_salary");
  list.Handler = [](TVelCallContext& c, const TVelModuleCall& call) -> TVelRecordsetPtr {
    const TVelDataObjectQuery q(c, *call.Sources.Record);
    const TWideSelect w = WideSelect(c, [&q](const QString& f) {
      return TVelDataObjectQuery::Ref(q.Resolve(QStringLiteral("slm_salary.") + f, ST("工资清单")));
    });
    const auto ref = [&q](const char* f) {
      return TVelDataObjectQuery::Ref(q.Resolve(QStringLiteral("slm_salary.") + QString::fromLatin1(f), ST("工资清单")));
    };
    const TVelBoundSql sql = q.Bound(w.Select, w.Params,
                                     QStringLiteral("GROUP BY %1 ORDER BY %2, %3, %4")
                                         .arg(w.GroupBy, ref("sPeriodYear"), ref("sPeriodNo"), ref("sEmpCode")),
                                     {});
    return c.AnswerQuery(c.Db().Translate(sql.Sql), sql.Params);
  };
  ops << list;
  // Every item of the row's employee and period with its order, mode and
  // stored amount (the adjustment dialog).
  TVelModuleOperation info;
  info.Kind = TVelModuleKind::mkQuery;
  info.Name = ST("工资信息查询");
  info.Table = QStringLiteral("slm_salary");
  info.Handler = [](TVelCallContext& c, const TVelModuleCall&) -> TVelRecordsetPtr {
    const TRowKey k = RowKey(c);
    return c.Query(ST("SELECT i.sOrderNo AS sOrderNo, i.sItem AS sItem, i.sCalcMode AS sCalcMode, s.mAmt AS mAmt FROM slm_item i "
                      "LEFT JOIN slm_salary s ON s.sItem = i.sItem AND s.sEmpCode = ? AND s.sPeriodYear = ? AND s.sPeriodNo = ? "
                      "WHERE i.sEnabled <> ? ORDER BY i.sOrderNo, i.sItem"),
                   {k.Code, k.Year, k.No, ST("否")});
  };
  ops << info;
  // "工资计算" on a salary list row: the row's employee and period again.
  TVelModuleOperation calc;
  calc.Name = ST("工资计算");
  calc.Table = QStringLiteral("slm_salary");
  calc.Handler = [](TVelCallContext& c, const TVelModuleCall&) -> TVelRecordsetPtr {
    const TRowKey k = RowKey(c);
    Run(c, k.Year, k.No, {k.Code}, {});
    return WideRow(c, k.Code, k.Year, k.No);
  };
  ops << calc;
  // The salary calendar's kinds of day in the order they first appear, the
  // kind of one day, and the quota price of an item's process (each answer's
  // first field is what the desktop reads).
  const auto query = [](const char* name, const char* table, TVelModuleHandler handler) {
    TVelModuleOperation op;
    op.Kind = TVelModuleKind::mkQuery;
    op.Name = ST(name);
    op.Table = QString::fromLatin1(table);
    op.Handler = std::move(handler);
    return op;
  };
  ops << query("工作类型查询", "slm_piece", [](TVelCallContext& c, const TVelModuleCall&) {
    return c.Query(ST("SELECT sType FROM slm_calendar GROUP BY sType ORDER BY MIN(rid)"));
  });
  ops << query("工作日历查询", "slm_piece", [](TVelCallContext& c, const TVelModuleCall&) {
    const QDate day = QDate::fromString(Sent(c, QStringLiteral("dTrxDate"), QStringLiteral("slm_piece")).left(10), Qt::ISODate);
    return c.Query(ST("SELECT sType, dTrxDate FROM slm_calendar WHERE dTrxDate = ?"), {day.toString(Qt::ISODate)});
  });
  ops << query("计件定额查询", "slm_piece", [](TVelCallContext& c, const TVelModuleCall&) {
    return c.Query(ST("SELECT nPrice, sItemName, sProcName FROM slm_piece_quota WHERE sItemName = ? AND sProcName = ?"),
                   {Sent(c, QStringLiteral("sItemName"), QStringLiteral("slm_piece")), Sent(c, QStringLiteral("sProcName"), QStringLiteral("slm_piece"))});
  });
  // Closing and reopening a salary period.
  for (const bool close : {true, false}) {
    TVelModuleOperation op;
    op.Name = close ? ST("工资结账") : ST("反结账");
    op.Table = QStringLiteral("slm_period");
    op.Handler = [close](TVelCallContext& c, const TVelModuleCall&) -> TVelRecordsetPtr {
      QString year = c.SessionText(QStringLiteral("sPeriodYear")).trimmed(), no = c.SessionText(QStringLiteral("sPeriodNo")).trimmed();
      const qint64 rid = VelDataTables::RecordId(c.Session, QStringLiteral("slm_period"));
      if ((year.isEmpty() || no.isEmpty()) && rid > 0) {
        TVelRecordsetPtr rs = c.Query(ST("SELECT sPeriodYear, sPeriodNo FROM slm_period WHERE rid = ?"), {rid});
        if (!rs->IsEmpty()) {
          rs->First();
          year = rs->AsString(0).trimmed();
          no = rs->AsString(1).trimmed();
        }
      }
      if (c.Query(ST("SELECT 1 FROM sys_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {year, no})->IsEmpty())
        throw EVelError(ST("工资期间“%1年%2期”不存在。").arg(year, no));
      TVelRecordsetPtr rs = c.Query(ST("SELECT rid, sStatus FROM slm_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {year, no});
      const bool closed = !rs->IsEmpty() && (rs->First(), rs->AsString(1).trimmed() == ST("已结账"));
      if (close && closed) throw EVelError(ST("工资期间“%1年%2期”已经结账。").arg(year, no));
      if (!close && !closed) throw EVelError(ST("工资期间“%1年%2期”尚未结账。").arg(year, no));
      const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
      const QString status = close ? ST("已结账") : ST("未结账");
      const QVariant person = close ? QVariant(c.User.UserName) : QVariant(QString());
      const QVariant day = close ? QVariant(VelToday().toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
      if (rs->IsEmpty())
        c.Exec(ST("INSERT INTO slm_period (sPeriodYear, sPeriodNo, sStatus, sClosePerson, dCloseDate, hOwner, hCreater, hCDate, hSysTime) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {year, no, status, person, day, c.User.UserName, c.User.UserName, stamp.left(10), stamp});
      else
        c.Exec(ST("UPDATE slm_period SET sStatus = ?, sClosePerson = ?, dCloseDate = ?, hModifier = ?, hMDate = ?, hSysTime = ? WHERE rid = ?"),
               {status, person, day, c.User.UserName, stamp.left(10), stamp, rs->AsInteger(0)});
      return c.Query(ST("SELECT sPeriodYear, sPeriodNo, sStatus, sClosePerson FROM slm_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {year, no});
    };
    ops << op;
  }
  return ops;
}

QVector<TVelTableWriter> Writers() {
  using namespace VelSlmSalaryImpl;
  TVelTableWriter items;
  items.Table = QStringLiteral("slm_item");
  items.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    TVelRecordsetPtr rs = c.Query(ST("SELECT sCalcMode FROM slm_item WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    const QString mode = rs->AsString(0).trimmed();
    if (mode != ST("自动计算") && mode != ST("手工调整")) throw EVelError(ST("计算方式只能是“自动计算”或“手工调整”。"));
    Model(c);  // every formula compiles, no loop
  };
  TVelTableWriter salary;
  salary.Table = QStringLiteral("slm_salary");
  salary.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkInsert) {
      RequireOpenPeriod(c, c.SessionText(QStringLiteral("sPeriodYear")), c.SessionText(QStringLiteral("sPeriodNo")));
      return;
    }
    TVelRecordsetPtr rs = c.Query(ST("SELECT sPeriodYear, sPeriodNo FROM slm_salary WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    RequireOpenPeriod(c, rs->AsString(0), rs->AsString(1));
  };
  // A row written through the data object (a load from a workbook, a form):
  // a hand adjustment of an existing 手工调整 item for a stored employee;
  // the employee's items of the period are computed again with it.
  salary.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    TVelRecordsetPtr rs = c.Query(ST("SELECT sPeriodYear, sPeriodNo, sEmpCode, sItem, mAmt FROM slm_salary WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    const QString year = rs->AsString(0).trimmed(), no = rs->AsString(1).trimmed(), code = rs->AsString(2).trimmed(), item = rs->AsString(3).trimmed();
    const double amount = rs->AsFloat(4);
    RequireOpenPeriod(c, year, no);
    TVelRecordsetPtr mode = c.Query(ST("SELECT sCalcMode FROM slm_item WHERE sItem = ? AND sEnabled <> ?"), {item, ST("否")});
    if (mode->IsEmpty()) throw EVelError(ST("未发现工资项“%1”的定义。").arg(item));
    mode->First();
    if (mode->AsString(0).trimmed() != ST("手工调整")) throw EVelError(ST("工资项“%1”为自动计算，不能直接修改。").arg(item));
    TVelRecordsetPtr employee = c.Query(ST("SELECT sEmpName, sDept FROM emp_employee WHERE sEmpCode = ?"), {code});
    if (employee->IsEmpty()) throw EVelError(ST("员工“%1”不存在。").arg(code));
    employee->First();
    // The employee's name and department and the period's name as the run
    // writes them, whatever the sheet said: the list shows one row per
    // employee and period.
    c.Exec(ST("UPDATE slm_salary SET sEmployee = ?, sDept = ?, sPeriod = ? WHERE rid = ?"),
           {employee->AsString(0), employee->AsString(1), PeriodText(c, year, no), write.Rid});
    Run(c, year, no, {code}, {}, {{item, VelRoundHalfEven(amount, 2)}});
  };
  // A day generated again replaces the kind stored for it.
  TVelTableWriter calendar;
  calendar.Table = QStringLiteral("slm_calendar");
  calendar.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind != TVelWriteKind::wkInsert) return;
    const QDate day = QDate::fromString(c.SessionText(QStringLiteral("dTrxDate")).trimmed().left(10), Qt::ISODate);
    if (!day.isValid()) throw EVelError(ST("日期“%1”不正确。").arg(c.SessionText(QStringLiteral("dTrxDate"))));
    c.Exec(ST("DELETE FROM slm_calendar WHERE dTrxDate = ?"), {day.toString(Qt::ISODate)});
  };
  // Piece records: no negative quantity; the amount kept to 2 decimals.
  TVelTableWriter piece;
  piece.Table = QStringLiteral("slm_piece");
  piece.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    TVelRecordsetPtr rs = c.Query(ST("SELECT nQty, mAmt FROM slm_piece WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    if (rs->AsFloat(0) < 0) throw EVelError(ST("计件数量不能为负数。"));
    const double amount = rs->AsFloat(1), rounded = VelRoundHalfEven(amount, 2);
    if (rounded != amount) c.Exec(ST("UPDATE slm_piece SET mAmt = ? WHERE rid = ?"), {rounded, write.Rid});
  };
  return {items, salary, calendar, piece};
}

}  // namespace VelSlmSalary
