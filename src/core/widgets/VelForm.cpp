#include "core/widgets/VelForm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>

TVelForm::TVelForm(QWidget* AOwner, bool IsMdiChild)
    : QDialog(AOwner), GlobalParam(std::make_unique<TVelParameters>()), FIsMdiChild(IsMdiChild) {
  // The constructor's argument decides the style: never a stay-on-top window.
  setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
  connect(qApp, &QApplication::focusChanged, this, &TVelForm::FocusChanged);
}

TVelForm::~TVelForm() {
  // Focus moves while the children are deleted (by ~QWidget, after this
  // destructor): the window is no TVelForm by then and must hear nothing.
  disconnect(qApp, &QApplication::focusChanged, this, &TVelForm::FocusChanged);
  if (FHost) FHost->removeEventFilter(this);
  emit OnFormDestroyed(this);
  GlobalParam.reset();
}

void TVelForm::SetEmbededForm(bool Value) { FEmbededForm = Value; }

QVariant TVelForm::GlobalParamstr() const { return GlobalParam->Str(); }

void TVelForm::SetGlobalParamstr(const QVariant& Value) { GlobalParam->SetStr(Value); }

bool TVelForm::FormInit() { return true; }

bool TVelForm::InvokeAction(const QString&) { return false; }

bool TVelForm::PerformInvokeRefresh() { return false; }

void TVelForm::EmbedInto(QWidget* host) {
  if (FHost) FHost->removeEventFilter(this);
  FHost = host;
  setParent(host, Qt::Widget);
  // Embedded, the window paints its own background over the host's.
  setAutoFillBackground(host != nullptr);
  if (host) {
    // A host may paint a dark role (the main window's empty workspace); a
    // widget without a role of its own takes its parent's, and its texts then
    // the matching light one. The window keeps the ordinary window roles, so
    // its captions are dark on its own background.
    setBackgroundRole(QPalette::Window);
    setGeometry(host->rect());
    host->installEventFilter(this);
  }
  SetEmbededForm(host != nullptr);
}

void TVelForm::NotifyCaptionChanged() { emit OnCaptionChanged(this); }

int TVelForm::ShowModal() { return VelDialogs::ExecModal(this); }

void TVelForm::LoadIcon(const QString& Name) {
  if (Name.isEmpty()) return;
  try {
    const QString dir = GlobalParam ? GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString() : QString();
    const QString path = dir + Name + QStringLiteral(".ico");
    if (dir.isEmpty() || !QFileInfo(path).isFile()) return;
    QImageReader reader(path);
    if (!reader.canRead()) return;
    const QIcon icon(path);
    if (icon.isNull() || icon.availableSizes().isEmpty()) return;
    setWindowIcon(icon);
  } catch (...) {
    // A bad icon never stops a window.
  }
}

bool TVelForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && isWindow()) emit OnFormActivate(this);
  return QDialog::event(e);
}

bool TVelForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FHost && e->type() == QEvent::Resize) setGeometry(FHost->rect());
  return QDialog::eventFilter(watched, e);
}

void TVelForm::keyPressEvent(QKeyEvent* e) {
  // Embedded, the window is a panel of its host: Esc and Enter do not close it.
  if (FEmbededForm) {
    QWidget::keyPressEvent(e);
    return;
  }
  QDialog::keyPressEvent(e);
}

void TVelForm::FocusChanged(QWidget* old, QWidget* now) {
  if (!FEmbededForm || !now) return;
  if ((now == this || isAncestorOf(now)) && !(old && (old == this || isAncestorOf(old)))) emit OnFormActivate(this);
}
