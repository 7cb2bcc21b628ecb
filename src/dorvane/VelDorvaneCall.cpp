#include "dorvane/VelDorvaneCall.h"

#include "core/VelClock.h"
#include "core/VelError.h"
#include "core/VelVariant.h"

namespace VelDorvaneCallImpl {

// A copy of a caller's parameter string; a value that is no paramstr is
// refused with a clear message.
void CopyParams(TVelParameters& target, const QVariant& paramstr, const char* which) {
  if (VarIsEmptyOrNull(paramstr)) return;
  if (paramstr.typeId() == QMetaType::QString && paramstr.toString().isEmpty()) return;
  if (!TVelParameters::IsParamstr(paramstr))
    throw EVelError(QStringLiteral("%1参数格式错误。").arg(QString::fromUtf8(which)));
  target.AddParamstr(paramstr);
}

}  // namespace VelDorvaneCallImpl

TVelCallContext::TVelCallContext(const IVelSuiteLocator& locator, const TVelDorvaneOptions& options,
                                 const QVariant& global, const QVariant& record, const QVariant& session)
    : Locator(locator), Options(options), RecordRaw(record) {
  VelDorvaneCallImpl::CopyParams(Global, global, "全局");
  VelDorvaneCallImpl::CopyParams(Session, session, "会话");
}

void TVelCallContext::Attach(const TVelSuiteInfo& suite, TVelConnection& db) {
  FSuite = suite;
  FDb = &db;
}

TVelConnection& TVelCallContext::Db() const {
  if (!FDb) throw EVelError(QStringLiteral("该方法没有连接帐套数据库。"));
  return *FDb;
}

TVelRecordsetPtr TVelCallContext::Query(const QString& sql, const QVariantList& params) const {
  return Db().QueryNative(sql, params);
}

int TVelCallContext::Exec(const QString& sql, const QVariantList& params) const { return Db().ExecuteNative(sql, params); }

void TVelCallContext::Answer(const QVariant& rstrs, const QString& message) {
  Result.result = 1;
  Result.rstno = 1;
  Result.rststr = message;
  Result.rstrs = rstrs;
}

void TVelCallContext::RequireLevel(int level, const QString& what) const {
  if (User.Level < level) throw EVelError(QStringLiteral("您没有%1的权限，请与管理员联系授权。").arg(what));
}

bool TVelCallContext::IsSelf(const QString& userName) const {
  return userName.trimmed().isEmpty() || userName.trimmed().compare(User.UserName, Qt::CaseInsensitive) == 0;
}

QString TVelCallContext::TargetUser(const QString& named, const QString& what) const {
  if (IsSelf(named)) return User.UserName;
  RequireLevel(ulAdmin, what);
  return named.trimmed();
}

QString VelStampNow() { return VelNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }
