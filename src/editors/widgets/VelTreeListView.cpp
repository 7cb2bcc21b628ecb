// The tree with columns and coloured cells.
#include "editors/widgets/VelTreeListView.h"

#include <QLayout>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

// The Active group is named so that the colour does not depend on whether a window has the focus;
// the cells' colours are compared with this value.
TVelColor VelWindowColor() { return VelQColorToColor(QApplication::palette().color(QPalette::Active, QPalette::Base)); }
TVelColor VelWindowTextColor() { return VelQColorToColor(QApplication::palette().color(QPalette::Active, QPalette::Text)); }

namespace VelTreeListViewImpl {

constexpr int RowHeight = 16;
constexpr int HeaderHeight = 18;
constexpr int TextLeft = 3;

// The tree of the view: a deleted node takes its row along.
class TVelTreeListTree : public TVelCustomTreeView {
public:
  TVelTreeListTree(QWidget* parent, std::function<void(TVelTreeNode*)> rowDeleted) : TVelCustomTreeView(parent), FRowDeleted(std::move(rowDeleted)) {}

protected:
  // The callback runs after the base class and still reads the node's Data to find the row, so the
  // node must be readable at that point.
  void Delete(TVelTreeNode* Node) override {
    TVelCustomTreeView::Delete(Node);
    if (FRowDeleted) FRowDeleted(Node);
  }

private:
  std::function<void(TVelTreeNode*)> FRowDeleted;
};

// Keeps the tree as large as its owner.
class TVelFillOwner : public QObject {
public:
  // Being a child of the tree, the filter goes when the tree goes; it watches the owner but does
  // not belong to it.
  TVelFillOwner(QWidget* owner, QWidget* child) : QObject(child), FChild(child) { owner->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) FChild->setGeometry(static_cast<QWidget*>(watched)->rect());
    // False lets the owner handle its own resize as well.
    return false;
  }

private:
  QWidget* FChild;
};

// Draws a row's cells: each in its own colours, the selection over the whole
// row, grid lines along the bottom and at the right of every column.
class TVelTreeListDelegate : public QStyledItemDelegate {
public:
  // The tree is the parent because setItemDelegate does not take ownership.
  TVelTreeListDelegate(TVelTreeListView* view, TVelCustomTreeView* tree) : QStyledItemDelegate(tree), FView(view), FTree(tree) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TVelTreeNode* node = FTree->NodeFromIndex(index);
    const TVelTreeListItem* row = FView->RowOf(node);
    QRect r = option.rect;
    // Leaves the top pixel free: in a row 16 high the text gets 15, the height of the picture made
    // by Bitmap.
    r.setTop(r.top() + 1);
    painter->save();
    painter->setClipRect(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    // Null when the node has no row yet or the row has fewer cells than the tree has columns; such
    // a cell gets just the selection and the grid lines.
    const TVelTreeListSubItem* cell = row ? row->GetSubItem(index.column()) : nullptr;
    // Selection wins over the cell's background. The Active colours are used even without focus,
    // so the selected row looks the same then. A cell in the window colour is not filled and shows
    // what the view painted beneath.
    if (selected) {
      painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
    } else if (cell && cell->BackColor() != VelWindowColor()) {
      painter->fillRect(option.rect, VelColorToQColor(cell->BackColor()));
    }
    if (cell && !cell->Text().isEmpty()) {
      painter->setFont(option.font);
      painter->setPen(selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText) : VelColorToQColor(cell->ForeColor()));
      // qMax covers columns narrower than the indent: a width of 2 would give -1 and becomes 0.
      const QRect text(r.left() + TextLeft, r.top(), qMax(0, r.width() - TextLeft), r.height());
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cell->Text());
    }
    // Drawn last so that the fill cannot cover the lines. bottom() and right() are the last pixels
    // inside the rectangle, so the lines stay within the clip.
    if (FView->ShowGridLine()) {
      painter->setPen(VelColorToQColor(FView->GridLineColor()));
      const QRect full = option.rect;
      painter->drawLine(full.left(), full.bottom(), full.right(), full.bottom());
      painter->drawLine(full.right(), full.top(), full.right(), full.bottom());
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width stays as the base class measured it; the fixed height keeps rows equal whatever
    // the font.
    size.setHeight(RowHeight);
    return size;
  }

