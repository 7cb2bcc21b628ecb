/*
 * Fills captured rows with prices or costs that the server works out for a chosen business period.
 * ConfirmBeforeCapture stores the period in FPeriodSession, BeforeGenerate opens the proxy, and
 * InputCaptureParams merges period and row values into one query and copies the answer back into
 * the capture parameters. The product cost class changes nothing but the query name.
 */
#include "modules/trade/widgets/UamCostCalc_frm.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"
#include "statements/VelPeriodManager.h"

namespace {
QString UcT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TfrmUamMaterialPriceCalc::TfrmUamMaterialPriceCalc(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

TfrmUamMaterialPriceCalc::~TfrmUamMaterialPriceCalc() = default;

QString TfrmUamMaterialPriceCalc::QueryName() const { return UcT("材料价格查询"); }

QString TfrmUamProductCostCalc::QueryName() const { return UcT("成本计算"); }

bool TfrmUamMaterialPriceCalc::ConfirmBeforeCapture() {
  // Created and loaded on first use and kept until AfterGenerate, so confirming again before then
  // reuses the loaded periods.
  if (!FPeriodManager) {
    FPeriodManager = std::make_unique<TVelPeriodManager>();
    FPeriodManager->SetGlobalParamstr(GlobalParamstr());
    FPeriodManager->Refresh();
  }
  QString year, no;
  QVariant begin, end;
  // A cancelled dialog returns before the assignments below, so FPeriodSession keeps the period
  // chosen earlier.
  if (!FPeriodManager->ShowPeriodSelectDialog(UcT("业务期间"), year, no, begin, end)) return false;
  FPeriodSession.SetValue(QStringLiteral("sPeriodYear"), year);
  FPeriodSession.SetValue(QStringLiteral("sPeriodNo"), no);
  FPeriodSession.SetValue(QStringLiteral("dBeginDate"), begin);
  FPeriodSession.SetValue(QStringLiteral("dEndDate"), end);
  return true;
}

void TfrmUamMaterialPriceCalc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  FData = std::make_unique<Tcio_sys_data>(GlobalParam->GetValue(UcT("帐套信息.帐套位置")).toString());
}

void TfrmUamMaterialPriceCalc::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  FData.reset();
  FPeriodManager.reset();
}

bool TfrmUamMaterialPriceCalc::InputCaptureParams() {
  // Without the proxy from BeforeGenerate there is nothing to query with, and the row counts as
  // refused.
  if (!FData) return false;
  TVelParameters session;
  session.AddParamstr(FPeriodSession.Str());
  session.AddParamstr(CaptureParam().Str());
  // The target's table names the query's table.
  if (!session.Exists(UcT("会话信息.操作表名")) && TargetSchema())
    session.SetValue(UcT("会话信息.操作表名"), TVelParameters(TargetSchema()->GlobalParamstr()).GetValue(UcT("数据信息.表名")));
  // Written after the merge so that it replaces an operation name that came with the capture
  // parameters.
  session.SetValue(UcT("会话信息.操作名称"), QueryName());
  QVariant rows;
  int rstno = 0;
  QString rststr;
  if (FData->query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rows) != 1) return false;
  // The first row's fields overwrite capture parameters of the same name before the inherited
  // input runs, so that step works with the calculated values. An empty answer is no failure: the
  // parameters stay as they are and the input still follows.
  if (const TVelRecordsetPtr found = VarToRecordset(rows); found && !found->IsEmpty()) {
    found->First();
    const QStringList names = found->FieldNames();
    for (int f = 0; f < names.size(); ++f) CaptureParam().SetValue(names[f], found->Value(f));
  }
  return Tfrm_sys_capture::InputCaptureParams();
}
