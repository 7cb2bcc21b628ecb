/*
 * Turns a stored grid definition into the columns of a borrowed grid control and answers that
 * control's painting, clicks, mouse moves and menus through hooks. Initialize copies the
 * definition, merges the user's saved format into the copy and builds the columns; SetRecordset
 * then checks the incoming fields, spreads multi-column definitions if needed and attaches the
 * rows. FColumnInfos runs parallel to the control's columns, which lets painting, footers, menus
 * and clicks get from a column index back to its definition. Column menu handlers act on whatever
 * lies under FMousePos. The global parameters have to be set before Initialize, because the saved
 * format is looked up with them.
 */
#include "editors/widgets/VelDBGrid.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/VelDataTypes.h"
#include "core/VelCalc.h"
#include "core/VelSchemas.h"
#include "core/cio_sys_format.h"
#include "core/cio_sys_system.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelGridCellAction.h"
#include "editors/widgets/VelThemeManager.h"
#include "platform/dialogs/VelDialogs.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace VelDBGridUnit {

QString GT(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kGridSelectCol = QStringLiteral("selectcol");
const QString kGridRowBackColor = QStringLiteral("hBackColor");
// "hBackColor" or "<table>_hBackColor".
bool IsRowColourField(const QString& Field) {
  return Field.compare(kGridRowBackColor, Qt::CaseInsensitive) == 0 ||
         Field.endsWith(QLatin1Char('_') + kGridRowBackColor, Qt::CaseInsensitive);
}
// The colour names of "hBackColor".
const QString kGridRedName = QString::fromUtf8("红色");
const QString kGridBlueName = QString::fromUtf8("蓝色");

// A copy of a definition the grid may change (saved formats do).
std::unique_ptr<TVelGridInfo> CopyGridInfo(const TVelGridInfo& source) {
  // Properties are carried over one by one, so a further property of the definition reaches the
  // grid only when it is copied here too.
  auto copy = std::make_unique<TVelGridInfo>();
  copy->SetName(source.Name());
  copy->SetAllowSort(source.AllowSort());
  for (int i = 0; i < source.ColumnCount(); ++i) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->Assign(*source.Column(i));
    copy->AddColumn(std::move(column));
  }
  return copy;
}

// The colour of a rule: $00BBGGRR, or one of the system's colour constants.
QColor RuleColor(quint32 color, const QPalette& palette) {
  // Any bit in the top byte marks a system colour, and the low byte alone then picks the palette
  // role: 0x8000000F gives 15, the button colour. Numbers not listed fall back to the window
  // colour. With a zero top byte the value is a plain colour, so 0x000000FF is pure red.
  if (color & 0xFF000000u) {
    switch (color & 0xFFu) {
      case 5: return palette.color(QPalette::Base);
      case 8: return palette.color(QPalette::Text);
      case 13: return palette.color(QPalette::Highlight);
      case 15: return palette.color(QPalette::Button);
      default: return palette.color(QPalette::Window);
    }
  }
  return VelColorFromBGR(color);
}

}  // namespace VelDBGridUnit

using namespace VelDBGridUnit;

// ===================================================================
// Construction
// ===================================================================

TVelDBGrid::TVelDBGrid(TVELDBGrids* ADBGrid) : FDBGrid(ADBGrid), FControl(ADBGrid) {
  // Everything below dereferences the control, so a missing one is refused first.
  if (!FDBGrid) throw EVelError(GT("没有表格控件。"));
  BuildMenus();
  FDBGrid->SetFooterColor(QColor(0xC0, 0xDC, 0xC0));
  FDBGrid->SetMultiSortMarking(true);
  // The two hooks hold a bare this, which is why the destructor has to clear them. The connect
  // below needs no such care: Qt drops it when its receiver is destroyed.
  FDBGrid->SetCellStyleHook([this](int row, int column, TVelCellStyle& style) { PaintCell(row, column, style); });
  FDBGrid->SetOnCellClick([this](int row, int column) { CellClick(row, column); });
  connect(FDBGrid, &TVelDBGridEh::FootersRecalculated, this, [this] { FootersRecalculated(); });
  TVelGridView* view = FDBGrid->View();
  // The frozen columns are shown by a table view of their own, so both views are watched;
  // otherwise the pointer would go unseen over the check and row-number columns. Mouse tracking
  // makes move events arrive with no button held, which the link cursor and FMousePos depend on.
  for (QTableView* v : {static_cast<QTableView*>(view), view->FrozenView()}) {
    v->viewport()->setMouseTracking(true);
    v->viewport()->installEventFilter(this);
    v->horizontalHeader()->viewport()->installEventFilter(this);
    v->horizontalHeader()->installEventFilter(this);
  }
  FDBGrid->Footer()->installEventFilter(this);
  TVelThemeManager::Instance().SetGridTheme(FDBGrid);
}

// With a parent given, the parent owns the control and the caller owns just the wrapper, so
// destroying the wrapper leaves the control on the form.
std::unique_ptr<TVelDBGrid> TVelDBGrid::CreateOnParent(QWidget* AParent) {
  auto* control = new TVELDBGrids(AParent);
  if (AParent) {
    control->setFont(AParent->font());
    if (QLayout* layout = AParent->layout()) layout->addWidget(control);
  }
  return std::make_unique<TVelDBGrid>(control);
}

