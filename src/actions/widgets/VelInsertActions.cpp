/*
 * Runs the add and copy actions: a record dialog is filled with starting values, and each
 * confirmation stores one record on the server and places it in the grid or other repository.
 * Execute prepares and shows the dialog; the dialog calls back into SaveRecord, which collects the
 * values, asks the hooks and stores through VelStoreInsert and DoInsert. These steps share the
 * session values, the table name chosen by Execute and the results rstno, rststr and rstrs. The
 * free functions offer the dialog, test start and store steps to other record actions, and
 * RegisterActionClasses makes the action classes known to the registry.
 */
#include "actions/widgets/VelInsertActions.h"

#include "actions/VelDataAccessor.h"
#include "actions/widgets/VelVoucherActions.h"
#include "actions/widgets/VelPropertyActions.h"
#include "actions/widgets/VelVoucherStatusChange.h"
#include "runtime/VelTestable.h"
#include "actions/widgets/VelBook.h"
#include "actions/widgets/SysTemplateActions.h"
#include "actions/widgets/sys_param_update.h"
#include "actions/widgets/sys_user_grant.h"
#include "actions/widgets/sys_user_underling.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "actions/widgets/VelDelete.h"
#include "actions/widgets/VelPivotActions.h"
#include "actions/widgets/VelGridDetailView.h"
#include "actions/widgets/VelRecover.h"
#include "actions/widgets/SysSyncSaveToXml.h"
#include "actions/widgets/sys_datadic_save_xml.h"
#include "actions/widgets/sys_survey_vote.h"
#include "actions/widgets/VelRelFunction.h"
#include "actions/widgets/VelTrace.h"
#include "actions/widgets/VelRowActionClasses.h"
#include "actions/widgets/VelUpdate.h"
#include "actions/widgets/VelRowActions.h"
#include "base/VelVariant.h"
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

#include <QRegularExpression>
#include <functional>
#include <QWidget>

TVelRecordInsert::TVelRecordInsert() = default;
TVelRecordInsert::~TVelRecordInsert() = default;

// Every check that can answer false comes before BeginExecute, so a caller that gets false has no
// run to end. Accessor keeps the addresses of Global and Record, which must outlive its use.
bool VelBeginActionTest(const TVelActionButton& Action, TVelParameters& Global, TVelParameters& Record,
                        TVelParameters& Session, TVelDataAccessor& Accessor, TVelTestExecuteInfo& Info, QString& Table) {
  IVelActionGrid* grid = Action.DBGrid();
  const TVelRecordsetPtr rows = grid ? grid->GridDataSet() : nullptr;
  if (!rows || rows->IsEmpty()) return false;
  Accessor.SetSilenceMode(true);
  Info.BeginExecute();
  if (grid->GridRowIsEmpty())
    if (auto* g = dynamic_cast<TVelDBGridEh*>(grid->GridObject())) g->Set_Row(1);
  const QString global = Global.GetValue(QStringLiteral("数据信息.表名")).toString().trimmed();
  Table = global.isEmpty() ? VelRecordActionTable(Action.FunctionSchema(), Global, Session) : global;
  Record.Clear();
  Record.AddParamstr(Action.GetCurrentRecordParamStr(QString()));
  Record.AddParamstr(Action.GetCurrentRecordParamStr(Table));
  // The session set is left to the caller, who fills it and attaches it before the call, as
  // TVelDelete::Test does.
  Accessor.GlobalParam = &Global;
  Accessor.RecordParam = &Record;
  return true;
}

void VelSetRecordTarget(TVelParameters& Session, const IVelActionGrid* Grid, const QString& Table, const QString& Operation) {
  // For table "T" the id is read from the field "T_rid"; without a grid "rid" is set empty, so no
  // id of an earlier record stays behind.
  Session.SetValue(QStringLiteral("rid"), Grid ? Grid->GridFieldValue(Table + QStringLiteral("_rid")) : QVariant());
  Session.SetValue(QStringLiteral("会话信息.操作表名"), Table);
  Session.SetValue(QStringLiteral("会话信息.操作名称"), Operation);
}

