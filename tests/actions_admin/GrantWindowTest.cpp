// The rights window "用户权限" on the demo suite, on both engines: the tree
// its paths build, ticks and operations, "参照", the rows it saves and two
// administrators saving one user's rights.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "actions/widgets/sys_grant_mtn_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_system.h"
#include "core/widgets/dlg_single_sel_frm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

class GrantWindowTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped()) return;
    FAdmin = LogOn(S("Admin"), S("admin1"));
    ASSERT_TRUE(FAdmin.isValid());
  }
  std::unique_ptr<Tfrm_sys_grant_mtn> Open(const QString& user) {
    auto form = std::make_unique<Tfrm_sys_grant_mtn>();
    form->SetGlobalParamstr(FAdmin);
    form->SetUserName(user);
    form->LoadGrants(nullptr);
    return form;
  }
  void AddDeploy(const QString& path, int orderno, const QString& function = S("业务期间")) {
    Conn().Execute(S("INSERT INTO sys_deploy (sSystem, sName, sFunction, sVisible, iLevel, orderno) VALUES (?, ?, ?, ?, 1, ?)"),
                   {S("测试"), path, function, S("是"), orderno});
  }
  // The captions of the tree, one line per node, indented by depth.
  static QStringList Outline(QTreeWidget* tree) {
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      int depth = 0;
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
      out << QString(depth, QLatin1Char(' ')) + (*it)->text(0);
    }
    return out;
  }
  static QStringList Ticked(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
  }
  QVariant FAdmin;
  TVelDialogRecorder FDialogs;
};

TEST_P(GrantWindowTest, PathsBuildOneNodePerPartUpToTenParts) {
  AddDeploy(S("T1\\2\\3\\4\\5\\6\\7\\8\\9\\ten"), 1001);
  AddDeploy(S("T2\\\\doubled"), 1002);
  AddDeploy(S("\\T3\\leading"), 1003);
  AddDeploy(S("A\\G\\f1"), 1004);
  AddDeploy(S("B\\G\\f2"), 1005);
  AddDeploy(S("T4\\trailing\\\\"), 1006);
  AddDeploy(S("T4\\one\\"), 1007);
  AddDeploy(S("T5"), 1008);
  AddDeploy(S("T5\\child"), 1009);
  AddDeploy(S("T6\\1\\\\3\\4\\5\\6\\7\\8\\9\\eleven"), 1010);
  AddDeploy(S("T7\\after"), 1011);
  auto form = std::make_unique<Tfrm_sys_grant_mtn>();
  form->SetGlobalParamstr(FAdmin);
  form->SetUserName(S("演示用户"));
  try {
    form->LoadGrants(nullptr);
    FAIL() << "an eleven-part path stops the loading";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), S("目录层次过深。"));
  }
  // What was built before that row stays; nothing after it.
  ASSERT_NE(form->FindNode(S("T1\\2\\3\\4\\5\\6\\7\\8\\9\\ten")), nullptr);
  EXPECT_EQ(form->FindNode(S("T7\\after")), nullptr);
  const QStringList outline = Outline(form->tvItems);
  EXPECT_FALSE(outline.contains(S("T6")));
  // Empty parts are skipped: the doubled and the leading "\" give one node each.
  EXPECT_NE(form->FindNode(S("T2\\\\doubled")), nullptr);
  EXPECT_EQ(form->FindNode(S("T2\\\\doubled"))->parent()->text(0), S("T2"));
  EXPECT_EQ(form->FindNode(S("\\T3\\leading"))->parent()->text(0), S("T3"));
  // A\G\f1 and B\G\f2: two nodes G.
  TVelGrantTreeItem* f1 = form->FindNode(S("A\\G\\f1"));
  TVelGrantTreeItem* f2 = form->FindNode(S("B\\G\\f2"));
  ASSERT_TRUE(f1 && f2);
  EXPECT_NE(f1->parent(), f2->parent());
  EXPECT_EQ(f1->parent()->text(0), S("G"));
  EXPECT_EQ(f2->parent()->parent()->text(0), S("B"));
  // One trailing "\" adds no part; two leave an empty last part: no item.
  EXPECT_NE(form->FindNode(S("T4\\one\\")), nullptr);
  EXPECT_EQ(form->FindNode(S("T4\\trailing\\\\")), nullptr);
  EXPECT_TRUE(outline.contains(S(" trailing")));
  // The loading did not end: Changed is not reset by a partial load.
  QList<QTreeWidgetItem*> t5 = form->tvItems->findItems(S("T5"), Qt::MatchExactly);
  ASSERT_EQ(t5.size(), 1);
  EXPECT_NE(static_cast<TVelGrantTreeItem*>(t5[0])->Info(), nullptr);
}

