/*
 * Turns flat records into a cross table held in a recordset and keeps track of which record id
 * sits in which cell. LoadParameters must run first, then BuildColumns, which creates the grid
 * dataset; LoadGroupByRows and AddToRepository do nothing without that dataset. Records enter
 * through AddToRepository, which stores them in FInnerDataSet and has Place find or append their
 * row and fill the matching column. FRidCells, FCellRids and FRidOrder describe the same
 * placements from three sides and must change together. Rows are remembered by a row id instead of
 * their position.
 */
#include "runtime/VelPivotModel.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"

namespace {

// Folded text is the key form for column names and cell keys, so both sides of every lookup have
// to go through here.
QString Fold(const QString& S) { return S.toCaseFolded(); }

const QString RowIdField = QStringLiteral("__row_id__");
const QString BegField = QStringLiteral("hBegValue");
const QString EndField = QStringLiteral("hEndValue");

QStringList SplitList(const QString& Text) {
  QStringList list;
  SplitWideText(Text, QLatin1Char(';'), list);
  // Empty items are dropped, so "a;;b;" gives a and b, and a blank parameter gives an empty list
  // that LoadParameters can test for.
  list.removeAll(QString());
  return list;
}

// A value as the cells and the pivot values write it: dates "yyyy-MM-dd"
// (a date-time at midnight as its date), Null as the empty text.
QString ValueText(const QVariant& V) {
  // Group-by and pivot values are matched as text, so a date-time of 2024-05-06 00:00 must read
  // "2024-05-06" to meet a day column from VelPivotDays. Any other time of day goes through
  // VarToStr.
  if (V.typeId() == QMetaType::QDateTime && V.toDateTime().time() == QTime(0, 0))
    return V.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  return VarToStr(V);
}

// A field index of -1 reads as empty text, so a record lacking a field compares like one whose
// value is empty.
QString RecText(const TVelRecordset& Rec, int Field) { return Field < 0 ? QString() : ValueText(Rec.Value(Field)); }

}  // namespace

// ---- TVelPivotColumnInfo ------------------------------------------------------

TVelPivotColumnInfo::TVelPivotColumnInfo(QString AColumnCaption, QString AColumnFieldName, QString APivotValue)
    : FColumnFieldName(std::move(AColumnFieldName)), FPivotValue(std::move(APivotValue)),
      FColumnCaption(std::move(AColumnCaption)) {}

// A name that was not set gives an invalid QVariant, whose text is empty; Place relies on that
// when a pivot value has fewer parts than there are pivot fields.
QVariant TVelPivotColumnInfo::GetValue(const QString& Name) const { return FValues.value(Fold(Name)); }
void TVelPivotColumnInfo::SetValue(const QString& Name, const QVariant& Value) { FValues.insert(Fold(Name), Value); }
bool TVelPivotColumnInfo::HasValue(const QString& Name) const { return FValues.contains(Fold(Name)); }

// ---- parameters and columns -------------------------------------------------

TVelPivotModel::TVelPivotModel() = default;
TVelPivotModel::~TVelPivotModel() = default;

void TVelPivotModel::LoadParameters(const std::function<QString(const QString&)>& Param, const QString& ATableName) {
  TableName = ATableName;
  DisplayField = Param(QStringLiteral("显示字段")).trimmed();
  GroupByFields = SplitList(Param(QStringLiteral("分组字段")));
  PivotFields = SplitList(Param(QStringLiteral("多栏字段")));
  CalcFields = SplitList(Param(QStringLiteral("计算字段")));
  GroupByValueQueryLogic = Param(QStringLiteral("分组数据查询逻辑")).trimmed();
  PivotValueQueryLogic = Param(QStringLiteral("多栏数据查询逻辑")).trimmed();
  PivotValueDataDic = Param(QStringLiteral("多栏数据来源字典")).trimmed();
  GridMenuValueQueryLogic = Param(QStringLiteral("菜单数据查询逻辑")).trimmed();
  // The members are already assigned when these checks run, so a raised error leaves the new
  // values in the model.
  if (DisplayField.isEmpty()) throw EVelError(QStringLiteral("未定义显示字段，请在参数“显示字段”中进行定义。"));
  if (GroupByFields.isEmpty()) throw EVelError(QStringLiteral("未定义分组字段，请在参数“分组字段”中进行定义。"));
  if (PivotFields.isEmpty()) throw EVelError(QStringLiteral("未定义多栏字段，请在参数“多栏字段”中进行定义。"));
  // The two sources of pivot values exclude each other; leaving both empty is accepted here.
  if (!PivotValueQueryLogic.isEmpty() && !PivotValueDataDic.isEmpty())
    throw EVelError(QStringLiteral("“多栏数据来源逻辑”与“多栏数据来源字典”不能同时指定"));
}

