#include "ScriptTestActions.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "base/VelVariant.h"
#include "core/utl_public.h"
#include "definitions/VelScript.h"
#include "definitions/VelScriptUtils.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString StU(const char* utf8) { return QString::fromUtf8(utf8); }

// The session set a call carried.
QString SessionText(const TVelFakeCall& call, const char* name) {
  TVelParameters p;
  p.AddParamstr(call.Session);
  return p.GetValue(StU(name)).toString();
}
bool SessionHas(const TVelFakeCall& call, const char* name) {
  TVelParameters p;
  p.AddParamstr(call.Session);
  return p.Exists(StU(name));
}

// A script of the current version with an Attribute holding Extra and the
// given sections.
QString Script(const QString& attribute, const QString& sections = QString(),
               const QString& rootAttributes = QStringLiteral(" Version=\"4.31.02\"")) {
  return StU("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Function%1>\r\n<Attribute>%2</Attribute>\r\n%3</Function>\r\n")
      .arg(rootAttributes, attribute, sections);
}

// A DownloadFunction answer carrying Content as field 0 of the only record.
TVelCallResult DownloadAnswer(const QVariant& content) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(StU("oContent"), TVelFieldType::ftBlob);
  rs->AddField(StU("sFunction"), TVelFieldType::ftWideString, 100);
  rs->AppendRecord({content, StU("业务期间")});
  rs->First();
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

}  // namespace

class ScriptTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    TVelParameters g;
    g.SetValue(StU("帐套信息.帐套位置"), QString());
    g.SetValue(StU("用户信息.用户姓名"), StU("测试"));
    Manager.SetGlobalParamstr(g.Str());
    Manager.SetClassRegistry(&ScriptTestActions::Registry());
  }

  QString ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const EVelError& e) {
      return e.Message();
    }
    return StU("<no error>");
  }

  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
  TVelScriptManager Manager;
};

// ---- script kinds ------------------------------------------------------------

TEST(ScriptKindsTest, NamesAndSuffixes) {
  EXPECT_EQ(VelScriptKindCount, 23);
  EXPECT_EQ(ScriptKindToName(skConstraint), StU("业务约束"));
  EXPECT_EQ(ScriptKindToName(skDataDesign), StU("数据设计"));
  EXPECT_EQ(ScriptKindToName(skFunctionLink), StU("功能链接"));
  QSet<QString> names;
  for (int k = 0; k < VelScriptKindCount; ++k) names << ScriptKindToName(TVelScriptKind(k));
  EXPECT_EQ(names.size(), 23);

  const struct {
    const char* text;
    bool expected;
  } cases[] = {
      {"/home/dev/scripts/销售数据设计", true},
      {"数据设计", true},
      {"C:\\导出\\功能链接", true},
      {"数据设计/销售", false},  // begins with a kind name only
      {"设计", false},           // shorter than every name
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasScriptKindSuffix(StU(c.text)), c.expected) << c.text;
}

// ---- the stored form -------------------------------------------------------------

TEST(StoredScriptTest, ZlibOfScrambledGb18030LinesEachEndingCrLf) {
  const QString xml = StU("<Function Version=\"4.31.02\">\r\n\t<Attribute>\n\t\t<Caption>业务期间€</Caption>\r\r\t</Attribute>\n</Function>");
  const QByteArray content = VelEncodeStoredScript(xml);
  ASSERT_GE(content.size(), 2);
  EXPECT_EQ(quint8(content[0]), 0x78);  // a zlib stream, default level
  EXPECT_EQ(quint8(content[1]), 0x9C);

  QByteArray plain = content;
  DecompressStream(plain);
  const QStringList lines = {StU("<Function Version=\"4.31.02\">"), StU("\t<Attribute>"), StU("\t\t<Caption>业务期间€</Caption>"),
                             QString(), StU("\t</Attribute>"), StU("</Function>")};
  QByteArray expected;
  for (const QString& line : lines) {
    const QString scrambled = ScrambleText(line, ScrambleKeyScript);
    // Scrambled lines are plain digits and letters.
    EXPECT_EQ(scrambled.toLatin1(), scrambled.toUtf8());
    expected += scrambled.toLatin1() + "\r\n";
  }
  EXPECT_EQ(plain, expected);
  // The scrambled text carries the line in GB18030.
  EXPECT_EQ(UnscrambleText(ScrambleText(lines[2], ScrambleKeyScript), ScrambleKeyScript), lines[2]);
  EXPECT_EQ(ScrambleText(lines[2], ScrambleKeyScript).size(), 2 * AnsiEncode(lines[2]).size());

  EXPECT_EQ(VelDecodeStoredScript(content), lines.join(StU("\r\n")) + StU("\r\n"));
}

