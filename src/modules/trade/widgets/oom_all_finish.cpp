/*
 * Sends an update for each selected row and takes the row off the grid once it is accepted. Both
 * actions share Execute; Operation and ContractField give each its own operation and field.
 */
#include "modules/trade/widgets/oom_all_finish.h"

#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"

#include <QVector>

namespace {
QString OomT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

QString Toom_all_finish::Operation() const { return OomT("结案"); }
QString Toom_all_finish::ContractField() const { return QStringLiteral("oom_all_finish_sContractNo"); }
QString Toom_all_unfinish::Operation() const { return OomT("反结案"); }
QString Toom_all_unfinish::ContractField() const { return QStringLiteral("oom_all_unfinish_sContractNo"); }

TVelActionResult Toom_all_finish::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  auto* grid = DBGrid() ? qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr;
  if (!grid || !grid->DataSet()) return arTrue;
  // Rows are held as bookmarks, since each deletion shifts the numbers of the rows below it.
  const QVector<TVelBookmark> selected = VelActionSelectedRows(*this);
  Tcio_sys_data proxy(GlobalParam.GetValue(OomT("帐套信息.帐套位置")).toString());
  const QString op = Operation();
  ExecuteWithProgress(op + QStringLiteral("..."), int(selected.size()), [&](TVelProgressIndicator* Progress, QObject*) {
    for (const TVelBookmark mark : selected) {
      const TVelRecordsetPtr rows = grid->DataSet();
      const int row = rows ? rows->ViewRowOf(mark) : -1;
      if (row < 0) continue;
      // Index 0 in the view is grid row 1. The row must be made current, because the field value
      // and the deletion below both work on the current row.
      grid->Set_Row(row + 1);
      Progress->SetText(OomT("正在进行%1 (%2 / %3)").arg(op).arg(Progress->Position()).arg(Progress->Max()));
      // Asked before the update, so stopping leaves this row unsent.
      if (Progress->Abort()) return;
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("sContractNo"), DBGrid()->GridFieldValue(ContractField()));
      SessionParam.SetValue(OomT("会话信息.操作名称"), op);
      if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
      Progress->StepIt();
      DBGrid()->GridDeleteCurrentRow();
    }
  });
  return arTrue;
}
