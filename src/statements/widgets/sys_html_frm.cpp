/*
 * Shows one file of the Help folder in an embedded browser, or a centred message in its place. The
 * constructor builds both areas, and FormInit picks the file, checks it and leaves just one of
 * them visible.
 */
#include "statements/widgets/sys_html_frm.h"

#include "platform/web/widgets/VelTextView.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

Tfrm_sys_html::Tfrm_sys_html(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  // Closing deletes the form, so a pointer kept to it is invalid afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("HTML"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_browser = new QWidget(this);
  pnl_browser->setObjectName(QStringLiteral("pnl_browser"));
  layout->addWidget(pnl_browser, 1);
  lblMessage = new QLabel(this);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setAutoFillBackground(true);
  lblMessage->setBackgroundRole(QPalette::Base);
  lblMessage->hide();
  layout->addWidget(lblMessage, 1);
  FBrowser = std::make_unique<TVelWebBrowser>(pnl_browser);
}

Tfrm_sys_html::~Tfrm_sys_html() = default;

bool Tfrm_sys_html::FormInit() {
  const bool result = TVelForm::FormInit();
  FHelpPath = GlobalParam->GetValue(QStringLiteral("运行信息.Help目录")).toString();
  // The handler is looked up at each call, so it may be set after FormInit; without one the page
  // gets false.
  FBrowser->OnInvokeFunction = [this](const QString& name, const QVariant& params) {
    return OnInvokeFunction && OnInvokeFunction(name, params);
  };
  const QString file = FHelpPath + GlobalParam->GetValue(QStringLiteral("功能信息.功能参数")).toString().trimmed();
  // isFile also turns away an empty parameter, which would leave the path of the folder itself.
  if (TVelTextView::IsFileInFolder(file, FHelpPath) && QFileInfo(file).isFile()) {
    FBrowser->SetAllowedFolders(TVelWebBrowser::DefaultFolders() << FHelpPath);
    lblMessage->hide();
    pnl_browser->show();
    FBrowser->SetUrl(file);
  } else {
    pnl_browser->hide();
    lblMessage->setText(QStringLiteral("无法找到文件：") + file);
    lblMessage->show();
  }
  return result;
}
