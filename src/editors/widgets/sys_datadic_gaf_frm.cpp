/*
 * Asks for a dictionary value and passes the trimmed text to the handler set by the opener, whose
 * answer decides whether the field is emptied for another value.
 */
#include "editors/widgets/sys_datadic_gaf_frm.h"

#include "controls/VelEdit.h"

#include <QPushButton>

Tfrm_sys_datadic_gaf::Tfrm_sys_datadic_gaf(QWidget* parent) : TVelDialogForm(parent) {
  setWindowTitle(QStringLiteral("输入"));
  SetClientSize(this, 320, 105);
  edt_sValue = new TVelEdit(this);
  edt_sValue->setObjectName(QStringLiteral("edt_sValue"));
  edt_sValue->_EditLabel()->SetCaption(QStringLiteral("请输入字典内容"));
  edt_sValue->Set_LabelPosition(lpAbove);
  edt_sValue->Set_Empty(false);
  edt_sValue->SetBounds(15, 30, width() - 30, edt_sValue->height());
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 152, 68);
  BitBtn2 = MakeCancelButton(this, QStringLiteral("BitBtn2"), 233, 68);
  RouteEnterToButton(edt_sValue, btn_ok);
  setTabOrder(edt_sValue, btn_ok);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  edt_sValue->setFocus();
}

void Tfrm_sys_datadic_gaf::SetMaxLength(int Value) {
  // Negative lengths are treated as 0.
  FMaxLength = Value > 0 ? Value : 0;
  edt_sValue->SetMaxLength(FMaxLength);
}

void Tfrm_sys_datadic_gaf::btn_okClick() {
  if (!edt_sValue->_Validity()) return;
  const QString value = edt_sValue->text().trimmed();
  // Text made only of spaces is empty after trimming and is not handed over.
  if (value.isEmpty()) return;
  // When the handler refuses, the text stays so that the user can correct it.
  if (FOnNewDataDic && FOnNewDataDic(this, value)) {
    edt_sValue->Set_Value(QString());
    edt_sValue->setFocus();
  }
}
