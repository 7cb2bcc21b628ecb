#pragma once
// Reading the design rows the business server returns: a text column whose
// value is Null reads as the empty text.
#include "base/VelError.h"
#include "core/utl_public.h"
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringView>
#include <vector>

// The text of a field (by number) of the current row.
inline QString DesignTextOf(const TVelRecordset& rs, int field) {
  // A browsed row's text cell is read in place; anything else as a value.
  QStringView text;
  if (rs.State() == TVelDataSetState::dsBrowse && rs.RecNo() > 0 && rs.TextViewAt(rs.RecNo() - 1, field, text))
    return rs.TextAt(rs.RecNo() - 1, field);
  return VarToStr(rs.Value(field));
}

inline QString DesignText(const TVelRecordset& rs, const char* column) {
  return DesignTextOf(rs, rs.FieldByName(QLatin1StringView(column)));
}

// An integer field (by number) of the current row; Null cannot be taken as
// a number.
inline int DesignIntOf(const TVelRecordset& rs, int field, const char* column) {
  // A browsed row's cell is read in place; anything else as a value.
  const int row = rs.State() == TVelDataSetState::dsBrowse ? rs.RecNo() - 1 : -1;
  if (row >= 0 ? rs.IsNullAt(row, field) : rs.IsNull(field))
    throw EVelConvertError(QStringLiteral("字段 ") + QString::fromLatin1(column) + QStringLiteral(" 的空值不能转换为整数。"));
  return int(row >= 0 ? rs.IntegerAt(row, field) : rs.AsInteger(field));
}

inline int DesignInt(const TVelRecordset& rs, const char* column) {
  return DesignIntOf(rs, rs.FieldByName(QLatin1StringView(column)), column);
}

// The rows of one design recordset read column after column: the field
// numbers of the columns a reader names are found once, not per row. A
// column the recordset lacks raises when it is read, as DesignText does.
class TVelDesignFields {
public:
  // Columns: the names the reader's column numbers (0, 1, …) stand for.
  template <size_t N>
  TVelDesignFields(const TVelRecordset& Rows, const char* const (&Columns)[N]) : FRows(Rows), FNames(Columns) {
    for (size_t i = 0; i < N; ++i) FFields.push_back(Rows.FieldIndex(QLatin1StringView(Columns[i])));
  }
  const TVelRecordset& Rows() const { return FRows; }
  // DesignText and DesignInt of the current row.
  QString Text(int Column) const { return DesignTextOf(FRows, Field(Column)); }
  int Int(int Column) const { return DesignIntOf(FRows, Field(Column), FNames[Column]); }
  // DesignText(…) == Value, without making the text.
  bool Is(int Column, QStringView Value) const {
    const int field = Field(Column);
    QStringView text;
    if (FRows.State() == TVelDataSetState::dsBrowse && FRows.RecNo() > 0 &&
        FRows.TextViewAt(FRows.RecNo() - 1, field, text))
      return text == Value;
    return VarToStr(FRows.Value(field)) == Value;
  }

private:
  int Field(int Column) const {
    const int field = FFields[size_t(Column)];
    return field >= 0 ? field : FRows.FieldByName(QLatin1StringView(FNames[Column]));
  }

  const TVelRecordset& FRows;
  const char* const* FNames;
  std::vector<int> FFields;
};
