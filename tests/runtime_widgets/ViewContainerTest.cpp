// The function configuration (values per user and function on the
// business server, reads and writes, saved only when changed) and the view
// container 销售管理-销售视角 of the demo suite on each engine: the views in
// the list, the default view kept per user, views missing from the
// catalogue, and closing a view closing the container.
#include "RuntimeDemoFixture.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelFunctionConfig.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_view_container_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace ViewContainerTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kContainer = "销售管理-销售视角";

// Reads and writes need no server: a table of stored texts and what each
// reader makes of them.
TEST(FunctionConfig, ReadsConvertAndFallBackToTheDefault) {
  TVelFunctionConfig config;
  config.WriteString(SU("整数"), SU("12"));
  config.WriteString(SU("小数"), SU(" 2.5 "));
  config.WriteString(SU("文字"), SU("abc"));
  config.WriteBoolean(SU("开关"), true);
  config.WriteFloat(SU("比例"), 0.125);
  config.WriteInteger(SU("次数"), -3);
  EXPECT_TRUE(config.Changed());
  EXPECT_EQ(config.ReadInteger(SU("整数"), 7), 12);
  EXPECT_EQ(config.ReadInteger(SU("文字"), 7), 7);
  EXPECT_EQ(config.ReadInteger(SU("没有"), 7), 7);
  EXPECT_EQ(config.ReadInteger(SU("次数"), 0), -3);
  EXPECT_DOUBLE_EQ(config.ReadDouble(SU("小数"), 1), 2.5);
  EXPECT_DOUBLE_EQ(config.ReadDouble(SU("比例"), 1), 0.125);
  EXPECT_DOUBLE_EQ(config.ReadDouble(SU("文字"), 1), 1);
  EXPECT_TRUE(config.ReadBoolean(SU("开关"), false));
  EXPECT_FALSE(config.ReadBoolean(SU("文字"), true));  // only "是" is true
  EXPECT_TRUE(config.ReadBoolean(SU("没有"), true));
  EXPECT_FALSE(config.ReadBoolean(SU("没有"), false));
  EXPECT_EQ(config.ReadString(SU("没有"), SU("缺省")), SU("缺省"));
  // Names are kept under "功能配置.", one row each; a name is found
  // ignoring capitals.
  EXPECT_EQ(config.Configs().RecordCount(), 6);
  EXPECT_EQ(config.Configs().TextAt(0, 0), SU("功能配置.整数"));
  EXPECT_EQ(config.ReadString(SU("ABC"), SU("x")), SU("x"));
  config.WriteString(SU("Key"), SU("v"));
  EXPECT_EQ(config.ReadString(SU("kEY"), SU("x")), SU("v"));
  EXPECT_EQ(config.Configs().TextAt(6, 1), SU("v"));
}

class FunctionConfigOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  QVariant For(const QVariant& Global, const QString& Function) {
    TVelParameters p(Global);
    p.SetValue(SU("功能信息.功能名称"), Function);
    return p.Str();
  }
  int StoredRows() { return Conn().QueryValue(SU("SELECT COUNT(*) FROM sys_function_config")).toInt(); }
  TVelDialogRecorder Dialogs;
};

