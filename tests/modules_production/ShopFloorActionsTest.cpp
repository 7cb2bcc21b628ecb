// The small shop-floor actions against the recording fake server: the next
// process's ticket, a weight turned into a quantity by the density, a
// measuring tool returned once, and the print data of chosen plans read by
// their record ids.
#include "VelTestDialogDriver.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelCustomDBEdit.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/production/widgets/VelShopFloorActions.h"
#include "platform/ado/VelRecordset.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ShopFloorActionsTests {

namespace {

QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a server answer whose column types follow from the names: a name containing "_n" or
// starting with n, such as wt_nHGQty or nDensity, becomes a float, the others text. An empty value
// list gives a successful answer without rows; Result 0 with a message gives a failed one.
TVelCallResult Rows(const QStringList& Fields, const QList<QVariantList>& Values, int Result = 1, const QString& Message = {}) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : Fields) rs->AddField(f, f.contains(QStringLiteral("_n")) || f.startsWith(u'n') ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 200);
  for (const QVariantList& v : Values) rs->AppendRecord(v);
  TVelCallResult r;
  r.result = Result;
  r.rststr = Message;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

// One row of a table as an action's grid shows it.
class TOneRowGrid : public IVelActionGrid {
public:
  explicit TOneRowGrid(TVelRecordsetPtr Rows) : FRows(std::move(Rows)) {}
  QString GridName() const override { return QStringLiteral("grid"); }
  TVelRecordsetPtr GridDataSet() const override { return FRows; }
  int GridCurrentRow() const override { return 0; }
  QStringList GridColumnFields() const override { return FRows->FieldNames(); }
  // Counts the call without adding the record to FRows, so the test can tell that a new row was
  // passed to the grid while the source row stays the current one.
  void GridAppendRecord(const QVariant&) override { ++Appended; }
  void GridUpdateRecord(const QVariant&) override {}
  void GridDeleteCurrentRow() override {}
  QObject* GridObject() override { return nullptr; }
  int Appended = 0;

private:
  TVelRecordsetPtr FRows;
};

// The session values of the calls of one method, one name each.
QStringList Sent(const TVelTestFakeServer& Server, const char* Method, const char* Name) {
  // Keeps the order of the calls and adds one entry per matching call, so the length of the list
  // also tells how often the method was called.
  QStringList out;
  for (const TVelFakeCall& c : Server.Calls())
    if (c.Method == QString::fromLatin1(Method)) out << TVelParameters(c.Session).GetValue(QString::fromUtf8(Name)).toString();
  return out;
}

