#pragma once
// The base of every data edit: one value model (_Value, _Prompt,
// _DefaultValue, _SetDefault, the emptiness check _Validity), one set of
// events (OnChange, _OnUpdateData, _OnValueChanged), the data link that
// keeps the value, and the pieces inside the edit's rectangle: image,
// before label, check box, text, after label and buttons.
//
// The forms use the edits without a dataset: the link keeps the last posted
// text itself (data independent). Given a data source and a field name, the
// edit shows and writes that field of the source's current row instead.
#include "controls/VelCustomMaskEdit.h"
#include "controls/VelEditButtons.h"

#include <QCheckBox>
#include <QFrame>

class TVelCustomDBEdit;
class TVelDataSource;
struct TVelFieldDef;

// Keeps an edit's value while the edit is not bound to a dataset, or links
// it to one field of a data source's current row.
class TFieldDataLink {
public:
  explicit TFieldDataLink(TVelCustomDBEdit* control) : FControl(control) {}
  ~TFieldDataLink();
  TFieldDataLink(const TFieldDataLink&) = delete;
  TFieldDataLink& operator=(const TFieldDataLink&) = delete;

  // Enters editing: data independent, unless read-only; bound, the row goes
  // into edit when the field can be modified. True while editing.
  bool Edit();
  // Data independent, or bound to a field that the data source has.
  bool Active() const;
  bool CanModify() const;
  bool Editing() const { return FEditing; }
  bool DataIndepended() const { return FDataIndepended; }
  bool IsModified() const { return FModified; }
  void Modified() { FModified = true; }
  // Data independent: keeps the value; bound: writes the field (a text
  // through the field's conversion, empty text as Null for non-text fields).
  void SetText(const QString& text);
  void SetValue(const QVariant& value);
  // The record-changed notification: the edit shows the link's value again.
  void Reset();
  // Commits a modified edit (the edit's UpdateData).
  void UpdateRecord();

  TVelDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TVelDataSource* value);
  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& value);
  // The bound field's position in the dataset, -1 when none.
  int Field() const { return FField; }
  // The bound field's definition, nullptr when none.
  const TVelFieldDef* FieldDef() const;
  // What the edit shows: the kept value, or the current row's field value
  // (Unassigned without a row or a field).
  QVariant Value() const;

  QVariant DataIndependentValue;
  bool ReadOnly = false;
  std::function<void()> OnDataChange, OnEditingChange, OnUpdateData, OnActiveChange;

private:
  void RecordChanged();
  // Looks the field up again, re-decides independence and tells the edit.
  void Rebind();
  void LookUpField();
  void DataSetEditingChanged();
  void Disconnect();
  TVelCustomDBEdit* FControl;
  TVelDataSource* FDataSource = nullptr;
  QString FFieldName;
  int FField = -1;
  bool FDataIndepended = true;
  bool FEditing = false;
  bool FModified = false;
  std::vector<QMetaObject::Connection> FConnections;
};

