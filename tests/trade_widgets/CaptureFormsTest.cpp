// The trade module's hand-over windows against a recording fake server:
// receipts from purchase lines (the lot and supplier mark as set, one line
// per serial unit in one voucher, Cancel ending the run), shipping notices
// cut to the stock on hand, issues taken first-in-first-out, and the
// quality checks that make nothing.
#include "VelTestDialogDriver.h"
#include "VelTestCaptureForms.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelCustomDBEdit.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "modules/trade/widgets/InvTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/MekStkTrxDetailIssueCapture_frm.h"
#include "modules/trade/widgets/StkTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/UamCostCalc_frm.h"
#include "statements/VelPeriodManager.h"
#include "modules/trade/widgets/StkTrxDetailDrawCapture_frm.h"
#include "platform/ado/VelRecordset.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test opens a capture form on a few literal source rows, runs GenerateRecords, and reads
// back what the form sent to the fake server as insert calls. The fixture owns that server and the
// dialog recorder, so answers have to be queued before the call that opens the dialogs, in the
// order the form asks. Case loops share one fixture and therefore clear the recorded calls between
// rounds. Besides the inserts, several tests count the rows left in the grid: a row that was dealt
// with leaves it, while a refused, cancelled or unhandled one stays.
QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

// The target: table stk with the fields the forms fill.
std::shared_ptr<TVelFunctionSchema> TargetSchema() {
  // One target serves all the forms opened here, so a column added for one form is also seen by
  // the others.
  QStringList fields;
  for (const char* field : {"sVocno", "sRefno", "sRotno", "sUnitName", "sItemIdNo", "sSerialNoMgr", "sSerialNo", "nRecQty", "nBalQty",
                            "nNotifyQty", "sItemCode", "sCurrency", "nRecPrice", "mRecAmt", "mFee", "nPrice", "mAmt"})
    fields << QString::fromLatin1(field);
  return VelTestCaptureTarget(QStringLiteral("stk"), fields);
}

// GoogleTest builds a new fixture object for each test, so recorded calls, queued dialogs and the
// voucher counter start fresh there. Within one test they pile up until the test clears them.
class CaptureFormsTest : public ::testing::Test {
protected:
  // Runs before each test, so the registration has to tolerate being repeated within one process.
  void SetUp() override { RegisterWorkflowClasses(); }

