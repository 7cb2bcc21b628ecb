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
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

#include <QRegularExpression>
#include <QWidget>

TVelInsert::TVelInsert() = default;
TVelInsert::~TVelInsert() = default;

QString VelRecordActionTable(const TVelFunctionSchema* Schema, const TVelParameters& Global, const TVelParameters& Session) {
  const QString named = Session.GetValue(QStringLiteral("会话信息.操作表名")).toString().trimmed();
  if (!named.isEmpty()) return named;
  if (Schema && Schema->Datas().Count() > 0) return Schema->Datas().GetItem(0)->TableName();
  return Global.GetValue(QStringLiteral("数据信息.数据名称")).toString();
}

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
  Accessor.GlobalParam = &Global;
  Accessor.RecordParam = &Record;
  return true;
}

void VelSetRecordTarget(TVelParameters& Session, const IVelActionGrid* Grid, const QString& Table, const QString& Operation) {
  Session.SetValue(QStringLiteral("rid"), Grid ? Grid->GridFieldValue(Table + QStringLiteral("_rid")) : QVariant());
  Session.SetValue(QStringLiteral("会话信息.操作表名"), Table);
  Session.SetValue(QStringLiteral("会话信息.操作名称"), Operation);
}

QString TVelInsert::TableName() const {
  const TVelFunctionSchema* schema = FunctionSchema();
  if (schema && schema->Datas().Count() > 0) return schema->Datas().GetItem(0)->TableName();
  return GlobalParam.GetValue(QStringLiteral("数据信息.数据名称")).toString();
}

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

void TVelInsert::MakeDialog() {
  FDialog = VelMakeRecordDialog(*this, QStringLiteral("输入"), IsCopy(), true, [this] { return SaveRecord(); });
}

TVelActionResult TVelInsert::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  bool cancel = false;
  BeforeInsert(cancel);
  if (cancel) return arFalse;
  if (!FDialog) MakeDialog();
  const QString table = TableName();
  // A copy goes back to the row it was made from once the dialog closes.
  auto* grid = DBGrid() ? dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr;
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : nullptr;
  const int copiedRow = DBGrid() ? DBGrid()->GridCurrentRow() : -1;
  const TVelBookmark copied = IsCopy() && rows && copiedRow >= 0 ? rows->BookmarkAt(copiedRow) : TVelBookmark();
  if (IsCopy()) {
    if (DBGrid() && DBGrid()->GridRowIsEmpty()) throw EVelError(QStringLiteral("没有可以复制的记录。"));
    TVelParameters row(GetCurrentRecordParamStr(table));
    // A copy is a new record: no id, voucher or stamps of the original.
    for (const char* f : {"rid", "orderno", "hSeqStamp", "hCMode"}) row.SetValue(QString::fromLatin1(f), QVariant());
    if (GlobalParam.GetValue(QStringLiteral("数据信息.分类")).toString() == QStringLiteral("单据"))
      row.SetValue(QStringLiteral("sStatus"), QStringLiteral("1-编制"));
    FDialog->SetSessionParamstr(row.Str());
  } else {
    FDialog->SetSessionParamstr(QVariant());
  }
  FDialog->SetReadOnly(false);
  BeforeShowDialog();
  VelDialogs::ExecModal(FDialog.get());
  if (copied && rows->GotoBookmark(copied)) grid->Set_Row(rows->RecNo());
  return arTrue;
}

bool TVelInsert::SaveRecord() {
  TVelParameters session(FDialog->SessionParamstr());
  if (!FAdditionalParam.isNull() && FAdditionalParam.isValid()) {
    if (FAdditionalParam.typeId() == QMetaType::QString) {
      for (const QString& line : FAdditionalParam.toString().split(QStringLiteral("\n"), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) session.SetValue(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
      }
    } else {
      session.AddParamstr(FAdditionalParam);
    }
  }
  session.SetValue(QStringLiteral("hCMode"), QVariant());
  session.SetValue(QStringLiteral("HCtrlID"), HCtrlIDStr);
  session.SetValue(QStringLiteral("会话信息.操作表名"), TableName());
  session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  QVariant stored;
  try {
    if (!DoInsert(session, stored)) return false;
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
  AddToRepository(stored);
  AfterInsert(stored);
  // The first record of a voucher carries its head (and vid) to the next.
  if (FDialog->RequireFillHead() && FDialog->NewVoucherButton()) {
    FDialog->SetSessionParamstr(GetGridRowParamStr(DBGrid(), TableName()));
  }
  return true;
}

bool TVelInsert::DoInsert(TVelParameters& Session, QVariant& Stored) {
  TVelDataAccessor accessor(FunctionSchema());
  accessor.GlobalParam = &GlobalParam;
  accessor.RecordParam = &RecordParam;
  accessor.SessionParam = &Session;
  if (Session.GetValue(QStringLiteral("会话信息.数据字典字符串")).toString().isEmpty())
    Session.SetValue(QStringLiteral("会话信息.数据字典字符串"), accessor.DataDicString());
  return accessor.Insert(Stored);
}

QWidget* TVelInsert::FindDialogControl(const QString& Name) const {
  if (!FDialog) return nullptr;
  for (QWidget* w : FDialog->findChildren<QWidget*>())
    if (w->objectName().compare(Name, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

QString TVelCopy::GetGrantName() const {
  const QString copy = QStringLiteral("复制");
  const QStringList held = GlobalParam.GetValue(QStringLiteral("功能信息.功能权限")).toString().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (const QString& g : held)
    if (g.trimmed().compare(copy, Qt::CaseInsensitive) == 0) return copy;
  return QStringLiteral("增加");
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
