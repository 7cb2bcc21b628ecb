#pragma once
// The record grid of the client: a grid over a recordset of its own (the
// one attached, not a copy) that shows whole query results, sorts by title
// clicks (several columns at once), filters locally, ticks rows in the
// "selectcol" column, keeps a multi-row selection as bookmarks, freezes its
// first columns and shows one footer row of sums, averages and counts.
//
// The model reads cells from the recordset's columns when they are painted:
// no item per cell and no copy per row. Rows have one fixed height, so the
// view never measures them.
#include "editors/VelGridColumn.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelection>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;
class QPagedPaintDevice;
class QScrollBar;
class TVelDataSource;
class TVelDBGridEh;
class TVelGridEditDelegate;
class TVelFontKey;

// How a cell is painted; the paint hook may change it.
struct TVelCellStyle {
  QColor Background;  // invalid: the grid's own (odd rows tinted)
  QColor Foreground;
  bool Bold = false;
  bool Underline = false;
  // The text painted instead of the cell's own (row numbers, padded or
  // hidden numbers, "字段丢失").
  bool HasText = false;
  QString Text;
  // Alignment instead of the column's own (none: the column's).
  Qt::Alignment Alignment = Qt::Alignment();
};

// Everything a cell paints, read at once (what the display, alignment,
// font, colour and check roles give, the paint hook run once).
struct TVelCellLook {
  QString Text;
  Qt::Alignment Alignment;
  TVelCellStyle Style;
  bool Check = false;  // a yes/no cell (check box)
  // The grid's font made bold or underlined; none: the view's (a font made
  // for every cell would cost a copy of the application's font each).
  std::optional<QFont> Font;
};

// The lazy model of the grid: one row per row of the recordset's view, one
// column per grid column.
// The format of a drag of grid rows.
inline constexpr char VelGridRowsMimeType[] = "application/x-velmor-grid-rows";

class TVelGridModel : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit TVelGridModel(TVelDBGridEh* grid);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Dragged rows carry only the grid's mark (VelGridRowsMimeType): the
  // receiver takes the grid's selection.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // A cell edited by the user: posted to the row through the grid.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The text a cell shows.
  QString CellText(int row, int column) const;
  // What a cell paints, as data() gives it role by role; false for an index
  // outside the rows and columns.
  bool CellLook(int row, int column, TVelCellLook& look) const;

  // For the grid: the changes it makes, told the view in the cheapest form.
  void Reset(const std::function<void()>& change);
  // Rows keep their identity (bookmarks); order and count may change.
  void ChangeLayout(const std::function<void()>& change);
  // Rows first..last added at the end of the view.
  void InsertRows(int first, int last, const std::function<void()>& change);
  void RemoveRow(int row, const std::function<void()>& change);
  void CellsChanged(int firstRow, int lastRow, int firstColumn, int lastColumn);

private:
  friend class TVelDBGridEh;
  // The rows of the dataset's view as the grid shows them now.
  int ActualRows() const;
  QVariant CellData(int row, int column, int role, const TVelCellStyle* style) const;

  TVelDBGridEh* FGrid;
  int FShownRows = 0;  // the rows the view was last told of
};

// The view of the grid: a table view whose first columns may stay in place
// (an overlay view over the same model and selection).
class TVelGridView : public QTableView {
  Q_OBJECT

public:
  explicit TVelGridView(TVelDBGridEh* grid);
  QTableView* FrozenView() const { return FFrozen; }
  void SetFrozenCount(int count);
  int FrozenCount() const { return FFrozenCount; }
  // Width of the frozen part (0 when nothing is frozen).
  int FrozenWidth() const;
  void UpdateFrozenGeometry();

  // Grid lines drawn by the grid itself as one-pixel rectangles (the same
  // pixels as the table view's pen lines, which the raster engine draws
  // pixel by pixel); off: the table view's own lines (for comparisons).
  static void SetOwnGridLines(bool value);
  static bool OwnGridLines();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void updateGeometries() override;

private:
  void SyncFrozenColumns();

  TVelDBGridEh* FGrid;
  QTableView* FFrozen;
  int FFrozenCount = 0;
};

