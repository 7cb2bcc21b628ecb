// The loop of the costing run windows: ticked rows only, in grid order, a
// failure asking whether to go on (No ends the run without "核价完成"), an
// empty grid doing nothing, and the window function's name.
#include "VelTestDialogs.h"
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "modules/trade/widgets/VelCostingRun.h"

#include <gtest/gtest.h>

namespace {

QString CU(const char* utf8) { return QString::fromUtf8(utf8); }

// Items "A1".."An" with their ticks.
TVelRecordsetPtr Items(const QList<bool>& ticks) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("stk_trx_detail_sItemCode"), TVelFieldType::ftString, 20);
  rs->AddField(QStringLiteral("selectcol"), TVelFieldType::ftBoolean);
  for (int i = 0; i < ticks.size(); ++i) {
    rs->Append();
    rs->SetValue(0, QStringLiteral("A%1").arg(i + 1));
    rs->SetValue(1, ticks[i]);
    rs->Post();
  }
  return rs;
}

struct TRunCase {
  const char* What;
  QList<bool> Ticks;
  QStringList Failing;     // items the server refuses
  QList<int> Answers;      // to the questions, in order
  QStringList Called;      // items priced, in order
  QStringList Texts;       // boxes shown
};

TEST(CostingRun, TickedRowsInOrderAndTheQuestionAfterAFailure) {
  const QString ask = CU("在核价过程中发生错误: 库存不足\n是否继续核价？");
  const TRunCase cases[] = {
      {"nothing ticked", {false, false, false}, {}, {}, {}, {CU("核价完成")}},
      {"two of three", {true, false, true}, {}, {}, {QStringLiteral("A1"), QStringLiteral("A3")}, {CU("核价完成")}},
      {"a failure, go on", {true, true, true}, {QStringLiteral("A2")}, {mrYes},
       {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}, {ask, CU("核价完成")}},
      {"a failure, stop", {true, true, true}, {QStringLiteral("A2")}, {mrNo}, {QStringLiteral("A1"), QStringLiteral("A2")}, {ask}},
  };
  for (const TRunCase& k : cases) {
    TVelDialogRecorder dialogs;
    for (int a : k.Answers) dialogs.QueueAnswer(a);
    QStringList called;
    TVelCostingRun run;
    run.Ticked = true;
    run.PriceRow = [&](const TVelRecordset& row, QString& message) {
      const QString item = row.Value(QStringLiteral("stk_trx_detail_sItemCode")).toString();
      called << item;
      if (!k.Failing.contains(item)) return true;
      message = CU("库存不足");
      return false;
    };
    const bool finished = run.Run(Items(k.Ticks));
    EXPECT_EQ(called, k.Called) << k.What;
    EXPECT_EQ(dialogs.Texts(), k.Texts) << k.What;
    EXPECT_EQ(finished, k.Texts.contains(CU("核价完成"))) << k.What;
  }
}

TEST(CostingRun, AnEmptyGridDoesNothing) {
  TVelDialogRecorder dialogs;
  int calls = 0;
  TVelCostingRun run;
  run.PriceRow = [&](const TVelRecordset&, QString&) { return ++calls > 0; };
  EXPECT_FALSE(run.Run(Items({})));
  EXPECT_FALSE(run.Run(nullptr));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  EXPECT_EQ(dialogs.ModalCount(), 0);
}

TEST(CostingRun, TheWindowFunctionNamesTheCaptionWithDashes) {
  EXPECT_EQ(VelCostingWindowFunction(CU("库存管理-存货核价"), CU("存货核价")), CU("库存管理-存货核价-存货核价"));
  EXPECT_EQ(VelCostingWindowFunction(CU("库存管理-门店"), CU("核价\\门店核价")), CU("库存管理-门店-核价-门店核价"));
}

}  // namespace
