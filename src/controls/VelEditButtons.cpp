/*
 * Keeps the settings of the buttons attached to edits, and draws and drives the widgets that show
 * them. A button's setters report changes to its own handler or else to its collection. The widget
 * turns mouse events into a pressed state, a number for the pressed half and repeated calls of the
 * down handler, and its painting reads that state. Standard faces come from a cache of pixmaps
 * looked up by size, state and background, while glyph buttons are painted directly. The last
 * functions work out default widths and line heights and compare variants.
 */
#include "controls/VelEditButtons.h"

#include <QApplication>
#include <QHash>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <qdrawutil.h>

#include <cmath>

// Styles without a face of their own fall to the drop-down arrow. ebsGlyph would too, but the
// widget's painting handles that style before asking here.
TDrawButtonControlStyle VelButtonFaceKind(TEditButtonStyle style) {
  switch (style) {
    case ebsEllipsis: return bcsEllipsis;
    case ebsUpDown: return bcsUpDown;
    case ebsPlus: return bcsPlus;
    case ebsMinus: return bcsMinus;
    default: return bcsDropDown;
  }
}

// ------------------------------------------------------------------ glyphs

namespace VelEditButtonsImpl {
QPixmap NewGlyph(int size = 13) {
  QPixmap pm(size, size);
  // A new pixmap has undefined content, so it is cleared before anything is drawn.
  pm.fill(Qt::transparent);
  return pm;
}

// Coordinates are fixed pixels on a 13 by 13 canvas, or 7 by 7 for gkFdown; nothing is scaled. A
// shape drawn for another size needs the canvas size in VelGlyphPixmap changed with it.
void DrawGlyph(QPainter& p, TGlyphKind kind) {
  const QColor ink(0, 0, 0);
  const QColor blue(0, 0, 160);
  const QColor red(176, 0, 0);
  p.setPen(ink);
  switch (kind) {
    case gkSearch:  // magnifier
      p.setPen(QPen(ink, 1.2));
      p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
      p.setPen(QPen(ink, 2));
      p.drawLine(QPointF(8, 8), QPointF(11.5, 11.5));
      break;
    case gkSave:  // diskette
      p.fillRect(1, 1, 11, 11, blue);
      p.fillRect(3, 1, 7, 4, Qt::white);
      p.fillRect(4, 7, 5, 5, QColor(200, 200, 200));
      break;
    case gkFile:  // file with a folded corner
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(8, 1), QPoint(11, 4), QPoint(11, 12), QPoint(2, 12)}));
      p.drawLine(8, 1, 8, 4);
      p.drawLine(8, 4, 11, 4);
      break;
    case gkAdd:
      p.fillRect(5, 2, 3, 9, ink);
      p.fillRect(2, 5, 9, 3, ink);
      break;
    case gkRemove:
      p.fillRect(2, 5, 9, 3, ink);
      break;
    case gkHome:  // house
      p.setBrush(QColor(220, 180, 120));
      p.drawPolygon(QPolygon({QPoint(6, 1), QPoint(12, 6), QPoint(0, 6)}));
      p.drawRect(2, 6, 8, 6);
      p.fillRect(5, 9, 2, 3, ink);
      break;
    case gkOpen:  // open folder
      p.setBrush(QColor(230, 200, 80));
      p.drawPolygon(QPolygon({QPoint(0, 3), QPoint(4, 3), QPoint(5, 4), QPoint(10, 4), QPoint(10, 11), QPoint(0, 11)}));
      p.setBrush(QColor(250, 225, 120));
      p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(12, 6), QPoint(10, 11), QPoint(0, 11)}));
      break;
    case gkCheck:  // check mark
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawPolyline(QPolygon({QPoint(2, 6), QPoint(5, 10), QPoint(11, 2)}));
      break;
    case gkEllipsis:
      for (int x : {2, 6, 10}) p.fillRect(x, 9, 2, 2, ink);
      break;
    case gkMail:  // envelope
      p.setBrush(Qt::white);
      p.drawRect(1, 3, 11, 7);
      p.drawPolyline(QPolygon({QPoint(1, 3), QPoint(6, 7), QPoint(12, 3)}));
      break;
    case gkTime:  // clock
      p.setBrush(Qt::white);
      p.drawEllipse(1, 1, 11, 11);
      p.drawLine(6, 6, 6, 3);
      p.drawLine(6, 6, 9, 6);
      break;
    case gkDate:  // calendar sheet
      p.setBrush(Qt::white);
      p.drawRect(1, 2, 11, 10);
      p.fillRect(1, 2, 12, 3, red);
      for (int y : {6, 9})
        for (int x : {3, 6, 9}) p.fillRect(x, y, 2, 2, ink);
      break;
    case gkHelp: {  // question mark
      QFont f = p.font();
      f.setPixelSize(12);
      f.setBold(true);
      p.setFont(f);
      p.setPen(blue);
      p.drawText(QRect(0, 0, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case gkSilly:  // face
      p.setBrush(QColor(250, 220, 60));
      p.drawEllipse(1, 1, 11, 11);
      p.fillRect(4, 4, 2, 2, ink);
      p.fillRect(8, 4, 2, 2, ink);
      // Arc angles count in sixteenths of a degree, anticlockwise from the right: from 200 degrees
      // over 140 to 340 is the lower side, which makes the mouth.
      p.drawArc(QRect(3, 4, 7, 6), 200 * 16, 140 * 16);
      break;
    case gkCancel:  // delete cross
      p.setPen(QPen(red, 2));
      p.drawLine(3, 3, 10, 10);
      p.drawLine(10, 3, 3, 10);
      break;
    case gkGloss:  // phrase list: lines of text
      p.setBrush(Qt::white);
      p.drawRect(1, 1, 11, 11);
      for (int y : {3, 6, 9}) p.drawLine(3, y, 10, y);
      break;
    case gkCalc:  // calculator
      p.setBrush(QColor(210, 210, 210));
      p.drawRect(1, 0, 10, 12);
      p.fillRect(3, 2, 7, 3, QColor(150, 200, 150));
      for (int y : {7, 10})
        for (int x : {3, 6, 9}) p.fillRect(x, y, 1, 1, ink);
      break;
    case gkFdown:  // small down arrow, 7 x 7
      p.setBrush(ink);
      p.drawPolygon(QPolygon({QPoint(0, 2), QPoint(6, 2), QPoint(3, 5)}));
      break;
    case gkCustom:
      break;
  }
}
}  // namespace VelEditButtonsImpl

