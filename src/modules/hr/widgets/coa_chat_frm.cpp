/*
 * Shows the user list with online state and blinking avatars, holds one conversation dialog per
 * correspondent, and speaks a line-based protocol with the chat service over a TCP socket.
 * Incoming bytes collect in FReader; Parse takes out complete frames and passes them to the list,
 * the status bar or a dialog. Senders without the active conversation go into FFlashUsers, which
 * Flash blinks until ChatWithSelected opens them. Watch reconnects after a loss, unless FRefused
 * or NormalClose is set. FormInit must create the container and the avatars before users are
 * loaded and the socket connects.
 */
#include "modules/hr/widgets/coa_chat_frm.h"

#include "base/VelError.h"
#include "core/VelChatFrames.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_system.h"
#include "modules/hr/widgets/VelFormContainer.h"
#include "modules/hr/widgets/VelUserFace.h"
#include "modules/hr/widgets/coa_chat_dlg_frm.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString CF(const char* utf8) { return QString::fromUtf8(utf8); }

// The row's text may carry an offline suffix, so lookups use this role instead of the text.
constexpr int kNameRole = Qt::UserRole + 1;   // the plain user name
constexpr int kFaceRole = Qt::UserRole + 2;   // the avatar index
// Equals kFaceRole while the picture is visible and turns negative while a blink hides it.
constexpr int kShownRole = Qt::UserRole + 3;  // the index shown now

QString DropText() { return CF("已断开与服务器的连接，请检查网络连接情况或者Velmor服务器是否被关闭。"); }

}  // namespace

Tfrm_coa_chat::Tfrm_coa_chat(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  // Closing destroys the window, so the caller must not keep a plain pointer to it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(CF("内部聊天"));
  resize(820, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setFixedHeight(32);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(4, 2, 4, 2);
  btn_chat = new QPushButton(CF("聊天"), bar);
  btn_chat->setObjectName(QStringLiteral("btn_chat"));
  // Never shown, but still the single gate for opening a chat: selection enables it, and a double
  // click on a row goes through its click().
  btn_chat->hide();
  btn_chat->setEnabled(false);
  btn_exit = new QPushButton(CF("关闭"), bar);
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(CF("按ESC关闭"));
  bl->addWidget(btn_chat);
  bl->addWidget(btn_exit);
  bl->addStretch(1);
  layout->addWidget(bar);

  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  auto* fl = new QVBoxLayout(pnl_frm);
  fl->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, pnl_frm);
  lvUsers = new QListWidget(splitter);
  lvUsers->setObjectName(QStringLiteral("lvUsers"));
  lvUsers->setIconSize(QSize(40, 40));
  lvUsers->setMinimumWidth(190);
  lvUsers->setSelectionMode(QAbstractItemView::SingleSelection);
  lvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
  pnl_container = new QWidget(splitter);
  pnl_container->setObjectName(QStringLiteral("pnl_container"));
  splitter->setStretchFactor(1, 1);
  fl->addWidget(splitter);
  layout->addWidget(pnl_frm, 1);

  stb_Bottom = new QStatusBar(this);
  stb_Bottom->setObjectName(QStringLiteral("stb_Bottom"));
  FStatusText = new QLabel(stb_Bottom);
  FStatusText->setMinimumWidth(300);
  stb_Bottom->addWidget(FStatusText, 1);
  auto* second = new QLabel(stb_Bottom);
  second->setMinimumWidth(100);
  stb_Bottom->addWidget(second);
  layout->addWidget(stb_Bottom);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(500);
  tm_flash = new QTimer(this);
  tm_flash->setObjectName(QStringLiteral("tm_flash"));
  tm_flash->setInterval(500);
  idChat = new QTcpSocket(this);
  FReader = std::make_unique<TVelChatReader>();

  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });
  connect(btn_chat, &QPushButton::clicked, this, [this] { ChatWithSelected(); });
  connect(lvUsers, &QListWidget::itemSelectionChanged, this, [this] { btn_chat->setEnabled(!lvUsers->selectedItems().isEmpty()); });
  connect(lvUsers, &QListWidget::itemDoubleClicked, this, [this] {
    if (btn_chat->isEnabled()) btn_chat->click();
  });
  connect(lvUsers, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(CF("更换头像..."), this, [this] { ChangeOwnFace(); });
    menu.exec(lvUsers->viewport()->mapToGlobal(at));
  });
  connect(Timer1, &QTimer::timeout, this, [this] { Watch(); });
  connect(tm_flash, &QTimer::timeout, this, [this] { Flash(); });
  connect(idChat, &QTcpSocket::readyRead, this, [this] { ReadAvailable(); });
  connect(idChat, &QTcpSocket::disconnected, this, [this] { Disconnected(); });
}

