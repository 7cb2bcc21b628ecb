#pragma once
// 复制 of a product label: the copy's date is today and the fields of the
// form's group "基本信息" cannot be changed in the dialog.
#include "actions/widgets/VelInsertActions.h"

class TLblProductCopy : public TVelCopy {
  VEL_CLASS(TLblProductCopy, TVelCopy)
protected:
  void BeforeShowDialog() override;
};