// Works on a copy because replace changes the string in place: "A\B" becomes "A|B" and the pivot
// value itself stays usable for matching.
QString TVelPivotModel::DefaultPivotCaption(const QString& PivotValue) {
  return QString(PivotValue).replace(QLatin1Char('\\'), QLatin1Char('|'));
}

void TVelPivotModel::BuildColumns(const TVelGridInfo& GridInfo, const QStringList& PivotValues,
                                  const std::function<QString(const QString&)>& Caption) {
  FColumns.clear();
  FColumnIndex.clear();
  FInnerGridInfo = std::make_unique<TVelGridInfo>();
  FInnerGridInfo->SetName(GridInfo.Name());
  int index = 0;
  // Copies a column definition into the new layout. The index is set after Assign so that the new
  // position counts, and change runs last so that its settings override the copied ones.
  auto add = [&](const TVelGridColumnInfo& source, const std::function<void(TVelGridColumnInfo&)>& change = {}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->Assign(source);
    column->SetIndex(index++);
    if (change) change(*column);
    FInnerGridInfo->AddColumn(std::move(column));
  };
  auto copyFields = [&](const QStringList& fields, const char* message) {
    // A configured field must exist in the function's grid, since its definition is the source of
    // the copy; message carries the %1 that takes the field name.
    for (const QString& f : fields) {
      const TVelGridColumnInfo* source = GridInfo.FindColumn(f);
      if (!source) throw EVelError(QString::fromUtf8(message).arg(f));
      add(*source);
    }
  };
  copyFields(GroupByFields, "未在GRID中发现列“%1”的定义信息，请检查分组字段定义是否正确。");
  copyFields(CalcFields, "未在GRID中发现列“%1”的定义信息，请检查计算字段定义是否正确。");
  const TVelGridColumnInfo* display = GridInfo.FindColumn(DisplayField);
  if (!display)
    throw EVelError(QStringLiteral("未在GRID中发现列“%1”的定义信息，请检查显示字段定义是否正确。").arg(DisplayField));
  // The display column serves as the template for each pivot column. With a display column
  // "t_name" and the value "2024\East", the field becomes "t_name_2024\East".
  for (const QString& value : PivotValues) {
    const QString caption = Caption ? Caption(value) : DefaultPivotCaption(value);
    const QString name = display->FullName() + QLatin1Char('_') + value;
    add(*display, [&](TVelGridColumnInfo& column) {
      column.SetCaption(caption);
      column.SetFullName(name);
      column.SetAlignment(taCenter);
      column.SetVisible(true);
      column.SetMultiColumn(false);
      // Cells hold joined text, so a sum type or data type inherited from the display column would
      // not fit them.
      column.SetSumType(fvtNon);
      column.SetDataType(dtString);
    });
    auto info = std::make_unique<TVelPivotColumnInfo>(caption, name, value);
    // The parts pair with PivotFields by position: "2024\East" with the fields year and region
    // sets year to 2024 and region to East. Surplus parts are ignored and missing ones leave their
    // field unset.
    const QStringList parts = value.split(QLatin1Char('\\'));
    for (int i = 0; i < PivotFields.size() && i < parts.size(); ++i) info->SetValue(PivotFields[i], parts[i].trimmed());
    // The size before the push is the index the new entry gets, so this line has to stay ahead of
    // push_back.
    FColumnIndex.insert(Fold(name), int(FColumns.size()));
    FColumns.push_back(std::move(info));
  }
  // Helper fields that live in the grid dataset without being shown: the row id links rows to
  // placements, and the other two take the validity range that LoadGroupByRows reads.
  for (const auto& [caption, name, type] : {std::tuple{QStringLiteral("RowId"), RowIdField, dtInteger},
                                             std::tuple{BegField, BegField, dtString}, std::tuple{EndField, EndField, dtString}}) {
    TVelGridColumnInfo hidden;
    hidden.SetCaption(caption);
    hidden.SetFullName(name);
    hidden.SetDataType(type);
    hidden.SetLength(type == dtString ? 255 : 0);
    hidden.SetWidth(30);
    hidden.SetVisible(false);
    hidden.SetCanBeSave(false);
    add(hidden);
  }
  // The grid's dataset: text cells (a cell joins several records' values).
  FGridData = TVelRecordset::Create();
  // The recordset is a new object, so a holder of the previous GridData() has to fetch it again;
  // Changed() at the end gives the signal.
  for (int i = 0; i < FInnerGridInfo->ColumnCount(); ++i) {
    const QString name = FInnerGridInfo->Column(i)->FullName();
    if (name == RowIdField)
      FGridData->AddField(name, TVelFieldType::ftInteger);
    else
      FGridData->AddField(name, TVelFieldType::ftWideMemo);
  }
  // The old placements and marks refer to rows of the replaced dataset. FInnerRowId is not reset,
  // so new rows cannot receive an id that an earlier row had.
  FRidCells.clear();
  FCellRids.clear();
  FRidOrder.clear();
  FInvalidCells.clear();
  Changed();
}

