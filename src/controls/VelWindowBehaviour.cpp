#include "controls/VelWindowBehaviour.h"

#include "controls/VelFloatEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QEvent>
#include <QFocusEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace VelWindowBehaviourImpl {

// The frame a window manager adds, guessed while the window has none yet.
constexpr int kFrameSide = 4, kFrameTop = 30;

class TVelWindowWatcher : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (!Watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(Watched);
    if (Event->type() == QEvent::FocusIn) SelectOnFocus(w, static_cast<QFocusEvent*>(Event)->reason());
    else if (Event->type() == QEvent::Show && w->isWindow()) Place(w);
    return false;
  }

private:
  static void SelectOnFocus(QWidget* w, Qt::FocusReason Reason) {
    if (Reason == Qt::PopupFocusReason || !VelIsNumberEdit(w)) return;
    // After the click that gave the focus has put the caret, and after the
    // window's own handlers have filled the edit in.
    QPointer<QWidget> edit = w;
    QTimer::singleShot(0, w, [edit] {
      if (!edit || !edit->hasFocus()) return;
      if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit.data())) return spin->selectAll();
      if (auto* line = qobject_cast<QLineEdit*>(edit.data()); line && !line->text().isEmpty()) line->selectAll();
    });
  }

  static void Place(QWidget* w) {
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return;
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QWidget* reference = w->parentWidget() ? w->parentWidget()->window() : QApplication::activeWindow();
    if (reference == w) reference = nullptr;
    VelKeepWindowOnScreen(w, reference);
  }
};

}  // namespace VelWindowBehaviourImpl

using namespace VelWindowBehaviourImpl;

bool VelIsEnterEvent(const QEvent* Event) {
  if (!Event || Event->type() != QEvent::FocusIn) return false;
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(Event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool VelIsNumberEdit(const QWidget* Widget) {
  if (!Widget || !Widget->isEnabled()) return false;
  if (qobject_cast<const QDateTimeEdit*>(Widget)) return false;
  if (qobject_cast<const QAbstractSpinBox*>(Widget)) return true;
  const auto* line = qobject_cast<const QLineEdit*>(Widget);
  if (!line || line->isReadOnly()) return false;
  if (qobject_cast<const TVelCustomDBFloatEdit*>(line)) return true;
  // The line edit inside a spin box stands for it.
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(line->parentWidget()))
    return !qobject_cast<const QDateTimeEdit*>(spin);
  const QValidator* v = line->validator();
  return qobject_cast<const QDoubleValidator*>(v) || qobject_cast<const QIntValidator*>(v);
}

void VelKeepWindowOnScreen(QWidget* Window, const QWidget* Reference) {
  if (!Window) return;
  if (!Reference && Window->parentWidget()) Reference = Window->parentWidget()->window();
  QScreen* screen = nullptr;
  if (Reference) screen = QGuiApplication::screenAt(Reference->frameGeometry().center());
  if (!screen && Reference) screen = Reference->screen();
  if (!screen) screen = QGuiApplication::screenAt(Window->frameGeometry().center());
  if (!screen) screen = Window->screen();
  if (!screen) return;
  const QRect work = screen->availableGeometry();
  QRect frame = Window->frameGeometry();
  QMargins margins(Window->geometry().left() - frame.left(), Window->geometry().top() - frame.top(),
                   frame.right() - Window->geometry().right(), frame.bottom() - Window->geometry().bottom());
  if (margins.isNull() && !(Window->windowFlags() & Qt::FramelessWindowHint)) {
    margins = QMargins(kFrameSide, kFrameTop, kFrameSide, kFrameSide);
    frame = Window->geometry().marginsAdded(margins);
  }
  // A window on another screen than its parent starts in the middle of the parent.
  const QPoint before = frame.topLeft();
  if (Reference && !work.intersects(frame)) frame.moveCenter(Reference->frameGeometry().center());
  QPoint at = frame.topLeft();
  if (frame.right() > work.right()) at.setX(work.right() - frame.width() + 1);
  if (frame.bottom() > work.bottom()) at.setY(work.bottom() - frame.height() + 1);
  at.setX(std::max(at.x(), work.left()));
  at.setY(std::max(at.y(), work.top()));
  if (at == before) return;
  Window->move(at + QPoint(margins.left(), margins.top()) - (Window->geometry().topLeft() - Window->pos()));
}

void VelUseProgramPalette() {
  if (!qApp) return;
  // The windows draw light backgrounds of their own (coloured rows, white
  // title shapes, tiles): a dark desktop palette would put white text on
  // them. The program keeps the light palette of its style.
  QApplication::setPalette(QApplication::style()->standardPalette());
}

void VelInstallWindowBehaviour() {
  static QPointer<TVelWindowWatcher> watcher;
  VelUseProgramPalette();
  if (watcher || !qApp) return;
  watcher = new TVelWindowWatcher(qApp);
  qApp->installEventFilter(watcher);
}
