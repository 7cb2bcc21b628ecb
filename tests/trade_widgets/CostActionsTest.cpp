// The cost actions of the stock and book functions against the recording
// fake server: receipt pricing (halves to the even cent, priced rows
// skipped, the zero-price question, a refusal ending the run), settlement
// cost rewriting every row, the sales-book cost with one rate per currency
// and run, and the suggested purchase quantities sent line by line.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelDateTimeEdit.h"
#include "controls/VelEdit.h"
#include "core/VelParameters.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/InvTrxDetailRecCalc.h"
#include "modules/trade/widgets/PurOrderSetSuggestQty.h"
#include "modules/trade/widgets/SalBookCostCalc.h"
#include "modules/trade/widgets/SalOrderPrice.h"
#include "modules/trade/widgets/VelBookRowAction.h"
#include "modules/trade/widgets/BookPrice.h"
#include "modules/trade/widgets/OemBookSetCheckNo.h"
#include "modules/trade/widgets/SalTrxDetailIssDetail.h"
#include "statements/widgets/sys_detail_frm.h"
#include "editors/widgets/VelProgress.h"
#include <QCheckBox>
#include <QListWidget>
#include "modules/trade/widgets/oom_all_finish.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "core/widgets/sys_sel_date_frm.h"
#include "modules/trade/widgets/acc_inventory_set_cost.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace CostActions {

// The Chinese captions, keys and messages are UTF-8 in the source, so they are decoded as such
// here. The same helper builds both what is put in and what is expected, which keeps the
// comparisons exact.
QString CU(const char* utf8) { return QString::fromUtf8(utf8); }

// Unpacks a whole parameter string for one entry and returns it as text. Numbers are therefore
// compared in their printed form: a cost of 0.5 must read "0.5", not "0.50".
QString Value(const QVariant& paramstr, const char* name) { return TVelParameters(paramstr).GetValue(CU(name)).toString(); }

// A grid of Table's rows: Fields (short names) and one value list per row.
TVelRecordsetPtr Rows(const QString& table, const QStringList& fields, const QList<QVariantList>& rows) {
  // The rid column is added first and does not belong in the field list. A row's values follow in
  // the order of the field names, so each value list must match that list in order and length.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(table + QStringLiteral("_rid"), TVelFieldType::ftInteger);
  // The column type comes from the first letter of the short name: n and m give a float, anything
  // else text. A "vid" column is thus text even where the tests fill it with integers.
  for (const QString& f : fields)
    rs->AddField(table + QLatin1Char('_') + f, f.startsWith(QLatin1Char('n')) || f.startsWith(QLatin1Char('m')) ? TVelFieldType::ftFloat
                                                                                                               : TVelFieldType::ftWideString,
                 60);
  // Rids count from 1 in row order, so grid row 0 has rid 1. The refused lists given to Echo and
  // the expected rid values rely on this.
  int rid = 0;
  for (const QVariantList& row : rows) rs->AppendRecord(QVariantList{++rid} + row);
  return rs;
}

// The fake server's "update": the row as sent, under the table's names
// (refused for the rids in Refused).
TVelTestFakeServer::TAnswer Echo(const QString& table, const QStringList& fields, QList<int> refused = {}) {
  // Captures by copy, because the server calls the lambda long after Echo has returned and its
  // arguments are gone.
  return [=](const TVelFakeCall& call) {
    TVelParameters s(call.Session);
    TVelCallResult r;
    // Refusal goes by the short name "rid" in the session, so it works for actions that send their
    // row under short names.
    if (refused.contains(s.GetValue(QStringLiteral("rid")).toInt())) {
      // A refusal carries just the message: neither a success result nor a record is set, so there
      // is no stored row to put back into the grid.
      r.rststr = CU("记录已被修改");
      return r;
    }
    TVelRecordsetPtr rs = TVelRecordset::Create();
    // The reply is built from what the call sent, not from the grid. A changed cell after the run
    // therefore shows that the action sent the value and then took over the returned record.
    QVariantList values{s.GetValue(QStringLiteral("rid"))};
    rs->AddField(table + QStringLiteral("_rid"), TVelFieldType::ftInteger);
    for (const QString& f : fields) {
      // Apart from the rid, the reply's columns are text, also for names that Rows would make
      // floats. Grid checks after an update thus see the text that was sent.
      rs->AddField(table + QLatin1Char('_') + f, TVelFieldType::ftWideString, 60);
      values << s.GetValue(f);
    }
    rs->AppendRecord(values);
    r.result = 1;
    r.rstrs = QVariant::fromValue(rs);
    return r;
  };
}

