/*
 * Lists system messages in a tree and lets the user open, delete or silence them. LoadMessages
 * fills the rows and the FMessages recordset together, and the record's rid stored in each row
 * ties the two, so an action first moves the recordset's cursor with LocateItem and then reads the
 * fields there. Opening leads to a memo, to a workflow handler chosen by message kind, or to the
 * function manager; deleting and silencing share ForSelectedMessages. Layout helpers for button
 * rows, list columns and status panels follow at the end.
 */
#include "runtime/widgets/sys_message_frm.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/cio_sys_notify.h"
#include "core/cio_sys_query.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelNotifyService.h"
#include "runtime/VelWorkflowBase.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_memo_view_frm.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Column 0 of a row keeps the message's rid under this role. Rows are matched to records by it and
// not by position, so the match still holds after other rows have been removed.
constexpr int kMessageRidRole = Qt::UserRole + 1;


}  // namespace

Tfrm_sys_message::Tfrm_sys_message(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()),
      FMessages(TVelRecordset::Create()) {
  setObjectName(QStringLiteral("frm_sys_message"));
  setWindowTitle(QStringLiteral("系统消息"));
  resize(681, 371);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The helper itself is a local, but the row widget and its buttons have Qt parents under this
  // window, so the button pointers kept below stay valid after the constructor.
  TVelFlatButtonRow tools(this, layout);
  btn_refresh = tools.Add("btn_refresh", "刷新");
  btn_open = tools.Add("btn_open", "打开");
  btnDelete = tools.Add("btnDelete", "删除");
  btn_exit = tools.Add("btn_exit", "关闭");
  btn_exit->setToolTip(QStringLiteral("按ESC关闭"));
  tools.Finish();

  lvMessages = new TVelEmptyHintView<QTreeWidget>(this);
  lvMessages->setObjectName(QStringLiteral("lvMessages"));
  lvMessages->EmptyText = QStringLiteral("没有系统消息");
  lvMessages->setRootIsDecorated(false);
  lvMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMessages->setUniformRowHeights(true);
  lvMessages->setHeaderLabels({QStringLiteral("消息分类"), QStringLiteral("消息时间"), QStringLiteral("消息来源"), QStringLiteral("功能名称"), QStringLiteral("消息内容")});
  const int widths[] = {80, 130, 80, 160, 400};
  for (int i = 0; i < 5; ++i) lvMessages->setColumnWidth(i, widths[i]);
  // With stretching on, the header would size the last column itself and override the width that
  // FitListViewColumn sets in resizeEvent.
  lvMessages->header()->setStretchLastSection(false);
  layout->addWidget(lvMessages, 1);

  pmMessages = new QMenu(this);
  pmiDonotRemind = pmMessages->addAction(QStringLiteral("不再提醒"));
  pmiDonotRemind->setObjectName(QStringLiteral("pmiDonotRemind"));
  lvMessages->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvMessages, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmMessages->popup(lvMessages->viewport()->mapToGlobal(p)); });

  connect(btn_refresh, &QPushButton::clicked, this, [this] { LoadMessages(); });
  connect(btn_open, &QPushButton::clicked, this, [this] { btn_openClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });
  connect(pmiDonotRemind, &QAction::triggered, this, [this] { pmiDonotRemindClick(); });
  // A double click with Ctrl held can leave its row unselected. Without the check, btn_openClick
  // would then fall back to some other selected row and open that one.
  connect(lvMessages, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->isSelected()) btn_openClick();
  });
  connect(lvMessages, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

  // The three workflow kinds go to their workflow classes.
  const std::pair<const char*, const char*> handlers[] = {
      {"数据分发", kVelWorkflowShare}, {"数据传递", kVelWorkflowTransfer}, {"业务流转", kVelWorkflowFlow}};
  // The class name is captured by value as a QString because the handlers outlive this loop. A
  // further kind needs only an entry in the table above, since btn_openClick looks the handler up
  // by the message's sKind.
  for (const auto& [kind, cls] : handlers) {
    const QString className = QString::fromLatin1(cls);
    MessageHandlers.insert(QString::fromUtf8(kind), [this, className](const QVariant& p) { return HandleWorkflowMessage(className, p); });
  }
  UpdateButtons();
}

Tfrm_sys_message::~Tfrm_sys_message() = default;

