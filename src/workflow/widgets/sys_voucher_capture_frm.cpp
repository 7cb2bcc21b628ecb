/*
 * Saves each generated row as part of a voucher and shows the result in the target grid.
 * BeforeGenerate collects the target's head key fields once, and GenerateRecord passes them to the
 * shared saver for each row, so it has to run after BeforeGenerate.
 */
#include "workflow/widgets/sys_voucher_capture_frm.h"

#include "core/cio_sys_voucher.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

// Key elements named sNo and sDate in a head section give "sNo;sDate;". A missing schema, or one
// without datas, gives an empty string, which Generate treats as an error.
QString TVelVoucherCaptureSaver::HeadKeyFields(const TVelFunctionSchema* Target) {
  QString keys;
  if (!Target || Target->Datas().Count() == 0) return keys;
  const TVelDataInfo* data = Target->Datas().Default();
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    const QString section = e->Section().trimmed();
    if (!e->IsAK()) continue;
    if (section.compare(QStringLiteral("基本"), Qt::CaseInsensitive) != 0 && section.compare(QStringLiteral("表头"), Qt::CaseInsensitive) != 0)
      continue;
    keys += e->FieldName() + QLatin1Char(';');
  }
  return keys;
}

bool TVelVoucherCaptureSaver::Generate(Tfrm_sys_capture& Form, const QString& HeadAK, bool& Abort) {
  if (HeadAK.isEmpty()) {
    VelDialogs::MessageBox(QStringLiteral("未在单据头上发现唯一性字段的定义，无法进行单据的装入。"), QStringLiteral("信息"),
                           TVelMsgIcon::Information, mbOK);
    // Abort is set only here, because a missing key concerns the target and not the single row; a
    // failed SaveSingle returns false and leaves Abort as it was.
    Abort = true;
    return false;
  }
  Form.Globals().SetValue(QStringLiteral("单据信息.单据头AK字段"), HeadAK);
  const QString table = Form.CaptureParam().GetValue(QStringLiteral("会话信息.操作表名")).toString();
  Tcio_sys_voucher proxy(VelSuiteLocation(Form.Globals()));
  if (proxy.SaveSingle(Form.GlobalParamstr(), Form.RecordParamstr(), Form.CaptureParam().Str(), Form.rstno, Form.rststr, Form.rstrs) != 1)
    return false;
  bool append = false;
  if (IVelActionGrid* grid = Form.TargetGrid()) {
    const TVelRecordsetPtr saved = VarToRecordset(Form.rstrs);
    const QString field = table + QStringLiteral("_vid");
    const int from = saved && !saved->IsEmpty() ? saved->FieldIndex(field) : -1;
    const QVariant vid = from >= 0 ? saved->ValueAt(0, from) : QVariant();
    append = true;
    if (const TVelRecordsetPtr shown = grid->GridDataSet()) {
      const int at = shown->FieldIndex(field);
      // With vids 11 and 12 shown and 12 saved, the second row sets append to false and ends the
      // loop. If the grid lacks the vid field, the loop never runs and append stays true; without
      // a grid it stays false.
      for (int r = 0; at >= 0 && r < shown->RecordCount() && append; ++r)
        append = shown->TextAt(r, at) != vid.toString();
    }
  }
  Form.AppendGeneratedRecord(Form.rstrs, append);
  return true;
}

void Tfrm_sys_voucher_capture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  FHeadAK = TVelVoucherCaptureSaver::HeadKeyFields(TargetSchema());
}

bool Tfrm_sys_voucher_capture::GenerateRecord(bool& Abort) { return TVelVoucherCaptureSaver::Generate(*this, FHeadAK, Abort); }
