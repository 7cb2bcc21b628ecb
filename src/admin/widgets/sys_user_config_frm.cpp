/*
 * Lets the user edit personal name/value pairs kept by the business server, the client's mail
 * account and the log-on tip switch on three tabs. The constructor lays out the widgets; FormInit
 * then makes the server object, the parameter sets and the in-place editor and fills the pages, so
 * it has to succeed before Confirm may run. Typing in the in-place editor goes straight into the
 * row held in FEditRow, so the list is up to date whenever Confirm reads it. Entering the host or
 * user name field works out its text from the mail address.
 */
#include "admin/widgets/sys_user_config_frm.h"

#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelRecordset.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

Tfrm_sys_user_config::Tfrm_sys_user_config(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("个人设置"));
  auto* layout = new QVBoxLayout(this);
  pgc_Pages = new QTabWidget(this);
  layout->addWidget(pgc_Pages, 1);

  auto* mail = new QWidget(pgc_Pages);
  auto* mailForm = new QFormLayout(mail);
  // Adds one captioned row to the mail page per call, so the order of the calls below is the order
  // of the rows.
  auto edit = [&](const QString& caption) {
    auto* e = new QLineEdit(mail);
    mailForm->addRow(caption, e);
    return e;
  };
  edt_UserMail = edit(QStringLiteral("电子邮件地址"));
  edt_UserTitle = edit(QStringLiteral("姓名"));
  edt_Host = edit(QStringLiteral("服务器地址"));
  edt_Port = edit(QStringLiteral("端口"));
  edt_UserName = edit(QStringLiteral("用户名"));
  edt_Password = edit(QStringLiteral("密码"));
  edt_Password->setEchoMode(QLineEdit::Password);
  chk_SavePassword = new QCheckBox(QStringLiteral("保存密码"), mail);
  chk_Authorize = new QCheckBox(QStringLiteral("我的服务器需要身份验证"), mail);
  mailForm->addRow(QString(), chk_SavePassword);
  mailForm->addRow(QString(), chk_Authorize);
  mem_Signature = new QPlainTextEdit(mail);
  mailForm->addRow(QStringLiteral("个人签名"), mem_Signature);
  // The two fields are filled on focus, not on a change of the address, so the stored values
  // FormInit puts in stay until the user enters the field.
  edt_Host->installEventFilter(this);
  edt_UserName->installEventFilter(this);

  auto* info = new QWidget(pgc_Pages);
  auto* infoLayout = new QVBoxLayout(info);
  lv_UserInfo = new QTreeWidget(info);
  lv_UserInfo->setColumnCount(2);
  lv_UserInfo->setHeaderHidden(true);
  lv_UserInfo->setRootIsDecorated(false);
  lv_UserInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv_UserInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_UserInfo->setColumnWidth(0, 100);
  lv_UserInfo->setColumnWidth(1, 320);
  infoLayout->addWidget(lv_UserInfo);

  auto* other = new QWidget(pgc_Pages);
  auto* otherLayout = new QVBoxLayout(other);
  chk_ShowTip = new QCheckBox(QStringLiteral("登录时显示每日一帖"), other);
  otherLayout->addWidget(chk_ShowTip);
  otherLayout->addStretch();

  pgc_Pages->addTab(mail, QStringLiteral("个人邮箱"));
  pgc_Pages->addTab(info, QStringLiteral("个人信息"));
  pgc_Pages->addTab(other, QStringLiteral("其他"));
  pgc_Pages->setCurrentWidget(info);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_Ok = new QPushButton(QStringLiteral("确定"), this);
  btn_Ok->setDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  layout->addLayout(buttons);
  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_sys_user_config::Confirm);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(480, 400);
}

// Defined here because the header only declares Tcio_sys_system, and the unique_ptr holding it
// needs the full type to delete it.
Tfrm_sys_user_config::~Tfrm_sys_user_config() = default;

