#pragma once
// The base of every one-line input: a single-line edit window
// (TVelCustomControl) and the input that record editors need
// (TVelCustomEdit): a caption label beside it, a focus colour, the
// empty-allowed flag that colours the caption, keyboard moves between the
// inputs of a form and the filled-length checks.
#include "controls/VelEditTypes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <memory>

class QProxyStyle;
class TVelCustomEdit;

// Where a caption label of size `label` goes beside a control with the
// bounds `control`; `centred`: beside the control the label is centred
// vertically (the edits), otherwise aligned with its top (the memo).
QPoint VelLabelPlace(TLabelPosition position, const QRect& control, const QSize& label, int spacing, bool centred);
// Colours a caption: teal when the value may stay empty, black when required.
void VelColourCaption(QLabel* label, bool emptyAllowed);
// Sets one colour role of a widget's own palette in every group; a colour the
// widget already holds as its own is left alone (a palette change resolves
// against the parent's and reaches every child, which forms of many inputs
// paid for each control again and again).
void VelSetPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
// QFontMetrics(font).horizontalAdvance(text), remembered by font and text
// (captions are measured again each time a form opens).
int VelTextWidth(const QFont& font, const QString& text);
// The caption label follows its control's parent and visibility; true when
// the label must be placed again.
bool VelCaptionFollows(QWidget* control, QLabel* label, QEvent* e);
// Says that a required input is empty: "<caption>：不允许为空！", title "提示".
void VelReportEmpty(const QLabel* caption);

// The caption label of an input. It lives beside the input on the input's
// parent and is freed with the input.
class TVelLabel : public QLabel {
  Q_OBJECT
public:
  explicit TVelLabel(QWidget* owner);
  // The caption of owner made in parent at once (one parent change less
  // than making it on its own and moving it there).
  TVelLabel(QWidget* owner, QWidget* parent);
  // Sets the caption and sizes the label to it (the label is auto-sized).
  void SetCaption(const QString& caption);
  QString Caption() const { return text(); }
  int Left() const { return x(); }
  int Top() const { return y(); }
  void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
  // Called whenever the label's size changes, so its input re-places it.
  std::function<void()> OnResized;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  // Sizes the label to its text as adjustSize does, from a cache of the
  // sizes already measured.
  void FitToText();
};

class TVelCustomControl : public QLineEdit {
  Q_OBJECT
public:
  explicit TVelCustomControl(QWidget* parent = nullptr);
  ~TVelCustomControl() override;

  int MaxLength() const { return FMaxLength; }
  virtual void SetMaxLength(int value);
  QChar PasswordChar() const { return FPasswordChar; }
  virtual void SetPasswordChar(QChar value);
  TEditBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TEditBorderStyle value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool value) { FHideSelection = value; }
  bool OEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool value) { FOEMConvert = value; }
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase value);
  bool ReadOnly() const { return isReadOnly(); }
  virtual void SetReadOnly(bool value) { setReadOnly(value); }

  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  bool CanUndo() const { return isUndoAvailable(); }

  virtual int GetSelStart() const;
  virtual int GetSelLength() const;
  virtual QString GetSelText() const { return selectedText(); }
  virtual void SetSelStart(int value);
  virtual void SetSelLength(int value);
  void SetSelText(const QString& value) { insert(value); }
  virtual void Clear();
  void ClearSelection() { del(); }
  void CopyToClipboard() { copy(); }
  void CutToClipboard() { cut(); }
  // Pastes the clipboard's first line, refused whole when it would not fit.
  void PasteFromClipboard();
  void Undo() { undo(); }
  void SelectAll() { selectAll(); }

  // The edit's background colour.
  TVelColor Color() const;
  void SetColor(TVelColor value);

  // Places the control; descendants re-place what hangs on it.
  virtual void SetBounds(int left, int top, int width, int height);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

  // The height the control takes from its font (text height + border).
  virtual void AdjustHeight();

