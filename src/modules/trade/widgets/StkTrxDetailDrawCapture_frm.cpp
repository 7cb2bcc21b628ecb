/*
 * Turns one captured source line into issue records by one of three routes, and the first that
 * fits ends the call. A line with a previous process gives one record without a query, a line
 * whose query answers components gives one record per component, and otherwise the user may type
 * the values of a single record. BeforeGenerate opens the data proxy that the query needs, and
 * AfterGenerate releases it.
 */
#include "modules/trade/widgets/StkTrxDetailDrawCapture_frm.h"

#include "core/cio_sys_data.h"
#include "platform/dialogs/VelDialogs.h"

TfrmStkTrxDetailDrawCapture::TfrmStkTrxDetailDrawCapture(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
TfrmStkTrxDetailDrawCapture::~TfrmStkTrxDetailDrawCapture() = default;

void TfrmStkTrxDetailDrawCapture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  cio_sys_data = std::make_unique<Tcio_sys_data>(TVelParameters(GlobalParamstr()).GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
}

void TfrmStkTrxDetailDrawCapture::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_sys_data.reset();
}

bool TfrmStkTrxDetailDrawCapture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  QVariant inserted;
  TVelParameters& capture = CaptureParam();
  const QString previous = capture.GetValue(QStringLiteral("sPrevProc")).toString().trimmed();
  // The trimmed previous process replaces sPhase, and the call returns before sRotno is cleared or
  // the component query is sent.
  if (!previous.isEmpty()) {
    capture.SetValue(QStringLiteral("sPhase"), previous);
    return InsertTargetRecord(capture, inserted, true);
  }
  if (!cio_sys_data) BeforeGenerate();
  // Cleared before the parameters are copied to the session and to base, so the line's own sRotno
  // reaches neither the query nor the component records.
  capture.SetValue(QStringLiteral("sRotno"), QVariant());
  SessionParam().AddParamstr(capture.Str());
  SessionParam().SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("子件查询"));
  if (cio_sys_data->query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  const TVelRecordsetPtr components = VarToRecordset(rstrs);
  if (components && !components->IsEmpty()) {
    const QVariant base = capture.Str();
    bool all = true;
    for (int r = 0; r < components->RecordCount(); ++r) {
      // Each component starts from a fresh copy of base, so nothing set for one component carries
      // over to the next.
      TVelParameters values(TVelParameters(base).Str());
      for (int f = 0; f < components->FieldCount(); ++f) values.SetValue(components->FieldDef(f).Name, components->ValueAt(r, f));
      // The insert stands left of && so that it runs even after a failure: with three components
      // and the second refused, the third is still inserted and the result is false.
      all = InsertTargetRecord(values, inserted, true) && all;
    }
    return all;
  }
  if (VelDialogs::MessageBox(QStringLiteral("尚未为产品“") + capture.GetValue(QStringLiteral("sName")).toString() +
                                 QStringLiteral("”定义产品料单，是否需要手工输入物料信息进行出库？"),
                             QStringLiteral("警告"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return false;
  // The flag is switched on just for this input, and the saved setting is put back before the
  // insert so that later lines follow it again.
  const bool ask = SessionBeforeCapture();
  SetSessionBeforeCapture(true);
  const bool confirmed = InputCaptureParams();
  SetSessionBeforeCapture(ask);
  return confirmed && InsertTargetRecord(capture, inserted, true);
}
