#pragma once
// TVelGridEditor: the record editor of a record's detail rows (the lines of
// a voucher). Its edits are the edits of the form definition's group
// "明细信息", shown as the columns of a record grid over an in-memory
// dataset of its own: "__State__", "rid", then one field per edit. The host
// gives it the stored lines (SetRecordset), the user types, looks up,
// numbers, inserts and deletes rows, and the host takes back the lines that
// hold data (Recordset), the current row and the column sums
// (SessionParamstr) and checks the required cells (Validate).
//
// Row states ("__State__"): 0 a blank row, 1 loaded and unchanged, 2 new and
// edited, 3 loaded and edited. Every post the user makes moves a row to its
// successor (0 -> 2, 1 -> 3); rows the editor appends itself (loading,
// blank rows, insertion) keep their state. Ten blank rows follow the lines
// after Reset and after loading, none while ReadOnly.
//
// The cells are edited with the edit controls of single records (number,
// integer, date-time, remembered-value and text edits) through one delegate
// (TVelGridEditorDelegate).
#include "editors/widgets/VelBaseEditor.h"
#include "editors/widgets/VelGridEditors.h"
#include "platform/ado/VelRecordset.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class TVELDBGrids;
class TVelGridEditor;

// The cell editors of the detail rows: the edit control of the column's
// edit, its buttons (lookup, numbering, edit-button actions) inside it,
// Enter moving on or looking up.
class TVelGridEditorDelegate : public TVelGridEditDelegate {
  Q_OBJECT

public:
  TVelGridEditorDelegate(TVELDBGrids* grid, TVelGridEditor* editor);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  TVELDBGrids* FGrid;
  TVelGridEditor* FEditor;
};

class TVelGridEditor : public TVelBaseEditor {
  VEL_CLASS(TVelGridEditor, TVelBaseEditor)

public:
  // The grid fills AOwner (a layout is made when it has none).
  TVelGridEditor(QWidget* AOwner, TVelFormInfo* FormInfo);
  ~TVelGridEditor() override;

