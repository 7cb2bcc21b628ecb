// The proxies on the in-process path (a fake business server), the
// location table and the proxies in the class registry.
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelProductionProxies.h"
#include "core/cio_pdm_special.h"
#include "core/cio_sys_article.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_datadic.h"
#include "core/cio_sys_datadic_desc.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_file.h"
#include "core/cio_sys_format.h"
#include "core/cio_sys_function.h"
#include "core/cio_sys_query.h"
#include "core/cio_sys_sequenceno.h"
#include "core/cio_sys_system.h"
#include "core/cio_sys_user.h"
#include "core/cio_sys_notify.h"
#include "core/cio_sys_workflow.h"
#include "core/cio_sys_voucher.h"
#include "core/cio_sys_chart.h"
#include "core/cio_sys_report.h"
#include "platform/ado/VelRecordset.h"
#include "platform/com/VelServerLocation.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include <QHostInfo>
#include <QTcpServer>
#include <QThread>
#include <map>
#include <gtest/gtest.h>

namespace {

// Builds a parameter string as a recordset with one row, the name in sName and the value in
// sValue, and wraps it in a QVariant. The tests pass it as global, session or result data, so the
// field names must stay as they are for code that reads parameters by name.
QVariant OneValueParamstr(const QString& name, const QString& value) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 100);
  rs->AddField(QStringLiteral("sValue"), TVelFieldType::ftWideMemo);
  rs->AppendRecord({name, value});
  return VarFromRecordset(rs);
}

// A refused call, as the fake server should answer it: result 0 marks the failure, rststr carries
// the text the user would see, and rstno is an optional detail number. The recordset keeps its
// default, since a refusal here brings no data.
TVelCallResult Failure(const QString& text, int rstno = 0) {
  TVelCallResult r;
  r.result = 0;
  r.rststr = text;
  r.rstno = rstno;
  return r;
}

}  // namespace

TEST(ServerLocation, Table) {
  // The text before the first colon is the host, and whatever follows must be a number to count as
  // a port. "h:", ":abc" and "a:b:c" therefore fall back to 9009. Parsing does not check the
  // range, so 70000 comes through unchanged and is left to the proxy constructor. Empty text and
  // this machine's own name mean in-process, and Host keeps the spelling it was given.
  struct Case {
    QString text;
    bool remote;
    QString host;
    int port;
  } cases[] = {
      {QStringLiteral("h:8801"), true, QStringLiteral("h"), 8801},
      {QStringLiteral("h:"), true, QStringLiteral("h"), 9009},
      {QStringLiteral(":abc"), true, QString(), 9009},
      {QStringLiteral("a:b:c"), true, QStringLiteral("a"), 9009},
      {QStringLiteral("h"), true, QStringLiteral("h"), 9009},
      {QStringLiteral("192.168.1.5:70000"), true, QStringLiteral("192.168.1.5"), 70000},
      {QString(), false, QString(), 9009},
      {QHostInfo::localHostName().toUpper(), false, QHostInfo::localHostName().toUpper(), 9009},
  };
  // The row's text is streamed into the expectations because a failure inside the loop would
  // otherwise not tell which location caused it.
  for (const Case& c : cases) {
    const TVelServerLocation loc = VelParseServerLocation(c.text);
    EXPECT_EQ(loc.Remote, c.remote) << c.text.toStdString();
    EXPECT_EQ(loc.Host, c.host) << c.text.toStdString();
    EXPECT_EQ(loc.Port, c.port) << c.text.toStdString();
  }
}

// The range check sits in the constructor, not in the parser: 70000 and -1 raise EVelConvertError,
// while 65535, the highest TCP port, is accepted. Creating a proxy for a remote host must also
// work when no server answers there, as with the made-up host "h".
TEST(Proxy, PortOutsideRangeIsRefusedAtCreation) {
  EXPECT_THROW(Tcio_sys_system(QStringLiteral("h:70000")), EVelConvertError);
  EXPECT_THROW(Tcio_sys_system(QStringLiteral("h:-1")), EVelConvertError);
  Tcio_sys_system ok(QStringLiteral("h:65535"));
  EXPECT_TRUE(ok.RemoteMode());
  Tcio_sys_system plainHost(QStringLiteral("h"));
  EXPECT_TRUE(plainHost.RemoteMode());
}

