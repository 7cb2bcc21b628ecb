#pragma once
// "聊天服务": the chat of the users of the served suite, on the port of the
// "ChatService" settings, in a thread of its own with an event loop.
//
// A peer is a chat window or a main window's communicator:
//   window:        "ONLINE", the user's name, the log-on token; then
//                  "CHAT" + receiver + STREAM block, "OFFLINE"
//   communicator:  the user's name, the log-on token; then "CHAT" +
//                  receivers joined by "," + STREAM block, "USERONLINE",
//                  "USEROFFLINE"
// The token is checked through the business server: its user must be the
// named one (capitals ignored), else the peer gets "REFUSED" and a line
// with the reason (the business server's answer, as any caller with that
// token gets it, or that the token is another user's), the log names the
// same reason, and the peer is closed. Every message is stored through
// Tcio_sys_chat_history.Insert as the peer's user, then pushed to each
// connection of the receiver:
//   window:        "CHAT", sender, "yyyy-MM-dd hh:mm:ss", STREAM block
//   communicator:  "CHAT", sender, STREAM block
// A refused store answers the sender "CHATERROR" and the reason. Whenever
// someone arrives or leaves, windows get "USERLIST" and communicators
// "ONLINEUSERS", each with a string-list block of the online users; the
// business server's user notices go to the user's communicators as
// "NOTICE", kind, text.
//
// Limits: a line of 16 KiB, a STREAM block of 1 MiB (a peer breaking them
// is closed), 10 s for a peer's first lines, 4 MiB of pushes a peer has
// not taken (beyond it the peer is dropped), 1,000 connections. The log
// names users and sizes, never contents or tokens.
#include "server/VelService.h"

#include <QString>
#include <memory>

class QThread;
class TVelChatHub;

class TVelChatService : public TVelService {
public:
  static constexpr qint64 kMaxStream = qint64(1) << 20;
  static constexpr qint64 kMaxUnsent = qint64(4) << 20;
  static constexpr int kMaxConnections = 1000;
  static constexpr int kHelloMs = 10000;

  TVelChatService();
  ~TVelChatService() override;

  bool SwitchedOn() const override;
  // The port used without a configuration (0: the system picks a free one).
  void SetPort(quint16 Value) { FPort = Value; }
  // The port it listens on while running (the configured one, or the one
  // the system chose for a configured 0).
  quint16 ListeningPort() const { return FListeningPort; }
  // The number of live connections (tests).
  int ConnectionCount() const;
  // Other limits than kHelloMs and kMaxConnections for the next start
  // (tests).
  void SetLimits(int HelloMs, int MaxConnections) {
    FHelloMs = HelloMs;
    FMaxConnections = MaxConnections;
  }

protected:
  void DoStart() override;
  void DoStop() override;
  QString GetDescription() const override;
  QString GetServiceName() const override { return QStringLiteral("聊天服务"); }

private:
  QThread* FThread = nullptr;
  TVelChatHub* FHub = nullptr;
  quint16 FPort = 9001;
  quint16 FListeningPort = 0;
  int FHelloMs = kHelloMs;
  int FMaxConnections = kMaxConnections;
};
