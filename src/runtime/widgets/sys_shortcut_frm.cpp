/*
 * Keeps a user's list of function shortcuts in step with their stored records. FormInit resolves
 * the schema, table name and image list, which LoadShortcuts needs to query the rows and
 * AddShortcutItems needs to turn them into icons. Adding and deleting go record by record through
 * the data proxy, and the list changes only where a call returned 1. The session parameters and
 * the rst result members are shared by these calls, so the session is cleared and refilled before
 * each one. UpdateCommands ties the menu actions and the hidden buttons to the selection.
 */
#include "runtime/widgets/sys_shortcut_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_function_sel_frm.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each list item carries its record id, target function and target kind under these roles;
// deleting reads the id, while opening and the duplicate check read the target.
constexpr int kShortcutRidRole = Qt::UserRole + 1;
constexpr int kShortcutTargetRole = Qt::UserRole + 2;
constexpr int kShortcutTargetKindRole = Qt::UserRole + 3;

// Makes an SQL text literal by doubling the single quotes inside: O'Neil becomes 'O''Neil'.
QString ShortcutQuoted(QString Text) { return QLatin1Char('\'') + Text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }


}  // namespace

Tfrm_sys_shortcut::Tfrm_sys_shortcut(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()) {
  setObjectName(QStringLiteral("frm_sys_shortcut"));
  setWindowTitle(QStringLiteral("快捷方式"));
  resize(628, 398);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_button = new QWidget(this);
  pnl_button->setObjectName(QStringLiteral("pnl_button"));
  auto* buttons = new QHBoxLayout(pnl_button);
  layout->addWidget(pnl_button);
  pnl_button->hide();
  lvItems = new TVelEmptyHintView<QListWidget>(this);
  lvItems->setObjectName(QStringLiteral("lvItems"));
  lvItems->EmptyText = QStringLiteral("请点击右键添加您常用的功能，以便以后快速打开");
  lvItems->setViewMode(QListView::IconMode);
  lvItems->setIconSize(QSize(32, 32));
  lvItems->setGridSize(QSize(96, 72));
  lvItems->setResizeMode(QListView::Adjust);
  lvItems->setMovement(QListView::Static);
  lvItems->setWordWrap(true);
  lvItems->setFrameShape(QFrame::NoFrame);
  lvItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(lvItems, 1);

  pm_desktop = new QMenu(this);
  mmi_open = pm_desktop->addAction(QStringLiteral("打开当前功能(&O)"));
  pm_desktop->addSeparator();
  mmi_add = pm_desktop->addAction(QStringLiteral("增加(&A)..."));
  mmi_update = pm_desktop->addAction(QStringLiteral("修改(&U)"));
  mmi_update->setVisible(false);
  mmi_delete = pm_desktop->addAction(QStringLiteral("删除(&D)"));
  mmi_delete->setShortcut(QKeySequence::Delete);
  mmi_delete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The action also belongs to the form itself, so that the Delete key works while the focus is on
  // the form or a child of it, without the menu being open.
  addAction(mmi_delete);
  lvItems->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvItems, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pm_desktop->popup(lvItems->viewport()->mapToGlobal(p)); });
  connect(mmi_open, &QAction::triggered, this, [this] { mmi_openClick(); });
  connect(mmi_add, &QAction::triggered, this, [this] { mmi_addClick(); });
  connect(mmi_delete, &QAction::triggered, this, [this] { mmi_deleteClick(); });
  connect(lvItems, &QListWidget::itemDoubleClicked, this, [this] {
    if (mmi_open->isEnabled()) mmi_openClick();
  });
  connect(lvItems, &QListWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });

  // The hidden buttons share the menu's commands ("关闭" does nothing).
  const std::pair<const char*, QAction*> commands[] = {{"打开", mmi_open}, {"添加", mmi_add}, {"删除", mmi_delete}, {"关闭", nullptr}};
  for (const auto& command : commands) {
    QAction* action = command.second;
    auto* b = new QPushButton(QString::fromUtf8(command.first), pnl_button);
    buttons->addWidget(b);
    if (!action) continue;
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    // A push button does not follow an action by itself, so the enabled state is copied on every
    // change.
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
  }
  // Runs after the connections above: nothing is selected yet, so the open and delete actions go
  // from enabled to disabled, and their changed signal carries that to the buttons.
  UpdateCommands();
}

