#pragma once
// Hand-over nodes of a function's tree. A click opens a capture function
// (a window derived from Tfrm_sys_capture) as a modal dialog over the
// window: its rows become records of the window's function and land in
// its grid. The capture function is the node's "TargetFunction" parameter,
// else "<功能名称>-<node path with "\" as "-">"; the window is kept for the
// next click.
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelActionNode.h"

#include <memory>

class Tfrm_sys_capture;
class TVelFunctionSchema;

// The steps of opening a hand-over window that nodes and buttons share.
namespace VelCaptureSteps {
// The name when the catalogue knows it; otherwise "" after the message
// "未找到功能 “X” 的定义信息。".
QString KnownFunction(const QString& Name);
// The hand-over window's global parameters: the action's, the function's
// catalogue values and the action's function named as the source.
QVariant WindowParamstr(const TVelBaseAction& Action, const QString& FunctionName);
// The window of the class named by "功能信息.功能类名", which must derive
// from BaseClass ("数据交接类需要从 <BaseClass> 派生。"), given the
// action's parameters and grid; not standalone, not yet initialised.
std::unique_ptr<Tfrm_sys_capture> CreateForm(const TVelBaseAction& Action, const TVelParameters& Parameters, const QString& BaseClass);
}  // namespace VelCaptureSteps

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

// A toolbar button that opens a hand-over window: the function named by
// the button's Session text, else its parameter "TargetFunction". The
// window is kept with its schema and rows and shown again, with the
// session values of the new press, at the next one. Always enabled.
class TVelCaptureButton : public TVelActionButton {
  VEL_CLASS(TVelCaptureButton, TVelActionButton)
public:
  TVelCaptureButton();
  ~TVelCaptureButton() override;
  TVelActionResult Execute(QVariant& rec) override;

  Tfrm_sys_capture* Form() const { return frm_sys_capture.get(); }

protected:
  bool GetEnabled() const override { return true; }

private:
  std::shared_ptr<TVelFunctionSchema> CaptureSchema;
  std::unique_ptr<Tfrm_sys_capture> frm_sys_capture;
};
