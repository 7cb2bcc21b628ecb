// The customisation loader against the recording fake server: kinds from
// file names, report names, XML rows and their values, clearing once per
// kind, progress of the second bar and failures that stop a file.
#include "VelTestFakeServer.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelProgressSink.h"
#include "core/utl_public.h"
#include "devtools/VelCustomization.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "DevtoolsTestText.h"

namespace {


// Keeps the texts and the calls for the second bar and drops those for the first. Abort stays
// false, so no load in these tests ends because of the sink.
class TRecordingSink : public IVelProgressSink {
public:
  void SetText(const QString& Value) override { Texts << Value; }
  void SetMax(int) override {}
  void SetPosition(int) override {}
  void SetSecondaryMax(int Value) override { SecondaryMax = Value; }
  void SetSecondaryPosition(int Value) override { SecondaryPositions << Value; }
  bool Abort() const override { return false; }
  QStringList Texts;
  int SecondaryMax = 0;
  QList<int> SecondaryPositions;
};

// Sets the message and leaves the result at its default, which the loader must take as a failure.
// The message then has to reach the raised error.
TVelCallResult Refusal(const QString& Message) {
  TVelCallResult r;
  r.rststr = Message;
  return r;
}

// Rebuilds the parameters from the session the call carried. A name that was not sent reads as an
// empty string, which the row test below relies on.
QString Value(const TVelFakeCall& call, const QString& name) { return TVelParameters(call.Session).GetValue(name).toString(); }

class CustomizationTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  // A file below the temporary folder (sub-folders made as needed).
  QString Write(const QString& relative, const QByteArray& bytes) {
    // The relative name may hold a folder, as in 定制-2013/传递规则-销售.txt. QFile does not create
    // folders, so without mkpath the open would fail.
    const QString path = FDir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Builds a valid script of n rows named r1 to rn. The root and row tags are the same whatever
  // kind the file name states, so the kind can come from the name alone.
  static QByteArray Rows(int n) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Transfers>";
    for (int i = 1; i <= n; ++i) xml += "<Transfer sName=\"r" + QByteArray::number(i) + "\"/>";
    return xml + "</Transfers>";
  }
  // Gives copies in the order of the calls, so index 0 is the first matching call. Method names
  // are compared without regard to case.
  std::vector<TVelFakeCall> CallsOf(const char* method) const {
    std::vector<TVelFakeCall> out;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method.compare(QString::fromLatin1(method), Qt::CaseInsensitive) == 0) out.push_back(c);
    return out;
  }
  QTemporaryDir FDir;
  TVelTestFakeServer FServer;
  TRecordingSink FSink;
};

}  // namespace

TEST_F(CustomizationTest, KindsAndReportNamesComeFromTheFileName) {
  struct Case {
    const char* file;
    // An error text means that loading must raise it and send no row. With both pointers null the
    // kind is known but nothing is sent, as for 运行参数.
    const char* error;   // the message raised, or none
    const char* table;   // the table of the one row loaded, or none
  } cases[] = {
      {"定制-2013/传递规则-销售.txt", nullptr, "sys_transfer"},
      {"业务流程-退货.txt", nullptr, "sys_flow"},
      {"字段配置-订单.xml", nullptr, "sys_element_config"},
      {"运行参数-x.txt", nullptr, nullptr},
      {"字段配置.txt", "无法确定该文件所对应的客户定制类型", nullptr},
      {"旧版-x.txt", "不可识别的客户定制脚本类型：旧版", nullptr},
      {"报表设计-A-B.fr3", "文件名命名规则错误，请按照“报表设计-系统名称-功能名称-报表名称.fr3”进行命名。", nullptr},
  };
  for (const Case& c : cases) {
    // The fake server keeps recording across cases, so without this the counts would include rows
    // from earlier files.
    FServer.ClearCalls();
    const QString path = Write(U(c.file), Rows(1));
    TVelCustomization loader(&FSink);
    if (c.error) {
      try {
        loader.LoadScript(path);
        ADD_FAILURE() << c.file;
      } catch (const EVelError& e) {
        EXPECT_EQ(e.Message(), U(c.error)) << c.file;
      }
      // The name has to be judged before anything is sent, so a wrong name must not leave part of
      // its data on the server.
      EXPECT_TRUE(CallsOf("LoadData").empty()) << c.file;
      continue;
    }
    loader.LoadScript(path);
    const auto calls = CallsOf("LoadData");
    // Each file holds one row, so a kind with a table gives exactly one call. ASSERT is needed
    // because calls[0] is read next.
    ASSERT_EQ(calls.size(), c.table ? 1u : 0u) << c.file;
    if (c.table) { EXPECT_EQ(Value(calls[0], U("会话信息.操作表名")), QString::fromLatin1(c.table)) << c.file; }
  }
  // A report: level 4, the system, the function of the middle parts, the
  // last part as its name and the file's bytes as its content.
  FServer.ClearCalls();
  // The length is given because the content begins with a zero byte: 1 + 1 + 6 + 1 = 9 bytes.
  // Without it the array would end at that first byte and be empty.
  const QByteArray content("\x00\x01report\xff", 9);
  TVelCustomization loader(&FSink);
  // The dashes split the name into 报表设计, S, F and R. S is the system, R the report, and the
  // function keeps the system in front, which gives S-F.
  loader.LoadScript(Write(U("报表设计-S-F-R.fr3"), content));
  const auto calls = CallsOf("LoadData");
  ASSERT_EQ(calls.size(), 1u);
  TVelParameters p(calls[0].Session);
  EXPECT_EQ(p.GetValue(QStringLiteral("iLevel")).toString(), QStringLiteral("4"));
  EXPECT_EQ(p.GetValue(QStringLiteral("sSystem")).toString(), QStringLiteral("S"));
  EXPECT_EQ(p.GetValue(QStringLiteral("sFunction")).toString(), QStringLiteral("S-F"));
  EXPECT_EQ(p.GetValue(QStringLiteral("sName")).toString(), QStringLiteral("R"));
  EXPECT_EQ(p.GetValue(QStringLiteral("oContent")).toByteArray(), content);
  EXPECT_EQ(p.GetValue(U("会话信息.操作表名")).toString(), QStringLiteral("sys_report"));
}

