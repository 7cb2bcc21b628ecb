/*
 * Gets TCP ports for tests, either as a number just probed or as a socket already listening.
 */
#include "VelTestPorts.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

quint16 VelTestUnusedPort() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    // 20000 to 31999, below Linux's default range for outgoing connections.
    const quint16 p = quint16(20000 + QRandomGenerator::global()->bounded(12000));
    QTcpServer s;
    // s closes on return, freeing the port for the caller.
    if (s.listen(QHostAddress::Any, p)) return p;
  }
  QTcpServer s;
  s.listen(QHostAddress::Any, 0);
  return s.serverPort();
}

// The caller owns the returned descriptor and closes it.
int VelTestListenLoopback(int& Port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  Port = ntohs(a.sin_port);
  ::listen(s, 16);
  return s;
}
