#include "core/widgets/VelDialogForm.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

TVelDialogForm::TVelDialogForm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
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
