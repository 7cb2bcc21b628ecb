// Period comparisons, key figures and report preview data on both engines,
// in-process and over TCP: HBAnalyse and TBAnalyse against hand-counted
// figures of a few dated rows, DataMining formulas, GetPreviewData beside
// query, and the function's rights for each.
#include "DataFixture.h"

#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QDate>

namespace {

const QString kAnalysisObject = QStringLiteral("sys_query");

QString AqFull(const char* column) { return kGoods + QLatin1Char('_') + QString::fromUtf8(column); }
QString AqText(const char* utf8) { return QString::fromUtf8(utf8); }

// One call's session values beside what it should answer.
template <class T>
struct TAqCase {
  const char* name;
  // Holds only what differs from the defaults of Analyse, so an empty map is the plain default
  // call.
  std::map<QString, QVariant> session;
  T expected;
};

// "label=cnt" of every row, in order.
QStringList AqSeries(const TVelCallResult& r) {
  QStringList out;
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  // A failed call turns into a one-line list with the server's message, so the comparison prints
  // the reason and a null recordset is never walked.
  if (r.result != 1 || !rs) return {QStringLiteral("<failed: %1>").arg(r.rststr)};
  // Formatted with 'g' and 6 digits exactly as in AqMonths and AqYears, so that 7.0 reads "7" and
  // 3.5 reads "3.5" on both sides.
  for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(QStringLiteral("label")) + QLatin1Char('=') + QString::number(rs->Value(QStringLiteral("cnt")).toDouble(), 'g', 6);
  return out;
}

// Twelve months with the given figures (missing ones 0).
QStringList AqMonths(const std::map<int, double>& figures) {
  // For {{1, 7}} this gives "1月=7", "2月=0" and so on to "12月=0". Comparing whole lists thus checks
  // the order and the filled-in empty months as well.
  QStringList out;
  for (int m = 1; m <= 12; ++m) {
    const auto it = figures.find(m);
    out << QStringLiteral("%1月=%2").arg(m).arg(QString::number(it == figures.end() ? 0 : it->second, 'g', 6));
  }
  return out;
}

QStringList AqYears(int last, const std::map<int, double>& figures) {
  QStringList out;
  // The last year and the four before it: 2026 gives 2022 to 2026.
  for (int y = last - 4; y <= last; ++y) {
    const auto it = figures.find(y);
    out << QStringLiteral("%1年=%2").arg(y).arg(QString::number(it == figures.end() ? 0 : it->second, 'g', 6));
  }
  return out;
}

}  // namespace

class AnalysisQueryTest : public DataObjectFixture {
protected:
  void SetUp() override {
    DataObjectFixture::SetUp();
    if (IsSkipped()) return;
    // The same day as a date (hCDate) and as "YYYY-MM-DD" text (sDay); the
    // followed value in a column that may be Null (sTag).
    Exec(QStringLiteral("ALTER TABLE demo_goods ADD sDay VARCHAR(10)"));
    Exec(QStringLiteral("ALTER TABLE demo_goods ADD sTag VARCHAR(20)"));
    // code, name, qty, price, day
    Add("A1", "螺丝", 3, 2, "2026-01-01");
    // The days lie on the edges of the periods: first and last of January, last of 2026, and one
    // day outside the year on either side. Those two outer rows hold 100 and 200, so a range that
    // is one day too wide shows at once in the sums.
    Add("A2", "螺丝", 4, 4, "2026-01-31");
    Add("A3", "螺丝", 5, 5, "2026-03-15");
    Add("A4", "螺丝", 7, 1, "2026-12-31");
    Add("A5", "螺丝", 100, 1, "2025-12-31");
    Add("A6", "螺丝", 200, 1, "2027-01-01");
    Add("B1", "O'Neil", 10, 1, "2026-02-10");
    Add("N1", "无", 6, 1, "2026-06-01");
    // Add wrote the name into sTag, so the Null has to be set afterwards.
    Exec(QStringLiteral("UPDATE demo_goods SET sTag = NULL WHERE sCode = 'N1'"));
  }
  // The name goes into both sName and sTag, which lets the cases follow the same goods through
  // either field.
  void Add(const char* code, const char* name, int qty, double price, const char* day) {
    // AddGoods takes no date, so the row is inserted first and then found again by its code; codes
    // must therefore be unique.
    AddGoods(AqText(code), AqText(name), qty, price);
    Exec(QStringLiteral("UPDATE demo_goods SET hCDate = ?, sDay = ?, sTag = ? WHERE sCode = ?"),
         {QDate::fromString(AqText(day), Qt::ISODate), AqText(day), AqText(name), AqText(code)});
  }
  TVelCallResult Analyse(const char* method, std::map<QString, QVariant> session) {
    std::map<QString, QVariant> s{{QStringLiteral("Year"), 2026},
                                  {QStringLiteral("DateFieldName"), AqFull("hCDate")},
                                  {QStringLiteral("HBFullName"), AqFull("sTag")},
                                  {QStringLiteral("HBValue"), AqText("螺丝")},
                                  {QStringLiteral("HBResultFieldName"), AqFull("iQty")},
                                  {QStringLiteral("HBSumType"), QStringLiteral("SUM")}};
    // Assignment lets the case's value replace a default, where an insert would keep the default;
    // keys without a default, such as TBMeans, are added.
    for (const auto& [k, v] : session) s[k] = v;
    return DataCall(kAnalysisObject, AqText(method), s);
  }
  // Order becomes orderno, which decides the place in the answer, and a value of enabled other
  // than 是 is used to switch the item off.
  void Mining(const char* caption, const QString& formula, int order, const char* enabled = "是") {
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_datamining"),
                               {{"sFunction", kGoodsFunction}, {"sCaption", AqText(caption)}, {"sDataName", kGoods},
                                {"sFormula", formula}, {"sEnabled", AqText(enabled)}, {"orderno", order}});
  }
  TVelCallResult Mine(std::map<QString, QVariant> session) { return DataCall(kAnalysisObject, QStringLiteral("DataMining"), session); }
};

