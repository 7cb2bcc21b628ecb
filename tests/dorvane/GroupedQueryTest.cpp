// Grouped answers over a function's data object on both engines, in-process
// and over TCP: "统计" through the one read path, AdvancedQuery,
// PivotQuery and IncreaseQuery, checked against hand-computed figures.
#include "DataFixture.h"

#include "base/VelVariant.h"

namespace {

const QString kDataObject = QStringLiteral("sys_data");
const QString kQueryObject = QStringLiteral("sys_query");
const QString kOperation = QStringLiteral("会话信息.操作名称");

// Joins kGoods and the column with an underscore. Answers name their columns this way, and the
// lists sent to the server may use the name bare or with the table in front.
QString Full(const char* column) { return kGoods + QLatin1Char('_') + QString::fromUtf8(column); }

// "first column:values" per row for the given columns, sorted.
QStringList GroupRows(const TVelCallResult& r, const QStringList& columns) {
  QStringList out;
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  // A refused call yields one line holding the server's message, so a failed comparison shows the
  // reason instead of an empty list.
  if (!rs) return {QStringLiteral("<no rows: %1>").arg(r.rststr)};
  for (rs->First(); !rs->Eof(); rs->Next()) {
    QStringList cells;
    for (const QString& c : columns) {
      const QVariant v = rs->Value(c);
      // Null is written out to stay distinct from 0, which the pivot checks depend on. Six
      // significant digits turn 11/3 into 3.66667.
      cells << (VarIsNull(v) ? QStringLiteral("null") : QString::number(v.toDouble(), 'g', 6));
    }
    // The key is the first column of the answer, whatever columns were asked for; when nothing
    // groups, that is a result column.
    out << rs->AsString(0) + QLatin1Char(':') + cells.join(QLatin1Char(','));
  }
  out.sort();  // the engines order Chinese text differently
  return out;
}

QStringList AnswerFields(const TVelCallResult& r) {
  QStringList names;
  if (TVelRecordsetPtr rs = VarToRecordset(r.rstrs))
    for (const TVelFieldDef& f : rs->FieldDefs()) names << f.Name;
  return names;
}

}  // namespace

