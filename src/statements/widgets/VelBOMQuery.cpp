/*
 * The action opens a modal window for the current row, building it on the first run and reusing it
 * afterwards.
 */
#include "statements/widgets/VelBOMQuery.h"

#include "runtime/VelFunctionTargets.h"
#include "statements/widgets/sys_bom_query_frm.h"

TVelBOMQuery::TVelBOMQuery() = default;
// The destructor is defined here, where the form's type is complete, because the unique_ptr member
// must be able to delete it.
TVelBOMQuery::~TVelBOMQuery() = default;

QString TVelBOMQuery::BOMFunctionName() const {
  return VelActionFunctionName(GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), ActionInfo().Caption());
}

TVelActionResult TVelBOMQuery::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The table name has to be read before SessionParam is cleared below.
  const QString table = SessionParam.GetValue(QStringLiteral("会话信息.操作表名")).toString();
  if (!frm_sys_bom_query) {
    // The function name and grants are changed in a separate parameter set, leaving the action's
    // own GlobalParam as it was.
    TVelParameters global(GlobalParam.Str());
    global.SetValue(QStringLiteral("功能信息.功能名称"), BOMFunctionName());
    VelHandOverFunctionGrants(global, BOMFunctionName());
    auto form = std::make_unique<Tfrm_sys_bom_query>(nullptr, false);
    form->SetGlobalParamstr(global.Str());
    form->FormInit();  // a window that cannot be laid out is not kept
    frm_sys_bom_query = std::move(form);
  }
  // The row under its short names, then under its full names.
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
  SessionParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  frm_sys_bom_query->SetSessionParamstr(SessionParam.Str());
  frm_sys_bom_query->ShowModal();
  return result;
}
