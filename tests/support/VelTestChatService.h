#pragma once
// A chat service for tests on 127.0.0.1: records every line its one client
// sends and sends chat messages and user lists to it.
#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class TVelTestChatService : public QObject {
public:
  TVelTestChatService();
  quint16 Port() const { return FServer.serverPort(); }
  // Waits (running the event loop) until a client is connected.
  bool WaitForClient(int ms = 60000);
  // Waits until at least n lines have arrived.
  bool WaitForLines(int n, int ms = 60000);
  const QStringList& Lines() const { return FLines; }
  QByteArray Received() const { return FReceived; }
  // Sends raw bytes to the client.
  void SendRaw(const QByteArray& bytes);
  void SendChat(const QString& from, const QByteArray& content);
  void SendUsers(const QStringList& users);
  void DropClient();

private:
  QTcpServer FServer;
  QTcpSocket* FClient = nullptr;
  QByteArray FReceived;
  QStringList FLines;
};