// Expected figures come from the four goods of SetUp. 螺丝 has quantities 3 + 4 + 5 = 12, of which 8
// in 个 and 4 in 盒, and prices 2, 4 and 5 with the mean 11/3; 螺母 has 10 in 个 at price 1. Tests then
// change elements, dictionaries or function parameters and compare the answers, so a changed row
// here changes figures in nearly every test.
class GroupedQueryTest : public DataObjectFixture {
protected:
  void SetUp() override {
    DataObjectFixture::SetUp();
    // A skip inside the base SetUp returns only from that method; without this check the inserts
    // below would still run.
    if (IsSkipped()) return;
    // name, class, unit, qty, price
    Add("A1", "螺丝", "X", "个", 3, 2);
    Add("A2", "螺丝", "X", "盒", 4, 4);
    Add("A3", "螺丝", "X", "个", 5, 5);
    Add("B1", "螺母", "Y", "个", 10, 1);
    // The name groups, the quantity is summed and spread over columns, the price is averaged and
    // stays one column. Class and unit have no statistic and only point to the dictionaries they
    // spread over.
    Element("sName", "分组", "否", "");
    Element("sClass", "", "否", "大类");
    Element("sUnit", "", "否", "单位");
    Element("iQty", "合计", "是", "");
    Element("nPrice", "平均", "否", "");
    // The order of these calls sets orderno, and the column orders expected below match it: X
    // before Y, 个 before 盒.
    for (const char* v : {"X", "Y"}) Dic("大类", v);
    for (const char* v : {"个", "盒"}) Dic("单位", v);
  }
  // AddGoods takes no class or unit, so a second statement fills them in, finding the row by its
  // code.
  void Add(const char* code, const char* name, const char* cls, const char* unit, int qty, double price) {
    AddGoods(QString::fromUtf8(code), QString::fromUtf8(name), qty, price);
    Exec(QStringLiteral("UPDATE demo_goods SET sClass = ?, sUnit = ? WHERE sCode = ?"),
         {QString::fromUtf8(cls), QString::fromUtf8(unit), QString::fromUtf8(code)});
  }
  // Overwrites all three settings at once, so a test that changes one must repeat the other two.
  // The row is found by field name alone.
  void Element(const char* field, const char* stat, const char* multi, const char* dic) {
    Exec(QStringLiteral("UPDATE sys_element SET sStatistics = ?, sMultiColumn = ?, sDataDicName = ? WHERE sFieldName = ?"),
         {QString::fromUtf8(stat), QString::fromUtf8(multi), QString::fromUtf8(dic), QString::fromUtf8(field)});
  }
  void Dic(const char* dic, const char* value) {
    // Static, so it runs on through all tests of the process and no rid is given twice. The braced
    // list is evaluated from left to right, so orderno gets the value already increased for rid.
    static int order = 0;
    Exec(QStringLiteral("INSERT INTO sys_datadic_desc (rid, sDataDicName, sValue, orderno) VALUES (?, ?, ?, ?)"),
         {900000 + ++order, QString::fromUtf8(dic), QString::fromUtf8(value), order});
  }
  void FunctionParam(const char* name, const QString& value) {
    // Deleting first lets a test set the same parameter again without leaving two rows.
    Exec(QStringLiteral("DELETE FROM sys_function_param WHERE sFunction = ? AND sName = ?"), {kGoodsFunction, QString::fromUtf8(name)});
    Exec(QStringLiteral("INSERT INTO sys_function_param (sFunction, sSystem, sName, sValue) VALUES (?, ?, ?, ?)"),
         {kGoodsFunction, QStringLiteral("演示"), QString::fromUtf8(name), value});
  }
  TVelCallResult Stat(const QString& summary, const QString& group, const QString& having = {}) {
    return DataCall(kDataObject, QStringLiteral("query"),
                    {{kOperation, QStringLiteral("统计")}, {QStringLiteral("summary_fields"), summary},
                     {QStringLiteral("groupby_fields"), group}, {QStringLiteral("havingstr"), having}});
  }
};

TEST_P(GroupedQueryTest, StatisticsAcceptEveryCallersList) {
  struct Case {
    const char* name;
    QString summary, group, title, qty;
  };
  // The cases put one question in different spellings, the quantity per name, so a single expected
  // list serves them all. title and qty are the column names under which each answer must be read.
  const QVector<Case> cases{
      {"group title and bracketed caption", Full("sName") + QStringLiteral(" AS TITLE, SUM(demo_goods.") + Full("iQty") +
                                                QStringLiteral(") AS [数量], COUNT(*) AS 笔数"),
       Full("sName"), QStringLiteral("TITLE"), QStringLiteral("数量")},
      {"result under its own name and the row count", Full("sName") + QStringLiteral(" AS ") + Full("sName") + QStringLiteral(", SUM(demo_goods.") +
                                                          Full("iQty") + QStringLiteral(") AS ") + Full("iQty") + QStringLiteral(", __Count__"),
       QStringLiteral("demo_goods.") + Full("sName"), Full("sName"), Full("iQty")},
      {"bare full names", Full("sName") + QStringLiteral(", SUM(") + Full("iQty") + QStringLiteral(") AS q"), Full("sName"), Full("sName"), QStringLiteral("q")},
      {"table and field", QStringLiteral("demo_goods.sName AS TITLE, SUM(demo_goods.iQty) AS 数量"), QStringLiteral("demo_goods.sName"),
       QStringLiteral("TITLE"), QStringLiteral("数量")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const TVelCallResult r = Stat(k.summary, k.group);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
    QStringList got;
    for (rs->First(); !rs->Eof(); rs->Next()) got << rs->AsString(k.title) + QLatin1Char('=') + QString::number(rs->AsInteger(k.qty));
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("螺丝=12"), QStringLiteral("螺母=10")}));
  }
  // The row count of the second caller.
  const TVelCallResult counted = Stat(cases[1].summary, cases[1].group, QStringLiteral("SUM(demo_goods.iQty) > 11"));
  // The condition keeps 螺丝 with 12 and drops 螺母 with 10; __Count__ then gives the three rows
  // behind 螺丝.
  EXPECT_EQ(GroupRows(counted, {QStringLiteral("__Count__")}), QStringList{QStringLiteral("螺丝:3")});
}