// ImageList has to be made before LoadMessages, which takes the row icons from it. The messages
// are loaded whatever the base class returned; that result is only passed on.
bool Tfrm_sys_message::FormInit() {
  const bool result = TVelForm::FormInit();
  ImageList = TVelImageList(GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  LoadMessages();
  return result;
}

// Rows and recordset are both emptied before the service is called, so a failed call (result 0)
// leaves an empty list and not rows without records.
void Tfrm_sys_message::LoadMessages() {
  lvMessages->clear();
  FMessages = TVelRecordset::Create();
  Tcio_sys_notify proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetMessages(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) != 0) {
    // If the result holds no recordset, the empty one created above stays in place, so FMessages
    // is not null in the loop or afterwards.
    if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) FMessages = rs;
    for (FMessages->First(); !FMessages->Eof(); FMessages->Next()) {
      auto* item = new QTreeWidgetItem(lvMessages);
      const QString kind = FMessages->AsString(QStringLiteral("sKind"));
      item->setText(0, kind);
      item->setText(1, FMessages->AsString(QStringLiteral("dTrxDate")) + QLatin1Char(' ') + FMessages->AsString(QStringLiteral("tTrxTime")));
      item->setText(2, FMessages->AsString(QStringLiteral("sFrom")));
      item->setText(3, FMessages->AsString(QStringLiteral("sFunction")));
      item->setText(4, FMessages->AsString(QStringLiteral("sContent")));
      item->setData(0, kMessageRidRole, FMessages->AsInteger(QStringLiteral("rid")));
      // The kind comes from message data and becomes part of a picture name, for example
      // "业务消息-数据分发". A name that fails the check is not looked up, and the row simply has no icon.
      const QString icon = QStringLiteral("业务消息-") + kind;
      if (VelIsPlainPictureName(icon)) item->setIcon(0, ImageList.IconByName(icon));
    }
  }
  UpdateButtons();
  lvMessages->viewport()->update();
}

// On success the FMessages cursor stands on the row's record, and callers rely on that when they
// read or edit fields right after. False means no item, an empty recordset or a rid that is not
// found.
bool Tfrm_sys_message::LocateItem(QTreeWidgetItem* Item) {
  if (!Item || !FMessages || FMessages->IsEmpty()) return false;
  return FMessages->Locate(QStringLiteral("rid"), Item->data(0, kMessageRidRole));
}

// Takes a snapshot of the selection from the bottom up: with rows 0, 2 and 5 selected the result
// is 5, 2, 0. The caller can therefore delete rows while it walks the list, without the changing
// selection affecting the walk.
QList<QTreeWidgetItem*> Tfrm_sys_message::SelectedFromLast() const {
  QList<QTreeWidgetItem*> items;
  for (int i = lvMessages->topLevelItemCount() - 1; i >= 0; --i)
    if (lvMessages->topLevelItem(i)->isSelected()) items << lvMessages->topLevelItem(i);
  return items;
}

// The record goes first because LocateItem needs the rid stored in the item. Deleting a
// QTreeWidgetItem also takes it out of its tree; the caller must not use the pointer afterwards.
void Tfrm_sys_message::RemoveItem(QTreeWidgetItem* Item) {
  if (LocateItem(Item)) FMessages->Delete();
  delete Item;
  UpdateButtons();
}

void Tfrm_sys_message::UpdateButtons() {
  const bool selected = !lvMessages->selectedItems().isEmpty();
  btn_open->setEnabled(selected);
  btnDelete->setEnabled(selected);
  pmiDonotRemind->setEnabled(selected);
}

