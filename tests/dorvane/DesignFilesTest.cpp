// Design files through the design object on both engines, in-process and
// relayed by velmor-server over TCP: a data design written and read back,
// dictionary and relation files replacing what their name held, unknown
// attributes dropped, malformed files changing nothing, and the design
// level required.
#include "DorvaneFixture.h"

#include "base/VelVariant.h"

namespace VelDesignFilesTest {

QString DfU(const char* s) { return QString::fromUtf8(s); }

const QString kDesignFiles = QStringLiteral("sys_design");

// Builds a relation file with one Item per field pair: pairs = 2 maps s1 to d1 and s2 to d2. Both
// texts go in through a single two-argument arg() call, so a percent sign followed by a digit in
// the name is not substituted again. The name is not escaped and must therefore hold no markup
// characters or quotes.
QString Relation(const QString& name, int pairs) {
  QString items;
  for (int i = 1; i <= pairs; ++i)
    items += DfU("<Item sSrcFieldName=\"s%1\" sDestFieldName=\"d%1\" sMode=\"复制\" sRemark=\"r\"/>").arg(i);
  return DfU("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<Relations><Relation sSystem=\"销售管理\" sRelName=\"%1\" sKind=\"k\" "
             "sType=\"一对多\" sSrcDataName=\"sal_order\" sDestDataName=\"sal_order_detail\">%2</Relation></Relations>")
      .arg(name, items);
}

// Builds a dictionary file with one option per entry of values, in list order and with repeats
// kept, so a test can feed in duplicates on purpose. The values land in the XML unescaped: an
// apostrophe is fine in element text, but an ampersand or a less-than sign would make the file
// malformed.
QString Dictionary(const QString& name, const QStringList& values) {
  QString options;
  for (const QString& v : values)
    options += DfU("<option><sValue>%1</sValue><sAttr/><sHint/><sStatus/></option>").arg(v);
  return DfU("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<数据字典 type=\"data\" selected=\"true\"><datadic sSystem=\"销售管理\" "
             "sType=\"\" sName=\"%1\" sDescr=\"\" sNew=\"是\" sTree=\"否\" sUseIn=\"\" sReference=\"\">%2</datadic></数据字典>")
      .arg(name, options);
}

}  // namespace VelDesignFilesTest

using namespace VelDesignFilesTest;

class DesignFilesTest : public DorvaneTest {
protected:
  // Sends the XML text to the named method and asks for the written rows back. The tests read them
  // from rstrs, where each column name carries its table as a prefix, as in sys_data_sDataName.
  TVelCallResult Send(const char* method, const QString& xml) {
    return Call(kDesignFiles, QString::fromUtf8(method), Params({{QStringLiteral("Xml"), xml}, {QStringLiteral("Return_Recordset"), DfU("是")}}));
  }
  int Rows(const QString& sql, const QVariantList& params = {}) { return Count(sql, params); }
};

