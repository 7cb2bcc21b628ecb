/*
 * Collects the server location, suite, user code and password, and gathers the server's answers in
 * GlobalParam, which the caller reads after an OK. SetConfiguration must come before FormInit,
 * which fills the fields from the configuration; done writes them back. btn_OkClick runs
 * DoCheckSystem and then DoLogin, and both send their remote call through CallWaiting, which keeps
 * a nested event loop going while a worker thread does the call. The suite list is loaded when the
 * combo box is entered while FAccountLoaded is false, and a change of address, port or user code
 * clears that flag.
 */
#include "shell/widgets/App_login_frm.h"

#include "controls/VelEdit.h"
#include "core/Acc_Books.h"
#include "core/VelConfiguration.h"
#include "core/VelDatabase.h"
#include "base/VelError.h"
#include "core/VelPasswordRule.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "suites/VelAccountSuiteManager.h"
#include "shell/widgets/Acc_mtn_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProcess>
#include <QPushButton>

namespace {

QString ParamText(const TVelParameters& p, const char* name) { return p.GetValue(QString::fromUtf8(name)).toString(); }

}  // namespace

Tfrm_App_login::Tfrm_App_login(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("用户登录"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(360, 224);

  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, 360, 60);
  Image1->setScaledContents(true);

  edtServerAddress = new TVelEdit(this);
  edtServerAddress->_EditLabel()->SetCaption(QStringLiteral("服务器地址"));
  edtServerAddress->Set_LabelPosition(lpLeft);
  edtServerAddress->SetBounds(80, 68, 140, 25);
  edtServerPort = new TVelEdit(this);
  edtServerPort->_EditLabel()->SetCaption(QStringLiteral("端口号"));
  edtServerPort->Set_LabelPosition(lpLeft);
  edtServerPort->SetBounds(275, 68, 75, 25);

  Label1 = new QLabel(QStringLiteral("账套名称"), this);
  Label1->setGeometry(20, 100, 58, 25);
  cboAccounts = new QComboBox(this);
  cboAccounts->setGeometry(80, 99, 250, 25);
  cboAccounts->setEditable(false);
  cboAccounts->setMaxVisibleItems(20);
  Label1->setBuddy(cboAccounts);
  imgLoading = new QLabel(this);
  imgLoading->setGeometry(334, 103, 16, 16);
  imgLoading->hide();

  edtUserCode = new TVelEdit(this);
  edtUserCode->_EditLabel()->SetCaption(QStringLiteral("登录名称"));
  edtUserCode->Set_LabelPosition(lpLeft);
  edtUserCode->SetBounds(80, 130, 270, 25);
  edtUserCode->Set_Empty(false);
  edtPassword = new TVelEdit(this);
  edtPassword->_EditLabel()->SetCaption(QStringLiteral("登录密码"));
  edtPassword->Set_LabelPosition(lpLeft);
  edtPassword->SetBounds(80, 160, 270, 25);
  edtPassword->SetPasswordChar(QLatin1Char('*'));
  // Whatever a password change may set can be typed here.
  edtPassword->SetMaxLength(kVelPasswordMaxLength);

  btnAccountManager = new QPushButton(QStringLiteral("账套管理"), this);
  btnAccountManager->setGeometry(10, 192, 80, 25);
  // Click focus keeps this button and "取消" out of the Tab order set up below.
  btnAccountManager->setFocusPolicy(Qt::ClickFocus);
  btn_Ok = new QPushButton(QStringLiteral("确定"), this);
  btn_Ok->setGeometry(190, 192, 75, 25);
  btn_Ok->setDefault(true);
  btn_Ok->setAutoDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setGeometry(275, 192, 75, 25);
  btn_Cancel->setFocusPolicy(Qt::ClickFocus);
  lblBusy = new QLabel(this);
  lblBusy->setGeometry(10, 192, 175, 25);
  lblBusy->hide();

  // Tab order: suite, address, port, user code, password, then "确定", so
  // the user types the name, then the password, and goes on to log on.
  setTabOrder(cboAccounts, edtServerAddress);
  setTabOrder(edtServerAddress, edtServerPort);
  setTabOrder(edtServerPort, edtUserCode);
  setTabOrder(edtUserCode, edtPassword);
  setTabOrder(edtPassword, btn_Ok);

  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_App_login::btn_OkClick);
  connect(btn_Cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnAccountManager, &QPushButton::clicked, this, &Tfrm_App_login::btnAccountManagerClick);
  auto invalidate = [this] { FAccountLoaded = false; };
  connect(edtServerAddress, &TVelEdit::textChanged, this, invalidate);
  connect(edtServerPort, &TVelEdit::textChanged, this, invalidate);
  connect(edtUserCode, &TVelEdit::textChanged, this, invalidate);

  cboAccounts->installEventFilter(this);
  edtPassword->installEventFilter(this);
  // The password edit never shows a context menu.
  edtPassword->setContextMenuPolicy(Qt::NoContextMenu);
}

