/*
 * Fills a checkable list of reminder items from one server call and then works through the
 * recordset that call returned. Each list row keeps its item's rid, by which counting and
 * subscribing find the record again. Showing the window starts a short timer whose tick loads the
 * items; a click in the tree filters them, the refresh button counts them row by row, and the OK
 * button writes memo records. The session parameters are shared scratch space, cleared before each
 * new set is filled in. Icons come from the image list that FormInit builds, so it belongs before
 * the first load.
 */
#include "admin/widgets/sys_notify_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_notify.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_message_frm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SysNotifyForm {

// Role under which column 0 of a list row keeps the rid. The row's position cannot serve as the
// key, because a filtered list skips records.
constexpr int kItemRidRole = Qt::UserRole + 1;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Caption of the tree's first node and also the value ShowSystem tests to lift the filter, so both
// take it from here.
QString AllSystems() { return S("所有"); }

// A quoted text literal of a where string: inner quotes doubled.
QString Quoted(const QString& Value) {
  // Works on a copy because replace changes the string in place. a'b becomes 'a''b', and an empty
  // value becomes ''.
  QString v = Value;
  return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The memo of an item: its group and caption.
QString MemoContent(const TVelRecordset& Items) { return Items.AsString(S("sGroup")) + S("\\") + Items.AsString(S("sCaption")); }

}  // namespace SysNotifyForm

using namespace SysNotifyForm;

// FNotifyItems starts as an empty recordset, not null, so that methods called before the first
// load can use it without a test.
Tfrm_sys_notify::Tfrm_sys_notify(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()),
      FNotifyItems(TVelRecordset::Create()) {
  setObjectName(S("frm_sys_notify"));
  setWindowTitle(S("系统提醒"));
  resize(640, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  TVelFlatButtonRow tools(this, layout);
  btn_ok = tools.Add("btn_ok", "确定");
  btn_refresh = tools.Add("btn_refresh", "刷新");
  btn_close = tools.Add("btn_close", "关闭");
  btn_close->setToolTip(S("关闭本操作画面"));
  tools.Finish();

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tv_systems = new QTreeWidget(splitter);
  tv_systems->setObjectName(S("tv_systems"));
  tv_systems->setHeaderHidden(true);
  tv_systems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_items = new QTreeWidget(splitter);
  lv_items->setObjectName(S("lv_items"));
  lv_items->setRootIsDecorated(false);
  lv_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv_items->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_items->setUniformRowHeights(true);
  lv_items->setHeaderLabels({S("功能名称"), S("提醒名称"), S("数量")});
  lv_items->setColumnWidth(0, 200);
  lv_items->setColumnWidth(1, 150);
  lv_items->setColumnWidth(2, 80);
  // Extra width goes to the list; 150 and 490 add up to the 640 of the window's initial width.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({150, 490});
  layout->addWidget(splitter, 1);

  pm_items = new QMenu(this);
  connect(pm_items->addAction(S("全部选中")), &QAction::triggered, this, [this] { CheckAll(true); });
  connect(pm_items->addAction(S("全部不选")), &QAction::triggered, this, [this] { CheckAll(false); });
  connect(pm_items->addAction(S("反向选择")), &QAction::triggered, this, [this] { InvertChecks(); });
  lv_items->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in the coordinates of the viewport, which starts below the header, so it
  // is mapped through the viewport and not the list itself.
  connect(lv_items, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pm_items->popup(lv_items->viewport()->mapToGlobal(p)); });

  pnl_progress = new QWidget(this);
  pnl_progress->setObjectName(S("pnl_progress"));
  auto* bottom = new QHBoxLayout(pnl_progress);
  bottom->setContentsMargins(4, 2, 4, 2);
  prb_progress = new QProgressBar(pnl_progress);
  bottom->addWidget(prb_progress, 1);
  btn_cancel = new QPushButton(S("取消"), pnl_progress);
  btn_cancel->setObjectName(S("btn_cancel"));
  bottom->addWidget(btn_cancel);
  pnl_progress->hide();
  layout->addWidget(pnl_progress);

  // GetItems holds this thread until it answers. The 100 ms give the window time to paint first,
  // which a load inside showEvent would not.
  tm_start = new QTimer(this);
  tm_start->setSingleShot(true);
  tm_start->setInterval(100);

  connect(tm_start, &QTimer::timeout, this, [this] { LoadItems(); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_refresh, &QPushButton::clicked, this, [this] { RefreshCounts(); });
  connect(btn_close, &QPushButton::clicked, this, [this] { close(); });
  // Sets the flag only. RefreshCounts reads it before each row, so the row being counted is still
  // finished.
  connect(btn_cancel, &QPushButton::clicked, this, [this] { CancelGen = true; });
  connect(tv_systems, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item) ShowSystem(item->text(0));
  });
}

