/*
 * Holds payroll and personnel actions that write through Tcio_sys_data, where a result of 1 means
 * success. One action inserts calendar days for a chosen range, and a capture window asks for a
 * new employee kind and status once, then applies them row by row. Two others walk the action's
 * record grid and store a new coefficient or unit price together with the recalculated amount.
 * Those two reuse the action's SessionParam and RecordParam for each call, so the order of
 * clearing, filling and sending matters.
 */
#include "modules/hr/widgets/VelSlmPieceActions.h"

#include "base/VelClock.h"
#include "base/VelRound.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "core/VelClassRegistry.h"
#include "modules/hr/widgets/VelHrDialogParts.h"
#include "core/cio_sys_data.h"
#include "editors/VelDataDicManager.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VelSlmPieceActionsImpl {

QString PT(const char* utf8) { return QString::fromUtf8(utf8); }

// The coefficient cells' editor: a line edit whose typed characters pass
// VelCoefficientKeyAccepted; keys without text (arrows, Enter) pass.
class TCoefficientDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Returning true swallows the key before the line edit sees it. Only single printable characters
  // and backspace are checked, so control characters such as the one sent by Ctrl+C go on to the
  // base class.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      const QString text = static_cast<QKeyEvent*>(event)->text();
      if (edit && text.size() == 1 && (text[0].isPrint() || text[0] == QChar(u'\b')) && !VelCoefficientKeyAccepted(edit->text(), text[0]))
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }
};

}  // namespace VelSlmPieceActionsImpl

// Judges a key by the text already in the cell, not by the cursor position: "-" is taken only
// while the cell is empty, and "." only once, so "1.5" refuses a second point and "1" refuses a
// minus.
bool VelCoefficientKeyAccepted(const QString& Cell, QChar Key) {
  if (Key == QChar(u'-')) return Cell.isEmpty();
  if (Key == QChar(u'.')) return !Cell.contains(QChar(u'.'));
  return Key == QChar(u'\b') || (Key >= QChar(u'0') && Key <= QChar(u'9'));
}

using namespace VelSlmPieceActionsImpl;

// ---- 工作日历生成 -----------------------------------------------------------------

Tfrm_slm_calendar_gen::Tfrm_slm_calendar_gen(QWidget* parent) : TfrmAtmCalendarGen(PT("工作日历生成"), QString(), parent) {
  setObjectName(QStringLiteral("frm_slm_calendar_gen"));
}

TVelActionResult Tslm_calendar_gen::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_slm_calendar_gen dialog;
  const QDate today = VelToday();
  // Offers the current month. The last day is found by going one month on and one day back, which
  // copes with any month length: 2024-02-01 becomes 2024-03-01, then 2024-02-29.
  dialog.SetRange(QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  GenerateDays(dialog.BeginDate(), dialog.EndDate(), dialog.Week());
  return result;
}

// Works without the dialog, from a range and a week pattern. InsertDays calls the lambda to add
// the day's sType to the session, and its result is passed on.
int Tslm_calendar_gen::GenerateDays(const QDate& Begin, const QDate& End, const TVelWorkWeek& Week) {
  return InsertDays(VelDateRange(Begin, End), [&](const QDate& day, TVelParameters& session) {
    session.SetValue(QStringLiteral("sType"), VelCalendarDayType(day, {}, Week));
  });
}

// ---- 离职红冲 (dialog) -----------------------------------------------------------------

Tfrm_emp_employee_undo::Tfrm_emp_employee_undo(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_emp_employee_undo"));
  setWindowTitle(PT("离职红冲"));
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(new QLabel(PT("离职红冲后，对员工档案进行如下处理："), this));
  auto* form = new QFormLayout;
  prp_sKind = new QComboBox(this);
  prp_sKind->setObjectName(QStringLiteral("prp_sKind"));
  prp_sStatus = new QComboBox(this);
  prp_sStatus->setObjectName(QStringLiteral("prp_sStatus"));
  form->addRow(PT("员工分类修改为："), prp_sKind);
  form->addRow(PT("员工状态修改为："), prp_sStatus);
  outer->addLayout(form);
  outer->addLayout(VelOkCancelRow(this, btnOK, btnCancel));
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
}