Tfrm_App_login::~Tfrm_App_login() = default;

bool Tfrm_App_login::FormInit() {
  const bool result = TVelForm::FormInit();
  const QString runPath = ParamText(*GlobalParam, "运行信息.运行目录");
  const QString iconPath = ParamText(*GlobalParam, "运行信息.Icon目录");
  // Built before the remembered suite is added, because AddAccount takes the kind's icon from it.
  // Without an icon parameter the Icon folder below the run folder serves.
  ImageList = std::make_unique<TVelImageList>(iconPath.isEmpty() ? runPath + QStringLiteral("Icon/") : iconPath);
  // The banner: a "Login.bmp" beside the program, else the program's own
  // from its Image folder.
  const QString imagePath = ParamText(*GlobalParam, "运行信息.Image目录");
  // The first file that exists and loads as a picture wins; one that cannot be decoded is passed
  // over, and without any of the four the banner stays blank. The names are joined without a
  // separator, so both folders must end in a slash.
  for (const QString& banner : {runPath + QStringLiteral("Login.bmp"), imagePath + QStringLiteral("Login.bmp"),
                                imagePath + QStringLiteral("Login.png"), imagePath + QStringLiteral("Login.svg")}) {
    if (!QFileInfo::exists(banner)) continue;
    const QPixmap picture(banner);
    if (picture.isNull()) continue;
    Image1->setPixmap(picture);
    break;
  }
  if (FConfig) {
    TVelAppSettings& app = FConfig->AppSettings();
    edtServerAddress->Set_Value(app.ServerAddress());
    edtServerPort->Set_Value(app.ServerPort());
    edtUserCode->Set_Value(app.UserCode());
    // The remembered suite gives the combo box a current item, so btn_OkClick can go ahead without
    // the list ever being loaded.
    if (!app.AccountName().isEmpty()) {
      AddAccount(app.AccountName(), app.GetSetting(QStringLiteral("DatabaseKind")));
      cboAccounts->setCurrentIndex(0);
    }
  }
  FAccountLoaded = false;
  const QString gif = iconPath + QStringLiteral("loading.gif");
  if (QFileInfo::exists(gif)) {
    FLoadingMovie = new QMovie(gif, QByteArray(), this);
    imgLoading->setMovie(FLoadingMovie);
    FLoadingMovie->start();
  }
  MergeAccParams();
  edtPassword->setFocus();
  return result;
}

void Tfrm_App_login::MergeAccParams() {
  const QString runPath = ParamText(*GlobalParam, "运行信息.运行目录");
  try {
    GlobalParam->AddParamstr(TAccParam(runPath).AccParamstr());
  } catch (const EVelError&) {
    // Without a readable config.mdb there are no installation parameters.
  }
}

// Address "srv" with port "8080" gives "srv:8080", and without a port just "srv". Two empty fields
// give an empty location, which cboAccountsEnter and DoCheckSystem take as a local installation.
QString Tfrm_App_login::GetServerLocation() const {
  QString location = edtServerAddress->text().trimmed();
  const QString port = edtServerPort->text().trimmed();
  if (!port.isEmpty()) location += QLatin1Char(':') + port;
  return location;
}

