/*
 * Puts a calculator on screen and drives TVelCalcEngine from buttons, keyboard, clipboard and
 * wheel. Button clicks and key presses both end in the virtual ProcessKey, so the popup's override
 * sees them alike; it hands the character to FEngine, and UpdateDisplay then copies the engine's
 * text and equal caption into the widgets. An EVelError raised on the way is caught in the click
 * and key handlers and shown there. The popup adds only the closing of its combo: accept on Enter
 * or "=" with nothing pending, cancel on Escape.
 */
#include "controls/VelCalc.h"

#include "controls/VelNumberText.h"
#include "controls/VelPopup.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWheelEvent>

namespace VelCalcImpl {
// Caption is what the button draws, Char what ProcessKey receives; they differ for "sqrt" (S),
// "1/x" (R) and "+/-" (I).
struct TKeyDef {
  const char16_t* Caption;
  char16_t Char;
  bool Red;
  int Column;  // 0-based
  int Row;     // 0-based
  int Columns = 1;
  int Rows = 1;
};
const TKeyDef Keys[] = {
    {u"7", u'7', false, 0, 0}, {u"8", u'8', false, 1, 0}, {u"9", u'9', false, 2, 0}, {u"/", u'/', true, 3, 0},
    {u"sqrt", u'S', false, 4, 0}, {u"C", u'C', true, 5, 0, 1, 2},
    {u"4", u'4', false, 0, 1}, {u"5", u'5', false, 1, 1}, {u"6", u'6', false, 2, 1}, {u"*", u'*', true, 3, 1},
    {u"%", u'%', false, 4, 1},
    {u"1", u'1', false, 0, 2}, {u"2", u'2', false, 1, 2}, {u"3", u'3', false, 2, 2}, {u"-", u'-', true, 3, 2},
    {u"1/x", u'R', false, 4, 2}, {u"<-", u'\b', true, 5, 2},
    {u"0", u'0', false, 0, 3}, {u"+/-", u'I', false, 1, 3}, {u".", u'.', false, 2, 3}, {u"+", u'+', true, 3, 3},
    {u"=", u'=', true, 4, 3, 2, 1},
};
// Columns are 29 apart and rows 24, so a 27 by 22 key leaves a gap of 2. A key over two columns is
// 29 + 27 = 56 wide, one over two rows 24 + 22 = 46 high, the sizes the constructor uses.
constexpr int ColumnX[] = {6, 35, 64, 93, 122, 151};
constexpr int RowY[] = {29, 53, 77, 101};
}  // namespace VelCalcImpl

TCalc::TCalc(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setFixedSize(184, 127);
  setAutoFillBackground(true);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  FPanel = new QFrame(this);
  FPanel->setGeometry(6, 3, 171, 21);
  FPanel->setFrameShape(QFrame::Panel);
  FPanel->setFrameShadow(QFrame::Sunken);
  FPanel->setAutoFillBackground(true);
  QPalette p = FPanel->palette();
  p.setColor(QPalette::Window, palette().color(QPalette::HighlightedText));
  FPanel->setPalette(p);
  FTextBox = new QLabel(FPanel);
  FTextBox->setGeometry(2, 1, 165, 19);
  FTextBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (const auto& k : VelCalcImpl::Keys) {
    auto* b = new TCalcBtn(this);
    b->Caption = QString::fromUtf16(k.Caption);
    b->TextColor = k.Red ? QColor(Qt::red) : QColor(Qt::blue);
    const int x = VelCalcImpl::ColumnX[k.Column];
    const int y = VelCalcImpl::RowY[k.Row];
    b->setGeometry(x, y, k.Columns == 1 ? 27 : 56, k.Rows == 1 ? 22 : 46);
    const QChar ch(k.Char);
    connect(b, &QAbstractButton::clicked, this, [this, ch] {
      try {
        ProcessKey(ch);
      } catch (const EVelError& e) {
        VelShowEditError(e);
      }
    });
    FKeys.emplace_back(ch, b);
  }
  // Comes after the loop because Key finds the "=" button through FKeys.
  UpdateDisplay();
}

