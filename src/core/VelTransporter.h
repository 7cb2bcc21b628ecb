#pragma once
// What travels over one TCP connection between the desktop client (and the
// chat client) and velmor-server: text lines, STREAM blocks, string-list
// blocks, recordsets, count-prefixed messages and value streams.
//
//   line               UTF-8 text, CR LF (reader: ends at LF, drops one CR
//                      before it, at most 16384 bytes)
//   STREAM block       "STREAM" line, byte-count line, the raw bytes
//   string-list block  "STRINGBEGIN" line, one line per string, "STRINGEND"
//   recordset          persisted recordset, zlib-compressed, as a STREAM
//                      block; Empty/Null as an empty block
//   message            6 ASCII digits (byte count of TAB + text), TAB, text
//
// Each framing leaves in one buffered write (several framings may be
// collected into one write with BeginBatch/EndBatch), the socket runs with
// TCP_NODELAY, every read has a finite time-out and blocks are size-limited:
// a peer that breaks a limit gets an error, never unbounded memory.
//
// A string that equals "STRINGEND" (or is backslashes followed by it) is
// sent with one more leading backslash and restored by the reader, so a
// message text can never end its block early.
#include "base/VelError.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QTcpSocket;
class TVelCommandStream;

// Time-outs and limits of the wire. Process-wide defaults, read by every
// transporter, requester and responder when it is created.
struct TVelWireSettings {
  int ConnectTimeoutMs = 10000;        // client: connecting
  int AnswerTimeoutMs = 10000;         // client: the server's "FUNCTION" answer
  int ReadTimeoutMs = 300000;          // client: every other read (a long business call)
  int WriteTimeoutMs = 60000;          // both: a write the peer does not take
  int ServerIdleTimeoutMs = 300000;    // server: waiting for the next "FUNCTION" of a live connection
  int ServerFirstLineTimeoutMs = 30000;  // server: a new connection's first "FUNCTION" line
  int ServerRequestTimeoutMs = 60000;  // server: reading one whole request
  qint64 MaxStreamBytes = qint64(256) * 1024 * 1024;    // one STREAM block or string list
  qint64 MaxInflatedBytes = qint64(512) * 1024 * 1024;  // one inflated recordset
  // server: the global block and every block of the calls a client makes
  // before it logs on (Login, CheckSystem, GetAccLst), inflated and as sent.
  qint64 MaxPublicBlockBytes = qint64(1) * 1024 * 1024;
  // server: the inflated blocks of all calls being served at once; a call
  // waits for its share instead of failing.
  qint64 InflateBudgetBytes = qint64(1) * 1024 * 1024 * 1024;
  int MaxConnections = 1024;           // server: open connections at once (more wait in the listen queue)
  int ListenBacklog = 4096;            // server: connections waiting to be taken (the system may cap it)
  int ServerWorkers = 64;              // server: calls served at once
  int PeerWorkerPercent = 50;          // server: the share of the workers one peer address may hold
};
TVelWireSettings VelWireSettings();
void VelSetWireSettings(const TVelWireSettings& settings);

inline constexpr int VelMaxLineBytes = 16384;

// A failure of the connection itself (lost, refused, timed out).
class EVelSocketError : public EVelError {
public:
  using EVelError::EVelError;
};
// The socket layer could not do its job (resources, address in use, a
// packet too large): shown to the user as the "no answer" checklist.
class EVelSocketHandleError : public EVelSocketError {
public:
  using EVelSocketError::EVelSocketError;
};
// The peer closed the connection while we waited for data.
class EVelConnClosedGracefully : public EVelSocketError {
public:
  using EVelSocketError::EVelSocketError;
};
// A read that did not complete in time.
class EVelReadTimeout : public EVelSocketError {
public:
  using EVelSocketError::EVelSocketError;
};
// A frame breaking a size limit or the framing rules.
class EVelProtocolError : public EVelError {
public:
  using EVelError::EVelError;
};