TEST_P(FunctionConfigOnDemoTest, ValuesAreTheUsersOwnAndSavedOnlyWhenChanged) {
  const QVariant admin = For(LogOn(SU("Admin"), SU("admin1")), SU(kContainer));
  const QVariant demo = For(LogOn(SU("demo"), SU("demo01")), SU(kContainer));
  ASSERT_TRUE(admin.isValid() && demo.isValid());

  TVelFunctionConfig saved;
  saved.SetGlobalParamStr(admin);
  ASSERT_TRUE(saved.LoadConfig());
  EXPECT_EQ(saved.Configs().RecordCount(), 0);
  saved.WriteString(SU("默认项目"), SU("abc"));
  saved.WriteInteger(SU("宽度"), 320);
  ASSERT_TRUE(saved.SaveConfig());
  EXPECT_FALSE(saved.Changed());
  EXPECT_EQ(StoredRows(), 2);

  TVelFunctionConfig again;
  again.SetGlobalParamStr(admin);
  ASSERT_TRUE(again.LoadConfig());
  EXPECT_EQ(again.ReadString(SU("默认项目"), QString()), SU("abc"));
  EXPECT_EQ(again.ReadInteger(SU("宽度"), 0), 320);
  EXPECT_FALSE(again.Changed());
  // "Abc" over "abc" is no change; a save then makes no call (the rows
  // taken away behind its back stay away).
  again.WriteString(SU("默认项目"), SU("Abc"));
  EXPECT_FALSE(again.Changed());
  EXPECT_EQ(again.ReadString(SU("默认项目"), QString()), SU("abc"));
  Conn().Execute(SU("DELETE FROM sys_function_config"));
  EXPECT_TRUE(again.SaveConfig());
  EXPECT_EQ(StoredRows(), 0);
  again.WriteString(SU("默认项目"), SU("xyz"));
  EXPECT_TRUE(again.Changed());
  ASSERT_TRUE(again.SaveConfig());
  EXPECT_EQ(StoredRows(), 2);

  // The demo user sees none of Admin's values, and keeps his own.
  TVelFunctionConfig own;
  own.SetGlobalParamStr(demo);
  ASSERT_TRUE(own.LoadConfig());
  EXPECT_EQ(own.ReadString(SU("默认项目"), SU("无")), SU("无"));
  own.WriteString(SU("默认项目"), SU("demo's"));
  ASSERT_TRUE(own.SaveConfig());
  ASSERT_TRUE(again.LoadConfig());
  EXPECT_EQ(again.ReadString(SU("默认项目"), QString()), SU("xyz"));
  ASSERT_TRUE(own.LoadConfig());
  EXPECT_EQ(own.ReadString(SU("默认项目"), QString()), SU("demo's"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

VEL_INSTANTIATE_DB_TEST(FunctionConfigOnDemoTest);

// The demo's view container with its three views, as the demo user.
class ViewContainerOnDemoTest : public TVelRuntimeDemoTest {
protected:
  QStringList Scripts() const override {
    return {SU("基础资料-客户资料"), SU("销售管理-销售订单"), SU("销售管理-销售视角"), SU("销售管理-销售流程")};
  }
  void SetUp() override {
    TVelRuntimeDemoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Session(Demo);
  }

  // A container opened as the function tree opens it, its start timer run.
  std::unique_ptr<Tfrm_sys_view_container> Open(const std::shared_ptr<TVelFunctionSchema>& Schema = nullptr) {
    auto w = std::make_unique<Tfrm_sys_view_container>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    TVelParameters p(Demo);
    p.AddParamstr(Functions->GetFunctionParamStr(SU(kContainer)));
    p.SetValue(SU("功能信息.显示名称"), SU("销售管理\\销售视角"));
    w->SetGlobalParamstr(p.Str());
    if (Schema) w->SetFunctionSchema(Schema);
    w->resize(900, 600);
    EXPECT_TRUE(w->FormInit());
    EXPECT_TRUE(w->DelayTimer()->isActive());
    w->tm_delayTimer();
    return w;
  }
  // A schema of the container's own with these views (caption, function, visible).
  static std::shared_ptr<TVelFunctionSchema> Views(const std::vector<std::tuple<const char*, const char*, bool>>& Views) {
    auto schema = std::make_shared<TVelFunctionSchema>();
    for (const auto& [caption, function, visible] : Views) {
      auto v = std::make_unique<TVelSubFunctionInfo>();
      v->SetCaption(SU(caption));
      v->SetFunctionName(SU(function));
      v->SetVisible(visible);
      schema->SubFunctions().Add(std::move(v));
    }
    return schema;
  }
  static QStringList Captions(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  static QString Front(const Tfrm_sys_view_container& w) {
    const QStringList names = w.FunctionHost()->DeployNames();
    return names.isEmpty() ? QString() : names.last();
  }
  void Choose(Tfrm_sys_view_container& w, int Index) {
    w.Items()->setCurrentIndex(Index);
    w.cboItemsChange();
  }
  void Tick(Tfrm_sys_view_container& w, bool Checked) {
    w.SetAsDefault()->setChecked(Checked);
    w.chkSetAsDefaultClick();
  }
  QString StoredDefault() {
    return Conn()
        .QueryValue(SU("SELECT sValue FROM sys_function_config WHERE sUserName = ? AND sName = ?"),
                    {SU("演示用户"), SU("功能配置.默认项目")})
        .toString();
  }
};

TEST_P(ViewContainerOnDemoTest, ViewsOpenOnceAndTheDefaultIsKeptPerUser) {
  {
    std::unique_ptr<Tfrm_sys_view_container> w = Open();
    EXPECT_EQ(Captions(w->Items()), (QStringList{SU("客户资料"), SU("销售订单"), SU("销售流程")}));
    // No default yet: the first view, its hint in the panel.
    EXPECT_EQ(w->Items()->currentIndex(), 0);
    EXPECT_EQ(Front(*w), SU("基础资料-客户资料"));
    EXPECT_NE(dynamic_cast<Tfrm_sys_maintain*>(w->FunctionHost()->Form(SU("基础资料-客户资料"))), nullptr);
    EXPECT_EQ(w->HintPanel()->text(), SU("  ") + Functions->GetHint(SU("基础资料-客户资料")));
    EXPECT_FALSE(w->SetAsDefault()->isChecked());
    Choose(*w, 1);
    EXPECT_EQ(Front(*w), SU("销售管理-销售订单"));
    Choose(*w, 0);  // brought to the front, not opened again
    EXPECT_EQ(w->FunctionHost()->FormCount(), 2);
    EXPECT_EQ(Front(*w), SU("基础资料-客户资料"));
    // Unticking on a view that is not the default changes nothing.
    Tick(*w, false);
    EXPECT_FALSE(w->FunctionConfig()->Changed());
    Choose(*w, 1);
    Tick(*w, true);
    EXPECT_TRUE(w->FunctionConfig()->Changed());
    EXPECT_EQ(StoredDefault(), QString());  // saved when the window goes
  }
  EXPECT_EQ(StoredDefault(), SU("销售管理-销售订单"));
  {
    std::unique_ptr<Tfrm_sys_view_container> w = Open();
    EXPECT_EQ(w->Items()->currentIndex(), 1);
    EXPECT_EQ(Front(*w), SU("销售管理-销售订单"));
    EXPECT_TRUE(w->SetAsDefault()->isChecked());
    Choose(*w, 2);  // the flow list, a window of its own kind
    EXPECT_EQ(Front(*w), SU("销售管理-销售流程"));
    EXPECT_FALSE(w->SetAsDefault()->isChecked());
    Choose(*w, 1);
    Tick(*w, false);  // the default unticked: no default any more
    EXPECT_EQ(w->FunctionConfig()->ReadString(SU("默认项目"), SU("x")), QString());
  }
  EXPECT_EQ(StoredDefault(), QString());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(ViewContainerOnDemoTest, NoViewsAStaleDefaultAndAViewNotInTheCatalogue) {
  {
    // Only invisible views: an empty list and nothing opened.
    std::unique_ptr<Tfrm_sys_view_container> w = Open(Views({{"客户资料", "基础资料-客户资料", false}}));
    EXPECT_EQ(w->Items()->count(), 0);
    EXPECT_EQ(w->FunctionHost()->FormCount(), 0);
  }
  // A default that is no longer a view: the first view.
  Conn().Execute(SU("INSERT INTO sys_function_config (sUserName, sFunction, sName, sValue) VALUES (?, ?, ?, ?)"),
                 {SU("演示用户"), SU(kContainer), SU("功能配置.默认项目"), SU("销售管理-已删除")});
  {
    std::unique_ptr<Tfrm_sys_view_container> w =
        Open(Views({{"没有的视角", "销售管理-没有", true}, {"客户资料", "基础资料-客户资料", true}, {"隐藏", "销售管理-销售订单", false}}));
    EXPECT_EQ(Captions(w->Items()), (QStringList{SU("没有的视角"), SU("客户资料")}));
    EXPECT_EQ(w->Items()->currentIndex(), 0);
    // The first view is not in the catalogue: the message, nothing shown.
    EXPECT_EQ(Dialogs.Texts(), QStringList{SU("功能“销售管理-没有”尚未实现。")});
    EXPECT_EQ(w->FunctionHost()->FormCount(), 0);
    Choose(*w, 1);
    EXPECT_EQ(Front(*w), SU("基础资料-客户资料"));
    Dialogs.Clear();
    Choose(*w, 0);
    EXPECT_EQ(Dialogs.Texts(), QStringList{SU("功能“销售管理-没有”尚未实现。")});
    EXPECT_EQ(w->FunctionHost()->FormCount(), 1);  // the host as it was
    EXPECT_EQ(Front(*w), SU("基础资料-客户资料"));
  }
}

TEST_P(ViewContainerOnDemoTest, ClosingAViewClosesTheContainer) {
  auto* w = new Tfrm_sys_view_container();
  QPointer<Tfrm_sys_view_container> container(w);
  TVelParameters p(Demo);
  p.AddParamstr(Functions->GetFunctionParamStr(SU(kContainer)));
  w->SetGlobalParamstr(p.Str());
  w->resize(900, 600);
  w->show();
  ASSERT_TRUE(w->FormInit());
  w->tm_delayTimer();
  Choose(*w, 1);
  Tick(*w, true);
  ASSERT_EQ(w->FunctionHost()->FormCount(), 2);
  QPointer<TVelForm> other = w->FunctionHost()->Form(SU("基础资料-客户资料"));
  // The order window's own 关闭.
  w->FunctionHost()->Form(SU("销售管理-销售订单"))->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(other.isNull());
  EXPECT_TRUE(container.isNull());
  EXPECT_EQ(StoredDefault(), SU("销售管理-销售订单"));  // saved on the way
  delete container.data();
}

VEL_INSTANTIATE_DB_TEST(ViewContainerOnDemoTest);

}  // namespace ViewContainerTest