TCalcBtn* TCalc::Key(QChar ch) const {
  for (const auto& [c, b] : FKeys)
    if (c == ch) return b;
  return nullptr;
}

void TCalc::SetDisplayValue(double value) {
  FEngine.SetDisplayValue(value);
  UpdateDisplay();
}

void TCalc::UpdateDisplay() {
  FTextBox->setText(FEngine.DisplayText());
  if (TCalcBtn* eq = Key(u'=')) {
    eq->Caption = FEngine.EqualCaption();
    eq->update();
  }
}

void TCalc::Copy() { QApplication::clipboard()->setText(FEngine.DisplayText()); }

void TCalc::Paste() {
  const QString text = QApplication::clipboard()->text().trimmed();
  if (text.isEmpty()) return;
  bool ok = false;
  // Reads the number in the C locale, so "1.5" is taken and "1,5" raises the error.
  const double v = text.toDouble(&ok);
  if (!ok) throw EVelConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  SetDisplayValue(v);
}

void TCalc::ProcessKey(QChar key) {
  // Characters 3 and 22 are what Ctrl+C and Ctrl+V deliver as key text.
  if (key.unicode() == 3) {
    Copy();
  } else if (key.unicode() == 22) {
    Paste();
  } else {
    FEngine.ProcessKey(key);
  }
  UpdateDisplay();
}

void TCalc::keyPressEvent(QKeyEvent* e) {
  QChar ch = e->text().isEmpty() ? QChar() : e->text()[0];
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = QChar(13);
  if (e->key() == Qt::Key_Escape) ch = QChar(27);
  // Keys without text, such as the arrows, go on to the base class.
  if (ch.isNull()) {
    QFrame::keyPressEvent(e);
    return;
  }
  try {
    ProcessKey(ch);
  } catch (const EVelError& err) {
    VelShowEditError(err);
  }
}

void TCalc::wheelEvent(QWheelEvent* e) {
  // One step per event, whatever the size of the delta. The error state is left out, or the step
  // would replace the "Error" text.
  if (FEngine.Status() != csError && e->angleDelta().y() != 0) {
    SetDisplayValue(FEngine.DisplayValue() + (e->angleDelta().y() > 0 ? 1 : -1));
    e->accept();
    return;
  }
  QFrame::wheelEvent(e);
}

TPopupCalc::TPopupCalc(QWidget* owner, IComboEdit* combo) : TCalc(owner), FCombo(combo) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(2);
  // Two pixels more on each side for the frame. Only direct children are shifted, as the label
  // already moves with its panel.
  setFixedSize(184 + 4, 127 + 4);
  for (QWidget* w : findChildren<QWidget*>())
    if (w->parentWidget() == this) w->move(w->pos() + QPoint(2, 2));
  VelPreparePopup(this);
}

void TPopupCalc::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  // The keys are always drawn raised.
  for (TCalcBtn* b : findChildren<TCalcBtn*>()) b->SetFlat(false);
}

void TPopupCalc::SetValue(const QVariant& value) {
  FEngine.SetValue(value.toDouble());
  UpdateDisplay();
}

void TPopupCalc::ProcessKey(QChar key) {
  // After 5 + 3 the first Enter goes to the engine and shows 8; nothing is pending then, so the
  // second one closes the popup.
  if ((key == QChar(13) || key == u'=') && !FEngine.IsOperationPending()) {
    if (FCombo) FCombo->CloseUp(true);
    return;
  }
  TCalc::ProcessKey(key);
}

void TPopupCalc::keyPressEvent(QKeyEvent* e) {
  // Must come before the base class, which would turn Escape into character 27 and clear the
  // number.
  if (e->key() == Qt::Key_Escape) {
    if (FCombo) FCombo->CloseUp(false);
    return;
  }
  TCalc::keyPressEvent(e);
}