// An action over a grid of rows, with a fake server and recorded dialogs.
class CostActionsTest : public ::testing::Test {
protected:
  // Gives the fixture's one grid new rows and binds the action to it. A test may call it again for
  // a second action, but the first action's rows are then gone from the grid.
  void Setup(TVelActionButton& action, const QString& caption, const QString& table, const TVelRecordsetPtr& rows) {
    FGrid.Set_RecordSet(QVariant::fromValue(rows));
    action.SetDBGrid(&FAdapter);
    action.ActionInfo().SetCaption(caption);
    TVelParameters g;
    g.SetValue(CU("帐套信息.帐套位置"), QString());
    // This name is also the first part of the window name expected in the issue detail test, so
    // changing it here means changing it there.
    g.SetValue(CU("功能信息.功能名称"), CU("成本测试"));
    g.SetValue(CU("功能信息.功能级别"), 1);
    // The permission entry is the action's own caption, so one fixture serves actions with
    // different captions.
    g.SetValue(CU("功能信息.功能权限"), caption);
    action.SetGlobalParamstr(g.Str());
    TVelParameters s;
    // Table is the prefix of the grid's full field names as well as the session's table name, so
    // it has to match the table given to Rows.
    s.SetValue(CU("会话信息.操作表名"), table);
    action.SetSessionParamstr(s.Str());
  }
  void Run(TVelActionButton& action) {
    // The record handed to Execute starts empty and is not looked at afterwards. Tests judge a run
    // by the server calls, the dialogs and the grid.
    QVariant rec;
    action.Execute(rec);
  }
  // Filters by method name alone and returns copies in the order the server lists its calls.
  // Indexing the result needs at least one match, so a test unsure of that should assert the size
  // first.
  std::vector<TVelFakeCall> CallsOf(const char* method) const {
    std::vector<TVelFakeCall> found;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == QString::fromLatin1(method)) found.push_back(c);
    return found;
  }
  // Gives one entry per call, so comparing it with a list checks the number of calls, their order
  // and their values at once.
  QStringList Sent(const char* method, const char* name) const {
    QStringList out;
    for (const TVelFakeCall& c : CallsOf(method)) out << Value(c.Session, name);
    return out;
  }
  // Needs the full field name with its table prefix, and reads the grid's current record set,
  // which later Setup calls replace.
  QString Cell(int row, const QString& field) const { return FGrid.DataSet()->ValueAt(row, FGrid.DataSet()->FieldIndex(field)).toString(); }
  // The progress window runs its step; then the rate questions are
  // answered in turn (a negative answer cancels), noting each prompt.
  void AnswerRates(const QList<double>& answers) {
    // Queued answers are used up in order, so the progress window's entry has to be queued before
    // the rate answers. Without it the first rate would be spent on the wrong window.
    FDialogs.QueueModal([](QObject*) { return int(mrCancel); });
    for (double a : answers)
      FDialogs.QueueModal([this, a](QObject* o) {
        // If a different window turns up, it is cancelled and no prompt is noted, so the test
        // fails on the prompt list instead of on a null pointer.
        auto* f = qobject_cast<Tfrm_dlg_float_input_box*>(o);
        if (!f) return int(mrCancel);
        // Noted before the answer is given, so a question that is then cancelled still counts as
        // asked.
        FPrompts << f->windowTitle() + QLatin1Char(' ') + f->Prompt();
        if (a < 0) return int(mrCancel);
        f->FControl1->Set_Value(a);
        // Clicks the real button instead of returning mrOk, so that the dialog's own OK handling
        // runs on the value.
        f->btn_ok->click();
        return f->result();
      });
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVELDBGrids FGrid;
  // Constructed with the address of FGrid, so it must stay declared below it: members are built in
  // declaration order and destroyed in reverse.
  TVelGridActionAdapter FAdapter{&FGrid};
  // Filled by AnswerRates and separate from the message texts kept in FDialogs. A test that runs
  // twice has to clear it itself.
  QStringList FPrompts;
};

// The same list goes to Rows and to Echo, so the reply's names match the grid's. The test rows are
// positional: voucher, item, quantity, price, cost, cost price, status.
const QStringList kReceiptFields{QStringLiteral("sVocno"), QStringLiteral("sItemName"), QStringLiteral("nRecQty"), QStringLiteral("nRecPrice"),
                                 QStringLiteral("mRecCost"), QStringLiteral("nRecCostPrice"), QStringLiteral("sCalcStatus")};

TEST_F(CostActionsTest, ReceiptPricingRoundsHalvesToTheEvenCentAndSkipsPricedRows) {
  TInvTrxDetailRecCalc action;
  const QString t = QStringLiteral("stk_trx_detail");
  // R1, R2 and R4 are open and have a price, R3 is already marked 已核, and R5 has price 0. An empty
  // status and 未核 both count as open.
  Setup(action, CU("入库核价"), t,
        Rows(t, kReceiptFields,
             {{QStringLiteral("R1"), CU("甲"), 1, 0.125, 0, 0, QString()},
              {QStringLiteral("R2"), CU("乙"), 1, 0.375, 0, 0, CU("未核")},
              {QStringLiteral("R3"), CU("丙"), 2, 3, 6, 3, CU("已核")},
              {QStringLiteral("R4"), CU("丁"), 4, 0.125, 0, 0, QString()},
              {QStringLiteral("R5"), CU("戊"), 1, 0, 0, 0, QString()}}));
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, kReceiptFields));
  // The Yes answers the question about R5. It lets the run go on but does not price the row, which
  // is why R5 is missing from the updates below.
  FDialogs.QueueAnswer(mrYes);
  Run(action);
  EXPECT_EQ(Sent("update", "sVocno"), (QStringList{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R4")}));
  // 1 × 0.125 gives 0.12 and 1 × 0.375 gives 0.38: both are exact halves of a cent in binary, and
  // each goes to the even neighbour. 4 × 0.125 is 0.5 and needs no rounding.
  EXPECT_EQ(Sent("update", "mRecCost"), (QStringList{QStringLiteral("0.12"), QStringLiteral("0.38"), QStringLiteral("0.5")}));
  // The cost price is the unrounded receipt price. Dividing the rounded cost by the quantity would
  // give 0.12 for R1 instead of 0.125.
  EXPECT_EQ(Sent("update", "nRecCostPrice"), (QStringList{QStringLiteral("0.125"), QStringLiteral("0.375"), QStringLiteral("0.125")}));
  EXPECT_EQ(Sent("update", "sCalcStatus"), QStringList(3, CU("已核")));
  EXPECT_EQ(Sent("update", "会话信息.操作名称"), QStringList(3, CU("修改")));
  EXPECT_EQ(Value(CallsOf("update")[0].Record, "stk_trx_detail_sVocno"), QStringLiteral("R1")) << "the record under full names";
  // Comparing the whole list also shows that no other message appeared, neither for the skipped R3
  // nor at the end of the run.
  EXPECT_EQ(FDialogs.Texts(), QStringList{CU("入库单号为“R5”，存货名称为“戊”的入库记录，其入库单价为0，是否继续？")});
  EXPECT_EQ(Cell(0, t + QStringLiteral("_mRecCost")), QStringLiteral("0.12")) << "the grid shows the stored row";
  EXPECT_EQ(Cell(4, t + QStringLiteral("_sCalcStatus")), QString()) << "the zero-price row stays unpriced";
}

TEST_F(CostActionsTest, ReceiptPricingEndsAtANoOrARefusal) {
  const QString t = QStringLiteral("stk_trx_detail");
  // The refused numbers are rids, which Rows assigns by position, so 2 means R2.
  const struct {
    const char* name;
    QList<QVariantList> rows;
    QList<int> refused;
    QStringList sent;
  } cases[] = {
      {"zero price answered No",
       {{QStringLiteral("R1"), CU("甲"), 1, 2, 0, 0, QString()}, {QStringLiteral("R2"), CU("乙"), 1, 0, 0, 0, QString()},
        {QStringLiteral("R3"), CU("丙"), 1, 2, 0, 0, QString()}},
       {},
       {QStringLiteral("R1")}},
      {"the second refused",
       {{QStringLiteral("R1"), CU("甲"), 1, 2, 0, 0, QString()}, {QStringLiteral("R2"), CU("乙"), 1, 2, 0, 0, QString()},
        {QStringLiteral("R3"), CU("丙"), 1, 2, 0, 0, QString()}},
       {2},
       {QStringLiteral("R1"), QStringLiteral("R2")}},
  };
  for (const auto& k : cases) {
    // The cases share the fixture's server and dialogs. Without clearing, the first case's calls
    // would show up in the second case's list.
    FServer.ClearCalls();
    FDialogs.Clear();
    TInvTrxDetailRecCalc action;
    Setup(action, CU("入库核价"), t, Rows(t, kReceiptFields, k.rows));
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, kReceiptFields, k.refused));
    // The No is meant for R2's zero price in the first case. The second case has no zero price to
    // ask about and ends through the server's refusal.
    FDialogs.QueueAnswer(mrNo);
    Run(action);
    // The two endings differ in the second row: after a No, R2 is not sent at all, while a refused
    // R2 was sent and so is in the list.
    EXPECT_EQ(Sent("update", "sVocno"), k.sent) << k.name;
    EXPECT_EQ(Cell(2, t + QStringLiteral("_sCalcStatus")), QString()) << k.name << ": the last row untouched";
  }
}

