/*
 * Runs two button actions that replace the quantity in an edit. Each starts from the number now in
 * the edit, shows a dialog, and passes the result to SetEditValue only when the dialog succeeds.
 * TVelUnitConvertion first fetches rules through a query; TVelUomConvert takes its unit,
 * specification and rate from FSessionParam.
 */
#include "editors/widgets/VelUnitConvertion.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelEditUtils.h"
#include "editors/widgets/sys_unit_convertion_frm.h"
#include "editors/widgets/sys_uom_convert_frm.h"
#include "platform/dialogs/VelDialogs.h"

namespace VelUnitConvertionImpl {

QString UcaS(const char* utf8) { return QString::fromUtf8(utf8); }

// The edit's current text as a number (0 when it is none).
double UcaEditQuantity(const TVelEditAction& a) {
  if (!a.Editor() || !a.EditInfo()) return 0;
  const QVariant v = a.Editor()->GetValue(a.EditInfo()->Name());
  return VarIsEmptyOrNull(v) ? 0.0 : VelQuantityValue(v.toString());
}

}  // namespace VelUnitConvertionImpl

using namespace VelUnitConvertionImpl;

void TVelUnitConvertion::Execute() {
  if (!Editor() || !EditInfo()) return;
  TVelParameters global(GlobalParamstr());
  Tcio_sys_data proxy(global.GetValue(UcaS("帐套信息.帐套位置")).toString());
  TVelParameters session(SessionParamstr());
  // The button's Logic names the query to run; without button information the name is empty.
  session.SetValue(UcaS("会话信息.操作名称"), EditButtonInfo() ? EditButtonInfo()->Logic() : QString());
  // Any result but 1 ends the action with the edit unchanged.
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr rules = VarToRecordset(rstrs);
  if (!rules || rules->IsEmpty()) {
    VelDialogs::ShowInfo(UcaS("未发现当前物料信息，无法进行单位换算处理。"));
    return;
  }
  double quantity = UcaEditQuantity(*this);
  if (ShowUnitConversion(GlobalParamstr(), rules, quantity)) SetEditValue(quantity);
}

void TVelUomConvert::Execute() {
  if (!Editor() || !EditInfo()) return;
  const QVariant rateValue = FSessionParam.GetValue(UcaS("nConvertRate"));
  // A missing or null rate counts as 1, not 0.
  const double rate = VarIsEmptyOrNull(rateValue) ? 1.0 : VelQuantityValue(rateValue.toString());
  Tfrm_sys_uom_convert form;
  form.Fill(FSessionParam.GetValue(UcaS("sItemPkgUom")).toString(), FSessionParam.GetValue(UcaS("sPkgSpec")).toString(), rate,
            UcaEditQuantity(*this));
  if (VelDialogs::ExecModal(&form) == mrOk) SetEditValue(form.Quantity());
}