// The dictionaries are named by the system the function belongs to: for system "HR" the kinds come
// from "HR-员工分类". Both are loaded in one call before their values are read.
void Tfrm_emp_employee_undo::FormInit(const QVariant& GlobalParamstr) {
  TVelParameters global;
  global.SetStr(GlobalParamstr);
  const QString system = global.GetValue(PT("功能信息.所属系统")).toString();
  TVelDataDicManager dictionaries;
  dictionaries.SetGlobalParamstr(GlobalParamstr);
  dictionaries.Load({system + PT("-员工分类"), system + PT("-员工状态")});
  SetValues(dictionaries.GetItem(system + PT("-员工分类")).Values(), dictionaries.GetItem(system + PT("-员工状态")).Values());
}

// Clears before adding, so a second call replaces the choices. With an empty list the combo has no
// text and Confirm refuses to close.
void Tfrm_emp_employee_undo::SetValues(const QStringList& Kinds, const QStringList& Statuses) {
  prp_sKind->clear();
  prp_sKind->addItems(Kinds);
  prp_sStatus->clear();
  prp_sStatus->addItems(Statuses);
}

// Sets mrOk only when both choices are non-blank after trimming; otherwise it names the first one
// missing and the dialog stays open.
void Tfrm_emp_employee_undo::Confirm() {
  if (prp_sKind->currentText().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(PT("员工分类不能为空。"));
    return;
  }
  if (prp_sStatus->currentText().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(PT("员工状态不能为空。"));
    return;
  }
  SetModalResult(mrOk);
}

// ---- 离职红冲 (window) -----------------------------------------------------------------

TfrmEmpEmployeeUndo::TfrmEmpEmployeeUndo(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

TfrmEmpEmployeeUndo::~TfrmEmpEmployeeUndo() = default;

// Asks once for the whole run, and a cancelled dialog returns false. The answers are copied into
// the window because the dialog is gone by the time GenerateRecord needs them.
bool TfrmEmpEmployeeUndo::ConfirmBeforeCapture() {
  Tfrm_emp_employee_undo dialog(this);
  dialog.FormInit(GlobalParamstr());
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  SetAnswers(dialog.prp_sKind->currentText().trimmed(), dialog.prp_sStatus->currentText().trimmed());
  return true;
}

void TfrmEmpEmployeeUndo::SetAnswers(const QString& Kind, const QString& Status) {
  FKind = Kind;
  FStatus = Status;
}

// Opens one data proxy for the run; GenerateRecord uses it for its rows and AfterGenerate releases
// it.
void TfrmEmpEmployeeUndo::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  cio_sys_data = std::make_unique<Tcio_sys_data>(VelSuiteLocation(Globals()));
}

bool TfrmEmpEmployeeUndo::GenerateRecord(bool&) {
  // This row's values and the dialog's answers only: nothing of the rows
  // before it goes with the call.
  TVelParameters session;
  session.AddParamstr(CaptureParam().Str());
  session.SetValue(QStringLiteral("sKind"), FKind);
  session.SetValue(QStringLiteral("sStatus"), FStatus);
  session.SetValue(PT("会话信息.操作名称"), PT("离职红冲"));
  // Covers a call made without BeforeGenerate, or after AfterGenerate has released the proxy.
  if (!cio_sys_data) cio_sys_data = std::make_unique<Tcio_sys_data>(VelSuiteLocation(Globals()));
  QVariant rows;
  return cio_sys_data->update(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) == 1;
}

void TfrmEmpEmployeeUndo::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_sys_data.reset();
}

// ---- 计件系数设置 -----------------------------------------------------------------

