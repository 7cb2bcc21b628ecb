#pragma once
// The base of the SQL generators: fixes the database kind (by default the
// kind of the current dialect) and runs one generation step.
#include "core/VelDatabase.h"

#include <QString>

class TVelSqlGenerator {
public:
  TVelSqlGenerator();
  explicit TVelSqlGenerator(TVelDatabaseKind DatabaseKind);
  virtual ~TVelSqlGenerator() = default;
  TVelSqlGenerator(const TVelSqlGenerator&) = delete;
  TVelSqlGenerator& operator=(const TVelSqlGenerator&) = delete;

  TVelDatabaseKind DatabaseKind() const { return FDatabaseKind; }
  const QString& SqlString() const { return FSqlString; }
  // Runs the generation; meant once per object (a second run appends again).
  void Gen() { DoGen(); }

protected:
  virtual void DoGen() {}
  TVelDatabaseKind FDatabaseKind;
  QString FSqlString;
};
