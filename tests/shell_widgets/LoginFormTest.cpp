#include "controls/VelEdit.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "platform/ado/VelRecordset.h"
#include "server/VelRemoteService.h"
#include "shell/VelStartup.h"
#include "shell/widgets/App_login_frm.h"
#include "DemoSuite.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A program folder with the staged template and demo suite, served by the
// in-process business server.
class LoginFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FSuite.IsValid()) << "the staged demo suite is missing (VELMOR_STAGE_DIR)";
    FConfig = std::make_unique<TVelConfigurationManager>(Run() + QStringLiteral("velmor-desktop.txt"));
  }
  QString Run() const { return FSuite.Run(); }

  std::unique_ptr<Tfrm_App_login> Open() {
    auto f = std::make_unique<Tfrm_App_login>();
    f->SetConfiguration(FConfig.get());
    TVelParameters g;
    VelFillRunInformation(g, Run(), false);
    f->SetGlobalParamstr(g.Str());
    f->FormInit();
    return f;
  }
  static void Type(TVelEdit* e, const QString& text) {
    e->setFocus();
    e->Set_Value(text);
  }

  TVelDemoSuite FSuite;
  TVelDialogRecorder FDialogs;
  std::unique_ptr<TVelConfigurationManager> FConfig;
};

}  // namespace

TEST_F(LoginFormTest, LocalSuitesAndASuccessfulLogOn) {
  auto f = Open();
  f->cboAccountsEnter();
  ASSERT_EQ(f->cboAccounts->count(), 1);
  EXPECT_EQ(f->cboAccounts->itemText(0), QStringLiteral("试用帐套"));
  f->cboAccounts->setCurrentIndex(0);
  Type(f->edtUserCode, QStringLiteral("demo"));
  Type(f->edtPassword, QStringLiteral("demo01"));
  f->btn_OkClick();
  ASSERT_EQ(f->result(), int(mrOk)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  TVelParameters g(f->GlobalParamstr());
  EXPECT_EQ(g.GetValue(QStringLiteral("帐套信息.帐套名称")).toString(), QStringLiteral("试用帐套"));
  EXPECT_EQ(g.GetValue(QStringLiteral("帐套信息.帐套位置")).toString(), QString());
  EXPECT_EQ(g.GetValue(QStringLiteral("运行信息.平台版本")).toString(), QStringLiteral("5.0"));
  EXPECT_EQ(g.GetValue(QStringLiteral("运行信息.接口版本")).toString(), QStringLiteral("5.0.2013.03.01"));
  EXPECT_EQ(g.GetValue(QStringLiteral("用户信息.登录名称")).toString(), QStringLiteral("demo"));
  EXPECT_EQ(g.GetValue(QStringLiteral("用户信息.会话令牌")).toString().size(), 64);
  EXPECT_FALSE(g.Exists(QStringLiteral("运行信息.调试模式")));
  // The configuration keeps the fields, never the password.
  EXPECT_EQ(FConfig->AppSettings().UserCode(), QStringLiteral("demo"));
  EXPECT_EQ(FConfig->AppSettings().AccountName(), QStringLiteral("试用帐套"));
  FConfig->Save();
  QFile file(FConfig->FileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("demo01"));
}

TEST_F(LoginFormTest, RefusalsKeepTheDialogOpen) {
  auto f = Open();
  EXPECT_EQ(f->edtUserCode->text(), QStringLiteral("Admin"));  // the configuration's default
  // Empty user code.
  Type(f->edtUserCode, QString());
  f->btn_OkClick();
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("登录名称：不允许为空！"));
  // No suite chosen.
  Type(f->edtUserCode, QStringLiteral("demo"));
  f->cboAccounts->clear();
  f->btn_OkClick();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("请选择一个登录帐套"));
  // A wrong password shows the server's message.
  f->cboAccountsEnter();
  f->cboAccounts->setCurrentIndex(0);
  Type(f->edtPassword, QStringLiteral("wrong"));
  f->btn_OkClick();
  EXPECT_NE(f->result(), int(mrOk));
  EXPECT_EQ(FDialogs.Messages().back().Title, QStringLiteral("信息"));
  EXPECT_FALSE(FDialogs.Texts().last().isEmpty());
  EXPECT_TRUE(f->isHidden() || !f->isVisible());
}