// Sets a socket's SO_RCVTIMEO or SO_SNDTIMEO in milliseconds (0: none).
void VelSetSocketTimeout(int Descriptor, int Option, int Ms);
// Raises the error of the family that a failed socket call's errno means.
[[noreturn]] void VelRaiseSocketErrno(int err);

// Recordset blocks this thread decoded lately, under their exact bytes as
// they travelled (the global and session parameters come with every call).
// A block met again is handed out as a new copy sharing its rows with the
// kept one until either changes, with the size it inflated to; false when
// the bytes are not among them.
bool VelRecentRecordset(const QByteArray& Stream, QVariant& Recordset, qsizetype& InflatedSize);
// Keeps a decoded block (small ones only) for VelRecentRecordset.
void VelKeepRecordset(const QByteArray& Stream, const QVariant& Recordset, qsizetype InflatedSize);

// The demangled class name of an error, for log lines.
QString VelErrorClassName(const std::exception& e);

// What went wrong with a socket, in the user's words ("连接被拒绝"): the
// text the wire's errors carry instead of the platform's English.
// Error is a QAbstractSocket::SocketError.
QString VelSocketErrorText(int Error);
// The same for a system error number of a socket call (errno).
QString VelSocketErrnoText(int err);

class TVelTransporter {
public:
  virtual ~TVelTransporter() = default;

  // Timeout in milliseconds; -1 means the transporter's own read time-out,
  // after which an error is raised. A line not complete within an explicit
  // Timeout gives the empty text.
  virtual QString ReceiveCommand(int Timeout);
  // Appends the block's bytes to Stream.
  virtual void ReceiveStream(QByteArray& Stream);
  // Appends the block's strings to Strings.
  virtual void ReceiveStrings(QStringList& Strings);
  virtual QString ReceiveMessage(QString& HexStr);
  virtual void SendCommand(const QString& Cmd);
  virtual void SendStream(const QByteArray& Stream);
  virtual void SendStrings(const QStringList& Strings);
  virtual void SendMessage(const QString& Message, QString& HexStr);

  void ReceiveCommandStream(TVelCommandStream& CmdStream);
  QVariant ReceiveRecordset();
  QString ReceiveString();
  QString ReceiveMessage();
  void SendCommandStream(const TVelCommandStream& CmdStream);
  void SendRecordset(const QVariant& Recordset);
  void SendString(const QString& S);
  void SendMessage(const QString& Message);

  // Holds the writes of the following framings back and sends them in one
  // write at EndBatch. The base class ignores both.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}

  // The largest inflated recordset ReceiveRecordset accepts.
  qint64 MaxInflatedBytes() const { return FMaxInflatedBytes; }
  void SetMaxInflatedBytes(qint64 n) { FMaxInflatedBytes = n; }

protected:
  qint64 FMaxInflatedBytes = VelWireSettings().MaxInflatedBytes;
};

// Transport over one connected TCP socket. The transporter borrows the
// socket: it never connects, disconnects or frees it. Blocking: use it on
// the socket's own thread, without an event loop.
//
// Given a descriptor instead of a QTcpSocket, it reads and writes the
// descriptor itself with plain blocking calls (time-outs through the
// socket's receive and send time-outs), reading ahead into a buffer of its
// own: a few system calls per exchange. Nothing else may then read the
// descriptor.
class TVelTcpTransporter : public TVelTransporter {
public:
  explicit TVelTcpTransporter(QTcpSocket* Connection);
  explicit TVelTcpTransporter(int Descriptor);

  QString ReceiveCommand(int Timeout) override;
  void ReceiveStream(QByteArray& Stream) override;
  void ReceiveStrings(QStringList& Strings) override;
  QString ReceiveMessage(QString& HexStr) override;
  void SendCommand(const QString& Cmd) override;
  void SendStream(const QByteArray& Stream) override;
  void SendStrings(const QStringList& Strings) override;
  void SendMessage(const QString& Message, QString& HexStr) override;
  using TVelTransporter::ReceiveMessage;
  using TVelTransporter::SendMessage;

