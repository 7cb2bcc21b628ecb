// The business-clause object on both engines, in-process and relayed by
// velmor-server over TCP: items, codes, contents, new and changed versions,
// stale changes, references and deletes.
#include "DataFixture.h"

#include "dorvane/objects/VelSysArticle.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace VelArticleObjectTest {

QString ArtU(const char* s) { return QString::fromUtf8(s); }

const QString kArticleObject = QStringLiteral("sys_article");
const QString kArticleKind = ArtU("测试条款");

// The Save recordset: item and content per row, in grid order.
QVariant ArticleContents(const QList<std::pair<QString, QString>>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sArticleItem"), TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("sContent"), TVelFieldType::ftWideMemo, 0);
  // The values are given by position, so the pair's order must stay that of the two AddField
  // calls.
  for (const auto& [item, content] : rows) rs->AppendRecord({item, content});
  return VarFromRecordset(rs);
}

}  // namespace VelArticleObjectTest

using namespace VelArticleObjectTest;

class ArticleObjectTest : public DataObjectFixture {
protected:
  void SetUp() override {
    DataObjectFixture::SetUp();
    // Without a connection the inserts below would fail, and a skip in the base SetUp does not end
    // this function.
    if (IsSkipped() || HasFatalFailure()) return;
    int order = 0;
    // The items get orderno 1 to 3 in this order, which GetItems and GetDetail are expected to
    // keep.
    for (const char* item : {"付款方式", "交货期限", "违约责任"})
      VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_article_item"),
                                 {{"sArticleName", kArticleKind}, {"sArticleItem", ArtU(item)}, {"orderno", ++order}});
  }

  TVelCallResult Article(const QString& method, std::map<QString, QVariant> session, const QVariant& record = {}) {
    // Adds the kind only if the session has none yet. The map is a copy, so the caller's stays as
    // it was.
    session.emplace(QStringLiteral("sArticleName"), kArticleKind);
    return DataCall(kArticleObject, method, session, record);
  }
  TVelCallResult SaveCode(const QString& op, const QString& code, const QVariant& contents, const QString& stamp = {}) {
    std::map<QString, QVariant> session{{ArtU("会话信息.操作名称"), op}, {QStringLiteral("sArticleCode"), code}};
    // An empty stamp is left out altogether, which is how the cases send a change without one; the
    // server answers it like a stale change.
    if (!stamp.isEmpty()) session[QStringLiteral("iStamp")] = stamp;
    return Article(QStringLiteral("Save"), session, contents);
  }
  // The stamp GetDetail gives the code's rows.
  QString StampOf(const QString& code) {
    const TVelCallResult r = Article(QStringLiteral("GetDetail"), {{QStringLiteral("sArticleCode"), code}});
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    // A code without rows gives an empty string here, since value(0) does not fail on an empty
    // list.
    return ResultColumn(r.rstrs, QStringLiteral("iStamp")).value(0);
  }
};

