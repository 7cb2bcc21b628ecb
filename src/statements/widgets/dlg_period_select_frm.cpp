/*
 * Lets the user narrow a period down in steps: FormInit loads the years, choosing a year loads its
 * numbers, and choosing a number loads the two dates. The lists' change handlers drive that chain,
 * and each step asks the period manager afresh with the texts now in the lists.
 * VelRunPeriodSelectDialog wraps it all in one modal call and hands the choice back through its
 * reference parameters. The manager and the global parameters have to be set before FormInit,
 * which reads both.
 */
#include "statements/widgets/dlg_period_select_frm.h"

#include "base/VelError.h"
#include "controls/VelCustomCombo.h"
#include "controls/VelEdit.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/VelPeriodManager.h"

#include <QFileInfo>
#include <QPushButton>

namespace {
TVelComboBox* List(QWidget* parent, const QString& name, const QString& caption, int top) {
  auto* list = new TVelComboBox(parent);
  list->setObjectName(name);
  list->SetStyle(csDropDownList);
  list->_EditLabel()->SetCaption(caption);
  list->SetBounds(90, top, 140, 22);
  return list;
}

TVelDateTimeEdit* ReadOnlyDate(QWidget* parent, const QString& name, const QString& caption, int top) {
  auto* edit = new TVelDateTimeEdit(parent);
  edit->setObjectName(name);
  edit->Set_Kind(TDateTimeKind::dtkDate);
  edit->_EditLabel()->SetCaption(caption);
  edit->SetBounds(90, top, 140, 22);
  edit->SetReadOnly(true);
  // Disabled as well as read-only, so the field takes no focus; its value comes from NoChange
  // alone.
  edit->setEnabled(false);
  return edit;
}
}  // namespace

Tfrm_dlg_period_select::Tfrm_dlg_period_select(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("业务期间"));
  setFixedSize(270, 200);
  prp_sPeriodYear = List(this, QStringLiteral("prp_sPeriodYear"), QStringLiteral("期间年度"), 16);
  prp_sPeriodNo = List(this, QStringLiteral("prp_sPeriodNo"), QStringLiteral("期间编号"), 46);
  dat_begin = ReadOnlyDate(this, QStringLiteral("dat_begin"), QStringLiteral("开始日期"), 76);
  dat_end = ReadOnlyDate(this, QStringLiteral("dat_end"), QStringLiteral("截止日期"), 106);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setGeometry(70, 150, 75, 25);
  btn_ok->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(160, 150, 75, 25);
  connect(btn_ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(QDialog::Rejected); });
  prp_sPeriodYear->SetOnChange([this](QObject*) { YearChange(); });
  prp_sPeriodNo->SetOnChange([this](QObject*) { NoChange(); });
}

Tfrm_dlg_period_select::~Tfrm_dlg_period_select() = default;

bool Tfrm_dlg_period_select::FormInit() {
  const bool result = TVelForm::FormInit();
  QStringList years;
  // Without a manager the year list simply stays empty, and OkClick then decides whether the
  // dialog can be accepted.
  if (PeriodManager) PeriodManager->GetPeriodYears(years);
  prp_sPeriodYear->Clear();
  for (const QString& year : years) prp_sPeriodYear->Items()->Add(year);
  // Each button shows the picture named by its caption, when there is one.
  const QString dir = GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  for (QPushButton* button : {btn_ok, BitBtn2}) {
    button->setToolTip(button->text());
    // The folder is joined without a separator, so its value must already end in one. For the "确定"
    // button the file looked up is the folder followed by "确定.bmp"; a missing or unreadable
    // picture leaves the button with its text only.
    const QString path = dir + button->text() + QStringLiteral(".bmp");
    if (!dir.isEmpty() && QFileInfo(path).isFile()) {
      const QIcon icon(path);
      if (!icon.isNull()) button->setIcon(icon);
    }
  }
  return result;
}

void Tfrm_dlg_period_select::YearChange() {
  // The numbers belong to one year, so the old ones go before those of the new year are read.
  prp_sPeriodNo->Clear();
  QStringList nos;
  if (PeriodManager) PeriodManager->GetPeriodNos(prp_sPeriodYear->Text(), nos);
  for (const QString& no : nos) prp_sPeriodNo->Items()->Add(no);
}

void Tfrm_dlg_period_select::NoChange() {
  // An empty number names no period, so there is nothing to look up.
  if (!PeriodManager || prp_sPeriodNo->Text().isEmpty()) return;
  try {
    dat_begin->Set_Value(PeriodManager->GetBeginDate(prp_sPeriodYear->Text(), prp_sPeriodNo->Text()).date());
    dat_end->Set_Value(PeriodManager->GetEndDate(prp_sPeriodYear->Text(), prp_sPeriodNo->Text()).date());
  } catch (const EVelError& e) {
    // The period lacks a date: said, and the dialog stays open.
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
  }
}

void Tfrm_dlg_period_select::OkClick() {
  // The number is checked only once the year has passed; if either check fails, the dialog stays
  // open.
  if (prp_sPeriodYear->_Validity() && prp_sPeriodNo->_Validity()) SetModalResult(QDialog::Accepted);
}

// Returns true only after "确定". On any other way out the four output parameters keep the values
// the caller gave them. The manager is borrowed for the length of the call.
bool VelRunPeriodSelectDialog(TVelPeriodManager& Manager, const QString& Caption, QString& PeriodYear, QString& PeriodNo,
                              QVariant& BeginDate, QVariant& EndDate) {
  Tfrm_dlg_period_select dialog;
  dialog.SetGlobalParamstr(Manager.GlobalParamstr());
  dialog.SetPeriodManager(&Manager);
  dialog.setWindowTitle(Caption);
  dialog.FormInit();
  if (dialog.ShowModal() != QDialog::Accepted) return false;
  PeriodYear = dialog.YearList()->Text();
  PeriodNo = dialog.NoList()->Text();
  BeginDate = dialog.BeginEdit()->_Value();
  EndDate = dialog.EndEdit()->_Value();
  return true;
}
