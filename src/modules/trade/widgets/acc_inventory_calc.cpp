/*
 * Takes a costing run from its questions to its window. Execute asks a dialog for the period and
 * method, has the data service list the items, and passes the answer on through the window's
 * public fields. For an item, PriceItem adds the method to the session and CallModule sends it.
 * MakeDialog, MakeWindow and CallModule are virtual so that a derived module can put in its own
 * classes.
 */
#include "modules/trade/widgets/acc_inventory_calc.h"

#include "core/cio_acc_special.h"
#include "core/cio_sys_data.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QComboBox>

namespace AccInventoryCalcImpl {
QString AU(const char* utf8) { return QString::fromUtf8(utf8); }
// Cuts a date with a time, yyyy-MM-ddThh:mm:ss, to its first ten characters, yyyy-MM-dd, the form
// Execute parses again with Qt::ISODate.
QString DayText(const QVariant& v) { return v.toString().left(10); }
}  // namespace AccInventoryCalcImpl

using AccInventoryCalcImpl::AU;

Tfrm_acc_inventory_calc_set::Tfrm_acc_inventory_calc_set(QWidget* AOwner) : TfrmInvTrxDetailCalcSet(AOwner) {
  prp_kind = VelCostingMethodList(this);
}

void Tfrm_acc_inventory_calc::SetItemValues(const TVelRecordset& Row, TVelParameters& Session) const {
  // Each pair is the name in the session, then the field of the row it is filled from.
  static const char* const kSent[][2] = {
      {"sCode", "sItemCode"}, {"sName", "sItemName"}, {"sSpec", "sItemSpec"}, {"sType", "sItemType"}, {"sUom", "sItemUom"}};
  for (const auto& f : kSent) Session.SetValue(AU(f[0]), RowText(Row, f[1]));
}

bool Tfrm_acc_inventory_calc::PriceItem(const TVelRecordset&, TVelParameters& Session, QString& Message) {
  Session.SetValue(AU("CalcMeans"), FCalcMeans);
  return CallModule(Session, Message);
}

bool Tfrm_acc_inventory_calc::CallModule(const TVelParameters& Session, QString& Message) const {
  Tcio_acc_special proxy(GlobalParam->GetValue(AU("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QVariant rstrs;
  // Only an answer of 1 counts as priced. Message takes the proxy's text for the caller; rstno and
  // rstrs are dropped.
  return proxy.InvCalc(GlobalParamstr(), QVariant(), Session.Str(), rstno, Message, rstrs) == 1;
}

std::unique_ptr<Tfrm_acc_inventory_calc_set> Tacc_inventory_calc::MakeDialog() const {
  return std::make_unique<Tfrm_acc_inventory_calc_set>();
}

std::unique_ptr<Tfrm_acc_inventory_calc> Tacc_inventory_calc::MakeWindow() const { return std::make_unique<Tfrm_acc_inventory_calc>(); }

TVelActionResult Tacc_inventory_calc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const std::unique_ptr<Tfrm_acc_inventory_calc_set> dialog = MakeDialog();
  dialog->SetGlobalParamstr(GlobalParamstr());
  dialog->FormInit();
  if (VelDialogs::ExecModal(dialog.get()) != mrOk) return result;
  const TVelParameters period(dialog->SessionParamstr());
  const QString begin = AccInventoryCalcImpl::DayText(period.GetValue(AU("begdate")));
  const QString end = AccInventoryCalcImpl::DayText(period.GetValue(AU("enddate")));
  // The period goes into the action's own session because the query below sends SessionParamstr().
  SessionParam.SetValue(AU("begdate"), begin);
  SessionParam.SetValue(AU("enddate"), end);
  SessionParam.SetValue(AU("会话信息.操作名称"), AU("需核价物料"));
  Tcio_sys_data data(GlobalParam.GetValue(AU("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  const TVelRecordsetPtr items = VarToRecordset(rstrs);
  if (!items || items->IsEmpty()) {
    VelDialogs::ShowInfo(AU("指定的时间段内没有需要核价的物料。"));
    return result;
  }
  const QString target = VelCostingWindowFunction(GlobalParam.GetValue(AU("功能信息.功能名称")).toString(), ActionInfo().Caption());
  TVelParameters global(GlobalParamstr());
  // The window gets parameters that name the target function, not the calling one.
  global.SetValue(AU("功能信息.功能名称"), target);
  const std::unique_ptr<Tfrm_acc_inventory_calc> window = MakeWindow();
  window->SetGlobalParamstr(global.Str());
  // LoadRows only hands this value back, so it must be set before the window loads its rows.
  window->FRecordset = rstrs;
  window->FBeginDate = QDate::fromString(begin, Qt::ISODate);
  window->FEndDate = QDate::fromString(end, Qt::ISODate);
  window->FCalcMeans = dialog->prp_kind->currentText();
  window->FTargetFunction = target;
  window->FormInit();
  VelDialogs::ExecModal(window.get());
  return result;
}
