/*
 * Plays the server end of a chat connection on a free loopback port that the system picks.
 * Incoming bytes are gathered from the client's readyRead signal and cut into complete lines. The
 * waits spin the event loop, since those signals arrive only while it runs, and the senders write
 * protocol frames back.
 */
#include "VelTestChatService.h"

#include <QTcpSocket>
#include <QTest>

TVelTestChatService::TVelTestChatService() {
  FServer.listen(QHostAddress::LocalHost, 0);
  connect(&FServer, &QTcpServer::newConnection, this, [this] {
    FClient = FServer.nextPendingConnection();
    connect(FClient, &QTcpSocket::readyRead, this, [this] {
      const QByteArray data = FClient->readAll();
      FReceived += data;
      // Everything received is decoded again each time, so a character split across two reads
      // comes out whole. "A\r\nB" gives one line, A, until B's line break arrives.
      FLines = QString::fromUtf8(FReceived).split(QStringLiteral("\r\n"));
      FLines.removeLast();  // the unfinished rest
    });
  });
}

bool TVelTestChatService::WaitForClient(int ms) { return QTest::qWaitFor([this] { return FClient != nullptr; }, ms); }

bool TVelTestChatService::WaitForLines(int n, int ms) { return QTest::qWaitFor([this, n] { return FLines.size() >= n; }, ms); }

void TVelTestChatService::SendRaw(const QByteArray& bytes) {
  if (!FClient) return;
  FClient->write(bytes);
  FClient->flush();
}

void TVelTestChatService::SendChat(const QString& from, const QByteArray& content) {
  // The length counts the content's bytes, so content may itself hold line breaks.
  SendRaw("CHAT\r\n" + from.toUtf8() + "\r\nSTREAM\r\n" + QByteArray::number(content.size()) + "\r\n" + content);
}

void TVelTestChatService::SendUsers(const QStringList& users) {
  QByteArray b = "ONLINEUSERS\r\nSTRINGBEGIN\r\n";
  for (const QString& u : users) b += u.toUtf8() + "\r\n";
  SendRaw(b + "STRINGEND\r\n");
}

void TVelTestChatService::DropClient() {
  if (FClient) FClient->disconnectFromHost();
}
