#pragma once
// The example files the demo suite ships beside it (the program folder's
// Demo/导入): workbooks a new user opens in the imports of the demo
// functions, one clean and one with a refused cell.
#include <QString>
#include <QStringList>

// Writes the examples into Folder (made when missing); the names of the
// files written. Raises EVelError when one cannot be written.
QStringList VelWriteDemoImportFiles(const QString& Folder);
