/*
 * Ties a one-line edit to a data set field, or to a value of its own when it has neither a source
 * nor a field name. Source signals reach the data link, whose callbacks show the value again and
 * refresh the buttons. Typing asks the link to start editing and marks it modified; leaving the
 * edit then stores the text through UpdateData, while values set from code take that path at once.
 * Buttons, labels, image and check box are plain descriptors that LayoutPieces turns into child
 * widgets, ending with the text margins that keep the text clear of them. Layout requests made
 * during a piece update are held and done once when it ends.
 */
#include "controls/VelCustomDBEdit.h"

#include "controls/VelNumberText.h"
#include "platform/ado/VelDataSource.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <qdrawutil.h>
#include <cmath>

// ----------------------------------------------------------- TFieldDataLink

TFieldDataLink::~TFieldDataLink() { Disconnect(); }

// The connected lambdas capture the link, while their context object is the control, so Qt would
// not drop them when the link alone goes. The destructor and a change of source must therefore
// disconnect here.
void TFieldDataLink::Disconnect() {
  for (const QMetaObject::Connection& c : FConnections) QObject::disconnect(c);
  FConnections.clear();
}

// A data independent link counts as active, so the buttons work without a source. A bound one
// needs a source, a data set and a field index that LookUpField has found.
bool TFieldDataLink::Active() const { return FDataIndepended || (FDataSource && FDataSource->DataSet() && FField >= 0); }

bool TFieldDataLink::CanModify() const {
  if (FDataIndepended) return !ReadOnly;
  return !ReadOnly && Active();
}

// Null means there is no bound field, either because the link is data independent or because the
// field was not found; callers test for it.
const TVelFieldDef* TFieldDataLink::FieldDef() const {
  if (FDataIndepended || !Active()) return nullptr;
  return &FDataSource->DataSet()->FieldDef(FField);
}

QVariant TFieldDataLink::Value() const {
  if (FDataIndepended) return DataIndependentValue;
  if (!Active()) return QVariant();
  return FDataSource->FieldValue(FFieldName);
}

// Returns whether the link is in editing afterwards. For a bound field FEditing is not set here
// but in DataSetEditingChanged, which runs on the source's StateChanged signal. CanModify comes
// first in the test because it also proves that FDataSource is not null.
bool TFieldDataLink::Edit() {
  if (FDataIndepended) {
    if (!FEditing && !ReadOnly) {
      FEditing = true;
      FModified = false;
      if (OnEditingChange) OnEditingChange();
    }
    return FEditing;
  }
  // A row to edit: the current one, or the one being inserted.
  if (CanModify() && FDataSource->State() == TVelDataSetState::dsBrowse && FDataSource->CurrentRow() >= 0) FDataSource->Edit();
  return FEditing;
}