// The socket is a child object, destroyed by the base class after the members declared here are
// gone. Cutting its signals first keeps a late disconnected from reaching them.
Tfrm_coa_chat::~Tfrm_coa_chat() {
  NormalClose = true;
  idChat->disconnect(this);
  // The conversations go before the socket they send through.
  FChatForms.reset();
}

// FChatForms and FUserFace come first because LoadUsers and the frames that follow connecting use
// them. This first connection is the loud one, with messages and the longer wait; the timers start
// only afterwards, so Watch does not compete with it.
bool Tfrm_coa_chat::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  pnl_frm->hide();
  SetFunctionSchema(CreateOwnFunctionSchema());
  FChatForms = std::make_unique<TVelTabSetFormContainer>(pnl_container);
  const QString folder = GlobalParam->GetValue(QStringLiteral("运行信息.运行目录")).toString();
  // Face/ is appended directly, so the folder value has to end in a separator: C:/App/ gives
  // C:/App/Face/.
  FUserFace = std::make_unique<TVelUserFace>(folder.isEmpty() ? QString() : folder + QStringLiteral("Face/"));
  LoadUsers();
  ConnectChatServer(false);
  Timer1->start();
  tm_flash->start();
  pnl_frm->show();
  return result;
}

// Rebuilds the list from scratch, which drops the selection and any blink state. If the query
// fails the list stays empty.
void Tfrm_coa_chat::LoadUsers() {
  lvUsers->clear();
  Tcio_sys_system proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetAllUsers(GlobalParamstr(), QVariant(), QVariant(), rstno, rststr, rstrs) != 1) return;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString name = rs->AsString(QStringLiteral("sUserName"));
    auto* item = new QListWidgetItem(name, lvUsers);
    const int face = FUserFace->GetFaceIndex(rs->AsString(QStringLiteral("sFace")));
    item->setData(kNameRole, name);
    item->setData(kFaceRole, face);
    item->setData(kShownRole, face);
    item->setIcon(FUserFace->LargeFace(face));
  }
  // Nothing is known about presence yet, so each row starts as offline until a USERLIST frame
  // arrives.
  UpdateOnlineUsers({});
}

bool Tfrm_coa_chat::Connected() const { return idChat->state() == QAbstractSocket::ConnectedState; }

