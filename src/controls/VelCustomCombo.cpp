/*
 * Builds combo boxes on QComboBox in layers: item lists that work on the combo's own items, a base
 * that turns Qt's signals into handler calls, a layer with styles, sorting and search by typing,
 * and a top layer with a caption label, integer values, colours and an empty check. A typed key
 * goes from keyPressEvent to KeyPress, which may let SelectItem choose and complete an item. A
 * choice ends in Select, which calls its own handler or else Change. Code that moves the index or
 * the text itself raises the shared flag FNoChange, so that the signal handlers stay silent
 * meanwhile.
 */
#include "controls/VelCustomCombo.h"

#include "base/VelClock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

QString OutOfBounds(int index) { return QStringLiteral("List index out of bounds (%1)").arg(index); }

// Gives every item of the drop-down list the combo's item height.
class TComboItemDelegate : public QStyledItemDelegate {
public:
  explicit TComboItemDelegate(TVelCustomCombo* combo) : QStyledItemDelegate(combo), FCombo(combo) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(FCombo->ItemHeight());
    return s;
  }

private:
  TVelCustomCombo* FCombo;
};

QString ApplyCase(const QString& s, TEditCharCase c) {
  return c == ecUpperCase ? s.toUpper() : c == ecLowerCase ? s.toLower() : s;
}

}  // namespace

// ---- item lists ----

int TVelCustomComboBoxStrings::Count() const { return FCombo->count(); }

QString TVelCustomComboBoxStrings::Strings(int index) const {
  CheckIndex(index);
  return FCombo->itemText(index);
}

QVariant TVelCustomComboBoxStrings::Objects(int index) const {
  CheckIndex(index);
  return FCombo->itemData(index);
}

void TVelCustomComboBoxStrings::SetObjects(int index, const QVariant& value) {
  CheckIndex(index);
  FCombo->setItemData(index, value);
}

void TVelCustomComboBoxStrings::CheckIndex(int index) const {
  // QComboBox answers a bad index with an empty text or does nothing, so the error has to be
  // raised here.
  if (index < 0 || index >= Count()) throw EVelListError(OutOfBounds(index));
}

void TVelCustomComboBoxStrings::InsertItem(int index, const QString& s) {
  // QComboBox selects the first item added to an empty list; the system's
  // combo keeps nothing selected and the typed text as it is.
  const bool none = FCombo->currentIndex() < 0;
  const QString text = FCombo->currentText();
  FCombo->insertItem(index, s);
  if (none && FCombo->currentIndex() >= 0) {
    // Going back to -1 empties the edit, which is why the text was read before the insertion. The
    // blocker keeps this step back from being signalled.
    const QSignalBlocker block(FCombo);
    FCombo->setCurrentIndex(-1);
    if (FCombo->isEditable()) FCombo->setEditText(text);
  }
}

int TVelCustomComboBoxStrings::Add(const QString& s) {
  const int at = Count();
  InsertItem(at, s);
  return at;
}

void TVelCustomComboBoxStrings::Insert(int index, const QString& s) { InsertItem(index, s); }

// Empties the list but keeps the typed text, unlike TVelCustomCombo::Clear, which empties both.
// Removing the current item would clear the edit, so the text is saved first.
void TVelCustomComboBoxStrings::Clear() {
  const QString text = FCombo->currentText();
  FCombo->QComboBox::clear();
  if (FCombo->isEditable()) FCombo->setEditText(text);
  FCombo->update();
}

void TVelCustomComboBoxStrings::Delete(int index) {
  CheckIndex(index);
  FCombo->removeItem(index);
}

int TVelCustomComboBoxStrings::IndexOf(const QString& s) const {
  for (int i = 0; i < Count(); ++i)
    if (FCombo->itemText(i).compare(s, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Calls may be nested: only the first stops painting and only the matching last EndUpdate starts
// it again. After two BeginUpdate calls, one EndUpdate leaves the count at 1 and the combo still
// frozen. An EndUpdate too many is ignored.
void TVelCustomComboBoxStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) FCombo->setUpdatesEnabled(false);
}

void TVelCustomComboBoxStrings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) {
    FCombo->setUpdatesEnabled(true);
    FCombo->update();
  }
}

QStringList TVelCustomComboBoxStrings::ToStringList() const {
  QStringList out;
  for (int i = 0; i < Count(); ++i) out << FCombo->itemText(i);
  return out;
}

