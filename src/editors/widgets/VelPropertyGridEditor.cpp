/*
 * Edits the properties of a characteristic in a grid with one row per property definition.
 * Initialize picks the edits of the detail group, BuildColumns turns them into columns, and
 * LoadProperties queries the definitions and puts a property edit into the value cell of each row.
 * Grid rows, FPropertyEdits and FDefinitions share one index after a load. Properties writes the
 * filled rows to a recordset and SetProperties reads them back by property name, while GetValue,
 * SetValue and the session parameters work on the selected row. FUpdating is set while code writes
 * cells, so that the change signals this raises are ignored.
 */
#include "editors/widgets/VelPropertyGridEditor.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelCollections.h"
#include "core/cio_sys_query.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelEditValues.h"
#include "editors/widgets/VelPropertyEdits.h"
#include "platform/ado/VelRecordset.h"

#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VelPropertyGridEditor_cpp {

// Grid columns before the further ones.
enum : int { kNoCol = 0, kNameCol = 1, kDescrCol = 2, kValueCol = 3, kFirstOtherCol = 4 };

const char* const kDetailGroup = "明细信息";

// A span of 3 gives 300 pixels; 0 or less counts as 1 and gives 100.
int SpanWidth(const TVelEditInfo& Info) { return qMax(1, Info.ColSpan()) * 100; }

}  // namespace VelPropertyGridEditor_cpp

using namespace VelPropertyGridEditor_cpp;

// Connects the grid's signals to its editor (the editor is no QObject).
class TVelPropertyGridEvents : public QObject {
public:
  explicit TVelPropertyGridEvents(TVelPropertyGridEditor* Editor) : FEditor(Editor) {}

  void Watch(QTableWidget* Grid) {
    // This object is the context of the connections, so destroying it cuts them together; the
    // editor's destructor relies on that.
    connect(Grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { FEditor->CellSelected(row, column); });
    connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) { FEditor->CellEdited(row, column); });
    connect(Grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { FEditor->ArrangeEdits(); });
    connect(Grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FEditor->ArrangeEdits(); });
  }

private:
  TVelPropertyGridEditor* FEditor;
};

TVelPropertyGridEditor::TVelPropertyGridEditor(QWidget* AOwner, TVelFormInfo* FormInfo)
    : TVelBaseEditor(AOwner, FormInfo), FEvents(std::make_unique<TVelPropertyGridEvents>(this)) {
  FGrid = new QTableWidget(AOwner);
  if (AOwner) {
    if (!AOwner->layout()) {
      auto* layout = new QVBoxLayout(AOwner);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    AOwner->layout()->addWidget(FGrid);
  }
  FGrid->verticalHeader()->hide();
  FGrid->verticalHeader()->setMinimumSectionSize(18);
  FGrid->verticalHeader()->setDefaultSectionSize(18);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FGrid->horizontalHeader()->setHighlightSections(false);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  FGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  // Only the further columns' items are editable; those open at once.
  FGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                         QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed |
                         QAbstractItemView::EditKeyPressed);
  FEvents->Watch(FGrid);
}

TVelPropertyGridEditor::~TVelPropertyGridEditor() {
  FEvents.reset();  // the grid's signals stop reaching the editor
  ReleaseEdits();
}

void TVelPropertyGridEditor::ReleaseEdits() {
  // The grid lets go of the panels before their edits free them (it keeps
  // no watch on a cell widget freed behind its back).
  if (FGrid)
    for (int r = 0; r < FGrid->rowCount(); ++r) FGrid->removeCellWidget(r, kValueCol);
  // removeCellWidget leaves the panels to a deferred deletion; the edits delete them right here,
  // so no edit is left with a panel that vanishes later.
  FPropertyEdits.clear();
}

// ---- building --------------------------------------------------------------------------------