// Everything the dialog needs is set before FormInit. The Save callback is moved into the dialog
// and may run long after this function returns, so what it captures must live as long as the
// dialog.
std::unique_ptr<Tfrm_sys_gaf> VelMakeRecordDialog(const TVelActionButton& Action, const QString& Caption, bool CopyMode,
                                                  bool Repeat, std::function<bool()> Save) {
  auto dialog = std::make_unique<Tfrm_sys_gaf>();
  dialog->SetGlobalParamstr(Action.GlobalParamstr());
  dialog->setWindowTitle(Action.ActionInfo().Caption().isEmpty() ? Caption : Action.ActionInfo().Caption());
  dialog->IsCopyMode = CopyMode;
  dialog->DoRepeat = Repeat;
  dialog->OnAction = [save = std::move(Save)](Tfrm_sys_gaf*) { return save(); };
  dialog->SetDataDicManager(Action.DataDicManager());
  auto* schema = const_cast<TVelFunctionSchema*>(Action.FunctionSchema());
  dialog->FunctionSchema = schema;
  dialog->SetFormInfo(schema ? schema->Forms().GAF() : nullptr);
  dialog->FormInit();
  return dialog;
}

namespace {

// The stored record as the dialog takes it: a field loses "<table>_" when
// its name begins with it (capitals ignored); other names stay whole.
QVariant ShortNamedRecord(const TVelRecordsetPtr& Rows, const QString& Table) {
  TVelParameters values;
  if (!Rows || Rows->IsEmpty()) return values.Str();
  Rows->First();
  const QString prefix = Table + QLatin1Char('_');
  for (int i = 0; i < Rows->FieldCount(); ++i) {
    QString name = Rows->FieldDefs()[i].Name;
    // With table "Ord", "ord_qty" becomes "qty" and "Cust_name" stays. The test for an empty table
    // keeps a name such as "_x" from losing its underscore.
    if (!Table.isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive)) name = name.mid(prefix.size());
    values.SetValue(name, Rows->Value(i));
  }
  return values.Str();
}

}  // namespace

TVelActionResult TVelRecordInsert::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  RecordParam.Clear();
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // The dialog is built once and kept, so its caption, global values and schema are those handed
  // over on the first run; the session values are renewed each time below.
  if (!FGAF) FGAF = MakeDialog();
  if (FCopyMode) {
    if (!TakeCopiedRecord()) return result;
    // A copy is a new record: no id, stamps or mode of the original.
    for (const char* f : {"rid", "orderno", "hSeqStamp", "hCMode"}) SessionParam.SetValue(QString::fromLatin1(f), QVariant());
    if (FunctionSchema() && FunctionSchema()->HasVoucherStatus()) SessionParam.SetValue(QStringLiteral("sStatus"), QStringLiteral("1-编制"));
    if (FunctionSchema() && FunctionSchema()->HasBlob()) VelLocateCopiedRecord(*this, SessionParam, FTableName, FAdditionalParam);
    FGAF->SetSessionParamstr(SessionParam.Str());
  } else if (OnGetParameter()) {
    QVariant values;
    OnGetParameter()(nullptr, values);
    FGAF->SetSessionParamstr(values);
  } else {
    FGAF->SetSessionParamstr(NewRecordValues());
  }
  FGAF->SetReadOnly(false);
  // The hook runs while the grid still stands on the copied row, before a store can move it;
  // TVelCopy takes its bookmark here.
  BeforeShowDialog();
  VelDialogs::ExecModal(FGAF.get());
  return result;
}

std::unique_ptr<Tfrm_sys_gaf> TVelRecordInsert::NewDialog(const QString& Caption, bool Repeat) {
  return VelMakeRecordDialog(*this, Caption, FCopyMode, Repeat, [this] { return SaveRecord(); });
}

std::unique_ptr<Tfrm_sys_gaf> TVelInsert::MakeDialog() { return NewDialog(QStringLiteral("输入"), true); }

bool TVelInsert::TakeCopiedRecord() {
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) throw EVelError(QStringLiteral("没有可以复制的记录。"));
  SessionParam.Clear();
  SessionParam.AddParamstr(GetCurrentRecordParamStr(FTableName));
  return true;
}