QPixmap VelGlyphPixmap(TGlyphKind kind) {
  if (kind == gkCustom) return {};
  // Each built-in glyph is drawn once and shared (pixmaps are implicitly
  // shared); the cache goes with the application.
  static QHash<int, QPixmap>* cache = [] {
    auto* c = new QHash<int, QPixmap>;
    // Pixmaps must not outlive the application object, so the cache is deleted as it shuts down.
    // The pointer is set to null so that a later call draws its glyph afresh instead of using a
    // deleted table.
    qAddPostRoutine([] {
      delete cache;
      cache = nullptr;
    });
    return c;
  }();
  if (cache) {
    const auto it = cache->constFind(int(kind));
    if (it != cache->constEnd()) return *it;
  }
  QPixmap pm = VelEditButtonsImpl::NewGlyph(kind == gkFdown ? 7 : 13);
  {
    // The inner block ends the painter before the pixmap is copied into the cache.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, kind == gkSearch || kind == gkTime || kind == gkSilly || kind == gkCheck);
    VelEditButtonsImpl::DrawGlyph(p, kind);
  }
  if (cache) cache->insert(int(kind), pm);
  return pm;
}

// ------------------------------------------------------------- TEditButton

TEditButton::TEditButton(QWidget* editControl) : FEditControl(editControl) {}

TEditButton::TEditButton(TEditButtons* collection) : FCollection(collection) {}

// Fields are copied directly instead of through the setters, so the owner gets one notice and not
// one for each field.
void TEditButton::Assign(const TEditButton& source) {
  FDropdownMenu = source.FDropdownMenu;
  FGlyph = source.FGlyph;
  FHint = source.FHint;
  FNumGlyphs = source.FNumGlyphs;
  FStyle = source.FStyle;
  FShortCut = source.FShortCut;
  FVisible = source.FVisible;
  FEnable = source.FEnable;
  FWidth = source.FWidth;
  FOnButtonClick = source.FOnButtonClick;
  FOnButtonDown = source.FOnButtonDown;
  Changed();
}

void TEditButton::Changed() {
  // A handler set on the button takes precedence, and the collection is then not told. A button
  // with neither changes silently.
  if (_OnChanged)
    _OnChanged();
  else if (FCollection)
    FCollection->Update(this);
}