TEST(StoredScriptTest, DecodingEdgeCases) {
  EXPECT_EQ(VelDecodeStoredScript(QByteArray()), QString());
  EXPECT_EQ(VelDecodeStoredScript(VelEncodeStoredScript(QString())), QString());
  EXPECT_EQ(VelDecodeStoredScript(VelEncodeStoredScript(StU("a\r\n"))), StU("a\r\n"));
  EXPECT_EQ(VelDecodeStoredScript(VelEncodeStoredScript(StU("\n"))), StU("\r\n"));
  EXPECT_THROW(VelDecodeStoredScript(QByteArray("not a zlib stream")), EVelStreamError);

  QByteArray notScrambled("<Function/>\r\n");
  CompressStream(notScrambled);
  EXPECT_THROW(VelDecodeStoredScript(notScrambled), EVelConvertError);

  // Stored lines with a byte-order mark: UTF-8 and UTF-16 are read by it.
  const QString line = ScrambleText(StU("<名称>"), ScrambleKeyScript);
  QByteArray utf8 = "\xEF\xBB\xBF" + line.toUtf8() + "\r\n";
  CompressStream(utf8);
  EXPECT_EQ(VelDecodeStoredScript(utf8), StU("<名称>\r\n"));
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  QByteArray wide = utf16.encode(line + StU("\r\n"));
  CompressStream(wide);
  EXPECT_EQ(VelDecodeStoredScript(wide), StU("<名称>\r\n"));
}

// Scripts of every size in a row, as one thread decodes them: a line longer
// than a usual one, a stream that inflates to far more than eight times its
// size, one inflating beyond a mebibyte, then short ones again. Each comes
// back exactly, with nothing left over from the one before.
TEST(StoredScriptTest, ScriptsOfEverySizeInARowDecodeExactly) {
  const QString longLine = StU("\t<Hint>") + QString(3000, QChar(0x671F)) + StU("</Hint>\r\n");
  const auto repeated = [](int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) text += StU("\t\t<Edit FieldName=\"sPeriodNo\" Caption=\"期间\"/>\r\n");
    return text;
  };
  const QString scripts[] = {longLine, repeated(5000), StU("a\r\n"), repeated(20000), longLine, StU("\r\n"), StU("<名称>\r\n")};
  for (const QString& script : scripts)
    EXPECT_EQ(VelDecodeStoredScript(VelEncodeStoredScript(script)), script) << script.size() << " characters";
}

// ---- download ----------------------------------------------------------------------

TEST_F(ScriptTransferTest, DownloadInflatesAndUnscramblesEveryLine) {
  const QString xml = Script(StU("<Function>业务期间</Function>"));
  Server.Answer(StU("sys_system"), StU("DownloadFunction"), DownloadAnswer(VelEncodeStoredScript(xml)));
  const QString text = Manager.Download(StU("业务期间"));
  EXPECT_EQ(text, xml);  // already CR LF throughout
  ASSERT_EQ(Server.CallCount(), 1);
  const TVelFakeCall call = Server.LastCall();
  EXPECT_EQ(call.Method, StU("DownloadFunction"));
  EXPECT_EQ(SessionText(call, "功能信息.功能名称"), StU("业务期间"));
  TVelParameters g;
  g.AddParamstr(call.Global);
  EXPECT_EQ(g.GetValue(StU("用户信息.用户姓名")).toString(), StU("测试"));
  EXPECT_TRUE(Dialogs.Messages().empty());

  // Without an argument the name comes from the global set; without one
  // there, the server is asked for the empty name.
  TVelParameters withName(Manager.GlobalParamstr());
  withName.SetValue(StU("功能信息.功能名称"), StU("系统参数"));
  Manager.SetGlobalParamstr(withName.Str());
  Manager.Download();
  EXPECT_EQ(SessionText(Server.LastCall(), "功能信息.功能名称"), StU("系统参数"));
  withName.SetValue(StU("功能信息.功能名称"), QVariant());
  Manager.SetGlobalParamstr(withName.Str());
  Manager.Download();
  EXPECT_TRUE(SessionHas(Server.LastCall(), "功能信息.功能名称"));
  EXPECT_EQ(SessionText(Server.LastCall(), "功能信息.功能名称"), QString());

  // A Null blob is an empty script.
  Server.Answer(StU("sys_system"), StU("DownloadFunction"), DownloadAnswer(VarNull()));
  EXPECT_EQ(Manager.Download(StU("x")), QString());
}