private:
  TVelTreeListView* FView;
  TVelCustomTreeView* FTree;
};

}  // namespace VelTreeListViewImpl

using namespace VelTreeListViewImpl;

// ---- cells ------------------------------------------------------------------

TVelTreeListSubItem::TVelTreeListSubItem(TVelTreeListView* View, const QString& Text)
    : TVelTreeListSubItem(View, Text, VelWindowColor(), VelWindowTextColor()) {}

TVelTreeListSubItem::TVelTreeListSubItem(TVelTreeListView* View, const QString& Text, TVelColor BackColor, TVelColor ForeColor)
    : FView(View), FText(Text), FBackColor(BackColor), FForeColor(ForeColor) {}

void TVelTreeListSubItem::SetText(const QString& Value) {
  // An unchanged value keeps the cached picture and saves a repaint; the two colour setters do the
  // same.
  if (FText == Value) return;
  FText = Value;
  Changed();
}

void TVelTreeListSubItem::SetBackColor(TVelColor Value) {
  if (FBackColor == Value) return;
  FBackColor = Value;
  Changed();
}

void TVelTreeListSubItem::SetForeColor(TVelColor Value) {
  if (FForeColor == Value) return;
  FForeColor = Value;
  Changed();
}

void TVelTreeListSubItem::Changed() {
  // Frees the cached picture, so a pointer got from Bitmap before the change is no longer valid.
  FImage.reset();
  if (FView) FView->Repaint();
}

bool TVelTreeListSubItem::HasOwnColours() const {
  // Text colour alone counts only when there is text to show: red on the window colour is true for
  // "abc" and false for an empty cell, while a silver background is true either way.
  return !(FBackColor == VelWindowColor() && (FForeColor == VelWindowTextColor() || FText.isEmpty()));
}

const QImage* TVelTreeListSubItem::Bitmap() const {
  if (!HasOwnColours()) return nullptr;
  // Built at the first request and kept in the mutable FImage until Changed drops it. The cell
  // owns the picture, and the application font is the one in force at that first request.
  if (!FImage) {
    FImage = std::make_unique<QImage>(1000, 15, QImage::Format_RGB32);
    FImage->fill(VelColorToQColor(FBackColor));
    QPainter p(FImage.get());
    p.setFont(QApplication::font());
    p.setPen(VelColorToQColor(FForeColor));
    p.drawText(QRect(TextLeft, 0, 1000 - TextLeft, 15), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FText);
  }
  return FImage.get();
}

// ---- rows -------------------------------------------------------------------

TVelTreeListSubItem* TVelTreeListItem::Add(const QString& Text, TVelColor BackColor, TVelColor ForeColor) {
  // Cells fill the columns from the left, so the third Add belongs to column 2. Each cell is
  // allocated separately, which keeps returned pointers valid when the vector grows.
  FSubItems.push_back(std::make_unique<TVelTreeListSubItem>(FView, Text, BackColor, ForeColor));
  if (FView) FView->Repaint();
  return FSubItems.back().get();
}

TVelTreeListSubItem* TVelTreeListItem::Add(const QString& Text) { return Add(Text, VelWindowColor(), VelWindowTextColor()); }

TVelTreeListSubItem* TVelTreeListItem::GetSubItem(int Index) const {
  return Index >= 0 && Index < Count() ? FSubItems[size_t(Index)].get() : nullptr;
}

// ---- the view ---------------------------------------------------------------

