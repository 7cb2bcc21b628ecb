#include "admin/widgets/sys_backup_frm.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "dorvane/schema/VelSuiteBackup.h"
#include "platform/ado/VelConnection.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace SysBackupFrm {

// Writes the whole file or nothing (0600: a backup holds the whole suite).
void WriteWhole(const QString& file, const QByteArray& bytes) {
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EVelError(QStringLiteral("无法写入文件 %1。").arg(file));
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace SysBackupFrm

// ---------------------------------------------------------------------------

TVelBackupFormBase::TVelBackupFormBase(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {}

TVelBackupFormBase::~TVelBackupFormBase() = default;

void TVelBackupFormBase::Build(const QString& caption, const QString& pathCaption, const QString& runCaption) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  lbl_Path = new QLabel(pathCaption, this);
  layout->addWidget(lbl_Path);
  auto* row = new QHBoxLayout;
  edt_path = new QLineEdit(this);
  btn_Path = new QPushButton(QStringLiteral("..."), this);
  btn_Path->setFixedWidth(28);
  row->addWidget(edt_path, 1);
  row->addWidget(btn_Path);
  layout->addLayout(row);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setVisible(false);
  layout->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_Run = new QPushButton(runCaption, this);
  btn_Run->setDefault(true);
  btn_Exit = new QPushButton(QStringLiteral("退出"), this);
  buttons->addWidget(btn_Run);
  buttons->addWidget(btn_Exit);
  layout->addLayout(buttons);
  connect(btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, sizeHint().height());
}

bool TVelBackupFormBase::FormInit() {
  if (!TVelForm::FormInit()) return false;
  if (!SingleMode) AccType = GlobalParam->GetValue(QStringLiteral("帐套信息.帐套类型")).toString();
  // Single mode works on the database itself; the proxy serves server mode.
  if (!SingleMode) FSystem = std::make_unique<Tcio_sys_system>(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  return true;
}

bool TVelBackupFormBase::IsSqlServer() const { return AccType.compare(QStringLiteral("SqlServer"), Qt::CaseInsensitive) == 0; }

// ---------------------------------------------------------------------------

Tfrm_sys_backup::Tfrm_sys_backup(QWidget* AOwner, bool IsMdiChild) : TVelBackupFormBase(AOwner, IsMdiChild) {
  Build(QStringLiteral("数据备份"), QStringLiteral("请选择一个备份路径，按“备份”按钮开始备份:"), QStringLiteral("备份"));
  connect(btn_Path, &QPushButton::clicked, this, [this] {
    const QString folder = VelFileDialogs::FolderName(this, QStringLiteral("备份"), edt_path->text());
    if (!folder.isEmpty()) edt_path->setText(folder);
  });
  connect(btn_Run, &QPushButton::clicked, this, [this] { Backup(); });
}

QString Tfrm_sys_backup::BackupFileName() {
  QString path = edt_path->text().trimmed();
  if (path.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请指定备份路径"));
    edt_path->setFocus();
    return QString();
  }
  if (!QFileInfo(path).isDir()) {
    VelDialogs::MessageBox(path + QStringLiteral("目录不存在!"), QStringLiteral("信息"), TVelMsgIcon::Error, mbOK);
    return QString();
  }
  // The product code starts the file name: it must not lead elsewhere.
  if (ProductCode.contains(QLatin1Char('/')) || ProductCode.contains(QLatin1Char('\\')) || ProductCode.contains(QLatin1String(".."))) {
    VelDialogs::ShowInfo(QStringLiteral("产品代码“%1”不能用作文件名。").arg(ProductCode));
    return QString();
  }
  if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('/');
  return path + ProductCode + QLatin1Char('-') + VelToday().toString(QStringLiteral("yyyy-MM-dd"));
}

QString Tfrm_sys_backup::Backup() {
  if (!SingleMode) ProductCode = GlobalParam->GetValue(QStringLiteral("产品信息.产品代码")).toString();
  QString file = BackupFileName();
  if (file.isEmpty()) return QString();
  file += IsSqlServer() ? QStringLiteral(".VelSQL") : QStringLiteral(".VelAccess");
  if (!SingleMode) {
    if (!FSystem->Backup(GlobalParamstr(), QVariant(), QVariant(), rstno, rststr, rstrs)) return QString();
    const TVelParameters answer(rstrs);
    try {
      SysBackupFrm::WriteWhole(file, answer.GetValue(QStringLiteral("DBContent")).toByteArray());
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
      return QString();
    }
    // The user learns which file holds the backup.
    VelDialogs::ShowInfo(QStringLiteral("数据备份完成，文件已保存为：") + file);
    return file;
  }
  if (IsSqlServer() && QFileInfo::exists(file) &&
      VelDialogs::MessageBox(QStringLiteral("该目录下已经存在一个相同的文件,是否覆盖?"), QStringLiteral("信息"),
                             TVelMsgIcon::Question, mbOK | mbCancel) != mrOk)
    return QString();
  ProgressBar->setRange(0, 0);
  ProgressBar->setVisible(true);
  QCoreApplication::processEvents();
  try {
    auto db = TVelConnection::Open(ConnectionStr);
    QByteArray bytes;
    {
      // One transaction: the backup is one consistent snapshot.
      TVelTransaction tx(*db);
      bytes = VelSuiteBackup::Backup(*db);
      tx.Commit();
    }
    SysBackupFrm::WriteWhole(file, bytes);
  } catch (const EVelError& e) {
    ProgressBar->setVisible(false);
    VelDialogs::ShowInfo(e.Message());
    return QString();
  }
  ProgressBar->setVisible(false);
  VelDialogs::ShowInfo(QStringLiteral("备份完成,文件已经保存为") + file);
  return file;
}

// ---------------------------------------------------------------------------

Tfrm_sys_restore::Tfrm_sys_restore(QWidget* AOwner, bool IsMdiChild) : TVelBackupFormBase(AOwner, IsMdiChild) {
  Build(QStringLiteral("数据还原"), QStringLiteral("请选择一个备份文件，按“还原”按钮后进行数据还原:"), QStringLiteral("还原"));
  connect(btn_Path, &QPushButton::clicked, this, [this] {
    const QString file = VelFileDialogs::OpenFileName(this, QStringLiteral("还原"),
                                                      QStringLiteral("账套备份文件|*.velbak;*.VelSQL;*.VelAccess"), edt_path->text());
    if (!file.isEmpty()) edt_path->setText(file);
  });
  connect(btn_Run, &QPushButton::clicked, this, [this] { Restore(); });
}

bool Tfrm_sys_restore::Restore() {
  const QString file = edt_path->text().trimmed();
  if (file.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择一个备份文件"));
    edt_path->setFocus();
    return false;
  }
  if (!QFileInfo(file).isFile()) {
    VelDialogs::ShowInfo(file + QStringLiteral("不存在"));
    return false;
  }
  if (VelDialogs::MessageBox(QStringLiteral("系统还原后将不可恢复,请做好数据备份.是否继续??"), QStringLiteral("信息"),
                             TVelMsgIcon::Warning, mbOK | mbCancel) != mrOk)
    return false;
  btn_Run->setEnabled(false);
  struct Enable {
    QPushButton* b;
    ~Enable() { b->setEnabled(true); }
  } enableAgain{btn_Run};

  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    VelDialogs::MessageBox(QStringLiteral("还原失败"), QStringLiteral("信息"), TVelMsgIcon::Error, mbOK);
    return false;
  }
  const QByteArray bytes = f.readAll();
  f.close();
  if (!SingleMode) {
    TVelParameters session;
    session.SetValue(QStringLiteral("DBContent"), bytes);
    if (!FSystem->Restore(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs)) return false;
    VelDialogs::ShowInfo(QStringLiteral("数据还原完成"));
    return true;
  }
  ProgressBar->setRange(0, 0);
  ProgressBar->setVisible(true);
  QCoreApplication::processEvents();
  try {
    auto db = TVelConnection::Open(ConnectionStr);
    // The backup is checked whole before any row changes, and the rows are
    // replaced in one transaction: a bad file leaves the suite as it was.
    TVelTransaction tx(*db);
    VelSuiteBackup::Restore(*db, bytes);
    tx.Commit();
  } catch (const EVelError& e) {
    ProgressBar->setVisible(false);
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
  ProgressBar->setVisible(false);
  VelDialogs::ShowInfo(QStringLiteral("数据还原完成"));
  return true;
}
