#pragma once
// "内部聊天": one conversation of the chat window, with its correspondent
// (UserName). The log shows the conversation as HTML; the unread messages
// are loaded when it opens and marked handled up to the last one shown;
// "消息记录" shows both directions of the pair. A typed message goes to
// OnSendMessage (the chat window sends it to the chat service) and is
// echoed into the log. "按Ctrl+Enter键发送" / "按Enter键发送" choose the key
// that sends, kept in the chat settings; an empty editor never sends.
#include "core/widgets/VelForm.h"

#include <QByteArray>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QWidget;
class TVelRichEditor;

using TVelChatEvent = std::function<void(QObject* Sender, const QString& UserName, const QByteArray& Content)>;

class Tfrm_coa_chat_dlg : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_coa_chat_dlg, TVelForm)

public:
  explicit Tfrm_coa_chat_dlg(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_coa_chat_dlg() override;

  bool FormInit() override;

  QString UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  void SetOnSendMessage(TVelChatEvent Event) { FOnSendMessage = std::move(Event); }

  // Appends "<user>  <date>" and the content to the log.
  void AddContent(const QString& AUserName, const QString& Date, const QByteArray& Content);
  // Marks the correspondent's messages up to Until ("yyyy-MM-dd hh:mm:ss")
  // handled; false when the business server refused.
  bool MarkHandled(const QString& Until);
  // The send command (nothing while the editor is empty).
  void Send();
  // Shows or hides the history (as the toggle button does).
  void ShowHistory(bool Visible);

  TVelRichEditor* Log() const { return re_log; }
  TVelRichEditor* Message() const { return re_message; }
  TVelRichEditor* History() const { return re_history; }
  QPushButton* SendButton() const { return btn_send; }
  QPushButton* HistoryButton() const { return btn_history; }
  QRadioButton* SendByCtrlEnter() const { return rdo_send_by_ctrl_enter; }
  QRadioButton* SendByEnter() const { return rdo_send_by_enter; }
  QLabel* Hint() const { return pnl_hint; }
  QString LastShown() const { return FLastShown; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void AppendTo(TVelRichEditor* Editor, const QString& AUserName, const QString& Date, const QByteArray& Content);
  void LoadUnread();
  // The rows of a query of the pair into an editor; false when refused.
  bool LoadMessages(const QString& Operation, TVelRichEditor* Editor);
  void ChooseFont();
  QVariant Session(const QString& Operation, const QString& Until = QString()) const;

  QString FUserName;
  QString FTableName;
  QString FLastShown;
  TVelChatEvent FOnSendMessage;
  QLabel* pnl_hint;
  QSplitter* FSplitter;
  QWidget* pnl_history;
  TVelRichEditor* re_log;
  TVelRichEditor* re_message;
  TVelRichEditor* re_history;
  QPushButton* btn_font;
  QPushButton* btn_history;
  QPushButton* btn_close;
  QPushButton* btn_send;
  QRadioButton* rdo_send_by_ctrl_enter;
  QRadioButton* rdo_send_by_enter;
};

// Drops from chat HTML what would load anything outside the message:
// pictures other than inline "data:" ones and style sheets that link out.
QString VelChatSafeHtml(const QString& Html);
