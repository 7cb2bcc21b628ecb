/*
 * Wraps a page view so that local pages, stored documents and links into the program share one
 * path. SetUrl and ShowDocument lead to Navigate with FLoading set, while a link followed in the
 * page comes back through BeforeNavigate, where the owner's handler sees it before the form scheme
 * is tested. A form link is cut into a function name and an optional initial action, then offered
 * to OnInvokeFunction and, if that declines, to VelInvokeGrantedFunction, which checks the deploy
 * entries' grants.
 */
#include "runtime/widgets/VelWebBrowser.h"

#include "core/VelParameters.h"
#include "platform/web/widgets/VelTextView.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/VelTempFileManager.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFunctionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QLatin1String kFormScheme("form:");

// The program's folder: the run information of the log-on, else the
// folder of the executable.
QString ProgramFolder() {
  QString folder;
  if (TVelGlobalObjects* objects = VelGlobalObjects()) {
    TVelParameters global;
    global.SetStr(objects->GlobalParamstr());
    folder = global.GetValue(QStringLiteral("运行信息.运行目录")).toString();
  }
  if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
  // The result ends in a slash so that callers can append a name directly: "/opt/app" becomes
  // "/opt/app/", and DefaultFolders makes "/opt/app/Help" of it.
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

TVelWebBrowser::TVelWebBrowser(QWidget* AOwner) : FOwner(AOwner) {
  FWebBrowser = new TVelTextView(AOwner);
  FWebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  if (AOwner) {
    // An owner that already has a layout keeps it, and the view is added after the widgets in it.
    if (!AOwner->layout()) {
      auto* layout = new QVBoxLayout(AOwner);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    AOwner->layout()->addWidget(FWebBrowser);
  }
  FWebBrowser->SetAllowedFolders(DefaultFolders());
  FWebBrowser->OnBeforeNavigate = [this](QString& url, bool& cancel) { BeforeNavigate(url, cancel); };
  FWebBrowser->OnNavigateComplete = [this] {
    if (OnComplete) OnComplete(this);
  };
}

TVelWebBrowser::~TVelWebBrowser() { delete FWebBrowser; }

QStringList TVelWebBrowser::DefaultFolders() {
  QStringList folders{ProgramFolder() + QStringLiteral("Help"), ProgramFolder() + QStringLiteral("Pattern")};
  if (TVelGlobalObjects* objects = VelGlobalObjects()) folders << objects->TempFiles().TempPath();
  return folders;
}

void TVelWebBrowser::SetAllowedFolders(const QStringList& Folders) { FWebBrowser->SetAllowedFolders(Folders); }

void TVelWebBrowser::SetUrl(const QString& Value) {
  if (Value == FUrl) {
    Refresh();
    return;
  }
  // FUrl is stored before navigating, so setting a failed address again goes to Refresh, which
  // retries it. With "a.htm" missing and "a.html" present, FUrl becomes "a.html"; setting "a.htm"
  // again then differs from FUrl and navigates anew.
  FUrl = Value;
  if (!QFileInfo::exists(FUrl) && QFileInfo(FUrl).suffix().compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0 &&
      QFileInfo::exists(FUrl + QLatin1Char('l')))
    FUrl += QLatin1Char('l');
  FLoading = true;
  try {
    FWebBrowser->Navigate(FUrl);
  } catch (...) {
    // Left set, the flag would make BeforeNavigate ignore the links followed later.
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TVelWebBrowser::Refresh() {
  // A page that could not be shown left the view blank: try the address
  // again rather than reloading nothing.
  if (FWebBrowser->Address().isEmpty() && !FUrl.trimmed().isEmpty() &&
      FUrl.trimmed().compare(QLatin1String("about:blank"), Qt::CaseInsensitive) != 0) {
    FLoading = true;
    FWebBrowser->Navigate(FUrl);
    FLoading = false;
    return;
  }
  FWebBrowser->Reload();
}

// Takes the stored document through a file, because the view shows addresses. QSaveFile puts the
// new content in place only at commit, so a failed write leaves an earlier file of that name as it
// was.
bool TVelWebBrowser::ShowDocument(const QVariant& Content, const QString& FileName) {
  const QByteArray bytes = Content.typeId() == QMetaType::QByteArray ? Content.toByteArray() : Content.toString().toUtf8();
  QString path;
  if (TVelGlobalObjects* objects = VelGlobalObjects()) {
    path = objects->TempFiles().GetTempFileName(FileName);
  } else {
    if (!FOwnTempFiles) FOwnTempFiles = std::make_unique<TVelTempFileManager>();
    path = FOwnTempFiles->GetTempFileName(FileName);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    VelDialogs::MessageBox(QStringLiteral("无法写入文件：%1").arg(path), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
    return false;
  }
  const QString folder = QFileInfo(path).absolutePath();
  // The folder of FOwnTempFiles is not among the defaults, so it is added here. This has to come
  // before SetUrl, which navigates at once; when the path equals the current address, SetUrl
  // refreshes and the rewritten file is read.
  QStringList folders = DefaultFolders();
  if (!folders.contains(folder)) folders << folder;
  SetAllowedFolders(folders);
  SetUrl(path);
  return true;
}

// Asks whether the view would show if the owner did, so the answer stays true while the owner
// itself is hidden.
bool TVelWebBrowser::Visible() const { return FWebBrowser->isVisibleTo(FOwner ? FOwner : FWebBrowser->parentWidget()); }

void TVelWebBrowser::SetVisible(bool Value) { FWebBrowser->setVisible(Value); }

void TVelWebBrowser::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  if (!FOwner || !FOwner->layout()) return;
  // The view is taken out of the layout and placed by hand, 2 pixels beyond
  // the owner's edges, so its frame does not show.
  if (Value) {
    FOwner->layout()->removeWidget(FWebBrowser);
    FWebBrowser->setGeometry(-2, -2, FOwner->width() + 34, FOwner->height() + 34);
    FWebBrowser->setFrameShape(QFrame::NoFrame);
  } else {
    FWebBrowser->setFrameShape(QFrame::StyledPanel);
    FOwner->layout()->addWidget(FWebBrowser);
  }
}

// The handler may rewrite URL, and the scheme test below works on the rewritten text. Cancel is
// set for a form link so that the view stays on its page.
void TVelWebBrowser::BeforeNavigate(QString& URL, bool& Cancel) {
  if (FLoading) return;
  if (OnBeforeNavigate) {
    OnBeforeNavigate(this, URL, Cancel);
    if (Cancel) return;
  }
  if (URL.startsWith(kFormScheme, Qt::CaseInsensitive)) {
    Cancel = true;
    InvokeFormLink(URL);
  }
}

void TVelWebBrowser::InvokeFormLink(const QString& URL) {
  QString target = URL.mid(kFormScheme.size());
  if (target.startsWith(QLatin1String("//"))) target.remove(0, 2);
  if (target.endsWith(QLatin1Char('/'))) target.chop(1);
  QStringList items = target.split(QLatin1Char('-'));
  for (QString& item : items) item = item.trimmed();
  if (items.size() < 2) return;
  const QString name = items[0] + QLatin1Char('-') + items[1];
  TVelParameters p;
  if (items.size() >= 3) p.SetValue(QStringLiteral("功能信息.初始功能"), items[2]);
  if (OnInvokeFunction && OnInvokeFunction(name, p.Str())) return;
  VelInvokeGrantedFunction(name, p.Str());
}

// One granted deploy entry is enough. With entries A (refused) and B (granted) the loop asks
// quietly, stops at B and invokes; with both refused, A is asked again with True so that the user
// gets a message.
bool VelInvokeGrantedFunction(const QString& FunctionName, const QVariant& ParamStr) {
  TVelFunctionManager* manager = VelFunctionManager();
  if (!manager) return false;
  TVelGrantManager* grants = VelGrantManager();
  TVelGlobalObjects* objects = VelGlobalObjects();
  if (grants && objects) {
    const TVelRecordsetPtr deploys = objects->Deploys();
    QString firstDeploy;
    bool granted = false;
    for (int i = 0; deploys && i < deploys->RecordCount() && !granted; ++i) {
      if (VelCellText(*deploys, i, QStringLiteral("sFunction")).compare(FunctionName, Qt::CaseInsensitive) != 0) continue;
      const QString deploy = VelCellText(*deploys, i, QStringLiteral("sName"));
      if (firstDeploy.isEmpty()) firstDeploy = deploy;
      granted = grants->HasGrant(deploy, false);
    }
    // The grant manager says why (a function deployed nowhere is left to
    // the function manager, which names it).
    if (!firstDeploy.isEmpty() && !granted) {
      grants->HasGrant(firstDeploy, true);
      return false;
    }
  }
  return manager->Invoke(FunctionName, ParamStr);
}
