/*
 * Moves commands, counted blocks, string lists, messages and recordsets over a TCP connection. The
 * base class reduces recordsets, command streams and whole texts to a few primitives, which the
 * TCP class implements over either a raw descriptor with its own read-ahead buffer or a
 * QTcpSocket; FDescriptor decides which. Input goes through ReadLineBytes and ReadExactly, while
 * frames go out through Write, which holds them back during a batch. Wire settings are shared by
 * the process under a mutex and copied when a transporter is made. Each thread also remembers a
 * few recordsets it lately sent or received, to spare packing and unpacking them again.
 */
#include "core/VelTransporter.h"

#include "core/VelCommandStream.h"
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <utility>
#include <cxxabi.h>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <typeinfo>

namespace VelTransporterImpl {

// Guards gSettings; both accessors copy the whole structure under it, so a reader never sees half
// of a change.
std::mutex gSettingsMutex;
TVelWireSettings gSettings;

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QString kStringEnd = QStringLiteral("STRINGEND");

// True for "STRINGEND" and for it behind any number of backslashes: the
// lines that the sender escapes with one more backslash.
bool IsEndMarkerLike(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s.at(i) == QLatin1Char('\\')) ++i;
  return QStringView(s).mid(i) == kStringEnd;
}

// "STRINGEND" travels as "\STRINGEND" and "\STRINGEND" as "\\STRINGEND", so no data line equals
// the closing line. UnescapeLine takes exactly one backslash off again; a text such as "\abc"
// passes both ways untouched.
QString EscapeLine(const QString& s) { return IsEndMarkerLike(s) ? QLatin1Char('\\') + s : s; }
QString UnescapeLine(const QString& s) {
  return (s.startsWith(QLatin1Char('\\')) && IsEndMarkerLike(s)) ? s.mid(1) : s;
}

// Raises the same kind of error with the text put in front of its message.
[[noreturn]] void RaisePrefixed(const EVelError& e, const QString& prefix) {
  const QString m = prefix + e.Message();
  // The first matching test wins, so a class derived from another in this chain has to be tested
  // before it. An error that matches none goes out as a plain EVelError.
  if (dynamic_cast<const EVelConnClosedGracefully*>(&e)) throw EVelConnClosedGracefully(m);
  if (dynamic_cast<const EVelReadTimeout*>(&e)) throw EVelReadTimeout(m);
  if (dynamic_cast<const EVelSocketHandleError*>(&e)) throw EVelSocketHandleError(m);
  if (dynamic_cast<const EVelSocketError*>(&e)) throw EVelSocketError(m);
  if (dynamic_cast<const EVelProtocolError*>(&e)) throw EVelProtocolError(m);
  throw EVelError(m);
}

QString HexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// A waited time may end this much after the deadline; a receive time-out
// set once serves every read of a request instead of one per read.
constexpr int kTimeoutSlackMs = 20;

// Reads ahead in blocks of at least this many bytes.
constexpr size_t kReadBlock = 16384;

}  // namespace VelTransporterImpl

using namespace VelTransporterImpl;

// Splits milliseconds into the two parts of a timeval: 1500 gives 1 s and 500000 µs. For these
// socket options 0 means no time-out at all, not an immediate one.
void VelSetSocketTimeout(int Descriptor, int Option, int Ms) {
  timeval tv{};
  tv.tv_sec = Ms / 1000;
  tv.tv_usec = (Ms % 1000) * 1000;
  ::setsockopt(Descriptor, SOL_SOCKET, Option, &tv, sizeof tv);
}

// Goes through the Qt error codes so that the descriptor and the QTcpSocket ways report the same
// texts; a number without a counterpart is shown as it is.
QString VelSocketErrnoText(int err) {
  switch (err) {
    case ECONNREFUSED: return VelSocketErrorText(QAbstractSocket::ConnectionRefusedError);
    case ECONNRESET:
    case EPIPE:
    case ENOTCONN: return VelSocketErrorText(QAbstractSocket::RemoteHostClosedError);
    case ETIMEDOUT:
    case EINPROGRESS:
    case EAGAIN: return VelSocketErrorText(QAbstractSocket::SocketTimeoutError);
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTUNREACH: return VelSocketErrorText(QAbstractSocket::NetworkError);
    case EACCES:
    case EPERM: return VelSocketErrorText(QAbstractSocket::SocketAccessError);
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM: return VelSocketErrorText(QAbstractSocket::SocketResourceError);
    case EADDRINUSE: return VelSocketErrorText(QAbstractSocket::AddressInUseError);
    case EADDRNOTAVAIL: return VelSocketErrorText(QAbstractSocket::SocketAddressNotAvailableError);
    default: return QStringLiteral("网络错误（%1）").arg(err);
  }
}