// Server and recorder are new for each test, but a test that loops over cases must clear them
// itself.
class ShopFloorActionsTest : public ::testing::Test {
protected:
  static QVariant Global() {
    TVelParameters g;
    g.SetValue(FU("功能信息.功能名称"), FU("车间管理-工票"));
    return g.Str();
  }
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

// Covers both ways out: without a next process the user gets a message and nothing is inserted;
// with one, a single ticket is inserted and handed to the grid.
TEST_F(ShopFloorActionsTest, TheNextTicketTakesTheNextProcessAndLeavesWorkerAndQuantitiesEmpty) {
  TVelRecordsetPtr row = TVelRecordset::Create();
  for (const char* f : {"wt_sVocno", "wt_sProcName", "wt_sNextProc", "wt_sWorker", "wt_nHGQty", "wt_sItemCode"})
    row->AddField(QString::fromLatin1(f), f[3] == 'n' ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 30);
  struct Case {
    const char* What;
    const char* Next;
    QStringList Said;
    QStringList Inserted;  // "sPrevProc sProcName sWorker nHGQty sItemCode"
  } const cases[] = {
      {"no next process", "", {FU("当前工序没有定义下一道工序，不能生成下一道工序的工票。")}, {}},
      {"a next process", "喷涂", {FU("已成功生成下道工序的工票。")}, {FU("焊接 喷涂   GT-01")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    FServer.ClearCalls();
    FDialogs.Clear();
    row = TVelRecordset::Create();
    for (const char* f : {"wt_sVocno", "wt_sProcName", "wt_sNextProc", "wt_sWorker", "wt_nHGQty", "wt_sItemCode"})
      row->AddField(QString::fromLatin1(f), f[3] == 'n' ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 30);
    // Worker and quantity are filled in on purpose: were they empty here, the test could not tell
    // cleared values from copied ones. The item code is the value that must carry over.
    row->AppendRecord({QStringLiteral("GP-1"), FU("焊接"), FU(k.Next), FU("王强"), 18, QStringLiteral("GT-01")});
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), Rows({QStringLiteral("wt_sVocno")}, {{QStringLiteral("GP-2")}}));
    TOneRowGrid grid(row);
    TMesProcessGenNextProc action;
    action.SetGlobalParamstr(Global());
    action.SetSessionParamstr(TVelParameters::EntriesStr({FU("会话信息.操作表名")}, {QStringLiteral("wt")}));
    action.SetDBGrid(&grid);
    action.SetGrantControl(false);
    QVariant rec;
    action.Execute(rec);
    EXPECT_EQ(FDialogs.Texts(), k.Said);
    QStringList inserted;
    for (const TVelFakeCall& c : FServer.Calls()) {
      if (c.Method != QStringLiteral("insert")) continue;
      const TVelParameters s(c.Session);
      QStringList v;
      // Empty values still take part in the join, which is why the expected text has three spaces
      // in a row: the separators around an empty worker and an empty quantity.
      for (const char* n : {"sPrevProc", "sProcName", "sWorker", "nHGQty", "sItemCode"}) v << s.GetValue(QString::fromLatin1(n)).toString();
      inserted << v.join(u' ');
      // The new ticket must not be sent under the old number GP-1; the answer brings GP-2.
      EXPECT_TRUE(s.GetValue(QStringLiteral("sVocno")).toString().isEmpty());
    }
    EXPECT_EQ(inserted, k.Inserted);
    EXPECT_EQ(grid.Appended, k.Inserted.size());
  }
}

// A record editor of one quantity.
class TQtyEditor : public IVelRecordEditor {
public:
  bool HasEdit(const QString& Name) const override { return Name == QStringLiteral("nQty"); }
  QVariant GetValue(const QString&) const override { return Value; }
  void SetValue(const QString&, const QVariant& V) override { Value = V; }
  // Stays invalid until the action writes to it, which lets a test tell "nothing written" from a
  // quantity of 0.
  QVariant Value;
};

TEST_F(ShopFloorActionsTest, AWeightBecomesAQuantityThroughTheDensity) {
  struct Case {
    const char* What;
    const char* Logic;  // the button's density query; empty: nDensity of the session
    QString Density;
    TVelCallResult Answer;
    const char* Weight;  // typed; null: no dialog expected
    QVariant Quantity;
    QString Prompt;
    QStringList Said;
  } const cases[] = {
      {"the session's density", "", QStringLiteral("7.85"), {}, "15.7", 2.0, FU("请输入重量(当前比重:7.85):"), {}},
      {"halves to even", "", QStringLiteral("2"), {}, "0.25", 0.12, FU("请输入重量(当前比重:2):"), {}},
      {"the query's density", "比重查询", {}, Rows({QStringLiteral("nDensity")}, {{2.5}}), "10", 4.0, FU("请输入重量(当前比重:2.5):"), {}},
      {"no rows: density 1", "比重查询", {}, Rows({QStringLiteral("nDensity")}, {}), "3.5", 3.5, FU("请输入重量(当前比重:1):"), {}},
      {"a failed query stops", "比重查询", {}, Rows({}, {}, 0, FU("查询失败")), nullptr, QVariant(), {}, {FU("查询失败"), FU("查询失败")}},
      {"a density of 0 stops", "", QStringLiteral("0"), {}, nullptr, QVariant(), {}, {FU("当前物料的比重为 0，不能换算。")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    FDialogs.Clear();
    // Registered anew for each case, so that no answer from the case before is left over.
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), k.Answer);
    TVelEditInfo edit;
    edit.SetName(QStringLiteral("nQty"));
    TVelEditButtonInfo button(&edit);
    button.SetLogic(FU(k.Logic));
    TQtyEditor editor;
    TMesProcessWeightInput action;
    action.SetEditor(&editor);
    action.SetEditInfo(&edit);
    action.SetEditButtonInfo(&button);
    TVelParameters session;
    session.SetValue(QStringLiteral("nDensity"), k.Density);
    session.SetValue(QStringLiteral("nQty"), 0);
    action.SetSessionParamstr(session.Str());
    QString prompt;
    // A null weight means that no dialog may appear, so none is prepared. Otherwise the steps are
    // handed over before Execute, and they write to prompt by reference while it runs.
    if (k.Weight)
      DriveDialog<Tfrm_dlg_float_input_box>(FDialogs, [&](Tfrm_dlg_float_input_box& f) {
        EXPECT_EQ(f.windowTitle(), FU("重量"));
        prompt = f.findChildren<QLabel*>().isEmpty() ? QString() : f.findChildren<QLabel*>().first()->text();
        f.FControl1->setFocus();
        // Selecting the whole text makes the typed weight replace what the box already shows
        // instead of being added to it.
        f.FControl1->selectAll();
        QTest::keyClicks(f.FControl1, QString::fromLatin1(k.Weight));
        f.btn_ok->click();
      });
    action.Execute();
    // An untouched editor is compared as an invalid value, which matches the cases that expect no
    // quantity.
    EXPECT_EQ(editor.Value.isValid() ? QVariant(editor.Value.toDouble()) : QVariant(), k.Quantity);
    if (k.Weight) { EXPECT_EQ(prompt, k.Prompt); }
    if (!k.Said.isEmpty()) { EXPECT_EQ(FDialogs.Texts().value(FDialogs.Texts().size() - 1), k.Said.last()); }
  }
}

// The return function made here, not loaded.
class TTestBorrowReturn : public TMtmBorrowReturn {
protected:
  // Works on a copy of the caller's parameters and changes the function name alone, so the
  // remaining values reach the return function as they were.
  std::shared_ptr<TVelFunctionSchema> MakeSchema(const QVariant& Global) const override {
    TVelParameters g(Global);
    g.SetValue(FU("功能信息.功能名称"), FU("量具管理-量具归还"));
    auto schema = std::make_shared<TVelFunctionSchema>();
    schema->SetGlobalParamstr(g.Str());
    return schema;
  }
};

// Walks through a declined question, a first return and a second attempt on the same row. Both
// handlers share one flag: the insert sets it, and from then on the query finds a return record.
TEST_F(ShopFloorActionsTest, AToolIsReturnedOnce) {
  TVelRecordsetPtr row = TVelRecordset::Create();
  for (const char* f : {"mtm_borrow_sVocno", "mtm_borrow_sCode", "mtm_borrow_sName"})
    row->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 30);
  row->AppendRecord({QStringLiteral("JY-1"), QStringLiteral("LJ-07"), FU("游标卡尺'150")});
  TOneRowGrid grid(row);
  TTestBorrowReturn action;
  action.SetGlobalParamstr(Global());
  action.SetSessionParamstr(TVelParameters::EntriesStr({FU("会话信息.操作表名")}, {QStringLiteral("mtm_borrow")}));
  action.SetDBGrid(&grid);
  action.SetGrantControl(false);
  bool returned = false;
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&returned](const TVelFakeCall&) {
    return Rows({QStringLiteral("mtm_return_sVocno")}, returned ? QList<QVariantList>{{QStringLiteral("JY-1")}} : QList<QVariantList>{});
  });
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [&returned](const TVelFakeCall&) {
    returned = true;
    return Rows({QStringLiteral("mtm_return_sVocno")}, {{QStringLiteral("JY-1")}});
  });
  QVariant rec;
  FDialogs.QueueAnswer(mrNo);
  action.Execute(rec);
  // Answering No must end the action before it asks the server anything, even whether the tool is
  // already back.
  EXPECT_EQ(FServer.CallCount(), 0);
  // The first round asks, finds no return record, inserts one and reports success. The second asks
  // again, finds the record and stops with the other message.
  for (int round = 0; round < 2; ++round) {
    FDialogs.QueueAnswer(mrYes);
    action.Execute(rec);
  }
  EXPECT_EQ(FDialogs.Texts(), (QStringList{FU("是否确定需要归还当前量具？"), FU("是否确定需要归还当前量具？"), FU("量具归还成功。"),
                                           FU("是否确定需要归还当前量具？"), FU("当前量具已经归还。")}));
  // The quote in the tool's name is doubled inside the SQL text; a single one would end the
  // literal early.
  EXPECT_EQ(Sent(FServer, "query", "wherestr").value(0),
            FU("WHERE mtm_return.sVocno = 'JY-1'  AND mtm_return.sCode  = 'LJ-07'  AND mtm_return.sName  = '游标卡尺''150'"));
  // The list has one entry for both rounds, which proves that the second one inserted nothing.
  EXPECT_EQ(Sent(FServer, "insert", "会话信息.操作表名"), QStringList{QStringLiteral("mtm_return")});
}

