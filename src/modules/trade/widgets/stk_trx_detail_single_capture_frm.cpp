/*
 * Stores goods piece by piece for a hand-over, one product at a time. GenerateRecord queries the
 * barcode rule of the current source line, gives a scan window that rule, the product's identity
 * and an OnInsert callback, and runs it modally. Posted lines reach the callback through
 * InsertLine, and AfterPost closes the window with mrOk once the scan list is empty, which makes
 * GenerateRecord return true. The rule and product fields must be set before FormInit, which
 * builds the product label from them and applies the rule.
 */
#include "modules/trade/widgets/stk_trx_detail_single_capture_frm.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace StkSingleCaptureImpl {

QString SG(const char* utf8) { return QString::fromUtf8(utf8); }

// A value of the capture line under the ledger's name, else the list's short one.
QString Goods(const TVelParameters& Capture, const char* Ledger, const char* Short) {
  // An empty ledger value counts as missing: with sItemCode empty and sCode "A1" the result is
  // "A1". If both are empty, so is the result.
  const QString value = Capture.GetValue(QString::fromLatin1(Ledger)).toString();
  return value.isEmpty() ? Capture.GetValue(QString::fromLatin1(Short)).toString() : value;
}

}  // namespace StkSingleCaptureImpl

using StkSingleCaptureImpl::SG;

// ---- the scanning window of one product -------------------------------------------

bool Tfrm_stk_trx_detail_single_capture::FormInit() {
  const bool result = Tfrm_stk_trx_detail_scan::FormInit();
  const QString w = GetActionCaption();
  setWindowTitle(SG("单件") + w);
  // One product, one rule: no rule choice, no source vouchers.
  cbo_Names->hide();
  btn_select->hide();
  FVoucherPanel->hide();
  FVoucherTitle->hide();
  // The label belongs to the window through its Qt parent. Each FormInit call would add another
  // one, so call it once per window.
  pnl_ItemInfo = new QLabel(SG("编码: ") + ItemCode + SG(" 名称: ") + ItemName, this);
  pnl_ItemInfo->setObjectName(QStringLiteral("pnl_ItemInfo"));
  layout()->addWidget(pnl_ItemInfo);
  // Applied after the base setup, so that the product's own rule is the one in force when scanning
  // starts.
  UseRule(BarCodeRule);
  return result;
}

QString Tfrm_stk_trx_detail_single_capture::NoRuleText() const { return SG("尚未设置物料序号规则，请先进行条码规则的设置。"); }

bool Tfrm_stk_trx_detail_single_capture::AcceptGoods(const TVelParameters& Session) {
  // Blanks at the ends and letter case are ignored, so " ab-1 " matches "AB-1". An empty product
  // field matches only an empty scanned one.
  const auto same = [&](const char* field, const QString& expected) {
    return Session.GetValue(QString::fromLatin1(field)).toString().trimmed().compare(expected.trimmed(), Qt::CaseInsensitive) == 0;
  };
  if (same("sItemCode", ItemCode) && same("sItemName", ItemName) && same("sItemSpec", ItemSpec) && same("sItemType", ItemType))
    return true;
  const QString br = QStringLiteral("\n\r");
  VelDialogs::ShowInfo(SG("当前正在处理的物料信息为：") + br + br + SG("物料编码: ") + ItemCode + br + SG("物料名称: ") + ItemName + br +
                       SG("物料规格: ") + ItemSpec + br + SG("物料型号: ") + ItemType + br + br + SG("请选择正确的物料进行扫描。"));
  return false;
}

// Without a callback the line counts as refused.
bool Tfrm_stk_trx_detail_single_capture::InsertLine(TVelParameters& Session) { return OnInsert && OnInsert(this, Session.Str()); }

void Tfrm_stk_trx_detail_single_capture::AfterPost() {
  // Lines still listed keep the window open for another attempt.
  if (ScanLines()->IsEmpty()) SetModalResult(mrOk);
}

// ---- the hand-over ------------------------------------------------------------------

