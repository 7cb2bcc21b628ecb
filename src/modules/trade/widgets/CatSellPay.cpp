/*
 * Takes the payment for the current sale voucher in one pass: two queries, a modal dialog, then
 * the booking. SessionParam carries the row's fields through both queries, which differ only in
 * the operation name, and is then cleared and refilled with the voucher number and the split
 * amounts for Pay. Each step that fails, is cancelled or finds nothing to collect returns arNone
 * before anything is booked.
 */
#include "modules/trade/widgets/CatSellPay.h"

#include "base/VelRound.h"
#include "core/cio_cat_special.h"
#include "core/cio_sys_data.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QLineEdit>

namespace CatSellPayImpl {
QString CT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace CatSellPayImpl

using CatSellPayImpl::CT;

TfrmCatSellPay::TfrmCatSellPay(QWidget* Parent) : TfrmCsmFrontCashierPay(Parent) {
  setObjectName(CT("frmCatSellPay"));
  // With the card box disabled its amount stays at the 0.00 set on showing, so confirming does not
  // open the card and password dialog.
  SetCardPayment(false);
}

void TfrmCatSellPay::showEvent(QShowEvent* Event) {
  TfrmCsmFrontCashierPay::showEvent(Event);
  // Must follow the base call, which puts the focus in the salesman box.
  flt_mPayByCash->setFocus(Qt::OtherFocusReason);
}

TVelActionResult TCatSellPay::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  // Kept apart from SessionParam because the voucher number is read from it after the session has
  // been cleared.
  const TVelParameters row(GetCurrentRecordParamStr(QString()));
  if (row.Count() == 0) {
    VelDialogs::ShowInfo(CT("请选择需要付款的记录。"));
    return arNone;
  }
  // The row's fields under their own names and without the table's prefix.
  SessionParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
  Tcio_sys_data data(VelSuiteLocation(GlobalParam));
  SessionParam.SetValue(CT("会话信息.操作名称"), CT("收款信息查询"));
  if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return arNone;
  // A single returned row is enough to count the voucher as paid.
  if (const TVelRecordsetPtr paid = VarToRecordset(rstrs); paid && !paid->IsEmpty()) {
    VelDialogs::ShowInfo(CT("当前单据已经完成收款。"));
    return arNone;
  }
  SessionParam.SetValue(CT("会话信息.操作名称"), CT("应收金额查询"));
  if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return arNone;
  const TVelRecordsetPtr due = VarToRecordset(rstrs);
  if (!due || due->IsEmpty()) {
    VelDialogs::ShowInfo(CT("没有发现当前单据的信息，该单据可能已经被删除。"));
    return arNone;
  }
  due->First();
  TfrmCatSellPay dialog;
  dialog.FunctionSchema = FFunctionSchema;
  dialog.GlobalParamstr = GlobalParamstr();
  // The amount due is taken by position, from the first column of the first row.
  dialog.SetAmount(due->AsFloat(0));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return arNone;

  const QString vocno = row.GetValue(table + CT("_sVocno")).toString();
  const TVelPaymentSplit& split = dialog.Split();
  // Drops the row's fields and the query's operation name, so Pay receives only the values set
  // below.
  SessionParam.Clear();
  SessionParam.SetValue(CT("sVocno"), vocno);
  SessionParam.SetValue(CT("sRefno"), vocno);
  const std::pair<const char*, TVelPaymentSplit::TMeans> means[] = {
      {"mPayByCash", TVelPaymentSplit::pmCash},     {"mPayByBank", TVelPaymentSplit::pmBank},     {"mPayByCard", TVelPaymentSplit::pmCard},
      {"mPayByCheque", TVelPaymentSplit::pmCheque}, {"mPayByCoupon", TVelPaymentSplit::pmCoupon}, {"mPayByCredit", TVelPaymentSplit::pmCredit},
      {"mTrunc", TVelPaymentSplit::pmTrunc}};
  for (const auto& [name, m] : means) SessionParam.SetValue(QString::fromLatin1(name), VelRoundMoney(split.Value(m)));
  // A negative change is sent as 0.
  SessionParam.SetValue(CT("mChange"), VelRoundMoney(split.Change() > 0 ? split.Change() : 0.0));
  Tcio_cat_special proxy(VelSuiteLocation(GlobalParam));
  if (proxy.Pay(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return arNone;
  VelDialogs::ShowInfo(CT("收款成功。"));
  return arTrue;
}