[[noreturn]] void VelRaiseSocketErrno(int err) {
  const QString text = VelSocketErrnoText(err) + QStringLiteral("。");
  switch (err) {
    // The exception kind tells the caller what happened: the peer is gone, time ran out, this
    // machine refused a resource or permission, or anything else. The first two carry fixed texts,
    // so the text built above serves only the others.
    case ECONNRESET:
    case EPIPE:
    case ENOTCONN:
      throw EVelConnClosedGracefully(QStringLiteral("连接已被对方关闭。"));
    case ETIMEDOUT:
      throw EVelReadTimeout(QStringLiteral("网络操作超时。"));
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EADDRINUSE:
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case EACCES:
    case EPERM:
      throw EVelSocketHandleError(text);
    default:
      throw EVelSocketError(text);
  }
}

namespace VelTransporterImpl {

}  // namespace VelTransporterImpl

using namespace VelTransporterImpl;

TVelWireSettings VelWireSettings() {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  return gSettings;
}

void VelSetWireSettings(const TVelWireSettings& settings) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  gSettings = settings;
}

QString VelErrorClassName(const std::exception& e) {
  int status = 0;
  // The demangled name is allocated with malloc, hence the free below, which also accepts the null
  // of a failure. The mangled name is used in that case.
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  QString result = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
  std::free(name);
  return result;
}

// ---- TVelTransporter: the base does nothing ------------------------------

QString TVelTransporter::ReceiveCommand(int) { return QString(); }
// Leaves the buffer as it was, so ReceiveRecordset on the bare base meets an empty block and gives
// an empty variant.
void TVelTransporter::ReceiveStream(QByteArray&) {}
void TVelTransporter::ReceiveStrings(QStringList&) {}
QString TVelTransporter::ReceiveMessage(QString& HexStr) {
  // Cleared even here, so the caller does not go on showing the bytes of an earlier message.
  HexStr.clear();
  return QString();
}
void TVelTransporter::SendCommand(const QString&) {}
void TVelTransporter::SendStream(const QByteArray&) {}
void TVelTransporter::SendStrings(const QStringList&) {}
void TVelTransporter::SendMessage(const QString&, QString& HexStr) { HexStr.clear(); }

void TVelTransporter::ReceiveCommandStream(TVelCommandStream& CmdStream) {
  QByteArray bytes;
  ReceiveStream(bytes);
  CmdStream.LoadFormStream(bytes);
}

namespace VelTransporterImpl {

// The latest blocks this thread received, each with the recordset it unpacked to, so an identical
// block need not be inflated and parsed again. Being local to the thread it needs no lock. Entries
// are filled in a circle: the fifth block kept replaces the first.
struct TRecentRecordsets {
  static constexpr int kCount = 4;
  // Blocks kept: at most this many bytes as sent and inflated.
  static constexpr qsizetype kMaxStream = 16 * 1024;
  static constexpr qsizetype kMaxInflated = 256 * 1024;
  struct TEntry {
    QByteArray Stream;
    TVelRecordsetPtr Recordset;
    qsizetype InflatedSize = 0;
  };
  TEntry Entries[kCount];
  int Next = 0;
};

TRecentRecordsets& RecentRecordsets() {
  thread_local TRecentRecordsets recent;
  return recent;
}

}  // namespace VelTransporterImpl

// Finds a block that equals Stream byte for byte; the sizes are compared first, which also keeps
// memcmp within both buffers. Blocks too big to have been kept are turned away without a search.
bool VelRecentRecordset(const QByteArray& Stream, QVariant& Recordset, qsizetype& InflatedSize) {
  if (Stream.isEmpty() || Stream.size() > TRecentRecordsets::kMaxStream) return false;
  for (const TRecentRecordsets::TEntry& e : RecentRecordsets().Entries) {
    if (!e.Recordset || e.Stream.size() != Stream.size() ||
        std::memcmp(e.Stream.constData(), Stream.constData(), size_t(Stream.size())) != 0)
      continue;
    // A clone, so that the receiver's cursor moves and edits do not reach the kept recordset.
    Recordset = VarFromRecordset(e.Recordset->Clone());
    // Reported so that the caller can hold a hit against its own limit, as ReceiveRecordset does.
    InflatedSize = e.InflatedSize;
    return true;
  }
  return false;
}

