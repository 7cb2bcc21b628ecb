#include "dorvane/VelDorvane.h"
#include "dorvane/objects/VelBackupStaging.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_base.h"
#include "dorvane/modules/hr/VelHrOperations.h"
#include "dorvane/modules/production/VelProductionOperations.h"
#include "dorvane/modules/pdm/VelProductNodes.h"
#include "dorvane/modules/trade/VelTradeOperations.h"
#include "dorvane/objects/VelCaptureQuery.h"
#include "dorvane/objects/VelSysSync.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/objects/VelSmsTasks.h"
#include "dorvane/objects/VelFunctionDesign.h"
#include "dorvane/objects/VelTableCreation.h"
#include "dorvane/objects/VelDataDefine.h"
#include "dorvane/objects/VelSysArticle.h"
#include "dorvane/objects/VelSysNotify.h"
#include "dorvane/objects/VelSysWorkflow.h"
#include "dorvane/objects/VelSysData.h"
#include "dorvane/objects/VelSysFile.h"
#include "dorvane/objects/VelSysDesign.h"
#include "dorvane/objects/VelSysMaintain.h"
#include "dorvane/objects/VelSysSystem.h"
#include "dorvane/objects/VelSysVoucher.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelLogon.h"
#include "platform/ado/VelRecordset.h"

#include <QtDebug>
#include <mutex>

namespace VelDorvaneImpl {

QString ObjectKey(QString name) {
  name = name.trimmed().toLower();
  if (name.startsWith(QLatin1String("tcio_"))) name = name.mid(5);
  return name;
}

// One business operation = one transaction, with the write lock taken at
// the start on SQLite (two operations that read first and write later wait
// their turn instead of failing against each other) unless it only reads,
// and, where asked, one snapshot of every table on PostgreSQL.
class TCallTransaction {
public:
  TCallTransaction(TVelConnection& db, bool snapshot, bool readOnly = false) : FDb(db) {
    TVelBeginOptions options;
    options.Immediate = !readOnly;
    options.ReadOnly = readOnly;
    options.Snapshot = snapshot;
    db.BeginTrans(options);
  }
  ~TCallTransaction() {
    if (!FOpen) return;
    try {
      FDb.RollbackTrans();
    } catch (...) {
    }
  }
  void Commit() {
    FOpen = false;
    FDb.CommitTrans();
  }

private:
  TVelConnection& FDb;
  bool FOpen = true;
};

// Roughly the bytes an answer takes on the wire: texts and blobs by their
// size, everything else a few bytes a value.
qint64 AnswerBytes(const QVariant& rstrs) {
  if (rstrs.typeId() == QMetaType::QByteArray) return rstrs.toByteArray().size();
  const TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return 0;
  QVector<int> sized;
  for (int i = 0; i < rs->FieldCount(); ++i) {
    const TVelFieldType t = rs->FieldDef(i).DataType;
    if (t == TVelFieldType::ftString || t == TVelFieldType::ftWideString || t == TVelFieldType::ftMemo ||
        t == TVelFieldType::ftWideMemo || t == TVelFieldType::ftBlob || t == TVelFieldType::ftUnknown)
      sized << i;
  }
  qint64 bytes = qint64(rs->RecordCount()) * rs->FieldCount() * 8;
  if (sized.isEmpty()) return bytes;
  const int at = rs->RecNo();
  // Texts kept as such are measured where they lie (UTF-8 ones counted,
  // not decoded); any other cell through its value.
  for (int row = 0, rows = rs->RecordCount(); row < rows; ++row) {
    for (int i : sized) {
      QStringView text;
      qsizetype length = 0;
      if (rs->TextViewAt(row, i, text)) {
        bytes += qint64(text.size()) * 2;
      } else if (rs->Utf8TextLengthAt(row, i, length)) {
        bytes += qint64(length) * 2;
      } else {
        const QVariant v = rs->ValueAt(row, i);
        bytes += v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : qint64(v.toString().size()) * 2;
      }
    }
  }
  if (at > 0) rs->SetRecNo(at);
  else rs->First();
  return bytes;
}

}  // namespace VelDorvaneImpl

