#pragma once
// "内部聊天": every user of the suite with an avatar, who is online
// (others read "(离线)"), the blinking avatars of those who left unread
// messages, and a tab per conversation. The window keeps a connection to
// the chat service of velmor-server ("系统管理.服务器地址" and
// "系统管理.服务器端口号"), announcing the user with the log-on token, and
// reads it as data arrives. A dropped connection is told once in the status
// bar, everyone is shown offline, and the window reconnects every 5 s.
#include "runtime/widgets/VelFunctionForm.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QLabel;
class QStatusBar;
class QTcpSocket;
class QTimer;
class QWidget;
class TVelChatReader;
class TVelTabSetFormContainer;
class TVelUserFace;
class Tfrm_coa_chat_dlg;

class Tfrm_coa_chat : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_coa_chat, TVelFunctionForm)

public:
  static constexpr int kReconnectMs = 5000;

  explicit Tfrm_coa_chat(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_coa_chat() override;

  bool FormInit() override;

  // The chat command on the selected row (a double click runs it).
  void ChatWithSelected();
  // Selects the row of a user (tests and the walk).
  bool SelectUser(const QString& UserName);
  // Sends a message through the chat service; raises "连接已断开" when
  // not connected.
  void SendChatMessage(const QString& UserName, const QByteArray& Content);
  // "更换头像...": picks a face and stores it as the caller's own.
  void ChangeOwnFace();

  bool Connected() const;
  QListWidget* Users() const { return lvUsers; }
  QListWidgetItem* UserItem(const QString& UserName) const;
  // The avatar index a row shows now (negative in the blank phase).
  static int ImageIndex(const QListWidgetItem* Item);
  const QStringList& FlashUsers() const { return FFlashUsers; }
  TVelTabSetFormContainer* ChatForms() const { return FChatForms.get(); }
  Tfrm_coa_chat_dlg* Conversation(const QString& UserName) const;
  TVelUserFace* UserFace() const { return FUserFace.get(); }
  QLabel* StatusText() const { return FStatusText; }
  QTimer* FlashTimer() const { return tm_flash; }
  QTimer* PollTimer() const { return Timer1; }

protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void LoadUsers();
  void ConnectChatServer(bool Quiet);
  void LoadPendingSenders();
  void UpdateOnlineUsers(const QStringList& Names);
  void ReceiveChatMessage(const QString& Sender, const QString& DateTime, const QByteArray& Content);
  void ToggleUserFace(QListWidgetItem* Item);
  void ReadAvailable();
  void Parse();
  void Disconnected();
  void Watch();
  void Flash();

  QWidget* pnl_frm;
  QPushButton* btn_chat;
  QPushButton* btn_exit;
  QListWidget* lvUsers;
  QWidget* pnl_container;
  QStatusBar* stb_Bottom;
  QLabel* FStatusText;
  QTimer* Timer1;
  QTimer* tm_flash;
  QTcpSocket* idChat;
  std::unique_ptr<TVelChatReader> FReader;
  std::unique_ptr<TVelTabSetFormContainer> FChatForms;
  std::unique_ptr<TVelUserFace> FUserFace;
  QStringList FFlashUsers;
  bool NormalClose = false;
  bool FRefused = false;
  bool FDropShown = false;
  bool FWasConnected = false;
  qint64 FLastTry = 0;

};
