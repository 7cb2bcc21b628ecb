/*
 * Moves a suite's data to another database and, if the copy holds, points the suite's entry at it.
 * Tsys_database_switch finds the local suite and checks that nobody else uses it, then
 * VelSwitchSuiteDatabase asks for the target and runs Tfrm_acc_switch, which copies with
 * TVelSuiteCopier and reports through a progress panel. The suite entry changes only after a
 * committed copy. The copy runs on the window's own thread, so events are processed between steps.
 */
#include "shell/widgets/Acc_Switch_frm.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/VelServeLock.h"
#include "shell/widgets/Acc_Switch_Config_frm.h"
#include "suites/VelAccountSuiteManager.h"
#include "platform/ado/VelPgPassFile.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Stacks the two progress bars, the log and the save button. ButtonRow is left open for its owner:
// Tfrm_acc_switch appends its exit button there. An empty LogCaption leaves out the heading above
// the log.
TVelAccProgressPanel::TVelAccProgressPanel(QWidget* parent, const QString& TotalText, const QString& LogCaption)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lbl_Total = new QLabel(TotalText, this);
  pb_Total = new QProgressBar(this);
  lbl_Current = new QLabel(QStringLiteral("当前进度"), this);
  pb_Current = new QProgressBar(this);
  for (QWidget* w : std::initializer_list<QWidget*>{lbl_Total, pb_Total, lbl_Current, pb_Current}) layout->addWidget(w);
  if (!LogCaption.isEmpty()) layout->addWidget(new QLabel(LogCaption, this));
  mmo_Log = new QPlainTextEdit(this);
  mmo_Log->setReadOnly(true);
  layout->addWidget(mmo_Log, 1);
  ButtonRow = new QHBoxLayout;
  btn_SaveLog = new QPushButton(QStringLiteral("保存日志"), this);
  ButtonRow->addWidget(btn_SaveLog);
  ButtonRow->addStretch();
  layout->addLayout(ButtonRow);
  connect(btn_SaveLog, &QPushButton::clicked, this, [this] {
    const QString file =
        VelFileDialogs::SaveFileName(this, QStringLiteral("保存日志"), QStringLiteral("文本文件(*.txt)|*.txt"));
    if (file.isEmpty()) return;
    QFile f(file);
    // Only a negative result is a failure: an empty log writes 0 bytes and still gives a valid
    // empty file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(mmo_Log->toPlainText().toUtf8()) < 0)
      VelDialogs::ShowError(QStringLiteral("无法写入文件 %1。").arg(file));
  });
}

Tfrm_acc_switch::Tfrm_acc_switch(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("数据库切换"));
  setFixedSize(480, 360);
  auto* layout = new QVBoxLayout(this);
  Progress = new TVelAccProgressPanel(this, QStringLiteral("准备中"), QString());
  layout->addWidget(Progress);
  btn_Exit = new QPushButton(QStringLiteral("退出"), this);
  Progress->ButtonRow->addWidget(btn_Exit);
  // The exit button carries the outcome: mrOk once a run ended without being declined, otherwise a
  // rejection. VelSwitchSuiteDatabase still tests whether the copy was committed.
  connect(btn_Exit, &QPushButton::clicked, this, [this] {
    if (FFinished)
      done(mrOk);
    else
      reject();
  });
  FTimer = new QTimer(this);
  // The copy starts from the event loop one second after construction, not in the constructor, so
  // the caller can still fill in the connection strings and options. They must be set before
  // events are processed again.
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &Tfrm_acc_switch::Execute);
  FTimer->start(1000);
}

Tfrm_acc_switch::~Tfrm_acc_switch() = default;

// QDialog sends both Escape and the close box through reject, so this one test covers them while
// the copy runs.
void Tfrm_acc_switch::reject() {
  if (FRunning) return;  // the copy is not left half-way by Escape or the close box
  QDialog::reject();
}

void Tfrm_acc_switch::Log(const QString& line) { Progress->mmo_Log->appendPlainText(line); }

