/*
 * Gives small dialogs their keyboard handling, first placement and standard controls. Enter is
 * caught by event filters before the input sees it: one ties a single edit to a button, the other
 * serves a group of inputs and acts only in the last of them. Placement happens once, on the first
 * show, and the static makers build controls at fixed positions under the parent they are given.
 */
#include "core/widgets/VelDialogForm.h"
#include "core/widgets/VelDialogEnter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

namespace VelDialogForm_cpp {

// Owned by the edit it watches, so it goes away with it. The button may be destroyed earlier,
// which the QPointer turns into null.
class TEnterFilter : public QObject {
public:
  TEnterFilter(QWidget* edit, QPushButton* button, std::function<bool()> popupOpen)
      : QObject(edit), FButton(button), FPopupOpen(std::move(popupOpen)) {}

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    // With a popup open, Enter is left to the edit, for instance to pick an entry.
    if (FPopupOpen && FPopupOpen()) return false;
    if (FButton && FButton->isEnabled()) FButton->click();
    // Swallowed even when the button is disabled; otherwise the key could travel up to the dialog
    // and press its default button.
    return true;
  }

private:
  QPointer<QPushButton> FButton;
  std::function<bool()> FPopupOpen;
};

// Buttons only act; check boxes and radio buttons are inputs.
bool IsActionButton(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QCheckBox*>(w) && !qobject_cast<const QRadioButton*>(w);
}

// True when no input of Inputs follows w before the end of its window's tab order.
bool IsLastInput(const QWidget* w, const QWidget* Inputs) {
  const QWidget* window = w->window();
  // The focus chain is a ring, so the walk ends at w itself or at the window. With inputs A and B
  // followed by a button, A meets B and is not last; B skips the button, reaches the window and is
  // last.
  for (const QWidget* x = w->nextInFocusChain(); x && x != w && x != window; x = x->nextInFocusChain()) {
    // Skips w's own inner widgets, such as the editor inside a combo box, and whatever Tab cannot
    // reach at the moment. The answer can therefore change as inputs are enabled or hidden, which
    // is why it is worked out at each key press.
    if (w->isAncestorOf(x) || !(x->focusPolicy() & Qt::TabFocus) || !x->isEnabled() || !x->isVisibleTo(window)) continue;
    if (IsActionButton(x)) continue;
    // The first real input found decides: outside Inputs, w counts as last.
    return !Inputs->isAncestorOf(x);
  }
  return true;
}

class TConfirmFilter : public QObject {
public:
  TConfirmFilter(QWidget* inputs, QPushButton* button) : QObject(inputs), FInputs(inputs), FButton(button) {}

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !FInputs || !FButton || IsActionButton(w)) return false;
    if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) return false;
    if (!IsLastInput(w, FInputs)) return false;
    if (!FButton->isEnabled()) return true;
    // Moving the focus runs the input's leave handlers, which may destroy the button or this
    // filter, so a local guarded pointer is used from here on instead of the member.
    QPointer<QPushButton> button(FButton);
    button->setFocus(Qt::TabFocusReason);
    // An input that refuses to be left takes the focus back and stays.
    if (button && button->window()->focusWidget() == button && button->isEnabled()) button->click();
    return true;
  }

private:
  QPointer<QWidget> FInputs;
  QPointer<QPushButton> FButton;
};

}  // namespace VelDialogForm_cpp

void TVelDialogForm::RouteEnterToButton(QWidget* edit, QPushButton* button, std::function<bool()> popupOpen) {
  edit->installEventFilter(new VelDialogForm_cpp::TEnterFilter(edit, button, std::move(popupOpen)));
}

void VelConfirmOnEnterInLastInput(QWidget* Inputs, QPushButton* Button) {
  auto* filter = new VelDialogForm_cpp::TConfirmFilter(Inputs, Button);
  // Only children that exist now and accept focus get the filter, so call this once the inputs are
  // built. One filter, owned by Inputs, serves them all.
  for (QWidget* w : Inputs->findChildren<QWidget*>())
    if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(filter);
}

TVelDialogForm::TVelDialogForm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// Tries the parent's window, then the active window, then any visible main window. Null leaves the
// position to Qt.
QWidget* TVelDialogForm::PlacementOwner() const {
  if (QWidget* p = parentWidget()) return p->window();
  QWidget* active = QApplication::activeWindow();
  if (active && active != this && active->isVisible()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

void TVelDialogForm::showEvent(QShowEvent* event) {
  // Set even when no owner is found, so showing the dialog again keeps the place the user moved it
  // to.
  if (!FPlaced) {
    FPlaced = true;
    if (QWidget* owner = PlacementOwner()) {
      QRect r = frameGeometry();
      r.moveCenter(owner->frameGeometry().center());
      move(r.topLeft());
    }
  }
  QDialog::showEvent(event);
}

// Connects no click handler, unlike MakeCancelButton; as the default button it also answers an
// Enter that reaches the dialog.
QPushButton* TVelDialogForm::MakeOkButton(QDialog* form, const QString& name, int left, int top) {
  auto* b = new QPushButton(QStringLiteral("确定"), form);
  b->setObjectName(name);
  b->setGeometry(left, top, 75, 25);
  b->setDefault(true);
  b->setAutoDefault(true);
  return b;
}

QPushButton* TVelDialogForm::MakeCancelButton(QDialog* form, const QString& name, int left, int top) {
  auto* b = new QPushButton(QStringLiteral("取消"), form);
  b->setObjectName(name);
  b->setGeometry(left, top, 75, 25);
  // Push buttons in a dialog are auto-default unless told otherwise; left on, Cancel would become
  // the button Enter presses whenever it has the focus.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, form, [form] { form->done(mrCancel); });
  return b;
}

// Fixes the size without the window frame, so the user cannot resize the dialog.
void TVelDialogForm::SetClientSize(QDialog* form, int width, int height) { form->setFixedSize(width, height); }

QLabel* TVelDialogForm::MakeLabel(QWidget* parent, const QString& name, const QRect& bounds) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setGeometry(bounds);
  return l;
}

QFrame* TVelDialogForm::MakeBevel(QWidget* parent, const QString& name, const QRect& bounds) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setGeometry(bounds);
  return f;
}