TEST_P(AnalysisQueryTest, PeriodOnPeriodGivesTwelveMonths) {
  // By default 螺丝 is summed over 2026: January 3 + 4 = 7, March 5, December 7. The average of
  // January is 7 / 2 = 3.5, and the prices give 2 + 4 = 6 there. The minimum is asked for in small
  // letters, so the sum type ignores case.
  const QVector<TAqCase<QStringList>> cases{
      {"sum by a date column", {}, AqMonths({{1, 7}, {3, 5}, {12, 7}})},
      {"sum by a text date column", {{QStringLiteral("DateFieldName"), QStringLiteral("demo_goods.sDay")}}, AqMonths({{1, 7}, {3, 5}, {12, 7}})},
      {"average", {{QStringLiteral("HBSumType"), QStringLiteral("AVG")}}, AqMonths({{1, 3.5}, {3, 5}, {12, 7}})},
      {"maximum", {{QStringLiteral("HBSumType"), QStringLiteral("MAX")}}, AqMonths({{1, 4}, {3, 5}, {12, 7}})},
      {"minimum", {{QStringLiteral("HBSumType"), QStringLiteral("min")}}, AqMonths({{1, 3}, {3, 5}, {12, 7}})},
      {"count of a column", {{QStringLiteral("HBSumType"), QStringLiteral("COUNT")}}, AqMonths({{1, 2}, {3, 1}, {12, 1}})},
      {"rows", {{QStringLiteral("HBResultFieldName"), QStringLiteral("*")}, {QStringLiteral("HBSumType"), QString()}},
       AqMonths({{1, 2}, {3, 1}, {12, 1}})},
      {"no sum type is a sum", {{QStringLiteral("HBSumType"), QString()}}, AqMonths({{1, 7}, {3, 5}, {12, 7}})},
      {"table and field names", {{QStringLiteral("HBFullName"), QStringLiteral("demo_goods.sName")}, {QStringLiteral("HBResultFieldName"), QStringLiteral("demo_goods.nPrice")}},
       AqMonths({{1, 6}, {3, 5}, {12, 1}})},
      {"a value holding a quote", {{QStringLiteral("HBValue"), QStringLiteral("O'Neil")}}, AqMonths({{2, 10}})},
      {"a Null value", {{QStringLiteral("HBValue"), VarNull()}}, AqMonths({{6, 6}})},
      {"another year", {{QStringLiteral("Year"), 2025}}, AqMonths({{12, 100}})},
  };
  // The Null case finds the row N1, June with 6. In SQL a comparison with = never matches a Null,
  // so the server has to ask for it in another way than for a value.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(AqSeries(Analyse("HBAnalyse", k.session)), k.expected);
  }
}

