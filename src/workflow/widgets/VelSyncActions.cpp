/*
 * Shows a synchronisation window for the function's schema and grid, building it on first use.
 * Schema, definition name, grid and title are handed over only then, so later presses show the
 * window with the settings of the first.
 */
#include "workflow/widgets/VelSyncActions.h"

#include "workflow/widgets/sys_data_sync_frm.h"

TVelSyncIn::TVelSyncIn() = default;
TVelSyncIn::~TVelSyncIn() = default;

QString TVelSyncIn::SyncName() const { return ActionInfo().Parameters().GetValue(QStringLiteral("SyncName")).trimmed(); }

TVelActionResult TVelSyncIn::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!frmSync) {
    auto form = std::make_unique<Tfrm_sys_data_sync>(nullptr, false);
    form->SetGlobalParamstr(GlobalParamstr());
    form->SetSyncSchema(FunctionSchema());
    form->SetSyncName(SyncName());
    form->SetTargetGrid(DBGrid());
    const QString caption = ActionInfo().Caption();
    form->setWindowTitle(caption.mid(caption.lastIndexOf(QLatin1Char('\\')) + 1));
    form->FormInit();
    // Kept only after FormInit has returned: if that throws, frmSync stays empty and the next
    // press builds a new window.
    frmSync = std::move(form);
  }
  frmSync->ShowModal();
  return result;
}