int TVelComboBoxStrings::Add(const QString& s) {
  auto* box = qobject_cast<TVelCustomComboBox*>(FCombo);
  // Only a sorted TVelCustomComboBox chooses the place; otherwise the item goes to the end. The
  // returned index is the real position, which AddItem needs to attach its object to the right
  // item.
  const int at = box && box->Sorted() ? box->SortedPosition(s) : Count();
  InsertItem(at, s);
  return at;
}

void TVelComboBoxStrings::Insert(int index, const QString& s) {
  if (index < 0 || index > Count()) throw EOutOfResources(QStringLiteral("Unable to insert a line"));
  InsertItem(index, s);
}

void TVelComboBoxStrings::_Add(const QString& s, int value) {
  FValues.push_back(value);
  Add(s);
}

void TVelComboBoxStrings::_ClearValue() {
  FValues.clear();
  Clear();
}

int TVelComboBoxStrings::_GetValueIndex(int value) const {
  const auto it = std::find(FValues.begin(), FValues.end(), value);
  return it == FValues.end() ? -1 : int(it - FValues.begin());
}

// No selection, or a list that has no values at all, reads as 0. Once there are values, an index
// beyond them raises: with three values, -1 gives 0 and 3 raises.
int TVelComboBoxStrings::GetValueAt(int index) const {
  if (index == -1 || FValues.empty()) return 0;
  if (index < 0 || index >= int(FValues.size())) throw EVelListError(OutOfBounds(index));
  return FValues[size_t(index)];
}

// ---- TVelCustomCombo ----

TVelCustomCombo::TVelCustomCombo(QWidget* parent) : QComboBox(parent) {
  FItems = std::make_unique<TVelComboBoxStrings>(this);
  resize(145, 25);
  setFocusPolicy(Qt::StrongFocus);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(FDropDownCount);
  setItemDelegate(new TComboItemDelegate(this));
  // Qt sends activated only for a choice made by the user, so setting the index from code does not
  // reach Select.
  connect(this, &QComboBox::activated, this, [this](int) {
    if (!FNoChange) Select();
  });
}

TVelCustomCombo::~TVelCustomCombo() = default;

// Must be called after each setEditable(true), because Qt then makes a new line edit that has none
// of these settings. Qt's own completer is removed, as KeyPress does the completing here.
// textEdited reports typing but not setEditText, so texts set by code do not call Change from
// here.
void TVelCustomCombo::EditCreated() {
  QLineEdit* edit = lineEdit();
  if (!edit) return;
  edit->setCompleter(nullptr);
  edit->setTextMargins(0, 0, 0, 0);
  edit->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
  connect(edit, &QLineEdit::textEdited, this, [this] {
    if (!FNoChange) Change();
  });
}