TEST_F(CostActionsTest, SettlementCostRewritesEveryRowAndBothAreDisabledOnAnEmptyGrid) {
  const QString t = QStringLiteral("acc_inventory");
  const QStringList fields{QStringLiteral("sVocno"), QStringLiteral("nRecPrice"), QStringLiteral("mRecCost"), QStringLiteral("nPrice"),
                           QStringLiteral("mCost"), QStringLiteral("sCalcStatus")};
  Tacc_inventory_set_cost action;
  // A1 is already marked 已核 and A3 has receipt price 0. Receipt pricing would skip the one and ask
  // about the other; this action sends both without a question.
  Setup(action, CU("结算成本设置"), t,
        Rows(t, fields,
             {{QStringLiteral("A1"), 2.5, 10, 0, 0, CU("已核")}, {QStringLiteral("A2"), 1.25, 5, 9, 9, CU("未核")},
              {QStringLiteral("A3"), 0, 0, 1, 1, QString()}}));
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, fields));
  EXPECT_TRUE(action.Enabled());
  Run(action);
  // The receipt price and cost are copied over whatever stood there: A2's 9 and 9 become 1.25 and
  // 5, and A3's 1 and 1 become 0 and 0.
  EXPECT_EQ(Sent("update", "nPrice"), (QStringList{QStringLiteral("2.5"), QStringLiteral("1.25"), QStringLiteral("0")}));
  EXPECT_EQ(Sent("update", "mCost"), (QStringList{QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("0")}));
  EXPECT_EQ(Cell(1, t + QStringLiteral("_nPrice")), QStringLiteral("1.25"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << "no closing message";

  // Swaps the rows under the action that has just run. Its enabled state must follow the grid's
  // current record set, not the one it was set up with.
  FGrid.Set_RecordSet(QVariant::fromValue(Rows(t, fields, {})));
  TInvTrxDetailRecCalc pricing;
  // Binding the grid is enough for the enabled state; the captions and parameters of Setup are not
  // needed for it.
  pricing.SetDBGrid(&FAdapter);
  EXPECT_FALSE(action.Enabled());
  EXPECT_FALSE(pricing.Enabled());
}

// The order matters to both the rows of BookRows and the reply built by Echo. The currency comes
// second and the quantity third.
const QStringList kBookFields{QStringLiteral("sItemCode"), QStringLiteral("sCurrency"), QStringLiteral("nConfirmQty"), QStringLiteral("nCostPrice"),
                              QStringLiteral("mCost"), QStringLiteral("sCalcCost")};

// The sales book's rows: USD 1 and 3, EUR 2, home currency 1, usd 1.
TVelRecordsetPtr BookRows() {
  // P5 repeats the dollar in lower case to show that the rate already given for USD is found
  // regardless of case.
  return Rows(QStringLiteral("sal_book"), kBookFields,
              {{QStringLiteral("P1"), QStringLiteral("USD"), 1, 0, 0, QString()},
               {QStringLiteral("P2"), QStringLiteral("USD"), 3, 0, 0, QString()},
               {QStringLiteral("P3"), QStringLiteral("EUR"), 2, 0, 0, QString()},
               {QStringLiteral("P4"), QString(), 1, 0, 0, QString()},
               {QStringLiteral("P5"), QStringLiteral("usd"), 1, 0, 0, QString()}});
}

TEST_F(CostActionsTest, SalesBookCostAsksEachCurrencysRateOncePerRunAndRefusesZero) {
  const QString t = QStringLiteral("sal_book");
  TSalBookCostCalcByInventory action;
  Setup(action, CU("成本核算"), t, BookRows());
  TVelCallResult cost;
  cost.result = 1;
  TVelRecordsetPtr one = TVelRecordset::Create();
  one->AddField(QStringLiteral("nCostPrice"), TVelFieldType::ftFloat);
  // Each cost query gets the same 1.0, so differences between the rows' results come from the rate
  // and the quantity alone.
  one->AppendRecord({1.0});
  cost.rstrs = QVariant::fromValue(one);
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), cost);
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, kBookFields));
  // USD 8; EUR 0 (refused, asked again), then 4.
  AnswerRates({8, 0, 4});
  Run(action);
  const QString ask = CU("汇率 请输入将 %1 换成本位币的汇率：");
  // EUR appears twice because the zero rate was refused and asked again. USD appears once for
  // three rows, P5 among them, and P4 needs no rate.
  EXPECT_EQ(FPrompts, (QStringList{ask.arg(QStringLiteral("USD")), ask.arg(QStringLiteral("EUR")), ask.arg(QStringLiteral("EUR"))}));
  EXPECT_EQ(FDialogs.Texts(), QStringList{CU("汇率必须大于零。")});
  // The cost is queried per row, five times, although the rate is asked per currency.
  EXPECT_EQ(Sent("query", "会话信息.操作名称"), QStringList(5, CU("存货核算成本查询")));
  EXPECT_EQ(Sent("query", "sItemCode").first(), QStringLiteral("P1")) << "the row's short names";
  // 1 ÷ 8 = 0.125: 0.12 for one, 0.38 for three; 1 ÷ 4 × 2; home 1.
  EXPECT_EQ(Sent("update", "nCostPrice"),
            (QStringList{QStringLiteral("0.125"), QStringLiteral("0.125"), QStringLiteral("0.25"), QStringLiteral("1"), QStringLiteral("0.125")}));
  EXPECT_EQ(Sent("update", "mCost"),
            (QStringList{QStringLiteral("0.12"), QStringLiteral("0.38"), QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("0.12")}));
  EXPECT_EQ(Sent("update", "sCalcCost"), QStringList(5, CU("是")));
  EXPECT_EQ(Cell(1, t + QStringLiteral("_mCost")), QStringLiteral("0.38"));

  // A second run asks again; cancelling EUR ends the run before that row.
  FServer.ClearCalls();
  FPrompts.clear();
  // A rate of 2 for USD, then a cancel for EUR, by the negative-number convention of AnswerRates.
  // The call also queues a new entry for the second run's progress window.
  AnswerRates({2, -1});
  Run(action);
  EXPECT_EQ(FPrompts, (QStringList{ask.arg(QStringLiteral("USD")), ask.arg(QStringLiteral("EUR"))}));
  // P1 and P2 are sent again although the first run had set their sCalcCost to 是, so that mark
  // does not make a row be skipped. P4 and P5 come after the cancelled row and are not reached.
  EXPECT_EQ(Sent("update", "sItemCode"), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
}

