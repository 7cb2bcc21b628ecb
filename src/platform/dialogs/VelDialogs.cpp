/*
 * Passes message boxes, modal runs and requests to open something to one replaceable handler, held
 * in a process-wide pointer. The short forms fill in a request and end in the same MessageBox
 * call. Addresses and files are checked here before the handler sees them. With no handler set,
 * boxes get a computed answer, modal windows count as cancelled and nothing is opened.
 */
#include "platform/dialogs/VelDialogs.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <atomic>

namespace {
// Not owned: a handler must outlive its time in this pointer and any call still running in it. The
// atomic covers only the swap of the pointer.
std::atomic<IVelDialogHandler*> gHandler{nullptr};

// Without a handler (a server worker, a test that installed none) nothing
// is shown: the box is logged and answered with its default.
int AnswerWithoutHandler(const TVelMessageRequest& r) {
  qWarning().noquote() << "message box without a handler:" << r.Title << r.Text;
  // Only No and Cancel are looked up as defaults; otherwise OK wins over Yes among the buttons
  // present. So Confirm gives mrYes with defaultYes set and mrNo without it.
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

bool IVelDialogHandler::OpenLocalFile(const QString& fileName) {
  qWarning().noquote() << "file without a desktop to open it:" << fileName;
  return false;
}

namespace VelDialogs {

// Returns the handler it replaces, so a caller can put that one back later; null restores the
// answers given without a handler.
IVelDialogHandler* SetHandler(IVelDialogHandler* handler) { return gHandler.exchange(handler); }
IVelDialogHandler* Handler() { return gHandler.load(); }

int MessageBox(const TVelMessageRequest& request) {
  // The pointer is loaded once, so the null check and the call see the same handler even if
  // another thread swaps it in between.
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

// Only mrYes counts as consent; any other result, a cancelled box included, is false.
bool Confirm(const QString& text, bool defaultYes) {
  return MessageBox(text, QStringLiteral("提示"), TVelMsgIcon::Question, mbYes | mbNo, defaultYes ? mbYes : mbNo) == mrYes;
}

int ExecModal(QObject* dialog) {
  if (auto* h = gHandler.load()) return h->ExecModal(dialog);
  qWarning() << "modal window without a handler: cancelled";
  return mrCancel;
}

bool IsOpenableUrl(const QUrl& url) {
  // An address without a scheme is relative to QUrl and stops here.
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
  // A mailto address has no host; the recipient is in the path, hence the different test.
  if (scheme == QLatin1String("mailto")) return url.path().contains(QLatin1Char('@'));
  return false;
}

bool OpenUrl(const QUrl& url) {
  if (!IsOpenableUrl(url)) return false;
  if (auto* h = gHandler.load()) return h->OpenUrl(url);
  qWarning().noquote() << "address without a handler:" << url.toString();
  return false;
}

bool IsRunnableFile(const QString& fileName) {
  static const QStringList kRunnable = {
      QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("run"),  QStringLiteral("bin"),
      QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("py"), QStringLiteral("pl"),
      QStringLiteral("jar"), QStringLiteral("exe"),  QStringLiteral("com"),  QStringLiteral("bat"),
      QStringLiteral("cmd"), QStringLiteral("msi"),  QStringLiteral("vbs"),  QStringLiteral("js"),
      QStringLiteral("ps1"), QStringLiteral("scr"),  QStringLiteral("lnk"),  QStringLiteral("deb")};
  const QFileInfo info(fileName);
  // Looks only at the last suffix, in lower case, so "Setup.EXE" matches, and the file need not
  // exist.
  if (kRunnable.contains(info.suffix().toLower())) return true;
  // The isFile test keeps out directories, which normally carry the execute bit as well.
  return info.isFile() && info.isExecutable();
}

bool OpenLocalFile(const QString& fileName) {
  const QFileInfo info(fileName);
  // A missing file or a directory ends here without a message to the user.
  if (!info.isFile()) return false;
  // The default is No, so without a handler a runnable file is turned down at this point.
  if (IsRunnableFile(fileName) &&
      !Confirm(QStringLiteral("该文件可能是可执行程序，是否确定打开？"), false))
    return false;
  if (auto* h = gHandler.load()) {
    // The handler gets an absolute path, so the result does not depend on how it resolves relative
    // names.
    if (h->OpenLocalFile(info.absoluteFilePath())) return true;
    // No program of the desktop took it: said, never silently dropped.
    ShowInfo(NoOpenerMessage(fileName));
    return false;
  }
  qWarning().noquote() << "file without a handler:" << fileName;
  return false;
}

QString NoOpenerMessage(const QString& fileName) {
  // Names the file without its folder to keep the message short.
  return QStringLiteral("系统中没有可以打开文件“%1”的程序。").arg(QFileInfo(fileName).fileName());
}

}  // namespace VelDialogs