// Opens both databases, runs the copier and reports the outcome. A connection that fails ends the
// method before FRunning is set, so the window can still be closed and FFinished stays false. The
// result is left in FResult for the caller to read after the dialog closes.
void Tfrm_acc_switch::Execute() {
  FTimer->stop();
  // One window makes one attempt; another call does nothing, even after a failed connection.
  if (FStarted) return;
  FStarted = true;
  Progress->lbl_Total->setText(QStringLiteral("正在连接数据库"));
  TVelConnectionPtr from, to;
  try {
    from = TVelConnection::Open(FromConnectionString, FromOpenOptions);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(QStringLiteral("在与源数据库连接时发生错误\n") + e.Message());
    return;
  }
  try {
    // The options are copied so that the file creation flag does not alter the caller's
    // ToOpenOptions.
    TVelOpenOptions options = ToOpenOptions;
    options.CreateFile = true;  // a new suite file is made where the user chose
    to = TVelConnection::Open(ToConnectionString, options);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(QStringLiteral("在与目的数据库连接时发生错误\n") + e.Message());
    return;
  }

  // Set before the copier starts, because OnCurrent processes events and a close request could
  // arrive from then on.
  FRunning = true;
  Progress->btn_SaveLog->setEnabled(false);
  btn_Exit->setEnabled(false);
  TVelSuiteCopier copier(*from, *to);
  copier.OnTotal = [this](const QString& hint, int position, int max) {
    Progress->lbl_Total->setText(hint);
    Progress->pb_Total->setRange(0, max);
    Progress->pb_Total->setValue(position);
  };
  copier.OnCurrent = [this](const QString& hint, int position, int max) {
    Progress->lbl_Current->setText(hint);
    Progress->pb_Current->setRange(0, max);
    Progress->pb_Current->setValue(position);
    // Keeps the window painted during the copy. OnTotal does not process events, so its changes
    // appear with the next step reported here.
    QCoreApplication::processEvents();
  };
  copier.OnLog = [this](const QString& line) { Log(line); };
  // Rows the target refused: the user decides whether the copy is kept.
  copier.AcceptFailedRows = [](const TVelSuiteCopyResult& r) {
    return VelDialogs::MessageBox(QStringLiteral("有 %1 条记录没有迁移成功，是否仍然切换到新的数据库？").arg(r.FailedRows), QStringLiteral("信息"),
                                  TVelMsgIcon::Warning, mbYes | mbNo, mbNo) == mrYes;
  };
  // A target that already holds the suite's tables is written only when
  // the user says so; 否 leaves it untouched.
  copier.ConfirmOverwrite = [](const QStringList&) {
    return VelDialogs::MessageBox(QStringLiteral("检测到新的数据库中已经存在需要进行数据迁移的表，此操作将导致新数据库中的数据丢失，是否继续？"),
                                  QStringLiteral("警告"), TVelMsgIcon::Warning, mbYes | mbNo, mbNo) == mrYes;
  };
  try {
    FResult = copier.Run();
    // Finished means only that the run ended without the user declining; whether the target kept
    // the data is told by Committed. After an error both FFinished and the result stay as they
    // were, and the message goes to the log.
    FFinished = !FResult.Declined;
  } catch (const EVelError& e) {
    Log(e.Message());
  }
  FRunning = false;
  Progress->btn_SaveLog->setEnabled(true);
  btn_Exit->setEnabled(true);
  Progress->lbl_Total->clear();
  Progress->lbl_Current->clear();
  // Tested before the failure check: a declined run also leaves FFinished false and would
  // otherwise be reported as a failed migration.
  if (FResult.Declined) return;  // the target was left alone at the user's word
  if (!FFinished || !FResult.Committed) {
    VelDialogs::ShowError(QStringLiteral("数据库迁移失败，帐套没有切换。"));
    return;
  }
  if (FResult.Complete())
    VelDialogs::ShowInfo(QStringLiteral("数据库迁移完成。"));
  else
    VelDialogs::ShowWarning(QStringLiteral("数据库迁移完成。\n有 %1 条记录迁移失败，详见日志。").arg(FResult.FailedRows));
}

namespace AccSwitchFrm {

// Whether two connection strings name the same database.
bool SameDatabase(const QString& a, const QString& b) {
  // Different engines never match, and a string that cannot be parsed counts as a different
  // database.
  try {
    const TVelConnectionInfo x = VelParseConnectionString(a), y = VelParseConnectionString(b);
    if (x.Engine != y.Engine) return false;
    if (x.Engine == TVelDbEngine::deSQLite) {
      // canonicalFilePath resolves links and relative parts, so two spellings of one file compare
      // equal. It is empty for a file that does not exist, hence the test: two missing files would
      // otherwise look the same.
      const QString fx = QFileInfo(x.FileName).canonicalFilePath(), fy = QFileInfo(y.FileName).canonicalFilePath();
      return !fx.isEmpty() && fx == fy;
    }
    // Host names ignore case, database names do not, and the user plays no part: "DB1" and "db1"
    // with equal port and database are the same target even for different users.
    return x.Host.compare(y.Host, Qt::CaseInsensitive) == 0 && x.Port == y.Port && x.Database == y.Database;
  } catch (const EVelError&) {
    return false;
  }
}

}  // namespace AccSwitchFrm