// The pointer belongs to FColumns and is valid until the next BuildColumns.
TVelPivotColumnInfo* TVelPivotModel::FindPivotColumn(const QString& FieldName) const {
  const auto it = FColumnIndex.constFind(Fold(FieldName));
  return it == FColumnIndex.constEnd() ? nullptr : FColumns[size_t(*it)].get();
}

QString TVelPivotModel::GetPivotValue(const QString& FieldName) const {
  const TVelPivotColumnInfo* info = FindPivotColumn(FieldName);
  return info ? info->PivotValue() : QString();
}

// ---- rows and cells ----------------------------------------------------------

QString TVelPivotModel::CellKey(int RowId, const QString& FieldName) { return QString::number(RowId) + QLatin1Char(',') + FieldName; }

void TVelPivotModel::Changed() const {
  if (OnChanged) OnChanged();
}

QString TVelPivotModel::LoadGroupByRows(const TVelRecordsetPtr& Rows) {
  // Without a dataset or rows the answer is the same empty text as on success.
  if (!FGridData || !Rows) return QString();
  QStringList missing;
  for (const QString& f : GroupByFields)
    if (!Rows->HasField(f)) missing << f;
  // Checked before the first append, so a refusal leaves the grid unchanged.
  if (!missing.isEmpty()) return QStringLiteral("分组数据中缺少字段：") + missing.join(QLatin1Char(','));
  for (int r = 0; r < Rows->RecordCount(); ++r) {
    QVector<QVariant> values(FGridData->FieldCount());
    for (int f = 0; f < Rows->FieldCount(); ++f) {
      // Fields are matched by name, and those the grid does not have are dropped.
      const int target = FGridData->FieldIndex(Rows->FieldDefs()[f].Name);
      if (target >= 0) values[target] = Rows->IsNullAt(r, f) ? QVariant() : QVariant(ValueText(Rows->ValueAt(r, f)));
    }
    // Written after the copied fields so that a source field of the same name cannot replace the
    // row id. Counting starts at 1, which leaves 0 free to mean no row.
    values[FGridData->FieldIndex(RowIdField)] = ++FInnerRowId;
    FGridData->AppendRecord(QVariantList(values.begin(), values.end()));
  }
  // The marks are rebuilt for all rows in the grid, including those from earlier loads.
  FInvalidCells.clear();
  const int beg = FGridData->FieldIndex(BegField), end = FGridData->FieldIndex(EndField);
  for (int r = 0; r < FGridData->RecordCount(); ++r) {
    const QString from = FGridData->TextAt(r, beg), to = FGridData->TextAt(r, end);
    if (from.isEmpty() && to.isEmpty()) continue;
    for (const auto& column : FColumns) {
      const QString& v = column->PivotValue();
      // An empty bound is open. With "2024-05-03" as the begin value, the column for "2024-05-02"
      // compares lower and its cell is marked, while a column equal to a bound stays valid. The
      // comparison is textual, which puts yyyy-MM-dd values in date order.
      if ((!from.isEmpty() && QString::localeAwareCompare(v.toCaseFolded(), from.toCaseFolded()) < 0) ||
          (!to.isEmpty() && QString::localeAwareCompare(v.toCaseFolded(), to.toCaseFolded()) > 0))
        FInvalidCells.insert(Fold(CellKey(RowIdAt(r), column->ColumnFieldName())));
    }
  }
  if (!FGridData->IsEmpty()) FGridData->First();
  Changed();
  return QString();
}

