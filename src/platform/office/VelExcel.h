#pragma once
// Spreadsheet files written directly, in place of driving a spreadsheet
// program. ExportToExcel writes a real .xlsx workbook.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Writes the recordset to FileName as an .xlsx workbook with one sheet: the
// field names in the first row, then one row per record in view order
// (numbers as numbers, dates and times as dates, Null as a blank cell). The
// recordset's cursor does not move. An existing file is replaced only once
// the new one is complete. Every failure is shown in a message box and
// answered false; nothing is raised.
bool ExportToExcel(const TVelRecordset& Recordset, const QString& FileName);

// One column of a sheet written from a grid.
struct TVelSheetColumn {
  // The title's lines, top first ("上部|下部" split at "|"). Equal upper
  // lines of neighbouring columns become one merged cell; a title with
  // fewer lines than the others reaches down to the first data row.
  QStringList TitleParts;
  // How the cells are written: numbers, dates, times and yes/no as such,
  // anything else as text. A text value in a number column stays text.
  TVelFieldType DataType = TVelFieldType::ftWideString;
  QString NumberFormat;  // numbers: "0.00", "#,##0.00"...; empty: general
  int Width = 0;         // in characters; 0: the sheet's default
};

// The value of a data cell (row and column from 0); Null or Empty: blank.
using TVelSheetCell = std::function<QVariant(int row, int column)>;

// Writes an .xlsx workbook of one sheet: the title rows, then RowCount
// rows. Failures as ExportToExcel above: shown, answered false.
bool ExportSheetToExcel(const QVector<TVelSheetColumn>& Columns, int RowCount, const TVelSheetCell& Cell,
                        const QString& FileName);
