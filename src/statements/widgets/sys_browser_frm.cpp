/*
 * Provides a window that opens one page in an embedded browser, and two windows that show only a
 * centred message in place of a function. All three delete themselves when closed, so they must be
 * created with new and not used after closing.
 */
#include "statements/widgets/sys_browser_frm.h"

#include "core/VelParameters.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

void BuildPlaceholder(TVelForm* Form, const QString& Caption) {
  Form->setAttribute(Qt::WA_DeleteOnClose);
  Form->setWindowTitle(Caption);
  Form->resize(480, 320);
  auto* layout = new QVBoxLayout(Form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("当前功能正在开发中..."), Form);
  label->setObjectName(QStringLiteral("lblMessage"));
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  label->setBackgroundRole(QPalette::Base);
  // The layout has no margins, so the label and its base-coloured background fill the whole
  // window.
  layout->addWidget(label);
}

}  // namespace

Tfrm_sys_browser::Tfrm_sys_browser(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("内部浏览器"));
  resize(640, 480);
  FBrowser = std::make_unique<TVelWebBrowser>(this);
}

Tfrm_sys_browser::~Tfrm_sys_browser() = default;

bool Tfrm_sys_browser::FormInit() {
  const bool result = TVelForm::FormInit();
  TVelParameters nav;
  nav.SetStr(NavParamStr());
  // The start page comes from the navigation parameters; an empty value gives a blank page.
  const QString url = nav.GetValue(QStringLiteral("功能信息.初始功能")).toString();
  FBrowser->SetUrl(url.isEmpty() ? QStringLiteral("about:blank") : url);
  return result;
}

Tfrm_sys_email::Tfrm_sys_email(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  BuildPlaceholder(this, QStringLiteral("电子邮件"));
}

Tfrm_sys_fax::Tfrm_sys_fax(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  BuildPlaceholder(this, QStringLiteral("传真"));
}