protected:
  // Sets the window text (clears the modified flag, as a window text set
  // from outside does); raises the change notification when it differs.
  void SetWindowText(const QString& text);
  virtual void Change();
  // Key handling split as the design has it: KeyDown sees every key first
  // (set key to 0 to consume it); KeyPress sees the typed character (set it
  // to a null QChar to consume it). The line edit's own handling follows.
  virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
  virtual void KeyPress(QChar& ch);
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;
  // The name a message gives the field (its caption; none here).
  virtual QString FieldCaption() const { return QString(); }
  // Typed or pasted text that would make the text longer than MaxLength is
  // refused with "<caption>最多N个字符" instead of being cut silently; true
  // when it was refused.
  bool RefuseOverlong(const QString& inserted);
  bool FChanging = false;

private:
  int FMaxLength = 0;
  TEditBorderStyle FBorderStyle = bsSingle;
  QChar FPasswordChar;
  bool FAutoSize = true;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  bool FOEMConvert = false;
  TEditCharCase FCharCase = ecNormal;
  bool FModified = false;
  TNotifyEvent FOnChange;
  std::unique_ptr<QProxyStyle> FPasswordStyle;
};

class TVelCustomEdit : public TVelCustomControl {
  Q_OBJECT
public:
  // emptyAllowed: the edit may stay empty (Set_Empty) from the start, so its
  // caption is coloured once.
  explicit TVelCustomEdit(QWidget* parent = nullptr, bool emptyAllowed = false);
  ~TVelCustomEdit() override;

  bool _BackCtl() const { return FBackCtl; }
  void Set_BackCtl(bool value) { FBackCtl = value; }
  bool _FullCtl() const { return FFullCtl; }
  void Set_FullCtl(bool value) { FFullCtl = value; }
  bool _MustFull() const { return FMustFull; }
  void Set_MustFull(bool value) { FMustFull = value; }
  const QString& _HelpStr() const { return FHelpString; }
  void Set_HelpStr(const QString& value);
  bool _Empty() const { return FEmpty; }
  virtual void Set_Empty(bool value);
  TVelColor _EditFocusColor() const { return FGetFocusColor; }
  void Set_EditFocusColor(TVelColor value) { FGetFocusColor = value; }
  TVelLabel* _EditLabel() const { return FEditLabel; }
  TLabelPosition _LabelPosition() const { return FLabelPosition; }
  void Set_LabelPosition(TLabelPosition value);
  int _LabelSpacing() const { return FLabelSpacing; }
  void Set_LabelSpacing(int value);

  void SetBounds(int left, int top, int width, int height) override;
  // Focuses the input, or moves the form's focus on when it cannot take it.
  void _TryFocus();
  // Moves the focus of the form to the next (or previous) control.
  void SelectNextControl(bool forward);

protected:
  void SetupInternalLabel();
  void PlaceLabel();
  virtual void DoEnter();
  virtual void DoExit();
  // The native focus was lost to another control of the window.
  virtual void FocusLost() {}
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& ch) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  QString FieldCaption() const override;
  // The text length checks of Enter, Ctrl+Down and leaving use this text.
  virtual QString LengthText() const { return text(); }
  // Leaving failed a check: the focus goes back to the input at once and
  // the caret to the end of the text.
  void RefocusAfterFailedExit();
  // True between the input's focus-in and focus-out: a focus-out without a
  // focus-in (the focus taken back during a failed leave) does nothing.
  bool FHasFocus = false;
  // True while the leave processing runs: the focus taken back by a failed
  // check does not run the enter processing again.
  bool FInExit = false;
  // The focus came back during the leave processing.
  virtual void ReEntered() {}
  TVelColor FOldColor = clVelWindow;

private:
  bool FBackCtl = false;
  bool FFullCtl = false;
  bool FMustFull = false;
  QString FHelpString;
  bool FEmpty = false;
  TVelColor FGetFocusColor = clVelFocusColor;
  QPointer<TVelLabel> FEditLabel;
  TLabelPosition FLabelPosition = lpLeft;
  int FLabelSpacing = 3;
};
