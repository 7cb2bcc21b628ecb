/*
 * Runs the document list window: commands are QActions in FActions that share one handler, which
 * shows an EVelError as a warning and then refreshes the buttons. A command reads the current grid
 * row with RowValue, tests rights or ownership where needed, and sends the row's rid and the table
 * name to a server proxy; once the proxy returns 1, changed fields are written back to the row.
 * Commands for several documents walk the selection by moving the grid's current row, so RowValue
 * and CurrentRid refer to the document in hand. The members rstno, rststr and rstrs are shared by
 * the proxy calls, so a message must be read before the next call.
 */
#include "reports/widgets/sys_file_mtn_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_file.h"
#include "core/cio_sys_system.h"
#include "core/widgets/VelInputDialogs.h"
#include "core/widgets/VelStatusBar.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "reports/widgets/VelFileManager.h"
#include "definitions/VelDataRepository.h"
#include "reports/widgets/sys_file_browser_frm.h"
#include "reports/widgets/sys_file_dialogs_frm.h"
#include "platform/viewer/widgets/VelDocumentView.h"
#include "reports/widgets/sys_attach_file_mtn_frm.h"
#include "reports/widgets/sys_file_password_frm.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelNotifyService.h"
#include "runtime/VelTempFileManager.h"
#include "runtime/widgets/VelActionNodeManager.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>

