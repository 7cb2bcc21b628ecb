/*
 * Backs up a suite to a file and restores it, in two dialogs over one base that holds their
 * widgets, progress and cancelling. Single mode opens the database itself on a worker thread,
 * whose position RunInWorker polls for the bar; server mode exchanges pieces with the server
 * through FSystem on the window's thread, with ShowProgress handling events in between. Cancelling
 * is one flag, FStopped, read at each progress report. FormInit has to come before a server-mode
 * run, as it creates FSystem, and SetRunning brackets the run in both modes.
 */
#include "admin/widgets/sys_backup_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "core/VelBackupPieces.h"
#include "core/VelRelogon.h"
#include "dorvane/VelServeLock.h"
#include "dorvane/schema/VelSuiteBackup.h"
#include "platform/ado/VelConnection.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <thread>

namespace SysBackupFrm {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace SysBackupFrm

// ---------------------------------------------------------------------------

TVelBackupFormBase::TVelBackupFormBase(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {}

TVelBackupFormBase::~TVelBackupFormBase() = default;

// Called once from each derived constructor. The path and run buttons get no handler here: what
// they pick and start differs, so the derived class connects them.
void TVelBackupFormBase::Build(const QString& caption, const QString& pathCaption, const QString& runCaption) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  lbl_Path = new QLabel(pathCaption, this);
  layout->addWidget(lbl_Path);
  auto* row = new QHBoxLayout;
  edt_path = new QLineEdit(this);
  btn_Path = new QPushButton(QStringLiteral("..."), this);
  btn_Path->setFixedWidth(28);
  row->addWidget(edt_path, 1);
  row->addWidget(btn_Path);
  layout->addLayout(row);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setVisible(false);
  ProgressBar->setTextVisible(true);
  layout->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_Run = new QPushButton(runCaption, this);
  btn_Run->setDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setVisible(false);
  btn_Exit = new QPushButton(QStringLiteral("退出"), this);
  buttons->addWidget(btn_Run);
  buttons->addWidget(btn_Cancel);
  buttons->addWidget(btn_Exit);
  layout->addLayout(buttons);
  connect(btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
  // Only sets the flag. The run learns of it when its next progress report answers false, so the
  // buttons stay as they are until the work has ended.
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { FStopped = true; });
  resize(420, sizeHint().height());
}

bool TVelBackupFormBase::FormInit() {
  if (!TVelForm::FormInit()) return false;
  if (!SingleMode) AccType = GlobalParam->GetValue(QStringLiteral("帐套信息.帐套类型")).toString();
  // Single mode works on the database itself; the proxy serves server mode.
  if (!SingleMode) FSystem = std::make_unique<Tcio_sys_system>(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  return true;
}

void TVelBackupFormBase::SetRunning(bool running) {
  // Cleared at both ends, so a cancel in one run cannot stop the next.
  FStopped = false;
  ProgressBar->setVisible(running);
  // A range of 0 to 0 shows a busy bar until the first ShowProgress brings a total.
  ProgressBar->setRange(0, 0);
  btn_Cancel->setVisible(running);
  btn_Cancel->setEnabled(running);
  btn_Run->setEnabled(!running);
  btn_Exit->setEnabled(!running);
}

bool TVelBackupFormBase::ShowProgress(const QString& what, qint64 done, qint64 total, const QString& table) {
  // The bar counts thousands of rows where a suite holds more than an int.
  const int scale = total > 1000000000 ? 1000 : 1;
  ProgressBar->setFormat(table.isEmpty() ? what + QStringLiteral(" %p%") : what + QStringLiteral(" ") + table + QStringLiteral(" %p%"));
  // With a total of 3,000,000,000 the scale is 1000, so the range is 3,000,000 and a position of
  // 1,500,000,000 shows as 1,500,000, or 50%. A total of 0 becomes 1, because a range of 0 to 0
  // would mean busy, and a position past the total is cut to it.
  ProgressBar->setRange(0, int(std::max<qint64>(total, 1) / scale));
  ProgressBar->setValue(int(std::min(done, std::max<qint64>(total, 1)) / scale));
  // Delivers a waiting click on the cancel button, so the flag read next is current.
  QCoreApplication::processEvents();
  return !FStopped;
}

// Runs work on its own thread while this one polls, pausing 30 ms each round, and keeps the window
// handling events. The work gets a function to report pass, position, total and table; a false
// answer asks it to stop. What the work raises is raised again here, on the window's thread.
void TVelBackupFormBase::RunInWorker(
    const QString& what, const std::function<void(const std::function<bool(int, qint64, qint64, const QString&)>&)>& work) {
  // The worker writes its place here; the window's thread shows it.
  QMutex lock;
  qint64 done = 0, total = 0;
  int pass = 0;
  QString table;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  auto report = [&](int p, qint64 d, qint64 t, const QString& name) {
    // The four values change under one lock, so the window never shows a position from one table
    // with the name of another.
    QMutexLocker hold(&lock);
    pass = p;
    done = d;
    total = t;
    table = name;
    return !FStopped.load();
  };
  std::thread worker([&] {
    try {
      work(report);
    } catch (...) {
      failure = std::current_exception();
    }
    VelCloseThreadConnections();
    // Set last: once the loop sees it, failure is written and the thread's connections are closed.
    finished = true;
  });
  while (!finished) {
    qint64 d, t;
    QString name;
    int p;
    {
      // The values are copied and the lock let go before ShowProgress, which handles events and
      // would otherwise hold up the worker's next report.
      QMutexLocker hold(&lock);
      d = done;
      t = total;
      name = table;
      p = pass;
    }
    // A restore past its check runs to its end.
    if (p == 2) btn_Cancel->setEnabled(false);
    ShowProgress(p == 1 ? QStringLiteral("检查") : what, d, t, name);
    QThread::msleep(30);
  }
  // After the join no other thread touches failure, done, total and table, so they are read
  // without the lock.
  worker.join();
  if (failure) std::rethrow_exception(failure);
  // Where it ended.
  ShowProgress(what, done, total, table);
}

// Turns the two server calls into the one callback the pieces take: the name Backup goes to
// FSystem's Backup, any other to its Restore, and success becomes 1 or 0. Only server mode may
// call this, since single mode creates no FSystem.
TVelBackupPieces TVelBackupFormBase::Pieces() {
  TVelBackupPieces pieces(
      [this](const QString& method, const QVariant& session) {
        TVelCallResult r;
        const bool ok = method == QLatin1String("Backup")
                            ? FSystem->Backup(GlobalParamstr(), QVariant(), session, r.rstno, r.rststr, r.rstrs)
                            : FSystem->Restore(GlobalParamstr(), QVariant(), session, r.rstno, r.rststr, r.rstrs);
        r.result = ok ? 1 : 0;
        return r;
      },
      VelBackupPieceBytes());
  return pieces;
}

// The file of today's backup exists: the user decides.
bool TVelBackupFormBase::MayOverwrite(const QString& file) {
  return !QFileInfo::exists(file) ||
         VelDialogs::MessageBox(QStringLiteral("该目录下已经存在一个相同的文件,是否覆盖?"), QStringLiteral("信息"), TVelMsgIcon::Question,
                                mbOK | mbCancel) == mrOk;
}

bool TVelBackupFormBase::IsSqlServer() const { return AccType.compare(QStringLiteral("SqlServer"), Qt::CaseInsensitive) == 0; }

// ---------------------------------------------------------------------------

Tfrm_sys_backup::Tfrm_sys_backup(QWidget* AOwner, bool IsMdiChild) : TVelBackupFormBase(AOwner, IsMdiChild) {
  Build(QStringLiteral("数据备份"), QStringLiteral("请选择一个备份路径，按“备份”按钮开始备份:"), QStringLiteral("备份"));
  connect(btn_Path, &QPushButton::clicked, this, [this] {
    const QString folder = VelFileDialogs::FolderName(this, QStringLiteral("备份"), edt_path->text());
    if (!folder.isEmpty()) edt_path->setText(folder);
  });
  connect(btn_Run, &QPushButton::clicked, this, [this] { Backup(); });
}

// Gives the full name without its extension, or an empty string after telling the user why not;
// Backup stops on the empty one. Folder D:/bak and product code ABC give D:/bak/ABC- followed by
// today's date, so a second backup on the same day meets the first one's name.
QString Tfrm_sys_backup::BackupFileName() {
  QString path = edt_path->text().trimmed();
  if (path.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请指定备份路径"));
    edt_path->setFocus();
    return QString();
  }
  if (!QFileInfo(path).isDir()) {
    VelDialogs::MessageBox(path + QStringLiteral("目录不存在!"), QStringLiteral("信息"), TVelMsgIcon::Error, mbOK);
    return QString();
  }
  // The product code starts the file name: it must not lead elsewhere.
  if (ProductCode.contains(QLatin1Char('/')) || ProductCode.contains(QLatin1Char('\\')) || ProductCode.contains(QLatin1String(".."))) {
    VelDialogs::ShowInfo(QStringLiteral("产品代码“%1”不能用作文件名。").arg(ProductCode));
    return QString();
  }
  if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('/');
  return path + ProductCode + QLatin1Char('-') + VelToday().toString(QStringLiteral("yyyy-MM-dd"));
}

QString Tfrm_sys_backup::Backup() {
  if (!SingleMode) ProductCode = GlobalParam->GetValue(QStringLiteral("产品信息.产品代码")).toString();
  QString file = BackupFileName();
  if (file.isEmpty()) return QString();
  file += IsSqlServer() ? QStringLiteral(".VelSQL") : QStringLiteral(".VelAccess");
  if (!MayOverwrite(file)) return QString();
  SetRunning(true);
  try {
    if (!SingleMode) {
      TVelBackupPieces pieces = Pieces();
      // The pieces run on this thread, so the progress callback draws the bar itself and hands
      // back the cancel flag.
      pieces.SetOnProgress(
          [this](qint64 done, qint64 total, const QString& table) { return ShowProgress(QStringLiteral("备份"), done, total, table); });
      pieces.BackupToFile(file);
    } else {
      // Copied so that the worker does not read the form's member while the window goes on
      // handling events.
      const QString connection = ConnectionStr;
      RunInWorker(QStringLiteral("备份"), [connection, file](const auto& report) {
        auto db = TVelConnection::Open(connection);
        // One snapshot: the backup is one consistent state of the suite.
        TVelBeginOptions snapshot;
        snapshot.Immediate = false;
        snapshot.Snapshot = true;
        TVelTransaction tx(*db, snapshot);
        TVelSuiteBackupWriter writer(*db);
        writer.SetOnProgress([&](const TVelBackupStep& step) { return report(step.Pass, step.Done, step.Total, step.Table); });
        writer.WriteFile(file);
        tx.Commit();
      });
    }
  } catch (const EVelError& e) {
    SetRunning(false);
    VelDialogs::ShowInfo(e.Message());
    return QString();
  }
  SetRunning(false);
  // The user learns which file holds the backup.
  VelDialogs::ShowInfo(SingleMode ? QStringLiteral("备份完成,文件已经保存为") + file : QStringLiteral("数据备份完成，文件已保存为：") + file);
  return file;
}

// ---------------------------------------------------------------------------

Tfrm_sys_restore::Tfrm_sys_restore(QWidget* AOwner, bool IsMdiChild) : TVelBackupFormBase(AOwner, IsMdiChild) {
  Build(QStringLiteral("数据还原"), QStringLiteral("请选择一个备份文件，按“还原”按钮后进行数据还原:"), QStringLiteral("还原"));
  connect(btn_Path, &QPushButton::clicked, this, [this] {
    const QString file = VelFileDialogs::OpenFileName(this, QStringLiteral("还原"),
                                                      QStringLiteral("账套备份文件|*.velbak;*.VelSQL;*.VelAccess"), edt_path->text());
    if (!file.isEmpty()) edt_path->setText(file);
  });
  connect(btn_Run, &QPushButton::clicked, this, [this] { Restore(); });
}

// Checks the file and asks the user before anything changes, then restores directly in single mode
// or through the server. Returns true only after a completed restore; a refusal or an EVelError is
// shown here and gives false.
bool Tfrm_sys_restore::Restore() {
  const QString file = edt_path->text().trimmed();
  if (file.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择一个备份文件"));
    edt_path->setFocus();
    return false;
  }
  if (!QFileInfo(file).isFile()) {
    VelDialogs::ShowInfo(file + QStringLiteral("不存在"));
    return false;
  }
  if (VelDialogs::MessageBox(QStringLiteral("系统还原后将不可恢复,请做好数据备份.是否继续??"), QStringLiteral("信息"),
                             TVelMsgIcon::Warning, mbOK | mbCancel) != mrOk)
    return false;
  // Enable's destructor switches the button on again on each way out, including the return for a
  // busy suite, which comes before SetRunning.
  btn_Run->setEnabled(false);
  struct Enable {
    QPushButton* b;
    ~Enable() { b->setEnabled(true); }
  } enableAgain{btn_Run};

  if (SingleMode) {
    // Held until the restore ends: no server may serve the suite meanwhile.
    const TVelServeLock restoring(SuitePath, TVelServeLock::lmClear);
    if (!SuitePath.isEmpty() && restoring.Busy()) {
      VelDialogs::ShowInfo(QStringLiteral("帐套正在由服务器使用，不能进行还原。"));
      return false;
    }
    SetRunning(true);
    try {
      const QString connection = ConnectionStr;
      RunInWorker(QStringLiteral("还原"), [connection, file](const auto& report) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("还原失败"));
        auto db = TVelConnection::Open(connection);
        // The backup is checked whole before any row changes, and the rows
        // are replaced in one transaction: a bad file leaves the suite as it was.
        TVelTransaction tx(*db);
        TVelSuiteBackupReader reader(in);
        // The pass number matters here: pass 1 is shown as a check and can still be cancelled, and
        // once pass 2 is reported RunInWorker disables the cancel button.
        reader.SetOnProgress([&](const TVelBackupStep& step) { return report(step.Pass, step.Done, step.Total, step.Table); });
        reader.Restore(*db);
        tx.Commit();
      });
    } catch (const EVelError& e) {
      SetRunning(false);
      VelDialogs::ShowInfo(e.Message());
      return false;
    }
    SetRunning(false);
    VelDialogs::ShowInfo(QStringLiteral("数据还原完成"));
    return true;
  }
  SetRunning(true);
  QString message;
  bool relogon = false;
  try {
    TVelBackupPieces pieces = Pieces();
    pieces.SetOnProgress([this](qint64 done, qint64 total, const QString& table) {
      return ShowProgress(QStringLiteral("还原"), done, total, table);
    });
    message = pieces.RestoreFromFile(file, relogon);
  } catch (const EVelError& e) {
    SetRunning(false);
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
  SetRunning(false);
  VelDialogs::ShowInfo(message.isEmpty() ? QStringLiteral("数据还原完成") : message);
  // The server ended this session: back to the log-on dialog.
  if (relogon) {
    // The dialog closes before the log-on starts, so its result is a rejection although Restore
    // returns true.
    reject();
    VelRelogon();
  }
  return true;
}