  // ---- the protocol ----
  // Adds the edits of "明细信息" (raises "程序错误，未传递窗体的定义信息。"
  // without a form definition), makes the dataset and the columns (an edit
  // with a seventh edit button raises "编辑框最多只支持6个干涉按钮。"),
  // loads the dictionaries and resets.
  void Initialize() override;
  // Every row that holds data must have a value in each visible required
  // column: the first that lacks one is named in an information box
  // (caption + "不允许为空。") and the answer is false.
  bool Validate() override;
  // No rows but ten blank ones; Changed false.
  void Reset() override;
  void RefreshDataDics() override;
  void SetEnabled(const QString& Name, bool Enabled) override;
  void SetVisible(const QString& Name, bool Visible) override;
  void SetFocus() override;
  // The current row's field of that name; without such a field the value
  // in the host's extra parameters (OnQueryParameter), else Empty.
  QVariant GetValue(const QString& Name) const override;
  // Writes the current row's field (the row moves to its successor state).
  void SetValue(const QString& Name, const QVariant& Value) override;
  // The current row's values under the edits' names, each row's values of
  // dictionaries the cache lacks under "会话信息.数据字典字符串" + row
  // number, and the column sums under the columns' names.
  QVariant GetSessionParamstr() const override;
  void DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) override;
  void DataDicLoaded(TVelDataDicItem& Item) override;

  // Read: the rows that hold data and are not blank placeholders (one
  // empty row when none does). Write: the stored lines ("…_rid" -> "rid",
  // "<table>_<field>" -> the edit's field), each in state 1; Null, Empty
  // or no records: Reset.
  QVariant Recordset();
  void SetRecordset(const QVariant& Value);
  // The current row as a parameter string, one value per dataset field.
  QVariant RowParamStr() const;
  // Deletes the current row (nothing at either end of the data).
  void Delete();
  // Adds an item to the row menu; it is enabled only on a row that holds
  // data.
  QAction* AddActionMenuItem(const QString& Caption, std::function<void()> OnClick);
  // Read-only: whole rows selected, no cell editing, no blank rows.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

  // ---- the row commands and the buttons (public for hosts and tests) ----
  // "插入行": a blank row at the current row, the rows from there move down
  // one place (nothing while ReadOnly).
  void InsertRow();
  // "删除行": an empty row at once, another after the question.
  void DeleteRow();
  // The row menu for a right click on (row, column); null where there is
  // none (only the row-number column of a data row has one).
  QMenu* RowMenuFor(int Row, int Column);
  // The lookup button of the current column's edit: the chosen records
  // fill the current row and the blank rows after it.
  void LookupButtonClick();
  // Enter in a lookup column: the row is posted and the typed value looked up.
  void LookupTypedValue();
  // The numbering button: the edit's next number into the cell.
  void SequenceButtonClick();
  // Edit button Index of the current column's edit.
  void EditButtonClick(int Index);
  // What entering a cell does: the current column and its edit, the edit's
  // formula into the cell, editing on or off.
  void EnterCell(int Row, int Column);
  // A field of the current row changed (typed, looked up or set): every
  // formula of the row that reads it is worked out again.
  void FieldChanged(const QString& Name);

  TVELDBGrids* Grid() const;
  const TVelRecordsetPtr& DataSet() const { return FDataSet; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  QAction* InsertAction() const { return FInsertAction; }
  QAction* DeleteAction() const { return FDeleteAction; }
  // The grid column of the current cell (-1 outside the edit columns) and
  // its edit (null then).
  int EditingCol() const { return FEditingCol; }
  TVelEditInfo* EditingInfo() const { return FEditingInfo; }
  // The columns' field names of the alternate-key edits.
  const QStringList& AKColumns() const { return FAKColumns; }
  // The edit of a grid column (null for the row-number, id and state columns).
  TVelEditInfo* ColumnEditInfo(int Column) const;
  // Row (0-based) holds no value in any edit's field.
  bool RowIsEmpty(int Row) const;
  int RowState(int Row) const;
  // Whether cells may be edited in that column now.
  bool CanEditColumn(int Column) const;

  // Grid columns before the edits' columns.
  static constexpr int SequenceColumn = 0;
  static constexpr int IdColumn = 1;
  static constexpr int StateColumn = 2;
  static constexpr int FirstEditColumn = 3;
  static constexpr int BlankRowCount = 10;

private:
  void BuildDataSet();
  void BuildColumns();
  // Appends n blank rows (state 0) without the hooks; nothing while ReadOnly.
  void AppendBlankRows(int Count);
  // Runs a change of the rows with the hooks off and the grid told once.
  void ChangeRows(const std::function<void()>& Change);
  // The state a user's post gives a row in State.
  static int NextState(int State);
  void BeforeUserPost(TVelRecordset& DataSet);
  // The row as a copy of the dataset's rows that hold data.
  TVelRecordsetPtr DataRows();
  void PostPending();
  int ColumnOfEdit(const QString& Name) const;
  void ButtonClick(int Row, int Column, int Button);
  void FillFromLookup(const TVelEditInfo& EditInfo, const TVelRecordsetPtr& Chosen);
  void UpdateColumnAccess();
  void MoveTo(int Row);
  // The edit's formula into the current row (a currency rounded to cents).
  void ApplyFormula(const TVelEditInfo& EditInfo);

  QList<QPointer<QAction>> FActionMenuItems;
  QStringList FAKColumns;
  TVelRecordsetPtr FDataSet;
  int FEditingCol = -1;
  TVelEditInfo* FEditingInfo = nullptr;
  QPointer<TVELDBGrids> FGrid;
  TVelGridEditorDelegate* FDelegate = nullptr;
  QMenu* FPopupMenu = nullptr;  // owned by the grid
  QAction* FInsertAction = nullptr;
  QAction* FDeleteAction = nullptr;
  bool FReadOnly = false;
  bool FHooks = true;  // user posts move the row state on
  bool FCalculating = false;  // formulas being worked out after a change
  QStringList FEditNames;  // the edits of the columns, in column order
};
