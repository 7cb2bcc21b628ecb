/*
 * Runs insert, copy, change and delete of vouchers for the grid an action is attached to. Each
 * Execute first lets the base class run, then settles the table name, from which the current row's
 * voucher id is read. Insert, copy and change pass that id, or -1, to an entry dialog that is
 * built once and reused, so per-use state is set again on every run. Delete shows no entry dialog
 * and sends the rows to the voucher object through a callback.
 */
#include "actions/widgets/VelVoucherActions.h"

#include "actions/widgets/VelDelete.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "core/cio_sys_voucher.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"

namespace {

QString VaText(const char* utf8) { return QString::fromUtf8(utf8); }

// The voucher the grid's current row shows; -1 without one.
qint64 CurrentVid(const TVelActionButton& Action, const QString& Table) {
  // A missing grid, an empty row and an id that is not a whole number all answer -1, the same
  // value insert passes for an empty voucher.
  if (!Action.DBGrid() || Action.DBGrid()->GridRowIsEmpty()) return -1;
  bool ok = false;
  const qint64 vid = Action.DBGrid()->GridFieldValue(Table + QStringLiteral("_vid")).toString().toLongLong(&ok);
  return ok ? vid : -1;
}

QString ActionTable(const TVelActionButton& Action, const TVelParameters& Global, const TVelParameters& Session) {
  // The session's table name wins; the function's general one is used only when the session's is
  // blank after trimming.
  const QString table = Session.GetValue(VaText("会话信息.操作表名")).toString().trimmed();
  return table.isEmpty() ? Global.GetValue(VaText("数据信息.表名")).toString().trimmed() : table;
}

}  // namespace

// FormInit comes last, once the parameters, dictionaries, schema, form and grid are in place. A
// null schema is passed on together with a null form description.
void VelPrepareEntryDialog(Tfrm_sys_voucher_gaf& Dialog, const TVelActionButton& Action) {
  Dialog.SetGlobalParamstr(Action.GlobalParamstr());
  Dialog.SetDataDicManager(Action.DataDicManager());
  auto* schema = const_cast<TVelFunctionSchema*>(Action.FunctionSchema());
  Dialog.FunctionSchema = schema;
  Dialog.SetFormInfo(schema ? schema->Forms().GAF() : nullptr);
  Dialog.DBGrid = Action.DBGrid();
  const TVelParameters global(Action.GlobalParamstr());
  const QString shown = global.GetValue(VaText("功能信息.显示名称")).toString();
  // Without a backslash lastIndexOf gives -1, so mid(0) keeps the whole name; "A\B" has it at 1,
  // and mid(2) leaves "B".
  Dialog.setWindowTitle(shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1));
  Dialog.FormInit();
}

std::unique_ptr<Tfrm_sys_voucher_gaf> VelMakeVoucherDialog(const TVelActionButton& Action) {
  auto dialog = std::make_unique<Tfrm_sys_voucher_gaf>();
  VelPrepareEntryDialog(*dialog, Action);
  return dialog;
}

// Constructor and destructor are defined here because the header only forward-declares the dialog,
// and unique_ptr needs the complete type to delete it.
TVelVoucherInsert::TVelVoucherInsert() = default;
std::unique_ptr<Tfrm_sys_voucher_gaf> TVelVoucherInsert::MakeDialog() const { return VelMakeVoucherDialog(*this); }
TVelVoucherInsert::~TVelVoucherInsert() = default;

TVelActionResult TVelVoucherInsert::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = ActionTable(*this, GlobalParam, SessionParam);
  // MakeDialog is virtual, so a derived action can supply another entry dialog. Its preparation
  // happens only on this first run; later runs just load a voucher into it.
  if (!frm_sys_voucher_gaf) frm_sys_voucher_gaf = MakeDialog();
  // A copy starts from the current voucher's head and lines and is saved
  // as a new one: the dialog's voucher id becomes -1.
  frm_sys_voucher_gaf->LoadVoucher(FCopyMode ? CurrentVid(*this, FTableName) : -1);
  frm_sys_voucher_gaf->SetInsertMode(true);
  VelDialogs::ExecModal(frm_sys_voucher_gaf.get());
  return result;
}

TVelVoucherUpdate::TVelVoucherUpdate() = default;
std::unique_ptr<Tfrm_sys_voucher_gaf> TVelVoucherUpdate::MakeDialog() const { return VelMakeVoucherDialog(*this); }
TVelVoucherUpdate::~TVelVoucherUpdate() = default;

TVelActionResult TVelVoucherUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = ActionTable(*this, GlobalParam, SessionParam);
  bool viewOnly = false;
  // Asked before the dialog is made or loaded, so a user who declines to view leaves both
  // untouched.
  if (!VelDecideUpdateOrView(*this, FTableName, viewOnly, EntryNoun())) return result;
  if (!frm_sys_voucher_gaf) frm_sys_voucher_gaf = MakeDialog();
  frm_sys_voucher_gaf->LoadVoucher(CurrentVid(*this, FTableName));
  frm_sys_voucher_gaf->SetInsertMode(false);
  // Set on every run, not only for viewing: the dialog is reused, and a read-only state from an
  // earlier voucher would otherwise carry over to an editable one.
  frm_sys_voucher_gaf->SetReadOnly(viewOnly);
  VelDialogs::ExecModal(frm_sys_voucher_gaf.get());
  return result;
}

TVelActionResult TVelVoucherDelete::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = ActionTable(*this, GlobalParam, SessionParam);
  std::unique_ptr<Tcio_sys_voucher> proxy;
  VelDeleteSelectedRows(*this, [&] {
    // Created by the first callback and shared by the later ones, so no voucher object is made
    // when no row reaches the callback.
    if (!proxy) proxy = std::make_unique<Tcio_sys_voucher>(GlobalParam.GetValue(VaText("帐套信息.帐套位置")).toString());
    rststr = CheckRecordState(table, VaText("删除"));
    // A non-empty text is a refusal: it is shown and this row stays in the grid, undeleted.
    if (!rststr.isEmpty()) {
      VelDialogs::ShowInfo(rststr);
      return;
    }
    // Both parameter sets are emptied first, so that values of a previously deleted row cannot mix
    // with this one.
    RecordParam.Clear();
    RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
    RecordParam.AddParamstr(GetCurrentRecordParamStr(table));
    SessionParam.Clear();
    SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
    SessionParam.SetValue(QStringLiteral("vid"), DBGrid()->GridFieldValue(table + QStringLiteral("_vid")));
    // The Clear above also dropped the table name from the session; it is restored from the local
    // copy read before the loop.
    SessionParam.SetValue(VaText("会话信息.操作表名"), table);
    SessionParam.SetValue(VaText("会话信息.操作名称"), VaText("删除"));
    // The grid row goes only after the server answers 1; with any other answer it stays.
    if (proxy->Delete(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) DBGrid()->GridDeleteCurrentRow();
  });
  return result;
}

void RegisterVoucherActionClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelVoucherInsert>();
  r.RegisterClass<TVelVoucherCopy>();
  r.RegisterClass<TVelVoucherUpdate>();
  r.RegisterClass<TVelVoucherDelete>();
}
