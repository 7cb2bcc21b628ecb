#include "VelTestPorts.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

quint16 VelTestUnusedPort() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    const quint16 p = quint16(20000 + QRandomGenerator::global()->bounded(12000));
    QTcpServer s;
    if (s.listen(QHostAddress::Any, p)) return p;
  }
  QTcpServer s;
  s.listen(QHostAddress::Any, 0);
  return s.serverPort();
}