void TVelCustomCombo::SetMaxLength(int value) {
  FMaxLength = std::max(0, value);
  if (lineEdit()) lineEdit()->setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TVelCustomCombo::SetDropDownCount(int value) {
  FDropDownCount = value;
  // The count is kept as given, while Qt is handed at least 1.
  setMaxVisibleItems(std::max(1, value));
}

void TVelCustomCombo::SetItemHeight(int value) {
  if (value <= 0) return;
  FItemHeight = value;
  // The item delegate is asked for the height only when the list is laid out, so a new height
  // needs a new layout.
  view()->doItemsLayout();
}

void TVelCustomCombo::SetItemIndex(int value) {
  if (value != currentIndex()) setCurrentIndex(value);
}

void TVelCustomCombo::SetTextQuietly(const QString& value) {
  // Puts the earlier state back instead of false, so a call made while FNoChange is already raised
  // does not lower it too soon.
  const bool old = FNoChange;
  FNoChange = true;
  SetText(value);
  FNoChange = old;
}

// Without an edit, the text can only choose an item: one that is not in the list leaves nothing
// selected.
void TVelCustomCombo::SetText(const QString& value) {
  if (isEditable())
    setEditText(value);
  else
    setCurrentIndex(FItems->IndexOf(value));
}

void TVelCustomCombo::Clear() {
  QComboBox::clear();
  if (isEditable()) setEditText(QString());
}

void TVelCustomCombo::AddItem(const QString& item, const QVariant& object) {
  const int at = FItems->Add(item);
  setItemData(at, object);
}

void TVelCustomCombo::DeleteSelected() {
  if (currentIndex() >= 0) removeItem(currentIndex());
}

void TVelCustomCombo::SelectAll() {
  if (lineEdit()) lineEdit()->selectAll();
}

int TVelCustomCombo::SelStart() const {
  if (!lineEdit()) return 0;
  // QLineEdit reports -1 as the selection start when nothing is selected, so the cursor position
  // stands in for it.
  return lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
}

int TVelCustomCombo::SelLength() const { return lineEdit() ? int(lineEdit()->selectedText().size()) : 0; }

QString TVelCustomCombo::SelText() const { return lineEdit() ? lineEdit()->selectedText() : QString(); }

void TVelCustomCombo::SetSelText(const QString& value) {
  if (lineEdit()) lineEdit()->insert(value);
}

void TVelCustomCombo::SetDroppedDown(bool value) {
  if (value == FDroppedDown) return;
  if (value)
    showPopup();
  else
    hidePopup();
  update();
}

void TVelCustomCombo::showPopup() {
  // The flag is set and DropDown runs before Qt opens the list, so a handler sees DroppedDown as
  // true and can still fill in items.
  FDroppedDown = true;
  DropDown();
  QComboBox::showPopup();
}

void TVelCustomCombo::hidePopup() {
  QComboBox::hidePopup();
  // hidePopup can be called with the list already closed; the flag lets CloseUp run once for each
  // opening.
  if (FDroppedDown) {
    FDroppedDown = false;
    CloseUp();
  }
}

void TVelCustomCombo::Change() {
  if (FOnChange) FOnChange(this);
}

// A select handler takes the place of Change: when one is set, the change handler is not called
// for a choice.
void TVelCustomCombo::Select() {
  if (FOnSelect)
    FOnSelect(this);
  else
    Change();
}

void TVelCustomCombo::DropDown() {
  if (FOnDropDown) FOnDropDown(this);
}

void TVelCustomCombo::CloseUp() {
  if (FOnCloseUp) FOnCloseUp(this);
}

// ---- TVelCustomComboBox ----

TVelCustomComboBox::TVelCustomComboBox(QWidget* parent) : TVelCustomCombo(parent) {
  setEditable(true);
  EditCreated();
}

void TVelCustomComboBox::SetStyle(TComboBoxStyle value) {
  FStyle = value;
  const bool editable = EditStyle();
  // Styles that agree on having an edit differ only in FStyle, so the line edit and its text are
  // left alone.
  if (editable == isEditable()) return;
  const int index = currentIndex();
  const QString text = currentText();
  FNoChange = true;
  setEditable(editable);
  // The new line edit gets the old text back. In the other direction typed text that is not an
  // item is lost, since only the index is carried over.
  if (editable) {
    EditCreated();
    setEditText(text);
  }
  setCurrentIndex(std::min(index, count() - 1));
  FNoChange = false;
}

// Rewrites the items already in the list; their old capitals are not kept, so "Red" turned into
// "RED" stays so after a return to ecNormal. Items added later are not converted here.
void TVelCustomComboBox::SetCharCase(TEditCharCase value) {
  FCharCase = value;
  if (value == ecNormal) return;
  const int index = currentIndex();
  // Rewriting the current item also writes it into the edit, so the typed text is saved first and
  // converted by itself.
  const QString text = currentText();
  FNoChange = true;
  for (int i = 0; i < count(); ++i) setItemText(i, ApplyCase(itemText(i), value));
  setCurrentIndex(index);
  if (isEditable()) setEditText(ApplyCase(text, value));
  FNoChange = false;
}

// Finds the first item that sorts after s, so an equal one goes behind those already there. With
// "Apple" and "Cherry", both "banana" and "apple" get position 1. The result is only meaningful
// while the items are in order.
int TVelCustomComboBox::SortedPosition(const QString& s) const {
  for (int i = 0; i < count(); ++i)
    if (itemText(i).compare(s, Qt::CaseInsensitive) > 0) return i;
  return count();
}

void TVelCustomComboBox::SetSorted(bool value) {
  if (value == FSorted) return;
  FSorted = value;
  if (!value) return;
  // Sort the items in place; the selected item stays selected.
  struct TItem {
    QString Text;
    QVariant Data;
    bool Selected;
  };
  std::vector<TItem> items;
  for (int i = 0; i < count(); ++i) items.push_back({itemText(i), itemData(i), i == currentIndex()});
  // The stable sort keeps items that differ only in capitals in their earlier order.
  std::stable_sort(items.begin(), items.end(),
                   [](const TItem& a, const TItem& b) { return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0; });
  const QString text = currentText();
  FNoChange = true;
  QComboBox::clear();
  int selected = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    addItem(items[i].Text, items[i].Data);
    // Qt selects the first item added to an empty list; this undoes it before the old selection is
    // restored below.
    if (i == 0) setCurrentIndex(-1);
    if (items[i].Selected) selected = int(i);
  }
  setCurrentIndex(selected);
  if (isEditable()) setEditText(text);
  FNoChange = false;
}

