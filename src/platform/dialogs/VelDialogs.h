#pragma once
// The one seam for message boxes, modal runs and outside addresses. Nothing
// in the system calls QMessageBox, QDialog::exec or QDesktopServices
// directly: it asks here, so tests can record and answer every box, drive
// every modal window and see every address the system would open.
//
// This part is widget-free; the Qt implementation lives in
// platform/dialogs/widgets and is installed by the programs at start-up.
#include <QString>
#include <functional>

enum class TVelMsgIcon { None, Information, Warning, Error, Question };

// Buttons of a box (may be or-ed) and the answer a box gives.
enum TVelMsgButton : int {
  mbOK = 0x01,
  mbCancel = 0x02,
  mbYes = 0x04,
  mbNo = 0x08,
  mbAbort = 0x10,
  mbRetry = 0x20,
  mbIgnore = 0x40,
};
enum TVelModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
};

struct TVelMessageRequest {
  QString Text;
  QString Title;
  TVelMsgIcon Icon = TVelMsgIcon::Information;
  int Buttons = mbOK;
  int DefaultButton = 0;  // a TVelMsgButton, 0 = the first
};

class QObject;
class QUrl;

class IVelDialogHandler {
public:
  virtual ~IVelDialogHandler() = default;
  // Shows a box and answers a TVelModalResult.
  virtual int MessageBox(const TVelMessageRequest& request) = 0;
  // Runs a modal window (a QDialog, passed as QObject so this header needs
  // no widgets) and answers its result.
  virtual int ExecModal(QObject* dialog) = 0;
  // Opens an address in the user's browser or mail program. Called only
  // with addresses VelDialogs::OpenUrl accepted. A handler without a
  // desktop opens nothing.
  virtual bool OpenUrl(const QUrl& url);
  // Opens a local file in the program the desktop associates with it.
  // Called only through VelDialogs::OpenLocalFile. A handler without a
  // desktop opens nothing.
  virtual bool OpenLocalFile(const QString& fileName);
};

namespace VelDialogs {
// Installs the handler that serves every box; returns the previous one.
// The caller keeps ownership.
IVelDialogHandler* SetHandler(IVelDialogHandler* handler);
IVelDialogHandler* Handler();

int MessageBox(const TVelMessageRequest& request);
int MessageBox(const QString& text, const QString& title, TVelMsgIcon icon, int buttons, int defaultButton = 0);
// Information box, title "信息".
void ShowInfo(const QString& text);
// Hint box, title "提示".
void ShowHint(const QString& text);
// Warning box, title "信息".
void ShowWarning(const QString& text);
void ShowError(const QString& text);
// Yes/No question, title "提示"; true for Yes.
bool Confirm(const QString& text, bool defaultYes = true);
int ExecModal(QObject* dialog);
// Whether an address may leave the program: http and https with a host,
// or mailto with an address. Files, programs, scripts and relative
// addresses never do.
bool IsOpenableUrl(const QUrl& url);
// Opens an openable address through the handler; any other address opens
// nothing and answers false.
bool OpenUrl(const QUrl& url);
// Whether a local file can run as a program: its execute bit, or a name
// ending in a runnable type (.sh, .exe, .desktop, ...).
bool IsRunnableFile(const QString& fileName);
// Opens an existing local file through the handler. A runnable file is
// opened only after the user said yes to
// "该文件可能是可执行程序，是否确定打开？". False when nothing was opened; when
// no program of the desktop took the file the user is told so.
bool OpenLocalFile(const QString& fileName);
// The message when no program of the desktop opens a file.
QString NoOpenerMessage(const QString& fileName);
}  // namespace VelDialogs
