#pragma once
// The small buttons inside the right edge of a data edit: the button
// description (TEditButton), the collection of extra buttons
// (TEditButtons), the button control drawn inside the edit
// (TEditButtonControl), the built-in glyphs (our own drawings), the face
// painter with its process-wide cache, and the popup owner interface.
#include "controls/VelEditTypes.h"

#include <QAbstractButton>
#include <QMenu>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <vector>


class QTimer;

enum TEditButtonStyle { ebsDropDown, ebsEllipsis, ebsGlyph, ebsUpDown, ebsPlus, ebsMinus };
enum TDrawButtonControlStyle { bcsDropDown, bcsEllipsis, bcsUpDown, bcsCheckbox, bcsPlus, bcsMinus };
enum TGlyphKind {
  gkCustom, gkSearch, gkSave, gkFile, gkAdd, gkRemove, gkHome, gkOpen, gkCheck, gkEllipsis,
  gkMail, gkTime, gkDate, gkHelp, gkSilly, gkCancel, gkGloss, gkCalc, gkFdown
};

// The owner of a popup (calendar, calculator, phrase list): the popup
// closes itself through it.
class IComboEdit {
public:
  virtual ~IComboEdit() = default;
  virtual void CloseUp(bool Accept) = 0;
};

// The face kind a button style is painted with (ebsGlyph has none).
TDrawButtonControlStyle VelButtonFaceKind(TEditButtonStyle style);
// The picture of a built-in glyph (13 x 13, the small arrow 7 x 7); a null
// pixmap for gkCustom.
QPixmap VelGlyphPixmap(TGlyphKind kind);

class TEditButtons;

class TEditButton {
public:
  // A button that belongs to an edit directly (the main button).
  explicit TEditButton(QWidget* editControl);
  // A button of a collection.
  explicit TEditButton(TEditButtons* collection);
  virtual ~TEditButton() = default;

  // Copies the button's settings (not the glyph kind, not the cursor).
  virtual void Assign(const TEditButton& source);

  QMenu* _DropdownMenu() const { return FDropdownMenu; }
  void Set_DropdownMenu(QMenu* value);
  const QPixmap& _Glyph() const { return FGlyph; }
  void Set_Glyph(const QPixmap& value);
  const QString& _Hint() const { return FHint; }
  void Set_Hint(const QString& value);
  int _NumGlyphs() const { return FNumGlyphs; }
  void Set_NumGlyphs(int value);
  TGlyphKind _GlyphKind() const { return FGlyphKind; }
  void Set_GlyphKind(TGlyphKind value);
  Qt::CursorShape _Cursor() const { return FCursor; }
  void Set_Cursor(Qt::CursorShape value);
  const QKeySequence& _ShortCut() const { return FShortCut; }
  void Set_ShortCut(const QKeySequence& value);
  TEditButtonStyle _Style() const { return FStyle; }
  void Set_Style(TEditButtonStyle value);
  bool _Visible() const { return FVisible; }
  void Set_Visible(bool value);
  bool _Enable() const { return FEnable; }
  void Set_Enable(bool value);
  int _Width() const { return FWidth; }
  void Set_Width(int value);
  const TButtonClickEvent& _OnClick() const { return FOnButtonClick; }
  void Set_OnClick(TButtonClickEvent e) { FOnButtonClick = std::move(e); }
  const TButtonDownEvent& _OnDown() const { return FOnButtonDown; }
  void Set_OnDown(TButtonDownEvent e) { FOnButtonDown = std::move(e); }
  std::function<void()> _OnChanged;

  QWidget* EditControl() const { return FEditControl; }

protected:
  void Changed();
  QPointer<QMenu> FDropdownMenu;
  QPointer<QWidget> FEditControl;
  QPixmap FGlyph;
  QString FHint;
  int FNumGlyphs = 1;
  TButtonClickEvent FOnButtonClick;
  TButtonDownEvent FOnButtonDown;
  QKeySequence FShortCut;
  TEditButtonStyle FStyle = ebsDropDown;
  bool FVisible = false;
  bool FEnable = true;
  int FWidth = 0;
  TGlyphKind FGlyphKind = gkCustom;
  Qt::CursorShape FCursor = Qt::ArrowCursor;
  TEditButtons* FCollection = nullptr;
};

