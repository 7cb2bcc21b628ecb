// The message centre and the shortcuts of the staged demo suite, from the
// main window's tree as 演示用户: the order a message names opens in its
// voucher window, the memo of a memo message shows, and two shortcuts
// picked in 功能选择 open their functions.
#include "DemoSuite.h"
#include "MainWindowDriver.h"
#include "VelTestDialogs.h"
#include "VelTestMaintain.h"
#include "controls/VelCheckBoxTreeView.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_function_sel_frm.h"
#include "runtime/widgets/sys_memo_view_frm.h"
#include "runtime/widgets/sys_message_frm.h"
#include "runtime/widgets/sys_shortcut_frm.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace MessageDemoTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Gives the first window of type T in the manager's list, or null. A window of a class derived
// from T matches too, so close windows that could be mistaken for the one wanted.
template <class T>
T* OpenedWindow(Tfrm_App_Main& f) {
  for (TVelForm* form : f.FunctionManager()->OpenedForms())
    if (auto* w = dynamic_cast<T*>(form)) return w;
  return nullptr;
}

TEST(MessageDemoTest, DemoOpensItsMessagesAndShortcuts) {
  TVelDemoSuite suite;
  ASSERT_TRUE(suite.IsValid());
  TVelDialogRecorder dialogs;
  auto f = OpenMainWindow(suite, suite.LogOn(SU("demo"), SU("demo01")));
  f->resize(1200, 700);
  f->show();
  // The nodes are clicked by their position on the screen, so the window has to be exposed before
  // the first click.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));

  QTreeWidgetItem* node = FunctionNode(*f, SU("系统管理\\系统消息"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*f, node);
  auto* messages = OpenedWindow<Tfrm_sys_message>(*f);
  ASSERT_NE(messages, nullptr) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(messages->lvMessages->topLevelItemCount(), 2);  // 演示用户's own two, newest first
  QTreeWidgetItem* memo = messages->lvMessages->topLevelItem(0);
  QTreeWidgetItem* order = messages->lvMessages->topLevelItem(1);
  EXPECT_EQ(memo->text(0), SU("备忘提醒"));
  EXPECT_EQ(order->text(3), SU("销售管理-销售订单"));

  QString subject;
  // Queued before the open command, because the modal window runs inside that call. The subject is
  // copied while the view exists; with another kind of dialog it stays empty and the comparison
  // below fails.
  dialogs.QueueModal([&](QObject* o) {
    if (auto* view = qobject_cast<Tfrm_sys_memo_view*>(o)) subject = view->Edit1->text();
    return int(mrCancel);
  });
  memo->setSelected(true);
  messages->btn_openClick();
  EXPECT_EQ(subject, SU("核对客户欠款"));

  // Clearing first leaves the order as the only selected row, whatever selection mode the list
  // has.
  messages->lvMessages->clearSelection();
  order->setSelected(true);
  messages->btn_openClick();
  auto* orders = OpenedWindow<Tfrm_sys_voucher_maintain>(*f);
  ASSERT_NE(orders, nullptr) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // The row count is read only after the first query has come in; before that the model may still
  // be empty.
  WaitForFirstQuery(*orders);
  ASSERT_EQ(orders->Grid()->Model()->rowCount(), 1);
  // The whole row is gathered, so the check for the customer does not depend on the column's
  // position, and a failure prints every cell.
  QStringList cells;
  for (int c = 0; c < orders->Grid()->Model()->columnCount(); ++c)
    cells << orders->Grid()->Model()->data(orders->Grid()->Model()->index(0, c), Qt::DisplayRole).toString();
  EXPECT_TRUE(cells.contains(SU("广州南沙印务有限公司"))) << cells.join(QLatin1Char('|')).toStdString();
  // Closes the message and order windows, so later OpenedWindow calls cannot find them. Their
  // pointers are not used past this point.
  f->FunctionManager()->CloseAll();

  node = FunctionNode(*f, SU("系统管理\\快捷方式"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*f, node);
  auto* shortcuts = OpenedWindow<Tfrm_sys_shortcut>(*f);
  ASSERT_NE(shortcuts, nullptr) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(shortcuts->lvItems->count(), 0);
  dialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the picker's progress window runs its work
  // Handlers are taken in the order they were queued: the progress window first, then this one.
  // Were the two swapped, this handler would meet the progress window and cancel, and nothing
  // would be picked.
  dialogs.QueueModal([&](QObject* o) {
    auto* picker = qobject_cast<Tfrm_sys_function_sel*>(o);
    if (!picker) return int(mrCancel);
    // NodeValues is keyed by system and function joined with "-". An unknown name gives null and
    // is passed over, which shows up below as a count other than 2.
    for (const char* function : {"基础资料-客户资料", "销售管理-销售订单"})
      if (TVelTreeNode* leaf = picker->NodeValues.value(SU(function))) picker->tvItems->SetCheckState(leaf, csChecked);
    return int(mrOk);
  });
  shortcuts->mmi_addClick();
  ASSERT_EQ(shortcuts->lvItems->count(), 2);
  EXPECT_EQ(shortcuts->lvItems->item(0)->text(), SU("客户资料"));
  EXPECT_EQ(shortcuts->lvItems->item(1)->text(), SU("销售订单"));
  shortcuts->lvItems->setCurrentItem(shortcuts->lvItems->item(0));
  shortcuts->mmi_openClick();
  auto* customers = OpenedWindow<Tfrm_sys_maintain>(*f);
  ASSERT_NE(customers, nullptr);
  WaitForFirstQuery(*customers);
  EXPECT_EQ(customers->Grid()->Model()->rowCount(), 8);
  // Checked before closing, so that the text of a closing question, answered by the Yes queued
  // next, cannot spoil it.
  EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
  dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

}  // namespace MessageDemoTest
