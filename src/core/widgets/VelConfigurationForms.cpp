/*
 * Carries window placement between widgets and TVelFormSettings, keyed by class name, so windows
 * of one class share an entry. SaveFormInfo writes what RestoreFormInfo later reads, while
 * SetDefaultFormSettings works from the screen size held by the settings class.
 */
#include "core/widgets/VelConfigurationForms.h"

#include "core/widgets/VelForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void VelUseScreenSize() {
  // Without a primary screen the stored size stays as it was.
  if (QScreen* screen = QGuiApplication::primaryScreen()) TVelFormSettings::SetScreenSize(screen->size());
}

QString VelFormClassName(const QWidget* Form) {
  if (const auto* f = qobject_cast<const TVelForm*>(Form)) return f->ClassName();
  return QString::fromLatin1(Form->metaObject()->className());
}

void RestoreFormInfo(const TVelFormSettings& Settings, QWidget* Form) {
  if (!Form) return;
  const TVelFormSettings::TVelFormInfo* info = Settings.Find(VelFormClassName(Form));
  if (!info) return;
  if (info->Max) {
    Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
    return;
  }
  Form->move(info->Left, info->Top);
  Form->resize(info->Width, info->Height);
}

void SaveFormInfo(TVelFormSettings& Settings, const QWidget* Form) {
  if (!Form) return;
  TVelFormSettings::TVelFormInfo info;
  info.Name = VelFormClassName(Form);
  // A maximised window keeps the place it returns to.
  const QRect r = Form->isMaximized() ? Form->normalGeometry() : Form->frameGeometry();
  info.Left = r.left();
  info.Top = r.top();
  // For a window not maximised, move() takes the frame's corner but resize() a size without the
  // frame, so the position comes from frameGeometry() and the size from the widget.
  info.Width = Form->isMaximized() ? r.width() : Form->width();
  info.Height = Form->isMaximized() ? r.height() : Form->height();
  info.Max = Form->isMaximized();
  Settings.SetFormInfo(info);
}

void SetDefaultFormSettings(QWidget* Form, const QWidget* MainForm) {
  if (!Form || Form->windowState() != Qt::WindowNoState) return;
  const QSize screen = TVelFormSettings::ScreenSize();
  // A 1920 × 1080 screen gives 1620 × 930, placed at (150, 75) when there is no main window.
  Form->resize(screen.width() - 300, screen.height() - 150);
  const QRect around = MainForm ? MainForm->frameGeometry() : QRect(QPoint(0, 0), screen);
  QRect r(QPoint(0, 0), Form->size());
  r.moveCenter(around.center());
  Form->move(r.topLeft());
}