// Any state other than browse counts as editing, provided the link may modify. OnEditingChange is
// raised on a real transition, and the modified flag starts afresh whether editing begins or ends.
void TFieldDataLink::DataSetEditingChanged() {
  const bool editing = FDataSource && FDataSource->State() != TVelDataSetState::dsBrowse && CanModify();
  if (editing == FEditing) return;
  FEditing = editing;
  FModified = false;
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::SetText(const QString& text) {
  if (FDataIndepended) {
    DataIndependentValue = text;
    RecordChanged();
    return;
  }
  const TVelFieldDef* def = FieldDef();
  // Without a bound field there is nowhere to store the text, so it is dropped without an error.
  if (!def) return;
  // An emptied number or date has no value; a text field keeps its text.
  SetValue(text.isEmpty() && !VelFieldTypeIsText(def->DataType) ? VarNull() : QVariant(text));
}

void TFieldDataLink::SetValue(const QVariant& value) {
  if (FDataIndepended) {
    DataIndependentValue = value;
    RecordChanged();
    return;
  }
  // The source announces the written field; the edit then shows it again.
  if (Active()) FDataSource->SetFieldValue(FFieldName, value);
}

void TFieldDataLink::Reset() { RecordChanged(); }

// The flag is cleared after the callback, not before: putting new text into the edit can run its
// Change, which marks the link modified although the user typed nothing.
void TFieldDataLink::RecordChanged() {
  if (OnDataChange) OnDataChange();
  FModified = false;
}

// Writes back only what was modified, so leaving an untouched edit stores nothing. When
// OnUpdateData throws, the clearing at the end is skipped. An independent link also ends its
// editing here, as no data set state will do it.
void TFieldDataLink::UpdateRecord() {
  if (FModified) {
    if (FDataIndepended) {
      if (OnUpdateData) OnUpdateData();
      FEditing = false;
    } else if (FField >= 0 && OnUpdateData) {
      OnUpdateData();
    }
  }
  FModified = false;
}

// Setting the same source again does nothing. Otherwise the old connections go before the pointer
// changes, and Rebind runs last, also for null, so that the edit shows the new situation at once.
void TFieldDataLink::SetDataSource(TVelDataSource* value) {
  if (value == FDataSource) return;
  Disconnect();
  FDataSource = value;
  if (FDataSource) {
    QObject* context = FControl;
    FConnections.push_back(QObject::connect(FDataSource, &TVelDataSource::DataSetChanged, context, [this] { Rebind(); }));
    FConnections.push_back(QObject::connect(FDataSource, &TVelDataSource::CurrentRowChanged, context, [this](int) { RecordChanged(); }));
    FConnections.push_back(QObject::connect(FDataSource, &TVelDataSource::FieldChanged, context, [this](int row, int field) {
      // A negative row or field means all of them. With field 2 bound and row 3 current, a change
      // of row -1, field 2 shows the value again, while row 4, field 2 is ignored.
      if ((field < 0 || field == FField) && (row < 0 || row == FDataSource->CurrentRow())) RecordChanged();
    }));
    FConnections.push_back(
        QObject::connect(FDataSource, &TVelDataSource::StateChanged, context, [this](TVelDataSetState) { DataSetEditingChanged(); }));
    FConnections.push_back(QObject::connect(FDataSource, &QObject::destroyed, context, [this] {
      // The source is being destroyed: its pointer is cleared before Rebind, which would otherwise
      // ask the dying object for its data set.
      FConnections.clear();
      FDataSource = nullptr;
      Rebind();
    }));
  }
  Rebind();
}

void TFieldDataLink::SetFieldName(const QString& value) {
  if (value == FFieldName) return;
  FFieldName = value;
  Rebind();
}

// An index of -1 makes the link inactive. It is set first so that a missing source, data set or
// name leaves no index from an earlier binding.
void TFieldDataLink::LookUpField() {
  FField = -1;
  if (FDataSource && FDataSource->DataSet() && !FFieldName.isEmpty()) FField = FDataSource->DataSet()->FieldIndex(FFieldName);
}

// The link is independent only while both the source and the field name are absent; a name without
// a source is merely inactive. Switching between the two modes discards the independent value and
// any editing in progress. The field is looked up before the callbacks, because they ask for
// Active and FieldDef, and the value is shown last.
void TFieldDataLink::Rebind() {
  const bool independent = !FDataSource && FFieldName.isEmpty();
  if (independent != FDataIndepended) {
    FDataIndepended = independent;
    DataIndependentValue = QVariant();
    FEditing = false;
    FModified = false;
  }
  LookUpField();
  if (OnActiveChange) OnActiveChange();
  if (!FDataIndepended) {
    DataSetEditingChanged();
  } else if (OnEditingChange) {
    OnEditingChange();
  }
  RecordChanged();
}

// -------------------------------------------------------------- descriptors

void TEditImage::Changed() {
  if (FEditControl) FEditControl->LayoutPieces();
}

// Goes through the setters, so several changed settings can ask for several layouts. Inside a
// piece update these requests fold into one.
void TEditImage::Assign(const TEditImage& source) {
  SetImages(source.FImages);
  SetImageIndex(source.FImageIndex);
  SetVisible(source.FVisible);
  SetWidth(source.FWidth);
}

void TEditImage::SetImageIndex(int value) {
  if (FImageIndex == value) return;
  FImageIndex = value;
  // Another index needs just a repaint: the space for the image comes from the set width or from
  // the first image, not from the one shown.
  if (FEditControl) FEditControl->update();
}

void TEditImage::SetImages(const QList<QPixmap>& value) {
  // The lists are not compared, so even the same images cause a new layout.
  FImages = value;
  Changed();
}

void TEditImage::SetUseImageHeight(bool value) {
  if (VelAssign(FUseImageHeight, value)) Changed();
}

void TEditImage::SetVisible(bool value) {
  if (VelAssign(FVisible, value)) Changed();
}

void TEditImage::SetWidth(int value) {
  if (VelAssign(FWidth, value)) Changed();
}

TEditLabel::TEditLabel(TVelCustomDBEdit* edit)
    : FEditControl(edit), FColor(VelQColorToColor(QApplication::palette().color(QPalette::ToolTipBase))),
      FFont(QApplication::font()) {}

void TEditLabel::Changed() {
  if (FEditControl) FEditControl->LayoutPieces();
}

void TEditLabel::Assign(const TEditLabel& source) {
  SetColor(source.FColor);
  SetText(source.FText);
  SetVisible(source.FVisible);
  SetWidth(source.FWidth);
  SetFont(source.FFont);
  SetPercent(source.FPercent);
  SetHint(source.FHint);
  SetShowHint(source.FShowHint);
  SetEnabled(source.FEnabled);
  SetCursor(source.FCursor);
}

void TEditLabel::SetColor(TVelColor value) {
  if (VelAssign(FColor, value)) Changed();
}

// With a width of 0 the label's width follows its text, so a new text needs a layout and not just
// a repaint. An existing label widget takes the text directly, because LayoutPieces may be put off
// by a piece update.
void TEditLabel::SetText(const QString& value) {
  if (FText == value) return;
  FText = value;
  if (!FEditControl) return;
  if (HitLabel) HitLabel->setText(value);
  FEditControl->LayoutPieces();
  FEditControl->update();
}

void TEditLabel::SetVisible(bool value) {
  if (VelAssign(FVisible, value)) Changed();
}

void TEditLabel::SetWidth(int value) {
  if (VelAssign(FWidth, value)) Changed();
}

void TEditLabel::SetFont(const QFont& value) {
  if (VelAssign(FFont, value)) Changed();
}

void TEditLabel::SetPercent(bool value) {
  if (VelAssign(FPercent, value)) Changed();
}

void TEditLabel::SetShowHint(bool value) {
  if (VelAssign(FShowHint, value)) Changed();
}

void TEditLabel::SetEnabled(bool value) {
  if (VelAssign(FEnabled, value)) Changed();
}

void TEditLabel::SetCursor(Qt::CursorShape value) {
  if (VelAssign(FCursor, value)) Changed();
}

void TEditCheckBox::Changed() {
  if (FEditControl) FEditControl->LayoutPieces();
}

void TEditCheckBox::SetVisible(bool value) {
  if (VelAssign(FVisible, value)) Changed();
}

// The state reaches the check box widget through LayoutPieces. A click by the user goes the other
// way, in EditCheckBoxClick.
void TEditCheckBox::SetState(Qt::CheckState value) {
  if (VelAssign(FState, value)) Changed();
}

void TEditCheckBox::SetHint(const QString& value) {
  if (VelAssign(FHint, value)) Changed();
}

void TEditCheckBox::SetEnabled(bool value) {
  if (VelAssign(FEnabled, value)) Changed();
}

// --------------------------------------------------------- TVelCustomDBEdit

namespace VelCustomDBEditImpl {
// A label inside the edit that reports its clicks.
class TEditHitLabel : public QLabel {
public:
  using QLabel::QLabel;
  TNotifyEvent Click, DblClick;
  // Passed to both handlers in place of the label: LayoutLabel sets it to the edit that owns the
  // label.
  QObject* Sender = nullptr;

protected:
  // Qt sends a double click as release, double click, release, so Click runs twice around one
  // DblClick.
  void mouseReleaseEvent(QMouseEvent* e) override {
    QLabel::mouseReleaseEvent(e);
    if (Click) Click(Sender);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QLabel::mouseDoubleClickEvent(e);
    if (DblClick) DblClick(Sender);
  }
};
}  // namespace VelCustomDBEditImpl

// The link's callbacks are set before anything can raise them. The piece update holds back the
// layouts that the steps between ask for, and the LayoutPieces call inside it makes sure that one
// is pending when it ends.
TVelCustomDBEdit::TVelCustomDBEdit(QWidget* parent, bool emptyAllowed) : TVelCustomMaskEdit(parent, emptyAllowed) {
  FDataLink = std::make_unique<TFieldDataLink>(this);
  FDataLink->OnDataChange = [this] {
    DataChanged();
    UpdateButtonStates();
  };
  FDataLink->OnEditingChange = [this] { EditingChanged(); };
  FDataLink->OnUpdateData = [this] { UpdateData(); };
  FDataLink->OnActiveChange = [this] { ActiveChanged(); };
  BeginPiecesUpdate();
  CreatePieces();
  ApplyAlignment();
  AdjustHeight();
  LayoutPieces();
  EndPiecesUpdate();
}

// Updates nest: with two open, the first end lowers the count from 2 to 1 and returns, the second
// reaches 0 and lays out once if something asked for it. An end without a begin leaves the count
// at 0. The pending flag is cleared before the layout so that it cannot be served twice.
void TVelCustomDBEdit::EndPiecesUpdate() {
  if (FPiecesUpdate > 0) --FPiecesUpdate;
  if (FPiecesUpdate > 0 || !FPiecesPending) return;
  FPiecesPending = false;
  LayoutPieces();
}

TVelCustomDBEdit::~TVelCustomDBEdit() {
  // The pieces refer back to the edit: drop their links before the widgets go.
  if (FEditButton) FEditButton->_OnChanged = nullptr;
  if (FEditButtons) FEditButtons->_OnChanged = nullptr;
}

void TVelCustomDBEdit::CreatePieces() {
  FEditButton = CreateEditButton();
  FEditButton->_OnChanged = [this] { LayoutPieces(); };
  FEditButtons = std::make_unique<TEditButtons>(this, true);
  FEditButtons->_OnChanged = [this](TEditButton*) { LayoutPieces(); };
  FEditImage = std::make_unique<TEditImage>(this);
  FBefLabel = std::make_unique<TEditLabel>(this);
  FAftLabel = std::make_unique<TEditLabel>(this);
  FEditCheckBox = std::make_unique<TEditCheckBox>(this);
}

// Takes ownership of the button, which must not be null, and frees the former one. A control
// already made for slot 0 stays and receives the new button's settings in the layout. The change
// callback belongs to the button object and has to be set again.
void TVelCustomDBEdit::SetMainButton(std::unique_ptr<TEditButton> button) {
  FEditButton = std::move(button);
  FEditButton->_OnChanged = [this] { LayoutPieces(); };
  LayoutPieces();
}

std::unique_ptr<TEditButton> TVelCustomDBEdit::CreateEditButton() { return std::make_unique<TEditButton>(this); }

TEditButtonControl* TVelCustomDBEdit::CreateEditButtonControl() {
  auto* c = new TEditButtonControl(this);
  // Just a starting size: LayoutPieces places a visible control, and ApplyButtonSettings then
  // matches its visibility to the button's.
  c->resize(10, 17);
  c->show();
  return c;
}

// ------------------------------------------------------------------ values

QVariant TVelCustomDBEdit::_Value() { return GetEditValue(); }

// An empty edit yields an unassigned value, not an empty string.
QVariant TVelCustomDBEdit::GetEditValue() {
  const QString t = GetText();
  return t.isEmpty() ? QVariant() : QVariant(t);
}

void TVelCustomDBEdit::Set_Value(const QVariant& value) {
  // A value the edit refuses (a date edit given text that is no date)
  // raises to the caller before the change test: no _OnValueChanged carries
  // a value the edit never took, and FValue keeps the last value taken.
  PostEditValue(value);
  ChangeTest(value);
}

// Stores the value past ChangeTest, so this raises no _OnValueChanged of its own, and later change
// tests compare with the value set here.
void TVelCustomDBEdit::_SetQueryValue(const QVariant& value) {
  PostEditValue(value);
  FValue = value;
}

// FValue is replaced before the handler runs, so a handler that sets the same value again finds no
// difference and does not start a loop.
void TVelCustomDBEdit::ChangeTest(const QVariant& value) {
  if (!VelValueDiffers(FValue, value)) return;
  FValue = value;
  ValueChanged(FValue);
}

void TVelCustomDBEdit::ValueChanged(const QVariant& value) {
  if (FValueChanged) FValueChanged(this, value);
}

// The order matters: the link is asked to edit first, then the text is shown, and UpdateData
// finally reads the text back from the edit to store it. If storing fails, Reset shows the stored
// value again before the exception goes on to the caller.
void TVelCustomDBEdit::PostEditValue(const QVariant& value) {
  FDataLink->Edit();
  InternalSetValue(value);
  // Called from inside the _OnUpdateData handler: the text changes, but the running UpdateData
  // does the storing, so starting another would recurse.
  if (FDataPosting) return;
  try {
    UpdateData();
  } catch (...) {
    FDataLink->Reset();
    throw;
  }
}

namespace {
// A value as the edit shows it: floating point in the program's own format,
// empty for Unassigned and Null.
QString ShownText(const QVariant& value) {
  if (VarIsEmptyOrNull(value)) return QString();
  if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) return VelFloatToStr(value.toDouble());
  // QVariant's own conversion would give these words in lower case.
  if (value.metaType().id() == QMetaType::Bool) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  return value.toString();
}
}  // namespace

