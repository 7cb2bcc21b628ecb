#pragma once
// One shared dialect context per database kind, and the dialect of the
// account suite the user is logged on to.
#include "core/VelDatabase.h"

#include <memory>

class TVelDatabaseFactory {
public:
  TVelDatabaseFactory();
  ~TVelDatabaseFactory();
  TVelDatabaseFactory(const TVelDatabaseFactory&) = delete;
  TVelDatabaseFactory& operator=(const TVelDatabaseFactory&) = delete;

  // The cached context of Access or SQL Server (created on first request);
  // nullptr for MySQL and Oracle. Callers never free it.
  TVelDatabaseContext* GetDatabaseContext(TVelDatabaseKind Kind);

private:
  std::unique_ptr<TVelDatabaseContext> FAccess;
  std::unique_ptr<TVelDatabaseContext> FSqlServer;
};

// The one factory of the process.
TVelDatabaseFactory& DatabaseFactory();

// The dialect of the logged-on suite: before log-on an Access context of its
// own; the start-up sets the factory's context of the suite's kind (nullptr
// puts the initial one back). Used from the user-interface thread.
TVelDatabaseContext* CurrentDatabaseContext();
void SetCurrentDatabaseContext(TVelDatabaseContext* Context);

// The factory's context of a kind that has a dialect; raises
// "不支持的数据库类型：" + the kind's name for MySQL and Oracle.
TVelDatabaseContext& RequireDatabaseContext(TVelDatabaseKind Kind);
