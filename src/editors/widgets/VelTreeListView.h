#pragma once
// A tree with columns: titled columns over a tree, every row one text cell
// per column, each cell with its own background and text colour, grid lines
// between rows and columns, whole-row selection, and sideways scrolling when
// the columns are wider than the window. The view builds its tree inside the
// owner widget and fills it; it owns its rows, and a row goes when its node
// is deleted. User-interface thread only.
#include "controls/VelCheckBoxTreeView.h"

#include <QImage>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

class TVelTreeListView;

// The colours a new cell takes: the window's background and text colours.
TVelColor VelWindowColor();
TVelColor VelWindowTextColor();
constexpr TVelColor clVelSilver = 0x00C0C0C0;

// One cell of a row.
class TVelTreeListSubItem {
public:
  explicit TVelTreeListSubItem(TVelTreeListView* View, const QString& Text = QString());
  TVelTreeListSubItem(TVelTreeListView* View, const QString& Text, TVelColor BackColor, TVelColor ForeColor);

  QString Text() const { return FText; }
  void SetText(const QString& Value);
  TVelColor BackColor() const { return FBackColor; }
  void SetBackColor(TVelColor Value);
  TVelColor ForeColor() const { return FForeColor; }
  void SetForeColor(TVelColor Value);
  // The cell's picture (1000 × 15, the text at x = 3 on the background), made
  // on demand; nil for a cell on the window's background whose text is empty
  // or in the window's text colour.
  const QImage* Bitmap() const;
  // True when the cell is drawn in colours of its own.
  bool HasOwnColours() const;

private:
  void Changed();

  TVelTreeListView* FView;
  QString FText;
  TVelColor FBackColor;
  TVelColor FForeColor;
  mutable std::unique_ptr<QImage> FImage;
};

// One row: its tree node (whose Data points back to the row) and its cells.
class TVelTreeListItem {
  friend class TVelTreeListView;

public:
  TVelTreeListItem(TVelTreeListView* View, TVelTreeNode* Node) : FView(View), FNode(Node) {}
  TVelTreeNode* Node() const { return FNode; }
  int Count() const { return int(FSubItems.size()); }
  TVelTreeListSubItem* Add(const QString& Text, TVelColor BackColor, TVelColor ForeColor);
  TVelTreeListSubItem* Add(const QString& Text);
  // The cell at Index; nil out of range.
  TVelTreeListSubItem* GetSubItem(int Index) const;

private:
  TVelTreeListView* FView;
  TVelTreeNode* FNode;
  std::vector<std::unique_ptr<TVelTreeListSubItem>> FSubItems;
};

class TVelTreeListView {
  friend class TVelTreeListSubItem;
  friend class TVelTreeListItem;

public:
  // Builds the tree inside AOwner and makes it fill it.
  explicit TVelTreeListView(QWidget* AOwner);
  ~TVelTreeListView();
  TVelTreeListView(const TVelTreeListView&) = delete;
  TVelTreeListView& operator=(const TVelTreeListView&) = delete;

  TVelCustomTreeView* TreeView() const { return FTreeView; }
  void AddColumn(const QString& Title, int Width);
  int ColumnCount() const;
  // A new empty row, the last child of Parent (nil: at the top level).
  TVelTreeListItem* AddChild(TVelTreeNode* Parent);
  // The same with one cell per text, in the window's colours.
  TVelTreeListItem* AddChild(TVelTreeNode* Parent, const QStringList& Texts);
  TVelTreeListItem* AddChildWithTexts(TVelTreeNode* Parent, const QStringList& Texts) { return AddChild(Parent, Texts); }
  void Clear();
  void FullExpand();
  // The row of the selected node; nil when none.
  TVelTreeListItem* Selected() const;
  TVelTreeListItem* GetSelected() const { return Selected(); }
  // The row of a node; nil for none.
  TVelTreeListItem* RowOf(const TVelTreeNode* Node) const;
  int RowCount() const { return int(FItems.size()); }
  bool ShowRoot() const;
  void SetShowRoot(bool Value);
  bool ShowGridLine() const { return FShowGridLine; }
  void SetShowGridLine(bool Value);
  TVelColor GridLineColor() const { return FGridLineColor; }
  void SetGridLineColor(TVelColor Value);

private:
  void Repaint();
  void RowDeleted(TVelTreeNode* Node);

  QPointer<TVelCustomTreeView> FTreeView;
  std::unordered_map<const TVelTreeListItem*, std::unique_ptr<TVelTreeListItem>> FItems;
  bool FShowGridLine = true;
  TVelColor FGridLineColor = clVelSilver;
};