// An image at the left of the edit.
class TEditImage {
public:
  explicit TEditImage(TVelCustomDBEdit* edit) : FEditControl(edit) {}
  void Assign(const TEditImage& source);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  const QList<QPixmap>& Images() const { return FImages; }
  void SetImages(const QList<QPixmap>& value);
  bool HasImages() const { return !FImages.isEmpty(); }
  bool UseImageHeight() const { return FUseImageHeight; }
  void SetUseImageHeight(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  int Width() const { return FWidth; }
  void SetWidth(int value);

private:
  void Changed();
  TVelCustomDBEdit* FEditControl;
  int FImageIndex = 0;
  QList<QPixmap> FImages;
  bool FUseImageHeight = true;
  bool FVisible = false;
  int FWidth = 0;
};

// A label inside the edit: before the text or after it (the unit of a
// value, for example 元 or %).
class TEditLabel {
public:
  explicit TEditLabel(TVelCustomDBEdit* edit);
  void Assign(const TEditLabel& source);
  TVelColor Color() const { return FColor; }
  void SetColor(TVelColor value);
  const QString& Text() const { return FText; }
  void SetText(const QString& value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  int Width() const { return FWidth; }
  void SetWidth(int value);
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& value);
  bool Percent() const { return FPercent; }
  void SetPercent(bool value);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& value) { FHint = value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Qt::CursorShape Cursor() const { return FCursor; }
  void SetCursor(Qt::CursorShape value);
  // The displayed label (only while visible and laid out).
  QLabel* HitLabel = nullptr;

private:
  void Changed();
  TVelCustomDBEdit* FEditControl;
  TVelColor FColor;
  QString FText;
  bool FVisible = false;
  int FWidth = 0;
  QFont FFont;
  bool FPercent = false;
  QString FHint;
  bool FShowHint = false;
  bool FEnabled = true;
  Qt::CursorShape FCursor = Qt::ArrowCursor;
};

class TEditCheckBox {
public:
  explicit TEditCheckBox(TVelCustomDBEdit* edit) : FEditControl(edit) {}
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  Qt::CheckState State() const { return FState; }
  void SetState(Qt::CheckState value);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  QCheckBox* Box = nullptr;

private:
  friend class TVelCustomDBEdit;
  void Changed();
  TVelCustomDBEdit* FEditControl;
  bool FVisible = false;
  Qt::CheckState FState = Qt::Unchecked;
  QString FHint;
  bool FEnabled = true;
};

enum TDBEditValue { evAlignment = 1, evEditMask = 2 };

class TVelCustomDBEdit : public TVelCustomMaskEdit, public IComboEdit {
  Q_OBJECT
public:
  explicit TVelCustomDBEdit(QWidget* parent = nullptr, bool emptyAllowed = false);
  ~TVelCustomDBEdit() override;

