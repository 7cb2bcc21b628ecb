#pragma once
// Reading the design rows the business server returns: a text column whose
// value is Null reads as the empty text.
#include "base/VelError.h"
#include "core/utl_public.h"
#include "platform/ado/VelRecordset.h"

#include <QString>

inline QString DesignText(const TVelRecordset& rs, const char* column) {
  // A browsed row's text cell is read in place; anything else as a value.
  const int field = rs.FieldByName(QLatin1StringView(column));
  QStringView text;
  if (rs.State() == TVelDataSetState::dsBrowse && rs.RecNo() > 0 && rs.TextViewAt(rs.RecNo() - 1, field, text))
    return rs.TextAt(rs.RecNo() - 1, field);
  return VarToStr(rs.Value(field));
}

// An integer column; Null cannot be taken as a number.
inline int DesignInt(const TVelRecordset& rs, const char* column) {
  const int f = rs.FieldByName(QLatin1StringView(column));
  if (rs.IsNull(f))
    throw EVelConvertError(QStringLiteral("字段 ") + QString::fromLatin1(column) + QStringLiteral(" 的空值不能转换为整数。"));
  return int(rs.AsInteger(f));
}
