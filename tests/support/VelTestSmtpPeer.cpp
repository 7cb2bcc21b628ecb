/*
 * Serves scripted SMTP sessions one after another on a thread that the constructor starts and the
 * destructor joins. Serve accepts a connection and Session answers its commands until QUIT, a 421
 * answer or the loss of the client; a second client waits meanwhile. The message and command lists
 * are shared with the test's thread under FMutex, while the stop flag and the connection count are
 * atomic.
 */
#include "VelTestSmtpPeer.h"

#include "VelTestPorts.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool SendLine(int s, const QByteArray& line) {
  const QByteArray out = line + "\r\n";
  // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE,
  // which would end the test program.
  return ::send(s, out.constData(), size_t(out.size()), MSG_NOSIGNAL) == out.size();
}

// The next line without its CR LF; false when the peer went or after 10 s.
bool ReadLine(int s, QByteArray& buffer, QByteArray& line) {
  for (;;) {
    // One recv may bring part of a line or several lines; what follows the first CR LF stays in
    // buffer for the next call, so a session must keep using the same buffer.
    const qsizetype end = buffer.indexOf("\r\n");
    if (end >= 0) {
      line = buffer.left(end);
      buffer.remove(0, end + 2);
      return true;
    }
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, n);
  }
}

}  // namespace

TVelTestSmtpPeer::TVelTestSmtpPeer(TScript Script) : FScript(std::move(Script)) {
  // Listening starts before the thread does, so FPort is set and a client can connect as soon as
  // the constructor returns.
  FSocket = VelTestListenLoopback(FPort);
  FThread = std::thread([this] { Serve(); });
}

TVelTestSmtpPeer::~TVelTestSmtpPeer() {
  // Set before the shutdown, which wakes a blocked accept, so that Serve finds the flag when it
  // looks again.
  FStop = true;
  ::shutdown(FSocket, SHUT_RDWR);
  ::close(FSocket);
  FThread.join();
}

QList<QByteArray> TVelTestSmtpPeer::Messages() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FMessages;
}

QList<QByteArray> TVelTestSmtpPeer::Commands() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FCommands;
}

void TVelTestSmtpPeer::Serve() {
  while (!FStop) {
    const int c = ::accept(FSocket, nullptr, nullptr);
    if (c < 0) return;
    Session(c);
    ::close(c);
  }
}

void TVelTestSmtpPeer::Session(int s) {
  const int connection = FConnections++;
  if (FScript.Silent) {
    // Hold the connection until the client gives up.
    pollfd p{s, POLLIN, 0};
    // At most 300 waits of 100 ms, about 30 s, with a look at FStop between them; bytes that
    // arrive are read and dropped.
    for (int i = 0; i < 300 && !FStop; ++i) {
      if (::poll(&p, 1, 100) > 0) {
        char b[256];
        if (::recv(s, b, sizeof b, 0) <= 0) return;
      }
    }
    return;
  }
  SendLine(s, "220 peer ESMTP");
  QByteArray buffer, line;
  while (ReadLine(s, buffer, line)) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FCommands << line;
    }
    const QByteArray verb = line.left(4).toUpper();
    if (verb == "EHLO") {
      SendLine(s, "250-peer");
      if (FScript.OfferAuth) SendLine(s, "250-AUTH PLAIN LOGIN");
      SendLine(s, "250 8BITMIME");
    } else if (verb == "HELO") {
      SendLine(s, "250 peer");
    } else if (verb == "AUTH") {
      // A mechanism without its first answer asks for it.
      if (line.split(' ').size() < 3) {
        // "AUTH PLAIN" has two parts and is prompted, while "AUTH PLAIN abc" has three and is
        // answered at once. The line read here is not added to FCommands.
        SendLine(s, "334 ");
        if (!ReadLine(s, buffer, line)) return;
      }
      SendLine(s, QByteArray::number(FScript.AuthCode) + (FScript.AuthCode < 400 ? " accepted" : " refused"));
    } else if (verb == "MAIL") {
      // With codes {421, 250} connection 0 gets 421 and every later one 250; an empty list gives
      // index -1 and so the default 250.
      const int code = FScript.MailCodes.value(std::min<qsizetype>(connection, FScript.MailCodes.size() - 1), 250);
      SendLine(s, QByteArray::number(code) + (code < 400 ? " ok" : " not now"));
      // 421 announces that the server closes the connection, so the session ends here.
      if (code == 421) return;
    } else if (verb == "RCPT") {
      SendLine(s, "250 ok");
    } else if (verb == "DATA") {
      SendLine(s, "354 go on");
      // A lone dot ends the message. A line sent as "..x" is kept as ".x", undoing the
      // dot-stuffing of SMTP, and the CR LF that ReadLine took off is put back.
      QByteArray message;
      while (ReadLine(s, buffer, line) && line != ".") message += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
      {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FScript.DataCode < 400) FMessages << message;
      }
      SendLine(s, QByteArray::number(FScript.DataCode) + " done");
    } else if (verb == "QUIT") {
      SendLine(s, "221 bye");
      return;
    } else {
      SendLine(s, "502 no");
    }
  }
}