  // The form on these rows, every one ticked.
  template <class TBase>
  std::unique_ptr<TVelTestCaptureForm<TBase>> Open(const QStringList& Fields, const QList<QVariantList>& Values) {
    // TargetSchema is handed over as a function, not as a schema already built.
    return VelTestOpenCapture<TBase>(FServer, TargetSchema, Fields, Values);
  }
  // Every insert's session values of these names, one line per insert.
  QStringList Inserted(const QStringList& Names) const { return VelTestInserted(FServer, Names); }
  // Inserts answer a row of voucher "RK-<n>".
  void InsertsAnswerVouchers() {
    // Plays the server's voucher numbering: an insert without sVocno gets the next number, and one
    // that brings a number gets the same number back. Starting from FInserts 0, the first insert
    // is answered RK-1; the second sends RK-1, gets RK-1 and leaves the counter at 1. The lambda
    // reaches FInserts through this, so it may only be called while the fixture lives.
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [this](const TVelFakeCall& c) {
      const QString sent = TVelParameters(c.Session).GetValue(QStringLiteral("sVocno")).toString();
      TVelRecordsetPtr rs = TVelRecordset::Create();
      // The answered column has the table name stk in front, while the next insert sends the value
      // under the plain name sVocno.
      rs->AddField(QStringLiteral("stk_sVocno"), TVelFieldType::ftWideString, 20);
      rs->AppendRecord({sent.isEmpty() ? QStringLiteral("RK-%1").arg(++FInserts) : sent});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
  }
  // Queues the answer to one serial number prompt; several calls answer several prompts in the
  // order they were made. An empty text presses BitBtn2 instead of OK, so this helper cannot
  // confirm an empty number.
  void Serial(const QString& Text) {
    DriveDialog<Tfrm_dlg_input_box>(FDialogs, [Text](Tfrm_dlg_input_box& f) {
      EXPECT_EQ(f.windowTitle(), FU("商品序列号"));
      if (Text.isEmpty()) {
        f.BitBtn2->click();
        return;
      }
      f.FControl1->setText(Text);
      f.btn_ok->click();
    });
  }
  // Counts what is still in the grid's data set after a run, which is how the tests tell finished
  // source rows from kept ones.
  int RowsLeft(Tfrm_sys_capture& Form) const { return Form.Grid()->DataSet()->RecordCount(); }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  // Vouchers handed out so far. A loop that expects each case to begin at RK-1 has to set it back
  // to 0.
  int FInserts = 0;
};

// The rows below give their values in this column order: {CG-1, 华东纸业, 否, 5} is order number, unit
// name, serial management and quantity. The third value decides between one insert for the line
// (否) and one for each unit (是).
const QStringList kPurchase{QStringLiteral("sRefno"), QStringLiteral("sUnitName"), QStringLiteral("sSerialNoMgr"), QStringLiteral("nRecQty")};

TEST_F(CaptureFormsTest, PurchaseLinesFillTheLotAndSupplierMarkAsSet) {
  struct Case {
    const char* What;
    const char* Lot;   // the radio ticked in "设置"
    const char* Mark;
    // A dash and an empty text are different results. "- " is a dash for the lot and empty text
    // for the mark, whereas " 华东纸业" is an empty lot followed by the unit name.
    QString Expected;  // "sRotno sItemIdNo"
  } const cases[] = {
      {"the order number, the supplier", "rdoSetRotnoAsVocno", "rdoSetItemNoAsUnitName", FU("CG-1 华东纸业")},
      {"a new lot, no mark", "rdoSetRotnoAsNew", "rdoSetItemNoAsEmpty", FU("- ")},
      {"no lot", "rdoSetRotnoAsEmpty", "rdoSetItemNoAsUnitName", FU(" 华东纸业")},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    // A new form for each case brings the source row back, since the previous run took it out of
    // its grid.
    auto form = Open<TfrmStkTrxDetailCaptureFromPurchase>(kPurchase, {{QStringLiteral("CG-1"), FU("华东纸业"), FU("否"), 5}});
    // The driver is queued first because the dialog opens inside ConfirmBeforeCapture, which does
    // not return before the dialog is closed.
    DriveDialog<TfrmStkTrxDetailCaptureFromPurchaseConfig>(FDialogs, [&](TfrmStkTrxDetailCaptureFromPurchaseConfig& d) {
      EXPECT_EQ(d.windowTitle(), FU("设置"));
      // Checked again in each round, these defaults also show that a choice made in one case does
      // not carry over to the next form.
      EXPECT_TRUE(d.rdoSetRotnoAsNew->isChecked());
      EXPECT_TRUE(d.rdoSetItemNoAsUnitName->isChecked());
      // findChild searches by object name, so the names in the cases must match those in the
      // dialog; without a match it returns null.
      d.findChild<QRadioButton*>(QString::fromLatin1(k.Lot))->setChecked(true);
      d.findChild<QRadioButton*>(QString::fromLatin1(k.Mark))->setChecked(true);
      d.btn_ok->click();
    });
    ASSERT_TRUE(form->ConfirmBeforeCapture()) << k.What;
    form->GenerateRecords(nullptr);
    EXPECT_EQ(Inserted({QStringLiteral("sRotno"), QStringLiteral("sItemIdNo")}), QStringList{k.Expected}) << k.What;
    EXPECT_EQ(RowsLeft(*form), 0) << k.What;
  }
  // Cancel in "设置": nothing runs.
  auto form = Open<TfrmStkTrxDetailCaptureFromPurchase>(kPurchase, {{QStringLiteral("CG-1"), FU("华东纸业"), FU("否"), 5}});
  DriveDialog<TfrmStkTrxDetailCaptureFromPurchaseConfig>(FDialogs, [](TfrmStkTrxDetailCaptureFromPurchaseConfig& d) { d.BitBtn2->click(); });
  EXPECT_FALSE(form->ConfirmBeforeCapture());
}

// With three units the form asks three times. S1 goes out without a voucher and is answered RK-1,
// and S2 and S3 then carry RK-1. A quantity of 2.5 is cut to two whole units, so the half unit
// gets neither a prompt nor a record.
TEST_F(CaptureFormsTest, ASerialLineMakesOneReceiptLinePerUnitInOneVoucher) {
  struct Case {
    const char* What;
    double Qty;
    QStringList Serials;  // answers; an empty one cancels
    QStringList Lines;    // "nRecQty sSerialNo sVocno" of every insert
    // The source row leaves only when its units have been gone through, and a quantity of 0 counts
    // as that. A cancel part way keeps the row although S1 has already been inserted.
    int Left;             // source rows left
  } const cases[] = {
      {"three units", 3, {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")},
       {QStringLiteral("1 S1 -"), QStringLiteral("1 S2 RK-1"), QStringLiteral("1 S3 RK-1")}, 0},
      {"2.5 units ask two", 2.5, {QStringLiteral("S1"), QStringLiteral("S2")}, {QStringLiteral("1 S1 -"), QStringLiteral("1 S2 RK-1")}, 0},
      {"none asks nothing", 0, {}, {}, 0},
      {"cancel at the second keeps the first", 3, {QStringLiteral("S1"), QString()}, {QStringLiteral("1 S1 -")}, 1},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    // Without this the second case would be given RK-2, because the first has already used RK-1.
    FInserts = 0;
    auto form = Open<TfrmStkTrxDetailCaptureFromPurchase>(kPurchase, {{QStringLiteral("CG-2"), FU("华东纸业"), FU("是"), k.Qty}});
    InsertsAnswerVouchers();
    // Only as many answers are queued as prompts are expected; in the cancel case the third unit
    // must not ask any more.
    for (const QString& s : k.Serials) Serial(s);
    form->GenerateRecords(nullptr);
    EXPECT_EQ(Inserted({QStringLiteral("nRecQty"), QStringLiteral("sSerialNo"), QStringLiteral("sVocno")}), k.Lines) << k.What;
    EXPECT_EQ(RowsLeft(*form), k.Left) << k.What;
  }
}

// The quantity to notify is 10 throughout. Against a stock of 4, yes sends 4 and no sends the full
// 10. Against -2, yes sends 0 and not -2, and the record is still inserted.
TEST_F(CaptureFormsTest, ANoticeAboveTheStockMayBeCutToIt) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nBalQty"), QStringLiteral("nNotifyQty")};
  struct Case {
    const char* What;
    // Goes into nBalQty, the figure the form compares with the 10 in nNotifyQty.
    double Stock;
    int Answer;       // 0: no question expected
    QString Notified;
  } const cases[] = {
      {"yes: the stock", 4, mrYes, QStringLiteral("4")},
      {"no: as ordered", 4, mrNo, QStringLiteral("10")},
      {"below zero, yes: nothing", -2, mrYes, QStringLiteral("0")},
      {"enough stock: no question", 12, 0, QStringLiteral("10")},
  };
  for (const Case& k : cases) {
    FServer.ClearCalls();
    // The texts are read by position further down, so those left from the previous case would
    // shift the index.
    FDialogs.Clear();
    auto form = Open<TfrmSalShipNotifyCapture>(fields, {{QStringLiteral("SP1"), k.Stock, 10}});
    // The question about the input form comes before the one about the stock, so its answer has to
    // be first in the queue.
    FDialogs.QueueAnswer(mrNo);  // no input form
    if (k.Answer) FDialogs.QueueAnswer(k.Answer);
    form->GenerateRecords(nullptr);
    const QStringList inserted = Inserted({QStringLiteral("nNotifyQty")});
    ASSERT_EQ(inserted.size(), 1) << k.What;
    // Compared as numbers, so that the way the quantity is written as text does not matter.
    EXPECT_EQ(inserted[0].toDouble(), k.Notified.toDouble()) << k.What;
    // Text 0 is the input form question and text 1 the stock question. The size is tested first
    // because with enough stock there is no text 1. Only the beginning is matched, since the stock
    // figure that follows differs from case to case.
    const bool asked = FDialogs.Texts().size() > 1 && FDialogs.Texts()[1].startsWith(FU("当前需要进行通知的数量为 10, 库存数量为 "));
    EXPECT_EQ(asked, k.Answer != 0) << k.What << FDialogs.Texts().join(u'|').toStdString();
  }
}

TEST_F(CaptureFormsTest, IssuesGoFirstInFirstOutAndARefusedRowStays) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nIssQty")};
  FServer.Answer(QStringLiteral("mek_stk_special"), QStringLiteral("FIFOIssue"), [](const TVelFakeCall& c) {
    TVelCallResult r;
    const QString item = TVelParameters(c.Session).GetValue(QStringLiteral("sItemCode")).toString();
    // Item B alone is refused, with result 0 and the reason in rststr. The others succeed with two
    // rows, L1 and L2, as when one issue is spread over two lots.
    r.result = item == QStringLiteral("B") ? 0 : 1;
    r.rststr = r.result ? QString() : FU("商品“B”在“门市部”的库存不足（现有 0，需要 1）。");
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("stk_sItemCode"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("stk_sRotno"), TVelFieldType::ftWideString, 20);
    if (r.result) {
      rs->AppendRecord({item, QStringLiteral("L1")});
      rs->AppendRecord({item, QStringLiteral("L2")});
    }
    // For B the recordset goes back with its fields but no rows.
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  // B stands between two items that succeed, so the test can tell skipping a refused row from
  // stopping at it.
  auto form = Open<TfrmMekStkTrxDetailIssueCapture>(fields, {{QStringLiteral("A"), 3}, {QStringLiteral("B"), 1}, {QStringLiteral("C"), 2}});
  form->GenerateRecords(nullptr);
  int calls = 0;
  // The comparison adds 1 or 0 per call. A total of 3 shows that C was still issued after B was
  // refused.
  for (const TVelFakeCall& c : FServer.Calls()) calls += c.Method == QStringLiteral("FIFOIssue");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(RowsLeft(*form), 1);
  // The grid puts src_ in front of source columns, so the sItemCode passed to Open is read as
  // src_sItemCode.
  EXPECT_EQ(form->Grid()->DataSet()->Value(QStringLiteral("src_sItemCode")).toString(), QStringLiteral("B"));
  EXPECT_TRUE(FDialogs.Texts().contains(FU("商品“B”在“门市部”的库存不足（现有 0，需要 1）。")));  // the proxy's warning
}

// Two source rows are needed here: a message given per row would appear twice. Both rows stay
// because no record was made from them.
TEST_F(CaptureFormsTest, QualityChecksAreNotMadeHere) {
  auto form = Open<Tfrm_qcm_item_check_capture>({QStringLiteral("sItemCode")}, {{QStringLiteral("A")}, {QStringLiteral("B")}});
  form->GenerateRecords(nullptr);
  // After the base's question about the input form, said once.
  EXPECT_EQ(FDialogs.Texts().mid(1), QStringList{FU("质检记录不在此生成。")});
  EXPECT_EQ(RowsLeft(*form), 2);
  EXPECT_TRUE(Inserted({QStringLiteral("sItemCode")}).isEmpty());
}

// Purchase lines in foreign currencies: one rate question per currency
// (capitals ignored) and run, the price and amount converted, the fee added
// to the amount and the unit price the amount over the quantity; a line
// without quantity keeps its converted price; the home currency keeps its
// price.
TEST_F(CaptureFormsTest, ForeignPurchaseLinesAskEachRateOncePerRun) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("sCurrency"), QStringLiteral("nRecPrice"), QStringLiteral("mRecAmt"),
                           QStringLiteral("mFee"), QStringLiteral("nRecQty")};
  auto form = Open<TfrmInvTrxDetailCaptureFromPurchase>(fields, {{QStringLiteral("A"), QStringLiteral("USD"), 2.5, 25, 1, 10},
                                                                  {QStringLiteral("B"), QStringLiteral("usd"), 1, 3, 0, 0},
                                                                  {QStringLiteral("C"), QStringLiteral("EUR"), 1, 3, 0.5, 3},
                                                                  {QStringLiteral("D"), QString(), 2, 20, 5, 10}});
  InsertsAnswerVouchers();
  // Filled by the drivers queued below while GenerateRecords runs, hence captured by reference.
  QStringList prompts;
  // A value below zero is this helper's sign for pressing cancel. Zero is really entered, so that
  // the form's own refusal is reached.
  const auto rate = [&](double value) {
    // The driver runs later, inside GenerateRecords, when the call to rate has long returned;
    // value is therefore captured by copy.
    DriveDialog<Tfrm_dlg_float_input_box>(FDialogs, [&prompts, value](Tfrm_dlg_float_input_box& f) {
      prompts << f.windowTitle() + QLatin1Char(' ') + f.Prompt();
      if (value < 0) {
        f.BitBtn2->click();
        return;
      }
      f.FControl1->Set_Value(value);
      f.btn_ok->click();
    });
  };
  // Three answers serve two currencies: USD uses up 0 and 8, and EUR takes 7.5. Line B finds the
  // USD rate already known, and D has no currency and needs none.
  rate(0);  // refused, asked again
  rate(8);
  rate(7.5);
  form->GenerateRecords(nullptr);
  // The recorded text is the window title, a space and the prompt, so 汇率 in front is the title.
  const QString ask = FU("汇率 请输入将 %1 换成本位币的汇率：");
  EXPECT_EQ(prompts, (QStringList{ask.arg(QStringLiteral("USD")), ask.arg(QStringLiteral("USD")), ask.arg(QStringLiteral("EUR"))}));
  EXPECT_TRUE(FDialogs.Texts().contains(FU("汇率必须大于零。")));
  // The fee is added after conversion and is not converted itself. A: 25 * 8 + 1 = 201, and 201 /
  // 10 = 20.1. B has quantity 0, so its price is just 1 * 8 = 8. C: 3 * 7.5 + 0.5 = 23, and 23 / 3
  // gives 7.6667 at four decimals. D: 20 + 5 = 25, and 25 / 10 = 2.5.
  EXPECT_EQ(Inserted({QStringLiteral("sItemCode"), QStringLiteral("nRecPrice"), QStringLiteral("mRecAmt")}),
            (QStringList{QStringLiteral("A 20.1 201"), QStringLiteral("B 8 24"), QStringLiteral("C 7.6667 23"), QStringLiteral("D 2.5 25")}));

