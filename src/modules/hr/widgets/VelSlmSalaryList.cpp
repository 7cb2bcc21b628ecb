/*
 * Changes stored salaries in four ways: typing into an item column of the list, editing one
 * employee's manual items in a dialog, recomputing the selected rows, and running the calculation
 * over all rows. Each way packs the current row into record and session parameters, adds the table
 * and operation names last, calls the server and writes the answered row back to the grid. The
 * first three go through UpdateSalary, the last through the general update call. A refusal has a
 * different effect in each: the typed cell is rejected, the dialog stays open, the recomputation
 * stops, and the full run carries on.
 */
#include "modules/hr/widgets/VelSlmSalaryList.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/cio_slm_special.h"
#include "core/cio_sys_data.h"
#include "platform/dialogs/VelDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDBGridColumns.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VelSlmSalaryListImpl {

QString SalaryText(const char* utf8) { return QString::fromUtf8(utf8); }

// Every field of a row by its name and, for names beginning with the
// table's prefix, also without it.
void PutRow(const TVelRecordset& Row, const QString& Table, TVelParameters& Record, TVelParameters& Session) {
  // With table "slm_salary" the field "slm_salary_sItem" reaches the record under that name, and
  // the session both under that name and as "sItem".
  const QString prefix = Table + QLatin1Char('_');
  for (int f = 0; f < Row.FieldCount(); ++f) {
    const QString name = Row.FieldDef(f).Name;
    Record.SetValue(name, Row.Value(f));
    Session.SetValue(name, Row.Value(f));
    // The short name goes into the session alone; the record keeps the names of the row.
    if (name.startsWith(prefix, Qt::CaseInsensitive)) Session.SetValue(name.mid(prefix.size()), Row.Value(f));
  }
}

// Applies the prefix rule of PutRow to a single name, so that values set later hit the same short
// keys. A name without the prefix comes back unchanged.
QString WithoutPrefix(const QString& Name, const QString& Table) {
  const QString prefix = Table + QLatin1Char('_');
  return Name.startsWith(prefix, Qt::CaseInsensitive) ? Name.mid(prefix.size()) : Name;
}

// The amount cell of a 手工调整 row takes digits, one "." and a leading "-".
class TSalaryAmountDelegate : public QStyledItemDelegate {
public:
  // Filter is the dialog that judges the keys. It is not owned here, and it must outlive the
  // editors this delegate creates.
  TSalaryAmountDelegate(QObject* Filter, QObject* parent) : QStyledItemDelegate(parent), FFilter(Filter) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A new editor is made for each edit, so the filter has to be installed on every one of them.
    if (editor) editor->installEventFilter(FFilter);
    return editor;
  }

private:
  QObject* FFilter;
};

}  // namespace VelSlmSalaryListImpl

using namespace VelSlmSalaryListImpl;

// ---- Tfrm_slm_salary_mtn ----------------------------------------------------------