TEST_P(ArticleObjectTest, ItemsCodesAndDetailOfAKind) {
  TVelCallResult r = Article(QStringLiteral("GetItems"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sArticleItem")), (QStringList{ArtU("付款方式"), ArtU("交货期限"), ArtU("违约责任")}));

  // A version may hold an item the kind no longer lists: it comes after
  // the listed ones, which keep the kind's order whatever the save's.
  r = SaveCode(ArtU("增加"), QStringLiteral("B02"),
               ArticleContents({{ArtU("旧条款"), ArtU("已取消")}, {ArtU("违约责任"), ArtU("按合同法")}, {ArtU("付款方式"), ArtU("月结30天")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // A save answers with the code it stored.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sArticleCode")), QStringList{QStringLiteral("B02")});
  ASSERT_EQ(SaveCode(ArtU("增加"), QStringLiteral("A01"), ArticleContents({{ArtU("付款方式"), ArtU("现款")}})).result, 1);

  r = Article(QStringLiteral("GetCodes"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // B02 was saved first, so this order is by code and not by time of saving.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sArticleCode")), (QStringList{QStringLiteral("A01"), QStringLiteral("B02")}));

  // Asked for in small letters: codes are found whatever their case, in line with the refusal of
  // a01 beside A01 in the next test.
  r = Article(QStringLiteral("GetDetail"), {{QStringLiteral("sArticleCode"), QStringLiteral("b02")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Saved as 旧条款, 违约责任, 付款方式; the two listed items return to their orderno and the unlisted one
  // goes last. The contents checked next must have moved along with their items.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sArticleItem")), (QStringList{ArtU("付款方式"), ArtU("违约责任"), ArtU("旧条款")}));
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sContent")), (QStringList{ArtU("月结30天"), ArtU("按合同法"), ArtU("已取消")}));

  // Another kind sees none of them; an unknown code has no rows.
  r = DataCall(kArticleObject, QStringLiteral("GetCodes"), {{QStringLiteral("sArticleName"), ArtU("别的条款")}});
  ASSERT_EQ(r.result, 1);
  EXPECT_TRUE(ResultColumn(r.rstrs, QStringLiteral("sArticleCode")).isEmpty());
  // An unknown code is a successful call with no rows, not an error.
  r = Article(QStringLiteral("GetDetail"), {{QStringLiteral("sArticleCode"), QStringLiteral("Z99")}});
  ASSERT_EQ(r.result, 1);
  EXPECT_TRUE(ResultColumn(r.rstrs, QStringLiteral("sArticleItem")).isEmpty());
}

TEST_P(ArticleObjectTest, NewCodesChangesAndStaleChanges) {
  // The cases run on one stored state and build on each other, so their order matters: the first
  // creates A01, the fourth changes it, and that change makes stamp 1 of the fifth stale. C03 is
  // reported as missing and not as stale, and the last case has a current stamp, leaving the
  // lacking operation as its only fault.
  const struct {
    const char* op;
    const char* code;
    const char* stamp;  // "" none, "read" the current one
    int result;
    const char* message;
  } cases[] = {
      {"增加", "A01", "", 1, ""},
      {"增加", "a01", "", 0, "条款编号“a01”已经存在。"},
      {"增加", "", "", 0, "条款编号不能为空。"},
      {"修改", "A01", "read", 1, ""},
      {"修改", "A01", "1", 0, "条款“A01”已经被其他用户修改，请重新选择该条款后再修改。"},
      {"修改", "A01", "", 0, "条款“A01”已经被其他用户修改，请重新选择该条款后再修改。"},
      {"修改", "C03", "1", 0, "条款编号“C03”不存在。"},
      {"", "A01", "read", 0, "没有指定条款的保存方式（增加或修改）。"},
  };
  int version = 0;
  for (const auto& k : cases) {
    // The stamp is read right before the save, as an earlier accepted case may have raised it.
    const QString stamp = QString::fromUtf8(k.stamp) == QStringLiteral("read") ? StampOf(QStringLiteral("A01")) : ArtU(k.stamp);
    // Each attempt sends its own text, v1 to v8, so the stored content tells which attempt wrote
    // it.
    const QString content = QStringLiteral("v%1").arg(++version);
    const TVelCallResult r = SaveCode(ArtU(k.op), ArtU(k.code), ArticleContents({{ArtU("付款方式"), content}}), stamp);
    EXPECT_EQ(r.result, k.result) << k.op << " " << k.code << " " << r.rststr.toStdString();
    if (k.result == 0) { EXPECT_EQ(r.rststr, ArtU(k.message)) << k.op << " " << k.code; }
  }
  // The last accepted change is the one stored; refused ones left no trace.
  const TVelCallResult r = Article(QStringLiteral("GetDetail"), {{QStringLiteral("sArticleCode"), QStringLiteral("A01")}});
  // Only the first and fourth attempts were accepted, hence v4 and a stamp of 2. A refused attempt
  // that still raised the stamp would show here.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sContent")), QStringList{QStringLiteral("v4")});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("iStamp")), QStringList{QStringLiteral("2")});
  // One code with one item is one row; the refused a01 and C03 added none.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_article")), 1);
}

TEST_P(ArticleObjectTest, AReferencedCodeIsNotDeleted) {
  ASSERT_EQ(SaveCode(ArtU("增加"), QStringLiteral("A01"), ArticleContents({{ArtU("付款方式"), ArtU("现款")}})).result, 1);
  ASSERT_EQ(SaveCode(ArtU("增加"), QStringLiteral("A02"), ArticleContents({{ArtU("付款方式"), ArtU("月结")}})).result, 1);
  // Goods whose class holds the code refer to it.
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = ?"), {QStringLiteral("A01")});
  AddGoods(QStringLiteral("G1"), ArtU("螺丝"), 1);
  // There is no WHERE, so all goods refer to A01 and none to A02, which gives one code of each
  // sort for the checks below.
  Exec(QStringLiteral("UPDATE demo_goods SET sClass = ?"), {QStringLiteral("A01")});
  const QString field = QStringLiteral("demo_goods_sClass");

  TVelCallResult r = Article(QStringLiteral("CheckReference"), {{QStringLiteral("sArticleCode"), QStringLiteral("A01")},
                                                                {QStringLiteral("sRefFieldName"), field}});
  // The call succeeds whether or not there is a reference; the answer itself is in rstno, so both
  // have to be looked at.
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(r.rstno, VelArticleReferenced);
  r = Article(QStringLiteral("CheckReference"), {{QStringLiteral("sArticleCode"), QStringLiteral("A02")},
                                                 {QStringLiteral("sRefFieldName"), field}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_NE(r.rstno, VelArticleReferenced);

  // Delete looks for references itself and does not depend on the caller having asked
  // CheckReference before.
  r = Article(QStringLiteral("Delete"), {{QStringLiteral("sArticleCode"), QStringLiteral("A01")},
                                         {QStringLiteral("sRefFieldName"), field}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, ArtU("当前条款已经被引用，不允许删除。"));
  r = Article(QStringLiteral("Delete"), {{QStringLiteral("sArticleCode"), QStringLiteral("A02")},
                                         {QStringLiteral("sRefFieldName"), field}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  r = Article(QStringLiteral("GetCodes"), {});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sArticleCode")), QStringList{QStringLiteral("A01")});
}

TEST_P(ArticleObjectTest, OnlyADesignedFieldIsCounted) {
  ASSERT_EQ(SaveCode(ArtU("增加"), QStringLiteral("A01"), ArticleContents({{ArtU("付款方式"), ArtU("现款")}})).result, 1);
  // A table and column a caller names itself, or text that is no name of
  // the designs, is refused before any SQL is written from it.
  for (const char* name : {"sys_credential_sHash", "demo_goods_sClass; DROP TABLE demo_goods", "sClass", ""}) {
    // Delete gets the same names because it builds its reference check from them as well. A01 is
    // not in use, so a name let through would remove it and the count at the end would be 0.
    for (const char* method : {"CheckReference", "Delete"}) {
      const TVelCallResult r = Article(ArtU(method), {{QStringLiteral("sArticleCode"), QStringLiteral("A01")},
                                                   {QStringLiteral("sRefFieldName"), ArtU(name)}});
      EXPECT_EQ(r.result, 0) << method << " " << name;
      // Only the presence of a message is checked, as the names fail in different ways.
      EXPECT_FALSE(r.rststr.isEmpty());
    }
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_article")), 1);
}

TEST_P(ArticleObjectTest, ChangesNeedTheFunctionWithItsChangeGrant) {
  // Saved before the logon changes the user, so there is a code for demo to read and to try to
  // delete.
  ASSERT_EQ(SaveCode(ArtU("增加"), QStringLiteral("A01"), ArticleContents({{ArtU("付款方式"), ArtU("现款")}})).result, 1);
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  // Reading is for every logged-on user.
  EXPECT_EQ(Article(QStringLiteral("GetCodes"), {}).result, 1);
  EXPECT_EQ(Article(QStringLiteral("GetDetail"), {{QStringLiteral("sArticleCode"), QStringLiteral("A01")}}).result, 1);
  // Tries one new code and one delete and gives both results. It is called three times and can
  // succeed at the end only if the refused rounds changed nothing: A09 must still be free and A01
  // still there.
  auto tryChanges = [&] {
    return std::pair{SaveCode(ArtU("增加"), QStringLiteral("A09"), ArticleContents({{ArtU("付款方式"), ArtU("x")}})).result,
                     Article(QStringLiteral("Delete"), {{QStringLiteral("sArticleCode"), QStringLiteral("A01")},
                                                        {QStringLiteral("sRefFieldName"), QStringLiteral("demo_goods_sClass")}})
                         .result};
  };
  EXPECT_EQ(tryChanges(), std::pair(0, 0));  // the function is not the user's
  // The function is now the user's, but only with 增加. That is not enough even for adding a code,
  // as saving and deleting both ask for 修改.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_grant"),
                             {{"sUserName", ArtU("演示用户")}, {"sFunction", ArtU("演示\\演示商品")}, {"sGrant", ArtU("增加")},
                              {"iLevel", 1}, {"sHasGrant", ArtU("是")}});
  EXPECT_EQ(tryChanges(), std::pair(0, 0));  // without 修改
  // sGrant holds several grants, one per line. The new one counts from the next call on, without
  // another logon.
  Exec(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ?"), {ArtU("增加\r\n修改"), ArtU("演示用户")});
  EXPECT_EQ(tryChanges(), std::pair(1, 1));
}

VEL_INSTANTIATE_DORVANE_TEST(ArticleObjectTest);