TEST(Proxy, NoInProcessServerIsAnErrorAtCreation) {
  // The factory is shared by the whole process, so the old one is kept and put back at the end.
  // EXPECT_THROW does not leave the test when it fails, so the restoring line is still reached and
  // later tests find their server.
  const TVelBusinessServerFactory previous = VelBusinessServer::SetLocalFactory({});
  // An empty location means in-process, which needs a factory at construction and not just at the
  // first call. The braces matter: with round brackets the statement would be read as the
  // declaration of a function called QString.
  EXPECT_THROW(Tcio_sys_data{QString()}, EVelError);
  VelBusinessServer::SetLocalFactory(previous);
}

TEST(Proxy, InProcessCallPassesEverythingThrough) {
  // The fake has to exist before the proxy. With an empty location the proxy's constructor throws
  // when no in-process server is set.
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  const QVariant resultRs = OneValueParamstr(QStringLiteral("用户信息.用户姓名"), QStringLiteral("张三"));
  // The fields are rstno, rststr, rstrs and result, in that order. With 7 for rstno and 1 for
  // result, a mix-up of the two numbers would show in the checks below.
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("Login"), TVelCallResult{7, QStringLiteral("ok"), resultRs, 1});

  // Braces again, because proxy(QString()) would declare a function instead of an object.
  Tcio_sys_system proxy{QString()};
  EXPECT_FALSE(proxy.RemoteMode());
  const QVariant g = OneValueParamstr(QStringLiteral("帐套信息.帐套位置"), QString());
  const QVariant s = OneValueParamstr(QStringLiteral("UserCode"), QStringLiteral("admin"));
  // The three outputs start with values the server does not send, so the checks after the call
  // prove that they were overwritten and not merely left alone.
  int rstno = -1;
  QString rststr = QStringLiteral("stale");
  QVariant rstrs = QStringLiteral("stale");
  EXPECT_EQ(proxy.Login(g, QVariant(), s, rstno, rststr, rstrs), 1);
  EXPECT_EQ(rstno, 7);
  EXPECT_EQ(rststr, QStringLiteral("ok"));
  EXPECT_EQ(VarToRecordset(rstrs), VarToRecordset(resultRs));

  // ASSERT and not EXPECT, since LastCall has nothing meaningful to return if the call did not
  // arrive.
  ASSERT_EQ(fake.CallCount(), 1);
  const TVelFakeCall call = fake.LastCall();
  EXPECT_EQ(call.Object, QStringLiteral("sys_system"));
  EXPECT_EQ(call.Method, QStringLiteral("Login"));
  EXPECT_EQ(VarToRecordset(call.Global), VarToRecordset(g));
  // An empty record argument must reach the server as an invalid QVariant and not be turned into
  // an empty recordset or string.
  EXPECT_FALSE(call.Record.isValid());
  EXPECT_EQ(VarToRecordset(call.Session), VarToRecordset(s));
  EXPECT_TRUE(boxes.Messages().empty());
}