namespace {
QString FmwText(const char* utf8) { return QString::fromUtf8(utf8); }

// The parts of a folder path from the server as base names ("..", empty
// and "." parts dropped), so a copy never leaves its base folder.
QStringList SafeFolderParts(const QString& Path) {
  // Both kinds of slash separate folders. A ".." is dropped and not resolved, so "A\..\B" gives
  // the parts A and B, one below the other.
  QStringList parts;
  for (const QString& part : QString(Path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString p = part.trimmed();
    if (p.isEmpty() || p == FmwText(".") || p == FmwText("..")) continue;
    parts << VelFileStoreClient::SafeBaseName(p);
  }
  return parts;
}

// Local time of this machine with a 24-hour clock, used in the notices.
QString Now() { return QDateTime::currentDateTime().toString(FmwText("yyyy-MM-dd hh:mm:ss")); }
}  // namespace

// A line without "=" counts as a user name as a whole, and a line with nothing before "=" is
// dropped: "Ann=阅读;", "Bob" and "=下载;" give Ann and Bob. Repeated users are kept.
QStringList VelGrantUserNames(const QString& GrantText) {
  QStringList users;
  for (const QString& line : GrantText.split(QRegularExpression(FmwText("[\\r\\n]+")), Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(QLatin1Char('='));
    const QString user = (eq >= 0 ? line.left(eq) : line).trimmed();
    if (!user.isEmpty()) users << user;
  }
  return users;
}

Tfrm_sys_file_mtn::Tfrm_sys_file_mtn(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_maintain(AOwner, IsMdiChild) {
  // The last value of an entry tells FormInit whether the action joins the toolbar; entries with
  // false are reached through the menus. Captions double as keys for Action(), the context menu
  // and UpdateButtonState, so a renamed caption must be changed there too.
  const struct {
    const char* caption;
    void (Tfrm_sys_file_mtn::*run)();
    bool toolbar;
  } commands[] = {
      {"上传", &Tfrm_sys_file_mtn::actUploadFileExecute, true},
      {"阅读", &Tfrm_sys_file_mtn::actReadExecute, true},
      {"打开", &Tfrm_sys_file_mtn::actOpenExecute, true},
      {"修改", &Tfrm_sys_file_mtn::actUpdateExecute, true},
      {"删除", &Tfrm_sys_file_mtn::actDeleteExecute, true},
      {"属性", &Tfrm_sys_file_mtn::actPropertyExecute, true},
      {"下载", &Tfrm_sys_file_mtn::actDownloadExecute, true},
      {"签出", &Tfrm_sys_file_mtn::actCheckoutExecute, true},
      {"签入", &Tfrm_sys_file_mtn::actCheckinExecute, true},
      {"撤销", &Tfrm_sys_file_mtn::actUndoCheckoutExecute, true},
      {"历史", &Tfrm_sys_file_mtn::actViewHistoryExecute, true},
      {"宿主", &Tfrm_sys_file_mtn::actViewGrantExecute, true},
      {"分发", &Tfrm_sys_file_mtn::actShareExecute, false},
      {"授权", &Tfrm_sys_file_mtn::actSetGrantExecute, true},
      {"申请", &Tfrm_sys_file_mtn::actApplyExecute, true},
      {"审批", &Tfrm_sys_file_mtn::actApproveExecute, true},
      {"打印", &Tfrm_sys_file_mtn::actPrintExecute, true},
      {"审核", &Tfrm_sys_file_mtn::actAuditExecute, false},
      {"加密", &Tfrm_sys_file_mtn::actEncryptExecute, false},
      {"上传目录...", &Tfrm_sys_file_mtn::actUploadDirectoryExecute, false},
  };
  for (const auto& c : commands) {
    auto* a = new QAction(FmwText(c.caption), this);
    a->setProperty("toolbar", c.toolbar);
    // The method pointer is copied into the lambda because the table ends with the constructor,
    // while the action lives on.
    connect(a, &QAction::triggered, this, [this, run = c.run] {
      // Qt does not support exceptions that leave a slot, so errors raised by a command end here
      // as a warning. The button state is refreshed after success and after a caught error alike.
      try {
        (this->*run)();
      } catch (const EVelError& e) {
        VelDialogs::ShowWarning(e.Message());
      }
      UpdateButtonState();
    });
    FActions << a;
  }
  stb_Bottom = VelCreateHintStatusBar(this);
  layout()->addWidget(stb_Bottom);
  // The panel of the initialisation text, kept hidden as the window shows
  // its frame once it is ready.
  auto* init = new QLabel(FmwText("进行进行功能的初始化，请稍候"), this);
  init->setObjectName(QStringLiteral("pnl_init"));
  init->setAlignment(Qt::AlignCenter);
  init->hide();
}

// Defined here, where the header of TVelFileManager is included: destroying a std::unique_ptr
// needs the complete type.
Tfrm_sys_file_mtn::~Tfrm_sys_file_mtn() = default;

// Compares the full caption and gives null when none matches. Callers use the result without a
// test, so the captions they pass must exist in the constructor's table.
QAction* Tfrm_sys_file_mtn::Action(const QString& Caption) const {
  for (QAction* a : FActions)
    if (a->text() == Caption) return a;
  return nullptr;
}

// Created at the first call with the global parameters of that moment; the same object then serves
// all later commands.
TVelFileManager& Tfrm_sys_file_mtn::FileManager() {
  if (!FFileManager) {
    FFileManager = std::make_unique<TVelFileManager>();
    FFileManager->SetGlobalParamstr(GlobalParamstr());
  }
  return *FFileManager;
}

bool Tfrm_sys_file_mtn::FormInit() {
  // Listing is every user's: "查询" joins the window's operations.
  QString grants = GlobalParam->GetValue(FmwText("功能信息.功能权限")).toString();
  // The operations are lines of text, and the split compares whole lines, so "查询" inside a longer
  // name does not count. It is added before the base FormInit runs, so that the base already finds
  // it in the parameters. A line break is put in where needed: "删除" becomes "删除\r\n查询".
  if (!grants.split(QRegularExpression(FmwText("[\\r\\n]+"))).contains(FmwText("查询"))) {
    if (!grants.isEmpty() && !grants.endsWith(QLatin1Char('\n'))) grants += FmwText("\r\n");
    GlobalParam->SetValue(FmwText("功能信息.功能权限"), grants + FmwText("查询"));
  }
  const bool result = Tfrm_sys_maintain::FormInit();
  QToolBar* bar = ToolBar();
  // The first action the base class put on the bar is remembered, and the window's own actions go
  // in front of it one by one, which keeps their table order. On an empty bar the pointer is null
  // and insertAction appends.
  QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
  for (QAction* a : FActions)
    if (a->property("toolbar").toBool()) bar->insertAction(first, a);
  if (first) bar->insertSeparator(first);
  // Checked-out rows are drawn red, over whatever the grid paints.
  if (TVelDBGridEh* view = Grid()) {
    // The hook already set is kept and called first, so its styling stays and only the background
    // of checked-out rows is replaced.
    auto previous = view->CellStyleHook();
    view->SetCellStyleHook([this, view, previous](int row, int column, TVelCellStyle& style) {
      if (previous) previous(row, column, style);
      const TVelRecordsetPtr rows = view->DataSet();
      const int field = rows ? rows->FieldIndex(TableName() + FmwText("_sUser")) : -1;
      // The row counts from 0 here and is checked against the record count before the value is
      // read. A user name of blanks counts as not checked out, the same rule as in
      // UpdateButtonState.
      if (field >= 0 && row >= 0 && row < rows->RecordCount() && !rows->ValueAt(row, field).toString().trimmed().isEmpty())
        style.Background = Qt::red;
    });
  }
  // The upload items are added each time the tree's menu is about to be built, because whether
  // they belong there depends on the node selected at that moment.
  if (NodeManager()) NodeManager()->OnBeforeBuildPopupMenu = [this](QObject*) { AddUploadMenuItems(); };
  // The rows' own menu, unless the function's buttons brought one.
  if (Grid() && Grid()->View()->contextMenuPolicy() != Qt::CustomContextMenu) {
    auto* menu = new QMenu(this);
    // "-" stands for a separator. The other texts are looked up through Action(), so toolbar and
    // menu share the same objects and are enabled together.
    for (const char* c : {"打开", "修改", "下载", "签入", "签出", "撤销", "历史", "-", "删除", "分发", "授权", "申请", "审批", "属性", "宿主", "-", "审核", "加密"}) {
      if (QString(FmwText(c)) == FmwText("-")) menu->addSeparator();
      else menu->addAction(Action(FmwText(c)));
    }
    Grid()->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position arrives in viewport coordinates, hence the mapping through
    // viewport() and not through the view.
    connect(Grid()->View(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(Grid()->View()->viewport()->mapToGlobal(p)); });
  }
  UpdateButtonState();
  return result;
}

// Reads from the grid's current row, under the field name with the table in front: table "doc" and
// Field "sName" give "doc_sName". The const_cast lets const methods use ActionGrid().
QVariant Tfrm_sys_file_mtn::RowValue(const QString& Field) const {
  return const_cast<Tfrm_sys_file_mtn*>(this)->ActionGrid()->GridFieldValue(TableName() + QLatin1Char('_') + Field);
}

// Changes the row shown in the grid and sends nothing to the server. Callers use it after the
// server has accepted the change, so that the grid agrees with it without a new query. It does
// nothing when the grid is not a TVelDBGridEh.
void Tfrm_sys_file_mtn::SetRowValue(const QString& Field, const QVariant& Value) {
  if (auto* view = qobject_cast<TVelDBGridEh*>(ActionGrid()->GridObject())) view->SetFieldValue(TableName() + QLatin1Char('_') + Field, Value);
}

// User and machine together identify the holder of a check-out: the same user on another machine
// is not treated as the holder. Both are compared without regard to case.
QString Tfrm_sys_file_mtn::CurrentUser() const { return TVelParameters(GlobalParamstr()).GetValue(FmwText("用户信息.用户姓名")).toString(); }
QString Tfrm_sys_file_mtn::CurrentMachine() const { return TVelParameters(GlobalParamstr()).GetValue(FmwText("运行信息.运行机器")).toString(); }

// The base class goes first, then the window's own actions are set. Uploads need no row, check-in
// and undo need a checked-out row, and the rest need just a row. Who holds the document is not
// considered here; the commands test that themselves.
void Tfrm_sys_file_mtn::UpdateButtonState() {
  Tfrm_sys_maintain::UpdateButtonState();
  if (stb_Bottom) stb_Bottom->SetPanelText(1, CountLabel()->text());
  const bool row = ActionGrid() && !ActionGrid()->GridRowIsEmpty();
  const bool checkedOut = row && !RowValue(FmwText("sUser")).toString().trimmed().isEmpty();
  for (QAction* a : FActions) {
    const QString c = a->text();
    if (c == FmwText("上传") || c == FmwText("上传目录...")) a->setEnabled(true);
    else if (c == FmwText("签入") || c == FmwText("撤销")) a->setEnabled(checkedOut);
    else a->setEnabled(row);
  }
}

// Opens the local copy for a document checked out by this user on this machine, and the reader for
// any other. The state is refreshed first because trigger() has no effect on a disabled action.
void Tfrm_sys_file_mtn::GridDblClick() {
  UpdateButtonState();
  if (ActionGrid()->GridRowIsEmpty()) return;
  const bool mine = RowValue(FmwText("sUser")).toString().compare(CurrentUser(), Qt::CaseInsensitive) == 0 &&
                    RowValue(FmwText("sMachine")).toString().compare(CurrentMachine(), Qt::CaseInsensitive) == 0;
  Action(mine ? FmwText("打开") : FmwText("阅读"))->trigger();
}

// Calls Step with the grid placed on each selected record, or once as (0, 1) on the current row
// when nothing is selected. Step returns false to end the whole walk and true to go on, also when
// it skipped its document. An empty grid gives no call.
void Tfrm_sys_file_mtn::ForEachSelected(const std::function<bool(int Index, int Count)>& Step) {
  auto* view = qobject_cast<TVelDBGridEh*>(ActionGrid()->GridObject());
  // The bookmarks are collected before the first step, so the walk does not depend on the
  // selection staying as it was.
  QVector<TVelBookmark> selected = view ? view->SelectedBookmarks() : QVector<TVelBookmark>();
  if (selected.isEmpty()) {
    if (!ActionGrid()->GridRowIsEmpty()) Step(0, 1);
    return;
  }
  for (int i = 0; i < selected.size(); ++i) {
    const TVelRecordsetPtr rows = view->DataSet();
    // A record that can no longer be found is passed over and the walk goes on with the next one.
    if (!rows || !rows->GotoBookmark(selected[i])) continue;
    // Moves the grid to the record, since RowValue, SetRowValue and CurrentRid work on the current
    // row.
    view->Set_Row(rows->RecNo());
    if (!Step(i, int(selected.size()))) break;
  }
}

// Wraps ForEachSelected in a progress window. With Text, the window's text is set and a cancel is
// noticed before each step; without it, the step sets its own text and asks Abort() itself.
// Advancing the bar with StepIt is left to the step in both cases.
void Tfrm_sys_file_mtn::ForEachSelectedInProgress(const QString& Caption, const std::function<QString(int Index, int Count)>& Text,
                                                  const std::function<bool(TVelProgressInfo& Progress)>& Step) {
  TVelProgressInfo progress;
  ForEachSelected([&](int i, int n) {
    // The window is opened in the first step because the number of documents is known only there,
    // and an empty grid then shows no window.
    if (i == 0) progress.Show(Caption, n, TVelProgressStyle::psNormal, true, true);
    if (Text) {
      progress.SetText(Text(i, n));
      if (progress.Abort()) return false;
    }
    return Step(progress);
  });
  progress.Hide();
}

// ---- rights ----------------------------------------------------------------------------

QString Tfrm_sys_file_mtn::GetGrantRefusal(const QString& Right) {
  // An empty result means that the action is allowed. The owner and the approver pass on the row's
  // fields alone, without asking for the grant; for others the grant text must contain the name of
  // the right. The current row must be the document in question.
  const QString user = CurrentUser();
  const QString owner = RowValue(FmwText("hOwner")).toString();
  if (owner.compare(user, Qt::CaseInsensitive) == 0) return QString();
  if (RowValue(FmwText("sApprover")).toString().compare(user, Qt::CaseInsensitive) == 0) return QString();
  if (FileManager().GetGrant(CurrentRid(), false).contains(Right)) return QString();
  return VelFileStoreClient::GrantRefusal(Right, owner);
}

void Tfrm_sys_file_mtn::ShowRefusal(const QString& Text) {
  if (VelDialogs::MessageBox(Text + FmwText("\r\n是否需要申请该文件的权限？"), FmwText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes)
    actApplyExecute();
}

// Gives back the answer so that the caller can decide: the batch commands stop on mrCancel and go
// on after yes or no. With yes the application is made before the walk continues.
int Tfrm_sys_file_mtn::ShowBatchRefusal(const QString& Text, const QString& Command) {
  // arg applies to the literal alone and not to Text, so a percent sign in the refusal is left
  // untouched. Both %1 markers are replaced by the one call.
  const QString text = Text + FmwText("\r\n是否需要申请该文件的权限？\r\n按“是”，进行文件权限的申请\r\n按“否”，继续进行下一个文件的%1\r\n按“取消”，取消剩余文件的%1").arg(Command);
  const int answer = VelDialogs::MessageBox(text, FmwText("信息"), TVelMsgIcon::Warning, mbYes | mbNo | mbCancel);
  if (answer == mrYes) actApplyExecute();
  return answer;
}

// Loads the list once per window. After a failed call FUsersLoaded stays false, so the next
// command tries again, while a successful answer without records counts as loaded. The current
// user and users with iLevel above 3 are left out.
const QStringList& Tfrm_sys_file_mtn::LoadAllUsers() {
  if (FUsersLoaded) return FAllUsers;
  const TVelParameters global(GlobalParamstr());
  Tcio_sys_system proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
  if (proxy.GetAllUsers(GlobalParamstr(), TVelParameters().Str(), TVelParameters().Str(), rstno, rststr, rstrs) == 1) {
    FUsersLoaded = true;
    if (const TVelRecordsetPtr rs = VarToRecordset(rstrs)) {
      for (rs->First(); !rs->Eof(); rs->Next()) {
        const QString name = rs->AsString(FmwText("sUserName"));
        if (rs->AsInteger(FmwText("iLevel")) <= 3 && name.compare(CurrentUser(), Qt::CaseInsensitive) != 0) FAllUsers << name;
      }
    }
  }
  return FAllUsers;
}

// Pattern takes the sender as %1, the time as %2 and the document name as %3; a fourth marker is
// filled from Extra. The message carries CurrentRid(), so the grid must still be on the document
// concerned.
void Tfrm_sys_file_mtn::Notify(const QStringList& Users, const QString& Pattern, const QString& Name, const QString& Extra) {
  if (Users.isEmpty()) return;
  TVelNotifyService service;
  service.SetGlobalParamstr(GlobalParamstr());
  const TVelParameters global(GlobalParamstr());
  // The three values go in with one call, so a marker-like text inside one of them is not replaced
  // by the next.
  QString text = Pattern.arg(CurrentUser(), Now(), Name);
  // Tests for null, not for empty: callers whose pattern has no %4 leave Extra out, while an empty
  // text that is not null still fills the marker.
  if (!Extra.isNull()) text = text.arg(Extra);
  SendMessageToUsers(service, Users, global.GetValue(FmwText("功能信息.所属系统")).toString(),
                     global.GetValue(FmwText("功能信息.功能名称")).toString(), text, CurrentRid());
}

// ---- local copies ----------------------------------------------------------------------

QString Tfrm_sys_file_mtn::WorkingPath() const {
  // Stands in for the program's own temporary folder when there are no global objects. Being
  // static, it gives later calls the same manager, so a file saved in one command can be found by
  // the next.
  static TVelTempFileManager fallback;
  TVelGlobalObjects* objects = VelGlobalObjects();
  return (objects ? objects->TempFiles().TempPath() : fallback.TempPath()) + FmwText("/store");
}

// Builds Base, then the cleaned parts of sPath, then the cleaned sName, for the current row. Base
// "D:/work/", sPath "Plans\A" and sName "x.txt" lead to "D:/work/Plans/A/x.txt". Check-out records
// Base alone, and opening and check-in rebuild the full path here, so a change to the rule would
// lose existing copies. The folders are created as a side effect.
QString Tfrm_sys_file_mtn::LocalCopyPath(const QString& Base) const {
  QString folder = QDir::cleanPath(Base);
  for (const QString& part : SafeFolderParts(RowValue(FmwText("sPath")).toString())) folder += QLatin1Char('/') + part;
  // mkpath also succeeds when the folder exists already. The exception ends the running command
  // and is shown by the handler in the constructor.
  if (!QDir().mkpath(folder)) throw EVelError(FmwText("无法写入文件“%1”：%2").arg(folder, FmwText("无法创建目录")));
  return folder + QLatin1Char('/') + VelFileStoreClient::SafeBaseName(RowValue(FmwText("sName")).toString());
}

bool Tfrm_sys_file_mtn::SaveDocumentTo(qint64 Rid, const QString& FileName) {
  TVelParameters session;
  QString name;
  QByteArray content;
  // The content is fetched before the local file is touched, so a failed fetch leaves an older
  // copy on disk as it was.
  if (!VelFileStoreClient::FetchCurrentContent({GlobalParamstr(), session, rstno, rststr}, Rid, FmwText("阅读"), name, content,
                                                FmwText("当前文件不存在，可能已经被其他用户删除。")))
    return false;
  QFile::remove(FileName);
  VelFileStoreClient::WriteLocalFile(FileName, content);
  return true;
}

// Counts a reading on the server and, if that succeeds, adds one to the number in the grid without
// a new query. A failure has no effect on the command that called it. The grid row must belong to
// Rid, since the shown number is taken from the current row.
void Tfrm_sys_file_mtn::IncreaseReadTimes(qint64 Rid) {
  const TVelParameters global(GlobalParamstr());
  TVelParameters session;
  session.SetValue(FmwText("rid"), Rid);
  session.SetValue(FmwText("会话信息.操作表名"), TableName());
  session.SetValue(FmwText("会话信息.操作名称"), FmwText("设置阅读次数"));
  Tcio_sys_data proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  if (proxy.update(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 1)
    SetRowValue(FmwText("iReadTimes"), RowValue(FmwText("iReadTimes")).toInt() + 1);
}

// ---- upload ------------------------------------------------------------------------------

TVelTreeNode* Tfrm_sys_file_mtn::SelectedNode() const {
  if (!NodeManager()) return nullptr;
  // The selection in the tree comes first; without one, the node selected last still counts, and
  // without a node manager the result is null.
  TVelTreeNode* node = NodeManager()->TreeView() ? NodeManager()->TreeView()->Selected() : nullptr;
  return node ? node : NodeManager()->LastSelectedNode();
}

// Climbs to the top node and compares its caption: nodes below "分类" take no uploads, nodes below
// other roots do.
bool Tfrm_sys_file_mtn::IsUploadNode() const {
  TVelTreeNode* node = SelectedNode();
  if (!node) return false;
  while (node->Parent()) node = node->Parent();
  return node->Text() != FmwText("分类");
}

void Tfrm_sys_file_mtn::AddUploadMenuItems() {
  if (!IsUploadNode()) return;
  // The items trigger the window's actions and do not call the methods directly, so errors and the
  // button state are handled as for the toolbar.
  NodeManager()->AddMenuItem(FmwText("上传文件..."), FmwText("actUploadFile"), [this] { Action(FmwText("上传"))->trigger(); });
  NodeManager()->AddMenuItem(FmwText("上传目录..."), FmwText("actUploadDirectory"), [this] { Action(FmwText("上传目录..."))->trigger(); });
  NodeManager()->PopupMenu()->addSeparator();
}

// Works out which field and which dictionary the uploaded files are indexed by, from the selected
// tree node. All three texts are cleared first, so an early return means an upload without index.
void Tfrm_sys_file_mtn::GetUploadTarget(QString& DataDicName, QString& Value, QString& FieldName) const {
  DataDicName.clear();
  Value.clear();
  FieldName.clear();
  if (!IsUploadNode()) return;
  // For the path "Root\Project\A\B" the root is dropped, "Project" is looked up among the captions
  // of the data elements, and "A\B" becomes the value. A node at "Root\Project" gives the field
  // and dictionary but an empty value.
  QStringList parts = TVelActionNodeManager::NodePath(SelectedNode()).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  parts.removeFirst();
  if (parts.isEmpty() || !FunctionSchema()) return;
  TVelDataInfo* data = FunctionSchema()->DefaultDataObject();
  if (!data) return;
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    if (e->Caption().compare(parts.first(), Qt::CaseInsensitive) != 0) continue;
    DataDicName = e->DataDicName();
    FieldName = e->FieldName();
    if (parts.size() >= 2) Value = parts.mid(1).join(QLatin1Char('\\'));
    return;
  }
}

// Uploads the files one after another and returns how many succeeded. Values belongs to Files by
// position. A cancel takes effect before the next file, and files uploaded up to then stay on the
// server and in the grid.
int Tfrm_sys_file_mtn::UploadFiles(const QStringList& Files, const QStringList& Values, const QString& Approver,
                                   const QString& DataDicName, const QString& FieldName) {
  TVelProgressInfo progress;
  progress.Show(FmwText("正在上传文件..."), int(Files.size()), TVelProgressStyle::psNormal, true, true);
  const TVelParameters global(GlobalParamstr());
  int done = 0;
  for (int i = 0; i < Files.size(); ++i) {
    progress.SetText(FmwText("正在上传文件： ") + Files[i]);
    if (progress.Abort()) break;
    // value(i) gives an empty text for a missing position, so a shorter list means files without
    // an index value.
    const QString value = Values.value(i);
    TVelParameters entries;
    if (!UploadPath.isEmpty()) entries.SetValue(FmwText("sPath"), UploadPath);
    if (!FieldName.isEmpty()) entries.SetValue(FieldName, value);
    entries.SetValue(FmwText("sPerson"), CurrentUser());
    entries.SetValue(FmwText("sDept"), global.GetValue(FmwText("用户信息.部门")));
    entries.SetValue(FmwText("sRole"), global.GetValue(FmwText("用户信息.岗位")));
    entries.SetValue(FmwText("sApprover"), Approver);
    // The dictionary entry is sent only when dictionary, field and value are all known, as
    // "dictionary=value".
    if (!DataDicName.isEmpty() && !FieldName.isEmpty() && !value.isEmpty())
      entries.SetValue(FmwText("会话信息.数据字典字符串"), DataDicName + QLatin1Char('=') + value);
    QVariant rec;
    // The try block sits inside the loop, so an error with one file is shown and the remaining
    // files are still uploaded.
    try {
      if (FileManager().Upload(Files[i], entries.Str(), rec)) {
        ActionGrid()->GridAppendRecord(rec);
        ++done;
        // Adds the new value to the dictionary on this side too, after the server has taken the
        // file.
        if (DataDicManager() && !DataDicName.isEmpty() && !value.isEmpty()) DataDicManager()->Add(DataDicName, value);
      }
    } catch (const EVelError& e) {
      VelDialogs::ShowWarning(e.Message());
    }
    progress.StepIt();
  }
  progress.Hide();
  return done;
}

void Tfrm_sys_file_mtn::actUploadFileExecute() {
  QStringList files;
  QString approver;
  bool byName = false;
  if (!SelectUploadFiles(GlobalParamstr(), files, approver, byName)) return;
  QString dic, value, field;
  GetUploadTarget(dic, value, field);
  QStringList values;
  // One value per file, in the order of files, as UploadFiles pairs them by position.
  // completeBaseName cuts the last suffix only: "plan.v2.docx" gives "plan.v2".
  for (const QString& file : files) values << VelFileStoreClient::IndexValue(value, QString(), byName ? QFileInfo(file).completeBaseName() : QString());
  UploadFiles(files, values, approver, dic, field);
}

void Tfrm_sys_file_mtn::actUploadDirectoryExecute() {
  QString folder;
  QStringList files;
  bool byFolder = true, byName = false;
  if (!SelectUploadDirectory(folder, files, byFolder, byName)) return;
  QString dic, value, field;
  GetUploadTarget(dic, value, field);
  // The folder structure counts from the chosen folder's own name on.
  const QDir base = QFileInfo(folder).dir();
  QStringList values;
  for (const QString& file : files) {
    // With the folder "/data/docs" the base is "/data". The file "/data/docs/a/x.txt" is then
    // "docs/a/x.txt" relative to it and its folder part is "docs/a"; a file directly in the chosen
    // folder gives "docs".
    const QString relative = byFolder ? QFileInfo(base.relativeFilePath(file)).path() : QString();
    values << VelFileStoreClient::IndexValue(value, relative, byName ? QFileInfo(file).completeBaseName() : QString());
  }
  // The directory dialog has no field for an approver, so an empty one is passed.
  UploadFiles(files, values, QString(), dic, field);
}

// ---- reading and local copies ------------------------------------------------------------

void Tfrm_sys_file_mtn::actReadExecute() {
  // A refusal ends the command with the offer to apply for the right, and the reading is then not
  // counted.
  if (const QString refusal = GetGrantRefusal(FmwText("阅读")); !refusal.isEmpty()) return ShowRefusal(refusal);
  const qint64 rid = CurrentRid();
  TVelParameters file(GetGridRowParamStr(ActionGrid(), TableName()));
  ShowFileBrowser(GlobalParamstr(), file.Str(), TableName(), RowValue(FmwText("sName")).toString(), FileManager().GetGrant(rid, false),
                  rid, -1);
  IncreaseReadTimes(rid);
}

// Chooses between the copy on disk and a fresh one from the server. A checked-out document with a
// recorded folder is looked for there, any other in the temporary store.
void Tfrm_sys_file_mtn::actOpenExecute() {
  const qint64 rid = CurrentRid();
  const QString workingPath = RowValue(FmwText("sWorkingPath")).toString();
  const bool checkedOut = !RowValue(FmwText("sUser")).toString().trimmed().isEmpty();
  const QString local = LocalCopyPath(checkedOut && !workingPath.isEmpty() ? workingPath : WorkingPath());
  // An existing copy of a checked-out document is opened as it stands, because fetching the
  // content again would overwrite changes that have not been checked in.
  if (checkedOut && QFileInfo::exists(local)) {
    IncreaseReadTimes(rid);
    VelDialogs::OpenLocalFile(local);
    return;
  }
  if (const QString refusal = GetGrantRefusal(FmwText("打开")); !refusal.isEmpty()) return ShowRefusal(refusal);
  if (SaveDocumentTo(rid, local)) VelDialogs::OpenLocalFile(local);
  IncreaseReadTimes(rid);
}

// sWorkingPath is read again after the check-out because actCheckoutExecute returns nothing; the
// field is filled once SetCheckout has succeeded. It is still empty after a cancel or a refusal,
// and then the message appears.
void Tfrm_sys_file_mtn::actUpdateExecute() {
  if (RowValue(FmwText("sWorkingPath")).toString().isEmpty()) actCheckoutExecute();
  if (!RowValue(FmwText("sWorkingPath")).toString().isEmpty())
    actOpenExecute();
  else
    VelDialogs::ShowInfo(FmwText("文件签出失败，无法进行文件的修改。"));
}

void Tfrm_sys_file_mtn::actDeleteExecute() {
  if (ActionGrid()->GridRowIsEmpty()) return;
  if (VelDialogs::MessageBox(FmwText("是否确定需要删除所选记录？"), FmwText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  // Rids are gathered while the selection is walked and the rows removed afterwards, since
  // deleting a row during the walk would shift the records the bookmarks refer to.
  QList<qint64> gone;
  const auto shown = [](int i, int n) { return FmwText("正在删除记录，第 %1 条，共 %2 条").arg(i + 1).arg(n); };
  ForEachSelectedInProgress(FmwText("正在删除..."), shown, [&](TVelProgressInfo& progress) {
    if (const QString refusal = GetGrantRefusal(FmwText("删除")); !refusal.isEmpty())
      return ShowBatchRefusal(refusal, FmwText("删除")) != mrCancel;
    const qint64 rid = CurrentRid();
    if (FileManager().Delete(rid)) gone << rid;
    progress.StepIt();
    return true;
  });
  // The deleted rows leave the grid once the walk over the selection ends.
  auto* view = qobject_cast<TVelDBGridEh*>(ActionGrid()->GridObject());
  for (const qint64 rid : gone) {
    const TVelRecordsetPtr rows = view ? view->DataSet() : TVelRecordsetPtr();
    if (!rows) break;
    // Each rid is searched for again from the top because an earlier removal has moved the rows
    // behind it. The loop ends right after the removal, as its row numbers no longer hold.
    for (int r = 0; r < rows->RecordCount(); ++r) {
      if (rows->ValueAt(r, rows->FieldIndex(TableName() + FmwText("_rid"))).toLongLong() != rid) continue;
      view->Set_Row(r + 1);  // record numbers count from 1
      ActionGrid()->GridDeleteCurrentRow();
      break;
    }
  }
}

void Tfrm_sys_file_mtn::actDownloadExecute() {
  QString folder;
  if (!SelectDirectoryDialog(FmwText("浏览文件夹"), FmwText("请选择一个保存目录"), folder) || folder.isEmpty()) return;
  ForEachSelectedInProgress(FmwText("下载..."), nullptr, [&](TVelProgressInfo& progress) {
    if (const QString refusal = GetGrantRefusal(FmwText("下载")); !refusal.isEmpty())
      return ShowBatchRefusal(refusal, FmwText("下载")) != mrCancel;
    const QString local = LocalCopyPath(folder);
    // When the existing file is not to be replaced, this document is skipped and the download goes
    // on with the next.
    if (!VelFileStoreClient::MayReplace(local)) {
      progress.StepIt();
      return true;
    }
    progress.SetText(FmwText("正在保存文件：") + local);
    SaveDocumentTo(CurrentRid(), local);
    progress.StepIt();
    // Without a text function the progress helper does not look for a cancel, so the step does it
    // here, after the current file is finished.
    return !progress.Abort();
  });
}

// ---- check-out and check-in ---------------------------------------------------------------

bool Tfrm_sys_file_mtn::SetCheckout(qint64 Rid, const QString& User, const QString& Machine, const QString& Path) {
  // Sets and also clears a check-out: three empty texts release the document. The server is asked
  // first and the row follows after success, so a refused change leaves the row, its red colour
  // and the buttons as they were. The grid must be on the row of Rid.
  const TVelParameters global(GlobalParamstr());
  TVelParameters session;
  session.SetValue(FmwText("rid"), Rid);
  session.SetValue(FmwText("sUser"), User);
  session.SetValue(FmwText("sMachine"), Machine);
  session.SetValue(FmwText("sWorkingPath"), Path);
  session.SetValue(FmwText("会话信息.操作表名"), TableName());
  session.SetValue(FmwText("会话信息.操作名称"), FmwText("设置签出状态"));
  Tcio_sys_data proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
  if (proxy.update(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  SetRowValue(FmwText("sUser"), User);
  SetRowValue(FmwText("sMachine"), Machine);
  SetRowValue(FmwText("sWorkingPath"), Path);
  return true;
}

void Tfrm_sys_file_mtn::actCheckoutExecute() {
  QString folder;
  if (!SelectDirectoryDialog(FmwText("浏览文件夹"), FmwText("请选择一个保存目录"), folder) || folder.isEmpty()) return;
  // Brought to one form before it is stored in sWorkingPath: "D:/work/" becomes "D:/work".
  folder = QDir::cleanPath(folder);
  ForEachSelectedInProgress(FmwText("签出..."), nullptr, [&](TVelProgressInfo& progress) {
    const QString holder = RowValue(FmwText("sUser")).toString();
    // A document that is already checked out is skipped, also when the holder is the current user.
    // The message names the other user or the other machine; for the same user on this machine the
    // row is passed over silently.
    if (!holder.trimmed().isEmpty()) {
      if (holder.compare(CurrentUser(), Qt::CaseInsensitive) != 0)
        VelDialogs::ShowInfo(FmwText("当前文件已经由 %1 签出，不允许再次签出。").arg(holder));
      else if (RowValue(FmwText("sMachine")).toString().compare(CurrentMachine(), Qt::CaseInsensitive) != 0)
        VelDialogs::ShowInfo(FmwText("您已经在 %1 上签出过该文档，不允许再次签出。").arg(RowValue(FmwText("sMachine")).toString()));
      progress.StepIt();
      return true;
    }
    // Checking out needs the right to modify, so 修改 is tested, while the question to the user
    // names the command 签出.
    if (const QString refusal = GetGrantRefusal(FmwText("修改")); !refusal.isEmpty())
      return ShowBatchRefusal(refusal, FmwText("签出")) != mrCancel;
    const QString local = LocalCopyPath(folder);
    if (!VelFileStoreClient::MayReplace(local)) {
      progress.StepIt();
      return true;
    }
    progress.SetText(FmwText("正在签出文件：") + local);
    const qint64 rid = CurrentRid();
    // The copy is saved first and the document marked afterwards, so a failed fetch does not leave
    // it locked without a local file. The chosen folder is stored and not the full path, because
    // LocalCopyPath adds sPath and the name again.
    if (SaveDocumentTo(rid, local)) SetCheckout(rid, CurrentUser(), CurrentMachine(), folder);
    progress.StepIt();
    return !progress.Abort();
  });
}

void Tfrm_sys_file_mtn::actCheckinExecute() {
  // ask and description live outside the step, so one description can serve the rest of the
  // selection and the last text is offered again when asking goes on.
  bool ask = true;
  QString description;
  const TVelParameters global(GlobalParamstr());
  ForEachSelectedInProgress(FmwText("签入..."), nullptr, [&](TVelProgressInfo& progress) {
    const QString holder = RowValue(FmwText("sUser")).toString();
    const QString machine = RowValue(FmwText("sMachine")).toString();
    // Rows that are not checked out are skipped without a message, so a mixed selection can be
    // checked in as a whole.
    if (holder.trimmed().isEmpty()) {
      progress.StepIt();
      return true;
    }
    if (holder.compare(CurrentUser(), Qt::CaseInsensitive) != 0) {
      VelDialogs::ShowInfo(FmwText("当前文件由 %1 签出，不允许进行签入。").arg(holder));
      progress.StepIt();
      return true;
    }
    if (machine.compare(CurrentMachine(), Qt::CaseInsensitive) != 0) {
      VelDialogs::ShowInfo(FmwText("当前文件在 %1 上签出，不允许在该机器上进行签入。").arg(machine));
      progress.StepIt();
      return true;
    }
    // Rebuilds the path used at check-out from the recorded folder. If the file is gone, the
    // document stays checked out and the next one is tried.
    const QString local = LocalCopyPath(RowValue(FmwText("sWorkingPath")).toString());
    if (!QFileInfo::exists(local)) {
      VelDialogs::ShowInfo(FmwText("文件 %1 不存在，不能完成文件的签入操作。").arg(QDir::toNativeSeparators(local)));
      progress.StepIt();
      return true;
    }
    progress.SetText(FmwText("正在签入文件：") + local);
    if (ask) {
      bool same = false;
      // Cancelling the description ends the whole batch; documents handled before it stay checked
      // in.
      if (!InputCheckinDescription(description, same)) return false;
      ask = !same;
    }
    const qint64 rid = CurrentRid();
    TVelParameters session;
    session.SetValue(FmwText("rid"), rid);
    session.SetValue(FmwText("oContent"), VelFileStoreClient::ReadLocalFile(local));
    session.SetValue(FmwText("sCheckinDescr"), description);
    session.SetValue(FmwText("会话信息.操作表名"), TableName());
    Tcio_sys_file proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
    if (proxy.CheckIn(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 1) {
      // Mirrors the check-in in the grid: the holder's fields are emptied, which also removes the
      // red colour, and the version is counted up by one without a new query.
      SetRowValue(FmwText("sUser"), QString());
      SetRowValue(FmwText("sMachine"), QString());
      SetRowValue(FmwText("sWorkingPath"), QString());
      SetRowValue(FmwText("iVersion"), RowValue(FmwText("iVersion")).toInt() + 1);
      QStringList users = VelGrantUserNames(FileManager().GetGrant(rid, true));
      // The offered names are passed as a copy because users itself receives the choice. Declining
      // sends no notice; the check-in is complete by then.
      if (!users.isEmpty() && SelectMultipleItems(FmwText("发送签入通知"), FmwText("请选择需要通知到的人员"), QStringList(users), users))
        Notify(users, FmwText("%1于%2签入文件“%3”，签入说明为：%4"), RowValue(FmwText("sName")).toString(), description);
    }
    progress.StepIt();
    return !progress.Abort();
  });
}

void Tfrm_sys_file_mtn::actUndoCheckoutExecute() {
  if (ActionGrid()->GridRowIsEmpty()) return;
  if (VelDialogs::MessageBox(FmwText("是否需要撤销签出所选文件？"), FmwText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  const auto shown = [](int, int) { return FmwText("正在撤销签出"); };
  // Releases the rows held by this user on this machine and passes over the others without a
  // message. The local copy is not deleted.
  ForEachSelectedInProgress(FmwText("撤销签出..."), shown, [&](TVelProgressInfo& progress) {
    if (RowValue(FmwText("sUser")).toString().compare(CurrentUser(), Qt::CaseInsensitive) == 0 &&
        RowValue(FmwText("sMachine")).toString().compare(CurrentMachine(), Qt::CaseInsensitive) == 0)
      SetCheckout(CurrentRid(), QString(), QString(), QString());
    progress.StepIt();
    return true;
  });
}

void Tfrm_sys_file_mtn::actViewHistoryExecute() {
  if (const QString refusal = GetGrantRefusal(FmwText("阅读")); !refusal.isEmpty()) return ShowRefusal(refusal);
  const QString name = RowValue(FmwText("sName")).toString();
  // The history form knows neither the current user nor the way to send messages, so it gets a
  // callback. name is captured by value and supplies the %3 of the notice, the version the %4.
  ShowFileHistory(FileManager(), CurrentRid(), name, VelGrantUserNames(FileManager().GetGrant(CurrentRid(), true)),
                  [this, name](const QStringList& Users, const QString& Pattern, const QString& Version) {
                    Notify(Users, Pattern, name, Version);
                  });
}

// ---- rights ------------------------------------------------------------------------------

void Tfrm_sys_file_mtn::actSetGrantExecute() {
  if (ActionGrid()->GridRowIsEmpty()) return;
  const QStringList users = LoadAllUsers();
  // The boxes start from the rights of the current document, and the edited text is then written
  // to every selected document the user owns.
  QString text = FileManager().GetGrant(CurrentRid(), true);
  if (!EditFileGrant(users, text)) return;
  const TVelParameters global(GlobalParamstr());
  const auto shown = [](int, int) { return FmwText("正在进行授权"); };
  ForEachSelectedInProgress(FmwText("授权..."), shown, [&](TVelProgressInfo& progress) {
    progress.StepIt();
    // A document of another owner is not sent to the server. The answer decides only whether the
    // walk goes on with the rest.
    if (RowValue(FmwText("hOwner")).toString().compare(CurrentUser(), Qt::CaseInsensitive) != 0)
      return VelDialogs::MessageBox(FmwText("只允许对自己创建的文件进行权限分配，是否继续？"), FmwText("信息"), TVelMsgIcon::Warning,
                                    mbYes | mbNo) == mrYes;
    TVelParameters session;
    session.SetValue(FmwText("rid"), CurrentRid());
    session.SetValue(FmwText("GrantText"), text);
    session.SetValue(FmwText("会话信息.操作表名"), TableName());
    Tcio_sys_file proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
    if (proxy.SetGrant(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 1) {
      QStringList granted;
      // Only users who hold a right afterwards are told: "Ann=阅读;" has text after "=" and counts,
      // "Bob=" has none and is left out. The split relies on the "\r\n" that GrantText() writes
      // after each line.
      for (const QString& line : text.split(FmwText("\r\n"), Qt::SkipEmptyParts))
        if (!line.section(QLatin1Char('='), 1).isEmpty()) granted << line.section(QLatin1Char('='), 0, 0);
      Notify(granted, FmwText("%1于%2向您授权了文件“%3”"), RowValue(FmwText("sName")).toString());
    }
    return true;
  });
}

void Tfrm_sys_file_mtn::actApplyExecute() {
  if (ActionGrid()->GridRowIsEmpty()) return;
  TVelFileManager& files = FileManager();
  // The rights are chosen once, on the current document; every selected
  // document of another owner gets the same application.
  QStringList rights;
  if (!files.ChooseAppliedRights(CurrentRid(), rights)) return;
  const auto shown = [](int, int) { return FmwText("正在进行申请"); };
  ForEachSelectedInProgress(FmwText("申请..."), shown, [&](TVelProgressInfo& progress) {
    progress.StepIt();
    const QString owner = RowValue(FmwText("hOwner")).toString();
    if (owner.compare(CurrentUser(), Qt::CaseInsensitive) == 0) return true;  // the user's own document
    // The owner is notified only when the application was accepted, so a failed one sends no
    // message.
    if (files.ApplyFrom(files.GetFileParamstr(CurrentRid()), rights))
      Notify({owner}, FmwText("%1于%2向您申请文件“%3”的权限"), RowValue(FmwText("sName")).toString());
    return true;
  });
}

void Tfrm_sys_file_mtn::actApproveExecute() {
  if (ActionGrid()->GridRowIsEmpty()) return;
  // Approval works on the current document alone, not on the selection.
  const qint64 rid = CurrentRid();
  const QString current = FileManager().GetGrant(rid, true);
  const TVelParameters global(GlobalParamstr());
  const QString location = global.GetValue(FmwText("帐套信息.帐套位置")).toString();
  TVelParameters session;
  session.SetValue(FmwText("rid"), rid);
  session.SetValue(FmwText("会话信息.操作表名"), TableName());
  session.SetValue(FmwText("会话信息.操作名称"), FmwText("申请信息"));
  Tcio_sys_data data(location);
  QVariant rec;
  if (data.query(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rec) != 1) return;
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (!rs || rs->IsEmpty()) {
    VelDialogs::ShowInfo(FmwText("当前文件没有申请记录，不能进行审批。"));
    return;
  }
  QStringList applicants;
  QString proposal;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString applicant = rs->AsString(FmwText("sApplicant"));
    applicants << applicant;
    QString held;
    for (const QString& line : current.split(QRegularExpression(FmwText("[\\r\\n]+")), Qt::SkipEmptyParts))
      if (line.section(QLatin1Char('='), 0, 0).trimmed().compare(applicant, Qt::CaseInsensitive) == 0) held = line.section(QLatin1Char('='), 1);
    // Puts the rights held in front of those applied for, so that approving adds to them and does
    // not replace them. An applicant with "阅读;" who applies for "下载;" gives "Ann=阅读;;下载;". The
    // doubled separator does no harm, since the form looks for the names of the rights.
    proposal += applicant + QLatin1Char('=') + held + QLatin1Char(';') + rs->AsString(FmwText("sGrant")) + FmwText("\r\n");
  }
  if (!EditFileGrant(applicants, proposal)) return;
  // Clears the parameters of the query, in particular its operation name, before the same object
  // is used for SetGrant.
  session.Clear();
  session.SetValue(FmwText("rid"), rid);
  session.SetValue(FmwText("GrantText"), proposal);
  session.SetValue(FmwText("会话信息.操作表名"), TableName());
  Tcio_sys_file proxy(location);
  if (proxy.SetGrant(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 1)
    Notify(VelGrantUserNames(proposal), FmwText("%1于%2批准了文件“%3”的权限"), RowValue(FmwText("sName")).toString());
}

void Tfrm_sys_file_mtn::actEncryptExecute() {
  if (RowValue(FmwText("hOwner")).toString().compare(CurrentUser(), Qt::CaseInsensitive) != 0) {
    VelDialogs::ShowInfo(FmwText("只允许对于自己的文档进行加密。"));
    return;
  }
  const qint64 rid = CurrentRid();
  const TVelParameters global(GlobalParamstr());
  // The callback reports the outcome to the password dialog as a number: 1 for a changed password,
  // 0 for a wrong old one, and -1 for another failure, whose message has been shown here.
  ChangeFilePassword([&](const QString& oldPassword, const QString& newPassword) {
    TVelParameters session;
    session.SetValue(FmwText("rid"), rid);
    session.SetValue(FmwText("OldPassword"), oldPassword);
    session.SetValue(FmwText("NewPassword"), newPassword);
    session.SetValue(FmwText("会话信息.操作表名"), TableName());
    session.SetValue(FmwText("会话信息.操作名称"), FmwText("设置密码"));
    Tcio_sys_data proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
    proxy.SetSilenceMode(true);
    if (proxy.update(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 1) return 1;
    // A wrong password is recognised by the exact message from the server, so this text has to
    // match the server's wording character by character.
    if (rststr == FmwText("密码错误，请重新输入！")) return 0;
    VelDialogs::ShowWarning(rststr);
    return -1;
  });
}

// ---- rights table, audit, printing, properties, sharing ----------------------------------

void Tfrm_sys_file_mtn::actViewGrantExecute() { ShowFileGrant(FileManager().GetGrant(CurrentRid(), true)); }

void Tfrm_sys_file_mtn::actAuditExecute() {
  const TVelParameters global(GlobalParamstr());
  const auto shown = [](int i, int n) { return FmwText("正在进行审核 (%1 / %2)").arg(i).arg(n); };
  ForEachSelectedInProgress(FmwText("审核..."), shown, [&](TVelProgressInfo& progress) {
    // Stepped at the start because the step has several ways out and the bar should move for each
    // of them.
    progress.StepIt();
    if (RowValue(FmwText("sApproveStatus")).toString() == FmwText("已审核")) return true;
    const QString approver = RowValue(FmwText("sApprover")).toString();
    if (approver.compare(CurrentUser(), Qt::CaseInsensitive) != 0) {
      VelDialogs::ShowInfo(FmwText("当前记录需要 ") + approver + FmwText(" 进行审核。"));
      return true;
    }
    TVelParameters session;
    session.SetValue(FmwText("rid"), CurrentRid());
    session.SetValue(FmwText("会话信息.操作表名"), TableName());
    session.SetValue(FmwText("会话信息.操作名称"), FmwText("审核"));
    Tcio_sys_data proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
    // A failed call ends the batch, whereas documents that are already approved or belong to
    // another approver are just skipped.
    if (proxy.update(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) return false;
    SetRowValue(FmwText("sApproveStatus"), FmwText("已审核"));
    // The approver becomes the owner in the row, so the owner tests of the other commands pass for
    // this user from now on.
    SetRowValue(FmwText("hOwner"), CurrentUser());
    return true;
  });
}

void Tfrm_sys_file_mtn::actPrintExecute() {
  // Reset before the test for an empty grid, so the count belongs to this call even when nothing
  // is printed.
  FPrintedCount = 0;
  if (ActionGrid()->GridRowIsEmpty()) return;
  const auto shown = [this](int, int) { return FmwText("正在打印文件：") + RowValue(FmwText("sName")).toString(); };
  ForEachSelectedInProgress(FmwText("打印..."), shown, [&](TVelProgressInfo& progress) {
    if (const QString refusal = GetGrantRefusal(FmwText("打印")); !refusal.isEmpty()) {
      // Uses the simple question and not the batch one: whatever the answer, printing goes on with
      // the next document.
      ShowRefusal(refusal);
      progress.StepIt();
      return true;
    }
    // Each document is rendered by the built-in view and printed at once.
    const QString local = LocalCopyPath(WorkingPath() + FmwText("/print"));
    if (SaveDocumentTo(CurrentRid(), local)) {
      TVelDocumentView view;
      if (!view.LoadFile(local))
        VelDialogs::ShowInfo(FmwText("尚未安装文件阅读器组件，无法进行文件打印"));
      else if (FPrinter ? view.PrintTo(FPrinter) : view.PrintOn(QString()))
        ++FPrintedCount;
      QFile::remove(local);
    }
    progress.StepIt();
    return true;
  });
}

void Tfrm_sys_file_mtn::actPropertyExecute() {
  if (const QString refusal = GetGrantRefusal(FmwText("修改")); !refusal.isEmpty()) return ShowRefusal(refusal);
  Tfrm_sys_attach_file_gaf gaf(this);
  gaf.setWindowTitle(FmwText("属性"));
  // The form starts from the values in the row, so a confirmation without changes sends the same
  // name and remark again.
  gaf.edt_sName->setText(RowValue(FmwText("sName")).toString());
  gaf.edt_sRemark->setText(RowValue(FmwText("sRemark")).toString());
  if (VelDialogs::ExecModal(&gaf) != mrOk) return;
  const TVelParameters global(GlobalParamstr());
  TVelParameters session;
  session.SetValue(FmwText("rid"), CurrentRid());
  session.SetValue(FmwText("sName"), gaf.edt_sName->text().trimmed());
  session.SetValue(FmwText("sRemark"), gaf.edt_sRemark->text());
  // Path and group cannot be edited in this form and are sent along unchanged from the row.
  session.SetValue(FmwText("sPath"), RowValue(FmwText("sPath")));
  session.SetValue(FmwText("sGroup"), RowValue(FmwText("sGroup")));
  session.SetValue(FmwText("会话信息.操作表名"), TableName());
  session.SetValue(FmwText("会话信息.操作名称"), FmwText("修改"));
  Tcio_sys_data proxy(global.GetValue(FmwText("帐套信息.帐套位置")).toString());
  if (proxy.update(GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) return;
  // The row gets the same trimmed name that was sent, and only after the server accepted it, so a
  // failed change stays invisible in the grid.
  SetRowValue(FmwText("sName"), gaf.edt_sName->text().trimmed());
  SetRowValue(FmwText("sRemark"), gaf.edt_sRemark->text());
}

void Tfrm_sys_file_mtn::actShareExecute() {
  if (ActionGrid()->GridRowIsEmpty()) return;
  QStringList users;
  QString grant;
  // Users and rights are chosen once and apply to all selected documents the current user owns.
  if (!SelectShareUsers(LoadAllUsers(), users, grant) || users.isEmpty()) return;
  ForEachSelected([&](int, int) {
    // For a document of another owner nothing is shared; yes goes on with the next document and no
    // ends the walk.
    if (RowValue(FmwText("hOwner")).toString().compare(CurrentUser(), Qt::CaseInsensitive) != 0)
      return VelDialogs::MessageBox(FmwText("只允许对自己创建的文件进行传阅，是否继续？"), FmwText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
    if (FileManager().Share(CurrentRid(), users, grant)) Notify(users, FmwText("%1于%2向您分发了文件“%3”"), RowValue(FmwText("sName")).toString());
    return true;
  });
}