// The row numbers at the left of the rows: the table view's own header,
// each number kept as pixels once painted (TVelPaintCache), so a page
// painted again copies its numbers.
class TVelRowNumbers : public QHeaderView {
  Q_OBJECT

public:
  explicit TVelRowNumbers(QWidget* parent);
  ~TVelRowNumbers() override;

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
  // Paints a section's label (its number) as the style paints it, from its
  // characters' learnt glyphs; false (nothing painted) when that cannot be
  // told so.
  bool PaintLabelFromGlyphs(QPainter& painter, const QStyleOptionHeaderV2& label) const;
  // The painter's font's key (sections share a font).
  std::unique_ptr<TVelFontKey> FFontKey;
};

// The title row: multi-line titles with equal upper parts joined, and a
// sort marker with its order number on each marked column. A one-line
// title's section is kept as pixels (TVelPaintCache): painted again while
// it looks the same (each render of the grid), it is one copy.
class TVelGridTitle : public QHeaderView {
  Q_OBJECT

public:
  TVelGridTitle(TVelDBGridEh* grid, QWidget* parent);
  ~TVelGridTitle() override;
  QSize sizeHint() const override;

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
  void PaintTitle(QPainter* painter, const QRect& rect, int logicalIndex) const;
  TVelDBGridEh* FGrid;
  // The keys of the painter's and the title row's fonts.
  std::unique_ptr<TVelFontKey> FPainterFont, FOwnFont;
};

class TVelDBGridEh : public QWidget {
  Q_OBJECT

public:
  explicit TVelDBGridEh(QWidget* parent = nullptr);
  ~TVelDBGridEh() override;

  // ---- the dataset -------------------------------------------------
  // The attached recordset as a variant (Empty when none).
  QVariant _RecordSet() const;
  // Attaches the recordset the variant holds: the same object, not a copy
  // (pass a clone to keep the original apart). Fields become not required,
  // the tick-all state is reset, the sort markers are applied. A check
  // column without a "selectcol" field gets one (all unticked).
  void Set_RecordSet(const QVariant& recordset);
  const TVelRecordsetPtr& DataSet() const { return FDataSet; }
  TVelDataSource* DataSource() const { return FDataSource; }

  // ---- record operations -------------------------------------------
  // Appends the rows of a recordset, copying the fields of matching names;
  // the filter is off while it runs.
  void _AppendRecord(const QVariant& recordset);
  // Copies the first row of a recordset into record number row (-1: the
  // current row).
  void _UpdateRecord(const QVariant& recordset, int row);
  void _DeleteRow(int row);
  void _ClearRows();
  void _Append();
  void _Post();
  void _Next();
  void _NextRecord();
  void _PriorRecord();
  void _First();
  void _FirstRecord();
  void _LastRecord();
  void _DownRecord() {}
  void _UpRecord() {}
  // A new, empty dataset with one field per column that names one.
  void CreateDataSet();
  // Detaches the grid from its dataset (the dataset stays).
  void Reset();
  QVariant GetFieldValue(const QString& fieldName) const;
  void SetFieldValue(const QString& fieldName, const QVariant& value);
  void SetFieldValueByColNameCH(const QString& colNameCH, const QVariant& value);
  // Asks where to save (fileName is the name offered) and writes the grid
  // there as a spreadsheet: the titles, then every shown row of the export
  // columns (VelGridExportColumns); false when the user cancels or the
  // file cannot be written. An installed export handler writes instead.
  bool ExportToExcel(const QString& fileName, const QStringList* exportColumnNames = nullptr);
  using TVelExportHandler = std::function<bool(TVelDBGridEh* grid, const QString& fileName, const QList<int>& columns)>;
  static void SetExportHandler(TVelExportHandler handler);

  QString _Filter() const { return FFilterText; }
  void Set_Filter(const QString& filter);
  bool _Filtered() const { return FFiltered; }
  void Set_Filtered(bool filtered);
  bool _Refresh() const { return FUpdateDepth == 0; }
  void Set_Refresh(bool value);
  // 1-based record number of the current row (0 without rows).
  int _Row() const;
  void Set_Row(int row);
  int _RowCount() const;
  bool _RowIsEmpty() const;
  // Copies of the ticked rows and of the selected rows (in selection order), as new recordsets with the grid dataset's fields.
  QVariant _CheckedRecord();
  QVariant _SelectedRecord();