void TVelCustomDBEdit::InternalSetValue(const QVariant& value) { InternalSetText(ShownText(value)); }

// Works as PostEditValue does, but takes the text as given, without ShownText, and leaves FValue
// and the change test alone.
void TVelCustomDBEdit::Set_Prompt(const QString& value) {
  FDataLink->Edit();
  InternalSetText(value);
  if (FDataPosting) return;
  try {
    UpdateData();
  } catch (...) {
    FDataLink->Reset();
    throw;
  }
}

void TVelCustomDBEdit::_SetDefault() { Set_Value(F_DefaultValue); }

bool TVelCustomDBEdit::_Validity() {
  if (!GetText().isEmpty() || _Empty()) return true;
  VelReportEmpty(_EditLabel());
  // Focus is taken before the selection is cleared, because entering the edit can select the whole
  // text. The caret then ends behind the last character.
  if (isEnabled() && isVisible()) setFocus(Qt::OtherFocusReason);
  deselect();
  setCursorPosition(int(text().size()));
  return false;
}

bool TVelCustomDBEdit::_ValidityUD() {
  if (_Empty()) return true;
  deselect();
  setCursorPosition(int(text().size()));
  return false;
}

// Text is validated only while the edit has the focus. A handler that sets handled to true has
// stored the data itself, and the default storing is skipped. FDataPosting is cleared on the
// failing path too; left set, it would stop later values from being stored.
void TVelCustomDBEdit::UpdateData() {
  if (FFocused) ValidateEdit();
  bool handled = false;
  if (FOnUpdateData) {
    FDataPosting = true;
    try {
      FOnUpdateData(this, handled);
    } catch (...) {
      FDataPosting = false;
      throw;
    }
    FDataPosting = false;
  }
  if (!handled) UpdatePostData();
}

void TVelCustomDBEdit::UpdatePostData() {
  // Data independent the full shown text is kept (literals of a mask
  // included); a field takes the value text.
  FDataLink->SetText(DataIndependent() ? EditText() : GetText());
}