TEST_P(AnalysisQueryTest, PeriodComparisonsRefuseWhatIsNotTheDataObjects) {
  const QVector<TAqCase<QString>> cases{
      {"sum type with SQL", {{QStringLiteral("HBSumType"), QStringLiteral("SUM(1); --")}},
       AqText("汇总方式“SUM(1); --”不可识别，只能是 SUM、AVG、MAX、MIN 或 COUNT。")},
      {"unknown result", {{QStringLiteral("HBResultFieldName"), QStringLiteral("sys_user.sUserName")}},
       AqText("结果字段中的名称 sys_user.sUserName 不是数据 demo_goods 的字段。")},
      {"unknown date", {{QStringLiteral("DateFieldName"), QStringLiteral("hCDate) OR (1=1")}},
       AqText("日期字段中的名称 hCDate) OR (1=1 不是数据 demo_goods 的字段。")},
      {"unknown dimension", {{QStringLiteral("HBFullName"), QStringLiteral("sNothing")}}, AqText("分析字段中的名称 sNothing 不是数据 demo_goods 的字段。")},
      {"bad year", {{QStringLiteral("Year"), QStringLiteral("20x6")}}, AqText("年份“20x6”不正确。")},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Both methods must give the same refusal, word for word.
    for (const char* method : {"HBAnalyse", "TBAnalyse"}) {
      std::map<QString, QVariant> s = k.session;
      // A valid unit and month are sent along, so for TBAnalyse the case's own value is the only
      // thing to refuse. TBYear is left out, which makes the bad Year count there too.
      s[QStringLiteral("TBMeans")] = AqText("月");
      s[QStringLiteral("TBMonth")] = 1;
      const TVelCallResult r = Analyse(method, s);
      EXPECT_EQ(r.result, 0) << method;
      EXPECT_EQ(r.rststr, k.expected) << method;
    }
  }
  // SetUp added eight rows; none was lost to the SQL in the refused names.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 8);
}

