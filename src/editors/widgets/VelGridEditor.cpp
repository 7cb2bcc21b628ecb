/*
 * Shows the detail lines of a form as an editable grid, with the record set and columns built from
 * the form's edit definitions. Typed text goes from a cell editor through the delegate into the
 * record set, while formulas, lookups and buttons write through SetValue. Both ways mark the row's
 * state field, which decides whether a row is handed out or taken for a spare blank one. Bulk
 * changes run inside ChangeRows, so they do not count as typing. Initialize has to come first,
 * since the other calls need the fields and columns it builds.
 */
#include "editors/widgets/VelGridEditor.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "base/VelRound.h"
#include "controls/VelEdit.h"
#include "controls/VelMemoryEdit.h"
#include "core/VelCollections.h"
#include "core/VelDataTypes.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/VelEditValues.h"
#include "editors/VelFormula.h"
#include "editors/VelLookupProvider.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelThemeManager.h"
#include "platform/dialogs/VelDialogs.h"

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace VelGridEditor_cpp {

// Row states: 0 is a blank row kept for typing, 1 a row loaded by SetRecordset, 2 a blank row that
// was filled, 3 a loaded row that was changed.
const QString kStateField = QStringLiteral("__State__");
// Filled from the source field whose name ends in "_rid"; the grid keeps its column hidden and
// read-only.
const QString kIdField = QStringLiteral("rid");
// Initialize compares the group exactly, so an edit whose group differs by one character gets no
// column.
const QString kDetailGroup = QStringLiteral("明细信息");
// Title colours ($00BBGGRR): required black, may stay empty teal.
constexpr int kRequiredTitle = 0x000000;
constexpr int kOptionalTitle = 0x808000;

void GridInfoBox(const QString& Text) {
  VelDialogs::MessageBox(Text, QStringLiteral("信息"), TVelMsgIcon::Information, mbOK);
}

// Null and Empty both come back as an empty string, so callers need just one isEmpty test.
QString ValueText(const QVariant& V) { return VarIsEmptyOrNull(V) ? QString() : VelValueText(V); }

// A number 0 is not blank: a row that holds nothing but a 0 still counts as filled in RowIsEmpty.
bool IsBlankValue(const QVariant& V) {
  if (VarIsEmptyOrNull(V)) return true;
  return V.metaType().id() == QMetaType::QString && V.toString().trimmed().isEmpty();
}

bool IsIntegerField(TVelFieldType T) {
  return T == TVelFieldType::ftSmallint || T == TVelFieldType::ftInteger || T == TVelFieldType::ftLargeint;
}

// A value as the field takes it: blank texts and Empty become Null, texts
// of numbers and dates are read in the fixed formats.
QVariant FieldValue(const TVelRecordset& DataSet, int Field, const QVariant& Value) {
  const TVelFieldDef& def = DataSet.FieldDef(Field);
  if (VarIsEmptyOrNull(Value)) return VarNull();
  // Text fields leave here with the value unchanged, spaces included. In the other types a text of
  // spaces becomes Null below, so it does not reach the conversion.
  if (VelFieldTypeIsText(def.DataType)) return Value;
  if (IsBlankValue(Value)) return VarNull();
  return TVelRecordset::ConvertForField(def.DataType, Value, def.Name);
}

// The picture of the lookup button: the stored image "数据选择", else the
// search glyph.
QPixmap LookupGlyph() {
  // The list is made on the first call and shared by later ones. A null pixmap tells createEditor
  // to fall back to a built-in glyph.
  static TVelImageList images;
  const QIcon icon = images.IconByName(QStringLiteral("数据选择"));
  return icon.isNull() ? QPixmap() : icon.pixmap(16, 16);
}

}  // namespace VelGridEditor_cpp

using namespace VelGridEditor_cpp;

// ===================================================================
// Cell editors
// ===================================================================

TVelGridEditorDelegate::TVelGridEditorDelegate(TVELDBGrids* grid, TVelGridEditor* editor)
    : TVelGridEditDelegate(grid), FGrid(grid), FEditor(editor) {}

// Picks the editor by the first test that fits: dictionary or drop-down, integer, float, date or
// time, then plain text. An integer edit fed by a dictionary therefore gets the drop-down. The
// edit type and the field type both count, so a plain edit on an ftInteger field still gets the
// integer editor. Returning null leaves the cell without an editor, as in the fixed columns, which
// have no edit definition.
QWidget* TVelGridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int c = index.column();
  TVelEditInfo* info = FEditor->ColumnEditInfo(c);
  if (!info || !FGrid->CanEditCell(index.row(), c)) return nullptr;
  const TVelGridColumn& column = FGrid->Columns()[c];
  const int field = FGrid->ColumnField(c);
  const TVelFieldType type = FGrid->DataSet()->FieldDef(field).DataType;
  QWidget* w = nullptr;
  TVelCustomDBEdit* edit = nullptr;
  if (info->ProviderType() == dptDataDic || info->EditType() == etDropDown) {
    auto* m = new TVelMemoryEdit(parent);
    m->SetAutoComplete(false);
    m->SetDropDownCount(20);
    bool canNew = true;
    // A cached dictionary decides whether new values may be typed; until it is cached they are
    // allowed.
    if (TVelDataDicManager* cache = FEditor->DataDicManager(); cache && cache->IsCached(info->Provider()))
      canNew = cache->GetItem(info->Provider()).CanNew;
    m->Set_CanNew(canNew);
    for (const QString& v : column.PickList) m->Items()->Add(v);
    if (info->MaxLength() > 0) m->SetMaxLength(info->MaxLength());
    // Typing goes to the inner line edit, so the filter has to sit there to see Enter; eventFilter
    // then climbs back to the drop-down.
    if (m->lineEdit()) m->lineEdit()->installEventFilter(const_cast<TVelGridEditorDelegate*>(this));
    w = m;
  } else if (info->EditType() == etInteger || IsIntegerField(type)) {
    edit = new TVelIntegerEdit(parent);
  } else if (info->EditType() == etFloat || info->EditType() == etCurrency || VelFieldTypeIsNumeric(type)) {
    auto* f = new TVelFloatEdit(parent);
    if (info->EditType() == etCurrency) {
      f->Set_Currency(true);
      f->Set_DecimalPlaces(2);
    } else if (info->Precision() > 0) {
      // Capped at nine places; a precision of 0 leaves the edit's own default.
      f->Set_DecimalPlaces(std::min(info->Precision(), 9));
    }
    edit = f;
  } else if (info->EditType() == etDate || info->EditType() == etDateTime || info->EditType() == etTime) {
    auto* d = new TVelDateTimeEdit(parent);
    d->Set_Kind(info->EditType() == etTime ? TDateTimeKind::dtkTime : TDateTimeKind::dtkDate);
    edit = d;
  } else {
    auto* t = new TVelEdit(parent);
    const int size = FGrid->DataSet()->FieldDef(field).Size;
    // The definition's length goes before the field's size: with MaxLength 0 and a field size of
    // 20 the limit is 20, and with both 0 no limit is set.
    if (info->MaxLength() > 0) t->SetMaxLength(info->MaxLength());
    else if (size > 0) t->SetMaxLength(size);
    edit = t;
  }
  if (edit) {
    edit->SetAutoSize(false);
    // The column's buttons sit in the edit: a click posts what was typed,
    // closes the editor and runs the button.
    for (int b = 0; b < column.EditButtons.size(); ++b) {
      const TVelColumnEditButton& button = column.EditButtons[b];
      TEditButton* eb = edit->_EditButtons()->Add();
      switch (button.Style) {
        case cbsPlus: eb->Set_Style(ebsPlus); break;
        case cbsEllipsis:
          eb->Set_Style(ebsEllipsis);
          eb->Set_GlyphKind(gkEllipsis);
          break;
        default: {
          eb->Set_Style(ebsGlyph);
          // The glyph name is tested just for being empty; a column button with a name gets the
          // lookup picture, or gkSearch when that picture is missing.
          const QPixmap glyph = button.Glyph.isEmpty() ? QPixmap() : LookupGlyph();
          if (!glyph.isNull())
            eb->Set_Glyph(glyph);
          else
            eb->Set_GlyphKind(button.Glyph.isEmpty() ? gkGloss : gkSearch);
          break;
        }
      }
      eb->Set_Width(18);
      if (!button.Hint.isEmpty()) eb->Set_Hint(button.Hint);
      eb->Set_Visible(true);
      // By the time of the click rows may have moved and the editor may be gone, so the handler
      // keeps a persistent index and a guarded pointer instead of the plain ones.
      const QPersistentModelIndex at(index);
      QPointer<QWidget> guarded(edit);
      TVELDBGrids* grid = FGrid;
      auto* self = const_cast<TVelGridEditorDelegate*>(this);
      eb->Set_OnClick([self, grid, at, b, guarded](QObject*, bool& handled) {
        handled = true;
        if (QWidget* target = guarded.data()) {
          // Commit has to come before close and before the button runs, so that the button's
          // action reads the row with the text just typed.
          emit self->commitData(target);
          emit self->closeEditor(target, QAbstractItemDelegate::NoHint);
        }
        if (at.isValid()) grid->Guard([&] { grid->EditButtonClick(at.row(), at.column(), b); });
      });
    }
    w = edit;
  }
  w->setObjectName(info->Name());
  // This property marks the widget as the cell's editor; eventFilter takes a widget without it for
  // the line inside a drop-down.
  w->setProperty(TVelGridEditDelegate::KindProperty, 100);
  w->setAutoFillBackground(true);
  return w;
}