  // The value: reading gives the typed value (Unassigned when empty);
  // writing shows it and raises the change notifications.
  QVariant _Value();
  void Set_Value(const QVariant& value);
  // Shows a value without the change notification.
  void _SetQueryValue(const QVariant& value);
  QString _Prompt() const { return GetText(); }
  void Set_Prompt(const QString& value);
  const QVariant& _DefaultValue() const { return F_DefaultValue; }
  void Set_DefaultValue(const QVariant& value) { F_DefaultValue = value; }
  virtual void _SetDefault();
  // True when the edit holds a value or may stay empty; otherwise says so
  // ("<caption>：不允许为空！"), focuses the edit and answers false.
  virtual bool _Validity();
  virtual bool _ValidityUD();

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) override;
  Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment value);
  QString _EditMask() const { return EditMask(); }
  void Set_EditMask(const QString& value);
  // Sets the mask without marking it as set explicitly.
  void SetEditMaskText(const QString& value);
  void SetMaxLength(int value) override;
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value) { FWordWrap = value; }
  bool _Flat() const { return FFlat; }
  void Set_Flat(bool value);
  bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
  void SetAlwaysShowBorder(bool value);
  bool BorderActive() const { return FBorderActive; }

  TEditButton* _EditButton() const { return FEditButton.get(); }
  TEditButtons* _EditButtons() const { return FEditButtons.get(); }
  TEditImage* _EditImage() const { return FEditImage.get(); }
  TEditLabel* _BefLabel() const { return FBefLabel.get(); }
  TEditLabel* _AftLabel() const { return FAftLabel.get(); }
  TEditCheckBox* EditCheckBox() const { return FEditCheckBox.get(); }
  TFieldDataLink* DataLink() const { return FDataLink.get(); }
  // The binding: a data source and one field of its rows. Without either
  // the edit keeps its value itself.
  TVelDataSource* _DataSource() const { return FDataLink->DataSource(); }
  void Set_DataSource(TVelDataSource* value) { FDataLink->SetDataSource(value); }
  const QString& _DataField() const { return FDataLink->FieldName(); }
  void Set_DataField(const QString& value) { FDataLink->SetFieldName(value); }

  // Layout widths (read by tests and by forms that align edits).
  int ButtonWidth() const { return FButtonWidth; }
  int AftLabelWidth() const { return FAftLabelWidth; }
  int BefLabelWidth() const { return FBefLabelWidth; }
  int ImageWidth() const { return FImageWidth; }
  int EditCheckBoxWidth() const { return FEditCheckBoxWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  // The text rectangle in client coordinates.
  QRect GetEditRect() const;
  // A text rectangle the owner fixes (a flat editor's margins): its top Top
  // pixels below the client area's and its right edge Right pixels short of
  // the client area's (the pieces on the left still push its left edge);
  // a negative Right keeps the right edge the pieces leave. Kept through
  // every later layout of the pieces.
  void SetTextInsets(int Top, int Right);
  // The client rectangle (inside the border).
  QRect ClientRect() const;
  // The main button's control (first) and the extra buttons' controls. A
  // button that has stayed hidden has no control yet: it is made here, with
  // the button's settings, when first asked for (or when the button shows).
  TEditButtonControl* ButtonControl(int index) const;
  // The separator beside a button (made when a flat edit first shows it; null before).
  QFrame* ButtonLine(int index) const;
  int ButtonControlCount() const { return int(FEditButtonControlList.size()); }
  // Lays out buttons, labels, image and check box again.
  void LayoutPieces();
  // Layouts asked for between these two are done once, at the end (several
  // pieces set in a row, as constructors and forms do).
  void BeginPiecesUpdate() { ++FPiecesUpdate; }
  void EndPiecesUpdate();

  const TValueChangedEvent& _OnValueChanged() const { return FValueChanged; }
  void Set_OnValueChanged(TValueChangedEvent e) { FValueChanged = std::move(e); }
  const TUpdateDataEvent& _OnUpdateData() const { return FOnUpdateData; }
  void Set_OnUpdateData(TUpdateDataEvent e) { FOnUpdateData = std::move(e); }
  void SetOnButtonClick(TButtonClickEvent e) { FOnButtonClick = std::move(e); }
  void SetOnButtonDown(TButtonDownEvent e) { FOnButtonDown = std::move(e); }
  void Set_OnLabelClick(TNotifyEvent e) { FLabelClick = std::move(e); }
  void Set_OnLabelDblClick(TNotifyEvent e) { FLabelDblClick = std::move(e); }

  bool DroppedDown() const { return FDroppedDown; }
  // Opens the popup (holds the main button down) / closes it.
  virtual void DropDown();
  void CloseUp(bool Accept) override;
  virtual void ButtonDown(bool isDown);

  bool EditCanModify() override { return FDataLink->Edit(); }
  void Reset() override;
  virtual bool ButtonEnabled() const { return isEnabled() && FDataLink->Active(); }
  virtual bool DataIndependent() const { return FDataLink->DataIndepended(); }
  virtual void UpdateData();
  // Drops a length limit that came from the bound field.
  void ResetMaxLength();

  // Where a popup of `popupSize` goes for an edit (screen coordinates);
  // `alignment` 0 left, 1 right, 2 centre; `grip` gets the size-grip side
  // (0 left, 1 right, 2 top, 3 bottom); the popup's size may shrink.
  static QPoint PlaceDropDown(QWidget* edit, QSize& popupSize, int alignment, const QRect& workArea, int* grip = nullptr);

protected:
  virtual std::unique_ptr<TEditButton> CreateEditButton();
  virtual TEditButtonControl* CreateEditButtonControl();
  virtual QVariant GetEditValue();
  virtual bool IsValidChar(QChar ch) { return true; }
  virtual void DataChanged();
  // The link's data source or field changed: drops the old field's limit.
  virtual void ActiveChanged();
  // A bound string field's size becomes MaxLength while MaxLength is 0.
  void TakeFieldMaxLength();
  virtual void EditButtonClick(TEditButtonControl* sender);
  virtual void EditButtonDown(TEditButtonControl* sender, bool topButton, bool& autoRepeat, bool& handled);
  virtual void EditButtonMouseMove(TEditButtonControl* sender, QMouseEvent* e) {}
  virtual void EditButtonMouseUp(TEditButtonControl* sender, QMouseEvent* e);
  virtual void EditingChanged() { UpdateControlReadOnly(); }
  virtual void InternalSetText(const QString& text) { SetText(text); }
  virtual void InternalSetValue(const QVariant& value);
  virtual void UpdatePostData();
  virtual void PostEditValue(const QVariant& value);
  virtual void ValueChanged(const QVariant& value);
  virtual void EditCheckBoxClick();
  virtual void UpdateControlReadOnly();
  // The alignment of the text window while focused (the edit paints other
  // alignments itself while not focused).
  virtual Qt::Alignment DefaultAlignment() const { return Qt::AlignLeft; }
  // The change test of a value assignment: stores and notifies a change.
  void ChangeTest(const QVariant& value);

  void Change() override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& ch) override;
  void DoEnter() override;
  void DoExit() override;
  void FocusLost() override;
  // True when the focus went to neither the open popup nor one of its children:
  // a drop-down closes then, as if cancelled.
  static bool FocusLeftPopup(const QWidget* popup);
  void AdjustHeight() override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  void UpdateBorder();
  void UpdateButtonStates();
  virtual void ApplyAlignment();
  // Replaces the main button (the date-time edit's is shown by default).
  void SetMainButton(std::unique_ptr<TEditButton> button);


  QVariant FValue;
  bool FFocused = false;
  bool FDroppedDown = false;
  bool FNoClickCloseUp = false;
  bool FDataPosting = false;
  std::unique_ptr<TFieldDataLink> FDataLink;
  std::unique_ptr<TEditButton> FEditButton;
  std::unique_ptr<TEditButtons> FEditButtons;