// The print executor on rows given here.
class TTestProcessPrint : public TMrpPlanMakeProcessPrint {
public:
  TTestProcessPrint() : TMrpPlanMakeProcessPrint(nullptr) {}
  // Fills the base class's own dataset directly, so GetRecordset works on these rows without a
  // grid or a report behind it.
  void SetRows(const TVelRecordsetPtr& Rows) { FDataSet = Rows; }
};

TEST_F(ShopFloorActionsTest, ThreePlansArePrintedFromOneQueryOnTheirIds) {
  TVelRecordsetPtr plans = TVelRecordset::Create();
  plans->AddField(QStringLiteral("mrp_plan_rid"), TVelFieldType::ftWideString, 20);
  // The id field is text, so it can hold an entry that is not a number. Such an entry must be
  // dropped whole, not shortened to its leading 7: the list that goes out is 3, 11, 42.
  for (const char* id : {"3", "11", "7; DROP TABLE mrp_plan", "42"}) plans->AppendRecord({QString::fromLatin1(id)});
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), Rows({QStringLiteral("sProcName")}, {{FU("焊接")}}));
  TTestProcessPrint print;
  print.SetRows(plans);
  const TVelRecordsetPtr rows = VarToRecordset(print.GetRecordset());
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->RecordCount(), 1);
  // The ids go out together in one IN list, so the number of queries does not grow with the number
  // of plans.
  EXPECT_EQ(FServer.CallCount(), 1);
  EXPECT_EQ(Sent(FServer, "query", "wherestr"), QStringList{QStringLiteral(" WHERE mrp_plan.rid IN (3, 11, 42)")});
  EXPECT_EQ(Sent(FServer, "query", "会话信息.操作名称"), QStringList{FU("生产流程单打印查询")});
}

}  // namespace

}  // namespace ShopFloorActionsTests
