#pragma once
// The combo-box inputs: TVelCustomCombo (a QComboBox with the system's
// item list, text limit and events), TVelCustomComboBox (styles, sorting,
// type-ahead), TVelCustomEComboBox (what record editors need: caption
// label, focus colour, required check, flat look, items mapped to integer
// values) and their item lists, which keep one integer per item added with
// _Add beside the combo's own items.
#include "controls/VelCustomControl.h"
#include "core/VelClassRegistry.h"

#include <QComboBox>
#include <QDateTime>
#include <QFont>

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TVelDisabledStyle { dsDefault, dsOffice, dsEditTools };

class TVelCustomCombo;

// The item list of a combo: the items live in the combo itself.
class TVelCustomComboBoxStrings {
public:
  explicit TVelCustomComboBoxStrings(TVelCustomCombo* combo) : FCombo(combo) {}
  virtual ~TVelCustomComboBoxStrings() = default;
  int Count() const;
  QString Strings(int index) const;
  QString operator[](int index) const { return Strings(index); }
  QVariant Objects(int index) const;
  void SetObjects(int index, const QVariant& value);
  virtual int Add(const QString& s);
  virtual void Insert(int index, const QString& s);
  // Empties the items; the edit text survives.
  virtual void Clear();
  void Delete(int index);
  // The exact item, capitals ignored; -1 when absent.
  int IndexOf(const QString& s) const;
  void BeginUpdate();
  void EndUpdate();
  QStringList ToStringList() const;

protected:
  void CheckIndex(int index) const;
  void InsertItem(int index, const QString& s);
  TVelCustomCombo* FCombo;
  int FUpdateCount = 0;
};

// Adds one integer value per _Add. Values stay in the order of _Add; they
// match the items only for an unsorted list filled through _Add alone.
class TVelComboBoxStrings : public TVelCustomComboBoxStrings {
public:
  using TVelCustomComboBoxStrings::TVelCustomComboBoxStrings;
  int Add(const QString& s) override;
  void Insert(int index, const QString& s) override;
  void _Add(const QString& s, int value);
  void _ClearValue();
  int _GetValueIndex(int value) const;
  // The value at `index`: 0 for -1 or no values; beyond the values an error.
  int GetValueAt(int index) const;
  int _ValuesCount() const { return int(FValues.size()); }

private:
  std::vector<int> FValues;
};

class TVelCustomCombo : public QComboBox {
  Q_OBJECT
  VEL_ROOT_CLASS(TVelCustomCombo, QWidget*)
public:
  explicit TVelCustomCombo(QWidget* parent = nullptr);
  ~TVelCustomCombo() override;

  TVelComboBoxStrings* Items() const { return FItems.get(); }
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int value);
  virtual int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int value);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int value);
  QString Text() const { return currentText(); }
  void SetText(const QString& value);
  // Empties the text and the items.
  virtual void Clear();
  void ClearSelection() { SetItemIndex(-1); }
  void AddItem(const QString& item, const QVariant& object);
  void DeleteSelected();
  void SelectAll();
  int SelStart() const;
  int SelLength() const;
  QString SelText() const;
  void SetSelText(const QString& value);
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value);
  bool Focused() const { return hasFocus(); }

  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }
  void SetOnSelect(TNotifyEvent e) { FOnSelect = std::move(e); }
  void SetOnDropDown(TNotifyEvent e) { FOnDropDown = std::move(e); }
  void SetOnCloseUp(TNotifyEvent e) { FOnCloseUp = std::move(e); }

  void showPopup() override;
  void hidePopup() override;

protected:
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  // Sets up the edit part after a style change (editable styles only).
  virtual void EditCreated();
  // Replaces the text without a change notification.
  void SetTextQuietly(const QString& value);
  bool FNoChange = false;

private:
  std::unique_ptr<TVelComboBoxStrings> FItems;
  int FMaxLength = 0;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  bool FDroppedDown = false;
  TNotifyEvent FOnChange, FOnSelect, FOnDropDown, FOnCloseUp;
};

class TVelCustomComboBox : public TVelCustomCombo {
  Q_OBJECT
  VEL_CLASS(TVelCustomComboBox, TVelCustomCombo)
public:
  explicit TVelCustomComboBox(QWidget* parent = nullptr);
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool value) { FAutoComplete = value; }
  bool AutoDropDown() const { return FAutoDropDown; }
  void SetAutoDropDown(bool value) { FAutoDropDown = value; }
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase value);
  bool Sorted() const { return FSorted; }
  // Sorting keeps the items and the selected item.
  void SetSorted(bool value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle value);
  // Where a new item goes in a sorted list.
  int SortedPosition(const QString& s) const;
  // Selects the first item beginning with `text` (capitals ignored).
  bool SelectItem(const QString& text);

