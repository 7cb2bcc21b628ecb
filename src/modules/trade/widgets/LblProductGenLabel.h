#pragma once
// 标签生成 of the product labels: the first input ("Gen_Session", kept for
// the action's life) names the label archive and may bring the two barcode
// rules and the captions of the values they need ("sSession"), else they
// come with the archive's record ("标签信息"), whose layout (oContent) is
// copied into every label. The
// second input ("Before_Gen", a copy of the form with only the needed
// edits shown, "次条码" always, the serial range with "产品序列号") asks
// those values; then one label record per serial number is inserted, its
// barcodes expanded from the rules (VelBarCodeRule.h).
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tcio_sys_data;
class TVelFormInfo;
class TVelProgressIndicator;
class Tfrm_sys_session;

class TLblProductGenLabel : public TVelActionButton {
  VEL_CLASS(TLblProductGenLabel, TVelActionButton)
public:
  TLblProductGenLabel();
  ~TLblProductGenLabel() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The rule inputs; false when cancelled.
  bool InputBeforeGen(const QString& Session);
  // The dialog's check: an inspection date before the production date asks.
  static bool ValidateBeforeGen(const QVariant& Value);
  void GenerateLabels(TVelProgressIndicator* Indicator);
  // The form "Before_Gen" as the last InputBeforeGen showed it (a copy).
  const TVelFormInfo* BeforeGenForm() const { return FBeforeGen.get(); }

protected:
  bool GetEnabled() const override { return true; }

private:
  bool LoadLabelLayout(QByteArray& Layout);
  QString FTableName;
  std::unique_ptr<Tfrm_sys_session> frmSession;
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
  std::unique_ptr<TVelFormInfo> FBeforeGen;
};