TEST_F(ScriptTransferTest, FailedCallsRaiseTheServersMessageWithoutABox) {
  TVelCallResult failed;
  failed.result = 0;
  failed.rststr = StU("功能“无此功能”不存在。");
  Server.Answer(StU("sys_system"), StU("DownloadFunction"), failed);
  Server.Answer(StU("sys_system"), StU("UploadFunction"), failed);
  EXPECT_EQ(ErrorOf([&] { Manager.Download(StU("无此功能")); }), failed.rststr);
  EXPECT_EQ(ErrorOf([&] { Manager.Upload(Script(StU("<Function>f</Function>"))); }), failed.rststr);
  EXPECT_TRUE(Dialogs.Messages().empty());

  Server.Answer(StU("sys_system"), StU("DownloadFunction"), DownloadAnswer(QByteArray("garbage")));
  EXPECT_THROW(Manager.Download(StU("f")), EVelStreamError);
}

// ---- upload ------------------------------------------------------------------------

TEST_F(ScriptTransferTest, UploadSendsTheCatalogueFieldsInOrder) {
  const QString xml = Script(StU("<System>系统管理</System><Function>业务期间</Function><Caption>期间</Caption>"
                               "<Model>M</Model><Dir>D</Dir><DataName>$AB_$Table</DataName>"
                               "<SystemDepend>SD</SystemDepend><ParamDepend>PD</ParamDepend><Parameter>p=1</Parameter>"
                               "<Kind>实体</Kind><Level>2</Level><Catalog>系统管理</Catalog><Group>功能</Group>"
                               "<Hint>提示</Hint>"),
                             StU("<Wildcards><Wildcard Name=\"A\" Value=\"x\"/><Wildcard Name=\"ab\" Value=\"never\"/>"
                               "<Wildcard Name=\"TABLE\" Value=\"sys_period\"/><Wildcard Value=\"no name\"/></Wildcards>"));
  Manager.Upload(xml);
  ASSERT_EQ(Server.CallCount(), 1);
  const TVelFakeCall call = Server.LastCall();
  EXPECT_EQ(call.Method, StU("UploadFunction"));
  TVelParameters s;
  s.AddParamstr(call.Session);
  QStringList names;
  for (int i = 0; i < s.Count(); ++i) names << s.GetName(i);
  EXPECT_EQ(names, QStringList({StU("ssystem"), StU("sfunction"), StU("scaption"), StU("smodel"), StU("sdir"), StU("sdataname"),
                                StU("ssystemdepend"), StU("sparamdepend"), StU("sparameter"), StU("sscriptversion"), StU("skind"),
                                StU("ilevel"), StU("scatalog"), StU("sgroup"), StU("shint"), StU("senabled"), StU("sgrant"),
                                StU("ocontent"), StU("sxml")}));
  const struct {
    const char* name;
    const char* value;
  } expected[] = {{"sSystem", "系统管理"}, {"sFunction", "业务期间"}, {"sCaption", "期间"}, {"sModel", "M"},
                  {"sDir", "D"},         {"sSystemDepend", "SD"},   {"sParamDepend", "PD"}, {"sParameter", "p=1"},
                  {"sScriptVersion", "4.31.02"}, {"sKind", "实体"}, {"iLevel", "2"}, {"sCatalog", "系统管理"},
                  {"sGroup", "功能"},   {"sHint", "提示"},         {"sEnabled", "是"},     {"sGrant", ""},
                  // $AB takes the earlier wildcard A first.
                  {"sDataName", "xB_sys_period"}};
  for (const auto& e : expected) EXPECT_EQ(SessionText(call, e.name), StU(e.value)) << e.name;

  // sXml is the text as passed; oContent its stored form.
  EXPECT_EQ(SessionText(call, "sXml"), xml);
  const QVariant content = s.GetValue(StU("oContent"));
  ASSERT_EQ(content.typeId(), QMetaType::QByteArray);
  EXPECT_EQ(content.toByteArray(), VelEncodeStoredScript(xml));
  EXPECT_EQ(VelDecodeStoredScript(content.toByteArray()), xml);
}

