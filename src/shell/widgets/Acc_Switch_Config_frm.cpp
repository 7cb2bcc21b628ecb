/*
 * Asks where a suite's database should move and hands the answer out as a kind, a connection
 * string without a password, and a separate password. SetDBType first blocks the kind the suite
 * already has, leaving the other to choose. btn_OkClick checks the chosen target before the dialog
 * closes, and ConnectionString relies on that check, because it parses the typed string without
 * catching errors. Neither kind is selected at the start.
 */
#include "shell/widgets/Acc_Switch_Config_frm.h"

#include "core/VelDatabase.h"
#include "base/VelError.h"
#include "platform/ado/VelConnection.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "shell/widgets/Acc_Connect_frm.h"
#include "shell/widgets/Acc_Server_frm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfrm_acc_switch_config::Tfrm_acc_switch_config(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("数据库切换"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  rb_Access = new QRadioButton(QStringLiteral("切换为 Access 数据库"), this);
  edt_Location = new QLineEdit(this);
  btn_Location = new QPushButton(QStringLiteral("..."), this);
  rb_SqlServer = new QRadioButton(QStringLiteral("切换为 SQL Server 数据库"), this);
  edt_Connection = new QLineEdit(this);
  btn_Connection = new QPushButton(QStringLiteral("..."), this);
  for (QPushButton* b : {btn_Location, btn_Connection}) b->setFixedWidth(28);
  grid->addWidget(rb_Access, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("数据库位置"), this), 1, 0);
  grid->addWidget(edt_Location, 1, 1);
  grid->addWidget(btn_Location, 1, 2);
  grid->addWidget(rb_SqlServer, 2, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("连接字符串"), this), 3, 0);
  grid->addWidget(edt_Connection, 3, 1);
  grid->addWidget(btn_Connection, 3, 2);
  chk_SavePassword = new QCheckBox(QStringLiteral("保存密码"), this);
  chk_SavePassword->setEnabled(false);
  grid->addWidget(chk_SavePassword, 4, 1, 1, 2);
  // Saving a password makes sense for the server target only, so the box follows that choice.
  connect(rb_SqlServer, &QRadioButton::toggled, chk_SavePassword, &QWidget::setEnabled);
  layout->addLayout(grid);
  layout->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  resize(460, height());

  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_acc_switch_config::btn_OkClick);
  connect(btn_Location, &QPushButton::clicked, this, [this] {
    // A save dialog, since the target file need not exist yet.
    const QString f =
        VelFileDialogs::SaveFileName(this, QStringLiteral("数据库位置"), QStringLiteral("Access数据库文件(*.mdb)|*.mdb"));
    if (!f.isEmpty()) edt_Location->setText(f);
  });
  connect(btn_Connection, &QPushButton::clicked, this, [this] {
    Tfrm_Acc_MsSQLConnect dialog(this);
    if (VelDialogs::ExecModal(&dialog) != mrOk) return;
    edt_Connection->setText(dialog.ConnectionString());
    // Kept apart because the dialog's connection string holds no password.
    FPassword = dialog.Password();
  });
}

// Returns an empty string while nothing is selected; btn_OkClick lets the dialog close only after
// a choice. The same names are stored as the suite's kind and come back through SetDBType at a
// later switch.
QString Tfrm_acc_switch_config::DBType() const {
  if (rb_Access->isChecked()) return QStringLiteral("Access");
  if (rb_SqlServer->isChecked()) return QStringLiteral("SqlServer");
  return QString();
}

// Value is the suite's present kind, not the target. Its radio button is disabled together with
// its edit and browse button; as no choice is preselected, the user cannot pick it. A kind other
// than these two raises an error, so the caller must be ready to catch it.
void Tfrm_acc_switch_config::SetDBType(const QString& Value) {
  switch (DatabaseKindFromName(Value)) {
    case dbkAccess:
      for (QWidget* w : std::initializer_list<QWidget*>{rb_Access, edt_Location, btn_Location}) w->setEnabled(false);
      break;
    case dbkSqlServer:
      for (QWidget* w : std::initializer_list<QWidget*>{rb_SqlServer, edt_Connection, btn_Connection}) w->setEnabled(false);
      break;
    default:
      throw EVelError(QStringLiteral("无法识别的数据库类型 ") + Value);
  }
}

QString Tfrm_acc_switch_config::ConnectionString() const {
  if (rb_Access->isChecked())
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=%1;Persist Security Info=False").arg(edt_Location->text().trimmed());
  // The string is stored with the suite: rebuilt without any password.
  const TVelConnectionInfo info = VelParseConnectionString(edt_Connection->text().trimmed());
  // Only host, port, database and user survive the rebuild; any other item typed into the string
  // is dropped.
  return VelBuildSqlServerConnectionString(info.Host, info.Port, info.Database, info.User);
}

// The password given in the connection dialog wins; one typed into the string counts only if that
// is empty. A string that cannot be parsed gives an empty password instead of an error.
QString Tfrm_acc_switch_config::Password() const {
  if (!FPassword.isEmpty()) return FPassword;
  try {
    return VelParseConnectionString(edt_Connection->text().trimmed()).Password;
  } catch (const EVelError&) {
    return QString();
  }
}

// Both tests are needed: disabling the box keeps its tick, so switching back to Access would
// otherwise still report a wish to save.
bool Tfrm_acc_switch_config::SavePassword() const { return rb_SqlServer->isChecked() && chk_SavePassword->isChecked(); }

void Tfrm_acc_switch_config::btn_OkClick() {
  if (rb_Access->isChecked()) {
    if (edt_Location->text().trimmed().isEmpty()) {
      VelDialogs::ShowInfo(QStringLiteral("请指定数据库位置。"));
      return;
    }
  } else if (rb_SqlServer->isChecked()) {
    if (edt_Connection->text().trimmed().isEmpty()) {
      VelDialogs::ShowInfo(QStringLiteral("请指定数据库连接字符串。"));
      return;
    }
    // A string that cannot be parsed and one that leads to another engine end in the same handler,
    // so both show a message and leave the dialog open. The throw inside the try serves the second
    // case.
    try {
      if (VelParseConnectionString(edt_Connection->text().trimmed()).Engine != TVelDbEngine::dePostgreSQL)
        throw EVelError(QStringLiteral("请指定数据库连接字符串。"));
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
      return;
    }
  } else {
    VelDialogs::ShowInfo(QStringLiteral("请选择一个数据库类型。"));
    return;
  }
  accept();
}
