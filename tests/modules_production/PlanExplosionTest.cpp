// The level-by-level requirement explosion on the demo workshop, both
// engines: a confirmed demand for filing cabinets balanced into planned
// supply and exploded through every BOM level, each record stored through
// the plan function; a loop planted behind the server's back stops it.
#include "VelTestDemoSuite.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "modules/production/VelPlanExplosion.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class PlanExplosionTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  QVariant PlanGlobal() {
    TVelParameters g(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
    g.SetValue(QStringLiteral("功能信息.功能名称"), U("生产管理-主生产计划"));
    for (const char* key : {"功能信息.数据名称", "数据信息.数据名称", "数据信息.表名"}) g.SetValue(U(key), QStringLiteral("mps_plan"));
    return g.Str();
  }

  // An explosion that stores each record through the plan function and
  // remembers the production plans it would show.
  std::unique_ptr<TVelPlanExplosion> Explosion(const QVariant& global) {
    const QString location = VelSuiteLocation(TVelParameters(global));
    auto insert = [this, global, location](TVelParameters& session, QVariant& rows) {
      Tcio_sys_data proxy(location);
      int rstno = 0;
      QString rststr;
      const bool ok = proxy.insert(global, QVariant(), session.Str(), rstno, rststr, rows) == 1;
      if (!ok) Refusals << rststr;
      return ok;
    };
    auto append = [this](const QVariant& rows) {
      const TVelRecordsetPtr rs = VarToRecordset(rows);
      rs->First();
      Shown << rs->AsString(QStringLiteral("mps_plan_sItemCode"));
    };
    return std::make_unique<TVelPlanExplosion>(TVelPlanExplosionSetup(), location, global, insert, append,
                                               [this](const QString& text) { Steps << text; });
  }

  // The source row as the hand-over maps it: the stored demand's values.
  void SourceRow(qint64 rid, TVelParameters& source) {
    const TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT * FROM mps_plan WHERE rid = ?"), {rid});
    rs->First();
    for (int f = 0; f < rs->FieldCount(); ++f) source.SetValue(rs->FieldNames().value(f), rs->Value(f));
  }

  // "kind item required supplied" of every record the run stored, by item and kind.
  QStringList Stored() {
    QStringList lines;
    const TVelRecordsetPtr rs = Conn().Query(
        QStringLiteral("SELECT sKind, sItemCode, nReqQty, nProvQty FROM mps_plan WHERE rid > 3 ORDER BY sItemCode, sKind, nReqQty"));
    for (rs->First(); !rs->Eof(); rs->Next())
      lines << QStringLiteral("%1 %2 %3 %4").arg(rs->AsString(0), rs->AsString(1)).arg(rs->AsFloat(2)).arg(rs->AsFloat(3));
    return lines;
  }

  // The message the explosion of the demand stops with; empty when it ran through.
  QString StopMessage(TVelPlanExplosion& run, qint64 rid) {
    TVelParameters source;
    SourceRow(rid, source);
    try {
      run.Explode(source);
    } catch (const EVelError& e) {
      return e.Message();
    }
    return {};
  }

  QStringList Refusals, Shown, Steps;
};

