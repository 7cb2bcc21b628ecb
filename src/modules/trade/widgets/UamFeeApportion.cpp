/*
 * Opens the apportionment voucher that belongs to the fee under the cursor. Execute derives the
 * apportionment function's schema from the fee function, asks FindVoucher for a stored voucher
 * under the fee's number, and shows the voucher dialog either loaded with that voucher or in
 * insert mode with a prefilled head. The schema is kept in FSchema for later clicks, and the fee's
 * values travel through SessionParam.
 */
#include "modules/trade/widgets/UamFeeApportion.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelFlatEditor.h"
#include "modules/trade/widgets/uam_fee_apportion_gaf_frm.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

namespace UamFeeApportionImpl {
QString F(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace UamFeeApportionImpl

using UamFeeApportionImpl::F;

TUamFeeApportion::TUamFeeApportion() = default;
TUamFeeApportion::~TUamFeeApportion() = default;

// Sends the query with the parameters of the apportionment function in Global, whose table name
// becomes the operation table, while the proxy's location comes from this action's own
// GlobalParam. Vid is the first column of the first row. It is set to -1 before the query, so a
// failed query also leaves -1, and the caller must test the return value to tell failure from a
// fee without a voucher.
bool TUamFeeApportion::FindVoucher(const QVariant& Global, const QString& Vocno, qint64& Vid) const {
  Vid = -1;
  TVelParameters session;
  session.SetValue(F("sVocno"), Vocno);
  session.SetValue(F("会话信息.操作名称"), F("费用分摊单据查询"));
  session.SetValue(F("会话信息.操作表名"), TVelParameters(Global).GetValue(F("数据信息.表名")).toString());
  Tcio_sys_data data(GlobalParam.GetValue(F("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (data.query(Global, QVariant(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr found = VarToRecordset(rstrs);
  if (found && !found->IsEmpty()) {
    found->First();
    Vid = found->Value(0).toLongLong();
  }
  return true;
}

TVelActionResult TUamFeeApportion::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // Built once and reused. The global parameters are copied first, so the changed function name
  // does not touch this action's own.
  if (!FSchema) {
    TVelParameters global(GlobalParamstr());
    global.SetValue(F("功能信息.功能名称"), ApportionFunction(GlobalParam.GetValue(F("功能信息.功能名称")).toString()));
    FSchema = std::make_shared<TVelFunctionSchema>();
    FSchema->SetGlobalParamstr(global.Str());
    FSchema->Initialize();
  }
  // The fee under the cursor, without its table's prefix.
  const TVelParameters fee(GetCurrentRecordParamStr(FTableName));
  qint64 vid = -1;
  if (!FindVoucher(FSchema->GlobalParamstr(), fee.GetValue(F("sVocno")).toString(), vid)) return result;
  SessionParam.SetStr(fee.Str());
  // The fee's amount becomes the voucher's total: a fee with mAmt 500 offers mTotalAmt 500 to the
  // head.
  SessionParam.SetValue(F("mTotalAmt"), fee.GetValue(F("mAmt")));

  Tfrm_uam_fee_apportion_gaf dialog;
  dialog.SetGlobalParamstr(FSchema->GlobalParamstr());
  // A plain pointer: FSchema keeps the schema alive for as long as this local dialog exists.
  dialog.FunctionSchema = FSchema.get();
  dialog.SetDataDicManager(DataDicManager());
  dialog.SetFormInfo(FSchema->Forms().GAF());
  dialog.FormInit();
  dialog.setWindowTitle(F("费用分摊"));
  dialog.LoadVoucher(vid);
  if (vid == -1) {
    // A new voucher: the head takes the fee's values it has edits for
    // (the fee's own amount is not a row's).
    TVelParameters head;
    // Keeps just the names the head has an edit for, so fee fields unknown to the voucher head are
    // not passed on.
    for (int i = 0, n = SessionParam.Count(); i < n; ++i)
      if (dialog.VoucherHead()->HasEdit(SessionParam.GetName(i))) head.SetValue(SessionParam.GetName(i), SessionParam.GetValueAt(i));
    dialog.SetSessionParamstr(head.Str());
    dialog.SetInsertMode(true);
  }
  // The dialog's own result is not used; the caller gets the inherited result however the dialog
  // closes.
  VelDialogs::ExecModal(&dialog);
  return result;
}
