#pragma once
// Hand-over nodes of a function's tree. A click opens a capture function
// (a window derived from Tfrm_sys_capture) as a modal dialog over the
// window: its rows become records of the window's function and land in
// its grid. The capture function is the node's "TargetFunction" parameter,
// else "<功能名称>-<node path with "\" as "-">"; the window is kept for the
// next click.
#include "runtime/widgets/VelActionNode.h"

#include <memory>

class Tfrm_sys_capture;
class TVelFunctionSchema;

// What both node kinds share: the capture function's name and its window
// parameters (the opener named as the source).
class TVelCaptureNodeBase : public TVelActionNode {
  VEL_CLASS(TVelCaptureNodeBase, TVelActionNode)
public:
  // The capture function; empty when the catalogue does not know it (the
  // message "未找到功能 “X” 的定义信息。" has been shown).
  QString KnownCaptureFunction(const QString& Fallback) const;
  // The capture window's global parameters.
  QVariant CaptureWindowParamstr(const QString& FunctionName) const;
  // The window of the class named by "功能信息.功能类名", which must derive
  // from BaseClass ("数据交接类需要从 <BaseClass> 派生。"), given the node's
  // parameters and grid; not yet initialised.
  std::unique_ptr<Tfrm_sys_capture> CreateCaptureForm(const TVelParameters& Parameters, const QString& BaseClass) const;

protected:
  QString GetImageName() const override { return QStringLiteral("交接"); }
  bool GetEnabled() const override { return true; }
};

class TVelCapture : public TVelCaptureNodeBase {
  VEL_CLASS(TVelCapture, TVelCaptureNodeBase)
public:
  TVelCapture();
  ~TVelCapture() override;
  TVelActionResult Execute(QVariant& rec) override;

  Tfrm_sys_capture* Form() const { return frm_sys_capture.get(); }
  const std::shared_ptr<TVelFunctionSchema>& CaptureSchema() const { return FCaptureSchema; }

private:
  std::shared_ptr<TVelFunctionSchema> FCaptureSchema;
  std::unique_ptr<Tfrm_sys_capture> frm_sys_capture;
};