TVelDorvane::TVelDorvane(TVelSuiteLocatorPtr locator, TVelDorvaneOptions options)
    : FLocator(std::move(locator)), FOptions(options) {
  // Writes to the design tables on a connection make the design the server
  // keeps under the design stamp unusable for the rest of that call.
  TVelConnection::SetWatchedTables(VelDesignTables());
  // Backups staged by an earlier run of the program go.
  if (!FLocator->ServerFolder().isEmpty()) FStaging = std::make_unique<VelBackupStaging::TVelStagingFolder>(FLocator->ServerFolder());
  // The business modules register their operations and table writers once
  // per program.
  static std::once_flag modules;
  std::call_once(modules, [] {
    RegisterProductionOperations();
    RegisterProductDataOperations();
    RegisterTradeOperations();
    RegisterHrOperations();
    VelModuleOperations::RegisterWriter(VelSmsTasks::Writer());
  });
  RegisterObject(QStringLiteral("sys_system"), TVelSysSystem::Methods());
  RegisterObject(QStringLiteral("sys_user"), TVelSysUser::Methods());
  RegisterObject(QStringLiteral("sys_format"), TVelSysFormat::Methods());
  RegisterObject(QStringLiteral("sys_voucher"), TVelSysVoucher::Methods());
  RegisterObject(QStringLiteral("sys_data"), TVelSysData::Methods());
  RegisterObject(QStringLiteral("sys_query"), TVelSysQuery::Methods());
  RegisterObject(QStringLiteral("sys_check"), TVelSysCheck::Methods());
  RegisterObject(QStringLiteral("sys_function"), TVelSysFunction::Methods());
  RegisterObject(QStringLiteral("sys_sequenceno"), TVelSysSequenceNo::Methods());
  RegisterObject(QStringLiteral("sys_datadic"), TVelSysDataDic::Methods());
  RegisterObject(QStringLiteral("sys_datadic_desc"), TVelSysDataDicDesc::Methods());
  RegisterObject(QStringLiteral("sys_article"), TVelSysArticle::Methods());
  RegisterObject(QStringLiteral("sys_notify"), TVelSysNotify::Methods());
  RegisterObject(QStringLiteral("sys_workflow"), TVelSysWorkflow::Methods());
  RegisterObject(QStringLiteral("sys_file"), TVelSysFile::Methods());
  RegisterObject(QStringLiteral("sys_design"), TVelSysDesign::Methods());
  RegisterObject(QStringLiteral("sys_maintain"), TVelSysMaintain::Methods());
  // The objects of the server-only proxies: every method is known, none is
  // provided yet. Tcio_sys_sql never runs SQL text a client sends, and
  // Tcio_sys_update never hands out programs.
  for (const TVelProxyTable& proxy : ServerOnlyProxyTables())
    RegisterObject(proxy.ClassName, VelUnprovidedMethods(proxy.MethodNames));
  // The business objects of the modules (production, trade, HR).
  for (const VelModuleOperations::TVelModuleObject& object : VelModuleOperations::Objects())
    RegisterObject(object.Name, object.Methods);
  // The design object's reading of a function's whole design.
  RegisterObject(QStringLiteral("sys_design"), VelFunctionDesign::Methods());
  // Its creation of business tables from a designer's statements.
  RegisterObject(QStringLiteral("sys_design"), VelTableCreation::Methods());
  // Records exchanged with another system.
  RegisterObject(QStringLiteral("sys_sync"), TVelSysSync::Methods());
  // The design object's reading of a data object's definition.
  RegisterObject(QStringLiteral("sys_design"), VelDataDefine::Methods());
}

TVelDorvane::~TVelDorvane() = default;

