#include "dorvane/VelDorvaneCall.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelSqlTranslator.h"

namespace VelDorvaneCallImpl {

// A copy of a caller's parameter string; a value that is no paramstr is
// refused with a clear message.
void CopyParams(TVelParameters& target, const QVariant& paramstr, const char* which) {
  if (VarIsEmptyOrNull(paramstr)) return;
  if (paramstr.typeId() == QMetaType::QString && paramstr.toString().isEmpty()) return;
  // Some methods take a plain recordset in a slot (SaveParam's session);
  // they read it from the raw value.
  if (VarIsRecordset(paramstr) && !TVelParameters::IsParamstr(paramstr)) return;
  if (!TVelParameters::IsParamstr(paramstr))
    throw EVelError(QStringLiteral("%1参数格式错误。").arg(QString::fromUtf8(which)));
  target.AddParamstr(paramstr);
}

// True when two recordsets hold the same fields and the same rows, cell by
// cell (texts compared exactly), neither filtered nor sorted.
bool SameParamRows(const TVelRecordset& a, const TVelRecordset& b) {
  const int n = a.RecordCount();
  const int fields = a.FieldCount();
  if (n != b.RecordCount() || fields != b.FieldCount()) return false;
  if (!a.Filter().isEmpty() || !a.Sort().isEmpty() || !b.Filter().isEmpty() || !b.Sort().isEmpty() ||
      a.State() != TVelDataSetState::dsBrowse || b.State() != TVelDataSetState::dsBrowse)
    return false;
  for (int f = 0; f < fields; ++f) {
    const TVelFieldDef& x = a.FieldDef(f);
    const TVelFieldDef& y = b.FieldDef(f);
    if (x.Name != y.Name || x.DataType != y.DataType || x.Size != y.Size || x.Required != y.Required) return false;
  }
  QString ownA, ownB;
  for (int r = 0; r < n; ++r)
    for (int f = 0; f < fields; ++f) {
      const bool none = a.IsNullAt(r, f);
      if (none != b.IsNullAt(r, f)) return false;
      if (none) continue;
      switch (a.FieldDef(f).DataType) {
        case TVelFieldType::ftString:
        case TVelFieldType::ftWideString:
        case TVelFieldType::ftMemo:
        case TVelFieldType::ftWideMemo:
          if (a.TextViewOr(r, f, ownA) != b.TextViewOr(r, f, ownB)) return false;
          break;
        case TVelFieldType::ftBlob:
          if (a.BytesAt(r, f) != b.BytesAt(r, f)) return false;
          break;
        default:
          if (a.ValueAt(r, f) != b.ValueAt(r, f)) return false;
      }
    }
  return true;
}

bool SameUser(const TVelSessionUser& a, const TVelSessionUser& b) {
  return a.UserName == b.UserName && a.Level == b.Level && a.Dept == b.Dept && a.UserCode == b.UserCode &&
         a.Post == b.Post && a.PersonLevel == b.PersonLevel && a.OrgLevel == b.OrgLevel;
}

// A client sends the same global set call after call. The thread keeps the
// last one as it came (sharing its rows), the call's copy of it and that
// copy bound to the user it was bound to last: a call that brings the same
// set again takes the copy, and, for the same user, the bound copy, instead
// of merging and binding the rows again. What is taken is exactly what the
// merge and the binding would make of the same rows and user.
struct TGlobalMemo {
  quint64 Number = 0;  // grows with every set kept
  TVelRecordsetPtr Sent;
  // The set object the last call brought and its change stamp: a client
  // in the same process that sends that object again, unchanged since,
  // sends the same rows (every change of a recordset moves its stamp).
  TVelRecordsetPtr SentObject;
  quint64 SentObjectStamp = 0;
  TVelParameters Copied;
  bool HasBound = false;
  TVelSessionUser User;
  TVelParameters Bound;
  QString NamedUser;
  QString Token;
};

TGlobalMemo& GlobalMemo() {
  thread_local TGlobalMemo memo;
  return memo;
}

}  // namespace VelDorvaneCallImpl

