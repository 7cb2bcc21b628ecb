/*
 * Asks the user for files or folders with a QFileDialog. The four public functions differ only in
 * accept mode and file mode; they all end in RunMany, which runs the dialog through
 * VelDialogs::ExecModal. A cancelled dialog, or a run without a handler, comes back as an empty
 * result.
 */
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include "platform/dialogs/VelDialogs.h"

#include <QFileDialog>

namespace VelFileDialogsImpl {

// "A(*.a)|*.a|B|*.b" as Qt's filters "A(*.a) (*.a)" and "B (*.b)".
QStringList QtFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Takes captions and patterns in pairs, and a last caption without a pattern is dropped.
  // Semicolons become spaces, as Qt expects: "A|*.a;*.b" gives "A (*.a *.b)".
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + QStringLiteral(" (") + parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')) + QLatin1Char(')');
  return out;
}

QStringList RunMany(QWidget* parent, const QString& title, const QString& filter, const QString& start,
                    QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode) {
  QFileDialog dialog(parent, title, start);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(fileMode);
  // Keeps to Qt's own widget dialog, so whoever handles ExecModal works with the real QFileDialog
  // and not a platform window behind it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (fileMode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
  // Without a filter the dialog keeps its default; folder choice relies on this.
  if (!filter.isEmpty()) dialog.setNameFilters(QtFilters(filter));
  // Anything but mrOk counts as cancelled, whatever is selected in the dialog.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return {};
  return dialog.selectedFiles();
}

QString Run(QWidget* parent, const QString& title, const QString& filter, const QString& start, QFileDialog::AcceptMode mode,
            QFileDialog::FileMode fileMode) {
  const QStringList files = RunMany(parent, title, filter, start, mode, fileMode);
  // The single-choice modes need just the first entry; an empty list becomes an empty string.
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace VelFileDialogsImpl

namespace VelFileDialogs {

QString OpenFileName(QWidget* parent, const QString& title, const QString& filter, const QString& start) {
  return VelFileDialogsImpl::Run(parent, title, filter, start, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& filter, const QString& start) {
  return VelFileDialogsImpl::RunMany(parent, title, filter, start, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

// AnyFile allows a name that does not exist yet. No default suffix is set, so a name typed without
// an extension is returned without one.
QString SaveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& start) {
  return VelFileDialogsImpl::Run(parent, title, filter, start, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString FolderName(QWidget* parent, const QString& title, const QString& start) {
  return VelFileDialogsImpl::Run(parent, title, QString(), start, QFileDialog::AcceptOpen, QFileDialog::Directory);
}

}  // namespace VelFileDialogs
