#pragma once
// 缺陷处理 of a production row: the defect voucher of the row's voucher
// number and item, kept in the function "生产管理-缺陷处理". The voucher
// found by the business server ("缺陷单定位") opens in the defect dialog;
// without one a new voucher opens, its head holding the row's values. The
// dialog stores head and lines together; once stored, a new voucher keeps
// the id the server gave it, so a second 保存 updates the same voucher.
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class QStatusBar;
class TVelFunctionSchema;

// "单据录入" with 保存, 删除 (the current line only) and 关闭; the closing
// question comes whenever the head or the lines changed.
class Tfrm_man_trx_detail_fault : public Tfrm_sys_voucher_gaf {
  Q_OBJECT

public:
  explicit Tfrm_man_trx_detail_fault(QWidget* AOwner = nullptr);

  bool IsModified() const override;
  QStatusBar* StatusBar() const { return stb_main; }
  static const TVelEntryLook& Look();

private:
  QStatusBar* stb_main = nullptr;
};

class TManTrxDetailFault : public TVelActionButton {
  VEL_CLASS(TManTrxDetailFault, TVelActionButton)
public:
  TManTrxDetailFault();
  ~TManTrxDetailFault() override;
  // arTrue once the dialog closed; a failed lookup has shown its message
  // and opens nothing.
  TVelActionResult Execute(QVariant& rec) override;

  // The function of the defect vouchers.
  static QString FaultFunction() { return QString::fromUtf8("生产管理-缺陷处理"); }

protected:
  // The defect function's schema, made once.
  virtual std::shared_ptr<TVelFunctionSchema> MakeSchema() const;

private:
  std::shared_ptr<TVelFunctionSchema> FSchema;
  QString FTableName;
};
