/*
 * Drives the system table upgrade from an old database into the suite this program is logged on
 * to. FormInit prepares the grids and the list of schemes, ConnectTo opens the old database and
 * picks the scheme matching both versions, and the chosen scheme fills the item grid from
 * sys_migration. btn_upgradeClick then copies the ticked rows and runs them in order on the
 * worker, with a second set of connections, so the window's own set is not used there. Code on the
 * worker reaches the widgets through messages sent to the window's thread; the cancel flag is
 * shared by both sides.
 */
#include "admin/widgets/sys_system_upgrade_frm.h"

#include "admin/VelDataUpgrader.h"
#include "admin/VelSystemMigration.h"
#include "admin/widgets/VelUpgradeWindows.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace SysSystemUpgradeFrm {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// The tick field of the item grid: cboUpgradeSchemaChange fills it with true and btn_upgradeClick
// reads it to choose the rows.
const QString kSelectCol = QStringLiteral("selectcol");
// Stands in when the old database reports an empty system table version; it then takes part in the
// scheme name like a real one.
const char* const kDefaultOldVersion = "V4.31.001";

struct TColumn {
  const char* Name;
  const char* Caption;
  int Width;
};
// The grids as the function's definition gives them, for a suite whose
// definition lacks them.
const TColumn kItemColumns[] = {{"sProgress", "进度", 200}, {"sFunction", "功能", 150}, {"sTable", "表名", 120},
                                {"sSql", "查询脚本", 300},  {"sProductName", "方案", 150}, {"orderno", "顺序", 50}};
const TColumn kLogColumns[] = {{"sFunction", "功能", 150}, {"sTable", "表名", 120}, {"sLogType", "类型", 60}, {"sMessage", "日志内容", 400}};
// Columns the code reads or writes, whatever the definition shows.
const char* const kItemFields[] = {"sTable", "sSql", "sFunction", "sProgress"};

// A grid found in the schema is taken as a whole and the fallback columns are ignored, so it may
// lack columns the code needs; DataSetOf adds those as extra fields. The columns are copied, so
// the result does not depend on the schema's lifetime.
template <size_t N>
std::unique_ptr<TVelGridInfo> GridOf(const TVelFunctionSchema* Schema, const QString& Name, const TColumn (&Fallback)[N]) {
  auto info = std::make_unique<TVelGridInfo>();
  info->SetName(Name);
  info->SetAllowSort(false);
  if (const TVelGridInfo* defined = Schema && Schema->Grids().Exists(Name) ? Schema->Grids().Find(Name) : nullptr) {
    for (int i = 0; i < defined->ColumnCount(); ++i) {
      auto copy = std::make_unique<TVelGridColumnInfo>();
      copy->Assign(*defined->Column(i));
      info->AddColumn(std::move(copy));
    }
    return info;
  }
  for (size_t i = 0; i < N; ++i) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetIndex(int(i));
    column->SetFullName(QLatin1String(Fallback[i].Name));
    column->SetCaption(SU(Fallback[i].Caption));
    column->SetWidth(Fallback[i].Width);
    column->SetLength(255);
    column->SetDataType(dtString);
    column->SetVisible(true);
    info->AddColumn(std::move(column));
  }
  return info;
}

// An empty dataset with a text field per grid column and the extra ones.
TVelRecordsetPtr DataSetOf(const TVelGridInfo& Info, const QStringList& Extra, bool Check) {
  // Names are added once: if the grid shows sTable and Extra names sTable and sSql, only sSql is
  // added. The extra fields hold data without being shown as columns.
  TVelRecordsetPtr data = TVelRecordset::Create();
  for (int i = 0; i < Info.ColumnCount(); ++i)
    if (!data->HasField(Info.Column(i)->FullName())) data->AddField(Info.Column(i)->FullName(), TVelFieldType::ftWideMemo);
  for (const QString& name : Extra)
    if (!data->HasField(name)) data->AddField(name, TVelFieldType::ftWideMemo);
  if (Check && !data->HasField(kSelectCol)) data->AddField(kSelectCol, TVelFieldType::ftBoolean);
  return data;
}

}  // namespace SysSystemUpgradeFrm