TEST_P(PlanExplosionTest, AConfirmedDemandIsPlannedThroughEveryLevel) {
  const QVariant global = PlanGlobal();
  auto run = Explosion(global);
  TVelParameters source;
  SourceRow(1, source);  // XQ-001: 20 cabinets
  run->Explode(source);
  EXPECT_TRUE(Refusals.isEmpty()) << Refusals.join(u'|').toStdString();
  const QStringList got = Stored();
  EXPECT_TRUE(got.contains(U("生产计划 WJG-01 0 20"))) << got.join(u'|').toStdString();
  // 冷轧钢板: 40 for the bodies and 29 for the panels, 40 on hand and 10 kept: one lot of 50.
  EXPECT_EQ(got.filter(U("计划 GB-01")), QStringList{U("采购计划 GB-01 0 50")});
  // 60 drawers less the 2 on hand.
  EXPECT_TRUE(got.contains(U("相关需求 CT-01 60 0"))) << got.join(u'|').toStdString();
  EXPECT_TRUE(got.contains(U("生产计划 CT-01 0 58"))) << got.join(u'|').toStdString();
  // 滑轨 in lots of twenty; bought items are purchase plans and not shown.
  EXPECT_TRUE(got.contains(U("采购计划 HG-01 0 60"))) << got.join(u'|').toStdString();
  EXPECT_FALSE(Shown.contains(QStringLiteral("HG-01")));
  EXPECT_TRUE(Shown.contains(QStringLiteral("CT-01")));
  EXPECT_EQ(run->Stored(), got.size());
  EXPECT_TRUE(Steps.contains(U("正在为物料 文件柜 进行物料平衡运算")));
  // Each supply refers to the voucher of the record it was balanced from.
  const QString cabinets = Conn().QueryValue(U("SELECT sVocno FROM mps_plan WHERE sKind = '生产计划' AND sItemCode = 'WJG-01'"), {}).toString();
  EXPECT_EQ(Conn().QueryValue(U("SELECT sRefno FROM mps_plan WHERE sKind = '生产计划' AND sItemCode = 'WJG-01'"), {}).toString(), U("XQ-001"));
  EXPECT_FALSE(cabinets.isEmpty());
  EXPECT_EQ(Conn().QueryValue(U("SELECT COUNT(*) FROM mps_plan WHERE sKind = '相关需求' AND sItemCode = 'CT-01' AND sVocno = ?"), {cabinets}).toInt(), 1);
}

TEST_P(PlanExplosionTest, ALoopBehindTheServersBackStopsTheRow) {
  // 抽屉面板 made of a drawer: the explosion meets 抽屉组件 again below itself.
  Conn().Execute(QStringLiteral("UPDATE mps_bom SET sItemCode = 'CT-01' WHERE sProductCode = 'MB-01' AND sItemCode = 'KQ-01'"));
  const QVariant global = PlanGlobal();
  auto run = Explosion(global);
  EXPECT_EQ(StopMessage(*run, 1), U("料单层次过深，料单可能出现了循环引用的情况。"));
  // What was stored before the loop stays.
  EXPECT_GT(run->Stored(), 0);
}

TEST_P(PlanExplosionTest, AnItemWithoutItsRowIsNamed) {
  Conn().Execute(QStringLiteral("DELETE FROM mps_item WHERE sCode = 'WJG-01'"));
  auto run = Explosion(PlanGlobal());
  EXPECT_EQ(StopMessage(*run, 1), U("未在基础资料中发现 文件柜 的信息。"));
  EXPECT_EQ(run->Stored(), 0);
}

TEST_P(PlanExplosionTest, TheLevelLoopPlansWhatTheSummaryPlansLotForLot) {
  // Lot for lot, nothing on hand or kept: each item's supply is its whole requirement.
  Conn().Execute(QStringLiteral("UPDATE mps_item SET nMinLot = 0, nLotMultiple = 0, nSafeQty = 0"));
  Conn().Execute(QStringLiteral("DELETE FROM mps_stock"));
  const QVariant global = PlanGlobal();
  TVelParameters session;
  session.SetValue(QStringLiteral("会话信息.操作名称"), U("物料需求汇总"));
  session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mps_plan"));
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral("mps_plan.sVocno = 'XQ-001'"));
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(global)));
  int rstno = 0;
  QString rststr;
  QVariant summary;
  ASSERT_EQ(proxy.query(global, QVariant(), session.Str(), rstno, rststr, summary), 1) << rststr.toStdString();
  QStringList expected;
  const TVelRecordsetPtr rs = VarToRecordset(summary);
  for (rs->First(); !rs->Eof(); rs->Next())
    expected << QStringLiteral("%1 %2").arg(rs->AsString(QStringLiteral("mps_plan_sItemCode"))).arg(rs->AsFloat(QStringLiteral("mps_plan_nPlanQty")));
  expected.sort();

  auto run = Explosion(global);
  TVelParameters source;
  SourceRow(1, source);
  run->Explode(source);
  QStringList planned;
  const TVelRecordsetPtr sums =
      Conn().Query(U("SELECT sItemCode, SUM(nProvQty) FROM mps_plan WHERE sKind LIKE '%计划' GROUP BY sItemCode ORDER BY sItemCode"));
  for (sums->First(); !sums->Eof(); sums->Next()) planned << QStringLiteral("%1 %2").arg(sums->AsString(0)).arg(sums->AsFloat(1));
  EXPECT_EQ(planned, expected);
  EXPECT_EQ(planned.size(), 8);
}