Tfrm_sys_notify::~Tfrm_sys_notify() = default;

bool Tfrm_sys_notify::FormInit() {
  const bool result = TVelForm::FormInit();
  const QString icons = GlobalParam->GetValue(S("运行信息.Icon目录")).toString();
  ImageList = TVelImageList(icons);
  VelLoadButtonGlyphs(this, icons);
  return result;
}

// Each show event restarts the countdown, so a window hidden and shown again loads anew and drops
// its earlier ticks and counts.
void Tfrm_sys_notify::showEvent(QShowEvent* Event) {
  TVelForm::showEvent(Event);
  tm_start->start();
}

// Row is the 0-based position in FNotifyItems, not in the list. The iCount field read here is
// there because LoadItems adds it when the server's list has none.
void Tfrm_sys_notify::AddListItem(int Row) {
  auto* item = new QTreeWidgetItem(lv_items);
  item->setText(0, FNotifyItems->TextAt(Row, FNotifyItems->FieldByName(S("sFunction"))));
  item->setText(1, FNotifyItems->TextAt(Row, FNotifyItems->FieldByName(S("sCaption"))));
  item->setText(2, QString::number(FNotifyItems->IntegerAt(Row, FNotifyItems->FieldByName(S("iCount")))));
  item->setData(0, kItemRidRole, FNotifyItems->IntegerAt(Row, FNotifyItems->FieldByName(S("rid"))));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // Setting a state is what makes the check box appear; the flag alone draws none.
  item->setCheckState(0, Qt::Unchecked);
  // The urgency names the icon; only a plain picture name is looked up.
  const QString icon = FNotifyItems->TextAt(Row, FNotifyItems->FieldByName(S("sActLevel"))).trimmed();
  if (!icon.isEmpty() && VelIsPlainPictureName(icon)) item->setIcon(0, ImageList.IconByName(icon));
}

// The buttons are off while counting because RefreshCounts pumps events, and a second click would
// otherwise start a count inside the running one. Max is raised to at least 1, since a range of 0
// to 0 turns the bar into an endless busy display.
void Tfrm_sys_notify::SetBusy(bool Busy, int Max) {
  btn_ok->setEnabled(!Busy);
  btn_close->setEnabled(!Busy);
  btn_refresh->setEnabled(!Busy);
  prb_progress->setRange(0, qMax(Max, 1));
  prb_progress->setValue(0);
  pnl_progress->setVisible(Busy);
}

void Tfrm_sys_notify::LoadItems() {
  // When called directly during the countdown, this also drops the pending tick, so the items are
  // not fetched twice.
  tm_start->stop();
  tv_systems->clear();
  lv_items->clear();
  // Dropping the old records first means that a failed call leaves no items of an earlier load
  // behind.
  FNotifyItems = TVelRecordset::Create();
  CancelGen = false;
  auto* all = new QTreeWidgetItem(tv_systems, {AllSystems()});
  all->setIcon(0, ImageList.IconByName(S("分类")));
  pnl_progress->show();
  Tcio_sys_notify proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // 0 means the call failed. An answer that holds no recordset leaves the empty one in place.
  if (proxy.GetItems(GlobalParamstr(), QVariant(), QVariant(), rstno, rststr, rstrs) != 0) {
    if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) FNotifyItems = rs;
    if (!FNotifyItems->HasField(S("iCount"))) FNotifyItems->AddFilledField(S("iCount"), TVelFieldType::ftInteger, 0, 0);
    // The count statement the list hands back is the one for the suite's engine.
    const bool server = GlobalParam->GetValue(S("帐套信息.帐套类型")).toString().compare(S("SqlServer"), Qt::CaseInsensitive) == 0;
    // These two columns may be absent and then give a negative index, which the loop tests. pg is
    // the column of the SQL Server statement.
    const int parameter = FNotifyItems->FieldIndex(S("sParameter")), pg = FNotifyItems->FieldIndex(S("sMSSQLParameter"));
    const int system = FNotifyItems->FieldByName(S("sSystem"));
    for (int row = 0; row < FNotifyItems->RecordCount(); ++row) {
      // Overwriting sParameter here lets RefreshCounts send that one field without knowing the
      // engine.
      if (server && parameter >= 0 && pg >= 0) FNotifyItems->SetCellValue(row, parameter, FNotifyItems->ValueAt(row, pg));
      AddListItem(row);
      const QString name = FNotifyItems->TextAt(row, system);
      // Adds a system at its first item only: items of A, B, A give the nodes 所有, A, B.
      if (tv_systems->findItems(name, Qt::MatchExactly).isEmpty()) {
        auto* node = new QTreeWidgetItem(tv_systems, {name});
        node->setIcon(0, ImageList.IconByName(S("分类")));
      }
    }
  }
  pnl_progress->hide();
}

