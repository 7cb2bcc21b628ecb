// The demo user's grants as the windows he opens see them, on the shipped
// demo suite and both engines: every seeded grant names an operation its
// function offers; a button whose operation the user does not hold answers
// with its message before any window, question or data call, and works
// again once the operation is granted; in-process and over TCP.
#include "ShippedDemoSuite.h"
#include "MainWindowDriver.h"
#include "VelTestMaintain.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelConnection.h"
#include "platform/com/VelBusinessServer.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_view_container_frm.h"
#include "server/VelRemoteService.h"
#include "shell/widgets/App_Main_frm.h"

#include <QComboBox>
#include <QMap>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <mutex>

namespace {

QString GU(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Lines(const QString& text) {
  QStringList out;
  for (const QString& l : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
    if (!l.trimmed().isEmpty()) out << l.trimmed();
  return out;
}

}  // namespace

class GrantSeedTest : public TVelShippedDemoSuiteTest {};

// Each seeded grant row names a deploy entry, and each of its operations is
// one the entry's function offers (as its scripts list them), so that the
// rights window saves the seeded users as they are.
TEST_P(GrantSeedTest, EverySeededGrantNamesAnOfferedOperation) {
  TVelRecordsetPtr rows =
      Conn().Query(GU("SELECT g.sUserName, g.sFunction, g.sGrant, f.sFunction, f.sGrant FROM sys_grant g "
                      "LEFT JOIN sys_deploy d ON lower(d.sName) = lower(g.sFunction) "
                      "LEFT JOIN sys_function f ON lower(f.sFunction) = lower(d.sFunction) ORDER BY g.sUserName, g.sFunction"));
  ASSERT_GT(rows->RecordCount(), 10);
  QStringList stale;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString where = rows->AsString(0) + QLatin1Char('/') + rows->AsString(1);
    if (rows->IsNull(3)) {
      stale << where + GU(": 不是已部署的功能");
      continue;
    }
    const QStringList offered = Lines(rows->AsString(4));
    for (const QString& op : Lines(rows->AsString(2)))
      if (!offered.contains(op == GU("新增") ? GU("增加") : op, Qt::CaseInsensitive))
        stale << where + GU(": ") + op + GU(" (") + offered.join(u',') + GU(")");
  }
  EXPECT_TRUE(stale.isEmpty()) << stale.join(u'\n').toStdString();
}

VEL_INSTANTIATE_DB_TEST(GrantSeedTest);

namespace {

// Every business call that reaches this process's business server, also
// those relayed from a TCP client, by object and method.
class TCallLog {
public:
  void Add(const QString& Call) {
    const std::lock_guard<std::mutex> lock(FMutex);
    FCalls << Call;
  }
  // The calls since the last Clear, less the log rows of button uses.
  QStringList Calls() const {
    const std::lock_guard<std::mutex> lock(FMutex);
    QStringList out;
    for (const QString& c : FCalls)
      if (c.compare(GU("sys_system.WriteLog"), Qt::CaseInsensitive) != 0) out << c;
    return out;
  }
  void Clear() {
    const std::lock_guard<std::mutex> lock(FMutex);
    FCalls.clear();
  }

private:
  mutable std::mutex FMutex;
  QStringList FCalls;
};

class TRecordingServer : public IVelBusinessServer {
public:
  TRecordingServer(TVelBusinessServerPtr Inner, std::shared_ptr<TCallLog> Log) : FInner(std::move(Inner)), FLog(std::move(Log)) {}
  TVelCallResult Invoke(const QString& objectName, const QString& methodName, const QVariant& globalParamstr,
                        const QVariant& recordParamstr, const QVariant& sessionParamstr) override {
    FLog->Add(objectName + QLatin1Char('.') + methodName);
    return FInner->Invoke(objectName, methodName, globalParamstr, recordParamstr, sessionParamstr);
  }

private:
  TVelBusinessServerPtr FInner;
  std::shared_ptr<TCallLog> FLog;
};

// One button of one function: the operations taken from the demo user for
// the refusal (the right's name is the message's), those given for the
// try that works, and what that try shows first.
struct TButtonCase {
  const char* Path;
  const char* Button;
  const char* Revoke;   // lines
  const char* Grant;    // lines
  const char* Refusal;  // the operation the message names
  const char* Question; // the first question of a working try; null: a window opens
};

const TButtonCase kButtons[] = {
    {"基础资料\\客户资料", "增加", "增加", "增加", "增加", nullptr},
    {"基础资料\\客户资料", "复制", "复制\n增加", "复制", "复制", nullptr},
    {"基础资料\\客户资料", "修改", "修改", "修改", "修改", nullptr},
    {"基础资料\\客户资料", "删除", "删除", "删除", "删除", "是否真的要删除所选记录？"},
    {"基础资料\\业务特征", "审核", "审核", "审核", "审核", nullptr},
    {"基础资料\\业务特征", "反审核", "审核", "审核", "审核", nullptr},
    {"销售管理\\销售订单", "审核", "审核", "审核", "审核", nullptr},
    {"销售管理\\销售订单", "结案", "审核", "审核", "审核", nullptr},
    {"销售管理\\销售订单", "反结案", "审核", "审核", "审核", nullptr},
    {"销售管理\\销售订单", "删除", "删除", "删除", "删除", "是否真的要删除所选记录？"},
    {"销售管理\\销售订单", "涂抹", "修改", "修改", "修改", nullptr},
    {"系统管理\\业务期间", "批量修改", "批量修改", "批量修改", "批量修改", nullptr},
    {"系统管理\\业务期间", "涂抹", "修改", "修改", "修改", nullptr},
    {"系统管理\\业务期间", "导出", "保存", "保存", "保存", nullptr},
    {"系统管理\\业务期间", "数据关联", "数据关联", "数据关联", "数据关联", nullptr},
};

}  // namespace

class GrantHandOverTest : public TVelShippedDemoSuiteTest {
protected:
  void SetUp() override {
    TVelShippedDemoSuiteTest::SetUp();
    if (IsSkipped()) return;
    FPrevious = VelBusinessServer::SetLocalFactory({});
    VelBusinessServer::SetLocalFactory([inner = FPrevious, log = FCalls] { return std::make_shared<TRecordingServer>(inner(), log); });
    FAdmin = LogOn(GU("Admin"), GU("admin1"));
    ASSERT_TRUE(FAdmin.isValid());
    FOriginal = DemoGrants();
    ASSERT_FALSE(FOriginal.isEmpty());
  }
  void TearDown() override {
    CloseMain(FMain);
    if (FPrevious) VelBusinessServer::SetLocalFactory(FPrevious);
    TVelShippedDemoSuiteTest::TearDown();
  }

