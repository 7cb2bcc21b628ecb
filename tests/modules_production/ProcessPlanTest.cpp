// Process BOMs from routings and the workshop's plan explosion on the demo
// suite, both engines: 文件柜's process BOM generated along its routing, a
// market demand exploded with each production plan's process BOM and
// routing chosen and its date moved back by the lead time, and the
// server's refusals of choices and voucher rows that do not fit.
#include "VelTestDemoSuite.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "modules/production/VelProcessBomBuilder.h"
#include "modules/production/VelProcessPlanExplosion.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <gtest/gtest.h>

namespace {

// The process BOM builder and the plan explosion run here against a real demo database, with
// callbacks standing where the user's dialogs would be. Call sends their queries and inserts to
// the data object, Chooser answers their questions, and both record what happened in the fixture's
// lists. Tests that explode along a process BOM must first generate one for the cabinet, since the
// explosion looks up what is stored. Results are then read back from the plan and BOM tables by
// SQL. Two plain tests check process sorting and date arithmetic without a database.
QString W8(const char* utf8) { return QString::fromUtf8(utf8); }

class ProcessPlanTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  // The data name and the table name are separate arguments because they can differ: process BOMs
  // use the data name mcs_process_bom on the table mcs_bom.
  QVariant Global(const char* function, const char* data, const char* table) {
    TVelParameters g(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
    g.SetValue(QStringLiteral("功能信息.功能名称"), W8(function));
    for (const char* key : {"功能信息.数据名称", "数据信息.数据名称"}) g.SetValue(W8(key), W8(data));
    g.SetValue(QStringLiteral("数据信息.表名"), W8(table));
    return g.Str();
  }

  // One call of the data object; a refusal's text goes to Refusals.
  bool Call(const char* method, const QVariant& global, TVelParameters& session, QVariant& rows) {
    Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(global)));
    int rstno = 0;
    QString rststr;
    const QString m = QString::fromLatin1(method);
    const QVariant s = session.Str();
    // A method name other than insert or update falls through to query, so a misspelt one would
    // not be noticed here.
    const int done = m == QLatin1String("insert")   ? proxy.insert(global, QVariant(), s, rstno, rststr, rows)
                     : m == QLatin1String("update") ? proxy.update(global, QVariant(), s, rstno, rststr, rows)
                                                    : proxy.query(global, QVariant(), s, rstno, rststr, rows);
    // Only a result of 1 is success. The builder and the explosion see just the false, so a
    // failing test prints Refusals to give the reason.
    if (done != 1) Refusals << rststr;
    return done == 1;
  }

  // Answers each choice with Answer (empty: cancels) and records what was offered.
  TVelProcessPlanExplosion::TChoose Chooser(const QString& answer) {
    // The answer is not checked against the items offered, so a test must name one that exists.
    // The question is recorded before the cancel check, which means a cancelled choice also
    // appears in Asked. The lambda holds the fixture's pointer and must not outlive it.
    return [this, answer](const QString& caption, const QString&, const QStringList& items, QString& value) {
      Asked << caption + QLatin1Char(':') + items.join(QLatin1Char(','));
      if (answer.isEmpty()) return false;
      value = answer;
      return true;
    };
  }

  // 文件柜's process BOM along the routing Routing.
  bool GenerateCabinetBom(const QString& routing) {
    // Reading and writing go through different functions: the hand-over function on the item table
    // supplies the queries, the process BOM function takes the inserts.
    const QVariant capture = Global("生产管理-工艺料单-交接-生成工艺料单", "mps_item", "mps_item");
    const QVariant target = Global("生产管理-工艺料单", "mcs_process_bom", "mcs_bom");
    // The callbacks refer to the two local globals above by reference, which works because the
    // builder is gone before they are.
    TVelProcessBomBuilder builder(
        QStringLiteral("mcs_bom"), [&](TVelParameters& s, QVariant& rows) { return Call("query", capture, s, rows); },
        [&](TVelParameters& s, QVariant& rows) { return Call("insert", target, s, rows); }, Chooser(routing),
        [this](const QString& text) { Informed << text; });
    TVelParameters item;
    for (const auto& [f, v] : {std::pair{"sCode", "WJG-01"}, {"sName", "文件柜"}, {"sSpec", "钢制四斗"}, {"sUom", "台"}})
      item.SetValue(QString::fromLatin1(f), W8(v));
    return builder.Generate(item);
  }

  // "direction item procorder procname in out" of every row of a voucher.
  QStringList Voucher(const QString& vocno) {
    // Rows come by rid, so an expected list also checks the order of storing. A row without a
    // process leaves two empty fields, hence the three spaces in texts such as "投入 GT-01   1 0".
    QStringList rows;
    const TVelRecordsetPtr rs = Conn().Query(
        QStringLiteral("SELECT sDirection, sItemCode, sProcOrder, sProcName, nInRate, nOutRate FROM mcs_bom WHERE sVocno = ? ORDER BY rid"), {vocno});
    for (rs->First(); !rs->Eof(); rs->Next())
      rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                  .arg(rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3))
                  .arg(rs->AsFloat(4))
                  .arg(rs->AsFloat(5));
    return rows;
  }

  // Each generated voucher has one output row, so selecting output rows lists every voucher once.
  // The kind keeps product BOMs out.
  QStringList ProcessVouchers() {
    QStringList list;
    const TVelRecordsetPtr rs = Conn().Query(
        W8("SELECT sVocno FROM mcs_bom WHERE sKind = '工艺料单' AND sItemCode = 'WJG-01' AND sDirection = '产出' ORDER BY rid"));
    for (rs->First(); !rs->Eof(); rs->Next()) list << rs->AsString(0);
    return list;
  }

  // With capture on, the explosion works from process BOMs and routings; with it off, it takes the
  // product BOM. The insert callback runs after this method has returned, which is why the target
  // parameters live in the fixture and not in a local.
  std::unique_ptr<TVelProcessPlanExplosion> Explosion(const QString& answer, bool capture = true) {
    const QVariant query = Global("生产管理-车间计划-交接-计划展开", "mcs_plan", "mcs_plan");
    FTarget = Global("生产管理-车间计划", "mcs_plan", "mcs_plan");
    TVelProcessPlanSetup setup;
    setup.Capture = capture;
    return std::make_unique<TVelProcessPlanExplosion>(
        setup, VelSuiteLocation(TVelParameters(query)), query,
        [this](TVelParameters& s, QVariant& rows) { return Call("insert", FTarget, s, rows); }, Chooser(answer));
  }

  // Copies every column under its own name, so the explosion receives the demand exactly as
  // stored. The rid must exist.
  void SourceRow(qint64 rid, TVelParameters& source) {
    const TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT * FROM mcs_plan WHERE rid = ?"), {rid});
    rs->First();
    for (int f = 0; f < rs->FieldCount(); ++f) source.SetValue(rs->FieldNames().value(f), rs->Value(f));
  }

  // A column name cannot be bound as a parameter and is put into the text; kind and item are
  // bound. It yields a single value, so use it where kind and item pick out one row.
  QVariant Plan(const char* column, const char* kind, const char* item) {
    return Conn().QueryValue(QStringLiteral("SELECT %1 FROM mcs_plan WHERE sKind = ? AND sCode = ?").arg(QString::fromLatin1(column)),
                             {W8(kind), QString::fromLatin1(item)});
  }

  QVariant FTarget;
  // The lists grow over a whole test. Clear the one concerned before a second step whose entries
  // are compared exactly or by index.
  QStringList Refusals, Asked, Informed;
};

