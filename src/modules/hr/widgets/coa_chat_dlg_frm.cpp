/*
 * Runs one chat conversation: stored messages are fetched from the business server, drawn into a
 * read-only log, and typed text is handed to a callback for delivery. Rows and live messages both
 * pass through AppendTo, which filters their HTML; those bound for the log go through AddContent
 * first, which also records in FLastShown the newest date seen from the correspondent. That date
 * limits what LoadUnread marks as handled. The user name and global parameters must be set before
 * FormInit, because the hint and each query are built from them. Key choice and font are shared
 * through the chat settings.
 */
#include "modules/hr/widgets/coa_chat_dlg_frm.h"

#include "base/VelClock.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelRichEditor.h"
#include "platform/ado/VelRecordset.h"

#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString CD(const char* utf8) { return QString::fromUtf8(utf8); }

// Null while there is no configuration object, so each caller tests the result; the dialog then
// works with its defaults and saves nothing.
TVelChatSettings* ChatSettings() { return VelConfiguration() ? &VelConfiguration()->Chat() : nullptr; }

QFont FontOf(const TVelFontInfo& f) {
  QFont font(f.Name, f.Size);
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  return font;
}

}  // namespace

// Works in two passes: link tags and url(...) parts are cut first, then the img tags of the result
// are examined one by one. For a<img src="x.png">b<img src="data:image/png;base64,AA">c the first
// tag is dropped and the second kept, giving ab<img src="data:image/png;base64,AA">c.
QString VelChatSafeHtml(const QString& Html) {
  static const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression dataSrc(QStringLiteral("\\bsrc\\s*=\\s*[\"']?data:image/"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression link(QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression url(QStringLiteral("url\\s*\\([^)]*\\)"), QRegularExpression::CaseInsensitiveOption);
  QString out = Html;
  out.remove(link);
  out.replace(url, QString());
  QString kept;
  // End of the last img tag handled. Offsets refer to out, so out must not change once the loop
  // has begun.
  qsizetype from = 0;
  for (auto it = img.globalMatch(out); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    kept += out.mid(from, m.capturedStart() - from);
    if (dataSrc.match(m.captured()).hasMatch()) kept += m.captured();
    from = m.capturedEnd();
  }
  // The text behind the last tag; with no img tag at all this copies the whole string.
  kept += out.mid(from);
  return kept;
}

Tfrm_coa_chat_dlg::Tfrm_coa_chat_dlg(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(CD("内部聊天"));
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnl_hint = new QLabel(this);
  pnl_hint->setObjectName(QStringLiteral("pnl_hint"));
  pnl_hint->setFixedHeight(23);
  pnl_hint->setContentsMargins(6, 0, 6, 0);
  layout->addWidget(pnl_hint);

  auto* body = new QSplitter(Qt::Horizontal, this);
  FSplitter = body;
  auto* left = new QSplitter(Qt::Vertical, body);
  re_log = new TVelRichEditor(left);
  re_log->setObjectName(QStringLiteral("re_log"));
  re_log->SetReadOnly(true);
  re_log->RichEdit()->document()->setDocumentMargin(10);
  auto* pnl_message = new QWidget(left);
  auto* ml = new QVBoxLayout(pnl_message);
  ml->setContentsMargins(0, 0, 0, 0);
  ml->setSpacing(2);
  auto* top = new QHBoxLayout;
  btn_font = new QPushButton(CD("字体"), pnl_message);
  btn_font->setObjectName(QStringLiteral("btn_font"));
  btn_history = new QPushButton(CD("消息记录"), pnl_message);
  btn_history->setObjectName(QStringLiteral("btn_history"));
  btn_history->setCheckable(true);
  top->addWidget(btn_font);
  top->addWidget(btn_history);
  top->addStretch(1);
  ml->addLayout(top);
  re_message = new TVelRichEditor(pnl_message);
  re_message->setObjectName(QStringLiteral("re_message"));
  ml->addWidget(re_message, 1);
  auto* bottom = new QHBoxLayout;
  rdo_send_by_ctrl_enter = new QRadioButton(CD("按Ctrl+Enter键发送"), pnl_message);
  rdo_send_by_ctrl_enter->setObjectName(QStringLiteral("rdo_send_by_ctrl_enter"));
  rdo_send_by_ctrl_enter->setChecked(true);
  rdo_send_by_enter = new QRadioButton(CD("按Enter键发送"), pnl_message);
  rdo_send_by_enter->setObjectName(QStringLiteral("rdo_send_by_enter"));
  btn_close = new QPushButton(CD("关闭"), pnl_message);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  btn_close->hide();
  btn_send = new QPushButton(CD("发送"), pnl_message);
  btn_send->setObjectName(QStringLiteral("btn_send"));
  // Matches the empty editor; the textChanged handler below enables it as soon as there is text.
  // Send and the key filter both rely on this state instead of testing the text again.
  btn_send->setEnabled(false);
  bottom->addWidget(rdo_send_by_ctrl_enter);
  bottom->addWidget(rdo_send_by_enter);
  bottom->addStretch(1);
  bottom->addWidget(btn_close);
  bottom->addWidget(btn_send);
  ml->addLayout(bottom);
  left->setStretchFactor(0, 3);
  left->setStretchFactor(1, 2);
  pnl_history = new QWidget(body);
  pnl_history->setObjectName(QStringLiteral("pnl_history"));
  pnl_history->setMinimumWidth(256);
  auto* hl = new QVBoxLayout(pnl_history);
  hl->setContentsMargins(0, 0, 0, 0);
  re_history = new TVelRichEditor(pnl_history);
  re_history->setObjectName(QStringLiteral("re_history"));
  re_history->SetReadOnly(true);
  hl->addWidget(re_history);
  pnl_history->hide();
  layout->addWidget(body, 1);

  // The filter sits on the inner text edit, since that is the widget receiving the key presses;
  // eventFilter compares against the same object.
  re_message->RichEdit()->installEventFilter(this);
  connect(re_message->RichEdit(), &QTextEdit::textChanged, this,
          [this] { btn_send->setEnabled(!re_message->RichEdit()->toPlainText().isEmpty()); });
  connect(btn_send, &QPushButton::clicked, this, [this] { Send(); });
  connect(btn_close, &QPushButton::clicked, this, [this] { close(); });
  connect(btn_font, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(btn_history, &QPushButton::toggled, this, [this](bool down) { ShowHistory(down); });
  // Uses clicked, not toggled: FormInit restores the stored choice with setChecked, which emits no
  // clicked and so does not write the setting back.
  connect(rdo_send_by_ctrl_enter, &QRadioButton::clicked, this, [] {
    if (TVelChatSettings* s = ChatSettings()) s->SetSendByCtrlEnter(true);
  });
  connect(rdo_send_by_enter, &QRadioButton::clicked, this, [] {
    if (TVelChatSettings* s = ChatSettings()) s->SetSendByCtrlEnter(false);
  });
}

Tfrm_coa_chat_dlg::~Tfrm_coa_chat_dlg() = default;

// Needs SetUserName and the global parameters beforehand. Unread messages come last, once the
// editors and hint are ready; a failed load does not change the result, which is the base class's.
bool Tfrm_coa_chat_dlg::FormInit() {
  const bool result = TVelForm::FormInit();
  FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
  pnl_hint->setText(CD("与 %1 进行聊天").arg(FUserName));
  // The hint draws its own light background, so its text is dark whatever
  // the desktop's colours.
  pnl_hint->setStyleSheet(
      QStringLiteral("QLabel { color: black; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #c4d9f2, stop:1 white); }"));
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  if (TVelChatSettings* s = ChatSettings()) {
    re_message->RichEdit()->setFont(FontOf(s->Font()));
    (s->SendByCtrlEnter() ? rdo_send_by_ctrl_enter : rdo_send_by_enter)->setChecked(true);
  }
  LoadUnread();
  return result;
}

// Builds the parameters that select the pair: the correspondent is the sender and the logged-in
// user the receiver. sUntil is added only when given, so plain queries carry no date limit.
QVariant Tfrm_coa_chat_dlg::Session(const QString& Operation, const QString& Until) const {
  TVelParameters session;
  session.SetValue(QStringLiteral("sSender"), FUserName);
  session.SetValue(QStringLiteral("sReceiver"), GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")));
  session.SetValue(QStringLiteral("会话信息.操作名称"), Operation);
  if (!Until.isEmpty()) session.SetValue(QStringLiteral("sUntil"), Until);
  return session.Str();
}

// Success means that the query answered 1 and returned a recordset; zero rows still count as
// success, which is why LoadUnread also checks FLastShown.
bool Tfrm_coa_chat_dlg::LoadMessages(const QString& Operation, TVelRichEditor* Editor) {
  Tcio_sys_data proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), QVariant(), Session(Operation), rstno, rststr, rstrs) != 1) return false;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return false;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString sender = rs->AsString(QStringLiteral("sSender"));
    // Joins the first ten characters of the date with the time, for example 2024-01-05 and
    // 09:30:00 into 2024-01-05 09:30:00, the form MarkHandled expects.
    const QString date = rs->AsString(QStringLiteral("dTrxDate")).left(10) + QLatin1Char(' ') + rs->AsString(QStringLiteral("tTrxTime"));
    const QByteArray content = rs->Value(QStringLiteral("oContent")).toByteArray();
    // Log rows take the way that advances FLastShown. History rows must not, or merely browsing
    // old messages would shift the date up to which messages are marked handled.
    if (Editor == re_log)
      AddContent(sender, date, content);
    else
      AppendTo(Editor, sender, date, content);
  }
  return true;
}

void Tfrm_coa_chat_dlg::LoadUnread() {
  // Only what was shown is marked: a message arriving meanwhile stays unread.
  if (LoadMessages(CD("未读消息"), re_log) && !FLastShown.isEmpty()) MarkHandled(FLastShown);
}

bool Tfrm_coa_chat_dlg::MarkHandled(const QString& Until) {
  Tcio_sys_data proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  return proxy.insert(GlobalParamstr(), QVariant(), Session(CD("处理消息"), Until), rstno, rststr, rstrs) == 1;
}

// Writes through its own cursor at the document's end, so the reader's selection does not decide
// where the message lands. The heading goes in as plain text, the content as UTF-8 HTML after
// VelChatSafeHtml.
void Tfrm_coa_chat_dlg::AppendTo(TVelRichEditor* Editor, const QString& AUserName, const QString& Date, const QByteArray& Content) {
  QTextEdit* edit = Editor->RichEdit();
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  // A new block is started only after earlier content; otherwise the first message would sit below
  // a blank line.
  if (!edit->document()->isEmpty()) cursor.insertBlock();
  QTextCharFormat head;
  // Blue for the correspondent, green for anyone else, such as the user's own echoed messages.
  head.setForeground(AUserName == FUserName ? QColor(0, 0, 192) : QColor(0, 128, 64));
  cursor.insertText(AUserName + QStringLiteral("  ") + Date, head);
  cursor.insertBlock();
  // Back to the default format, so that the content does not inherit the heading's colour.
  cursor.setCharFormat(QTextCharFormat());
  cursor.insertHtml(VelChatSafeHtml(QString::fromUtf8(Content)));
  // Moves the visible caret to the end; ensureCursorVisible scrolls to that caret, not to the
  // local cursor.
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
}

void Tfrm_coa_chat_dlg::AddContent(const QString& AUserName, const QString& Date, const QByteArray& Content) {
  AppendTo(re_log, AUserName, Date, Content);
  // Comparing the dates as text gives time order because the format is fixed width, largest unit
  // first: "2024-01-05 09:00:00" > "2024-01-04 23:59:59". Only the correspondent's messages count,
  // and an older one never moves the date back.
  if (AUserName.compare(FUserName, Qt::CaseInsensitive) == 0 && Date > FLastShown) FLastShown = Date;
}

// The callback runs before the echo and the clearing. If it throws, as the chat window's does when
// the connection is down, the log stays unchanged and the typed text remains in the editor.
void Tfrm_coa_chat_dlg::Send() {
  if (!btn_send->isEnabled()) return;
  const QByteArray content = re_message->SaveToBytes();
  if (FOnSendMessage) FOnSendMessage(this, FUserName, content);
  // Echoes with AppendTo and not AddContent, as an own message has no part in FLastShown.
  AppendTo(re_log, GlobalParam->GetValue(QStringLiteral("用户信息.用户姓名")).toString(),
           VelNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), content);
  re_message->Clear();
}