private:
  void CreatePieces();
  void LayoutLabel(TEditLabel* label, int& width, bool after);
  // The button of control slot `index`: the main button first, then the extras.
  TEditButton* ButtonAt(size_t index) const;
  // The control of slot `index`, made (wired, with the button's settings and
  // the edit's states) when it has none yet.
  TEditButtonControl* MakeButtonControl(size_t index);
  // Gives a button's control the button's settings.
  void ApplyButtonSettings(TEditButtonControl* control, const TEditButton* button);
  struct TButtonPair {
    QFrame* Line = nullptr;
    TEditButtonControl* Control = nullptr;
  };
  bool FAlwaysShowBorder = false;
  int FAssignedValues = 0;
  std::unique_ptr<TEditImage> FEditImage;
  std::unique_ptr<TEditLabel> FBefLabel;
  std::unique_ptr<TEditLabel> FAftLabel;
  std::unique_ptr<TEditCheckBox> FEditCheckBox;
  bool FFlat = false;
  TButtonClickEvent FOnButtonClick;
  TButtonDownEvent FOnButtonDown;
  TUpdateDataEvent FOnUpdateData;
  bool FReadOnly = false;
  bool FWordWrap = false;
  TValueChangedEvent FValueChanged;
  TNotifyEvent FLabelClick, FLabelDblClick;
  QVariant F_DefaultValue;
  Qt::Alignment FAlignment = Qt::AlignLeft;
  bool FBorderActive = false;
  int FButtonWidth = 0;
  int FAftLabelWidth = 0;
  int FBefLabelWidth = 0;
  int FEditCheckBoxWidth = 0;
  int FImageWidth = 0;
  int FButtonHeight = 0;
  int FTextTop = 0;
  int FTextRight = -1;
  bool FTextInsets = false;
  int FFieldMaxLength = 0;  // the limit taken from the bound field
  bool FMouseAboveControl = false;
  bool FLayingOut = false;
  int FPiecesUpdate = 0;
  bool FPiecesPending = false;
  std::vector<TButtonPair> FEditButtonControlList;
};
