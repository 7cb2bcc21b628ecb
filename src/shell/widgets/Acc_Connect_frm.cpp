/*
 * Gathers what is needed to reach a suite's database and turns it into a connection string. Each
 * of the two dialogs builds its string from the edits whenever it is asked, so nothing is cached
 * and a later edit shows up in the next call. Both take their closing buttons from
 * VelAccOkCancelRow and accept on OK without checking the fields.
 */
#include "shell/widgets/Acc_Connect_frm.h"

#include "core/VelDatabase.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "shell/widgets/Acc_Server_frm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_Acc_AccessConnect::Tfrm_Acc_AccessConnect(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Access数据库连接"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* row = new QHBoxLayout;
  edt_File = new QLineEdit(this);
  btn_Browse = new QPushButton(QStringLiteral("..."), this);
  btn_Browse->setFixedWidth(28);
  row->addWidget(edt_File, 1);
  row->addWidget(btn_Browse);
  form->addRow(QStringLiteral("数据库文件"), row);
  layout->addLayout(form);
  layout->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  connect(btn_Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_Browse, &QPushButton::clicked, this, [this] {
    const QString f = VelFileDialogs::OpenFileName(this, QStringLiteral("数据库文件"), QStringLiteral("Access文件|*.MDB;*.mdb"));
    // Cancelling the file dialog gives an empty name, which must not wipe a path already entered.
    if (!f.isEmpty()) edt_File->setText(f);
  });
}

QString Tfrm_Acc_AccessConnect::ConnectionString() const {
  return BuildAccessConnectionString(edt_File->text().trimmed(), false);
}

Tfrm_Acc_MsSQLConnect::Tfrm_Acc_MsSQLConnect(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("MsSQL数据库连接"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edt_Server = new QLineEdit(this);
  // The port, if given, follows the host after a comma and stays inside the data source item.
  edt_Server->setPlaceholderText(QStringLiteral("主机 或 主机,端口"));
  edt_User = new QLineEdit(this);
  edt_Password = new QLineEdit(this);
  edt_Password->setEchoMode(QLineEdit::Password);
  edt_Database = new QLineEdit(this);
  edt_Database->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("数据库服务器"), edt_Server);
  form->addRow(QStringLiteral("用户名"), edt_User);
  form->addRow(QStringLiteral("口令"), edt_Password);
  form->addRow(QStringLiteral("数据库"), edt_Database);
  layout->addLayout(form);
  layout->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  connect(btn_Ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Joins the trimmed fields, leaving the password out: server "db1,5433", user "u" and database
// "acc" end in "Data Source=db1,5433;User ID=u;Initial Catalog=acc". The item names must stay as
// they are, because Tfrm_Acc_Book_Edt::SetConnectionString searches for "Data Source=" and
// "Initial Catalog=" to build its display.
QString Tfrm_Acc_MsSQLConnect::ConnectionString() const {
  return QStringLiteral("Provider=SQLOLEDB.1;Data Source=") + edt_Server->text().trimmed() + QStringLiteral(";User ID=") +
         edt_User->text().trimmed() + QStringLiteral(";Initial Catalog=") + edt_Database->text().trimmed();
}

// Not trimmed, unlike the other fields, as blanks may belong to the password.
QString Tfrm_Acc_MsSQLConnect::Password() const { return edt_Password->text(); }
