#pragma once
// Spreadsheet files written directly, in place of driving a spreadsheet
// program. ExportToExcel writes a real .xlsx workbook.
#include "platform/ado/VelRecordset.h"

#include <QString>

// Writes the recordset to FileName as an .xlsx workbook with one sheet: the
// field names in the first row, then one row per record in view order
// (numbers as numbers, dates and times as dates, Null as a blank cell). The
// recordset's cursor does not move. An existing file is replaced only once
// the new one is complete. Every failure is shown in a message box and
// answered false; nothing is raised.
bool ExportToExcel(const TVelRecordset& Recordset, const QString& FileName);