// Shows the link's current value. A mask that was never set explicitly is dropped first, and a
// bound text field may supply its length limit before its text goes in. The modified flag is
// cleared last, since setting the text can run Change and set it.
void TVelCustomDBEdit::DataChanged() {
  if (!(FAssignedValues & evEditMask)) SetEditMaskText(QString());
  if (DataIndependent()) {
    const QVariant& v = FDataLink->DataIndependentValue;
    SetEditText(VarIsEmptyOrNull(v) ? QString() : v.toString());
  } else {
    TakeFieldMaxLength();
    const QString text = ShownText(FDataLink->Value());
    if (FFocused && FDataLink->CanModify())
      InternalSetText(text);
    else
      SetEditText(text);
  }
  UpdateControlReadOnly();
  SetModified(false);
}

// A limit taken from the former field is given up here; Rebind shows the value afterwards, and
// DataChanged then takes the limit of the new field.
void TVelCustomDBEdit::ActiveChanged() {
  ResetMaxLength();
  UpdateButtonStates();
}

// Removes only a limit that came from the field. If a field gave 20 and someone has since set 10,
// the two no longer match and the 10 stays.
void TVelCustomDBEdit::ResetMaxLength() {
  if (FFieldMaxLength > 0 && MaxLength() == FFieldMaxLength) SetMaxLength(0);
  FFieldMaxLength = 0;
}

// Applies to string fields with a known size, and only while no limit is set, so an explicit one
// wins.
void TVelCustomDBEdit::TakeFieldMaxLength() {
  const TVelFieldDef* def = FDataLink->FieldDef();
  if (!def || def->Size <= 0 || MaxLength() != 0) return;
  if (def->DataType != TVelFieldType::ftString && def->DataType != TVelFieldType::ftWideString) return;
  SetMaxLength(def->Size);
  // Read back instead of copying def->Size, because a masked edit replaces the requested limit
  // with the mask's length, and ResetMaxLength compares with the limit really in force.
  FFieldMaxLength = MaxLength();
}

void TVelCustomDBEdit::Reset() {
  FDataLink->Reset();
  selectAll();
}

// FReadOnly keeps the edit's own setting apart from what the link allows, so an edit locked for
// want of an active field opens again once one is bound.
void TVelCustomDBEdit::UpdateControlReadOnly() { setReadOnly(FReadOnly || !FDataLink->CanModify()); }

void TVelCustomDBEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  EditingChanged();
}

Qt::Alignment TVelCustomDBEdit::Alignment() const {
  return (FAssignedValues & evAlignment) ? FAlignment : DefaultAlignment();
}

void TVelCustomDBEdit::SetAlignment(Qt::Alignment value) {
  FAlignment = value;
  // Marks the alignment as explicit, so it overrides DefaultAlignment even when both are equal
  // now.
  FAssignedValues |= evAlignment;
  ApplyAlignment();
  update();
}

void TVelCustomDBEdit::ApplyAlignment() {
  // Focused (and without word wrap) the text window is left-aligned; other
  // alignments show while the edit is not focused.
  const Qt::Alignment h = (FFocused && !FWordWrap) ? Qt::AlignLeft : Alignment();
  setAlignment(h | Qt::AlignVCenter);
}

void TVelCustomDBEdit::Set_EditMask(const QString& value) {
  // The flag is tested along with the text, so the first assignment counts as explicit even if the
  // same mask is already in place.
  if ((FAssignedValues & evEditMask) && value == EditMask()) return;
  SetEditMask(value);
  // Must be set before the text is posted: posting makes the link show its value again, and
  // DataChanged would clear a mask that is not marked as assigned.
  FAssignedValues |= evEditMask;
  UpdatePostData();
}

void TVelCustomDBEdit::SetEditMaskText(const QString& value) { SetEditMask(value); }

// With a mask the limit is the mask's own length whatever value is passed, 0 included.
void TVelCustomDBEdit::SetMaxLength(int value) {
  TVelCustomMaskEdit::SetMaxLength(IsMasked() ? MaxChars() : value);
}

void TVelCustomDBEdit::Set_Flat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  // A flat edit is 2 pixels lower, has separators between its buttons and uses another default
  // button width, so both height and layout follow.
  AdjustHeight();
  LayoutPieces();
  UpdateBorder();
}

void TVelCustomDBEdit::SetAlwaysShowBorder(bool value) {
  if (FAlwaysShowBorder == value) return;
  FAlwaysShowBorder = value;
  UpdateBorder();
}

// The border counts as active while the edit is focused, under the mouse or told to show it.
// Nothing happens until that combined state changes; moving the mouse over a focused edit costs no
// repaint. Only the flat frame drawn in paintEvent depends on it, hence the condition on the
// repaint.
void TVelCustomDBEdit::UpdateBorder() {
  const bool active = FFocused || FMouseAboveControl || FAlwaysShowBorder;
  if (active == FBorderActive) return;
  FBorderActive = active;
  UpdateButtonStates();
  if (FFlat) update();
}

// ------------------------------------------------------------------ typing

void TVelCustomDBEdit::Change() {
  // Marks the link as well as the edit: UpdateRecord stores the text on leaving only if the link
  // knows of the change.
  FDataLink->Modified();
  SetModified(true);
  TVelCustomMaskEdit::Change();
}

void TVelCustomDBEdit::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  TVelCustomMaskEdit::KeyDown(key, shift);
  if (key == 0) return;
  // The keypad flag is removed so that a key on the numeric pad matches a shortcut defined without
  // it.
  const QKeySequence pressed(QKeyCombination(shift & ~Qt::KeypadModifier, Qt::Key(key)));
  // Plays a whole mouse click, down and then click, so a shortcut opens and closes a drop-down by
  // the same rules as the mouse. Clearing the key keeps the line edit from handling it too.
  auto press = [&](TEditButtonControl* c) {
    bool autoRepeat = false;
    bool handled = false;
    EditButtonDown(c, true, autoRepeat, handled);
    EditButtonClick(c);
    key = 0;
  };
  if (!FEditButton->_ShortCut().isEmpty() && pressed == FEditButton->_ShortCut() && !FEditButtonControlList.empty()) {
    // With the main button disabled the key is not consumed, yet the search for other shortcuts
    // still ends here.
    if (ButtonEnabled()) press(MakeButtonControl(0));
    return;
  }
  for (int i = 0; i < FEditButtons->Count(); ++i) {
    const TEditButton* b = FEditButtons->GetButton(i);
    // Slot 0 belongs to the main button, so extra button 0 is found in slot 1. The size test
    // covers a button whose slot no layout has made yet.
    if (!b->_ShortCut().isEmpty() && pressed == b->_ShortCut() && size_t(i + 1) < FEditButtonControlList.size()) {
      press(MakeButtonControl(size_t(i + 1)));
      return;
    }
  }
  if (key == Qt::Key_A && (shift & Qt::ControlModifier)) {
    selectAll();
    key = 0;
    return;
  }
  // Deleting and Shift+Insert change the text without a typed character that KeyPress would see,
  // so the link is put into editing here, before the line edit acts on the key.
  if ((key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier))) && !FReadOnly) FDataLink->Edit();
}