// Round trip: the design is saved as XML, its rows are deleted, the text is loaded, and the
// captions must match the list taken at the start. The order of steps matters, because without the
// deletes the old rows alone would satisfy the comparison.
TEST_P(DesignFilesTest, ADataDesignIsWrittenAndReadBackEqual) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  const QString name = QStringLiteral("sys_resource");
  // Sorted by orderno and then rid, so comparing two of these lists checks the order of the
  // elements as well as their captions.
  const QString captions = QStringLiteral("SELECT sCaption FROM sys_element WHERE sDataName = ? ORDER BY orderno, rid");
  const QStringList before = AnswerColumn(VarFromRecordset(Conn().QueryNative(captions, {name})), QStringLiteral("sCaption"));
  // Guards the comparisons below: with an empty list, a save and load that carried no elements
  // would still match.
  ASSERT_GT(before.size(), 2);
  TVelCallResult r = Call(kDesignFiles, QStringLiteral("SaveDataAsXml"),
                          Params({{QStringLiteral("sDataName"), name}, {QStringLiteral("Script_Version"), QStringLiteral("4.31.02")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Kept apart from r, which the load below overwrites; the text is edited once and then loaded
  // twice.
  QString text = r.rststr;
  EXPECT_TRUE(text.contains(QStringLiteral("<DataDesign"))) << text.toStdString();
  // The trailing space limits the count to start tags with attributes, one for each stored
  // element. The replacement further down relies on the same form.
  EXPECT_EQ(text.count(QStringLiteral("<Element ")), before.size());
  // Another version is refused.
  EXPECT_EQ(Call(kDesignFiles, QStringLiteral("SaveDataAsXml"),
                 Params({{QStringLiteral("sDataName"), name}, {QStringLiteral("Script_Version"), QStringLiteral("4.30")}}))
                .result,
            0);

  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_element WHERE sDataName = 'sys_resource'"));
  Conn().ExecuteNative(QStringLiteral("DELETE FROM sys_data WHERE sDataName = 'sys_resource'"));
  // An attribute that names no column is dropped; the rest is stored.
  text.replace(QStringLiteral("<Element "), QStringLiteral("<Element sNoSuchColumn=\"x\" "));
  r = Send("LoadDataDesign", text);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sys_data_sDataName")), QStringList{name});
  EXPECT_EQ(AnswerColumn(VarFromRecordset(Conn().QueryNative(captions, {name})), QStringLiteral("sCaption")), before);
  // Loaded again: replaced, not doubled.
  ASSERT_EQ(Send("LoadDataDesign", text).result, 1);
  // Both loads used the same text, so a load that appended would leave twice before.size() here.
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_element WHERE sDataName = ?"), {name}), before.size());
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_data WHERE sDataName = ?"), {name}), 1);
}

TEST_P(DesignFilesTest, DictionaryAndRelationFilesReplaceWhatTheirNameHeld) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // Four values, one of them repeated, must give three rows: the second 海运 is dropped. The value
  // holding a quote and an SQL statement counts as an ordinary entry, and sys_user must still
  // exist afterwards.
  TVelCallResult r = Send("LoadDataDic", Dictionary(DfU("运输方式"), {DfU("海运"), DfU("空运"), DfU("海运"), DfU("'; DROP TABLE sys_user --")}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sys_datadic_sName")), QStringList{DfU("运输方式")});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?"), {DfU("运输方式")}), 3);
  EXPECT_TRUE(Conn().TableExists(QStringLiteral("sys_user")));
  // The same name with a single value: the three earlier entries have to go, leaving one entry and
  // still one dictionary row.
  ASSERT_EQ(Send("LoadDataDic", Dictionary(DfU("运输方式"), {DfU("陆运")})).result, 1);
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?"), {DfU("运输方式")}), 1);
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_datadic WHERE sName = ?"), {DfU("运输方式")}), 1);

  r = Send("LoadRelation", Relation(DfU("订单明细"), 3));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Each Item becomes a row of its own, answered in file order; the attributes of the enclosing
  // Relation, such as sDestDataName, are repeated on these rows.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sys_relation_sSrcFieldName")), (QStringList{DfU("s1"), DfU("s2"), DfU("s3")}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sys_relation_sDestDataName")).value(0), QStringLiteral("sal_order_detail"));
  // Going from three pairs to two shows that s3 is removed, which a plain update of matching pairs
  // would miss.
  ASSERT_EQ(Send("LoadRelation", Relation(DfU("订单明细"), 2)).result, 1);
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_relation WHERE sRelName = ?"), {DfU("订单明细")}), 2);
}

TEST_P(DesignFilesTest, MalformedOrForeignFilesChangeNothing) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  // The stored state that has to survive: two rows under a name that the first case below uses
  // again with three pairs.
  ASSERT_EQ(Send("LoadRelation", Relation(DfU("订单明细"), 2)).result, 1);
  // The first case is cut after 150 characters, inside the start tag of Relation and before any
  // Item. The lower-case root shows that element names are matched by case, and the Relations root
  // sent to LoadDataDic is a valid root for another method.
  struct Case {
    const char* method;
    QString xml;
    const char* message;  // empty: the parser's reason
  } cases[] = {
      {"LoadRelation", Relation(DfU("订单明细"), 3).left(150), ""},
      {"LoadRelation", QStringLiteral("<relations/>"), "当前文件不是正确的数据关联文件。"},
      {"LoadDataDic", QStringLiteral("<Relations/>"), "当前文件不是正确的数据字典文件。"},
      {"LoadDataDesign", QStringLiteral("<DataDesign sCaption=\"x\"/>"), "数据设计文件缺少数据名称（sDataName）。"},
      {"LoadDataDesign", QStringLiteral("<Other/>"), "当前文件不是正确的数据设计文件。"},
      // A formula no editor can read (the scripts' form is "*:nQty;nPrice").
      {"LoadDataDesign",
       DfU("<DataDesign sDataName=\"订单明细\" sTableName=\"sal_order_detail\"><Element sFieldName=\"nAmount\" sCaption=\"金额\" "
           "sFormula=\"$nQty * $nPrice\"/></DataDesign>"),
       "数据“订单明细”的公式无法识别（公式格式错误，请以这样的格式定义公式：计算类型:参数1;参数2）：金额：$nQty * $nPrice"},
  };
  for (const Case& c : cases) {
    const TVelCallResult r = Send(c.method, c.xml);
    EXPECT_EQ(r.result, 0) << c.method;
    EXPECT_FALSE(r.rststr.isEmpty()) << c.method;
    // An empty message means that only the presence of a reason is checked, since its wording
    // belongs to the XML parser.
    if (*c.message) {
      EXPECT_EQ(r.rststr, DfU(c.message)) << c.method;
    }
  }
  // Still two rows: neither three, from the cut file, nor none, from a delete that ran before the
  // file was found to be bad.
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_relation WHERE sRelName = ?"), {DfU("订单明细")}), 2);
}

TEST_P(DesignFilesTest, BelowTheDesignLevelEveryFileMethodIsRefused) {
  // Done before the logon, so the session starts with level 3.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_user SET iLevel = 3 WHERE sUserCode = 'demo'"));
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  for (const char* method : {"LoadRelation", "LoadDataDic", "LoadDataDesign", "SaveDataAsXml"}) {
    const TVelCallResult r = Send(method, Relation(DfU("x"), 1));
    EXPECT_EQ(r.result, 0) << method;
  }
  // The text sent is a complete relation file named x, so LoadRelation would have left one row
  // here had it been carried out.
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM sys_relation WHERE sRelName = 'x'")), 0);
}

VEL_INSTANTIATE_DORVANE_TEST(DesignFilesTest);
