/*
 * Guards an outbox table by letting a write happen and then correcting the row. Before an update,
 * the protected columns are read and parked in a per-thread map. After the write, the stored
 * address is read back and checked. An insert then has those columns set by the server, and an
 * update gets the parked values back. The two hooks share only that map, so both must run on the
 * same thread, in that order.
 */
#include "dorvane/objects/VelSmsTasks.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QRegularExpression>

namespace {

QString ST(const char* utf8) { return QString::fromUtf8(utf8); }

// The columns a call may not set: the sender's and the task's origin.
const char* const kKeptColumns = "sKind, sPerson, dCreateDate, sStatus, sSendTime, sResult, iTries";

// The kept values of the rows an update is about to change, by table and
// rid, until the update's After puts them back (one call runs on one
// thread).
thread_local QHash<QString, QVariantList> tKept;

// Lower case makes two spellings of a table name share one entry: row 12 of "Sys_SMS_Task" gives
// "sys_sms_task#12".
QString KeptKey(const TVelTableWrite& write) { return write.Table.toLower() + QLatin1Char('#') + QString::number(write.Rid); }

void Before(TVelCallContext& c, const QString& table, const TVelTableWrite& write) {
  if (write.Kind != TVelWriteKind::wkUpdate) return;
  TVelRecordsetPtr row = c.Query(ST("SELECT %1 FROM %2 WHERE rid = ?").arg(QString::fromLatin1(kKeptColumns), table), {write.Rid});
  if (row->IsEmpty()) return;
  row->First();
  QVariantList values;
  for (int i = 0; i < row->FieldCount(); ++i) values << row->Value(i);
  // Replaces an older entry under the same key, so After gets the values read just before its own
  // update.
  tKept.insert(KeptKey(write), values);
}

void After(TVelCallContext& c, const VelSmsTasks::TOutbox& box, const TVelTableWrite& write) {
  if (write.Kind == TVelWriteKind::wkDelete) return;
  TVelRecordsetPtr row = c.Query(ST("SELECT %1 FROM %2 WHERE rid = ?").arg(box.AddressColumn, box.Table), {write.Rid});
  if (row->IsEmpty()) return;
  row->First();
  const QString address = row->AsString(0).trimmed();
  // Checks the stored value, so an update that leaves the address out is checked too.
  if (const QString refusal = box.Check(address); !refusal.isEmpty()) throw EVelError(refusal);
  if (write.Kind == TVelWriteKind::wkInsert) {
    // Also writes the address back without its outer blanks.
    c.Exec(ST("UPDATE %1 SET sKind = ?, sPerson = ?, dCreateDate = ?, sStatus = ?, sSendTime = '', sResult = '', "
              "iTries = 0, %2 = ? WHERE rid = ?")
               .arg(box.Table, box.AddressColumn),
           {ST("发件箱"), c.User.UserName, VelToday().toString(ST("yyyy-MM-dd")), ST("等待发送"), address, write.Rid});
    return;
  }
  const QVariantList kept = tKept.take(KeptKey(write));
  // Seven is the number of columns in kKeptColumns; take gives an empty list when Before found no
  // row.
  if (kept.size() != 7) return;
  // The SET order must follow kKeptColumns, as the values are bound by position, with the rid
  // last.
  c.Exec(ST("UPDATE %1 SET sKind = ?, sPerson = ?, dCreateDate = ?, sStatus = ?, sSendTime = ?, sResult = ?, iTries = ? "
            "WHERE rid = ?")
             .arg(box.Table),
         kept + QVariantList{write.Rid});
}

}  // namespace

namespace VelSmsTasks {

// "+86 138-0013-8000" passes with 13 digits, while "12-34" fails with 4.
bool IsMobileNumber(const QString& number) {
  static const QRegularExpression allowed(ST("^[+0-9 \\-]+$"));
  if (!allowed.match(number).hasMatch()) return false;
  const auto digits = std::count_if(number.begin(), number.end(), [](QChar ch) { return ch.isDigit(); });
  return digits >= 5 && digits <= 20;
}

TVelTableWriter OutboxWriter(const TOutbox& box) {
  TVelTableWriter w;
  w.Table = box.Table;
  // Both hooks capture copies, so they do not depend on the lifetime of box.
  w.Before = [table = box.Table](TVelCallContext& c, const TVelTableWrite& write) { Before(c, table, write); };
  w.After = [box](TVelCallContext& c, const TVelTableWrite& write) { After(c, box, write); };
  return w;
}

TVelTableWriter Writer() {
  return OutboxWriter({ST("sys_sms_task"), ST("sMobile"), [](const QString& mobile) {
                         return IsMobileNumber(mobile) ? QString() : ST("手机号码“%1”格式不正确。").arg(mobile);
                       }});
}

}  // namespace VelSmsTasks