void TVelCustomDBEdit::KeyPress(QChar& ch) {
  TVelCustomMaskEdit::KeyPress(ch);
  if (ch.isNull()) return;
  const ushort c = ch.unicode();
  if (c == 0x1B) {
    // Esc is the edit's only while it is modified; otherwise a dialog takes it.
    if (Modified()) {
      FDataLink->Reset();
      selectAll();
      ch = QChar();
    }
    return;
  }
  // Enter is consumed here as a character, so the line edit's own handling does not see it.
  if (c == 13 || c == 10) {
    ch = QChar();
    return;
  }
  // Besides printable characters, backspace (8), Ctrl+V (0x16) and Ctrl+X (0x18) change the text.
  // Editing starts before the line edit applies them.
  if ((c == 8 || c == 0x16 || c == 0x18 || (c >= 0x20 && c <= 0xF8F5)) && !FReadOnly) FDataLink->Edit();
}

// ------------------------------------------------------------------- focus

void TVelCustomDBEdit::DoEnter() {
  // Set before Reset, because DataChanged, alignment and border all depend on it.
  FFocused = true;
  FDataLink->Reset();
  TVelCustomMaskEdit::DoEnter();
  // While a mouse button is down the user is placing the caret or starting a selection, and
  // selecting everything would override that.
  if (AutoSelect() && QApplication::mouseButtons() == Qt::NoButton) selectAll();
  UpdateBorder();
  ApplyAlignment();
  update();
}

void TVelCustomDBEdit::FocusLost() {
  UpdateBorder();
  update();
  // Typed text is reported through _OnValueChanged here, once on losing the focus, and not at each
  // keystroke.
  ChangeTest(QVariant(GetText()));
}

// True when the focus is nowhere in the application, or on a widget that is neither the popup nor
// inside it.
bool TVelCustomDBEdit::FocusLeftPopup(const QWidget* popup) {
  const QWidget* to = QApplication::focusWidget();
  return !to || (to != popup && !popup->isAncestorOf(to));
}

// Storing comes first, while FFocused is still true, so UpdateData validates the text. If it
// fails, the text is selected, the focus is taken back and the rest of the leave is skipped. After
// a success Reset shows the stored value in its unfocused form.
void TVelCustomDBEdit::DoExit() {
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    selectAll();
    setFocus(Qt::OtherFocusReason);
    throw;
  }
  FFocused = false;
  FDataLink->Reset();
  // The caret moves back two places but not below the start: from 5 to 3, from 1 to 0.
  if (IsMasked() && !hasSelectedText()) setCursorPosition(qMax(0, cursorPosition() - 2));
  UpdateBorder();
  // A button still holding the mouse would go on receiving mouse events after the focus has left
  // the edit.
  for (auto& pair : FEditButtonControlList)
    if (pair.Control && QWidget::mouseGrabber() == pair.Control) pair.Control->releaseMouse();
  ApplyAlignment();
  TVelCustomMaskEdit::DoExit();
}

// ------------------------------------------------------------------ layout

QRect TVelCustomDBEdit::ClientRect() const { return hasFrame() ? rect().adjusted(2, 2, -2, -2) : rect(); }

// From here on the given insets replace the computed ones. A negative Right keeps the computed
// right margin and fixes only the top.
void TVelCustomDBEdit::SetTextInsets(int Top, int Right) {
  FTextInsets = true;
  FTextTop = Top;
  FTextRight = Right;
  LayoutPieces();
}

// Relative to ClientRect, and correct only after LayoutPieces has set the piece widths. With a
// client width of 196, an image of 20, buttons of 17 and an after label of 30, the text runs from
// 20 to 148.
QRect TVelCustomDBEdit::GetEditRect() const {
  const QRect c = ClientRect();
  int left = 0;
  if (FEditImage->Visible() && FEditImage->HasImages()) left += FImageWidth;
  if (FBefLabel->Visible()) left += FBefLabelWidth;
  if (FEditCheckBox->Visible()) left += FEditCheckBoxWidth;
  int right = c.width() - FButtonWidth;
  if (FAftLabel->Visible()) right -= FAftLabelWidth;
  return QRect(QPoint(left, 0), QPoint(right - 1, c.height() - 1));
}

TEditButtonControl* TVelCustomDBEdit::ButtonControl(int index) const {
  // Making a hidden button's control changes nothing the edit shows.
  return index >= 0 ? const_cast<TVelCustomDBEdit*>(this)->MakeButtonControl(size_t(index)) : nullptr;
}

QFrame* TVelCustomDBEdit::ButtonLine(int index) const {
  return index >= 0 && size_t(index) < FEditButtonControlList.size() ? FEditButtonControlList[size_t(index)].Line
                                                                      : nullptr;
}

// Sets the width the label occupies and creates, updates or removes its widget. A label that is
// not visible loses its widget altogether; one with zero width keeps it hidden.
void TVelCustomDBEdit::LayoutLabel(TEditLabel* label, int& width, bool after) {
  const QRect c = ClientRect();
  if (!label->Visible()) {
    width = 0;
    delete label->HitLabel;
    label->HitLabel = nullptr;
    return;
  }
  // A set width is in pixels or percent of the client width, plus 4 for spacing: 25 percent of 200
  // gives 54, 25 pixels give 29. Without a set width the text is measured, and an empty text takes
  // no room at all.
  if (label->Width() > 0)
    width = (label->Percent() ? int(std::lround(c.width() * label->Width() / 100.0)) : label->Width()) + 4;
  else
    width = label->Text().isEmpty() ? 0 : QFontMetrics(QApplication::font()).horizontalAdvance(label->Text()) + 4;
  auto* hit = static_cast<VelCustomDBEditImpl::TEditHitLabel*>(label->HitLabel);
  if (width == 0) {
    // Nothing to show or click (a number edit's empty unit label): no label
    // widget is made for it.
    if (hit) hit->hide();
    return;
  }
  if (!hit) {
    hit = new VelCustomDBEditImpl::TEditHitLabel(this);
    hit->Sender = this;
    hit->Click = [this](QObject* s) {
      if (FLabelClick) FLabelClick(s);
    };
    hit->DblClick = [this](QObject* s) {
      if (FLabelDblClick) FLabelDblClick(s);
    };
    label->HitLabel = hit;
  }
  hit->setAutoFillBackground(true);
  hit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  hit->setFont(label->Font());
  hit->setText(label->Text());
  hit->setToolTip(label->ShowHint() ? label->Hint() : QString());
  QPalette p = hit->palette();
  p.setColor(QPalette::Window, VelColorToQColor(label->Color()));
  hit->setPalette(p);
  hit->setEnabled(label->Enabled() && isEnabled());
  hit->setCursor(label->Cursor());
  // The after label ends where the buttons begin, and the before label starts where the image
  // ends, so FButtonWidth and FImageWidth must be known already.
  const int x = after ? c.left() + c.width() - FButtonWidth - width : c.left() + FImageWidth;
  hit->setGeometry(x, c.top(), width, c.height());
  hit->show();
}

