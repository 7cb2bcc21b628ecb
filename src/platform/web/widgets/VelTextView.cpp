/*
 * Shows local pages and web archives in a text browser and routes link clicks, key activation and
 * setSource through Navigate. Navigate asks the handler, then Show sorts the address: blank page,
 * anchor, outside program, refusal or local file. ShowFile sets FArchive and FFileName before it
 * calls setHtml, because loadResource uses them to find the page's pictures and style sheets. A
 * file must lie in an allowed folder, whether it is a page or a resource beside one.
 */
#include "platform/web/widgets/VelTextView.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

namespace {

// The scheme of an address in small letters ("" for a plain path).
QString SchemeOf(const QString& Address) {
  const qsizetype colon = Address.indexOf(QLatin1Char(':'));
  // A colon at position 1 is a drive letter, so "C:\help\a.htm" counts as a path.
  if (colon < 2) return QString();
  const QString scheme = Address.left(colon);
  for (QChar c : scheme)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('.'))
      return QString();
  return scheme.toLower();
}

QString CanonicalFolder(const QString& Folder) {
  const QString c = QFileInfo(Folder).canonicalFilePath();
  // The closing slash keeps a folder "help" from also covering files in "help2". A folder that
  // does not exist gives an empty string, which matches nothing.
  return c.isEmpty() ? QString() : c + QLatin1Char('/');
}

}  // namespace

TVelTextView::TVelTextView(QWidget* Parent) : QTextBrowser(Parent) {
  // The browser then does not follow links itself but still emits anchorClicked, which leads to
  // Navigate.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // Keyboard activation of a link (mouse clicks are taken in mouseReleaseEvent).
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Navigate(url.toString()); });
}

TVelTextView::~TVelTextView() = default;

void TVelTextView::SetAllowedFolders(const QStringList& Folders) {
  // Kept as given: a folder made later (the private temporary folder is
  // made on first use) counts from then on.
  FAllowedFolders.clear();
  for (const QString& f : Folders)
    if (!f.isEmpty() && !FAllowedFolders.contains(f)) FAllowedFolders << f;
}

// The folders are resolved anew at each call. With an empty list no file is allowed.
bool TVelTextView::IsAllowedFile(const QString& File) const {
  for (const QString& folder : FAllowedFolders)
    if (IsFileInFolder(File, folder)) return true;
  return false;
}

bool TVelTextView::IsFileInFolder(const QString& File, const QString& Folder) {
  // Resolving ".." and symbolic links first means the comparison sees where the file really is. A
  // missing file gives an empty path and so false.
  const QString c = QFileInfo(File).canonicalFilePath();
  const QString folder = CanonicalFolder(Folder);
  return !c.isEmpty() && !folder.isEmpty() && c.startsWith(folder);
}

void TVelTextView::Navigate(const QString& Address) {
  // The handler works on a copy, and Show gets whatever address it leaves there.
  QString url = Address;
  bool cancel = false;
  if (OnBeforeNavigate) OnBeforeNavigate(url, cancel);
  if (!cancel) Show(url);
}

void TVelTextView::Reload() {
  if (FAddress.isEmpty())
    ShowBlank();
  else
    Show(FAddress);
}

// setSource ends here, so it is subject to the same questions and refusals as a link. The resource
// type is ignored; ShowFile goes by the file's suffix.
void TVelTextView::doSetSource(const QUrl& Name, QTextDocument::ResourceType) { Navigate(Name.toString()); }

void TVelTextView::mousePressEvent(QMouseEvent* e) {
  FPressedAnchor = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
  QTextBrowser::mousePressEvent(e);
}

void TVelTextView::mouseReleaseEvent(QMouseEvent* e) {
  // The link's address as written in the page, not as QUrl would rewrite
  // it (a function name after "form://" is no host name).
  const QString anchor = e->button() == Qt::LeftButton ? anchorAt(e->position().toPoint()) : QString();
  // Press and release must be on the same link; a drag that ends on a link stays a text selection.
  if (!anchor.isEmpty() && anchor == FPressedAnchor) {
    FPressedAnchor.clear();
    e->accept();
    Navigate(anchor);
    // The base class is not called for this release, as it would emit anchorClicked and navigate a
    // second time.
    return;
  }
  QTextBrowser::mouseReleaseEvent(e);
}

void TVelTextView::ShowBlank() {
  // Without the archive and file name, later resource requests cannot be answered from the page
  // that has gone.
  FArchive.reset();
  FAddress.clear();
  FFileName.clear();
  clear();
}

void TVelTextView::Refuse(const QString& Message) { VelDialogs::MessageBox(Message, QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK); }

QString TVelTextView::LocalFileOf(const QString& Reference) const {
  QString path = Reference;
  if (SchemeOf(Reference) == QLatin1String("file")) path = QUrl(Reference).toLocalFile();
  // Relative references start from the folder of the page shown. While the view is blank the path
  // stays relative.
  if (QDir::isRelativePath(path) && !FFileName.isEmpty()) path = QFileInfo(FFileName).dir().filePath(path);
  return path;
}

