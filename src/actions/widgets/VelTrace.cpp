/*
 * Builds the trace window for the current record from the function's schema and runs it modally.
 * The row is merged into both parameter sets, captions and values are put on the form, and the
 * form then gets its parameters and traces before FormInit. The hook runs last before the window
 * shows.
 */
#include "actions/widgets/VelTrace.h"

#include "actions/widgets/sys_trace_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"

TVelActionResult TVelTrace::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const TVelFunctionSchema* schema = FunctionSchema();
  if (!schema || schema->Traces().Count() == 0) throw EVelError(QStringLiteral("未发现追溯的定义信息。"));
  const QString table = SessionParam.GetValue(QStringLiteral("会话信息.操作表名")).toString();
  for (TVelParameters* set : {&RecordParam, &SessionParam}) {
    // Full names come first, then the short ones; the element lookup by FullName below relies on
    // the full names.
    set->AddParamstr(GetCurrentRecordParamStr(QString()));
    set->AddParamstr(GetCurrentRecordParamStr(table));
  }
  Tfrm_sys_trace form;
  if (schema->Datas().Count() > 0) {
    const TVelDataInfo* data = schema->Datas().Default();
    for (int i = 0; i < data->ElementCount(); ++i) {
      const TVelElementInfo* e = data->Element(i);
      if (e->InteractiveMeans() != imInteractive && e->InteractiveMeans() != imInput) continue;
      const QVariant v = RecordParam.GetValue(e->FullName());
      form.AddInfoItem(e->Caption(), VarIsEmptyOrNull(v) ? QString() : v.toString());
    }
  }
  // A copy, so the window's function name does not replace the action's own in GlobalParam.
  TVelParameters global(GlobalParam.Str());
  global.SetValue(QStringLiteral("功能信息.功能名称"),
                  VelActionFunctionName(GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), ActionInfo().Caption()));
  form.SetGlobalParamstr(global.Str());
  form.SetRecordParamstr(RecordParam.Str());
  form.SetSessionParamstr(SessionParam.Str());
  form.SetTraces(&schema->Traces());
  form.FormInit();
  if (OnFormReady) OnFormReady(&form);
  form.ShowModal();
  return result;
}