TVelCallContext::TVelCallContext(const IVelSuiteLocator& locator, const TVelDorvaneOptions& options,
                                 const QVariant& global, const QVariant& record, const QVariant& session)
    : Locator(locator), Options(options), RecordRaw(record), SessionRaw(session) {
  CopyGlobal(global);
  VelDorvaneCallImpl::CopyParams(Session, session, "会话");
}

void TVelCallContext::CopyGlobal(const QVariant& global) {
  using namespace VelDorvaneCallImpl;
  TGlobalMemo& memo = GlobalMemo();
  const TVelRecordsetPtr sent = TVelParameters::IsParamstr(global) ? VarToRecordset(global) : nullptr;
  const bool unchanged = sent && memo.Sent && sent == memo.SentObject && sent->ChangeStamp() == memo.SentObjectStamp &&
                         sent->State() == TVelDataSetState::dsBrowse;
  if (!sent || !memo.Sent || !(unchanged || SameParamRows(*memo.Sent, *sent))) {
    CopyParams(Global, global, "全局");
    memo.Sent.reset();
    memo.SentObject.reset();
    memo.HasBound = false;
    if (!sent) return;
    memo.Sent = sent->Clone();
    memo.Copied.Assign(Global);
    ++memo.Number;
  } else {
    Global.Assign(memo.Copied);
  }
  memo.SentObject = sent;
  memo.SentObjectStamp = sent->ChangeStamp();
  FGlobalKept = memo.Number;
  FGlobalKeptRows = Global.Recordset();
  FGlobalKeptStamp = FGlobalKeptRows->ChangeStamp();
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

TVelRecordsetPtr TVelCallContext::AnswerQuery(const QString& sql, const QVariantList& params) const {
  QString statement = sql.trimmed();
  while (statement.endsWith(QLatin1Char(';'))) statement = statement.chopped(1).trimmed();
  // A LIMIT one past the bound ends the statement; one that has its own
  // LIMIT or OFFSET is wrapped instead. The judgement of the last text is
  // kept: callers send the same statement call after call.
  thread_local QString lastStatement;
  thread_local bool lastOwn = false;
  bool own = false;
  if (!lastStatement.isNull() && statement == lastStatement) {
    own = lastOwn;
  } else {
    int depth = 0;
    for (const TVelSqlToken& t : VelSqlTokenize(statement, false)) {
      if (t.IsSymbol("(")) ++depth;
      if (t.IsSymbol(")")) --depth;
      if (depth == 0 && (t.Is("limit") || t.Is("offset") || t.Is("fetch"))) own = true;
    }
    lastStatement = statement;
    lastOwn = own;
  }
  const qint64 limit = Options.MaxAnswerRows;
  const QString bounded = own ? QStringLiteral("SELECT * FROM (%1\n) vel_answer LIMIT %2").arg(statement).arg(limit + 1)
                              : QStringLiteral("%1\nLIMIT %2").arg(statement).arg(limit + 1);
  TVelRecordsetPtr rs = Db().QueryNative(bounded, params);
  if (rs->RecordCount() > limit) throw EVelError(QStringLiteral("查询结果超过 %1 行，请缩小查询范围。").arg(limit));
  return rs;
}

TVelRecordsetPtr TVelCallContext::AnswerReadOnly(const QString& sql, const QVariantList& params) const {
  if (IsPostgreSQL()) {
    Exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    return AnswerQuery(sql, params);
  }
  // The engine judges each statement before it runs (a write is refused);
  // PRAGMA query_only would do the same but makes the connection prepare
  // every kept statement again, twice per call.
  Db().SetRefuseWrites(true);
  try {
    TVelRecordsetPtr rs = AnswerQuery(sql, params);
    Db().SetRefuseWrites(false);
    return rs;
  } catch (...) {
    Db().SetRefuseWrites(false);
    throw;
  }
}

int TVelCallContext::Exec(const QString& sql, const QVariantList& params) const { return Db().ExecuteNative(sql, params); }

void TVelCallContext::Upsert(const QString& table, const QVariantMap& key, const QVariantMap& values) const {
  const TVelTableDef* t = VelFindSuiteTable(table);
  if (!t) throw EVelError(QStringLiteral("未定义的系统表：%1").arg(table));
  auto column = [&](const QString& name) {
    const TVelColumnDef* c = t->FindColumn(name);
    if (!c) throw EVelError(QStringLiteral("表 %1 没有字段 %2。").arg(t->Name, name));
    return c->Name;
  };
  QStringList sets, where, cols, marks;
  QVariantList setParams, keyParams, insertParams;
  for (auto it = values.begin(); it != values.end(); ++it) {
    sets << column(it.key()) + QStringLiteral(" = ?");
    setParams << it.value();
    cols << column(it.key());
    insertParams << it.value();
  }
  for (auto it = key.begin(); it != key.end(); ++it) {
    where << QStringLiteral("lower(%1) = lower(?)").arg(column(it.key()));
    keyParams << it.value();
    cols << column(it.key());
    insertParams << it.value();
  }
  for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
  if (!sets.isEmpty() &&
      Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t->Name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
           setParams + keyParams) > 0)
    return;
  if (sets.isEmpty() &&
      !Query(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(t->Name, where.join(QStringLiteral(" AND "))), keyParams)->IsEmpty())
    return;
  Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t->Name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
       insertParams);
}

