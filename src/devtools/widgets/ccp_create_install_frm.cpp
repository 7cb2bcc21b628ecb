/*
 * Lets the user choose a project folder, a target folder and two options in a dialog, then runs
 * TVelInstallBuilder with them and shows its course. The build runs on the window's own thread:
 * the builder's callbacks write log rows, mark the current step and move the progress bar, and
 * each of these lets waiting events through so that the window repaints and the cancel button
 * works. Builder points to the running builder and is null at rest; cancelling and the automatic
 * start depend on it. FormInit has to come before a build for the steps to be marked.
 */
#include "devtools/widgets/ccp_create_install_frm.h"

#include "base/VelError.h"
#include "core/widgets/VelInputDialogs.h"
#include "devtools/VelInstallBuilder.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace CcpCreateInstallFrm {

QString CI(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace CcpCreateInstallFrm

using namespace CcpCreateInstallFrm;

// ---- the dialog ---------------------------------------------------------

Tfrm_ccp_create_install_config::Tfrm_ccp_create_install_config(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(CI("产品打包"));
  auto* layout = new QVBoxLayout(this);
  auto* GroupBox1 = new QGroupBox(this);
  auto* grid = new QGridLayout(GroupBox1);
  grid->addWidget(new QLabel(CI("项目目录"), GroupBox1), 0, 0);
  edtSrcPath = new QLineEdit(GroupBox1);
  grid->addWidget(edtSrcPath, 0, 1);
  btnBrowse = new QPushButton(CI("浏览..."), GroupBox1);
  grid->addWidget(btnBrowse, 0, 2);
  grid->addWidget(new QLabel(CI("安装包目录"), GroupBox1), 1, 0);
  edtDestPath = new QLineEdit(GroupBox1);
  // The target folder can only be set through the browse button, while the project folder may also
  // be typed.
  edtDestPath->setReadOnly(true);
  grid->addWidget(edtDestPath, 1, 1);
  BitBtn1 = new QPushButton(CI("浏览..."), GroupBox1);
  grid->addWidget(BitBtn1, 1, 2);
  chkCreateDemo = new QCheckBox(CI("创建演示帐套"), GroupBox1);
  grid->addWidget(chkCreateDemo, 2, 1);
  chkLoadDesignFile = new QCheckBox(CI("装载设计文件"), GroupBox1);
  grid->addWidget(chkLoadDesignFile, 3, 1);
  layout->addWidget(GroupBox1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnCreateInstall = new QPushButton(CI("确定"), this);
  BitBtn2 = new QPushButton(CI("取消"), this);
  buttons->addWidget(btnCreateInstall);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  resize(480, 200);
  connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(btnCreateInstall, &QPushButton::clicked, this, [this] { btnCreateInstallClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

Tfrm_ccp_create_install_config::~Tfrm_ccp_create_install_config() = default;

void Tfrm_ccp_create_install_config::btnBrowseClick() {
  const QString folder = VelFileDialogs::FolderName(this, CI("选择项目目录"), edtSrcPath->text());
  // An empty answer leaves the present path in place.
  if (!folder.isEmpty()) edtSrcPath->setText(folder);
}

void Tfrm_ccp_create_install_config::BitBtn1Click() {
  const QString folder = VelFileDialogs::FolderName(this, CI("选择安装包目录"), edtDestPath->text());
  if (!folder.isEmpty()) edtDestPath->setText(folder);
}

// Accepts the dialog only when both paths name existing folders; otherwise it says which one is
// wrong and the dialog stays open. The check uses trimmed text but leaves the fields as typed, so
// whoever reads them must trim again, as btnBuildClick does.
void Tfrm_ccp_create_install_config::btnCreateInstallClick() {
  if (edtSrcPath->text().trimmed().isEmpty() || !QFileInfo(edtSrcPath->text().trimmed()).isDir()) {
    VelDialogs::ShowInfo(CI("指定的项目目录不存在。"));
    return;
  }
  if (edtDestPath->text().trimmed().isEmpty() || !QFileInfo(edtDestPath->text().trimmed()).isDir()) {
    VelDialogs::ShowInfo(CI("指定的安装包目录不存在。"));
    return;
  }
  SetModalResult(mrOk);
}

// ---- the window -------------------------------------------------------

Tfrm_ccp_create_install::Tfrm_ccp_create_install(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(CI("产品打包"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tb_button = new QToolBar(this);
  btnBuild = new QToolButton(tb_button);
  btnBuild->setText(CI("打包"));
  btnCancel = new QToolButton(tb_button);
  btnCancel->setText(CI("取消"));
  // Enabled only while Build is running.
  btnCancel->setEnabled(false);
  btnSaveLog = new QToolButton(tb_button);
  btnSaveLog->setText(CI("保存日志"));
  btnExit = new QToolButton(tb_button);
  btnExit->setText(CI("关闭"));
  btnExit->setToolTip(CI("关闭本操作画面"));
  // A disabled button does not react to its shortcut either, so Escape does not trigger it while
  // Build has it disabled.
  btnExit->setShortcut(QKeySequence(Qt::Key_Escape));
  for (QToolButton* b : {btnBuild, btnCancel, btnSaveLog, btnExit}) tb_button->addWidget(b);
  layout->addWidget(tb_button);
  auto* Panel1 = new QSplitter(this);
  pnlSteps = new QFrame(Panel1);
  pnlSteps->setFixedWidth(153);
  // Without this the panel would not paint the white set in its palette.
  pnlSteps->setAutoFillBackground(true);
  QPalette white = pnlSteps->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlSteps->setPalette(white);
  auto* header = new QLabel(CI("打包步骤"), pnlSteps);
  // The panel has no layout; its labels are placed by coordinates. This heading takes the top 20
  // pixels, and FormInit starts the steps at 30.
  header->setGeometry(0, 0, 153, 20);
  header->setFrameShape(QFrame::StyledPanel);
  lvLog = new QTreeWidget(Panel1);
  lvLog->setRootIsDecorated(false);
  lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLog->setHeaderLabels({CI("日志时间"), CI("日志说明")});
  lvLog->setColumnWidth(0, 130);
  lvLog->header()->setStretchLastSection(true);
  Panel1->addWidget(pnlSteps);
  Panel1->addWidget(lvLog);
  Panel1->setStretchFactor(1, 1);
  layout->addWidget(Panel1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusText = new QLabel(StatusBar1);
  prbProgress = new QProgressBar(StatusBar1);
  prbProgress->setFixedWidth(500);
  prbProgress->setVisible(false);
  StatusBar1->addWidget(StatusText, 1);
  StatusBar1->addPermanentWidget(prbProgress);
  layout->addWidget(StatusBar1);
  tm_delay = new QTimer(this);
  tm_delay->setInterval(500);
  tm_delay->setSingleShot(true);
  resize(760, 480);
  // Goes through the button rather than calling btnBuildClick, since click() does nothing while
  // the button is disabled.
  connect(tm_delay, &QTimer::timeout, this, [this] { btnBuild->click(); });
  connect(btnBuild, &QToolButton::clicked, this, [this] { btnBuildClick(); });
  connect(btnCancel, &QToolButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnSaveLog, &QToolButton::clicked, this, [this] { btnSaveLogClick(); });
  connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
}

Tfrm_ccp_create_install::~Tfrm_ccp_create_install() = default;

// Lists the builder's steps in the left panel and keeps each label under its step name. BeforeStep
// looks labels up by the name the builder reports, so GetSteps and OnBeforeStep must use the same
// texts.
bool Tfrm_ccp_create_install::FormInit() {
  if (!TVelForm::FormInit()) return false;
  QStringList steps;
  TVelInstallBuilder::GetSteps(steps);
  int top = 30;
  for (const QString& step : steps) {
    auto* label = new QLabel(step, pnlSteps);
    label->move(30, top);
    label->adjustSize();
    // bottom() is the last pixel row inside the label: one at 30 with a height of 15 ends at 44,
    // so the next starts at 54, leaving 9 free rows.
    top = label->geometry().bottom() + 10;
    StepLabels.insert(step, label);
  }
  IndicatorLabel = new QLabel(QStringLiteral(">>"), pnlSteps);
  QFont bold = IndicatorLabel->font();
  bold.setBold(true);
  IndicatorLabel->setFont(bold);
  IndicatorLabel->adjustSize();
  IndicatorLabel->hide();
  LoadIcon(QStringLiteral("frm_ccp_create_install"));
  return true;
}

void Tfrm_ccp_create_install::showEvent(QShowEvent* e) {
  TVelForm::showEvent(e);
  // Opens the option dialog by itself half a second after the window is shown. Spontaneous events
  // come from the window system, for instance on restoring a minimised window, and must not start
  // it again; nor must a show during a build.
  if (!e->spontaneous() && !Builder) tm_delay->start();
}

void Tfrm_ccp_create_install::btnBuildClick() {
  // A click within the first half second would otherwise be followed by the timer's own click
  // while the dialog is open, and that would bring up a second one.
  tm_delay->stop();
  Tfrm_ccp_create_install_config dialog(this);
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.FormInit();
  if (dialog.ShowModal() != mrOk) return;
  Build(dialog.edtSrcPath->text().trimmed(), dialog.edtDestPath->text().trimmed(), dialog.chkCreateDemo->isChecked(),
        dialog.chkLoadDesignFile->isChecked());
}

// Runs one build from start to end and returns only when it is over. The log is cleared first, so
// it holds the latest build alone, headed by the settings used. Afterwards the buttons, the
// progress bar and the step marks go back to rest, whether the build succeeded, failed or threw
// one of the exceptions caught below.
void Tfrm_ccp_create_install::Build(const QString& ASrcPath, const QString& ADestPath, bool ACreateDemo, bool ALoadDesignFile) {
  SrcPath = ASrcPath;
  DestPath = ADestPath;
  CreateDemo = ACreateDemo;
  LoadDesignFile = ALoadDesignFile;
  lvLog->clear();
  AddLog(CI("开始打包"), llCommon);
  AddLog(CI("打包Config文件所在位置：") + SrcPath, llCommon);
  AddLog(CI("安装包存放位置：") + DestPath, llCommon);
  AddLog(CI("装载设计文件：") + (LoadDesignFile ? CI("是") : CI("否")), llCommon);
  AddLog(CI("创建演示帐套：") + (CreateDemo ? CI("是") : CI("否")), llCommon);
  // The callbacks process events in the middle of the build, so a click on these buttons would be
  // handled there and could start a second build or close the window under the first.
  btnBuild->setEnabled(false);
  btnExit->setEnabled(false);
  btnCancel->setEnabled(true);
  prbProgress->setVisible(true);
  // Holds the text of an exception until the builder is gone and the window is back at rest; only
  // then is the message box opened.
  QString refusal;
  {
    TVelInstallBuilder builder(SrcPath, DestPath);
    builder.CreateDemo = CreateDemo;
    builder.LoadDesignFile = LoadDesignFile;
    builder.SetGlobalParamstr(GlobalParamstr());
    // Replaces the builder's own archiver path only when one has been set on this window.
    if (ArchiverPath) builder.SetArchiverPath(*ArchiverPath);
    builder.OnChooseConfig = [](const QStringList& names, QString& chosen) {
      return SelectSingleItem(CI("配置文件选择"), CI("请选择一个配置文件进行打包"), names, chosen);
    };
    // Any answer but yes is returned as false.
    builder.OnMissingFolders = [](const QStringList& folders) {
      return VelDialogs::MessageBox(CI("缺少以下目录，是否继续打包？\n") + folders.join(QLatin1Char('\n')), CI("信息"),
                                    TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
    };
    builder.OnBeforeStep = [this](const QString& step) { BeforeStep(step); };
    builder.OnAfterStep = [this](const QString& step) { AddLog(CI("完成打包步骤：") + step, llCommon); };
    // The overall progress is not shown; the marked step stands for it, and the bar follows the
    // secondary progress within a step.
    builder.OnProgress = [](const QString&, int, int) {};
    builder.OnSecondaryProgess = [this](const QString& text, int position, int max) { SecondaryProgress(text, position, max); };
    builder.OnLog = [this](QObject*, const QString& text, TVelLogLevel level) { AddLog(text, level); };
    Builder = &builder;
    try {
      // A failure with counted errors is logged with their number, one without any just as failed.
      // An exception adds no closing log row; its text goes to the message box instead.
      if (builder.CreateInstall())
        AddLog(CI("打包成功"), llCommon);
      else if (builder.ErrorCount() > 0)
        AddLog(CI("打包失败，共有 %1 个错误").arg(builder.ErrorCount()), llError);
      else
        AddLog(CI("打包失败"), llError);
    } catch (const EVelError& e) {
      refusal = e.Message();
    } catch (const std::exception& e) {
      refusal = QString::fromUtf8(e.what());
    }
    // The builder is a local that ends with this block, so the pointer must be cleared first;
    // btnCancelClick would otherwise write to a dead object. Both catches lead on to this line.
    Builder = nullptr;
  }
  btnBuild->setEnabled(true);
  btnExit->setEnabled(true);
  btnCancel->setEnabled(false);
  prbProgress->setVisible(false);
  StatusText->clear();
  ResetSteps();
  if (!refusal.isEmpty()) VelDialogs::ShowInfo(refusal);
}

// Takes the bold mark off every label instead of remembering the current one, so it can be called
// at any time, even before FormInit has made the indicator.
void Tfrm_ccp_create_install::ResetSteps() {
  for (QLabel* label : StepLabels) {
    QFont f = label->font();
    f.setBold(false);
    label->setFont(f);
    label->adjustSize();
  }
  if (IndicatorLabel) IndicatorLabel->hide();
}

void Tfrm_ccp_create_install::BeforeStep(const QString& Step) {
  AddLog(CI("开始打包步骤：") + Step, llCommon);
  ResetSteps();
  // A step without a label is logged but not marked, and the indicator stays hidden.
  if (QLabel* label = StepLabels.value(Step)) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    // Bold text is wider, so the label must grow or its end would be cut off.
    label->adjustSize();
    // Leaves 10 pixels between the marker and the label: with the label at 30 and a marker 14
    // wide, it stands at 6.
    IndicatorLabel->move(label->x() - 10 - IndicatorLabel->width(), label->y());
    IndicatorLabel->show();
  }
  QCoreApplication::processEvents();
}

void Tfrm_ccp_create_install::SecondaryProgress(const QString& Text, int Position, int Max) {
  StatusText->setText(Text);
  // The maximum goes first because QProgressBar ignores a value outside its range. Position is
  // capped for the same reason: 12 with a Max of 10 shows as 10. A Max of 0 turns the bar into a
  // busy indicator.
  prbProgress->setMaximum(Max);
  prbProgress->setValue(qMin(Position, qMax(Max, 0)));
  QCoreApplication::processEvents();
}

void Tfrm_ccp_create_install::AddLog(const QString& Text, TVelLogLevel Level) {
  auto* row = new QTreeWidgetItem(lvLog);
  row->setText(0, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  row->setText(1, Text);
  const QString level = LogKindToName(Level);
  // The level has no column of its own; its name is kept as data on the text cell.
  row->setData(1, Qt::UserRole, level);
  // The red colour hangs on the name LogKindToName returns, so a change of that text there has to
  // be made here too.
  if (level == CI("异常"))
    for (int c = 0; c < 2; ++c) row->setForeground(c, QBrush(Qt::red));
  // Selecting and scrolling to the new row keeps the latest entry in view during a build.
  lvLog->setCurrentItem(row);
  lvLog->scrollToItem(row);
  QCoreApplication::processEvents();
}

void Tfrm_ccp_create_install::btnCancelClick() {
  // Only raises a flag on the running builder and does not wait for it; Build puts the buttons
  // back once CreateInstall returns. At rest there is no builder and nothing happens.
  if (Builder) Builder->Cancel = true;
  QCoreApplication::processEvents();
}

void Tfrm_ccp_create_install::btnSaveLogClick() {
  const QString proposed =
      CI("打包日志") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".txt");
  QString file = VelFileDialogs::SaveFileName(this, CI("保存日志"), CI("文本文件(*.txt)|*.txt"), proposed);
  if (file.isEmpty()) return;
  // Adds the ending only when there is none: "log" becomes "log.txt", while "log.v2" stays as it
  // is.
  if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".txt");
  if (!SaveLog(file)) VelDialogs::ShowError(CI("无法写入文件 %1。").arg(file));
}

// Writes one line per log row, time and text parted by a tab, replacing an existing file; the
// level is left out. It returns false when the file cannot be opened.
bool Tfrm_ccp_create_install::SaveLog(const QString& FileName) const {
  QFile f(FileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  // Declared after the file and therefore destroyed before it, so the buffered text is flushed
  // while the file is still open.
  QTextStream out(&f);
  for (int i = 0; i < lvLog->topLevelItemCount(); ++i)
    out << lvLog->topLevelItem(i)->text(0) << '\t' << lvLog->topLevelItem(i)->text(1) << '\n';
  return true;
}