TEST_P(GrantWindowTest, NodesTicksAndOperationsFollowEachOther) {
  // A function node that has children keeps the tick they give it.
  AddDeploy(S("T5\\child"), 1001);
  AddDeploy(S("T5"), 1002);
  AddDeploy(S("T9\\plain"), 1003, S("系统管理-关于系统"));
  auto form = Open(S("演示用户"));
  EXPECT_FALSE(form->Changed);
  TVelGrantTreeItem* t5 = form->FindNode(S("T5"));
  ASSERT_NE(t5, nullptr);
  EXPECT_EQ(t5->checkState(0), Qt::Unchecked);

  TVelGrantTreeItem* periods = form->FindNode(S("系统管理\\业务期间"));
  ASSERT_NE(periods, nullptr);
  EXPECT_EQ(periods->checkState(0), Qt::Checked);
  form->tvItems->setCurrentItem(periods);
  // The demo user holds every operation of 业务期间 but 删除 (and 复制,
  // which is no grant of its own).
  const QStringList held{S("增加"), S("修改"), S("上移"), S("下移"), S("批量修改"), S("查询")};
  auto operation = [&](const QString& text) { return form->chkGrants->findItems(text, Qt::MatchExactly).value(0); };
  for (const QString& op : held + QStringList{S("删除")}) ASSERT_NE(operation(op), nullptr) << op.toStdString();
  EXPECT_FALSE(form->chkGrants->isHidden());
  QStringList ticked = Ticked(form->chkGrants);
  ticked.sort();
  QStringList expected = held;
  expected.sort();
  EXPECT_EQ(ticked, expected);

  // Unticking the last ticked operation unticks the node.
  for (int i = 0; i + 1 < held.size(); ++i) {
    operation(held[i])->setCheckState(Qt::Unchecked);
    EXPECT_EQ(periods->checkState(0), Qt::Checked);
  }
  operation(held.last())->setCheckState(Qt::Unchecked);
  EXPECT_EQ(periods->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(periods->Info()->UserGrants().isEmpty());
  EXPECT_FALSE(form->Changed);  // operation ticks alone
  // One operation of an unticked function ticks the node, not the others.
  operation(S("删除"))->setCheckState(Qt::Checked);
  EXPECT_EQ(periods->checkState(0), Qt::Checked);
  EXPECT_EQ(periods->Info()->UserGrants(), QStringList{S("删除")});

  // A function without operations shows "没有高级权限".
  TVelGrantTreeItem* plain = form->FindNode(S("T9\\plain"));
  ASSERT_NE(plain, nullptr);
  form->tvItems->setCurrentItem(plain);
  EXPECT_TRUE(form->chkGrants->isHidden());
  EXPECT_FALSE(form->pnl_no_grants->isHidden());
  EXPECT_EQ(form->pnl_no_grants->text(), S("没有高级权限"));

  // Ticking a group grants every operation below it; unticking clears them.
  QTreeWidgetItem* system = periods->parent();
  ASSERT_EQ(system->text(0), S("系统管理"));
  system->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(form->Changed);
  EXPECT_EQ(periods->Info()->UserGrants(),
            (QStringList{S("增加"), S("复制"), S("修改"), S("删除"), S("上移"), S("下移"), S("批量修改"), S("数据关联"), S("保存"),
                         S("查询")}));
  TVelGrantTreeItem* users = form->FindNode(S("系统管理\\用户管理"));
  EXPECT_EQ(users->Info()->UserGrants(), (QStringList{S("增加"), S("修改"), S("删除"), S("用户权限"), S("用户下级")}));
  system->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(users->Info()->UserGrants().isEmpty());
  // A partly ticked group is sent only through its functions.
  periods->setCheckState(0, Qt::Checked);
  EXPECT_EQ(system->checkState(0), Qt::PartiallyChecked);
  const TVelRecordsetPtr sent = form->GrantRecords();
  QStringList paths;
  for (sent->First(); !sent->Eof(); sent->Next()) paths << sent->AsString(S("sFunction"));
  EXPECT_TRUE(paths.contains(S("系统管理\\业务期间")));
  EXPECT_FALSE(paths.contains(S("系统管理\\用户管理")));
  EXPECT_FALSE(paths.contains(S("系统管理")));
  ASSERT_TRUE(sent->Locate(S("sFunction"), S("系统管理\\业务期间")));
  EXPECT_EQ(sent->AsString(S("sGrant")), S("增加\r\n复制\r\n修改\r\n删除\r\n上移\r\n下移\r\n批量修改\r\n数据关联\r\n保存\r\n查询\r\n"));
}

TEST_P(GrantWindowTest, SavedRightsAreWhatTheUserGetsAndAStaleSaveIsRefused) {
  auto first = Open(S("演示用户"));
  auto second = Open(S("演示用户"));
  TVelGrantTreeItem* templates = first->FindNode(S("系统管理\\短信模板"));
  ASSERT_NE(templates, nullptr);
  first->tvItems->setCurrentItem(templates);
  for (int i = 0; i < first->chkGrants->count(); ++i)
    if (first->chkGrants->item(i)->text() == S("删除")) first->chkGrants->item(i)->setCheckState(Qt::Unchecked);
  ASSERT_TRUE(first->SaveGrants()) << FDialogs.Texts().join(S("\n")).toStdString();
  EXPECT_FALSE(first->Changed);

  // The demo user's own rights lack 删除 now.
  TVelParameters session;
  session.SetValue(S("用户信息.用户姓名"), S("演示用户"));
  Tcio_sys_system proxy{QString()};
  int no = 0;
  QString message;
  QVariant rows;
  ASSERT_EQ(proxy.GetUserGrant(FAdmin, QVariant(), session.Str(), no, message, rows), 1);
  TVelRecordsetPtr rs = VarToRecordset(rows);
  ASSERT_TRUE(rs->Locate(S("sName"), S("系统管理\\短信模板")));
  EXPECT_FALSE(rs->AsString(S("sGrant")).contains(S("删除")));
  EXPECT_EQ(no, first->GrantStamp());

  // The second window read the rights before that save: refused, its
  // ticks kept and still to be saved.
  second->FindNode(S("系统管理\\业务期间"))->setCheckState(0, Qt::Unchecked);
  ASSERT_TRUE(second->Changed);
  FDialogs.Clear();
  EXPECT_FALSE(second->SaveGrants());
  EXPECT_EQ(FDialogs.Texts().join(QString()).trimmed(), S("用户“演示用户”的权限已被系统管理员修改，请重新打开后再保存。"));
  EXPECT_TRUE(second->Changed);
  EXPECT_EQ(second->FindNode(S("系统管理\\业务期间"))->checkState(0), Qt::Unchecked);
  // Yes to the close question with a failing save keeps the window.
  FDialogs.QueueAnswer(mrYes);
  EXPECT_FALSE(second->CanClose());
  FDialogs.QueueAnswer(mrCancel);
  EXPECT_FALSE(second->CanClose());
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(second->CanClose());
  // Opened again, it saves.
  auto third = Open(S("演示用户"));
  third->FindNode(S("系统管理\\业务期间"))->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(third->SaveGrants());
}

// A stored grant of an operation the function no longer offers does not
// stop the save: it is left out, the user's other rights are saved and one
// line says what went. A client that sends such a grant itself is still
// refused by the server.
TEST_P(GrantWindowTest, AStaleGrantIsDroppedAndNamedWhenSaving) {
  Conn().Execute(S("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction = ?"),
                 {S("增加\r\n群发\r\n删除"), S("演示用户"), S("系统管理\\短信模板")});
  auto form = Open(S("演示用户"));
  TVelGrantTreeItem* templates = form->FindNode(S("系统管理\\短信模板"));
  ASSERT_NE(templates, nullptr);
  form->tvItems->setCurrentItem(templates);
  EXPECT_EQ(Ticked(form->chkGrants), (QStringList{S("增加"), S("删除")}));

  FDialogs.Clear();
  ASSERT_TRUE(form->SaveGrants()) << FDialogs.Texts().join(S("\n")).toStdString();
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("已去掉功能“系统管理\\短信模板”不再提供的操作“群发”。")});
  EXPECT_EQ(Conn().QueryValue(S("SELECT sGrant FROM sys_grant WHERE sUserName = ? AND sFunction = ?"),
                              {S("演示用户"), S("系统管理\\短信模板")})
                .toString()
                .split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts),
            (QStringList{S("增加"), S("删除")}));
  EXPECT_EQ(Conn().QueryValue(S("SELECT sGrant FROM sys_grant WHERE sUserName = ? AND sFunction = ?"),
                              {S("演示用户"), S("系统管理\\业务期间")})
                .toString()
                .split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts)
                .size(),
            6);
  EXPECT_EQ(templates->Info()->UserGrants(), (QStringList{S("增加"), S("删除")}));
  // Nothing is left to drop the next time.
  FDialogs.Clear();
  ASSERT_TRUE(form->SaveGrants());
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(S("\n")).toStdString();

  TVelRecordsetPtr rows = TVelRecordset::Create();
  rows->AddField(S("sFunction"), TVelFieldType::ftWideString, 255);
  rows->AddField(S("sGrant"), TVelFieldType::ftWideMemo);
  rows->AddField(S("sPersonLevel"), TVelFieldType::ftWideString, 100);
  rows->AddField(S("sOrgLevel"), TVelFieldType::ftWideString, 100);
  rows->AppendRecord({S("系统管理\\短信模板"), S("群发"), QString(), QString()});
  TVelParameters session;
  session.SetValue(S("sUserName"), S("演示用户"));
  Tcio_sys_system proxy{QString()};
  proxy.SetSilenceMode(true);
  int no = 0;
  QString message;
  QVariant answer;
  EXPECT_EQ(proxy.SaveGrant(FAdmin, VarFromRecordset(rows), session.Str(), no, message, answer), 0);
  EXPECT_EQ(message, S("功能“系统管理\\短信模板”没有“群发”操作，权限没有保存。"));
}