void TVelCallContext::Answer(const QVariant& rstrs, const QString& message) {
  Result.result = 1;
  Result.rstno = 1;
  Result.rststr = message;
  Result.rstrs = rstrs;
}

void TVelCallContext::NeedWriteLock() const {
  if (ReadOnly) throw EVelWriteLockNeeded(QStringLiteral("只读事务中不能修改数据。"), QString());
}

void TVelCallContext::RequireLevel(int level, const QString& what) const {
  if (User.Level < level) throw EVelError(QStringLiteral("您没有%1的权限，请与管理员联系授权。").arg(what));
}

void TVelCallContext::BindToUser() {
  using namespace VelDorvaneCallImpl;
  TGlobalMemo& memo = GlobalMemo();
  const bool kept = FGlobalKept != 0 && FGlobalKept == memo.Number && Global.Recordset() == FGlobalKeptRows &&
                    FGlobalKeptRows->ChangeStamp() == FGlobalKeptStamp;
  if (kept && memo.HasBound && SameUser(memo.User, User)) {
    Global.Assign(memo.Bound);
    NamedUser = memo.NamedUser;
    FToken = memo.Token;
    return;
  }
  BindValues();
  if (!kept) return;
  memo.Bound.Assign(Global);
  memo.User = User;
  memo.NamedUser = NamedUser;
  memo.Token = FToken;
  memo.HasBound = true;
}

void TVelCallContext::BindValues() {
  const QString prefix = QStringLiteral("用户信息.");
  // The user's own values, by the name after the prefix.
  const std::pair<const char16_t*, QString> own[] = {
      {u"用户姓名", User.UserName}, {u"用户级别", QString::number(User.Level)}, {u"部门", User.Dept},
      {u"登录名称", User.UserCode}, {u"岗位", User.Post},                        {u"用户层级", User.PersonLevel},
      {u"机构层级", User.OrgLevel}};
  constexpr int ownCount = int(std::size(own));
  // The caller's user values go, and the user's own take their place; a row
  // that already holds the user's own value as its text (a client sends
  // back what its log-on answered) stays where it is. Every other value
  // stays too. The names are read straight from the rows and the whole
  // change is one SetValues: every call pays for this.
  bool kept[ownCount] = {};
  QList<QPair<QString, QVariant>> entries;
  const TVelRecordset& rows = *Global.Recordset();
  for (int i = 0, n = rows.RecordCount(); i < n; ++i) {
    QString owned;
    const QStringView name = rows.TextViewOr(i, TVelParameters::pcName, owned);
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString full = name.toString();
    const QStringView key = QStringView(full).mid(prefix.size());
    if (key == u"用户姓名") NamedUser = Global.GetValue(full).toString().trimmed();
    if (key == u"会话令牌") FToken = Global.GetValue(full).toString();
    int at = 0;
    while (at < ownCount && key != QStringView(own[at].first)) ++at;
    if (at < ownCount && !kept[at] && name == full.toLower()) {
      // Kept only as SetValue stores the text: in the text column alone.
      bool plain = own[at].second.size() < TVelParameters::MemoThreshold;
      for (int col = TVelParameters::pcInteger; plain && col < TVelParameters::ParamColumnCount; ++col)
        plain = rows.IsNullAt(i, col);
      QStringView text;
      if (plain && rows.TextViewAt(i, TVelParameters::pcString, text) && text == own[at].second) {
        kept[at] = true;
        continue;
      }
    }
    entries.append({full, QVariant()});
  }
  // A name met twice is dropped and set again, whatever its first row held.
  for (const auto& e : entries)
    for (int at = 0; at < ownCount; ++at)
      if (kept[at] && QStringView(e.first).mid(prefix.size()) == QStringView(own[at].first)) kept[at] = false;
  for (int at = 0; at < ownCount; ++at)
    if (!kept[at]) entries.append({prefix + QString::fromUtf16(own[at].first), own[at].second});
  if (!entries.isEmpty()) Global.SetValues(entries);
}

