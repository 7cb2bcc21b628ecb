#pragma once
// "HTML": a page of the program's Help folder, named by the function's
// parameter text ("功能信息.功能参数"). A name that is missing, or that leads
// out of the Help folder, shows "无法找到文件：" and the name instead.
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelWebBrowser.h"

#include <memory>

class QLabel;

class Tfrm_sys_html : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_html, TVelForm)

public:
  explicit Tfrm_sys_html(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_html() override;

  bool FormInit() override;

  const QString& HelpPath() const { return FHelpPath; }
  TVelWebBrowser* Browser() const { return FBrowser.get(); }
  QWidget* BrowserPanel() const { return pnl_browser; }
  QLabel* MessagePanel() const { return lblMessage; }

  TVelInvokeFunctionByName OnInvokeFunction;

private:
  QString FHelpPath;
  QWidget* pnl_browser;
  QLabel* lblMessage;
  std::unique_ptr<TVelWebBrowser> FBrowser;
};