void TEditButton::Set_DropdownMenu(QMenu* value) {
  if (FDropdownMenu == value) return;
  FDropdownMenu = value;
  Changed();
}

void TEditButton::Set_Glyph(const QPixmap& value) {
  // Pixmaps cannot be compared for equality, so every assignment counts as a change.
  FGlyph = value;
  Changed();
}

void TEditButton::Set_Hint(const QString& value) {
  if (VelAssign(FHint, value)) Changed();
}

void TEditButton::Set_NumGlyphs(int value) {
  // Bounding comes before the comparison: with 4 stored, a request for 9 becomes 4 and is no
  // change.
  value = qBound(1, value, 4);
  if (FNumGlyphs == value) return;
  FNumGlyphs = value;
  Changed();
}

void TEditButton::Set_GlyphKind(TGlyphKind value) {
  // Only a glyph-style button takes a built-in glyph: set the style first.
  if (value == FGlyphKind || FStyle != ebsGlyph) return;
  FGlyphKind = value;
  // For gkCustom this is a null pixmap, so switching to that kind clears the glyph until Set_Glyph
  // supplies one.
  FGlyph = VelGlyphPixmap(value);
  Changed();
}

void TEditButton::Set_Cursor(Qt::CursorShape value) {
  if (VelAssign(FCursor, value)) Changed();
}

void TEditButton::Set_ShortCut(const QKeySequence& value) {
  if (VelAssign(FShortCut, value)) Changed();
}

void TEditButton::Set_Style(TEditButtonStyle value) {
  if (VelAssign(FStyle, value)) Changed();
}

void TEditButton::Set_Visible(bool value) {
  if (VelAssign(FVisible, value)) Changed();
}

void TEditButton::Set_Enable(bool value) {
  if (VelAssign(FEnable, value)) Changed();
}

void TEditButton::Set_Width(int value) {
  if (VelAssign(FWidth, value)) Changed();
}

TVisibleEditButton::TVisibleEditButton(QWidget* editControl) : TEditButton(editControl) {
  // The defaults are written straight to the fields, so no notice goes out while the button is
  // still being built and is not yet in its collection.
  FVisible = true;
  FShortCut = QKeySequence(Qt::ALT | Qt::Key_Down);
}

TVisibleEditButton::TVisibleEditButton(TEditButtons* collection) : TEditButton(collection) {
  FVisible = true;
  FShortCut = QKeySequence(Qt::ALT | Qt::Key_Down);
}

TEditButtons::TEditButtons(QWidget* owner, bool visibleItems) : FOwner(owner), FVisibleItems(visibleItems) {}

TEditButton* TEditButtons::Add() {
  if (FVisibleItems)
    FItems.push_back(std::make_unique<TVisibleEditButton>(this));
  else
    FItems.push_back(std::make_unique<TEditButton>(this));
  // The list holds owning pointers, so the address returned stays valid while further buttons are
  // added. It ends when Clear destroys the button.
  TEditButton* b = FItems.back().get();
  Update(b);
  return b;
}

void TEditButtons::Clear() {
  FItems.clear();
  // Null stands for no single button: the whole list has changed.
  Update(nullptr);
}

// ------------------------------------------------------ TEditButtonControl

TEditButtonControl::TEditButtonControl(QWidget* parent) : QAbstractButton(parent) {
  // Clicking the button must not take the focus from the edit, which would otherwise run its exit
  // handling.
  setFocusPolicy(Qt::NoFocus);
  resize(10, 17);
  // Without a cursor of its own the button would show its parent's, such as the text cursor of an
  // edit.
  setCursor(Qt::ArrowCursor);
}

void TEditButtonControl::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  update();
}

void TEditButtonControl::SetAlwaysDown(bool value) {
  FAlwaysDown = value;
  // Painting passes the number on only while the button is down, so number and down state have to
  // be set together.
  FButtonNum = value ? 1 : 0;
  setDown(value);
  update();
}

void TEditButtonControl::SetStyle(TEditButtonStyle value) {
  if (FStyle == value) return;
  FStyle = value;
  update();
}

void TEditButtonControl::SetFlat(bool value) {
  if (FFlat == value) return;
  FFlat = value;
  update();
}