// Rebuilds the rows from the recordset, so ticks are lost while counts stay, RefreshCounts having
// written them back there.
void Tfrm_sys_notify::ShowSystem(const QString& System) {
  lv_items->clear();
  const int system = FNotifyItems->FieldIndex(S("sSystem"));
  if (system < 0) return;
  for (int row = 0; row < FNotifyItems->RecordCount(); ++row)
    if (System == AllSystems() || FNotifyItems->TextAt(row, system) == System) AddListItem(row);
}

// Counts just the rows now listed, so choosing a system first shortens the work.
void Tfrm_sys_notify::RefreshCounts() {
  const int count = lv_items->topLevelItemCount();
  if (count == 0) return;
  CancelGen = false;
  SetBusy(true, count);
  Tcio_sys_notify proxy(VelSuiteLocation(*GlobalParam));
  for (int i = 0; i < count && !CancelGen; ++i) {
    QTreeWidgetItem* item = lv_items->topLevelItem(i);
    // Locate also makes the record current, which Value, AsString and RecNo below depend on. A rid
    // that is not found ends the whole pass.
    if (!FNotifyItems->Locate(S("rid"), item->data(0, kItemRidRole))) break;
    FSessionParam->Clear();
    // The whole record travels under its own field names; the statement to count with is added
    // under its session key.
    for (int f = 0; f < FNotifyItems->FieldCount(); ++f) FSessionParam->SetValue(FNotifyItems->FieldDef(f).Name, FNotifyItems->Value(f));
    FSessionParam->SetValue(S("会话信息.操作参数"), FNotifyItems->AsString(S("sParameter")));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int result = proxy.QueryCount(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs);
    const TVelRecordsetPtr rs = VarToRecordset(rstrs);
    // The count is rstno, taken only when the call answers 1 with a filled recordset. Otherwise
    // the old number stays and the next row follows.
    if (result == 1 && rs && !rs->IsEmpty()) {
      item->setText(2, QString::number(rstno));
      // RecNo counts from 1 and SetCellValue from 0, so record 1 is row 0.
      FNotifyItems->SetCellValue(FNotifyItems->RecNo() - 1, FNotifyItems->FieldByName(S("iCount")), rstno);
    }
    prb_progress->setValue(i + 1);
    // Repaints the bar and delivers a click on the cancel button; without it CancelGen could not
    // change during the loop.
    QApplication::processEvents();
  }
  SetBusy(false, 0);
}

// The pointers belong to lv_items and die when ShowSystem or LoadItems clears it. Ticks count only
// for the rows now listed.
QList<QTreeWidgetItem*> Tfrm_sys_notify::CheckedItems() const {
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < lv_items->topLevelItemCount(); ++i)
    if (lv_items->topLevelItem(i)->checkState(0) == Qt::Checked) items << lv_items->topLevelItem(i);
  return items;
}

