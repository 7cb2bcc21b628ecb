/*
 * Asks for a suite name and, in a part placed below the fixed visible area, holds a database kind
 * with its connection string. The connection button opens the dialog that fits the selected kind,
 * and its answer goes through SetConnectionString, which keeps the raw string and refreshes the
 * readable display. The password travels apart from the string in its own field. OK closes the
 * dialog only when the name is not blank.
 */
#include "shell/widgets/Acc_Book_Edt_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "shell/widgets/Acc_Connect_frm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_Acc_Book_Edt::Tfrm_Acc_Book_Edt(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("帐套"));
  setFixedSize(301, 89);
  lbl_Name = new QLabel(QStringLiteral("帐套名称"), this);
  lbl_Name->setGeometry(12, 16, 60, 21);
  edt_Name = new QLineEdit(this);
  edt_Name->setGeometry(76, 14, 213, 25);
  lbl_Name->setBuddy(edt_Name);
  btn_Ok = new QPushButton(QStringLiteral("确定"), this);
  btn_Ok->setGeometry(128, 52, 75, 25);
  btn_Ok->setDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setGeometry(214, 52, 75, 25);
  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_Acc_Book_Edt::btn_OkClick);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too

  // The database part lies below the dialog's fixed client area.
  cmb_DBType = new QComboBox(this);
  // The items go in before the change signal is connected below: adding the first one selects it,
  // and the handler would then write to edt_DBConfig, which does not exist yet.
  cmb_DBType->addItems({QStringLiteral("Access"), QStringLiteral("MsSQL")});
  cmb_DBType->setGeometry(76, 100, 100, 25);
  edt_DBConfig = new QLineEdit(this);
  edt_DBConfig->setReadOnly(true);
  edt_DBConfig->setGeometry(76, 130, 185, 25);
  btn_Connect = new QPushButton(QStringLiteral("..."), this);
  btn_Connect->setGeometry(264, 130, 25, 25);
  edt_Location = new QLineEdit(this);
  edt_Location->setGeometry(76, 160, 185, 25);
  edt_Location->setVisible(false);
  btn_Location = new QPushButton(QStringLiteral("..."), this);
  btn_Location->setGeometry(264, 160, 25, 25);
  // A string and password belong to the kind they were entered for, so changing the kind drops
  // both and empties the display.
  connect(cmb_DBType, &QComboBox::currentIndexChanged, this, [this] {
    FPassword.clear();
    SetConnectionString(QString());
  });
  connect(btn_Connect, &QPushButton::clicked, this, &Tfrm_Acc_Book_Edt::btn_ConnectClick);
}

// Keeps Value unchanged and builds only the display from it. With the server kind, "Data
// Source=db1;User ID=u;Initial Catalog=acc" shows the server db1 and the database acc; the user is
// left out. An empty Value clears the display. The labels depend on the kind selected at the time
// of the call, so the kind must be set first.
void Tfrm_Acc_Book_Edt::SetConnectionString(const QString& Value) {
  FConnectionString = Value;
  static const QString kSource = QStringLiteral("Data Source=");
  static const QString kCatalog = QStringLiteral("Initial Catalog=");
  const bool access = cmb_DBType->currentText() == QStringLiteral("Access");
  QString display;
  for (const QString& raw : Value.split(QLatin1Char(';'))) {
    const QString item = raw.trimmed();
    const qsizetype s = item.indexOf(kSource);
    if (s >= 0) display += (access ? QStringLiteral("数据库文件:") : QStringLiteral("数据库服务器:")) + item.mid(s + kSource.size()) + QLatin1Char(' ');
    const qsizetype c = item.indexOf(kCatalog);
    // A catalog is shown for the server kind only; for Access the data source alone names the
    // database.
    if (!access && c >= 0) display += QStringLiteral("数据库:") + item.mid(c + kCatalog.size()) + QLatin1Char(' ');
  }
  edt_DBConfig->setText(display);
}

void Tfrm_Acc_Book_Edt::btn_ConnectClick() {
  if (cmb_DBType->currentText() == QStringLiteral("Access")) {
    Tfrm_Acc_AccessConnect dialog(this);
    if (VelDialogs::ExecModal(&dialog) == mrOk) SetConnectionString(dialog.ConnectionString());
  } else {
    Tfrm_Acc_MsSQLConnect dialog(this);
    // Cancelling keeps the earlier string and password together; both are replaced only after OK.
    if (VelDialogs::ExecModal(&dialog) != mrOk) return;
    SetConnectionString(dialog.ConnectionString());
    FPassword = dialog.Password();
  }
}

// Trimmed here, so the check in btn_OkClick and the callers see the same name, and a name of
// blanks counts as empty.
QString Tfrm_Acc_Book_Edt::AccBookName() const { return edt_Name->text().trimmed(); }

void Tfrm_Acc_Book_Edt::btn_OkClick() {
  if (AccBookName().isEmpty()) {
    VelDialogs::ShowInfo(lbl_Name->text() + QStringLiteral("不允许为空"));
    edt_Name->setFocus();
    return;
  }
  accept();
}
