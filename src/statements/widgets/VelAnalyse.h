#pragma once
// TVelAnalyse: the toolbar action "分析" (granted as "查询") that opens the
// group-by analysis of the function ("数据分析", Tfrm_sys_analyse) modally,
// captioned with the function's display name and "分析".
#include "runtime/widgets/VelActionButton.h"

class TVelAnalyse : public TVelActionButton {
  VEL_CLASS(TVelAnalyse, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
  QString GetGrantName() const override { return QStringLiteral("查询"); }
};