Tfrm_slm_piece_set_coefficient::Tfrm_slm_piece_set_coefficient(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_slm_piece_set_coefficient"));
  setWindowTitle(PT("计件系数设置"));
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(new QLabel(PT("计件系数设置"), this));
  ValueListEditor1 = new QTableWidget(0, 2, this);
  ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1->setHorizontalHeaderLabels({PT("类型"), PT("计件系数")});
  ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor1->verticalHeader()->hide();
  // Only the coefficient column gets the filtering editor; the kind column cannot be edited at
  // all.
  ValueListEditor1->setItemDelegateForColumn(1, new TCoefficientDelegate(ValueListEditor1));
  outer->addWidget(ValueListEditor1);
  outer->addLayout(VelOkCancelRow(this, btnOK, btnCancel));
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

void Tfrm_slm_piece_set_coefficient::SetKinds(const QStringList& Kinds) {
  ValueListEditor1->setRowCount(0);
  for (const QString& kind : Kinds) {
    const int row = ValueListEditor1->rowCount();
    ValueListEditor1->insertRow(row);
    auto* key = new QTableWidgetItem(kind);
    // Enabled alone leaves out the editable and selectable flags, so the kind stays exactly as
    // queried and can serve as a lookup key.
    key->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1->setItem(row, 0, key);
    // Each kind starts at 1, a factor that leaves quantity times price unchanged.
    ValueListEditor1->setItem(row, 1, new QTableWidgetItem(QStringLiteral("1")));
  }
}

TVelKeyValues Tfrm_slm_piece_set_coefficient::Coefficients() const {
  TVelKeyValues out;
  // A row without a value item yields an empty string, which SetCoefficients does not accept as a
  // number.
  for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
    out.Add(ValueListEditor1->item(r, 0)->text(), ValueListEditor1->item(r, 1) ? ValueListEditor1->item(r, 1)->text().trimmed() : QString());
  return out;
}

// ---- 计件系数 ------------------------------------------------------------------------

bool Tslm_piece_set_coefficient::GetEnabled() const {
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  return grid && grid->_RowCount() > 0;
}

TVelActionResult Tslm_piece_set_coefficient::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  // Repeats the test of GetEnabled, so running the action without a grid or rows does nothing
  // beyond the base call.
  if (!grid || grid->_RowCount() == 0) return result;
  SessionParam.SetValue(PT("会话信息.操作名称"), PT("工作类型查询"));
  Tcio_sys_data data(Location());
  if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  const TVelRecordsetPtr kinds = VarToRecordset(rstrs);
  if (!kinds || kinds->IsEmpty()) {
    VelDialogs::ShowInfo(PT("未进行工作日历的定义，不能完成对计件系数的设置。"));
    return result;
  }
  QStringList names;
  // The first column of the result holds the kind's name. It is trimmed here and again at lookup,
  // so padding cannot break the match.
  for (kinds->First(); !kinds->Eof(); kinds->Next()) names << kinds->AsString(0).trimmed();
  Tfrm_slm_piece_set_coefficient dialog;
  dialog.SetKinds(names);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  SetCoefficients(dialog.Coefficients());
  return result;
}

// Gives each row the coefficient of its day's kind in the work calendar and returns how many rows
// were stored. It returns 0 without a grid. Rows stored before an abort or a failed call are still
// counted.
int Tslm_piece_set_coefficient::SetCoefficients(const TVelKeyValues& Coefficients) {
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid) return 0;
  const QString table = ActionTable(), prefix = table + QLatin1Char('_');
  Tcio_sys_data data(Location());
  QHash<QString, double> days;  // the date cache: day → coefficient
  int stored = 0;
  TVelQuietGridRun quiet(grid, false);
  ExecuteWithProgress(PT("修改"), grid->_RowCount(), [&](TVelProgressIndicator* indicator, QObject*) {
    VelForEachGridRow(*grid, [&](int position, int count) {
      indicator->SetText(PT("正在进行计件系数的设置 (%1 / %2)").arg(position).arg(count));
      // Checked before the row is touched, so an abort falls between rows and no row is left half
      // done.
      if (indicator->Abort()) return false;
      const TVelRecordsetPtr row = grid->DataSet();
      // Keeps the date part only, so "2024-03-05 08:30:00" and "2024-03-05" share one cache entry
      // and one query value.
      const QString day = row->AsString(prefix + QStringLiteral("dTrxDate")).trimmed().left(10);
      // A row without a date has no calendar day to look up; it is passed over but still moves the
      // progress bar.
      if (day.isEmpty()) {
        indicator->StepIt();
        return true;
      }
      const double was = row->AsFloat(prefix + QStringLiteral("nCoefficient"));
      double coefficient = was;
      if (days.contains(day)) {
        coefficient = days.value(day);
      } else {
        // The same SessionParam serves the calendar query and the update below, so each clears it
        // first to keep the other's values out.
        SessionParam.Clear();
        SessionParam.SetValue(QStringLiteral("dTrxDate"), day);
        SessionParam.SetValue(PT("会话信息.操作名称"), PT("工作日历查询"));
        if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
        const TVelRecordsetPtr kind = VarToRecordset(rstrs);
        if (kind && !kind->IsEmpty()) {
          kind->First();
          const int at = Coefficients.IndexOfKey(kind->AsString(0).trimmed());
          bool number = false;
          // A kind missing from the dialog's list, or text that is no number such as a lone "-",
          // leaves number false and the coefficient as it was.
          const double typed = at < 0 ? 0 : Coefficients.GetValueAt(at).toDouble(&number);
          if (number) coefficient = typed;
          days.insert(day, coefficient);
        }
      }
      // Rows that already hold the right coefficient are not sent, and they do not count as
      // stored.
      if (coefficient != was) {
        RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
        SessionParam.Clear();
        SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
        SessionParam.SetValue(QStringLiteral("nCoefficient"), coefficient);
        // The amount follows the new coefficient and is rounded to two decimals, with ties going
        // to the even digit: 1 × 0.25 × 0.5 = 0.125 gives 0.12.
        SessionParam.SetValue(QStringLiteral("mAmt"), VelRoundHalfEven(row->AsFloat(prefix + QStringLiteral("nQty")) *
                                                                           row->AsFloat(prefix + QStringLiteral("nPrice")) * coefficient,
                                                                       2));
        SessionParam.SetValue(PT("会话信息.操作名称"), PT("修改"));
        SessionParam.SetValue(PT("会话信息.操作表名"), table);
        // A refused update ends the run; the rows stored before it stay stored.
        if (data.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
        ShowStoredRow(rstrs);
        ++stored;
      }
      indicator->StepIt();
      return true;
    });
  });
  return stored;
}