// Chooses the first item that begins with text and returns whether there was one. An empty text
// clears the selection, reports a change and still returns false, so KeyPress does not take the
// key as handled.
bool TVelCustomComboBox::SelectItem(const QString& text) {
  if (text.isEmpty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  int found = -1;
  for (int i = 0; i < count() && found < 0; ++i)
    if (itemText(i).startsWith(text, Qt::CaseInsensitive)) found = i;
  if (found < 0) return false;
  const int old = currentIndex();
  FNoChange = true;
  setCurrentIndex(found);
  if (EditStyle() && lineEdit()) {
    const QString item = itemText(found);
    // Comes after setCurrentIndex, which puts the item's own text in the edit. For "re" and the
    // item "Red car" the edit shows "red car" with the 5 characters from position 2 selected, so
    // the next key typed replaces the completed part.
    setEditText(text + item.mid(text.size()));
    lineEdit()->setSelection(int(text.size()), int(item.size() - text.size()));
  } else {
    FFilter = text;
  }
  FNoChange = false;
  // Typing further into the same item moves no index and so reports nothing; FNoChange is already
  // lowered when the handler runs.
  if (old != found) Select();
  return true;
}

// Works on ch in place: a changed character goes on to Qt in its new form, and a null one tells
// keyPressEvent that the key is used up. Without auto completion only the case is applied.
void TVelCustomComboBox::KeyPress(QChar& ch) {
  if (FCharCase != ecNormal) ch = ApplyCase(QString(ch), FCharCase).at(0);
  if (!FAutoComplete) return;
  if (!EditStyle()) {
    // A pause of 500 ms starts the search again.
    const QDateTime now = VelNow();
    if (!FLastTime.isValid() || FLastTime.msecsTo(now) >= 500) FFilter.clear();
    FLastTime = now;
  } else {
    // With an edit the search starts from the whole text, so no pause counts here.
    FFilter = Text();
  }
  if (ch == QChar(0x1B)) return;
  if (ch == u'\t') {
    if (FAutoDropDown && DroppedDown()) SetDroppedDown(false);
    return;
  }
  if (ch == u'\b') {
    if (EditStyle() && lineEdit()) {
      QLineEdit* edit = lineEdit();
      QString t = edit->text();
      int start = SelStart();
      if (edit->hasSelectedText()) {
        t.remove(start, SelLength());
        FNoChange = true;
        // The index is dropped before the text is set, because dropping it empties the edit. From
        // "red car" with "d car" selected, "re" is left with the cursor at 2.
        setCurrentIndex(-1);
        setEditText(t);
        FNoChange = false;
        edit->setCursorPosition(start);
      } else if (!t.isEmpty() && start > 0) {
        t.remove(start - 1, 1);
        FNoChange = true;
        setEditText(t);
        FNoChange = false;
        // Setting the text moves the cursor to the end, so it is put back: "abcd" with the cursor
        // at 2 becomes "acd" with the cursor at 1.
        edit->setCursorPosition(start - 1);
        FFilter = t;
      }
    } else {
      FFilter.chop(1);
    }
    // The deletion is already done; passing the key on would make the line edit delete once more.
    ch = QChar();
    Change();
    return;
  }
  if (FAutoDropDown && !DroppedDown()) SetDroppedDown(true);
  // A selected tail is usually the last completion and is left out of the search: in "red car"
  // with the selection starting at 2, typing "d" searches for "red", not "red card".
  const QString search = EditStyle() && lineEdit() && lineEdit()->hasSelectedText()
                             ? FFilter.left(SelStart()) + ch
                             : FFilter + ch;
  // Without a match ch stays, and in the edit styles Qt then inserts it as usual.
  if (SelectItem(search)) ch = QChar();
}

void TVelCustomComboBox::keyPressEvent(QKeyEvent* e) {
  const QString typed = e->text();
  // Keys that carry no single character, such as the arrows, skip the search and go straight to
  // Qt.
  if (typed.size() == 1 && (typed[0].isPrint() || typed[0] == u'\b' || typed[0] == QChar(0x1B) || typed[0] == u'\t')) {
    QChar ch = typed[0];
    KeyPress(ch);
    // In the list styles a printable key is the search's alone.
    const bool listSearch = FAutoComplete && !EditStyle() && typed[0].isPrint();
    if (ch.isNull() || listSearch) {
      e->accept();
      return;
    }
    if (ch != typed[0]) {
      // The text of a key event cannot be changed, so a new event carries the converted character,
      // for example "A" for a typed "a" under ecUpperCase.
      QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(), ushort(e->count()));
      TVelCustomCombo::keyPressEvent(&changed);
      return;
    }
  }
  TVelCustomCombo::keyPressEvent(e);
}

