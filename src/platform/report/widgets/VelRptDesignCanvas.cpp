/*
 * The designer's drawing surface: it paints the current page with its bands, views, handles and
 * rulers, and turns mouse and keys into edits. A press decides the kind of drag and stores it in
 * FDrag with the start point in FPress; moves update only FNow and repaint, so the report stays
 * unchanged while dragging. The release works out the distance and applies it, with edits of the
 * report's objects wrapped in the designer's Change. Selection, zoom, grid and band places come
 * from the designer D. Drag points are held in page units of 1/96 inch, and ToScreen and ToPage
 * convert between these and widget pixels.
 */
#include "platform/report/VelRptPainter.h"
#include "platform/report/VelRptViewItems.h"
#include "platform/report/widgets/VelRptDesigner.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace VelRptDesignCanvasImpl {
// Screen pixels around the page and of the rulers.
constexpr double Border = 16;
constexpr double RulerSize = 20;
// Screen pixels of a handle and of the grip of a band's lower edge.
constexpr double HandleSize = 6;
constexpr double EdgeGrip = 3;
constexpr double PxPerMm = 96.0 / 25.4;

bool Selected(const TVelRptDesigner& d, const TVelRptObject* o) {
  return std::find(d.Selection().begin(), d.Selection().end(), o) != d.Selection().end();
}

// The height the designer shows of a page: the paper, or more when the
// bands reach further.
double ShownHeight(const TVelRptDesigner& d, const TVelRptPage* page) {
  // Taking the last band as the lowest relies on Bands() answering them from top to bottom.
  double bottom = page->HeightPx();
  const auto bands = page->Bands();
  if (!bands.empty())
    bottom = std::max(bottom, d.BandBodyTop(bands.back()) + bands.back()->Height + page->BottomMargin * PxPerMm);
  return bottom;
}
}  // namespace VelRptDesignCanvasImpl

using namespace VelRptDesignCanvasImpl;

