// The MRP calculation with a preview of each level on the demo suite, both
// engines: every level confirmed plans what the requirement summary plans;
// a cancelled or emptied preview stops where it is; the server keeps the
// calls to the functions and tables they belong to.
#include "VelTestDemoSuite.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "modules/production/VelMrpPlanCalc.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <gtest/gtest.h>

namespace {

QString M8(const char* utf8) { return QString::fromUtf8(utf8); }

// The calculation runs against the demo suite's own database: its query and insert callbacks go
// through Call to the server proxy, while the preview, show and inform callbacks are replaced by
// lambdas that write down what they receive. The tests then compare these notes and the rows left
// in mrp_plan.
class MrpPlanCalcTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  // Logs on as the demo user and names the function and table a call is made for. The data name
  // goes into both the function's and the data's section, and the table name is the same text, so
  // one argument fills all three.
  QVariant Global(const char* function, const char* data) {
    TVelParameters g(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
    g.SetValue(QStringLiteral("功能信息.功能名称"), M8(function));
    for (const char* key : {"功能信息.数据名称", "数据信息.数据名称"}) g.SetValue(M8(key), M8(data));
    g.SetValue(QStringLiteral("数据信息.表名"), M8(data));
    return g.Str();
  }

  // Sends one call and reports whether the server returned 1. Any other result puts the server's
  // message into Refusals, so a test can check the wording of a refusal as well as the failure.
  // The session goes out as text, so the caller's parameters are not changed by the call.
  bool Call(bool insert, const QVariant& global, TVelParameters& session, QVariant& rows) {
    Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(global)));
    int rstno = 0;
    QString rststr;
    const int done = insert ? proxy.insert(global, QVariant(), session.Str(), rstno, rststr, rows)
                            : proxy.query(global, QVariant(), session.Str(), rstno, rststr, rows);
    if (done != 1) Refusals << rststr;
    return done == 1;
  }

  // A calculation whose preview answers with Confirm(level, rows).
  std::unique_ptr<TVelMrpPlanCalc> Calc(std::function<bool(int, TVelRecordset&)> confirm) {
    // Queries are sent with the hand-over function's globals, inserts with those of the plan
    // function itself. Both are built once here and captured by value, because the callbacks
    // outlive this method.
    const QVariant capture = Global("生产管理-MRP计划-交接-MRP计算", "mrp_plan");
    const QVariant target = Global("生产管理-MRP计划", "mrp_plan");
    return std::make_unique<TVelMrpPlanCalc>(
        TVelMrpPlanCalcSetup(), [this, capture](bool, TVelParameters& s, QVariant& rows) { return Call(false, capture, s, rows); },
        [this, target](TVelParameters& s, QVariant& rows) { return Call(true, target, s, rows); },
        [this, confirm](const TVelRecordsetPtr& rows) {
          // Flattens a level to one text of item, kind and quantity per row, such as "GT-01 生产计划
          // 10, CT-01 生产计划 30", so that a whole preview can be compared in one line.
          QStringList level;
          for (int r = 0; r < rows->RecordCount(); ++r)
            level << QStringLiteral("%1 %2 %3")
                         .arg(rows->TextAt(r, rows->FieldIndex(QStringLiteral("mrp_plan_sItemCode"))),
                              rows->TextAt(r, rows->FieldIndex(QStringLiteral("mrp_plan_sKind"))))
                         .arg(rows->FloatAt(r, rows->FieldIndex(QStringLiteral("mrp_plan_nProvQty"))));
          // Noted before confirm is asked: a cancelled level is in the list too, and the size of
          // the list is the level's number, counted from 1.
          Previews << level.join(QStringLiteral(", "));
          return confirm(int(Previews.size()), *rows);
        },
        [this](const QVariant& rows) {
          // Notes the first row's item code only, so the rows handed over must not be empty.
          const TVelRecordsetPtr rs = VarToRecordset(rows);
          Shown << rs->TextAt(0, rs->FieldIndex(QStringLiteral("mrp_plan_sItemCode")));
        },
        TVelMrpPlanCalc::TText(), [this](const QString& text) { Informed << text; });
  }

  // Adds up the supply stored per item as "item quantity". The pattern takes every kind that ends
  // in 计划, so production and purchase plans count together and demand records stay out.
  QStringList SupplyPerItem() {
    QStringList planned;
    const TVelRecordsetPtr sums =
        Conn().Query(M8("SELECT sItemCode, SUM(nProvQty) FROM mrp_plan WHERE sKind LIKE '%计划' GROUP BY sItemCode ORDER BY sItemCode"));
    for (sums->First(); !sums->Eof(); sums->Next()) planned << QStringLiteral("%1 %2").arg(sums->AsString(0)).arg(sums->AsFloat(1));
    return planned;
  }

  // These lists are only appended to by the helpers. A test that makes several runs or refused
  // calls has to clear the list it reads in between.
  QStringList Refusals, Previews, Shown, Informed;
};