// The base run has no cost source: it walks every row and changes none.
class TCountedBookCost : public TSalBookCostCalc {
public:
  // Public, so the test can compare it with the number of grid rows after the run.
  int Asked = 0;
  bool GetCostPrice(double& Price) override {
    ++Asked;
    // Passes the base's answer through unchanged; the override counts the question and has no
    // effect on the outcome.
    return TSalBookCostCalc::GetCostPrice(Price);
  }
};

TEST_F(CostActionsTest, SalesBookRowsWithoutACostAreLeftAsTheyAre) {
  const QString t = QStringLiteral("sal_book");
  TCountedBookCost base;
  Setup(base, CU("成本核算"), t, BookRows());
  Run(base);
  // One question per row shows that a missing cost does not end the run, unlike a cancelled rate.
  EXPECT_EQ(base.Asked, 5);
  EXPECT_TRUE(CallsOf("update").empty());

  // A product cost query without a row skips that row without a rate.
  TSalBookCostCalcByProduct byProduct;
  Setup(byProduct, CU("成本核算"), t, BookRows());
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    // The result is 1 even when no record follows. The case tested is a successful query that
    // found nothing, not a failed one.
    r.result = 1;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("nCostPrice"), TVelFieldType::ftFloat);
    // P4 is the home-currency row, so its 2.5 can be used without a rate.
    if (Value(call.Session, "sItemCode") == QStringLiteral("P4")) rs->AppendRecord({2.5});
    r.rstrs = QVariant::fromValue(rs);
    return r;
  });
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, kBookFields));
  Run(byProduct);
  EXPECT_EQ(Sent("query", "会话信息.操作名称"), QStringList(5, CU("产品核算成本查询")));
  // All five rows are queried, but the four without a record cause no update, so their cost fields
  // keep their old values.
  EXPECT_EQ(Sent("update", "sItemCode"), QStringList{QStringLiteral("P4")});
  EXPECT_EQ(Sent("update", "nCostPrice"), QStringList{QStringLiteral("2.5")});
  EXPECT_EQ(FPrompts, QStringList()) << "no rate asked";
}

TEST_F(CostActionsTest, SuggestedQuantitiesAreSentOncePerLineOfTheSelectedOrders) {
  const QString t = QStringLiteral("pur_order");
  // The first two rows belong to the same order, as in a grid that shows an order once per line.
  TVelRecordsetPtr rows = Rows(t, {QStringLiteral("vid"), QStringLiteral("sVocno")},
                               {{1, QStringLiteral("CG1")}, {1, QStringLiteral("CG1")}, {2, QStringLiteral("CG2")}, {3, QStringLiteral("CG3")}});
  TPurOrderSetSuggestQty action;
  Setup(action, CU("建议数量"), t, rows);
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall&) {
    TVelCallResult r;
    r.result = 1;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("pur_order_rid"), TVelFieldType::ftInteger);
    rs->AddField(QStringLiteral("pur_order_vid"), TVelFieldType::ftInteger);
    for (const QVariantList& line : {QVariantList{1, 1}, QVariantList{2, 1}, QVariantList{3, 2}}) rs->AppendRecord(line);
    r.rstrs = QVariant::fromValue(rs);
    return r;
  });
  // Nothing selected: nothing happens.
  Run(action);
  EXPECT_EQ(FServer.CallCount(), 0);
  EXPECT_EQ(FDialogs.ModalCount(), 0);

  // Leaves out the last row, whose order 3 must then not appear in the where clause.
  FGrid.SelectRows({0, 1, 2});
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmPurOrderSetSuggestQtySet*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), CU("建议数量设置"));
    EXPECT_EQ(d->flt_percent->_Value().toDouble(), 0.0);
    d->dat_begin->Set_Value(QDate(2031, 5, 1));
    d->dat_end->Set_Value(QDate(2031, 5, 31));
    // Replaces the initial 0 by an empty value, to test how an empty markup is sent.
    d->flt_percent->Set_Value(QVariant());
    d->btn_ok->click();
    return d->ModalResult();
  });
  Run(action);
  // An assertion that stops the test, because the next line indexes the first call.
  ASSERT_EQ(CallsOf("query").size(), 1u);
  // The list has one entry per selected row and is not freed of duplicates. Order 1 is named
  // twice, which does no harm in an IN list.
  EXPECT_EQ(Value(CallsOf("query")[0].Session, "wherestr"), QStringLiteral(" WHERE pur_order.vid IN (1, 1, 2)"));
  // The updates follow the lines the query returned, not the grid's selection, so the doubled
  // order does not double them.
  EXPECT_EQ(Sent("update", "pur_order_rid"), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}))
      << "one update per line, though the order was selected twice";
  EXPECT_EQ(Sent("update", "nPercent"), QStringList(3, QStringLiteral("0"))) << "an empty markup is 0";
  // Compares the first ten characters, so a time part after the date would not matter.
  EXPECT_EQ(Sent("update", "dBeginDate").first().left(10), QStringLiteral("2031-05-01"));
  EXPECT_EQ(Sent("update", "dEndDate").first().left(10), QStringLiteral("2031-05-31"));
  EXPECT_EQ(Sent("update", "会话信息.操作名称"), QStringList(3, CU("设置建议数量")));
}