// Null and Empty reach the editor as an invalid QVariant, so it opens empty.
void TVelGridEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant value = index.data(Qt::EditRole);
  const bool blank = VarIsEmptyOrNull(value);
  if (auto* m = qobject_cast<TVelMemoryEdit*>(editor)) {
    m->Set_Value(blank ? QVariant() : QVariant(ValueText(value)));
    return;
  }
  auto* edit = qobject_cast<TVelCustomDBEdit*>(editor);
  if (!edit) return;
  try {
    if (blank) {
      edit->_SetQueryValue(QVariant());
    } else if (qobject_cast<TVelCustomDBDateTimeEdit*>(editor) && value.metaType().id() == QMetaType::QString) {
      // Times, and dates stored as text, are read in the fixed format first; a text that cannot be
      // read is passed on as it stands, and the catch below empties the edit if it refuses it.
      const QVariant dt = VelFixedDateTime(value.toString());
      edit->_SetQueryValue(dt.isValid() ? dt : value);
    } else {
      edit->_SetQueryValue(value);
    }
  } catch (const EVelError&) {
    edit->_SetQueryValue(QVariant());  // a stored text the edit cannot show
  }
  edit->selectAll();
}

// Takes the editor's value, converts it to the field's type and writes it to the model. A failure
// in reading or converting comes before setData, so the cell keeps its old value and the user sees
// the message.
void TVelGridEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  const int field = FGrid->ColumnField(index.column());
  if (field < 0) return;
  try {
    QVariant value;
    if (auto* m = qobject_cast<TVelMemoryEdit*>(editor)) {
      value = m->_Value();
    } else if (auto* d = qobject_cast<TVelCustomDBDateTimeEdit*>(editor)) {
      // The date edit checks its text before the value is read; an EVelError raised here ends in
      // the catch below with nothing written.
      d->ValidateEdit();
      value = d->_Value();
    } else if (auto* edit = qobject_cast<TVelCustomDBEdit*>(editor)) {
      value = edit->_Value();
    }
    // Spaces around a number or date are dropped before conversion, so " 12 " is read as "12".
    // Text fields keep their spaces.
    if (!VarIsEmptyOrNull(value) && value.metaType().id() == QMetaType::QString && !VelFieldTypeIsText(FGrid->DataSet()->FieldDef(field).DataType))
      value = value.toString().trimmed();
    model->setData(index, FieldValue(*FGrid->DataSet(), field, value), Qt::EditRole);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
  }
}

void TVelGridEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QRect r = option.rect;
  if (auto* c = qobject_cast<TVelCustomControl*>(editor))
    c->SetBounds(r.left(), r.top(), r.width(), r.height());
  else if (auto* cb = qobject_cast<TVelCustomEComboBox*>(editor))
    cb->SetBounds(r.left(), r.top(), r.width(), r.height());
  else
    editor->setGeometry(r);
}

// Enter commits and closes the cell editor, and returning true stops the key from being handled a
// second time. Other keys go to the base class.
bool TVelGridEditorDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      QWidget* editor = qobject_cast<QWidget*>(object);
      // The line inside a drop-down edit stands for the drop-down.
      if (editor && !editor->property(TVelGridEditDelegate::KindProperty).isValid() && editor->parentWidget())
        editor = editor->parentWidget();
      if (!editor) return false;
      // While the drop-down list is open, Enter belongs to the list and picks the item, so the key
      // is let through.
      if (auto* m = qobject_cast<TVelMemoryEdit*>(editor); m && m->view() && m->view()->isVisible()) return false;
      TVelEditInfo* info = FEditor->EditingInfo();
      const bool lookup = info && info->ProviderType() == dptLookup;
      emit commitData(editor);
      // A lookup stays in its cell: moving on would make EnterCell replace FEditingInfo, which
      // LookupTypedValue reads right after.
      emit closeEditor(editor, lookup ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::EditNextItem);
      if (lookup) FGrid->Guard([&] { FEditor->LookupTypedValue(); });
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ===================================================================
// Editor
// ===================================================================

