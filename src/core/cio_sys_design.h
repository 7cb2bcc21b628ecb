#pragma once
// Proxy of the design object of the developer tools: design rows, table
// creation, SQL generation, data definitions, definition records and XML
// export.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_DESIGN_METHODS(M) \
  M(GetFunctionSchema, "GetFunctionSchema") \
  M(CreateTable, "CreateTable") \
  M(GenSqlString, "GenSqlString") \
  M(GetDataDefine, "GetDataDefine") \
  M(DeleteSystem, "DeleteSystem") \
  M(LoadData, "LoadData") \
  M(LoadDataDic, "LoadDataDic") \
  M(LoadConstraint, "LoadConstraint") \
  M(LoadMigration, "LoadMigration") \
  M(LoadDataDesign, "LoadDataDesign") \
  M(SaveDataAsXml, "SaveDataAsXml") \
  M(LoadRelation, "LoadRelation")

class Tcio_sys_design : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_design)
  VEL_CIO_SYS_DESIGN_METHODS(VEL_PROXY_METHOD)
};