TfrmStkTrxDetailSingleCapture::TfrmStkTrxDetailSingleCapture(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
// Defined here because the unique_ptr member needs the complete Tcio_sys_data type, which the
// header only declares.
TfrmStkTrxDetailSingleCapture::~TfrmStkTrxDetailSingleCapture() = default;

void TfrmStkTrxDetailSingleCapture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  // One data object serves every line of a generation run; AfterGenerate releases it.
  cio_sys_data = std::make_unique<Tcio_sys_data>(TVelParameters(GlobalParamstr()).GetValue(SG("帐套信息.帐套位置")).toString());
}

void TfrmStkTrxDetailSingleCapture::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_sys_data.reset();
}

bool TfrmStkTrxDetailSingleCapture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // Covers a call made without a preceding BeforeGenerate, since the query below needs the data
  // object.
  if (!cio_sys_data) BeforeGenerate();
  TVelParameters& capture = CaptureParam();
  // The operation name goes into a separate session object, not into capture, whose text is taken
  // again below for the stored record.
  TVelParameters session(capture.Str());
  session.SetValue(SG("会话信息.操作名称"), SG("条码规则查询"));
  int no = 0;
  QString text;
  QVariant rows;
  // Asked as the hand-over's own function (its schema's parameters).
  if (cio_sys_data->query(FunctionSchema()->GlobalParamstr(), RecordParamstr(), session.Str(), no, text, rows) != 1) return false;
  const TVelRecordsetPtr rules = VarToRecordset(rows);
  // Only the first row's rule is used. A null recordset, no rows and a blank rule all end in the
  // message below, while a failed query returns false before it.
  const QString rule = rules && !rules->IsEmpty() ? VelCellText(*rules, 0, QStringLiteral("sBarCodeRule")).trimmed() : QString();
  if (rule.isEmpty()) {
    VelDialogs::ShowInfo(SG("未发现当前物料的条码规则信息"));
    return false;
  }
  std::unique_ptr<Tfrm_stk_trx_detail_single_capture> form = CreateSingleCaptureForm();
  TVelParameters global(GlobalParamstr());
  // The suffix selects the single-piece function: target "采购入库" becomes "采购入库-单件入库" in the receipt
  // window.
  global.SetValue(SG("功能信息.功能名称"), FunctionSchema()->CaptureInfo().TargetFunction().trimmed() + SingleSuffix());
  form->SetGlobalParamstr(global.Str());
  form->BarCodeRule = rule;
  form->ItemCode = StkSingleCaptureImpl::Goods(capture, "sItemCode", "sCode");
  form->ItemName = StkSingleCaptureImpl::Goods(capture, "sItemName", "sName");
  form->ItemSpec = StkSingleCaptureImpl::Goods(capture, "sItemSpec", "sSpec");
  form->ItemType = StkSingleCaptureImpl::Goods(capture, "sItemType", "sType");
  const QVariant line = capture.Str();
  // The callback is held by form, which is destroyed when this method returns, so the captured
  // this outlives it.
  form->OnInsert = [this, line](QObject*, const QVariant& scanned) {
    // The group's values, then the source line's, then the piece's.
    TVelParameters values(GetGroupByParamstr());
    values.AddParamstr(line);
    // A column the piece left empty keeps the source line's value.
    const TVelParameters piece(scanned);
    // With sItemSpec "10mm" on the source line, a piece with "12mm" replaces it. A quantity of 0
    // also replaces, because only empty text is skipped.
    for (int i = 0; i < piece.Count(); ++i)
      if (!piece.GetValueAt(i).toString().isEmpty()) values.SetValue(piece.GetName(i), piece.GetValueAt(i));
    QVariant stored;
    return InsertTargetRecord(values, stored, true);
  };
  form->FormInit();
  return form->ShowModal() == mrOk;
}

std::unique_ptr<Tfrm_stk_trx_detail_single_capture> TfrmStkTrxDetailSingleRecCapture::CreateSingleCaptureForm() {
  return std::make_unique<Tfrm_stk_trx_detail_single_rec_capture>(this);
}

std::unique_ptr<Tfrm_stk_trx_detail_single_capture> TfrmStkTrxDetailSingleIssCapture::CreateSingleCaptureForm() {
  return std::make_unique<Tfrm_stk_trx_detail_single_iss_capture>(this);
}
