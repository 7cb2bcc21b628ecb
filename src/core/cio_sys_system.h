#pragma once
// Proxy of the system object: log-on and log-off, system check, account
// suites, passwords, user parameters and configuration, grants, the function
// catalogue and menus, periods, definition scripts, the operation log,
// resources, elements and relations.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_SYSTEM_METHODS(M) \
  M(Login, "Login") \
  M(Logout, "Logout") \
  M(CheckSystem, "CheckSystem") \
  M(InitSystem, "InitSystem") \
  M(SaveGrant, "SaveGrant") \
  M(ChgPasswd, "ChgPasswd") \
  M(GetAccLst, "GetAccLst") \
  M(Backup, "Backup") \
  M(Restore, "Restore") \
  M(GetAllUsers, "GetAllUsers") \
  M(GetUserParam, "GetUserParam") \
  M(SetUserParam, "SetUserParam") \
  M(GetAllFunction, "GetAllFunction") \
  M(GetValidFunction, "GetValidFunction") \
  M(GetMenus, "GetMenus") \
  M(GetAllMenus, "GetAllMenus") \
  M(GetDeploys, "GetDeploys") \
  M(GetPeriods, "GetPeriods") \
  M(GetFunctionSchema, "GetFunctionSchema") \
  M(GetSystemParam, "GetSystemParam") \
  M(SetSystemParam, "SetSystemParam") \
  M(DownloadFunction, "DownloadFunction") \
  M(UploadFunction, "UploadFunction") \
  M(GetUserConfig, "GetUserConfig") \
  M(GetAllGrant, "GetAllGrant") \
  M(GetSubFunctions, "GetSubFunctions") \
  M(WriteLog, "WriteLog") \
  M(GetUserGrant, "GetUserGrant") \
  M(GetResource, "GetResource") \
  M(GetElements, "GetElements") \
  M(GetDefElements, "GetDefElements") \
  M(GetRelItems, "GetRelItems")

class Tcio_sys_system : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_system)
  VEL_CIO_SYS_SYSTEM_METHODS(VEL_PROXY_METHOD)
};
