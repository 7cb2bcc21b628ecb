// XML beyond the bounds of every reader, sent by a hostile designer or
// planted in the suite, on both engines, in-process and over TCP: refused
// with a message naming the function or file, nothing stored, and the
// server answering the next call.
#include "DorvaneFixture.h"

#include "base/VelXmlBounds.h"
#include "platform/ado/VelConnection.h"

namespace XmlBoundsServerTests {

QString XU(const char* s) { return QString::fromUtf8(s); }

const QString kSystem = QStringLiteral("Tcio_sys_system");
const QString kDesign = QStringLiteral("sys_design");

// The depth counts the a elements inside the Function root: Nested(2) gives a root holding two
// nested a elements, three levels in all. The text stays well-formed at any depth, so depth alone
// can be the reason for a refusal.
QString Nested(int depth) {
  return QStringLiteral("<Function>") + QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth) +
         QStringLiteral("</Function>");
}

// The caller passes a start tag still open and, in rest, the characters that close it. Attributes
// are numbered a0, a1 and so on because XML forbids a repeated name, which would be refused for
// another reason.
QString Wide(const QString& open, int attributes, const QString& rest) {
  QString text = open;
  for (int i = 0; i < attributes; ++i) text += QStringLiteral(" a%1=\"\"").arg(i);
  return text + rest;
}

// The common tail of the depth refusals; each test puts the function or file prefix before it and
// compares the whole text, so the wording here must match the server's exactly.
const char* const kTooDeep = "XML 的嵌套超过 256 层，不能读取。";

}  // namespace XmlBoundsServerTests

using namespace XmlBoundsServerTests;

class XmlBoundsServerTest : public DorvaneTest {
protected:
  // The server still answers: a plain call of the logged-on user.
  void ExpectServerUp() {
    // Needs a logged-on session, so LogOn must come first. It runs after each refusal, so a server
    // brought down by one document is noticed at that document.
    const TVelCallResult r = Call(kSystem, QStringLiteral("GetAllFunction"));
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  }
};

TEST_P(XmlBoundsServerTest, AMillionLevelsDeepScriptIsRefusedAtUploadAndAtRead) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const QString deep = Nested(1000000);
  TVelCallResult r = Call(kSystem, QStringLiteral("UploadFunction"),
                          Params({{QStringLiteral("sFunction"), XU("深层功能")}, {QStringLiteral("sSystem"), XU("系统管理")},
                                  {QStringLiteral("sXml"), deep}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, XU("功能“深层功能”的脚本：") + XU(kTooDeep));
  // The refusal has to come before the insert: no row may carry the new name.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_function WHERE sFunction = ?"), {XU("深层功能")}), 0);
  ExpectServerUp();

  // Planted in the table directly: every read is refused, the server stays.
  const TVelRecordsetPtr f = Conn().QueryNative(QStringLiteral("SELECT sFunction FROM sys_function ORDER BY sFunction"));
  // The rows below are overwritten in place, so the table must already hold at least one function
  // to plant in.
  ASSERT_FALSE(f->IsEmpty());
  f->First();
  const QString function = f->AsString(0);
  // Both arrays run in parallel: planted[i] must be answered with refusal[i].
  const QString planted[] = {deep, Wide(QStringLiteral("<Function"), 100000, QStringLiteral("/>"))};
  const QString refusal[] = {XU(kTooDeep), XU("XML 元素“Function”的属性超过 256 个，不能读取。")};
  for (int i = 0; i < 2; ++i) {
    // Writing through the connection goes round the upload's check, so the refusal must come from
    // the read itself.
    Conn().ExecuteNative(QStringLiteral("UPDATE sys_function SET sXml = ? WHERE sFunction = ?"), {planted[i], function});
    // The second round shows that a failed read leaves nothing behind that would change the next
    // answer.
    for (int round = 0; round < 2; ++round) {
      r = Call(kDesign, QStringLiteral("GetFunctionSchema"), Params({{XU("功能信息.功能名称"), function}}));
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(r.rststr, XU("功能“%1”的脚本：").arg(function) + refusal[i]);
      ExpectServerUp();
    }
  }
}

TEST_P(XmlBoundsServerTest, DeepOrWideDefinitionFilesAreRefusedAndChangeNothing) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const int relations = Count(QStringLiteral("SELECT COUNT(*) FROM sys_relation"));
  const int dictionaries = Count(QStringLiteral("SELECT COUNT(*) FROM sys_datadic"));
  const int designs = Count(QStringLiteral("SELECT COUNT(*) FROM sys_data"));
  const QString deepRelation = QStringLiteral("<Relations><Relation sRelName=\"深\">") + QStringLiteral("<Item>").repeated(60000) +
                               QStringLiteral("</Item>").repeated(60000) + QStringLiteral("</Relation></Relations>");
  struct TCase {
    const char* Method;
    QString Xml;
    QString Message;
  };
  // The first three files break the depth or width bound, at or below their root. The last is
  // small: its document type definition would supply a default for the sName its element lacks,
  // and that declaration is what gets refused.
  const TCase cases[] = {
      {"LoadRelation", deepRelation, XU("数据关联文件：") + XU(kTooDeep)},
      {"LoadDataDesign", Wide(QStringLiteral("<DataDesign sDataName=\"宽\""), 100000, QStringLiteral("/>")),
       XU("数据设计文件：XML 元素“DataDesign”的属性超过 256 个，不能读取。")},
      {"LoadDataDesign", QStringLiteral("<DataDesign sDataName=\"深\">") + Nested(60000) + QStringLiteral("</DataDesign>"),
       XU("数据设计文件：") + XU(kTooDeep)},
      {"LoadDataDic",
       XU("<!DOCTYPE 数据字典 [<!ATTLIST datadic sName CDATA \"默认\">]><数据字典><datadic sSystem=\"销售管理\"/></数据字典>"),
       XU("数据字典文件：XML 的文档类型定义中含有元素、属性或参数实体，不能读取。")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Method);
    const TVelCallResult r = Call(kDesign, QString::fromUtf8(c.Method), Params({{QStringLiteral("Xml"), c.Xml}}));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.Message);
    ExpectServerUp();
  }
  // Compared after all cases have run, so a row added by any one of them shows up.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_relation")), relations);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_datadic")), dictionaries);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_data")), designs);

  // The refusal waits for the session: a caller without one hears that
  // first, whatever the file.
  const TVelCallResult anonymous =
      Call(kDesign, QStringLiteral("LoadRelation"), Params({{QStringLiteral("Xml"), deepRelation}}), {}, QStringLiteral("no-such-token"));
  EXPECT_EQ(anonymous.result, 0);
  // The depth message begins with "XML", so its absence shows that the session was judged before
  // the file.
  EXPECT_FALSE(anonymous.rststr.contains(XU("XML"))) << anonymous.rststr.toStdString();
}

VEL_INSTANTIATE_DORVANE_TEST(XmlBoundsServerTest);
