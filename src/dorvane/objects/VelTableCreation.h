#pragma once
// The design object's creation of business tables from statements a
// designer's tool generated (CreateTable). Only statements of the one named
// table pass: a CREATE TABLE of it or a CREATE [UNIQUE] INDEX on it, one
// statement each, without comments. A table that exists keeps its rows:
// only its missing columns and indexes are added.
#include "dorvane/VelDorvaneCall.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace VelTableCreation {

// One checked statement of CreateTable.
struct TVelCreateStatement {
  bool IsTable = false;        // CREATE TABLE (else an index)
  QString IndexName;           // of an index
  QStringList ColumnNames;     // the table's columns / the index's columns
  QStringList ColumnLines;     // the table's column definitions, one per column
};

// Checks one statement against the table; raises EVelError naming what is
// refused.
TVelCreateStatement CheckCreateStatement(const QString& Table, const QString& Sql);

QVector<TVelMethodDef> Methods();

}  // namespace VelTableCreation
