#pragma once
// A data folder for velmor-server with account suites copied from the
// staged template and demo suites, and the staged program run on it.
#include "VelTestPorts.h"
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TServerFolder {
public:
  TServerFolder();
  bool IsValid() const { return FValid; }
  QString Path() const { return FDir.path() + QLatin1Char('/'); }
  QString ConfigFile() const { return Path() + QStringLiteral("VelmorServer.txt"); }
  // A local suite, a copy of the staged template suite.
  bool AddLocal(const QString& Name);
  // The staged demo suite 试用帐套.
  bool AddDemo();
  // A suite known only by its server.
  bool AddRemote(const QString& Name);
  // A local suite on another database (PostgreSQL).
  bool AddDatabaseSuite(const QString& Name, const QString& Kind, const QString& ConnectionString);
  // Writes VelmorServer.txt with these values (RemoteExtra: more
  // attributes of the RemoteService element, as written; ChatPort above 0:
  // the chat service on that port).
  void WriteConfig(const QString& AccountName, qint64 Port, bool RemoteEnabled = true,
                   const QString& RemoteExtra = QString(), qint64 ChatPort = 0) const;
  QString ReadConfig() const;

  static QString StageDir();

private:
  QTemporaryDir FDir;
  bool FValid = false;
};

// Receives the datagrams a program sends to $NOTIFY_SOCKET.
class TNotifySocket {
public:
  TNotifySocket();
  ~TNotifySocket();
  QString Path() const { return FPath; }
  // Waits up to TimeoutMs for a datagram holding Text; true when it came.
  bool WaitFor(const QByteArray& Text, int TimeoutMs);
  QList<QByteArray> Received() const { return FReceived; }

private:
  QTemporaryDir FDir;
  QString FPath;
  int FFd = -1;
  QList<QByteArray> FReceived;
};

// The staged velmor-server run on a folder, its own copy of the program
// folder, with HOME and XDG_CONFIG_HOME of its own and no display.
class TServerProcess {
public:
  explicit TServerProcess(const TServerFolder& Folder, QProcessEnvironment Extra = {});
  ~TServerProcess();
  void Start(const QStringList& Arguments);
  bool WaitReady(int TimeoutMs = 30000) { return FNotify.WaitFor("READY=1", TimeoutMs); }
  // Waits for the end; false when it did not end within TimeoutMs.
  bool WaitEnd(int TimeoutMs);
  void Signal(int Sig) const;
  int ExitCode() const { return FProcess.exitCode(); }
  qint64 Pid() const { return FProcess.processId(); }
  bool Crashed() const { return FProcess.exitStatus() != QProcess::NormalExit; }
  QString Stderr();
  TNotifySocket& Notify() { return FNotify; }

private:
  QTemporaryDir FHome;
  TNotifySocket FNotify;
  QProcess FProcess;
};

