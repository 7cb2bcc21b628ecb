// The loop of the costing run windows: ticked rows only, in grid order, a
// failure asking whether to go on (No ends the run without "核价完成"), an
// empty grid doing nothing, and the window function's name.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "modules/trade/widgets/LedInvoiceCalcCost.h"
#include "modules/trade/widgets/VelCostingRun.h"
#include "modules/trade/widgets/ifm_inventory_calc.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Checks the costing loop on its own, with stub PriceRow callbacks over record sets built by
// Items, and then through three windows whose calls land on a fake server. Each run happens under
// a TVelDialogRecorder: answers queued beforehand are used up by the questions, and the texts of
// the boxes are compared afterwards. The stop test reaches into the open progress window from
// inside a callback, because Run does not return until the loop is over. CU turns UTF-8 literals
// into QString so that Chinese texts can be compared directly.
QString CU(const char* utf8) { return QString::fromUtf8(utf8); }

// Items "A1".."An" with their ticks.
TVelRecordsetPtr Items(const QList<bool>& ticks) {
  // The order of AddField fixes the indexes 0 and 1 used by SetValue. An empty list gives a record
  // set with fields but no rows, which the empty grid test needs. {true, false, true} gives A1
  // ticked, A2 unticked, A3 ticked.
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

// The first three members after the name drive the run, the last two are what it must produce. A
// refused item still belongs in Called, since the callback notes the item before it refuses.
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
  // With no row ticked the completion box still appears, unlike with an empty grid. In the last
  // case A2 is refused and the answer is No, so A3 is not priced and the question is the last box.
  const TRunCase cases[] = {
      {"nothing ticked", {false, false, false}, {}, {}, {}, {CU("核价完成")}},
      {"two of three", {true, false, true}, {}, {}, {QStringLiteral("A1"), QStringLiteral("A3")}, {CU("核价完成")}},
      {"a failure, go on", {true, true, true}, {QStringLiteral("A2")}, {mrYes},
       {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}, {ask, CU("核价完成")}},
      {"a failure, stop", {true, true, true}, {QStringLiteral("A2")}, {mrNo}, {QStringLiteral("A1"), QStringLiteral("A2")}, {ask}},
  };
  for (const TRunCase& k : cases) {
    TVelDialogRecorder dialogs;
    // The question is raised inside Run, so its answer must be waiting before the run starts.
    for (int a : k.Answers) dialogs.QueueAnswer(a);
    QStringList called;
    TVelCostingRun run;
    // Limits the loop to ticked rows. The stop test leaves this unset, and there rows whose tick
    // is false are priced too.
    run.Ticked = true;
    run.PriceRow = [&](const TVelRecordset& row, QString& message) {
      const QString item = row.Value(QStringLiteral("stk_trx_detail_sItemCode")).toString();
      called << item;
      if (!k.Failing.contains(item)) return true;
      // The loop puts this text into its question, which is why the expected question contains it
      // after the fixed opening words.
      message = CU("库存不足");
      return false;
    };
    const bool finished = run.Run(Items(k.Ticks));
    EXPECT_EQ(called, k.Called) << k.What;
    EXPECT_EQ(dialogs.Texts(), k.Texts) << k.What;
    // Run returns true exactly when the completion text was shown, so the two results may not
    // drift apart.
    EXPECT_EQ(finished, k.Texts.contains(CU("核价完成"))) << k.What;
  }
}

TEST(CostingRun, AnEmptyGridDoesNothing) {
  TVelDialogRecorder dialogs;
  int calls = 0;
  TVelCostingRun run;
  // Counts and succeeds in one expression, so an unexpected call would show up in calls without
  // also raising a failure question.
  run.PriceRow = [&](const TVelRecordset&, QString&) { return ++calls > 0; };
  EXPECT_FALSE(run.Run(Items({})));
  // A null record set must be handled like one without rows: false, no callback and no box.
  EXPECT_FALSE(run.Run(nullptr));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  EXPECT_EQ(dialogs.ModalCount(), 0);
}

TEST(CostingRun, TheWindowFunctionNamesTheCaptionWithDashes) {
  // The caption is joined to the function name with a dash, even when the name already ends in it.
  // In the second pair the single backslash inside the caption becomes a dash as well.
  EXPECT_EQ(VelCostingWindowFunction(CU("库存管理-存货核价"), CU("存货核价")), CU("库存管理-存货核价-存货核价"));
  EXPECT_EQ(VelCostingWindowFunction(CU("库存管理-门店"), CU("核价\\门店核价")), CU("库存管理-门店-核价-门店核价"));
}

// The stop button of the open progress window.
void StopTheRun() {
  // Run creates the progress window itself, so it has to be found among the top-level widgets.
  // click() calls directly connected slots before it returns, so the stop is known by the time
  // PriceRow hands back its result.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TVelProgressIndicator*>(w))
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == CU("取消")) b->click();
}

