#include "core/widgets/VelDialogForm.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

namespace VelDialogForm_cpp {

class TEnterFilter : public QObject {
public:
  TEnterFilter(QWidget* edit, QPushButton* button, std::function<bool()> popupOpen)
      : QObject(edit), FButton(button), FPopupOpen(std::move(popupOpen)) {}

  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    if (FPopupOpen && FPopupOpen()) return false;
    if (FButton && FButton->isEnabled()) FButton->click();
    return true;
  }

private:
  QPointer<QPushButton> FButton;
  std::function<bool()> FPopupOpen;
};

}  // namespace VelDialogForm_cpp

void TVelDialogForm::RouteEnterToButton(QWidget* edit, QPushButton* button, std::function<bool()> popupOpen) {
  edit->installEventFilter(new VelDialogForm_cpp::TEnterFilter(edit, button, std::move(popupOpen)));
}

TVelDialogForm::TVelDialogForm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QWidget* TVelDialogForm::PlacementOwner() const {
  if (QWidget* p = parentWidget()) return p->window();
  QWidget* active = QApplication::activeWindow();
  if (active && active != this && active->isVisible()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

void TVelDialogForm::showEvent(QShowEvent* event) {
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
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, form, [form] { form->done(mrCancel); });
  return b;
}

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
