/*
 * Edits one date that is kept in a row of sys_param and mirrored in the global parameters.
 * FormInit prefers the mirrored value and queries the table only when that is empty; SetCarryDate
 * updates the table first and the mirrors after it. Both go through PublishDate, which keeps the
 * window's set and the session's set alike. FormInit must run first, as it creates the two
 * parameter sets that SetCarryDate also uses.
 */
#include "admin/widgets/sys_data_carry_frm.h"

#include "controls/VelEdit.h"
#include "core/cio_sys_query.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFunctionManager.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SysDataCarryFrm {
// Key of the date in both global sets; it is UTF-8 text, so each use goes through fromUtf8.
const char* const KCarryDate = "系统管理.结转日期";
}  // namespace SysDataCarryFrm

Tfrm_sys_data_carry::Tfrm_sys_data_carry(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据结转"));
  auto* layout = new QVBoxLayout(this);
  lbl_Explain = new QLabel(QStringLiteral("系统运行一段时间后，随着数据量的增多，查询速度可能会变慢，可以通过设置结转日期来提高查询速度"), this);
  lbl_Explain->setWordWrap(true);
  layout->addWidget(lbl_Explain);
  auto* form = new QFormLayout;
  dat_date = new TVelDateTimeEdit(this);
  dat_date->Set_Kind(TDateTimeKind::dtkDate);
  form->addRow(QStringLiteral("结转日期"), dat_date);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_Set = new QPushButton(QStringLiteral("设置"), this);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  buttons->addWidget(btn_Set);
  buttons->addWidget(btn_Cancel);
  layout->addLayout(buttons);
  connect(btn_Set, &QPushButton::clicked, this, [this] { SetCarryDate(); });
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(380, sizeHint().height());
}

Tfrm_sys_data_carry::~Tfrm_sys_data_carry() = default;

bool Tfrm_sys_data_carry::FormInit() {
  if (!TVelForm::FormInit()) return false;
  FRecordParam = std::make_unique<TVelParameters>();
  FSessionParam = std::make_unique<TVelParameters>();
  const QString name = QString::fromUtf8(SysDataCarryFrm::KCarryDate);
  // Empty counts as not loaded yet, so a suite without a date is queried again each time the
  // window opens.
  if (GlobalParam->GetValue(name).toString().isEmpty()) {
    Tcio_sys_query query(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
    FSessionParam->SetValue(QStringLiteral("sqlstr"),
                            QStringLiteral("SELECT  sValue FROM sys_param  WHERE  sSystem =  '系统管理'   AND  sName   =  '结转日期'"));
    // A failed query does not keep the window from opening; the date edit just gets no value.
    if (!query.QueryBySQL(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs)) return true;
    TVelRecordsetPtr rows = VarToRecordset(rstrs);
    if (rows && !rows->IsEmpty()) {
      rows->First();
      // Publishing first puts the date where the code below reads it, whichever way it was found.
      PublishDate(rows->AsString(0));
    }
  }
  try {
    dat_date->Set_Value(GlobalParam->GetValue(name).toString());
  } catch (const EVelError& e) {
    // A stored date the edit cannot take: said, and the edit stays empty.
    VelDialogs::MessageBox(e.Message(), QStringLiteral("提示"), TVelMsgIcon::Warning, mbOK);
  }
  return true;
}

void Tfrm_sys_data_carry::PublishDate(const QString& Date) {
  const QString name = QString::fromUtf8(SysDataCarryFrm::KCarryDate);
  GlobalParam->SetValue(name, Date);
  // The session's set: the next window of this run starts from it.
  if (TVelFunctionManager* manager = VelFunctionManager()) {
    // The manager's set is parsed, changed in one entry and written back whole, so its other
    // entries are carried over.
    TVelParameters session(manager->GlobalParamstr());
    session.SetValue(name, Date);
    manager->SetGlobalParamstr(session.Str());
  }
}

bool Tfrm_sys_data_carry::SetCarryDate() {
  if (!dat_date->_Validity()) return false;
  // The statement carries the date in its one fixed form, never the typed
  // text.
  const QVariant value = dat_date->_Value();
  const QDate date = QDate::fromString(value.toString(), QStringLiteral("yyyy-MM-dd"));
  // Empty and invalid are told apart: an empty value goes on and stores an empty text, while a
  // date such as 2023-02-30 does not parse and returns before a statement is built.
  if (!value.toString().isEmpty() && !date.isValid()) return false;
  // From here the text is empty or made of digits and hyphens only, so the quoted place in the
  // statement needs no escaping.
  const QString text = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
  Tcio_sys_query query(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  // The set is shared with FormInit, whose SELECT may still be in it.
  FSessionParam->Clear();
  FSessionParam->SetValue(QStringLiteral("sqlstr"), QStringLiteral(" UPDATE sys_param   SET    sValue  =  '%1' WHERE  sSystem =  '系统管理'"
                                                                   "   AND  sName   =  '结转日期'")
                                                        .arg(text));
  if (!query.ExecSQL(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs)) return false;
  // Reached only after a successful update, so a failed one leaves both global sets on the former
  // date.
  PublishDate(text);
  VelDialogs::ShowInfo(QStringLiteral("结转日期设置成功，结转日期将在软件重启后生效。"));
  return true;
}