// The caller's spelling serves for the lookup alone. What goes to the server is the spelling in
// the proxy's method table, which is not uniform: sys_data has "insert" in small letters, so
// "Insert" is sent as "insert", whereas sys_system turns "LOGIN" into "Login".
TEST(Proxy, InvokeMethodByNameIgnoresCapitalsAndSendsTheTableName) {
  TVelTestFakeServer fake;
  struct Case {
    // A function instead of a ready proxy, so that construction waits until the loop and each row
    // works on a fresh object of its own class.
    std::function<std::unique_ptr<Tcio_base>()> make;
    QString given;
    QString object;
    QString sent;
  } cases[] = {
      {[] { return std::make_unique<Tcio_sys_system>(QString()); }, QStringLiteral("login"), QStringLiteral("sys_system"), QStringLiteral("Login")},
      {[] { return std::make_unique<Tcio_sys_system>(QString()); }, QStringLiteral("LOGIN"), QStringLiteral("sys_system"), QStringLiteral("Login")},
      {[] { return std::make_unique<Tcio_sys_data>(QString()); }, QStringLiteral("QUERY"), QStringLiteral("sys_data"), QStringLiteral("query")},
      {[] { return std::make_unique<Tcio_sys_data>(QString()); }, QStringLiteral("Insert"), QStringLiteral("sys_data"), QStringLiteral("insert")},
      {[] { return std::make_unique<Tcio_sys_user>(QString()); }, QStringLiteral("queryblurby"), QStringLiteral("sys_user"), QStringLiteral("QueryBlurBy")},
      {[] { return std::make_unique<Tcio_sys_function>(QString()); }, QStringLiteral("qUeRyMaTcHbY"), QStringLiteral("sys_function"), QStringLiteral("QueryMatchBy")},
      {[] { return std::make_unique<Tcio_sys_query>(QString()); }, QStringLiteral("execsql"), QStringLiteral("sys_query"), QStringLiteral("ExecSQL")},
      {[] { return std::make_unique<Tcio_sys_file>(QString()); }, QStringLiteral("OPEN"), QStringLiteral("sys_file"), QStringLiteral("Open")},
      {[] { return std::make_unique<Tcio_sys_datadic_desc>(QString()); }, QStringLiteral("new"), QStringLiteral("sys_datadic_desc"), QStringLiteral("New")},
      {[] { return std::make_unique<Tcio_sys_workflow>(QString()); }, QStringLiteral("getFLOWS"), QStringLiteral("sys_workflow"), QStringLiteral("GetFlows")},
      {[] { return std::make_unique<Tcio_sys_workflow>(QString()); }, QStringLiteral("deletemessage"), QStringLiteral("sys_workflow"), QStringLiteral("DeleteMessage")},
  };
  for (const Case& c : cases) {
    auto proxy = c.make();
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // No answer was set for these methods, so the result 1 is the fake's own default reply.
    EXPECT_EQ(proxy->InvokeMethodByName(c.given, QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
    EXPECT_EQ(fake.LastCall().Object, c.object) << c.given.toStdString();
    EXPECT_EQ(fake.LastCall().Method, c.sent) << c.given.toStdString();
  }
}

// A name missing from the method table is settled inside the proxy. The result is 0 with the
// reason in rststr, and rstrs is cleared so that old data cannot pass for an answer. Unlike a
// refusal by the server, this opens no warning box.
TEST(Proxy, UnknownMethodNameAnswersZeroWithoutBoxOrCall) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  Tcio_sys_system proxy{QString()};
  // 42 is a marker: rstno belongs to the server's answer, and as no server was asked it must still
  // be 42 afterwards.
  int rstno = 42;
  QString rststr;
  QVariant rstrs = QStringLiteral("stale");
  EXPECT_EQ(proxy.InvokeMethodByName(QStringLiteral("Logon"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, QStringLiteral("不可识别的函数名：Logon"));
  EXPECT_EQ(rstno, 42);
  EXPECT_FALSE(rstrs.isValid());
  EXPECT_EQ(fake.CallCount(), 0);
  EXPECT_TRUE(boxes.Messages().empty());
}

TEST(Proxy, FailedCallShowsTheWarningOnceUnlessSilent) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  fake.Answer(QStringLiteral("sys_data"), QStringLiteral("delete"), Failure(QStringLiteral("记录已被引用，不能删除。"), 3));
  Tcio_sys_data proxy{QString()};
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // The C++ method ends in an underscore because delete is a keyword. The name sent is plain
  // "delete", which is why the answer set above applies.
  EXPECT_EQ(proxy.delete_(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rstno, 3);
  ASSERT_EQ(boxes.Messages().size(), 1u);
  EXPECT_EQ(boxes.Messages()[0].Text, QStringLiteral("记录已被引用，不能删除。"));
  EXPECT_EQ(boxes.Messages()[0].Title, QStringLiteral("信息"));
  EXPECT_EQ(boxes.Messages()[0].Icon, TVelMsgIcon::Warning);

  // Silence mode suppresses the box but not the outcome: the result stays 0 and the text still
  // arrives in rststr. The box count of 1 below is the one left from the first call.
  proxy.SetSilenceMode(true);
  EXPECT_EQ(proxy.InvokeMethodByName(QStringLiteral("DELETE"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, QStringLiteral("记录已被引用，不能删除。"));
  EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST(Proxy, FailureOnAWorkerThreadOpensNoWindow) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  // A default answer covers whatever object and method is called, so the test does not depend on
  // how QueryBySQL is spelled in the table.
  fake.SetDefault([](const TVelFakeCall&) { return Failure(QStringLiteral("失败")); });
  // Starts at -1 so that the later check for 0 also proves that the thread's function ran up to
  // the call.
  int result = -1;
  // Qt allows widgets on the main thread alone, so a failure met here must come back purely
  // through the return value and rststr, even though silence mode is off. The proxy is created
  // inside the function and thus belongs to the worker.
  QThread* t = QThread::create([&] {
    Tcio_sys_query proxy{QString()};
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    result = proxy.QueryBySQL(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs);
  });
  t->start();
  // Waiting comes first for two reasons: result is written by the worker without a lock, and
  // destroying a QThread that is still running aborts the program.
  t->wait();
  delete t;
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(boxes.Messages().empty());
}

// An exception in the business server is a different case from a result of 0. It passes through
// the proxy to the caller as EVelError, and the proxy shows no box for it, so reporting it is up
// to the caller.
TEST(Proxy, AFailingServerCallRaisesToTheCaller) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  fake.SetThrow(QStringLiteral("业务服务器内部错误"));
  Tcio_sys_format proxy{QString()};
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  EXPECT_THROW(proxy.LoadGridFormat(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), EVelError);
  EXPECT_TRUE(boxes.Messages().empty());
}

// Checks the size of each table and a few fixed positions, not the full list. Adding, removing or
// moving a method therefore means adjusting the count and the spots behind it here.
TEST(Proxy, MethodTablesHaveTheirCountsAndOrder) {
  struct Case {
    QStringList names;
    int count;
    QStringList spots;  // "index=name"
  } cases[] = {
      {Tcio_sys_system::StaticMethodNames(), 32, {"0=Login", "2=CheckSystem", "21=DownloadFunction", "31=GetRelItems"}},
      {Tcio_sys_user::StaticMethodNames(), 14, {"0=GetUnderling", "10=QueryBlurBy", "11=QueryMatchBy", "13=LoadExcel"}},
      {Tcio_sys_format::StaticMethodNames(), 2, {"0=LoadGridFormat", "1=SaveGridFormat"}},
      {Tcio_sys_design::StaticMethodNames(), 12, {"0=GetFunctionSchema", "11=LoadRelation"}},
      {Tcio_sys_data::StaticMethodNames(), 31, {"0=define", "4=delete", "10=remind", "11=Trace", "29=GetTableData", "30=LoadRows"}},
      {Tcio_sys_query::StaticMethodNames(), 11, {"0=ExecSQL", "10=TBAnalyse"}},
      {Tcio_sys_function::StaticMethodNames(), 20, {"6=LoadSchema", "12=Insert", "16=QueryBlurBy", "19=LoadExcel"}},
      {Tcio_sys_file::StaticMethodNames(), 15, {"0=Open", "14=DeleteHistory"}},
      {Tcio_sys_sequenceno::StaticMethodNames(), 9, {"0=GetVocno", "8=LoadExcel"}},
      {Tcio_sys_datadic::StaticMethodNames(), 9, {"0=GetItems", "5=QueryBlurBy"}},
      {Tcio_sys_datadic_desc::StaticMethodNames(), 13, {"0=GetMaxOrdno", "5=Insert", "12=LoadExcel"}},
      {Tcio_sys_article::StaticMethodNames(), 6,
       {"0=GetItems", "1=GetDetail", "2=Save", "3=CheckReference", "4=GetCodes", "5=Delete"}},
      {Tcio_sys_notify::StaticMethodNames(), 4, {"0=GetItems", "1=QueryCount", "2=GetMessages", "3=WriteMessage"}},
      {Tcio_sys_workflow::StaticMethodNames(), 10, {"0=GetTransfers", "1=GetFlows", "2=GetFlowTo", "5=FlowTo", "6=Approve", "9=DeleteMessage"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.names.size(), c.count) << c.names.value(0).toStdString();
    for (const QString& spot : c.spots) {
      // "21=DownloadFunction" splits into index 21 and the expected name. value() yields an empty
      // string beyond the end of the list, so a table that is too short gives a failed expectation
      // and not a crash.
      const int i = spot.section(QLatin1Char('='), 0, 0).toInt();
      EXPECT_EQ(c.names.value(i), spot.section(QLatin1Char('='), 1)) << spot.toStdString();
    }
  }
}

TEST(ProxyRegistry, ProxiesAreClassesOfTheOneRegistryFoundIgnoringCapitals) {
  TVelTestFakeServer fake;
  // Called in several tests so that each can run alone. Repeating it within one process is
  // harmless because registering the same class again changes nothing.
  RegisterCoreProxyClasses();
  for (const char* name : {"Tcio_sys_system", "Tcio_sys_user", "Tcio_sys_format", "Tcio_sys_design", "Tcio_sys_data",
                           "Tcio_sys_query", "Tcio_sys_function", "Tcio_sys_file", "Tcio_sys_sequenceno",
                           "Tcio_sys_datadic", "Tcio_sys_datadic_desc"}) {
    EXPECT_TRUE(VelClassRegistry().InheritsFrom(QString::fromLatin1(name).toUpper(), QStringLiteral("tcio_base")))
        << name;
  }
  // The second argument goes to the proxy's constructor as its server location. It is empty here,
  // hence the fake at the top and the in-process mode checked below.
  auto proxy = VelClassRegistry().Create<Tcio_base>(QStringLiteral("tcio_SYS_data"), QString());
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->ClassName(), QStringLiteral("Tcio_sys_data"));
  EXPECT_FALSE(proxy->RemoteMode());
  // An unknown name raises EVelClassNotFound, while a known class that cannot be built raises
  // EVelClassError, as the abstract root does below.
  EXPECT_THROW(VelClassRegistry().Create<Tcio_base>(QStringLiteral("Tcio_sys_nothing"), QString()), EVelClassNotFound);
  // The root itself is found but made by no factory.
  EXPECT_TRUE(VelClassRegistry().GetClass(QStringLiteral("Tcio_base"))->IsAbstract());
  EXPECT_THROW(VelClassRegistry().Create<Tcio_base>(QStringLiteral("Tcio_base"), QString()), EVelClassError);
}

TEST(ProxyRegistry, EveryListedProxyIsFoundInAnyCapitals) {
  RegisterCoreProxyClasses();
  const char* names[] = {
      "Tcio_aps_special", "Tcio_mcs_special", "Tcio_mps_special", "Tcio_mrp_special", "Tcio_pdm_special",
      "Tcio_coa_special", "Tcio_stk_special", "Tcio_sys_article", "Tcio_sys_attach_file", "Tcio_sys_board", "Tcio_sys_chart",
      "Tcio_sys_chat_history", "Tcio_sys_data", "Tcio_sys_datadic", "Tcio_sys_datadic_desc", "Tcio_sys_design",
      "Tcio_sys_element_default", "Tcio_sys_email", "Tcio_sys_file", "Tcio_sys_form", "Tcio_sys_format",
      "Tcio_sys_function", "Tcio_sys_grant", "Tcio_sys_grid_format", "Tcio_sys_menu", "Tcio_sys_migration",
      "Tcio_sys_model", "Tcio_sys_node", "Tcio_sys_notify", "Tcio_sys_param", "Tcio_sys_param_bind", "Tcio_sys_query",
      "Tcio_sys_report", "Tcio_sys_sequenceno", "Tcio_sys_sql", "Tcio_sys_system", "Tcio_sys_update",
      "Tcio_sys_user", "Tcio_sys_user_default_action", "Tcio_sys_user_relation", "Tcio_sys_voucher", "Tcio_sys_workflow",
      "Tcio_csm_special", "Tcio_vip_special", "Tcio_cat_special", "Tcio_acc_special", "Tcio_ifm_special",
      "Tcio_inv_special", "Tcio_led_special", "Tcio_mek_stk_special"};
  for (const char* name : names) {
    const QString n = QString::fromLatin1(name);
    for (const QString& spelled : {n, n.toUpper(), n.toLower()}) {
      // Whatever the spelling asked for, the entry found must report the class name in its
      // registered form, which the comparison with n checks.
      const TVelClassInfo* info = VelClassRegistry().GetClass(spelled);
      ASSERT_NE(info, nullptr) << spelled.toStdString();
      EXPECT_EQ(info->ClassName, n);
      EXPECT_TRUE(VelClassRegistry().InheritsFrom(spelled, QStringLiteral("Tcio_base"))) << name;
    }
  }
}

TEST(ServerOnlyProxy, EachTableKeepsItsOrder) {
  // The eight methods that many of these proxies have in common, in the order their tables must
  // keep.
  const QStringList table{QStringLiteral("Insert"),      QStringLiteral("Update"),       QStringLiteral("Delete"),
                          QStringLiteral("Query"),       QStringLiteral("QueryBlurBy"),  QStringLiteral("QueryMatchBy"),
                          QStringLiteral("ExchgOrdno"),  QStringLiteral("LoadExcel")};
  // The report proxy puts four methods of its own before the common ones, which moves Insert from
  // position 0 to 4. The dispatch test below relies on Exists at 3 and Insert at 4.
  const QStringList own = QStringList{QStringLiteral("Open"), QStringLiteral("Save"), QStringLiteral("GetPreviewData"),
                                      QStringLiteral("Exists")} + table;
  const std::map<QString, QStringList> expected{
      {QStringLiteral("Tcio_sys_sql"), {QStringLiteral("Query"), QStringLiteral("Dbaccess")}},
      {QStringLiteral("Tcio_coa_special"), {QStringLiteral("NewForm"), QStringLiteral("SignForm")}},
      {QStringLiteral("Tcio_stk_special"), {QStringLiteral("Calc")}},
      {QStringLiteral("Tcio_sys_attach_file"), table},
      {QStringLiteral("Tcio_sys_board"), {QStringLiteral("GetRemindItems"), QStringLiteral("GetRemindPanel"),
                                          QStringLiteral("Query"), QStringLiteral("Detail")}},
      {QStringLiteral("Tcio_sys_chart"), {QStringLiteral("percent"), QStringLiteral("GetContrast"),
                                          QStringLiteral("GetCompare")}},
      {QStringLiteral("Tcio_sys_chat_history"), table},
      {QStringLiteral("Tcio_sys_element_default"), table},
      {QStringLiteral("Tcio_sys_email"), table},
      {QStringLiteral("Tcio_sys_form"), {QStringLiteral("GetForms"), QStringLiteral("New"), QStringLiteral("Sign")}},
      {QStringLiteral("Tcio_sys_grant"), table},
      {QStringLiteral("Tcio_sys_grid_format"), table},
      {QStringLiteral("Tcio_sys_menu"), table},
      {QStringLiteral("Tcio_sys_migration"), table},
      {QStringLiteral("Tcio_sys_model"), table},
      {QStringLiteral("Tcio_sys_node"), {QStringLiteral("GetItems")}},
      {QStringLiteral("Tcio_sys_param"), table},
      {QStringLiteral("Tcio_sys_param_bind"), table},
      {QStringLiteral("Tcio_sys_report"), own},
      {QStringLiteral("Tcio_sys_update"), {QStringLiteral("CheckUpdate"), QStringLiteral("GetUpdateInfo"),
                                           QStringLiteral("DownloadUpdate")}},
      {QStringLiteral("Tcio_sys_user_default_action"), table},
      {QStringLiteral("Tcio_sys_user_relation"), table},
      {QStringLiteral("Tcio_aps_special"), {QStringLiteral("ChooseDevice"), QStringLiteral("Delay"), QStringLiteral("ScheduleCalc")}},
      {QStringLiteral("Tcio_mps_special"), {QStringLiteral("ScheduleCalc"), QStringLiteral("BomLevelCheck")}},
      {QStringLiteral("Tcio_mcs_special"), {QStringLiteral("GetBom")}},
      {QStringLiteral("Tcio_mrp_special"), {QStringLiteral("GetBom")}},
      {QStringLiteral("Tcio_pdm_special"), {QStringLiteral("GetBom"), QStringLiteral("GetBomByVocno"), QStringLiteral("UpdateProductNode")}},
      {QStringLiteral("Tcio_mea_special"), {QStringLiteral("Confirm")}},
  };
  // Needed although no call is made: the loop creates proxies with an empty location, and their
  // constructors want an in-process server.
  TVelTestFakeServer fake;
  RegisterCoreProxyClasses();
  const QVector<TVelProxyTable> tables = ServerOnlyProxyTables() + ProductionProxyTables();
  // The loop can notice a table that is not expected, but not an expected one that is absent.
  // Comparing the sizes first covers that side.
  ASSERT_EQ(tables.size(), int(expected.size()));
  for (const TVelProxyTable& proxy : tables) {
    ASSERT_TRUE(expected.count(proxy.ClassName)) << proxy.ClassName.toStdString();
    EXPECT_EQ(proxy.MethodNames, expected.at(proxy.ClassName)) << proxy.ClassName.toStdString();
    // The published table and the names held by a created proxy are two separate views, and they
    // have to agree in content and order.
    auto made = VelClassRegistry().Create<Tcio_base>(proxy.ClassName.toLower(), QString());
    EXPECT_EQ(made->MethodNames(), proxy.MethodNames) << proxy.ClassName.toStdString();
  }
}

TEST(ServerOnlyProxy, DispatchReachesTheMethodOfItsPositionAndRefusesOtherNames) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  Tcio_sys_report report{QString()};
  int rstno = 5;
  QString rststr;
  QVariant rstrs;
  EXPECT_EQ(report.InvokeMethodByName(QStringLiteral("EXISTS"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Object, QStringLiteral("sys_report"));
  // Comparing with the table entry ties the method reached to its position, and the literal name
  // on the next line makes sure that the table itself has not shifted.
  EXPECT_EQ(fake.LastCall().Method, report.MethodNames().at(3));
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("Exists"));
  EXPECT_EQ(report.InvokeMethodByName(QStringLiteral("insert"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Method, report.MethodNames().at(4));
  // The direct call takes the same route as a call by name: the C++ spelling differs in capitals,
  // yet the server receives the table's "QueryBlurBy".
  EXPECT_EQ(report.Queryblurby(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("QueryBlurBy"));

  Tcio_sys_chart chart{QString()};
  EXPECT_EQ(chart.InvokeMethodByName(QStringLiteral("PERCENT"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("percent"));
  // Forgets the earlier successful calls, so that a count of 0 afterwards shows that the refused
  // name did not reach the server.
  fake.ClearCalls();
  rstno = 5;
  // "Percentage" begins with the valid name "percent", so this also shows that names are compared
  // whole and not by their beginning.
  EXPECT_EQ(chart.InvokeMethodByName(QStringLiteral("Percentage"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, QStringLiteral("不可识别的函数名：Percentage"));
  EXPECT_EQ(rstno, 5);
  EXPECT_FALSE(rstrs.isValid());
  EXPECT_EQ(fake.CallCount(), 0);
  EXPECT_TRUE(boxes.Messages().empty());
}

TEST(ProductionProxy, NamesReachTheirMethodInAnyCapitalsAndOtherNamesShowNoBox) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  Tcio_pdm_special pdm{QString()};
  int rstno = 5;
  QString rststr;
  QVariant rstrs;
  // GetBom stands before GetBomByVocno in the table and is its beginning. A match on the first
  // letters alone would stop at GetBom here, and would also accept "GetBomX" below.
  EXPECT_EQ(pdm.InvokeMethodByName(QStringLiteral("getbombyvocno"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Object, QStringLiteral("pdm_special"));
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("GetBomByVocno"));
  fake.ClearCalls();
  EXPECT_EQ(pdm.InvokeMethodByName(QStringLiteral("GetBomX"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, QStringLiteral("不可识别的函数名：GetBomX"));
  EXPECT_EQ(fake.CallCount(), 0);
  EXPECT_TRUE(boxes.Messages().empty());
}

TEST(VoucherProxy, NamesInAnyCapitalsReachTheirMethodAndASilentFailureShowsNothing) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  Tcio_sys_voucher voucher{QString()};
  EXPECT_EQ(voucher.MethodNames(), (QStringList{QStringLiteral("Save"), QStringLiteral("SaveSingle"), QStringLiteral("Delete"),
                                                QStringLiteral("Update"), QStringLiteral("QueryHead")}));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  for (const char* name : {"save", "SAVE", "sAvE"}) {
    EXPECT_EQ(voucher.InvokeMethodByName(QString::fromLatin1(name), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
    EXPECT_EQ(fake.LastCall().Object, QStringLiteral("sys_voucher"));
    EXPECT_EQ(fake.LastCall().Method, QStringLiteral("Save"));
  }
  EXPECT_EQ(voucher.InvokeMethodByName(QStringLiteral("queryhead"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(fake.LastCall().Method, QStringLiteral("QueryHead"));
  fake.ClearCalls();
  // A leftover value, to show that a refused name clears rstrs. Insert exists on many other
  // proxies, but not in the voucher's table.
  rstrs = QStringLiteral("left over");
  EXPECT_EQ(voucher.InvokeMethodByName(QStringLiteral("Insert"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, QStringLiteral("不可识别的函数名：Insert"));
  EXPECT_FALSE(rstrs.isValid());
  EXPECT_EQ(fake.CallCount(), 0);

  TVelCallResult refused;
  refused.result = 0;
  refused.rststr = QStringLiteral("单据已审核，不能删除。");
  // The answer stays in force for later calls, so the silent and the normal Delete below meet the
  // same refusal and differ in the box alone.
  fake.Answer(QStringLiteral("sys_voucher"), QStringLiteral("Delete"), refused);
  voucher.SetSilenceMode(true);
  EXPECT_EQ(voucher.Delete(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  EXPECT_EQ(rststr, refused.rststr);
  EXPECT_TRUE(boxes.Messages().empty());
  voucher.SetSilenceMode(false);
  EXPECT_EQ(voucher.Delete(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  // One box in total: the silent call added none, and switching silence off brought the warning
  // back on the same proxy.
  EXPECT_EQ(boxes.Messages().size(), 1u);
}

namespace clash {
// Another proxy under a name already taken (capitals aside).
class Tcio_sys_DATA : public Tcio_base {
  // To C++ this is a type of its own, kept apart by the namespace and by capitals. To the
  // registry, which ignores capitals, its name is the same as Tcio_sys_data.
  VEL_CLASS(Tcio_sys_DATA, Tcio_base)
  explicit Tcio_sys_DATA(const QString& svr) : Tcio_base(svr, StaticClassName(), {}) {}
};
// A class of another kind.
class TNotAProxy {
  // The constructor takes the same argument as a proxy's, so the registry cannot refuse this class
  // for its parameters, just for not descending from Tcio_base.
  VEL_ROOT_CLASS(TNotAProxy, const QString&)
  explicit TNotAProxy(const QString&) { ++Made; }
  virtual ~TNotAProxy() = default;
  // Counts constructions, so that the test can tell a refusal before creation from one that builds
  // the object and then discards it.
  static inline int Made = 0;
};
}  // namespace clash

TEST(ProxyRegistry, RefusesAProxyNameTwiceAndClassesOfAnotherKind) {
  TVelTestFakeServer fake;
  // A registry of its own, so that the clashing classes do not end up in the shared one used by
  // the other tests.
  TVelClassRegistry reg;
  reg.RegisterClass<Tcio_sys_data>();
  reg.RegisterClass<Tcio_sys_data>();  // the same class again changes nothing
  EXPECT_THROW(reg.RegisterClass<clash::Tcio_sys_DATA>(), EVelClassError);
  // The refused registration must leave the first entry in place, so the shared name still creates
  // the original class.
  EXPECT_EQ(reg.Create<Tcio_base>(QStringLiteral("TCIO_SYS_DATA"), QString())->ClassName(),
            QStringLiteral("Tcio_sys_data"));

  reg.RegisterClass<clash::TNotAProxy>();
  EXPECT_THROW(reg.Create<Tcio_base>(QStringLiteral("TNotAProxy"), QString()), EVelClassError);
  // The kind is checked before the factory runs: asking for the wrong base must not construct an
  // object, not even briefly.
  EXPECT_EQ(clash::TNotAProxy::Made, 0);
}

TEST(Proxy, GetNextSequenceNoReadsSeqnoAndReportsFailure) {
  TVelTestFakeServer fake;
  TVelDialogRecorder boxes;
  TVelParameters global;
  global.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  TVelParameters session;
  session.SetValue(QStringLiteral("SequenceName"), QStringLiteral("销售订单"));
  // The answer is computed at the time of the call. The number travels as a parameter called Seqno
  // inside the result recordset, from which GetNextSequenceNo copies it into seqno.
  fake.Answer(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"), [](const TVelFakeCall&) {
    TVelParameters answer;
    answer.SetValue(QStringLiteral("Seqno"), QStringLiteral("SO20130325001"));
    return TVelCallResult{1, QString(), answer.Str(), 1};
  });
  QString seqno;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  EXPECT_TRUE(GetNextSequenceNo(global.Str(), session.Str(), seqno, rstno, rststr, rstrs));
  EXPECT_EQ(seqno, QStringLiteral("SO20130325001"));
  EXPECT_FALSE(fake.LastCall().Record.isValid());
  // Set as "SequenceName" and read back as "sequencename": parameter names are found regardless of
  // capitals.
  EXPECT_EQ(TVelParameters(fake.LastCall().Session).GetValue(QStringLiteral("sequencename")).toString(),
            QStringLiteral("销售订单"));

  // Replaces the earlier answer for the same method, so the second call meets a failure.
  fake.Answer(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"), Failure(QStringLiteral("未定义编号规则")));
  // Emptied first, as it still holds SO20130325001. Otherwise the check below could not tell
  // whether the failed call left the variable alone.
  seqno.clear();
  EXPECT_FALSE(GetNextSequenceNo(global.Str(), session.Str(), seqno, rstno, rststr, rstrs));
  EXPECT_TRUE(seqno.isEmpty());
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("未定义编号规则")});
}

// A server that is not there: the user reads, in Chinese, which address
// could not be reached and why, in the proxy's warning box.
TEST(Proxy, AnUnreachableServerIsNamedInChinese) {
  quint16 port = 0;
  {
    // Listening without a port number lets the system choose a free one. The number has to be read
    // while the socket is open, and the inner block then closes it, so a connection to that port
    // is refused at once and does not run into a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }  // closed again: nobody listens there now
  TVelDialogRecorder boxes;
  Tcio_sys_system proxy(QStringLiteral("127.0.0.1:%1").arg(port));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A failed connection is reported like a refusal by the server, with result 0, the text in
  // rststr and one warning box. This differs from an exception in the in-process server, which is
  // passed on to the caller.
  EXPECT_EQ(proxy.CheckSystem(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  const QString expected = QStringLiteral("无法连接到服务器 127.0.0.1:%1：连接被拒绝。").arg(port);
  EXPECT_EQ(rststr, expected);
  ASSERT_EQ(boxes.Messages().size(), 1u);
  EXPECT_EQ(boxes.Messages()[0].Text, expected);
}
