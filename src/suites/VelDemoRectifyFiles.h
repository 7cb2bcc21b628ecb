#pragma once
// The workbook of the demo's data correction: three rows for the method
// 客户等级调整 (sCode, sLevel), the last one naming a customer the demo
// company does not have.
#include <QString>

// Writes "数据更正-客户等级调整.xlsx" into Folder (made when missing) and
// answers its path; raises EVelError when it cannot be written.
QString VelWriteDemoRectifyWorkbook(const QString& Folder);
