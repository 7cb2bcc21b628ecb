/*
 * Moves vouchers from one status to the next and opens the line audit of a single voucher. A
 * status action looks up its transition when constructed, and its Execute shows a list filtered to
 * the starting status. That list calls back into ChangeVoucher, which stores the new status and
 * then updates the matching row in the grid behind. Both kinds of action build their window on the
 * first run and keep it.
 */
#include "actions/widgets/VelVoucherStatusChange.h"

#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/sys_voucher_audit_detail_frm.h"
#include "actions/widgets/sys_voucher_status_change_frm.h"
#include "core/VelClassRegistry.h"
#include "core/VelSqlUtils.h"
#include "core/VelVoucherStatus.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QApplication>

namespace VelVoucherStatusChange_cpp {

QString VST(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelVoucherStatusChange_cpp

using namespace VelVoucherStatusChange_cpp;

// Delegates to the named constructor, so even a plain instance has a complete transition.
TVelVoucherStatusChange::TVelVoucherStatusChange() : TVelVoucherStatusChange("审核") {}

// The name yields all three fields at once: 审核 gives the move from "1-编制" to "2-确认", which later
// serve as the list's filter and the value to store.
TVelVoucherStatusChange::TVelVoucherStatusChange(const char* Action) {
  const TVelVoucherTransition move = VelVoucherTransition(VST(Action));
  FAction = move.Action;
  FOldStatus = move.OldStatus;
  FNewStatus = move.NewStatus;
}

TVelVoucherStatusChange::~TVelVoucherStatusChange() = default;

QString TVelVoucherStatusChange::GetGrantName() const { return VST("审核"); }

TVelActionResult TVelVoucherStatusChange::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // Caption, filter, table and callback are given to the list only here; later runs show the same
  // window again.
  if (!frmVoucherList) {
    TVelProgressInfo notice;
    notice.Show(VST("初始化..."), 0, TVelProgressStyle::psMessage, false, false);
    notice.SetText(VST("正在进行功能的初始化，请稍候"));
    // Lets the notice paint before the list is built, since the event loop does not run during
    // that work.
    QApplication::processEvents();
    auto list = std::make_unique<Tfrm_sys_voucher_status_change>();
    list->SetGlobalParamstr(GlobalParamstr());
    list->OkButton()->setText(FAction);
    // For a table T and the action 审核 this limits the list to rows whose T.sStatus equals "1-编制".
    list->SetAppendWhereStr(FTableName + VST(".sStatus = ") + VelSqlLiteral(FOldStatus));
    list->SetTableName(FTableName);
    // The callback holds a bare pointer to this action, which works because the action owns the
    // list and destroys it with itself.
    list->SetOnAction([this](Tfrm_sys_voucher_status_change* Sender) { return ChangeVoucher(Sender); });
    list->FormInit();
    // Handed to the member only after FormInit, so an exception there leaves the member null and
    // the next run starts afresh.
    frmVoucherList = std::move(list);
    notice.Hide();
  }
  VelDialogs::ExecModal(frmVoucherList.get());
  return result;
}

bool TVelVoucherStatusChange::ChangeVoucher(Tfrm_sys_voucher_status_change* Sender) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // The window's session values go in first; the new status, table and action name must follow, or
  // the voucher's old values could replace them.
  SessionParam.SetStr(Sender->SessionParamstr());
  SessionParam.SetValue(VST("sStatus"), FNewStatus);
  SessionParam.SetValue(VST("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(VST("会话信息.操作名称"), FAction);
  // Anything but 1 counts as not stored: the grid behind is left alone and the list is told false.
  if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  ShowInList(rstrs);
  return true;
}

// Only refreshes the display. Each early return leaves the grid as it was, and ChangeVoucher still
// reports success because the status is already stored.
void TVelVoucherStatusChange::ShowInList(const QVariant& Head) {
  IVelActionGrid* grid = DBGrid();
  auto* list = grid ? dynamic_cast<TVelDBGridEh*>(grid->GridObject()) : nullptr;
  const TVelRecordsetPtr stored = VarToRecordset(Head);
  const TVelRecordsetPtr rows = grid ? grid->GridDataSet() : nullptr;
  if (!list || !stored || stored->IsEmpty() || !rows) return;
  const QString key = FTableName + VST("_rid");
  const int field = rows->FieldIndex(key);
  // The key column has to exist in both recordsets, or there is nothing to match the rows by.
  if (field < 0 || !stored->HasField(key)) return;
  stored->First();
  const QVariant rid = stored->Value(key);
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->ValueAt(r, field) == rid) {
      // Recordset rows count from 0 here while _UpdateRecord is given a number counted from 1: a
      // match at r = 0 is passed as 1. The search ends at the first match.
      list->_UpdateRecord(Head, r + 1);
      return;
    }
}

// The four actions pass only an operation name; statuses, filter and button caption all follow
// from it.
TVelVoucherConfirm::TVelVoucherConfirm() : TVelVoucherStatusChange("审核") {}
TVelVoucherUnconfirm::TVelVoucherUnconfirm() : TVelVoucherStatusChange("反审核") {}
TVelVoucherClose::TVelVoucherClose() : TVelVoucherStatusChange("结案") {}
TVelVoucherOpen::TVelVoucherOpen() : TVelVoucherStatusChange("反结案") {}

TVelVoucherAudit::TVelVoucherAudit() = default;
TVelVoucherAudit::~TVelVoucherAudit() = default;

TVelActionResult TVelVoucherAudit::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (!frmDetail) {
    auto detail = std::make_unique<Tfrm_sys_voucher_audit_detail>();
    detail->SetGlobalParamstr(GlobalParamstr());
    detail->FormInit();
    frmDetail = std::move(detail);
  }
  // The current row's values, under the names without the table's prefix.
  SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
  // Outside the creation block, so the kept window receives the current row's values on every run.
  frmDetail->SetSessionParamstr(SessionParamstr());
  VelDialogs::ExecModal(frmDetail.get());
  return result;
}

void RegisterVoucherStatusClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelVoucherConfirm>();
  r.RegisterClass<TVelVoucherUnconfirm>();
  r.RegisterClass<TVelVoucherClose>();
  r.RegisterClass<TVelVoucherOpen>();
  r.RegisterClass<TVelVoucherAudit>();
}