TEST_P(AnalysisQueryTest, YearOnYearGivesFiveYears) {
  // December is 100 in 2025 and 7 in 2026. The first quarter of 2026 is 3 + 4 + 5 = 12, and so is
  // its first half, as 螺丝 has nothing from April to June. With TBYear 2027 the five years end in
  // 2027, although Year stays 2026.
  const QVector<TAqCase<QStringList>> cases{
      {"a month", {{QStringLiteral("TBMeans"), AqText("月")}, {QStringLiteral("TBMonth"), 12}}, AqYears(2026, {{2025, 100}, {2026, 7}})},
      {"a month of another year", {{QStringLiteral("TBYear"), 2027}, {QStringLiteral("TBMeans"), AqText("月")}, {QStringLiteral("TBMonth"), 1}},
       AqYears(2027, {{2026, 7}, {2027, 200}})},
      {"a quarter", {{QStringLiteral("TBMeans"), AqText("季度")}, {QStringLiteral("TBSeason"), 1}}, AqYears(2026, {{2026, 12}})},
      {"the last quarter", {{QStringLiteral("TBMeans"), AqText("季度")}, {QStringLiteral("TBSeason"), 4}}, AqYears(2026, {{2025, 100}, {2026, 7}})},
      {"a half-year", {{QStringLiteral("TBMeans"), AqText("半年")}, {QStringLiteral("TBHalfYear"), 1}}, AqYears(2026, {{2026, 12}})},
      {"rows of a half-year by text dates",
       {{QStringLiteral("TBMeans"), AqText("半年")}, {QStringLiteral("TBHalfYear"), 2}, {QStringLiteral("DateFieldName"), AqFull("sDay")},
        {QStringLiteral("HBResultFieldName"), QStringLiteral("*")}},
       AqYears(2026, {{2025, 1}, {2026, 1}})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The period numbers that do not belong to the chosen unit are sent as 0, which is no valid
    // month or quarter; only the number TBMeans selects may be checked.
    std::map<QString, QVariant> s{{QStringLiteral("TBYear"), 2026}, {QStringLiteral("TBMonth"), 0}, {QStringLiteral("TBSeason"), 0},
                                  {QStringLiteral("TBHalfYear"), 0}};
    for (const auto& [name, v] : k.session) s[name] = v;
    EXPECT_EQ(AqSeries(Analyse("TBAnalyse", s)), k.expected);
  }
  EXPECT_EQ(Analyse("TBAnalyse", {{QStringLiteral("TBYear"), 2026}, {QStringLiteral("TBMeans"), AqText("周")}}).rststr,
            AqText("同比方式“周”不可识别，只能是 月、季度 或 半年。"));
  // Quarters run from 1 to 4; 5 is refused with a message, where an empty result would look like a
  // year without figures.
  EXPECT_EQ(Analyse("TBAnalyse", {{QStringLiteral("TBYear"), 2026}, {QStringLiteral("TBMeans"), AqText("季度")}, {QStringLiteral("TBSeason"), 5}}).rststr,
            AqText("同比季度“5”不正确。"));
}

TEST_P(AnalysisQueryTest, DataMiningRunsTheFormulasOfTheFunction) {
  // The three columns are value, KpiMing and KpiMax. The sum covers all goods from January to
  // March, 3 + 4 + 5 + 10 = 22, because this formula does not ask for a name.
  Mining("KPI数量", QStringLiteral("SELECT SUM(iQty), 10, 50 FROM demo_goods WHERE hCDate >= $begdate AND hCDate < $enddate"), 2);
  // An item without a formula still gets its row, with zeros.
  Mining("空公式", QString(), 3);
  // Asks by name, so only B1 counts and the maximum is 1. The formula has a single column, and the
  // two missing ones read as 0.
  Mining("最高单价", QStringLiteral("SELECT MAX(nPrice) FROM demo_goods WHERE sName = $HBValue"), 1);
  // SUM over no rows is Null in SQL; the item must read as 0 and not fail the call.
  Mining("无数据", QStringLiteral("SELECT SUM(iQty) FROM demo_goods WHERE 1 = 0"), 4);
  Mining("停用", QStringLiteral("SELECT 1"), 5, "否");
  // One date is text and the other a real date, as both forms are accepted. The end is exclusive
  // in the formula, so April 1 closes the first quarter. The quote in O'Neil would break a formula
  // into which the value was pasted unescaped.
  const std::map<QString, QVariant> q1{{QStringLiteral("begdate"), QStringLiteral("2026-01-01")},
                                       {QStringLiteral("enddate"), QDate(2026, 4, 1)},
                                       {QStringLiteral("HBValue"), QStringLiteral("O'Neil")}};
  TVelCallResult r = Mine(q1);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  QStringList got;
  for (rs->First(); !rs->Eof(); rs->Next())
    got << QStringLiteral("%1:%2,%3,%4")
               .arg(rs->AsString(QStringLiteral("DataMining_Name")))
               .arg(rs->Value(QStringLiteral("DataMining_Value")).toDouble())
               .arg(rs->Value(QStringLiteral("DataMining_KpiMing")).toDouble())
               .arg(rs->Value(QStringLiteral("DataMining_KpiMax")).toDouble());
  // The items were inserted as 2, 3, 1, 4 and come back by orderno. The disabled fifth one is
  // silently absent.
  EXPECT_EQ(got, (QStringList{AqText("最高单价:1,0,0"), AqText("KPI数量:22,10,50"), AqText("空公式:0,0,0"), AqText("无数据:0,0,0")}));

  // One item by its caption, capitals ignored.
  std::map<QString, QVariant> one = q1;
  one[QStringLiteral("DataMining_Name")] = AqText("kpi数量");
  r = Mine(one);
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("DataMining_Name")), QStringList{AqText("KPI数量")});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("DataMining_Value")), QStringList{QStringLiteral("22")});
  // Asked for by name, a disabled item is refused just like one that does not exist.
  for (const char* name : {"没有这一项", "停用"}) {
    one[QStringLiteral("DataMining_Name")] = AqText(name);
    EXPECT_EQ(Mine(one).rststr, AqText("未定义名称为“%1”的数据挖掘项目。").arg(AqText(name)));
  }

  // The first value has the form of a date but names a day that does not exist; the second is no
  // date at all. Each message says which end of the period is wrong.
  for (const auto& [name, value, message] :
       {std::tuple{"begdate", "2026-02-30", "数据挖掘的开始日期“2026-02-30”不正确。"}, std::tuple{"enddate", "明天", "数据挖掘的截止日期“明天”不正确。"}}) {
    std::map<QString, QVariant> bad = q1;
    bad[QString::fromLatin1(name)] = AqText(value);
    EXPECT_EQ(Mine(bad).rststr, AqText(message));
  }
}

