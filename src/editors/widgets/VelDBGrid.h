#pragma once
// The schema-driven grid: a plain object around one record grid
// (TVELDBGrids) that builds its columns from a grid definition of the
// function schema (or from a data object's elements), puts the check-box
// column "√" and the row-number column "序号" first and keeps them frozen,
// merges the user's saved grid format, spreads multi-column definitions
// over one column per value, colours rows, paints signed numbers and link
// cells, and offers the title and footer menus.
//
// The grid control is borrowed (CreateOnParent makes one owned by its
// parent widget) and must outlive the grid's use; the definition in use is the grid's own copy, so a saved
// format never changes the shared schema.
#include "core/VelParameters.h"
#include "editors/VelDBGridColumns.h"
#include "editors/VelDBGridFormat.h"
#include "editors/widgets/VelDBGrids.h"

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QListWidget;
class QMenu;

class TVelDBGrid : public QObject {
  Q_OBJECT

public:
  // Wraps a grid control placed on a form.
  explicit TVelDBGrid(TVELDBGrids* ADBGrid);
  // Makes a grid control filling AParent (its layout gets it) and wraps it.
  static std::unique_ptr<TVelDBGrid> CreateOnParent(QWidget* AParent);
  ~TVelDBGrid() override;

  // Builds the columns from a definition (a copy is kept); raises
  // "GRID定义信息不存在，不能进行GRID的呈现" without one. The saved format of
  // the user is merged first; a format that does not parse is logged and
  // left aside.
  void Initialize(const TVelGridInfo* AGridInfo);
  // Builds a definition from the elements of a data object (GetElements):
  // 输入 elements skipped, 隐藏 ones hidden, numbers right-aligned.
  void Initialize(const QString& DataName);
  void InitializeFromDataName(const QString& DataName) { Initialize(DataName); }
  // Columns built again, no dataset.
  void Reset();
  // The check and row-number columns and one column per definition whose
  // field the recordset has, in the definition's order.
  void RefreshColumns(const QVariant& Recordset);

  // ---- records --------------------------------------------------------
  QVariant Recordset() const { return FDBGrid->_RecordSet(); }
  // Clears the rows, checks the fields, expands multi-column definitions and
  // attaches the recordset. Raises "返回的记录集缺少字段：…" (the grid keeps
  // its columns and no rows).
  void SetRecordset(const QVariant& Value);
  QVariant _Recordset() const { return Recordset(); }
  void Set_Recordset(const QVariant& Value) { SetRecordset(Value); }
  // Null or Empty: nothing.
  void AppendRecord(const QVariant& Recordset);
  void UpdateRecord(const QVariant& Recordset, int ARow);
  void _AppendRecord(const QVariant& Recordset) { FDBGrid->_AppendRecord(Recordset); }
  void _UpdateRecord(const QVariant& Recordset, int ARow) { FDBGrid->_UpdateRecord(Recordset, ARow); }
  void DeleteRow(int ARow) { FDBGrid->_DeleteRow(ARow); }
  void _DeleteRow(int ARow) { FDBGrid->_DeleteRow(ARow); }
  void _ClearRows() { FDBGrid->_ClearRows(); }
  void BeginUpdate() { FDBGrid->BeginUpdate(); }
  void EndUpdate() { FDBGrid->EndUpdate(); }
  bool _Refresh() const { return FDBGrid->_Refresh(); }
  void Set_Refresh(bool Value);
  void NextRecord() { FDBGrid->_NextRecord(); }
  void PriorRecord() { FDBGrid->_PriorRecord(); }
  void DownRecord() { FDBGrid->_DownRecord(); }
  void UpRecord() { FDBGrid->_UpRecord(); }
  void SavePosition();
  // Back to the kept row when the dataset still holds it; never raises.
  void RestorePosition();
  QVariant GetFieldValue(const QString& FieldName) const { return FDBGrid->GetFieldValue(FieldName); }
  void SetFieldValue(const QString& FieldName, const QVariant& Value) { FDBGrid->SetFieldValue(FieldName, Value); }
  // The ticked rows as a new recordset; raises when the dataset has no
  // "selectcol" field.
  QVariant CheckedRecord();
  bool HasCheckedRecord();
  QVariant SelectedRecord() { return FDBGrid->_SelectedRecord(); }
  QVariant _SelectedRecord() { return SelectedRecord(); }
  const QVector<TVelBookmark>& SelectedRows() const { return FDBGrid->SelectedBookmarks(); }
  QVector<TVelGridColumn>& Columns() { return FDBGrid->Columns(); }
  const TVelRecordsetPtr& DataSet() const { return FDBGrid->DataSet(); }
  TVelDataSource* DataSource() const { return FDBGrid->DataSource(); }
  int RowCount() const { return FDBGrid->_RowCount(); }
  int _RowCount() const { return RowCount(); }
  bool RowIsEmpty() const { return FDBGrid->_RowIsEmpty(); }
  bool _RowIsEmpty() const { return RowIsEmpty(); }
  int _Row() const { return FDBGrid->_Row(); }
  void Set_Row(int Value) { FDBGrid->Set_Row(Value); }
  QString Filter() const { return FDBGrid->_Filter(); }
  void SetFilter(const QString& Value) { FDBGrid->Set_Filter(Value); }
  bool Filtered() const { return FDBGrid->_Filtered(); }
  void SetFiltered(bool Value) { FDBGrid->Set_Filtered(Value); }