using SysSystemUpgradeFrm::SU;

Tfrm_sys_system_upgrade::Tfrm_sys_system_upgrade(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(SU("系统升级"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btn_connect = new QPushButton(SU("连接"), this);
  btn_upgrade = new QPushButton(SU("升级"), this);
  btn_cancel = new QPushButton(SU("取消"), this);
  btn_savelog = new QPushButton(SU("保存"), this);
  btn_savelog->setToolTip(SU("保存升级日志"));
  btn_exit = new QPushButton(SU("关闭"), this);
  for (QPushButton* b : {btn_connect, btn_upgrade, btn_cancel, btn_savelog, btn_exit}) {
    // Otherwise Enter in the dialog could press one of these buttons, as QDialog makes its push
    // buttons auto-default.
    b->setAutoDefault(false);
    bar->addWidget(b);
  }
  bar->addStretch();
  layout->addLayout(bar);
  lblHint = new QLabel(this);
  lblHint->setText(SU("请先按“%1”按钮连接旧版本数据库").arg(btn_connect->text()));
  layout->addWidget(lblHint);

  pgcMain = new QTabWidget(this);
  pnlItems = new QWidget(pgcMain);
  auto* items = new QVBoxLayout(pnlItems);
  auto* scheme = new QHBoxLayout;
  scheme->addWidget(new QLabel(SU("升级方案："), pnlItems));
  cboUpgradeSchema = new QComboBox(pnlItems);
  cboUpgradeSchema->setMaxVisibleItems(20);
  cboUpgradeSchema->setMinimumWidth(240);
  scheme->addWidget(cboUpgradeSchema);
  scheme->addStretch();
  items->addLayout(scheme);
  grd_sys_item = new TVELDBGrids(pnlItems);
  grd_sys_item->setObjectName(QStringLiteral("grd_sys_item"));
  items->addWidget(grd_sys_item, 1);
  pgcMain->addTab(pnlItems, SU("升级项目"));
  pnlLog = new QWidget(pgcMain);
  auto* log = new QVBoxLayout(pnlLog);
  grd_sys_log = new TVELDBGrids(pnlLog);
  grd_sys_log->setObjectName(QStringLiteral("grd_sys_log"));
  log->addWidget(grd_sys_log, 1);
  pgcMain->addTab(pnlLog, SU("升级日志"));
  pgcMain->setCurrentIndex(0);
  // The tabs and 升级 stay disabled until ConnectTo succeeds.
  pgcMain->setEnabled(false);
  layout->addWidget(pgcMain, 1);
  btn_upgrade->setEnabled(false);
  btn_cancel->setEnabled(false);

  prbMain = VelUpgradeWindows::AddStatusLine(this, layout, lblStatus);

  // The signal also comes when code changes the index, which is why the code that fills or presets
  // the box blocks signals. The handler reads the box itself, so the index argument is dropped.
  connect(cboUpgradeSchema, &QComboBox::currentIndexChanged, this, [this] { cboUpgradeSchemaChange(); });
  connect(btn_connect, &QPushButton::clicked, this, &Tfrm_sys_system_upgrade::btn_connectClick);
  connect(btn_upgrade, &QPushButton::clicked, this, &Tfrm_sys_system_upgrade::btn_upgradeClick);
  connect(btn_cancel, &QPushButton::clicked, this, &Tfrm_sys_system_upgrade::btn_cancelClick);
  connect(btn_savelog, &QPushButton::clicked, this, &Tfrm_sys_system_upgrade::btn_savelogClick);
  connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
  // Created here because Running() and the destructor use it without a null check on the first.
  FWorker = std::make_unique<VelUpgradeWindows::TVelUpgradeWorker>(this);
  resize(900, 560);
}

// The stop request comes before the worker is released, and the worker is released in the
// destructor's body, while the members and widgets its code refers to still exist.
Tfrm_sys_system_upgrade::~Tfrm_sys_system_upgrade() {
  // A run still going (the window torn down by its owner) stops first.
  FCancelUpgrade = true;
  if (FRunMigration) FRunMigration->SetCancel(true);
  FWorker.reset();
}

bool Tfrm_sys_system_upgrade::Running() const { return FWorker->Running(); }

bool Tfrm_sys_system_upgrade::FormInit() {
  if (!TVelForm::FormInit()) return false;
  FunctionSchema = std::make_unique<TVelFunctionSchema>();
  FunctionSchema->SetGlobalParamstr(GlobalParamstr());
  try {
    FunctionSchema->Initialize();
  } catch (const EVelError&) {
    // The grids fall back to their usual columns.
    FunctionSchema.reset();
  }
  InitGrids();
  // This version is the second half of the scheme name that ConnectTo looks for; the built-in
  // constant serves when the session gives none.
  FNewVersion = GlobalParam->GetValue(SU("运行信息.系统表版本")).toString();
  if (FNewVersion.isEmpty()) FNewVersion = QString::fromLatin1(VelSystemTableVersion);
  const std::optional<TVelSuiteInfo> suite = VelUpgradeWindows::ServedSuite(*GlobalParam);
  if (!suite) {
    // Both databases are opened here: only where the suite is reached
    // without a server.
    lblHint->setText(SU("本功能只能在服务器上运行"));
    btn_connect->setEnabled(false);
    // Still true, so the window opens and shows the reason. FSuite stays unset, and with 连接
    // disabled nothing goes on to use it.
    return true;
  }
  FSuite = *suite;
  LoadUpgradeSchemes();
  return true;
}

// The grid descriptions are members because the grids get plain pointers to them and later
// datasets are built from them. Both grids start with an empty dataset that already has the fields
// the code writes.
void Tfrm_sys_system_upgrade::InitGrids() {
  FItemGridInfo = SysSystemUpgradeFrm::GridOf(FunctionSchema.get(), SU("升级项目"), SysSystemUpgradeFrm::kItemColumns);
  FLogGridInfo = SysSystemUpgradeFrm::GridOf(FunctionSchema.get(), SU("升级日志"), SysSystemUpgradeFrm::kLogColumns);
  grdItems = std::make_unique<TVelDBGrid>(grd_sys_item);
  grdItems->SetGlobalParamstr(GlobalParamstr());
  grdItems->SetAllowSaveFormat(false);
  grdItems->SetShowCheckColumn(true);
  grdItems->Initialize(FItemGridInfo.get());
  grdLog = std::make_unique<TVelDBGrid>(grd_sys_log);
  grdLog->SetGlobalParamstr(GlobalParamstr());
  grdLog->SetAllowSaveFormat(false);
  grdLog->Initialize(FLogGridInfo.get());
  QStringList extra;
  for (const char* f : SysSystemUpgradeFrm::kItemFields) extra << QLatin1String(f);
  grdItems->SetRecordset(VarFromRecordset(SysSystemUpgradeFrm::DataSetOf(*FItemGridInfo, extra, true)));
  grdLog->SetRecordset(VarFromRecordset(
      SysSystemUpgradeFrm::DataSetOf(*FLogGridInfo, {SU("sFunction"), SU("sTable"), SU("sLogType"), SU("sMessage")}, false)));
}

void Tfrm_sys_system_upgrade::LoadUpgradeSchemes() {
  // Adding the first entry to an empty combo box makes it current, which would call
  // cboUpgradeSchemaChange while the list is still being filled.
  const QSignalBlocker block(cboUpgradeSchema);
  cboUpgradeSchema->clear();
  try {
    TVelConnectionPtr suite = TVelConnection::Open(FSuite.ConnectionString, FSuite.OpenOptions);
    const TVelRecordsetPtr rows = suite->QueryNative(
        QStringLiteral("SELECT DISTINCT sProductName FROM sys_migration WHERE sSystem = ? ORDER BY sProductName"), {SU("系统管理")});
    for (int r = 0; r < rows->RecordCount(); ++r) cboUpgradeSchema->addItem(rows->TextAt(r, 0));
  } catch (const EVelError& e) {
    // A failure here only shows in the status line; the window opens with an empty scheme list.
    lblStatus->setText(e.Message());
  }
  // No scheme is chosen until the old version is known; ConnectTo picks one.
  cboUpgradeSchema->setCurrentIndex(-1);
}

void Tfrm_sys_system_upgrade::btn_connectClick() {
  QString connection = ConnectionString;
  TVelOpenOptions options;
  if (VelUpgradeWindows::AskOldDatabase(this, connection, options)) ConnectTo(connection, options);
}

bool Tfrm_sys_system_upgrade::ConnectTo(const QString& AConnectionString, const TVelOpenOptions& Options) {
  if (Running()) return false;
  // Stored before the attempt, so the next dialog starts from this string even if the connection
  // fails.
  ConnectionString = AConnectionString;
  // From here until success FDatabases is null, which makes cboUpgradeSchemaChange and
  // btn_upgradeClick return at once. The new object stays local until it is connected and its
  // version is read, so a failure leaves no half-open one behind.
  FDatabases.reset();
  auto databases = VelUpgradeWindows::MakeUpgrader(AConnectionString, Options, GlobalParamstr(), FSuite);
  // The old database is reached off the window's thread: the window stays
  // responsive and 取消 gives the attempt up.
  FCancelUpgrade = false;
  SetConnecting(true);
  try {
    const bool connected = VelUpgradeWindows::ConnectInBackground(*FWorker, *databases, [this] { return bool(FCancelUpgrade); });
    SetConnecting(false);
    if (!connected) return false;
    FOldVersion = databases->GetSystemTableVersion().trimmed();
  } catch (const EVelError& e) {
    SetConnecting(false);
    // An attempt that fails after 取消 ends without a message, since the user gave it up.
    if (!FCancelUpgrade) VelDialogs::ShowInfo(SU("无法连接旧版本数据库：%1").arg(e.Message()));
    return false;
  }
  if (FOldVersion.isEmpty()) FOldVersion = QString::fromLatin1(SysSystemUpgradeFrm::kDefaultOldVersion);
  FDatabases = std::move(databases);
  lblHint->setText(SU("旧数据库系统表版本为：%1，当前数据库系统表版本为：%2").arg(FOldVersion, FNewVersion));
  {
    const QSignalBlocker block(cboUpgradeSchema);
    // Scheme names have the form old-new, for example V4.31.001-X for new version X; the match
    // ignores case. Without a match the index becomes -1 and the item grid stays empty until a
    // scheme is chosen by hand.
    cboUpgradeSchema->setCurrentIndex(cboUpgradeSchema->findText(FOldVersion + QStringLiteral("-") + FNewVersion, Qt::MatchFixedString));
  }
  pgcMain->setEnabled(true);
  btn_upgrade->setEnabled(true);
  // Called directly because the signal was blocked, and because the items must be read again even
  // when the index is the same as before.
  cboUpgradeSchemaChange();
  return true;
}

void Tfrm_sys_system_upgrade::cboUpgradeSchemaChange() {
  // Before a connection there is nothing to load the items through.
  if (!FDatabases) return;
  QStringList extra;
  for (const char* f : SysSystemUpgradeFrm::kItemFields) extra << QLatin1String(f);
  TVelRecordsetPtr data = SysSystemUpgradeFrm::DataSetOf(*FItemGridInfo, extra, true);
  if (cboUpgradeSchema->currentIndex() >= 0) {
    // The row order is the order in which the items run; rid settles it between rows with the same
    // orderno.
    const TVelRecordsetPtr rows = FDatabases->NewConnection().QueryNative(
        QStringLiteral("SELECT * FROM sys_migration WHERE sSystem = ? AND sProductName = ? ORDER BY orderno, rid"),
        {SU("系统管理"), cboUpgradeSchema->currentText()});
    for (int r = 0; r < rows->RecordCount(); ++r) {
      data->Append();
      // Goes by the grid's fields, not the table's: each is filled from the column of the same
      // name, one the table lacks stays unset, and the tick field is set, so a freshly loaded
      // scheme is ticked in full.
      for (int f = 0; f < data->FieldCount(); ++f) {
        const QString name = data->FieldDef(f).Name;
        if (name.compare(SysSystemUpgradeFrm::kSelectCol, Qt::CaseInsensitive) == 0) {
          data->SetValue(f, true);
          continue;
        }
        const int at = rows->FieldIndex(name);
        if (at >= 0) data->SetValue(f, rows->TextAt(r, at));
      }
      data->Post();
    }
  }
  grdItems->SetRecordset(VarFromRecordset(data));
  // Grid rows count from 1, dataset rows from 0.
  if (grdItems->RowCount() > 0) grdItems->Set_Row(1);
}

// The function and table come from FItemFunction and FItemTable, which the run sets by a message
// at the start of each item. Calls therefore have to arrive on the window's thread in the order
// they were sent, or a text would be logged under the wrong item.
void Tfrm_sys_system_upgrade::AddLog(const QString& Text, TVelLogLevel Level) {
  TVelRecordsetPtr row = SysSystemUpgradeFrm::DataSetOf(*FLogGridInfo, {SU("sFunction"), SU("sTable"), SU("sLogType"), SU("sMessage")}, false);
  row->Append();
  row->SetValue(QStringLiteral("sFunction"), FItemFunction);
  row->SetValue(QStringLiteral("sTable"), FItemTable);
  row->SetValue(QStringLiteral("sLogType"), LogKindToName(Level));
  row->SetValue(QStringLiteral("sMessage"), Text);
  row->Post();
  grdLog->AppendRecord(VarFromRecordset(row));
}

void Tfrm_sys_system_upgrade::ShowProgress(const QString& Text, int Position, int Max) {
  lblStatus->setText(Text);
  // Keeps the value within the bar's range: position 7 of 5 shows as 5, and a negative maximum
  // counts as 0.
  prbMain->setMaximum(qMax(Max, 0));
  prbMain->setValue(qBound(0, Position, qMax(Max, 0)));
  // Goes to the grid's current row, so it relies on the run having moved there when the item
  // began.
  grdItems->SetFieldValue(QStringLiteral("sProgress"), Text);
}

// btn_upgrade is left as it is: during a reconnect its click does nothing, because ConnectTo has
// already reset FDatabases.
void Tfrm_sys_system_upgrade::SetConnecting(bool Connecting) {
  btn_connect->setEnabled(!Connecting);
  btn_exit->setEnabled(!Connecting);
  btn_cancel->setEnabled(Connecting);
  lblStatus->setText(Connecting ? SU("正在连接旧版本数据库") : QString());
}

void Tfrm_sys_system_upgrade::SetRunning(bool Running) {
  // The two pages are disabled, not the tab widget, so the user can still switch between items and
  // log during a run.
  for (QWidget* w : std::initializer_list<QWidget*>{pnlItems, pnlLog, btn_connect, btn_upgrade, btn_exit}) w->setEnabled(!Running);
  btn_cancel->setEnabled(Running);
  prbMain->setVisible(Running);
  if (!Running) lblStatus->clear();
}

void Tfrm_sys_system_upgrade::btn_upgradeClick() {
  if (!FDatabases || grdItems->RowCount() == 0 || Running()) return;
  grdLog->_ClearRows();
  // An earlier 取消 leaves the flag set, and the loop below would then stop before its first item.
  FCancelUpgrade = false;
  pgcMain->setCurrentIndex(0);
  SetRunning(true);
  // The ticked rows as the run takes them.
  struct TItem {
    int Row;
    QString Function, Table, Sql;
  };
  // Plain copies, so the worker does not read the grid's dataset. Row is the dataset row: with the
  // first and third rows ticked the list holds 0 and 2, and the run moves the grid to rows 1 and
  // 3.
  QList<TItem> ticked;
  const TVelRecordsetPtr items = grdItems->DataSet();
  // Without a tick field the index is negative and every row is taken.
  const int select = items->FieldIndex(SysSystemUpgradeFrm::kSelectCol);
  for (int r = 0; r < grdItems->RowCount(); ++r)
    if (select < 0 || items->BooleanAt(r, select))
      ticked.append({r, items->TextAt(r, items->FieldIndex(QStringLiteral("sFunction"))), items->TextAt(r, items->FieldIndex(QStringLiteral("sTable"))),
                     items->TextAt(r, items->FieldIndex(QStringLiteral("sSql")))});
  FRunDatabases = FDatabases->Twin();
  FRunMigration = std::make_unique<TVelSystemMigration>(*FRunDatabases);
  VelUpgradeWindows::TVelUpgradeWorker* worker = FWorker.get();
  // These callbacks only pass the text on; AddLog and ShowProgress touch widgets and have to run
  // on the window's thread. Everything is captured by value because the message may outlive the
  // call.
  FRunMigration->SetOnLog([this, worker](const QString& text, TVelLogLevel level) { worker->Send([this, text, level] { AddLog(text, level); }); });
  FRunMigration->SetOnProgress([this, worker](const QString& text, int position, int max) {
    // The second argument marks the end of a count: 5 of 5 passes true, 4 of 5 false.
    worker->SendProgress([this, text, position, max] { ShowProgress(text, position, max); }, position >= max);
  });
  TVelSystemMigration* migration = FRunMigration.get();
  // Captured by reference in the messages below, so it has to live until RunConnected has
  // returned.
  bool started = false;  // an item began (set on this thread)
  // The migration goes first because it was built on a reference to the databases.
  auto endRun = [this] {
    FRunMigration.reset();
    FRunDatabases.reset();
  };
  try {
    // The run's connections are opened, used and closed on the worker.
    worker->RunConnected(*FRunDatabases, [&] {
      for (const TItem& item : ticked) {
        // Stops between items; the item under way is stopped through SetCancel on the migration.
        if (FCancelUpgrade) break;
        worker->Send([this, item, &started] {
          started = true;
          grdItems->Set_Row(item.Row + 1);
          FItemFunction = item.Function;
          FItemTable = item.Table;
        });
        // Runs on the worker, so a handler must not touch widgets directly.
        if (OnItemStart) OnItemStart(item.Table);
        const bool ok = migration->MigrateItem(item.Table, item.Sql);
        // A false result marks only this item and the loop goes on with the next; an EVelError
        // instead leaves the loop and ends the run.
        worker->Send([this, ok] {
          grdItems->SetFieldValue(QStringLiteral("sProgress"), ok ? SU("升级成功") : SU("升级过程中有错误发生，请查看日志信息"));
        });
      }
    });
    endRun();
  } catch (const EVelError& e) {
    endRun();
    // A missing column, an unusable item or a database out of reach ends
    // the run.
    AddLog(e.Message(), llError);
    // If no item began, the grid's current row has nothing to do with the failure and must not be
    // marked.
    if (started) grdItems->SetFieldValue(QStringLiteral("sProgress"), SU("升级过程中有错误发生，请查看日志信息"));
    // The buttons are released before the message box, so the window is already back in its idle
    // state while the message shows.
    SetRunning(false);
    VelDialogs::ShowInfo(e.Message());
    return;
  }
  SetRunning(false);
}

// Serves both waits: a connection attempt polls the flag, and a run checks it between items.
// SetCancel reaches into the item being migrated; outside a run there is no migration to tell.
void Tfrm_sys_system_upgrade::btn_cancelClick() {
  FCancelUpgrade = true;
  if (FRunMigration) FRunMigration->SetCancel(true);
}

void Tfrm_sys_system_upgrade::btn_savelogClick() {
  // The message appears only when the export reports success; the file name offered carries the
  // current day.
  if (grd_sys_log->ExportToExcel(SU("升级日志-%1.xlsx").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))))
    VelDialogs::ShowInfo(SU("数据保存完毕"));
}
