// Exams on the business server, both engines: the scoring rules, the
// arrangement password kept as a hash and checked by the server, the
// questions handed out without their scores, and a paper scored and stored
// once for the log-on user whatever the client claims.
#include "DorvaneFixture.h"

#include "VelTestClock.h"
#include "core/VelCrypto.h"
#include "dorvane/modules/hr/VelTesExam.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace TesExamTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Both fields are strings so a case can pass a score that is no number, such as "x". The text goes
// into the XML unescaped, so an option here must not contain characters such as < or &.
QString Items(std::initializer_list<std::pair<const char*, const char*>> options) {
  QString xml = QStringLiteral("<items>");
  for (const auto& [answer, scores] : options)
    xml += QStringLiteral("<item><answer>%1</answer><scores>%2</scores></item>").arg(U(answer), U(scores));
  return xml + QStringLiteral("</items>");
}

}  // namespace

TEST(TesExamScoring, FullAndObtainedScoresByKind) {
  // For a multiple choice the full score is the sum of the positive options, 2 + 3 = 5, and the
  // obtained score is the sum of those picked, never below zero: "A;C;" gives 2 - 1 = 1, while
  // "C;" alone gives 0 and not -1.
  const QString choices = Items({{"A", "2"}, {"B", "3"}, {"C", "-1"}});
  // The other kinds pin different rules. A single choice may go negative: the wrong option gives
  // -2 of 2. A fill-in takes its best option as full score, so 3.14 for 5 and 3 for 2 make 5, not
  // 7, and the answer "3" earns 2. A lone option worth -3 leaves the full score at 0. The last two
  // kinds score 0 of 0 whatever is answered. Letter case and surrounding spaces do not count.
  const struct {
    const char* kind;
    QString items;
    const char* answer;
    double full, obtained;
  } cases[] = {
      {"多项选择", choices, "A;C;", 5, 1},
      {"多项选择", choices, "C;", 5, 0},
      {"多项选择", choices, " b ; a ", 5, 5},
      {"开放选择", Items({{"对", "2"}, {"错", "-2"}}), "错", 2, -2},
      {"封闭选择", Items({{"A", "4"}}), "a", 4, 4},
      {"文字填空", Items({{"北京", "5"}}), "  北京 ", 5, 5},
      {"数字填空", Items({{"3.14", "5"}, {"3", "2"}}), "3", 5, 2},
      {"数字填空", Items({{"1", "-3"}}), "2", 0, 0},
      {"论述题", Items({{"x", "9"}}), "x", 0, 0},
      {"计时练习", Items({{"abc", "x"}}), "abc", 0, 0},
  };
  for (const auto& c : cases) {
    // No case expects -99, so a kind for which ScoreQuestion leaves an output unset fails instead
    // of passing on a leftover 0.
    double full = -99, obtained = -99;
    VelTesExam::ScoreQuestion(U(c.kind), VelTesExam::ParseAnswerItems(c.items), U(c.answer), full, obtained);
    EXPECT_DOUBLE_EQ(full, c.full) << c.kind << " " << c.answer;
    EXPECT_DOUBLE_EQ(obtained, c.obtained) << c.kind << " " << c.answer;
  }
  // Broken XML must raise an error, not yield an empty option list that would quietly score 0 of
  // 0.
  EXPECT_THROW(VelTesExam::ParseAnswerItems(QStringLiteral("<items><item>")), EVelError);
  EXPECT_FALSE(VelTesExam::AnswersOnly(VelTesExam::ParseAnswerItems(choices)).contains(QStringLiteral("scores")));
}

class TesExamTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    // A return or fatal failure in the base SetUp does not stop this one, so the state is checked
    // before anything uses the connection.
    if (IsSkipped() || HasFatalFailure()) return;
    Function(U("测评管理-考试安排"), QStringLiteral("tes_arrange"));
    Function(U("测评管理-测评结果"), QStringLiteral("tes_result"));
    FAdmin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    FDemo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    // The arrangement goes in through the service, not by a direct row insert, so that the server
    // turns the password into a hash. The time limit of 10 is in minutes.
    const TVelCallResult r = Data(FAdmin, U("测评管理-考试安排"), QStringLiteral("insert"), U("增加"),
                                  {{"sArrangeName", U("新员工入职考试")}, {"sPapers", U("入职试卷")}, {"iTime", 10}, {"sPassword", QStringLiteral("123456")}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    // The newest rid is the arrangement just inserted; Questions and Hand both address it.
    FArrange = Conn().QueryValue(QStringLiteral("SELECT MAX(rid) FROM tes_arrange")).toLongLong();
    int order = 0;
    // The full scores are 5, 2 and 5, which gives the paper total of 12 that the hand-in test
    // expects. The orderno runs from 1, so the multiple choice is number 1, the one
    // MalformedOptionsStoreNothing breaks.
    for (const auto& [type, items] : {std::pair<const char*, QString>{"多项选择", Items({{"A", "2"}, {"B", "3"}, {"C", "-1"}})},
                                      {"开放选择", Items({{"对", "2"}, {"错", "-2"}})},
                                      {"数字填空", Items({{"4", "5"}})}}) {
      // The sPapers text ties a question to the arrangement, so it must match the one given there.
      VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("tes_question"),
                                 {{"sPapers", U("入职试卷")}, {"orderno", ++order}, {"sKind", U("基础")}, {"sType", U(type)},
                                  {"iLimitTime", 0}, {"sContent", U("题目")}, {"sAnswerItem", items}});
    }
  }
  // Registers the table as an entity, the function on top of it and its place on the tree. The
  // tree name takes the part after the hyphen, so a function name without one would end in an
  // empty node.
  void Function(const QString& name, const QString& table) {
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_data"), {{"sDataName", table}, {"sKind", U("实体")}, {"sCaption", name}, {"sTableName", table}});
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_function"),
                               {{"sSystem", U("测评管理")}, {"sFunction", name}, {"sCaption", name}, {"sDataName", table}, {"sEnabled", U("是")},
                                {"iLevel", 0}, {"sGrant", QString()}});
    // On the tree, open to every user, as the demo deploys its functions.
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_deploy"),
                               {{"sSystem", U("测评管理")}, {"sName", U("测评管理\\") + name.section(QLatin1Char('-'), 1)}, {"sFunction", name}, {"iLevel", 0}});
  }
  QVariant GlobalOf(const QString& token, const QString& function, const QString& data) {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), token},
                   {QStringLiteral("功能信息.功能名称"), function},
                   {QStringLiteral("功能信息.数据名称"), data},
                   {QStringLiteral("数据信息.数据名称"), data},
                   {QStringLiteral("数据信息.表名"), data}});
  }
  // The table follows from the function name: any function not ending in 考试安排 is sent to
  // tes_result. The values are taken by copy, as the operation keys are added to them.
  TVelCallResult Data(const QString& token, const QString& function, const QString& method, const QString& op,
                      std::map<QString, QVariant> values) {
    const QString data = function.endsWith(U("考试安排")) ? QStringLiteral("tes_arrange") : QStringLiteral("tes_result");
    values[QStringLiteral("会话信息.操作名称")] = op;
    values[QStringLiteral("会话信息.操作表名")] = data;
    return Invoke(QStringLiteral("sys_data"), method, GlobalOf(token, function, data), {}, Params(values));
  }
  TVelCallResult Questions(const QString& token, const QString& password) {
    return Invoke(QStringLiteral("Tcio_tes_special"), QStringLiteral("GetQuestions"), GlobalOf(token, U("测评管理-考试安排"), QStringLiteral("tes_arrange")),
                  {}, Params({{QStringLiteral("rid"), FArrange}, {QStringLiteral("sPassword"), password}}));
  }
  // The rid is set last and overrides one the caller passes. No password goes along with the
  // hand-in.
  TVelCallResult Hand(const QString& token, std::map<QString, QVariant> values) {
    values[QStringLiteral("rid")] = FArrange;
    return Invoke(QStringLiteral("Tcio_tes_special"), QStringLiteral("HandPaper"), GlobalOf(token, U("测评管理-测评结果"), QStringLiteral("tes_result")),
                  {}, Params(values));
  }
  QString FAdmin, FDemo;
  qint64 FArrange = 0;
};