void TVelDorvane::RegisterObject(const QString& name, const QVector<TVelMethodDef>& methods) {
  QHash<QString, TVelMethodDef>& table = FObjects[VelDorvaneImpl::ObjectKey(name)];
  for (const TVelMethodDef& m : methods) table.insert(m.Name.toLower(), m);
}

const QHash<QString, TVelMethodDef>* TVelDorvane::FindObject(const QString& objectName) const {
  auto it = FObjects.constFind(VelDorvaneImpl::ObjectKey(objectName));
  return it == FObjects.constEnd() ? nullptr : &it.value();
}

void TVelDorvane::CheckSuiteSchema(TVelConnection& db) {
  {
    QMutexLocker lock(&FCheckedMutex);
    if (FCheckedSuites.contains(db.ConnectionString())) return;
  }
  if (!db.TableExists(QStringLiteral("sys_param")))
    throw EVelError(QStringLiteral("帐套数据库不是有效的帐套，或者尚未初始化。"));
  const int version = VelSuiteBuilder::StoredSchemaVersion(db);
  if (version > VelSuiteSchemaVersion)
    throw EVelError(QStringLiteral("帐套的版本 %1 高于本程序支持的版本 %2，请升级程序。").arg(version).arg(VelSuiteSchemaVersion));
  if (version < VelSuiteSchemaVersion) {
    VelDorvaneImpl::TCallTransaction tx(db, false);
    // Another caller may have upgraded it meanwhile.
    if (VelSuiteBuilder::StoredSchemaVersion(db) < VelSuiteSchemaVersion) VelSuiteBuilder::UpgradeSchema(db);
    tx.Commit();
  }
  QMutexLocker lock(&FCheckedMutex);
  FCheckedSuites.insert(db.ConnectionString());
}

void TVelDorvane::FollowChangeStamp(TVelConnection& db) {
  const VelSuiteBuilder::TVelChangeStamps stamps = VelSuiteBuilder::ChangeStamps(db);
  db.SetDesignStamp(stamps.Design);
  if (stamps.Schema == db.FactsStamp()) return;
  db.ForgetTableFacts();
  {
    QMutexLocker lock(&FCheckedMutex);
    FCheckedSuites.remove(db.ConnectionString());
  }
  CheckSuiteSchema(db);
  const VelSuiteBuilder::TVelChangeStamps now = VelSuiteBuilder::ChangeStamps(db);
  db.SetFactsStamp(now.Schema);
  db.SetDesignStamp(now.Design);
}

TVelCallResult TVelDorvane::Invoke(const QString& objectName, const QString& methodName, const QVariant& globalParamstr,
                                   const QVariant& recordParamstr, const QVariant& sessionParamstr) {
  TVelCallResult result;
  const QHash<QString, TVelMethodDef>* object = FindObject(objectName);
  if (!object) {
    result.rststr = QStringLiteral("不可识别的业务对象：%1").arg(objectName);
    return result;
  }
  auto mit = object->constFind(methodName.trimmed().toLower());
  if (mit == object->constEnd()) {
    result.rststr = QStringLiteral("不可识别的函数名：%1").arg(methodName);
    return result;
  }
  const TVelMethodDef& method = mit.value();
  if (!method.Handler) {
    result.rststr = QStringLiteral("业务服务器没有提供方法 %1.%2。").arg(VelDorvaneImpl::ObjectKey(objectName), method.Name);
    return result;
  }
  // A reading call first runs without the write lock; should it write
  // after all, it runs again with the lock. A call whose prepared
  // statements met tables changed by another connection runs again.
  bool readOnly = method.ReadOnly;
  for (int stale = 0;; ++stale) {
    try {
      return Run(method, readOnly, stale < 2, globalParamstr, recordParamstr, sessionParamstr);
    } catch (const EVelWriteLockNeeded&) {
      if (!readOnly) throw;
      readOnly = false;
    } catch (const EVelStalePlan&) {
    }
  }
}