// Returns true only when the suite entry has been changed. An unsupported kind, a cancelled
// dialog, an identical target or an uncommitted copy returns false and leaves Suite as it was.
bool VelSwitchSuiteDatabase(QWidget* Parent, TVelAccountSuiteManager& Manager, TVelAccountSuite& Suite, const QVariant& Global,
                            const QString& From, const TVelOpenOptions& FromOptions) {
  Tfrm_acc_switch_config config(Parent);
  try {
    config.SetDBType(Suite.DatabaseKind);
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
  if (VelDialogs::ExecModal(&config) != mrOk) return false;
  const QString kind = config.DBType();
  // Two forms of the target are used: this one is stored with the suite, while the copy opens the
  // form resolved against the installation path and product code.
  const QString target = config.ConnectionString();

  Tfrm_acc_switch copy(Parent);
  copy.SetGlobalParamstr(Global);
  copy.FromConnectionString = From;
  copy.FromOpenOptions = FromOptions;
  copy.ToConnectionString = TVelAccountSuiteManager::ResolveConnectionString(target, Manager.InstallPath(), Manager.ProductCode());
  copy.ToOpenOptions.Password = config.Password();
  if (AccSwitchFrm::SameDatabase(copy.FromConnectionString, copy.ToConnectionString)) {
    VelDialogs::ShowInfo(QStringLiteral("目的数据库就是当前帐套的数据库，无需切换。"));
    return false;
  }
  // The suite moves only when the target kept the copy (with failed rows
  // the user said so during the copy).
  if (VelDialogs::ExecModal(&copy) != mrOk || !copy.Finished() || !copy.Result().Committed) return false;
  // Kind and connection string change together and are then passed to the manager, so the entry
  // does not pair one database's kind with the other's string.
  Suite.DatabaseKind = kind;
  Suite.ConnectionString = target;
  Manager.Update(Suite);
  // The password is kept where libpq looks for it, never in the suite list.
  if (config.SavePassword() && !copy.ToOpenOptions.Password.isEmpty()) {
    try {
      VelSavePgPassword(VelParseConnectionString(copy.ToConnectionString), copy.ToOpenOptions.Password);
    } catch (const EVelError& e) {
      // The data has already moved and the suite is updated, so a password that cannot be saved
      // only causes a warning and the switch still counts as done.
      VelDialogs::ShowWarning(e.Message());
    }
  }
  return true;
}

void Tsys_database_switch::Execute() {
  const QString name = GlobalParam.GetValue(QStringLiteral("帐套信息.帐套名称")).toString();
  // Only a suite of this machine, as the business server of this program
  // opens it.
  std::optional<TVelSuiteInfo> info;
  // An empty location marks a suite of this machine. If it is not empty, or the lookup fails, info
  // stays empty and the search below is skipped, which ends in the message for local suites only.
  if (GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString().trimmed().isEmpty()) {
    try {
      info = VelDorvane::InstalledSuite(GlobalParam);
    } catch (const EVelError&) {
    }
  }
  TVelAccountSuiteManager manager(GlobalParam.GetValue(QStringLiteral("运行信息.运行目录")).toString());
  manager.SetGlobalParamstr(GlobalParamstr());
  TVelAccountSuite* suite = nullptr;
  // The name alone is not enough: a registered server suite may bear the same name, so the entry
  // must also have no server name. If several entries fit, the last one is taken. The pointer
  // refers into manager, which must outlive its use.
  for (int i = 0; info && i < manager.Count(); ++i)
    if (manager.Item(i).Name.compare(name, Qt::CaseInsensitive) == 0 && manager.Item(i).ServerName.trimmed().isEmpty()) suite = &manager.Item(i);
  if (!suite) {
    VelDialogs::ShowInfo(QStringLiteral("本功能只能用于本地帐套"));
    return;
  }
  // Rows others write meanwhile would not reach the new database.
  {
    const TVelServeLock switching(suite->Path, TVelServeLock::lmClear);
    const TVelConnectionPtr db = TVelConnection::Open(info->ConnectionString, info->OpenOptions);
    // Either sign of another user stops the switch: a busy lock or more than one row in sys_logon.
    // A count of 1 passes, 2 is refused.
    if (switching.Busy() || db->QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_logon")).toInt() > 1) {
      VelDialogs::ShowInfo(QStringLiteral("当前还有其他用户在使用帐套，不能切换。"));
      return;
    }
  }
  // The message asks for a restart only after a completed switch; the other outcomes return false
  // and add no message here.
  if (VelSwitchSuiteDatabase(nullptr, manager, *suite, GlobalParamstr(), info->ConnectionString, info->OpenOptions))
    VelDialogs::ShowInfo(QStringLiteral("数据库切换完成，请重新启动软件。"));
}

void RegisterDatabaseSwitchClass() { VelClassRegistry().RegisterClass<Tsys_database_switch>(); }
