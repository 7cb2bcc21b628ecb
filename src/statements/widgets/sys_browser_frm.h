#pragma once
// Small page windows: "内部浏览器" shows the address of its navigation
// parameter "功能信息.初始功能" (a blank page without one); "电子邮件" and
// "传真" are placeholders that say the function is still being built.
#include "core/widgets/VelForm.h"
#include "runtime/widgets/VelWebBrowser.h"

#include <memory>

class Tfrm_sys_browser : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_browser, TVelForm)

public:
  explicit Tfrm_sys_browser(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_browser() override;

  bool FormInit() override;
  TVelWebBrowser* Browser() const { return FBrowser.get(); }

private:
  std::unique_ptr<TVelWebBrowser> FBrowser;
};

// The panel "当前功能正在开发中..." of the placeholder windows.
class Tfrm_sys_email : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_email, TVelForm)

public:
  explicit Tfrm_sys_email(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

class Tfrm_sys_fax : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_fax, TVelForm)

public:
  explicit Tfrm_sys_fax(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