  // ---- columns ----------------------------------------------------------
  // The column under the last mouse position; -1 outside every column.
  int SelectedColumnIndex() const;
  TVelGridColumn* SelectedColumn();
  bool ShowCheckColumn() const { return FShowCheckColumn; }
  // Shows or hides the check column; nothing is rebuilt.
  void SetShowCheckColumn(bool Value);
  int FindColumnByFieldName(const QString& FieldName) const { return FDBGrid->ColumnByField(FieldName); }
  // The check column, the row-number column and no column (-1).
  bool IsFixedColumn(int Column) const;
  bool IsNumericColumn(int Column) const;
  // The definition a column was built from (none for the two fixed ones).
  const TVelGridColumnInfo* ColumnInfo(int Column) const;
  using TVelBeforeCreateColumnEvent = std::function<void(TVelDBGrid* Sender, const TVelGridColumnInfo* Info, bool& Cancel)>;
  void SetOnBeforeCreateColumn(TVelBeforeCreateColumnEvent Value) { FOnBeforeCreateColumn = std::move(Value); }
  // A click on a link cell whose class is no link-cell action
  // (TVelGridCellAction) but another registered class (a toolbar-style
  // action the window runs); link-cell actions run in the grid itself.
  using TVelHyperlinkColumnClickEvent = std::function<void(TVelDBGrid* Sender, int Column, const TVelActionInfo* Info)>;
  void SetOnHyperlinkColumnClick(TVelHyperlinkColumnClickEvent Value) { FOnHyperlinkColumnClick = std::move(Value); }

