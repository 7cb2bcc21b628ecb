/*
 * Keeps a cross table in step with a pivot model: the model holds the records, the grid shows
 * them. LoadPivotParameters has to come before BuildGrid, which reads the names it stores in
 * FModel, and so does FormInit, which makes the popup menu that BuildGrid refills. Records travel
 * from a server query through rstrs into the model, and the model's OnChanged callback leads to
 * ViewChanged, which updates the grid. Menu commands go the other way, from the selected cells
 * through a pivot action or a direct insert loop into the model. Session and record parameters are
 * shared, so what one command leaves there is seen by the next unless it is cleared.
 */
#include "statements/widgets/VelPivotMaintainForm.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>

namespace {

QString PT(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TVelPivotMaintainForm::TVelPivotMaintainForm(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  setWindowTitle(PT("数据维护"));
}

// FModel is declared first among this class's members and so is destroyed last, after the grid
// wrapper. Its callback and its Grid pointer both lead back to this form, so they are cut before
// any member goes away.
TVelPivotMaintainForm::~TVelPivotMaintainForm() {
  FModel.OnChanged = nullptr;
  FModel.Grid = nullptr;
}

// The menu and the model's links are set up whatever the base returned; its result is only passed
// on.
bool TVelPivotMaintainForm::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  FGridPopupMenu = new QMenu(this);
  FGridPopupMenu->setObjectName(PT("GridPopupMenu"));
  // The state depends on the current cell and its text, so it is worked out afresh at each opening
  // of the menu.
  connect(FGridPopupMenu, &QMenu::aboutToShow, this, [this] { UpdateMenuState(); });
  FModel.Grid = this;
  FModel.OnChanged = [this] { ViewChanged(); };
  // IsReadOnlyPivot is virtual, and a call from the constructor would not reach a screen's
  // override; here it does.
  FModel.ReadOnlyPivot = IsReadOnlyPivot();
  return result;
}

// The schema is loaded only when none is set yet; GetGridInfo needs it too. The model asks for its
// parameters by name through the callback.
void TVelPivotMaintainForm::LoadPivotParameters() {
  if (!FFunctionSchema) SetFunctionSchema(LoadFunctionSchema());
  FModel.LoadParameters([this](const QString& Name) { return GetFunctionParam(Name, false).toString(); },
                        GlobalParam->GetValue(PT("数据信息.表名")).toString());
}

// Null without a schema; BuildGrid turns a null into an error.
const TVelGridInfo* TVelPivotMaintainForm::GetGridInfo() const {
  return FFunctionSchema ? FFunctionSchema->Grids().Default() : nullptr;
}

// Works on a copy of the session parameters, so the operation name and the condition do not stay
// behind in SessionParam for the next query.
int TVelPivotMaintainForm::NamedQuery(const QString& Name, QVariant& Rows, const QVariant& Where) {
  TVelParameters p;
  p.AddParamstr(SessionParamstr());
  p.SetValue(PT("会话信息.操作名称"), Name);
  // A QVariant holding an empty string is still valid, so ShowRecords sends an empty "wherestr",
  // while callers that omit the argument send none of their own.
  if (Where.isValid()) p.SetValue(PT("wherestr"), Where);
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  // Emptied first, so rows of an earlier call cannot pass for this answer if the call leaves rstrs
  // untouched.
  rstrs = QVariant();
  const int result = proxy.query(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, rstrs);
  Rows = rstrs;
  return result;
}

// Values are appended to the list, not replaced, so callers pass an empty one.
bool TVelPivotMaintainForm::GetPivotValues(QStringList& Values) {
  if (FModel.PivotValueQueryLogic.isEmpty() && FModel.PivotValueDataDic.isEmpty()) {
    VelDialogs::ShowInfo(PT("未定义“多栏数据查询逻辑”或“多栏数据来源字典”，请在功能参数中进行定义。"));
    return false;
  }
  // The dictionary wins when both sources are defined; the query then never runs.
  if (!FModel.PivotValueDataDic.isEmpty()) {
    if (!DataDicManager()) return false;
    DataDicManager()->Load({FModel.PivotValueDataDic});
    Values << DataDicManager()->GetItem(FModel.PivotValueDataDic).Values();
    return true;
  }
  QVariant rows;
  // Only the first column of the answer is read. An answer of 1 without a recordset still counts
  // as success, with no values.
  if (NamedQuery(FModel.PivotValueQueryLogic, rows) != 1) return false;
  if (const TVelRecordsetPtr rs = VarToRecordset(rows))
    for (int r = 0; r < rs->RecordCount(); ++r) Values << rs->TextAt(r, 0);
  return true;
}

// Does its work once per form: with FDBGrid set it returns early. A second pass would take the
// hook installed below as its own base and run the painting steps twice.
void TVelPivotMaintainForm::AttachGrid() {
  TVELDBGrids* control = GetGridControl();
  if (!control || FDBGrid) return;
  FDBGrid = std::make_unique<TVelDBGrid>(control);
  FActionGrid = TVelGridActionAdapter(control);
  // Cells: the wrapper's own painting, then the screen's hook, then the
  // invalid cells in silver.
  auto base = control->CellStyleHook();
  // base is read after the wrapper is made, so that it holds the wrapper's painting. The silver
  // comes last and therefore overrides a background that DrawCell has set.
  control->SetCellStyleHook([this, base, control](int row, int column, TVelCellStyle& style) {
    if (base) base(row, column, style);
    const int field = control->ColumnField(column);
    const TVelRecordsetPtr& rows = control->DataSet();
    if (field < 0 || !rows) return;
    const QString name = rows->FieldDef(field).Name;
    DrawCell(row, name, style);
    if (FModel.IsPivotColumn(name) && !FModel.IsCellEditableAt(row, name)) style.Background = QColor(192, 192, 192);
  });
  control->SetRowMenuHook([this](int, int) -> QMenu* { return FGridPopupMenu; });
  QTableView* view = control->View();
  // The frozen columns have a view of their own, which may be absent. Both views get the same
  // mode, so cells can be picked singly or as a block in either.
  for (QTableView* v : {view, static_cast<QTableView*>(control->View()->FrozenView())}) {
    if (!v) continue;
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
}

// Needs a screen whose GetGridControl returns a control. Can be called again to rebuild:
// AttachGrid then does nothing, while columns, data and menu are made anew.
void TVelPivotMaintainForm::BuildGrid() {
  AttachGrid();
  const TVelGridInfo* grid = GetGridInfo();
  if (!grid) throw EVelError(PT("未找到当前功能的GRID定义信息。"));
  QStringList values;
  // The result is not used: without pivot values the grid is still built, and GetPivotValues has
  // already told the user when no source is defined.
  GetPivotValues(values);
  FModel.BuildColumns(*grid, values, [this](const QString& v) { return GetPivotCaption(v); });
  TVELDBGrids* control = GetGridControl();
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowMultiColumn(false);
  FDBGrid->SetAllowSaveFormat(false);
  FDBGrid->SetShowCheckColumn(false);
  FDBGrid->SetPopupMenu(FGridPopupMenu);
  FDBGrid->Initialize(FModel.InnerGridInfo());
  FDBGrid->SetRecordset(VarFromRecordset(FModel.GridData()));
  // Columns without a field are counted in front of the group-by and calculated ones. With 1 such
  // column, 2 group-by fields and 1 calculated field, 1 + 2 + 1 = 4 columns stay frozen.
  int fixed = 0;
  for (int c = 0; c < control->Columns().size(); ++c)
    if (control->ColumnField(c) < 0) ++fixed;
  control->SetFrozenCols(fixed + int(FModel.GroupByFields.size() + FModel.CalcFields.size()));
  for (int c = 0; c < control->Columns().size(); ++c) {
    const int field = control->ColumnField(c);
    if (field >= 0 && FModel.IsPivotColumn(FModel.GridData()->FieldDef(field).Name)) {
      control->Columns()[c].Alignment = Qt::AlignCenter;
      control->Columns()[c].TitleAlignment = Qt::AlignCenter;
    }
  }
  // The alignments were written straight into the column objects, so the control is told once,
  // after the loop.
  control->ColumnsChanged();
  // Clearing deletes the actions the menu owns. The pointers are reset with it because
  // UpdateMenuState tests them, and a menu built from a query sets only the delete one.
  FGridPopupMenu->clear();
  FMenuItemInsert = FMenuItemUpdate = FMenuItemDelete = nullptr;
  BuildGridMenu();
}

// With a menu query, each of its rows becomes an item that fills cells with that row's values;
// otherwise there are the plain insert and update items. Delete is added in both cases.
void TVelPivotMaintainForm::BuildGridMenu() {
  if (!FModel.GridMenuValueQueryLogic.isEmpty()) {
    QVariant rows;
    FGridMenuValues.reset();
    if (NamedQuery(FModel.GridMenuValueQueryLogic, rows) == 1) {
      FGridMenuValues = VarToRecordset(rows);
      const int count = FGridMenuValues ? FGridMenuValues->RecordCount() : 0;
      for (int r = 0; r < count; ++r) {
        // An empty caption becomes a blank, so that the row still gets an item; a recordset
        // without fields gives none.
        QAction* item = FGridMenuValues->FieldCount() > 0
                            ? FGridMenuValues->TextAt(r, 0).isEmpty() ? FGridPopupMenu->addAction(PT(" "))
                                                                     : FGridPopupMenu->addAction(FGridMenuValues->TextAt(r, 0))
                            : nullptr;
        if (!item) continue;
        item->setData(r);
        // The item remembers its row number in FGridMenuValues, so menu and recordset must be
        // replaced together, as BuildGrid does.
        connect(item, &QAction::triggered, this, [this, r] { MenuItemInsertClick(r); });
      }
      FGridPopupMenu->addSeparator();
    }
  } else {
    FMenuItemInsert = FGridPopupMenu->addAction(PT("增加"));
    connect(FMenuItemInsert, &QAction::triggered, this, [this] { InsertCells(); });
    FMenuItemUpdate = FGridPopupMenu->addAction(PT("修改"));
    connect(FMenuItemUpdate, &QAction::triggered, this, [this] { UpdateCells(); });
  }
  FMenuItemDelete = FGridPopupMenu->addAction(PT("删除"));
  connect(FMenuItemDelete, &QAction::triggered, this, [this] { MenuItemDeleteClick(); });
}

void TVelPivotMaintainForm::UpdateMenuState() {
  const QString field = SelectedField();
  const bool enabled = !field.isEmpty() && FModel.IsCellEditable(field) && !FModel.IsGroupByField(field);
  // Sets the common state on every item first; update and delete are then narrowed or widened
  // below, so this order matters.
  for (QAction* item : FGridPopupMenu->actions()) item->setEnabled(enabled);
  const bool filled = enabled && !FModel.CellText(FModel.CurrentRowId(), field).isEmpty();
  if (FMenuItemUpdate) FMenuItemUpdate->setEnabled(filled);
  // Example: the current cell is empty but the selected block holds one record elsewhere. Update
  // is then off and delete is on.
  if (FMenuItemDelete) FMenuItemDelete->setEnabled(filled || (enabled && [&] {
                                                     // A block may hold records outside the current cell.
                                                     QList<int> ids;
                                                     return FModel.GetSelectedRepositoryIds(ids) && !ids.isEmpty();
                                                   }()));
}

void TVelPivotMaintainForm::ViewChanged() {
  TVELDBGrids* control = GetGridControl();
  // The model can report a change while the grid does not show its recordset yet; there is nothing
  // to update then.
  if (!control || !FModel.GridData() || control->DataSet() != FModel.GridData()) return;
  // RecNo counts from 1, which leaves 0 free to mean that there is no row to restore.
  const int keep = FModel.GridData()->IsEmpty() ? 0 : FModel.GridData()->RecNo();
  // A different row count needs a full update of the control; otherwise it is enough to report the
  // cells as changed.
  if (control->Model()->rowCount() != FModel.GridData()->RecordCount()) {
    control->BeginUpdate();
    control->EndUpdate();
  } else if (FModel.GridData()->RecordCount() > 0) {
    control->Model()->CellsChanged(0, FModel.GridData()->RecordCount() - 1, 0, int(control->Columns().size()) - 1);
  }
  if (keep > 0 && keep <= FModel.GridData()->RecordCount()) control->Set_Row(keep);
}

// An empty string means that no cell with a field is current; the callers test for that.
QString TVelPivotMaintainForm::SelectedField() const {
  TVELDBGrids* control = GetGridControl();
  if (!control || !control->DataSet() || control->DataSet()->IsEmpty()) return QString();
  const QModelIndex current = control->View()->currentIndex();
  if (!current.isValid()) return QString();
  const int field = control->ColumnField(current.column());
  return field < 0 ? QString() : control->DataSet()->FieldDef(field).Name;
}

// A single cell is returned with its field as it is, pivot column or not; a block keeps only pivot
// columns, so Fields can be empty although the result is true.
bool TVelPivotMaintainForm::SelectedCells(QList<int>& RowIds, QStringList& Fields) {
  const QString field = SelectedField();
  if (field.isEmpty()) return false;
  TVELDBGrids* control = GetGridControl();
  const QModelIndexList selected = control->View()->selectionModel()->selectedIndexes();
  if (selected.size() <= 1) {
    RowIds << FModel.CurrentRowId();
    Fields << field;
    return true;
  }
  // The block is the rectangle around the selection, gaps included: picking row 1, column 3 and
  // row 4, column 5 gives rows 1 to 4 and columns 3 to 5, up to 12 cells.
  int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
  for (const QModelIndex& i : selected) {
    top = std::min(top, i.row());
    bottom = std::max(bottom, i.row());
    left = std::min(left, i.column());
    right = std::max(right, i.column());
  }
  for (int r = top; r <= bottom && r < FModel.GridData()->RecordCount(); ++r) RowIds << FModel.RowIdAt(r);
  const QList<int> visual = control->VisualColumns();
  for (int c : visual) {
    if (c < left || c > right) continue;
    const int f = control->ColumnField(c);
    if (f < 0) continue;
    const QString name = FModel.GridData()->FieldDef(f).Name;
    if (FModel.IsPivotColumn(name)) Fields << name;
  }
  // Makes the last row of the block current. bottom counts from 0 and RecNo from 1: with bottom 4
  // and 10 records, min(4, 9) + 1 = 5.
  if (bottom >= 0) FModel.GridData()->SetRecNo(std::min(bottom, FModel.GridData()->RecordCount() - 1) + 1);
  return true;
}

// Rows count from 0 here, while Set_Row counts from 1. Fields without a column are skipped, and if
// none is found the old selection stays.
void TVelPivotMaintainForm::SelectBlock(int FirstRow, int LastRow, const QStringList& Fields) {
  TVELDBGrids* control = GetGridControl();
  QItemSelection selection;
  QModelIndex first;
  for (const QString& f : Fields) {
    const int c = control->ColumnByField(f);
    if (c < 0) continue;
    const QModelIndex a = control->Model()->index(FirstRow, c), b = control->Model()->index(LastRow, c);
    if (!first.isValid()) first = a;
    selection.select(a, b);
  }
  if (!first.isValid()) return;
  control->Set_Row(FirstRow + 1);
  // NoUpdate moves the current cell without touching the selection, which the next call then
  // replaces as a whole.
  control->View()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  control->View()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Runs the painting hook on a blank style, without drawing, to learn the colour it would set.
QColor TVelPivotMaintainForm::CellBackground(int Row, const QString& FieldName) {
  TVELDBGrids* control = GetGridControl();
  TVelCellStyle style;
  const int c = control->ColumnByField(FieldName);
  if (c >= 0 && control->CellStyleHook()) control->CellStyleHook()(Row, c, style);
  return style.Background;
}

// Only the row number goes back to the caller; the chosen record itself is dropped.
bool TVelPivotMaintainForm::ChooseRecord(const TVelRecordsetPtr& Records, int& Row) {
  QVariant chosen;
  return SelectRecordsetRow(GlobalParamstr(), GetGridInfo(), VarFromRecordset(Records), chosen, &Row);
}

void TVelPivotMaintainForm::FillRecordParameters() {
  TVelParameters& record = RecordParam();
  // Cleared before the check for rows, so an empty grid does not leave the values of an earlier
  // row behind.
  record.Clear();
  const TVelRecordsetPtr& rows = FModel.GridData();
  if (!rows || rows->IsEmpty()) return;
  const int row = rows->RecNo() - 1;
  for (int f = 0; f < rows->FieldCount(); ++f) record.SetValue(rows->FieldDef(f).Name, rows->ValueAt(row, f));
}

// Record and session parameters are filled first, because the action receives them as strings
// taken at that moment. The action also gets the model itself and lives only for this call.
void TVelPivotMaintainForm::ExecutePivotAction(const QString& ClassName) {
  FillRecordParameters();
  SessionParam().Clear();
  FModel.AddPivotSessionParameters(SessionParam());
  std::unique_ptr<TVelBaseAction> action = VelClassRegistry().Create<TVelBaseAction>(ClassName);
  action->SetGlobalParamstr(GlobalParamstr());
  action->SetRecordParamstr(RecordParamstr());
  action->SetSessionParamstr(SessionParamstr());
  action->SetDataDicManager(DataDicManager());
  action->SetDBGrid(&FActionGrid);
  action->SetFunctionSchema(FFunctionSchema.get());
  action->SetDataRepository(&FModel);
  action->SetGrantControl(true);
  // Errors raised by the action end in a message box; those from the setup above go on to the
  // caller.
  try {
    action->Initialize();
    QVariant rec;
    action->Execute(rec);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), PT("信息"), TVelMsgIcon::Warning, mbOK);
  }
}

void TVelPivotMaintainForm::InsertCells() { ExecutePivotAction(PT("TVelPivotInsert")); }
void TVelPivotMaintainForm::UpdateCells() { ExecutePivotAction(PT("TVelPivotUpdate")); }
void TVelPivotMaintainForm::MenuItemDeleteClick() {
  if (SelectedField().isEmpty()) return;
  ExecutePivotAction(PT("TVelPivotDelete"));
}

// Inserts one record per selected editable cell directly through the proxy, without running the
// insert action.
void TVelPivotMaintainForm::MenuItemInsertClick(int Index) {
  QList<int> rows;
  QStringList fields;
  if (!SelectedCells(rows, fields)) return;
  if (!FGridMenuValues || Index < 0 || Index >= FGridMenuValues->RecordCount()) return;
  // The same grant the cell's "增加" asks for; the server checks it again.
  {
    // This action is made only to ask for the grant and is never executed.
    std::unique_ptr<TVelBaseAction> insert = VelClassRegistry().Create<TVelBaseAction>(PT("TVelPivotInsert"));
    insert->SetGlobalParamstr(GlobalParamstr());
    insert->SetGrantControl(true);
    const QString refusal = insert->CheckGrant();
    if (!refusal.isEmpty()) {
      VelDialogs::MessageBox(refusal, PT("信息"), TVelMsgIcon::Warning, mbOK);
      return;
    }
  }
  const QString caption = FGridMenuValues->TextAt(Index, 0);
  TVelParameters menuValues;
  for (int f = 0; f < FGridMenuValues->FieldCount(); ++f)
    menuValues.SetValue(FGridMenuValues->FieldDef(f).Name, FGridMenuValues->ValueAt(Index, f));
  // Counts skipped cells too, which is why they also advance the bar: 3 rows and 2 fields make 6
  // steps.
  const int max = int(rows.size() * fields.size());
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  ExecuteWithProgress(PT("增加..."), max, [&](TVelProgressIndicator* progress, QObject*) {
    int position = 0;
    for (int rowId : rows) {
      for (const QString& field : fields) {
        progress->SetText(PT("正在增加 (%1 / %2)").arg(++position).arg(max));
        // Stopping takes effect between cells; records already inserted stay.
        if (progress->Abort()) return;
        // The editable check that follows is given only the field, so the row has to be made
        // current first.
        FModel.LocateRow(rowId);
        if (!FModel.IsCellEditable(field)) {
          progress->StepIt();
          continue;
        }
        TVelParameters& session = SessionParam();
        // Emptied for each cell, so nothing from the previous cell is sent along. The menu row's
        // values go in first, then the cell's, then the caption as the display field.
        session.Clear();
        session.AddParamstr(menuValues.Str());
        session.AddParamstr(FModel.GetCellParamStr(field));
        session.SetValue(FModel.ShortFieldName(FModel.DisplayField), caption);
        // The hook sees the session filled for this cell and can add to it. Operation and table
        // name are set after it and so overwrite whatever it put there.
        if (!PrepareCellInsert()) {
          progress->StepIt();
          continue;
        }
        session.SetValue(PT("会话信息.操作名称"), PT("增加"));
        session.SetValue(PT("会话信息.操作表名"), FModel.TableName);
        rstrs = QVariant();
        // The first insert that fails ends the whole run, not just this cell.
        if (proxy.insert(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1) return;
        FModel.AddToRepository(rstrs);
        progress->StepIt();
      }
    }
  });
}

void TVelPivotMaintainForm::ShowRecords(const QVariant& Records) {
  FModel.ClearRepository();
  // Group rows go in before the records, so a group without records still has its row.
  if (!FModel.GroupByValueQueryLogic.isEmpty()) {
    QVariant rows;
    if (NamedQuery(FModel.GroupByValueQueryLogic, rows, QString()) == 1) {
      const QString missing = FModel.LoadGroupByRows(VarToRecordset(rows));
      if (!missing.isEmpty()) VelDialogs::ShowInfo(missing);
    }
  }
  // Without a recordset the grid keeps just the group rows.
  if (VarToRecordset(Records)) FModel.AddToRepository(Records);
}

// The session is not cleared here, so parameters that a button or node action returned take part
// in the query. The inner block limits the progress display to the query, before ShowRecords may
// put up a message.
void TVelPivotMaintainForm::RefreshData() {
  QVariant rows;
  {
    TVelProgressInfo progress;
    progress.Show(PT("正在查询..."), 0, TVelProgressStyle::psQuery, false, false);
    QApplication::processEvents();
    SessionParam().SetValue(PT("会话信息.操作名称"), PT("查询"));
    rststr.clear();
    rstrs = QVariant();
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    // After a failed query rows stays invalid, and ShowRecords then empties the cells.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) rows = rstrs;
  }
  ShowRecords(rows);
}

// The manager gets the parameters as strings, so both sets are filled before they are handed over.
// AfterExecute follows whatever the action returned.
void TVelPivotMaintainForm::DoButtonClick(QObject*, const QString& ActionPath) {
  if (!ButtonManager()) return;
  FillRecordParameters();
  SessionParam().Clear();
  FModel.AddPivotSessionParameters(SessionParam());
  ButtonManager()->SetRecordParamstr(RecordParamstr());
  ButtonManager()->SetSessionParamstr(SessionParamstr());
  QVariant rec;
  const TVelActionResult result = ButtonManager()->Execute(ActionPath, rec);
  if (result == arParameter) {
    SessionParam().Clear();
    SessionParam().AddParamstr(rec);
    RefreshData();
  } else if (result == arRecordset && VarToRecordset(rec)) {
    // Records belong in their cells: a row of the cross table is a group,
    // not a record.
    FModel.AddToRepository(rec);
  }
  ButtonManager()->AfterExecute(ActionPath);
}

void TVelPivotMaintainForm::DoNodeClick(QObject*) {
  if (!NodeManager()) return;
  // Unlike for a button, the session is passed on as it stands, without the pivot values being
  // added here.
  FillRecordParameters();
  NodeManager()->SetSessionParamstr(SessionParamstr());
  NodeManager()->SetRecordParamstr(RecordParamstr());
  QVariant rec;
  const TVelActionResult result = NodeManager()->Execute(rec);
  if (result == arParameter) {
    SessionParam().Clear();
    SessionParam().AddParamstr(rec);
    RefreshData();
  } else if (result == arRecordset) {
    ShowRecords(rec);
  }
}

// Kinds is a set of bits, so both parts can run. A row filter works on the rows already in the
// grid, and an empty one switches filtering off.
void TVelPivotMaintainForm::DoFilterChanged(int Kinds) {
  TVELDBGrids* control = GetGridControl();
  if ((Kinds & fckFilter) && control && FilterManager()) {
    control->Set_Filter(FilterManager()->FilterString());
    control->Set_Filtered(!FilterManager()->FilterString().isEmpty());
  }
  if (Kinds & (fckWhere | fckHaving)) RefreshData();
}

// True even when the query fails, since RefreshData returns nothing.
bool TVelPivotMaintainForm::Refresh() {
  RefreshData();
  return true;
}
