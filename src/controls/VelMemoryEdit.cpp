/*
 * Checks typed text against the combo's list when the focus leaves, and turns the text into a
 * variant value and back. A first leave with an unlisted text shows a hint and takes the focus
 * back; a second leave clears the text. FHintShowed carries the state between the two leaves. A
 * text edit, an index change or a left click resets it, so the next leave counts as a first one
 * again.
 */
#include "controls/VelMemoryEdit.h"

#include <QLineEdit>
#include <QMouseEvent>

namespace {
constexpr TVelColor clHintColor = 0x00C9FEFE;  // light yellow
}

TVelMemoryEdit::TVelMemoryEdit(QWidget* parent) : TVelComboBox(parent) {
  // Without a parent the label is a window of its own and can lie below the edit's edge; the
  // unique_ptr owns it.
  FHintWindow = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  FHintWindow->setText(QStringLiteral("列表中没有该值，请重新输入或选择"));
  FHintWindow->setAutoFillBackground(true);
  QPalette p = FHintWindow->palette();
  p.setColor(QPalette::Window, VelColorToQColor(clHintColor));
  FHintWindow->setPalette(p);
  connect(this, &QComboBox::editTextChanged, this, [this] { HideHint(); });
  connect(this, &QComboBox::currentIndexChanged, this, [this] { HideHint(); });
}

TVelMemoryEdit::~TVelMemoryEdit() = default;

QWidget* TVelMemoryEdit::HintWindow() const { return FHintWindow.get(); }

QVariant TVelMemoryEdit::_Value() {
  const QString text = Text();
  if (text.trimmed().isEmpty()) {
    F_Value = QVariant();
  } else {
    F_Value = text;
    // The IndexOf test keeps a second read of the same text from adding it again.
    if (FCanNew && Items()->IndexOf(text) < 0) Items()->Add(text);
  }
  return F_Value;
}

void TVelMemoryEdit::Set_Value(const QVariant& value) {
  F_Value = value;
  SetTextQuietly(VarIsEmptyOrNull(value) ? QString() : value.toString());
}

void TVelMemoryEdit::DoExit() {
  TVelComboBox::DoExit();
  const QString text = Text();
  if (FCanNew || text.isEmpty() || Items()->IndexOf(text) >= 0) return;
  if (!FHintShowed) {
    // First leave: say why, and keep the focus for a correction.
    const QPoint origin = mapToGlobal(QPoint(0, height()));
    FHintWindow->setGeometry(origin.x(), origin.y(), 250, 15);
    FHintWindow->show();
    FHintShowed = true;
    setFocus(Qt::OtherFocusReason);
    SelectAll();
  } else {
    // Second leave: the unlisted text goes.
    Set_Prompt(QString());
    HideHint();
  }
}

void TVelMemoryEdit::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) HideHint();
  TVelComboBox::mousePressEvent(e);
}

void TVelMemoryEdit::HideHint() {
  FHintWindow->hide();
  FHintShowed = false;
}
