/*
 * Hands out one database context for each supported kind, built on first request and owned by the
 * factory, and keeps track of the context current for the whole process. Access and SQL Server are
 * supported; for other kinds GetDatabaseContext returns null, while RequireDatabaseContext raises.
 */
#include "core/VelDatabaseFactory.h"

#include "core/VelAccessDatabase.h"
#include "base/VelError.h"
#include "core/VelSqlServerDatabase.h"

TVelDatabaseFactory::TVelDatabaseFactory() = default;
TVelDatabaseFactory::~TVelDatabaseFactory() = default;

TVelDatabaseContext* TVelDatabaseFactory::GetDatabaseContext(TVelDatabaseKind Kind) {
  switch (Kind) {
    case dbkAccess:
      if (!FAccess) FAccess = std::make_unique<TVelAccessDatabaseContext>();
      return FAccess.get();
    case dbkSqlServer:
      if (!FSqlServer) FSqlServer = std::make_unique<TVelSqlServerDatabaseContext>();
      return FSqlServer.get();
    default: return nullptr;
  }
}

namespace VelDatabaseFactoryImpl {
// The initial context belongs to this unit, not to the factory.
TVelDatabaseContext* Initial() {
  // This is a different object from the Access context of the factory, so comparing the two
  // pointers gives false.
  static TVelAccessDatabaseContext initial;
  return &initial;
}
// Returns a reference to the pointer so that SetCurrentDatabaseContext can assign through it.
TVelDatabaseContext*& Current() {
  static TVelDatabaseContext* current = Initial();
  return current;
}
}  // namespace VelDatabaseFactoryImpl

TVelDatabaseFactory& DatabaseFactory() {
  static TVelDatabaseFactory factory;
  return factory;
}

TVelDatabaseContext* CurrentDatabaseContext() { return VelDatabaseFactoryImpl::Current(); }

// Ownership stays with the caller: the context must live as long as it is current. Null restores
// the initial Access context, so the current one is never null.
void SetCurrentDatabaseContext(TVelDatabaseContext* Context) {
  VelDatabaseFactoryImpl::Current() = Context ? Context : VelDatabaseFactoryImpl::Initial();
}

TVelDatabaseContext& RequireDatabaseContext(TVelDatabaseKind Kind) {
  TVelDatabaseContext* c = DatabaseFactory().GetDatabaseContext(Kind);
  if (!c) throw EVelError(QStringLiteral("不支持的数据库类型：") + DatabaseKindToName(Kind));
  return *c;
}