TEST_P(MrpPlanCalcTest, EveryConfirmedLevelPlansWhatTheSummaryPlans) {
  // The requirement summary of the demand.
  const QVariant capture = Global("生产管理-MRP计划-交接-MRP计算", "mrp_plan");
  // The summary is taken before the calculation runs, because Run adds records to the same
  // mrp_plan table the summary is asked about.
  TVelParameters session;
  session.SetValue(QStringLiteral("会话信息.操作名称"), M8("物料需求汇总"));
  session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mrp_plan"));
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral("mrp_plan.sVocno = 'MRP-001'"));
  QVariant summary;
  ASSERT_TRUE(Call(false, capture, session, summary)) << Refusals.join(u'|').toStdString();
  QStringList expected;
  const TVelRecordsetPtr rs = VarToRecordset(summary);
  for (rs->First(); !rs->Eof(); rs->Next())
    expected << QStringLiteral("%1 %2").arg(rs->AsString(QStringLiteral("mrp_plan_sItemCode"))).arg(rs->AsFloat(QStringLiteral("mrp_plan_nPlanQty")));
  // The lists are compared position by position, and SupplyPerItem comes ordered by item code.
  expected.sort();

  // Confirms each level without touching its rows, so the quantities stored are those the
  // calculation proposed.
  auto calc = Calc([](int, TVelRecordset&) { return true; });
  calc->Run(1);
  EXPECT_TRUE(Refusals.isEmpty()) << Refusals.join(u'|').toStdString();
  // An assertion that ends the test here, since the lines below index into the list.
  ASSERT_GE(Previews.size(), 3);
  EXPECT_EQ(Previews[0], M8("WJG-01 生产计划 10"));
  EXPECT_EQ(Previews[1], M8("GT-01 生产计划 10, CT-01 生产计划 30"));
  EXPECT_EQ(SupplyPerItem(), expected);
  // Without a count, two empty lists would pass as equal above.
  EXPECT_EQ(expected.size(), 8);
  // Made items as 生产计划 of their own make type, bought ones as 采购计划 without one.
  EXPECT_EQ(Conn().QueryValue(M8("SELECT sMakeType FROM mrp_plan WHERE sKind = '生产计划' AND sItemCode = 'CT-01'"), {}).toString(), M8("自制"));
  EXPECT_EQ(Conn().QueryValue(M8("SELECT COUNT(*) FROM mrp_plan WHERE sKind = '采购计划' AND sItemCode = 'HG-01' AND sMakeType = ''"), {}).toInt(), 1);
  // Production plans are shown, purchase plans are not.
  EXPECT_TRUE(Shown.contains(QStringLiteral("MB-01")));
  EXPECT_FALSE(Shown.contains(QStringLiteral("HG-01")));
  // Each plan refers to the record it was balanced from.
  EXPECT_EQ(Conn().QueryValue(M8("SELECT sRefno FROM mrp_plan WHERE sKind = '生产计划' AND sItemCode = 'WJG-01'"), {}).toString(), QStringLiteral("MRP-001"));
}

