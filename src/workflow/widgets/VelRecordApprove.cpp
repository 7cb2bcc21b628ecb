/*
 * Offers the current record on a modal form and, when that form reports its action, stores the
 * record with an approval mark. Execute settles the table, chooses between changing and viewing,
 * builds the form on first use and shows it. The form's OnAction leads back into ApplyApproval,
 * which gathers the parameters, asks BeforeApprove, sends the update and refreshes the grid row.
 * FTableName carries the table from Execute to ApplyApproval, so Execute has to run first.
 */
#include "workflow/widgets/VelRecordApprove.h"

#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
QString RA(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelRecordApprove::TVelRecordApprove() = default;
TVelRecordApprove::~TVelRecordApprove() = default;

TVelActionResult TVelRecordApprove::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // An empty answer leaves FTableName as the previous press set it.
  if (const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam); !table.isEmpty()) FTableName = table;
  bool viewOnly = false;
  if (!VelDecideUpdateOrView(*this, FTableName, viewOnly)) return result;
  if (!FDialog) {
    FDialog = std::make_unique<Tfrm_sys_gaf>();
    FDialog->SetGlobalParamstr(GlobalParamstr());
    const QString shown = GlobalParam.GetValue(RA("功能信息.显示名称")).toString();
    // Only the part after the last backslash is shown: "A\B" gives "B". Without a backslash
    // lastIndexOf answers -1, so mid(0) keeps the whole name.
    FDialog->setWindowTitle(ActionInfo().Caption() + shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1));
    FDialog->OnAction = [this](Tfrm_sys_gaf*) { return ApplyApproval(); };
    FDialog->SetDataDicManager(DataDicManager());
    auto* schema = const_cast<TVelFunctionSchema*>(FunctionSchema());
    FDialog->FunctionSchema = schema;
    FDialog->SetFormInfo(schema ? schema->Forms().Find(RA("Approve")) : nullptr);
    FDialog->FormInit();
  }
  // Set at every press, because the form is kept while the current record changes.
  FDialog->SetSessionParamstr(GetCurrentRecordParamStr(FTableName));
  FDialog->SetReadOnly(viewOnly);
  VelDialogs::ExecModal(FDialog.get());
  return result;
}

bool TVelRecordApprove::ApplyApproval() {
  // A record opened for viewing is never stored.
  if (FDialog->ReadOnly()) return false;
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  SessionParam.AddParamstr(FDialog->SessionParamstr());
  if (OnGetParameter()) {
    QVariant more;
    OnGetParameter()(nullptr, more);
    SessionParam.AddParamstr(more);
  }
  // No "HCtrlID": the workflow's control text is the server's alone.
  SessionParam.SetValue(RA("sApproveStatus"), RA("是"));
  VelSetRecordTarget(SessionParam, DBGrid(), FTableName, RA("修改"));
  RecordParam.Clear();
  RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  RecordParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  bool cancel = false;
  // Both parameter sets are complete at this point, so an override of BeforeApprove can look at
  // what would be sent. An answer of true with Cancel true still returns true to the form, with
  // nothing stored.
  const bool go = BeforeApprove(cancel);
  if (!go || cancel) return go;
  if (!VelStoreUpdate(FunctionSchema(), GlobalParam, RecordParam, SessionParam, rstno, rststr, rstrs)) return false;
  const TVelRecordsetPtr row = VarToRecordset(rstrs);
  if (DBGrid() && row && !row->IsEmpty()) DBGrid()->GridUpdateRecord(rstrs);
  AfterApprove();
  return true;
}
