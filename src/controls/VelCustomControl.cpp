#include "controls/VelCustomControl.h"

#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QProxyStyle>
#include <array>

namespace {
// What a paste inserts: a line edit takes the clipboard's first line.
QString ClipboardLine() { return QApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0); }
}  // namespace

void VelShowEditError(const EVelError& e) { VelDialogs::ShowError(e.Message()); }

namespace VelCustomControlImpl {
// Draws the chosen password character instead of the style's bullet.
class TPasswordStyle : public QProxyStyle {
public:
  explicit TPasswordStyle(QChar ch) : FChar(ch) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return FChar.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

private:
  QChar FChar;
};
}  // namespace VelCustomControlImpl

// ---------------------------------------------------------------- TVelLabel

TVelLabel::TVelLabel(QWidget* owner) : TVelLabel(owner, nullptr) {}

TVelLabel::TVelLabel(QWidget* owner, QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("SubLabel"));
  // Only the size is the label's own; the rest follows its parent's font
  // (or the application's), whenever the label comes there.
  QFont f;
  f.setPixelSize(12);
  setFont(f);
  if (owner) QLabel::setText(owner->objectName());
  FitToText();
}

namespace VelCustomControlImpl {
// What a caption's size depends on with the label's plain settings.
struct TCaptionKey {
  QFont Font;
  int Dpi = 0;
  quintptr Style = 0;
  int Align = 0;
  bool Buddy = false;
  bool Window = false;
  QString Text;
  bool operator==(const TCaptionKey& o) const {
    return Dpi == o.Dpi && Style == o.Style && Align == o.Align && Buddy == o.Buddy && Window == o.Window &&
           Text == o.Text && Font == o.Font;
  }
};

size_t qHash(const TCaptionKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.Font, k.Dpi, k.Style, k.Align, k.Buddy, k.Window, k.Text);
}

// Caption sizes measured so far. Measuring a text lays it out (shaping
// included), the largest part of making an input; forms open again and again
// with the same captions.
QHash<TCaptionKey, QSize>& CaptionSizes() {
  static QHash<TCaptionKey, QSize> sizes;
  return sizes;
}
}  // namespace VelCustomControlImpl

void TVelLabel::FitToText() {
  ensurePolished();
  // With the label's plain settings its size depends only on what the key
  // holds; any other setting measures the usual way.
  const bool plain = !wordWrap() && margin() == 0 && indent() < 0 && frameWidth() == 0 &&
                     contentsMargins().isNull() && textFormat() == Qt::AutoText && minimumSize().isNull() &&
                     sizePolicy() == QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label);
  if (!plain) {
    adjustSize();
    return;
  }
  const VelCustomControlImpl::TCaptionKey key{font(),        logicalDpiY(),       quintptr(style()), int(alignment()),
                                              buddy() != nullptr, isWindow(), text()};
  auto& sizes = VelCustomControlImpl::CaptionSizes();
  const auto it = sizes.constFind(key);
  if (it != sizes.constEnd()) {
    resize(*it);
    return;
  }
  adjustSize();
  if (sizes.size() >= 4096) sizes.clear();
  sizes.insert(key, size());
}

void TVelLabel::SetCaption(const QString& caption) {
  setText(caption);
  FitToText();
  // A hidden label gets its resize event only when shown: place it now.
  if (OnResized) OnResized();
}

void TVelLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  if (OnResized) OnResized();
}

// -------------------------------------------------------- TVelCustomControl

TVelCustomControl::TVelCustomControl(QWidget* parent) : QLineEdit(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(0, 0, 189, 25);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!FChanging) Change();
  });
  connect(this, &QLineEdit::textEdited, this, [this] { FModified = true; });
  AdjustHeight();
}

TVelCustomControl::~TVelCustomControl() {
  // The password style goes with this object: the widget drops it first.
  // Without one the widget has the application's style and nothing is to
  // be done (setting a style sends a style change through the widget).
  if (FPasswordStyle) setStyle(nullptr);
}

void TVelCustomControl::SetMaxLength(int value) {
  FMaxLength = value < 0 ? 0 : value;
  // Qt sets the text again for any limit, the same one too (the undo steps
  // and the selection go, the change is announced): only a new one is given.
  const int limit = FMaxLength > 0 ? FMaxLength : 32767;
  if (maxLength() != limit) setMaxLength(limit);
}