TVelGridEditor::TVelGridEditor(QWidget* AOwner, TVelFormInfo* FormInfo) : TVelBaseEditor(AOwner, FormInfo) {
  FChanged = false;
  // An empty record set stands in until BuildDataSet puts the real one here, so FDataSet is not
  // null in between.
  FDataSet = TVelRecordset::Create();
  FGrid = new TVELDBGrids(AOwner);
  if (AOwner) {
    // A layout is made just for an owner without one; an existing layout gets the grid added to
    // it.
    if (!AOwner->layout()) {
      auto* layout = new QVBoxLayout(AOwner);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    AOwner->layout()->addWidget(FGrid);
  }
  // The row menu.
  FPopupMenu = new QMenu(FGrid);
  FInsertAction = FPopupMenu->addAction(QStringLiteral("插入行"));
  FDeleteAction = FPopupMenu->addAction(QStringLiteral("删除行"));
  // The grid is the context object of both connections, so they end together with it.
  QObject::connect(FInsertAction, &QAction::triggered, FGrid, [this] { FGrid->Guard([&] { InsertRow(); }); });
  QObject::connect(FDeleteAction, &QAction::triggered, FGrid, [this] { FGrid->Guard([&] { DeleteRow(); }); });

  FGrid->SetEditing(true);
  FGrid->SetAlwaysShowEditor(true);
  FGrid->SetEnterAsTab(true);
  FGrid->SetFooterVisible(true);
  FDelegate = new TVelGridEditorDelegate(FGrid, this);
  FGrid->View()->setItemDelegate(FDelegate);
  FGrid->View()->setSelectionBehavior(QAbstractItemView::SelectItems);
  FGrid->View()->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->View()->verticalHeader()->hide();  // the row-number column numbers the rows
  // The callbacks up to the row menu hook capture this, which is why the destructor clears them
  // before it deletes the grid.
  FGrid->SetOnBeforePost([this](TVelRecordset& DataSet) { BeforeUserPost(DataSet); });
  FGrid->SetOnCellEnter([this](int Row, int Column) { EnterCell(Row, Column); });
  FGrid->SetOnCellChanged([this](int, const QString& Field) { FieldChanged(Field); });
  FGrid->SetOnCellClick([this](int Row, int Column) {
    // A click in the formula column already entered is left alone, because EnterCell would apply
    // the formula again over a value typed there.
    if (Column != FEditingCol || !FEditingInfo || FEditingInfo->Formula().isEmpty()) EnterCell(Row, Column);
  });
  FGrid->SetOnEditButtonClick([this](int Row, int Column, int Button) { ButtonClick(Row, Column, Button); });
  FGrid->SetRowMenuHook([this](int Row, int Column) { return RowMenuFor(Row, Column); });
  FGrid->SetCellStyleHook([](int Row, int Column, TVelCellStyle& Style) {
    if (Column != SequenceColumn) return;
    Style.HasText = true;
    // The number comes from the row's position and is not stored, so it stays right after rows are
    // inserted or deleted.
    Style.Text = QString::number(Row + 1);
    Style.Alignment = Qt::AlignHCenter;
  });
  TVelThemeManager::Instance().SetGridTheme(FGrid);
}

TVELDBGrids* TVelGridEditor::Grid() const { return FGrid; }

TVelGridEditor::~TVelGridEditor() {
  // The owner widget may have deleted the grid already; the guarded pointer is then null and
  // nothing is left to do. Otherwise the callbacks go first, so that the dying grid cannot call
  // into a half-destroyed editor.
  if (FGrid) {
    FGrid->SetOnBeforePost({});
    FGrid->SetOnCellEnter({});
    FGrid->SetOnCellChanged({});
    FGrid->SetOnCellClick({});
    FGrid->SetOnEditButtonClick({});
    FGrid->SetRowMenuHook({});
    delete FGrid.data();
  }
}

// The order matters. BuildDataSet and BuildColumns read the edits collected in the loop,
// BuildColumns names the dictionaries and creates the columns whose pick lists DataDicLoaded
// fills, and Reset needs the state field to add blank rows.
void TVelGridEditor::Initialize() {
  if (!FormInfo()) throw EVelError(QStringLiteral("程序错误，未传递窗体的定义信息。"));
  for (int i = 0; i < FormInfo()->EditCount(); ++i) {
    TVelEditInfo* e = FormInfo()->Edit(i);
    if (e->Group() == kDetailGroup) AddEditInfo(*e);
  }
  BuildDataSet();
  BuildColumns();
  LoadDataDics();
  Reset();
}

void TVelGridEditor::BuildDataSet() {
  auto rs = TVelRecordset::Create();
  rs->AddField(kStateField, TVelFieldType::ftInteger);
  rs->AddField(kIdField, TVelFieldType::ftInteger);
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo& e = *GetEditInfo(i);
    // Two edits with the same field name share one field, typed by the first of them; an edit
    // without a field name gets none.
    if (e.FieldName().isEmpty() || rs->HasField(e.FieldName())) continue;
    if (e.EditType() == etDate) {
      rs->AddField(e.FieldName(), TVelFieldType::ftDate);
    } else if (e.EditType() == etTime) {
      // Times are held as text, with room for eight characters such as 12:30:00.
      rs->AddField(e.FieldName(), TVelFieldType::ftString, 8);
    } else {
      const TVelFieldType type = DataTypeToFieldType(e.DataType());
      const TVelDataTypeKind kind = DataTypeToKind(e.DataType());
      // A length is passed just for fields stored as text, which can include dates and times; a
      // negative MaxLength becomes 0.
      const bool sized = (kind == dtkString || kind == dtkDate || kind == dtkTime) && VelFieldTypeIsText(type);
      rs->AddField(e.FieldName(), type, sized ? std::max(0, e.MaxLength()) : 0);
    }
  }
  // The grid goes on showing the former record set until BuildColumns hands it this one.
  FDataSet = rs;
}

