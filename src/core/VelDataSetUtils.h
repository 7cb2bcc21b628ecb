#pragma once
// Small routines over a recordset that the reports and the workflow
// actions share.
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <QVariantList>

// Makes current the first row whose key fields equal the values: one key
// field by the first value, several by as many values as names. Exact
// matching, capitals counted. False when no row matches, a key field is
// missing or the names and values do not pair (the cursor stays then).
bool LocateRecord(TVelRecordset& DataSet, const QStringList& KeyFields, const QVariantList& KeyValues);
