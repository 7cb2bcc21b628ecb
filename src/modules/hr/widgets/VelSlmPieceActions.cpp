#include "modules/hr/widgets/VelSlmPieceActions.h"

#include "base/VelClock.h"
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
#include <QPushButton>
#include <QVBoxLayout>

namespace VelSlmPieceActionsImpl {

QString PT(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelSlmPieceActionsImpl

using namespace VelSlmPieceActionsImpl;

// ---- 工作日历生成 -----------------------------------------------------------------

Tfrm_slm_calendar_gen::Tfrm_slm_calendar_gen(QWidget* parent) : TfrmAtmCalendarGen(PT("工作日历生成"), QString(), parent) {
  setObjectName(QStringLiteral("frm_slm_calendar_gen"));
}

TVelActionResult Tslm_calendar_gen::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_slm_calendar_gen dialog;
  const QDate today = VelToday();
  dialog.SetRange(QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  GenerateDays(dialog.BeginDate(), dialog.EndDate(), dialog.Week());
  return result;
}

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

void Tfrm_emp_employee_undo::FormInit(const QVariant& GlobalParamstr) {
  TVelParameters global;
  global.SetStr(GlobalParamstr);
  const QString system = global.GetValue(PT("功能信息.所属系统")).toString();
  TVelDataDicManager dictionaries;
  dictionaries.SetGlobalParamstr(GlobalParamstr);
  dictionaries.Load({system + PT("-员工分类"), system + PT("-员工状态")});
  SetValues(dictionaries.GetItem(system + PT("-员工分类")).Values(), dictionaries.GetItem(system + PT("-员工状态")).Values());
}

void Tfrm_emp_employee_undo::SetValues(const QStringList& Kinds, const QStringList& Statuses) {
  prp_sKind->clear();
  prp_sKind->addItems(Kinds);
  prp_sStatus->clear();
  prp_sStatus->addItems(Statuses);
}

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
  if (!cio_sys_data) cio_sys_data = std::make_unique<Tcio_sys_data>(VelSuiteLocation(Globals()));
  QVariant rows;
  return cio_sys_data->update(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) == 1;
}

void TfrmEmpEmployeeUndo::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_sys_data.reset();
}

void RegisterSlmPieceActions() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tslm_calendar_gen>();
  r.RegisterClass<TfrmEmpEmployeeUndo>();
}