TEST_F(CustomizationTest, ClearingRunsOnceBeforeTheFirstFileOfAKind) {
  TVelCustomization loader(&FSink);
  EXPECT_FALSE(loader.ClearBeforeLoad());
  loader.SetClearBeforeLoad(true);
  // Both 传递规则 files are loaded through one loader, since it must remember which kinds it has
  // cleared. A second DELETE would remove the row that file a has just put in.
  loader.LoadScript(Write(U("传递规则-a.txt"), Rows(1)));
  loader.LoadScript(Write(U("传递规则-b.txt"), Rows(1)));
  loader.LoadScript(Write(U("运行参数-c.txt"), Rows(1)));
  const auto calls = FServer.Calls();
  // One DELETE and two rows make three calls. The 运行参数 file adds neither a clear nor a load, even
  // with clearing switched on.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Method, QStringLiteral("ExecSQL"));
  EXPECT_EQ(Value(calls[0], QStringLiteral("sqlstr")), QStringLiteral("DELETE FROM sys_transfer"));
  EXPECT_EQ(calls[1].Method, QStringLiteral("LoadData"));
  EXPECT_EQ(calls[2].Method, QStringLiteral("LoadData"));
}

TEST_F(CustomizationTest, AFailedClearStopsThatKind) {
  FServer.Answer(QStringLiteral("sys_query"), QStringLiteral("ExecSQL"), Refusal(U("拒绝")));
  TVelCustomization loader(&FSink);
  loader.SetClearBeforeLoad(true);
  // The second round shows that a failed clear does not count as done: the loader tries the DELETE
  // again, giving two ExecSQL calls, and still sends no row. If the failure were forgotten, new
  // rows would mix with the old ones.
  for (int i = 0; i < 2; ++i) {
    try {
      loader.LoadScript(Write(U("业务流程-a.txt"), Rows(2)));
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), U("清除客户定制数据失败：拒绝"));
    }
  }
  EXPECT_TRUE(CallsOf("LoadData").empty());
  EXPECT_EQ(CallsOf("ExecSQL").size(), 2u);
}

TEST_F(CustomizationTest, RowValuesTheSecondBarAndARefusedRow) {
  // Root attributes, then the row's attributes, then its child elements.
  const QByteArray xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                         "<Flows sSystem=\"" + AnsiEncode(U("销售管理")) + "\" A=\"root\" B=\"root\">"
                         "<Flow B=\"row\" C=\"row\"><C>child</C><sFlowName>" + AnsiEncode(U("退货审批")) + "</sFlowName></Flow>"
                         "<Flow/><Flow/></Flows>";
  TVelCustomization loader(&FSink);
  loader.LoadScript(Write(U("业务流程-退货.txt"), xml));
  auto calls = CallsOf("LoadData");
  ASSERT_EQ(calls.size(), 3u);
  // A stands only on the root, B on the root and the row, C on the row and in a child element. The
  // later source wins each time, which gives root, row and child.
  EXPECT_EQ(Value(calls[0], QStringLiteral("A")), QStringLiteral("root"));
  EXPECT_EQ(Value(calls[0], QStringLiteral("B")), QStringLiteral("row"));
  EXPECT_EQ(Value(calls[0], QStringLiteral("C")), QStringLiteral("child"));
  EXPECT_EQ(Value(calls[0], QStringLiteral("sSystem")), U("销售管理"));
  EXPECT_EQ(Value(calls[0], QStringLiteral("sFlowName")), U("退货审批"));
  // Each row starts from the root's values alone.
  EXPECT_EQ(Value(calls[1], QStringLiteral("B")), QStringLiteral("root"));
  EXPECT_EQ(Value(calls[1], QStringLiteral("C")), QString());
  // The maximum is the number of rows and the position counts from 1, so the bar ends full at 3 of
  // 3.
  EXPECT_EQ(FSink.SecondaryMax, 3);
  EXPECT_EQ(FSink.SecondaryPositions, (QList<int>{1, 2, 3}));

  // The server refuses the second row: its message, the first row stays sent.
  FServer.ClearCalls();
  // The handler holds n by reference, so n has to outlive the calls made through it. It counts
  // LoadData calls, which is how the second row alone is refused.
  int n = 0;
  FServer.Answer(QStringLiteral("sys_design"), QStringLiteral("LoadData"), [&n](const TVelFakeCall&) {
    if (++n == 2) return Refusal(U("不允许装入表“sys_flow”。"));
    TVelCallResult ok;
    ok.result = 1;
    return ok;
  });
  try {
    loader.LoadScript(Write(U("业务流程-b.txt"), Rows(3)));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("不允许装入表“sys_flow”。"));
  }
  // Two calls are the accepted row and the refused one. The third row is not sent, because the
  // error ends the file at once.
  EXPECT_EQ(CallsOf("LoadData").size(), 2u);
}
