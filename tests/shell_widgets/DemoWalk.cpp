/*
 * Drives the demo through its main window, as a user would, for the walk tests. A log-on replaces
 * the main window held in FMain; functions are then opened by double-clicking their tree nodes,
 * and the windows are looked up in the function manager. Dialogs are answered by handlers put into
 * FDialogs beforehand, so a queueing helper has to be called before the action that raises its
 * dialog. The free functions set up devices and chat, and read the till's grid.
 */
#include "DemoWalk.h"

#include "MainWindowDriver.h"
#include "VelTestFolders.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"
#include "VelTestMaintain.h"
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelDBGrids.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "modules/trade/widgets/CsmReturn_frm.h"
#include "modules/trade/widgets/CsmTill_frm.h"
#include "platform/ado/VelConnection.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "editors/widgets/VelProgress.h"
#include "server/VelChatService.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"
#include "VelTestFolders.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A till set up as staged (every device simulated) in dir, with nothing
// sent to the simulated devices yet.
bool UseStagedDevices(const QTemporaryDir& dir) {
  // The stage's own devices.ini wins; the source tree's copy serves when the stage has none.
  const QString staged = QFile::exists(VelTestStageDir() + WU("/devices.ini")) ? VelTestStageDir() + WU("/devices.ini")
                                                                              : VelTestSourceDir() + WU("/data/devices.ini");
  // QFile::copy does not overwrite, so dir must not hold a devices.ini yet; on failure the
  // environment is left as it was.
  if (!QFile::copy(staged, dir.filePath(WU("devices.ini")))) return false;
  // Both variables apply to the whole process and outlast this call, so dir has to live as long as
  // the devices are used.
  qputenv("VELMOR_DEVICES_FILE", dir.filePath(WU("devices.ini")).toLocal8Bit());
  qputenv("VELMOR_SIMULATED_CARDS_FILE", dir.filePath(WU("cards.json")).toLocal8Bit());
  for (const QString& name : {VelReceiptPrinterName, VelCashDrawerName, VelCustomerDisplayName}) VelSimulatedDevice(name).ClearSent();
  return true;
}

// velmor-server's chat service on a free port of this machine, for the
// demo suite.
bool StartDemoChatService(TVelChatService& service) {
  TVelParameters global;
  global.SetValue(QString::fromUtf8("帐套信息.帐套名称"), QString::fromUtf8("试用帐套"));
  global.SetValue(QString::fromUtf8("帐套信息.帐套位置"), QString());
  service.SetGlobalParamstr(global.Str());
  service.SetPort(0);
  return service.Start();
}

// Defined here because the header only forward-declares Tfrm_App_Main, and the unique_ptr needs
// the complete type to delete it.
DemoWalk::DemoWalk() = default;
DemoWalk::~DemoWalk() = default;

// The main window goes first, while the base fixture's suite and connection are still up.
void DemoWalk::TearDown() {
  CloseMain(FMain);
  TVelShippedDemoSuiteTest::TearDown();
}

Tfrm_sys_maintain* DemoWalk::Open(const char* user, const char* password, const char* path) {
  const QString p = WU(path);
  return OpenAs(FMain, WU(user), WU(password), [p](Tfrm_App_Main& m) { return FunctionNode(m, p); });
}

// Any earlier main window is closed first, so one test can log on as several users in turn. After
// a failed log-on there is no new window to use.
bool DemoWalk::LogOn(const char* user, const char* password) {
  CloseMain(FMain);
  const QVariant global = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU(user), WU(password));
  EXPECT_TRUE(global.isValid()) << user;
  if (!global.isValid()) return false;
  FMain = OpenMainWindowAt(Run(), global);
  FMain->show();
  return QTest::qWaitForWindowExposed(FMain.get());
}

QWidget* DemoWalk::OpenAny(const char* user, const char* password, const char* path) {
  if (!LogOn(user, password)) return nullptr;
  QTreeWidgetItem* node = FunctionNode(*FMain, WU(path));
  EXPECT_NE(node, nullptr) << path;
  if (!node) return nullptr;
  DoubleClickNode(*FMain, node);
  // The main window is fresh from LogOn, so exactly one form must be open now. With none or
  // several the test fails and prints the message boxes raised.
  const auto opened = FMain->FunctionManager()->OpenedForms();
  EXPECT_EQ(opened.size(), 1u) << FDialogs.Texts().join(u'|').toStdString();
  if (opened.size() != 1u) return nullptr;
  QWidget* window = opened.front();  // a TVelForm
  // Only maintain windows are waited for; another kind of window is returned as soon as it is
  // open.
  if (auto* maintain = dynamic_cast<Tfrm_sys_maintain*>(window)) WaitForFirstQuery(*maintain);
  return window;
}

