// The test vocabulary, the sample builders, the timing record, the class
// registry and the tester, without a suite.
#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/VelTestRegistry.h"
#include "devtools/VelTester.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include "DevtoolsTestText.h"

namespace TestVocabulary {


// Checks the building blocks of the tester from the bottom up, without opening a database. The
// first tests call plain functions: names turned into enumerators and back, and condition and
// session texts made from a small schema that SchemaWith assembles. The later ones drive the class
// registry and TVelTester with four toy test classes, whose Test methods append to the global Ran
// while Bind collects the reported lines in Lines. The registry and Ran outlive a single test, so
// the fixture clears both before each one, and the registry again afterwards.
TEST(TestNames, ResultsAndKindsByName) {
  EXPECT_EQ(TestResultFromName(U("成功")), trSuccess);
  EXPECT_EQ(TestResultFromName(U("错误")), trError);
  EXPECT_EQ(TestResultFromName(U("警告")), trWarning);
  // 通过 is the function tester's word, not this table's.
  for (const char* other : {"通过", "", "成功 "}) EXPECT_EQ(TestResultFromName(U(other)), trHint) << other;
  for (TVelTestResult r : {trError, trWarning, trHint, trSuccess}) EXPECT_EQ(TestResultFromName(TestResultName(r)), r);
  EXPECT_EQ(TestKindFromName(U("功能测试")), tkFunction);
  EXPECT_EQ(TestKindFromName(U("布局测试")), tkDeploy);
  for (TVelTestKind k : {tkDeploy, tkNavigate, tkData, tkFunction}) EXPECT_EQ(TestKindFromName(TestKindName(k)), k);
  // Unlike an unknown result name, which becomes trHint, an unknown kind throws, with the name
  // given at the end of the message. FAIL() ends the test if nothing is thrown.
  try {
    TestKindFromName(U("性能测试"));
    FAIL() << "no exception";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("不可识别的测试类型：性能测试"));
  }
}

// A schema with one form of the given edits (table t).
struct TEditCase {
  const char* Field;
  const char* Type;
  TVelMatchType Match;
};

// Builds the form completely before moving it into the schema, which then owns it. The running
// number keeps edit names apart when a field occurs twice: two edits of field a are named a1 and
// a2, while both keep the field name a. The form name matters to the callers: conditions are made
// from GBF, not from GAF.
std::unique_ptr<TVelFunctionSchema> SchemaWith(const char* FormName, std::initializer_list<TEditCase> Edits) {
  auto schema = std::make_unique<TVelFunctionSchema>();
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(QString::fromLatin1(FormName));
  int n = 0;
  for (const TEditCase& c : Edits) {
    auto edit = std::make_unique<TVelEditInfo>();
    edit->SetName(QString::fromLatin1(c.Field) + QString::number(++n));
    edit->SetTableName(QStringLiteral("t"));
    edit->SetFieldName(QString::fromLatin1(c.Field));
    edit->SetDataType(U(c.Type));
    edit->SetMatchType(c.Match);
    form->AddEdit(std::move(edit));
  }
  schema->Forms().Add(QString::fromLatin1(FormName), std::move(form));
  return schema;
}

