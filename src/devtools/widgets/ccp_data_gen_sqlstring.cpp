/*
 * Rebuilds the stored SELECT text of the statement rows selected in the grid. After a
 * confirmation, the rows are handled one by one under a progress window: a row's fields are loaded
 * into the parameter sets, the design object returns the text, the data object stores it, and the
 * grid row is refreshed from the stored result.
 */
#include "devtools/widgets/ccp_data_gen_sqlstring.h"

#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_design.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace CcpDataGenSqlString {

QString GS(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace CcpDataGenSqlString

using CcpDataGenSqlString::GS;

TVelActionResult Tccp_data_gen_sqlstring::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  if (VelDialogs::MessageBox(GS("是否确定需要重新生成SQL？"), GS("警告"), TVelMsgIcon::Warning, mbYes | mbNo, mbNo) != mrYes)
    return result;
  // Kept in a field because GenSqlStrings clears SessionParam for each row and still needs the
  // table name.
  FTableName = SessionParam.GetValue(GS("会话信息.操作表名")).toString();
  const int rows = int(VelActionSelectedRows(*this).size());
  ExecuteWithProgress(GS("SQL生成..."), rows, [this](TVelProgressIndicator* Indicator, QObject*) { GenSqlStrings(Indicator); });
  return result;
}

void Tccp_data_gen_sqlstring::GenSqlStrings(TVelProgressIndicator* Indicator) {
  const QString location = VelSuiteLocation(GlobalParam);
  Tcio_sys_data data(location);
  Tcio_sys_design design(location);
  const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
  auto* grid = qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject());
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  const int count = int(selected.size());
  const QString prefix = FTableName + GS("_");
  for (int i = 0; i < count; ++i) {
    // A bookmark that can no longer be reached is skipped without a progress step.
    if (!rows->GotoBookmark(selected.at(i))) continue;
    if (grid) grid->Set_Row(rows->RecNo());
    Indicator->SetText(GS("正在进行SQL生成(%1 / %2)").arg(i + 1).arg(count));
    if (Indicator->Abort()) return;
    RecordParam.Clear();
    SessionParam.Clear();
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString name = rows->FieldDef(f).Name;
      const QVariant value = rows->Value(f);
      RecordParam.SetValue(name, value);
      SessionParam.SetValue(name, value);
      // With table T, a column T_sName is stored a second time as sName, so the session answers to
      // both names.
      if (name.startsWith(prefix, Qt::CaseInsensitive)) SessionParam.SetValue(name.mid(prefix.size()), value);
    }
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // A zero return ends the whole run, not just this row; rows updated earlier keep their new
    // text.
    if (design.GenSqlString(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
    SessionParam.SetValue(GS("sSqlString"), rststr);
    SessionParam.SetValue(GS("会话信息.操作名称"), GS("修改"));
    SessionParam.SetValue(GS("会话信息.操作表名"), FTableName);
    if (data.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
    DBGrid()->GridUpdateRecord(rstrs);
    Indicator->StepIt();
  }
}