TEST(CostingRun, AStopAfterThreeOfTenLeavesTheRestAndSaysNothing) {
  TVelDialogRecorder dialogs;
  int calls = 0;
  TVelCostingRun run;
  run.PriceRow = [&](const TVelRecordset&, QString&) {
    // The third row still reports success; the stop takes effect before the fourth, hence exactly
    // 3 calls out of 10.
    if (++calls == 3) StopTheRun();
    return true;
  };
  EXPECT_FALSE(run.Run(Items(QList<bool>(10, false))));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(u'|').toStdString();
}

// Kind A windows price every listed row with the dialog's method: the item
// from the row fields of the window's prefix, sent as sCode … sUom, through
// the module's own proxy; a refused item shows that proxy's warning and the
// run goes on to "核价完成".
struct TKindACase {
  const char* What;
  // Returns the base class pointer, so one test body can drive all three windows. The prefix must
  // match the row fields the window reads, and is empty for the led window.
  std::function<std::unique_ptr<Tfrm_acc_inventory_calc>()> Make;
  const char* Prefix;
  const char* Object;
  const char* Method;
};

TEST(CostingRun, KindAPricesEveryListedRowThroughItsModule) {
  const TKindACase cases[] = {
      {"acc", [] { return std::make_unique<Tfrm_acc_inventory_calc>(); }, "acc_inventory_", "acc_special", "InvCalc"},
      {"ifm", [] { return std::unique_ptr<Tfrm_acc_inventory_calc>(new Tfrm_ifm_inventory_calc); }, "ifm_inventory_", "ifm_special", "InvCalc"},
      {"led", [] { return std::unique_ptr<Tfrm_acc_inventory_calc>(new Tfrm_led_invoice_calc); }, "", "led_special", "CalcIssCost"},
  };
  for (const TKindACase& k : cases) {
    TVelTestFakeServer server;
    server.Answer(QString::fromUtf8(k.Object), QString::fromUtf8(k.Method), [](const TVelFakeCall& call) {
      TVelCallResult r;
      // B is refused with result 0 and a message, while A and C succeed, so the list goes on past
      // a failure in its middle.
      r.result = TVelParameters(call.Session).GetValue(QStringLiteral("sCode")).toString() == QStringLiteral("B") ? 0 : 1;
      if (!r.result) r.rststr = CU("“B”在期间之前还有未核价的出库记录");
      return r;
    });
    TVelDialogRecorder dialogs;
    const std::unique_ptr<Tfrm_acc_inventory_calc> window = k.Make();
    // These three values are set on the window directly and must reach every call as CalcMeans,
    // begdate and enddate, the dates as text like 2026-11-01.
    window->FCalcMeans = CU("后进先出");
    window->FBeginDate = QDate(2026, 11, 1);
    window->FEndDate = QDate(2026, 11, 30);
    TVelRecordsetPtr rows = TVelRecordset::Create();
    const QString prefix = QString::fromUtf8(k.Prefix);
    for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"})
      rows->AddField(prefix + QString::fromUtf8(f), TVelFieldType::ftString, 20);
    for (const char* code : {"A", "B", "C"}) {
      rows->Append();
      // Indexes 0 and 4 follow the field list above: sItemCode and sItemUom. There is no selectcol
      // field, as these windows do not go by ticks.
      rows->SetValue(0, QString::fromUtf8(code));
      rows->SetValue(4, CU("个"));
      rows->Post();
    }
    window->Grid()->Set_RecordSet(VarFromRecordset(rows));
    window->btn_OkClick();
    QStringList sent;
    for (const TVelFakeCall& call : server.Calls()) {
      // Object and method names are compared in lower case, so a difference in case alone does not
      // fail the test.
      EXPECT_EQ(call.Object.toLower() + u'.' + call.Method.toLower(), (QString::fromUtf8(k.Object) + u'.' + QString::fromUtf8(k.Method)).toLower()) << k.What;
      const TVelParameters session(call.Session);
      sent << QStringList{session.GetValue(QStringLiteral("sCode")).toString(), session.GetValue(QStringLiteral("sUom")).toString(),
                          session.GetValue(QStringLiteral("CalcMeans")).toString(), session.GetValue(QStringLiteral("begdate")).toString(),
                          session.GetValue(QStringLiteral("enddate")).toString()}
                  .join(u' ');
    }
    const QString tail = CU(" 个 后进先出 2026-11-01 2026-11-30");
    EXPECT_EQ(sent, (QStringList{QStringLiteral("A") + tail, QStringLiteral("B") + tail, QStringLiteral("C") + tail})) << k.What;
    // Stops the test here when the count is off, since both entries are read by index next. The
    // two boxes are the warning for B and the completion text; no question is asked.
    ASSERT_EQ(dialogs.Texts().size(), 2) << k.What << dialogs.Texts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.Texts()[0].contains(CU("未核价"))) << k.What;
    EXPECT_EQ(dialogs.Texts()[1], CU("核价完成")) << k.What;
  }
}

}  // namespace