// The name is turned into a kind and back, so the icon lookup and AccountDBKinds share one
// spelling whatever the source wrote. A suite name added twice is listed twice, but the hash keeps
// the kind of the last one.
void Tfrm_App_login::AddAccount(const QString& Name, const QString& KindName) {
  const QString kind = DatabaseKindToName(DatabaseKindFromName(KindName));
  cboAccounts->addItem(ImageList ? ImageList->IconByName(kind) : QIcon(), Name);
  AccountDBKinds.insert(Name, kind);
}

void Tfrm_App_login::LoadLocalAccounts() {
  TVelAccountSuiteManager manager(ParamText(*GlobalParam, "运行信息.运行目录"));
  for (int i = 0; i < manager.Count(); ++i) {
    const TVelAccountSuite& s = manager.Item(i);
    if (s.ServerName.isEmpty()) AddAccount(s.Name, s.DatabaseKind);
  }
}

void Tfrm_App_login::LoadServerAccounts() {
  GlobalParam->SetValue(QStringLiteral("帐套信息.帐套位置"), GetServerLocation());
  Tcio_sys_system proxy(GetServerLocation());
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetAccLst(GlobalParamstr(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0)
    throw EVelError(rststr);
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs))
    for (rs->First(); !rs->Eof(); rs->Next())
      AddAccount(rs->AsString(QStringLiteral("帐套名称")), rs->AsString(QStringLiteral("数据库类型")));
}

void Tfrm_App_login::cboAccountsEnter() {
  // The event filter calls this on each focus and mouse press, so a loaded list returns at once.
  // FAccountLoading stops re-entry: processEvents below may deliver such an event while the first
  // call is still at work.
  if (FAccountLoaded || FAccountLoading) return;
  FAccountLoading = true;
  btn_Ok->setEnabled(false);
  cboAccounts->setEnabled(false);
  imgLoading->show();
  try {
    // Lets the disabled controls and the loading picture be painted before the load occupies this
    // thread.
    QApplication::processEvents();
    cboAccounts->clear();
    AccountDBKinds.clear();
    const QString location = GetServerLocation();
    if (location.isEmpty() || location == QLatin1String("127.0.0.1"))
      LoadLocalAccounts();
    else
      LoadServerAccounts();
    FAccountLoaded = true;
    if (cboAccounts->isVisible()) cboAccounts->showPopup();
  } catch (const EVelError& e) {
    // FAccountLoaded is still false here, so the next entry of the combo box tries again.
    ShowMessageBox(e.Message());
  }
  FAccountLoading = false;
  btn_Ok->setEnabled(true);
  cboAccounts->setEnabled(true);
  imgLoading->hide();
}

bool Tfrm_App_login::eventFilter(QObject* watched, QEvent* e) {
  // A mouse press counts too, since a combo box that already has the focus gets no new FocusIn.
  // The event is not swallowed here, so the combo box can still handle it afterwards.
  if (watched == cboAccounts && (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)) cboAccountsEnter();
  // Enter in the password logs on (the edit would move on to the next control).
  if (watched == edtPassword && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // click() does nothing on a disabled button, so Enter during a running call starts no second
      // one.
      btn_Ok->click();
      return true;
    }
  }
  return TVelForm::eventFilter(watched, e);
}

void Tfrm_App_login::btn_OkClick() {
  if (!edtUserCode->_Validity()) return;
  if (cboAccounts->currentIndex() < 0) {
    ShowMessageBox(QStringLiteral("请选择一个登录帐套"));
    return;
  }
  GlobalParam->SetValue(QStringLiteral("帐套信息.帐套位置"), GetServerLocation());
  GlobalParam->SetValue(QStringLiteral("帐套信息.帐套名称"), cboAccounts->currentText());
  // The order counts: DoCheckSystem merges its answer into GlobalParam, and DoLogin sends that
  // merged set. A failed check skips the log-on and leaves the dialog open for another try.
  if (DoCheckSystem() && DoLogin()) SetModalResult(mrOk);
}