Tfrm_sys_shortcut::~Tfrm_sys_shortcut() = default;

bool Tfrm_sys_shortcut::FormInit() {
  const bool result = TVelForm::FormInit();
  GlobalParam->SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("系统管理"));
  GlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("系统管理-快捷方式"));
  TVelGlobalObjects* objects = VelGlobalObjects();
  if (!objects) throw EVelError(QStringLiteral("没有登录会话，无法打开功能“系统管理-快捷方式”。"));
  FunctionSchema = objects->FunctionSchemaProvider().Get(*GlobalParam);
  GlobalParam->AddParamstr(FunctionSchema->GlobalParamstr());
  // Set again because the schema's parameters merged above may bring another value under this
  // name.
  GlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("系统管理-快捷方式"));
  TableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
  if (TableName.isEmpty()) TableName = QStringLiteral("sys_shortcut");
  // Has to be ready before LoadShortcuts, since each item looks up its icon while it is created.
  ImageList = TVelImageList(GlobalParam->GetValue(QStringLiteral("运行信息.Image目录")).toString());
  LoadShortcuts();
  UpdateCommands();
  return result;
}

void Tfrm_sys_shortcut::LoadShortcuts() {
  lvItems->clear();
  FSessionParam->Clear();
  // For a user ann and the table sys_shortcut this gives: where sys_shortcut.sUserName = 'ann',
  // which limits the list to that user's records.
  FSessionParam->SetValue(QStringLiteral("wherestr"), QStringLiteral("where ") + TableName + QStringLiteral(".sUserName = ") +
                                            ShortcutQuoted(GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")).toString()));
  FSessionParam->SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  if (proxy.query(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) != 0)
    AddShortcutItems(VarToRecordset(rstrs));
  UpdateCommands();
}

// Appends without clearing, so it serves both the full load and the rows an insert returns. A null
// recordset adds nothing.
void Tfrm_sys_shortcut::AddShortcutItems(const TVelRecordsetPtr& Recordset) {
  if (!Recordset) return;
  const QString prefix = TableName + QLatin1Char('_');
  for (Recordset->First(); !Recordset->Eof(); Recordset->Next()) {
    // Passing lvItems as the parent appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(Recordset->AsString(prefix + QStringLiteral("sCaption")), lvItems);
    const QString target = Recordset->AsString(prefix + QStringLiteral("sTarget"));
    item->setData(kShortcutRidRole, Recordset->AsInteger(prefix + QStringLiteral("rid")));
    item->setData(kShortcutTargetRole, target);
    item->setData(kShortcutTargetKindRole, Recordset->AsString(prefix + QStringLiteral("sTargetKind")));
    // A target is tried as an image name only if it passes the plain-name check. Otherwise, or
    // when the lookup gives a negative index, the default icon is used.
    int index = VelIsPlainPictureName(target) ? ImageList.GetImageIndex(target) : -1;
    if (index < 0) index = ImageList.GetImageIndex(QStringLiteral("默认功能图标"));
    item->setIcon(ImageList.Icon(index));
    item->setToolTip(target);
  }
}

QString Tfrm_sys_shortcut::ItemTarget(const QListWidgetItem* Item) { return Item ? Item->data(kShortcutTargetRole).toString() : QString(); }

void Tfrm_sys_shortcut::UpdateCommands() {
  const bool selected = !lvItems->selectedItems().isEmpty();
  for (QAction* a : {mmi_open, mmi_update, mmi_delete}) a->setEnabled(selected);
}

void Tfrm_sys_shortcut::mmi_openClick() {
  QListWidgetItem* item = lvItems->currentItem();
  // The current item can be unselected, for example after a Ctrl+click on it; the first selected
  // item is taken then.
  if (!item || !item->isSelected()) {
    const QList<QListWidgetItem*> selected = lvItems->selectedItems();
    item = selected.isEmpty() ? nullptr : selected.first();
  }
  if (!item) return;
  const QString function = ItemTarget(item);
  if (OnInvokeFunction) {
    OnInvokeFunction(this, function);
  } else if (TVelFunctionManager* manager = VelFunctionManager()) {
    manager->Invoke(function);
  }
}

void Tfrm_sys_shortcut::mmi_addClick() {
  QStringList names;
  {
    // Lives in its own block, so the picker is destroyed before AddShortcuts starts its progress
    // display.
    Tfrm_sys_function_sel picker;
    picker.SetGlobalParamstr(GlobalParamstr());
    try {
      picker.FormInit();
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
    if (picker.ShowModal() != mrOk) return;
    names = picker.CheckedItems();
  }
  AddShortcuts(names);
}

void Tfrm_sys_shortcut::AddShortcuts(const QStringList& Names) {
  if (Names.isEmpty()) return;
  const int max = int(Names.size());
  ExecuteWithProgress(QStringLiteral("添加..."), max, [&](TVelProgressIndicator* progress, QObject*) {
    for (int i = 0; i < max; ++i) {
      progress->SetText(QStringLiteral("正在添加 (%1 / %2)").arg(i + 1).arg(max));
      // An abort ends the loop but keeps the shortcuts inserted so far.
      if (progress->Abort()) break;
      const QString& name = Names[i];
      bool present = false;
      // Targets are compared case-sensitively with the items now in the list. These include rows
      // added earlier in this run, so a name given twice is inserted once if its first insert
      // brought back its row.
      for (int k = 0; k < lvItems->count() && !present; ++k) present = ItemTarget(lvItems->item(k)) == name;
      if (!present) {
        const int dash = name.indexOf(QLatin1Char('-'));
        FSessionParam->Clear();
        FSessionParam->SetValue(QStringLiteral("sUserName"), GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")));
        // The caption is the part after the first dash: 系统管理-快捷方式 has it at index 4, so mid(5)
        // gives 快捷方式. A name without a dash is used whole.
        FSessionParam->SetValue(QStringLiteral("sCaption"), dash < 0 ? name : name.mid(dash + 1));
        FSessionParam->SetValue(QStringLiteral("sTarget"), name);
        FSessionParam->SetValue(QStringLiteral("sTargetKind"), QStringLiteral("功能"));
        FSessionParam->SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
        FSessionParam->SetValue(QStringLiteral("会话信息.操作表名"), TableName);
        Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
        if (proxy.insert(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 1)
          AddShortcutItems(VarToRecordset(rstrs));
      }
      progress->StepIt();
    }
  });
  lvItems->viewport()->update();
}

void Tfrm_sys_shortcut::mmi_deleteClick() {
  QList<QListWidgetItem*> items;
  // The selection is copied into pointers before anything is deleted, since each deletion shifts
  // the rows after it. With rows 1 and 3 selected, the order is 3, then 1.
  for (int i = lvItems->count() - 1; i >= 0; --i)
    if (lvItems->item(i)->isSelected()) items << lvItems->item(i);
  if (items.isEmpty()) return;
  if (VelDialogs::MessageBox(QStringLiteral("是否需要删除所选项目？"), QStringLiteral("提示"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  const int max = int(items.size());
  bool aborted = false;
  ExecuteWithProgress(QStringLiteral("删除..."), max, [&](TVelProgressIndicator* progress, QObject*) {
    for (int i = 0; i < max; ++i) {
      progress->SetText(QStringLiteral("正在删除 (%1 / %2)").arg(i + 1).arg(max));
      if (progress->Abort()) {
        aborted = true;
        return;
      }
      FSessionParam->Clear();
      FSessionParam->SetValue(QStringLiteral("rid"), items[i]->data(kShortcutRidRole));
      FSessionParam->SetValue(QStringLiteral("会话信息.操作表名"), TableName);
      FSessionParam->SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("删除"));
      Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
      // Deleting the item also takes it out of lvItems. With any other result the item stays in
      // the list, and the loop goes on with the next one.
      if (proxy.delete_(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 1)
        delete items[i];
      progress->StepIt();
    }
  });
  UpdateCommands();
  if (!aborted) lvItems->viewport()->update();
}
