/*
 * Looks for the manual's HTML file in the given folder and, when it is there, shows it in a window
 * that deletes itself on close, so a caller that keeps the returned pointer needs a guarded one.
 */
#include "shell/widgets/App_Manual_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

Tfrm_App_Manual::Tfrm_App_Manual(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("操作手册"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FBrowser = new QTextBrowser(this);
  // Pages of the manual link to each other; anything else stays outside.
  FBrowser->setOpenExternalLinks(false);
  FBrowser->setOpenLinks(true);
  layout->addWidget(FBrowser);
  resize(820, 640);
}

Tfrm_App_Manual* Tfrm_App_Manual::Open(QWidget* parent, const QString& HelpFolder) {
  QString folder = HelpFolder;
  // A folder "/opt/app/Help" becomes "/opt/app/Help/"; an empty one stays empty and is refused
  // below instead of turning into the root folder.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString file = folder + FileName();
  if (folder.isEmpty() || !QFileInfo(file).isFile()) {
    VelDialogs::ShowInfo(QStringLiteral("找不到操作手册：%1").arg(QDir::toNativeSeparators(file)));
    return nullptr;
  }
  auto* window = new Tfrm_App_Manual(parent);
  window->FBrowser->setSearchPaths({folder});
  window->FBrowser->setSource(QUrl::fromLocalFile(file));
  window->show();
  window->raise();
  return window;
}