// Opens one message even when several are selected: the current row if it is selected, otherwise
// the first selected one. The current row alone is not enough, since Ctrl+click can deselect it
// while it stays current.
void Tfrm_sys_message::btn_openClick() {
  QTreeWidgetItem* item = lvMessages->currentItem();
  if (!item || !item->isSelected()) {
    const QList<QTreeWidgetItem*> selected = lvMessages->selectedItems();
    item = selected.isEmpty() ? nullptr : selected.first();
  }
  if (!LocateItem(item)) return;
  try {
    const QString function = FMessages->AsString(QStringLiteral("sFunction"));
    // A message without a function name can only be a memo. An iMemoId below 1 means there is no
    // memo either, and the user is told so.
    if (function.isEmpty()) {
      const qint64 memo = FMessages->AsInteger(QStringLiteral("iMemoId"));
      if (memo < 1) VelDialogs::ShowInfo(QStringLiteral("无法确定当前消息对应的功能名称。"));
      else ShowMemo(memo);
      return;
    }
    // Every field of the record is passed under its own name. HandleWorkflowMessage later reads
    // sFunction and iRefId from this set.
    TVelParameters params;
    for (int i = 0; i < FMessages->FieldCount(); ++i) params.SetValue(FMessages->FieldDef(i).Name, FMessages->Value(i));
    const QString kind = FMessages->AsString(QStringLiteral("sKind"));
    if (MessageHandlers.contains(kind)) {
      // A handled message leaves the list.
      if (MessageHandlers.value(kind)(params.Str())) RemoveItem(item);
      return;
    }
    // Cleared first so that no value from a message opened earlier reaches this function. In a
    // Tfrm_sys_maintain window a RefId above 0 makes the first refresh query that record, so an
    // iRefId of 42 shows record 42.
    FSessionParam->Clear();
    FSessionParam->SetValue(QStringLiteral("功能信息.初始功能"), FMessages->AsString(QStringLiteral("sAction")));
    FSessionParam->SetValue(QStringLiteral("功能调用.RefId"), int(FMessages->AsInteger(QStringLiteral("iRefId"))));
    InvokeFunction(function, FSessionParam->Str());
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_sys_message::InvokeFunction(const QString& FunctionName, const QVariant& InvokeParamStr) {
  TVelFunctionManager* manager = VelFunctionManager();
  if (!manager) throw EVelError(QStringLiteral("没有登录会话，无法打开功能“%1”。").arg(FunctionName));
  manager->Invoke(FunctionName, InvokeParamStr);
}

// Id is appended as a number, giving for example "WHERE rid = 42". A failed query returns at once;
// only a query that succeeded without finding a record is reported as a deleted memo.
void Tfrm_sys_message::ShowMemo(qint64 Id) {
  TVelParameters session;
  session.SetValue(QStringLiteral("SqlStr"), QStringLiteral("SELECT * FROM sys_memo WHERE rid = ") + QString::number(Id));
  Tcio_sys_query proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.QueryBySQL(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs || rs->IsEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("没有找到对应的备忘信息，该备忘可能已经被删除。"));
    return;
  }
  rs->First();
  ShowMemoView(GlobalParamstr(), rs->AsString(QStringLiteral("sCaption")), rs->AsString(QStringLiteral("sContent")));
}

// Schemas are kept per function name for the life of the window, so several messages of one
// function ask the provider once. A null schema in the cache counts as not found and is requested
// again. Throws EVelError without a log-on session.
std::shared_ptr<TVelFunctionSchema> Tfrm_sys_message::SchemaOf(const QString& FunctionName) {
  if (auto found = FunctionSchemas.value(FunctionName)) return found;
  TVelGlobalObjects* objects = VelGlobalObjects();
  if (!objects) throw EVelError(QStringLiteral("没有登录会话，无法打开功能“%1”。").arg(FunctionName));
  TVelParameters global(GlobalParamstr());
  global.SetValue(QStringLiteral("功能信息.功能名称"), FunctionName);
  auto schema = objects->FunctionSchemaProvider().Get(global);
  FunctionSchemas.insert(FunctionName, schema);
  return schema;
}

bool Tfrm_sys_message::HandleWorkflowMessage(const QString& ClassName, const QVariant& ParamStr) {
  // A workflow class not registered (yet): the registry's message, and the
  // message stays.
  std::unique_ptr<TVelWorkflowBase> flow(VelClassRegistry().CreateObject<TVelWorkflowBase>(ClassName));
  const TVelParameters params(ParamStr);
  const std::shared_ptr<TVelFunctionSchema> schema = SchemaOf(params.GetValue(QStringLiteral("sFunction")).toString());
  // The workflow gets the global parameters of the function's schema, not those of this window.
  // Parameters and schema are all set before Initialize, and HandleFlow comes last; its result
  // decides whether btn_openClick removes the message.
  flow->SetGlobalParamStr(schema->GlobalParamstr());
  flow->SetRecordParamStr(FRecordParam->Str());
  flow->SetSessionParamStr(ParamStr);
  flow->SetFunctionSchema(schema);
  flow->Initialize();
  return flow->HandleFlow(params.GetValue(QStringLiteral("iRefId")).toLongLong());
}

void Tfrm_sys_message::ForSelectedMessages(const QString& Question, const QString& Caption,
                                           const std::function<void(TVelNotifyService&, QTreeWidgetItem*, qint64)>& Action) {
  // The selection is taken before the question is asked, so the answer applies to exactly these
  // rows. Nothing selected means no question, and any answer but yes changes nothing.
  const QList<QTreeWidgetItem*> items = SelectedFromLast();
  if (items.isEmpty()) return;
  if (VelDialogs::MessageBox(Question, QStringLiteral("提示"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  // The message service of the log-on; a window without one (opened apart
  // from the main window) keeps its own on its global parameters.
  std::unique_ptr<TVelNotifyService> own;
  // A service made here is held by "own", declared outside the branch so that it lives until the
  // loop below has finished.
  TVelNotifyService* service = VelNotifyService();
  if (!service) {
    own = std::make_unique<TVelNotifyService>();
    own->SetGlobalParamstr(GlobalParamstr());
    service = own.get();
  }
  // LocateItem runs again for each item because an action may delete records or move the cursor.
  // Rows whose record is not found are skipped, and the action can work on the current FMessages
  // record directly.
  ExecuteWithProgress(Caption, int(items.size()), [&](TVelProgressIndicator*, QObject*) {
    for (QTreeWidgetItem* item : items)
      if (LocateItem(item)) Action(*service, item, FMessages->AsInteger(QStringLiteral("rid")));
  });
  lvMessages->viewport()->update();
}

void Tfrm_sys_message::btnDeleteClick() {
  ForSelectedMessages(QStringLiteral("是否确定需要删除所选消息？"), QStringLiteral("删除消息..."),
                      [this](TVelNotifyService& service, QTreeWidgetItem* item, qint64 rid) {
                        // The row goes only after the service reports success, so a message that
                        // could not be deleted stays visible.
                        if (DeleteMessage(service, rid)) RemoveItem(item);
                      });
}

void Tfrm_sys_message::pmiDonotRemindClick() {
  ForSelectedMessages(QStringLiteral("是否确定需要对所选消息取消提醒？"), QStringLiteral("取消提醒..."),
                      [this](TVelNotifyService& service, QTreeWidgetItem*, qint64 rid) {
                        if (!DisableMessageReminder(service, rid)) return;
                        // Brings the local record in line with the change the service has made. No
                        // column shows sIsRemind, so the row's text needs no update.
                        FMessages->Edit();
                        FMessages->SetValue(QStringLiteral("sIsRemind"), QStringLiteral("否"));
                        FMessages->Post();
                      });
}

void Tfrm_sys_message::resizeEvent(QResizeEvent* Event) {
  TVelForm::resizeEvent(Event);
  FitListViewColumn(lvMessages, lvMessages->columnCount() - 1);
  lvMessages->viewport()->update();
}

// ---- window helpers -----------------------------------------------------------------

TVelFlatButtonRow::TVelFlatButtonRow(QWidget* Window, QBoxLayout* Layout) : FRow(new QWidget(Window)) {
  // The height equals that of the buttons made in Add (60 x 30), so they fill the row without a
  // gap.
  FRow->setFixedHeight(30);
  FRowLayout = new QHBoxLayout(FRow);
  FRowLayout->setContentsMargins(0, 0, 0, 0);
  FRowLayout->setSpacing(0);
  Layout->addWidget(FRow);
}

QPushButton* TVelFlatButtonRow::Add(const char* Name, const char* Caption) {
  auto* b = new QPushButton(QString::fromUtf8(Caption), FRow);
  b->setObjectName(QString::fromUtf8(Name));
  b->setFixedSize(60, 30);
  b->setFlat(true);
  FRowLayout->addWidget(b);
  return b;
}

// The stretch takes the remaining width and keeps the buttons at the left. Call it after the last
// Add; a button added later would land at the right edge.
void TVelFlatButtonRow::Finish() { FRowLayout->addStretch(1); }

int GetVScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// A missing file returns false and leaves the label's present picture untouched.
bool LoadImageFile(QLabel* Image, const QString& FileName) {
  if (!QFileInfo::exists(FileName)) return false;
  Image->setPixmap(QPixmap(FileName));
  return true;
}

// Gives one column the width the others leave, less room for a vertical scroll bar. With a list
// 681 wide, other columns of 80, 130, 80 and 160 (450 together) and a scroll bar of 17, the column
// becomes 214. An index outside the columns is ignored.
void FitListViewColumn(QTreeWidget* ListView, int Index, int ScrollBarWidth) {
  if (Index < 0 || Index >= ListView->columnCount()) return;
  int others = 0;
  for (int i = 0; i < ListView->columnCount(); ++i)
    if (i != Index) others += ListView->columnWidth(i);
  ListView->setColumnWidth(Index, ListView->width() - others - ScrollBarWidth);
}

// Index counts only the QLabel children of the bar, in child order, so other children such as a
// size grip do not shift it. In a bar 400 wide with other panels of 150 and 100, the chosen one
// gets 150; if the others already exceed the bar, it gets 0 and not a negative width.
void FitStatusPanel(QStatusBar* StatusBar, int Index) {
  QList<QWidget*> panels;
  for (QObject* child : StatusBar->children())
    if (auto* w = qobject_cast<QLabel*>(child)) panels << w;
  if (Index < 0 || Index >= panels.size()) return;
  int others = 0;
  for (int i = 0; i < panels.size(); ++i)
    if (i != Index) others += panels[i]->width();
  panels[Index]->setFixedWidth(qMax(0, StatusBar->width() - others));
}