// True means that the call ended, not that it succeeded: result 0 is reported in a box here and
// still gives true, so callers also test Answer.result. False is a cancelled wait, and Answer is
// then untouched.
bool Tfrm_App_login::CallWaiting(const QString& Text, std::function<TCallAnswer()> Call, TCallAnswer& Answer) {
  struct TOutcome {
    TCallAnswer Answer;
    std::exception_ptr Error;
  };
  FWaitCancelled = false;
  lblBusy->setText(Text);
  btnAccountManager->hide();
  lblBusy->show();
  btn_Ok->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QEventLoop loop;
  QFutureWatcher<TOutcome> watcher;
  // Connected before the watcher gets its future, so that the end of even a very short call stops
  // the loop.
  connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  FWaitLoop = &loop;
  // The call owns copies of what it needs: a cancelled wait leaves it to
  // finish on its own.
  watcher.setFuture(QtConcurrent::run([call = std::move(Call)]() {
    TOutcome o;
    // QtConcurrent would replace an exception not derived from QException by a
    // QUnhandledException. Stored as an exception_ptr it keeps its type, so an EVelError arrives
    // as one in the window's thread.
    try {
      o.Answer = call();
    } catch (...) {
      o.Error = std::current_exception();
    }
    return o;
  }));
  if (!watcher.isFinished()) loop.exec();
  FWaitLoop = nullptr;
  QApplication::restoreOverrideCursor();
  lblBusy->hide();
  btnAccountManager->show();
  btn_Ok->setEnabled(true);
  // The cancel flag must be tested before result(), which would block the window until the
  // unfinished call ends.
  if (FWaitCancelled || !watcher.isFinished()) return false;
  const TOutcome o = watcher.result();
  if (o.Error) std::rethrow_exception(o.Error);
  Answer = o.Answer;
  if (Answer.result == 0) ShowRemoteCallError(QVariant(), QVariant(), QVariant(), Answer.rstno, Answer.rststr);
  return true;
}