TEST_F(LoginFormTest, PlatformVersionAndFolderChecks) {
  TVelTestFakeServer fake;
  auto f = Open();
  Type(f->edtUserCode, QStringLiteral("demo"));
  f->cboAccountsEnter();
  f->cboAccounts->setCurrentIndex(0);
  // The server folder differs from the client folder: refused with the repair offer.
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("CheckSystem"), [](const TVelFakeCall&) {
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.服务目录"), QStringLiteral("/elsewhere/"));
    p.SetValue(QStringLiteral("运行信息.平台版本"), QStringLiteral("5.0"));
    TVelCallResult r;
    r.result = 1;
    r.rstrs = p.Str();
    return r;
  });
  FDialogs.QueueAnswer(mrNo);
  f->btn_OkClick();
  EXPECT_TRUE(FDialogs.Texts().last().startsWith(QStringLiteral("当前客户端所在目录为：\r\n") + Run()));
  EXPECT_EQ(fake.CallCount(), 1);  // no log-on after a failed check

  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("CheckSystem"), [this](const TVelFakeCall&) {
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.服务目录"), Run());
    p.SetValue(QStringLiteral("运行信息.平台版本"), QStringLiteral("4.0"));
    TVelCallResult r;
    r.result = 1;
    r.rstrs = p.Str();
    return r;
  });
  f->btn_OkClick();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("数据库要求的平台版本为 4.0，当前平台的版本为 5.0，系统无法运行。"));
  EXPECT_NE(f->result(), int(mrOk));
}

TEST_F(LoginFormTest, ServerSuitesComeFromGetAccLst) {
  TVelTestFakeServer fake;
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("GetAccLst"), [](const TVelFakeCall&) {
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("帐套名称"), TVelFieldType::ftWideString, 50);
    rs->AddField(QStringLiteral("数据库类型"), TVelFieldType::ftWideString, 20);
    rs->AppendRecord({QStringLiteral("远程甲"), QStringLiteral("SqlServer")});
    rs->AppendRecord({QStringLiteral("远程乙"), QStringLiteral("Access")});
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  RegisterProxyClasses();
  TVelRemoteService service;
  service.SetPort(0);
  ASSERT_TRUE(service.Start());
  auto f = Open();
  Type(f->edtServerAddress, QStringLiteral("127.0.0.1"));
  Type(f->edtServerPort, QString::number(service.ListeningPort()));
  f->cboAccountsEnter();
  ASSERT_EQ(f->cboAccounts->count(), 2);
  EXPECT_EQ(f->cboAccounts->itemText(0), QStringLiteral("远程甲"));
  EXPECT_EQ(f->GetServerLocation(), QStringLiteral("127.0.0.1:") + QString::number(service.ListeningPort()));
  service.Stop();

  // Address 127.0.0.1 without a port lists the local suites.
  Type(f->edtServerPort, QString());
  f->cboAccountsEnter();
  ASSERT_EQ(f->cboAccounts->count(), 1);
  EXPECT_EQ(f->cboAccounts->itemText(0), QStringLiteral("试用帐套"));
}

TEST_F(LoginFormTest, CancelWritesTheFieldsButNeverThePassword) {
  auto f = Open();
  Type(f->edtServerAddress, QStringLiteral("srv"));
  Type(f->edtServerPort, QStringLiteral(" 9009 "));
  Type(f->edtUserCode, QStringLiteral("someone"));
  Type(f->edtPassword, QStringLiteral("abcdefgh"));
  EXPECT_EQ(f->edtPassword->text(), QStringLiteral("abcdef"));  // at most 6 characters
  EXPECT_EQ(f->GetServerLocation(), QStringLiteral("srv:9009"));
  f->btn_Cancel->click();
  EXPECT_EQ(f->result(), int(mrCancel));
  EXPECT_EQ(FConfig->AppSettings().ServerAddress(), QStringLiteral("srv"));
  EXPECT_EQ(FConfig->AppSettings().ServerPort(), QStringLiteral(" 9009 "));
  EXPECT_EQ(FConfig->AppSettings().UserCode(), QStringLiteral("someone"));
  EXPECT_EQ(f->edtPassword->contextMenuPolicy(), Qt::NoContextMenu);
}
