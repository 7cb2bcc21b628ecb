/*
 * Opens a modal detail window on the records that share the current row's trace number. Execute
 * loads the row, builds the condition and the target function's name with the two static helpers,
 * and passes both to the window.
 */
#include "modules/production/widgets/mcs_task_all_info_trace.h"

#include "definitions/VelFunctionSchema.h"
#include "runtime/VelFunctionTargets.h"
#include "statements/widgets/sys_detail_frm.h"

// Function "A" with caption "B\C" gives "A-B-C".
QString Tmcs_task_all_info_trace::TraceFunction(const QString& Function, const QString& Caption) {
  return Function + QLatin1Char('-') + QString(Caption).replace(QLatin1Char('\\'), QLatin1Char('-'));
}

QString Tmcs_task_all_info_trace::TraceCondition(const QString& Table, const QString& TraceNo) {
  return QStringLiteral("WHERE ") + Table + QStringLiteral(".sTraceNo = ") + VelSqlQuoted(TraceNo);
}

TVelActionResult Tmcs_task_all_info_trace::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
  SessionParam.SetStr(GetCurrentRecordParamStr(table));
  // The trace number is read from RecordParam, where field names carry the table prefix.
  SessionParam.SetValue(QStringLiteral("wherestr"),
                        TraceCondition(table, RecordParam.GetValue(table + QStringLiteral("_sTraceNo")).toString()));
  const QString target =
      TraceFunction(GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), ActionInfo().Caption());
  Tfrm_sys_detail window;
  // The target's globals must be set before FormInit, and the condition follows as navigation
  // values.
  window.SetGlobalParamstr(VelTargetGlobalParamstr(GlobalParam, target));
  window.FormInit();
  window.SetNavParamStr(SessionParamstr());
  window.ShowModal();
  return result;
}