// 价格设置 of the selected rows' vouchers: the quote, else the uniform price
// when the quote is exactly 0; a negative quote leaves the line; two rows
// of one voucher price it twice; an approved line refuses its voucher.
TEST_F(CostActionsTest, VoucherPricesTakeTheQuoteElseTheUniformPrice) {
  const QString t = QStringLiteral("sal_order_detail");
  TSalTrxDetailSetPrice action;
  Setup(action, CU("价格设置"), t,
        Rows(t, {QStringLiteral("vid"), QStringLiteral("sProductCode")},
             {{7, QStringLiteral("A")}, {7, QStringLiteral("B")}, {8, QStringLiteral("C")}}));
  // Voucher 7: lines A (quote 0, uniform 12.5) and B (quote -1); voucher 8:
  // line C approved.
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& call) {
    const TVelParameters s(call.Session);
    const QString op = s.GetValue(CU("会话信息.操作名称")).toString();
    TVelCallResult r;
    r.result = 1;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    if (op == CU("查询")) {
      // The listing's where clause ends in the voucher number, which is enough to tell voucher 8
      // from voucher 7.
      const bool eight = s.GetValue(QStringLiteral("wherestr")).toString().endsWith(QStringLiteral("= 8"));
      for (const char* f : {"sal_order_detail_rid", "sal_order_detail_sProductCode", "sal_order_detail_hChecked", "sal_order_sCustomerCode"})
        rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 20);
      // The third value is hChecked; 是 marks the line as approved.
      if (eight)
        rs->AppendRecord({3, QStringLiteral("C"), CU("是"), QStringLiteral("K2")});
      else
        for (const QVariantList& l : {QVariantList{1, QStringLiteral("A"), QString(), QStringLiteral("K1")},
                                      QVariantList{2, QStringLiteral("B"), QString(), QStringLiteral("K1")}})
          rs->AppendRecord(l);
    } else {
      rs->AddField(QStringLiteral("nPrice"), TVelFieldType::ftWideString, 20);
      const QString item = s.GetValue(QStringLiteral("sProductCode")).toString();
      rs->AppendRecord({op == CU("客户报价") ? (item == QStringLiteral("A") ? QStringLiteral("0") : QStringLiteral("-1")) : QStringLiteral("12.5")});
    }
    r.rstrs = QVariant::fromValue(rs);
    return r;
  });
  FGrid.SelectRows({0, 1, 2});
  Run(action);
  QStringList asked;
  for (const TVelFakeCall& c : CallsOf("query"))
    asked << Value(c.Session, "会话信息.操作名称") + QLatin1Char(' ') + Value(c.Session, "sProductCode");
  // The space after 查询 is the separator before an empty product code, as the listing carries none.
  // B has no 统一定价 entry: its quote of -1 is not 0, so the uniform price is not asked for.
  const QStringList voucher{CU("查询 "), CU("客户报价 A"), CU("统一定价 A"), CU("客户报价 B")};
  // Nine queries in all: four for each of the two rows of voucher 7, and the listing alone for
  // voucher 8, which is refused before a price is asked.
  EXPECT_EQ(asked, voucher + voucher + QStringList{CU("查询 ")}) << "two rows of voucher 7 price it twice";
  // Rid 1 is line A, once per pass over voucher 7. Line B has rid 2 and is not sent, since a
  // negative quote is not stored.
  EXPECT_EQ(Sent("update", "rid"), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
  EXPECT_EQ(Sent("update", "nPrice"), (QStringList{QStringLiteral("12.5"), QStringLiteral("12.5")}));
  EXPECT_EQ(Sent("update", "会话信息.操作名称"), QStringList(2, CU("价格设置")));
  EXPECT_EQ(Value(CallsOf("query")[0].Session, "wherestr"), QStringLiteral(" WHERE sal_order_detail.vid = 7"));
  // Index 1 is the quote query for line A, right after the listing. The line's own sProductCode is
  // sent under its short name, as the list above shows.
  EXPECT_EQ(Value(CallsOf("query")[1].Session, "sal_order_sCustomerCode"), QStringLiteral("K1")) << "a joined field under its full name";
  EXPECT_EQ(FDialogs.Texts(), QStringList{CU("当前单据已经被审核，不允许修改。")});
}

// The book members' questions, answered in turn: a text or a date.
void AnswerText(TVelDialogRecorder& dialogs, const QString& text, QString* prefilled = nullptr) {
  // The lambda runs later, inside Run, and writes through the pointer then. The caller's string
  // must live until the run is over.
  dialogs.QueueModal([text, prefilled](QObject* o) {
    auto* f = qobject_cast<Tfrm_dlg_input_box*>(o);
    if (!f) return int(mrCancel);
    // Read before the new text is set; afterwards the value the dialog opened with would be lost.
    if (prefilled) *prefilled = f->FControl1->_Value().toString();
    f->FControl1->Set_Value(text);
    f->btn_ok->click();
    return f->result();
  });
}

const QStringList kBookRowFields{QStringLiteral("sVocno"), QStringLiteral("sInvno"), QStringLiteral("sInvUnit"), QStringLiteral("sGrade")};

// Book rows of these numbers with the joined issue quantity
// "stk_trx_detail_nIssQty".
TVelRecordsetPtr BookRows(const QString& table, const QStringList& vocnos, double issued = 0) {
  // Built by hand instead of through Rows, which would put the table's prefix before the joined
  // column's name as well.
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(table + QStringLiteral("_rid"), TVelFieldType::ftInteger);
  for (const QString& f : kBookRowFields) rs->AddField(table + QLatin1Char('_') + f, TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("stk_trx_detail_nIssQty"), TVelFieldType::ftFloat);
  int rid = 0;
  // The values are rid, voucher number, three empty texts for the other book fields, and the same
  // issue quantity for each row. A new entry in kBookRowFields needs a value here too.
  for (const QString& v : vocnos) rs->AppendRecord({++rid, v, QString(), QString(), QString(), issued});
  return rs;
}

