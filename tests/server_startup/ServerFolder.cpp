/*
 * Prepares a program folder from the staged files, runs velmor-server in it and receives the
 * messages sent to its notify socket. A TServerFolder is filled first, with suites under Account
 * and a configuration file; TServerProcess then takes its path and fixes the environment, and
 * Start launches the program. The process object also owns the home folder, where stderr is
 * collected, and the socket whose path the server gets in NOTIFY_SOCKET.
 */
#include "ServerFolder.h"
#include "VelTestFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Copies depth first and stops at the first failure, leaving what was already copied. QFile::copy
// does not overwrite, so a target that already holds one of the files makes it fail. Hidden
// entries are not listed and so not copied.
bool CopyTree(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + fi.fileName();
    if (fi.isDir() ? !CopyTree(fi.absoluteFilePath(), target) : !QFile::copy(fi.absoluteFilePath(), target))
      return false;
  }
  return true;
}

bool WriteIni(const QString& folder, const QString& text) {
  if (!QDir().mkpath(folder)) return false;
  QFile ini(folder + QStringLiteral("/config.ini"));
  return ini.open(QIODevice::WriteOnly) && ini.write(text.toUtf8()) > 0;
}

}  // namespace

QString TServerFolder::StageDir() { return VelTestStageDir(); }

TServerFolder::TServerFolder() {
  const QString stage = StageDir();
  // Each early return leaves FValid unset, which is how a caller learns that the folder cannot be
  // used.
  if (!FDir.isValid() || !QFile::exists(stage + QStringLiteral("/velmor-server"))) return;
  // The program folder and the data folder are one, as in a plain
  // installation: the program and its folders, without the suites.
  for (const QFileInfo& fi : QDir(stage).entryInfoList(QDir::Files))
    if (!QFile::copy(fi.absoluteFilePath(), Path() + fi.fileName())) return;
  // The server is started from this copy, so the copy needs the execute permission of the staged
  // program.
  QFile::setPermissions(Path() + QStringLiteral("velmor-server"),
                        QFile::permissions(stage + QStringLiteral("/velmor-server")));
  for (const char* d : {"Image", "Icon", "Script", "Help", "Temp", "Pattern", "Plugins", "Account"})
    QDir().mkpath(Path() + QString::fromLatin1(d));
  FValid = true;
}

bool TServerFolder::AddLocal(const QString& Name) {
  const QString folder = Path() + QStringLiteral("Account/") + Name;
  // The folder must exist before the copy, as QFile::copy creates none. A suite named A gets
  // Account/A/Velmor_A.mdb.
  if (!QDir().mkpath(folder) ||
      !QFile::copy(StageDir() + QStringLiteral("/Velmor.mdb"), folder + QStringLiteral("/Velmor_%1.mdb").arg(Name)))
    return false;
  // Only %1 is filled in here; [serverpath] and [productcode] go into the file as they stand.
  return WriteIni(folder, QStringLiteral("[Info]\nName=%1\nServerName=\nConnectionString=\"Provider=Microsoft.Jet.OLEDB.4.0;"
                                         "Data Source=[serverpath]Account/%1/[productcode]_%1.mdb\"\nDatabaseKind=Access\n")
                              .arg(Name));
}

bool TServerFolder::AddDemo() {
  return CopyTree(StageDir() + QStringLiteral("/Account/试用帐套"), Path() + QStringLiteral("Account/试用帐套"));
}

bool TServerFolder::AddRemote(const QString& Name) {
  // The folder name carries the location with an underscore, elsewhere_8801, while ServerName has
  // it with a colon. No database file is made.
  return WriteIni(Path() + QStringLiteral("Account/%1(elsewhere_8801)").arg(Name),
                  QStringLiteral("[Info]\nName=%1\nServerName=elsewhere:8801\nConnectionString=\nDatabaseKind=Access\n").arg(Name));
}

bool TServerFolder::AddDatabaseSuite(const QString& Name, const QString& Kind, const QString& ConnectionString) {
  QString cs = ConnectionString;
  // The value stands in quotes in the ini file, so a quote inside it is escaped or it would end
  // the value early.
  cs.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  // The three values are filled in one pass, so a %1 inside the connection string is not replaced
  // by the name.
  return WriteIni(Path() + QStringLiteral("Account/") + Name,
                  QStringLiteral("[Info]\nName=%1\nServerName=\nConnectionString=\"%2\"\nDatabaseKind=%3\n").arg(Name, cs, Kind));
}

