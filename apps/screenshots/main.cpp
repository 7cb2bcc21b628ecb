// velmor-screenshots STAGE OUT [MANUAL]: the pictures of the README and of
// the manual. Copies the staged program folder's suites and data to a
// temporary folder, logs on to the demo suite there as the administrator
// and saves the log-on dialog, the main window with 业务期间 open and the
// suite manager as PNG files in OUT; with MANUAL, also the main window with
// one function of each top-level folder of the tree open, one picture per
// folder, named as the manual's sections name them. Run by
// scripts/screenshots.sh on a virtual display.
#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "platform/dialogs/widgets/VelDialogsQt.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "suites/VelStartup.h"
#include "shell/widgets/Acc_mtn_frm.h"
#include "shell/widgets/App_Main_frm.h"
#include "shell/widgets/App_login_frm.h"
#include "shell/widgets/VelDesktopLocale.h"
#include "controls/VelEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>

namespace {

void CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (fi.isDir())
      CopyTree(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
    else
      QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
  }
}

// Lets the window paint for a moment, then saves what it shows (scaled to
// a width, when one is given).
bool Save(QWidget* w, const QString& file, int width = 0) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 50);
  QPixmap shot = w->grab();
  if (width > 0) shot = shot.scaledToWidth(width, Qt::SmoothTransformation);
  const bool ok = shot.save(file, "PNG");
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
  return ok;
}

QTreeWidgetItem* Find(QTreeWidgetItem* node, const QString& text) {
  if (!node) return nullptr;
  if (node->text(0) == text) return node;
  for (int i = 0; i < node->childCount(); ++i)
    if (QTreeWidgetItem* found = Find(node->child(i), text)) return found;
  return nullptr;
}

// The node of a function below a top-level folder of the tree.
QTreeWidgetItem* FindBelow(QTreeWidget* tree, const QString& folder, const QString& function) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    QList<QTreeWidgetItem*> folders{top};
    for (int j = 0; j < top->childCount(); ++j) folders << top->child(j);
    for (QTreeWidgetItem* f : folders)
      if (f->text(0) == folder)
        if (QTreeWidgetItem* found = Find(f, function)) return found;
  }
  return nullptr;
}

// One function per top-level folder, and the picture's name in the manual.
struct TModuleShot {
  const char* folder;
  const char* function;
  const char* file;
};
const TModuleShot kModuleShots[] = {
    {"基础资料", "客户资料", "basic"},        {"销售管理", "销售订单", "sales"},
    {"采购管理", "采购订单", "purchase"},     {"销售流程", "销售发货", "salesflow"},
    {"库存管理", "库存明细", "stock"},        {"经营分析", "销售流水", "analysis"},
    {"演示功能", "编辑示例", "demo"},         {"综合管理", "技能矩阵", "general"},
    {"生产管理", "物料资料", "production"},   {"人事管理", "员工档案", "hr"},
    {"产品管理", "产品料单", "product"},      {"商务管理", "商务名片", "business"},
    {"办公管理", "费用申请", "office"},       {"物业管理", "房间资料", "property"},
    {"零售管理", "批发销售", "retail"},       {"标签管理", "标签档案", "label"},
    {"成本管理", "费用单", "cost"},           {"测评管理", "试题", "exam"},
    {"系统设计", "功能目录", "design"},
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: velmor-screenshots STAGE OUT [MANUAL]\n");
    return 2;
  }
  VelInstallChineseLocale(&app);
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
  TVelQtDialogHandler::Install();
  const QString stage = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
  const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/');
  QDir().mkpath(out);
  const QString manual = argc == 4 ? QDir(QString::fromLocal8Bit(argv[3])).absolutePath() + QLatin1Char('/') : QString();
  if (!manual.isEmpty()) QDir().mkpath(manual);
  // A function that asks something when it opens would wait for an answer
  // nobody gives on the virtual display: such a question is closed unanswered.
  QTimer dismiss;
  QObject::connect(&dismiss, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  dismiss.start(300);

  QTemporaryDir dir;
  if (!dir.isValid() || !QFile::exists(stage + QStringLiteral("Account/试用帐套/config.ini"))) {
    std::fprintf(stderr, "no staged demo suite in %s\n", qPrintable(stage));
    return 1;
  }
  const QString run = dir.path() + QLatin1Char('/');
  for (const char* folder : {"Account", "Image", "Icon", "Help"})
    CopyTree(stage + QString::fromLatin1(folder), run + QString::fromLatin1(folder));
  for (const QFileInfo& fi : QDir(stage).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files))
    QFile::copy(fi.absoluteFilePath(), run + fi.fileName());
  QApplication::setWindowIcon(QIcon(run + QStringLiteral("Image/logo.svg")));

  try {
    VelDorvane::InstallLocal(run);
    auto config = std::make_unique<TVelConfigurationManager>(run + QStringLiteral("velmor-desktop.txt"));
    TVelParameters global;
    VelFillRunInformation(global, run, false);

    Tfrm_App_login login;
    login.SetConfiguration(config.get());
    login.SetGlobalParamstr(global.Str());
    login.FormInit();
    login.cboAccountsEnter();
    login.cboAccounts->setCurrentIndex(login.cboAccounts->findText(QStringLiteral("试用帐套")));
    login.edtUserCode->Set_Value(QStringLiteral("Admin"));
    login.edtPassword->Set_Value(QStringLiteral("admin1"));
    login.show();
    login.edtPassword->setFocus();
    bool ok = Save(&login, out + QStringLiteral("login.png"));
    login.btn_OkClick();
    if (login.result() != mrOk) {
      std::fprintf(stderr, "the log-on failed\n");
      return 1;
    }
    global.AddParamstr(login.GlobalParamstr());
    login.hide();

    Tfrm_App_Main main(std::move(config));
    main.SetGlobalParamstr(global.Str());
    main.FormInit();
    main.resize(1100, 680);
    main.show();
    QTreeWidgetItem* periods = Find(main.tvFunctions->topLevelItem(0), QStringLiteral("业务期间"));
    if (periods) {
      main.tvFunctions->expandAll();
      main.tvFunctions->setCurrentItem(periods);
      main.FunctionManager()->Invoke(main.FunctionManager()->NodeFunction(periods));
    }
    ok = Save(&main, out + QStringLiteral("main-window.png")) && ok;
    if (!manual.isEmpty()) {
      main.resize(1280, 800);
      for (const TModuleShot& shot : kModuleShots) {
        QTreeWidgetItem* node = FindBelow(main.tvFunctions, QString::fromUtf8(shot.folder), QString::fromUtf8(shot.function));
        if (!node) {
          std::fprintf(stderr, "no function %s → %s in the tree\n", shot.folder, shot.function);
          ok = false;
          continue;
        }
        main.tvFunctions->setCurrentItem(node);
        main.FunctionManager()->Invoke(main.FunctionManager()->NodeFunction(node));
        ok = Save(&main, manual + QString::fromLatin1(shot.file) + QStringLiteral(".png"), 960) && ok;
      }
    }

    Tfrm_Acc_mtn suites;
    suites.SetGlobalParamstr(global.Str());
    suites.FormInit();
    suites.show();
    ok = Save(&suites, out + QStringLiteral("suites.png")) && ok;
    suites.hide();
    main.CloseSession(false);
    return ok ? 0 : 1;
  } catch (const EVelError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
    return 1;
  }
}