void TVelTextView::Show(const QString& Address) {
  const QString address = Address.trimmed();
  if (address.isEmpty() || address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
    ShowBlank();
    if (OnNavigateComplete) OnNavigateComplete();
    return;
  }
  if (address.startsWith(QLatin1Char('#'))) {
    // Moves within the page shown; FAddress stays as it is and OnNavigateComplete is not called.
    scrollToAnchor(address.mid(1));
    return;
  }
  const QString scheme = SchemeOf(address);
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
    // The page shown stays in place, as the address opens outside the view.
    VelDialogs::OpenUrl(QUrl(address));
    return;
  }
  if (!scheme.isEmpty() && scheme != QLatin1String("file")) {
    Refuse(QStringLiteral("不能打开地址“%1”。").arg(address));
    return;
  }
  QString file = LocalFileOf(address);
  QString fragment;
  const qsizetype hash = file.lastIndexOf(QLatin1Char('#'));
  // "#" is legal in file names, so the path is split only when no file has the full name.
  // "a.htm#top" becomes file "a.htm" and fragment "top".
  if (hash > 0 && !QFileInfo::exists(file)) {
    fragment = file.mid(hash + 1);
    file.truncate(hash);
  }
  if (!QFileInfo(file).isFile()) {
    Refuse(QStringLiteral("无法找到文件：%1").arg(file));
    return;
  }
  // Checked after the fragment is cut off, so the test applies to the very file that is opened.
  if (!IsAllowedFile(file)) {
    Refuse(QStringLiteral("不能打开文件“%1”：它不在程序的帮助、模板或临时文件夹中。").arg(file));
    return;
  }
  if (ShowFile(file, fragment)) {
    // Kept with its fragment, so that Reload returns to the same anchor.
    FAddress = address;
    if (OnNavigateComplete) OnNavigateComplete();
  }
}

bool TVelTextView::ShowFile(const QString& File, const QString& Fragment) {
  const QString suffix = QFileInfo(File).suffix().toLower();
  try {
    if (suffix == QLatin1String("mht") || suffix == QLatin1String("mhtml")) {
      // Loaded into a local object first; FArchive takes it over once the whole document has been
      // parsed.
      auto archive = std::make_unique<TVelMhtDocument>();
      archive->LoadFromFile(File);
      const TVelMhtPart* root = archive->RootPart();
      const QString html = root ? root->Text() : QString();
      FArchive = std::move(archive);
      FFileName = QFileInfo(File).canonicalFilePath();
      setHtml(html);
    } else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html")) {
      QFile f(File);
      if (!f.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取文件：%1").arg(File));
      if (f.size() > MaxPageBytes) throw EVelError(QStringLiteral("网页文件超过 %1 MB，不能打开。").arg(MaxPageBytes / (1024 * 1024)));
      const QByteArray bytes = f.readAll();
      // With no archive, loadResource looks for pictures on disk beside the page.
      FArchive.reset();
      FFileName = QFileInfo(File).canonicalFilePath();
      // The charset the page declares is passed on, though a byte-order mark still outranks it.
      setHtml(VelDecodeWebText(bytes, VelHtmlDeclaredCharset(bytes)));
    } else {
      throw EVelError(QStringLiteral("不能显示文件“%1”：只能显示 .htm、.html 和 .mht 网页。").arg(File));
    }
  } catch (const EVelError& e) {
    // A document that cannot be read shows nothing.
    ShowBlank();
    Refuse(e.Message());
    return false;
  }
  // Anchors exist only once setHtml has built the document.
  if (!Fragment.isEmpty()) scrollToAnchor(Fragment);
  return true;
}

QVariant TVelTextView::loadResource(int Type, const QUrl& Name) {
  const QString ref = Name.toString();
  if (FArchive) {
    const TVelMhtPart* part = FArchive->FindPart(ref);
    // A resource missing from the archive is left out, not looked for on disk.
    if (!part) return QVariant();
    // Pictures are handed over as raw bytes for Qt to decode; style sheets and the like are handed
    // over as text.
    if (Type == QTextDocument::ImageResource) return part->Body;
    return part->Text();
  }
  const QString scheme = SchemeOf(ref);
  if (!scheme.isEmpty() && scheme != QLatin1String("file")) return QVariant();  // nothing from the network
  const QString file = LocalFileOf(ref);
  if (!QFileInfo(file).isFile() || !IsAllowedFile(file)) return QVariant();
  QFile f(file);
  // An oversize resource is skipped without a message, so the page still appears.
  if (f.size() > MaxPageBytes || !f.open(QIODevice::ReadOnly)) return QVariant();
  const QByteArray bytes = f.readAll();
  if (Type == QTextDocument::ImageResource) return bytes;
  // No charset is known for a separate file, so its byte-order mark or its bytes decide.
  return VelDecodeWebText(bytes);
}