void TServerFolder::WriteConfig(const QString& AccountName, qint64 Port, bool RemoteEnabled,
                                const QString& RemoteExtra, qint64 ChatPort) const {
  // GB18030 contains GB2312, which the XML header names, so the Chinese attribute values match
  // that header. ReadConfig decodes with the same codec.
  QStringEncoder e("GB18030");
  QFile f(ConfigFile());
  if (!f.open(QIODevice::WriteOnly)) return;
  // A ChatPort of 0 or less leaves the whole ChatService element out.
  const QString chat = ChatPort > 0 ? QStringLiteral("\t<ChatService Enabled=\"是\" Port=\"%1\"/>\n").arg(ChatPort) : QString();
  f.write(e.encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Configuration>\n"
                                  "\t<Application ShowLog=\"否\" AccountName=\"%1\"/>\n"
                                  "\t<RemoteService Enabled=\"%2\" Port=\"%3\"%4/>\n%5</Configuration>\n")
                       .arg(AccountName, RemoteEnabled ? QStringLiteral("是") : QStringLiteral("否"))
                       .arg(Port)
                       .arg(RemoteExtra.isEmpty() ? QString() : QLatin1Char(' ') + RemoteExtra, chat)));
}

QString TServerFolder::ReadConfig() const {
  QFile f(ConfigFile());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  QStringDecoder d("GB18030");
  return d.decode(f.readAll());
}

TNotifySocket::TNotifySocket() {
  FPath = FDir.path() + QStringLiteral("/notify");
  // A datagram socket keeps message borders, so one recv yields one message. SOCK_CLOEXEC keeps
  // the descriptor out of the started server.
  FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(FPath);
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  if (::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(FFd);
    // With -1 here WaitFor gives up at once instead of polling, and the destructor does not close
    // the descriptor a second time.
    FFd = -1;
  }
}

TNotifySocket::~TNotifySocket() {
  if (FFd >= 0) ::close(FFd);
}

bool TNotifySocket::WaitFor(const QByteArray& Text, int TimeoutMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    // Messages stay in FReceived, so one that came during an earlier wait is still found, and the
    // same text can match again.
    for (const QByteArray& d : FReceived)
      if (d.contains(Text)) return true;
    const qint64 left = TimeoutMs - t.elapsed();
    if (left <= 0 || FFd < 0) return false;
    pollfd p{FFd, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the top, where the time left is worked out
    // anew, so the waits together keep to TimeoutMs.
    if (::poll(&p, 1, int(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(FFd, buf, sizeof(buf), 0);
    if (n > 0) FReceived << QByteArray(buf, int(n));
  }
}

TServerProcess::TServerProcess(const TServerFolder& Folder, QProcessEnvironment Extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without these the server does not inherit the desktop or the Qt platform of whoever runs the
  // tests.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(v));
  env.insert(QStringLiteral("HOME"), FHome.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.path() + QStringLiteral("/.config"));
  env.insert(QStringLiteral("NOTIFY_SOCKET"), FNotify.Path());
  // Extra goes in last, so a test can override every value set above.
  for (const QString& k : Extra.keys()) env.insert(k, Extra.value(k));
  FProcess.setProcessEnvironment(env);
  FProcess.setProgram(Folder.Path() + QStringLiteral("velmor-server"));
  FProcess.setWorkingDirectory(Folder.Path());
  // A file takes stderr as it comes, without an event loop here.
  FProcess.setStandardErrorFile(FHome.path() + QStringLiteral("/stderr.txt"));
  FProcess.setStandardOutputFile(QProcess::nullDevice());
}

TServerProcess::~TServerProcess() {
  // A server still running, for instance after a failed assertion, is killed and waited for, so
  // that it does not outlive its test.
  if (FProcess.state() != QProcess::NotRunning) {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
}

void TServerProcess::Start(const QStringList& Arguments) {
  FProcess.setArguments(Arguments);
  FProcess.start();
  FProcess.waitForStarted(10000);
}

bool TServerProcess::WaitEnd(int TimeoutMs) {
  // waitForFinished returns false for a process that has already ended, so that case is answered
  // first.
  if (FProcess.state() == QProcess::NotRunning) return true;
  return FProcess.waitForFinished(TimeoutMs);
}

void TServerProcess::Signal(int Sig) const {
  // processId is 0 when nothing runs, and kill with pid 0 would signal the test's own process
  // group.
  if (FProcess.processId() > 0) ::kill(pid_t(FProcess.processId()), Sig);
}

// Reads the file from the start on each call, so it also shows what a running server has written
// so far.
QString TServerProcess::Stderr() {
  QFile f(FHome.path() + QStringLiteral("/stderr.txt"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