void TEditButtonControl::SetGlyph(const QPixmap& value) {
  FGlyph = value;
  update();
}

void TEditButtonControl::SetState(bool newDown, bool isActive, int buttonNum) {
  // Down state, active state and half are compared and set together, so a change of several costs
  // one repaint request and no change costs none.
  if (newDown == isDown() && isActive == FActive && buttonNum == FButtonNum) return;
  setDown(newDown);
  FActive = isActive;
  FButtonNum = buttonNum;
  update();
}

void TEditButtonControl::EditButtonDown(bool topButton, bool& autoRepeat) {
  if (_OnDown) {
    bool handled = false;
    _OnDown(this, topButton, autoRepeat, handled);
  }
}

// Gives 0 for no part, 1 for the whole button or the upper half and 2 for the lower half. With a
// height of 17 the half is 8: rows 0 to 7 give 1, rows 9 to 16 give 2 and the middle row 8 gives
// 0.
int TEditButtonControl::ButtonNumAt(int y) const {
  if (!isDown()) return 0;
  if (FStyle != ebsUpDown) return 1;
  const int half = height() / 2;
  if (y < half) return 1;
  if (y >= height() - half && y > half) return 2;
  // With an even height there is no middle row. At height 16 row 8 fails the test above, which
  // wants y beyond the half, and is taken as lower here.
  if (height() % 2 == 0 && y >= half) return 2;
  return 0;
}

// The timer is made on the first repeat, so it may still be null; 0 means that nothing is
// repeating.
int TEditButtonControl::RepeatInterval() const { return FTimer && FTimer->isActive() ? FTimer->interval() : 0; }

void TEditButtonControl::mousePressEvent(QMouseEvent* e) {
  // The base class must run first: it sets the button down, and ButtonNumAt gives 0 for a button
  // that is not down.
  QAbstractButton::mousePressEvent(e);
  if (e->button() != Qt::LeftButton) return;
  FNoDoClick = false;
  bool autoRepeat = FStyle == ebsUpDown;
  const int num = ButtonNumAt(int(e->position().y()));
  if (num != FButtonNum) {
    FButtonNum = num;
    update();
  }
  if (FButtonNum >= 1) {
    // The handler gets the repeat flag by reference, so it can refuse repeating for an up-down
    // button or ask for it on another style.
    EditButtonDown(FButtonNum == 1, autoRepeat);
    if (autoRepeat) {
      if (!FTimer) {
        FTimer = new QTimer(this);
        connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
      }
      // Starting with 400 also resets the interval that an earlier press shortened to 100.
      FTimer->start(400);
    }
  }
}

void TEditButtonControl::TimerTick() {
  // Ticks are passed over while the button is not down, but the timer runs on, so repeating
  // resumes if the button goes down again before the release.
  if (!isDown()) return;
  // The first repeat comes 400 ms after the press and the following ones every 100 ms.
  if (FTimer->interval() == 400) FTimer->setInterval(100);
  bool autoRepeat = true;
  EditButtonDown(FButtonNum == 1, autoRepeat);
  if (!autoRepeat) FTimer->stop();
}

void TEditButtonControl::mouseMoveEvent(QMouseEvent* e) {
  QAbstractButton::mouseMoveEvent(e);
  if (FStyle == ebsUpDown && isDown()) {
    const int y = int(e->position().y());
    const int half = height() / 2;
    // Dragging from the pressed half into the other lifts the button, so one press cannot step
    // both ways. The test follows the base class's move handling, which may set the button down
    // again.
    if ((FButtonNum == 1 && y >= height() - half) || (FButtonNum == 2 && y < half)) {
      setDown(false);
      update();
    }
  }
  if (OnMouseMove) OnMouseMove(e);
}

void TEditButtonControl::mouseReleaseEvent(QMouseEvent* e) {
  // Has to be read before the base class handles the release, which lifts the button. An up-down
  // button already lifted by dragging away must not count as clicked.
  if (FStyle == ebsUpDown && !isDown()) FNoDoClick = true;
  const bool suppress = FNoDoClick;
  if (suppress) {
    // The base class still does its own bookkeeping, but with signals blocked no click reaches a
    // listener.
    blockSignals(true);
    QAbstractButton::mouseReleaseEvent(e);
    blockSignals(false);
  } else {
    QAbstractButton::mouseReleaseEvent(e);
  }
  // The release lifted the button, so one that is to stay down is pressed again.
  if (FAlwaysDown) setDown(true);
  FButtonNum = FAlwaysDown ? 1 : 0;
  if (FTimer) FTimer->stop();
  update();
  // Called last, when the state is reset and the timer stopped, so the handler may set a new
  // state.
  if (OnMouseUp) OnMouseUp(e);
}

void TEditButtonControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The parent's field colour, so that the border of an idle flat button blends into the edit
  // around it.
  const QColor background = parentWidget() ? parentWidget()->palette().color(QPalette::Base) : palette().color(QPalette::Button);
  if (FStyle != ebsGlyph) {
    DrawButtonControlFace(p, rect(), VelButtonFaceKind(FStyle), FFlat, FActive, isEnabled(), isDown() ? FButtonNum : 0,
                          background);
    return;
  }
  const QPalette& pal = palette();
  QRect r = rect();
  p.fillRect(r, pal.color(QPalette::Button));
  if (FFlat) {
    if (FActive)
      qDrawShadePanel(&p, r, pal, isDown(), 1);
    else {
      p.setPen(background);
      // An outline drawn with a one-pixel pen extends one pixel past the rectangle's width and
      // height, hence the smaller rectangle.
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  } else {
    qDrawWinButton(&p, r, pal, isDown());
  }
  if (!FGlyph.isNull()) {
    const int off = isDown() ? 1 : 0;
    // Painting on this copy detaches it, so the stored glyph keeps its colours for when the button
    // is enabled again.
    QPixmap g = FGlyph;
    if (!isEnabled()) {
      QPainter gp(&g);
      // This mode keeps the glyph's transparency and replaces its colours, which leaves a
      // silhouette in the disabled text colour.
      gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
      gp.fillRect(g.rect(), pal.color(QPalette::Disabled, QPalette::ButtonText));
    }
    // Keeps a glyph larger than the button from painting over the frame.
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    p.drawPixmap((width() - g.width()) / 2 + off, (height() - g.height()) / 2 + off, g);
  }
}

TCalcBtn::TCalcBtn(QWidget* parent) : TEditButtonControl(parent) {
  // As long as no glyph is set, this style makes the base class paint only the frame, and the
  // caption is drawn over it.
  SetStyle(ebsGlyph);
  SetActive(true);
}

void TCalcBtn::paintEvent(QPaintEvent* e) {
  TEditButtonControl::paintEvent(e);
  // A widget takes one painter at a time; the base class's painter has ended by the time its
  // paintEvent returns.
  QPainter p(this);
  p.setPen(isEnabled() ? TextColor : palette().color(QPalette::Disabled, QPalette::ButtonText));
  const int off = isDown() ? 1 : 0;
  p.drawText(rect().translated(off, off), Qt::AlignCenter, Caption);
}

// ------------------------------------------------------------ face painter

TEllipsisMetrics EllipsisDotMetrics(int innerWidth) {
  // Three dots and two gaps take 5 pixels when both measures are 1, and 10 when both are 2, which
  // needs an inner width of at least 12.
  return {innerWidth >= 8 ? 2 : 1, innerWidth >= 12 ? 2 : 1};
}

TBarMetrics PlusMinusBarMetrics(int innerWidth, int innerHeight, bool flat, bool plus) {
  const int s = qMin(innerWidth, innerHeight);
  int length = qMax(1, s * 4 / 7);
  int thick = qMax(1, length / 3);
  // A bar whose length is odd or even like the shorter side can be centred on it without half a
  // pixel left over.
  if ((length % 2) != (s % 2)) length += flat ? -1 : 1;
  // In a plus the length must also match the thickness, or the bars would cross off centre; this
  // may undo the step above. For a raised 10 by 10 area the length starts as 5 and the thickness
  // as 1: a minus becomes 6 long, a plus goes on to 7.
  if (plus && (length % 2) != (thick % 2)) length += s < 12 ? 1 : -1;
  return {qMax(1, length), thick};
}

