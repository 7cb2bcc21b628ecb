/*
 * Lets the user edit one parameter value in a dialog where four different editors sit on the same
 * spot. Loading a record picks the editor from the rule text and puts the stored value into it;
 * reading back asks the same editor. Which editor is visible is the only record of that choice, so
 * both directions test visibility in the same order. The OK button only calls the owner's
 * callback, and the owner decides whether the dialog closes.
 */
#include "actions/widgets/sys_param_gaf_frm.h"

#include "controls/VelEdit.h"
#include "controls/VelMemoryEdit.h"
#include "core/VelSysParamRule.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace sys_param_gaf_frm_impl {

QString PgText(const char* utf8) { return QString::fromUtf8(utf8); }

// The fixed format of numbers in stored values: decimal point, no
// exponent for ordinary sizes, no trailing zeros.
QString FloatText(double value) { return QString::number(value, 'g', 15); }

}  // namespace sys_param_gaf_frm_impl

using sys_param_gaf_frm_impl::FloatText;
using sys_param_gaf_frm_impl::PgText;

Tfrm_sys_param_gaf::Tfrm_sys_param_gaf(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName(PgText("frm_sys_param_gaf"));
  setWindowTitle(PgText("系统参数维护"));
  setFixedSize(300, 240);
  // The label sits 3 pixels below the given row top to line up with the text of the 22-pixel-high
  // edit beside it: row 11 puts the label at y 14 and its edit at y 11.
  const auto caption = [this](const char* text, int top) {
    auto* label = new QLabel(PgText(text), this);
    label->setGeometry(8, top + 3, 54, 18);
  };
  caption("所属系统", 11);
  caption("参数名称", 36);
  caption("参数内容", 61);
  caption("参数说明", 86);
  edt_sSystem = new TVelEdit(this);
  edt_sSystem->SetMaxLength(18);
  edt_sName = new TVelEdit(this);
  edt_sName->SetMaxLength(240);
  for (TVelEdit* key : {edt_sSystem, edt_sName}) {
    key->SetReadOnly(true);
    key->setEnabled(false);
  }
  edt_sSystem->setGeometry(64, 11, 200, 22);
  edt_sName->setGeometry(64, 36, 200, 22);
  edt_sValue_string = new TVelEdit(this);
  edt_sValue_string->SetMaxLength(240);
  edt_sValue_Float = new TVelFloatEdit(this);
  edt_sValue_Integer = new TVelIntegerEdit(this);
  prp_sValue = new TVelMemoryEdit(this);
  prp_sValue->Set_CanNew(false);
  prp_sValue->setEditable(false);
  // The four value editors share one place; at most one is shown.
  const QList<QWidget*> editors{edt_sValue_string, edt_sValue_Float, edt_sValue_Integer, prp_sValue};
  for (QWidget* editor : editors) {
    editor->setGeometry(64, 61, 200, 22);
    editor->hide();
  }
  // A braced list in a range-for needs a single element type, so the three different editor
  // classes are cast to their common base.
  for (TVelCustomEdit* e : {static_cast<TVelCustomEdit*>(edt_sValue_string), static_cast<TVelCustomEdit*>(edt_sValue_Float),
                            static_cast<TVelCustomEdit*>(edt_sValue_Integer)})
    e->Set_Empty(true);
  mmo_sDescr = new TVelMemo(this);
  mmo_sDescr->setReadOnly(true);
  mmo_sDescr->setGeometry(64, 86, 200, 100);
  btn_Ok = new QPushButton(PgText("确定"), this);
  btn_Ok->setDefault(true);
  btn_Ok->setGeometry(110, 200, 75, 26);
  btn_Cancel = new QPushButton(PgText("取消"), this);
  btn_Cancel->setGeometry(190, 200, 75, 26);
  // The callback's result is not used here. The dialog stays open unless the callback itself
  // accepts it, which is how a failed save keeps the typed value; without a callback the click
  // does nothing.
  connect(btn_Ok, &QPushButton::clicked, this, [this] {
    if (FOnConfirm) FOnConfirm();
  });
  connect(btn_Cancel, &QPushButton::clicked, this, [this] {
    btn_Cancel->setFocus();
    reject();
  });
}

Tfrm_sys_param_gaf::~Tfrm_sys_param_gaf() = default;

// Needs the global parameters to be set first. The file name is plain concatenation, so the folder
// must end with its own separator: "D:\icons\" gives "D:\icons\确定.bmp". A button whose file is
// missing or unreadable keeps its text alone.
void Tfrm_sys_param_gaf::FormInit() {
  const QString folder = GlobalParam.GetValue(PgText("运行信息.Icon目录")).toString();
  for (QPushButton* button : {btn_Ok, btn_Cancel}) {
    const QString file = folder + button->text() + PgText(".bmp");
    if (!folder.isEmpty() && QFileInfo(file).isReadable()) button->setIcon(QIcon(file));
  }
}

