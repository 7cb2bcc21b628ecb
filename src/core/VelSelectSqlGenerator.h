#pragma once
// The SELECT statement over the columns of a data schema's first table,
// with the "$wherestr" placeholder the wildcard parser fills later.
#include "core/VelDataSchema.h"
#include "core/VelSqlGenerator.h"

#include <QStringList>

class TVelSelectSqlGenerator : public TVelSqlGenerator {
public:
  // The schema stays the caller's.
  explicit TVelSelectSqlGenerator(TVelDataSchema* DataSchema);
  TVelSelectSqlGenerator(TVelDatabaseKind DatabaseKind, TVelDataSchema* DataSchema);

  bool Distinct() const { return FDistinct; }
  void SetDistinct(bool v) { FDistinct = v; }

protected:
  void DoGen() override;

private:
  TVelDataSchema* FDataSchema;
  bool FDistinct = false;
  QStringList FSelectLines;
  QStringList FLines;
};