// The answer tells the dialog whether the record counts as saved. The session set is rebuilt from
// the dialog on each confirmation, so a corrected second try does not carry over the session
// values of the refused one.
bool TVelRecordInsert::SaveRecord() {
  SessionParam.Clear();
  SessionParam.AddParamstr(FGAF->SessionParamstr());
  // Only gaps are filled: a field typed as 5 keeps 5, an empty one takes the additional value.
  for (int i = 0; i < FAdditionalParam.Count(); ++i)
    if (VarIsEmptyOrNull(SessionParam.GetValue(FAdditionalParam.GetName(i))))
      SessionParam.SetValue(FAdditionalParam.GetName(i), FAdditionalParam.GetValueAt(i));
  // Asked again at every save, for copies too, so the values are those of this moment and not of
  // the dialog's opening.
  if (OnGetParameter()) {
    QVariant more;
    OnGetParameter()(nullptr, more);
    SessionParam.AddParamstr(more);
  }
  bool cancel = false;
  const bool go = BeforeInsert(cancel);
  // A cancel with go true answers true although nothing was stored, so the dialog moves on.
  if (!go || cancel) return go;
  const bool ok = VelStoreInsert(SessionParam, FTableName, HCtrlIDStr, [this] { return DoInsert(); });
  const TVelRecordsetPtr stored = VarToRecordset(rstrs);
  // Success without a returned record still answers true, but then nothing is placed and
  // AfterInsert is not called.
  if (ok && stored && !stored->IsEmpty()) {
    AddToRepository(rstrs);
    // The first record after the dialog was shown (or after "新单") comes
    // back into the dialog as stored: a voucher's head and its vid reach
    // the following rows.
    if (FGAF->RequireFillHead()) FGAF->SetSessionParamstr(ShortNamedRecord(stored, FTableName));
    AfterInsert();
  }
  return ok;
}

bool VelStoreInsert(TVelParameters& Session, const QString& Table, const QString& HCtrlID, const std::function<bool()>& Store) {
  Session.SetValue(QStringLiteral("hCMode"), QVariant());
  Session.SetValue(QStringLiteral("HCtrlID"), HCtrlID);
  Session.SetValue(QStringLiteral("会话信息.操作表名"), Table);
  Session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  // Only EVelError is turned into a message and false; other exceptions pass through. A plain
  // false from Store is returned without a message here.
  try {
    return Store();
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
}

bool VelAccessorInsert(const TVelFunctionSchema* Schema, TVelParameters& Global, TVelParameters& Record, TVelParameters& Session,
                       int& rstno, QString& rststr, QVariant& rstrs) {
  TVelDataAccessor accessor(Schema);
  accessor.GlobalParam = &Global;
  accessor.RecordParam = &Record;
  accessor.SessionParam = &Session;
  // A dictionary string already in the session is kept; otherwise the accessor's is added before
  // the insert.
  if (Session.GetValue(QStringLiteral("会话信息.数据字典字符串")).toString().isEmpty())
    Session.SetValue(QStringLiteral("会话信息.数据字典字符串"), accessor.DataDicString());
  return accessor.Insert(rstno, rststr, rstrs);
}

bool TVelRecordInsert::DoInsert() {
  return VelAccessorInsert(FunctionSchema(), GlobalParam, RecordParam, SessionParam, rstno, rststr, rstrs);
}

// Calls the accessor directly, so no dialog opens and BeforeInsert, DoInsert and AfterInsert are
// not run.
void TVelRecordInsert::Test(TVelTestExecuteInfo& Info, QString& ResultText) {
  ResultText.clear();
  TVelDataAccessor accessor(FunctionSchema());
  accessor.SetSilenceMode(true);
  Info.BeginExecute();
  SessionParam.Clear();
  SessionParam.AddParamstr(MakeTestSessionParamstr(FunctionSchema()));
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), TestTable());
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  accessor.GlobalParam = &GlobalParam;
  accessor.RecordParam = &RecordParam;
  accessor.SessionParam = &SessionParam;
  // A call that fails outright (the server raising) is reported like a
  // refusal: the tester goes on with the next action.
  bool stored = false;
  try {
    stored = accessor.Insert(rstno, rststr, rstrs);
    if (!stored) ResultText = rststr;
  } catch (const EVelError& e) {
    ResultText = e.Message();
  }
  if (stored) PlaceTestRecord();
  Info.EndExecute();
}