void TVelCustomDBEdit::LayoutPieces() {
  // Calls can arrive before the pieces exist, during construction, or from changes made by the
  // layout itself; both are ignored.
  if (FLayingOut || !FEditButton || !FEditButtons || !FAftLabel || !FEditCheckBox) return;
  if (FPiecesUpdate > 0) {
    FPiecesPending = true;
    return;
  }
  FLayingOut = true;
  const QRect c = ClientRect();
  // 1. one slot (control and separator) per button: main first, then the
  // extras. A hidden button's control is made only when the button shows or
  // the control is asked for: most edits never show their main button.
  std::vector<TEditButton*> buttons{FEditButton.get()};
  for (int i = 0; i < FEditButtons->Count(); ++i) buttons.push_back(FEditButtons->GetButton(i));
  // Slots of removed buttons are dropped from the back along with their widgets. Those that remain
  // are matched to the buttons by position and take new settings below.
  while (FEditButtonControlList.size() > buttons.size()) {
    delete FEditButtonControlList.back().Control;
    delete FEditButtonControlList.back().Line;
    FEditButtonControlList.pop_back();
  }
  FEditButtonControlList.resize(buttons.size());
  std::vector<int> widths(buttons.size(), 0);
  FButtonHeight = c.height();
  for (size_t i = 0; i < buttons.size(); ++i) {
    TEditButton* b = buttons[i];
    if (TEditButtonControl* ctl = FEditButtonControlList[i].Control)
      ApplyButtonSettings(ctl, b);
    else if (b->_Visible())
      MakeButtonControl(i);
    if (!b->_Visible()) continue;
    widths[i] = b->_Width() > 0 ? b->_Width() : (FFlat ? DefaultFlatButtonWidth() : DefaultButtonWidth());
    // A button much narrower than the client height becomes square, and the smallest result
    // applies to all of them. At height 20, a width of 17 gives 26 after scaling and keeps 20,
    // while a width of 12 gives 18 and lowers the height to 12.
    const int candidate = std::lround(widths[i] * 1.5) >= c.height() ? c.height() : widths[i];
    FButtonHeight = qMin(FButtonHeight, candidate);
  }
  // 2. placed from the right edge leftwards, the main button last
  int x = c.left() + c.width();
  // The test comes before the decrement, so the unsigned index visits 2, 1, 0 for three buttons
  // and stops without wrapping.
  for (size_t n = buttons.size(); n-- > 0;) {
    TButtonPair& pair = FEditButtonControlList[n];
    if (!buttons[n]->_Visible()) {
      if (pair.Line) pair.Line->hide();
      continue;
    }
    x -= widths[n];
    // Step 1 has made a control for each visible button, so the pointer is not null here.
    pair.Control->setGeometry(x, c.top(), widths[n], FButtonHeight);
    if (FFlat) {
      x -= 1;
      // The separator is made when a flat edit first shows it.
      if (!pair.Line) {
        pair.Line = new QFrame(this);
        pair.Line->setFrameShape(QFrame::NoFrame);
        pair.Line->setAutoFillBackground(true);
      }
      pair.Line->setGeometry(x, c.top(), 1, FButtonHeight);
      pair.Line->show();
    } else if (pair.Line) {
      pair.Line->hide();
    }
  }
  // Everything between the leftmost button and the right edge, separators included: flat buttons
  // of 17 and 12 take 17 + 1 + 12 + 1 = 31.
  FButtonWidth = c.left() + c.width() - x;
  // 3. states
  UpdateButtonStates();
  // 4. after label
  LayoutLabel(FAftLabel.get(), FAftLabelWidth, true);
  // 5. image
  FImageWidth = 0;
  if (FEditImage->Visible() && FEditImage->HasImages())
    FImageWidth = (FEditImage->Width() > 0 ? FEditImage->Width() : FEditImage->Images().first().width()) + 4;
  // 6. before label
  LayoutLabel(FBefLabel.get(), FBefLabelWidth, false);
  // 7. check box
  if (FEditCheckBox->Visible()) {
    FEditCheckBoxWidth = 16;
    if (!FEditCheckBox->Box) {
      FEditCheckBox->Box = new QCheckBox(this);
      connect(FEditCheckBox->Box, &QCheckBox::clicked, this, [this] { EditCheckBoxClick(); });
    }
    QCheckBox* box = FEditCheckBox->Box;
    box->setToolTip(FEditCheckBox->Hint());
    // Setting the state from code does not emit clicked, so this does not come back through
    // EditCheckBoxClick.
    box->setCheckState(FEditCheckBox->State());
    box->setEnabled(FEditCheckBox->Enabled() && isEnabled());
    box->setGeometry(c.left() + FImageWidth + FBefLabelWidth, c.top(), 16, c.height());
    box->show();
  } else {
    FEditCheckBoxWidth = 0;
    delete FEditCheckBox->Box;
    FEditCheckBox->Box = nullptr;
  }
  // 8. the text rectangle
  const QRect er = GetEditRect();
  // Turns the right edge of the text rectangle into a margin: 196 - 148 - 1 = 47 in the example at
  // GetEditRect, which is the 17 of the buttons plus the 30 of the label.
  const int right = FTextInsets && FTextRight >= 0 ? FTextRight : c.width() - er.right() - 1;
  setTextMargins(er.left(), FTextInsets ? FTextTop : 0, right, 0);
  FLayingOut = false;
}

TEditButton* TVelCustomDBEdit::ButtonAt(size_t index) const {
  return index == 0 ? FEditButton.get() : FEditButtons->GetButton(int(index - 1));
}

