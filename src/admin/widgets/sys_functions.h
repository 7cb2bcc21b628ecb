#pragma once
// The system functions of the function tree that open one small window or
// do one thing. Each is a non-visual function: the function manager creates
// it by name, hands it the global parameters and calls Execute, which opens
// its window modally and frees it when it closes.
#include "runtime/VelFunction.h"

class Tsys_backup : public TVelFunction {
  VEL_CLASS(Tsys_backup, TVelFunction)
public:
  void Execute() override;
};

class Tsys_restore : public TVelFunction {
  VEL_CLASS(Tsys_restore, TVelFunction)
public:
  void Execute() override;
};

class Tsys_about : public TVelFunction {
  VEL_CLASS(Tsys_about, TVelFunction)
public:
  void Execute() override;
};

class Tsys_change_password : public TVelFunction {
  VEL_CLASS(Tsys_change_password, TVelFunction)
public:
  void Execute() override;
};

class Tsys_data_carry : public TVelFunction {
  VEL_CLASS(Tsys_data_carry, TVelFunction)
public:
  void Execute() override;
};

class Tsys_user_config : public TVelFunction {
  VEL_CLASS(Tsys_user_config, TVelFunction)
public:
  void Execute() override;
};

// 系统管理 → 数据转储: the dump window (Tfrm_sys_data_transfer), modally.
class Tsys_data_transfer : public TVelFunction {
  VEL_CLASS(Tsys_data_transfer, TVelFunction)
public:
  void Execute() override;
};

// 系统管理 → 系统提醒: the reminder window (Tfrm_sys_notify), modally.
class Tsys_subscribe : public TVelFunction {
  VEL_CLASS(Tsys_subscribe, TVelFunction)
public:
  void Execute() override;
};

// Opens the service provider's web site ("服务商信息.网址") in the desktop's
// browser; only an http or https address is opened.
class Tsys_website : public TVelFunction {
  VEL_CLASS(Tsys_website, TVelFunction)
public:
  void Execute() override;
};

// The stand-in of a function that is not finished: shows the function's
// parameter text, or "当前功能正在开发中。".
class Tsys_developing_error : public TVelFunction {
  VEL_CLASS(Tsys_developing_error, TVelFunction)
public:
  void Execute() override;
};

// Opens an http or https address (an address without a scheme is taken as
// http) in the desktop's browser; anything else is refused with a message.
// Answers whether the address was handed to the browser.
bool SysOpenWebAddress(const QString& Address);

// Registers the system functions and their windows in VelClassRegistry().
// Calling it again changes nothing.
void RegisterSystemClasses();

// 系统管理 → 产品升级: the product upgrade window (Tfrm_sys_product_upgrade), modally.
class Tsys_product_upgrade : public TVelFunction {
  VEL_CLASS(Tsys_product_upgrade, TVelFunction)
public:
  void Execute() override;
};
