// Function parameters on both engines: filed from a script's Parameters
// when it is uploaded (a stored value kept), read with their number,
// description, type and value rule, changed by administrators only and
// only where the function defines them.
#include "DorvaneFixture.h"

#include "dorvane/schema/VelFunctionParams.h"

namespace FunctionParamTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Script's XML spells this name out a second time, so the two must be changed together: Upload
// sends the constant as sFunction while the script carries its own copy.
const QString kFunction = QStringLiteral("参数-演示");

// Puts the given Parameter elements into the function's own Parameters block at %1. The button's
// block always holds 按钮参数, which serves as a decoy: it must not be filed as a parameter of the
// function.
QString Script(const QString& parameters) {
  return U("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Function Version=\"4.31.02\"><Attribute><System>演示</System>"
           "<Function>参数-演示</Function><Level>1</Level></Attribute>"
           "<Buttons><Button Caption=\"增加\"><Parameters><Parameter Name=\"按钮参数\" Value=\"1\"/></Parameters></Button></Buttons>"
           "<Parameters>%1</Parameters></Function>")
      .arg(parameters);
}

// Builds the rows SaveParam receives: system, name and value only, without number, description,
// type or reference. The system is fixed to 演示, the one Script declares.
TVelRecordsetPtr ParamRows(std::initializer_list<std::pair<const char*, const char*>> values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sSystem"), TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("sValue"), TVelFieldType::ftWideMemo);
  for (const auto& [name, value] : values) rs->AppendRecord({U("演示"), U(name), U(value)});
  return rs;
}

}  // namespace

// A test first uploads a script, then logs on, then loads or saves. Upload acts as a developer
// directly on the server, while Load and Save go through Invoke with FToken, so what they may do
// depends on the latest log-on.
class FunctionParamTest : public DorvaneTest {
protected:
  void Upload(const QString& parameters) {
    const std::shared_ptr<TVelDorvane> server = ServerFor(Suite());
    TVelSessionUser user;
    user.UserCode = QStringLiteral("tool");
    user.UserName = U("系统");
    user.Level = ulDeveloper;
    // The global values of this call carry no session token, so the acting user has to be set
    // here.
    server->ActAs(user);
    const QString xml = Script(parameters);
    const TVelCallResult r = server->Invoke(
        QStringLiteral("sys_system"), QStringLiteral("UploadFunction"), Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()}}), {},
        Params({{QStringLiteral("sFunction"), kFunction}, {QStringLiteral("sSystem"), U("演示")}, {QStringLiteral("sCaption"), kFunction},
                {QStringLiteral("iLevel"), QStringLiteral("1")}, {QStringLiteral("sEnabled"), U("是")}, {QStringLiteral("sXml"), xml}}));
    // ASSERT leaves only Upload, not the test that called it; after a failed upload the test runs
    // on and its later checks fail too.
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // Built anew for each call, so that a test which logs on as another user sends the current
  // FToken.
  QVariant FunctionGlobal() const {
    return Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()}, {U("用户信息.会话令牌"), FToken}, {U("功能信息.功能名称"), kFunction}});
  }
  TVelRecordsetPtr Load() {
    const TVelCallResult r = Invoke(QStringLiteral("sys_function"), QStringLiteral("LoadParam"), FunctionGlobal(), {}, Params({}));
    // ASSERT cannot be used in a method that returns a value, so a failed load is recorded and the
    // method still returns what it got.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return VarToRecordset(r.rstrs);
  }
  // Returns the raw answer, because tests check refused saves as well as accepted ones.
  TVelCallResult Save(const TVelRecordsetPtr& rows) {
    return Invoke(QStringLiteral("sys_function"), QStringLiteral("SaveParam"), FunctionGlobal(), {}, VarFromRecordset(rows));
  }
  // name=value|descr|type|reference per row, in order.
  QStringList Stored() {
    QStringList out;
    // Reads through LoadParam and not from the table, so the text shows what the user now logged
    // on gets to see.
    TVelRecordsetPtr rs = Load();
    for (rs->First(); rs && !rs->Eof(); rs->Next())
      out << QStringLiteral("%1=%2|%3|%4|%5")
                 .arg(rs->AsString(QStringLiteral("sName")), rs->AsString(QStringLiteral("sValue")), rs->AsString(QStringLiteral("sDescr")),
                      rs->AsString(QStringLiteral("sType")), rs->AsString(QStringLiteral("sReference")));
    return out;
  }
};

