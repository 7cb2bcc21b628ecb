/*
 * Adapts the voucher entry dialog to rows held in a property grid editor. The base class drives
 * the whole flow and reaches the rows through the overrides here, which pass each request on to
 * the editor that CreateDetail made. Texts and buttons come from one constant table handed to the
 * base constructor.
 */
#include "actions/widgets/sys_property_gaf_frm.h"

#include "base/VelVariant.h"
#include "editors/widgets/VelPropertyGridEditor.h"
#include "platform/ado/VelRecordset.h"

// Static, because the constructor needs the result before the object exists; the local static
// keeps the returned reference valid until the program ends.
const TVelEntryLook& Tfrm_sys_property_gaf::Look() {
  static const TVelEntryLook look{"业务特征",
                                  "frm_sys_property_gaf",
                                  {{"上一条", "btn_prior"},
                                   {"下一条", "btn_next"},
                                   {"新建", "btn_new"},
                                   {"保存", "btn_save"},
                                   {nullptr, nullptr},
                                   {"打印", "btn_print"},
                                   {"关闭", "btn_cancel"}},
                                  false,
                                  false,
                                  "当前特征没有属性值，无法保存。",
                                  "特征保存成功。",
                                  "当前特征已经改变，是否保存？",
                                  "当前特征已经改变，需要保存后才能打印，现在是否保存？",
                                  "当前特征没有明细信息，无法打印。"};
  return look;
}

Tfrm_sys_property_gaf::Tfrm_sys_property_gaf(QWidget* AOwner) : Tfrm_sys_voucher_gaf(AOwner, Look()) {}

// Answers null while there is no detail editor or it is of another class, so the overrides below
// test it before use.
TVelPropertyGridEditor* Tfrm_sys_property_gaf::PropertyEditor() const {
  return dynamic_cast<TVelPropertyGridEditor*>(DetailEditor());
}

std::unique_ptr<TVelBaseEditor> Tfrm_sys_property_gaf::CreateDetail(QWidget* Panel) {
  auto editor = std::make_unique<TVelPropertyGridEditor>(Panel, FormInfo());
  // The editor finds the characteristic's properties through the schema.
  if (FunctionSchema) editor->SetFunctionSchema(FunctionSchema);
  return editor;
}

QVariant Tfrm_sys_property_gaf::DetailRows() const {
  return PropertyEditor() ? PropertyEditor()->Properties() : QVariant();
}

void Tfrm_sys_property_gaf::SetDetailRows(const QVariant& Rows) {
  if (PropertyEditor()) PropertyEditor()->SetProperties(Rows);
}

// Counts the rows the editor reports at this moment; without an editor or a record set the count
// is 0.
int Tfrm_sys_property_gaf::LineCount() const {
  const TVelRecordsetPtr rows = VarToRecordset(DetailRows());
  return rows ? rows->RecordCount() : 0;
}

void Tfrm_sys_property_gaf::SetDetailReadOnly(bool Value) {
  if (PropertyEditor()) PropertyEditor()->SetReadOnly(Value);
}
