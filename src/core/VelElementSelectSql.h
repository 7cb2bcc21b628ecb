#pragma once
// The SELECT statement of a data object built from its element rows (the
// columns sTableName, sFieldName, sFullName, sDataType, iMaxLength and
// sSection): the business server's named statements and the client's
// generated definitions make it the same way.
#include "platform/ado/VelRecordset.h"

#include <QString>

// With MaintainTable given, the default elements come first: the rows of
// Defaults whose sKind is Kind (capitals ignored; every row when Defaults
// has no sKind), "$MasterTable" in their full names replaced by
// MaintainTable. Then every element whose full name is not yet a column.
// Head keeps only the elements of the sections "表头" and "内部", leaves out
// rid, orderno, iRecno and nReserve and selects DISTINCT. The empty text
// when Elements has no rows; an unknown data type raises the type table's
// error.
QString VelElementSelectSql(const TVelRecordset* Defaults, const TVelRecordset& Elements, const QString& MaintainTable,
                            const QString& Kind, bool Head);