void TVelPropertyGridEditor::Initialize() {
  TVelBaseEditor::Initialize();
  if (!FormInfo()) throw EVelError(QStringLiteral("程序错误，未传递窗体的定义信息。"));
  for (int i = 0; i < FormInfo()->EditCount(); ++i) {
    TVelEditInfo* info = FormInfo()->Edit(i);
    if (info->Group() == QString::fromUtf8(kDetailGroup)) AddEditInfo(*info);
  }
  BuildColumns();
  LoadProperties();
  ArrangeEdits();
}

// Sorts the visible edits by field name, ignoring case, into the name edit, the value edit and the
// further ones. The first two must exist, or an exception is raised before the grid's columns are
// touched. If the name or value field occurs twice, the later edit wins.
void TVelPropertyGridEditor::BuildColumns() {
  FPropertyNameEditInfo = nullptr;
  FPropertyValueEditInfo = nullptr;
  FOtherColumns.clear();
  FColMappings.clear();
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* info = GetEditInfo(i);
    // An invisible edit gets no column, yet it stays in the edit list, so Properties still makes a
    // field for it.
    if (!info->Visible()) continue;
    if (info->FieldName().compare(QLatin1String("sPropertyName"), Qt::CaseInsensitive) == 0)
      FPropertyNameEditInfo = info;
    else if (info->FieldName().compare(QLatin1String("sPropertyValue"), Qt::CaseInsensitive) == 0)
      FPropertyValueEditInfo = info;
    else
      FOtherColumns.push_back(info);
  }
  if (!FPropertyNameEditInfo) throw EVelError(QStringLiteral("未发现属性名称列所对应的字段定义。"));
  if (!FPropertyValueEditInfo) throw EVelError(QStringLiteral("未发现属性值列对应的字段定义。"));
  QStringList titles{QStringLiteral("序号"), QStringLiteral("属性名称"), QStringLiteral("属性说明"),
                     QStringLiteral("属性值")};
  for (TVelEditInfo* info : FOtherColumns) titles << info->Caption();
  FGrid->setColumnCount(int(titles.size()));
  FGrid->setHorizontalHeaderLabels(titles);
  FGrid->setColumnWidth(kNoCol, 30);
  FGrid->setColumnWidth(kNameCol, SpanWidth(*FPropertyNameEditInfo));
  FGrid->setColumnWidth(kDescrCol, 150);
  FGrid->setColumnWidth(kValueCol, SpanWidth(*FPropertyValueEditInfo));
  // The number and description columns stay out of the map, so a lookup by name doesn't reach them
  // and Properties takes the texts of unmapped definition fields from FDefinitions.
  FColMappings.insert(kNameCol, FPropertyNameEditInfo);
  FColMappings.insert(kValueCol, FPropertyValueEditInfo);
  for (int i = 0; i < int(FOtherColumns.size()); ++i) {
    FGrid->setColumnWidth(kFirstOtherCol + i, SpanWidth(*FOtherColumns[size_t(i)]));
    FColMappings.insert(kFirstOtherCol + i, FOtherColumns[size_t(i)]);
  }
}