TEST_P(PlanExplosionTest, UrgencyMarksEveryOpenPlanOfTheComponent) {
  auto run = Explosion(PlanGlobal());
  TVelParameters source;
  SourceRow(1, source);
  run->Explode(source);
  Conn().Execute(U("UPDATE mps_plan SET sStatus = '3-关闭' WHERE sKind = '采购计划' AND sItemCode = 'GB-01'"));
  const QVariant global = PlanGlobal();
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(global)));
  int rstno = 0;
  QString rststr;
  // The components of 抽屉组件, asked on the plan table.
  TVelParameters ask;
  ask.SetValue(QStringLiteral("sItemCode"), QStringLiteral("CT-01"));
  ask.SetValue(QStringLiteral("会话信息.操作名称"), U("子件查询"));
  ask.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mps_plan"));
  QVariant children;
  ASSERT_EQ(proxy.query(global, QVariant(), ask.Str(), rstno, rststr, children), 1) << rststr.toStdString();
  EXPECT_EQ(VarToRecordset(children)->RecordCount(), 3);
  const struct {
    const char* item;
    const char* level;
    const char* colour;
  } cases[] = {{"CT-01", "是", "红色"}, {"GB-01", "是", "红色"}, {"CT-01", "否", ""}};
  for (const auto& c : cases) {
    TVelParameters mark;
    mark.SetValue(QStringLiteral("sItemCode"), QString::fromLatin1(c.item));
    mark.SetValue(QStringLiteral("sPlanLevel"), U(c.level));
    mark.SetValue(QStringLiteral("会话信息.操作名称"), U("设置优先级"));
    mark.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mps_plan"));
    QVariant rows;
    ASSERT_EQ(proxy.update(global, QVariant(), mark.Str(), rstno, rststr, rows), 1) << rststr.toStdString();
    // Every open plan of the item, demand and supply alike; closed ones keep theirs.
    EXPECT_EQ(Conn().QueryValue(U("SELECT COUNT(*) FROM mps_plan WHERE sItemCode = ? AND sStatus <> '3-关闭' AND (sPlanLevel <> ? OR "
                                  "COALESCE(hBackColor, '') <> ?)"),
                                {QString::fromLatin1(c.item), U(c.level), U(c.colour)})
                  .toInt(),
              0)
        << c.item << c.level;
  }
  EXPECT_EQ(Conn().QueryValue(U("SELECT COUNT(*) FROM mps_plan WHERE sItemCode = 'GB-01' AND sStatus = '3-关闭' AND sPlanLevel = '是'"), {}).toInt(), 0);
  EXPECT_EQ(Conn().QueryValue(U("SELECT COUNT(*) FROM mps_plan WHERE sItemCode = 'CT-01' AND sPlanLevel = '是'"), {}).toInt(), 0);
  // A level other than 是 and 否 is refused.
  TVelParameters wrong;
  wrong.SetValue(QStringLiteral("sItemCode"), QStringLiteral("CT-01"));
  wrong.SetValue(QStringLiteral("sPlanLevel"), U("红色"));
  wrong.SetValue(QStringLiteral("会话信息.操作名称"), U("设置优先级"));
  wrong.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mps_plan"));
  QVariant rows;
  EXPECT_EQ(proxy.update(global, QVariant(), wrong.Str(), rstno, rststr, rows), 0);
  EXPECT_EQ(rststr, U("优先级只能是“是”或“否”。"));
}

VEL_INSTANTIATE_DB_TEST(PlanExplosionTest);

}  // namespace