TEST_P(ProcessPlanTest, TheCabinetGetsOneVoucherPerProcessOfTheChosenRouting) {
  ASSERT_TRUE(GenerateCabinetBom(QStringLiteral("GY-WJG-01"))) << Refusals.join(u'|').toStdString() << Informed.join(u'|').toStdString();
  EXPECT_EQ(Asked, QStringList{QStringLiteral("工艺编号选择:GY-WJG-01,GY-WJG-02")});
  const QStringList vouchers = ProcessVouchers();
  ASSERT_EQ(vouchers.size(), 5);
  EXPECT_TRUE(vouchers[0].startsWith(QStringLiteral("GY"))) << vouchers[0].toStdString();
  // The first voucher: the product BOM, its output at the first process.
  EXPECT_EQ(Voucher(vouchers[0]), (QStringList{W8("产出 WJG-01 10 下料 1 0"), W8("投入 GT-01   1 0"), W8("投入 CT-01   3 0")}));
  // Voucher k: the output at process k, the input from process k-1.
  EXPECT_EQ(Voucher(vouchers[1]), (QStringList{W8("产出 WJG-01 20 冲压 0 1"), W8("投入 WJG-01 10 下料 1 0")}));
  // Index 4 is the fifth voucher: output at process 50, input from process 40. From the second
  // voucher on, the output carries its 1 in the out rate instead of the in rate.
  EXPECT_EQ(Voucher(vouchers[4]), (QStringList{W8("产出 WJG-01 50 装配 0 1"), W8("投入 WJG-01 40 喷涂 1 0")}));
  // The product structure still reads the product BOM only.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT iLowLevel FROM mcs_item WHERE sCode = 'WJG-01'"), {}).toInt(), 0);
}

