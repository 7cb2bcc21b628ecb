#pragma once
// The databases of the demo package project (the program folder's
// Demo/打包): the initial data of its design folder's 初始数据 and the
// demonstration source of Demo/, both suite files (SQLite under ".mdb").
#include <QString>
#include <QStringList>

// Writes both into the package project folder (folders made when
// missing); the files written. Raises EVelError when one cannot be written.
QStringList VelWriteDemoPackageFiles(const QString& PackageFolder);