void TVelCustomControl::SetPasswordChar(QChar value) {
  if (value == FPasswordChar) return;
  FPasswordChar = value;
  if (value.isNull()) {
    setEchoMode(QLineEdit::Normal);
    setStyle(nullptr);
    FPasswordStyle.reset();
  } else {
    auto style = std::make_unique<VelCustomControlImpl::TPasswordStyle>(value);
    setStyle(style.get());
    FPasswordStyle = std::move(style);
    setEchoMode(QLineEdit::Password);
  }
  update();
}

void TVelCustomControl::SetBorderStyle(TEditBorderStyle value) {
  FBorderStyle = value;
  setFrame(value == bsSingle);
  AdjustHeight();
}

void TVelCustomControl::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustHeight();
}

void TVelCustomControl::SetCharCase(TEditCharCase value) {
  FCharCase = value;
  if (value == ecUpperCase) SetWindowText(text().toUpper());
  if (value == ecLowerCase) SetWindowText(text().toLower());
}

int TVelCustomControl::GetSelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

int TVelCustomControl::GetSelLength() const { return hasSelectedText() ? int(selectedText().size()) : 0; }

void TVelCustomControl::SetSelStart(int value) {
  deselect();
  setCursorPosition(qBound(0, value, int(text().size())));
}

void TVelCustomControl::SetSelLength(int value) {
  const int start = GetSelStart();
  setSelection(start, qMax(0, value));
}

void TVelCustomControl::Clear() { SetWindowText(QString()); }

TVelColor TVelCustomControl::Color() const { return VelQColorToColor(palette().color(QPalette::Base)); }

void TVelCustomControl::SetColor(TVelColor value) { VelSetPaletteColor(this, QPalette::Base, VelColorToQColor(value)); }

void TVelCustomControl::SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

void TVelCustomControl::AdjustHeight() {
  if (!FAutoSize || FBorderStyle != bsSingle) return;
  // Text height plus 8 border units (a border unit is one pixel here).
  resize(width(), fontMetrics().height() + 8);
}

void TVelCustomControl::SetWindowText(const QString& value) {
  FModified = false;
  if (value == text()) return;
  setText(value);
}

void TVelCustomControl::Change() {
  if (FOnChange) FOnChange(this);
}

void TVelCustomControl::KeyDown(int&, Qt::KeyboardModifiers) {}

void TVelCustomControl::KeyPress(QChar& ch) {
  if (ch.isNull() || ch.unicode() < 0x20) return;
  if (FCharCase == ecUpperCase) ch = ch.toUpper();
  if (FCharCase == ecLowerCase) ch = ch.toLower();
}

void TVelCustomControl::keyPressEvent(QKeyEvent* e) {
  try {
    int key = e->key();
    KeyDown(key, e->modifiers());
    if (key == 0) {
      e->accept();
      return;
    }
    const QString typed = e->text();
    if (e->matches(QKeySequence::Paste) && RefuseOverlong(ClipboardLine())) {
      e->accept();
      return;
    }
    if (typed.size() == 1) {
      QChar ch = typed[0];
      KeyPress(ch);
      if (ch.isNull()) {
        e->accept();
        return;
      }
      // A printable character beyond the field's length (an edit that moves
      // on when full has left already).
      if (ch.isPrint() && hasFocus() && RefuseOverlong(QString(ch))) {
        e->accept();
        return;
      }
      if (ch != typed[0]) {
        QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(), ushort(e->count()));
        QLineEdit::keyPressEvent(&changed);
        e->setAccepted(changed.isAccepted());
        return;
      }
    }
    QLineEdit::keyPressEvent(e);
  } catch (const EVelError& err) {
    e->accept();
    VelShowEditError(err);
  }
}

bool TVelCustomControl::RefuseOverlong(const QString& inserted) {
  if (FMaxLength <= 0 || isReadOnly() || inserted.isEmpty()) return false;
  if (text().size() - selectedText().size() + inserted.size() <= FMaxLength) return false;
  VelDialogs::ShowInfo(QStringLiteral("%1最多%2个字符").arg(FieldCaption()).arg(FMaxLength));
  return true;
}

void TVelCustomControl::PasteFromClipboard() {
  if (!RefuseOverlong(ClipboardLine())) paste();
}

void TVelCustomControl::contextMenuEvent(QContextMenuEvent* e) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // The standard menu, its paste checked for the length like Ctrl+V.
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QAction* a : menu->actions()) {
    // Qt names the action "edit-paste" in newer versions; its text always
    // ends with the paste shortcut.
    const bool paste = a->objectName() == QLatin1String("edit-paste") ||
                       a->text().endsWith(QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText));
    if (!paste) continue;
    disconnect(a, &QAction::triggered, nullptr, nullptr);
    connect(a, &QAction::triggered, this, [this] { PasteFromClipboard(); });
  }
  menu->popup(e->globalPos());
  e->accept();
}