TEST_P(FunctionParamTest, UploadFilesTheScriptsParametersAndKeepsStoredValues) {
  // The first parameter has no Type and the second neither Hint nor Reference; Stored shows them
  // as empty places between the bars.
  Upload(U("<Parameter Name=\"允许\" Value=\"否\" Hint=\"说明一\" Reference=\"s=是;否\"/>"
           "<Parameter Name=\"内部值\" Value=\"7\" Type=\"内部\"/>"));
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  TVelRecordsetPtr rows = Load();
  ASSERT_TRUE(rows);
  QStringList columns;
  for (int i = 0; i < rows->FieldCount(); ++i) columns << rows->FieldDef(i).Name;
  EXPECT_EQ(columns, (QStringList{QStringLiteral("rid"), QStringLiteral("sSystem"), QStringLiteral("sName"), QStringLiteral("sValue"),
                                  QStringLiteral("sDescr"), QStringLiteral("sType"), QStringLiteral("sReference")}));
  EXPECT_EQ(Stored(), (QStringList{U("允许=否|说明一||s=是;否"), U("内部值=7||内部|")}));
  rows->First();
  EXPECT_EQ(rows->AsString(QStringLiteral("sSystem")), U("演示"));

  // Only one of the two parameters is sent. 内部值 is left out of the save and must still be there
  // with its 7 afterwards.
  ASSERT_EQ(Save(ParamRows({{"允许", "是"}})).result, 1);
  // Uploaded again: the stored value stays, the rest follows the script;
  // a new parameter comes after the others.
  Upload(U("<Parameter Name=\"允许\" Value=\"否\" Hint=\"说明二\" Reference=\"s=是;否\"/>"
           "<Parameter Name=\"内部值\" Value=\"7\" Type=\"内部\"/><Parameter Name=\"天数\" Value=\"3\" Reference=\"i=i\"/>"));
  // 允许 keeps the saved 是 against the script's 否, yet its description moves from 说明一 to 说明二. 天数 had
  // no stored value, so it takes the script's 3.
  EXPECT_EQ(Stored(), (QStringList{U("允许=是|说明二||s=是;否"), U("内部值=7||内部|"), U("天数=3|||i=i")}));
  EXPECT_EQ(Count(U("SELECT COUNT(*) FROM sys_function_param WHERE sName = '按钮参数'")), 0);
}

TEST_P(FunctionParamTest, OnlyAnAdministratorSavesAndOnlyParametersTheFunctionDefines) {
  Upload(U("<Parameter Name=\"允许\" Value=\"否\"/><Parameter Name=\"天数\" Value=\"3\"/>"));
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // One unknown row refuses the whole save.
  TVelCallResult r = Save(ParamRows({{"允许", "是"}, {"别的", "1"}}));
  // The valid row 允许 comes before the unknown 别的, so a save that wrote row by row would already
  // have changed it; the check of Stored below rules that out.
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(U("没有参数“演示.别的”"))) << r.rststr.toStdString();
  EXPECT_EQ(Stored(), (QStringList{U("允许=否|||"), U("天数=3|||")}));
  // The demo user's checks below expect this 10, so the test stops here if the save fails.
  ASSERT_EQ(Save(ParamRows({{"天数", "10"}})).result, 1);

  // A tree node shows the function to every user (no grant control).
  Conn().Execute(QStringLiteral("INSERT INTO sys_deploy (sSystem, sName, sFunction, iLevel) VALUES (?, ?, ?, 0)"),
                 {U("演示"), U("演示\\") + kFunction, kFunction});
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // From here Stored and Save run as demo, who reads the administrator's 10 but may not replace
  // it.
  EXPECT_EQ(Stored(), (QStringList{U("允许=否|||"), U("天数=10|||")}));
  EXPECT_EQ(Save(ParamRows({{"天数", "99"}})).result, 0);
  EXPECT_EQ(Stored(), (QStringList{U("允许=否|||"), U("天数=10|||")}));
}

TEST_P(FunctionParamTest, RowsOfAnOlderSuiteGetNumbers) {
  for (const char* name : {"b", "a"})
    Conn().Execute(QStringLiteral("INSERT INTO sys_function_param (rid, sFunction, sSystem, sName, sValue) VALUES (0, ?, ?, ?, ?)"),
                   {kFunction, U("演示"), U(name), QStringLiteral("v")});
  // Both rows start with rid 0 and were inserted as b, then a. The order expected below is a, b,
  // so the numbers follow the names and not the insertion.
  VelFunctionParams::NumberRows(Conn());
  TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sName, rid FROM sys_function_param WHERE sFunction = ? ORDER BY rid"), {kFunction});
  QStringList names;
  QSet<qint64> ids;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    names << rs->AsString(0);
    ids.insert(rs->AsInteger(1));
  }
  EXPECT_EQ(names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Two different ids for two rows mean that none is shared; the next check makes sure no row kept
  // its 0.
  EXPECT_EQ(ids.size(), 2);
  EXPECT_FALSE(ids.contains(0));
}

VEL_INSTANTIATE_DORVANE_TEST(FunctionParamTest);

}  // namespace FunctionParamTests