// ---- TVelCustomEComboBox ----

TVelCustomEComboBox::TVelCustomEComboBox(QWidget* parent) : TVelCustomComboBox(parent) {
  FDisabledFont = font();
  SetItemHeight(DefaultItemHeight());
  SetColor(clVelWindow);
  FEditLabel = new TVelLabel(this, parentWidget());
  FEditLabel->setBuddy(this);
  // A label that changes its size has to be placed again, since its position is worked out from
  // that size.
  FEditLabel->OnResized = [this] { PlaceLabel(); };
  if (parentWidget()) FEditLabel->setVisible(!isHidden());
  Set_Empty(false);
  PlaceLabel();
}

TVelCustomEComboBox::~TVelCustomEComboBox() {
  if (FEditLabel) delete FEditLabel.data();
}

QVariant TVelCustomEComboBox::_Value() const {
  const int v = Items()->GetValueAt(ItemIndex());
  // A stored value of 0 cannot be told from no selection: both read as an empty variant.
  return v == 0 ? QVariant() : QVariant(v);
}

// An empty or null value clears selection and text. Small integer types and texts holding a whole
// number are accepted, so " 12 " selects the item with value 12; other texts and types, such as a
// double, raise a conversion error.
void TVelCustomEComboBox::Set_Value(const QVariant& value) {
  if (VarIsEmptyOrNull(value)) {
    FNoChange = true;
    setCurrentIndex(-1);
    if (isEditable()) setEditText(QString());
    FNoChange = false;
    return;
  }
  int v = 0;
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::UShort:
      v = value.toInt();
      break;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      v = value.toString().trimmed().toInt(&ok);
      if (!ok) throw EVelConvertError(QStringLiteral("Data Conver Error!"));
      break;
    }
    default:
      throw EVelConvertError(QStringLiteral("DataType Not Support!"));
  }
  const int index = Items()->_GetValueIndex(v);
  // An unknown value leaves the combo as it was, without an error. The test against count()
  // matters because Clear on the items leaves the values in place.
  if (index < 0 || index >= count()) return;
  FNoChange = true;
  setCurrentIndex(index);
  if (isEditable()) setEditText(itemText(index));
  FNoChange = false;
}

void TVelCustomEComboBox::Set_Prompt(const QString& value) {
  SetTextQuietly(value);
  update();
}

bool TVelCustomEComboBox::_Validity() {
  // FEmpty true means the field may stay empty. Blanks count as content, since the text is not
  // trimmed.
  if (FEmpty || !Text().isEmpty()) return true;
  VelReportEmpty(FEditLabel);
  if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  SelectAll();
  return false;
}

void TVelCustomEComboBox::_TryFocus() {
  if (!isEnabled()) focusNextPrevChild(true);
}

void TVelCustomEComboBox::Set_Empty(bool value) {
  FEmpty = value;
  VelColourCaption(FEditLabel, value);
}

void TVelCustomEComboBox::Set_HelpStr(const QString& value) {
  FHelpStr = value;
  setToolTip(value);
}

void TVelCustomEComboBox::Set_EditFocusColor(TVelColor value) {
  FFocusColor = value;
  if (hasFocus()) SetColor(value);
  update();
}