TEST_P(AnalysisQueryTest, DataMiningFormulasCannotWrite) {
  // Covers a plain write, a write behind a harmless first statement, and one that starts with
  // WITH. The last formula only reads, but from the credential table, and is refused as well.
  QStringList writing{QStringLiteral("UPDATE demo_goods SET iQty = 0"), QStringLiteral("SELECT 1; DELETE FROM demo_goods"),
                      QStringLiteral("WITH x AS (SELECT 1 AS a) DELETE FROM demo_goods"),
                      QStringLiteral("SELECT COUNT(*) FROM sys_credential")};
  if (IsPg()) {
    // A SELECT that writes: only the read-only transaction stops it.
    Exec(QStringLiteral("CREATE SEQUENCE demo_goods_seq"));
    writing << QStringLiteral("SELECT nextval('demo_goods_seq')");
  }
  // The row count alone would miss the UPDATE that sets the quantities to 0, so the sum is kept as
  // a second witness.
  const int before = Count(QStringLiteral("SELECT SUM(iQty) FROM demo_goods"));
  for (const QString& formula : writing) {
    SCOPED_TRACE(formula.toStdString());
    // The call below names no item and so runs all that are defined; the previous formula has to
    // go, or it could cause the refusal instead of this one.
    Exec(QStringLiteral("DELETE FROM sys_datamining"));
    Mining("写入", formula, 1);
    const TVelCallResult r = Mine({});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 8);
    EXPECT_EQ(Count(QStringLiteral("SELECT SUM(iQty) FROM demo_goods")), before);
  }
  if (IsPg()) { EXPECT_EQ(Count(QStringLiteral("SELECT last_value FROM demo_goods_seq")), 1); }
  // The next call of the same connection writes again.
  EXPECT_NE(AddGoods(QStringLiteral("C1"), AqText("垫片"), 1), 0);
}

TEST_P(AnalysisQueryTest, PreviewDataIsWhatQueryAnswers) {
  for (const std::map<QString, QVariant>& session :
       {std::map<QString, QVariant>{}, std::map<QString, QVariant>{{QStringLiteral("wherestr"), QStringLiteral("demo_goods.iQty > 5")}}}) {
    const TVelCallResult preview = DataCall(QStringLiteral("sys_function"), QStringLiteral("GetPreviewData"), session);
    const TVelCallResult query = DataCall(QStringLiteral("sys_data"), QStringLiteral("query"), session);
    ASSERT_EQ(preview.result, 1) << preview.rststr.toStdString();
    EXPECT_EQ(ResultColumn(preview.rstrs, AqFull("sCode")), ResultColumn(query.rstrs, AqFull("sCode")));
    // Two empty lists would be equal too, so this makes sure the comparison had rows to compare.
    EXPECT_FALSE(ResultColumn(preview.rstrs, AqFull("sCode")).isEmpty());
  }
  // The operation name in the session picks the query; one that is not defined is refused by its
  // name and does not fall back to the default query.
  const TVelCallResult unknown =
      DataCall(QStringLiteral("sys_function"), QStringLiteral("GetPreviewData"), {{QStringLiteral("会话信息.操作名称"), AqText("打印数据")}});
  EXPECT_EQ(unknown.rststr, AqText("未定义名称为“打印数据”的查询。"));
}

TEST_P(AnalysisQueryTest, AUserWithoutTheFunctionIsRefusedByEveryMethod) {
  // The item exists before the user changes, so DataMining has something to run and its refusal
  // can only come from the rights.
  Mining("KPI数量", QStringLiteral("SELECT SUM(iQty) FROM demo_goods"), 1);
  // Later calls of the fixture run as this user, who has no right to the function.
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  const std::map<QString, QVariant> tb{{QStringLiteral("TBMeans"), AqText("月")}, {QStringLiteral("TBMonth"), 1}};
  for (const auto& [object, method] : {std::pair{"sys_query", "HBAnalyse"}, std::pair{"sys_query", "TBAnalyse"},
                                       std::pair{"sys_query", "DataMining"}, std::pair{"sys_function", "GetPreviewData"}}) {
    SCOPED_TRACE(method);
    // The two period methods get a complete, valid set of values, the other two need none. That
    // way no missing value can be refused ahead of the rights.
    const TVelCallResult r = QString::fromLatin1(object) == QLatin1String("sys_query") && QString::fromLatin1(method) != QLatin1String("DataMining")
                                 ? Analyse(method, tb)
                                 : DataCall(QString::fromLatin1(object), QString::fromLatin1(method), {});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, AqText("您没有该功能的使用权限，请与管理员联系授权。"));
  }
}

VEL_INSTANTIATE_DORVANE_TEST(AnalysisQueryTest);