void TVelPropertyGridEditor::LoadProperties() {
  const QString system = VelValueText(FGlobalParam.GetValue(QStringLiteral("功能信息.所属系统")));
  const QString name = VelValueText(FGlobalParam.GetValue(system + QStringLiteral(".特征名称")));
  TVelParameters session;
  // The name goes in as a literal; the rows come in their stored order.
  session.SetValue(QStringLiteral("sqlstr"), QStringLiteral("SELECT * FROM sys_characteristic WHERE sName = ") +
                                                 VelSqlQuoted(name) + QStringLiteral(" ORDER BY orderno, rid"));
  Tcio_sys_query proxy(VelValueText(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置"))));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  const int ok = proxy.QueryBySQL(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs);
  // A call that returns 0 leaves rs null, and the grid then ends up with no rows, as for an empty
  // result.
  const TVelRecordsetPtr rs = ok ? VarToRecordset(rstrs) : nullptr;

  const QBrush fixed = FGrid->palette().brush(QPalette::Button);
  const QBrush window = FGrid->palette().brush(QPalette::Base);
  const QBrush black(Qt::black);
  const auto makeItem = [&](const QString& text, bool editable, bool centred, const QBrush& back) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
    item->setTextAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    item->setBackground(back);
    item->setForeground(black);
    return item;
  };

  // Filling cells and initialising edits can raise change signals; the flag keeps them from
  // marking the editor as changed.
  FUpdating = true;
  // The old edits go before the rows, so that shrinking the grid can't free panels the edits still
  // hold.
  ReleaseEdits();
  FGrid->clearContents();
  const int count = rs ? rs->RecordCount() : 0;
  FGrid->setRowCount(count);
  std::vector<std::unique_ptr<TVelPropertyEdit>> edits;
  // With the space reserved, push_back below needs no new memory and can't fail after a panel has
  // entered the grid; a failure there would free the edit while the grid still holds its panel.
  edits.reserve(size_t(count));
  FDefinitions.clear();
  try {
    if (rs && count > 0) {
      // A field the result lacks has a negative index, and its text is then taken as empty. An
      // empty type makes CreatePropertyEdit raise unless a kind is registered under the empty
      // name.
      const int fName = rs->FieldIndex(QStringLiteral("sPropertyName"));
      const int fDescr = rs->FieldIndex(QStringLiteral("sPropertyDescr"));
      const int fType = rs->FieldIndex(QStringLiteral("sPropertyType"));
      const int fRule = rs->FieldIndex(QStringLiteral("sPropertyRule"));
      for (int r = 0; r < count; ++r) {
        FDefinitions.push_back({fDescr >= 0 ? rs->TextAt(r, fDescr) : QString(), fType >= 0 ? rs->TextAt(r, fType) : QString(),
                                fRule >= 0 ? rs->TextAt(r, fRule) : QString()});
        FGrid->setItem(r, kNoCol, makeItem(QString::number(r + 1), false, true, fixed));
        FGrid->setItem(r, kNameCol, makeItem(fName >= 0 ? rs->TextAt(r, fName) : QString(), false, false, fixed));
        FGrid->setItem(r, kDescrCol, makeItem(fDescr >= 0 ? rs->TextAt(r, fDescr) : QString(), false, false, fixed));
        // The item under the panel starts with an empty text; the value itself lives in the edit.
        FGrid->setItem(r, kValueCol, makeItem(QString(), false, false, window));
        for (int c = kFirstOtherCol; c < FGrid->columnCount(); ++c)
          FGrid->setItem(r, c, makeItem(QString(), !FReadOnly, false, window));
        // The edit's panel is the value cell's widget: the grid places it,
        // moves it with scrolling and hides it with its column.
        std::unique_ptr<TVelPropertyEdit> edit =
            CreatePropertyEdit(fType >= 0 ? rs->TextAt(r, fType) : QString(), FGrid->viewport());
        edit->SetPropertyRule(fRule >= 0 ? rs->TextAt(r, fRule) : QString());
        edit->SetOnChanged([this](TVelPropertyEdit*) {
          if (!FUpdating) FChanged = true;
        });
        edit->Initialize();
        edit->EditHost()->setEnabled(!FReadOnly);
        FGrid->setCellWidget(r, kValueCol, edit->EditHost());
        edits.push_back(std::move(edit));
      }
    }
  } catch (...) {
    // One row that fails, for example by an unknown type, empties the whole grid. The panels leave
    // the grid before their edits are freed, and FPropertyEdits stays empty because the new list
    // was not yet moved into it.
    FUpdating = false;
    for (int r = 0; r < FGrid->rowCount(); ++r) FGrid->removeCellWidget(r, kValueCol);
    edits.clear();
    FGrid->setRowCount(0);
    throw;
  }
  FPropertyEdits = std::move(edits);
  FUpdating = false;
}

// ---- grid events ---------------------------------------------------------------------------

void TVelPropertyGridEditor::ArrangeEdits() {
  // These are the column and row at the top left corner of the viewport, -1 when there is none.
  // With column 4 or higher there, the value column has scrolled out and the panels are hidden;
  // with row 5 there, the panels of rows 0 to 4 are hidden and the later ones shown.
  const int firstColumn = FGrid->columnAt(0);
  const int firstRow = FGrid->rowAt(0);
  const bool valueOut = firstColumn >= kFirstOtherCol;
  for (int r = 0; r < int(FPropertyEdits.size()); ++r)
    FPropertyEdits[size_t(r)]->SetVisible(!valueOut && (firstRow < 0 || r >= firstRow));
}

void TVelPropertyGridEditor::CellSelected(int Row, int Column) {
  // Cells left of the further columns don't move the selection, so going to a name cell keeps the
  // row that GetValue and SetValue use.
  if (Row < 0 || Row >= PropertyCount() || Column < kFirstOtherCol) return;
  FSelectedRowIndex = Row;
}

void TVelPropertyGridEditor::CellEdited(int Row, int Column) {
  if (FUpdating || Row < 0 || Column < kFirstOtherCol) return;
  FChanged = true;
}

void TVelPropertyGridEditor::SetReadOnly(bool Value) {
  FReadOnly = Value;
  // setFlags raises cellChanged, which CellEdited would otherwise take for a change of the
  // contents.
  FUpdating = true;
  for (int r = 0; r < FGrid->rowCount(); ++r)
    for (int c = kFirstOtherCol; c < FGrid->columnCount(); ++c)
      if (QTableWidgetItem* item = FGrid->item(r, c))
        item->setFlags(Value ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  FUpdating = false;
  // The value panels don't follow the item flags, so they are switched by enabling them; a panel
  // may already be gone with its parent.
  for (auto& edit : FPropertyEdits)
    if (edit->EditHost()) edit->EditHost()->setEnabled(!Value);
}

// ---- cells ---------------------------------------------------------------------------------

QString TVelPropertyGridEditor::CellText(int Row, int Column) const {
  const QTableWidgetItem* item = FGrid->item(Row, Column);
  return item ? item->text() : QString();
}

void TVelPropertyGridEditor::SetCellText(int Row, int Column, const QString& Text) {
  if (QTableWidgetItem* item = FGrid->item(Row, Column))
    item->setText(Text);
  else
    FGrid->setItem(Row, Column, new QTableWidgetItem(Text));
}

int TVelPropertyGridEditor::MappedColumn(const QString& Name) const {
  for (auto it = FColMappings.constBegin(); it != FColMappings.constEnd(); ++it)
    if (it.value()->Name().compare(Name, Qt::CaseInsensitive) == 0) return it.key();
  return -1;
}

// The value is asked from the edit, not from the cell under it. The property name doesn't count,
// so a row with nothing but its name is empty, and so is one whose box is unticked.
bool TVelPropertyGridEditor::RowIsEmpty(int Row) const {
  if (!VelValueText(FPropertyEdits[size_t(Row)]->PropertyValue()).isEmpty()) return false;
  for (int c = kFirstOtherCol; c < FGrid->columnCount(); ++c)
    if (!CellText(Row, c).isEmpty()) return false;
  return true;
}

// ---- values --------------------------------------------------------------------------------

void TVelPropertyGridEditor::Reset() {
  // Rows, names and definitions stay; the values and further cells are emptied. Emptying the edits
  // can fire OnChanged, which this flag silences.
  FUpdating = true;
  for (int r = 0; r < PropertyCount(); ++r) {
    SetCellText(r, kValueCol, QString());
    for (int c = kFirstOtherCol; c < FGrid->columnCount(); ++c) SetCellText(r, c, QString());
    FPropertyEdits[size_t(r)]->SetPropertyValue(QVariant());
  }
  FUpdating = false;
  FChanged = false;
}

QVariant TVelPropertyGridEditor::GetValue(const QString& Name) const {
  const int column = MappedColumn(Name);
  if (column < 1 || FSelectedRowIndex < 0 || FSelectedRowIndex >= PropertyCount()) return QVariant();
  return CellText(FSelectedRowIndex, column);
}

void TVelPropertyGridEditor::SetValue(const QString& Name, const QVariant& Value) {
  const int column = MappedColumn(Name);
  if (column < 1 || FSelectedRowIndex < 0 || FSelectedRowIndex >= PropertyCount()) return;
  FUpdating = true;
  SetCellText(FSelectedRowIndex, column, VarIsEmptyOrNull(Value) ? QString() : VelValueText(Value));
  FUpdating = false;
  // Set after the guard ends: a value set by the program counts as a change here, even if the text
  // is the same.
  FChanged = true;
}

QVariant TVelPropertyGridEditor::GetSessionParamstr() const {
  // The session is rebuilt from scratch although the method is const, so FSessionParam holds the
  // selected row's values afterwards and RefreshDataDics can read them there.
  auto& session = const_cast<TVelParameters&>(FSessionParam);
  session.Clear();
  TVelKeyValues newValues;
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    const QVariant v = GetValue(info->Name());
    session.SetValue(info->Name(), v);
    if (!info->FieldName().isEmpty()) session.SetValue(info->FieldName(), v);
    if (!info->FullName().isEmpty()) session.SetValue(info->FullName(), v);
    if (info->ProviderType() != dptDataDic || !DataDicManager()) continue;
    const QString t = VarIsEmptyOrNull(v) ? QString() : VelValueText(v).trimmed();
    TVelDataDicManager* cache = DataDicManager();
    // Text the dictionary doesn't hold is collected under its provider after trimming, so " abc "
    // is looked up and passed on as "abc".
    if (!t.isEmpty() && cache->GetItem(info->Provider()).IndexOf(t) < 0) newValues.Add(info->Provider(), t);
  }
  if (newValues.Count() > 0) session.SetValue(QStringLiteral("会话信息.数据字典字符串"), newValues.Text());
  return session.Str();
}

void TVelPropertyGridEditor::SetSessionParamstr(const QVariant& Value) {
  FSessionParam.SetStr(Value);
  for (int i = 0; i < EditInfoCount(); ++i) {
    const QString name = GetEditInfo(i)->Name();
    // SetValue marks the editor as changed, hence the flag is cleared after the loop. With no row
    // selected the cells stay as they are and just FSessionParam takes the values.
    SetValue(name, FSessionParam.GetValue(name));
  }
  FChanged = false;
}

void TVelPropertyGridEditor::RefreshDataDics() {
  TVelBaseEditor::RefreshDataDics();
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (info->ProviderType() != dptDataDic || info->EditType() != etDropDown) continue;
    // The base refresh has run by now; the session's drop-down values are added on top of its
    // result.
    const QString value = VelValueText(FSessionParam.GetValue(info->Name())).trimmed();
    if (!value.isEmpty()) AddDataDicValue(info->Provider(), value);
  }
}

