/*
 * Asks for a business period and then has the server compute salary for one captured record after
 * another. A window's ConfirmBeforeCapture runs its dialog and TakeSettings copies the answers out
 * before the dialog is destroyed; GenerateRecord then uses them for every record. Both dialogs
 * share a period part that checks year and number before it asks the derived dialog for its own
 * objection. The salary window puts the answers into the session once, while the attendance window
 * keeps them in members and writes them into the session again for each record.
 */
#include "modules/hr/widgets/VelSlmSalaryCalc.h"

#include "core/VelClassRegistry.h"
#include "core/cio_slm_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "modules/hr/widgets/VelHrDialogParts.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/VelPeriodManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace VelSlmSalaryCalcImpl {

QString CT(const char* utf8) { return QString::fromUtf8(utf8); }

QDateEdit* PeriodDate(QWidget* parent, const char* name) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  e->setCalendarPopup(true);
  return e;
}

// A date value or the date at the start of a text; invalid when empty.
QDate DayOf(const QVariant& Value) {
  if (Value.metaType().id() == QMetaType::QDate) return Value.toDate();
  if (Value.metaType().id() == QMetaType::QDateTime) return Value.toDateTime().date();
  // Only the first ten characters are read, so "2024-03-01 08:30:00" gives 2024-03-01. A null or
  // unreadable value gives an invalid date, which the caller has to test with isValid().
  return QDate::fromString(Value.toString().trimmed().left(10), Qt::ISODate);
}

}  // namespace VelSlmSalaryCalcImpl

using namespace VelSlmSalaryCalcImpl;

// ---- the period part -----------------------------------------------------------------

TSlmPeriodConfig::TSlmPeriodConfig(QWidget* parent) : TVelDialogForm(parent), FPeriods(std::make_unique<TVelPeriodManager>()) {
  // Derived constructors run after this one, so everything they need from it, Body() above all,
  // must exist when it ends.
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(CT("基本设置"), this);
  auto* form = new QFormLayout(group);
  prp_sPeriodYear = new QComboBox(group);
  prp_sPeriodYear->setObjectName(QStringLiteral("prp_sPeriodYear"));
  prp_sPeriodNo = new QComboBox(group);
  prp_sPeriodNo->setObjectName(QStringLiteral("prp_sPeriodNo"));
  dat_begin = PeriodDate(group, "dat_begin");
  dat_end = PeriodDate(group, "dat_end");
  edt_sPeriodDescr = new QLineEdit(group);
  edt_sPeriodDescr->setObjectName(QStringLiteral("edt_sPeriodDescr"));
  form->addRow(CT("期间年度"), prp_sPeriodYear);
  form->addRow(CT("期间编号"), prp_sPeriodNo);
  form->addRow(CT("开始日期"), dat_begin);
  form->addRow(CT("截止日期"), dat_end);
  form->addRow(CT("期间说明"), edt_sPeriodDescr);
  outer->addWidget(group);
  // An empty layout holds the place between the period group and the buttons. Derived dialogs fill
  // it later through Body(), and their controls still appear above 确定 and 取消.
  FBody = new QVBoxLayout;
  outer->addLayout(FBody);
  outer->addLayout(VelOkCancelRow(this, btnOK, btnCancel));
  // The period manager is passed by reference and belongs to this dialog; its periods are loaded
  // later, in FormInit.
  VelConnectPeriodCombos(*FPeriods, prp_sPeriodYear, prp_sPeriodNo, dat_begin, dat_end, edt_sPeriodDescr);
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
}

// Defined here because the header only forward-declares TVelPeriodManager, and unique_ptr needs
// the complete type to delete it.
TSlmPeriodConfig::~TSlmPeriodConfig() = default;

void TSlmPeriodConfig::FormInit(const QVariant& GlobalParamstr) {
  // The order matters: the global values say whose periods to read, Refresh reads them, and only
  // then can the years be listed.
  FPeriods->SetGlobalParamstr(GlobalParamstr);
  FPeriods->Refresh();
  VelFillPeriodYears(*FPeriods, *prp_sPeriodYear);
}

