/*
 * Bills contracts or meter readings for a chosen business period. Execute shows the settings
 * dialog, TakeSettings turns its choices into session values kept in FSettings, CalcCharge queries
 * the rows to bill, and Bill sends them to the server one at a time. SessionParam is the shared
 * carrier: it is rebuilt from FSettings for the query and again for each row, so FTableName must
 * be stored before that starts. The measure variant keeps this sequence and overrides the date
 * names, query, texts and remote call.
 */
#include "modules/hr/widgets/VelVodChargeActions.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/cio_vod_act_special.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "modules/hr/widgets/VelHrDialogParts.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/VelPeriodManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString VT(const char* utf8) { return QString::fromUtf8(utf8); }

// A copy of a paramstr: a set adopts the paramstr it is given, so values
// set through it would otherwise change the original.
QVariant Copied(const QVariant& paramstr) {
  TVelParameters copy;
  copy.AddParamstr(paramstr);
  return copy.Str();
}

QDateEdit* DateEdit(QWidget* parent, const char* name) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  e->setCalendarPopup(true);
  // The notification and payment dates start at today's date and stay editable, unlike the begin
  // and end dates, which the dialog disables.
  e->setDate(QDate::currentDate());
  return e;
}

}  // namespace

TfrmVODActChargeCalcSet::TfrmVODActChargeCalcSet(QWidget* parent)
    : TVelDialogForm(parent), PeriodManager(std::make_unique<TVelPeriodManager>()) {
  setObjectName(QStringLiteral("frmVODActChargeCalcSet"));
  setWindowTitle(VT("应收费用计算"));
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(VT("基本设置"), this);
  auto* form = new QFormLayout(group);
  prp_sPeriodYear = new QComboBox(group);
  prp_sPeriodYear->setObjectName(QStringLiteral("prp_sPeriodYear"));
  prp_sPeriodYear->setMaxVisibleItems(20);
  prp_sPeriodNo = new QComboBox(group);
  prp_sPeriodNo->setObjectName(QStringLiteral("prp_sPeriodNo"));
  prp_sPeriodNo->setMaxVisibleItems(20);
  dat_begin = DateEdit(group, "dat_begin");
  dat_begin->setEnabled(false);
  dat_end = DateEdit(group, "dat_end");
  dat_end->setEnabled(false);
  dat_dNotifyDate = DateEdit(group, "dat_dNotifyDate");
  dat_dPayEndDate = DateEdit(group, "dat_dPayEndDate");
  form->addRow(VT("期间年度"), prp_sPeriodYear);
  form->addRow(VT("期间编号"), prp_sPeriodNo);
  form->addRow(VT("开始日期"), dat_begin);
  form->addRow(VT("截止日期"), dat_end);
  form->addRow(VT("通知日期"), dat_dNotifyDate);
  form->addRow(VT("应缴日期"), dat_dPayEndDate);
  chk_ByContract = new QCheckBox(VT("按合同计费"), group);
  chk_ByMeasure = new QCheckBox(VT("按抄表计费"), group);
  chk_ByShare = new QCheckBox(VT("计算分摊费用"), group);
  for (QCheckBox* c : {chk_ByContract, chk_ByMeasure, chk_ByShare}) {
    c->setChecked(true);
    form->addRow(QString(), c);
  }
  outer->addWidget(group);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btn_ok = new QPushButton(VT("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  BitBtn2 = new QPushButton(VT("取消"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  bar->addWidget(btn_ok);
  bar->addWidget(BitBtn2);
  outer->addLayout(bar);
  // The period manager links year, number and the two disabled dates. The connection is made here,
  // before FormInit or SetPeriods fills the years.
  VelConnectPeriodCombos(*PeriodManager, prp_sPeriodYear, prp_sPeriodNo, dat_begin, dat_end);
  connect(btn_ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Defined here because the header only declares TVelPeriodManager by name, and the unique_ptr
// needs the complete type to delete it.
TfrmVODActChargeCalcSet::~TfrmVODActChargeCalcSet() = default;

// The manager needs the global values before Refresh can load the periods belonging to them; the
// combo is filled from the result last.
void TfrmVODActChargeCalcSet::FormInit(const QVariant& GlobalParamstr) {
  PeriodManager->SetGlobalParamstr(GlobalParamstr);
  PeriodManager->Refresh();
  SetPeriods(PeriodManager->PeriodDefine());
}

void TfrmVODActChargeCalcSet::SetPeriods(const TVelRecordsetPtr& Rows) {
  // FormInit passes the manager's own rows, which needn't be set again; rows from another caller
  // replace them. The years are refilled in both cases.
  if (Rows != PeriodManager->PeriodDefine()) PeriodManager->SetPeriodDefine(Rows);
  VelFillPeriodYears(*PeriodManager, *prp_sPeriodYear);
}

// A period and at least one of the three charge types are required. On a failed check the dialog
// stays open, so a result of mrOk means that both were given.
void TfrmVODActChargeCalcSet::Confirm() {
  if (prp_sPeriodYear->currentText().isEmpty() || prp_sPeriodNo->currentText().isEmpty()) {
    VelDialogs::ShowInfo(VT("请选择业务期间。"));
    return;
  }
  if (!chk_ByContract->isChecked() && !chk_ByMeasure->isChecked() && !chk_ByShare->isChecked()) {
    VelDialogs::ShowInfo(VT("请勾选需要进行计算的计费类型"));
    return;
  }
  done(mrOk);
}

QString TVODActCharge::ProgressText(const TVelRecordset& Row, int, int) const {
  return VT("正在为房间“%1”计算应收费用").arg(Row.HasField(QStringLiteral("sHouseCode")) ? Row.AsString(QStringLiteral("sHouseCode")) : QString());
}

QString TVODActChargeByMeasure::ProgressText(const TVelRecordset&, int Position, int Max) const {
  return VT("正在进行抄表计费计算 (%1 / %2)").arg(Position).arg(Max);
}

// The arguments come from the button's own parameters, so Bill must have put the row's values into
// SessionParam before this call.
int TVODActCharge::Call(Tcio_vod_act_special& Proxy, int& RstNo, QString& RstStr, QVariant& RstRs) {
  return Proxy.ChargeByContract(GlobalParamstr(), RecordParamstr(), SessionParamstr(), RstNo, RstStr, RstRs);
}

int TVODActChargeByMeasure::Call(Tcio_vod_act_special& Proxy, int& RstNo, QString& RstStr, QVariant& RstRs) {
  return Proxy.ChargeByMetering(GlobalParamstr(), RecordParamstr(), SessionParamstr(), RstNo, RstStr, RstRs);
}

// The dialog is read once and isn't needed afterwards. The period's dates are stored under names
// the action chooses: dBegDate and dEndDate for contracts, dFeeBegDate and dFeeEndDate for meter
// readings. Dates are passed as yyyy-MM-dd text and the ticks as 是 or 否.
void TVODActCharge::TakeSettings(const TfrmVODActChargeCalcSet& Form) {
  TVelParameters s;
  const auto day = [](const QDateEdit* e) { return e->date().toString(QStringLiteral("yyyy-MM-dd")); };
  s.SetValue(QStringLiteral("sPeriodYear"), Form.prp_sPeriodYear->currentText());
  s.SetValue(QStringLiteral("sPeriodNo"), Form.prp_sPeriodNo->currentText());
  s.SetValue(QString::fromLatin1(BeginName()), day(Form.dat_begin));
  s.SetValue(QString::fromLatin1(EndName()), day(Form.dat_end));
  s.SetValue(QStringLiteral("dNotifyDate"), day(Form.dat_dNotifyDate));
  s.SetValue(QStringLiteral("dPayEndDate"), day(Form.dat_dPayEndDate));
  s.SetValue(QStringLiteral("sByContract"), Form.chk_ByContract->isChecked() ? VT("是") : VT("否"));
  s.SetValue(QStringLiteral("sByMeasure"), Form.chk_ByMeasure->isChecked() ? VT("是") : VT("否"));
  s.SetValue(QStringLiteral("sByShare"), Form.chk_ByShare->isChecked() ? VT("是") : VT("否"));
  FSettings = s.Str();
}

TVelActionResult TVODActCharge::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The table name is worked out while SessionParam still has its original values, since
  // CalcCharge replaces them.
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TfrmVODActChargeCalcSet frmSet;
  frmSet.FormInit(GlobalParamstr());
  if (VelDialogs::ExecModal(&frmSet) != mrOk) return result;
  TakeSettings(frmSet);
  CalcCharge();
  return result;
}

void TVODActCharge::CalcCharge() {
  // SetStr comes first because it replaces the whole set; the table and operation names are then
  // added on top. Working on a copy keeps these additions out of FSettings, which Bill uses again
  // for each row.
  SessionParam.SetStr(Copied(FSettings));
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), VT(QueryName()));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // A result of 0 ends the run without billing. A successful query without rows is a different
  // case and tells the user that there is nothing to bill.
  if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) {
    VelDialogs::ShowInfo(VT(NoneMessage()));
    return;
  }
  ExecuteWithProgress(VT(ProgressCaption()), rows->RecordCount(), [&](TVelProgressIndicator* progress, QObject*) { Bill(rows, progress); });
}