  // Bulk changes: no view work until the outermost EndUpdate, then one reset.
  void BeginUpdate();
  void EndUpdate();

  // ---- editing in the cells ----------------------------------------------
  // Cells can be edited only with Editing on (off when the grid is made),
  // the grid not ReadOnly, and in a column that is not ReadOnly and is
  // bound to a field (not "selectcol", not a picture). An edit is posted to
  // the row when the cell editor closes; Escape closes it unchanged.
  bool Editing() const { return FEditing; }
  void SetEditing(bool value);
  // Selected rows may be dragged out of the grid (onto a tree's classes).
  bool RowDrag() const { return FRowDrag; }
  void SetRowDrag(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool CanEditCell(int row, int column) const;
  // An editable yes/no cell: a click or Space turns it over.
  bool IsBooleanCell(int row, int column) const;
  void ToggleBoolean(int row, int column);
  // Closes an open cell editor, posting its value or dropping it.
  void CloseEditor(bool post);
  // Enter in a cell editor posts and moves on to the next cell.
  bool EnterAsTab() const { return FEnterAsTab; }
  void SetEnterAsTab(bool value) { FEnterAsTab = value; }
  // An editable cell opens its editor as soon as it becomes current.
  bool AlwaysShowEditor() const { return FAlwaysShowEditor; }
  void SetAlwaysShowEditor(bool value);
  // Writes a value the user gave a cell: the row goes into edit, gets the
  // value, the before-post hook runs and the row is posted (cancelled on an
  // error, which is raised).
  void SetCellValue(int row, int column, const QVariant& value);
  using TVelBeforePostHook = std::function<void(TVelRecordset& dataSet)>;
  // Called while a row edited in a cell is still in edit, before its post.
  void SetOnBeforePost(TVelBeforePostHook hook) { FOnBeforePost = std::move(hook); }
  // After a cell's new value is posted (typed or set through the model):
  // the row (0-based) and the field's name.
  using TVelCellChangedHook = std::function<void(int row, const QString& field)>;
  void SetOnCellChanged(TVelCellChangedHook hook) { FOnCellChanged = std::move(hook); }
  using TVelEditButtonHook = std::function<void(int row, int column, int button)>;
  // A click on a cell editor's button (its index in the column's
  // EditButtons), after the typed text is posted and the editor closed.
  void SetOnEditButtonClick(TVelEditButtonHook hook) { FOnEditButtonClick = std::move(hook); }
  void EditButtonClick(int row, int column, int button);

  // ---- print ---------------------------------------------------------
  // Shows the rows as they print (titles, the shown rows, the footer),
  // with the title on every page; the preview prints or writes a PDF.
  void PrintPreview(const QString& title = QString());
  // The shown columns and rows as a list report in the report engine's
  // preview (print, PDF, HTML, spreadsheet, pictures).
  void ReportPreview(const QString& title = QString());
  // Paints every page onto a printer or a PDF writer; answers the pages.
  int Print(QPagedPaintDevice* device, const QString& title = QString());

  // ---- data-row menu ---------------------------------------------------
  // The menu of a right click on the rows; without one set, the grid's
  // own menu with "导出到Excel..." and "打印预览...".
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
  // Adds the grid's own items to a menu: "导出到Excel..." (the list's
  // caption as the file name in the user's documents folder, then
  // "数据保存完毕") and "打印预览..." (pages titled with the caption).
  void AddOwnMenuItems(QMenu* menu);
  // Decides the menu of a right click instead: asked with the cell under
  // the mouse (row and column -1 outside the cells), it answers the menu to
  // show or null for none.
  using TVelRowMenuHook = std::function<QMenu*(int row, int column)>;
  void SetRowMenuHook(TVelRowMenuHook hook) { FRowMenuHook = std::move(hook); }
  // The menu a right click at a point of a view's viewport shows (null:
  // none); what a right click runs.
  QMenu* RowMenuAt(QAbstractItemView* view, const QPoint& pos);

  // ---- columns -------------------------------------------------------
  QVector<TVelGridColumn>& Columns() { return FColumns; }
  const QVector<TVelGridColumn>& Columns() const { return FColumns; }
  // Replaces the columns (an empty list: one column per field, made again
  // on every attach).
  void SetColumns(const QVector<TVelGridColumn>& columns);
  // Applies changes made to Columns() (titles, widths, visibility, footers).
  void ColumnsChanged();
  int ColumnByField(const QString& fieldName) const;
  // The field of a column in the dataset; -1 when unbound.
  int ColumnField(int column) const;
  bool IsCheckColumn(int column) const;
  bool ShowCheckColumn() const;
  int FrozenCols() const { return FFrozenCols; }
  void SetFrozenCols(int count);
  bool AutoFitColWidths() const { return FAutoFit; }
  void SetAutoFitColWidths(bool value);
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int height);
  // Lines of the titles (from the "|" parts).
  int TitleLines() const;
  // Columns in the order shown.
  QList<int> VisualColumns() const;