TEST(TestSamples, WhereStringByMatchTypeAndDataType) {
  // Sample values are matched by shape, not by value: three capitals, one to three digits, or a
  // date from 2000 to 2019. Days stop at 28, so that each month has the day and the date is valid
  // without a calendar check.
  const QString letters = QStringLiteral("[A-Z]{3}"), number = QStringLiteral("\\d{1,3}"),
                date = QStringLiteral("20[01]\\d-(0[1-9]|1[0-2])-(0[1-9]|1\\d|2[0-8])");
  struct TCase {
    TEditCase Edit;
    QString Pattern;  // empty: no condition
  } cases[] = {
      {{"a", "字符串", mtContains}, QStringLiteral("^ WHERE t\\.a LIKE '%") + letters + QStringLiteral("%'$")},
      {{"a", "字符串", mtStartsWith}, QStringLiteral("^ WHERE t\\.a LIKE '") + letters + QStringLiteral("%'$")},
      {{"a", "字符串", mtEndsWith}, QStringLiteral("^ WHERE t\\.a LIKE '%") + letters + QStringLiteral("'$")},
      {{"a", "字符串", mtEqual}, QStringLiteral("^ WHERE t\\.a = '") + letters + QStringLiteral("'$")},
      {{"n", "整数", mtGreatThen}, QStringLiteral("^ WHERE t\\.n > ") + number + QStringLiteral("$")},
      {{"n", "数值", mtLessThenOrEqual}, QStringLiteral("^ WHERE t\\.n <= ") + number + QStringLiteral("$")},
      {{"n", "整数", mtUnequal}, QStringLiteral("^ WHERE t\\.n <> ") + number + QStringLiteral("$")},
      {{"d", "日期", mtGreatThenOrEqual}, QStringLiteral("^ WHERE t\\.d >= '") + date + QStringLiteral("'$")},
      {{"n", "整数", mtContains}, QString()},
      {{"n", "数值", mtStartsWith}, QString()},
      {{"a", "字符串", mtNone}, QString()},
  };
  // An empty Pattern means that the match type does not suit the data type. LIKE forms are made
  // for strings only, so mtContains on an integer gives no text at all, not even a bare WHERE.
  for (const TCase& c : cases) {
    const auto schema = SchemaWith("GBF", {c.Edit});
    const QString where = MakeTestWhereString(schema.get(), true);
    if (c.Pattern.isEmpty())
      EXPECT_EQ(where, QString()) << c.Edit.Field << " " << c.Edit.Match;
    else
      EXPECT_TRUE(QRegularExpression(c.Pattern).match(where).hasMatch()) << where.toStdString();
    // The second argument switches conditions off: with false even the edits that gave one above
    // yield an empty string.
    EXPECT_EQ(MakeTestWhereString(schema.get(), false), QString());
  }
  // A date range: the same quoted date twice.
  const auto range = SchemaWith("GBF", {{"d", "日期", mtRange}});
  // The date pattern brings two groups of its own, for month and day. Group 1 is therefore the
  // whole first date, 2 and 3 its parts, and group 4 the whole second date. For '2007-03-14'
  // groups 1 to 3 are 2007-03-14, 03 and 14.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^ WHERE t\\.d BETWEEN '(") + date + QStringLiteral(")' AND '(") + date + QStringLiteral(")'$"))
          .match(MakeTestWhereString(range.get(), true));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_EQ(m.captured(1), m.captured(4));
  // Two conditions joined by AND; the numeric LIKE edit between them gives none.
  const auto two = SchemaWith("GBF", {{"a", "字符串", mtContains}, {"n", "整数", mtContains}, {"b", "整数", mtGreatThen}});
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ WHERE t\\.a LIKE '%[A-Z]{3}%' AND t\\.b > \\d{1,3}$"))
                  .match(MakeTestWhereString(two.get(), true))
                  .hasMatch());
  // A record form only: no query form, no condition.
  EXPECT_EQ(MakeTestWhereString(SchemaWith("GAF", {{"a", "字符串", mtEqual}}).get(), true), QString());
}

TEST(TestSamples, SessionValuesOnePerField) {
  // Field a occurs as a string and then as an integer. The count of 2 shows one value for each
  // field, and the digits show that the later edit decides it. A null schema, tried last, gives an
  // empty parameter string.
  const auto schema = SchemaWith("GAF", {{"a", "字符串", mtNone}, {"a", "整数", mtNone}, {"d", "日期", mtNone}});
  const TVelParameters p(MakeTestSessionParamstr(schema.get()));
  EXPECT_EQ(p.Count(), 2);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,3}$")).match(p.GetValue(QStringLiteral("a")).toString()).hasMatch());
  EXPECT_EQ(TVelParameters(MakeTestSessionParamstr(nullptr)).Count(), 0);
}

