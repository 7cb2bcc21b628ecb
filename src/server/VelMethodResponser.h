#pragma once
// The server end of the "FUNCTION" exchange on one connection.
//
// Execute serves one call: reads "FUNCTION", answers "FUNCTION", reads the
// object (proxy class) name, the method name and the three parameter
// strings, creates the proxy class by name with an empty location (the
// in-process business server) and SilenceMode on, calls InvokeMethodByName
// and answers rstno, rststr, rstrs and the result in one write. Any error
// of the call itself answers result 0 with its message.
//
// Waiting for the first line is bounded by the idle time-out (a new
// connection's by its first-line deadline), reading the rest of the request
// by the request deadline. The global block, and every block of the calls
// made before a log-on (Login, CheckSystem, GetAccLst), are held to the
// small public size; the other blocks to the large one. Inflated blocks take
// their size from a budget shared by all connections (when one is given)
// and give it back when the call is answered. A broken request raises; the
// service then logs it and closes the connection.
#include "core/VelTransporter.h"

#include <QDeadlineTimer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QTcpSocket;

using TVelServiceLogger = std::function<void(const QString& line)>;

// Bytes of inflated parameter blocks held by the calls being served. A call
// that needs more than is free waits until others give theirs back.
class TVelInflateBudget {
public:
  explicit TVelInflateBudget(qint64 Total) : FTotal(Total) {}
  // Takes Bytes (at most the whole budget), waiting until the deadline;
  // false when it passed first.
  bool Take(qint64 Bytes, QDeadlineTimer Deadline);
  void Give(qint64 Bytes);
  qint64 InUse() const;
  qint64 Total() const { return FTotal; }

private:
  mutable std::mutex FMutex;
  std::condition_variable FFreed;
  qint64 FTotal;
  qint64 FUsed = 0;
};

class TVelMethodResponser {
public:
  TVelMethodResponser(QTcpSocket* Connection, TVelServiceLogger Logger, const TVelWireSettings& Settings);
  // On a connected descriptor, read and written directly (see TVelTcpTransporter).
  TVelMethodResponser(int Descriptor, TVelServiceLogger Logger, const TVelWireSettings& Settings);
  ~TVelMethodResponser();

  // Serves one call. False when the client closed the connection before a
  // next call or the answer could not be sent (the connection should be
  // closed); raises when the request is broken.
  bool Execute();

  // The next call's first line must be complete by then (a new connection).
  void SetFirstLineDeadline(QDeadlineTimer Deadline) { FFirstLineDeadline = Deadline; }
  // The budget the inflated blocks are taken from (none: only the limits).
  void SetInflateBudget(std::shared_ptr<TVelInflateBudget> Budget) { FBudget = std::move(Budget); }
  // Asked at each call: false when the ordinary lines of the call ("Begin
  // Invoke" …) are not even to be made (the log switch is off).
  void SetCallLines(std::function<bool()> Wanted) { FCallLines = std::move(Wanted); }

  TVelTcpTransporter& Transporter() { return *FTransporter; }

  // True for the calls a client makes before it logs on.
  static bool IsPublicCall(const QString& ClassName, const QString& MethodName);

private:
  void Log(const QString& line) const;
  // One parameter block within Limit bytes (as sent and inflated), its
  // inflated size taken from the budget until the call is answered.
  QVariant ReceiveBlock(qint64 Limit, qint64& Taken);

  std::unique_ptr<TVelTcpTransporter> FTransporter;
  TVelServiceLogger FLogger;
  TVelWireSettings FSettings;
  QDeadlineTimer FFirstLineDeadline{QDeadlineTimer::Forever};
  std::shared_ptr<TVelInflateBudget> FBudget;
  std::function<bool()> FCallLines;
};