QVariant DemoWalk::Value(const QString& sql, const QVariantList& params) { return Conn().QueryValue(sql, params); }

// The handler runs after this function has returned, so it keeps its own copy of the file name.
void DemoWalk::QueueFileChoice(const QString& file) {
  FDialogs.QueueModal([file](QObject* f) {
    auto* d = qobject_cast<QFileDialog*>(f);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->selectFile(file);
    return int(mrOk);
  });
}

int TillRows(const TfrmCsmTill* Till) { return Till->grd_sys_data->Model()->rowCount(); }

// Field comes without its table prefix: "nQty" looks up the column csm_sale_nQty. An unknown field
// gives "<no column>", which a test can tell from an empty cell.
QString TillCell(const TfrmCsmTill* Till, int Row, const char* Field) {
  TVELDBGrids* grid = Till->grd_sys_data;
  const int column = grid->ColumnByField(QStringLiteral("csm_sale_") + QString::fromLatin1(Field));
  if (column < 0) return QStringLiteral("<no column>");
  return grid->Model()->data(grid->Model()->index(Row, column), Qt::DisplayRole).toString();
}

// Needs a main window from an earlier log-on. Other windows may already be open, so the desk is
// picked out by its type; with several return windows the last in the list wins.
TfrmCsmReturn* DemoWalk::OpenReturnDesk() {
  QTreeWidgetItem* node = FunctionNode(*FMain, WU("零售管理\\客户退货"));
  if (!node) return nullptr;
  DoubleClickNode(*FMain, node);
  TfrmCsmReturn* desk = nullptr;
  for (QWidget* w : FMain->FunctionManager()->OpenedForms())
    if (auto* r = dynamic_cast<TfrmCsmReturn*>(w)) desk = r;
  return desk;
}

// False means no designed schema was found for mps_plan, and nothing is inserted.
bool DemoWalk::AddCabinetPlan() {
  const auto plans = VelDesignedTables::DesignedSchema(Conn(), QStringLiteral("mps_plan"));
  if (!plans) return false;
  VelDesignedTables::InsertRow(Conn(), *plans,
                               {{QStringLiteral("sVocno"), WU("JH-WJG-01")}, {QStringLiteral("sKind"), WU("生产计划")},
                                {QStringLiteral("sStatus"), WU("1-编制")}, {QStringLiteral("sItemCode"), WU("WJG-01")},
                                {QStringLiteral("sItemName"), WU("文件柜")}, {QStringLiteral("nProvQty"), 20}});
  return true;
}

// Text is held by reference and must outlive the queued handler; page texts are appended to
// whatever it already contains.
void DemoWalk::QueuePreviewSavedAsPdf(QString& Text, const QString& File) {
  FDialogs.QueueModal([this, &Text, File](QObject* o) {
    auto* d = qobject_cast<TVelRptPreviewDialog*>(o);
    if (!d) return int(mrCancel);
    for (int p = 0; p < d->Preview()->PageCount(); ++p) Text += d->Preview()->Pages()->PageText(p);
    // Queued from inside the preview's handler, before ExportPages, so that the file dialog raised
    // by the export finds its answer waiting.
    FDialogs.QueueModal([File](QObject* f) {
      auto* fd = qobject_cast<QFileDialog*>(f);
      if (!fd) return int(mrCancel);
      fd->selectFile(File);
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(d->ExportPages(TVelRptExportKind::Pdf));
    return int(QDialog::Accepted);
  });
}

// Follows the grid's visual order, not the order of Columns(). Check columns, hidden columns and
// columns without a field are passed over.
QStringList TillTitles(const TfrmCsmTill* Till) {
  TVELDBGrids* grid = Till->grd_sys_data;
  QStringList titles;
  for (int column : grid->VisualColumns()) {
    const TVelGridColumn& c = grid->Columns()[column];
    if (c.FieldName.isEmpty() || grid->IsCheckColumn(column) || !c.Visible) continue;
    titles << c.Title;
  }
  return titles;
}

namespace DemoWalkExchangeFiles {
// The progress window's work run at once.
int RunProgress(QObject* o) {
  // A dialog of another type is cancelled without running anything.
  auto* p = qobject_cast<TVelProgressIndicator*>(o);
  if (!p) return int(mrCancel);
  p->RunAction();
  return int(mrOk);
}
// The folder dialog answered with Folder.
std::function<int(QObject*)> ChooseFolder(const QString& Folder) {
  return [Folder](QObject* o) {
    auto* form = qobject_cast<Tfrm_dlg_directory_sel*>(o);
    if (!form) return int(mrCancel);
    form->SetSelectedPath(Folder);
    return int(mrOk);
  };
}
}  // namespace DemoWalkExchangeFiles
