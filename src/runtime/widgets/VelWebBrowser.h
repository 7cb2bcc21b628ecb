#pragma once
// The page view of a form (TVelTextView) with what the program adds to it:
// a link "FORM:<system>-<function>[-<initial action>]" opens that function
// of the system instead of navigating, a missing ".htm" file falls back to
// ".html", and setting the address shown again refreshes the page. Local
// pages are shown from the program's Help and Pattern folders and the
// user's private temporary folder.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;
class TVelTempFileManager;
class TVelTextView;
class TVelWebBrowser;

// A function to open by name with a navigation parameter string; True when
// the handler dealt with it.
using TVelInvokeFunctionByName = std::function<bool(const QString& FunctionName, const QVariant& ParamStr)>;
using TVelWebBrowserBeforeNavigate = std::function<void(TVelWebBrowser* Sender, QString& URL, bool& Cancel)>;

class TVelWebBrowser {
public:
  // The view is made inside AOwner (borrowed), filling it.
  explicit TVelWebBrowser(QWidget* AOwner);
  ~TVelWebBrowser();
  TVelWebBrowser(const TVelWebBrowser&) = delete;
  TVelWebBrowser& operator=(const TVelWebBrowser&) = delete;

  TVelTextView* Browser() const { return FWebBrowser; }
  const QString& Url() const { return FUrl; }
  // The same address again refreshes; else a missing "x.htm" becomes
  // "x.html" when that exists; the view navigates with Loading true.
  void SetUrl(const QString& Value);
  bool Loading() const { return FLoading; }
  // Shows the page again, read anew (the address once more when the last
  // attempt showed nothing).
  void Refresh();
  // Shows a stored document the business server answered (the bytes of a
  // web archive or page; a text is taken as UTF-8): written under FileName
  // to the user's private temporary folder, replacing an earlier one, and
  // shown from there. False, with a message, when it cannot be written.
  bool ShowDocument(const QVariant& Content, const QString& FileName);

  TVelWebBrowserBeforeNavigate OnBeforeNavigate;
  std::function<void(TVelWebBrowser* Sender)> OnComplete;
  TVelInvokeFunctionByName OnInvokeFunction;

  bool PreventMouseMove() const { return FPreventMouseMove; }
  void SetPreventMouseMove(bool Value) { FPreventMouseMove = Value; }
  bool Visible() const;
  void SetVisible(bool Value);
  // Flat: the view's frame hidden beyond the owner's edges.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);

  // The folders local pages may come from (the defaults: the program's
  // Help and Pattern folders and the private temporary folder).
  void SetAllowedFolders(const QStringList& Folders);
  static QStringList DefaultFolders();

private:
  void BeforeNavigate(QString& URL, bool& Cancel);
  void InvokeFormLink(const QString& URL);

  QWidget* FOwner;
  TVelTextView* FWebBrowser;
  // The private temporary folder when no session has one (tests).
  std::unique_ptr<TVelTempFileManager> FOwnTempFiles;
  QString FUrl;
  bool FLoading = false;
  bool FFlat = false;
  bool FPreventMouseMove = false;
};

// Opens a catalogue function with the navigation parameter string, when
// the user holds the grant of one of its deploy entries (the grant
// manager's message otherwise). False when nothing was opened.
bool VelInvokeGrantedFunction(const QString& FunctionName, const QVariant& ParamStr);