void TSlmPeriodConfig::ChoosePeriod(const QString& Year, const QString& No) {
  // The combos are created as plain lists, where setCurrentText changes nothing if the text is not
  // among the entries. An unknown year or number therefore leaves the earlier choice standing.
  prp_sPeriodYear->setCurrentText(Year);
  prp_sPeriodNo->setCurrentText(No);
}

QString TSlmPeriodConfig::PeriodYear() const { return prp_sPeriodYear->currentText().trimmed(); }
QString TSlmPeriodConfig::PeriodNo() const { return prp_sPeriodNo->currentText().trimmed(); }
QString TSlmPeriodConfig::BeginDate() const { return dat_begin->date().toString(Qt::ISODate); }
QString TSlmPeriodConfig::EndDate() const { return dat_end->date().toString(Qt::ISODate); }
QString TSlmPeriodConfig::PeriodDescr() const { return edt_sPeriodDescr->text(); }

void TSlmPeriodConfig::Confirm() {
  if (PeriodYear().isEmpty()) {
    VelDialogs::ShowInfo(CT("期间年度不能为空。"));
    return;
  }
  if (PeriodNo().isEmpty()) {
    VelDialogs::ShowInfo(CT("期间编号不能为空。"));
    return;
  }
  // Reached only with a year and a number present, so an override of Refusal() need not check them
  // again. One message is shown per press, and the dialog stays open after it.
  const QString refusal = Refusal();
  if (!refusal.isEmpty()) {
    VelDialogs::ShowInfo(refusal);
    return;
  }
  SetModalResult(mrOk);
}

// ---- 工资计算 (dialog) ------------------------------------------------------------------

Tfrm_slm_salary_calc_config::Tfrm_slm_salary_calc_config(QWidget* parent) : TSlmPeriodConfig(parent) {
  setObjectName(QStringLiteral("frm_slm_salary_calc_config"));
  setWindowTitle(CT("工资计算"));
  auto* group = new QGroupBox(CT("工资项设置"), this);
  auto* column = new QVBoxLayout(group);
  column->addWidget(new QLabel(CT("请勾选需要进行计算的工资项"), group));
  lst_items = new QListWidget(group);
  lst_items->setObjectName(QStringLiteral("lst_items"));
  column->addWidget(lst_items);
  chk_SelectAll = new QCheckBox(CT("全部选中"), group);
  chk_SelectAll->setObjectName(QStringLiteral("chk_SelectAll"));
  column->addWidget(chk_SelectAll);
  Body()->addWidget(group);
  // Connected to clicked, which a user's click raises but setChecked does not. The link goes one
  // way: unticking a single item leaves this box as it is.
  connect(chk_SelectAll, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < lst_items->count(); ++i) lst_items->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  });
}