// Quiet is for the timer's retries: no message boxes and a wait of 300 ms instead of 2000, since
// the wait blocks the window. Missing settings set FRefused, which ends the retries; a mere
// failure to connect does not.
void Tfrm_coa_chat::ConnectChatServer(bool Quiet) {
  const QString host = GlobalParam->GetValue(QStringLiteral("系统管理.服务器地址")).toString().trimmed();
  const QString portText = GlobalParam->GetValue(QStringLiteral("系统管理.服务器端口号")).toString().trimmed();
  // Text that is not a number yields 0 and is reported as undefined, just like an empty value.
  const int port = portText.toInt();
  if (host.isEmpty()) {
    if (!Quiet) VelDialogs::ShowInfo(CF("未定义聊天服务器地址，请在系统参数中予以定义。"));
    FRefused = true;  // nothing to reconnect to
    return;
  }
  if (port == 0) {
    if (!Quiet) VelDialogs::ShowInfo(CF("未定义聊天服务器端口号，请在系统参数中予以定义。"));
    FRefused = true;
    return;
  }
  // Guards the cast to quint16 below: 70000 would otherwise wrap to 4464 and address another port.
  if (port < 1 || port > 65535) throw EVelError(CF("“%1”不是有效的端口号。").arg(portText));
  if (Connected()) return;
  // Stamped before the blocking wait, so that a failed attempt also counts for the interval Watch
  // keeps.
  FLastTry = QDateTime::currentMSecsSinceEpoch();
  idChat->abort();
  // Half a frame left over from the previous connection would otherwise be joined to the first
  // bytes of the new one.
  FReader->Clear();
  idChat->connectToHost(host, quint16(port));
  // A short wait: an absent service must not hold up the window.
  if (!idChat->waitForConnected(Quiet ? 300 : 2000)) {
    idChat->abort();
    if (!Quiet) VelDialogs::ShowInfo(CF("远程服务器无应答，可能是服务器端程序尚未启动。"));
    return;
  }
  idChat->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // From here on a loss is worth reporting, and clearing FDropShown lets the notice appear once
  // more for this connection.
  FWasConnected = true;
  FDropShown = false;
  FStatusText->clear();
  // Signs on with three lines in fixed order: the command, the user name and the session token.
  idChat->write(VelChatFrames::Line(QStringLiteral("ONLINE")) +
                VelChatFrames::Line(GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")).toString()) +
                VelChatFrames::Line(GlobalParam->GetValue(QStringLiteral("用户信息.会话令牌")).toString()));
  idChat->flush();
  LoadPendingSenders();
}

// Asks the business server who has messages waiting for this user and lets those senders blink. It
// runs after each successful connect; a sender whose conversation is already open is passed over.
void Tfrm_coa_chat::LoadPendingSenders() {
  Tcio_sys_data proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  TVelParameters session;
  session.SetValue(QStringLiteral("sReceiver"), GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")));
  session.SetValue(QStringLiteral("会话信息.操作名称"), CF("需要处理"));
  if (proxy.query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) != 1) return;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString sender = rs->AsString(QStringLiteral("sSender"));
    if (!Conversation(sender)) FFlashUsers << sender;
  }
}

QListWidgetItem* Tfrm_coa_chat::UserItem(const QString& UserName) const {
  for (int i = 0; i < lvUsers->count(); ++i)
    if (lvUsers->item(i)->data(kNameRole).toString().compare(UserName, Qt::CaseInsensitive) == 0) return lvUsers->item(i);
  return nullptr;
}

// -1 for no item. A negative value also results while a blink hides the picture, so it does not by
// itself mean that the user has none.
int Tfrm_coa_chat::ImageIndex(const QListWidgetItem* Item) { return Item ? Item->data(kShownRole).toInt() : -1; }

bool Tfrm_coa_chat::SelectUser(const QString& UserName) {
  QListWidgetItem* item = UserItem(UserName);
  if (!item) return false;
  lvUsers->setCurrentItem(item);
  item->setSelected(true);
  return true;
}

// Null before FormInit has created the container, and when the form found is not a chat dialog.
Tfrm_coa_chat_dlg* Tfrm_coa_chat::Conversation(const QString& UserName) const {
  return FChatForms ? qobject_cast<Tfrm_coa_chat_dlg*>(FChatForms->Form(UserName)) : nullptr;
}

void Tfrm_coa_chat::UpdateOnlineUsers(const QStringList& Names) {
  for (int i = 0; i < lvUsers->count(); ++i) {
    QListWidgetItem* item = lvUsers->item(i);
    const QString name = item->data(kNameRole).toString();
    // Built from the plain name each time, so the suffix does not pile up over repeated updates.
    item->setText(Names.contains(name, Qt::CaseInsensitive) ? name : name + CF("(离线)"));
  }
}

