/*
 * Asks for one date or a date range and hands the values through as QVariant straight from the
 * edits. The constructor lays out the range form, and FormInit then cuts it down when one date is
 * wanted, so SetSelADate and SetPrompt have to come before FormInit. OK closes the form after the
 * edits in use pass their own validity check.
 */
#include "core/widgets/sys_sel_date_frm.h"

#include "controls/VelEdit.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

Tfrm_sys_sel_date::Tfrm_sys_sel_date(QWidget* AOwner) : TVelForm(AOwner) {
  setWindowTitle(QStringLiteral("请选择日期"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(390, 130);
  GroupBox1 = new QGroupBox(QStringLiteral("请选择日期"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(10, 8, 370, 78);
  auto makeDate = [this](const QString& name, const QString& caption, int left) {
    auto* e = new TVelDateTimeEdit(GroupBox1);
    e->setObjectName(name);
    e->Set_Kind(TDateTimeKind::dtkDate);
    e->_EditLabel()->SetCaption(caption);
    e->Set_LabelPosition(lpAbove);
    e->SetBounds(left, 40, 150, e->height());
    return e;
  };
  dat_begindate = makeDate(QStringLiteral("dat_begindate"), QStringLiteral("日期从"), 20);
  dat_enddate = makeDate(QStringLiteral("dat_enddate"), QStringLiteral("至"), 200);
  btn_Ok = TVelDialogForm::MakeOkButton(this, QStringLiteral("btn_Ok"), 224, 96);
  btn_Cancel = TVelDialogForm::MakeCancelButton(this, QStringLiteral("btn_Cancel"), 305, 96);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  // Enter in either edit is tied to the OK button, and the callback tells whether that edit's
  // calendar is open at the time.
  for (TVelDateTimeEdit* e : {dat_begindate, dat_enddate})
    TVelDialogForm::RouteEnterToButton(e, btn_Ok, [e] { return e->CalendarVisible(); });
}

void Tfrm_sys_sel_date::SetTitle(const QString& Value) {
  // The title is kept as given, so Title() returns "开票日期" while the captions read "请选择开票日期".
  FTitle = Value;
  // A title that already asks ("请输入…", "请选择…") is taken as it is.
  const QString asked = Value.startsWith(QStringLiteral("请")) ? Value : QStringLiteral("请选择") + Value;
  setWindowTitle(asked);
  GroupBox1->setTitle(asked);
}

void Tfrm_sys_sel_date::SetEmpty(bool Value) {
  dat_begindate->Set_Empty(Value);
  dat_enddate->Set_Empty(Value);
}

QVariant Tfrm_sys_sel_date::BeginDate() const { return dat_begindate->_Value(); }
void Tfrm_sys_sel_date::SetBeginDate(const QVariant& Value) { dat_begindate->Set_Value(Value); }
QVariant Tfrm_sys_sel_date::EndDate() const { return dat_enddate->_Value(); }
void Tfrm_sys_sel_date::SetEndDate(const QVariant& Value) { dat_enddate->Set_Value(Value); }

bool Tfrm_sys_sel_date::FormInit() {
  const bool result = TVelForm::FormInit();
  // Button pictures: <运行信息.Icon目录><caption>.bmp; a missing or bad
  // picture leaves the button plain.
  const QString iconDir = GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  for (QPushButton* b : {btn_Ok, btn_Cancel}) {
    // Folder, button text and extension are joined without a separator, so the configured folder
    // has to end with one, and changing a button's text changes the picture it looks for.
    const QPixmap picture(iconDir + b->text() + QStringLiteral(".bmp"));
    if (!picture.isNull()) b->setIcon(QIcon(picture));
  }
  if (!FSelADate) {
    dat_begindate->_EditLabel()->SetCaption(FPrompt + QStringLiteral("从"));
    return result;
  }
  // The end date is disabled as well as hidden, because btn_OkClick uses isEnabled to decide
  // whether to check it.
  dat_enddate->Set_Empty(true);
  dat_enddate->setVisible(false);
  dat_enddate->_EditLabel()->setVisible(false);
  dat_enddate->setEnabled(false);
  dat_begindate->_EditLabel()->SetCaption(FPrompt);
  // The shrink is taken off the current geometry: the group goes from 370 to 240, the form from
  // 390 to 260, and the buttons from 224 and 305 to 94 and 175. This counts on running once per
  // form.
  GroupBox1->resize(GroupBox1->width() - SingleDateShrink, GroupBox1->height());
  setFixedSize(width() - SingleDateShrink, height());
  for (QPushButton* b : {btn_Ok, btn_Cancel}) b->move(b->x() - SingleDateShrink, b->y());
  return result;
}

void Tfrm_sys_sel_date::btn_OkClick() {
  if (!dat_begindate->_Validity()) return;
  if (dat_enddate->isEnabled() && !dat_enddate->_Validity()) return;
  SetModalResult(mrOk);
}