  // ---- sorting, ticking, selection -------------------------------------
  // Several markers at once (on) or one (off).
  bool MultiSortMarking() const { return FMultiSort; }
  void SetMultiSortMarking(bool value) { FMultiSort = value; }
  // Columns with a sort marker, in marking order.
  const QList<int>& SortMarkedColumns() const { return FSortOrder; }
  // 1-based place of a marked column among the markers; 0 when unmarked.
  int SortIndex(int column) const { return int(FSortOrder.indexOf(column)) + 1; }
  void SetSortMarker(int column, TVelSortMarker marker);
  // Applies the markers to the dataset's sort.
  void ApplySortMarkers();
  // What a click on the column's title does (also the handler of clicks).
  void TitleBtnClick(int column);
  bool CheckFlag() const { return FCheckFlag; }
  // Ticks or unticks one shown row.
  void ToggleCheck(int row);
  // Bookmarks of the selected rows, in the order they were selected.
  const QVector<TVelBookmark>& SelectedBookmarks() const { return FSelected; }
  void SelectRows(const QList<int>& rows);

  // ---- footer ------------------------------------------------------
  bool FooterVisible() const;
  void SetFooterVisible(bool value);
  // Footer text of a column, as shown.
  QString FooterText(int column) const;
  void RecalcFooters();

  // ---- look and hooks ------------------------------------------------
  QColor OddRowColor() const { return FOddRowColor; }
  QColor EvenRowColor() const { return FEvenRowColor; }
  QColor FooterColor() const { return FFooterColor; }
  void SetRowColors(const QColor& odd, const QColor& even);
  void SetFooterColor(const QColor& color);
  using TVelCellStyleHook = std::function<void(int row, int column, TVelCellStyle& style)>;
  void SetCellStyleHook(TVelCellStyleHook hook) { FCellStyleHook = std::move(hook); }
  const TVelCellStyleHook& CellStyleHook() const { return FCellStyleHook; }
  using TVelColumnHook = std::function<void(int column)>;
  // Called before the grid's own handling of a title click.
  void SetOnTitleBtnClick(TVelColumnHook hook) { FOnTitleBtnClick = std::move(hook); }
  using TVelCellHook = std::function<void(int row, int column)>;
  void SetOnCellClick(TVelCellHook hook) { FOnCellClick = std::move(hook); }
  // Called when the current cell moves to another cell, after an open cell
  // editor has posted and before an editor opens on the new cell.
  void SetOnCellEnter(TVelCellHook hook) { FOnCellEnter = std::move(hook); }

  // Runs a handler of the event loop: errors are shown, never thrown on.
  void Guard(const std::function<void()>& handler);

  TVelGridView* View() const { return FView; }
  TVelGridModel* Model() const { return FModel; }
  QWidget* Footer() const { return FFooter; }

signals:
  void CurrentRowChanged(int row);
  void SortMarkingChanged();
  void FootersRecalculated();

private:
  friend class TVelGridModel;
  friend class TVelGridView;
  void BindColumns();
  void DefaultColumns();
  void ApplyColumnLook();
  void ApplyFilter(const QString& text, bool filtered);
  void EditCurrent(const std::function<void()>& edit);
  void ReorderRows(const std::function<void()>& change, bool keepCurrent);
  void MoveDataSet(const std::function<void()>& move);
  // The view's current row follows the dataset's cursor.
  void SyncViewFromDataSet();
  void OnCurrentChanged(const QModelIndex& current);
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void RestoreSelection();
  bool HasFieldValueFooter() const;
  void AfterRowsChanged();
  void FitColumns();
  void CopyMatchingFields(const TVelRecordset& source, const QVector<int>& targets);
  TVelRecordsetPtr EmptyCopy() const;
  void AppendCopy(TVelRecordset& target, int viewRow) const;