int TVelPivotModel::RowIdAt(int ViewRow) const {
  // Answers 0 for a row out of range, an id no row carries.
  if (!FGridData || ViewRow < 0 || ViewRow >= FGridData->RecordCount()) return 0;
  return int(FGridData->IntegerAt(ViewRow, FGridData->FieldIndex(RowIdField)));
}

int TVelPivotModel::CurrentRowId() const {
  if (!FGridData || FGridData->IsEmpty()) return 0;
  // RecNo counts from 1 and view rows count from 0; the same shift appears wherever the cursor is
  // read or set.
  return RowIdAt(FGridData->RecNo() - 1);
}

int TVelPivotModel::ViewRowOfRowId(int RowId) const {
  if (!FGridData) return -1;
  const int field = FGridData->FieldIndex(RowIdField);
  for (int r = 0; r < FGridData->RecordCount(); ++r)
    if (FGridData->IntegerAt(r, field) == RowId) return r;
  return -1;
}

bool TVelPivotModel::LocateRow(int RowId) {
  // Gives -1 without a dataset too, so the access below needs no test of its own.
  const int row = ViewRowOfRowId(RowId);
  if (row < 0) return false;
  FGridData->SetRecNo(row + 1);
  return true;
}

bool TVelPivotModel::IsCellEditableAt(int ViewRow, const QString& FieldName) const {
  if (IsGroupByField(FieldName) || IsCalcField(FieldName)) return false;
  // Only group-by fields, calc fields and marked cells are refused. Whether the row exists or the
  // name is a pivot column is left to the caller, as in IsCellEditable and
  // HasRepositoryItemSelected.
  return !FInvalidCells.contains(Fold(CellKey(RowIdAt(ViewRow), FieldName)));
}

bool TVelPivotModel::IsCellEditable(const QString& FieldName) const {
  return FGridData && !FGridData->IsEmpty() && IsCellEditableAt(FGridData->RecNo() - 1, FieldName);
}

QString TVelPivotModel::CellText(int RowId, const QString& FieldName) const {
  const int row = ViewRowOfRowId(RowId);
  return row < 0 ? QString() : VelCellText(*FGridData, row, FieldName);
}

// ---- records -------------------------------------------------------------------

QString TVelPivotModel::ShortFieldName(const QString& Name) const {
  const QString prefix = TableName + QLatin1Char('_');
  // With the table "t_task", "T_Task_name" gives "name"; a name without the prefix comes back as
  // it is.
  if (!TableName.isEmpty() && Name.startsWith(prefix, Qt::CaseInsensitive)) return Name.mid(prefix.size());
  return Name;
}

int TVelPivotModel::RidOf(const TVelRecordset& Rec) const {
  const int field = Rec.FieldIndex(TableName + QStringLiteral("_rid"));
  // 0 stands for a record without the "<table>_rid" field.
  return field < 0 ? 0 : int(Rec.AsInteger(field));
}