TEST_F(CostActionsTest, InvoiceNumbersStopAtTheFirstRefusalAndJoinedFieldsKeepTheirNames) {
  const QString t = QStringLiteral("pur_book");
  TVelRecordsetPtr rows = BookRows(t, {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")});
  Tpur_book_set_invno action;
  Setup(action, CU("发票号码"), t, rows);
  // Refuses rid 2, which is R2.
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, kBookRowFields, {2}));
  FGrid.SelectRows({0, 1, 2});
  // One queued answer covers three rows: the number is asked once and then used for the whole
  // selection.
  AnswerText(FDialogs, QStringLiteral("FP-9"));
  Run(action);
  // R2 is in the list because it was sent before the server refused it. The run then ends, so R3
  // is not sent.
  EXPECT_EQ(Sent("update", "sVocno"), (QStringList{QStringLiteral("R1"), QStringLiteral("R2")})) << "the third is not touched";
  EXPECT_EQ(Sent("update", "sInvno"), QStringList(2, QStringLiteral("FP-9")));
  EXPECT_EQ(Sent("update", "rid"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_TRUE(TVelParameters(CallsOf("update")[0].Session).Exists(QStringLiteral("stk_trx_detail_nIssQty"))) << "a joined field under its full name";
  EXPECT_EQ(Cell(0, t + QStringLiteral("_sInvno")), QStringLiteral("FP-9"));
  EXPECT_EQ(Cell(2, t + QStringLiteral("_sInvno")), QString());
}

TEST_F(CostActionsTest, TheInvoicingUnitIsPrefilledAndGoesToEveryRowUnderCutNames) {
  const QString t = QStringLiteral("sal_book");
  TVelRecordsetPtr rows = BookRows(t, {QStringLiteral("S1"), QStringLiteral("S2")});
  Tsal_book_set_invunit action;
  Setup(action, CU("代开票设置"), t, rows);
  TVelParameters record;
  // The grid's own sInvUnit cells are empty, so the text found in the dialog must come from this
  // current record, stored under its full field name.
  record.SetValue(QStringLiteral("sal_book_sInvUnit"), CU("甲公司"));
  action.SetRecordParamstr(record.Str());
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, kBookRowFields, {1}));
  // Selects S2 alone although both rows are expected below: this action ignores the selection,
  // unlike the invoice numbers above.
  FGrid.SelectRows({1});
  QString prefilled;
  AnswerText(FDialogs, CU("乙公司"), &prefilled);
  Run(action);
  EXPECT_EQ(prefilled, CU("甲公司"));
  EXPECT_EQ(Sent("update", "sVocno"), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")})) << "every row, past a refusal";
  EXPECT_EQ(Sent("update", "sInvUnit"), QStringList(2, CU("乙公司")));
  // "stk_trx_detail_nIssQty" cut by "sal_book_".length().
  EXPECT_TRUE(TVelParameters(CallsOf("update")[0].Session).Exists(QStringLiteral("etail_nIssQty")));
  EXPECT_EQ(Cell(1, t + QStringLiteral("_sInvUnit")), CU("乙公司"));
}

TEST_F(CostActionsTest, GradesOpeningBalancesAndVerificationWalkEveryRow) {
  const QString t = QStringLiteral("pur_book");
  // A grade for R1 only; R2 stays.
  Tpur_book_update_grade grade;
  Setup(grade, CU("更新品级"), t,
        Rows(t, kBookRowFields, {{QStringLiteral("R1"), QString(), QString(), QString()}, {QStringLiteral("R2"), QString(), QString(), QString()}}));
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), [t](const TVelFakeCall& call) {
    const TVelParameters s(call.Session);
    // The grade is fetched through the "update" method too, so the operation name has to separate
    // the fetch from the write. Writes are passed on to a fresh Echo.
    if (s.GetValue(CU("会话信息.操作名称")).toString() != CU("获取材料品级")) return Echo(t, kBookRowFields)(call);
    TVelCallResult r;
    r.result = 1;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sGrade"), TVelFieldType::ftWideString, 10);
    // R2 gets a successful reply without a record, which must leave the row alone.
    if (s.GetValue(QStringLiteral("sVocno")).toString() == QStringLiteral("R1")) rs->AppendRecord({QStringLiteral("A")});
    r.rstrs = QVariant::fromValue(rs);
    return r;
  });
  Run(grade);
  QStringList sent;
  for (const TVelFakeCall& c : CallsOf("update")) sent << Value(c.Session, "会话信息.操作名称") + QLatin1Char(' ') + Value(c.Session, "sVocno");
  // The order shows that a row is fetched and written before the next one is fetched, not in two
  // passes.
  EXPECT_EQ(sent, (QStringList{CU("获取材料品级 R1"), CU("修改 R1"), CU("获取材料品级 R2")}));
  EXPECT_EQ(Cell(0, t + QStringLiteral("_sGrade")), QStringLiteral("A"));

  // Opening receivables: "enddate" for every row; an empty grid: nothing.
  FServer.ClearCalls();
  FDialogs.Clear();
  Tsal_custom_init_set opening;
  Setup(opening, CU("期初应收设置"), QStringLiteral("sal_custom"),
        Rows(QStringLiteral("sal_custom"), {QStringLiteral("sCode")}, {{QStringLiteral("K1")}, {QStringLiteral("K2")}}));
  // One queued date answer serves both rows.
  FDialogs.QueueModal([](QObject* o) {
    auto* f = qobject_cast<Tfrm_sys_sel_date*>(o);
    if (!f) return int(mrCancel);
    f->dat_begindate->Set_Value(QDate(2012, 12, 31));
    f->btn_Ok->click();
    return f->result();
  });
  Run(opening);
  EXPECT_EQ(Sent("update", "enddate"), QStringList(2, QStringLiteral("2012-12-31")));
  EXPECT_EQ(Sent("update", "会话信息.操作名称"), QStringList(2, CU("期初应收设置")));
  EXPECT_EQ(Sent("update", "会话信息.操作表名"), QStringList(2, QStringLiteral("sal_custom"))) << "the session the function gave stays";
  FServer.ClearCalls();
  FDialogs.Clear();
  // Leaves the grid empty, which the verification step further down also relies on.
  FGrid.Set_RecordSet(QVariant::fromValue(Rows(QStringLiteral("sal_custom"), {QStringLiteral("sCode")}, {})));
  Run(opening);
  EXPECT_EQ(FServer.CallCount(), 0);
  // The date must not even be asked for when there is no row to apply it to.
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());

  // Verification: the joined issue quantity as nIssQty; disabled when empty.
  Tsal_book_verify verify;
  verify.SetDBGrid(&FAdapter);
  // Checked before Setup on purpose: the grid is still the empty one from the step above, and
  // Setup would fill it.
  EXPECT_FALSE(verify.Enabled());
  Setup(verify, CU("核销"), QStringLiteral("sal_book"), BookRows(QStringLiteral("sal_book"), {QStringLiteral("X1")}, 4.5));
  EXPECT_TRUE(verify.Enabled());
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(QStringLiteral("sal_book"), {QStringLiteral("sVocno")}));
  Run(verify);
  // Here the joined quantity is sent under a clean short name, unlike the full name in the invoice
  // number action and the cut one in the invoicing unit action.
  EXPECT_EQ(Sent("update", "nIssQty"), QStringList{QStringLiteral("4.5")});
  EXPECT_EQ(Sent("update", "会话信息.操作表名"), QStringList{QStringLiteral("sal_book")});
}