TEST_P(ProcessPlanTest, RoutingsAreAskedForOnlyWhenThereAreSeveral) {
  // Cancelled: nothing is generated.
  EXPECT_FALSE(GenerateCabinetBom(QString()));
  EXPECT_TRUE(ProcessVouchers().isEmpty());
  // GY-WJG-02 (外协喷涂): four processes, four vouchers.
  Asked.clear();
  ASSERT_TRUE(GenerateCabinetBom(QStringLiteral("GY-WJG-02")));
  // Exactly four also shows that the cancelled run before it left no voucher behind.
  EXPECT_EQ(ProcessVouchers().size(), 4);
  // An item without routing is named, nothing stored.
  Conn().Execute(QStringLiteral("DELETE FROM aps_routing WHERE sItemCode = 'WJG-01'"));
  EXPECT_FALSE(GenerateCabinetBom(QStringLiteral("GY-WJG-01")));
  // Comparing with the whole list shows too that neither the cancelled nor the successful run gave
  // a message.
  EXPECT_EQ(Informed, QStringList{W8("未找到当前物料的生产工艺定义，不能进行工艺料单的生成。")});
}

TEST(ProcessBomWalk, ProcessesAreWalkedInAscendingOrder) {
  using P = TVelProcessBomBuilder::TProcess;
  // As text, "100" would come before "20"; the first case fails if numbers are not compared by
  // value.
  const struct {
    const char* name;
    QStringList orders, walked;
  } cases[] = {
      {"numbers by value", {"30", "10", "100", "20"}, {"10", "20", "30", "100"}},
      {"texts as written", {"B", "A", "C"}, {"A", "B", "C"}},
      {"numbers before texts", {"X", "5"}, {"5", "X"}},
  };
  for (const auto& c : cases) {
    std::vector<P> rows;
    // The order text fills two members of the process, but only OrderNo is read back.
    for (const QString& o : c.orders) rows.push_back({QStringLiteral("R"), o, o, {}, {}});
    QStringList walked;
    for (const P& p : TVelProcessBomBuilder::Walk(rows)) walked << p.OrderNo;
    EXPECT_EQ(walked, c.walked) << c.name;
  }
}

TEST(ProcessPlanDates, ThePlanIsDatedBackByTheLeadTime) {
  // Today is passed in, so the fallback cases do not depend on the clock: 2026-12-15 less 5 days
  // is 2026-12-10.
  const QDate today(2026, 12, 15);
  const struct {
    const char* name;
    QVariant date, advance;
    const char* expected;
  } cases[] = {
      {"five days", QStringLiteral("2013-03-20"), 5, "2013-03-15"},
      {"date and time", QStringLiteral("2013-03-20 08:30:00"), 5, "2013-03-15"},
      {"a fraction rounds", QStringLiteral("2013-03-20"), 2.6, "2013-03-17"},
      {"unreadable date counts from today", QStringLiteral("20.3.2013"), 5, "2026-12-10"},
      {"empty date", QString(), 5, "2026-12-10"},
      {"no lead time", QStringLiteral("2013-03-20"), QVariant(), "2013-03-20"},
  };
  // The result is a plain ISO date with any time cut off. A lead time of 2.6 rounds to 3 days,
  // giving the 17th from the 20th, and a null one counts as zero.
  for (const auto& c : cases) EXPECT_EQ(TVelProcessPlanExplosion::LeadTimeDate(c.date, c.advance, today), QString::fromLatin1(c.expected)) << c.name;
}