int TVelPivotModel::InnerRowOf(int Id) const {
  if (!FInnerDataSet) return -1;
  const int field = FInnerDataSet->FieldIndex(TableName + QStringLiteral("_rid"));
  if (field < 0) return -1;
  for (int r = 0; r < FInnerDataSet->RecordCount(); ++r)
    if (FInnerDataSet->IntegerAt(r, field) == Id) return r;
  return -1;
}

int TVelPivotModel::FindGroupRow(const TVelRecordset& Rec) const {
  QList<int> gridFields, recFields;
  // The field positions are looked up once, ahead of the scan over the rows.
  for (const QString& f : GroupByFields) {
    gridFields << FGridData->FieldIndex(f);
    recFields << Rec.FieldIndex(f);
  }
  for (int r = 0; r < FGridData->RecordCount(); ++r) {
    bool same = true;
    for (int i = 0; same && i < gridFields.size(); ++i) {
      const QString have = gridFields[i] < 0 ? QString() : FGridData->TextAt(r, gridFields[i]);
      const QString want = RecText(Rec, recFields[i]);
      // Group-by texts must agree exactly, including capitals, whereas Place ignores case for
      // pivot values. The first matching row wins.
      same = have == want;
    }
    if (same) return r;
  }
  return -1;
}

int TVelPivotModel::AppendGroupRow(const TVelRecordset& Rec) {
  QVector<QVariant> values(FGridData->FieldCount());
  for (const QString& f : GroupByFields) {
    const int source = Rec.FieldIndex(f), target = FGridData->FieldIndex(f);
    // Only group-by fields are filled; Place adds the calc values and the cell text afterwards.
    if (source >= 0 && target >= 0 && !Rec.IsNull(source)) values[target] = RecText(Rec, source);
  }
  values[FGridData->FieldIndex(RowIdField)] = ++FInnerRowId;
  FGridData->AppendRecord(QVariantList(values.begin(), values.end()));
  return FGridData->RecordCount() - 1;
}

void TVelPivotModel::Place(const TVelRecordset& Rec) {
  // A record whose group-by values have no row yet gets one, so LoadGroupByRows is not required
  // beforehand. The row appears even if no pivot column matches the record.
  int row = FindGroupRow(Rec);
  if (row < 0) row = AppendGroupRow(Rec);
  // The last record placed in a row sets its calc values.
  for (const QString& calc : CalcFields) {
    const int target = FGridData->FieldIndex(calc), source = Rec.FieldIndex(calc);
    if (target >= 0 && source >= 0) FGridData->SetCellValue(row, target, Rec.IsNull(source) ? QVariant() : QVariant(RecText(Rec, source)));
  }
  for (const auto& column : FColumns) {
    bool match = true;
    for (const QString& f : PivotFields) {
      const QString value = RecText(Rec, Rec.FieldIndex(f));
      // Each pivot field has to agree. A column value that was never set counts as empty text and
      // so matches a record whose field is empty.
      if (value.compare(column->GetValue(f).toString(), Qt::CaseInsensitive) != 0) {
        match = false;
        break;
      }
    }
    if (!match) continue;
    const int cell = FGridData->FieldIndex(column->ColumnFieldName());
    const QString shown = RecText(Rec, Rec.FieldIndex(DisplayField));
    const QString old = FGridData->TextAt(row, cell);
    // The display value joins what the cell already shows: "A" followed by a record showing "B"
    // gives "A,B". RemoveFromRepository splits at the same comma.
    FGridData->SetCellValue(row, cell, old.isEmpty() ? shown : old + QLatin1Char(',') + shown);
    if (!ReadOnlyPivot) {
      const int rid = RidOf(Rec);
      const int rowId = RowIdAt(row);
      // The first placement of an id is the one remembered, which keeps FRidCells, FCellRids and
      // FRidOrder at one entry per record.
      if (!FRidCells.contains(rid)) {
        FRidCells.insert(rid, TVelRidMapping{rowId, column->ColumnFieldName(), rid});
        FCellRids[Fold(CellKey(rowId, column->ColumnFieldName()))].append(rid);
        FRidOrder.append(rid);
      }
    }
    // A record goes into the first matching column only.
    break;
  }
}