// A button shown by default, pressed by Alt+Down.
class TVisibleEditButton : public TEditButton {
public:
  explicit TVisibleEditButton(QWidget* editControl);
  explicit TVisibleEditButton(TEditButtons* collection);
};

class TEditButtons {
public:
  // `visibleItems`: the items are TVisibleEditButton.
  TEditButtons(QWidget* owner, bool visibleItems = true);
  TEditButton* Add();
  int Count() const { return int(FItems.size()); }
  TEditButton* GetButton(int index) const { return FItems.at(size_t(index)).get(); }
  QWidget* GetOwner() const { return FOwner; }
  void Clear();
  // Raised after every item update (and after Add and Clear).
  std::function<void(TEditButton* item)> _OnChanged;
  void Update(TEditButton* item) {
    if (_OnChanged) _OnChanged(item);
  }

private:
  QWidget* FOwner;
  bool FVisibleItems;
  std::vector<std::unique_ptr<TEditButton>> FItems;
};

// The button control inside an edit.
class TEditButtonControl : public QAbstractButton {
  Q_OBJECT
public:
  explicit TEditButtonControl(QWidget* parent);

  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool AlwaysDown() const { return FAlwaysDown; }
  void SetAlwaysDown(bool value);
  int ButtonNum() const { return FButtonNum; }
  TEditButtonStyle Style() const { return FStyle; }
  void SetStyle(TEditButtonStyle value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  const QPixmap& Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& value);
  void SetState(bool newDown, bool isActive, int buttonNum);
  void SetWidthNoNotify(int width) { resize(width, height()); }
  // Raises _OnDown (the edit's press handling).
  void EditButtonDown(bool topButton, bool& autoRepeat);
  TButtonDownEvent _OnDown;
  // The mouse button went up (the edit clears its no-close mark).
  std::function<void(QMouseEvent*)> OnMouseUp;
  std::function<void(QMouseEvent*)> OnMouseMove;
  // The interval the repeat timer runs at now (0 when stopped).
  int RepeatInterval() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void nextCheckState() override {}
  void checkStateSet() override {}

private:
  int ButtonNumAt(int y) const;
  void TimerTick();
  bool FActive = false;
  bool FAlwaysDown = false;
  int FButtonNum = 0;
  bool FNoDoClick = false;
  TEditButtonStyle FStyle = ebsDropDown;
  bool FFlat = false;
  QPixmap FGlyph;
  QTimer* FTimer = nullptr;
};

// A key of the popups' panels (calculator): a raised glyph-style key with
// a coloured caption.
class TCalcBtn : public TEditButtonControl {
  Q_OBJECT
public:
  explicit TCalcBtn(QWidget* parent);
  QString Caption;
  QColor TextColor;

protected:
  void paintEvent(QPaintEvent* e) override;
};

// Face painter: faces are drawn once per size and flags into a cached
// pixmap and copied onto the control.
struct TButtonFaceKey {
  int Width = 0;
  int Height = 0;
  TDrawButtonControlStyle Kind = bcsDropDown;
  bool Flat = false;
  bool Pressed = false;
  bool Active = false;
  bool Enabled = true;
  int UpDownHalf = 0;  // 0 upper, 1 lower
  int CheckState = 0;
  bool operator==(const TButtonFaceKey&) const = default;
};
QPixmap VelButtonFace(const TButtonFaceKey& key, const QColor& background);
void DrawButtonControlFace(QPainter& p, const QRect& r, TDrawButtonControlStyle kind, bool flat, bool active,
                           bool enabled, int pressedNum, const QColor& background);
int ButtonsBitmapCacheCount();
void ClearButtonsBitmapCache();

// Dots of an ellipsis face and bars of a plus or minus face, by the face's
// inner size.
struct TEllipsisMetrics {
  int Dot;
  int Gap;
};
TEllipsisMetrics EllipsisDotMetrics(int innerWidth);
struct TBarMetrics {
  int Length;
  int Thickness;
};
TBarMetrics PlusMinusBarMetrics(int innerWidth, int innerHeight, bool flat, bool plus);

// The width of a flat button whose width is not set.
int DefaultFlatButtonWidth();
// The width of a button whose width is not set (a scroll bar's width).
int DefaultButtonWidth();

// Equal values for the data link: arrays element by element, Empty equals
// only Empty, a failed comparison is False.
bool VariantsEqual(const QVariant& v1, const QVariant& v2);

// The character height of a font plus one eighth of it.
int FontLineHeight(const QFont& font);
