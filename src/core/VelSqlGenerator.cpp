/*
 * Sets a generator's database kind at construction, either as passed or from the current context.
 */
#include "core/VelSqlGenerator.h"

#include "core/VelDatabaseFactory.h"

TVelSqlGenerator::TVelSqlGenerator() : FDatabaseKind(CurrentDatabaseContext()->Kind()) {}

TVelSqlGenerator::TVelSqlGenerator(TVelDatabaseKind DatabaseKind) : FDatabaseKind(DatabaseKind) {}
