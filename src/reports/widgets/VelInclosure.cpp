/*
 * Opens the attachment window for the grid's current row and writes the count it returns back into
 * that row. With table "t" the key is read from column "t_rid" and the count goes to "t_hAttach".
 */
#include "reports/widgets/VelInclosure.h"

#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "reports/widgets/sys_attach_file_mtn_frm.h"

namespace {
QString IcText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelActionResult TVelInclosure::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  QString table = SessionParam.GetValue(IcText("会话信息.操作表名")).toString();
  if (table.isEmpty()) table = GlobalParam.GetValue(IcText("数据信息.表名")).toString();
  // A copy, so the table name and key set for this call do not stay in the button's own session
  // set.
  TVelParameters session(SessionParam.Str());
  session.SetValue(IcText("会话信息.操作表名"), table);
  session.SetValue(IcText("rid"), DBGrid()->GridFieldValue(table + IcText("_rid")).toString());
  const int count = ShowAttachments(GlobalParam.Str(), RecordParam.Str(), session.Str());
  const QString countField = table + IcText("_hAttach");
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  // A negative count leaves the column as it is.
  if (count >= 0 && rows && rows->HasField(countField)) {
    if (auto* grid = qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject())) grid->SetFieldValue(countField, count);
  }
  return result;
}