TVelRptDesignCanvas::TVelRptDesignCanvas(TVelRptDesigner& designer) : D(designer) {
  setObjectName(QStringLiteral("DesignCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  // Without tracking, moves arrive only while a button is down, and the cursor could not change
  // over a handle.
  setMouseTracking(true);
  setAutoFillBackground(false);
}

QPointF TVelRptDesignCanvas::ToScreen(const QPointF& page) const {
  // The offset is in pixels and does not grow with the zoom: with rulers, page x 100 at zoom 2
  // lands on 36 + 200 = 236. ToPage has to use the same offset to remain the exact inverse.
  const double o = Border + (D.ShowRulers() ? RulerSize : 0);
  return {o + page.x() * D.Zoom(), o + page.y() * D.Zoom()};
}

QPointF TVelRptDesignCanvas::ToPage(const QPointF& screen) const {
  const double o = Border + (D.ShowRulers() ? RulerSize : 0);
  return {(screen.x() - o) / D.Zoom(), (screen.y() - o) / D.Zoom()};
}

QSize TVelRptDesignCanvas::sizeHint() const {
  const TVelRptPage* page = D.CurrentPage();
  if (!page) return {400, 300};
  const QPointF br = ToScreen(QPointF(page->WidthPx(), ShownHeight(D, page)));
  return {int(std::ceil(br.x() + Border)), int(std::ceil(br.y() + Border))};
}

void TVelRptDesignCanvas::UpdateSize() { resize(sizeHint()); }

double TVelRptDesignCanvas::Snap(double value) const {
  if (!D.SnapToGrid()) return value;
  // On a grid of 5, 12 becomes 10 and 13 becomes 15. The mouse code snaps distances rather than
  // places, so a view that lies off the grid keeps its offset when moved.
  return std::round(value / D.GridSize()) * D.GridSize();
}

QRectF TVelRptDesignCanvas::HandleRect(const QRectF& box, int handle) const {
  // Divided by the zoom because the rectangle is in page units; on screen a handle thus stays 6
  // pixels wide.
  const double s = HandleSize / D.Zoom();
  // Handles are numbered clockwise from the top-left corner: 0, 2, 4 and 6 are corners, 1 and 5
  // the middles of top and bottom, 3 and 7 those of right and left. DraggedRect and the cursor
  // shapes depend on this order.
  const double xs[] = {box.left(), box.center().x(), box.right(), box.right(),
                       box.right(), box.center().x(), box.left(), box.left()};
  const double ys[] = {box.top(), box.top(), box.top(), box.center().y(),
                       box.bottom(), box.bottom(), box.bottom(), box.center().y()};
  return QRectF(xs[handle] - s / 2, ys[handle] - s / 2, s, s);
}

// Answers the first hit in the order of the selection, or -1, in which case view is left
// untouched. Each handle is widened by one page unit on all sides to make it easier to hit.
int TVelRptDesignCanvas::HandleAt(const QPointF& page, TVelRptView** view) const {
  for (TVelRptView* v : D.SelectedViews()) {
    const QRectF box = D.ViewRect(v);
    for (int h = 0; h < 8; ++h)
      if (HandleRect(box, h).adjusted(-1, -1, 1, 1).contains(page)) {
        *view = v;
        return h;
      }
  }
  return -1;
}

// Where a view would lie if the button were released now; outside a move or resize that is its
// present place. Painting and the release both use it, so a resize ends where its preview was.
QRectF TVelRptDesignCanvas::DraggedRect(const TVelRptView* v) const {
  QRectF r = D.ViewRect(v);
  const double dx = Snap(FNow.x() - FPress.x()), dy = Snap(FNow.y() - FPress.y());
  if (FDrag == TDrag::Move && Selected(D, v)) r.translate(dx, dy);
  if (FDrag == TDrag::Resize && v == FHandleView) {
    if (FHandle == 0 || FHandle == 6 || FHandle == 7) r.setLeft(r.left() + dx);
    if (FHandle == 2 || FHandle == 3 || FHandle == 4) r.setRight(r.right() + dx);
    if (FHandle == 0 || FHandle == 1 || FHandle == 2) r.setTop(r.top() + dy);
    if (FHandle == 4 || FHandle == 5 || FHandle == 6) r.setBottom(r.bottom() + dy);
    // An edge may be dragged past its opposite one: with left 10 and right 50, moving the left
    // edge by 60 gives 70 to 50, which becomes 50 to 70 instead of a negative width.
    r = r.normalized();
  }
  return r;
}

void TVelRptDesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Dark));
  const TVelRptPage* page = D.CurrentPage();
  if (!page) return;
  const double z = D.Zoom();
  const double shownHeight = ShownHeight(D, page);
  const QRectF paper(ToScreen({0, 0}), ToScreen({page->WidthPx(), shownHeight}));
  p.fillRect(paper, Qt::white);
  // Margins are stored in millimetres: 10 mm are about 37.8 page units.
  const double left = page->LeftMargin * PxPerMm, right = page->WidthPx() - page->RightMargin * PxPerMm;
  // Grid.
  if (D.GridSize() * z >= 4) {
    // Drawn only when the dots are at least 4 pixels apart; closer ones would merge into gray and
    // take many draw calls.
    p.setPen(QColor(220, 220, 220));
    for (double x = left; x <= right; x += D.GridSize())
      for (double y = page->TopMargin * PxPerMm; y <= shownHeight; y += D.GridSize()) p.drawPoint(ToScreen({x, y}));
  }
  // Margins.
  p.setPen(QPen(QColor(180, 180, 180), 1, Qt::DashLine));
  p.drawRect(QRectF(ToScreen({left, page->TopMargin * PxPerMm}),
                    ToScreen({right, shownHeight - page->BottomMargin * PxPerMm})));

  // Bands: caption strip and body.
  QFont captionFont = font();
  // The caption grows with the zoom between 6 and 12 points: zoom 0.5 gives 6, zoom 1 gives 8, and
  // zoom 1.5 or more gives 12.
  captionFont.setPointSizeF(std::max(6.0, 8 * std::min(z, 1.5)));
  p.setFont(captionFont);
  for (TVelRptBand* b : page->Bands()) {
    double height = b->Height;
    // Only the drawn height follows the mouse; the band keeps its stored height until the release.
    if (FDrag == TDrag::BandHeight && b == FBand) height = std::max(0.0, height + Snap(FNow.y() - FPress.y()));
    const double top = D.BandBodyTop(b);
    const QRectF strip(ToScreen({left, top - CaptionHeight}), ToScreen({right, top}));
    p.fillRect(strip, Selected(D, b) ? QColor(255, 214, 140) : QColor(232, 236, 244));
    p.setPen(QColor(90, 90, 90));
    p.drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("%1: %2").arg(VelRptBandTypeName(b->BandType), b->Name()) +
                   (b->DataSet.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(b->DataSet)));
    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
    p.drawRect(QRectF(ToScreen({left, top}), ToScreen({right, top + height})));
  }
  if (FDrag == TDrag::BandMove && FBand) {
    p.setPen(QPen(Qt::blue, 2));
    p.drawLine(ToScreen({left, FNow.y()}), ToScreen({right, FNow.y()}));
  }

  // Views, painted as they print.
  TVelRptPreparedPages pages;
  // A throwaway page, rebuilt on each paint, lets the designer use the same painter as the preview
  // and the printer.
  pages.Pages.emplace_back();
  pages.Pages[0].Width = page->WidthPx();
  pages.Pages[0].Height = shownHeight;
  std::vector<QRectF> outlines;
  for (TVelRptBand* b : page->Bands()) {
    for (const auto& c : b->Children()) {
      if (!VelRptIsView(c.get())) continue;
      auto* v = static_cast<TVelRptView*>(c.get());
      const QRectF r = DraggedRect(v);
      const QRectF at = D.ViewRect(v);
      // VelRptDesignItems adds the view's own Left and Top, so the origin passed is that of the
      // band's body, shifted by how far the drag has moved the top-left corner. Width and height
      // still come from the view itself, which is why a resize also needs the dashed rectangle
      // below.
      VelRptDesignItems(*v, left + (r.left() - at.left()), D.BandBodyTop(b) + (r.top() - at.top()), pages,
                        pages.Pages[0].Items);
      outlines.push_back(r);
    }
  }
  // A resized view is painted in its new size.
  if (FDrag == TDrag::Resize && FHandleView) {
    const QRectF r = DraggedRect(FHandleView);
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.drawRect(QRectF(ToScreen(r.topLeft()), ToScreen(r.bottomRight())));
  }
  p.save();
  // PaintPage starts at the painter's origin, so that is moved to the paper's corner first. The
  // restore afterwards matters because the drawing below converts with ToScreen itself and would
  // otherwise be shifted twice.
  p.translate(ToScreen({0, 0}));
  TVelRptPainter(pages).PaintPage(p, 0, z);
  p.restore();
  p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
  for (const QRectF& r : outlines) p.drawRect(QRectF(ToScreen(r.topLeft()), ToScreen(r.bottomRight())));

  // Handles.
  p.setPen(Qt::black);
  for (TVelRptView* v : D.SelectedViews()) {
    const QRectF box = DraggedRect(v);
    for (int h = 0; h < 8; ++h) {
      const QRectF hr = HandleRect(box, h);
      p.fillRect(QRectF(ToScreen(hr.topLeft()), ToScreen(hr.bottomRight())), QColor(0, 0, 0));
    }
  }
  if (FDrag == TDrag::Rubber || FDrag == TDrag::Draw) {
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.drawRect(QRectF(ToScreen(FPress), ToScreen(FNow)).normalized());
  }

  // Guides and rulers.
  if (D.FShowGuides) {
    p.setPen(QPen(QColor(0, 160, 255), 1));
    for (double g : D.Guides()) p.drawLine(ToScreen({g, 0}), ToScreen({g, shownHeight}));
  }
  if (D.ShowRulers()) {
    const QPointF o = ToScreen({0, 0});
    // The rulers are painted last, in the strip that ToScreen leaves free above and to the left of
    // the paper.
    const QRectF top(o.x(), Border, paper.width(), RulerSize), side(Border, o.y(), RulerSize, paper.height());
    p.fillRect(top, QColor(245, 245, 235));
    p.fillRect(side, QColor(245, 245, 235));
    p.setPen(Qt::darkGray);
    QFont rf = font();
    rf.setPointSizeF(6);
    p.setFont(rf);
    for (int mm = 0; mm * PxPerMm <= page->WidthPx(); mm += 5) {
      const double x = ToScreen({mm * PxPerMm, 0}).x();
      // Ticks stand every 5 mm, longer at full centimetres, and the numbers count centimetres: 30
      // mm gets a tick of 8 pixels and a "3", 35 mm one of 4 pixels and no number.
      p.drawLine(QPointF(x, top.bottom() - (mm % 10 ? 4 : 8)), QPointF(x, top.bottom()));
      if (mm % 10 == 0 && mm) p.drawText(QPointF(x + 2, top.top() + 9), QString::number(mm / 10));
    }
    for (int mm = 0; mm * PxPerMm <= shownHeight; mm += 5) {
      const double y = ToScreen({0, mm * PxPerMm}).y();
      p.drawLine(QPointF(side.right() - (mm % 10 ? 4 : 8), y), QPointF(side.right(), y));
      if (mm % 10 == 0 && mm) p.drawText(QPointF(side.left() + 1, y - 2), QString::number(mm / 10));
    }
  }
}