void TVelCustomControl::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() == QEvent::FontChange) AdjustHeight();
}

// ----------------------------------------------------------- TVelCustomEdit

TVelCustomEdit::TVelCustomEdit(QWidget* parent, bool emptyAllowed) : TVelCustomControl(parent), FEmpty(emptyAllowed) {
  SetColor(clVelWindow);
  SetupInternalLabel();
}

TVelCustomEdit::~TVelCustomEdit() {
  if (FEditLabel) delete FEditLabel.data();
}

void TVelCustomEdit::SetupInternalLabel() {
  if (FEditLabel) return;
  FEditLabel = new TVelLabel(this, parentWidget());
  FEditLabel->setBuddy(this);
  FEditLabel->OnResized = [this] { PlaceLabel(); };
  if (parentWidget()) FEditLabel->setVisible(!isHidden());
  Set_Empty(FEmpty);
  PlaceLabel();
}

void TVelCustomEdit::Set_HelpStr(const QString& value) {
  FHelpString = value;
  setToolTip(value);
}

void TVelCustomEdit::Set_Empty(bool value) {
  FEmpty = value;
  VelColourCaption(FEditLabel, value);
}

void TVelCustomEdit::Set_LabelPosition(TLabelPosition value) {
  if (!FEditLabel) return;
  FLabelPosition = value;
  PlaceLabel();
}

void TVelCustomEdit::Set_LabelSpacing(int value) {
  FLabelSpacing = value;
  PlaceLabel();
}

QPoint VelLabelPlace(TLabelPosition position, const QRect& c, const QSize& label, int s, bool centred) {
  const int lw = label.width();
  const int lh = label.height();
  const int sideTop = centred ? c.y() + (c.height() - lh) / 2 : c.y();
  switch (position) {
    case lpAbove: return QPoint(c.x(), c.y() - lh - s);
    case lpBelow: return QPoint(c.x(), c.y() + c.height() + s);
    case lpLeft: return QPoint(c.x() - lw - s, sideTop);
    case lpRight: return QPoint(c.x() + c.width() + s, sideTop);
  }
  return QPoint(0, 0);
}

void VelSetPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  const QPalette& current = widget->palette();
  const QBrush brush(colour);
  bool held = true;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    held = held && current.isBrushSet(group, role) && current.brush(group, role) == brush;
  if (held) return;
  // The edits and captions of a form start from the same palette and take
  // the same few colours: the palette made from a start and a colour is
  // kept and handed out again (palettes are shared copies), instead of a
  // copy changed for every widget. The start is held, so "a copy of it"
  // can only mean that palette.
  struct TMade {
    QPalette From;
    QPalette::ColorRole Role = QPalette::NoRole;
    QColor Colour;
    QPalette Made;
  };
  thread_local std::array<TMade, 8> made;
  thread_local size_t next = 0;
  for (const TMade& m : made)
    if (m.Role == role && m.Colour == colour && m.From.isCopyOf(current)) {
      widget->setPalette(m.Made);
      return;
    }
  QPalette p = current;
  p.setColor(role, colour);
  made[next++ % made.size()] = {current, role, colour, p};
  widget->setPalette(p);
}

int VelTextWidth(const QFont& font, const QString& text) {
  static QHash<std::pair<QFont, QString>, int> widths;
  std::pair<QFont, QString> key(font, text);
  const auto it = widths.constFind(key);
  if (it != widths.constEnd()) return *it;
  const int width = QFontMetrics(font).horizontalAdvance(text);
  if (widths.size() >= 4096) widths.clear();
  widths.insert(std::move(key), width);
  return width;
}

void VelColourCaption(QLabel* label, bool emptyAllowed) {
  if (!label) return;
  VelSetPaletteColor(label, QPalette::WindowText, VelColorToQColor(emptyAllowed ? clVelEmptyAllowed : clVelRequired));
}

bool VelCaptionFollows(QWidget* control, QLabel* label, QEvent* e) {
  if (!label) return false;
  switch (e->type()) {
    case QEvent::ParentChange:
      label->setParent(control->parentWidget());
      if (control->parentWidget()) label->show();
      return true;
    case QEvent::ShowToParent:
      if (control->parentWidget()) label->show();
      return false;
    case QEvent::HideToParent:
      label->hide();
      return false;
    case QEvent::EnabledChange:
      label->setEnabled(control->isEnabled());
      return false;
    default:
      return false;
  }
}

void VelReportEmpty(const QLabel* caption) {
  VelDialogs::MessageBox((caption ? caption->text() : QString()) + VelEditText::NotEmpty(), VelEditText::HintTitle(),
                         TVelMsgIcon::Warning, mbOK);
}