QVariant TVelPropertyGridEditor::Properties() const {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    if (rs->HasField(info->Name())) continue;
    if (info->DataType() == dtText)
      rs->AddField(info->Name(), TVelFieldType::ftMemo);
    else
      rs->AddField(info->Name(), TVelFieldType::ftString, 255);
  }
  const int valueField = rs->FieldIndex(QStringLiteral("sPropertyValue"));
  // The definition's texts for the edits that are no grid column.
  std::vector<std::pair<int, QString TDefinition::*>> defined;
  // Pairs the field of an unmapped description, type or rule edit with the member of TDefinition
  // that supplies its text; other unmapped edits get no pair.
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo* info = GetEditInfo(i);
    bool column = false;
    for (const TVelEditInfo* mapped : FColMappings) column = column || mapped == info;
    if (column) continue;
    const QString field = info->FieldName();
    QString TDefinition::*text = field.compare(QLatin1String("sPropertyDescr"), Qt::CaseInsensitive) == 0  ? &TDefinition::Descr
                                 : field.compare(QLatin1String("sPropertyType"), Qt::CaseInsensitive) == 0 ? &TDefinition::Type
                                 : field.compare(QLatin1String("sPropertyRule"), Qt::CaseInsensitive) == 0 ? &TDefinition::Rule
                                                                                                             : nullptr;
    if (text) defined.emplace_back(rs->FieldIndex(info->Name()), text);
  }
  for (int r = 0; r < PropertyCount(); ++r) {
    // Rows without content make no record, so record and row numbers can differ: with rows 0 and 2
    // filled, the recordset has two records.
    if (RowIsEmpty(r)) continue;
    rs->Append();
    for (const auto& [field, text] : defined)
      if (field >= 0 && size_t(r) < FDefinitions.size()) rs->SetValue(field, FDefinitions[size_t(r)].*text);
    for (auto it = FColMappings.constBegin(); it != FColMappings.constEnd(); ++it) {
      const int field = rs->FieldIndex(it.value()->Name());
      if (field >= 0) rs->SetValue(field, CellText(r, it.key()));
    }
    // Has to follow the loop above, which writes the value cell's own text when that column's edit
    // is named sPropertyValue; the value held by the edit then replaces it.
    if (valueField >= 0) rs->SetValue(valueField, FPropertyEdits[size_t(r)]->PropertyValue());
    rs->Post();
  }
  rs->First();
  return VarFromRecordset(rs);
}

