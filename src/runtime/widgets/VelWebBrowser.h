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

class QWidget;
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
  void Refresh();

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
  QString FUrl;
  bool FLoading = false;
  bool FFlat = false;
  bool FPreventMouseMove = false;
};

// Opens a catalogue function with the navigation parameter string, when
// the user holds the grant of one of its deploy entries (the grant
// manager's message otherwise). False when nothing was opened.
bool VelInvokeGrantedFunction(const QString& FunctionName, const QVariant& ParamStr);
