#pragma once
// The client's connection to the chat service: after log-on it announces the
// user, then delivers incoming chat contents to the registered handlers and
// lists of online users to the status event.
//
//   client → service: the user's name and the log-on token (once), "CHAT" +
//                      recipients + STREAM block, "USERONLINE", "USEROFFLINE"
//   service → client: "CHAT" + sender + STREAM block,
//                      "ONLINEUSERS" + STRINGBEGIN … STRINGEND block,
//                      "NOTICE" + kind + text, "REFUSED" + reason (the
//                      token is no live session of the user: the service
//                      closes the connection)
//
// The socket is read as data arrives and parsed piece by piece, so a message
// that comes in slowly never blocks the window. Contents nobody claims are
// kept, up to a bound (the oldest go first).
#include "core/VelChatFrames.h"
#include "core/VelParameters.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class QTcpSocket;
class QTimer;

using TVelChatHandler = std::function<void(const QString& From, const QByteArray& Content, bool& Handled)>;
using TVelUserStatusChanged = std::function<void(const QStringList& Users)>;
using TVelNoticeEvent = std::function<void(const QString& Kind, const QString& Text)>;

class TVelCommunicator : public QObject {
  Q_OBJECT

public:
  static constexpr int kMaxHandlers = 255;
  static constexpr int kMaxUnclaimed = 100;

  TVelCommunicator();
  ~TVelCommunicator() override;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // Connects to "系统管理.服务器地址" : "系统管理.服务器端口号" and announces
  // "用户信息.用户姓名" with "用户信息.会话令牌"; any failure leaves the
  // client silently without chat.
  void Initialize();
  bool Enabled() const;

  // Raises "最多只允许同时和255人进行聊天" when 255 handlers are registered.
  int AddChatHandler(TVelChatHandler Handler);
  void RemoveChatHandler(int HandlerId);
  int ChatHandlerCount() const { return int(FChatHandlers.size()); }
  void SetDefaultChatHandler(TVelChatHandler Handler) { FDefaultChatHandler = std::move(Handler); }
  void SetOnUserStatusChanged(TVelUserStatusChanged Event) { FOnUserStatusChanged = std::move(Event); }
  void SetOnNotice(TVelNoticeEvent Event) { FOnNotice = std::move(Event); }
  // True once the service refused the log-on token.
  bool Refused() const { return FRefused; }

  // Raises "连接已断开" when not connected.
  bool ChatWith(const QStringList& UserNames, const QByteArray& Content);
  bool ChatWith(const QString& UserName, const QByteArray& Content);
  void Online();
  void Offline();

  const std::vector<std::pair<QString, QByteArray>>& Unclaimed() const { return FUnclaimed; }

private:
  void ReadAvailable();
  void Parse();
  void Deliver(const QString& From, const QByteArray& Content);
  void Send(const QByteArray& Bytes);

  TVelParameters FGlobalParam;
  QTcpSocket* FSocket = nullptr;
  std::vector<TVelChatHandler> FChatHandlers;
  TVelChatHandler FDefaultChatHandler;
  TVelUserStatusChanged FOnUserStatusChanged;
  TVelNoticeEvent FOnNotice;
  std::vector<std::pair<QString, QByteArray>> FUnclaimed;

  TVelChatReader FReader;  // incoming data
  bool FRefused = false;
  bool FClosed = false;
};