TEST_P(ProcessPlanTest, TheExplosionChoosesBomAndRoutingAndDatesEachLevelBack) {
  ASSERT_TRUE(GenerateCabinetBom(QStringLiteral("GY-WJG-01")));
  // The plan is expected to name the voucher of the first process, although the routing produced
  // five.
  const QString processBom = ProcessVouchers().value(0);
  // Generating the BOM has already asked for a routing; without this the comparison below would
  // see two questions.
  Asked.clear();
  auto run = Explosion(QStringLiteral("GY-WJG-01"));
  TVelParameters source;
  SourceRow(1, source);  // ZZ-0001: 20 cabinets
  const QString due = source.GetValue(QStringLiteral("dTrxDate")).toString().left(10);
  ASSERT_TRUE(run->Explode(source)) << Refusals.join(u'|').toStdString();
  EXPECT_TRUE(Refusals.isEmpty()) << Refusals.join(u'|').toStdString();
  // Only the cabinet's routing is a choice: one process BOM, and one routing per sub-assembly.
  EXPECT_EQ(Asked, QStringList{QStringLiteral("工艺编号:GY-WJG-01,GY-WJG-02")});
  EXPECT_EQ(Plan("nProvQty", "生产计划", "WJG-01").toDouble(), 20);
  EXPECT_EQ(Plan("sBOMCode", "生产计划", "WJG-01").toString(), processBom);
  EXPECT_EQ(Plan("sProcCode", "生产计划", "WJG-01").toString(), QStringLiteral("GY-WJG-01"));
  EXPECT_EQ(Plan("sRefno", "生产计划", "WJG-01").toString(), QStringLiteral("ZZ-0001"));
  EXPECT_EQ(Plan("sTraceNo", "生产计划", "WJG-01").toString(), QStringLiteral("ZZ-0001"));
  // The last process and the times of 20 pieces: prepare 3.5 h, 20 × 1.9 h.
  EXPECT_EQ(Plan("sProcName", "生产计划", "WJG-01").toString(), W8("装配"));
  EXPECT_DOUBLE_EQ(Plan("nPrepareTime", "生产计划", "WJG-01").toDouble(), 3.5);
  EXPECT_DOUBLE_EQ(Plan("nPlanTime", "生产计划", "WJG-01").toDouble(), 38);
  // Finish time is preparation plus run time: 3.5 + 38 = 41.5.
  EXPECT_DOUBLE_EQ(Plan("nFinishTime", "生产计划", "WJG-01").toDouble(), 41.5);
  // Each level dated back from its parent: cabinets 3 days, drawers 2, panels 1.
  const QDate end = QDate::fromString(due, Qt::ISODate);
  EXPECT_EQ(Plan("dTrxDate", "生产计划", "WJG-01").toString().left(10), end.addDays(-3).toString(Qt::ISODate));
  // The demand for drawers takes the cabinet plan's date unchanged. Only the drawers' own
  // production plan subtracts their 2 days, which gives 3 + 2 = 5, and the panels add 1 to make 6.
  EXPECT_EQ(Plan("dTrxDate", "相关需求", "CT-01").toString().left(10), end.addDays(-3).toString(Qt::ISODate));
  EXPECT_EQ(Plan("dTrxDate", "生产计划", "CT-01").toString().left(10), end.addDays(-5).toString(Qt::ISODate));
  EXPECT_EQ(Plan("dTrxDate", "生产计划", "MB-01").toString().left(10), end.addDays(-6).toString(Qt::ISODate));
  // The sub-assemblies' own process BOMs; 60 drawers need 60 panels, 30 sheets for the panels.
  EXPECT_EQ(Plan("sBOMCode", "生产计划", "CT-01").toString(), QStringLiteral("GY-CT-1"));
  // Three drawers for each of 20 cabinets.
  EXPECT_EQ(Plan("nProvQty", "生产计划", "CT-01").toDouble(), 60);
  EXPECT_EQ(Plan("nProvQty", "生产计划", "MB-01").toDouble(), 60);
  // Summed because the sheets are needed in more than one place: 30 for the panels and 40
  // elsewhere in the structure.
  EXPECT_EQ(Conn().QueryValue(W8("SELECT SUM(nReqQty) FROM mcs_plan WHERE sKind = '相关需求' AND sCode = 'GB-01'"), {}).toDouble(), 70);
  // The panels' in-process input of their second voucher is no demand.
  EXPECT_EQ(Conn().QueryValue(W8("SELECT COUNT(*) FROM mcs_plan WHERE sKind = '相关需求' AND sCode = 'MB-01'"), {}).toInt(), 1);
  // Reading the kind back only proves that the row exists: the sheet is bought, so its supply is a
  // purchase plan.
  EXPECT_EQ(Plan("sKind", "采购计划", "GB-01").toString(), W8("采购计划"));
  // Rids 1 and 2 are the seeded demands; everything above them was stored by this run.
  EXPECT_EQ(run->Stored(), Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM mcs_plan WHERE rid > 2"), {}).toInt());
}

TEST_P(ProcessPlanTest, ACancelledChoiceStopsTheRowAndKeepsWhatWasStored) {
  ASSERT_TRUE(GenerateCabinetBom(QStringLiteral("GY-WJG-01")));
  // An empty answer cancels. The BOM above was generated with a chooser of its own and is not
  // affected.
  auto run = Explosion(QString());
  TVelParameters source;
  SourceRow(1, source);
  // A cancel is reported as false, not thrown, and nothing is rolled back.
  EXPECT_FALSE(run->Explode(source));
  // The cabinets' plan was stored before its routing was asked for; nothing below it.
  EXPECT_EQ(Plan("nProvQty", "生产计划", "WJG-01").toDouble(), 20);
  EXPECT_EQ(Conn().QueryValue(W8("SELECT COUNT(*) FROM mcs_plan WHERE sCode <> 'WJG-01'"), {}).toInt(), 0);
}

TEST_P(ProcessPlanTest, TheRequirementCalculationExplodesTheProductBom) {
  // No process BOM is generated first, as this mode does not use one. The answer is therefore a
  // product BOM number, and the single question asked shows that no routing is requested.
  auto run = Explosion(W8("PB-WJG-4"), false);
  TVelParameters source;
  SourceRow(2, source);  // ZZ-0002: 15 cabinets
  ASSERT_TRUE(run->Explode(source)) << Refusals.join(u'|').toStdString();
  EXPECT_EQ(Asked, QStringList{W8("产品料单:PB-WJG-3,PB-WJG-4")});
  EXPECT_EQ(Plan("sBOMCode", "生产计划", "WJG-01").toString(), QStringLiteral("PB-WJG-4"));
  // Four drawers a cabinet in that version.
  EXPECT_EQ(Plan("nReqQty", "相关需求", "CT-01").toDouble(), 60);
  EXPECT_EQ(Plan("sPhase", "相关需求", "CT-01").toString(), QString());
}

TEST_P(ProcessPlanTest, TheServerRefusesChoicesAndRowsThatDoNotFit) {
  ASSERT_TRUE(GenerateCabinetBom(QStringLiteral("GY-WJG-01")));
  auto run = Explosion(QStringLiteral("GY-WJG-01"));
  TVelParameters source;
  SourceRow(1, source);
  // The run supplies the production plan whose rid the refused updates below try to change.
  ASSERT_TRUE(run->Explode(source));
  const QVariant global = Global("生产管理-车间计划-交接-计划展开", "mcs_plan", "mcs_plan");
  const qint64 rid = Plan("rid", "生产计划", "WJG-01").toLongLong();
  // GY-CT-1 does exist, as the drawers' process BOM, so the first case tests that it belongs to
  // the item and not merely that it is there.
  const struct {
    const char* name;
    const char* op;
    const char* field;
    const char* value;
    const char* refusal;
  } cases[] = {
      {"another item's process BOM", "设置工艺料单", "sBOMCode", "GY-CT-1", "料单“GY-CT-1”不是物料 WJG-01 的工艺料单或产品料单。"},
      {"an unknown routing", "设置工艺编号", "sProcCode", "快速", "工艺编号“快速”不是物料 WJG-01 的加工工艺。"},
  };
  for (const auto& c : cases) {
    // Emptied for each case so that the first entry is this case's refusal.
    Refusals.clear();
    TVelParameters s;
    s.SetValue(QStringLiteral("rid"), rid);
    s.SetValue(QString::fromLatin1(c.field), W8(c.value));
    s.SetValue(QStringLiteral("会话信息.操作名称"), W8(c.op));
    s.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mcs_plan"));
    QVariant rows;
    EXPECT_FALSE(Call("update", global, s, rows)) << c.name;
    EXPECT_EQ(Refusals.value(0), W8(c.refusal)) << c.name;
  }
  // The refused update must leave the routing chosen during the explosion in place.
  EXPECT_EQ(Plan("sProcCode", "生产计划", "WJG-01").toString(), QStringLiteral("GY-WJG-01"));
  // A process BOM row naming a voucher that was never begun.
  Refusals.clear();
  TVelParameters row;
  for (const auto& [f, v] : {std::pair{"sVocno", "GY-NONE"}, {"sKind", "工艺料单"}, {"sDirection", "投入"}, {"sItemCode", "GB-01"}})
    row.SetValue(QString::fromLatin1(f), W8(v));
  row.SetValue(QStringLiteral("会话信息.操作名称"), W8("增加"));
  row.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mcs_bom"));
  QVariant rows;
  EXPECT_FALSE(Call("insert", Global("生产管理-工艺料单", "mcs_process_bom", "mcs_bom"), row, rows));
  EXPECT_EQ(Refusals.value(0), W8("料单“GY-NONE”不存在：工艺料单的第一行不填料单编号，由系统编号。"));
  // The refusal has to come before anything is stored: no row may carry the unknown voucher
  // number.
  EXPECT_TRUE(Conn().Query(QStringLiteral("SELECT 1 FROM mcs_bom WHERE sVocno = 'GY-NONE'"))->IsEmpty());
}

// The TEST_P bodies above are only patterns and run through this instantiation; the two plain
// tests do not need it.
VEL_INSTANTIATE_DB_TEST(ProcessPlanTest);

}  // namespace
