/*
 * Answers for functions that cannot be used yet: the node raises an error, the function shows a
 * message and the window displays a centred text.
 */
#include "runtime/widgets/VelNotImplementedNode.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"

#include <QLabel>
#include <QVBoxLayout>

TVelActionResult TVelNotImplementedNode::Execute(QVariant& rec) {
  Q_UNUSED(rec);
  // No result is returned and rec stays as it was. Under VelGuarded this error type ends in an
  // information box, not an error box.
  throw EVelError(QStringLiteral("本功能正在开发中"));
}

QString TVelNotImplementedNode::GetImageName() const {
  const QString caption = ActionInfo().Caption();
  // A caption that begins with the backslash has an empty first part and so gets the inherited
  // image name.
  const QString first = caption.section(QLatin1Char('\\'), 0, 0).trimmed();
  // The name becomes a file name in the icon folder: nothing that leaves it.
  if (first.isEmpty() || first.contains(QLatin1Char('/')) || first.contains(QLatin1String(".."))) return TVelActionNode::GetImageName();
  return first;
}

void Tfrm_sys_notimplemented::Execute() { VelDialogs::ShowInfo(QStringLiteral("当前功能正在开发中...")); }

Tfrm_sys_sms::Tfrm_sys_sms(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_sms"));
  setWindowTitle(QStringLiteral("短信"));
  resize(718, 521);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QLabel(QStringLiteral("当前功能正在开发中..."), this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setAlignment(Qt::AlignCenter);
  panel->setAutoFillBackground(true);
  panel->setBackgroundRole(QPalette::Base);
  layout->addWidget(panel);
}