TEST(TestSamples, TimesAreWholeMillisecondsAndNeverNegative) {
  const QDateTime t0 = QDateTime::currentDateTime();
  TVelTestExecuteInfo info;
  EXPECT_EQ(info.PrepareTime(), 0);
  // The first two stamps bound the preparation, here 250 ms. The last two bound the execution and
  // run backwards by 10 ms, which is reported as 0.
  info.SetStamps(t0, t0.addMSecs(250), t0.addMSecs(10), t0);
  EXPECT_EQ(info.PrepareTime(), 250);
  EXPECT_EQ(info.ExecuteTime(), 0);
  // Thirty days are 2,592,000,000 ms, more than the signed 32-bit maximum of 2,147,483,647; the
  // call throws instead of returning a wrapped number.
  info.SetStamps(t0, t0.addDays(30), t0, t0);
  EXPECT_THROW(info.PrepareTime(), EVelConvertError);
}

// ---- registry and tester ----------------------------------------------------

std::vector<QString> Ran;

class TFirst : public TVelBaseTest {
  VEL_TEST_CLASS(TFirst)
public:
  TVelTestKind GetTestKind() const override { return tkDeploy; }
  void Test(const QString& Object) override {
    Ran.push_back(QStringLiteral("first ") + Object);
    // A single argument fills both the item and the content of the line, as checked further down.
    ReportSuccess(QStringLiteral("一"));
  }
};
class TThrowing : public TVelBaseTest {
  VEL_TEST_CLASS(TThrowing)
public:
  TVelTestKind GetTestKind() const override { return tkDeploy; }
  QString GetTestName() const override { return QStringLiteral("坏"); }
  void Test(const QString& Object) override {
    // Recorded before the throw, so Ran shows that the class was entered even though it never
    // finishes.
    Ran.push_back(QStringLiteral("throwing ") + Object);
    throw EVelError(QStringLiteral("坏了"));
  }
};
class TAborting : public TVelBaseTest {
  VEL_TEST_CLASS(TAborting)
public:
  TVelTestKind GetTestKind() const override { return tkDeploy; }
  // Classes are registered by type alone, so a test has no instance to hand its tester to and uses
  // this static pointer. It must be set before the tester runs, and it points to a local of that
  // test without owning it.
  static inline TVelTester* Tester = nullptr;
  void Test(const QString& Object) override {
    Ran.push_back(QStringLiteral("aborting ") + Object);
    Tester->SetAbort(true);
    // The flag set on the tester is visible at once from inside the running class.
    EXPECT_TRUE(Abort());
  }
};
// Differs from the others in its kind, so it can be selected and still be passed over in a
// tkDeploy run.
class TDataKind : public TVelBaseTest {
  VEL_TEST_CLASS(TDataKind)
public:
  TVelTestKind GetTestKind() const override { return tkData; }
  void Test(const QString& Object) override { Ran.push_back(QStringLiteral("data ") + Object); }
};

struct TLine {
  QString Name, Item, Content, Reason;
  TVelTestResult Result;
};

class TestRegistry : public ::testing::Test {
protected:
  void SetUp() override {
    ClearTestClassesForTest();
    Ran.clear();
  }
  void TearDown() override { ClearTestClassesForTest(); }
  std::vector<TLine> Lines;
  void Bind(TVelTester& Tester) {
    // The callback delivers Result before Reason, while TLine holds Reason before Result; the
    // initializer follows TLine. The lambda captures the fixture, so a bound tester must not
    // report after the fixture is gone.
    Tester.SetOnReport([this](void*, const QString& Name, const QString& Item, const QString& Content, TVelTestResult Result,
                              const QString& Reason, const QString&) { Lines.push_back({Name, Item, Content, Reason, Result}); });
  }
};

TEST_F(TestRegistry, HoldsAtMost129Classes) {
  for (int i = 0; i < 10; ++i) RegisterTestClass<TFirst>();
  EXPECT_EQ(GetTestClassCount(), 10);
  // Registering a class repeatedly is allowed, so 10 + 119 entries fill the table. The next one
  // throws and leaves the count at 129, with index 128 still the last entry accepted.
  for (int i = 10; i < VelMaxTestClasses; ++i) RegisterTestClass<TDataKind>();
  EXPECT_THROW(RegisterTestClass<TFirst>(), EVelListError);
  EXPECT_EQ(GetTestClassCount(), 129);
  EXPECT_EQ(GetTestClass(128).ClassName, QStringLiteral("TDataKind"));
  EXPECT_THROW(GetTestClass(129), EVelListError);
  EXPECT_THROW(GetTestClass(-1), EVelListError);
}