void VelKeepRecordset(const QByteArray& Stream, const QVariant& Recordset, qsizetype InflatedSize) {
  if (Stream.isEmpty() || Stream.size() > TRecentRecordsets::kMaxStream ||
      InflatedSize > TRecentRecordsets::kMaxInflated)
    return;
  const TVelRecordsetPtr rs = VarToRecordset(Recordset);
  if (!rs) return;
  TRecentRecordsets& recent = RecentRecordsets();
  // Its own copy: the one handed out may move its cursor or change.
  recent.Entries[recent.Next] = {Stream, rs->Clone(), InflatedSize};
  recent.Next = (recent.Next + 1) % TRecentRecordsets::kCount;
}

QVariant TVelTransporter::ReceiveRecordset() {
  QByteArray bytes;
  ReceiveStream(bytes);
  if (bytes.isEmpty()) return QVariant();
  QVariant recordset;
  qsizetype size = 0;
  // The block may have been kept by a transporter with a higher limit. A hit above this one's
  // limit is not used, and the block goes to VelInflate with the limit instead.
  if (VelRecentRecordset(bytes, recordset, size) && size <= FMaxInflatedBytes) return recordset;
  const QByteArray inflated = VelInflate(bytes, FMaxInflatedBytes);
  recordset = VarFromRecordset(TVelRecordset::LoadFromBytes(inflated));
  VelKeepRecordset(bytes, recordset, inflated.size());
  return recordset;
}

QString TVelTransporter::ReceiveString() {
  QStringList lines;
  ReceiveStrings(lines);
  QString text;
  // Every line gets an ending, the last one too, while SendString drops one final ending: "a\nb"
  // sent comes back as "a\r\nb\r\n".
  for (const QString& l : lines) text += l + QStringLiteral("\r\n");
  return text;
}

QString TVelTransporter::ReceiveMessage() {
  QString hex;
  return ReceiveMessage(hex);
}

void TVelTransporter::SendCommandStream(const TVelCommandStream& CmdStream) { SendStream(CmdStream.Bytes()); }

namespace VelTransporterImpl {

// The latest recordsets a thread sent, with their blocks: a client sends the
// same global and session parameters with every call. A recordset still
// alive and unchanged since (its change stamp grows with every change of
// its fields, rows, values, filter or sort) is not written out again.
struct TSentRecordsets {
  static constexpr int kCount = 4;
  struct TEntry {
    // Weak, so remembering a sent recordset does not keep it alive.
    std::weak_ptr<TVelRecordset> Recordset;
    const TVelRecordset* Address = nullptr;
    quint64 Stamp = 0;
    QByteArray Stream;
  };
  TEntry Entries[kCount];
  int Next = 0;
};

}  // namespace VelTransporterImpl

void TVelTransporter::SendRecordset(const QVariant& Recordset) {
  const TVelRecordsetPtr rs = VarToRecordset(Recordset);
  // Without a recordset an empty block goes out, which ReceiveRecordset turns back into an empty
  // variant.
  if (!rs) {
    SendStream(QByteArray());
    return;
  }
  thread_local TSentRecordsets sent;
  for (const TSentRecordsets::TEntry& e : sent.Entries) {
    // The address and the stamp are cheap tests that pass over most entries. The lock then proves
    // that it is the same living object, since a new recordset may be placed at the address of a
    // freed one.
    if (e.Address != rs.get() || e.Stamp != rs->ChangeStamp() || e.Recordset.lock() != rs) continue;
    SendStream(e.Stream);
    return;
  }
  const QByteArray stream = VelDeflateBlock(rs->SaveToBytes());
  // Bigger blocks are sent but not kept, which bounds what a thread holds on to.
  if (stream.size() <= VelSmallBlockBytes) {
    sent.Entries[sent.Next] = {rs, rs.get(), rs->ChangeStamp(), stream};
    sent.Next = (sent.Next + 1) % TSentRecordsets::kCount;
  }
  SendStream(stream);
}