// ---- 计件定额 ------------------------------------------------------------------------

TVelActionResult Tslm_piece_update_by_ration::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid || grid->_RowCount() == 0) return result;
  const QString table = ActionTable(), prefix = table + QLatin1Char('_');
  Tcio_sys_data data(Location());
  TVelQuietGridRun quiet(grid, false);
  ExecuteWithProgress(PT("修改"), grid->_RowCount(), [&](TVelProgressIndicator*, QObject*) {
    VelForEachGridRow(*grid, [&](int, int) {
      const TVelRecordsetPtr row = grid->DataSet();
      RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
      SessionParam.Clear();
      SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
      SessionParam.SetValue(PT("会话信息.操作名称"), PT("计件定额查询"));
      if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
      const TVelRecordsetPtr quota = VarToRecordset(rstrs);
      // Without a quota the user decides: yes leaves this row unchanged and goes on to the next,
      // no ends the run, because the answer is the callback's return value.
      if (!quota || quota->IsEmpty())
        return VelDialogs::Confirm(PT("未发现物料“%1”、工序“%2”对应的计件定额，是否继续？")
                                       .arg(row->AsString(prefix + QStringLiteral("sItemName")), row->AsString(prefix + QStringLiteral("sProcName"))),
                                   true);
      quota->First();
      const double price = quota->AsFloat(0);
      // The session filled for the quota query is kept, so the row's own fields go along with the
      // update; only the price, amount, table and operation name are set on top. A quantity of 20,
      // a coefficient of 1.5 and a price of 0.4 give an amount of 12.
      SessionParam.SetValue(QStringLiteral("nPrice"), price);
      SessionParam.SetValue(QStringLiteral("mAmt"), row->AsFloat(prefix + QStringLiteral("nQty")) *
                                                        row->AsFloat(prefix + QStringLiteral("nCoefficient")) * price);
      SessionParam.SetValue(PT("会话信息.操作表名"), table);
      SessionParam.SetValue(PT("会话信息.操作名称"), PT("修改"));
      if (data.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
      ShowStoredRow(rstrs);
      return true;
    });
  });
  return result;
}

// Registers the three actions and the capture window. The small dialogs are left out because the
// code above constructs them directly.
void RegisterSlmPieceActions() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tslm_piece_set_coefficient>();
  r.RegisterClass<Tslm_piece_update_by_ration>();
  r.RegisterClass<Tslm_calendar_gen>();
  r.RegisterClass<TfrmEmpEmployeeUndo>();
}