Tfrm_slm_salary_mtn::Tfrm_slm_salary_mtn(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_maintain(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_slm_salary_mtn"));
}

bool Tfrm_slm_salary_mtn::FormInit() {
  // The base call comes first; the handlers are attached to the grid afterwards.
  const bool result = Tfrm_sys_maintain::FormInit();
  TVELDBGrids* grid = Grid();
  grid->SetOnCellEnter([this](int, int column) { EnterCell(column); });
  // StoreItemCell sends the change before the row is posted, and refuses the post by throwing.
  grid->SetOnBeforePost([this](TVelRecordset& row) { StoreItemCell(row); });
  return result;
}

QString Tfrm_slm_salary_mtn::ItemOfColumn(int Column) const {
  // Answers the salary item a grid column stands for, or an empty text for an ordinary column, an
  // index out of range or a grid without column information. EnterCell and StoreItemCell both rely
  // on that empty text.
  const TVELDBGrids* grid = Grid();
  if (!DBGrid() || !DBGrid()->GridInfo() || Column < 0 || Column >= grid->Columns().size()) return QString();
  const TVelGridColumn& column = grid->Columns()[Column];
  for (const TVelGridColumnInfo* info : VelGridOrderedColumns(*DBGrid()->GridInfo())) {
    if (!info->MultiColumn() || info->FullName().isEmpty()) continue;
    // An item column's field name is the multi-column field's name plus something more. For
    // "mAmt", the column "mAmt_3" matches, while "mAmt" itself does not.
    if (!column.FieldName.startsWith(info->FullName(), Qt::CaseInsensitive) || column.FieldName.size() == info->FullName().size()) continue;
    // The item is the last part of a layered title: "工资|奖金" gives "奖金".
    return column.Title.split(QLatin1Char('|')).last();
  }
  return QString();
}

void Tfrm_slm_salary_mtn::EnterCell(int Column) {
  // Remembered because the post handler is given the row but not the column that was edited.
  FEditingCol = Column;
  // Typing only in the item columns.
  Grid()->SetEditing(!ItemOfColumn(Column).isEmpty());
}

void Tfrm_slm_salary_mtn::StoreItemCell(TVelRecordset& Row) {
  const QString item = ItemOfColumn(FEditingCol);
  // A post from a column that is no item goes on without a server call.
  if (item.isEmpty()) return;
  const QString field = Grid()->Columns()[FEditingCol].FieldName;
  const QString table = TableName();
  TVelParameters record, session;
  // The row's values go in first, since the item and the amount set below must replace what the
  // row holds under the same names.
  PutRow(Row, table, record, session);
  const QVariant typed = Row.Value(Row.FieldIndex(field));
  for (const TVelGridColumnInfo* info : VelGridOrderedColumns(*DBGrid()->GridInfo())) {
    if (!info->MultiColumn()) continue;
    // The server is told which item was edited under the field that the columns are spread by,
    // with and without the table prefix.
    for (const QString& name : {info->MultiColumnBy(), WithoutPrefix(info->MultiColumnBy(), table)})
      if (!name.isEmpty()) session.SetValue(name, item);
    // The amount is sent under the base field name instead of the column's: 500 typed in "mAmt_3"
    // goes out as "mAmt" = "500".
    for (const QString& name : {info->FullName(), WithoutPrefix(info->FullName(), table)}) session.SetValue(name, VarToStr(typed));
  }
  session.SetValue(SalaryText("会话信息.操作表名"), table);
  session.SetValue(SalaryText("会话信息.操作名称"), SalaryText("修改"));
  Tcio_slm_special slm(VelSuiteLocation(*GlobalParam));
  // The refusal is shown once, by the grid, which then puts the old value back.
  slm.SetSilenceMode(true);
  if (slm.UpdateSalary(GlobalParamstr(), record.Str(), session.Str(), rstno, rststr, rstrs) != 1) throw EVelError(rststr);
  const TVelRecordsetPtr answer = VarToRecordset(rstrs);
  if (!answer || answer->IsEmpty()) return;
  answer->First();
  for (int f = 0; f < answer->FieldCount(); ++f) {
    // Matched by name, because the answer may hold other fields in another order. Fields the row
    // lacks are skipped, and the grid shows the values the server answered in place of the typed
    // ones.
    const int to = Row.FieldIndex(answer->FieldDef(f).Name);
    if (to >= 0) Row.SetValue(to, answer->Value(f));
  }
}

// ---- TfrmSlmSalaryUpdate ----------------------------------------------------------

TfrmSlmSalaryUpdate::TfrmSlmSalaryUpdate(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frmSlmSalaryUpdate"));
  setWindowTitle(SalaryText("工资修改"));
  auto* outer = new QVBoxLayout(this);
  auto* head = new QGridLayout();
  // The four head fields are read-only: they show whose salary is edited and are never read back.
  const auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
  };
  edt_sEmpCode = edit("edt_sEmpCode");
  edt_sEmpName = edit("edt_sEmpName");
  edt_sPeriodYear = edit("edt_sPeriodYear");
  edt_sPeriodNo = edit("edt_sPeriodNo");
  const QList<QPair<const char*, QLineEdit*>> fields = {
      {"员工编号", edt_sEmpCode}, {"员工姓名", edt_sEmpName}, {"期间年度", edt_sPeriodYear}, {"期间编号", edt_sPeriodNo}};
  for (int i = 0; i < fields.size(); ++i) {
    head->addWidget(new QLabel(SalaryText(fields[i].first), this), i / 2, (i % 2) * 2);
    head->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
  }
  outer->addLayout(head);
  outer->addWidget(new QLabel(SalaryText("工资项目:"), this));
  sgItem = new QTableWidget(0, 4, this);
  sgItem->setObjectName(QStringLiteral("sgItem"));
  sgItem->setHorizontalHeaderLabels({SalaryText("项目序号"), SalaryText("工资项目"), SalaryText("计算方式"), SalaryText("工资")});
  for (const auto& [column, width] : {std::pair{0, 60}, {1, 150}, {2, 60}, {3, 120}}) sgItem->setColumnWidth(column, width);
  sgItem->verticalHeader()->hide();
  // Only the amount column gets the key filter. The dialog acts as the filter and the table owns
  // the delegate.
  sgItem->setItemDelegateForColumn(3, new TSalaryAmountDelegate(this, sgItem));
  // Any click or key may start editing; which cells really open is decided by the item flags that
  // FormInit sets.
  sgItem->setEditTriggers(QAbstractItemView::AllEditTriggers);
  connect(sgItem, &QTableWidget::cellChanged, this, &TfrmSlmSalaryUpdate::CellChanged);
  outer->addWidget(sgItem);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btnOK = new QPushButton(SalaryText("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(SalaryText("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TfrmSlmSalaryUpdate::Confirm);
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(460, 420);
}

void TfrmSlmSalaryUpdate::Setup(const QVariant& GlobalParamstr, const QVariant& SessionParamstr) {
  // Has to run before FormInit, which reads both sets. FSession starts as the values of the row
  // and later carries the edited amounts to OnConfirm.
  FGlobal.SetStr(GlobalParamstr);
  FSession.SetStr(SessionParamstr);
}

bool TfrmSlmSalaryUpdate::FormInit() {
  edt_sEmpCode->setText(FSession.GetValue(QStringLiteral("sEmpCode")).toString());
  edt_sEmpName->setText(FSession.GetValue(QStringLiteral("sEmployee")).toString());
  edt_sPeriodYear->setText(FSession.GetValue(QStringLiteral("sPeriodYear")).toString());
  edt_sPeriodNo->setText(FSession.GetValue(QStringLiteral("sPeriodNo")).toString());
  // A copy takes the query's operation name, so FSession, which Confirm hands on for storing,
  // stays free of it.
  TVelParameters session;
  session.SetStr(FSession.Str());
  session.SetValue(SalaryText("会话信息.操作名称"), SalaryText("工资信息查询"));
  Tcio_sys_data data(VelSuiteLocation(FGlobal));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // False tells the caller not to show the dialog at all.
  if (data.query(FGlobal.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr items = VarToRecordset(rstrs);
  // Without the blocker every setItem below would raise cellChanged and run CellChanged on a table
  // still being filled.
  const QSignalBlocker quiet(sgItem);
  sgItem->setRowCount(0);
  // No readable rows is not a failure: the dialog opens with an empty item table.
  if (!items) return true;
  const QColor face = QApplication::palette().color(QPalette::Button);
  for (items->First(); !items->Eof(); items->Next()) {
    const int row = sgItem->rowCount();
    sgItem->insertRow(row);
    // Only items with the mode "手工调整" may be typed over. Confirm tests the same text to choose
    // what it sends, so the two must agree.
    const bool manual = items->AsString(QStringLiteral("sCalcMode")).trimmed() == SalaryText("手工调整");
    const QStringList texts{items->AsString(QStringLiteral("sOrderNo")), items->AsString(QStringLiteral("sItem")),
                            items->AsString(QStringLiteral("sCalcMode")),
                            QString::asprintf("%.2f", items->IsNull(QStringLiteral("mAmt")) ? 0.0 : items->AsFloat(QStringLiteral("mAmt")))};
    for (int c = 0; c < 4; ++c) {
      auto* cell = new QTableWidgetItem(texts[c]);
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      // The one editable cell of a line is the amount of a manual item; the other lines get the
      // button colour to show that they are locked.
      if (c == 3 && manual) flags |= Qt::ItemIsEditable;
      cell->setFlags(flags);
      cell->setTextAlignment(c == 3 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
      if (!manual) cell->setBackground(face);
      sgItem->setItem(row, c, cell);
    }
  }
  return true;
}

bool TfrmSlmSalaryUpdate::AcceptsKey(const QString& Text, QChar Key) {
  // Text is the content without the selected part. A "-" is taken only while it is empty, so with
  // "12" it is refused even at the front; a second "." is refused in "1.5".
  if (Key == QLatin1Char('-')) return Text.isEmpty();
  if (Key == QLatin1Char('.')) return !Text.contains(QLatin1Char('.'));
  // Backspace matters to direct callers only, since eventFilter asks about printable characters
  // alone.
  return Key.isDigit() || Key == QChar(0x08);
}

bool TfrmSlmSalaryUpdate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const QString text = key->text();
    // Keys without text (arrows, Enter, Backspace, Delete) pass.
    if (edit && text.size() == 1 && text[0].isPrint()) {
      QString rest = edit->text();
      // Typing replaces the selection, so the key is judged against what will remain: with "12.50"
      // wholly selected, "-" and "." are both accepted.
      if (edit->hasSelectedText()) rest.remove(edit->selectionStart(), edit->selectedText().size());
      // True swallows the key before the editor sees it.
      if (!AcceptsKey(rest, text[0])) return true;
    }
  }
  return TVelDialogForm::eventFilter(watched, event);
}

void TfrmSlmSalaryUpdate::CellChanged(int row, int column) {
  if (column != 3) return;
  QTableWidgetItem* cell = sgItem->item(row, column);
  bool ok = false;
  // A text that is no number, such as a lone "-", leaves ok false and becomes "0.00"; "7" becomes
  // "7.00".
  const double v = cell ? cell->text().toDouble(&ok) : 0.0;
  // setText raises cellChanged again, so without the blocker this method would call itself.
  const QSignalBlocker quiet(sgItem);
  if (cell) cell->setText(QString::asprintf("%.2f", ok ? v : 0.0));
}

void TfrmSlmSalaryUpdate::Confirm() {
  // Each manual item is sent under its own name: item 奖金 with 500.00 becomes the session value 奖金
  // = "500.00". Computed items are left out.
  for (int r = 0; r < sgItem->rowCount(); ++r)
    if (sgItem->item(r, 2) && sgItem->item(r, 2)->text().trimmed() == SalaryText("手工调整"))
      FSession.SetValue(sgItem->item(r, 1)->text().trimmed(), sgItem->item(r, 3) ? sgItem->item(r, 3)->text().trimmed() : QString());
  // The dialog closes only when the handler reports success. Without a handler, or after a
  // refusal, it stays open with the typed amounts.
  if (OnConfirm && OnConfirm(FSession)) SetModalResult(mrOk);
}

// ---- TSlmSalaryUpdate ---------------------------------------------------------------

TVelActionResult TSlmSalaryUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  // Kept in a member because Store needs it later, when it is called back from the open dialog.
  FTableName = ActionTable();
  TfrmSlmSalaryUpdate form;
  form.Setup(GlobalParamstr(), GetCurrentRecordParamStr(FTableName));
  // Store runs inside ExecModal, while this action and the form both still exist.
  form.OnConfirm = [this](const TVelParameters& session) { return Store(session); };
  if (!form.FormInit()) return result;
  // The modal result is not needed: on 确定 the row has already been stored and shown by Store.
  VelDialogs::ExecModal(&form);
  return result;
}

bool TSlmSalaryUpdate::Store(const TVelParameters& DialogSession) {
  RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
  SessionParam.Clear();
  // The dialog's values go in first, then the table and operation names, so nothing carried in the
  // dialog's session can replace those two.
  SessionParam.AddParamstr(DialogSession.Str());
  SessionParam.SetValue(SalaryText("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(SalaryText("会话信息.操作名称"), SalaryText("修改"));
  Tcio_slm_special slm(Location());
  // False goes back through OnConfirm and keeps the dialog open.
  if (slm.UpdateSalary(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  ShowStoredRow(rstrs);
  return true;
}

// ---- TSlmSalaryReCalc ---------------------------------------------------------------

TVelActionResult TSlmSalaryReCalc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : TVelRecordsetPtr();
  if (!rows || grid->_RowCount() == 0) return result;
  const QString table = ActionTable();
  // The selected rows (the current one without a selection), walked in the
  // list's order whatever the order they were picked in.
  QSet<TVelBookmark> chosen;
  for (const TVelBookmark b : grid->SelectedBookmarks()) chosen.insert(b);
  if (chosen.isEmpty()) chosen.insert(rows->Bookmark());
  // Taken before the walk, so the progress text and the bar count the chosen rows rather than the
  // whole list.
  const int count = int(chosen.size());
  Tcio_slm_special slm(Location());
  TVelQuietGridRun quiet(grid, false);
  ExecuteWithProgress(SalaryText("工资计算..."), count, [&](TVelProgressIndicator* indicator, QObject*) {
    int position = 0;
    VelForEachGridRow(*grid, [&](int, int) {
      const TVelRecordsetPtr now = grid->DataSet();
      // True skips a row that was not chosen and moves on; position rises only for chosen ones, so
      // 3 rows picked out of 50 show as 1 / 3 to 3 / 3.
      if (!now || !chosen.contains(now->Bookmark())) return true;
      ++position;
      indicator->SetText(SalaryText("正在进行工资项计算(%1 / %2)").arg(position).arg(count));
      // Tested before the row is sent, so a cancelled run leaves this row alone; rows stored
      // earlier stay stored.
      if (indicator->Abort()) return false;
      RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
      // Cleared for every row, or values of the row before would go out with this one.
      SessionParam.Clear();
      SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
      SessionParam.SetValue(SalaryText("会话信息.操作表名"), table);
      SessionParam.SetValue(SalaryText("会话信息.操作名称"), SalaryText("修改"));
      // A refusal (shown by the proxy) ends the run at that row.
      if (slm.UpdateSalary(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
      ShowStoredRow(rstrs);
      indicator->StepIt();
      return true;
    });
  });
  return result;
}

// ---- Tsly_list_calc ----------------------------------------------------------------

bool Tsly_list_calc::GetEnabled() const {
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  // Execute repeats this test, as it may be called without asking here first.
  return grid && grid->_RowCount() > 0;
}

TVelActionResult Tsly_list_calc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() == 0) return result;
  const QString table = ActionTable();
  Tcio_sys_data data(Location());
  TVelQuietGridRun quiet(grid, false);
  // The total is the full row count, because this run ignores the selection.
  ExecuteWithProgress(SalaryText("工资运算..."), grid->_RowCount(), [&](TVelProgressIndicator* indicator, QObject*) {
    VelForEachGridRow(*grid, [&](int position, int count) {
      indicator->SetText(SalaryText("正在进行工资运算 (%1 / %2)").arg(position).arg(count));
      if (indicator->Abort()) return false;
      RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
      SessionParam.Clear();
      SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
      SessionParam.SetValue(SalaryText("会话信息.操作表名"), table);
      // Here the operation is "工资计算", sent through the general update call, not the "修改" that the
      // recomputation passes to UpdateSalary.
      SessionParam.SetValue(SalaryText("会话信息.操作名称"), SalaryText("工资计算"));
      // A refused row (shown by the proxy) stays as it was.
      if (data.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) ShowStoredRow(rstrs);
      // Stepped for refused rows too, so the bar reaches its end once every row has been tried.
      indicator->StepIt();
      return true;
    });
  });
  return result;
}

// The dialog TfrmSlmSalaryUpdate is missing from the list because its action constructs it
// directly.
void RegisterSlmSalaryList() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tfrm_slm_salary_mtn>();
  r.RegisterClass<TSlmSalaryUpdate>();
  r.RegisterClass<TSlmSalaryReCalc>();
  r.RegisterClass<Tsly_list_calc>();
}