// Three fixed columns come first: row number, rid and state. After them comes one column per edit,
// with FEditNames growing in step. FirstEditColumn must equal the number of fixed columns, or
// ColumnEditInfo would pair columns with the wrong edits.
void TVelGridEditor::BuildColumns() {
  QVector<TVelGridColumn> columns;
  TVelGridColumn sequence;
  sequence.Title = QStringLiteral("序号");
  sequence.Width = 30;
  sequence.Alignment = Qt::AlignHCenter;
  sequence.TitleButton = false;
  sequence.ReadOnly = true;
  columns << sequence;
  TVelGridColumn id;
  id.FieldName = kIdField;
  id.Title = QStringLiteral("rid");
  id.Width = 30;
  id.ReadOnly = true;
  id.Visible = false;
  id.TitleButton = false;
  columns << id;
  // Copied from the rid column to be hidden and read-only as well.
  TVelGridColumn state = id;
  state.FieldName = kStateField;
  state.Title = QStringLiteral("状态");
  columns << state;
  FAKColumns.clear();
  FEditNames.clear();
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo& e = *GetEditInfo(i);
    TVelGridColumn c;
    c.FieldName = e.Name();
    c.Title = e.Caption();
    c.TitleAlignment = Qt::AlignLeft;
    c.TitleColor = e.AllowEmpty() ? kOptionalTitle : kRequiredTitle;
    c.TitleButton = false;
    // A span of 2 gives a width of 160; a span of 0 or less still gives 80.
    c.Width = std::max(1, e.ColSpan()) * 80;
    c.Visible = e.Visible();
    c.Footer.ValueType = e.SumType();
    c.DataType = DataTypeToFieldType(e.DataType());
    // Currency shows two decimals whatever the definition's precision says.
    if (e.EditType() == etCurrency) c.DispPrecision = 2;
    else if ((e.EditType() == etFloat || IsNumericDataType(e.DataType())) && e.Precision() > 0) c.DispPrecision = e.Precision();
    switch (e.ProviderType()) {
      case dptDataDic: AddDataDicName(e.Provider()); break;
      // The provider's button must be added before the edit's own buttons, since ButtonClick takes
      // index 0 for it and shifts the rest by one.
      case dptLookup: c.EditButtons << TVelColumnEditButton{cbsGlyph, QStringLiteral("数据选择"), QStringLiteral("数据选择"), true}; break;
      case dptSequenceNo: c.EditButtons << TVelColumnEditButton{cbsEllipsis, QString(), QString(), true}; break;
      default: break;
    }
    for (int b = 0; b < e.Buttons().Count(); ++b) {
      // The limit counts the edit's own buttons; a lookup or numbering button comes on top of the
      // six.
      if (b >= 6) throw EVelError(QStringLiteral("编辑框最多只支持6个干涉按钮。"));
      const TVelEditButtonInfo* info = e.Buttons().GetItem(b);
      const bool trace = info->ButtonClassName().compare(QStringLiteral("TVelEditTrace"), Qt::CaseInsensitive) == 0;
      c.EditButtons << TVelColumnEditButton{trace ? cbsPlus : cbsGlyph, info->Hint().isEmpty() ? info->Caption() : info->Hint(),
                                            QString(), true};
    }
    if (e.IsAK()) FAKColumns << c.FieldName;
    columns << c;
    FEditNames << e.Name();
  }
  FGrid->SetColumns(columns);
  FGrid->Set_RecordSet(VarFromRecordset(FDataSet));
  // Keeps the row-number column in view while the grid is scrolled sideways.
  FGrid->SetFrozenCols(1);
  UpdateColumnAccess();
}

// Cells are editable only in the columns of enabled edits. (Number columns
// need no drop-down button here: the number edits carry their calculator.)
void TVelGridEditor::UpdateColumnAccess() {
  auto& columns = FGrid->Columns();
  for (int c = 0; c < columns.size(); ++c) {
    const TVelEditInfo* info = ColumnEditInfo(c);
    // The fixed columns have no edit definition, so they come out read-only here too.
    columns[c].ReadOnly = !info || !info->Enabled();
  }
  FGrid->ColumnsChanged();
}

// Goes from column to edit by name through FEditNames; fixed columns and columns out of range give
// null, which callers must check.
TVelEditInfo* TVelGridEditor::ColumnEditInfo(int Column) const {
  const int k = Column - FirstEditColumn;
  if (k < 0 || k >= FEditNames.size()) return nullptr;
  return FindEditInfo(FEditNames[k]);
}

// The reverse of ColumnEditInfo, ignoring case; -1 means that no column belongs to the name.
int TVelGridEditor::ColumnOfEdit(const QString& Name) const {
  for (int k = 0; k < FEditNames.size(); ++k)
    if (FEditNames[k].compare(Name, Qt::CaseInsensitive) == 0) return k + FirstEditColumn;
  return -1;
}

bool TVelGridEditor::CanEditColumn(int Column) const {
  const TVelEditInfo* info = ColumnEditInfo(Column);
  return info && info->Enabled() && !FReadOnly && FGrid->ColumnField(Column) >= 0;
}

// Keeps new and loaded rows apart however often they change: 0 becomes 2 and stays 2, 1 becomes 3
// and stays 3. An unknown state falls back to 0.
int TVelGridEditor::NextState(int State) {
  switch (State) {
    case 0:
    case 2: return 2;
    case 1:
    case 3: return 3;
    default: return 0;
  }
}

int TVelGridEditor::RowState(int Row) const {
  const int f = FDataSet->FieldIndex(kStateField);
  // Row counts from 0. A row out of range, a missing state field and a Null state all read as 0,
  // the state of a blank row.
  if (f < 0 || Row < 0 || Row >= FDataSet->RecordCount() || FDataSet->IsNullAt(Row, f)) return 0;
  return int(FDataSet->IntegerAt(Row, f));
}

// Looks at the edits' fields and not at the state, so a loaded row whose cells were all cleared
// counts as empty although its state is 3.
bool TVelGridEditor::RowIsEmpty(int Row) const {
  for (int i = 0; i < EditInfoCount(); ++i) {
    const int f = FDataSet->FieldIndex(GetEditInfo(i)->FieldName());
    if (f >= 0 && !IsBlankValue(FDataSet->ValueAt(Row, f))) return false;
  }
  return true;
}

// Marks the row as part of the same post that stores the typing. With FHooks off, as inside
// ChangeRows, it does nothing, which keeps loaded rows at 1 and blank ones at 0.
void TVelGridEditor::BeforeUserPost(TVelRecordset& DataSet) {
  if (!FHooks) return;
  FChanged = true;
  const int f = DataSet.FieldIndex(kStateField);
  const QVariant state = DataSet.Value(f);
  DataSet.SetValue(f, NextState(VarIsEmptyOrNull(state) ? 0 : state.toInt()));
}

// Runs a bulk change with the user hooks off and the grid's updates held back. The open editor is
// closed first, while the hooks still work, so typing in progress counts as the user's.
void TVelGridEditor::ChangeRows(const std::function<void()>& Change) {
  FGrid->CloseEditor(true);
  // The old value is kept instead of assuming true, so a nested call does not switch the hooks on
  // again for the outer one.
  const bool hooks = FHooks;
  FHooks = false;
  FGrid->BeginUpdate();
  try {
    Change();
  } catch (...) {
    // Without this the hooks would stay off and the grid would be left inside BeginUpdate after an
    // error.
    FHooks = hooks;
    FGrid->EndUpdate();
    throw;
  }
  FHooks = hooks;
  FGrid->EndUpdate();
}

void TVelGridEditor::AppendBlankRows(int Count) {
  // A read-only grid gets no blank rows, so callers cannot count on the rows being there
  // afterwards.
  if (FReadOnly || Count <= 0) return;
  const int state = FDataSet->FieldIndex(kStateField);
  ChangeRows([&] {
    for (int i = 0; i < Count; ++i) {
      FDataSet->Append();
      FDataSet->SetValue(state, 0);
      FDataSet->Post();
    }
  });
}