bool Tfrm_App_login::DoCheckSystem() {
  // Read here and captured by value: the worker may outlive the dialog after a cancel, so it must
  // not reach GlobalParam or the edits.
  const QString location = ParamText(*GlobalParam, "帐套信息.帐套位置");
  const QVariant global = GlobalParamstr();
  TCallAnswer answer;
  if (!CallWaiting(QStringLiteral("正在连接服务器，请稍候…"),
                   [location, global] {
                     Tcio_sys_system proxy(location);
                     proxy.SetSilenceMode(true);  // the box comes from the window's thread
                     TCallAnswer a;
                     a.result = proxy.CheckSystem(global, QVariant(), QVariant(), a.rstno, a.rststr, a.rstrs);
                     return a;
                   },
                   answer) ||
      answer.result == 0)
    return false;
  // Merged before the tests below, so that they see the folders, version and suite kind as the
  // server's answer leaves them.
  GlobalParam->AddParamstr(answer.rstrs);

  if (ParamText(*GlobalParam, "帐套信息.帐套位置").isEmpty()) {
    const QString client = ParamText(*GlobalParam, "运行信息.运行目录");
    const QString server = ParamText(*GlobalParam, "运行信息.服务目录");
    // With a local installation client and server must share one folder. cleanPath removes
    // trailing slashes and dots, so "/opt/app/" equals "/opt/app/.", and case is ignored.
    if (QDir::cleanPath(client).compare(QDir::cleanPath(server), Qt::CaseInsensitive) != 0) {
      const QString nl = QStringLiteral("\r\n");
      const QString repair = client + QStringLiteral("安装.sh");
      const QString text = QStringLiteral("当前客户端所在目录为：") + nl + client + nl + nl + QStringLiteral("当前服务端所在目录为：") + nl +
                           server + nl + nl + QStringLiteral("两者目录不一致，系统无法运行，您可以尝试以下操作：") + nl + nl +
                           QStringLiteral("1. 重新安装本软件。") + nl + QStringLiteral("2. 运行文件：") + repair +
                           QStringLiteral(" 进行修复并重新运行客户端") + nl + nl + QStringLiteral("现在是否需要运行 ") + repair +
                           QStringLiteral(" 尝试进行修复？");
      // The log-on fails whatever the user answers; a started repair script can run on by itself
      // after this program ends.
      if (VelDialogs::MessageBox(text, QStringLiteral("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes)
        QProcess::startDetached(QStringLiteral("/bin/sh"), {repair}, client);  // an argument list, no command line
      return false;
    }
  }
  const QString platform = ParamText(*GlobalParam, "运行信息.平台版本");
  // An exact text match: "5" or "5.0.1" is refused, and so is an empty version.
  if (platform != QLatin1String("5.0")) {
    ShowMessageBox(QStringLiteral("数据库要求的平台版本为 %1，当前平台的版本为 %2，系统无法运行。").arg(platform, QStringLiteral("5.0")));
    return false;
  }
  AccountDBKinds.insert(ParamText(*GlobalParam, "帐套信息.帐套名称"),
                        DatabaseKindToName(DatabaseKindFromName(ParamText(*GlobalParam, "帐套信息.帐套类型"))));
  return true;
}

bool Tfrm_App_login::DoLogin() {
  const QString location = ParamText(*GlobalParam, "帐套信息.帐套位置");
  const QVariant global = GlobalParamstr();
  SessionParam.SetValue(QStringLiteral("UserCode"), edtUserCode->text());
  SessionParam.SetValue(QStringLiteral("Password"), edtPassword->text());
  const QVariant session = SessionParam.Str();
  // The password does not stay in the dialog's set longer than the call needs it.
  SessionParam.SetValue(QStringLiteral("Password"), QVariant());
  TCallAnswer answer;
  // After failed attempts the server answers only after a pause: the
  // dialog says so and stays responsive.
  if (!CallWaiting(QStringLiteral("正在登录，请稍候…"),
                   [location, global, session] {
                     Tcio_sys_system proxy(location);
                     proxy.SetSilenceMode(true);
                     TCallAnswer a;
                     a.result = proxy.Login(global, QVariant(), session, a.rstno, a.rststr, a.rstrs);
                     return a;
                   },
                   answer) ||
      answer.result == 0)
    return false;
  GlobalParam->AddParamstr(answer.rstrs);
  return true;
}

void Tfrm_App_login::btnAccountManagerClick() {
  MergeAccParams();
  Tfrm_Acc_mtn window(this);
  window.SetGlobalParamstr(GlobalParamstr());
  try {
    window.FormInit();
    VelDialogs::ExecModal(&window);
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message());
  }
  // The suite window may have changed the suites, so the list is loaded anew at the next entry,
  // even when the window ended with an error.
  FAccountLoaded = false;
}

// Writes back the fields that FormInit reads; the password is not among them.
void Tfrm_App_login::SaveToConfiguration() {
  if (!FConfig) return;
  TVelAppSettings& app = FConfig->AppSettings();
  app.SetServerAddress(edtServerAddress->text());
  app.SetServerPort(edtServerPort->text());
  app.SetUserCode(edtUserCode->text());
  if (cboAccounts->currentIndex() >= 0) {
    const QString name = cboAccounts->currentText();
    app.SetAccountName(name);
    if (AccountDBKinds.contains(name)) app.SetSetting(QStringLiteral("DatabaseKind"), AccountDBKinds.value(name));
  }
}

void Tfrm_App_login::done(int r) {
  // Closing while a call runs ends the wait; its answer is dropped.
  if (FWaitLoop) {
    // This runs inside CallWaiting's own event loop. quit() only asks that loop to end, and
    // CallWaiting resumes after done returns, so the flag must stand by then to make it drop the
    // answer.
    FWaitCancelled = true;
    FWaitLoop->quit();
  }
  SaveToConfiguration();
  TVelForm::done(r);
}