TVelTreeListView::TVelTreeListView(QWidget* AOwner) {
  // The callback and the delegate both hold this view, so the view must outlive its tree or delete
  // it, as the destructor does.
  auto* tree = new TVelTreeListTree(AOwner, [this](TVelTreeNode* node) { RowDeleted(node); });
  FTreeView = tree;
  tree->SetReadOnly(true);
  tree->SetRowSelect(true);
  tree->SetHideSelection(false);
  tree->SetToolTips(false);
  tree->setHeaderHidden(false);
  // Starts at no columns so that the first AddColumn gets index 0.
  tree->setColumnCount(0);
  tree->header()->setStretchLastSection(false);
  tree->header()->setFixedHeight(HeaderHeight);
  tree->header()->setSectionsMovable(false);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setAllColumnsShowFocus(true);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  tree->setItemDelegate(new TVelTreeListDelegate(this, tree));
  if (AOwner) {
    // A layout takes over the sizing; without one the event filter follows the owner's resizes.
    if (AOwner->layout())
      AOwner->layout()->addWidget(tree);
    else
      new TVelFillOwner(AOwner, tree);
    // Gives the tree its first size, since the filter acts only on later resizes.
    tree->setGeometry(AOwner->rect());
    tree->show();
  }
}

TVelTreeListView::~TVelTreeListView() {
  // The tree goes first, while the rows its callback and delegate look up still exist. If the
  // owner has already destroyed it, the QPointer is null and the delete does nothing.
  delete FTreeView.data();
  FItems.clear();
}

void TVelTreeListView::AddColumn(const QString& Title, int Width) {
  // The old count is the index of the new column: with two columns present the new one is 2. The
  // count has to grow before the title and width are set, as the section must exist.
  const int n = ColumnCount();
  FTreeView->setColumnCount(n + 1);
  FTreeView->headerItem()->setText(n, Title);
  FTreeView->header()->resizeSection(n, Width);
}

int TVelTreeListView::ColumnCount() const { return FTreeView->header()->count(); }

TVelTreeListItem* TVelTreeListView::AddChild(TVelTreeNode* Parent) {
  auto row = std::make_unique<TVelTreeListItem>(this, nullptr);
  TVelTreeListItem* result = row.get();
  // The row is stored before its node exists, so that the node's Data points to a known row from
  // the start. Until FNode is set below, RowOf returns null for the new node.
  FItems.emplace(result, std::move(row));
  try {
    result->FNode = FTreeView->Items()->AddChildObject(Parent, QString(), result);
  } catch (...) {
    // Without a node nothing could ever remove this row, so it is taken out before the exception
    // goes on.
    FItems.erase(result);
    throw;
  }
  return result;
}

TVelTreeListItem* TVelTreeListView::AddChild(TVelTreeNode* Parent, const QStringList& Texts) {
  TVelTreeListItem* row = AddChild(Parent);
  for (const QString& text : Texts) row->Add(text);
  return row;
}

void TVelTreeListView::Clear() {
  // Nodes go first, so that their callbacks can still look up rows; the second call removes
  // whatever rows are left.
  FTreeView->Items()->Clear();
  FItems.clear();
}

void TVelTreeListView::FullExpand() { FTreeView->FullExpand(); }

TVelTreeListItem* TVelTreeListView::RowOf(const TVelTreeNode* Node) const {
  if (!Node) return nullptr;
  auto* row = static_cast<const TVelTreeListItem*>(Node->Data());
  // The pointer is looked up as a key before anything is read through it, so Data that is not a
  // row of this view gives null. The FNode check also rejects a node that merely shares a row's
  // Data.
  const auto it = FItems.find(row);
  return it != FItems.end() && it->second->FNode == Node ? it->second.get() : nullptr;
}

TVelTreeListItem* TVelTreeListView::Selected() const { return RowOf(FTreeView->Selected()); }

bool TVelTreeListView::ShowRoot() const { return FTreeView->ShowRoot(); }

void TVelTreeListView::SetShowRoot(bool Value) { FTreeView->SetShowRoot(Value); }

void TVelTreeListView::SetShowGridLine(bool Value) {
  FShowGridLine = Value;
  Repaint();
}

void TVelTreeListView::SetGridLineColor(TVelColor Value) {
  FGridLineColor = Value;
  Repaint();
}

void TVelTreeListView::Repaint() {
  // The tree can be destroyed by its owner before the view, hence the check. update() only
  // schedules painting, so a run of cell changes can end in a single repaint.
  if (FTreeView) FTreeView->viewport()->update();
}

void TVelTreeListView::RowDeleted(TVelTreeNode* Node) {
  // Erasing destroys the row with its cells; pointers to them from AddChild or Add end here.
  if (const TVelTreeListItem* row = RowOf(Node)) FItems.erase(row);
}
