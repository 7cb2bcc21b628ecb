/*
 * Shows a local file in a modal reading window when its name says PDF, image or text, and passes
 * other files to the desktop. The kind is judged by name first; the view then has to load the file
 * before the window is run. A file the view refuses therefore goes to the desktop as well.
 */
#include "reports/widgets/VelFileReader.h"

#include "platform/dialogs/VelDialogs.h"
#include "platform/viewer/widgets/VelDocumentView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TVelFileReaderDialog::TVelFileReaderDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("frm_file_reader"));
  setWindowTitle(QStringLiteral("阅读"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(800, 600);
  auto* layout = new QVBoxLayout(this);
  FView = new TVelDocumentView(this);
  layout->addWidget(FView, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  close->setObjectName(QStringLiteral("btn_close"));
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool TVelFileReaderDialog::LoadFile(const QString& FileName) {
  setWindowTitle(QStringLiteral("阅读 - ") + QFileInfo(FileName).fileName());
  return FView->LoadFile(FileName);
}

bool VelReadsInside(const QString& FileName) {
  switch (TVelDocumentView::KindOf(FileName)) {
    case TVelDocumentView::dkPdf:
    case TVelDocumentView::dkImage:
    case TVelDocumentView::dkText: return true;
    default: return false;
  }
}

bool VelReadLocalFile(const QString& FileName, QWidget* Parent) {
  // A folder or a path that does not exist ends here, before a window is made.
  if (!QFileInfo(FileName).isFile()) return false;
  if (VelReadsInside(FileName)) {
    TVelFileReaderDialog reader(Parent);
    // Loading before ExecModal keeps an empty window from appearing when the view fails.
    if (reader.LoadFile(FileName)) {
      VelDialogs::ExecModal(&reader);
      return true;
    }
  }
  return VelDialogs::OpenLocalFile(FileName);
}