void Tfrm_slm_salary_calc_config::FormInit(const QVariant& GlobalParamstr) {
  // The base call comes first so that the periods are available even if the item query below is
  // refused.
  TSlmPeriodConfig::FormInit(GlobalParamstr);
  TVelParameters global;
  global.SetStr(GlobalParamstr);
  TVelParameters session;
  session.SetValue(CT("会话信息.操作名称"), CT("工资项目查询"));
  Tcio_sys_data data(VelSuiteLocation(global));
  int rstno = 0;
  QString rststr;
  QVariant rows;
  // A refused query leaves the list empty; 确定 then asks for items.
  if (data.query(GlobalParamstr, TVelParameters().Str(), session.Str(), rstno, rststr, rows) != 1) return;
  const TVelRecordsetPtr items = VarToRecordset(rows);
  if (!items) return;
  for (items->First(); !items->Eof(); items->Next()) {
    // Passing the list to the constructor already appends the item, so there is no separate add.
    auto* item = new QListWidgetItem(items->AsString(QStringLiteral("sItem")).trimmed(), lst_items);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  chk_SelectAll->setChecked(true);
  // setChecked above raises no clicked signal, so the items have to be ticked here as well.
  for (int i = 0; i < lst_items->count(); ++i) lst_items->item(i)->setCheckState(Qt::Checked);
}

QStringList Tfrm_slm_salary_calc_config::CheckedItems() const {
  QStringList items;
  for (int i = 0; i < lst_items->count(); ++i)
    if (lst_items->item(i)->checkState() == Qt::Checked) items << lst_items->item(i)->text();
  return items;
}

QString Tfrm_slm_salary_calc_config::Refusal() const { return CheckedItems().isEmpty() ? CT("请选择本次需要生成的工资项。") : QString(); }

// ---- 考勤工资计算 (dialog) --------------------------------------------------------------

TfrmSlmCalcAttendSalaryConfig::TfrmSlmCalcAttendSalaryConfig(QWidget* parent) : TSlmPeriodConfig(parent) {
  setObjectName(QStringLiteral("frmSlmCalcAttendSalaryConfig"));
  setWindowTitle(CT("考勤工资计算"));
  auto* form = new QFormLayout;
  prp_sItem = new QComboBox(this);
  prp_sItem->setObjectName(QStringLiteral("prp_sItem"));
  // Editable, so an item that the dictionary does not list can be typed in.
  prp_sItem->setEditable(true);
  form->addRow(CT("薪资项目"), prp_sItem);
  Body()->addLayout(form);
}

void TfrmSlmCalcAttendSalaryConfig::FormInit(const QVariant& GlobalParamstr) {
  TSlmPeriodConfig::FormInit(GlobalParamstr);
  TVelParameters global;
  global.SetStr(GlobalParamstr);
  TVelDataDicManager dictionaries;
  dictionaries.SetGlobalParamstr(GlobalParamstr);
  // The dictionary is looked up per suite: with the suite value "HR" the name becomes "HR-薪资项目".
  const QString name = global.GetValue(CT("功能信息.所属系统")).toString() + QLatin1Char('-') + CT("薪资项目");
  // Cleared first, so that calling FormInit again does not list the values twice.
  prp_sItem->clear();
  prp_sItem->addItems(dictionaries.GetItem(name).Values());
}

QString TfrmSlmCalcAttendSalaryConfig::Refusal() const {
  // Trimmed as in TakeSettings, so a text of blanks counts as empty and cannot reach the server as
  // an item.
  return prp_sItem->currentText().trimmed().isEmpty() ? CT("薪资项目不能为空。") : QString();
}

// ---- 工资计算 (window) ------------------------------------------------------------------

Tfrm_slm_salary_calc::Tfrm_slm_salary_calc(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

// Defined where Tcio_slm_special is a complete type, as its unique_ptr member requires.
Tfrm_slm_salary_calc::~Tfrm_slm_salary_calc() = default;

bool Tfrm_slm_salary_calc::ConfirmBeforeCapture() {
  Tfrm_slm_salary_calc_config dialog(this);
  dialog.FormInit(GlobalParamstr());
  // On cancel the session has not been touched yet, because TakeSettings comes after this check.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  TakeSettings(dialog);
  return true;
}

void Tfrm_slm_salary_calc::TakeSettings(const Tfrm_slm_salary_calc_config& Dialog) {
  TVelParameters& session = SessionParam();
  // Each date goes in under two names. GenerateRecord looks up "dBegDate" in the capture
  // parameters when it compares with the leaving date, so that name must stay.
  for (const char* name : {"begdate", "dBegDate"}) session.SetValue(QString::fromLatin1(name), Dialog.BeginDate());
  for (const char* name : {"enddate", "dEndDate"}) session.SetValue(QString::fromLatin1(name), Dialog.EndDate());
  session.SetValue(QStringLiteral("sPeriodYear"), Dialog.PeriodYear());
  session.SetValue(QStringLiteral("sPeriodNo"), Dialog.PeriodNo());
  session.SetValue(QStringLiteral("sPeriod"), Dialog.PeriodDescr());
  QString items;
  // Every item is followed by a line break, the last one too: 基本工资 and 奖金 become "基本工资\r\n奖金\r\n".
  for (const QString& item : Dialog.CheckedItems()) items += item + QStringLiteral("\r\n");
  session.SetValue(QStringLiteral("CalcSalaryItems"), items);
}

void Tfrm_slm_salary_calc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
  // Built once per run and sent with every record: field name = caption for the elements of the
  // schema's default data. Without a schema or data it stays empty.
  FFieldChsNames = std::make_unique<TVelKeyValues>();
  const TVelDataInfo* data = FunctionSchema() && FunctionSchema()->Datas().Count() > 0 ? FunctionSchema()->Datas().Default() : nullptr;
  for (int i = 0; data && i < data->ElementCount(); ++i) FFieldChsNames->Add(data->Element(i)->FieldName(), data->Element(i)->Caption());
  // One proxy serves all records of the run; AfterGenerate lets it go.
  cio_slm_special = std::make_unique<Tcio_slm_special>(VelSuiteLocation(Globals()));
}

bool Tfrm_slm_salary_calc::GenerateRecord(bool&) {
  TVelParameters& p = CaptureParam();
  // Someone who left on or before the period's first day has no salary of
  // it: done without asking the server.
  const QDate stop = DayOf(p.GetValue(QStringLiteral("dStopDate")));
  const QDate begin = DayOf(p.GetValue(QStringLiteral("dBegDate")));
  // Both dates must be known for the shortcut. With a period from 2024-03-01, leaving on
  // 2024-03-01 is passed over, while leaving on 2024-03-02 is computed. True counts the record as
  // done although no row is appended.
  if (stop.isValid() && begin.isValid() && stop <= begin) return true;
  // Must be set before p.Str() is taken below, or the captions would be missing from the request.
  p.SetValue(QStringLiteral("FieldChsNames"), FFieldChsNames ? FFieldChsNames->Text() : QString());
  QVariant rows;
  // Covers a call made without BeforeGenerate, or after AfterGenerate has dropped the proxy.
  if (!cio_slm_special) cio_slm_special = std::make_unique<Tcio_slm_special>(VelSuiteLocation(Globals()));
  // Any result but 1 fails the record, and nothing is appended for it.
  if (cio_slm_special->CalcSalary(GlobalParamstr(), RecordParamstr(), p.Str(), rstno, rststr, rows) != 1) return false;
  AppendGeneratedRecord(rows, true);
  return true;
}

void Tfrm_slm_salary_calc::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  // The captions and the proxy belong to one run; the next BeforeGenerate builds both anew from
  // the schema and global values of that time.
  FFieldChsNames.reset();
  cio_slm_special.reset();
}