// Copies what the button itself decides. Enabled and active states also depend on the edit and its
// link, so they are set separately.
void TVelCustomDBEdit::ApplyButtonSettings(TEditButtonControl* ctl, const TEditButton* b) {
  ctl->setVisible(b->_Visible());
  ctl->SetStyle(b->_Style());
  ctl->SetGlyph(b->_Glyph());
  ctl->setCursor(b->_Cursor());
  ctl->setToolTip(b->_Hint());
  ctl->SetFlat(FFlat);
}

// Returns the slot's control, making it on first use; null when the slot does not exist. As it may
// be made long after the last layout, it takes its settings and current states here.
TEditButtonControl* TVelCustomDBEdit::MakeButtonControl(size_t index) {
  if (index >= FEditButtonControlList.size()) return nullptr;
  if (TEditButtonControl* made = FEditButtonControlList[index].Control) return made;
  TEditButtonControl* ctl = CreateEditButtonControl();
  ctl->_OnDown = [this, ctl](QObject*, bool top, bool& autoRepeat, bool& handled) {
    // The button handlers run from Qt event delivery, where an exception must not pass through, so
    // an edit error is shown to the user here. A shortcut press in KeyDown calls the same methods
    // without this catch.
    try {
      EditButtonDown(ctl, top, autoRepeat, handled);
    } catch (const EVelError& e) {
      VelShowEditError(e);
    }
  };
  connect(ctl, &QAbstractButton::clicked, this, [this, ctl] {
    try {
      EditButtonClick(ctl);
    } catch (const EVelError& e) {
      VelShowEditError(e);
    }
  });
  ctl->OnMouseUp = [this, ctl](QMouseEvent* e) { EditButtonMouseUp(ctl, e); };
  ctl->OnMouseMove = [this, ctl](QMouseEvent* e) { EditButtonMouseMove(ctl, e); };
  // The handlers recognise a button by comparing it with the slots, so the control has to be
  // stored before it can be pressed.
  FEditButtonControlList[index].Control = ctl;
  const TEditButton* b = ButtonAt(index);
  ApplyButtonSettings(ctl, b);
  ctl->setEnabled(isEnabled() && FDataLink->Active() && b->_Enable());
  ctl->SetActive(FBorderActive);
  return ctl;
}

void TVelCustomDBEdit::UpdateButtonStates() {
  if (!FEditButton) return;
  std::vector<TEditButton*> buttons{FEditButton.get()};
  for (int i = 0; i < FEditButtons->Count(); ++i) buttons.push_back(FEditButtons->GetButton(i));
  // Both limits are needed: buttons may have been added or removed while the layout that matches
  // the slots to them is still held back.
  for (size_t i = 0; i < FEditButtonControlList.size() && i < buttons.size(); ++i) {
    auto& pair = FEditButtonControlList[i];
    // A control not made yet takes the states when it is made.
    if (!pair.Control) continue;
    pair.Control->setEnabled(isEnabled() && FDataLink->Active() && buttons[i]->_Enable());
    pair.Control->SetActive(FBorderActive);
    // A hidden separator gets its colour when it is shown (flat edits).
    if (pair.Line && !pair.Line->isHidden())
      VelSetPaletteColor(pair.Line, QPalette::Window,
                         FBorderActive ? palette().color(QPalette::Button) : palette().color(QPalette::Base));
  }
}

void TVelCustomDBEdit::EditCheckBoxClick() {
  // Written straight to the field: the box already shows this state, so no layout is needed.
  if (FEditCheckBox->Box) FEditCheckBox->FState = FEditCheckBox->Box->checkState();
}

// For a font height of 15 the edit becomes 23 pixels high, or 21 when flat. A taller image
// replaces the font height if it is set to count.
void TVelCustomDBEdit::AdjustHeight() {
  if (!AutoSize() || BorderStyle() != bsSingle) return;
  int textHeight = fontMetrics().height();
  if (FEditImage && FEditImage->HasImages() && FEditImage->UseImageHeight())
    textHeight = qMax(textHeight, FEditImage->Images().first().height());
  resize(width(), textHeight + (FFlat ? 6 : 8));
}

void TVelCustomDBEdit::resizeEvent(QResizeEvent* e) {
  TVelCustomMaskEdit::resizeEvent(e);
  LayoutPieces();
}

void TVelCustomDBEdit::paintEvent(QPaintEvent* e) {
  TVelCustomMaskEdit::paintEvent(e);
  if (FFlat && hasFrame()) {
    // A flat edit's frame: a thin sunken edge while the border is active,
    // a frame in the button-face colour otherwise; then one pixel inside,
    // a frame in the button-face colour.
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    // One pixel smaller, because drawRect with a one-pixel pen draws its right and bottom lines
    // just outside the rectangle given.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    if (FBorderActive) {
      qDrawShadeRect(&p, rect(), palette(), true, 1);
    } else {
      p.setPen(face);
      p.drawRect(outer);
    }
    p.setPen(face);
    p.drawRect(outer.adjusted(1, 1, -1, -1));
  }
  // An index outside the list draws nothing, although the layout still keeps the room for the
  // image.
  if (FEditImage->Visible() && FEditImage->HasImages() && FEditImage->ImageIndex() >= 0 &&
      FEditImage->ImageIndex() < FEditImage->Images().size()) {
    QPainter p(this);
    const QRect c = ClientRect();
    const QRect area = QRect(c.left(), c.top(), FImageWidth, c.height()).adjusted(2, 1, -2, -1);
    const QPixmap& pm = FEditImage->Images().at(FEditImage->ImageIndex());
    // A pixmap larger than its area is centred and cut at the edges, so it does not run into the
    // text.
    p.setClipRect(area);
    p.drawPixmap(area.left() + (area.width() - pm.width()) / 2, area.top() + (area.height() - pm.height()) / 2, pm);
  }
}

void TVelCustomDBEdit::changeEvent(QEvent* e) {
  TVelCustomMaskEdit::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) {
    UpdateButtonStates();
    // The pieces are tested for null because a change event can arrive before they are made. A
    // piece is enabled only if the edit is enabled too.
    if (FBefLabel && FBefLabel->HitLabel) FBefLabel->HitLabel->setEnabled(isEnabled() && FBefLabel->Enabled());
    if (FAftLabel && FAftLabel->HitLabel) FAftLabel->HitLabel->setEnabled(isEnabled() && FAftLabel->Enabled());
    if (FEditCheckBox && FEditCheckBox->Box) FEditCheckBox->Box->setEnabled(isEnabled() && FEditCheckBox->Enabled());
  } else if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) {
    if (e->type() == QEvent::StyleChange) ClearButtonsBitmapCache();
  }
}