bool Tfrm_sys_user_config::FormInit() {
  if (!TVelForm::FormInit()) return false;
  // The mail servers known by domain, when the program folder has the list.
  QFile list(GlobalParam->GetValue(QStringLiteral("运行信息.运行目录")).toString() + QStringLiteral("SMTPServer.txt"));
  if (list.exists() && list.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = list.readAll();
    // The bounds check comes first and short-circuits: a list nested too deeply or with too many
    // attributes never reaches the DOM parser. Unless both steps succeed FSmtpLoaded is false and
    // HostEntered finds no server.
    FSmtpLoaded = VelXmlBoundsError(bytes).isNull() && static_cast<bool>(FSmtpList.setContent(bytes));
  }

  FRecordParam = std::make_unique<TVelParameters>();
  FSessionParam = std::make_unique<TVelParameters>();
  FSystem = std::make_unique<Tcio_sys_system>(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  // A child of the viewport, not of the list, so that the cell rectangles PlaceEditor gets from
  // visualItemRect are in the editor's own parent coordinates.
  edt_Inplace = new QLineEdit(lv_UserInfo->viewport());
  edt_Inplace->setFrame(false);
  edt_Inplace->hide();
  // Each keystroke is written to the value column of the row being edited, so no separate step is
  // needed to commit the last edit. With no row in FEditRow the text goes nowhere.
  connect(edt_Inplace, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FEditRow) FEditRow->setText(1, text);
  });
  connect(lv_UserInfo, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) { EditRow(row); });
  // The editor is a plain child widget that the list does not lay out, so it has to be moved by
  // hand when the rows scroll or a column changes width.
  connect(lv_UserInfo->verticalScrollBar(), &QScrollBar::valueChanged, this, &Tfrm_sys_user_config::PlaceEditor);
  connect(lv_UserInfo->header(), &QHeaderView::sectionResized, this, &Tfrm_sys_user_config::PlaceEditor);

  // Without a configuration the mail fields and the tip switch keep their blank state, and Confirm
  // skips them by the same test.
  if (TVelConfigurationManager* config = VelConfiguration()) {
    const TVelEmailSettings& m = config->Email();
    edt_UserMail->setText(m.UserMail());
    edt_UserTitle->setText(m.UserTitle());
    edt_Host->setText(m.Host());
    edt_Port->setText(QString::number(m.Port()));
    edt_UserName->setText(m.UserName());
    edt_Password->setText(m.Password());
    chk_SavePassword->setChecked(m.SavePassword());
    chk_Authorize->setChecked(m.Authorize());
    mem_Signature->setPlainText(m.Signature());
    chk_ShowTip->setChecked(config->AppSettings().ShowTipWhenLogin());
  }

  if (FSystem->GetUserParam(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs)) {
    lv_UserInfo->clear();
    // A result that yields no recordset leaves the list empty; otherwise each record becomes one
    // row, sName in column 0 and sValue in column 1.
    if (TVelRecordsetPtr rows = VarToRecordset(rstrs)) {
      for (rows->First(); !rows->Eof(); rows->Next())
        new QTreeWidgetItem(lv_UserInfo, {rows->AsString(QStringLiteral("sName")), rows->AsString(QStringLiteral("sValue"))});
    }
  }
  LoadPictures();
  return true;
}

void Tfrm_sys_user_config::LoadPictures() {
  // A missing or unreadable picture leaves the button as it is.
  const QString icons = GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  if (icons.isEmpty()) return;
  // The picture is chosen by caption: the button 确定 looks for 确定.bmp. Folder and caption are
  // joined with nothing between, so the configured folder has to end in a separator, and renaming
  // a button changes the file it needs.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    const QString file = icons + b->text() + QStringLiteral(".bmp");
    if (QFileInfo(file).isFile()) b->setIcon(QIcon(file));
  }
}