// With the Ctrl+Enter choice, Ctrl+Enter sends and plain Enter falls through to make a new line.
// With the Enter choice, Enter sends; so does Shift+Enter, as only Ctrl is examined. The keypad's
// Enter is treated alike.
bool Tfrm_coa_chat_dlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == re_message->RichEdit() && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const bool ctrl = key->modifiers() & Qt::ControlModifier;
      const bool sends = rdo_send_by_ctrl_enter->isChecked() ? ctrl : !ctrl;
      if (sends) {
        if (btn_send->isEnabled()) Send();
        // Swallowed even when there is nothing to send, so that the sending key never puts a line
        // break into an empty editor.
        return true;
      }
      if (ctrl) return true;  // Ctrl+Enter under "按Enter键发送" does nothing
    }
  }
  return TVelForm::eventFilter(Watched, Event);
}

void Tfrm_coa_chat_dlg::ChooseFont() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, re_message->RichEdit()->font(), this);
  if (!ok) return;
  re_message->RichEdit()->setFont(font);
  // Stores the same six attributes that FontOf reads, so the next conversation opens with this
  // font.
  if (TVelChatSettings* s = ChatSettings()) {
    s->Font().Name = font.family();
    s->Font().Size = font.pointSize();
    s->Font().Bold = font.bold();
    s->Font().Italic = font.italic();
    s->Font().Underline = font.underline();
    s->Font().StrikeOut = font.strikeOut();
  }
}

// Called from code, the first pass only flips the button; its toggled signal calls again with both
// states equal, and that second pass does the work. Without the early return the history would be
// loaded twice.
void Tfrm_coa_chat_dlg::ShowHistory(bool Visible) {
  if (btn_history->isChecked() != Visible) {
    btn_history->setChecked(Visible);  // comes back here through toggled
    return;
  }
  pnl_history->setVisible(Visible);
  if (!Visible) return;
  // Cleared and queried afresh at each opening, so messages exchanged since then appear and none
  // are doubled.
  re_history->Clear();
  LoadMessages(CD("聊天记录"), re_history);
}