// A formula no editor can read is named when the script is uploaded (the
// suite is built or upgraded through this upload), and nothing is sent.
TEST_F(ScriptTransferTest, UploadRefusesFormulasTheEditorsCannotRead) {
  const auto withFormula = [](const char* formula) {
    return Script(StU("<Function>销售管理-销售订单</Function>"),
                  StU("<Sessions><Session Name=\"GAF\"><Group Caption=\"明细信息\">"
                    "<Edit FieldName=\"nQty\" Caption=\"数量\"/>"
                    "<Edit FieldName=\"nAmount\" Caption=\"金额\" Formula=\"%1\"/>"
                    "</Group></Session></Sessions>")
                      .arg(StU(formula)));
  };
  for (const char* bad : {"$nQty * $nPrice", "*:", ":nQty;nPrice"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { Manager.Upload(withFormula(bad)); }),
              StU("功能“销售管理-销售订单”的公式无法识别（公式格式错误，请以这样的格式定义公式：计算类型:参数1;参数2）：\n金额：") + StU(bad));
  }
  EXPECT_EQ(Server.CallCount(), 0);
  Manager.Upload(withFormula("*:nQty;nPrice"));
  EXPECT_EQ(Server.CallCount(), 1);
}

TEST_F(ScriptTransferTest, ScriptVersionIsRemovedWhenTheRootHasNone) {
  Manager.Upload(Script(StU("<Function>f</Function>")));
  EXPECT_EQ(SessionText(Server.LastCall(), "sScriptVersion"), StU("4.31.02"));
  // The session set lives on, but a script without Version sends none.
  Manager.Upload(Script(StU("<Function>f</Function>"), QString(), QString()));
  EXPECT_FALSE(SessionHas(Server.LastCall(), "sScriptVersion"));
  EXPECT_EQ(SessionText(Server.LastCall(), "iLevel"), QString());
}

TEST_F(ScriptTransferTest, GrantListFromAttributeAndActions) {
  const struct {
    const char* grant;     // Attribute/Grant, or nullptr for none
    const char* sections;  // Buttons and Nodes
    const char* expected;
  } cases[] = {
      // Without Grant: only the actions' names (the caption where the action
      // keeps the base name), sorted by character codes ignoring capitals.
      {nullptr,
       "<Buttons><Button Caption=\"新增\" ClassName=\"TVelInsert\"/><Button Caption=\"改\" ClassName=\"tvelupdate\"/>"
       "<Button Caption=\"Zap\" ClassName=\"TVelDelete\"/><Button Caption=\"b\" ClassName=\"TVelInsert\"/></Buttons>",
       "b\r\n修改\r\n删除\r\n新增\r\n"},
      // Listed lines stay as they are (duplicates too); action names already
      // listed with other capitals are not added; two actions with one name
      // add it once; a node without a grant name adds nothing.
      {"\r\n  Export\r\nexport\r\n 删除 \r\n",
       "<Buttons><Button Caption=\"EXPORT\" ClassName=\"TVelInsert\"/><Button ClassName=\"TVelUpdate\"/>"
       "<Button ClassName=\"TVelUpdate\"/></Buttons><Nodes><Node Caption=\"全部\" ClassName=\"TVelAllNode\"/></Nodes>",
       " 删除\r\nExport\r\nexport\r\n修改\r\n"},
      // Empty sections and the second Buttons section are not looked at.
      {"查询", "<Buttons/><Nodes></Nodes><Buttons><Button ClassName=\"TVelUnknown\"/></Buttons>", "查询\r\n"},
  };
  for (const auto& c : cases) {
    const QString attribute =
        StU("<Function>f</Function>") + (c.grant ? StU("<Grant>%1</Grant>").arg(StU(c.grant)) : QString());
    Manager.Upload(Script(attribute, StU(c.sections)));
    EXPECT_EQ(SessionText(Server.LastCall(), "sGrant"), StU(c.expected)) << c.sections;
  }
}