void TVelPropertyGridEditor::SetProperties(const QVariant& Value) {
  // Runs before the checks, so a null value or one that gives no recordset leaves a cleared grid.
  Reset();
  if (VarIsEmptyOrNull(Value)) return;
  const TVelRecordsetPtr rs = VarToRecordset(Value);
  if (!rs) return;
  // The rows of a stored voucher carry full names: <table>_<field>.
  QString table = FunctionSchema() ? FunctionSchema()->TableName() : QString();
  // With a table named T, the fields looked up are T_sPropertyName and T_sPropertyValue.
  if (table.isEmpty() && FPropertyNameEditInfo) table = FPropertyNameEditInfo->TableName();
  const int nameField = rs->FieldIndex(table + QStringLiteral("_sPropertyName"));
  const int valueField = rs->FieldIndex(table + QStringLiteral("_sPropertyValue"));
  // The first record of each name (names compared exactly).
  QHash<QString, int> rowOfName;
  // Walking backwards lets the lowest index overwrite later ones: the names X, Y, X end with X at
  // 0 and Y at 1.
  if (nameField >= 0)
    for (int i = rs->RecordCount() - 1; i >= 0; --i) rowOfName.insert(rs->TextAt(i, nameField), i);
  FUpdating = true;
  for (int r = 0; r < PropertyCount(); ++r) {
    // The name cell is read before the loop below overwrites it. A row without a stored record
    // keeps the empty state from Reset, and a record whose name has no row is ignored.
    const int row = rowOfName.value(CellText(r, kNameCol), -1);
    if (row >= 0) {
      for (auto it = FColMappings.constBegin(); it != FColMappings.constEnd(); ++it) {
        const int field = rs->FieldIndex(it.value()->FullName());
        SetCellText(r, it.key(), field >= 0 ? rs->TextAt(row, field) : QString());
      }
      FPropertyEdits[size_t(r)]->SetPropertyValue(valueField >= 0 ? rs->ValueAt(row, valueField) : QVariant());
    }
    // The loop above also filled the value cell; its text is cleared so that the value stays in
    // the panel's edit alone.
    SetCellText(r, kValueCol, QString());
  }
  FUpdating = false;
  FChanged = false;
}
