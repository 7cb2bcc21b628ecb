/*
 * Fetches a report's content with a query and adds it to the capture parameters before the target
 * record is inserted from them.
 */
#include "workflow/widgets/sys_report_capture_frm.h"

#include "core/cio_sys_data.h"
#include "runtime/widgets/VelSuiteLocation.h"

bool Tfrm_sys_report_capture::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // A copy, so the operation name set for this query does not get into the capture parameters that
  // InsertTargetRecord receives. A result without content still leads to an insert.
  TVelParameters query(CaptureParam().Str());
  query.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("报表内容"));
  Tcio_sys_data proxy(VelSuiteLocation(Globals()));
  QVariant rows;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), query.Str(), rstno, rststr, rows) != 1) return false;
  const TVelRecordsetPtr content = VarToRecordset(rows);
  if (content && !content->IsEmpty() && content->HasField(QStringLiteral("oContent")))
    CaptureParam().SetValue(QStringLiteral("oContent"), content->ValueAt(0, content->FieldIndex(QStringLiteral("oContent"))));
  return InsertTargetRecord(CaptureParam(), rstrs, true);
}