void Tfrm_sys_notify::CheckAll(bool Checked) {
  for (int i = 0; i < lv_items->topLevelItemCount(); ++i)
    lv_items->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void Tfrm_sys_notify::InvertChecks() {
  for (int i = 0; i < lv_items->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_items->topLevelItem(i);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void Tfrm_sys_notify::btn_okClick() {
  const QList<QTreeWidgetItem*> items = CheckedItems();
  if (items.isEmpty()) {
    VelDialogs::ShowInfo(S("请勾选需要订阅的内容。"));
    return;
  }
  Subscribe(items);
  SetModalResult(mrOk);
}

// Looks up a memo with the same caption and content for each item and inserts one only if none is
// found. The first failed call ends the run, and memos added before it stay.
bool Tfrm_sys_notify::Subscribe(const QList<QTreeWidgetItem*>& Items) {
  // The memos are records of the memo function: the calls name it, whatever
  // happens the window's own function comes back.
  const QString functionKey = S("功能信息.功能名称");
  const QVariant oldFunction = GlobalParam->GetValue(functionKey);
  const QVariant oldData = GlobalParam->GetValue(S("数据信息.数据名称"));
  const QVariant oldTable = GlobalParam->GetValue(S("数据信息.表名"));
  // The destructor puts the values back on every way out, an exception included. It holds
  // references, so the three old values must be declared before it to outlive it.
  struct TRestore {
    TVelParameters& Global;
    const QVariant &Function, &Data, &Table;
    ~TRestore() {
      Global.SetValue(QStringLiteral("功能信息.功能名称"), Function);
      Global.SetValue(QStringLiteral("数据信息.数据名称"), Data);
      Global.SetValue(QStringLiteral("数据信息.表名"), Table);
    }
  } restore{*GlobalParam, oldFunction, oldData, oldTable};
  GlobalParam->SetValue(functionKey, S(kVelMemoFunction));
  GlobalParam->SetValue(S("数据信息.数据名称"), S(kVelMemoTable));
  GlobalParam->SetValue(S("数据信息.表名"), S(kVelMemoTable));
  bool ok = true;
  ExecuteWithProgress(S("添加..."), int(Items.size()), [&](TVelProgressIndicator* Indicator, QObject*) {
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    for (QTreeWidgetItem* item : Items) {
      // Position counts finished steps, so the first of three items reads (1 / 3).
      Indicator->SetText(S("正在添加 (%1 / %2)").arg(Indicator->Position() + 1).arg(Indicator->Max()));
      QApplication::processEvents();
      // A stop by the user leaves ok true; only a failed call makes it false.
      if (Indicator->Abort()) return;
      if (FNotifyItems->Locate(S("rid"), item->data(0, kItemRidRole))) {
        const QString function = FNotifyItems->AsString(S("sFunction"));
        const QString content = MemoContent(*FNotifyItems);
        // The server answers the caller's own memos only: the same caption
        // and content of another user's memo are not seen.
        FSessionParam->Clear();
        // Group G and caption C give the content G\C, the same string the insert stores, so a
        // later run finds it. Both values go into one arg call, so a %2 inside a caption is not
        // taken for a placeholder.
        FSessionParam->SetValue(S("wherestr"), S("sys_memo.sCaption = %1 and sys_memo.sContent = %2").arg(Quoted(function), Quoted(content)));
        FSessionParam->SetValue(S("会话信息.操作名称"), S("查询"));
        int rstno = 0;
        QString rststr;
        QVariant rstrs;
        if (proxy.query(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 0) {
          ok = false;
          return;
        }
        const TVelRecordsetPtr found = VarToRecordset(rstrs);
        // As the lookup runs for each item, two ticked items with equal function and content yield
        // one memo.
        if (!found || found->IsEmpty()) {
          // Without this second clearing the where string of the lookup would go along with the
          // insert.
          FSessionParam->Clear();
          FSessionParam->SetValue(S("sKind"), S("订阅"));
          FSessionParam->SetValue(S("sCaption"), function);
          FSessionParam->SetValue(S("sContent"), content);
          FSessionParam->SetValue(S("sPeriod"), S("每天"));
          FSessionParam->SetValue(S("sReference"), function + S("-") + content);
          FSessionParam->SetValue(S("sSystem"), FNotifyItems->AsString(S("sSystem")));
          FSessionParam->SetValue(S("sFunction"), function);
          FSessionParam->SetValue(S("会话信息.操作表名"), S(kVelMemoTable));
          FSessionParam->SetValue(S("会话信息.操作名称"), S("增加"));
          if (proxy.insert(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 0) {
            ok = false;
            return;
          }
        }
      }
      // Items skipped as already subscribed are stepped too, so the bar still reaches its end.
      Indicator->StepIt();
    }
  });
  return ok;
}
