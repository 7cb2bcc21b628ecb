#pragma once
// Design rows of a sales-order function, as the business server's LoadSchema
// answers them, and the fixture script that goes with them.
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"
#include "VelTestErrors.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>

// One design recordset: columns whose names begin with "i" are integers,
// all others texts; rows give values by column name (missing ones take the
// column's default: 0, or "" for texts).
struct TDesignTable {
  QStringList Columns;
  QMap<QString, QVariant> Defaults;
  QList<QMap<QString, QVariant>> Rows;
  TVelRecordsetPtr Recordset() const;
};

class TDesignRows {
public:
  // The sales-order design rows.
  TDesignRows();
  TDesignTable Data, DefaultElement, Element, SequenceNo, Session, Grid, Report, Interfere;
  // The LoadSchema answer: a paramstr of the tables' persisted bytes;
  // Omit names a table left out.
  QVariant Paramstr(const QString& Omit = QString()) const;
  static TDesignTable ElementTable();
};

// The text of a fixture file of tests/definitions/fixtures.
QString VelFixtureText(const QString& Name);

class TVelFormInfo;
class TVelGridInfo;
// The names of a form's edits and the full names of a grid's columns, in order.
QStringList VelEditNames(const TVelFormInfo& Form);
QStringList VelColumnNames(const TVelGridInfo& Grid);
