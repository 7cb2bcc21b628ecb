/*
 * Lets the user describe a database connection either as a file or as a PostgreSQL server, and
 * turns the fields into a connection string and back. SetConnectionString parses a string into the
 * fields and picks the form; ConnectionString builds the string for whichever radio button is
 * checked. CheckFields guards both the test and the OK button, so ConnectionString is meant to be
 * read after it has returned an empty message. The typed password travels apart from the string,
 * through the open options of the test.
 */
#include "editors/widgets/sys_connection_string_frm.h"

#include "base/VelError.h"
#include "platform/ado/VelConnection.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace VelConnectionStringFrm {

QString ConS(const char* utf8) { return QString::fromUtf8(utf8); }

// The file path is appended directly: "D:\a.mdb" gives "Provider=Microsoft.Jet.OLEDB.4.0;Data
// Source=D:\a.mdb".
const char* const kConJetPrefix = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";

}  // namespace VelConnectionStringFrm

using namespace VelConnectionStringFrm;

// Splits at each ";" and drops the items whose key, trimmed and with case ignored, is "password"
// or "pwd". "Data Source=x;PWD=1;User ID=u" becomes "Data Source=x;User ID=u". The other items
// keep their text and order, and empty items stay, so a trailing ";" survives.
QString VelConnectionStringWithoutPassword(const QString& ConnectionString) {
  QStringList kept;
  for (const QString& item : ConnectionString.split(QLatin1Char(';'))) {
    const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
    if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
      continue;
    kept << item;
  }
  return kept.join(QLatin1Char(';'));
}