  // The demo user's grant lines by deploy path, as the server lists them.
  QMap<QString, QStringList> DemoGrants() {
    TVelParameters session;
    session.SetValue(GU("用户信息.用户姓名"), GU("演示用户"));
    Tcio_sys_system proxy{QString()};
    int no = 0;
    QString message;
    QVariant rows;
    QMap<QString, QStringList> out;
    if (proxy.GetUserGrant(FAdmin, QVariant(), session.Str(), no, message, rows) != 1) return out;
    TVelRecordsetPtr rs = VarToRecordset(rows);
    for (rs->First(); !rs->Eof(); rs->Next())
      if (rs->AsString(GU("sHasGrant")) == GU("是") && rs->AsInteger(GU("iLevel")) == 1)
        out.insert(rs->AsString(GU("sName")), Lines(rs->AsString(GU("sGrant"))));
    return out;
  }
  // Saves the demo user's rights through the server as the rights window
  // does: the original ones, with the lines of Path's function less Revoke
  // (on every entry of the function in the tree: the server grants an
  // operation held on any of them) and Path's own lines plus Grant.
  void SaveDemoGrants(const QString& Path, const QStringList& Revoke, const QStringList& Grant) {
    QStringList entries;
    TVelRecordsetPtr same = Conn().Query(GU("SELECT d.sName FROM sys_deploy d JOIN sys_deploy p ON lower(p.sFunction) = lower(d.sFunction) "
                                            "WHERE p.sName = ?"),
                                         {Path});
    for (same->First(); !same->Eof(); same->Next()) entries << same->AsString(0);
    TVelRecordsetPtr rows = TVelRecordset::Create();
    rows->AddField(GU("sFunction"), TVelFieldType::ftWideString, 255);
    rows->AddField(GU("sGrant"), TVelFieldType::ftWideMemo);
    rows->AddField(GU("sPersonLevel"), TVelFieldType::ftWideString, 100);
    rows->AddField(GU("sOrgLevel"), TVelFieldType::ftWideString, 100);
    for (auto it = FOriginal.constBegin(); it != FOriginal.constEnd(); ++it) {
      QStringList lines = it.value();
      if (entries.contains(it.key()))
        for (const QString& r : Revoke) lines.removeAll(r);
      if (it.key() == Path)
        for (const QString& g : Grant)
          if (!lines.contains(g)) lines << g;
      rows->AppendRecord({it.key(), lines.join(GU("\r\n")), QString(), QString()});
    }
    TVelParameters session;
    session.SetValue(GU("sUserName"), GU("演示用户"));
    Tcio_sys_system proxy{QString()};
    proxy.SetSilenceMode(true);
    int no = 0;
    QString message;
    QVariant answer;
    ASSERT_EQ(proxy.SaveGrant(FAdmin, VarFromRecordset(rows), session.Str(), no, message, answer), 1) << message.toStdString();
  }
  // Logs demo on (at Location: empty in-process, else host:port), shows
  // the main window and opens the function of Path from the tree.
  Tfrm_sys_maintain* OpenDemoAt(const QString& Location, const QString& Path) {
    return dynamic_cast<Tfrm_sys_maintain*>(OpenFormAt(Location, Path));
  }
  TVelForm* OpenFormAt(const QString& Location, const QString& Path) {
    CloseMain(FMain);
    TVelParameters global(TVelDemoSuite::LogOnAt(Run(), VelDemoSuiteName(), GU("demo"), GU("demo01")));
    global.SetValue(GU("帐套信息.帐套位置"), Location);
    FMain = OpenMainWindowAt(Run(), global.Str());
    FMain->show();
    QTreeWidgetItem* node = FunctionNode(*FMain, Path);
    EXPECT_NE(node, nullptr) << Path.toStdString();
    if (!node) return nullptr;
    DoubleClickNode(*FMain, node);
    const std::vector<TVelForm*> opened = FMain->FunctionManager()->OpenedForms();
    EXPECT_EQ(opened.size(), 1u) << FDialogs.Texts().join(u'|').toStdString();
    TVelForm* form = opened.size() == 1u ? opened.front() : nullptr;
    if (auto* window = dynamic_cast<Tfrm_sys_maintain*>(form)) WaitForFirstQuery(*window);
    return form;
  }
  // Every case of the table at Location: refused without the operation,
  // before any window, question or business call; working with it.
  void RunButtons(const QString& Location) {
    for (const TButtonCase& c : kButtons) {
      const QString path = GU(c.Path), button = GU(c.Button);
      SCOPED_TRACE((path + QLatin1Char(' ') + button).toStdString());
      SaveDemoGrants(path, GU(c.Revoke).split(u'\n'), {});
      Tfrm_sys_maintain* window = OpenDemoAt(Location, path);
      ASSERT_NE(window, nullptr);
      FDialogs.Clear();
      FCalls->Clear();
      window->InvokeAction(button);
      EXPECT_EQ(FDialogs.Texts().join(u'|').toStdString(), GU("没有“%1”的权限。").arg(GU(c.Refusal)).toStdString());
      EXPECT_EQ(FDialogs.ModalCount(), 0);
      EXPECT_EQ(FCalls->Calls().join(u' ').toStdString(), std::string());

      SaveDemoGrants(path, {}, GU(c.Grant).split(u'\n'));
      window = OpenDemoAt(Location, path);
      ASSERT_NE(window, nullptr);
      FDialogs.Clear();
      if (c.Question) FDialogs.QueueAnswer(mrNo);
      window->InvokeAction(button);
      EXPECT_FALSE(FDialogs.Texts().contains(GU("没有“%1”的权限。").arg(GU(c.Refusal)))) << FDialogs.Texts().join(u'|').toStdString();
      if (c.Question)
        EXPECT_EQ(FDialogs.Texts().value(0).toStdString(), GU(c.Question).toStdString());
      else
        EXPECT_GE(FDialogs.ModalCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
    }
    SaveDemoGrants(QString(), {}, {});
  }

  std::unique_ptr<Tfrm_App_Main> FMain;
  std::shared_ptr<TCallLog> FCalls = std::make_shared<TCallLog>();
  TVelBusinessServerFactory FPrevious;
  QVariant FAdmin;
  QMap<QString, QStringList> FOriginal;
};

TEST_P(GrantHandOverTest, AButtonWithoutItsRightAnswersFirstAndWorksOnceGranted) { RunButtons(QString()); }

// The same through velmor-server's relay on loopback: every call of the
// client, the grants it loads included, travels over TCP.
TEST_P(GrantHandOverTest, AButtonWithoutItsRightAnswersFirstOverTcp) {
  RegisterProxyClasses();
  TVelRemoteService service;
  service.SetPort(0);
  ASSERT_TRUE(service.Start());
  RunButtons(GU("127.0.0.1:%1").arg(service.ListeningPort()));
  CloseMain(FMain);
}

// A window a view container opens carries the user's grants of its own
// function: in 销售视角 the view 销售订单 refuses 审核 to the demo user,
// who holds no 审核 there, and 增加, which he holds, opens the entry.
TEST_P(GrantHandOverTest, AViewOfAContainerTakesTheGrantsOfItsFunction) {
  auto* container = dynamic_cast<Tfrm_sys_view_container*>(OpenFormAt(QString(), GU("销售管理\\销售视角")));
  ASSERT_NE(container, nullptr);
  int orders = -1;
  for (int i = 0; i < container->Items()->count(); ++i)
    if (container->ViewAt(i) == GU("销售管理-销售订单")) orders = i;
  ASSERT_GE(orders, 0);
  container->Items()->setCurrentIndex(orders);
  container->cboItemsChange();
  auto* view = dynamic_cast<Tfrm_sys_maintain*>(container->FunctionHost()->Form(GU("销售管理-销售订单")));
  ASSERT_NE(view, nullptr);
  WaitForFirstQuery(*view);
  FDialogs.Clear();
  FCalls->Clear();
  view->InvokeAction(GU("审核"));
  EXPECT_EQ(FDialogs.Texts().join(u'|').toStdString(), GU("没有“审核”的权限。").toStdString());
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  EXPECT_EQ(FCalls->Calls().join(u' ').toStdString(), std::string());
  FDialogs.Clear();
  view->InvokeAction(GU("增加"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(FDialogs.ModalCount(), 1);
}

VEL_INSTANTIATE_DB_TEST(GrantHandOverTest);
