/*
 * Turns a widget into a popup that takes no focus, shows it beside an edit and closes it on a
 * mouse press elsewhere. VelPreparePopup must run once the child widgets exist, since it changes
 * just those it finds; VelShowPopupAt places and shows the popup later. TVelPopupCloser filters
 * the events of the whole application from its construction to its destruction.
 */
#include "controls/VelPopup.h"

#include "controls/VelCustomDBEdit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

void VelPreparePopup(QWidget* popup) {
  popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  popup->setAttribute(Qt::WA_ShowWithoutActivating);
  popup->setFocusPolicy(Qt::NoFocus);
  for (QWidget* w : popup->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
  popup->hide();
}

void VelShowPopupAt(QWidget* edit, QWidget* popup, int alignment) {
  QScreen* screen = edit->screen() ? edit->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  QSize size = popup->sizeHint().expandedTo(popup->minimumSizeHint());
  const QPoint at = TVelCustomDBEdit::PlaceDropDown(edit, size, alignment, work);
  popup->setGeometry(QRect(at, size));
  popup->show();
  popup->raise();
}

TVelPopupCloser::TVelPopupCloser(QWidget* edit, IComboEdit* owner, QWidget* popup)
    : FEdit(edit), FOwner(owner), FPopup(popup) {
  qApp->installEventFilter(this);
}

TVelPopupCloser::~TVelPopupCloser() { qApp->removeEventFilter(this); }

bool TVelPopupCloser::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    const bool inside = (FPopup && (w == FPopup || FPopup->isAncestorOf(w))) || (FEdit && (w == FEdit || FEdit->isAncestorOf(w)));
    if (!inside) {
      // Closed once the press is handled: the closer goes with the popup.
      IComboEdit* owner = FOwner;
      QPointer<QWidget> edit = FEdit;
      // With the edit as context the call lapses if the edit is destroyed first. The lambda uses
      // copies, not members, because the closer may be gone by then.
      QTimer::singleShot(0, edit, [owner, edit] {
        if (edit) owner->CloseUp(false);
      });
    }
  }
  // The press still reaches the widget it was meant for.
  return false;
}