// Despite its name, true enables the combo and false disables it; FDisable holds the enabled
// state, and changeEvent keeps it in step with isEnabled().
void TVelCustomEComboBox::Set_Disable(bool value) {
  if (value == FDisable) return;
  FDisable = value;
  setEnabled(value);
}

void TVelCustomEComboBox::Set_Flat(bool value) {
  FFlat = value;
  setFrame(!value);
  UpdateSolidBorder();
  ApplyDisabledLook();
}

void TVelCustomEComboBox::Set_DefaultHeight(bool value) {
  FDefaultHeight = value;
  SetItemHeight(DefaultItemHeight());
}

void TVelCustomEComboBox::Set_DisabledStyle(TVelDisabledStyle value) {
  FDisabledStyle = value;
  ApplyDisabledLook();
}

void TVelCustomEComboBox::Set_DisabledFont(const QFont& value) {
  FDisabledFont = value;
  ApplyDisabledLook();
}

void TVelCustomEComboBox::Set_ListColor(TVelColor value) {
  FListColor = value;
  QPalette p = view()->palette();
  p.setColor(QPalette::Base, VelColorToQColor(value));
  view()->setPalette(p);
}

TVelColor TVelCustomEComboBox::Color() const { return VelQColorToColor(palette().color(QPalette::Base)); }

void TVelCustomEComboBox::SetColor(TVelColor value) {
  QPalette p = palette();
  p.setColor(QPalette::Base, VelColorToQColor(value));
  p.setColor(QPalette::Button, VelColorToQColor(value));
  setPalette(p);
}

void TVelCustomEComboBox::Set_LabelPosition(TLabelPosition value) {
  FLabelPosition = value;
  PlaceLabel();
}

void TVelCustomEComboBox::Set_LabelSpacing(int value) {
  FLabelSpacing = value;
  PlaceLabel();
}

void TVelCustomEComboBox::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  PlaceLabel();
}

void TVelCustomEComboBox::PlaceLabel() {
  if (!FEditLabel) return;
  FEditLabel->move(VelLabelPlace(FLabelPosition, geometry(), FEditLabel->size(), FLabelSpacing, true));
}

void TVelCustomEComboBox::Change() {
  TVelCustomComboBox::Change();
  // FDropIndex is the index at the last opening of the list. Opened at 2, choosing 4 reports the
  // value of item 4, while choosing 2 again reports nothing.
  if (ItemIndex() != FDropIndex && FValueChanged) {
    const int index = ItemIndex();
    // An item without a value reports 0; the range test keeps GetValueAt from raising.
    const int v = index >= 0 && index < Items()->_ValuesCount() ? Items()->GetValueAt(index) : 0;
    FValueChanged(this, v);
  }
}

void TVelCustomEComboBox::DropDown() {
  // Taken before the handler runs, as that may refill the list and move the index.
  FDropIndex = ItemIndex();
  TVelCustomComboBox::DropDown();
}

void TVelCustomEComboBox::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const int key = e->key();
  // With the list closed, Enter and Ctrl+Down move to the next control; with it open they keep
  // their usual meaning. Ctrl+Up below goes back in both cases.
  if (!DroppedDown() && (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Down && ctrl))) {
    focusNextPrevChild(true);
    e->accept();
    return;
  }
  if (key == Qt::Key_Up && ctrl) {
    focusNextPrevChild(false);
    e->accept();
    return;
  }
  TVelCustomComboBox::keyPressEvent(e);
}

