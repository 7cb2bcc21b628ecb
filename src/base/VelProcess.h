#pragma once
// Starting programs and the temporary folder: what every layer, the platform
// ones included, needs of the operating system.
#include <QString>
#include <QStringList>

// The temporary folder, ending in "/".
QString GetTempDirectory();
// Starts Program with Arguments (no shell), waits for it and returns its
// exit code (-1 when it crashed). Raises EVelError "执行任务出错" when it
// cannot be started.
int RunAndWait(const QString& Program, const QStringList& Arguments);
