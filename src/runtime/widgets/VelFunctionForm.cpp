/*
 * Carries the state and routing that schema-driven windows share. FormInit must run first: it
 * loads the stored function parameters into the globals and makes the dictionary cache. The schema
 * is attached next, and the button and node managers are created after both, because they take raw
 * pointers to the two. Clicks and named actions end in the virtual DoButtonClick and DoNodeClick,
 * while the Execute methods run an action on a grid row. Those fill the shared record and session
 * sets and hand their text to the manager just before it runs.
 */
#include "runtime/widgets/VelFunctionForm.h"

#include "base/VelError.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_function.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/VelDataDicManager.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelFunctionLinkManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/sys_option_frm.h"
#include "runtime/widgets/sys_param_view_frm.h"
#include "runtime/widgets/VelToolBarConfig.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Makes an SQL text literal by doubling inner quotes: O'Neil becomes 'O''Neil'.
QString Quoted(const QString& Text) { return QLatin1Char('\'') + QString(Text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

}  // namespace

TVelFunctionForm::TVelFunctionForm(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      FNavParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()),
      FFunctionParams(TVelRecordset::Create()),
      FHintTimer(new QTimer(this)) {
  // The timer is only prepared here; SetFunctionSchema starts it when there are hints to rotate,
  // one every 5 seconds.
  FHintTimer->setInterval(5000);
  connect(FHintTimer, &QTimer::timeout, this, [this]() { ShowNextHint(); });
}

// The button and node managers hold a raw pointer to the dictionary cache, so they go before it.
// The schema they also point to is a member released after this body, so it outlives them too.
TVelFunctionForm::~TVelFunctionForm() {
  FHintTimer->stop();
  FActions.clear();
  FNodeManager.reset();
  FButtonManager.reset();
  FFunctionLinkManager.reset();
  FDataDicManager.reset();
}

// The order matters: the stored parameters are merged into the globals before the dictionary cache
// receives its copy of them. No manager exists yet on a first run, so ApplyFunctionParams has none
// to update. The result is the base class's alone; parameters that could not be loaded do not
// change it.
bool TVelFunctionForm::FormInit() {
  const bool result = TVelForm::FormInit();
  FNavParam->SetStr(NavParamStr());
  LoadFunctionParams();
  FDataDicManager = std::make_unique<TVelDataDicManager>();
  FDataDicManager->SetGlobalParamstr(GlobalParamstr());
  return result;
}

std::shared_ptr<TVelFunctionSchema> TVelFunctionForm::LoadFunctionSchema() const {
  return VelSessionFunctionSchema(GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString());
}

// Building from the complete globals gives this window an instance it may change, unlike
// LoadFunctionSchema, which returns the one shared through the session.
std::shared_ptr<TVelFunctionSchema> TVelFunctionForm::CreateOwnFunctionSchema() const {
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  return schema;
}

// Call this before creating the managers: they take the schema pointer at creation, and attaching
// another schema here does not pass it on to them. A null schema is stored, but the globals, the
// double-click action and the hint timer then stay as they were.
void TVelFunctionForm::SetFunctionSchema(const std::shared_ptr<TVelFunctionSchema>& Schema) {
  FFunctionSchema = Schema;
  if (!Schema) return;
  // The window works with what the schema publishes of its data ("数据信息.*").
  GlobalParam->AddParamstr(Schema->GlobalParamstr());
  // A visible "修改" button wins. Otherwise a default button gives the action, and with several of
  // them the last one counts, since the loop does not stop at the first. With neither, the action
  // stays empty.
  FDblClickAction.clear();
  const TVelButtonInfos& buttons = Schema->Buttons();
  for (int i = 0; i < buttons.Count(); ++i)
    if (buttons.GetItem(i)->Visible() && buttons.GetItem(i)->Caption() == QStringLiteral("修改")) FDblClickAction = QStringLiteral("修改");
  if (FDblClickAction.isEmpty())
    for (int i = 0; i < buttons.Count(); ++i)
      if (buttons.GetItem(i)->Default()) FDblClickAction = buttons.GetItem(i)->Caption();
  FHintTimer->stop();
  // A single hint needs no rotation; the call to ShowNextHint below displays it once.
  if (Schema->Hints().size() >= 2 && GetHintPanel()) FHintTimer->start();
  FHintIndex = 0;
  ShowNextHint();
}

void TVelFunctionForm::ShowNextHint() {
  QLabel* panel = GetHintPanel();
  if (!FFunctionSchema || FFunctionSchema->Hints().isEmpty() || !panel) return;
  const QStringList& hints = FFunctionSchema->Hints();
  // Wraps round and also catches an index left over from a longer list: with three hints the index
  // runs 0, 1, 2, and at 3 starts again from 0.
  if (FHintIndex < 0 || FHintIndex >= hints.size()) FHintIndex = 0;
  panel->setText(hints.at(FHintIndex));
  ++FHintIndex;
}

// Tries the tree before the toolbar, so a name found in both runs the node. An empty name concerns
// the tree alone and runs whatever node is selected there.
bool TVelFunctionForm::InvokeAction(const QString& Action) {
  const bool result = TVelForm::InvokeAction(Action);
  if (!Action.isEmpty()) {
    // A node that runs an action; a group of nodes ("查询" above
    // "查询\本年") leaves the name to a button.
    if (FNodeManager && FNodeManager->HasActionNodes()) {
      if (TVelTreeNode* node = FNodeManager->FindNode(Action); node && FNodeManager->IsActionNode(node)) {
        // The node is selected first because the click handler receives the tree, not the node,
        // and has to find its target by the selection.
        FNodeManager->TreeView()->SetSelected(node);
        DoNodeClick(FNodeManager->TreeView());
        return result;
      }
    }
    QString title;
    int index = -1;
    if (FButtonManager && FButtonManager->FindButtonItem(Action, title, index)) {
      QToolButton* button = FButtonManager->Button(title);
      // A disabled or hidden button is not run by name either; the call then falls through to the
      // base class's result.
      if (button && button->isEnabled() && FButtonManager->ButtonShown(title)) {
        QString path = Action;
        // The search yields an item number, while DoButtonClick expects a path. The caption of the
        // item with that number replaces the requested name, which remains in use when no item
        // matches.
        for (const auto& item : FButtonManager->ButtonInfos())
          if (item->FId == index) path = item->FCaption;
        DoButtonClick(button, path);
        return true;
      }
    }
  } else if (FNodeManager && FNodeManager->HasActionNodes()) {
    DoNodeClick(FNodeManager->TreeView());
    return true;
  }
  return result;
}

void TVelFunctionForm::CreateToolBarConfig(QToolBar* AToolBar) {
  // The first toolbar is kept; later calls do nothing, even with another toolbar.
  if (FToolBarConfig) return;
  FToolBarConfig = std::make_unique<TVelToolBarConfig>(AToolBar);
  FToolBarConfig->Config();
}

// Everything is handed over before Initialize, which comes last so that it can rely on the
// complete setup. The dictionary cache and the schema are passed as borrowed pointers and are null
// if FormInit or SetFunctionSchema has not run. The global parameters go over as text, so
// ApplyFunctionParams has to send them again after a change.
void TVelFunctionForm::CreateButtonManager(QToolBar* AToolBar, int StartIndex, IVelDataRepository* DataRepository,
                                           IVelActionGrid* Grid) {
  FButtonManager = std::make_unique<TVelActionButtonManager>(AToolBar, StartIndex);
  FButtonManager->SetGlobalParamstr(GlobalParamstr());
  FButtonManager->SetDataDicManager(FDataDicManager.get());
  FButtonManager->SetDataRepository(DataRepository);
  FButtonManager->SetFunctionSchema(FFunctionSchema.get());
  FButtonManager->SetDBGrid(Grid);
  FButtonManager->OnClick = [this](QObject* Sender, const QString& ActionPath) { DoButtonClick(Sender, ActionPath); };
  FButtonManager->Initialize();
}

void TVelFunctionForm::AddGridColumnValues(const IVelActionGrid& Grid, TVelParameters& Target) {
  for (const QString& field : Grid.GridColumnFields()) Target.SetValue(field, Grid.GridFieldValue(field));
}

TVelActionResult TVelFunctionForm::ExecuteNodeOnRow(const IVelActionGrid& Grid, QVariant& Rec) {
  if (!FNodeManager) return arFalse;
  TVelParameters& record = RecordParam();
  // Cleared first, so no field of an earlier row or grid survives into this run.
  record.Clear();
  AddGridColumnValues(Grid, record);
  FNodeManager->SetRecordParamstr(record.Str());
  FNodeManager->SetSessionParamstr(SessionParam().Str());
  return FNodeManager->Execute(Rec);
}

TVelActionResult TVelFunctionForm::ExecuteButtonOnRow(const IVelActionGrid& Grid, const QString& TableName,
                                                      const QString& ActionPath, QVariant& Rec) {
  if (!FButtonManager) return arFalse;
  TVelParameters& record = RecordParam();
  // SetStr replaces the previous record. The column values are added afterwards, so where a name
  // occurs in both, the value shown in the grid wins.
  record.SetStr(GetGridRowParamStr(&Grid, TableName));
  AddGridColumnValues(Grid, record);
  TVelParameters& session = SessionParam();
  // The list's own query (its node's condition) outlives the button: a
  // refresh afterwards lists the same rows.
  const QVariant listed = session.Str();
  session.Clear();
  // For a table "Orders" the row's id is read from the grid field "Orders_rid".
  session.SetValue(QStringLiteral("rid"), Grid.GridFieldValue(TableName + QStringLiteral("_rid")));
  session.SetValue(QStringLiteral("会话信息.操作表名"), TableName);
  AddButtonSessionValues(session);
  FButtonManager->SetRecordParamstr(record.Str());
  FButtonManager->SetSessionParamstr(session.Str());
  const TVelActionResult result = FButtonManager->Execute(ActionPath, Rec);
  // With arParameter the button's session is left in place as the window's new one; for other
  // results the list's earlier session returns.
  if (result != arParameter) session.SetStr(listed);
  return result;
}

void TVelFunctionForm::ShowParameters() { ShowParamView(*GlobalParam, SessionParam()); }

void TVelFunctionForm::keyReleaseEvent(QKeyEvent* e) {
  if (FParametersOnF8 && e->key() == Qt::Key_F8) ShowParameters();
  TVelForm::keyReleaseEvent(e);
}

void TVelFunctionForm::CreateQuickFilter(TVELDBGrids* Grid, QWidget* Panel) {
  FQuickFilter = new TVelQuickFilter(Grid, Panel);
  // Set before Initialize, so the filter is built with the user's preference already known.
  FQuickFilter->SetImmediateSearch(GlobalParam->GetValue(QStringLiteral("系统管理.是否立即搜索")).toString() == QStringLiteral("是"));
  FQuickFilter->Initialize();
}

// The filter objects belong to the schema and are borrowed, so the schema must outlive the
// manager. Without a schema the list is empty and the manager is still created, which hides the
// panel.
void TVelFunctionForm::CreateFilterManager(QWidget* Panel) {
  QList<const TVelFilterInfo*> filters;
  if (FFunctionSchema)
    for (int i = 0; i < FFunctionSchema->Filters().Count(); ++i) filters << FFunctionSchema->Filters().GetItem(i);
  FFilterManager = std::make_unique<TVelFilterManager>(Panel, filters);
  FFilterManager->Initialize();
}

void TVelFunctionForm::CreateNodeManager(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* DataRepository) {
  FNodeManager = std::make_unique<TVelActionNodeManager>(Panel);
  FNodeManager->SetGlobalParamstr(GlobalParamstr());
  FNodeManager->SetDataDicManager(FDataDicManager.get());
  FNodeManager->SetDataRepository(DataRepository);
  FNodeManager->SetFunctionSchema(FFunctionSchema.get());
  FNodeManager->SetDBGrid(Grid);
  FNodeManager->OnClick = [this](QObject* Sender) { DoNodeClick(Sender); };
  FNodeManager->Initialize();
}

void TVelFunctionForm::UpdateButtonState() {
  if (FButtonManager) FButtonManager->SetButtonState();
}

QString TVelFunctionForm::BuildQueryWhere(const TVelParameters& Parameters) const {
  if (!FFunctionSchema || Parameters.Count() == 0) return QString();
  const TVelFormInfo* form = FFunctionSchema->Forms().GBF();
  if (!form) return QString();
  // Accepts 12, -3.5, 7. and .5, but not 1e5, 1,000 or an empty text. Numbers enter the clause
  // unquoted, so this check decides what may stand there.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  QStringList terms;
  for (int i = 0; i < form->EditCount(); ++i) {
    const TVelEditInfo* edit = form->Edit(i);
    if (edit->MatchType() == mtNone || !Parameters.Exists(edit->Name())) continue;
    const QVariant raw = Parameters.GetValue(edit->Name());
    const QString value = VarIsEmptyOrNull(raw) ? QString() : raw.toString();
    const QString column = edit->TableName().isEmpty() ? edit->FieldName() : edit->TableName() + QLatin1Char('.') + edit->FieldName();
    QString op;
    switch (edit->MatchType()) {
      case mtGreatThen: op = QStringLiteral(" >  "); break;
      case mtGreatThenOrEqual: op = QStringLiteral(" >= "); break;
      case mtLessThen: op = QStringLiteral(" <  "); break;
      case mtLessThenOrEqual: op = QStringLiteral(" <= "); break;
      case mtEqual: op = QStringLiteral(" =  "); break;
      case mtUnequal: op = QStringLiteral(" <> "); break;
      default: break;
    }
    if (IsNumericDataType(edit->DataType())) {
      // Skipped before the number check, so a value for such a match type raises no error whatever
      // it holds.
      if (op.isEmpty()) continue;  // ranges and LIKE kinds give no term on a number
      const QString n = value.trimmed();
      if (!number.match(n).hasMatch())
        throw EVelError(QStringLiteral("“%1”的值“%2”不是有效的数字。").arg(edit->Caption(), value));
      terms << column + op + n;
      continue;
    }
    switch (edit->MatchType()) {
      case mtContains: terms << column + QStringLiteral(" LIKE ") + Quoted(QLatin1Char('%') + value + QLatin1Char('%')); break;
      case mtStartsWith: terms << column + QStringLiteral(" LIKE ") + Quoted(value + QLatin1Char('%')); break;
      case mtEndsWith: terms << column + QStringLiteral(" LIKE ") + Quoted(QLatin1Char('%') + value); break;
      default:
        if (!op.isEmpty()) terms << column + op + Quoted(value);
        break;
    }
  }
  return terms.join(QStringLiteral(" and "));
}

// The order of Names is the order of preference. Presence decides, not content: a parameter that
// exists with an empty value is returned and ends the search.
QVariant TVelFunctionForm::GetFunctionParam(const QStringList& Names, bool Required) const {
  const QString system = GlobalParam->GetValue(QStringLiteral("功能信息.所属系统")).toString();
  for (const QString& name : Names) {
    const QString full = system + QLatin1Char('.') + name;
    if (GlobalParam->Exists(full)) return GlobalParam->GetValue(full);
  }
  if (Required)
    throw EVelError(QStringLiteral("参数“") + Names.join(QStringLiteral(", ")) + QStringLiteral("”不存在，请在系统参数中予以定义。"));
  return QVariant();
}

bool TVelFunctionForm::HasSelectColumn(const QVariant& Recordset) {
  if (VarIsEmptyOrNull(Recordset)) return false;
  const TVelRecordsetPtr rows = VarToRecordset(Recordset);
  return rows && rows->FieldIndex(QStringLiteral("selectcol")) >= 0;
}

void TVelFunctionForm::LoadFunctionParams() {
  Tcio_sys_function proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A result of 0 means failure: the parameters held so far and the globals stay unchanged, and
  // the reply text is not passed on.
  if (proxy.LoadParam(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
  if (const TVelRecordsetPtr rows = VarToRecordset(rstrs)) FFunctionParams = rows;
  ApplyFunctionParams();
}

// A row with sSystem "A", sName "B" and sValue "1" sets the global "A.B" to "1", the form in which
// GetFunctionParam looks it up. If one of the three columns is missing, nothing is applied.
void TVelFunctionForm::ApplyFunctionParams() {
  const TVelRecordset& rows = *FFunctionParams;
  const int system = rows.FieldIndex(QStringLiteral("sSystem"));
  const int name = rows.FieldIndex(QStringLiteral("sName"));
  const int value = rows.FieldIndex(QStringLiteral("sValue"));
  if (system < 0 || name < 0 || value < 0) return;
  for (int r = 0; r < rows.RecordCount(); ++r)
    GlobalParam->SetValue(rows.TextAt(r, system) + QLatin1Char('.') + rows.TextAt(r, name), rows.TextAt(r, value));
  // The managers work with their own text of the globals, so they would keep the old values
  // without this.
  if (FButtonManager) FButtonManager->SetGlobalParamstr(GlobalParamstr());
  if (FNodeManager) FNodeManager->SetGlobalParamstr(GlobalParamstr());
}

void TVelFunctionForm::SaveFunctionParams(bool CopyFromGlobals, bool Silent) {
  if (!FFunctionParams) return;
  TVelRecordset& rows = *FFunctionParams;
  const int system = rows.FieldIndex(QStringLiteral("sSystem"));
  const int name = rows.FieldIndex(QStringLiteral("sName"));
  const int value = rows.FieldIndex(QStringLiteral("sValue"));
  // Reverses ApplyFunctionParams: each row takes the current global value under its "system.name"
  // before the rows are sent.
  if (CopyFromGlobals && system >= 0 && name >= 0 && value >= 0)
    for (int r = 0; r < rows.RecordCount(); ++r)
      rows.SetCellValue(r, value, GlobalParam->GetValue(rows.TextAt(r, system) + QLatin1Char('.') + rows.TextAt(r, name)).toString());
  Tcio_sys_function proxy(VelSuiteLocation(*GlobalParam));
  proxy.SetSilenceMode(Silent);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Only an accepted save reaches the globals and the managers; after a refusal they keep the
  // earlier values, although the rows already hold the new ones.
  if (proxy.SaveParam(GlobalParamstr(), RecordParamstr(), VarFromRecordset(FFunctionParams), rstno, rststr, rstrs) != 0)
    ApplyFunctionParams();
}

void TVelFunctionForm::ShowOptions() {
  Tfrm_sys_option options;
  options.SetGlobalParamstr(GlobalParamstr());
  options.SetFunctionParams(FFunctionParams);
  // A level text that is not a number converts to 0, so the dialog is then read-only as well.
  options.SetReadOnly(GlobalParam->GetValue(QStringLiteral("用户信息.用户级别")).toString().toInt() < 3);
  options.FormInit();
  // The rows are saved as they stand. Copying from the globals here would overwrite them with the
  // values from before the dialog.
  if (VelDialogs::ExecModal(&options) == mrOk) SaveFunctionParams(false);
}

bool TVelFunctionForm::HasFunctionParams() const { return FFunctionParams && FFunctionParams->RecordCount() > 0; }

TVelBaseAction* TVelFunctionForm::ColumnLinkAction(const QString& Key) const {
  for (const auto& a : FActions)
    if (a.first.compare(Key, Qt::CaseInsensitive) == 0) return a.second.get();
  return nullptr;
}

// The action is created on the first click of a column and reused afterwards, so Info counts only
// that first time. The record and session sets are passed on at every click, and the caller must
// have set them for the clicked row beforehand.
void TVelFunctionForm::DoColumnLinkClick(IVelActionGrid* Sender, const QString& FieldName, const TVelActionInfo& Info) {
  if (!Sender) return;
  const TVelRecordsetPtr rows = Sender->GridDataSet();
  if (!rows || rows->RecordCount() == 0) return;
  const QString key = Sender->GridName() + QLatin1Char('_') + FieldName;
  TVelBaseAction* action = ColumnLinkAction(key);
  if (!action) {
    std::unique_ptr<TVelBaseAction> made = VelClassRegistry().Create<TVelBaseAction>(Info.ActionClassName());
    made->SetGlobalParamstr(GlobalParamstr());
    made->SetDBGrid(Sender);
    made->ActionInfo().Assign(Info);
    made->Initialize();
    action = made.get();
    // Kept only after Initialize has succeeded, so a failed setup is tried again at the next
    // click. Moving the owner into the list leaves the action where it is, so the pointer taken
    // above stays valid.
    FActions.emplace_back(key, std::move(made));
  }
  action->SetRecordParamstr(RecordParamstr());
  action->SetSessionParamstr(SessionParamstr());
  QVariant rec;
  action->Execute(rec);
}

QVariant TVelFunctionForm::RecordParamstr() const { return FRecordParam->Str(); }
void TVelFunctionForm::SetRecordParamstr(const QVariant& Value) { FRecordParam->SetStr(Value); }
QVariant TVelFunctionForm::SessionParamstr() const { return FSessionParam->Str(); }
void TVelFunctionForm::SetSessionParamstr(const QVariant& Value) { FSessionParam->SetStr(Value); }

// The flag is set before visibility is tested. A window already on screen gets its query started
// here; one still hidden leaves that to its showEvent, which finds FormReady() true.
void TVelFunctionForm::MarkFormReady(QTimer* FirstQuery) {
  FFormReady = true;
  if (isVisible()) FirstQuery->start();
}