// Row counts from 0 while RecNo and Set_Row count from 1. A row out of range is ignored, which
// Delete relies on when no row is left.
void TVelGridEditor::MoveTo(int Row) {
  if (Row < 0 || Row >= FDataSet->RecordCount()) return;
  if (FDataSet->RecNo() != Row + 1) FGrid->Set_Row(Row + 1);
}

void TVelGridEditor::PostPending() {
  // Closing the editor can write its text into the record, so the check for an unposted record has
  // to follow it.
  FGrid->CloseEditor(true);
  if (FDataSet->State() != TVelDataSetState::dsBrowse) FDataSet->Post();
}

void TVelGridEditor::Reset() {
  TVelBaseEditor::Reset();
  ChangeRows([&] { FDataSet->EmptyDataSet(); });
  AppendBlankRows(BlankRowCount);
  FGrid->_FirstRecord();
  // Cleared last, because closing an open editor inside ChangeRows can still set it.
  FChanged = false;
}

void TVelGridEditor::SetReadOnly(bool Value) {
  const bool was = FReadOnly;
  // Set before the rows are touched: AppendBlankRows tests it and would add nothing if it were
  // still true when typing is allowed again.
  FReadOnly = Value;
  // Read-only shows the lines only: the blank rows kept for typing go, and
  // come back when typing is allowed again.
  if (Value && !was) {
    const int state = FDataSet->FieldIndex(kStateField);
    // The row numbers are collected first and deleted in one call, as deleting inside the loop
    // would shift the rows still to be checked.
    std::vector<int> blanks;
    for (int r = 0; r < FDataSet->RecordCount(); ++r)
      if (FDataSet->ValueAt(r, state).toInt() == 0) blanks.push_back(r);
    if (!blanks.empty()) ChangeRows([&] { FDataSet->DeleteRows(blanks); });
    FGrid->_FirstRecord();
  } else if (!Value && was) {
    AppendBlankRows(BlankRowCount);
    FGrid->_FirstRecord();
  }
  FGrid->SetReadOnly(Value);
  FGrid->View()->setSelectionBehavior(Value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  FGrid->View()->viewport()->update();
}

// ---- rows in and out ----------------------------------------------------

void TVelGridEditor::SetRecordset(const QVariant& Value) {
  FChanged = false;
  const TVelRecordsetPtr source = VarToRecordset(Value);
  // A value that is no record set is treated like an empty one: the grid goes back to blank rows.
  if (!source || source->RecordCount() == 0) {
    Reset();
    return;
  }
  // Which field of the lines goes where.
  QVector<int> targets;
  for (int f = 0; f < source->FieldCount(); ++f) {
    const QString name = source->FieldDef(f).Name;
    int target = -1;
    // Source fields are matched as table name, underscore, field name: a table "order" with a
    // field "qty" takes "order_qty". The "_rid" ending is tested first, and a field without a
    // match keeps -1 and is skipped.
    if (name.endsWith(QLatin1String("_rid"), Qt::CaseInsensitive)) {
      target = FDataSet->FieldIndex(kIdField);
    } else {
      for (int i = 0; i < EditInfoCount(); ++i) {
        const TVelEditInfo& e = *GetEditInfo(i);
        if ((e.TableName() + u'_' + e.FieldName()).compare(name, Qt::CaseInsensitive) == 0) {
          target = FDataSet->FieldIndex(e.FieldName());
          break;
        }
      }
    }
    targets << target;
  }
  const int state = FDataSet->FieldIndex(kStateField);
  ChangeRows([&] {
    FDataSet->EmptyDataSet();
    for (int r = 0; r < source->RecordCount(); ++r) {
      FDataSet->Append();
      try {
        for (int f = 0; f < targets.size(); ++f) {
          if (targets[f] < 0) continue;
          const QVariant v = source->ValueAt(r, f);
          // A date field keeps an empty text empty.
          if (FDataSet->FieldDef(targets[f]).DataType == TVelFieldType::ftDate && IsBlankValue(v)) continue;
          FDataSet->SetValue(targets[f], FieldValue(*FDataSet, targets[f], v));
        }
        // The hooks are off here, so the post leaves the state at 1 instead of raising it to 3.
        FDataSet->SetValue(state, 1);
        FDataSet->Post();
      } catch (...) {
        // Drops the half-filled row; rows posted before it stay, and ChangeRows passes the error
        // on.
        FDataSet->Cancel();
        throw;
      }
    }
  });
  AppendBlankRows(BlankRowCount);
  FGrid->_FirstRecord();
  FGrid->RecalcFooters();
  FChanged = false;
}

// Returns a copy with the filled rows alone: state not 0 and at least one value. State and rid are
// copied along, so the receiver can tell new rows from changed ones. Row numbers in the copy can
// differ from those in the grid, because blank rows in between are left out.
TVelRecordsetPtr TVelGridEditor::DataRows() {
  PostPending();
  TVelRecordsetPtr rows = FDataSet->CloneStructure();
  // The filler row below holds Null in every field, so no field of the copy may be required.
  for (int f = 0; f < rows->FieldCount(); ++f) rows->SetFieldRequired(f, false);
  for (int r = 0; r < FDataSet->RecordCount(); ++r) {
    if (RowState(r) == 0 || RowIsEmpty(r)) continue;
    QVariantList values;
    for (int f = 0; f < FDataSet->FieldCount(); ++f) values << FDataSet->ValueAt(r, f);
    rows->AppendRecord(values);
  }
  if (rows->IsEmpty()) {
    // The host always gets one row back, even without lines.
    QVariantList values;
    for (int f = 0; f < rows->FieldCount(); ++f) values << VarNull();
    rows->AppendRecord(values);
  }
  rows->First();
  return rows;
}

QVariant TVelGridEditor::Recordset() { return VarFromRecordset(DataRows()); }

QVariant TVelGridEditor::RowParamStr() const {
  TVelParameters row;
  // An empty record set, or one standing past its end, gives a parameter string without row
  // values.
  if (!FDataSet->IsEmpty() && !FDataSet->Eof())
    for (int f = 0; f < FDataSet->FieldCount(); ++f) row.SetValue(FDataSet->FieldDef(f).Name, FDataSet->Value(f));
  return row.Str();
}

// ---- values ---------------------------------------------------------------

QVariant TVelGridEditor::GetValue(const QString& Name) const {
  const int f = FDataSet->FieldIndex(Name);
  // A name that is no field of the lines is looked up in the host's parameters, so formulas can
  // use values from outside the grid.
  if (f < 0) {
    if (!OnQueryParameter()) return QVariant();
    TVelParameters extra(OnQueryParameter()());
    return extra.Exists(Name) ? extra.GetValue(Name) : QVariant();
  }
  if (FDataSet->IsEmpty() || FDataSet->Eof() || FDataSet->Bof()) return QVariant();
  QVariant v = FDataSet->Value(f);
  if (VarIsNull(v)) return QVariant();
  // Numbers leave the editor rounded by their edit's kind.
  if (const TVelEditInfo* info = FindEditInfo(Name); info && v.canConvert<double>() &&
                                                     VelFieldTypeIsNumeric(FDataSet->FieldDef(f).DataType)) {
    // The rounding affects just the returned value; the record set keeps the number as stored.
    // Currency gets 2 places, integers none, and floats their precision if it lies between 1 and
    // 20.
    switch (info->EditType()) {
      case etCurrency: return VelRoundHalfEven(v.toDouble(), 2);
      case etInteger: return qlonglong(VelRoundHalfEven(v.toDouble(), 0));
      case etFloat:
        if (info->Precision() > 0 && info->Precision() <= 20) return VelRoundHalfEven(v.toDouble(), info->Precision());
        break;
      default: break;
    }
  }
  return v;
}

// Writes to the current row, so callers move there first. The conversion comes before the first
// write, so a value the field cannot take raises its error with the row untouched. FieldChanged
// comes last, when dependent formulas can read the new value.
void TVelGridEditor::SetValue(const QString& Name, const QVariant& Value) {
  const int f = FDataSet->FieldIndex(Name);
  if (f < 0 || FDataSet->IsEmpty() || FDataSet->Eof()) return;
  const int state = FDataSet->FieldIndex(kStateField);
  const QVariant converted = FieldValue(*FDataSet, f, Value);
  const QVariant old = FDataSet->Value(state);
  FGrid->SetFieldValue(Name, converted);
  if (FHooks) FChanged = true;
  FGrid->SetFieldValue(kStateField, NextState(VarIsEmptyOrNull(old) ? 0 : old.toInt()));
  FieldChanged(Name);
}

QVariant TVelGridEditor::GetSessionParamstr() const {
  // Posting the pending row and filling the session buffer both change the object, hence the cast.
  auto* self = const_cast<TVelGridEditor*>(this);
  TVelParameters& session = self->FSessionParam;
  session.Clear();
  // The current row's values go in first; the column totals further down then take over the same
  // names.
  for (int i = 0; i < EditInfoCount(); ++i) session.SetValue(GetEditInfo(i)->Name(), GetValue(GetEditInfo(i)->Name()));
  // Each row's values of dictionaries the cache does not hold yet.
  const TVelRecordsetPtr rows = self->DataRows();
  TVelDataDicManager* cache = DataDicManager();
  for (int r = 0; r < rows->RecordCount(); ++r) {
    TVelKeyValues added;
    for (int i = 0; i < EditInfoCount(); ++i) {
      const TVelEditInfo& e = *GetEditInfo(i);
      if (e.ProviderType() != dptDataDic || e.Provider().isEmpty()) continue;
      const int f = rows->FieldIndex(e.FieldName());
      if (f < 0) continue;
      const QString text = ValueText(rows->ValueAt(r, f)).trimmed();
      if (text.isEmpty()) continue;
      // A value is left out just when its dictionary is cached and holds it; with an uncached
      // dictionary every filled value is listed.
      if (cache && cache->IsCached(e.Provider()) && cache->GetItem(e.Provider()).IndexOf(text) >= 0) continue;
      added.Add(e.Provider(), text);
    }
    // Keys are numbered from 1 along the rows of DataRows, so blank grid rows do not count. A row
    // without new values still gets its key.
    session.SetValue(QStringLiteral("会话信息.数据字典字符串") + QString::number(r + 1), added.Text());
  }
  // The column sums in place of the row's values.
  for (int c = FirstEditColumn; c < FGrid->Columns().size(); ++c) {
    const TVelGridColumn& column = FGrid->Columns()[c];
    const int f = FGrid->ColumnField(c);
    if (f < 0) continue;
    int count = 0;
    switch (column.Footer.ValueType) {
      case fvtSum: {
        const double sum = FDataSet->ViewSum(f, &count);
        const TVelEditInfo* info = ColumnEditInfo(c);
        // Totals of integer fields are sent as whole numbers, currency with two places and the
        // rest as summed.
        if (IsIntegerField(FDataSet->FieldDef(f).DataType)) session.SetValue(column.FieldName, qlonglong(std::llround(sum)));
        else if (info && info->EditType() == etCurrency) session.SetValue(column.FieldName, VelRoundHalfEven(sum, 2));
        else session.SetValue(column.FieldName, sum);
        break;
      }
      case fvtAvg: {
        const double sum = FDataSet->ViewSum(f, &count);
        // With no value counted the average is 0.0, which avoids a division by zero.
        session.SetValue(column.FieldName, count ? sum / count : 0.0);
        break;
      }
      case fvtCount: session.SetValue(column.FieldName, FDataSet->RecordCount()); break;
      default: break;
    }
  }
  return session.Str();
}

// ---- dictionaries -----------------------------------------------------------

void TVelGridEditor::DataDicValueAdded(TVelDataDicManager* Sender, const QString& DicName, const QString& Value) {
  TVelBaseEditor::DataDicValueAdded(Sender, DicName, Value);
  if (Value.isEmpty()) return;
  for (int c = FirstEditColumn; c < FGrid->Columns().size(); ++c) {
    const TVelEditInfo* info = ColumnEditInfo(c);
    if (!info || info->ProviderType() != dptDataDic || info->Provider().compare(DicName, Qt::CaseInsensitive) != 0) continue;
    QStringList& picks = FGrid->Columns()[c].PickList;
    if (!picks.contains(Value)) picks << Value;
  }
}

void TVelGridEditor::DataDicLoaded(TVelDataDicItem& Item) {
  for (int c = FirstEditColumn; c < FGrid->Columns().size(); ++c) {
    const TVelEditInfo* info = ColumnEditInfo(c);
    if (!info || info->ProviderType() != dptDataDic || info->Provider().compare(Item.Name(), Qt::CaseInsensitive) != 0) continue;
    QStringList& picks = FGrid->Columns()[c].PickList;
    // Appends instead of replacing, so values added before the dictionary arrived stay in the
    // list.
    for (const QString& v : Item.Values())
      if (!picks.contains(v)) picks << v;
  }
}

void TVelGridEditor::RefreshDataDics() {
  // Every line's new values, not only the first line's: a value typed on a
  // later line belongs in the lists as much.
  const TVelRecordsetPtr rows = DataRows();
  for (int i = 0; i < EditInfoCount(); ++i) {
    const TVelEditInfo& e = *GetEditInfo(i);
    if (e.ProviderType() != dptDataDic || e.Provider().isEmpty()) continue;
    const int f = rows->FieldIndex(e.Name());
    if (f < 0) continue;
    for (int r = 0; r < rows->RecordCount(); ++r) {
      const QString text = ValueText(rows->ValueAt(r, f)).trimmed();
      // When there are no lines, DataRows returns one row of Nulls; its empty texts are skipped
      // here.
      if (!text.isEmpty()) AddDataDicValue(e.Provider(), text);
    }
  }
}

// ---- the protocol's remaining parts -------------------------------------------

bool TVelGridEditor::Validate() {
  if (!TVelBaseEditor::Validate()) return false;
  PostPending();
  for (int r = 0; r < FDataSet->RecordCount(); ++r) {
    if (RowState(r) == 0 || RowIsEmpty(r)) continue;
    for (int c = FirstEditColumn; c < FGrid->Columns().size(); ++c) {
      const TVelEditInfo* info = ColumnEditInfo(c);
      const int f = FGrid->ColumnField(c);
      if (!info || f < 0 || !FGrid->Columns()[c].Visible || info->AllowEmpty()) continue;
      if (ValueText(FDataSet->ValueAt(r, f)).trimmed().isEmpty()) {
        GridInfoBox(info->Caption() + QStringLiteral("不允许为空。"));
        return false;
      }
    }
  }
  return true;
}

void TVelGridEditor::SetEnabled(const QString& Name, bool Enabled) {
  TVelBaseEditor::SetEnabled(Name, Enabled);
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* e = GetEditInfo(i);
    const QString full = e->FullName().isEmpty() ? e->Name() : e->FullName();
    if (full.compare(Name, Qt::CaseInsensitive) != 0) continue;
    e->SetEnabled(Enabled);
    // The text being typed is committed while the column still accepts it.
    if (!Enabled) FGrid->CloseEditor(true);
    UpdateColumnAccess();
    return;
  }
}