TEST_F(TestRegistry, AThrowingClassGivesOneLineAndTheNextRuns) {
  RegisterTestClass<TThrowing>();
  RegisterTestClass<TFirst>();
  RegisterTestClass<TDataKind>();
  TVelTester tester;
  Bind(tester);
  // Names are matched without regard to case, and TNone, which is not registered, is dropped: four
  // names give three classes.
  tester.SelectClasses({QStringLiteral("tthrowing"), QStringLiteral("TFIRST"), QStringLiteral("TDataKind"), QStringLiteral("TNone")});
  ASSERT_EQ(tester.ValidTestClasses().size(), 3u);
  tester.Test(QStringLiteral("销售管理"), tkDeploy);
  // TDataKind was selected but does not run, because its kind is not the one asked for.
  EXPECT_EQ(Ran, (std::vector<QString>{QStringLiteral("throwing 销售管理"), QStringLiteral("first 销售管理")}));
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].Result, trError);
  // The three fields are joined to check in one step that each is empty. Not even the name from
  // GetTestName appears; the exception's message is in Reason alone.
  EXPECT_EQ(Lines[0].Name + Lines[0].Item + Lines[0].Content, QString());
  EXPECT_EQ(Lines[0].Reason, QStringLiteral("坏了"));
  EXPECT_EQ(Lines[1].Result, trSuccess);
  EXPECT_EQ(Lines[1].Item, QStringLiteral("一"));
  EXPECT_EQ(Lines[1].Content, QStringLiteral("一"));
  // The active test is cleared after a run in which a class threw, too.
  EXPECT_EQ(tester.ActiveTest(), nullptr);
}

TEST_F(TestRegistry, AbortStopsFurtherClassesUntilTheNextObject) {
  RegisterTestClass<TAborting>();
  RegisterTestClass<TFirst>();
  TVelTester tester;
  TAborting::Tester = &tester;
  Bind(tester);
  tester.SelectClasses({QStringLiteral("TAborting"), QStringLiteral("TFirst")});
  // TAborting sets the flag, so TFirst is skipped for A. Each call of Test starts with the flag
  // cleared, otherwise TAborting would not run again for B.
  tester.Test(QStringLiteral("A"), tkDeploy);
  tester.Test(QStringLiteral("B"), tkDeploy);
  EXPECT_EQ(Ran, (std::vector<QString>{QStringLiteral("aborting A"), QStringLiteral("aborting B")}));
  EXPECT_TRUE(Lines.empty());
}

TEST_F(TestRegistry, TheDialogHookChoosesTheClasses) {
  RegisterTestClass<TFirst>();
  RegisterTestClass<TDataKind>();
  TVelTester tester;
  tester.SelectClasses({QStringLiteral("TFirst")});
  // When the hook answers false, the earlier selection of one class stays in force.
  SetVelTestConfigDialogHook([](const QVariant&, QStringList&) { return false; });
  EXPECT_FALSE(tester.ShowConfigDialog());
  EXPECT_EQ(tester.ValidTestClasses().size(), 1u);
  SetVelTestConfigDialogHook([](const QVariant&, QStringList& s) {
    s = QStringList{QStringLiteral("TDataKind"), QStringLiteral("TFirst")};
    return true;
  });
  // When it answers true, the list it filled replaces the selection in the list's own order:
  // TDataKind comes first although it was registered second.
  EXPECT_TRUE(tester.ShowConfigDialog());
  ASSERT_EQ(tester.ValidTestClasses().size(), 2u);
  EXPECT_EQ(tester.ValidTestClasses()[0].ClassName, QStringLiteral("TDataKind"));
  // The hook is global, so it is emptied here to keep it from later tests.
  SetVelTestConfigDialogHook({});
}

}  // namespace TestVocabulary