// The order of the tests settles what wins where targets overlap: top ruler, insert tool, handles,
// lower band edges, views, band captions, and finally the rubber band. Handles come before views
// because they reach into the view they belong to.
void TVelRptDesignCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus();
  TVelRptPage* page = D.CurrentPage();
  if (!page) return;
  const QPointF pos = event->position();
  const QPointF pt = ToPage(pos);
  // Both points start equal, so a click without a move gives a distance of zero on release.
  FPress = FNow = pt;
  FBand = nullptr;
  FHandleView = nullptr;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (D.ShowRulers() && pos.y() < ToScreen({0, 0}).y() && pt.x() >= 0) {
    FDrag = TDrag::Guide;
    return;
  }
  if (D.Tool() != TVelRptTool::Select) {
    FDrag = TDrag::Draw;
    return;
  }
  FHandle = HandleAt(pt, &FHandleView);
  if (FHandle >= 0) {
    FDrag = TDrag::Resize;
    return;
  }
  const double left = page->LeftMargin * PxPerMm, right = page->WidthPx() - page->RightMargin * PxPerMm;
  // In page units, so the grip stays 3 pixels at any zoom.
  const double grip = EdgeGrip / D.Zoom();
  const auto bands = page->Bands();
  if (pt.x() >= left && pt.x() <= right) {
    for (TVelRptBand* b : bands) {
      const double top = D.BandBodyTop(b);
      if (std::abs(pt.y() - (top + b->Height)) <= grip) {
        FBand = b;
        FDrag = TDrag::BandHeight;
        D.Select({b});
        return;
      }
    }
  }
  // Views: the last painted is on top.
  for (auto bi = bands.rbegin(); bi != bands.rend(); ++bi) {
    const auto& children = (*bi)->Children();
    for (auto ci = children.rbegin(); ci != children.rend(); ++ci) {
      if (!VelRptIsView(ci->get())) continue;
      auto* v = static_cast<TVelRptView*>(ci->get());
      if (!D.ViewRect(v).adjusted(-grip, -grip, grip, grip).contains(pt)) continue;
      std::vector<TVelRptObject*> sel = D.Selection();
      // Bands are dropped from the selection before Shift adds or removes a view, so bands and
      // views do not mix here.
      std::erase_if(sel, [](TVelRptObject* o) { return !VelRptIsView(o); });
      if (shift) {
        if (Selected(D, v))
          std::erase(sel, static_cast<TVelRptObject*>(v));
        else
          sel.push_back(v);
        D.Select(sel);
        // A press with Shift only changes the selection and starts no drag.
        FDrag = TDrag::None;
        return;
      }
      // A view already selected leaves the selection as it is, so that several views can be
      // dragged together by any one of them.
      if (!Selected(D, v)) D.Select({v});
      FDrag = TDrag::Move;
      return;
    }
  }
  if (pt.x() >= left && pt.x() <= right) {
    for (TVelRptBand* b : bands) {
      const double top = D.BandBodyTop(b);
      if (pt.y() >= top - CaptionHeight && pt.y() < top) {
        FBand = b;
        FDrag = TDrag::BandMove;
        D.Select({b});
        return;
      }
    }
  }
  // With Shift the selection stays, and the release adds the views in the rubber band to it.
  if (!shift) D.Select({});
  FDrag = TDrag::Rubber;
}

void TVelRptDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (FDrag == TDrag::None) {
    // The cursor tells what a press would do.
    TVelRptView* v = nullptr;
    const int h = HandleAt(ToPage(event->position()), &v);
    Qt::CursorShape shape = D.Tool() == TVelRptTool::Select ? Qt::ArrowCursor : Qt::CrossCursor;
    // Handles 0 and 4 lie on the falling diagonal, 2 and 6 on the rising one.
    if (h >= 0) shape = (h == 1 || h == 5) ? Qt::SizeVerCursor : (h == 3 || h == 7) ? Qt::SizeHorCursor
                        : (h == 0 || h == 4)                   ? Qt::SizeFDiagCursor
                                                               : Qt::SizeBDiagCursor;
    setCursor(shape);
    return;
  }
  // Repainting is enough here, since the preview is derived from FPress and FNow.
  FNow = ToPage(event->position());
  update();
}

void TVelRptDesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || FDrag == TDrag::None) return;
  FNow = ToPage(event->position());
  // The drag is ended before any edit runs, so a repaint during the edit does not add the distance
  // a second time to views already moved.
  const TDrag drag = std::exchange(FDrag, TDrag::None);
  const double dx = Snap(FNow.x() - FPress.x()), dy = Snap(FNow.y() - FPress.y());
  TVelRptPage* page = D.CurrentPage();
  switch (drag) {
    // Only the x is kept, unsnapped, as guides are vertical.
    case TDrag::Guide: D.FGuides.append(FNow.x()); break;
    case TDrag::Move: {
      if (dx == 0 && dy == 0) break;
      const auto views = D.SelectedViews();
      D.Change(QStringLiteral("移动"), [&] {
        // Places first: moving a view to another band changes no band's body top.
        std::vector<QRectF> places;
        for (TVelRptView* v : views) places.push_back(D.ViewRect(v).translated(dx, dy));
        for (size_t i = 0; i < views.size(); ++i) {
          TVelRptView* v = views[i];
          auto* from = static_cast<TVelRptBand*>(v->Parent());
          // The new top-left corner decides the band, even when the rest of the view reaches into
          // another one.
          TVelRptBand* to = D.BandAt(QPointF(places[i].left(), places[i].top()));
          if (to && to != from) {
            to->Add(D.Detach(v));
            // Left and Top count from the band's body, so a page place has to be converted: a top
            // of 230 in a band whose body starts at 200 gives Top 30.
            v->Left = places[i].left() - page->LeftMargin * PxPerMm;
            v->Top = places[i].top() - D.BandBodyTop(to);
          } else {
            // Also taken when no band lies at the new place: the view then keeps its band and is
            // only shifted.
            v->Left += dx;
            v->Top += dy;
          }
        }
      });
      break;
    }
    case TDrag::Resize: {
      if (!FHandleView || (dx == 0 && dy == 0)) break;
      // DraggedRect looks at FDrag, which was cleared above, so the resize is put back just for
      // this call.
      FDrag = TDrag::Resize;
      const QRectF r = DraggedRect(FHandleView);
      FDrag = TDrag::None;
      const QRectF at = D.ViewRect(FHandleView);
      TVelRptView* v = FHandleView;
      D.Change(QStringLiteral("调整大小"), [&] {
        // Dragging the top-left handle by 5 and 5 adds 5 to Left and Top and takes 5 off width and
        // height; the right and lower edges stay put.
        v->Left += r.left() - at.left();
        v->Top += r.top() - at.top();
        v->Width = r.width();
        v->Height = r.height();
      });
      break;
    }
    case TDrag::BandHeight: {
      if (!FBand || dy == 0) break;
      TVelRptBand* b = FBand;
      D.Change(QStringLiteral("调整区高度"), [&] { b->Height = std::max(0.0, b->Height + dy); });
      break;
    }
    case TDrag::BandMove: {
      // Less than half a caption of movement counts as a click, which only selects the band.
      if (!FBand || std::abs(FNow.y() - FPress.y()) < CaptionHeight / 2) break;
      TVelRptBand* moved = FBand;
      D.Change(QStringLiteral("移动区"), [&] {
        std::vector<TVelRptBand*> order;
        // The moved band is left out, so its old place does not count when the new one is looked
        // for.
        for (TVelRptBand* b : page->Bands())
          if (b != moved) order.push_back(b);
        size_t at = 0;
        while (at < order.size() && D.BandBodyTop(order[at]) + order[at]->Height / 2 < FNow.y()) ++at;
        // It goes after the bands whose middle lies above the mouse: with middles at 50, 150 and
        // 250 and the mouse at 180, two are passed and it becomes the third.
        order.insert(order.begin() + std::ptrdiff_t(at), moved);
        // Top is rewritten as a plain running number, 0, 1, 2 and so on, so here it stands for the
        // order of the bands and not for a distance.
        for (size_t i = 0; i < order.size(); ++i) order[i]->Top = double(i);
      });
      break;
    }
    case TDrag::Rubber: {
      // A view has to lie wholly inside the area to be selected, and with Shift those already
      // selected are not added twice.
      const QRectF area = QRectF(FPress, FNow).normalized();
      std::vector<TVelRptObject*> sel;
      if (event->modifiers() & Qt::ShiftModifier) sel = D.Selection();
      for (TVelRptBand* b : page->Bands())
        for (const auto& c : b->Children())
          if (VelRptIsView(c.get()) && area.contains(D.ViewRect(static_cast<TVelRptView*>(c.get()))) &&
              std::find(sel.begin(), sel.end(), c.get()) == sel.end())
            sel.push_back(c.get());
      D.Select(sel);
      break;
    }
    case TDrag::Draw: {
      // Indexed by the number of the tool, so the entries must keep the order of TVelRptTool.
      static const TVelRptKind kinds[] = {TVelRptKind::Memo, TVelRptKind::Memo, TVelRptKind::Line,
                                          TVelRptKind::Picture, TVelRptKind::Barcode, TVelRptKind::SubReport};
      const TVelRptKind kind = kinds[int(D.Tool())];
      QRectF r = QRectF(FPress, FNow).normalized();
      // A line drawn nearly level is made level: from (10, 50) to (90, 53) it becomes 80 wide at y
      // 50 with no height.
      if (kind == TVelRptKind::Line && std::abs(FNow.y() - FPress.y()) < 4) r = QRectF(r.left(), FPress.y(), r.width(), 0);
      TVelRptView* v = nullptr;
      D.Change(QStringLiteral("插入对象"), [&] { v = D.AddView(kind, r); });
      // Each insertion returns to the select tool, so the next press selects again instead of
      // drawing.
      D.SetTool(TVelRptTool::Select);
      if (v) D.Select({v});
      break;
    }
    case TDrag::None: break;
  }
  // Cleared after each drag, so that no pointer to a band or view is kept that a later edit could
  // delete.
  FBand = nullptr;
  FHandleView = nullptr;
  update();
}