void TVelCustomEComboBox::keyReleaseEvent(QKeyEvent* e) {
  TVelCustomComboBox::keyReleaseEvent(e);
  const int key = e->key();
  // Deleting keys are left out, or the tail just removed would come back on release; the arrows
  // are left out so that moving the cursor does not select text.
  if (!AutoComplete() || !EditStyle() || !lineEdit() || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
      key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
    return;
  // Completes the text with the first longer item that begins with it.
  const QString text = lineEdit()->text();
  if (text.isEmpty()) return;
  for (int i = 0; i < count(); ++i) {
    const QString item = itemText(i);
    if (item.size() > text.size() && item.startsWith(text, Qt::CaseInsensitive)) {
      FNoChange = true;
      // Only the text is completed; the current index stays where it is.
      setEditText(text + item.mid(text.size()));
      FNoChange = false;
      lineEdit()->setSelection(int(text.size()), int(item.size() - text.size()));
      return;
    }
  }
}

void TVelCustomEComboBox::focusInEvent(QFocusEvent* e) {
  TVelCustomComboBox::focusInEvent(e);
  DoEnter();
  UpdateSolidBorder();
}

void TVelCustomEComboBox::focusOutEvent(QFocusEvent* e) {
  TVelCustomComboBox::focusOutEvent(e);
  // A drop-down list opening takes the focus only for a moment.
  if (e->reason() == Qt::PopupFocusReason) return;
  DoExit();
  UpdateSolidBorder();
}

void TVelCustomEComboBox::DoEnter() {
  // Read before the focus colour covers it, as DoExit and ApplyDisabledLook return to FOldColor.
  FOldColor = Color();
  SetColor(FFocusColor);
}

void TVelCustomEComboBox::DoExit() { SetColor(FOldColor); }

void TVelCustomEComboBox::enterEvent(QEnterEvent* e) {
  TVelCustomComboBox::enterEvent(e);
  if (!isEnabled()) return;
  FMouseIn = true;
  UpdateSolidBorder();
  Q_EMIT MouseEntered();
}

void TVelCustomEComboBox::leaveEvent(QEvent* e) {
  TVelCustomComboBox::leaveEvent(e);
  if (!isEnabled()) return;
  FMouseIn = false;
  UpdateSolidBorder();
  Q_EMIT MouseLeft();
}

void TVelCustomEComboBox::UpdateSolidBorder() {
  // FMouseIn can stay true when the combo is disabled under the pointer, because leaveEvent then
  // returns early; hence the test for isEnabled() here.
  const bool solid = DroppedDown() || hasFocus() || (FMouseIn && isEnabled());
  if (solid != FSolidBorder) {
    FSolidBorder = solid;
    // Only a flat combo shows and hides its frame this way; the state is tracked in either case.
    if (FFlat) setFrame(solid);
  }
}

void TVelCustomEComboBox::ApplyDisabledLook() {
  // FFontSwapped lets the normal font be saved once per disabling. A second call while disabled,
  // say from Set_DisabledStyle, would otherwise save the disabled font as the normal one.
  if (!isEnabled() && !FFontSwapped) {
    FNormalFont = font();
    FFontSwapped = true;
    setFont(FDisabledFont);
  } else if (isEnabled() && FFontSwapped) {
    FFontSwapped = false;
    setFont(FNormalFont);
  }
  setAutoFillBackground(FFlat && FDisabledStyle == dsOffice && !isEnabled());
  // A flat combo in the dsOffice style takes its parent's window colour while disabled, and the
  // branch below gives it its own colour again once enabled.
  if (FFlat && FDisabledStyle == dsOffice && !isEnabled() && parentWidget()) {
    QPalette p = palette();
    p.setColor(QPalette::Base, parentWidget()->palette().color(QPalette::Window));
    p.setColor(QPalette::Button, parentWidget()->palette().color(QPalette::Window));
    setPalette(p);
  } else if (isEnabled()) {
    SetColor(hasFocus() ? FFocusColor : FOldColor);
  }
}

void TVelCustomEComboBox::changeEvent(QEvent* e) {
  TVelCustomComboBox::changeEvent(e);
  VelCaptionFollows(this, FEditLabel, e);
  // Qt also sends this event when a parent is enabled or disabled, so the look and FDisable follow
  // that too.
  if (e->type() == QEvent::EnabledChange) {
    FDisable = isEnabled();
    ApplyDisabledLook();
    Q_EMIT EnabledChanged(isEnabled());
  }
}

bool TVelCustomEComboBox::event(QEvent* e) {
  // EnabledChange is left to changeEvent, which hands the event to VelCaptionFollows itself.
  if (e->type() != QEvent::EnabledChange && VelCaptionFollows(this, FEditLabel, e)) PlaceLabel();
  return TVelCustomComboBox::event(e);
}

void TVelCustomEComboBox::moveEvent(QMoveEvent* e) {
  TVelCustomComboBox::moveEvent(e);
  // The label's place is worked out from the combo's geometry, so it has to be renewed after each
  // move and, below, each resize.
  PlaceLabel();
}

void TVelCustomEComboBox::resizeEvent(QResizeEvent* e) {
  TVelCustomComboBox::resizeEvent(e);
  PlaceLabel();
}
