#include "platform/dialogs/VelDialogs.h"

#include <QDebug>
#include <QUrl>
#include <atomic>

namespace {
std::atomic<IVelDialogHandler*> gHandler{nullptr};

// Without a handler (a server worker, a test that installed none) nothing
// is shown: the box is logged and answered with its default.
int AnswerWithoutHandler(const TVelMessageRequest& r) {
  qWarning().noquote() << "message box without a handler:" << r.Title << r.Text;
  if (r.DefaultButton == mbNo) return mrNo;
  if (r.DefaultButton == mbCancel) return mrCancel;
  if (r.Buttons & mbOK) return mrOk;
  if (r.Buttons & mbYes) return mrYes;
  return mrCancel;
}
}  // namespace

bool IVelDialogHandler::OpenUrl(const QUrl& url) {
  qWarning().noquote() << "address without a desktop to open it:" << url.toString();
  return false;
}

namespace VelDialogs {

IVelDialogHandler* SetHandler(IVelDialogHandler* handler) { return gHandler.exchange(handler); }
IVelDialogHandler* Handler() { return gHandler.load(); }

int MessageBox(const TVelMessageRequest& request) {
  if (auto* h = gHandler.load()) return h->MessageBox(request);
  return AnswerWithoutHandler(request);
}

int MessageBox(const QString& text, const QString& title, TVelMsgIcon icon, int buttons, int defaultButton) {
  TVelMessageRequest r;
  r.Text = text;
  r.Title = title;
  r.Icon = icon;
  r.Buttons = buttons;
  r.DefaultButton = defaultButton;
  return MessageBox(r);
}

void ShowInfo(const QString& text) { MessageBox(text, QStringLiteral("信息"), TVelMsgIcon::Information, mbOK); }
void ShowHint(const QString& text) { MessageBox(text, QStringLiteral("提示"), TVelMsgIcon::Information, mbOK); }
void ShowWarning(const QString& text) { MessageBox(text, QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK); }
void ShowError(const QString& text) { MessageBox(text, QStringLiteral("错误"), TVelMsgIcon::Error, mbOK); }

bool Confirm(const QString& text, bool defaultYes) {
  return MessageBox(text, QStringLiteral("提示"), TVelMsgIcon::Question, mbYes | mbNo, defaultYes ? mbYes : mbNo) == mrYes;
}

int ExecModal(QObject* dialog) {
  if (auto* h = gHandler.load()) return h->ExecModal(dialog);
  qWarning() << "modal window without a handler: cancelled";
  return mrCancel;
}

bool IsOpenableUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme == QLatin1String("mailto")) return url.path().contains(QLatin1Char('@'));
  return false;
}

bool OpenUrl(const QUrl& url) {
  if (!IsOpenableUrl(url)) return false;
  if (auto* h = gHandler.load()) return h->OpenUrl(url);
  qWarning().noquote() << "address without a handler:" << url.toString();
  return false;
}

}  // namespace VelDialogs