TVelDBGrid::~TVelDBGrid() {
  // The control may live on: its hooks must not call this object again.
  if (FControl) {
    FDBGrid->SetCellStyleHook({});
    FDBGrid->SetOnCellClick({});
  }
  // The menus were created without a parent, so they are deleted by hand; their actions go with
  // them.
  delete FTitleMenu;
  delete FFooterMenu;
}

// The menus are built once. Handlers that act on a column look it up from FMousePos when they are
// triggered, not when the menu is made, and those that can raise run inside Guard so that the
// exception does not escape into Qt's event loop.
void TVelDBGrid::BuildMenus() {
  FTitleMenu = new QMenu();
  FHideColMenuItem = FTitleMenu->addAction(GT("隐藏该列"), this, [this] {
    Guard([&] {
      const int c = SelectedColumnIndex();
      if (c < 0) return;
      Columns()[c].Visible = false;
      // Columns() gives direct access to the control's own list, so a change made there has to be
      // followed by ColumnsChanged.
      FDBGrid->ColumnsChanged();
    });
  });
  FColConfigColMenuItem = FTitleMenu->addAction(GT("列显示设置..."), this, [this] { Guard([&] { ChooseColumns(); }); });
  FTitleMenu->addSeparator();
  FSetPrecisionMenuItem = FTitleMenu->addAction(GT("精度设置..."), this, [this] { Guard([&] { SetPrecisionOfColumn(); }); });
  FAutoWidthMenuItem = FTitleMenu->addAction(GT("自动调整列宽"));
  FAutoWidthMenuItem->setCheckable(true);
  connect(FAutoWidthMenuItem, &QAction::triggered, this, [this](bool on) { FDBGrid->SetAutoFitColWidths(on); });
  FTitleMenu->addSeparator();
  const struct {
    const char* Caption;
    TVelSortMarker Marker;
  } sorts[] = {{"不排序", smNoneEh}, {"升序", smDownEh}, {"降序", smUpEh}};
  for (const auto& s : sorts) {
    // The marker is copied into the lambda because the sorts table is a local, gone by the time
    // the menu is used. It is also the index into FSortMenuItems, so the three marker values must
    // stay within 0 to 2.
    QAction* a = FTitleMenu->addAction(GT(s.Caption), this, [this, m = s.Marker] { Guard([&] { SetSortFromMenu(m); }); });
    a->setCheckable(true);
    FSortMenuItems[s.Marker] = a;
  }
  FTitleMenu->addSeparator();
  FSaveFormatMenuItem = FTitleMenu->addAction(GT("格式保存"), this, [this] { Guard([&] { SaveFormat(); }); });

  FFooterMenu = new QMenu();
  // Not every one of the six slots gets an action below; the rest must read as null, since
  // FooterMenuItem and PrepareFooterMenu test for it.
  for (QAction*& a : FFooterMenuItems) a = nullptr;
  const struct {
    const char* Caption;
    int Type;
  } footers[] = {{"无", fvtNon}, {nullptr, 0}, {"合计", fvtSum}, {"平均", fvtAvg}, {"计数", fvtCount}};
  for (const auto& f : footers) {
    // An entry without a caption stands for a separator.
    if (!f.Caption) {
      FFooterMenu->addSeparator();
      continue;
    }
    QAction* a = FFooterMenu->addAction(GT(f.Caption), this, [this, t = f.Type] { Guard([&] { SetFooterFromMenu(t); }); });
    a->setCheckable(true);
    FFooterMenuItems[f.Type] = a;
  }
}

// Turns what a handler throws into an error dialog. EVelError has its own branch so that its
// Message() is shown; the text of other standard exceptions is read as UTF-8. Anything not covered
// by the two branches passes through.
void TVelDBGrid::Guard(const std::function<void()>& Handler) const {
  try {
    Handler();
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
  } catch (const std::exception& e) {
    VelDialogs::ShowError(QString::fromUtf8(e.what()));
  }
}

void TVelDBGrid::SetAllowSaveFormat(bool Value) {
  FAllowSaveFormat = Value;
  FSaveFormatMenuItem->setVisible(Value);
}

QAction* TVelDBGrid::SortMenuItem(TVelSortMarker Marker) const { return FSortMenuItems[Marker]; }

// The bound 6 is the size of FFooterMenuItems. Null also comes back for a kind within range that
// has no menu entry, so callers test the result.
QAction* TVelDBGrid::FooterMenuItem(int ValueType) const {
  return ValueType >= 0 && ValueType < 6 ? FFooterMenuItems[ValueType] : nullptr;
}

// ===================================================================
// Initialisation and columns
// ===================================================================

void TVelDBGrid::Initialize(const TVelGridInfo* AGridInfo) {
  if (!AGridInfo) throw EVelError(GT(kVelGridNoDefinition));
  // The copy has to exist before LoadFormat, which rewrites FGridInfo in place and must not touch
  // the caller's definition.
  FGridInfo = CopyGridInfo(*AGridInfo);
  FGridName = FGridInfo->Name();
  FRowColorTransformers.clear();
  FFailedFormulas.clear();
  // This sits between the clearing above and BuildColumns: it fills FRowColorTransformers, and the
  // columns have to be made from the merged definition.
  LoadFormat();
  BuildColumns();
  const bool multi = FAllowMultiColumn;
  // SetRecordset does not expand multi-column definitions while this flag is off. It is off just
  // while the dataset is created, and both the normal and the throwing path put the caller's
  // setting back.
  FAllowMultiColumn = false;
  try {
    FDBGrid->CreateDataSet();
  } catch (...) {
    FAllowMultiColumn = multi;
    throw;
  }
  FAllowMultiColumn = multi;
  FRowBackColorField = -1;
  FColorRow = -1;
}

