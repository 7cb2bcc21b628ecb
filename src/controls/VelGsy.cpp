/*
 * Builds the phrase list with its tick boxes and the OK and cancel buttons, and wraps it as a
 * popup for a combo edit. The list items hold the tick state themselves: SetSelValue ticks them
 * from a comma text and SelValue joins them back into one. The popup doesn't change the edit
 * directly; it calls CloseUp on it, and the edit then fetches the result with GetValue. FState
 * decides whether that is the ticked phrases or the value set before.
 */
#include "controls/VelGsy.h"

#include "controls/VelCommaText.h"
#include "controls/VelPopup.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <qdrawutil.h>

namespace {
// The flag has to match this text exactly for a phrase to start ticked; any other flag, the empty
// one included, leaves it unticked.
const QString kChecked = QStringLiteral("选中");
}

TGlossary::TGlossary(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  clbGlosary = new QListWidget(this);
  clbGlosary->setGeometry(0, 0, 184, 124);
  clbGlosary->setFrameShape(QFrame::NoFrame);
  // The list takes no focus, so typing stays with the edit, which sends it navigation keys through
  // ForwardKey.
  clbGlosary->setFocusPolicy(Qt::NoFocus);
  clbGlosary->setUniformItemSizes(true);
  Bevel1 = new QFrame(this);
  Bevel1->setGeometry(0, 124, 184, 4);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  cbCancel = new TCalcBtn(this);
  cbCancel->Caption = QStringLiteral("取消");
  cbCancel->setGeometry(92, 130, 44, 20);
  cbOk = new TCalcBtn(this);
  cbOk->Caption = QStringLiteral("确定");
  cbOk->setGeometry(139, 130, 44, 20);
  for (auto [key, ch] : {std::pair{cbOk, QChar(u'o')}, std::pair{cbCancel, QChar(u'c')}}) {
    key->SetStyle(ebsGlyph);
    key->SetActive(true);
    // Clicks run through ProcessKey like keys, with o for OK and c for cancel.
    connect(key, &QAbstractButton::clicked, this, [this, ch = ch] { ProcessKey(ch); });
  }
  setFixedSize(184, 151);
  // The list's own wheel scrolling gives way to the panel's.
  clbGlosary->viewport()->installEventFilter(this);
}

bool TGlossary::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Wheel && watched == clbGlosary->viewport()) {
    // The viewport gets the wheel event before the panel does; returning true keeps the list from
    // scrolling on top of the moved highlight.
    wheelEvent(static_cast<QWheelEvent*>(e));
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TGlossary::AddItem(const QString& itemName, const QString& isCheck) {
  // Passing the list to the constructor appends the item and makes the list its owner, so clear()
  // deletes it.
  auto* item = new QListWidgetItem(itemName, clbGlosary);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  item->setCheckState(isCheck == kChecked ? Qt::Checked : Qt::Unchecked);
  item->setSizeHint(QSize(0, 13));
}

void TGlossary::ClearItem() { clbGlosary->clear(); }

// Unticks the phrases but keeps them, unlike ClearItem, which removes them.
void TGlossary::Clear() {
  for (int i = 0; i < clbGlosary->count(); ++i) clbGlosary->item(i)->setCheckState(Qt::Unchecked);
}

int TGlossary::GloCount() const { return clbGlosary->count(); }

// The phrases come out in list order, whatever the order of ticking.
QVariant TGlossary::SelValue() const {
  QStringList ticked;
  for (int i = 0; i < clbGlosary->count(); ++i)
    if (clbGlosary->item(i)->checkState() == Qt::Checked) ticked << clbGlosary->item(i)->text();
  return VelCommaJoin(ticked);
}

void TGlossary::SetSelValue(const QVariant& value) {
  // Kept whole for a cancel, including text that matches no phrase and so can't be rebuilt from
  // the ticks.
  FOldValue = value;
  const QStringList items = VelCommaSplit(VarIsEmptyOrNull(value) ? QString() : value.toString());
  for (int i = 0; i < clbGlosary->count(); ++i) {
    QListWidgetItem* item = clbGlosary->item(i);
    item->setCheckState(VelCommaIndexOf(items, item->text()) >= 0 ? Qt::Checked : Qt::Unchecked);
  }
}

void TGlossary::wheelEvent(QWheelEvent* e) {
  // The wheel moves the highlight: towards the user (down) the next phrase.
  const int dy = e->angleDelta().y();
  if (dy == 0 || clbGlosary->count() == 0) return QWidget::wheelEvent(e);
  // Without a highlighted row currentRow() is -1: down gives 0, and up gives -2, which is clamped
  // to 0. At either end of the list the highlight stays put.
  const int row = std::clamp(clbGlosary->currentRow() + (dy < 0 ? 1 : -1), 0, clbGlosary->count() - 1);
  clbGlosary->setCurrentRow(row);
  e->accept();
}

TPopupGlossary::TPopupGlossary(QWidget* owner, IComboEdit* combo) : TGlossary(owner), FCombo(combo) {
  // Makes room for the border that paintEvent draws: the panel grows on both sides and its
  // children move in by one border width. With a width of 2, 184 becomes 188 and the OK button
  // moves from 139 to 141.
  setFixedSize(184 + 2 * FBorderWidth, 151 + 2 * FBorderWidth);
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->move(w->pos() + QPoint(FBorderWidth, FBorderWidth));
  VelPreparePopup(this);
}

bool TPopupGlossary::IsOkRelabelled() const { return cbOk->Caption != QStringLiteral("确定"); }

void TPopupGlossary::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  for (TCalcBtn* b : findChildren<TCalcBtn*>()) b->SetFlat(value);
}

QVariant TPopupGlossary::GetValue() const { return FState == 1 ? FOldValue : SelValue(); }

void TPopupGlossary::SetWidth(int width) {
  if (width > 0) setFixedWidth(width);
}

// Cancelling also closes with true, so the edit does fetch a value, but FState makes GetValue
// return FOldValue. FState must therefore be set before CloseUp, which reads the value during the
// call.
void TPopupGlossary::ProcessKey(QChar key) {
  if (key == u'\r' || key == u'o') {
    FState = 0;
    FCombo->CloseUp(true);
  } else if (key == QChar(0x1B) || key == u'c') {
    // The cancelled state lasts for this close only.
    FState = 1;
    FCombo->CloseUp(true);
    FState = 0;
  }
}

// Escape closes without a value being fetched at all. Other keys are sent straight to the list,
// which has no focus to receive them by itself.
void TPopupGlossary::ForwardKey(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    FCombo->CloseUp(false);
    return;
  }
  QApplication::sendEvent(clbGlosary, e);
}

void TPopupGlossary::paintEvent(QPaintEvent* e) {
  TGlossary::paintEvent(e);
  QPainter p(this);
  qDrawShadePanel(&p, rect(), palette(), false, FBorderWidth / 2);
}