bool TVelPivotModel::AddToRepository(const QVariant& rec) {
  const TVelRecordsetPtr rows = VarToRecordset(rec);
  // A value that holds no recordset counts as done, not as a failure.
  if (!rows || !FGridData) return true;
  if (!FInnerDataSet) {
    // The first batch supplies both the field layout and the records, so it needs no appending.
    // The required flags are cleared because later records may be padded with nulls.
    FInnerDataSet = rows->Clone();
    for (int f = 0; f < FInnerDataSet->FieldCount(); ++f) FInnerDataSet->SetFieldRequired(f, false);
  } else {
    for (int r = 0; r < rows->RecordCount(); ++r) {
      // Values are copied by position, not by name, so later batches must bring their fields in
      // the order of the first one. Extra fields are cut off and missing ones become null.
      QVariantList values;
      for (int f = 0; f < rows->FieldCount() && f < FInnerDataSet->FieldCount(); ++f) values << rows->ValueAt(r, f);
      while (values.size() < FInnerDataSet->FieldCount()) values << QVariant();
      FInnerDataSet->AppendRecord(values);
    }
  }
  // Placing may append rows, so the cursor position is noted here and restored afterwards; 0 means
  // there was no row to return to.
  const int keep = FGridData->IsEmpty() ? 0 : FGridData->RecNo();
  if (!rows->IsEmpty()) {
    rows->First();
    while (!rows->Eof()) {
      // Place reads the current record, which is why the loop moves the cursor of rows and then
      // returns it to the start.
      Place(*rows);
      rows->Next();
    }
    rows->First();
  }
  if (keep > 0 && keep <= FGridData->RecordCount()) FGridData->SetRecNo(keep);
  Changed();
  return true;
}

bool TVelPivotModel::UpdateToRepository(const QVariant& rec) {
  const TVelRecordsetPtr rows = VarToRecordset(rec);
  if (rows && !rows->IsEmpty()) {
    // A recordset left at its end has no current record to take the id from. Only the record under
    // the cursor is removed before rec is added again.
    if (rows->Eof()) rows->First();
    RemoveFromRepository(RidOf(*rows));
  }
  return AddToRepository(rec);
}

// Takes the record's text out of its cell, then its placement, then the stored record. An unknown
// id changes nothing and still answers true. The grid row stays even when its last cell empties,
// and calc values are not recomputed.
bool TVelPivotModel::RemoveFromRepository(int Id) {
  const auto it = FRidCells.constFind(Id);
  if (it != FRidCells.constEnd()) {
    const TVelRidMapping mapping = *it;
    const int row = ViewRowOfRowId(mapping.RowId);
    const int cell = FGridData ? FGridData->FieldIndex(mapping.ColumnFieldName) : -1;
    if (row >= 0 && cell >= 0) {
      QStringList items = FGridData->TextAt(row, cell).split(QLatin1Char(','));
      for (QString& item : items) item = item.trimmed();
      // The cell knows only texts, so the one to remove is looked up in the stored record; the
      // record must therefore not be deleted before this point.
      const int inner = InnerRowOf(Id);
      if (inner >= 0) {
        const int display = FInnerDataSet->FieldIndex(DisplayField);
        const QString shown = display < 0 ? QString() : ValueText(FInnerDataSet->ValueAt(inner, display));
        // Just one equal text goes: removing a record shown as "A" from "A,B,A" leaves "B,A",
        // since the other "A" belongs to another record.
        for (int i = 0; i < items.size(); ++i)
          if (items[i].compare(shown, Qt::CaseInsensitive) == 0) {
            items.removeAt(i);
            break;
          }
      }
      items.removeAll(QString());
      FGridData->SetCellValue(row, cell, items.isEmpty() ? QVariant() : QVariant(items.join(QLatin1Char(','))));
    }
    FRidCells.remove(Id);
    FRidOrder.removeOne(Id);
    const QString key = Fold(CellKey(mapping.RowId, mapping.ColumnFieldName));
    // The [] access creates an entry for a missing key; the check below drops it again, so no
    // empty lists remain.
    FCellRids[key].removeOne(Id);
    if (FCellRids[key].isEmpty()) FCellRids.remove(key);
  }
  // Runs for records without a placement as well, for example those no pivot column matched.
  const int inner = InnerRowOf(Id);
  if (inner >= 0) FInnerDataSet->DeleteRows({inner});
  Changed();
  return true;
}