void TVelGridEditor::SetVisible(const QString& Name, bool Visible) {
  TVelBaseEditor::SetVisible(Name, Visible);
  for (int i = 0; i < EditInfoCount(); ++i) {
    TVelEditInfo* e = GetEditInfo(i);
    const QString full = e->FullName().isEmpty() ? e->Name() : e->FullName();
    if (full.compare(Name, Qt::CaseInsensitive) != 0) continue;
    const int c = ColumnOfEdit(e->Name());
    if (c < 0) return;
    // Hiding a column also takes it out of the required-field check in Validate.
    FGrid->Columns()[c].Visible = Visible;
    FGrid->ColumnsChanged();
    return;
  }
}

void TVelGridEditor::SetFocus() {
  TVelBaseEditor::SetFocus();
  if (FGrid && FGrid->isVisible() && FGrid->isEnabled()) FGrid->View()->setFocus(Qt::OtherFocusReason);
}

// ---- rows ----------------------------------------------------------------

void TVelGridEditor::Delete() {
  if (FDataSet->IsEmpty() || FDataSet->Eof() || FDataSet->Bof()) return;
  const int row = FDataSet->RecNo();
  ChangeRows([&] { FDataSet->Delete(); });
  // The row after the deleted one takes over its number. With 5 rows, deleting the 2nd goes to
  // index min(2,4)-1 = 1, and deleting the 5th to min(5,4)-1 = 3, the new last row. Deleting the
  // only row gives -1, which MoveTo ignores.
  MoveTo(std::min(row, FDataSet->RecordCount()) - 1);
}