namespace {

// The notices the running call of this thread has queued.
thread_local QVector<TVelUserNotice> tQueuedNotices;

// Clears the queue when a call begins and when it ends, whatever way.
struct TNoticeQueueScope {
  TNoticeQueueScope() { tQueuedNotices.clear(); }
  ~TNoticeQueueScope() { tQueuedNotices.clear(); }
  void Publish() {
    const QVector<TVelUserNotice> notices = std::move(tQueuedNotices);
    tQueuedNotices.clear();
    for (const TVelUserNotice& n : notices) VelUserNotices::Publish(n);
  }
};

}  // namespace

void VelQueueUserNotice(const QString& User, const QString& Kind, const QString& Text) {
  tQueuedNotices.push_back({User, Kind, Text});
}

TVelCallResult TVelDorvane::Run(const TVelMethodDef& method, bool readOnly, bool mayRunAgain, const QVariant& globalParamstr,
                                const QVariant& recordParamstr, const QVariant& sessionParamstr) {
  TVelCallResult result;
  // Messages never carry the session token, whatever raised them.
  std::optional<TVelCallContext> call;
  auto scrub = [&call](const QString& m) { return call ? call->Scrubbed(m) : m; };
  TNoticeQueueScope notices;
  try {
    TVelCallContext& c = call.emplace(*FLocator, FOptions, globalParamstr, recordParamstr, sessionParamstr);
    if (method.Poll && method.Poll(c)) return c.Result;
    c.ReadOnly = readOnly;
    if (method.NoSuite) {
      method.Handler(c);
      return c.Result;
    }
    const TVelSuiteInfo suite = FLocator->Resolve(c.Global);
    TVelConnection& db = VelThreadConnection(ExpandedConnection(suite, c.Global), suite.OpenOptions);
    c.Attach(suite, db);
    CheckSuiteSchema(db);
    if (method.Prepare) {
      FollowChangeStamp(db);
      method.Prepare(c);
    }

    // The change stamps are read inside the call's transaction: one read
    // transaction fewer, and the design kept under the stamp is the one the
    // call sees. Should tables have changed elsewhere, the call begins again
    // after forgetting what the connection knew of them.
    // A call that checks its session reads it with the stamps.
    const bool readsSession = !method.Public && !FActingUser;
    std::optional<VelDorvaneImpl::TCallTransaction> began;
    VelLogon::TVelSessionRead read;
    for (int attempt = 0;; ++attempt) {
      began.emplace(db, method.Snapshot, readOnly);
      read = readsSession ? VelLogon::ReadSession(c) : VelLogon::TVelSessionRead{VelSuiteBuilder::ChangeStamps(db), {}, false, {}};
      const VelSuiteBuilder::TVelChangeStamps& stamps = read.Stamps;
      if (stamps.Schema == db.FactsStamp() || attempt == 2) {
        db.SetDesignStamp(stamps.Design);
        break;
      }
      began.reset();
      FollowChangeStamp(db);
    }
    VelDorvaneImpl::TCallTransaction& tx = *began;
    c.DesignStamp = db.DesignStamp();
    c.DesignWritesAtStart = db.WatchedWrites();
    if (!method.Public) {
      if (FActingUser) {
        c.User = *FActingUser;
        c.LoggedOn = true;
      } else {
        VelLogon::CheckSession(c, &read);
      }
      c.BindToUser();
      // The refusal's text is made only for a refusal.
      if (method.Level > ulAll && c.User.Level < method.Level)
        c.RequireLevel(method.Level, QStringLiteral("执行“%1”").arg(method.Name));
    }
    const int schemaChanges = db.SchemaChanges();
    method.Handler(c);
    // Tables changed: the other connections and servers learn it from the
    // stamp, in the same transaction as the change.
    if (db.SchemaChanges() != schemaChanges) {
      VelSuiteBuilder::MoveChangeStamp(db);
      db.SetFactsStamp(-1);
    }
    if (VelDorvaneImpl::AnswerBytes(c.Result.rstrs) > FOptions.MaxAnswerBytes)
      throw EVelError(QStringLiteral("查询结果超过 %1 MB，请缩小查询范围。").arg(FOptions.MaxAnswerBytes / (1024 * 1024)));
    tx.Commit();
    notices.Publish();
    c.Result.rststr = c.Scrubbed(c.Result.rststr);
    return c.Result;
  } catch (const EVelWriteLockNeeded&) {
    if (readOnly) throw;
    result.result = 0;
    result.rststr = QStringLiteral("业务服务器内部错误。");
  } catch (const EVelStalePlan& e) {
    if (mayRunAgain) throw;
    result.result = 0;
    result.rststr = scrub(e.Message());
  } catch (const EVelError& e) {
    result.result = 0;
    result.rststr = scrub(e.Message());
  } catch (const std::exception& e) {
    result.result = 0;
    result.rststr = scrub(QStringLiteral("业务服务器内部错误：%1").arg(QString::fromUtf8(e.what())));
  } catch (...) {
    result.result = 0;
    result.rststr = QStringLiteral("业务服务器内部错误。");
  }
  return result;
}

