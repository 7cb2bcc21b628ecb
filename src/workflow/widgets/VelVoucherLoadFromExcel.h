#pragma once
// TVelVoucherLoadFromExcel (装入 of a voucher function): every sheet row is
// one voucher line carrying its voucher's head fields (the elements of the
// sections 基本/表头). Each row goes through the voucher service's
// "SaveSingle", which puts the line into the voucher of the same head key
// ("单据信息.单据头AK字段") or a new one. A row that exists by the
// function's unique constraint is overwritten after "当前记录已经存在，是否
// 需要覆盖？" (with "不再提示" for the rest of the press); a row whose head is
// partly empty takes the rest from a voucher already listed.
#include "core/VelParameters.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelMessageBox;
class Tfrm_sys_data_loader;

class TVelVoucherLoadFromExcel : public TVelActionButton {
  VEL_CLASS(TVelVoucherLoadFromExcel, TVelActionButton)

public:
  TVelVoucherLoadFromExcel();
  ~TVelVoucherLoadFromExcel() override;
  void Initialize() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The loader's row handler.
  void LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  Tfrm_sys_data_loader* Loader() const { return frm_sys_data_loader; }
  // The field names of the head elements (sections 基本 and 表头).
  static QStringList HeadFields(const TVelFunctionSchema* Schema);

protected:
  QString GetGrantName() const override { return QStringLiteral("装入"); }
  bool GetEnabled() const override { return true; }

private:
  bool SaveLine(const char* Operation, QString& ErrorMsg);
  void CompleteHead();

  QString TableName;
  TVelParameters FAdditionalParam;
  QStringList FVoucherHeadFields;
  std::unique_ptr<TVelMessageBox> FMessageBox;
  Tfrm_sys_data_loader* frm_sys_data_loader = nullptr;
};