void TVelCustomDBEdit::enterEvent(QEnterEvent* e) {
  TVelCustomMaskEdit::enterEvent(e);
  FMouseAboveControl = true;
  UpdateBorder();
}

void TVelCustomDBEdit::leaveEvent(QEvent* e) {
  TVelCustomMaskEdit::leaveEvent(e);
  FMouseAboveControl = false;
  UpdateBorder();
}

// Accepting the override makes Qt deliver Esc as an ordinary key press, so KeyPress can undo the
// changes. Unmodified, the key stays available to shortcuts such as a dialog's cancel.
bool TVelCustomDBEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape && Modified()) {
      e->accept();
      return true;
    }
  }
  return TVelCustomMaskEdit::event(e);
}

// ----------------------------------------------------------------- buttons

void TVelCustomDBEdit::DropDown() {
  if (TEditButtonControl* main = MakeButtonControl(0)) main->SetAlwaysDown(true);
}

void TVelCustomDBEdit::CloseUp(bool) {
  // A control not made yet is up already.
  if (!FEditButtonControlList.empty() && FEditButtonControlList[0].Control)
    FEditButtonControlList[0].Control->SetAlwaysDown(false);
}

// The click that follows this press would close the list again at once. FNoClickCloseUp makes
// EditButtonClick ignore that one click; on the next press the list is already open, the flag
// stays off and the click closes it.
void TVelCustomDBEdit::ButtonDown(bool) {
  if (FEditButton->_Style() != ebsUpDown && !FDroppedDown) {
    DropDown();
    FNoClickCloseUp = true;
  }
}

void TVelCustomDBEdit::EditButtonDown(TEditButtonControl* sender, bool topButton, bool& autoRepeat, bool& handled) {
  // Focus comes before the handlers: entering the edit shows the link's value again, which would
  // overwrite anything they had changed.
  if (!hasFocus() && isVisible()) setFocus(Qt::MouseFocusReason);
  handled = false;
  auto popupMenu = [sender](QMenu* menu) {
    const bool right = menu->layoutDirection() == Qt::RightToLeft;
    const QPoint at = sender->mapToGlobal(QPoint(right ? sender->width() : 0, sender->height()));
    menu->popup(at);
  };
  if (!FEditButtonControlList.empty() && sender == FEditButtonControlList[0].Control) {
    if (FOnButtonDown) FOnButtonDown(this, topButton, autoRepeat, handled);
    if (handled) return;
    // A drop-down menu takes the place of the button's own action, and a handler that reports
    // handled prevents both.
    if (FEditButton->_DropdownMenu())
      popupMenu(FEditButton->_DropdownMenu());
    else
      ButtonDown(!topButton);
    return;
  }
  for (size_t i = 1; i < FEditButtonControlList.size(); ++i) {
    if (FEditButtonControlList[i].Control != sender) continue;
    TEditButton* b = FEditButtons->GetButton(int(i - 1));
    if (b->_OnDown()) b->_OnDown()(this, topButton, autoRepeat, handled);
    if (!handled && b->_DropdownMenu()) popupMenu(b->_DropdownMenu());
    return;
  }
}

// An open list is closed here only by the main button, and only if the handler did not deal with
// the click and the press did not just open it. The flag is spent after one click, whichever
// button was clicked.
void TVelCustomDBEdit::EditButtonClick(TEditButtonControl* sender) {
  bool handled = false;
  const bool isMain = !FEditButtonControlList.empty() && sender == FEditButtonControlList[0].Control;
  if (isMain) {
    if (FOnButtonClick) FOnButtonClick(this, handled);
  } else {
    for (size_t i = 1; i < FEditButtonControlList.size(); ++i) {
      if (FEditButtonControlList[i].Control != sender) continue;
      TEditButton* b = FEditButtons->GetButton(int(i - 1));
      if (b->_OnClick()) b->_OnClick()(this, handled);
    }
  }
  if (!handled && isMain && FDroppedDown && !FNoClickCloseUp) CloseUp(false);
  FNoClickCloseUp = false;
}

void TVelCustomDBEdit::EditButtonMouseUp(TEditButtonControl* sender, QMouseEvent* e) {
  // A release outside the button produces no click, so EditButtonClick would not clear the flag
  // and the next real click would fail to close the list.
  if (!sender->rect().contains(e->position().toPoint())) FNoClickCloseUp = false;
}

// Returns the screen position of a popup for the edit within the rectangle w, and may reduce the
// popup's size to fit. An edit at y 900, 24 high, with a popup of 200 and w from 0 to 1079: below
// would end at 1124, so it goes above, at y 700. The optional grip receives 2 for above and 3 for
// below.
QPoint TVelCustomDBEdit::PlaceDropDown(QWidget* edit, QSize& popup, int alignment, const QRect& w, int* grip) {
  const QPoint p = edit->mapToGlobal(QPoint(0, 0));
  const int below = p.y() + edit->height();
  int h = popup.height();
  int y = 0;
  int g = 1;
  const bool fitsBelow = below + h <= w.bottom() + 1;
  const bool fitsAbove = p.y() - h >= w.top();
  // Below is preferred. If neither side has room, the larger one is used and the height cut to it:
  // a popup of 1000 in the same example has 156 below and 900 above, so it opens above with a
  // height of 900.
  const bool above = (!fitsBelow && fitsAbove) || (!fitsBelow && !fitsAbove && (w.bottom() + 1 - below < p.y() - w.top()));
  if (above) {
    if (p.y() - h < w.top()) h = p.y() - w.top();
    y = p.y() - h;
    g = 2;
  } else {
    if (below + h > w.bottom() + 1) h = w.bottom() + 1 - below;
    y = below;
    g = 3;
  }
  popup.setHeight(h);
  int width = popup.width();
  int x = p.x();
  // Alignment 1 lines up the right edges, 2 the centres, anything else the left edges. For an edit
  // at x 100, 80 wide, and a popup of 200, x becomes -20, 40 or 100; the -20 is then moved to 0
  // below.
  if (alignment == 1) x = p.x() - (width - edit->width());
  if (alignment == 2) x = p.x() - (width - edit->width()) / 2;
  if (width > w.width()) width = w.width();
  popup.setWidth(width);
  int hgrip;
  // QRect's right and bottom are the last pixels inside, hence the + 1 when comparing with an end
  // position.
  if (x + width > w.right() + 1) {
    x = w.right() + 1 - width;
    hgrip = 0;
  } else if (x < 0) {
    x = 0;
    hgrip = 1;
  } else {
    hgrip = alignment == 1 ? 0 : 1;
  }
  if (grip) *grip = g;
  Q_UNUSED(hgrip);
  return QPoint(x, y);
}