  // ---- set-up -----------------------------------------------------------
  TVELDBGrids* DBGrid() const { return FDBGrid; }
  bool AllowSaveFormat() const { return FAllowSaveFormat; }
  void SetAllowSaveFormat(bool Value);
  bool AllowMultiColumn() const { return FAllowMultiColumn; }
  void SetAllowMultiColumn(bool Value) { FAllowMultiColumn = Value; }
  bool MultiColumnMode() const { return FMultiColumnMode; }
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }
  const TVelGridInfo* GridInfo() const { return FGridInfo.get(); }
  QString GridName() const { return FGridName; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }

  // ---- saved format and colours -------------------------------------------
  // The key of the saved format: function name, "-", grid name.
  QString FormatKey() const;
  // Saves the live columns and the rules (nothing in multi-column mode).
  void SaveFormat();
  const TVelRowColorTransformers& RowColorTransformers() const { return FRowColorTransformers; }

  // ---- menus ------------------------------------------------------------
  QMenu* TitleMenu() const { return FTitleMenu; }
  QMenu* FooterMenu() const { return FFooterMenu; }
  QAction* HideColMenuItem() const { return FHideColMenuItem; }
  QAction* ColConfigColMenuItem() const { return FColConfigColMenuItem; }
  QAction* SetPrecisionMenuItem() const { return FSetPrecisionMenuItem; }
  QAction* AutoWidthMenuItem() const { return FAutoWidthMenuItem; }
  QAction* SaveFormatMenuItem() const { return FSaveFormatMenuItem; }
  // By the grid's marker: none, ascending, descending.
  QAction* SortMenuItem(TVelSortMarker Marker) const;
  // By footer kind 0 none .. 3 count (nullptr for the others).
  QAction* FooterMenuItem(int ValueType) const;
  // The last mouse position, in the grid control's pixels.
  QPoint MousePos() const { return FMousePos; }
  void SetMousePos(const QPoint& Pos) { FMousePos = Pos; }
  // The menu a right click at Pos (grid control pixels) shows, prepared
  // (enabled and checked items); nullptr for none.
  QMenu* MenuAt(const QPoint& Pos);
  // The running of a link cell (also the handler of clicks).
  void CellClick(int Row, int Column);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildMenus();
  void BuildColumns();
  // Check and row-number columns, then the columns of the list.
  void SetGridColumns(const QVector<TVelGridExpandedColumn>& Plan);
  void ApplySortPlan();
  void LoadFormat();
  void CheckFields(const QVariant& Recordset) const;
  void PaintCell(int Row, int Column, TVelCellStyle& Style);
  void FootersRecalculated();
  void PrepareTitleMenu();
  void PrepareFooterMenu();
  void SetSortFromMenu(TVelSortMarker Marker);
  void SetFooterFromMenu(int ValueType);
  void ChooseColumns();
  void SetPrecisionOfColumn();
  // Which column lies under Pos; which band (title, data, footer).
  enum TBand { bNone, bTitle, bData, bFooter };
  TBand BandAt(const QPoint& Pos) const;
  int ColumnAt(const QPoint& Pos) const;
  void Guard(const std::function<void()>& Handler) const;

  bool FAllowSaveFormat = true;
  bool FAllowMultiColumn = true;
  TVelBookmark FBookmark = 0;
  TVELDBGrids* FDBGrid;
  QPointer<TVELDBGrids> FControl;  // null once the control is gone
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelGridInfo> FGridInfo;
  QString FGridName;
  QPoint FMousePos{-1, -1};
  bool FMultiColumnMode = false;
  TVelBeforeCreateColumnEvent FOnBeforeCreateColumn;
  TVelHyperlinkColumnClickEvent FOnHyperlinkColumnClick;
  QMenu* FPopupMenu = nullptr;  // the form kind's
  TVelRowColorTransformers FRowColorTransformers;
  int FRowBackColorField = -1;
  bool FShowCheckColumn = false;
  // The definition of each grid column (nullptr for the fixed ones).
  QVector<const TVelGridColumnInfo*> FColumnInfos;
  bool FHasFormulas = false;
  bool FInFooters = false;
  QSet<QString> FFailedFormulas;
  // The row colour of the last row painted (rules are tested once per row).
  int FColorRow = -1;
  quint64 FColorStamp = 0;
  QColor FColorOfRow;

  QMenu* FTitleMenu;
  QAction* FHideColMenuItem;
  QAction* FColConfigColMenuItem;
  QAction* FSetPrecisionMenuItem;
  QAction* FAutoWidthMenuItem;
  QAction* FSaveFormatMenuItem;
  QAction* FSortMenuItems[3];
  QMenu* FFooterMenu;
  QAction* FFooterMenuItems[6];
};

// The column display dialog "列显示特性": one line per grid column (title,
// checked when shown); on 确定 the columns' visibility follows the lines.
class TfrmVelDBGridColumnSelect : public QDialog {
  Q_OBJECT

public:
  explicit TfrmVelDBGridColumnSelect(QWidget* AOwner = nullptr);
  QListWidget* List() const { return FList; }
  // Runs the dialog over the grid's columns; true when they changed.
  static bool Execute(TVELDBGrids* Grid);

private:
  QListWidget* FList;
};