TEST_F(CostActionsTest, ClosingContractsRemovesEachDoneRowAndStopsAtARefusal) {
  const QString t = QStringLiteral("oom_all_finish");
  Toom_all_finish action;
  Setup(action, CU("结案"), t,
        Rows(t, {QStringLiteral("sContractNo")}, {{QStringLiteral("HT1")}, {QStringLiteral("HT2")}, {QStringLiteral("HT3")}}));
  // Replies with a result alone and no record. Closing needs just the success flag, since a closed
  // row leaves the grid instead of being refreshed.
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    r.result = Value(call.Session, "sContractNo") == QStringLiteral("HT2") ? 0 : 1;
    return r;
  });
  FGrid.SelectRows({0, 1, 2});
  Run(action);
  EXPECT_EQ(Sent("update", "sContractNo"), (QStringList{QStringLiteral("HT1"), QStringLiteral("HT2")}));
  EXPECT_EQ(Sent("update", "会话信息.操作名称"), QStringList(2, CU("结案")));
  // Stops the test if the count is wrong, since the next lines read rows 0 and 1. Just HT1 was
  // removed; the refused HT2 stays and moves up to row 0, so row indexes shift during such a run.
  ASSERT_EQ(FGrid.DataSet()->RecordCount(), 2);
  EXPECT_EQ(Cell(0, t + QStringLiteral("_sContractNo")), QStringLiteral("HT2"));
  EXPECT_EQ(Cell(1, t + QStringLiteral("_sContractNo")), QStringLiteral("HT3"));
}

// Book prices: the sales book's amounts to the cent from quantity, price
// and tax rate; the purchase book's amount from the order price and the
// shipped less returned quantity, halves to the even cent.
TEST_F(CostActionsTest, BookPricesKeepTheirAmountsToTheCent) {
  const QString s = QStringLiteral("sal_book");
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nIssQty"), QStringLiteral("nIssTaxRate"), QStringLiteral("nIssPrice"),
                           QStringLiteral("mIssAmt"), QStringLiteral("mIssNetAmt"), QStringLiteral("mIssTax")};
  Tsal_book_set_price sales;
  // The values are item, quantity, tax rate and price, then the three amounts to be filled in.
  Setup(sales, CU("价格设置"), s, Rows(s, fields, {{QStringLiteral("P1"), 10, 17, 0, 0, 0, 0}, {QStringLiteral("P2"), 3, 13, 0, 0, 0, 0}}));
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    r.result = 1;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("nPrice"), TVelFieldType::ftFloat);
    const bool quote = Value(call.Session, "会话信息.操作名称") == CU("客户报价");
    if (Value(call.Session, "sItemCode") == QStringLiteral("P1"))
      rs->AppendRecord({quote ? 11.7 : 99.0});
    else
      rs->AppendRecord({quote ? 0.0 : 0.3333});
    r.rstrs = QVariant::fromValue(rs);
    return r;
  });
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(s, fields));
  // No row is selected, yet both are priced: the sales action walks the grid, while the purchase
  // action below is given a selection.
  Run(sales);
  // 10 × 11.7 at 17 %: 117 / 100 / 17; 3 × 0.3333 at 13 %: 1.00 / 0.88 / 0.12.
  EXPECT_EQ(Sent("update", "nIssPrice"), (QStringList{QStringLiteral("11.7"), QStringLiteral("0.3333")}));
  // 3 × 0.3333 is 0.9999, which rounds to 1. At 13 % the net amount is 1 / 1.13 = 0.885, rounded
  // to 0.88, and together with the tax of 0.12 it gives the full amount again.
  EXPECT_EQ(Sent("update", "mIssAmt"), (QStringList{QStringLiteral("117"), QStringLiteral("1")}));
  EXPECT_EQ(Sent("update", "mIssNetAmt"), (QStringList{QStringLiteral("100"), QStringLiteral("0.88")}));
  EXPECT_EQ(Sent("update", "mIssTax"), (QStringList{QStringLiteral("17"), QStringLiteral("0.12")}));
  EXPECT_EQ(Sent("update", "会话信息.操作名称"), QStringList(2, CU("修改")));

  FServer.ClearCalls();
  const QString p = QStringLiteral("pur_book");
  const QStringList purchase{QStringLiteral("sItemCode"), QStringLiteral("nShipQty"), QStringLiteral("nBackQty"), QStringLiteral("nPrice"),
                             QStringLiteral("mAmt")};
  Tpur_book_set_price buying;
  // The values are item, shipped quantity, returned quantity, price and amount. Q1 has a return to
  // show that it is taken off the quantity.
  Setup(buying, CU("价格设置"), p, Rows(p, purchase, {{QStringLiteral("Q1"), 3, 1, 0, 0}, {QStringLiteral("Q2"), 1, 0, 0, 0}, {QStringLiteral("Q3"), 1, 0, 0, 0}}));
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    r.result = 1;
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("nPrice"), TVelFieldType::ftFloat);
    const QString item = Value(call.Session, "sItemCode");
    if (item != QStringLiteral("Q3")) rs->AppendRecord({item == QStringLiteral("Q1") ? 2.345 : 0.125});
    r.rstrs = QVariant::fromValue(rs);
    return r;
  });
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(p, purchase));
  FGrid.SelectRows({0, 1, 2});
  Run(buying);
  // Q1 is (3 - 1) × 2.345 = 4.69, Q2 is 1 × 0.125, a half that goes to the even 0.12. Q3's query
  // returned no record, so it is not sent.
  EXPECT_EQ(Sent("update", "mAmt"), (QStringList{QStringLiteral("4.69"), QStringLiteral("0.12")})) << "Q3 has no order price";
  EXPECT_EQ(Cell(0, p + QStringLiteral("_mAmt")), QStringLiteral("4.69"));
  // With nothing to price, this action shows a message, whereas the opening balances stay silent
  // on an empty grid.
  FGrid.Set_RecordSet(QVariant::fromValue(Rows(p, purchase, {})));
  FDialogs.Clear();
  Run(buying);
  EXPECT_EQ(FDialogs.Texts(), QStringList{CU("请选择需要设置价格的记录。")});
}