QString TVelCallContext::Scrubbed(QString text) const {
  // A text shorter than the token cannot hold it (most texts logged are
  // names of a few characters).
  if (FToken.size() >= 8 && text.size() >= FToken.size()) text.replace(FToken, QStringLiteral("******"));
  return text;
}

void TVelCallContext::RequireStoredSize(const QVariant& value) const {
  if (VarIsEmptyOrNull(value)) return;
  const qint64 size = value.typeId() == QMetaType::QByteArray ? value.toByteArray().size()
                      : value.typeId() == QMetaType::QString  ? qint64(value.toString().toUtf8().size())
                                                              : 0;
  if (size > qint64(Options.MaxStoredMB) * 1024 * 1024)
    throw EVelError(QStringLiteral("文件超过允许的大小 %1 MB。").arg(Options.MaxStoredMB));
}

bool TVelCallContext::IsSelf(const QString& userName) const {
  return userName.trimmed().isEmpty() || userName.trimmed().compare(User.UserName, Qt::CaseInsensitive) == 0;
}

QString TVelCallContext::TargetUser(const QString& named, const QString& what) const {
  if (IsSelf(named)) return User.UserName;
  RequireLevel(ulAdmin, what);
  return named.trimmed();
}

namespace VelDorvaneCallImpl {

QString StampText(const QDateTime& now) {
  // Written by hand: the locale's date formatter costs more than the rest
  // of an operation log line.
  const QDate d = now.date();
  const QTime t = now.time();
  if (!d.isValid() || d.year() < 1000 || d.year() > 9999) return now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  char16_t text[19];
  auto put = [&text](int at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = char16_t(u'0' + value % 10);
  };
  put(0, d.year(), 4);
  text[4] = u'-';
  put(5, d.month(), 2);
  text[7] = u'-';
  put(8, d.day(), 2);
  text[10] = u' ';
  put(11, t.hour(), 2);
  text[13] = u':';
  put(14, t.minute(), 2);
  text[16] = u':';
  put(17, t.second(), 2);
  return QString(reinterpret_cast<const QChar*>(text), 19);
}

}  // namespace VelDorvaneCallImpl

QString VelStampNow() {
  // The text changes once a second and every logged call stamps one: the
  // thread keeps its last text with the second it names, and a call in the
  // same second takes it without converting the clock to local time.
  thread_local qint64 lastSecs = 0;
  thread_local QString lastText;
  if (!lastText.isNull() && VelNowSecs() == lastSecs) return lastText;
  const QDateTime now = VelNow();
  lastText = VelDorvaneCallImpl::StampText(now);
  lastSecs = now.toSecsSinceEpoch();
  return lastText;
}

QVector<TVelMethodDef> VelUnprovidedMethods(const QStringList& names) {
  QVector<TVelMethodDef> methods;
  for (const QString& name : names) {
    TVelMethodDef unprovided;
    unprovided.Name = name;
    methods << unprovided;
  }
  return methods;
}