TEST_F(ScriptTransferTest, BadScriptsFailBeforeAnythingIsSent) {
  const struct {
    const char* xml;
    const char* message;  // nullptr: any error
  } cases[] = {
      {"<Function Version=\"4.31.02\"><Buttons/></Function>", "未在脚本中发现关于功能的定义信息"},
      {"<Function><Attribute/><Buttons><Button Caption=\"x\" ClassName=\"TVelNoSuchAction\"/></Buttons></Function>",
       nullptr},
      {"<Function><Attribute/><Nodes><Node Caption=\"x\"/></Nodes></Function>", nullptr},
      {"<Function><Attribute>", nullptr},
  };
  for (const auto& c : cases) {
    const QString error = ErrorOf([&] { Manager.Upload(StU(c.xml)); });
    EXPECT_NE(error, StU("<no error>")) << c.xml;
    if (c.message) {
      EXPECT_EQ(error, StU(c.message));
    }
  }
  EXPECT_THROW(Manager.Upload(StU("<Function><Attribute/><Buttons><Button ClassName=\"TVelNoSuchAction\"/></Buttons></Function>")),
               EVelClassNotFound);
  EXPECT_EQ(Server.CallCount(), 0);
  // The session set keeps what was written before the failure: the
  // catalogue fields before the grant list, nothing of a script without
  // Attribute.
  EXPECT_TRUE(Manager.SessionParam().Exists(StU("sEnabled")));
  EXPECT_FALSE(Manager.SessionParam().Exists(StU("sGrant")));
  TVelScriptManager fresh;
  EXPECT_THROW(fresh.Upload(StU(cases[0].xml)), EVelError);
  EXPECT_EQ(fresh.SessionParam().Count(), 0);
}

TEST_F(ScriptTransferTest, UploadFileReadsTheFilesEncoding) {
  QTemporaryDir dir;
  const QString xml = Script(StU("<Function>业务期间</Function><Caption>期间</Caption>"));
  const struct {
    const char* name;
    QByteArray bytes;
  } files[] = {
      {"utf8.xml", xml.toUtf8()},
      {"bom.xml", QByteArray("\xEF\xBB\xBF") + xml.toUtf8()},
      {"gb.xml", AnsiEncode(QString(xml).replace(StU("UTF-8"), StU("GB2312")))},
  };
  for (const auto& f : files) {
    QFile out(dir.filePath(StU(f.name)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.bytes);
    out.close();
    Manager.UploadFile(out.fileName());
    EXPECT_EQ(SessionText(Server.LastCall(), "sCaption"), StU("期间")) << f.name;
    EXPECT_EQ(SessionText(Server.LastCall(), "sFunction"), StU("业务期间")) << f.name;
  }
  EXPECT_THROW(Manager.UploadFile(dir.filePath(StU("missing.xml"))), EVelError);
}

TEST_F(ScriptTransferTest, UpdateKeepsCurrentScriptsAndNamesUnknownVersions) {
  const QString current = Script(StU("<Function>f</Function>"));
  EXPECT_EQ(Manager.Update(current, StU("/tmp/")), current);
  EXPECT_EQ(ErrorOf([&] { Manager.Update(Script(QString(), QString(), StU(" Version=\"9.9\"")), StU("/tmp/")); }),
            StU("不可识别的版本号：9.9"));
  EXPECT_EQ(Server.CallCount(), 0);
}