// Moves the one shared editor to Row. A null row, as reported when the list loses its current
// item, and the row already being edited change nothing.
void Tfrm_sys_user_config::EditRow(QTreeWidgetItem* Row) {
  if (!Row || Row == FEditRow) return;
  // setText fires textChanged. Going from a row holding "A" to one holding "B", a FEditRow still
  // set would get "B" written over its "A".
  FEditRow = nullptr;  // the text put in below is the row's own
  edt_Inplace->setText(Row->text(1));
  FEditRow = Row;
  PlaceEditor();
  edt_Inplace->show();
  edt_Inplace->setFocus();
}

void Tfrm_sys_user_config::PlaceEditor() {
  if (!FEditRow) return;
  const QRect cell = lv_UserInfo->visualItemRect(FEditRow);
  // The value column starts where column 0 ends, at x = 100 with the width set in the constructor;
  // top and height follow the row.
  edt_Inplace->setGeometry(lv_UserInfo->columnWidth(0), cell.top(), lv_UserInfo->columnWidth(1), cell.height());
}

// Looks up the SMTP server for the mail address's domain. The result replaces the host field's
// text, and it is empty when the address has no "@", no list was loaded or no entry matches.
void Tfrm_sys_user_config::HostEntered() {
  const QString mail = edt_UserMail->text();
  const int at = mail.indexOf(QLatin1Char('@'));
  const QString domain = at < 0 ? QString() : mail.mid(at + 1).trimmed().toLower();
  QString smtp;
  if (!domain.isEmpty() && FSmtpLoaded) {
    for (QDomElement e = FSmtpList.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
      if (e.hasAttribute(QStringLiteral("name")) && e.hasAttribute(QStringLiteral("smtp")) &&
          e.attribute(QStringLiteral("name")) == domain) {
        smtp = e.attribute(QStringLiteral("smtp"));
        // The first matching entry wins, so the order of the list matters for a repeated domain.
        break;
      }
    }
  }
  edt_Host->setText(smtp);
}

void Tfrm_sys_user_config::UserNameEntered() {
  const QString mail = edt_UserMail->text();
  const int at = mail.indexOf(QLatin1Char('@'));
  if (at >= 0) edt_UserName->setText(mail.left(at));
}

bool Tfrm_sys_user_config::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    if (watched == edt_Host) HostEntered();
    if (watched == edt_UserName) UserNameEntered();
  }
  // The event is passed on after the fill, so the field still takes the focus unless the base
  // class stops it.
  return TVelForm::eventFilter(watched, e);
}

void Tfrm_sys_user_config::Confirm() {
  // The personal values; a failure has been reported and the mail settings
  // are kept all the same.
  FSessionParam->Clear();
  for (int i = 0; i < lv_UserInfo->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lv_UserInfo->topLevelItem(i);
    FSessionParam->SetValue(row->text(0), row->text(1));
  }
  FSystem->SetUserParam(GlobalParamstr(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs);

  if (TVelConfigurationManager* config = VelConfiguration()) {
    // A reference to the configuration's own settings, so the setters below act on them and not on
    // a copy.
    TVelEmailSettings& m = config->Email();
    m.SetUserMail(edt_UserMail->text());
    m.SetUserTitle(edt_UserTitle->text());
    m.SetHost(edt_Host->text());
    bool number = false;
    const int port = edt_Port->text().trimmed().toInt(&number);
    // " 587 " is stored as 587; blank text or "abc" fails the conversion and gives 25, the
    // standard SMTP port.
    m.SetPort(number ? port : 25);
    m.SetUserName(edt_UserName->text());
    m.SetPassword(edt_Password->text());
    m.SetSavePassword(chk_SavePassword->isChecked());
    m.SetAuthorize(chk_Authorize->isChecked());
    m.SetSignature(mem_Signature->toPlainText());
    config->AppSettings().SetShowTipWhenLogin(chk_ShowTip->isChecked());
  }
  accept();
}
