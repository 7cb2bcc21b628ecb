/*
 * Takes a test through the real main window on the demo suite: log on, show the window, open one
 * function from its tree, and close it all again. The main window lives in the caller's pointer,
 * so it can be open even when OpenAs returns null, and CloseMain still has to be called then.
 */
#include "ShippedDemoSuite.h"

#include "MainWindowDriver.h"
#include "VelTestMaintain.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "shell/widgets/App_Main_frm.h"

#include <QTest>
#include <gtest/gtest.h>

void TVelShippedDemoSuiteTest::CreateDemoSuite() { CreateDemoCompanySuite(); }

void TVelShippedDemoSuiteTest::CloseMain(std::unique_ptr<Tfrm_App_Main>& f) {
  if (!f) return;
  f->FunctionManager()->CloseAll();
  // The answer has to be queued before CloseSession asks its question.
  FDialogs.QueueAnswer(mrYes);
  f->CloseSession(true);
  f.reset();
}

Tfrm_sys_maintain* TVelShippedDemoSuiteTest::OpenAsDemo(std::unique_ptr<Tfrm_App_Main>& f,
                                                        const std::function<QTreeWidgetItem*(Tfrm_App_Main&)>& pick) {
  return OpenAs(f, QStringLiteral("demo"), QStringLiteral("demo01"), pick);
}

// A method that returns a value cannot use ASSERT macros, so each EXPECT is followed by its own
// check and a null return.
Tfrm_sys_maintain* TVelShippedDemoSuiteTest::OpenAs(std::unique_ptr<Tfrm_App_Main>& f, const QString& code, const QString& password,
                                                    const std::function<QTreeWidgetItem*(Tfrm_App_Main&)>& pick) {
  const QVariant global = TVelDemoSuite::LogOnAt(Run(), QStringLiteral("试用帐套"), code, password);
  EXPECT_TRUE(global.isValid());
  if (!global.isValid()) return nullptr;
  f = OpenMainWindowAt(Run(), global);
  f->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QTreeWidgetItem* node = pick(*f);
  EXPECT_NE(node, nullptr);
  if (!node) return nullptr;
  DoubleClickNode(*f, node);
  // The recorded dialog texts go into the failure message, to show what was reported instead of a
  // form opening.
  EXPECT_EQ(f->FunctionManager()->OpenedForms().size(), 1u) << FDialogs.Texts().join(u'|').toStdString();
  if (f->FunctionManager()->OpenedForms().size() != 1u) return nullptr;
  auto* window = dynamic_cast<Tfrm_sys_maintain*>(f->FunctionManager()->OpenedForms().front());
  EXPECT_NE(window, nullptr);
  if (window) WaitForFirstQuery(*window);
  return window;
}
