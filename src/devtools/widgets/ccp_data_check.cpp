/*
 * Opens the data definition check window modally for the rows selected in the action's grid,
 * passing it their data names. Without a grid, or on an empty row, it does nothing beyond the
 * inherited action.
 */
#include "devtools/widgets/ccp_data_check.h"

#include "core/VelClassRegistry.h"
#include "devtools/widgets/ccp_data_check_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

TVelActionResult Tccp_data_check::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  IVelActionGrid* grid = DBGrid();
  if (!grid || grid->GridRowIsEmpty()) return result;
  std::unique_ptr<Tfrm_ccp_data_check> form =
      VelClassRegistry().Create<Tfrm_ccp_data_check>(QStringLiteral("Tfrm_ccp_data_check"), static_cast<QWidget*>(nullptr), false);
  form->SetGlobalParamstr(GlobalParamstr());
  // Must run before AddData, since FormInit empties the form's list of names.
  form->FormInit();
  auto* control = qobject_cast<TVelDBGridEh*>(grid->GridObject());
  const TVelRecordsetPtr data = grid->GridDataSet();
  if (control && data) {
    // A negative index means the column is absent; the window then opens with no names.
    const int field = data->FieldIndex(QStringLiteral("sys_data_sDataName"));
    for (const TVelBookmark& bookmark : control->SelectedBookmarks())
      if (field >= 0 && data->GotoBookmark(bookmark)) form->AddData(data->AsString(field));
  }
  VelDialogs::ExecModal(form.get());
  return result;
}
