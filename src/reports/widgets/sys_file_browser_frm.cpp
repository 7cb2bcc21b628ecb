/*
 * Fetches one version of a stored document, writes it to a private local copy and shows that in a
 * TVelDocumentView. ShowFileBrowser fills the fields, calls FormInit, which disables the viewer
 * buttons, and runs the window modally; showEvent then starts a short timer whose timeout runs
 * LoadDocument. Loading ends either with the view and its buttons enabled or with the red label in
 * its place. FLocalFileName remembers the copy on disk, so that a reload or the destructor can
 * remove it.
 */
#include "reports/widgets/sys_file_browser_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "platform/viewer/widgets/VelDocumentView.h"
#include "reports/widgets/VelFileManager.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QString FbText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

Tfrm_sys_file_browser::Tfrm_sys_file_browser(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(FbText("文件浏览器"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tbButtons = new QToolBar(this);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextOnly);
  actZoomIn = tbButtons->addAction(FbText("放大"));
  actZoomOut = tbButtons->addAction(FbText("缩小"));
  actFullSize = tbButtons->addAction(FbText("合适大小"));
  actPageWidth = tbButtons->addAction(FbText("合适页宽"));
  actPreview = tbButtons->addAction(FbText("打印预览"));
  actPrint = tbButtons->addAction(FbText("打印"));
  tbButtons->addSeparator();
  actClose = tbButtons->addAction(FbText("关闭"));
  actClose->setToolTip(FbText("按ESC关闭"));
  layout->addWidget(tbButtons);
  FView = new TVelDocumentView(this);
  layout->addWidget(FView, 1);
  lbl_unsupported = new QLabel(FbText("尚未安装文件阅读器组件，无法进行文件阅读"), this);
  lbl_unsupported->setAlignment(Qt::AlignCenter);
  lbl_unsupported->setStyleSheet(FbText("color: red;"));
  lbl_unsupported->hide();
  layout->addWidget(lbl_unsupported, 1);
  auto* status = new QStatusBar(this);
  ProgressBar1 = new QProgressBar(status);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setFixedWidth(300);
  ProgressBar1->hide();
  status->addPermanentWidget(ProgressBar1);
  layout->addWidget(status);
  tmDelay = new QTimer(this);
  tmDelay->setInterval(100);
  tmDelay->setSingleShot(true);

  connect(actZoomIn, &QAction::triggered, this, [this] { FView->ZoomByFactor(2.0); });
  connect(actZoomOut, &QAction::triggered, this, [this] { FView->ZoomByFactor(0.5); });
  connect(actFullSize, &QAction::triggered, this, [this] { FView->ZoomFullResolution(); });
  connect(actPageWidth, &QAction::triggered, this, [this] { FView->ZoomWidth(); });
  // The right is checked at each click, not when the button is enabled; preview and printing ask
  // for the same one.
  connect(actPreview, &QAction::triggered, this, [this] {
    if (CheckViewerRight(FbText("打印"))) FView->PrintPreview();
  });
  connect(actPrint, &QAction::triggered, this, [this] {
    if (CheckViewerRight(FbText("打印"))) FView->PrintIt(false);
  });
  connect(actClose, &QAction::triggered, this, &QDialog::reject);
  connect(tmDelay, &QTimer::timeout, this, &Tfrm_sys_file_browser::LoadDocument);
  connect(FView, &TVelDocumentView::LoadProgress, this, &Tfrm_sys_file_browser::ShowLoadProgress);
}

Tfrm_sys_file_browser::~Tfrm_sys_file_browser() {
  // Empty when no copy was written, for example because the fetch failed.
  if (!FLocalFileName.isEmpty()) QFile::remove(FLocalFileName);
}

bool Tfrm_sys_file_browser::FormInit() {
  const bool result = TVelForm::FormInit();
  SetViewerButtons(false);
  return result;
}

void Tfrm_sys_file_browser::showEvent(QShowEvent* e) {
  TVelForm::showEvent(e);
  // Starts a load only while nothing has been loaded, so hiding and showing the window does not
  // fetch again. A file the view refused still has its local copy and is not retried either.
  if (FView->Kind() == TVelDocumentView::dkNone && FLocalFileName.isEmpty()) tmDelay->start();
}

void Tfrm_sys_file_browser::SetViewerButtons(bool Enabled) {
  // actClose is left out, so the window can be closed while nothing is loaded.
  for (QAction* a : {actZoomIn, actZoomOut, actFullSize, actPageWidth, actPreview, actPrint}) a->setEnabled(Enabled);
}

void Tfrm_sys_file_browser::ShowUnsupported() {
  FView->Clear();
  FView->hide();
  lbl_unsupported->show();
  SetViewerButtons(false);
}

// Percent is a fraction: 0.5 sets the bar to 50, and 1.0 hides it. Events are processed so that
// the bar repaints during the load; user input is held back so that a click cannot start another
// action in the middle of it.
void Tfrm_sys_file_browser::ShowLoadProgress(double Percent) {
  ProgressBar1->setVisible(Percent < 1.0);
  ProgressBar1->setValue(int(Percent * 100));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool Tfrm_sys_file_browser::FetchCurrentContent(QByteArray& Content) {
  return VelFileStoreClient::FetchCurrentContent({GlobalParamstr(), SessionParam, rstno, rststr}, FFileId, QString(),
                                                 FFileName, Content);
}

// Past versions are looked up with FTableName, the current content with FFileName, so a caller has
// to set the one its version needs.
bool Tfrm_sys_file_browser::FetchVersionContent(QByteArray& Content) {
  return VelFileStoreClient::FetchVersionContent({GlobalParamstr(), SessionParam, rstno, rststr}, FFileId, FVersion,
                                                 FTableName, Content);
}

void Tfrm_sys_file_browser::LoadDocument() {
  // LoadDocument can also be called directly; stopping the timer keeps a pending timeout from
  // loading a second time.
  tmDelay->stop();
  QByteArray content;
  QString display = FFileName;
  // -1 stands for the current content; any other number is fetched as that version and also goes
  // into the displayed file name.
  if (FVersion != -1) {
    if (!FetchVersionContent(content)) return;
    display = VelFileStoreClient::VersionFileName(VelFileStoreClient::SafeBaseName(FFileName), FVersion);
  } else {
    if (!FetchCurrentContent(content)) return;
    display = VelFileStoreClient::SafeBaseName(FFileName);
  }
  setWindowTitle(display);
  try {
    // Only one path is remembered, so the copy of an earlier load must go before the new one
    // replaces it; otherwise it would stay on disk.
    if (!FLocalFileName.isEmpty()) QFile::remove(FLocalFileName);
    // The document id gives each document its own subfolder: id 17 is written below "view/17".
    FLocalFileName = VelFileStoreClient::WritePrivateCopy(FbText("view/%1").arg(FFileId), display, content);
  } catch (const std::exception&) {
    // A failed write leaves no path, which leads to the red label below without asking the view to
    // load.
    FLocalFileName.clear();
  }
  if (FLocalFileName.isEmpty() || !FView->LoadFile(FLocalFileName)) {
    ShowUnsupported();
    return;
  }
  // Undoes an earlier ShowUnsupported, in case a reload succeeds.
  lbl_unsupported->hide();
  FView->show();
  SetViewerButtons(true);
}

// The owner and the approver pass by name, ignoring case; for others the grant text must contain
// the right, so "阅读,打印" allows "打印". A refusal is shown here, so callers need only stop.
bool Tfrm_sys_file_browser::CheckViewerRight(const QString& Right) {
  const TVelParameters global(GlobalParamstr());
  const QString user = global.GetValue(FbText("用户信息.用户姓名")).toString();
  const QString owner = FileParam.GetValue(FbText("hOwner")).toString();
  if (owner.compare(user, Qt::CaseInsensitive) == 0) return true;
  if (FileParam.GetValue(FbText("sApprover")).toString().compare(user, Qt::CaseInsensitive) == 0) return true;
  if (FGrantText.contains(Right)) return true;
  VelDialogs::ShowInfo(VelFileStoreClient::GrantRefusal(Right, owner));
  return false;
}

void ShowFileBrowser(const QVariant& GlobalParamstr, const QVariant& DocumentParamStr, const QString& TableName,
                     const QString& FileName, const QString& GrantText, qint64 FileId, int Version) {
  // The form lives on the stack, so its local copy is deleted when this function returns. The
  // setters come before ExecModal because the load started by showing the window reads these
  // fields.
  Tfrm_sys_file_browser form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetFileParamStr(DocumentParamStr);
  form.SetTableName(TableName);
  form.SetFileName(FileName);
  form.SetGrantText(GrantText);
  form.SetFileId(FileId);
  form.SetVersion(Version);
  form.FormInit();
  VelDialogs::ExecModal(&form);
}

bool TVelActiveXManager::IsValid(const QString&) const { return true; }
bool TVelActiveXManager::RegActiveXFile(const QString&) const { return false; }

TVelActiveXManager& ActiveXManager() {
  // Created on the first call and shared by later ones.
  static TVelActiveXManager manager;
  return manager;
}