TVelSuiteInfo TVelDorvane::ExpandedSuite(const TVelParameters& global) const {
  TVelSuiteInfo suite = FLocator->Resolve(global);
  suite.ConnectionString = ExpandedConnection(suite, global);
  return suite;
}

QString TVelDorvane::ExpandedConnection(const TVelSuiteInfo& suite, const TVelParameters& global) const {
  QString productCode = global.GetValue(QStringLiteral("产品信息.产品代码")).toString().trimmed();
  if (productCode.isEmpty()) productCode = FLocator->DefaultProductCode();
  // Every call of a client names the same suite and product: the thread's
  // last expansion is kept with what it was made of.
  struct TExpansion {
    QString Source, Folder, ProductCode, Expanded;
  };
  thread_local TExpansion last;
  const QString folder = FLocator->ServerFolder();
  if (!last.Expanded.isNull() && last.Source == suite.ConnectionString && last.Folder == folder && last.ProductCode == productCode)
    return last.Expanded;
  QString expanded = VelSuiteLocator::ExpandConnectionString(suite.ConnectionString, folder, productCode);
  last = {suite.ConnectionString, folder, productCode, expanded};
  return expanded;
}

namespace VelDorvaneImpl {
// The business server Install put in place (the factory hands out this one).
std::weak_ptr<TVelDorvane>& InstalledServer() {
  static std::weak_ptr<TVelDorvane> server;
  return server;
}
}  // namespace VelDorvaneImpl

namespace VelDorvane {

void Install(TVelSuiteLocatorPtr locator, const TVelDorvaneOptions& options) {
  auto server = std::make_shared<TVelDorvane>(std::move(locator), options);
  VelDorvaneImpl::InstalledServer() = server;
  VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });
}

std::optional<TVelSuiteInfo> InstalledSuite(const TVelParameters& global) {
  const std::shared_ptr<TVelDorvane> server = VelDorvaneImpl::InstalledServer().lock();
  if (!server) return std::nullopt;
  return server->ExpandedSuite(global);
}

void InstallLocal(const QString& programFolder, const TVelDorvaneOptions& options) {
  Install(std::make_shared<TVelLocalSuiteLocator>(programFolder), options);
}

void InstallServing(const TVelSuiteInfo& suite, const QString& programFolder, const TVelDorvaneOptions& options) {
  Install(std::make_shared<TVelFixedSuiteLocator>(suite, programFolder), options);
}

int SubscribeNotices(TVelNoticeSubscriber subscriber) { return VelUserNotices::Subscribe(std::move(subscriber)); }
void UnsubscribeNotices(int id) { VelUserNotices::Unsubscribe(id); }

void InstallActingAs(const TVelSuiteInfo& suite, const QString& programFolder, const TVelSessionUser& user) {
  auto server = std::make_shared<TVelDorvane>(std::make_shared<TVelFixedSuiteLocator>(suite, programFolder));
  server->ActAs(user);
  VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });
}

}  // namespace VelDorvane