// 设置对帐单号: "全选" follows the list without changing entries, an empty
// number keeps the dialog open; unticking one of three notes updates the
// other two's rows while the bar counts every row.
TEST_F(CostActionsTest, StatementNumbersGoToTheRowsOfTheTickedNotes) {
  const QString t = QStringLiteral("oem_book");
  const QStringList fields{QStringLiteral("sVocno"), QStringLiteral("sCheckNo")};
  TOemBookSetCheckNo action;
  // JH1 and jh1 differ in case alone and must be listed as two notes, each with its own row.
  Setup(action, CU("设置对帐单号"), t,
        Rows(t, fields, {{QStringLiteral("JH1"), QString()}, {QStringLiteral("JH2"), QString()}, {QStringLiteral("jh1"), QString()},
                         {QStringLiteral("JH3"), QString()}}));
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), Echo(t, fields));
  QStringList listed;
  // Both start at the opposite of the expected value, so the test also fails if the dialog never
  // opens.
  bool allAfterUntick = true, allAfterRetick = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_OemBookSetCheckNo*>(o);
    if (!d) return int(mrCancel);
    listed = d->Items();
    EXPECT_TRUE(d->chk_SelectAll->isChecked());
    // Unticks, ticks and unticks the second note again. The "全选" box is read after the first two
    // steps, and JH2 is left unticked for the update.
    d->lstVocnos->item(1)->setCheckState(Qt::Unchecked);
    allAfterUntick = d->chk_SelectAll->isChecked();
    d->lstVocnos->item(1)->setCheckState(Qt::Checked);
    allAfterRetick = d->chk_SelectAll->isChecked();
    d->lstVocnos->item(1)->setCheckState(Qt::Unchecked);
    // Clicked while the number is still empty: the dialog must show its message and not end with
    // mrOk. The second click, with a number, closes it.
    d->btn_ok->click();
    EXPECT_TRUE(d->result() != mrOk) << "no number yet";
    d->edt_sCheckNo->Set_Value(QStringLiteral("DZ-7"));
    d->btn_ok->click();
    return d->result();
  });
  int max = -1, steps = -1;
  // Queued after the selection dialog because the progress window opens second. The handler drives
  // the work itself through RunAction.
  FDialogs.QueueModal([&](QObject* o) {
    auto* p = qobject_cast<TVelProgressIndicator*>(o);
    if (!p) return int(mrCancel);
    // Read before the work starts, and the position after it, so the two can be compared with the
    // row count.
    max = p->Max();
    p->RunAction();
    steps = p->Position();
    return int(mrOk);
  });
  Run(action);
  EXPECT_EQ(listed, (QStringList{QStringLiteral("JH1"), QStringLiteral("JH2"), QStringLiteral("jh1"), QStringLiteral("JH3")}));
  EXPECT_FALSE(allAfterUntick);
  EXPECT_TRUE(allAfterRetick);
  EXPECT_EQ(FDialogs.Texts(), QStringList{CU("将对帐单号设置为：不允许为空！")});
  // JH2 was unticked and is left out, yet the maximum and the final position below are both 4: a
  // skipped row still moves the bar.
  EXPECT_EQ(Sent("update", "sVocno"), (QStringList{QStringLiteral("JH1"), QStringLiteral("jh1"), QStringLiteral("JH3")}));
  EXPECT_EQ(Sent("update", "sCheckNo"), QStringList(3, QStringLiteral("DZ-7")));
  EXPECT_EQ(max, 4);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(Cell(3, t + QStringLiteral("_sCheckNo")), QStringLiteral("DZ-7"));
  EXPECT_EQ(Cell(1, t + QStringLiteral("_sCheckNo")), QString());
}

// 出库明细: the detail window of "<function>-<caption, \ as ->" with the
// selected lines' rids and the current line under its full names.
TEST_F(CostActionsTest, IssueDetailsOpenOnTheSelectedLines) {
  const QString t = QStringLiteral("sal_trx_detail");
  TSalTrxDetailIssDetail action;
  // The C++ literal holds a single backslash, the character that must turn into "-" in the
  // window's name.
  Setup(action, CU("出库\\明细"), t, Rows(t, {QStringLiteral("sItemCode")}, {{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}}));
  QString function, where, current;
  // The window is opened just to read its parameters and is then cancelled.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_detail*>(o);
    if (!d) return int(mrCancel);
    function = TVelParameters(d->GlobalParamstr()).GetValue(CU("功能信息.功能名称")).toString();
    where = TVelParameters(d->NavParamStr()).GetValue(QStringLiteral("wherestr")).toString();
    current = TVelParameters(d->NavParamStr()).GetValue(QStringLiteral("sal_trx_detail_sItemCode")).toString();
    return int(mrCancel);
  });
  // Selected out of grid order, to fix which order the rids take.
  FGrid.SelectRows({2, 0});
  Run(action);
  EXPECT_EQ(function, CU("成本测试-出库-明细"));
  // The rids follow the order of selection, row 2 first and then row 0, and are not sorted.
  EXPECT_EQ(where, QStringLiteral(" WHERE sal_trx_detail.rid IN (3, 1)"));
  // Checks that the current line is passed on at all; which of the rows is current is left open
  // here.
  EXPECT_FALSE(current.isEmpty());
}

}  // namespace CostActions