  void BeginBatch() override;
  void EndBatch() override;
  // Sends a line that leaves together with the next write when that comes
  // soon (descriptor mode): the system holds it back for at most a fifth
  // of a second, and before a read has to wait for the peer it leaves at
  // once. A QTcpSocket transporter sends it as SendCommand does.
  void SendCommandSoon(const QString& Cmd);
  // Bytes gathered by the open batch and not yet written.
  qsizetype PendingBytes() const { return FPending.size(); }
  // Writes the first Count gathered bytes now; the rest stays in the batch.
  void WritePending(qsizetype Count);

  // Every read waits at most ReadTimeoutMs and never past the deadline.
  int ReadTimeoutMs() const { return FReadTimeoutMs; }
  void SetReadTimeoutMs(int ms) { FReadTimeoutMs = ms; }
  void SetWriteTimeoutMs(int ms) { FWriteTimeoutMs = ms; }
  void SetDeadline(QDeadlineTimer deadline) { FDeadline = deadline; }
  qint64 MaxStreamBytes() const { return FMaxStreamBytes; }
  void SetMaxStreamBytes(qint64 n) { FMaxStreamBytes = n; }

  QTcpSocket* Connection() const { return FConnection; }
  int Descriptor() const { return FDescriptor; }
  // Waits up to TimeoutMs for the first byte of what comes next: false when
  // the peer closed the connection before sending anything more (the end
  // of a connection, not an error). A QTcpSocket transporter leaves that to
  // the next read and answers true.
  bool WaitForMore(int TimeoutMs);
  // Bytes of the peer already read ahead and not yet taken (descriptor mode).
  bool HasBufferedInput() const { return FInPos < FInEnd; }
  // Reads what the peer has sent so far without waiting (descriptor mode);
  // true when that was something.
  bool ReadAvailable();
  // The descriptor already has these receive and send time-outs (ms, 0:
  // none), for instance inherited from the socket that accepted it.
  void AssumeSocketTimeouts(int ReceiveMs, int SendMs) {
    FReceiveTimeoutSet = ReceiveMs;
    FSendTimeoutSet = SendMs;
  }

private:
  // The descriptor mode: reads more bytes into FIn, waiting until the
  // deadline at most; false when it passed first.
  bool FillIn(QDeadlineTimer until, bool* closed = nullptr);
  // Room for at least one read block after the unread bytes.
  void MakeRoom();
  void SetReceiveTimeout(QDeadlineTimer until);
  void SendAll(const QByteArray& bytes, int flags = 0);
  // Sends what SendCommandSoon held back.
  void PushHeld();

  // One line's bytes without CR LF; an empty optional-like flag on timeout.
  bool ReadLineBytes(int timeoutMs, bool emptyOnTimeout, QByteArray& line);
  QByteArray ReadExactly(qint64 count);
  QString ReadLine() { return ReceiveCommand(-1); }
  void WaitForData(QDeadlineTimer until, bool& timedOut);
  QDeadlineTimer ReadDeadline(int timeoutMs) const;
  void Write(const QByteArray& bytes);
  void Flush();
  [[noreturn]] void RaiseSocketError();

  QTcpSocket* FConnection = nullptr;
  int FDescriptor = -1;
  std::unique_ptr<char[]> FIn;  // descriptor mode: bytes read ahead, FInPos..FInEnd
  size_t FInSize = 0;
  size_t FInPos = 0;
  size_t FInEnd = 0;
  int FReceiveTimeoutSet = -1;  // ms; 0: none; -1: not set yet
  int FSendTimeoutSet = -1;
  int FReadTimeoutMs;
  int FWriteTimeoutMs;
  qint64 FMaxStreamBytes;
  QDeadlineTimer FDeadline{QDeadlineTimer::Forever};
  int FBatchDepth = 0;
  bool FHeld = false;  // bytes sent with more to come, not yet pushed out
  QByteArray FPending;
};