TEST_P(GrantWindowTest, ReferenceCopiesAnotherUsersRights) {
  AddDeploy(S("测试\\无行"), 1001);
  auto form = Open(S("系统管理员"));
  // Every function of the administrator is ticked (level 6 holds all).
  TVelGrantTreeItem* none = form->FindNode(S("测试\\无行"));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->checkState(0), Qt::Checked);
  QStringList offered;
  FDialogs.QueueModal([&offered](QObject* dialog) {
    auto* sel = qobject_cast<Tfrm_dlg_single_sel*>(dialog);
    for (int i = 0; i < sel->lst_item->count(); ++i) offered << sel->lst_item->item(i)->text();
    sel->lst_item->setCurrentRow(0);
    sel->lst_item->item(0)->setSelected(true);
    return int(mrOk);
  });
  form->CopyGrants();
  EXPECT_EQ(offered, QStringList{S("演示用户")});
  EXPECT_TRUE(form->Changed);
  // A function the chosen user has no row for: unticked, no operations.
  EXPECT_EQ(none->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(none->Info()->UserGrants().isEmpty());
  TVelGrantTreeItem* periods = form->FindNode(S("系统管理\\业务期间"));
  EXPECT_EQ(periods->checkState(0), Qt::Checked);
  EXPECT_EQ(periods->Info()->UserGrants(), (QStringList{S("增加"), S("修改"), S("上移"), S("下移"), S("批量修改"), S("查询")}));
  EXPECT_EQ(form->FindNode(S("系统管理\\用户管理"))->checkState(0), Qt::Unchecked);

  // Cancelled: nothing changes.
  periods->setCheckState(0, Qt::Unchecked);
  form->CopyGrants();
  EXPECT_EQ(periods->checkState(0), Qt::Unchecked);
}

VEL_INSTANTIATE_DB_TEST(GrantWindowTest);

}  // namespace