TEST_P(TesExamTest, ThePasswordIsAHashNoAnswerCarries) {
  const QString stored = Conn().QueryValue(QStringLiteral("SELECT sPassword FROM tes_arrange")).toString();
  EXPECT_TRUE(VelIsPasswordHash(stored)) << stored.toStdString();
  TVelCallResult r = Data(FDemo, U("测评管理-考试安排"), QStringLiteral("query"), U("查询"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Finding the row first shows that the missing password column below is not just an empty
  // answer.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("tes_arrange_sArrangeName")), QStringList{U("新员工入职考试")});
  EXPECT_FALSE(VarToRecordset(r.rstrs)->HasField(QStringLiteral("tes_arrange_sPassword")));
  // A change without a password keeps the hash; a new one replaces it.
  r = Data(FAdmin, U("测评管理-考试安排"), QStringLiteral("update"), U("修改"), {{"rid", FArrange}, {"iTime", 20}, {"sPassword", QString()}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Comparing with the earlier hash shows that the empty password was neither stored nor hashed
  // anew.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sPassword FROM tes_arrange")).toString(), stored);
  ASSERT_EQ(Data(FAdmin, U("测评管理-考试安排"), QStringLiteral("update"), U("修改"), {{"rid", FArrange}, {"sPassword", QStringLiteral("654321")}}).result, 1);
  EXPECT_EQ(Questions(FDemo, QStringLiteral("123456")).rststr, U("密码错误，请重新输入！"));
  EXPECT_EQ(Questions(FDemo, QStringLiteral("654321")).result, 1);
}

TEST_P(TesExamTest, APaperIsScoredAndStoredOnceForTheCaller) {
  TVelFixedClock clock(2026, 3, 2, 9, 0, 0);
  TVelCallResult r = Questions(FDemo, QStringLiteral("654321"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("密码错误，请重新输入！"));
  // A refused password must not leave a sitting behind.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tes_sitting")), 0);
  r = Questions(FDemo, QStringLiteral("123456"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sType")), (QStringList{U("多项选择"), U("开放选择"), U("数字填空")}));
  for (const QString& items : AnswerColumn(r.rstrs, QStringLiteral("sAnswerItem"))) {
    EXPECT_FALSE(items.contains(QStringLiteral("scores"))) << items.toStdString();
    // Without this check an emptied option list would also pass as free of scores.
    EXPECT_TRUE(items.contains(QStringLiteral("<answer>"))) << items.toStdString();
  }
  const QStringList ids = AnswerColumn(r.rstrs, QStringLiteral("rid"));
  ASSERT_EQ(ids.size(), 3);
  // A forged score in the session is ignored; the answers decide: 1 of 5,
  // -2 of 2, 5 of 5.
  clock.Set(QDateTime(QDate(2026, 3, 2), QTime(9, 12, 1)));
  // Answers are paired with questions by rid, in keys numbered from 0 up to AnswerCount - 1.
  r = Hand(FDemo, {{"AnswerCount", 3},        {"QuestionId0", ids[0]}, {"Answer0", QStringLiteral("A;C;")}, {"QuestionId1", ids[1]},
                   {"Answer1", U("错")},       {"QuestionId2", ids[2]}, {"Answer2", QStringLiteral("4")},     {"PaperScores", 100},
                   {"PaperTotalScores", 100}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // 1 - 2 + 5 = 4: the negative choice lowers the paper as a whole, as only the multiple choice is
  // floored at zero.
  EXPECT_EQ(ParamText(r.rstrs, QStringLiteral("PaperScores")).toDouble(), 4.0);
  EXPECT_EQ(ParamText(r.rstrs, QStringLiteral("PaperTotalScores")).toDouble(), 12.0);
  // The row carries the user's display name, not the log-on name, and the count of 1 shows a
  // single stored result.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tes_result WHERE sUserName = ? AND nScore = 4 AND nTotalScore = 12 AND sLate = ?"),
                  {U("演示用户"), U("超时")}),
            1);
  // Once handed in: neither the questions nor a second hand-in.
  EXPECT_EQ(Questions(FDemo, QStringLiteral("123456")).rststr, U("您已经参加过本次考试。"));
  EXPECT_EQ(Hand(FDemo, {{"AnswerCount", 0}}).rststr, U("您已经参加过本次考试。"));
  // Results are written only by the hand-in; each sees their own, the administrator all.
  EXPECT_EQ(Data(FDemo, U("测评管理-测评结果"), QStringLiteral("insert"), U("增加"), {{"nScore", 100}}).result, 0);
  // The demo user's hand-in does not close the exam for others. The administrator opens it at
  // 9:12:01, and the time is measured from there.
  ASSERT_EQ(Questions(FAdmin, QStringLiteral("123456")).result, 1);
  clock.Set(QDateTime(QDate(2026, 3, 2), QTime(9, 13, 0)));
  // Only 59 seconds have passed, so this paper is not late, though it comes 13 minutes after the
  // demo user opened theirs. A paper without answers is accepted and stored.
  ASSERT_EQ(Hand(FAdmin, {{"AnswerCount", 0}}).result, 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tes_result WHERE sUserName = ? AND sLate = ''"), {U("系统管理员")}), 1);
  r = Data(FDemo, U("测评管理-测评结果"), QStringLiteral("query"), U("查询"), {});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("tes_result_sUserName")), QStringList{U("演示用户")});
  r = Data(FAdmin, U("测评管理-测评结果"), QStringLiteral("query"), U("查询"), {});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("tes_result_sUserName")).size(), 2);
}

TEST_P(TesExamTest, MalformedOptionsStoreNothing) {
  // The options are broken behind the service's back, after the fixture stored them well formed.
  Conn().ExecuteNative(QStringLiteral("UPDATE tes_question SET sAnswerItem = '<items><item>' WHERE orderno = 1"));
  ASSERT_EQ(Questions(FDemo, QStringLiteral("123456")).result, 1);
  // No answer is sent, yet the hand-in must fail: the full score needs the options of unanswered
  // questions too. The failure has to come with a message and leave no result row.
  const TVelCallResult r = Hand(FDemo, {{"AnswerCount", 0}});
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.rststr.isEmpty());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tes_result")), 0);
}

// GoogleTest runs TEST_P cases only once their suite is instantiated; the scoring test above is a
// plain TEST and does not depend on this.
VEL_INSTANTIATE_DORVANE_TEST(TesExamTest);

}  // namespace TesExamTests