QAction* TVelGridEditor::AddActionMenuItem(const QString& Caption, std::function<void()> OnClick) {
  QAction* item = FPopupMenu->addAction(Caption);
  QObject::connect(item, &QAction::triggered, FGrid, [this, OnClick = std::move(OnClick)] {
    if (OnClick) FGrid->Guard(OnClick);
  });
  // Remembered so that RowMenuFor can disable these items on an empty row; the insert and delete
  // items are not in the list and stay enabled.
  FActionMenuItems << item;
  return item;
}

QMenu* TVelGridEditor::RowMenuFor(int Row, int Column) {
  if (Column != SequenceColumn || Row < 0 || Row >= FDataSet->RecordCount()) return nullptr;
  // The menu's actions work on the current record, so the clicked row has to become current before
  // the menu opens.
  MoveTo(Row);
  const bool empty = RowIsEmpty(Row);
  for (const QPointer<QAction>& item : std::as_const(FActionMenuItems))
    if (item) item->setEnabled(!empty);
  return FPopupMenu;
}

// Makes room by appending a blank row and shifting the contents down, with state and rid moving
// along with their row. With rows A, B, C and the cursor on B, the append gives A, B, C, blank;
// the shift and the final write turn that into A, blank, B, C.
void TVelGridEditor::InsertRow() {
  // Read-only: no blank row can come, and shifting the rows would copy
  // the last row over itself.
  if (FReadOnly || FDataSet->IsEmpty()) return;
  PostPending();
  // Taken before the append, which moves the current record to the new row.
  const int at = FDataSet->RecNo() - 1;
  AppendBlankRows(1);
  ChangeRows([&] {
    const int last = FDataSet->RecordCount() - 1;
    // The blank row's values are saved here because the first step of the shift overwrites that
    // row.
    QVariantList blank;
    for (int f = 0; f < FDataSet->FieldCount(); ++f) blank << FDataSet->ValueAt(last, f);
    // Runs from the bottom up, so each row is copied on before it is overwritten.
    for (int r = last; r > at; --r)
      for (int f = 0; f < FDataSet->FieldCount(); ++f) FDataSet->SetCellValue(r, f, FDataSet->ValueAt(r - 1, f));
    for (int f = 0; f < FDataSet->FieldCount(); ++f) FDataSet->SetCellValue(at, f, blank[f]);
    FDataSet->SetRecNo(at + 1);
  });
}

void TVelGridEditor::DeleteRow() {
  if (FDataSet->IsEmpty() || FDataSet->Eof() || FDataSet->Bof()) return;
  PostPending();
  // A blank row goes without a question and does not count as a change. For a filled row FChanged
  // has to be set here, since Delete works with the hooks off.
  if (!RowIsEmpty(FDataSet->RecNo() - 1)) {
    const int answer = VelDialogs::MessageBox(QStringLiteral("是否确定需要删除当前行？"), QStringLiteral("警告"),
                                              TVelMsgIcon::Warning, mbYes | mbNo);
    if (answer != mrYes) return;
    FChanged = true;
  }
  Delete();
}

// ---- cells and buttons ---------------------------------------------------------

void TVelGridEditor::EnterCell(int Row, int Column) {
  FEditingCol = -1;
  FEditingInfo = nullptr;
  if (Column < 0 || Column >= FGrid->Columns().size()) return;
  FEditingCol = Column;
  FEditingInfo = ColumnEditInfo(Column);
  if (FEditingInfo && !FEditingInfo->Formula().isEmpty() && !FReadOnly && Row >= 0 && Row < FDataSet->RecordCount()) {
    // A pending record is posted before the move to another row.
    if (FDataSet->State() != TVelDataSetState::dsBrowse) FDataSet->Post();
    if (FDataSet->RecNo() != Row + 1) FDataSet->SetRecNo(Row + 1);
    ApplyFormula(*FEditingInfo);
  }
}

