#pragma once
// The fixture of the walk through the demo tour's 试一试 (docs/tour.md) (test suite DemoWalk): a
// fresh copy of the shipped demo suite on each engine, the main window of
// the user a paragraph names and the message boxes it raised.
#include "ShippedDemoSuite.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QTemporaryDir;
class TVelChatService;
class Tfrm_App_Main;
class Tfrm_sys_maintain;
class TfrmCsmReturn;
class TfrmCsmTill;

inline QString WU(const char* utf8) { return QString::fromUtf8(utf8); }

// A till set up as staged (every device simulated) in dir, with nothing
// sent to the simulated devices yet.
bool UseStagedDevices(const QTemporaryDir& dir);

// velmor-server's chat service on a free port of this machine, for the
// demo suite.
bool StartDemoChatService(TVelChatService& service);

class DemoWalk : public TVelShippedDemoSuiteTest {
protected:
  DemoWalk();
  ~DemoWalk() override;
  void TearDown() override;
  // Logs the user on and opens the function of the tree path
  // ("基础资料\\客户资料") in a maintain window, once its first query ran.
  Tfrm_sys_maintain* Open(const char* user, const char* password, const char* path);
  // Logs the user on and opens the function of the tree path in whatever
  // window it has; null (the test has failed) when none opened.
  QWidget* OpenAny(const char* user, const char* password, const char* path);
  // Logs the user on and shows the main window, nothing opened.
  bool LogOn(const char* user, const char* password);
  QVariant Value(const QString& sql, const QVariantList& params = {});
  // Answers the next file dialog by choosing the file.
  void QueueFileChoice(const QString& file);
  // Opens 零售管理\\客户退货 from the main window's tree with a double click,
  // as a user does; null when no return window opened.
  TfrmCsmReturn* OpenReturnDesk();
  // Stores the plan MRP运算 makes for the demo's order XQ-001: JH-WJG-01, 20
  // 文件柜, still 1-编制, ready for 生产排程's hand-over.
  bool AddCabinetPlan();
  // Answers the next report preview: its pages' text goes to Text, and the
  // preview saves itself as a PDF named File (the file dialog's choice,
  // ".pdf" added by the preview).
  void QueuePreviewSavedAsPdf(QString& Text, const QString& File);

  std::unique_ptr<Tfrm_App_Main> FMain;
};

// The helpers of the walks that move definitions as files.
namespace DemoWalkExchangeFiles {
// The progress window's work run at once.
int RunProgress(QObject* o);
// The folder dialog answered with Folder.
std::function<int(QObject*)> ChooseFolder(const QString& Folder);
}  // namespace DemoWalkExchangeFiles

// The rows the line grid of a till or return window shows.
int TillRows(const TfrmCsmTill* Till);
// The text the line grid shows for a line field ("nQty") of a row.
QString TillCell(const TfrmCsmTill* Till, int Row, const char* Field);
// The titles of the line grid's shown columns of fields, in order.
QStringList TillTitles(const TfrmCsmTill* Till);
