#pragma once
// The where builder of the query-condition editors, without widgets: one term
// per filled query edit, joined with " and " in edit order.
#include "core/VelDataTypes.h"
#include "definitions/VelEditUtils.h"

#include <QString>
#include <vector>

struct TVelQueryTerm {
  TVelMatchType MatchType = mtNone;
  QString TableName;
  QString FieldName;
  TVelDataType DataType = dtString;
  QString Text;  // the value as text; an empty text takes no part
};

// A plain SQL name (letters, digits, underscore; not starting with a digit).
// Table and field names come from definitions; anything else is refused.
bool VelIsPlainSqlName(const QString& Name);
// A number in the fixed format ("5", "-2.50", ".5"), nothing around it.
bool VelIsFixedNumber(const QString& Text);

// One term: column + operator + value; "" when the term takes no part (no
// text, mtNone/mtRange, a name that is not plain, a numeric field with a
// LIKE kind or a text that is no number).
QString VelQueryTermText(const TVelQueryTerm& Term);
// The terms joined with " and "; "" when none takes part.
QString VelQueryWhereString(const std::vector<TVelQueryTerm>& Terms);