namespace VelEditButtonsImpl {
struct TCacheEntry {
  TButtonFaceKey Key;
  // Kept beside the key because the background is painted into the border of idle flat faces, so
  // the same button on another field colour is another picture.
  QRgb Background;
  QPixmap Face;
};
std::vector<TCacheEntry>& Cache() {
  static std::vector<TCacheEntry> cache;
  return cache;
}

void DrawArrow(QPainter& p, const QRect& r, bool up, const QColor& color) {
  // The arrow is half as wide as the shorter side, but at least 3, and about half as high as wide:
  // a 13 by 13 area gives width 6 and height 3.
  const int w = qMax(3, qMin(r.width(), r.height()) / 2);
  const int h = (w + 1) / 2;
  const int cx = r.left() + r.width() / 2;
  const int cy = r.top() + (r.height() - h) / 2;
  QPolygon tri = up ? QPolygon({QPoint(cx - w / 2, cy + h), QPoint(cx + w / 2, cy + h), QPoint(cx, cy)})
                    : QPolygon({QPoint(cx - w / 2, cy), QPoint(cx + w / 2, cy), QPoint(cx, cy + h)});
  p.setPen(color);
  p.setBrush(color);
  p.drawPolygon(tri);
}

void DrawFaceInto(QPainter& p, const TButtonFaceKey& k, const QColor& background) {
  const QPalette pal = QApplication::palette();
  // Faces are drawn from the origin; the caller puts the finished pixmap in its place.
  QRect r(0, 0, k.Width, k.Height);
  p.fillRect(r, pal.color(QPalette::Button));
  if (k.Flat && !k.Active) {
    p.setPen(background);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // The flat branch below shrinks the area once more, so an idle flat face loses 2 pixels on
    // each side, as a raised one does, and an active flat face only 1.
    r.adjust(1, 1, -1, -1);
  }
  const QColor text = k.Enabled ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Disabled, QPalette::ButtonText);
  if (k.Flat) {
    if (k.Active) qDrawShadePanel(&p, r, pal, k.Pressed, 1);
    r.adjust(1, 1, -1, -1);
  } else {
    qDrawWinButton(&p, r, pal, k.Pressed);
    r.adjust(2, 2, -2, -2);
  }
  const int off = k.Pressed ? 1 : 0;
  switch (k.Kind) {
    case bcsDropDown:
      DrawArrow(p, r.translated(off, off), false, text);
      break;
    case bcsUpDown:
      DrawArrow(p, r.translated(off, off), k.UpDownHalf == 0, text);
      break;
    case bcsEllipsis: {
      const auto m = EllipsisDotMetrics(r.width());
      const int total = 3 * m.Dot + 2 * m.Gap;
      int x = r.left() + (r.width() - total) / 2 + off;
      const int y = r.top() + (r.height() - m.Dot) / 2 + off;
      for (int i = 0; i < 3; ++i, x += m.Dot + m.Gap) {
        // The light copy, one pixel down and to the right, is drawn first so that the dark dot
        // lies over it and the disabled dots look engraved.
        if (!k.Enabled) p.fillRect(x + 1, y + 1, m.Dot, m.Dot, pal.color(QPalette::Light));
        p.fillRect(x, y, m.Dot, m.Dot, k.Enabled ? text : pal.color(QPalette::Dark));
      }
      break;
    }
    case bcsPlus:
    case bcsMinus: {
      const auto m = PlusMinusBarMetrics(r.width(), r.height(), k.Flat, k.Kind == bcsPlus);
      const int cx = r.left() + (r.width() - m.Length) / 2 + off;
      const int cy = r.top() + (r.height() - m.Thickness) / 2 + off;
      const QColor c = k.Enabled ? text : pal.color(QPalette::Dark);
      p.fillRect(cx, cy, m.Length, m.Thickness, c);
      if (k.Kind == bcsPlus)
        p.fillRect(r.left() + (r.width() - m.Thickness) / 2 + off, r.top() + (r.height() - m.Length) / 2 + off,
                   m.Thickness, m.Length, c);
      break;
    }
    case bcsCheckbox:
      break;
  }
}
}  // namespace VelEditButtonsImpl

QPixmap VelButtonFace(const TButtonFaceKey& key0, const QColor& background) {
  TButtonFaceKey key = key0;
  // Negative sizes are raised to 0 before the lookup, so they share an entry with size 0.
  key.Width = qMax(0, key.Width);
  key.Height = qMax(0, key.Height);
  auto& cache = VelEditButtonsImpl::Cache();
  for (const auto& e : cache)
    if (e.Key == key && e.Background == background.rgb()) return e.Face;
  // At least one pixel each way, because a pixmap without area is null and cannot be painted on.
  QPixmap face(qMax(1, key.Width), qMax(1, key.Height));
  face.fill(background);
  {
    QPainter p(&face);
    VelEditButtonsImpl::DrawFaceInto(p, key, background);
  }
  // Entries are only added here and stay until ClearButtonsBitmapCache, so each new size, state or
  // background adds one more.
  cache.push_back({key, background.rgb(), face});
  return face;
}