// ---- 考勤工资计算 (window) --------------------------------------------------------------

bool TfrmSlmCalcAttendSalary::ConfirmBeforeCapture() {
  TfrmSlmCalcAttendSalaryConfig dialog(this);
  dialog.FormInit(GlobalParamstr());
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  TakeSettings(dialog);
  return true;
}

void TfrmSlmCalcAttendSalary::TakeSettings(const TfrmSlmCalcAttendSalaryConfig& Dialog) {
  // Copied into members because the dialog is a local of ConfirmBeforeCapture and is gone by the
  // time records are generated.
  FPeriodYear = Dialog.PeriodYear();
  FPeriodNo = Dialog.PeriodNo();
  FBegDate = Dialog.BeginDate();
  FEndDate = Dialog.EndDate();
  FItem = Dialog.prp_sItem->currentText().trimmed();
}

void TfrmSlmCalcAttendSalary::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
}

bool TfrmSlmCalcAttendSalary::GenerateRecord(bool&) {
  Tcio_slm_special slm(VelSuiteLocation(Globals()));
  TVelParameters& session = SessionParam();
  // The record's own values go in first and the dialog's answers after them, so the chosen period
  // and item win over values of the same name in the record.
  session.AddParamstr(CaptureParam().Str());
  session.SetValue(QStringLiteral("begdate"), FBegDate);
  session.SetValue(QStringLiteral("enddate"), FEndDate);
  session.SetValue(QStringLiteral("sPeriodYear"), FPeriodYear);
  session.SetValue(QStringLiteral("sPeriodNo"), FPeriodNo);
  session.SetValue(QStringLiteral("sItem"), FItem);
  QVariant rows;
  const int result = slm.CalcAttendSalary(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rows);
  // A row is appended only on success; otherwise the false answer reports the record as failed.
  if (result == 1) AppendGeneratedRecord(rows, true);
  return result == 1;
}

// The dialogs are not registered, since their windows construct them directly.
void RegisterSlmSalaryCalc() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tfrm_slm_salary_calc>();
  r.RegisterClass<TfrmSlmCalcAttendSalary>();
  r.RegisterClass<Tfrm_sly_list_last_capture>();
}