Tfrm_sys_connection_string::Tfrm_sys_connection_string(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(ConS("数据连接"));
  auto* layout = new QVBoxLayout(this);
  rbFile = new QRadioButton(ConS("帐套文件"), this);
  rbFile->setObjectName(ConS("rbFile"));
  layout->addWidget(rbFile);
  auto* fileRow = new QHBoxLayout;
  edtFile = new QLineEdit(this);
  edtFile->setObjectName(ConS("edtFile"));
  btnBrowse = new QPushButton(ConS("..."), this);
  btnBrowse->setObjectName(ConS("btnBrowse"));
  btnBrowse->setAutoDefault(false);
  fileRow->addWidget(edtFile, 1);
  fileRow->addWidget(btnBrowse);
  layout->addLayout(fileRow);

  rbServer = new QRadioButton(ConS("PostgreSQL 服务器"), this);
  rbServer->setObjectName(ConS("rbServer"));
  layout->addWidget(rbServer);
  auto* form = new QFormLayout;
  edtHost = new QLineEdit(this);
  edtHost->setObjectName(ConS("edtHost"));
  spnPort = new QSpinBox(this);
  spnPort->setObjectName(ConS("spnPort"));
  spnPort->setRange(0, 65535);
  // Qt shows the special text in place of the minimum, so port 0 reads as "默认".
  spnPort->setSpecialValueText(ConS("默认"));
  edtDatabase = new QLineEdit(this);
  edtDatabase->setObjectName(ConS("edtDatabase"));
  edtUser = new QLineEdit(this);
  edtUser->setObjectName(ConS("edtUser"));
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName(ConS("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPassword->setToolTip(ConS("只用于测试连接，不会写入连接字符串"));
  form->addRow(ConS("服务器"), edtHost);
  form->addRow(ConS("端口"), spnPort);
  form->addRow(ConS("数据库"), edtDatabase);
  form->addRow(ConS("用户名"), edtUser);
  form->addRow(ConS("密码"), edtPassword);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  btnTest = new QPushButton(ConS("测试连接"), this);
  btnTest->setObjectName(ConS("btnTest"));
  buttons->addWidget(btnTest);
  buttons->addStretch(1);
  btnOK = new QPushButton(ConS("确定"), this);
  btnCancel = new QPushButton(ConS("取消"), this);
  // An auto-default button in a QDialog is pressed by Enter; with it off, Enter in a field neither
  // tests nor closes the dialog.
  for (QPushButton* b : {btnTest, btnOK, btnCancel}) b->setAutoDefault(false);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  rbFile->setChecked(true);
  // The two radio buttons share a parent and exclude each other, so a change of either one toggles
  // rbFile and one connection is enough.
  connect(rbFile, &QRadioButton::toggled, this, [this] { UpdateControls(); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    const QString file =
        VelFileDialogs::OpenFileName(this, ConS("选择帐套文件"), ConS("帐套文件(*.mdb;*.db)|*.mdb;*.db|所有文件(*.*)|*.*"), edtFile->text());
    // An empty answer leaves the path already typed.
    if (!file.isEmpty()) edtFile->setText(file);
  });
  connect(btnTest, &QPushButton::clicked, this, [this] { TestConnection(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // rbFile was checked before its signal was connected, so the first enabling has to be done here.
  UpdateControls();
}

Tfrm_sys_connection_string::~Tfrm_sys_connection_string() = default;

bool Tfrm_sys_connection_string::IsServer() const { return rbServer->isChecked(); }

void Tfrm_sys_connection_string::SetServer(bool Value) {
  (Value ? rbServer : rbFile)->setChecked(true);
  // Checking a button that is already checked emits no signal, so the controls are updated
  // explicitly.
  UpdateControls();
}

// Only the enabling changes; the fields of the other form keep their text, and switching back and
// forth loses nothing.
void Tfrm_sys_connection_string::UpdateControls() {
  const bool server = IsServer();
  edtFile->setEnabled(!server);
  btnBrowse->setEnabled(!server);
  for (QWidget* w : std::initializer_list<QWidget*>{edtHost, spnPort, edtDatabase, edtUser, edtPassword}) w->setEnabled(server);
}

void Tfrm_sys_connection_string::SetConnectionString(const QString& Value) {
  // Everything is cleared first, the password too, so nothing of an earlier string remains when
  // the new one is empty or unreadable.
  for (QLineEdit* e : {edtFile, edtHost, edtDatabase, edtUser, edtPassword}) e->clear();
  spnPort->setValue(0);
  if (Value.trimmed().isEmpty()) {
    SetServer(false);
    return;
  }
  try {
    // Parsing comes before any field is filled: when it throws, the handler below finds the fields
    // still empty.
    const TVelConnectionInfo info = VelParseConnectionString(Value);
    if (info.Engine == TVelDbEngine::deSQLite) {
      edtFile->setText(info.FileName);
      SetServer(false);
    } else {
      edtHost->setText(info.Host);
      spnPort->setValue(info.Port);
      edtDatabase->setText(info.Database);
      edtUser->setText(info.User);
      SetServer(true);
    }
  } catch (const EVelError&) {
    SetServer(false);
  }
}

QString Tfrm_sys_connection_string::ConnectionString() const {
  // The texts are trimmed here just as in CheckFields, so the text checked is the text used.
  if (!IsServer()) return QString::fromUtf8(kConJetPrefix) + edtFile->text().trimmed();
  return VelBuildSqlServerConnectionString(edtHost->text().trimmed(), spnPort->value(), edtDatabase->text().trimmed(),
                                           edtUser->text().trimmed());
}

// Looks only at the fields of the chosen form, top to bottom, and returns the message of the first
// fault. Port and password are not checked, since a port of 0 and an empty password are accepted.
QString Tfrm_sys_connection_string::CheckFields() const {
  struct TField {
    const QLineEdit* Edit;
    const char* Caption;
  };
  const QVector<TField> fields = IsServer() ? QVector<TField>{{edtHost, "服务器"}, {edtDatabase, "数据库"}, {edtUser, "用户名"}}
                                            : QVector<TField>{{edtFile, "帐套文件"}};
  for (const TField& f : fields) {
    const QString text = f.Edit->text().trimmed();
    if (text.isEmpty()) return ConS("请输入%1。").arg(ConS(f.Caption));
    // A ";" would end the item and start another one in the string.
    if (text.contains(QLatin1Char(';'))) return ConS("%1中不能有“;”。").arg(ConS(f.Caption));
  }
  return QString();
}

bool Tfrm_sys_connection_string::TestConnection() {
  const QString fault = CheckFields();
  if (!fault.isEmpty()) {
    VelDialogs::ShowWarning(fault);
    return false;
  }
  try {
    TVelOpenOptions options;
    options.Password = edtPassword->text();
    // Only success matters here: the opened connection is not kept, and a failure arrives as an
    // EVelError whose message is shown.
    TVelConnection::Open(ConnectionString(), options);
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(ConS("测试连接失败：%1").arg(e.Message()));
    return false;
  }
  VelDialogs::ShowInfo(ConS("测试连接成功。"));
  return true;
}

// Closes the dialog once the fields pass the check; no connection test is required, so a server
// that is down can still be entered.
void Tfrm_sys_connection_string::btnOKClick() {
  const QString fault = CheckFields();
  if (!fault.isEmpty()) {
    VelDialogs::ShowWarning(fault);
    return;
  }
  accept();
}
