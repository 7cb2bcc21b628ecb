/*
 * Checks and completes an atm_checkin row once it has been written. PunchWriter hands inserts and
 * changes, by rid, to CheckPunch, which reads the row back and then raises EVelError, removes a
 * repeated insert, or stores the completed time with the checking person and date. Deletes pass
 * unchecked.
 */
#include "dorvane/modules/hr/VelAtmPunch.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QTime>

namespace VelAtmPunchImpl {

QString PunchText(const char* utf8) { return QString::fromUtf8(utf8); }

// The time as stored: "hh:mm:ss", "hh:mm" completed; empty when it does
// not read or does not exist.
QString StoredTime(const QString& text) {
  const QString t = text.trimmed();
  const QString full = t.size() == 5 ? t + QStringLiteral(":00") : t;
  const QTime time = QTime::fromString(full, QStringLiteral("hh:mm:ss"));
  // The size test insists on two digits for each part, so "8:05:00" is refused even if the parser
  // reads it.
  return time.isValid() && full.size() == 8 ? full : QString();
}

void CheckPunch(TVelCallContext& c, qint64 rid, bool inserting) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sEmpCode, dTrxDate, tTrxTime FROM atm_checkin WHERE rid = ?"), {rid});
  if (rs->IsEmpty()) return;
  rs->First();
  const QString code = rs->AsString(0).trimmed(), dateText = rs->AsString(1).trimmed(), timeText = rs->AsString(2).trimmed();
  const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
  const QString time = StoredTime(timeText);
  if (!date.isValid() || dateText.size() != 10 || time.isEmpty())
    throw EVelError(PunchText("打卡时间“%1 %2”不正确。").arg(dateText, timeText));
  TVelRecordsetPtr emp = c.Query(QStringLiteral("SELECT sEmpName FROM emp_employee WHERE sEmpCode = ?"), {code});
  if (emp->IsEmpty()) throw EVelError(PunchText("员工“%1”不存在。").arg(code));
  // A punch already stored stays the only one.
  if (!c.Query(QStringLiteral("SELECT rid FROM atm_checkin WHERE sEmpCode = ? AND dTrxDate = ? AND tTrxTime = ? AND rid <> ?"),
               {code, dateText, time, rid})
           ->IsEmpty()) {
    // A changed punch may not become another one.
    if (!inserting) throw EVelError(PunchText("员工“%1”在%2 %3已有打卡记录。").arg(code, dateText, time));
    // The new row goes and the earlier one stays. The search used the completed time, so a sent
    // "08:05" meets a stored "08:05:00".
    c.Exec(QStringLiteral("DELETE FROM atm_checkin WHERE rid = ?"), {rid});
    return;
  }
  // Storing the completed form is what lets later searches for a repeat compare times as plain
  // text.
  c.Exec(QStringLiteral("UPDATE atm_checkin SET tTrxTime = ?, sCheckPerson = ?, dCheckDate = ? WHERE rid = ?"),
         {time, c.User.UserName, VelToday().toString(Qt::ISODate), rid});
}

}  // namespace VelAtmPunchImpl

TVelTableWriter VelAtmPunch::PunchWriter() {
  TVelTableWriter w;
  w.Table = QStringLiteral("atm_checkin");
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind != TVelWriteKind::wkDelete) VelAtmPunchImpl::CheckPunch(c, write.Rid, write.Kind == TVelWriteKind::wkInsert);
  };
  return w;
}
