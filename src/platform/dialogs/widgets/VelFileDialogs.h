#pragma once
// File and folder choosers run through the dialogs seam, so tests can
// answer them like any other modal window (the driver gets the
// QFileDialog, selects a file and answers mrOk).
#include <QString>
#include <QStringList>

class QWidget;

namespace VelFileDialogs {
// Filters in the form "文本文件(*.txt)|*.txt" (caption|pattern pairs).
// An empty text when the user cancels.
QString OpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& start = QString());
// Several existing files; an empty list when the user cancels.
QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& filter, const QString& start = QString());
QString SaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& start = QString());
QString FolderName(QWidget* parent, const QString& title, const QString& start = QString());
}  // namespace VelFileDialogs
