#pragma once
// Placeholders for what is not available yet: the tree-node kind
// TVelNotImplementedNode (a click says "本功能正在开发中"), the non-visual
// function Tfrm_sys_notimplemented ("当前功能正在开发中...") and the window
// Tfrm_sys_sms "短信", which only says so.
#include "core/widgets/VelForm.h"
#include "runtime/VelFunction.h"
#include "runtime/widgets/VelActionNode.h"

class TVelNotImplementedNode : public TVelActionNode {
  VEL_CLASS(TVelNotImplementedNode, TVelActionNode)
public:
  // Raises "本功能正在开发中".
  TVelActionResult Execute(QVariant& rec) override;

protected:
  // The first part of the caption ("资料" of 资料\客户) when it is a plain
  // file name; otherwise none.
  QString GetImageName() const override;
};

class Tfrm_sys_notimplemented : public TVelFunction {
  VEL_CLASS(Tfrm_sys_notimplemented, TVelFunction)
public:
  void Execute() override;
};

class Tfrm_sys_sms : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_sms, TVelForm)

public:
  explicit Tfrm_sys_sms(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