void DrawButtonControlFace(QPainter& p, const QRect& r, TDrawButtonControlStyle kind, bool flat, bool active,
                           bool enabled, int pressedNum, const QColor& background) {
  TButtonFaceKey key;
  key.Kind = kind;
  key.Flat = flat;
  key.Active = active;
  key.Enabled = enabled;
  key.Width = r.width();
  if (kind != bcsUpDown) {
    key.Height = r.height();
    // A button in one piece shows as pressed for any number but 0; only the up-down face tells 1
    // from 2.
    key.Pressed = pressedNum != 0;
    p.drawPixmap(r.topLeft(), VelButtonFace(key, background));
    return;
  }
  const int half = r.height() / 2;
  key.Height = half;
  key.UpDownHalf = 0;
  key.Pressed = pressedNum == 1;
  p.drawPixmap(r.topLeft(), VelButtonFace(key, background));
  key.UpDownHalf = 1;
  key.Pressed = pressedNum == 2;
  // The lower half is placed from the bottom edge. With a height of 17 the halves take rows 0 to 7
  // and 9 to 16, and the middle row 8 is filled with the background next.
  p.drawPixmap(QPoint(r.left(), r.bottom() + 1 - half), VelButtonFace(key, background));
  if (r.height() % 2) p.fillRect(r.left(), r.top() + half, r.width(), 1, background);
  if (flat && !active) {
    const int rows = r.height() % 2 ? 3 : 2;
    // Paints over the border lines where the halves meet, so an idle flat button shows no seam:
    // rows 7 to 9 at height 17, rows 7 and 8 at height 16.
    p.fillRect(r.left(), r.top() + half - 1, r.width(), rows, background);
  }
}

int ButtonsBitmapCacheCount() { return int(VelEditButtonsImpl::Cache().size()); }

// Needed after the application's palette changes: its colours are drawn into the faces but are not
// part of the key. Pixmaps already handed out stay valid, as they share their data by reference
// count.
void ClearButtonsBitmapCache() { VelEditButtonsImpl::Cache().clear(); }

int DefaultButtonWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

int DefaultFlatButtonWidth() {
  const int h = QFontMetrics(QApplication::font()).height();
  // Two thirds of the line height, made odd and then held to the default width: a height of 16
  // gives 11, while 15 gives 10 and so 9.
  int w = int(std::lround(h * 2.0 / 3.0));
  if (w % 2 == 0) --w;
  return qMin(w, DefaultButtonWidth());
}

bool VariantsEqual(const QVariant& v1, const QVariant& v2) {
  // The exact type is asked for because other types, such as a string list, also convert to a
  // variant list; those are compared as plain values below.
  const bool a1 = v1.canConvert<QVariantList>() && v1.metaType().id() == QMetaType::QVariantList;
  const bool a2 = v2.canConvert<QVariantList>() && v2.metaType().id() == QMetaType::QVariantList;
  if (a1 != a2) return false;
  if (a1) {
    const QVariantList l1 = v1.toList();
    const QVariantList l2 = v2.toList();
    // Two empty lists count as different, just as lists of unequal length do.
    if (l1.size() != l2.size() || l1.isEmpty()) return false;
    for (qsizetype i = 0; i < l1.size(); ++i)
      if (!VariantsEqual(l1[i], l2[i])) return false;
    return true;
  }
  const bool e1 = !v1.isValid();
  const bool e2 = !v2.isValid();
  // An invalid variant equals only another invalid one; a valid variant holding a null goes on to
  // the comparison.
  if (e1 || e2) return e1 && e2;
  // Values that cannot be ordered against each other do not come out as equivalent and so count as
  // different.
  return QVariant::compare(v1, v2) == QPartialOrdering::Equivalent;
}

int FontLineHeight(const QFont& font) {
  const int h = QFontMetrics(font).height();
  // Adds an eighth of the height as spacing and rounds: 16 gives 18, and 13 gives 14.625 and so
  // 15.
  return int(std::lround(h + h / 8.0));
}