QString TVelInsert::TestTable() const {
  const QString table = GlobalParam.GetValue(QStringLiteral("数据信息.表名")).toString().trimmed();
  return table.isEmpty() ? VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam) : table;
}

void TVelInsert::PlaceTestRecord() {
  // The column check comes before the record is placed, so a mismatch raises before anything is
  // added to the grid. Without a record grid the check is skipped.
  if (const TVelDBGridEh* grid = VelActionRecordGrid(*this)) VelRequireGridColumns(*grid, rstrs);
  TVelRecordInsert::PlaceTestRecord();
}

// Depth first from the dialog: the dialog, then each child widget and what
// lies inside it, in order.
QWidget* TVelRecordInsert::FindDialogControl(const QString& Name) const {
  if (!FGAF) return nullptr;
  // A std::function, since the lambda has to call itself by name. With panels A and B in the
  // dialog, all of A's content is tried before B, so the first of two equal names in that order
  // wins.
  std::function<QWidget*(QWidget*)> find = [&](QWidget* w) -> QWidget* {
    if (w->objectName().compare(Name, Qt::CaseInsensitive) == 0) return w;
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (QWidget* hit = find(child)) return hit;
    return nullptr;
  };
  return find(FGAF.get());
}

bool TVelCopy::GetEnabled() const { return DBGrid() && !DBGrid()->GridRowIsEmpty(); }

void TVelCopy::BeforeShowDialog() {
  TVelInsert::BeforeShowDialog();
  auto* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : nullptr;
  // Without a grid the row is -1 and the bookmark stays empty, which makes AfterInsert leave the
  // grid where it is.
  const int row = DBGrid() ? DBGrid()->GridCurrentRow() : -1;
  FBookmark = rows && row >= 0 ? rows->BookmarkAt(row) : TVelBookmark();
}

bool TVelCopy::AfterInsert() {
  const bool result = TVelInsert::AfterInsert();
  auto* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : nullptr;
  // The bookmark is checked first, as the data set may have changed since it was taken; only after
  // the jump does RecNo give the copied row's number.
  if (FBookmark && rows && rows->BookmarkValid(FBookmark) && rows->GotoBookmark(FBookmark)) grid->Set_Row(rows->RecNo());
  return result;
}

// A copy is stored as an insert, so the business server lets "增加" serve
// for it: a user who holds "增加" without "复制" copies by that right, and
// one who holds neither is told of "复制".
QString TVelCopy::GetGrantName() const {
  const QString copy = QStringLiteral("复制");
  const QString add = QStringLiteral("增加");
  bool holdsCopy = false, holdsAdd = false;
  // Rights are compared as whole trimmed lines, so "复制单据" does not count as "复制".
  for (const QString& g : GlobalParam.GetValue(QStringLiteral("功能信息.功能权限")).toString().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    holdsCopy = holdsCopy || g.trimmed().compare(copy, Qt::CaseInsensitive) == 0;
    holdsAdd = holdsAdd || g.trimmed().compare(add, Qt::CaseInsensitive) == 0;
  }
  // Both rights or neither give "复制"; "增加" alone gives "增加".
  return holdsAdd && !holdsCopy ? add : copy;
}

void RegisterActionClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  RegisterVoucherActionClasses();
  RegisterPropertyActionClasses();
  RegisterVoucherStatusClasses();
  r.RegisterClass<TVelInsert>();
  r.RegisterClass<TVelCopy>();
  r.RegisterClass<TVelUpdate>();
  r.RegisterClass<TVelDelete>();
  r.RegisterClass<TVelBook>();
  r.RegisterClass<TVelRecover>();
  r.RegisterClass<TVelTrace>();
  r.RegisterClass<TVelRelFunction>();
  r.RegisterClass<TVelGridDetailView>();
  r.RegisterClass<Tsys_survey_vote>();
  r.RegisterClass<TSysSyncSaveToXml>();
  r.RegisterClass<Tsys_datadic_save_xml>();
  r.RegisterClass<Tsys_user_grant>();
  r.RegisterClass<Tsys_user_underling>();
  r.RegisterClass<Tsys_param_update>();
  r.RegisterClass<TSysTemplateDownload>();
  r.RegisterClass<TSysTemplateUpload>();
  RegisterRowActionClasses();
  RegisterPivotActionClasses();
}