// Turns the elements of a data object into a temporary definition and passes it to the other
// Initialize, which takes a copy; that is why the definition can be a local.
void TVelDBGrid::Initialize(const QString& DataName) {
  TVelParameters session;
  session.SetValue(GT("数据信息.数据名称"), DataName);
  Tcio_sys_system proxy(FGlobalParam.GetValue(GT("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A return of 0 leaves the grid exactly as it was, with its earlier columns and definition.
  if (proxy.GetElements(FGlobalParam.Str(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  TVelGridInfo grid;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (rows) {
    const TVelRecordset& rs = *rows;
    for (int r = 0; r < rs.RecordCount(); ++r) {
      // A missing field and a null value read alike: empty text here, 0 in number() below. A
      // recordset that lacks one of the optional fields therefore still yields columns.
      auto text = [&](const char* field) {
        const int f = rs.FieldIndex(QString::fromLatin1(field));
        return f < 0 || rs.IsNullAt(r, f) ? QString() : rs.TextAt(r, f).trimmed();
      };
      auto number = [&](const char* field) {
        const int f = rs.FieldIndex(QString::fromLatin1(field));
        return f < 0 || rs.IsNullAt(r, f) ? 0 : int(rs.IntegerAt(r, f));
      };
      const TVelInteractiveMeans means = StrToInteractiveMeans(text("sInteractive"));
      if (means == imInput) continue;
      auto column = std::make_unique<TVelGridColumnInfo>();
      column->SetCaption(text("sCaption"));
      column->SetDataType(DataTypeFromName(text("sDataType")));
      column->SetFullName(text("sFullName"));
      // Counting the columns kept so far closes the gaps left by skipped input elements: when the
      // second of three is skipped, the other two get indexes 0 and 1.
      column->SetIndex(grid.ColumnCount());
      column->SetLength(number("iMaxLength"));
      column->SetPrecision(number("iDispPrecision"));
      column->SetWidth(number("iWidth"));
      column->SetSumType(StrToSumType(text("sSumType")));
      column->SetVisible(means != imHide);
      column->SetRedWhenNegative(true);
      column->SetAlignment(IsNumericDataType(column->DataType()) ? taRightJustify : taLeftJustify);
      column->SetCanBeSave(true);
      grid.AddColumn(std::move(column));
    }
  }
  Initialize(&grid);
}

void TVelDBGrid::BuildColumns() {
  if (!FGridInfo) return;
  const QVector<TVelGridColumnInfo*> ordered = VelGridOrderedColumns(*FGridInfo);
  for (const TVelGridColumnInfo* info : ordered)
    if (info->MultiColumn()) FMultiColumnMode = true;
  // No recordset is at hand yet, so the field list is empty. For multi-column definitions
  // SetRecordset plans again with the real field names.
  SetGridColumns(VelGridExpansionPlan(ordered, {}));
  ApplySortPlan();
}

// Index c in the control's columns and in FColumnInfos must mean the same column. Both lists start
// with the two fixed entries, null in the infos, so the first definition not cancelled lands at
// index 2. A cancelled one is left out of both.
void TVelDBGrid::SetGridColumns(const QVector<TVelGridExpandedColumn>& Plan) {
  QVector<TVelGridColumn> columns{VelGridCheckColumn(FShowCheckColumn), VelGridSequenceColumn()};
  // The row-number column's footer counts the rows.
  columns[1].Footer.ValueType = fvtCount;
  QVector<const TVelGridColumnInfo*> infos{nullptr, nullptr};
  FHasFormulas = false;
  for (const TVelGridExpandedColumn& entry : Plan) {
    bool cancel = false;
    if (FOnBeforeCreateColumn) FOnBeforeCreateColumn(this, entry.Info, cancel);
    if (cancel) continue;
    TVelGridColumn column = VelGridColumnFromInfo(*FGridInfo, *entry.Info);
    column.FieldName = entry.FieldName;
    // The row's colour is shown as the colour, never as a column of text.
    if (IsRowColourField(entry.FieldName)) column.Visible = false;
    column.Footer.FieldName = entry.FieldName;
    column.Title = entry.Title;
    columns << column;
    infos << entry.Info;
    // One formula is enough to set the flag; without any, FootersRecalculated returns at once.
    FHasFormulas = FHasFormulas || !entry.Info->SumFormula().trimmed().isEmpty();
  }
  // Freezing is lifted while the columns are replaced and set to the two fixed ones afterwards.
  // FColumnInfos is stored before SetColumns, so a paint or footer callback set off by the new
  // columns would already find the matching definitions.
  FDBGrid->SetFrozenCols(0);
  FColumnInfos = infos;
  FColorRow = -1;
  FDBGrid->SetColumns(columns);
  FDBGrid->SetFrozenCols(2);
}

void TVelDBGrid::ApplySortPlan() {
  QSet<QString> created;
  for (const TVelGridColumn& c : std::as_const(Columns())) created.insert(c.FieldName.toLower());
  // The plan is given the names of the columns really created, since a definition cancelled by the
  // before-create handler has no column to mark.
  const QVector<TVelGridSortStep> plan = VelGridSortPlan(*FGridInfo, VelGridOrderedColumns(*FGridInfo), created);
  if (plan.isEmpty()) return;
  // All markers are set first and applied once, so the rows are sorted by the whole plan and not
  // step by step.
  for (const TVelGridSortStep& step : plan) FDBGrid->SetSortMarker(FDBGrid->ColumnByField(step.FieldName), step.Marker);
  FDBGrid->ApplySortMarkers();
}

// Builds from the definition already merged; the saved format is not loaded again.
void TVelDBGrid::Reset() {
  FDBGrid->Reset();
  FDBGrid->SetFrozenCols(0);
  BuildColumns();
}

void TVelDBGrid::RefreshColumns(const QVariant& Recordset) {
  if (VarIsEmpty(Recordset) || VarIsNull(Recordset) || !FGridInfo) return;
  const TVelRecordsetPtr rs = VarToRecordset(Recordset);
  if (!rs) return;
  QVector<TVelGridExpandedColumn> plan;
  // The select column is skipped because SetGridColumns puts its own in front. Each definition is
  // used under its own field name, with no spreading over values, and the recordset is asked for
  // its fields but not attached.
  for (TVelGridColumnInfo* info : VelGridOrderedColumns(*FGridInfo))
    if (!VelIsSelectColName(info->FullName()) && rs->HasField(info->FullName()))
      plan.append({info, info->FullName(), info->Caption()});
  SetGridColumns(plan);
}

const TVelGridColumnInfo* TVelDBGrid::ColumnInfo(int Column) const {
  return Column >= 0 && Column < FColumnInfos.size() ? FColumnInfos[Column] : nullptr;
}

bool TVelDBGrid::IsFixedColumn(int Column) const { return Column < 0 || Column == 0 || Column == 1; }

// Goes by the data type of the live column, and an index out of range counts as not numeric. The
// precision and footer menus are enabled by this answer.
bool TVelDBGrid::IsNumericColumn(int Column) const {
  if (Column < 0 || Column >= FDBGrid->Columns().size()) return false;
  switch (FDBGrid->Columns()[Column].DataType) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
    case TVelFieldType::ftLargeint:
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency: return true;
    default: return false;
  }
}

void TVelDBGrid::SetShowCheckColumn(bool Value) {
  if (Value == FShowCheckColumn) return;
  FShowCheckColumn = Value;
  // Before the columns are built just the flag is kept; SetGridColumns reads it when it makes the
  // check column.
  if (Columns().isEmpty() || !VelIsSelectColName(Columns()[0].FieldName)) return;
  Columns()[0].Visible = Value;
  const TVelRecordsetPtr& rs = DataSet();
  // The ticks need a field to live in, so one filled with false is added when the rows have none.
  // Hiding the column later does not remove that field.
  if (Value && rs && !rs->HasField(kGridSelectCol)) rs->AddFilledField(kGridSelectCol, TVelFieldType::ftBoolean, 0, false);
  FDBGrid->ColumnsChanged();
  FDBGrid->SetFrozenCols(2);
}

// ===================================================================
// Records
// ===================================================================

void TVelDBGrid::CheckFields(const QVariant& Recordset) const {
  // An empty or null value, a value that is no recordset and a grid without a definition all pass
  // unchecked.
  if (VarIsEmpty(Recordset) || VarIsNull(Recordset) || !FGridInfo) return;
  const TVelRecordsetPtr rs = VarToRecordset(Recordset);
  if (!rs) return;
  QSet<QString> shown;
  // Names are lower-cased for the comparison, and columns that are hidden or have no field are not
  // counted as shown.
  for (const TVelGridColumn& c : FDBGrid->Columns())
    if (c.Visible && !c.FieldName.isEmpty()) shown.insert(c.FieldName.toLower());
  QStringList fields;
  for (int f = 0; f < rs->FieldCount(); ++f) fields << rs->FieldDef(f).Name;
  const QString message = VelGridMissingFieldsText(VelGridOrderedColumns(*FGridInfo), shown, fields);
  if (!message.isEmpty()) throw EVelError(message);
}

void TVelDBGrid::SetRecordset(const QVariant& Value) {
  try {
    CheckFields(Value);
    // The expanded columns depend on the field names of this very recordset, so they are rebuilt
    // at every attach. A value that gives no recordset is an error here, as there is nothing to
    // expand by, while a grid without expansion passes it on to the control.
    if (FMultiColumnMode && FAllowMultiColumn && FGridInfo) {
      const TVelRecordsetPtr rs = VarToRecordset(Value);
      if (!rs) throw EVelError(GT(kVelGridNothingToExpand));
      QStringList fields;
      for (int f = 0; f < rs->FieldCount(); ++f) fields << rs->FieldDef(f).Name;
      SetGridColumns(VelGridExpansionPlan(VelGridOrderedColumns(*FGridInfo), fields));
    }
  } catch (...) {
    // No rows, the columns stay; the caller's recordset is left alone.
    const TVelRecordsetPtr old = DataSet();
    // The clone has the old fields and no records: the columns still find their fields, but no
    // rows of the previous result stay on screen as if they were the new one.
    FDBGrid->Set_RecordSet(old ? VarFromRecordset(old->CloneStructure()) : QVariant());
    FRowBackColorField = -1;
    throw;
  }
  FDBGrid->Set_RecordSet(Value);
  const TVelRecordsetPtr& rs = DataSet();
  FRowBackColorField = rs ? rs->FieldIndex(kGridRowBackColor) : -1;
  // The change stamp of the new recordset could equal that of the old one, so the cached row
  // number is reset as well to force a fresh colour.
  FColorRow = -1;
  for (auto& rule : FRowColorTransformers) (void)rule;  // fields are bound on their first test
}

void TVelDBGrid::AppendRecord(const QVariant& Recordset) {
  if (VarIsEmpty(Recordset) || VarIsNull(Recordset)) return;
  // The check raises before the control is touched, so a rejected record leaves the rows as they
  // were. UpdateRecord keeps the same order.
  CheckFields(Recordset);
  FDBGrid->_AppendRecord(Recordset);
}

void TVelDBGrid::UpdateRecord(const QVariant& Recordset, int ARow) {
  if (VarIsEmpty(Recordset) || VarIsNull(Recordset)) return;
  CheckFields(Recordset);
  FDBGrid->_UpdateRecord(Recordset, ARow);
}

void TVelDBGrid::Set_Refresh(bool Value) { FDBGrid->Set_Refresh(Value); }

void TVelDBGrid::SavePosition() {
  const TVelRecordsetPtr& rs = DataSet();
  // 0 stands for no kept position. Saving without a current row thus also drops an earlier
  // bookmark, and RestorePosition then does nothing.
  FBookmark = rs && !rs->IsEmpty() && rs->RecNo() > 0 ? rs->Bookmark() : 0;
}

void TVelDBGrid::RestorePosition() {
  try {
    const TVelRecordsetPtr& rs = DataSet();
    if (!rs || !FBookmark || !rs->BookmarkValid(FBookmark)) return;
    const int row = rs->ViewRowOf(FBookmark);
    // View rows count from 0 and Set_Row counts from 1, so view row 4 becomes row 5. A negative
    // view row leaves the current row alone.
    if (row >= 0) FDBGrid->Set_Row(row + 1);
  } catch (...) {
  }
}

QVariant TVelDBGrid::CheckedRecord() {
  const TVelRecordsetPtr& rs = DataSet();
  if (!rs || !rs->HasField(kGridSelectCol)) throw EVelError(GT("字段“selectcol”不存在。"));
  return FDBGrid->_CheckedRecord();
}

bool TVelDBGrid::HasCheckedRecord() {
  // A hidden check column counts as nothing ticked, even when the field still holds ticks from
  // before. The row count is tested here too, ahead of the first use of rs.
  if (!FShowCheckColumn || RowCount() == 0) return false;
  const TVelRecordsetPtr& rs = DataSet();
  const int field = rs->FieldIndex(kGridSelectCol);
  if (field < 0) throw EVelError(GT("字段“selectcol”不存在。"));
  for (int r = 0; r < rs->RecordCount(); ++r)
    if (!rs->IsNullAt(r, field) && rs->BooleanAt(r, field)) return true;
  return false;
}

// ===================================================================
// Saved format
// ===================================================================

QString TVelDBGrid::FormatKey() const {
  return FGlobalParam.GetValue(GT("功能信息.功能名称")).toString() + QLatin1Char('-') + FGridName;
}

void TVelDBGrid::LoadFormat() {
  // Without a function there is no key of the user's to load.
  if (FGlobalParam.GetValue(GT("功能信息.功能名称")).toString().isEmpty()) return;
  Tcio_sys_format proxy(FGlobalParam.GetValue(GT("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(GT("sName"), FormatKey());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A return of 0, no rows, no sConfig field, a null or a blank text each end the loading quietly,
  // and the definition keeps its own columns.
  if (proxy.LoadGridFormat(FGlobalParam.Str(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return;
  const int field = rows->FieldIndex(GT("sConfig"));
  if (field < 0 || rows->IsNullAt(0, field)) return;
  const QString text = rows->TextAt(0, field);
  if (text.trimmed().isEmpty()) return;
  // A format that does not parse is left aside: the schema's columns open.
  TVelRowColorTransformers rules;
  try {
    VelMergeGridFormat(text, *FGridInfo, rules);
  } catch (const EVelError& e) {
    qWarning().noquote() << GT("表格格式“%1”无法使用：%2").arg(FormatKey(), e.Message());
    return;
  }
  // The rules are collected in a local and moved over after the merge has succeeded, so a format
  // that fails to parse leaves no partial list behind.
  FRowColorTransformers = std::move(rules);
}

void TVelDBGrid::SaveFormat() {
  // Expanded columns stand for values of one recordset and do not match the definitions one to
  // one, so they are not saved.
  if (FMultiColumnMode) return;
  QVector<TVelGridFormatColumn> columns;
  // The two fixed columns are left out because SetGridColumns adds them itself whenever it builds
  // the grid.
  for (const int c : FDBGrid->VisualColumns()) {
    if (IsFixedColumn(c)) continue;
    // The entry points into the control's live column list, which must not change until
    // VelGridFormatText has read it.
    columns.append({&FDBGrid->Columns()[c], FDBGrid->SortIndex(c)});
  }
  TVelParameters session;
  session.SetValue(GT("sName"), FormatKey());
  session.SetValue(GT("GridXml"), VelGridFormatText(FRowColorTransformers, columns));
  Tcio_sys_format proxy(FGlobalParam.GetValue(GT("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  proxy.SaveGridFormat(FGlobalParam.Str(), QVariant(), session.Str(), rstno, rststr, rstrs);
}

// ===================================================================
// Painting
// ===================================================================

void TVelDBGrid::PaintCell(int Row, int Column, TVelCellStyle& Style) {
  const TVelRecordsetPtr& rs = DataSet();
  if (!rs || Row < 0 || Row >= rs->RecordCount()) return;
  // The row's colour: "hBackColor", then the first rule met (tested once per row).
  if (FColorRow != Row || FColorStamp != rs->ChangeStamp()) {
    // Row and stamp together are the key of the cached colour. Painting ten cells of one row works
    // the colour out once; a changed stamp makes even the same row be tested again.
    FColorRow = Row;
    FColorStamp = rs->ChangeStamp();
    FColorOfRow = QColor();
    if (FRowBackColorField >= 0 && FRowBackColorField < rs->FieldCount() && !rs->IsNullAt(Row, FRowBackColorField)) {
      // The text in place when the column keeps it so, else a copy.
      QStringView view;
      // The copy is declared outside the branch because view goes on pointing into it.
      QString copy;
      if (!rs->TextViewAt(Row, FRowBackColorField, view)) {
        copy = rs->TextAt(Row, FRowBackColorField);
        view = copy;
      }
      const QStringView name = view.trimmed();
      if (name.compare(kGridRedName, Qt::CaseInsensitive) == 0) FColorOfRow = QColor(255, 0, 0);
      else if (name.compare(kGridBlueName, Qt::CaseInsensitive) == 0) FColorOfRow = QColor(0, 0, 255);
    }
    // A rule that matches replaces the colour taken from the field: a row marked 红色 whose second
    // rule is the first to match gets that rule's colour, and later rules are not tried.
    for (auto& rule : FRowColorTransformers)
      if (rule->Satisfy(*rs, Row)) {
        FColorOfRow = RuleColor(rule->Color(), FDBGrid->palette());
        break;
      }
  }
  if (FColorOfRow.isValid()) Style.Background = FColorOfRow;
  if (Column == 1) {
    Style.HasText = true;
    // The number is the row's position in the dataset and not a stored value: row 0 shows 1.
    Style.Text = QString::number(Row + 1);
    Style.Alignment = Qt::AlignHCenter;
    return;
  }
  const QVector<TVelGridColumn>& columns = FDBGrid->Columns();
  if (Column < 0 || Column >= columns.size()) return;
  const TVelGridColumn& c = columns[Column];
  // A visible column that names a field the dataset lacks shows a warning on red, so it cannot be
  // mistaken for an empty value. Hidden columns and columns without a field name are passed over.
  if (c.Visible && !c.FieldName.isEmpty() && FDBGrid->ColumnField(Column) < 0) {
    Style.HasText = true;
    Style.Text = GT(kVelGridFieldMissing);
    Style.Alignment = Qt::AlignHCenter;
    Style.Background = QColor(255, 0, 0);
    Style.Foreground = FDBGrid->palette().color(QPalette::Base);
    return;
  }
  const TVelGridColumnInfo* info = ColumnInfo(Column);
  if (!info) return;
  // Cells that need no special painting leave before CellText is called, which saves fetching text
  // that would go unused.
  if (!info->IsHyperlink() && !(info->BlueWhenPositive() || info->RedWhenNegative() || info->HideWhenZero())) return;
  const TVelGridCellPaint paint = VelGridCellPaint(info, c.DataType, c.DispPrecision, FDBGrid->Model()->CellText(Row, Column));
  if (!paint.Custom) return;
  Style.HasText = true;
  Style.Text = paint.Text;
  Style.Underline = paint.Underline;
  if (paint.Color == gccRed) Style.Foreground = QColor(255, 0, 0);
  else if (paint.Color == gccBlue) Style.Foreground = QColor(0, 0, 255);
  // A red or blue figure stays readable: the row's colour gives way to it.
  if (paint.Color != gccDefault && !info->IsHyperlink()) Style.Background = QColor();
}

void TVelDBGrid::FootersRecalculated() {
  // RecalcFooters at the end can bring the control's signal back here; FInFooters stops that
  // second round from starting another.
  if (!FHasFormulas || FInFooters) return;
  FInFooters = true;
  bool changed = false;
  try {
    TVelParameters params;
    VelGridFooterFormulaParams(FDBGrid->Columns(), DataSet().get(), params);
    for (int c = 0; c < FColumnInfos.size() && c < Columns().size(); ++c) {
      const TVelGridColumnInfo* info = FColumnInfos[c];
      if (!info || info->SumFormula().trimmed().isEmpty()) continue;
      QString value;
      try {
        value = VelCalc(info->SumFormula(), &params);
      } catch (const EVelError& e) {
        value.clear();
        // A failing formula is reported once and then just shows an empty footer, or the dialog
        // would return at each recalculation. Initialize clears the set, so a new definition
        // reports again.
        if (!FFailedFormulas.contains(info->FullName().toLower())) {
          FFailedFormulas.insert(info->FullName().toLower());
          VelDialogs::ShowError(GT("“%1”的合计公式无法计算：%2").arg(info->Caption(), e.Message()));
        }
      }
      TVelColumnFooter& footer = Columns()[c].Footer;
      // The control is asked to recalculate when a footer really differs, so a repeated pass with
      // the same results ends here.
      if (footer.ValueType != fvtStaticText || footer.Value != value) {
        footer.ValueType = fvtStaticText;
        footer.Value = value;
        changed = true;
      }
    }
    if (changed) FDBGrid->RecalcFooters();
  } catch (...) {
    // The flag is cleared on the throwing path too; left set, it would stop the formulas for the
    // rest of the grid's life.
    FInFooters = false;
    throw;
  }
  FInFooters = false;
}

// ===================================================================
// Mouse, menus and link cells
// ===================================================================

TVelDBGrid::TBand TVelDBGrid::BandAt(const QPoint& Pos) const {
  // Every rectangle is mapped to the grid control's coordinates, the system Pos is given in. A
  // widget that is not visible matches nothing, so a hidden footer yields no footer band.
  auto inside = [&](const QWidget* w) {
    return w && w->isVisible() && QRect(w->mapTo(FDBGrid, QPoint(0, 0)), w->size()).contains(Pos);
  };
  const TVelGridView* view = FDBGrid->View();
  if (inside(FDBGrid->Footer())) return bFooter;
  if (inside(view->horizontalHeader())) return bTitle;
  if (inside(view->viewport())) return bData;
  return bNone;
}

int TVelDBGrid::ColumnAt(const QPoint& Pos) const {
  const TVelGridView* view = FDBGrid->View();
  // Just the horizontal position counts, so the same lookup serves title, data and footer. With
  // the viewport starting at 20, a Pos of 50 becomes x = 30.
  const int x = Pos.x() - view->viewport()->mapTo(FDBGrid, QPoint(0, 0)).x();
  if (x < 0 || x >= view->viewport()->width()) return -1;
  // Within the frozen width the frozen view is asked first, because the main view may have
  // scrolled another column to the same place. With a frozen width of 60, x = 30 goes to the
  // frozen view and x = 80 to the main one.
  if (view->FrozenCount() > 0 && x < view->FrozenWidth()) {
    const QTableView* frozen = view->FrozenView();
    const int fx = Pos.x() - frozen->viewport()->mapTo(FDBGrid, QPoint(0, 0)).x();
    const int c = frozen->columnAt(fx);
    if (c >= 0) return c;
  }
  return view->columnAt(x);
}

int TVelDBGrid::SelectedColumnIndex() const {
  // FMousePos starts at -1, -1, which means the mouse has not been seen yet.
  if (FMousePos.x() < 0 || FMousePos.y() < 0) return -1;
  const int c = ColumnAt(FMousePos);
  return c >= 0 && c < FDBGrid->Columns().size() ? c : -1;
}

// The pointer leads into the control's column list and is no longer valid once the columns are
// rebuilt.
TVelGridColumn* TVelDBGrid::SelectedColumn() {
  const int c = SelectedColumnIndex();
  return c < 0 ? nullptr : &Columns()[c];
}

QMenu* TVelDBGrid::MenuAt(const QPoint& Pos) {
  // The position is stored first, since the prepare methods and later the chosen menu handler find
  // their column through it.
  FMousePos = Pos;
  switch (BandAt(Pos)) {
    case bTitle: PrepareTitleMenu(); return FTitleMenu;
    case bFooter:
      if (SelectedColumnIndex() < 0) return nullptr;
      PrepareFooterMenu();
      return FFooterMenu;
    case bData: return FPopupMenu;
    default: return nullptr;
  }
}

void TVelDBGrid::PrepareTitleMenu() {
  const int c = SelectedColumnIndex();
  if (c < 0) return;
  // The row number is painted from the row's position and has no data to sort by, so column 1 can
  // be neither sorted nor hidden from here.
  const bool sequence = c == 1;
  FHideColMenuItem->setEnabled(!sequence);
  for (QAction* a : FSortMenuItems) {
    a->setEnabled(!sequence);
    a->setChecked(false);
  }
  if (!sequence) FSortMenuItems[Columns()[c].SortMarker]->setChecked(true);
  FSetPrecisionMenuItem->setEnabled(IsNumericColumn(c));
  FAutoWidthMenuItem->setChecked(FDBGrid->AutoFitColWidths());
}

void TVelDBGrid::PrepareFooterMenu() {
  const int c = SelectedColumnIndex();
  if (c < 0) return;
  const TVelGridColumnInfo* info = ColumnInfo(c);
  // A column with a sum formula is shut out because FootersRecalculated would turn its footer back
  // into static text. The row-number column keeps its count.
  const bool enabled = IsNumericColumn(c) && c != 1 && !(info && !info->SumFormula().trimmed().isEmpty());
  for (QAction* a : FFooterMenuItems)
    if (a) {
      a->setEnabled(enabled);
      a->setChecked(false);
    }
  // A static text footer has no menu entry, so for it nothing is ticked.
  if (QAction* a = FooterMenuItem(Columns()[c].Footer.ValueType)) a->setChecked(true);
}

void TVelDBGrid::SetSortFromMenu(TVelSortMarker Marker) {
  const int c = SelectedColumnIndex();
  if (c < 0) return;
  FDBGrid->SetSortMarker(c, Marker);
  for (QAction* a : FSortMenuItems) a->setChecked(false);
  FSortMenuItems[Marker]->setChecked(true);
  FDBGrid->ApplySortMarkers();
}

void TVelDBGrid::SetFooterFromMenu(int ValueType) {
  const int c = SelectedColumnIndex();
  if (c < 0) return;
  TVelColumnFooter& footer = Columns()[c].Footer;
  footer.ValueType = TVelFooterValueType(ValueType);
  // A footer that names no field is pointed at its own column's field, so the chosen kind has
  // something to work on.
  if (footer.FieldName.isEmpty()) footer.FieldName = Columns()[c].FieldName;
  FDBGrid->ColumnsChanged();
}

void TVelDBGrid::ChooseColumns() { TfrmVelDBGridColumnSelect::Execute(FDBGrid); }

void TVelDBGrid::SetPrecisionOfColumn() {
  const int c = SelectedColumnIndex();
  if (c < 0) return;
  TVelGridColumn& column = Columns()[c];
  // A negative precision is offered as 0 in the input box; cancelling the box leaves the column
  // unchanged.
  int value = std::max(column.DispPrecision, 0);
  if (!InputIntegerBox(GT("请输入精度"), GT("请输入精度:"), value, false)) return;
  column.DispPrecision = value;
  // The display format is derived from the precision, so both change together, and the footer
  // takes the same format to show as many decimals as its cells.
  column.DisplayFormat = VelGridDisplayFormat(column.DataType, value);
  column.Footer.DisplayFormat = column.DisplayFormat;
  FDBGrid->ColumnsChanged();
}

void TVelDBGrid::CellClick(int Row, int Column) {
  const TVelRecordsetPtr& rs = DataSet();
  if (!rs || RowCount() == 0 || Row < 0 || Row >= rs->RecordCount()) return;
  const TVelGridColumnInfo* info = ColumnInfo(Column);
  if (!info || !info->IsHyperlink()) return;
  const QString name = info->HyperlinkInfo().ActionClassName();
  // The class name comes from the definition, so its type is checked before Create. A name that is
  // neither a link-cell action nor a registered class with a handler set ends in the error below.
  if (!VelClassRegistry().InheritsFrom(name, TVelGridCellAction::StaticClassName())) {
    // A link naming a toolbar-style action: the window that set the link
    // event runs it.
    if (FOnHyperlinkColumnClick && VelClassRegistry().IsRegistered(name)) {
      FOnHyperlinkColumnClick(this, Column, &info->HyperlinkInfo());
      return;
    }
    throw EVelError(GT("链接单元格的动作“%1”没有注册。").arg(name));
  }
  std::unique_ptr<TVelGridCellAction> action = VelClassRegistry().Create<TVelGridCellAction>(name);
  TVelParameters params;
  // The session goes in first and the clicked row's fields after it, so a field wins over a
  // session value of the same name.
  params.AddParamstr(FSessionParam.Str());
  for (int f = 0; f < rs->FieldCount(); ++f) params.SetValue(rs->FieldDef(f).Name, rs->ValueAt(Row, f));
  action->SetGlobalParamstr(FGlobalParam.Str());
  action->SetRecordParamstr(params.Str());
  // The action receives the merged set as its session too, not just the grid's own session values.
  action->SetSessionParamstr(params.Str());
  action->SetHyperlinkInfo(&info->HyperlinkInfo());
  // All parameters are set before Initialize, and Execute comes last. The action is destroyed on
  // return, so it has to finish its work within Execute.
  action->Initialize();
  action->Execute();
}

// Watches without consuming: every event goes on to its widget except a context menu request for
// which a menu was shown.
bool TVelDBGrid::eventFilter(QObject* Watched, QEvent* Event) {
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (!widget) return false;
  switch (Event->type()) {
    case QEvent::MouseMove: {
      // Events arrive in the coordinates of the watched widget, be it viewport, header or footer,
      // and are mapped to the control so that FMousePos has one meaning.
      FMousePos = widget->mapTo(FDBGrid, static_cast<QMouseEvent*>(Event)->position().toPoint());
      if (BandAt(FMousePos) == bData) {
        // Outside the columns the index is -1, for which ColumnInfo gives null, so the cursor goes
        // back to normal.
        const TVelGridColumnInfo* info = ColumnInfo(SelectedColumnIndex());
        const bool link = RowCount() > 0 && info && info->IsHyperlink();
        if (link) widget->setCursor(Qt::PointingHandCursor);
        else widget->unsetCursor();
      }
      break;
    }
    case QEvent::MouseButtonPress:
      FMousePos = widget->mapTo(FDBGrid, static_cast<QMouseEvent*>(Event)->position().toPoint());
      break;
    case QEvent::ContextMenu: {
      auto* e = static_cast<QContextMenuEvent*>(Event);
      QMenu* menu = MenuAt(widget->mapTo(FDBGrid, e->pos()));
      if (!menu) return false;
      // popup returns at once; the chosen action runs later and finds its column through the
      // FMousePos set by MenuAt.
      menu->popup(e->globalPos());
      return true;
    }
    default: break;
  }
  return false;
}

// ===================================================================
// Column display dialog
// ===================================================================

TfrmVelDBGridColumnSelect::TfrmVelDBGridColumnSelect(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(GT("列显示特性"));
  auto* layout = new QVBoxLayout(this);
  FList = new QListWidget(this);
  layout->addWidget(FList);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(GT("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(GT("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(260, 360);
}

bool TfrmVelDBGridColumnSelect::Execute(TVELDBGrids* Grid) {
  TfrmVelDBGridColumnSelect dialog(Grid ? Grid->window() : nullptr);
  for (const TVelGridColumn& c : Grid->Columns()) {
    // The item adds itself to the list it is given. Hidden columns get a line too, so that line
    // number and column index stay equal.
    auto* item = new QListWidgetItem(c.Title, dialog.List());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
  }
  if (VelDialogs::ExecModal(&dialog) != QDialog::Accepted) return false;
  // Lines and columns are matched by position. The double bound keeps the loop in range should the
  // number of columns change while the dialog is open.
  for (int c = 0; c < Grid->Columns().size() && c < dialog.List()->count(); ++c)
    Grid->Columns()[c].Visible = dialog.List()->item(c)->checkState() == Qt::Checked;
  Grid->ColumnsChanged();
  return true;
}
