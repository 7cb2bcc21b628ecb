/*
 * Prepares an upgrade run and keeps its window usable while the run goes on. The caller finds the
 * suite on this machine, asks for the old database and gets an upgrader that is still unconnected.
 * The worker then runs the work on a second thread while a nested event loop serves the window,
 * and Send and SendProgress bring calls back through the window's event queue. FRunning marks the
 * whole run, against a second start and against closing.
 */
#include "admin/widgets/VelUpgradeWindows.h"

#include "admin/VelDataUpgrader.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "editors/widgets/sys_connection_string_frm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QBoxLayout>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace VelUpgradeWindows {

std::optional<TVelSuiteInfo> ServedSuite(const TVelParameters& Global) {
  if (!Global.GetValue(QStringLiteral("帐套信息.帐套位置")).toString().trimmed().isEmpty()) return std::nullopt;
  try {
    return VelDorvane::InstalledSuite(Global);
  } catch (const EVelError&) {
    return std::nullopt;
  }
}

bool AskOldDatabase(QWidget* Parent, QString& ConnectionString, TVelOpenOptions& Options) {
  Tfrm_sys_connection_string form(Parent);
  form.SetConnectionString(ConnectionString);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  const QString result = form.ConnectionString();
  // An empty result counts as a cancel, so both output arguments keep their old values unless the
  // dialog gave a connection string.
  if (result.isEmpty()) return false;
  ConnectionString = result;
  Options = TVelOpenOptions();
  Options.Password = form.edtPassword->text();  // this connection only
  return true;
}

std::unique_ptr<TVelDataUpgrader> MakeUpgrader(const QString& OldConnection, const TVelOpenOptions& OldOptions, const QVariant& GlobalParamstr,
                                               const TVelSuiteInfo& Suite) {
  auto upgrader = std::make_unique<TVelDataUpgrader>(OldConnection, OldOptions);
  TVelParameters params;
  params.SetStr(GlobalParamstr);
  // Set after the global parameters are loaded, so the suite's own connection replaces one that
  // came with them; the table version below is filled in only when they bring none.
  params.SetValue(QStringLiteral("帐套信息.帐套连接"), Suite.ConnectionString);
  if (params.GetValue(QStringLiteral("运行信息.系统表版本")).toString().isEmpty())
    params.SetValue(QStringLiteral("运行信息.系统表版本"), QString::fromLatin1(VelSystemTableVersion));
  upgrader->SetGlobalParamstr(params.Str());
  upgrader->SetNewOpenOptions(Suite.OpenOptions);
  return upgrader;
}

QProgressBar* AddStatusLine(QWidget* Owner, QBoxLayout* Layout, QLabel*& Status) {
  auto* line = new QHBoxLayout;
  Status = new QLabel(Owner);
  auto* progress = new QProgressBar(Owner);
  progress->setFixedWidth(300);
  progress->setVisible(false);
  line->addWidget(Status, 1);
  line->addWidget(progress);
  Layout->addLayout(line);
  return progress;
}

TVelUpgradeWorker::TVelUpgradeWorker(QWidget* Window) : FWindow(Window) { Window->installEventFilter(this); }

bool TVelUpgradeWorker::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FWindow && FRunning) {
    if (Event->type() == QEvent::Close) {
      // A close event starts out accepted, so swallowing it would not keep the window open: it has
      // to be ignored as well.
      Event->ignore();
      return true;
    }
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) return true;
  }
  return QObject::eventFilter(Watched, Event);
}

TVelUpgradeWorker::~TVelUpgradeWorker() {
  if (FThread.joinable()) FThread.join();
}

void TVelUpgradeWorker::Run(const std::function<void()>& Work) {
  // The window handles events during a run, so a second click can get here; the exchange tests and
  // sets the flag in one step.
  if (FRunning.exchange(true)) throw EVelError(QStringLiteral("升级正在进行中。"));
  std::exception_ptr failure;
  QEventLoop loop;
  FProgressClock.invalidate();
  FThread = std::thread([&] {
    try {
      Work();
    } catch (...) {
      failure = std::current_exception();
    }
    VelCloseThreadConnections();
    // Queued behind everything the work sent.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // A quit posted before this line still ends the loop, since posted events wait until exec
  // handles them.
  loop.exec();
  FThread.join();
  FRunning = false;
  if (failure) std::rethrow_exception(failure);
}

void TVelUpgradeWorker::RunConnected(TVelDataUpgrader& Upgrader, const std::function<void()>& Work) {
  Run([&] {
    // The destructor disconnects on this thread even when Initialize or Work raises, before Run
    // closes the thread's connections.
    struct TClose {
      TVelDataUpgrader& U;
      ~TClose() { U.Disconnect(); }
    } close{Upgrader};
    Upgrader.Initialize();
    Work();
  });
}

bool ConnectInBackground(TVelUpgradeWorker& Worker, TVelDataUpgrader& Upgrader, const std::function<bool()>& Cancelled) {
  Worker.RunConnected(Upgrader, [] {});
  if (Cancelled()) return false;
  Upgrader.Initialize();
  return true;
}

void TVelUpgradeWorker::Send(std::function<void()> Call) {
  QMetaObject::invokeMethod(FWindow, std::move(Call), Qt::QueuedConnection);
}

void TVelUpgradeWorker::SendProgress(std::function<void()> Call, bool Final) {
  // Calls at 0, 30 and 60 ms that are not Final send the first and the third: the dropped one
  // leaves the clock running from 0. Run invalidates the clock, so the first progress of a run
  // goes out at once.
  if (!Final && FProgressClock.isValid() && FProgressClock.elapsed() < 50) return;
  FProgressClock.start();
  Send(std::move(Call));
}

}  // namespace VelUpgradeWindows