protected:
  bool EditStyle() const { return FStyle == csDropDown || FStyle == csSimple; }
  virtual void KeyPress(QChar& ch);
  void keyPressEvent(QKeyEvent* e) override;

private:
  bool FAutoComplete = false;
  bool FAutoDropDown = false;
  QDateTime FLastTime;
  QString FFilter;
  TEditCharCase FCharCase = ecNormal;
  bool FSorted = false;
  TComboBoxStyle FStyle = csDropDown;
};

class TVelCustomEComboBox : public TVelCustomComboBox {
  Q_OBJECT
  VEL_CLASS(TVelCustomEComboBox, TVelCustomComboBox)
public:
  explicit TVelCustomEComboBox(QWidget* parent = nullptr);
  ~TVelCustomEComboBox() override;

  // Reading: the selected item's value, Unassigned when it is 0 or nothing
  // is selected. Writing: an integer (or its text) selects its item; Null
  // or Unassigned clears.
  QVariant _Value() const;
  void Set_Value(const QVariant& value);
  QString _Prompt() const { return Text(); }
  void Set_Prompt(const QString& value);
  void _SetDefalut() { Set_Prompt(QString()); }
  virtual bool _Validity();
  // Moves the focus on when the control is disabled.
  void _TryFocus();
  bool _Empty() const { return FEmpty; }
  void Set_Empty(bool value);
  const QString& _HelpStr() const { return FHelpStr; }
  void Set_HelpStr(const QString& value);
  TVelColor _EditFocusColor() const { return FFocusColor; }
  void Set_EditFocusColor(TVelColor value);
  bool _Disable() const { return FDisable; }
  void Set_Disable(bool value);
  bool _Flat() const { return FFlat; }
  void Set_Flat(bool value);
  bool _DefaultHeight() const { return FDefaultHeight; }
  void Set_DefaultHeight(bool value);
  TVelDisabledStyle _DisabledStyle() const { return FDisabledStyle; }
  void Set_DisabledStyle(TVelDisabledStyle value);
  const QFont& _DisabledFont() const { return FDisabledFont; }
  void Set_DisabledFont(const QFont& value);
  TVelColor _ListColor() const { return FListColor; }
  void Set_ListColor(TVelColor value);
  bool _SolidBorder() const { return FSolidBorder; }
  TVelLabel* _EditLabel() const { return FEditLabel; }
  TLabelPosition _LabelPosition() const { return FLabelPosition; }
  void Set_LabelPosition(TLabelPosition value);
  int _LabelSpacing() const { return FLabelSpacing; }
  void Set_LabelSpacing(int value);
  void SetBounds(int left, int top, int width, int height);
  const TValueChangedEvent& _OnValueChanged() const { return FValueChanged; }
  void Set_OnValueChanged(TValueChangedEvent e) { FValueChanged = std::move(e); }
  TVelColor Color() const;
  void SetColor(TVelColor value);
  static int DefaultItemHeight() { return 13; }

Q_SIGNALS:
  // The neighbours of the combo hear of these.
  void MouseEntered();
  void MouseLeft();
  void EnabledChanged(bool enabled);

protected:
  void Change() override;
  void DropDown() override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  virtual void DoEnter();
  virtual void DoExit();
  void PlaceLabel();
  void UpdateSolidBorder();
  void ApplyDisabledLook();
  TVelColor FOldColor = clVelWindow;

private:
  int FDropIndex = -1;
  TVelColor FFocusColor = clVelFocusColor;
  bool FDisable = true;
  QString FHelpStr;
  bool FDefaultHeight = true;
  QFont FDisabledFont;
  QFont FNormalFont;
  bool FFontSwapped = false;
  TVelDisabledStyle FDisabledStyle = dsDefault;
  bool FFlat = false;
  TVelColor FListColor = clVelWindow;
  bool FSolidBorder = false;
  bool FMouseIn = false;
  QPointer<TVelLabel> FEditLabel;
  TLabelPosition FLabelPosition = lpLeft;
  int FLabelSpacing = 3;
  TValueChangedEvent FValueChanged;
  bool FEmpty = false;
};

// The combo box that forms create.
class TVelComboBox : public TVelCustomEComboBox {
  Q_OBJECT
  VEL_CLASS(TVelComboBox, TVelCustomEComboBox)
public:
  using TVelCustomEComboBox::TVelCustomEComboBox;
};