void TVelCustomEdit::PlaceLabel() {
  if (!FEditLabel) return;
  FEditLabel->move(VelLabelPlace(FLabelPosition, geometry(), FEditLabel->size(), FLabelSpacing, true));
}

void TVelCustomEdit::SetBounds(int left, int top, int width, int height) {
  TVelCustomControl::SetBounds(left, top, width, height);
  PlaceLabel();
}

void TVelCustomEdit::_TryFocus() {
  if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
    setFocus(Qt::OtherFocusReason);
  else
    SelectNextControl(true);
}

void TVelCustomEdit::SelectNextControl(bool forward) { focusNextPrevChild(forward); }

void TVelCustomEdit::RefocusAfterFailedExit() {
  setFocus(Qt::OtherFocusReason);
  deselect();
  setCursorPosition(int(text().size()));
}

void TVelCustomEdit::DoEnter() {
  if (AutoSelect() && QApplication::mouseButtons() == Qt::NoButton) selectAll();
  FOldColor = Color();
  SetColor(FGetFocusColor);
  if (AutoSelect() && QApplication::mouseButtons() == Qt::NoButton) selectAll();
}

void TVelCustomEdit::DoExit() {
  if (FMustFull && MaxLength() > 0 && text().size() < MaxLength()) {
    VelDialogs::MessageBox(VelEditText::MustFull(), VelEditText::HintTitle(), TVelMsgIcon::Warning, mbOK);
    RefocusAfterFailedExit();
    return;
  }
  SetColor(FOldColor);
}

void TVelCustomEdit::focusInEvent(QFocusEvent* e) {
  TVelCustomControl::focusInEvent(e);
  if (FInExit) {
    FHasFocus = true;
    ReEntered();
    return;
  }
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
    if (FHasFocus) return;
  }
  FHasFocus = true;
  try {
    DoEnter();
  } catch (const EVelError& err) {
    VelShowEditError(err);
  }
}

void TVelCustomEdit::focusOutEvent(QFocusEvent* e) {
  TVelCustomControl::focusOutEvent(e);
  // Another window taking the activation (a popup, a message box) does not
  // leave the input; only a focus move inside the window does.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  if (!FHasFocus) return;
  FHasFocus = false;
  FInExit = true;
  try {
    FocusLost();
    DoExit();
  } catch (const EVelError& err) {
    FInExit = false;
    VelShowEditError(err);
  }
  FInExit = false;
}

void TVelCustomEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  TVelCustomControl::KeyDown(key, shift);
  const bool ctrl = shift & Qt::ControlModifier;
  if (key == Qt::Key_Backspace && !ctrl) {
    if (GetSelStart() == 0 && GetSelLength() == 0 && text().isEmpty() && !FBackCtl) {
      SelectNextControl(false);
      key = 0;
    }
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Down && ctrl)) {
    const int len = int(LengthText().trimmed().size());
    if ((len == MaxLength() && FFullCtl) || MaxLength() == 0 || !FMustFull) {
      SelectNextControl(true);
      key = 0;
    }
  } else if (key == Qt::Key_Up && ctrl) {
    if (!FBackCtl) SelectNextControl(false);
  }
}

QString TVelCustomEdit::FieldCaption() const { return FEditLabel ? FEditLabel->Caption() : QString(); }

void TVelCustomEdit::KeyPress(QChar& ch) {
  // A character refused by a descendant (null here) still counts.
  if (FFullCtl && MaxLength() > 0 && ch != QChar(u'\b') &&
      LengthText().trimmed().size() >= MaxLength())
    SelectNextControl(true);
  TVelCustomControl::KeyPress(ch);
}

void TVelCustomEdit::moveEvent(QMoveEvent* e) {
  TVelCustomControl::moveEvent(e);
  PlaceLabel();
}

void TVelCustomEdit::resizeEvent(QResizeEvent* e) {
  TVelCustomControl::resizeEvent(e);
  PlaceLabel();
}

void TVelCustomEdit::changeEvent(QEvent* e) {
  TVelCustomControl::changeEvent(e);
  VelCaptionFollows(this, FEditLabel, e);
  if (e->type() == QEvent::LayoutDirectionChange && FEditLabel) FEditLabel->setLayoutDirection(layoutDirection());
}

bool TVelCustomEdit::event(QEvent* e) {
  if (e->type() != QEvent::EnabledChange && VelCaptionFollows(this, FEditLabel, e)) PlaceLabel();
  return TVelCustomControl::event(e);
}
