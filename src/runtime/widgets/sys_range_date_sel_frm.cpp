/*
 * Asks for a begin and an end date and returns them as session values. The constructor builds all
 * controls, FormInit completes the base class's setup, and OK closes the dialog only once both
 * edits accept their content. GetSessionParamstr then reads the dates straight from the edits, so
 * no copy of them is kept here.
 */
#include "runtime/widgets/sys_range_date_sel_frm.h"

#include "controls/VelDateTimeEdit.h"
#include "controls/VelEdit.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGroupBox>
#include <QPushButton>

Tfrm_sys_range_date_sel::Tfrm_sys_range_date_sel(QWidget* AOwner) : TVelSessionDialog(AOwner) {
  SetDialogLook(QStringLiteral("自定义"), QStringLiteral("frm_sys_range_date_sel"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(381, 118);
  GroupBox1 = new QGroupBox(QStringLiteral("请选择日期"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 6, 365, 70);
  // left is the x of the edit itself, with its caption to the left of it. The first edit covers 80
  // to 190, which leaves 38 up to the second at 228 for the short caption "至".
  auto makeDate = [this](const QString& name, const QString& caption, int left) {
    auto* e = new TVelDateTimeEdit(GroupBox1);
    e->setObjectName(name);
    e->Set_Kind(TDateTimeKind::dtkDate);
    e->_EditLabel()->SetCaption(caption);
    e->Set_LabelPosition(lpLeft);
    e->Set_Empty(false);
    e->SetBounds(left, 30, 110, e->height());
    return e;
  };
  dat_begindate = makeDate(QStringLiteral("dat_begindate"), QStringLiteral("统计日期从"), 80);
  dat_enddate = makeDate(QStringLiteral("dat_enddate"), QStringLiteral("至"), 228);
  btn_Ok = TVelDialogForm::MakeOkButton(this, QStringLiteral("btn_Ok"), 216, 84);
  btn_Cancel = TVelDialogForm::MakeCancelButton(this, QStringLiteral("btn_Cancel"), 297, 84);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  // The inner lambda copies e because it outlives the loop variable; each edit thus reports on its
  // own calendar.
  for (TVelDateTimeEdit* e : {dat_begindate, dat_enddate})
    TVelDialogForm::RouteEnterToButton(e, btn_Ok, [e] { return e->CalendarVisible(); });
}

Tfrm_sys_range_date_sel::~Tfrm_sys_range_date_sel() = default;

void Tfrm_sys_range_date_sel::FormInit() {
  TVelSessionDialog::FormInit();
  AfterCreateControls();
}

// The check stops at the first edit that fails, so with two bad dates the begin date is dealt with
// first and the dialog stays open.
void Tfrm_sys_range_date_sel::btn_OkClick() {
  if (!dat_begindate->_Validity() || !dat_enddate->_Validity()) return;
  done(mrOk);
}

// Clearing first keeps values from an earlier call out of the result, which then holds just these
// two names.
QVariant Tfrm_sys_range_date_sel::GetSessionParamstr() {
  FSessionParam.Clear();
  FSessionParam.SetValue(QStringLiteral("begdate"), dat_begindate->_Value());
  FSessionParam.SetValue(QStringLiteral("enddate"), dat_enddate->_Value());
  return FSessionParam.Str();
}