  struct ColumnBinding {
    int Field = -1;
    int Kind = 0;  // how cells are turned into text
    bool Check = false;
    bool Numeric = false;
  };

  TVelRecordsetPtr FDataSet;
  TVelDataSource* FDataSource;
  TVelGridModel* FModel;
  TVelGridView* FView;
  TVelGridTitle* FTitle;
  QWidget* FFooter;
  QScrollBar* FHScroll;
  QVector<TVelGridColumn> FColumns;
  QVector<ColumnBinding> FBindings;
  QStringList FFooterTexts;
  bool FDefaultColumns = true;
  QList<int> FSortOrder;
  bool FMultiSort = true;
  bool FCheckFlag = false;
  QString FFilterText;
  bool FFiltered = false;
  int FUpdateDepth = 0;
  QVector<TVelBookmark> FSelected;
  bool FLinked = true;  // false after Reset: the grid shows no rows
  int FFooterShown = -1;  // -1: shown when a column has a footer
  bool FSelectionBusy = false;
  bool FSyncing = false;
  bool FFitting = false;
  bool FResetOpen = false;
  int FFrozenCols = 0;
  bool FAutoFit = false;
  int FRowHeight = 0;
  QColor FOddRowColor;
  QColor FEvenRowColor;
  QColor FFooterColor;
  TVelCellStyleHook FCellStyleHook;
  TVelColumnHook FOnTitleBtnClick;
  TVelCellHook FOnCellClick;
  TVelCellHook FOnCellEnter;
  TVelRowMenuHook FRowMenuHook;
  bool FAlwaysShowEditor = false;
  TVelBeforePostHook FOnBeforePost;
  TVelCellChangedHook FOnCellChanged;
  TVelEditButtonHook FOnEditButtonClick;
  bool FEditing = false;
  bool FRowDrag = false;
  bool FReadOnly = false;
  bool FEnterAsTab = false;
  QMenu* FPopupMenu = nullptr;
  QMenu* FOwnMenu = nullptr;
  TVelGridEditDelegate* FDelegate;
  void ApplyEditTriggers();
  void ShowRowMenu(const QPoint& globalPos);
  // The window's title, for the export's file name and the print's title.
  QString DocumentTitle() const;
};

// The grid placed on forms and created by the schema-driven grid.
class TVELDBGrids : public TVelDBGridEh {
  Q_OBJECT

public:
  using TVelDBGridEh::TVelDBGridEh;
};

// Writes the grid's shown rows of the given columns to a spreadsheet file
// the user chooses (fileName offered); false when cancelled or failed.
bool VelGridExportToExcel(TVelDBGridEh* grid, const QString& fileName, const QList<int>& columns);
// A column showing a field as it is (title = field name).
TVelGridColumn VelFieldColumn(const TVelFieldDef& field);
// The sort text of the markers: "a ASC , b DESC " from the marked columns
// in marking order, columns without a field skipped.
QString VelGridSortText(const QVector<TVelGridColumn>& columns, const QList<int>& markingOrder);
// The columns an export writes: without a name list the visible ones, with
// one those whose field is listed (hidden ones too); never "selectcol".
QList<int> VelGridExportColumns(const QVector<TVelGridColumn>& columns, const QStringList* names);
// A number by a "#,##0.00" style format (digits after the point, "," for
// thousands); an empty format: decimals decimals (-1: as the number needs).
QString VelFormatGridNumber(double value, const QString& format, int decimals);
// The text a pick-list column shows for a stored value (the item whose key
// it is; the value itself when no key matches).
QString VelPickText(const TVelGridColumn& column, const QString& value);
// The next marker of a title click: none, ascending, descending, none.
TVelSortMarker VelNextSortMarker(TVelSortMarker marker);