void TVelPivotModel::ClearRepository() {
  // Without FInnerDataSet the next AddToRepository takes its field layout from the new records.
  // The pivot columns remain.
  FInnerDataSet.reset();
  // Rows from LoadGroupByRows go too and must be loaded again. Marks left in FInvalidCells cannot
  // hit new rows, because row ids are not reused.
  if (FGridData) FGridData->EmptyDataSet();
  FRidCells.clear();
  FCellRids.clear();
  FRidOrder.clear();
  Changed();
}

QList<TVelRidMapping> TVelPivotModel::RidMappings() const {
  QList<TVelRidMapping> list;
  // A QHash has no dependable order, so FRidOrder supplies the order of placement.
  for (int rid : FRidOrder) list << FRidCells.value(rid);
  return list;
}

QList<int> TVelPivotModel::CellRids(int RowId, const QString& FieldName) const {
  return FCellRids.value(Fold(CellKey(RowId, FieldName)));
}

bool TVelPivotModel::HasRepositoryItemSelected() {
  const QString field = Grid ? Grid->SelectedField() : QString();
  // Group-by and calc cells hold no records, and cells outside their validity range are not
  // offered either.
  if (field.isEmpty() || !IsPivotColumn(field) || !IsCellEditable(field)) return false;
  return !CellText(CurrentRowId(), field).isEmpty();
}

bool TVelPivotModel::GetSelectedRepositoryIds(QList<int>& Ids) {
  if (!Grid || Grid->SelectedField().isEmpty()) return false;
  QList<int> rows;
  QStringList fields;
  if (!Grid->SelectedCells(rows, fields)) return false;
  for (int rowId : rows)
    for (const QString& f : fields) Ids << CellRids(rowId, f);
  return true;
}

bool TVelPivotModel::GetRepositoryParameters(QVariant& ParamStr) {
  const QString field = Grid ? Grid->SelectedField() : QString();
  if (field.isEmpty()) return false;
  const QList<int> ids = CellRids(CurrentRowId(), field);
  if (ids.isEmpty()) return false;
  // A single record needs no question. When false is returned, ParamStr is left untouched.
  if (ids.size() == 1) {
    ParamStr = GetRecordParamStr(ids.first());
    return true;
  }
  TVelRecordsetPtr choice = FInnerDataSet->CloneStructure();
  for (int id : ids) {
    const int inner = InnerRowOf(id);
    // Ids without a stored record are skipped, so a row in choice need not line up with ids; the
    // chosen id is therefore read back from choice itself.
    if (inner < 0) continue;
    QVariantList values;
    for (int f = 0; f < FInnerDataSet->FieldCount(); ++f) values << FInnerDataSet->ValueAt(inner, f);
    choice->AppendRecord(values);
  }
  int row = -1;
  if (!Grid->ChooseRecord(choice, row) || row < 0 || row >= choice->RecordCount()) return false;
  ParamStr = GetRecordParamStr(int(choice->IntegerAt(row, choice->FieldIndex(TableName + QStringLiteral("_rid")))));
  return true;
}

bool TVelPivotModel::GetRepositoryParametersById(int Id, QVariant& ParamStr) {
  ParamStr = GetRecordParamStr(Id);
  // Answers true even for an unknown id; the caller can tell from the empty ParamStr.
  return true;
}