void TVelGridEditor::ApplyFormula(const TVelEditInfo& EditInfo) {
  QVariant v = EvaluateFormula(EditInfo.Formula());
  if (EditInfo.EditType() == etCurrency && !VarIsEmptyOrNull(v)) {
    bool ok = false;
    const double d = v.metaType().id() == QMetaType::QString ? VelFixedNumber(v.toString(), &ok) : v.toDouble(&ok);
    // A result that is a text of a number is rounded as well; a text that is no number goes to
    // SetValue as it is.
    if (ok) v = VelRoundHalfEven(d, 2);
  }
  SetValue(EditInfo.Name(), v);
}

void TVelGridEditor::FieldChanged(const QString& Name) {
  if (FCalculating || FReadOnly || FDataSet->IsEmpty() || FDataSet->Eof()) return;
  // SetValue calls FieldChanged again, and two formulas that read each other would never end. The
  // flag stops that, so one change recalculates the formulas that name the changed field itself.
  FCalculating = true;
  try {
    for (int i = 0; i < EditInfoCount(); ++i) {
      const TVelEditInfo& e = *GetEditInfo(i);
      // The changed field's own formula is skipped, or it would overwrite the value just typed.
      if (e.Formula().isEmpty() || e.Name().compare(Name, Qt::CaseInsensitive) == 0) continue;
      // A formula the runtime cannot read says so when its cell is entered.
      TVelFormula formula;
      try {
        formula.SetFormula(e.Formula());
      } catch (const EVelError&) {
        continue;
      }
      if (!formula.Params().contains(Name, Qt::CaseInsensitive)) continue;
      // Every field it reads cleared: the row is on its way to empty.
      bool blank = true;
      // Parameters that are not fields of the lines do not count here, so a value supplied by the
      // host cannot keep a cleared row filled.
      for (const QString& p : formula.Params())
        if (FDataSet->FieldIndex(p) >= 0 && !IsBlankValue(GetValue(p))) blank = false;
      // For an amount of quantity times price, clearing both empties the amount instead of leaving
      // a 0; with one of them still filled the formula runs.
      if (blank)
        SetValue(e.Name(), QVariant());
      else
        ApplyFormula(e);
    }
  } catch (...) {
    // Left set, the flag would stop all later recalculation.
    FCalculating = false;
    throw;
  }
  FCalculating = false;
}

void TVelGridEditor::ButtonClick(int Row, int Column, int Button) {
  MoveTo(Row);
  // Sets FEditingInfo, which the button methods below work on.
  EnterCell(Row, Column);
  TVelEditInfo* info = ColumnEditInfo(Column);
  if (!info) return;
  // A lookup or numbering button comes before the edit's own buttons.
  const bool provided = info->ProviderType() == dptLookup || info->ProviderType() == dptSequenceNo;
  if (provided && Button == 0) {
    if (info->ProviderType() == dptLookup) LookupButtonClick();
    else SequenceButtonClick();
    return;
  }
  // With a lookup in the column, button 1 is the edit's own button 0 and button 2 its button 1;
  // without a provider button the index is used as it is.
  EditButtonClick(provided ? Button - 1 : Button);
}

void TVelGridEditor::SequenceButtonClick() {
  if (!FEditingInfo || FEditingInfo->ProviderType() != dptSequenceNo) return;
  // Storing through SetValue also marks the row and recalculates dependent formulas.
  SetValue(FEditingInfo->Name(), GetSequenceNo(*FEditingInfo));
}

void TVelGridEditor::EditButtonClick(int Index) {
  if (!FEditingInfo || Index < 0 || Index >= FEditingInfo->Buttons().Count()) return;
  TVelParameters values;
  if (OnQueryParameter()) values.AddParamstr(OnQueryParameter()());
  // The row's values are set after the host's parameters, so for a name found in both the row's
  // value wins.
  for (int i = 0; i < EditInfoCount(); ++i) values.SetValue(GetEditInfo(i)->Name(), GetValue(GetEditInfo(i)->Name()));
  ExecuteEditAction(*FEditingInfo, *FEditingInfo->Buttons().GetItem(Index), values.Str(), QRect());
}

void TVelGridEditor::LookupTypedValue() {
  if (!FEditingInfo || FEditingInfo->ProviderType() != dptLookup) return;
  // The typed text has to be in the record before the lookup reads it.
  PostPending();
  LookupEdit(*FEditingInfo, true);
}

void TVelGridEditor::LookupButtonClick() {
  if (!FEditingInfo || FEditingInfo->ProviderType() != dptLookup) return;
  const TVelEditInfo& info = *FEditingInfo;
  // Posts what was typed before the condition is built. When the condition fails, or the user
  // cancels or picks nothing, the row's other values stay as they are.
  PostPending();
  QString where;
  if (!LookupWhereText(info, false, where) || !PrepareLookupProvider()) return;
  TVelRecordsetPtr chosen;
  if (!LookupProvider()->LookupRows(QStringLiteral("数据选择"), info.Provider(), where, chosen) || !chosen || chosen->IsEmpty())
    return;
  FillFromLookup(info, chosen);
}

// The first chosen record goes into the current row even if that is filled; the others go into the
// blank rows below it, stepping over filled ones.
void TVelGridEditor::FillFromLookup(const TVelEditInfo& EditInfo, const TVelRecordsetPtr& Chosen) {
  const int current = FDataSet->RecNo() - 1;
  const int count = Chosen->RecordCount();
  int blanks = 0;
  for (int r = current + 1; r < FDataSet->RecordCount(); ++r)
    if (RowState(r) == 0) ++blanks;
  // The current row takes one record. With 5 chosen and 2 blank rows below, 5-2-1 = 2 rows are
  // added.
  if (count > blanks + 1) AppendBlankRows(count - blanks - 1);
  // Appending moved the current record, and SetValue writes to the current row.
  MoveTo(current);
  const TVelKeyValues& mappings = EditInfo.Mappings();
  int row = current;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      ++row;
      while (row < FDataSet->RecordCount() && RowState(row) != 0) ++row;
      // Reached when no rows could be added, as in a read-only grid; the remaining records are
      // then left out.
      if (row >= FDataSet->RecordCount()) break;
      MoveTo(row);
    }
    for (int m = 0; m < mappings.Count(); ++m) {
      // In each mapping the key is the edit to fill and the value is the field of the chosen
      // record.
      const QString target = mappings.GetKey(m), field = mappings.GetValueAt(m);
      const int f = Chosen->FieldIndex(field);
      const QVariant value = f >= 0 ? Chosen->ValueAt(i, f) : QVariant();
      // A field missing from the chosen record clears its target. SetValue also turns state 0 into
      // 2, so the search above does not take this row for a blank one.
      if (HasEdit(target)) SetValue(target, value);
    }
  }
}