TEST_P(MrpPlanCalcTest, ACancelledOrEmptyPreviewStopsTheRowWhereItIs) {
  // A stop does not undo what earlier levels stored. Stopping at level 2 leaves the one plan
  // confirmed at level 1, whether the preview was cancelled or confirmed with zeros; stopping at
  // level 1 leaves none.
  const struct {
    const char* name;
    int stopAt;    // the level whose preview is cancelled or emptied
    bool zero;     // true: every quantity set to 0 and confirmed
    int plans;     // supply records stored
  } cases[] = {
      {"cancel at the first level", 1, false, 0},
      {"cancel at the second level", 2, false, 1},
      {"all quantities 0 at the second level", 2, true, 1},
  };
  for (const auto& c : cases) {
    // Removes the plans of the case before and keeps the first two records, so each case counts
    // its supply from zero.
    Conn().Execute(QStringLiteral("DELETE FROM mrp_plan WHERE rid > 2"));
    // The level passed to the lambda below is the size of this list, so it must start empty for
    // each case.
    Previews.clear();
    auto calc = Calc([&c](int level, TVelRecordset& rows) {
      if (level < c.stopAt) return true;
      if (!c.zero) return false;
      for (int r = 0; r < rows.RecordCount(); ++r) rows.SetCellValue(r, rows.FieldIndex(QStringLiteral("mrp_plan_nProvQty")), 0);
      return true;
    });
    calc->Run(1);
    // Equal to stopAt means the stopping level was still previewed and no level came after it.
    EXPECT_EQ(Previews.size(), c.stopAt) << c.name;
    EXPECT_EQ(Conn().QueryValue(M8("SELECT COUNT(*) FROM mrp_plan WHERE sKind LIKE '%计划'"), {}).toInt(), c.plans) << c.name;
  }
}

TEST_P(MrpPlanCalcTest, ADeletedPlanIsNamedAndNothingIsGenerated) {
  Conn().Execute(QStringLiteral("DELETE FROM mrp_plan WHERE rid = 2"));
  // One rid was just deleted, the other belongs to no record; both must end in the same message.
  for (qint64 rid : {qint64(2), qint64(0)}) {
    Informed.clear();
    auto calc = Calc([](int, TVelRecordset&) { return true; });
    calc->Run(rid);
    // Comparing the whole list also proves that the message came once per run, which is why it is
    // cleared for each rid.
    EXPECT_EQ(Informed, QStringList{M8("无法定位到需要进行处理的计划信息，该计划可能已经被删除。")}) << rid;
    EXPECT_TRUE(Previews.isEmpty());
  }
  // Only record 1 is left, so neither run inserted anything.
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM mrp_plan"), {}).toInt(), 1);
}

// These calls go straight through Call, without the calculation, so the refusals checked are the
// server's own.
TEST_P(MrpPlanCalcTest, TheServerKeepsCallsToTheirFunctionsTables) {
  // The workshop's hand-over may not read the MRP plans.
  TVelParameters session;
  session.SetValue(QStringLiteral("rid"), 1);
  session.SetValue(QStringLiteral("会话信息.操作名称"), M8("产品物料平衡运算"));
  session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("mrp_plan"));
  QVariant rows;
  EXPECT_FALSE(Call(false, Global("生产管理-车间计划-交接-计划展开", "mcs_plan"), session, rows));
  EXPECT_EQ(Refusals.value(0), M8("功能“生产管理-车间计划-交接-计划展开”的数据中没有表 mrp_plan，不允许访问。"));
  // Nor may a user call with a function that is not theirs.
  Refusals.clear();
  // The same session with an allowed table: here the function itself is what the demo user lacks.
  EXPECT_FALSE(Call(false, Global("系统管理-用户管理", "mrp_plan"), session, rows));
  EXPECT_EQ(Refusals.value(0), M8("您没有该功能的使用权限，请与管理员联系授权。"));
}

VEL_INSTANTIATE_DB_TEST(MrpPlanCalcTest);

}  // namespace