void Tfrm_coa_chat::ToggleUserFace(QListWidgetItem* Item) {
  // A row without a picture has nothing to blink.
  if (Item->data(kFaceRole).toInt() < 0) return;
  const int shown = Item->data(kShownRole).toInt();
  // Its own inverse, and it keeps the index while the picture is hidden: 3 becomes -4 and then 3
  // again. The 1 is needed for index 0, which becomes -1; a bare sign change would leave it at 0
  // and it would never blink.
  const int next = -(shown + 1);
  Item->setData(kShownRole, next);
  Item->setIcon(next >= 0 ? FUserFace->LargeFace(next) : QIcon());
}

// One half of a blink per tick. Membership is tested per row, so a name that stands in FFlashUsers
// several times still toggles only once.
void Tfrm_coa_chat::Flash() {
  if (FFlashUsers.isEmpty()) return;
  tm_flash->stop();
  for (int i = 0; i < lvUsers->count(); ++i) {
    QListWidgetItem* item = lvUsers->item(i);
    if (FFlashUsers.contains(item->data(kNameRole).toString(), Qt::CaseInsensitive)) ToggleUserFace(item);
  }
  lvUsers->viewport()->update();
  tm_flash->start();
}

void Tfrm_coa_chat::ChatWithSelected() {
  QListWidgetItem* item = lvUsers->currentItem();
  if (!item) return;
  const QString name = item->data(kNameRole).toString();
  // The blink may have stopped in its hidden half; as the name leaves FFlashUsers next, nothing
  // else would bring the picture back.
  if (ImageIndex(item) < 0 && item->data(kFaceRole).toInt() >= 0) ToggleUserFace(item);
  // Removes all entries of the name, as ReceiveChatMessage may have added it more than once.
  FFlashUsers.removeIf([&](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
  if (FChatForms->Exists(name)) {
    FChatForms->Show(name);
    return;
  }
  auto* dlg = new Tfrm_coa_chat_dlg;
  // Parameters, name and callback are set before FormInit, which uses the first two to query the
  // unread messages at once.
  dlg->SetGlobalParamstr(GlobalParamstr());
  dlg->SetUserName(name);
  dlg->SetOnSendMessage([this](QObject*, const QString& user, const QByteArray& content) { SendChatMessage(user, content); });
  FChatForms->Add(name, dlg);
  dlg->FormInit();
}

void Tfrm_coa_chat::SendChatMessage(const QString& UserName, const QByteArray& Content) {
  // Throwing here stops the dialog's Send before it echoes and clears, so the user keeps the text.
  if (!Connected()) throw EVelError(CF("连接已断开"));
  idChat->write(VelChatFrames::Line(QStringLiteral("CHAT")) + VelChatFrames::Line(UserName) + VelChatFrames::Stream(Content));
  idChat->flush();
}

// With an open conversation the message is shown and marked handled up to its own time. Without
// one the content is not kept here: the sender blinks, and opening the conversation fetches the
// unread messages from the server. An open conversation that is not the active one blinks as well.
void Tfrm_coa_chat::ReceiveChatMessage(const QString& Sender, const QString& DateTime, const QByteArray& Content) {
  if (Tfrm_coa_chat_dlg* dlg = Conversation(Sender)) {
    dlg->AddContent(Sender, DateTime, Content);
    dlg->MarkHandled(DateTime);
  }
  if (FChatForms->ActivateName().compare(Sender, Qt::CaseInsensitive) != 0) FFlashUsers << Sender;
}

void Tfrm_coa_chat::ReadAvailable() {
  FReader->Append(idChat->readAll());
  try {
    Parse();
  } catch (const EVelError&) {
    // A peer breaking the framing loses the connection; the window retries.
    idChat->abort();
    Disconnected();
  }
}

// Takes out as many frames as the buffer holds. Each pass begins again at the first uncommitted
// byte, and a frame counts as taken only after Commit; returning earlier leaves a partial frame in
// place until more data arrives.
void Tfrm_coa_chat::Parse() {
  for (;;) {
    FReader->Rewind();
    QString command;
    if (!FReader->NextLine(command)) return;
    if (command == QLatin1String("USERLIST")) {
      QStringList names;
      if (!FReader->NextStrings(names)) return;
      FReader->Commit();
      UpdateOnlineUsers(names);
    } else if (command == QLatin1String("CHAT")) {
      QString sender, time;
      QByteArray content;
      if (!FReader->NextLine(sender) || !FReader->NextLine(time) || !FReader->NextStream(content, qint64(1) << 20)) return;
      // Committed before the dialogs are called, so the frame is already finished with when the
      // message is handled.
      FReader->Commit();
      ReceiveChatMessage(sender, time, content);
    } else if (command == QLatin1String("CHATERROR")) {
      QString reason;
      if (!FReader->NextLine(reason)) return;
      FReader->Commit();
      const QString text = CF("消息未能发送：%1").arg(reason);
      FStatusText->setText(text);
      if (Tfrm_coa_chat_dlg* dlg = Conversation(FChatForms->ActivateName()))
        dlg->AddContent(CF("系统"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), text.toHtmlEscaped().toUtf8());
    } else if (command == QLatin1String("REFUSED")) {
      // The reason follows in the same write; a service that gives none
      // leaves the likeliest one.
      QString reason;
      if (!FReader->NextLine(reason) || reason.trimmed().isEmpty()) reason = CF("当前登录不属于该服务器的帐套。");
      FReader->Commit();
      // Stops Watch from trying again and keeps Disconnected from overwriting the reason in the
      // status bar.
      FRefused = true;
      FStatusText->setText(CF("聊天服务拒绝了本次连接：%1").arg(reason.trimmed()));
    } else {
      // An unknown command costs only its own line; the loop goes on with the next one.
      FReader->Commit();
    }
  }
}

// May run several times for one loss, from the socket's signal, ReadAvailable and Watch;
// FDropShown limits the notice to one per connection. It is not shown if no connection ever
// succeeded.
void Tfrm_coa_chat::Disconnected() {
  if (NormalClose) return;
  UpdateOnlineUsers({});
  if (FWasConnected && !FDropShown && !FRefused) {
    FStatusText->setText(DropText());
    FDropShown = true;
  }
}

// Ticks every 500 ms, but a new attempt waits until kReconnectMs have passed since the last one
// began.
void Tfrm_coa_chat::Watch() {
  if (NormalClose || FRefused || Connected()) return;
  if (FWasConnected && !FDropShown) Disconnected();
  if (QDateTime::currentMSecsSinceEpoch() - FLastTry < kReconnectMs) return;
  ConnectChatServer(true);
}

void Tfrm_coa_chat::ChangeOwnFace() {
  QString face;
  if (!FUserFace->SelectFace(face, this)) return;
  Tcio_sys_data proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  TVelParameters session;
  session.SetValue(QStringLiteral("sFace"), face);
  session.SetValue(QStringLiteral("会话信息.操作名称"), CF("更换头像"));
  if (proxy.insert(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) != 1) return;
  // Reloading shows the new picture but also marks all users offline, hence the request for a
  // fresh list below.
  LoadUsers();
  if (Connected()) {
    // The service sends the list again when someone arrives: ask it so.
    idChat->write(VelChatFrames::Line(QStringLiteral("USERONLINE")));
  }
}

void Tfrm_coa_chat::closeEvent(QCloseEvent* e) {
  // Set before the socket closes, so that the resulting disconnected signal is not reported as a
  // lost connection.
  NormalClose = true;
  Timer1->stop();
  tm_flash->stop();
  if (Connected()) {
    idChat->write(VelChatFrames::Line(QStringLiteral("OFFLINE")));
    idChat->flush();
    // Gives the sign-off up to a second to leave, as the window and its socket may be destroyed
    // right after closing.
    idChat->waitForBytesWritten(1000);
    idChat->disconnectFromHost();
  }
  TVelFunctionForm::closeEvent(e);
}

void Tfrm_coa_chat::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Goes through closeEvent, so Esc signs off from the service just as the close button does.
    close();
    return;
  }
  TVelFunctionForm::keyPressEvent(e);
}