void TVelRptDesignCanvas::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // Arrow keys go one grid step, or one page unit when snapping is off.
  const double step = D.SnapToGrid() ? D.GridSize() : 1;
  double dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete: D.DeleteCmd(); return;
    case Qt::Key_A:
      if (ctrl) return D.SelectAllCmd();
      break;
    case Qt::Key_C:
      if (ctrl) return D.CopyCmd();
      break;
    case Qt::Key_X:
      if (ctrl) return D.CutCmd();
      break;
    case Qt::Key_V:
      if (ctrl) return D.PasteCmd();
      break;
    case Qt::Key_Z:
      if (ctrl) return D.UndoCmd();
      break;
    case Qt::Key_Y:
      if (ctrl) return D.RedoCmd();
      break;
    default: break;
  }
  // Keys not handled above, such as letters without Ctrl, go to the base class, so that a parent
  // widget can still get them.
  if (dx == 0 && dy == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (shift)
    D.SizeSelection(dx, dy);
  else
    D.MoveSelection(dx, dy);
}

void TVelRptDesignCanvas::dragEnterEvent(QDragEnterEvent* event) {
  // Only text is taken; without accepting here Qt would not deliver the drop to this widget.
  if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void TVelRptDesignCanvas::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void TVelRptDesignCanvas::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasText()) return;
  // The drop is accepted only when the designer could use the text at that page point, so the drag
  // source learns of a refusal.
  if (D.DropText(event->mimeData()->text(), ToPage(event->position()))) event->acceptProposedAction();
}