  // A new run asks again; a cancelled rate ends the run there.
  FServer.ClearCalls();
  prompts.clear();
  auto again = Open<TfrmInvTrxDetailCaptureFromPurchase>(fields, {{QStringLiteral("A"), QStringLiteral("USD"), 2.5, 25, 1, 10},
                                                                   {QStringLiteral("C"), QStringLiteral("EUR"), 1, 3, 0.5, 3},
                                                                   {QStringLiteral("D"), QString(), 2, 20, 5, 10}});
  InsertsAnswerVouchers();
  rate(8);
  // The cancel meets line C. Line D behind it needs no rate, yet it makes no record either, which
  // shows that the whole run ends and not just the line.
  rate(-1);
  again->GenerateRecords(nullptr);
  EXPECT_EQ(prompts, (QStringList{ask.arg(QStringLiteral("USD")), ask.arg(QStringLiteral("EUR"))}));
  EXPECT_EQ(Inserted({QStringLiteral("sItemCode")}), QStringList{QStringLiteral("A")});
}

// Material prices per period: the period is asked first (cancel: nothing
// runs); each row's named query carries the period and the row's values,
// its first row's fields join the record, and a row the query answers
// nothing for keeps what the mappings gave it.
TEST_F(CaptureFormsTest, MaterialPricesComeFromTheNamedQueryOfThePeriod) {
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("nPrice")};
  // The second value is the price the mappings supply: 1 for A, which the query replaces, and 7
  // for B, which has to survive.
  const QList<QVariantList> source{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 7}};
  auto form = Open<TfrmUamMaterialPriceCalc>(fields, source);
  const QVariant rows = VelTestCaptureRows(fields, source);
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [rows](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    TVelCallResult r;
    r.result = 1;
    // Both kinds of request arrive as sys_data query, and only the operation name tells them
    // apart. Any query other than the price query gets its own copy of the source rows.
    if (s.GetValue(FU("会话信息.操作名称")).toString() != FU("材料价格查询")) {
      r.rstrs = VarFromRecordset(VarToRecordset(rows)->Clone());
      return r;
    }
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("nPrice"), TVelFieldType::ftFloat);
    rs->AddField(QStringLiteral("mAmt"), TVelFieldType::ftFloat);
    // For B the answer has the two fields but no row, so B goes out with its mapped price 7 and
    // without an amount.
    if (s.GetValue(QStringLiteral("sItemCode")).toString() == QStringLiteral("A")) rs->AppendRecord({3.125, 12.5});
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  // The runner reads this by reference, so one runner plays the cancel first and the choice
  // afterwards.
  bool choose = false;
  // The runner belongs to the class, not to the form, and it refers to a local variable. It must
  // not stay set once this test is over.
  TVelPeriodManager::SetDialogRunner([&choose](TVelPeriodManager&, const QString& caption, QString& year, QString& no, QVariant& begin,
                                               QVariant& end) {
    EXPECT_EQ(caption, FU("业务期间"));
    if (!choose) return false;
    year = QStringLiteral("2031");
    no = QStringLiteral("05");
    begin = QStringLiteral("2031-05-01");
    end = QStringLiteral("2031-05-31");
    return true;
  });
  // Drops the calls made while the form was opened, so the check below sees only those of the
  // cancelled confirmation.
  FServer.ClearCalls();
  EXPECT_FALSE(form->ConfirmBeforeCapture());
  for (const TVelFakeCall& c : FServer.Calls()) EXPECT_NE(c.Method, QStringLiteral("query")) << "nothing runs after a cancel";
  choose = true;
  ASSERT_TRUE(form->ConfirmBeforeCapture());
  FDialogs.QueueAnswer(mrNo);  // no input form
  form->GenerateRecords(nullptr);
  // Takes the runner away again, since choose ends with this function.
  TVelPeriodManager::SetDialogRunner({});
  QStringList asked;
  for (const TVelFakeCall& c : FServer.Calls()) {
    const TVelParameters s(c.Session);
    if (c.Method == QStringLiteral("query") && s.GetValue(FU("会话信息.操作名称")).toString() == FU("材料价格查询"))
      asked << s.GetValue(QStringLiteral("sItemCode")).toString() + QLatin1Char(' ') + s.GetValue(QStringLiteral("sPeriodNo")).toString() +
                   QLatin1Char(' ') + s.GetValue(QStringLiteral("dBeginDate")).toString() + QLatin1Char(' ') +
                   s.GetValue(FU("会话信息.操作表名")).toString();
  }
  // Each entry reads item, period number, begin date and target table, so the period chosen in the
  // dialog is seen to reach both rows' queries.
  EXPECT_EQ(asked, (QStringList{QStringLiteral("A 05 2031-05-01 stk"), QStringLiteral("B 05 2031-05-01 stk")}));
  EXPECT_EQ(Inserted({QStringLiteral("sItemCode"), QStringLiteral("nPrice"), QStringLiteral("mAmt")}),
            (QStringList{QStringLiteral("A 3.125 12.5"), QStringLiteral("B 7 -")}));
}