// Returns the number of rows the server accepted, which is lower than the row count after refusals
// or an early stop.
int TVODActCharge::Bill(const TVelRecordsetPtr& Rows, TVelProgressIndicator* Progress) {
  Tcio_vod_act_special proxy(VelSuiteLocation(GlobalParam));
  const int max = Rows->RecordCount();
  int billed = 0, position = 0;
  // position advances together with the recordset and counts finished rows, so the first of five
  // rows is reported as 0 of 5.
  for (Rows->First(); !Rows->Eof(); Rows->Next(), ++position) {
    if (Progress) {
      Progress->SetText(ProgressText(*Rows, position, max));
      // Cancelling takes effect between rows: the charges made so far stay, and the current row
      // isn't sent.
      if (Progress->Abort()) break;
    }
    // Each row starts from the dialog's values: nothing of the row before
    // carries over. A column the row leaves Null keeps the dialog's value
    // (a contract without a period year of its own is billed for the
    // chosen one, not for none).
    SessionParam.SetStr(Copied(FSettings));
    const QStringList fields = Rows->FieldNames();
    // A column with a value overrides the dialog's value of the same name: with 2024 chosen, a row
    // holding 2023 in sPeriodYear is billed with 2023.
    for (int f = 0; f < fields.size(); ++f)
      if (!VarIsEmptyOrNull(Rows->Value(f))) SessionParam.SetValue(fields[f], Rows->Value(f));
    // Set after the row's columns, so that no column of the same name can replace the table or the
    // operation.
    SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), VT("增加"));
    proxy.SetSilenceMode(true);
    // These locals hide the button's members of the same names and start fresh for each row, so an
    // error text can't carry over from the row before.
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int result = Call(proxy, rstno, rststr, rstrs);
    // A result of 0 is a refusal. Yes goes on with the next row and any other answer stops the
    // loop. If the second of three rows is refused and the user goes on, the other two can still
    // be billed and the result is 2.
    if (result == 0) {
      if (VelDialogs::MessageBox(VT(ErrorHead()) + rststr + QStringLiteral("\r\n") + VT("是否继续？"), VT("提示"), TVelMsgIcon::Warning,
                                 mbYes | mbNo) != mrYes)
        break;
    } else {
      ++billed;
      if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
    }
    if (Progress) Progress->StepIt();
  }
  return billed;
}

void RegisterVodChargeClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVODActCharge>();
  r.RegisterClass<TVODActChargeByContract>();
  r.RegisterClass<TVODActChargeByMeasure>();
}
