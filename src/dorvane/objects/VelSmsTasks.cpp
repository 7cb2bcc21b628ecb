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

// The kept values of the rows an update is about to change, by rid, until
// the update's After puts them back (one call runs on one thread).
thread_local QHash<qint64, QVariantList> tKept;

void Before(TVelCallContext& c, const TVelTableWrite& write) {
  if (write.Kind != TVelWriteKind::wkUpdate) return;
  TVelRecordsetPtr row = c.Query(ST("SELECT %1 FROM sys_sms_task WHERE rid = ?").arg(QString::fromLatin1(kKeptColumns)), {write.Rid});
  if (row->IsEmpty()) return;
  row->First();
  QVariantList values;
  for (int i = 0; i < row->FieldCount(); ++i) values << row->Value(i);
  tKept.insert(write.Rid, values);
}

void After(TVelCallContext& c, const TVelTableWrite& write) {
  if (write.Kind == TVelWriteKind::wkDelete) return;
  TVelRecordsetPtr row = c.Query(ST("SELECT sMobile FROM sys_sms_task WHERE rid = ?"), {write.Rid});
  if (row->IsEmpty()) return;
  row->First();
  const QString mobile = row->AsString(0).trimmed();
  if (!VelSmsTasks::IsMobileNumber(mobile)) throw EVelError(ST("手机号码“%1”格式不正确。").arg(mobile));
  if (write.Kind == TVelWriteKind::wkInsert) {
    c.Exec(ST("UPDATE sys_sms_task SET sKind = ?, sPerson = ?, dCreateDate = ?, sStatus = ?, sSendTime = '', sResult = '', "
              "iTries = 0, sMobile = ? WHERE rid = ?"),
           {ST("发件箱"), c.User.UserName, VelToday().toString(ST("yyyy-MM-dd")), ST("等待发送"), mobile, write.Rid});
    return;
  }
  const QVariantList kept = tKept.take(write.Rid);
  if (kept.size() != 7) return;
  c.Exec(ST("UPDATE sys_sms_task SET sKind = ?, sPerson = ?, dCreateDate = ?, sStatus = ?, sSendTime = ?, sResult = ?, iTries = ? "
            "WHERE rid = ?"),
         kept + QVariantList{write.Rid});
}

}  // namespace

namespace VelSmsTasks {

bool IsMobileNumber(const QString& number) {
  static const QRegularExpression allowed(ST("^[+0-9 \\-]+$"));
  if (!allowed.match(number).hasMatch()) return false;
  const auto digits = std::count_if(number.begin(), number.end(), [](QChar ch) { return ch.isDigit(); });
  return digits >= 5 && digits <= 20;
}

TVelTableWriter Writer() {
  TVelTableWriter w;
  w.Table = ST("sys_sms_task");
  w.Before = Before;
  w.After = After;
  return w;
}

}  // namespace VelSmsTasks