// Sets the visibility of all four editors on every call, so a choice made for an earlier record is
// undone. A rule that names none of the four kinds leaves them all hidden, and SessionParamstr
// then answers an empty value.
void Tfrm_sys_param_gaf::ChooseEditor(const QString& Reference) {
  const TVelSysParamRule rule = VelSysParamRule(Reference);
  edt_sValue_string->setVisible(rule.Editor == TVelSysParamEditor::speString);
  edt_sValue_Float->setVisible(rule.Editor == TVelSysParamEditor::speFloat);
  edt_sValue_Integer->setVisible(rule.Editor == TVelSysParamEditor::speInteger);
  prp_sValue->setVisible(rule.Editor == TVelSysParamEditor::speList);
  if (rule.Editor == TVelSysParamEditor::speList) {
    prp_sValue->Clear();
    for (const QString& item : rule.Items) prp_sValue->addItem(item);
  }
}

void Tfrm_sys_param_gaf::SetSessionParamstr(const QVariant& Value) {
  SessionParam.SetStr(Value);
  edt_sSystem->Set_Value(SessionParam.GetValue(PgText("sSystem")).toString());
  edt_sName->Set_Value(SessionParam.GetValue(PgText("sName")).toString());
  // The suite keeps a parameter's description in sHint.
  const QString descr = SessionParam.Exists(PgText("sDescr")) ? SessionParam.GetValue(PgText("sDescr")).toString()
                                                              : SessionParam.GetValue(PgText("sHint")).toString();
  mmo_sDescr->Set_Value(descr);
  // Must run before the value is loaded, because the branches below find the target editor by its
  // visibility.
  ChooseEditor(SessionParam.GetValue(PgText("sReference")).toString());
  FStoredValue = SessionParam.GetValue(PgText("sValue")).toString();
  // isVisibleTo(this) tells whether the editor would show once the dialog does. Plain isVisible()
  // is false for every child while the dialog is still closed, which is when the record is loaded.
  if (edt_sValue_string->isVisibleTo(this)) {
    edt_sValue_string->Set_Value(FStoredValue);
  } else if (edt_sValue_Float->isVisibleTo(this)) {
    bool ok = false;
    const double v = FStoredValue.trimmed().toDouble(&ok);
    // Text that is no number shows as 0, and 0 is then what SessionParamstr reads back. The
    // integer branch does the same, so there "3.5" also becomes 0.
    edt_sValue_Float->Set_Value(ok ? v : 0.0);
  } else if (edt_sValue_Integer->isVisibleTo(this)) {
    bool ok = false;
    const int v = FStoredValue.trimmed().toInt(&ok);
    edt_sValue_Integer->Set_Value(ok ? v : 0);
  } else if (prp_sValue->isVisibleTo(this)) {
    // findText answers -1 when the stored value is not among the items, which leaves nothing
    // selected; SessionParamstr takes that as the sign to return FStoredValue.
    prp_sValue->setCurrentIndex(prp_sValue->findText(FStoredValue, Qt::MatchExactly));
  }
}

QVariant Tfrm_sys_param_gaf::SessionParamstr() {
  QString value;
  if (edt_sValue_string->isVisibleTo(this)) {
    value = edt_sValue_string->_Value().toString();
  } else if (edt_sValue_Float->isVisibleTo(this)) {
    const QVariant v = edt_sValue_Float->_Value();
    // An invalid variant means no number was entered and is stored as empty text, distinct from
    // "0". With 15 significant digits, 12.50 comes back as "12.5".
    value = v.isValid() ? FloatText(v.toDouble()) : QString();
  } else if (edt_sValue_Integer->isVisibleTo(this)) {
    const QVariant v = edt_sValue_Integer->_Value();
    value = v.isValid() ? QString::number(v.toLongLong()) : QString();
  } else if (prp_sValue->isVisibleTo(this)) {
    // A stored value that is no item stays unless an item is picked.
    value = prp_sValue->currentIndex() >= 0 ? prp_sValue->currentText() : FStoredValue;
  }
  // Drops sReference, sHint and the row's other values, so the answer holds just the four names
  // set below. The value was taken from the editors beforehand, so clearing loses no input.
  SessionParam.Clear();
  SessionParam.SetValue(PgText("sSystem"), edt_sSystem->_Value().toString());
  SessionParam.SetValue(PgText("sName"), edt_sName->_Value().toString());
  SessionParam.SetValue(PgText("sValue"), value);
  SessionParam.SetValue(PgText("sDescr"), mmo_sDescr->_Value().toString());
  return SessionParam.Str();
}
