#pragma once
// The demo suite as velmor-suitegen --create makes it from the shipped
// files (template, demo company, every script), served in-process, on
// each engine; and the demo user's way into one of its functions.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"

#include <QTreeWidgetItem>
#include <functional>
#include <memory>

class Tfrm_App_Main;
class Tfrm_sys_maintain;

class TVelShippedDemoSuiteTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override;
  QString Run() const { return RunFolder(); }

  // Logs demo on, shows the main window in f and opens the function of the
  // tree node that pick finds; the window once its first query ran, or
  // null (the test has failed).
  Tfrm_sys_maintain* OpenAsDemo(std::unique_ptr<Tfrm_App_Main>& f, const std::function<QTreeWidgetItem*(Tfrm_App_Main&)>& pick);
  // The same for another user.
  Tfrm_sys_maintain* OpenAs(std::unique_ptr<Tfrm_App_Main>& f, const QString& code, const QString& password,
                            const std::function<QTreeWidgetItem*(Tfrm_App_Main&)>& pick);

  // Closes the main window's functions and session (the closing question
  // answered yes) and frees it; nothing when f holds none.
  void CloseMain(std::unique_ptr<Tfrm_App_Main>& f);

  TVelDialogRecorder FDialogs;
};