namespace {

// The MES calculation's own logic against a scripted server: the kind in
// hSheet, supply types carried in the cache, its two planning logics sent
// with the capture function's own globals, nothing shown.
TEST(MesPlanCalc, PlansByTheCarriedSupplyTypeAndShowsNothing) {
  QStringList calls, previews, inserted;
  // Packs one record the way the server would return it, standing on its first row. Whole numbers
  // become float fields as well, so even the rid is one.
  auto answer = [](const QList<QPair<QString, QVariant>>& fields) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    QVariantList values;
    for (const auto& [name, value] : fields) {
      rs->AddField(name, value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
      values << value;
    }
    rs->AppendRecord(values);
    rs->First();
    return VarFromRecordset(rs);
  };
  // Answers by operation name and logs each one, with a star when the calculation asks for the
  // capture function's own globals. The balance returns one more than was required, so 5 comes
  // back as 6.
  auto query = [&](bool own, TVelParameters& s, QVariant& rows) {
    const QString op = s.GetValue(QStringLiteral("会话信息.操作名称")).toString();
    calls << op + (own ? QStringLiteral("*") : QString());
    if (op == M8("查询"))
      rows = answer({{"mes_plan_rid", 1}, {"mes_plan_hSheet", M8("市场需求")}, {"mes_plan_sItemCode", "P"}, {"mes_plan_sItemName", M8("产品")},
                     {"mes_plan_sVocno", "V1"}, {"mes_plan_nReqQty", 5.0}});
    else if (op == M8("物料平衡运算"))
      rows = answer({{"nQty", s.GetValue(QStringLiteral("nReqQty")).toDouble() + 1}, {"nZTCKQty", 0.0}, {"nBalQty", 0.0}});
    else if (op == M8("相关需求运算") && s.GetValue(QStringLiteral("sItemCode")).toString() == QStringLiteral("P"))
      rows = answer({{"mes_bom_sItemCode", "C"}, {"mes_bom_sItemName", M8("子件")}, {"mes_bom_nQty", 12.0}, {"mes_bom_sProvType", ""},
                     {"mes_plan_sVocno", "V2"}, {"mes_plan_sFlowno", "F-1"}});
    // An operation without a branch above leaves rows as they came and still succeeds. The demand
    // query for C is one of them, which ends the descent below C.
    return true;
  };
  // Echoes the session's fields back as the stored record, with the table prefix and a fixed rid,
  // leaving out the entries that only describe the call.
  auto insert = [&](TVelParameters& s, QVariant& rows) {
    QList<QPair<QString, QVariant>> fields{{"mes_plan_rid", 9}};
    for (int i = 0; i < s.Count(); ++i)
      if (!s.GetName(i).startsWith(QStringLiteral("会话信息"))) fields << qMakePair(QStringLiteral("mes_plan_") + s.GetName(i), s.GetValueAt(i));
    inserted << s.GetValue(QStringLiteral("hSheet")).toString() + QLatin1Char(' ') + s.GetValue(QStringLiteral("sItemCode")).toString() +
                    QLatin1Char(' ') + s.GetValue(QStringLiteral("sFlowno")).toString();
    rows = answer(fields);
    return true;
  };
  auto preview = [&](const TVelRecordsetPtr& rows) {
    for (int r = 0; r < rows->RecordCount(); ++r)
      previews << rows->TextAt(r, rows->FieldIndex(QStringLiteral("mes_plan_sItemCode"))) + QLatin1Char(' ') +
                      rows->TextAt(r, rows->FieldIndex(QStringLiteral("mes_plan_hSheet")));
    return true;
  };
  TVelMrpPlanCalcSetup setup;
  setup.PlanTable = QStringLiteral("mes_plan");
  setup.BomTable = QStringLiteral("mes_bom");
  setup.ItemTable = QStringLiteral("mes_item");
  setup.Mes = true;
  TVelMrpPlanCalc calc(setup, query, insert, preview, [](const QVariant&) { ADD_FAILURE() << "nothing is shown"; });
  calc.Run(1);
  // The top plan as 生产, the component without a supply type as 生产计划 too.
  EXPECT_EQ(previews, (QStringList{M8("P 生产计划"), M8("C 生产计划")}));
  // Three inserts against two previews: the demand record for C is stored without being previewed.
  // It keeps the flow number from the component answer, while the plans have none and so end in a
  // space.
  EXPECT_EQ(inserted, (QStringList{M8("生产计划 P "), M8("相关需求 C F-1"), M8("生产计划 C ")}));  // the cache keeps its first layout
  // The capture function's own globals on exactly the two planning logics.
  for (const QString& call : calls)
    EXPECT_EQ(call.endsWith(u'*'), call.startsWith(M8("物料平衡运算")) || call.startsWith(M8("相关需求运算"))) << call.toStdString();
  // An exact match is enough, since a starred one would already have failed the loop above.
  EXPECT_FALSE(calls.contains(M8("物料信息查询")));
}

}  // namespace