TEST_P(GroupedQueryTest, StatisticsRefuseWhatIsNotTheDataObjects) {
  // Unknown fields with and without a table, subqueries on another table and on the object's own,
  // a comment mark and a second statement.
  const QStringList refused{QStringLiteral("demo_goods.sNothing AS x"), QStringLiteral("sNothing"),
                            QStringLiteral("(SELECT MAX(sHash) FROM sys_credential) AS x"),
                            QStringLiteral("(SELECT MAX(sName) FROM demo_goods) AS x"),
                            QStringLiteral("SUM(demo_goods.iQty) -- AS x"), QStringLiteral("SUM(demo_goods.iQty); DELETE FROM demo_goods")};
  for (const QString& summary : refused) {
    SCOPED_TRACE(summary.toStdString());
    // The group field is a valid one, so the refusal can only come from the summary list.
    const TVelCallResult r = Stat(summary, QStringLiteral("demo_goods.sName"));
    EXPECT_EQ(r.result, 0);
  }
  // All four goods are still there, so the DELETE in the last entry did not run.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM demo_goods")), 4);
}

TEST_P(GroupedQueryTest, AdvancedQueryGroupsAndSpreadsByTheBaseField) {
  auto advanced = [&](const QString& groups, const QString& base) {
    return DataCall(kQueryObject, QStringLiteral("AdvancedQuery"),
                    {{QStringLiteral("查询选项.GroupBy字段"), groups}, {QStringLiteral("查询选项.多栏展开基准字段"), base}});
  };
  TVelCallResult r = advanced(Full("sName") + QLatin1Char(';') + Full("sClass"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerFields(r), (QStringList{Full("sName"), Full("sClass"), Full("iQty"), Full("nPrice")}));
  // Grouping by class as well splits nothing further, because each name lies in a single class.
  EXPECT_EQ(GroupRows(r, {Full("iQty"), Full("nPrice")}), (QStringList{QStringLiteral("螺丝:12,3.66667"), QStringLiteral("螺母:10,1")}));

  r = advanced(Full("sName"), Full("sUnit"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The quantity is marked for spreading and gets one column per value of the unit's dictionary;
  // the price is not and keeps its single column.
  EXPECT_EQ(AnswerFields(r), (QStringList{Full("sName"), Full("iQty") + QStringLiteral("_个"), Full("iQty") + QStringLiteral("_盒"), Full("nPrice")}));
  EXPECT_EQ(GroupRows(r, {Full("iQty") + QStringLiteral("_个"), Full("iQty") + QStringLiteral("_盒"), Full("nPrice")}),
            (QStringList{QStringLiteral("螺丝:8,4,3.66667"), QStringLiteral("螺母:10,0,1")}));

  // Without group fields the 分组 elements group; without them, every row is one group.
  r = advanced({}, {});
  EXPECT_EQ(AnswerFields(r), (QStringList{Full("sName"), Full("iQty"), Full("nPrice")}));
  // Takes the 分组 mark from the name, the only element that had it.
  Element("sName", "", "否", "");
  r = advanced({}, {});
  // With no group column left, the first column is the quantity itself, so the total 3 + 4 + 5 +
  // 10 = 22 appears as key and as value.
  EXPECT_EQ(GroupRows(r, {Full("iQty")}), QStringList{QStringLiteral("22:22")});

  // A field of another table is refused as a group field.
  EXPECT_EQ(advanced(QStringLiteral("sys_user.sUserName"), {}).result, 0);
}

TEST_P(GroupedQueryTest, PivotQuerySpreadsOverTheDictionaries) {
  // Spreads the price too, so each combination has two results and their order can be checked.
  Element("nPrice", "平均", "是", "");
  auto pivot = [&] { return DataCall(kQueryObject, QStringLiteral("PivotQuery"), {}); };
  EXPECT_EQ(pivot().rststr, QStringLiteral("功能“演示商品”没有设置参数“多栏维度设置”。"));
  // The class is the outer dimension and the unit the inner one, which gives column endings such
  // as X_个.
  FunctionParam("多栏维度设置", Full("sClass") + QStringLiteral("\\") + Full("sUnit") + QStringLiteral(",是"));
  TVelCallResult r = pivot();
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  QStringList expected{Full("sName")};
  for (const char* combo : {"X_合计", "X_个", "X_盒", "Y_合计", "Y_个", "Y_盒"})
    for (const char* result : {"iQty", "nPrice"}) expected << Full(result) + QStringLiteral("___") + QString::fromUtf8(combo);
  // Within one combination the results follow each other; totals lead their combination's run.
  QStringList got = AnswerFields(r);
  // One name column and six combinations with two results each make 13. Equal sizes together with
  // equal sets also exclude a repeated column; the order is checked on the first five only.
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(expected.begin(), expected.end()));
  EXPECT_EQ(got.mid(0, 5), (QStringList{Full("sName"), Full("iQty") + QStringLiteral("___X_合计"), Full("nPrice") + QStringLiteral("___X_合计"),
                                        Full("iQty") + QStringLiteral("___X_个"), Full("nPrice") + QStringLiteral("___X_个")}));
  // Sums and counts are 0 without facts, averages Null; an average total comes from sums and counts.
  EXPECT_EQ(GroupRows(r, {Full("iQty") + QStringLiteral("___X_合计"), Full("iQty") + QStringLiteral("___X_个"), Full("iQty") + QStringLiteral("___X_盒"),
                     Full("iQty") + QStringLiteral("___Y_合计"), Full("nPrice") + QStringLiteral("___X_合计"), Full("nPrice") + QStringLiteral("___X_个"),
                     Full("nPrice") + QStringLiteral("___Y_个")}),
            (QStringList{QStringLiteral("螺丝:12,8,4,0,3.66667,3.5,null"), QStringLiteral("螺母:0,0,0,10,null,null,1")}));

  // A dictionary without values gives names ending in "_".
  Exec(QStringLiteral("DELETE FROM sys_datadic_desc WHERE sDataDicName = ?"), {QStringLiteral("单位")});
  r = pivot();
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(AnswerFields(r).contains(Full("iQty") + QStringLiteral("___X_"))) << AnswerFields(r).join(' ').toStdString();

  // Over 1,000 expanded columns: refused.
  for (int i = 0; i < 501; ++i) Dic("单位", QByteArray::number(i).constData());
  // Two classes times 501 units times two results come to 2,004 columns even before totals.
  EXPECT_EQ(pivot().result, 0);
  // Without result fields.
  Element("iQty", "合计", "否", "");
  Element("nPrice", "平均", "否", "");
  // The 501 units are still stored, yet the answer names the missing result columns and not the
  // size.
  EXPECT_EQ(pivot().rststr, QStringLiteral("未定义多栏结果列，无法进行多栏展开。"));
}

TEST_P(GroupedQueryTest, IncreaseQuerySpreadsPerDay) {
  auto increase = [&](const QString& begin, const QString& interval) {
    return DataCall(kQueryObject, QStringLiteral("IncreaseQuery"),
                    {{QStringLiteral("IncreaseQuery_BeginDate"), begin}, {QStringLiteral("IncreaseQuery_Interval"), interval}});
  };
  // The quantity is already marked for spreading, so the missing date parameter is the only thing
  // to complain about.
  EXPECT_EQ(increase(QStringLiteral("2027-03-01"), QStringLiteral("7")).rststr,
            QStringLiteral("功能“演示商品”没有设置参数“展望日期字段”。"));
  FunctionParam("展望日期字段", Full("hCDate"));
  // Rows on the window's first and last day count; the days either side do not.
  for (const auto& [code, day] : {std::pair{"A1", "2027-02-28"}, std::pair{"A2", "2027-03-01"}, std::pair{"A3", "2027-03-07"},
                                  std::pair{"B1", "2027-03-08"}})
    Exec(QStringLiteral("UPDATE demo_goods SET hCDate = ? WHERE sCode = ?"), {QDate::fromString(QString::fromLatin1(day), Qt::ISODate),
                                                                             QString::fromLatin1(code)});
  // Seven days from 1 March end on 7 March, both included, so only A2 and A3 fall inside.
  TVelCallResult r = increase(QStringLiteral("2027-03-01"), QStringLiteral("7"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  QStringList fields = AnswerFields(r);
  // The name, seven day columns for the quantity and one price column.
  ASSERT_EQ(fields.size(), 9) << fields.join(' ').toStdString();
  EXPECT_EQ(fields.value(1), Full("iQty") + QStringLiteral("_2027-03-01"));
  EXPECT_EQ(fields.value(7), Full("iQty") + QStringLiteral("_2027-03-07"));
  // A2 gives 4 on the first day and A3 gives 5 on the last. The price is the mean of those two
  // rows, (4 + 5) / 2 = 4.5, without A1's 2 from the day before. 螺母 has no row in the window and
  // does not appear at all.
  EXPECT_EQ(GroupRows(r, {Full("iQty") + QStringLiteral("_2027-03-01"), Full("iQty") + QStringLiteral("_2027-03-07"), Full("nPrice")}),
            QStringList{QStringLiteral("螺丝:4,5,4.5")});
  // The shortest interval: begin and end are the same day, leaving one day column.
  r = increase(QStringLiteral("2027-03-07"), QStringLiteral("1"));
  EXPECT_EQ(AnswerFields(r), (QStringList{Full("sName"), Full("iQty") + QStringLiteral("_2027-03-07"), Full("nPrice")}));
  // 0 and 367 lie just outside the range, and text that is not a number gets the same message.
  for (const char* bad : {"0", "367", "x"})
    EXPECT_EQ(increase(QStringLiteral("2027-03-01"), QString::fromLatin1(bad)).rststr, QStringLiteral("展望查询的天数必须在 1 到 366 之间。"));
  // Written like a date, but February has no 30th day; the message repeats the text as it was
  // sent.
  EXPECT_EQ(increase(QStringLiteral("2027-02-30"), QStringLiteral("7")).rststr, QStringLiteral("展望查询的开始日期“2027-02-30”不正确。"));
}

TEST_P(GroupedQueryTest, AUserWithoutTheFunctionIsRefused) {
  LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  for (const char* method : {"AdvancedQuery", "PivotQuery", "IncreaseQuery"}) {
    SCOPED_TRACE(method);
    // No options are sent and no parameters are set, yet the answer is about rights: they are
    // checked before the missing 多栏维度设置 or 展望日期字段 is reported.
    const TVelCallResult r = DataCall(kQueryObject, QString::fromLatin1(method), {});
    EXPECT_EQ(r.rststr, QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  }
  // The same lists name only the object's own field, so it is the user and not the text that is
  // refused.
  EXPECT_EQ(Stat(QStringLiteral("demo_goods.sName AS TITLE"), QStringLiteral("demo_goods.sName")).result, 0);
}

VEL_INSTANTIATE_DORVANE_TEST(GroupedQueryTest);