void TVelTransporter::SendString(const QString& S) {
  QString text = S;
  // The pairs have to go first, or each "\r\n" would turn into two line ends. "a\r\nb\rc\n" ends
  // up as the three lines a, b and c.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  // An empty text sends no line at all, whereas a lone line end sends one empty line; S is tested
  // as well because the text is empty in both cases by now.
  SendStrings(text.isEmpty() && S.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
}

void TVelTransporter::SendMessage(const QString& Message) {
  QString hex;
  SendMessage(Message, hex);
}

// ---- TVelTcpTransporter ---------------------------------------------------

TVelTcpTransporter::TVelTcpTransporter(QTcpSocket* Connection) : FConnection(Connection) {
  // Copied once, so a later VelSetWireSettings affects only transporters made after it.
  const TVelWireSettings s = VelWireSettings();
  FReadTimeoutMs = s.ReadTimeoutMs;
  FWriteTimeoutMs = s.WriteTimeoutMs;
  FMaxStreamBytes = s.MaxStreamBytes;
}

TVelTcpTransporter::TVelTcpTransporter(int Descriptor) : FDescriptor(Descriptor) {
  const TVelWireSettings s = VelWireSettings();
  FReadTimeoutMs = s.ReadTimeoutMs;
  FWriteTimeoutMs = s.WriteTimeoutMs;
  FMaxStreamBytes = s.MaxStreamBytes;
}

void TVelTcpTransporter::SetReceiveTimeout(QDeadlineTimer until) {
  // 0 would tell the socket to wait for ever, so a deadline about to pass still gives 1 ms.
  const int ms = until.isForever() ? 0 : int(qMax<qint64>(1, until.remainingTime()));
  // With 5000 set, a wait of 30000 keeps it and one of 3000 replaces it. With 500 set, a wait of
  // 510 keeps it and one of 30000 replaces it.
  const int set = FReceiveTimeoutSet;
  // A time-out that ends no later than the deadline (give or take the
  // slack) stays: a read it ends early is simply made again until the
  // deadline, so the socket option changes seldom. Only one shorter than a
  // second is always replaced, so waiting never turns into spinning.
  const bool keep = set == ms || (set > 0 && (ms == 0 ? set >= 1000
                                                    : set <= ms + kTimeoutSlackMs &&
                                                          (set >= 1000 || set >= ms - kTimeoutSlackMs)));
  if (keep) return;
  VelSetSocketTimeout(FDescriptor, SO_RCVTIMEO, ms);
  FReceiveTimeoutSet = ms;
}

// False means that the peer has closed; silence until the deadline raises. Buffered bytes answer
// at once, and so does the QTcpSocket way, where the next read does the waiting itself.
bool TVelTcpTransporter::WaitForMore(int TimeoutMs) {
  if (FDescriptor < 0 || FInPos < FInEnd) return true;
  bool closed = false;
  if (!FillIn(ReadDeadline(TimeoutMs), &closed)) throw EVelReadTimeout(QStringLiteral("接收数据超时。"));
  return !closed;
}

// Takes what has already arrived without waiting. False stands alike for nothing there, a close
// and an error, so it does not tell whether the connection still lives.
bool TVelTcpTransporter::ReadAvailable() {
  if (FDescriptor < 0) return false;
  MakeRoom();
  const ssize_t n = ::recv(FDescriptor, FIn.get() + FInEnd, FInSize - FInEnd, MSG_DONTWAIT);
  if (n <= 0) return false;
  FInEnd += size_t(n);
  return true;
}

// Makes at least kReadBlock bytes free behind FInEnd and keeps the unread bytes between FInPos and
// FInEnd. It tries the cheapest way first: start over when all is read, then move the rest to the
// front, then grow. Pointers into the buffer are stale afterwards.
void TVelTcpTransporter::MakeRoom() {
  if (FInPos == FInEnd) FInPos = FInEnd = 0;
  if (FInSize - FInEnd < kReadBlock) {
    if (FInPos > 0) {
      // Source and target may overlap, which memcpy does not allow.
      std::memmove(FIn.get(), FIn.get() + FInPos, FInEnd - FInPos);
      FInEnd -= FInPos;
      FInPos = 0;
    }
    if (FInSize - FInEnd < kReadBlock) {
      // Received bytes overwrite it: no need to clear the new room.
      const size_t size = std::max(FInSize * 2, FInEnd + kReadBlock);
      // With 16384 bytes of which 100 are unread at the front, only 16284 are free, so the buffer
      // doubles to 32768.
      auto grown = std::make_unique_for_overwrite<char[]>(size);
      if (FInEnd > 0) std::memcpy(grown.get(), FIn.get(), FInEnd);
      FIn = std::move(grown);
      FInSize = size;
    }
  }
}

// Adds at least one byte to the buffer and returns true, or returns false once the deadline has
// passed. A close raises, unless the caller passes closed: then the result is true with the flag
// set and no byte added.
bool TVelTcpTransporter::FillIn(QDeadlineTimer until, bool* closed) {
  // The peer may wait for what was held back before it sends more.
  if (FHeld) PushHeld();
  MakeRoom();
  for (;;) {
    // Tested before each receive, so an expired deadline gives false without a look at the socket.
    // Callers therefore use up the buffered bytes before they come here.
    if (!until.isForever() && until.hasExpired()) return false;
    SetReceiveTimeout(until);
    const ssize_t n = ::recv(FDescriptor, FIn.get() + FInEnd, FInSize - FInEnd, 0);
    if (n > 0) {
      FInEnd += size_t(n);
      return true;
    }
    if (n == 0) {
      if (!closed) throw EVelConnClosedGracefully(QStringLiteral("连接已被对方关闭。"));
      *closed = true;
      return true;
    }
    const int err = errno;
    if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;  // the deadline decides
    VelRaiseSocketErrno(err);
  }
}

void TVelTcpTransporter::PushHeld() {
  FHeld = false;
  // Setting the option again sends what waits in the socket at once.
  const int one = 1;
  ::setsockopt(FDescriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Lets a command wait in the kernel to leave together with the next write; FillIn pushes it out
// before it waits for an answer. With a QTcpSocket or inside a batch it is an ordinary
// SendCommand, which keeps it in order behind the bytes already pending.
void TVelTcpTransporter::SendCommandSoon(const QString& Cmd) {
  if (FDescriptor < 0 || FBatchDepth > 0) {
    SendCommand(Cmd);
    return;
  }
  SendAll(Cmd.toUtf8() + kCrLf, MSG_MORE);
  // Set after the write, because it marks bytes that the kernel has really taken.
  FHeld = true;
}

// Returns only when every byte is handed to the kernel. If it raises, a part may already have gone
// out, so the frame cannot simply be sent again on the same connection.
void TVelTcpTransporter::SendAll(const QByteArray& bytes, int flags) {
  // A write without more to come takes what was held back along.
  if (!(flags & MSG_MORE)) FHeld = false;
  const char* p = bytes.constData();
  size_t left = size_t(bytes.size());
  // What the send buffer takes at once needs no time-out; the write
  // time-out is put on the socket only when a send has to wait.
  bool wait = false;
  while (left > 0) {
    if (wait) {
      // A negative setting means no limit, which the socket option writes as 0.
      const int ms = FWriteTimeoutMs < 0 ? 0 : FWriteTimeoutMs;
      if (FSendTimeoutSet != ms) {
        VelSetSocketTimeout(FDescriptor, SO_SNDTIMEO, ms);
        FSendTimeoutSet = ms;
      }
    }
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t n = ::send(FDescriptor, p, left, MSG_NOSIGNAL | flags | (wait ? 0 : MSG_DONTWAIT));
    if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait = true;
      continue;
    }
    // A partial write shows that the send buffer is full, so the next round waits instead of first
    // failing with EAGAIN.
    if (n >= 0 && size_t(n) < left) wait = true;
    if (n > 0) {
      p += n;
      left -= size_t(n);
      continue;
    }
    // A send that takes nothing counts as a broken connection, so the loop cannot spin on it.
    const int err = n < 0 ? errno : EPIPE;
    if (err == EINTR) continue;
    // Reached only in a waiting send, where EAGAIN means that the send time-out ran out. That time
    // applies to each send call, not to the whole buffer.
    if (err == EAGAIN || err == EWOULDBLOCK) throw EVelReadTimeout(QStringLiteral("发送数据超时。"));
    VelRaiseSocketErrno(err);
  }
}

// The earlier of the call's own limit and FDeadline: with 30 s asked for and 5 s left until
// FDeadline, the read ends after 5 s. A negative time-out sets no limit of its own.
QDeadlineTimer TVelTcpTransporter::ReadDeadline(int timeoutMs) const {
  const QDeadlineTimer own = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  return FDeadline < own ? FDeadline : own;
}

QString VelSocketErrorText(int Error) {
  switch (QAbstractSocket::SocketError(Error)) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("连接被拒绝");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("连接已被对方关闭");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("找不到该主机");
    case QAbstractSocket::SocketAccessError: return QStringLiteral("没有访问网络的权限");
    case QAbstractSocket::SocketResourceError: return QStringLiteral("系统网络资源不足");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("连接超时");
    case QAbstractSocket::NetworkError: return QStringLiteral("网络不可用");
    case QAbstractSocket::AddressInUseError: return QStringLiteral("地址已被占用");
    case QAbstractSocket::SocketAddressNotAvailableError: return QStringLiteral("地址不可用");
    case QAbstractSocket::UnsupportedSocketOperationError: return QStringLiteral("不支持该网络操作");
    case QAbstractSocket::TemporaryError: return QStringLiteral("网络暂时不可用");
    default: return QStringLiteral("网络错误（%1）").arg(Error);
  }
}

// For the QTcpSocket way only, as it reads FConnection. It sorts errors into the same kinds as
// VelRaiseSocketErrno, and its longer text names the peer.
void TVelTcpTransporter::RaiseSocketError() {
  const QString peer = FConnection->peerName().isEmpty() ? FConnection->peerAddress().toString() : FConnection->peerName();
  const QString text = QStringLiteral("与服务器 %1:%2 通信时出错：%3。")
                           .arg(peer)
                           .arg(FConnection->peerPort())
                           .arg(VelSocketErrorText(FConnection->error()));
  switch (FConnection->error()) {
    case QAbstractSocket::RemoteHostClosedError:
      throw EVelConnClosedGracefully(QStringLiteral("连接已被对方关闭。"));
    case QAbstractSocket::SocketTimeoutError:
      throw EVelReadTimeout(QStringLiteral("网络操作超时。"));
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::DatagramTooLargeError:
    case QAbstractSocket::AddressInUseError:
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::SocketAccessError:
      throw EVelSocketHandleError(text);
    default:
      throw EVelSocketError(text);
  }
}

void TVelTcpTransporter::WaitForData(QDeadlineTimer until, bool& timedOut) {
  timedOut = false;
  // Callers take bytesAvailable() first: bytes that came before a close can still be read, but
  // this test would raise over them.
  if (FConnection->state() != QAbstractSocket::ConnectedState) {
    // UnknownSocketError is what Qt reports when no error was recorded, so here it means a plain
    // disconnect.
    if (FConnection->error() == QAbstractSocket::RemoteHostClosedError ||
        FConnection->error() == QAbstractSocket::UnknownSocketError)
      throw EVelConnClosedGracefully(QStringLiteral("连接已被对方关闭。"));
    RaiseSocketError();
  }
  if (!until.isForever() && until.hasExpired()) {
    timedOut = true;
    return;
  }
  // -1 lets Qt wait without limit; a rest that rounds down to 0 becomes 1 ms.
  const int wait = until.isForever() ? -1 : int(qMax<qint64>(1, until.remainingTime()));
  if (FConnection->waitForReadyRead(wait)) return;
  if (FConnection->error() == QAbstractSocket::SocketTimeoutError) {
    timedOut = true;
    return;
  }
  if (FConnection->bytesAvailable() > 0) return;  // data came with the close
  RaiseSocketError();
}

// Takes one line off the input without its LF or CR LF. False is returned only for a time-out with
// emptyOnTimeout set; otherwise a time-out raises. An unfinished line stays in the buffer, so a
// later call goes on with it.
bool TVelTcpTransporter::ReadLineBytes(int timeoutMs, bool emptyOnTimeout, QByteArray& line) {
  const QDeadlineTimer until = ReadDeadline(timeoutMs);
  if (FDescriptor >= 0) {
    for (;;) {
      const size_t avail = FInEnd - FInPos;
      // Worked out anew in each round, since FillIn may move or replace the buffer.
      const char* start = FIn.get() + FInPos;
      // Two bytes more than the limit leave room for CR LF, so a line of exactly VelMaxLineBytes
      // still fits. That many bytes without an LF prove the line too long.
      const size_t scan = std::min<size_t>(avail, VelMaxLineBytes + 2);
      if (const void* lf = scan ? std::memchr(start, '\n', scan) : nullptr) {
        const size_t length = size_t(static_cast<const char*>(lf) - start);
        line = QByteArray(start, qsizetype(length));
        FInPos += length + 1;
        if (line.endsWith('\r')) line.chop(1);
        // Still needed after the scan: a line one byte over the limit that ends in a bare LF is
        // found by it.
        if (line.size() > VelMaxLineBytes)
          throw EVelProtocolError(QStringLiteral("接收的命令行超过 %1 字节。").arg(VelMaxLineBytes));
        return true;
      }
      if (scan >= size_t(VelMaxLineBytes) + 2)
        throw EVelProtocolError(QStringLiteral("接收的命令行超过 %1 字节。").arg(VelMaxLineBytes));
      if (!FillIn(until)) {
        if (emptyOnTimeout) return false;
        throw EVelReadTimeout(QStringLiteral("接收数据超时。"));
      }
    }
  }
  for (;;) {
    const qint64 avail = FConnection->bytesAvailable();
    if (avail > 0) {
      // Only looked at, not taken, so a line still on its way stays whole in the socket's buffer.
      const QByteArray peeked = FConnection->peek(qMin<qint64>(avail, VelMaxLineBytes + 2));
      const qsizetype lf = peeked.indexOf('\n');
      if (lf >= 0) {
        line = FConnection->read(lf + 1);
        line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (line.size() > VelMaxLineBytes)
          throw EVelProtocolError(QStringLiteral("接收的命令行超过 %1 字节。").arg(VelMaxLineBytes));
        return true;
      }
      if (peeked.size() >= VelMaxLineBytes + 2)
        throw EVelProtocolError(QStringLiteral("接收的命令行超过 %1 字节。").arg(VelMaxLineBytes));
    }
    bool timedOut = false;
    WaitForData(until, timedOut);
    if (timedOut) {
      if (emptyOnTimeout) return false;
      throw EVelReadTimeout(QStringLiteral("接收数据超时。"));
    }
  }
}

QByteArray TVelTcpTransporter::ReadExactly(qint64 count) {
  if (FDescriptor >= 0) {
    // Grows with what arrives: a size the peer only announces takes no memory.
    QByteArray out;
    // Reserves what is buffered plus 1 MiB at most: an announced 500 MB with 100 bytes buffered
    // reserves 1048676 bytes.
    out.reserve(qsizetype(std::min<qint64>(count, qint64(FInEnd - FInPos) + (qint64(1) << 20))));
    for (;;) {
      const qint64 take = std::min<qint64>(count - out.size(), qint64(FInEnd - FInPos));
      out.append(FIn.get() + FInPos, qsizetype(take));
      FInPos += size_t(take);
      if (out.size() == count) return out;
      // The deadline starts afresh with every fill, so the read time-out limits silence and not
      // the whole transfer; FDeadline, where set, bounds the whole.
      if (!FillIn(ReadDeadline(FReadTimeoutMs))) throw EVelReadTimeout(QStringLiteral("接收数据超时。"));
    }
  }
  QByteArray out;
  while (out.size() < count) {
    const qint64 avail = FConnection->bytesAvailable();
    if (avail > 0) {
      out.append(FConnection->read(qMin<qint64>(avail, count - out.size())));
      continue;
    }
    bool timedOut = false;
    WaitForData(ReadDeadline(FReadTimeoutMs), timedOut);
    if (timedOut) throw EVelReadTimeout(QStringLiteral("接收数据超时。"));
  }
  return out;
}

QString TVelTcpTransporter::ReceiveCommand(int Timeout) {
  QByteArray line;
  // A negative Timeout uses the transporter's own and raises on silence. From 0 up it is a polling
  // wait that returns an empty text, which isEmpty() cannot tell from an empty line received.
  if (Timeout < 0) {
    ReadLineBytes(FReadTimeoutMs, false, line);
  } else if (!ReadLineBytes(Timeout, true, line)) {
    return QString();
  }
  return QString::fromUtf8(line);
}

void TVelTcpTransporter::ReceiveStream(QByteArray& Stream) {
  try {
    if (ReadLine() != QLatin1String("STREAM")) throw EVelProtocolError(QStringLiteral("错误的文件流标志"));
    const QString countText = ReadLine();
    bool ok = false;
    const qint64 count = countText.trimmed().toLongLong(&ok, 10);
    if (!ok || count < 0) throw EVelProtocolError(QStringLiteral("错误的文件流长度：%1").arg(countText.left(40)));
    // Refused before any of the body is read. The body is then still on its way, so the connection
    // is no longer at the start of a frame.
    if (count > FMaxStreamBytes)
      throw EVelProtocolError(QStringLiteral("文件流长度 %1 超过允许的最大值 %2。").arg(count).arg(FMaxStreamBytes));
    // Appended, so what the caller's buffer held before stays in front.
    Stream.append(ReadExactly(count));
  } catch (const EVelError& e) {
    RaisePrefixed(e, QStringLiteral("在接收数据流时，发生错误："));
  }
}

void TVelTcpTransporter::ReceiveStrings(QStringList& Strings) {
  if (ReadLine() != QLatin1String("STRINGBEGIN")) throw EVelProtocolError(QStringLiteral("错误的字符串开始标记"));
  qint64 total = 0;
  for (;;) {
    const QString line = ReadLine();
    // Compared before unescaping, so an escaped "\STRINGEND" is taken as data and does not end the
    // list.
    if (line == kStringEnd) return;
    // The 2 stands for the line end, so a flood of empty lines reaches the limit too. Lengths
    // count UTF-16 units, not received bytes.
    total += line.size() + 2;
    if (total > FMaxStreamBytes)
      throw EVelProtocolError(QStringLiteral("字符串列表超过允许的最大长度 %1。").arg(FMaxStreamBytes));
    Strings.append(UnescapeLine(line));
  }
}

QString TVelTcpTransporter::ReceiveMessage(QString& HexStr) {
  const QByteArray countBytes = ReadExactly(6);
  bool ok = false;
  const int count = QString::fromLatin1(countBytes).toInt(&ok, 10);
  if (!ok)
    throw EVelConvertError(QStringLiteral("“%1”不是有效的整数值。").arg(QString::fromLatin1(countBytes)));
  // A count of 0 or below reads no body, and the message is empty.
  const QByteArray body = count > 0 ? ReadExactly(count) : QByteArray();
  HexStr = HexOf(countBytes + body);
  QString text = QString::fromUtf8(body);
  // Takes off the one tab that SendMessage puts in front; further tabs belong to the message.
  if (text.startsWith(QLatin1Char('\t'))) text.remove(0, 1);
  return text;
}

void TVelTcpTransporter::SendCommand(const QString& Cmd) { Write(Cmd.toUtf8() + kCrLf); }

void TVelTcpTransporter::SendStream(const QByteArray& Stream) {
  QByteArray frame;
  // The 32 covers the header: 8 bytes for "STREAM" with its line end, up to 19 digits and 2 more
  // bytes. Header and body thus go out in a single write.
  frame.reserve(Stream.size() + 32);
  frame += QByteArrayLiteral("STREAM\r\n");
  frame += QByteArray::number(Stream.size());
  frame += kCrLf;
  frame += Stream;
  Write(frame);
}

void TVelTcpTransporter::SendStrings(const QStringList& Strings) {
  QByteArray frame = QByteArrayLiteral("STRINGBEGIN\r\n");
  for (const QString& s : Strings) {
    frame += EscapeLine(s).toUtf8();
    frame += kCrLf;
  }
  frame += QByteArrayLiteral("STRINGEND\r\n");
  Write(frame);
}

void TVelTcpTransporter::SendMessage(const QString& Message, QString& HexStr) {
  const QByteArray body = '\t' + Message.toUtf8();
  // The length field has six digits. The tab counts as well, so the message itself may take 999998
  // bytes of UTF-8.
  if (body.size() > 999999) throw EVelProtocolError(QStringLiteral("消息过长，不能发送。"));
  // "Hi" makes a body of 3 bytes and the frame "000003", tab, "Hi"; HexStr ends in "09 48 69".
  const QByteArray frame = QByteArray::number(body.size()).rightJustified(6, '0') + body;
  HexStr = HexOf(frame);
  Write(frame);
}

// Batches nest: only the EndBatch that matches the first BeginBatch writes.
void TVelTcpTransporter::BeginBatch() { ++FBatchDepth; }

// Sends the first Count pending bytes while the batch stays open; a Count beyond the end sends all
// of them, and 0 or less sends nothing.
void TVelTcpTransporter::WritePending(qsizetype Count) {
  Count = std::min(Count, FPending.size());
  if (Count <= 0) return;
  const QByteArray head = FPending.left(Count);
  FPending.remove(0, Count);
  // Write would put the bytes back at the end of FPending as long as the depth is above 0, so the
  // depth is set aside for this one call.
  const int depth = std::exchange(FBatchDepth, 0);
  Write(head);
  FBatchDepth = depth;
}

void TVelTcpTransporter::EndBatch() {
  // The depth falls before Write is called, so Write really sends. A call without an open batch
  // does nothing.
  if (FBatchDepth > 0 && --FBatchDepth == 0 && !FPending.isEmpty()) {
    const QByteArray bytes = std::move(FPending);
    // Emptied before the write, so bytes of a write that raises are not sent again by a later
    // batch.
    FPending = QByteArray();
    Write(bytes);
  }
}

void TVelTcpTransporter::Write(const QByteArray& bytes) {
  if (FBatchDepth > 0) {
    FPending += bytes;
    return;
  }
  if (FDescriptor >= 0) {
    SendAll(bytes);
    return;
  }
  // QTcpSocket only puts the bytes into its own buffer here; Flush brings them to the kernel.
  if (FConnection->write(bytes) != bytes.size()) RaiseSocketError();
  Flush();
}

void TVelTcpTransporter::Flush() {
  // flush() only writes; waitForBytesWritten also reads, and may meet the
  // peer's close before our bytes left, although what the peer sent before
  // closing is still to be read. So write first and wait only when the
  // kernel takes no more.
  const QDeadlineTimer until(FWriteTimeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(FWriteTimeoutMs));
  while (FConnection->bytesToWrite() > 0) {
    if (FConnection->flush()) continue;
    if (FConnection->bytesToWrite() == 0) break;
    const int wait = until.isForever() ? -1 : int(qMax<qint64>(1, until.remainingTime()));
    if (!FConnection->waitForBytesWritten(wait)) {
      // The wait can also fail after everything has left, for instance because the peer closed;
      // that still counts as sent.
      if (FConnection->bytesToWrite() == 0) break;
      if (FConnection->error() == QAbstractSocket::SocketTimeoutError || until.hasExpired())
        throw EVelReadTimeout(QStringLiteral("发送数据超时。"));
      RaiseSocketError();
    }
  }
}