QVariant TVelPivotModel::GetCellParamStr(const QString& FieldName) const {
  const TVelPivotColumnInfo* column = FindPivotColumn(FieldName);
  if (!column || !FGridData || FGridData->IsEmpty()) return QVariant();
  const int row = FGridData->RecNo() - 1;
  TVelParameters params;
  for (const QStringList* list : {&GroupByFields, &CalcFields})
    for (const QString& f : *list) {
      // These values come from the grid's current row, while the pivot values below come from the
      // column and are therefore available for an empty cell too.
      const int field = FGridData->FieldIndex(f);
      if (field >= 0) params.SetValue(ShortFieldName(f), FGridData->ValueAt(row, field));
    }
  for (const QString& f : PivotFields) params.SetValue(ShortFieldName(f), column->GetValue(f));
  return params.Str();
}

QVariant TVelPivotModel::GetRecordParamStr(int Id) const {
  const int row = InnerRowOf(Id);
  if (row < 0) return QVariant();
  TVelParameters params;
  for (int f = 0; f < FInnerDataSet->FieldCount(); ++f) {
    const QString& name = FInnerDataSet->FieldDefs()[f].Name;
    const QVariant value = FInnerDataSet->ValueAt(row, f);
    params.SetValue(name, value);
    // For the table "t_task", the field "t_task_name" is stored both under that name and as
    // "name". A field without the prefix is simply set twice.
    params.SetValue(ShortFieldName(name), value);
  }
  return params.Str();
}

void TVelPivotModel::AddPivotSessionParameters(TVelParameters& Session) const {
  const QString field = Grid ? Grid->SelectedField() : QString();
  // The cell's values go in first, so the fixed entries set below prevail if a name occurs in
  // both.
  if (!field.isEmpty()) Session.AddParamstr(GetCellParamStr(field));
  const QString crlf = QStringLiteral("\r\n");
  auto lines = [&](const QStringList& list) {
    QString text;
    for (const QString& s : list) text += s + crlf;
    return text;
  };
  Session.SetValue(QStringLiteral("会话信息.操作表名"), TableName);
  Session.SetValue(QStringLiteral("PivotConfig_GroupByColumns"), lines(GroupByFields));
  Session.SetValue(QStringLiteral("PivotConfig_PivotColumns"), lines(PivotFields));
  Session.SetValue(QStringLiteral("PivotConfig_DisplayColumn"), DisplayField);
  QString mappings;
  // One line per pivot column, such as "t_name_2024-05-06=2024-05-06", in column order.
  for (const auto& column : FColumns) mappings += column->ColumnFieldName() + QLatin1Char('=') + column->PivotValue() + crlf;
  Session.SetValue(QStringLiteral("PivotConfig_PivotMappings"), mappings);
}

// ---- days -------------------------------------------------------------------

bool VelIsWeekDay(const QDate& Day) { return Day.dayOfWeek() >= 1 && Day.dayOfWeek() <= 5; }

QStringList VelPivotDays(const QDate& Begin, const QDate& End, bool WorkDaysOnly,
                         const std::function<bool(const QDate&)>& IsWorkDay) {
  QStringList days;
  if (!Begin.isValid() || !End.isValid()) return days;
  // Both ends are included, and a Begin after End gives an empty list.
  for (QDate d = Begin; d <= End; d = d.addDays(1)) {
    // Without an IsWorkDay function, Monday to Friday count: from Friday 2024-05-03 to Monday
    // 2024-05-06 the result is those two days.
    if (WorkDaysOnly && !(IsWorkDay ? IsWorkDay(d) : VelIsWeekDay(d))) continue;
    days << d.toString(QStringLiteral("yyyy-MM-dd"));
  }
  return days;
}

QString VelPivotDayCaption(const QString& PivotValue, bool ShowWeek) {
  QString caption;
  if (ShowWeek) {
    static const char* const names[] = {"一", "二", "三", "四", "五", "六", "日"};
    // Only the first ten characters are read as a date; if they are none, the weekday is left out
    // and the last two characters still form the title.
    const QDate day = QDate::fromString(PivotValue.left(10), QStringLiteral("yyyy-MM-dd"));
    // dayOfWeek starts at 1 and the table at 0: "2024-05-06" is a Monday, so the title is "一", a
    // line break and "06".
    if (day.isValid()) caption = QString::fromUtf8(names[day.dayOfWeek() - 1]) + QStringLiteral("\r\n");
  }
  return caption + PivotValue.right(2);
}
