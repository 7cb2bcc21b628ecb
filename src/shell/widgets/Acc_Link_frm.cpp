/*
 * Lets the user pick a suite database file and links it while showing progress in the same window.
 * The dialog has two pages: file selection first, then a progress panel that btn_OkClick switches
 * to. The linking runs synchronously inside that click handler, and its callbacks update the
 * panel. On success the name and file are stored before OnLinkComplete is called.
 */
#include "shell/widgets/Acc_Link_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "suites/VelAccBookLink.h"
#include "shell/widgets/Acc_Server_frm.h"
#include "shell/widgets/Acc_Switch_frm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Tfrm_acc_link::Tfrm_acc_link(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("帐套连接"));
  auto* layout = new QVBoxLayout(this);
  pages = new QStackedWidget(this);
  layout->addWidget(pages);

  auto* select = new QWidget;
  auto* s = new QVBoxLayout(select);
  s->addWidget(new QLabel(QStringLiteral("请选择一个帐套数据库文件，然后点击“连接”按钮。"), select));
  auto* row = new QHBoxLayout;
  edt_File = new QLineEdit(select);
  btn_Browse = new QPushButton(QStringLiteral("..."), select);
  btn_Browse->setFixedWidth(28);
  row->addWidget(edt_File, 1);
  row->addWidget(btn_Browse);
  s->addLayout(row);
  // Adding the row to this page's layout makes the buttons children of the page, so they disappear
  // with it once the progress page is shown.
  s->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  pages->addWidget(select);

  // Created without a parent; the stacked widget takes ownership when the page is added, as index
  // 1.
  Progress = new TVelAccProgressPanel(nullptr, QString(), QStringLiteral("升级日志"));
  pages->addWidget(Progress);
  resize(480, 100);

  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_acc_link::btn_OkClick);
  connect(btn_Browse, &QPushButton::clicked, this, [this] {
    const QString f = VelFileDialogs::OpenFileName(this, QStringLiteral("帐套数据库文件"),
                                                   QStringLiteral("帐套数据库文件(*.mdb)|*.mdb"));
    if (!f.isEmpty()) edt_File->setText(f);
  });
}

void Tfrm_acc_link::btn_OkClick() {
  const QString file = edt_File->text().trimmed();
  if (file.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("请选择一个帐套数据库文件"));
    return;
  }
  pages->setCurrentIndex(1);
  resize(480, 360);
  // The log is still growing during the link, so saving it waits until the end.
  Progress->btn_SaveLog->setEnabled(false);
  TVelAccBookLink link;
  link.SetGlobalParamstr(FParams.Str());
  link.OnProgress = [this](const QString& currentHint, const QString& totalHint, int currentPosition, int currentMax,
                           int totalPosition, int totalMax) {
    Progress->lbl_Total->setText(totalHint);
    Progress->lbl_Current->setText(currentHint);
    // A step without a maximum has no measurable progress, so its label and bar are hidden.
    Progress->lbl_Current->setVisible(currentMax > 0);
    Progress->pb_Current->setVisible(currentMax > 0);
    // The range is set only for a positive maximum, because a QProgressBar with the range 0 to 0
    // turns into a busy indicator.
    if (totalMax > 0) {
      Progress->pb_Total->setRange(0, totalMax);
      Progress->pb_Total->setValue(totalPosition);
    }
    if (currentMax > 0) {
      Progress->pb_Current->setRange(0, currentMax);
      Progress->pb_Current->setValue(currentPosition);
    }
    // Link blocks the event loop, so the window is repainted only if events are processed here.
    QCoreApplication::processEvents();
  };
  link.OnUpgradeMessage = [this](const QString& msg) { Progress->mmo_Log->appendPlainText(msg); };
  if (link.Link(file)) {
    // Both results are copied first: the callback may read AccBookName and AccBookFile, and link
    // is gone when this method returns.
    FAccBookName = link.AccBookName();
    FAccBookFile = link.NewDBFile();
    if (OnLinkComplete) OnLinkComplete();
  }
  // Reached after a refused link as well, so the log of a failure can be saved too.
  Progress->btn_SaveLog->setEnabled(true);
}