// Issue by bill of materials: a product's components each become one
// record from the line's values plus the component; a line naming a
// previous process issues the product itself in that process without a
// component query; a product without components asks, and 否 makes nothing.
TEST_F(CaptureFormsTest, DrawCaptureIssuesComponentsOrTheProductInItsProcess) {
  // P1 has components, P2 names a previous process and P3 has neither, so each row takes a
  // different path through the form.
  const QStringList fields{QStringLiteral("sItemCode"), QStringLiteral("sName"), QStringLiteral("sPrevProc"), QStringLiteral("sRotno")};
  auto form = Open<TfrmStkTrxDetailDrawCapture>(fields, {{QStringLiteral("P1"), FU("文件柜"), QString(), QStringLiteral("L9")},
                                                         {QStringLiteral("P2"), FU("柜体"), FU("喷涂"), QString()},
                                                         {QStringLiteral("P3"), FU("抽屉"), QString(), QString()}});
  // Cleared after Open, so that the inserts checked at the end come from GenerateRecords alone.
  FServer.ClearCalls();
  QStringList asked;
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    // Exists tests whether a lot was sent at all, whatever its value. P1 has lot L9 in its row,
    // and the expected no-lot shows that the component query leaves it out.
    asked << s.GetValue(QStringLiteral("sItemCode")).toString() + u' ' + s.GetValue(FU("会话信息.操作名称")).toString() + u' ' +
                 (s.Exists(QStringLiteral("sRotno")) ? QStringLiteral("lot") : QStringLiteral("no-lot"));
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sItemCode"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("nIssQty"), TVelFieldType::ftFloat);
    // Only P1 gets rows; the empty answer for P3 is what leads to the question about entering
    // materials by hand.
    if (s.GetValue(QStringLiteral("sItemCode")).toString() == QStringLiteral("P1")) {
      rs->AppendRecord({QStringLiteral("C1"), 2});
      rs->AppendRecord({QStringLiteral("C2"), 4});
    }
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  FDialogs.QueueAnswer(mrNo);  // no input form
  FDialogs.QueueAnswer(mrNo);  // P3: not by hand
  form->GenerateRecords(nullptr);
  // P2 is absent because its process 喷涂 settles what to issue without a query.
  EXPECT_EQ(asked, (QStringList{FU("P1 子件查询 no-lot"), FU("P3 子件查询 no-lot")}));
  // C1 and C2 replace the item code of P1 and bring their own quantities, but keep its name 文件柜.
  // P2 goes out under its own code, with its sPrevProc value as sPhase and no quantity.
  EXPECT_EQ(Inserted({QStringLiteral("sItemCode"), QStringLiteral("nIssQty"), QStringLiteral("sName"), QStringLiteral("sPhase")}),
            (QStringList{FU("C1 2 文件柜 -"), FU("C2 4 文件柜 -"), FU("P2 - 柜体 喷涂")}));
  EXPECT_TRUE(FDialogs.Texts().contains(FU("尚未为产品“抽屉”定义产品料单，是否需要手工输入物料信息进行出库？")))
      << FDialogs.Texts().join(u'|').toStdString();
  // The row left is P3, for which nothing was made.
  EXPECT_EQ(RowsLeft(*form), 1);
}

}  // namespace
