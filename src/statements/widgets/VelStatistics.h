#pragma once
// "统计": the toolbar action that opens the statistics window of the
// function modally ("<display name>统计") and frees it when it closes.
#include "runtime/widgets/VelActionButton.h"

class TVelStatistics : public TVelActionButton {
  VEL_CLASS(TVelStatistics, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
  QString GetGrantName() const override { return QStringLiteral("查询"); }
};
