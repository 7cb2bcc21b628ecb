// The posting action TVelBook and BuildMappedParams on a fake business
// server: what the client asks, sends and shows.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "actions/VelMappedParams.h"
#include "actions/widgets/VelBook.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a successful answer. Each column is text of width 60, whatever it stands for, and an
// empty row list still yields a recordset with its columns, which is how the tests express "no
// rows".
TVelCallResult Rows(std::initializer_list<std::initializer_list<const char*>> rows, QStringList fields) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, TVelFieldType::ftWideString, 60);
  for (const auto& row : rows) {
    QVariantList values;
    for (const char* v : row) values << S(v);
    rs->AppendRecord(values);
  }
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

// Result 0 marks the failure, and the text in rststr is what the tests expect to find in the
// recorded dialogs.
TVelCallResult Failed(const QString& message) {
  TVelCallResult r;
  r.result = 0;
  r.rststr = message;
  return r;
}

// A missing name and an empty value both come back as "", so tests that must tell them apart ask
// Exists() instead.
QString Value(const QVariant& paramstr, const char* name) { return TVelParameters(paramstr).GetValue(S(name)).toString(); }

// ---- BuildMappedParams -------------------------------------------------------------

class MappedParamsTest : public ::testing::Test {
protected:
  QVariant Global() const {
    TVelParameters g;
    g.SetValue(S("帐套信息.帐套位置"), QString());
    return g.Str();
  }
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

// A 常量 row copies sSource literally, so sStatus is "1-编制" although the source holds "3-关闭". A 字段
// row looks sSource up in the source without regard to case. nAmount is first 3, then 120.5 from
// the later row, and the absent field adds no entry, which leaves three values.
TEST_F(MappedParamsTest, ConstantsAndSourceValuesLaterRowsWin) {
  const QStringList fields{S("sFieldName"), S("sSource"), S("sSourceType")};
  FServer.Answer(S("sys_data"), S("GetMappings"),
                 Rows({{"sStatus", "1-编制", "常量"},
                       {"sCustomer", "SCUSTOMERNAME", "字段"},
                       {"sNote", "absent", "字段"},
                       {"nAmount", "nQty", "字段"},
                       {"nAmount", "nTotal", "字段"}},
                      fields));
  TVelParameters source;
  source.SetValue(S("sCustomerName"), S("华东贸易"));
  source.SetValue(S("sStatus"), S("3-关闭"));
  source.SetValue(S("nQty"), 3);
  source.SetValue(S("nTotal"), 120.5);
  QVariant result;
  ASSERT_TRUE(BuildMappedParams(Global(), S("销售订单-记帐"), source, result));
  EXPECT_EQ(Value(FServer.LastCall().Session, "sName"), S("销售订单-记帐"));
  const TVelParameters mapped(result);
  EXPECT_EQ(mapped.GetValue(S("sStatus")).toString(), S("1-编制"));
  EXPECT_EQ(mapped.GetValue(S("sCustomer")).toString(), S("华东贸易"));
  EXPECT_FALSE(mapped.Exists(S("sNote")));
  EXPECT_DOUBLE_EQ(mapped.GetValue(S("nAmount")).toDouble(), 120.5);
  EXPECT_EQ(mapped.Count(), 3);

  // No rows: an empty set.
  FServer.Answer(S("sys_data"), S("GetMappings"), Rows({}, fields));
  // The result still holds the three values from the call above, so a count of 0 shows that it is
  // replaced and not added to.
  ASSERT_TRUE(BuildMappedParams(Global(), S("空"), source, result));
  EXPECT_EQ(TVelParameters(result).Count(), 0);

  // A failed read leaves the result as it was.
  FServer.Answer(S("sys_data"), S("GetMappings"), Failed(S("不行")));
  // A marker no mapping could produce makes any write to the result visible.
  result = S("kept");
  EXPECT_FALSE(BuildMappedParams(Global(), S("x"), source, result));
  EXPECT_EQ(result.toString(), S("kept"));
}

// ---- TVelBook -------------------------------------------------------------------------

// The posting action with each posting function's definition made here
// instead of downloaded: its data SQL names it.
class TVelTestBook : public TVelBook {
protected:
  // Both values are derived from the function name already in the schema's global set, so a test
  // can tell from a sent value which posting function it belongs to.
  void InitializeSchema(TVelFunctionSchema& Schema) override {
    const QString name = Schema.GlobalParam().GetValue(S("功能信息.功能名称")).toString();
    Schema.GlobalParam().SetValue(S("数据信息.Sql字符串"), S("SELECT * FROM ") + name);
    Schema.GlobalParam().SetValue(S("数据信息.表名"), S("t_") + name);
  }
};

class BookActionTest : public ::testing::Test {
protected:
  void SetUp() override {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(S("sal_order_rid"), TVelFieldType::ftInteger);
    rs->AddField(S("sal_order_sBillNo"), TVelFieldType::ftWideString, 20);
    // Row index r holds rid r + 1 and bill SO(r + 1): selecting row 2 must post SO3.
    for (int i = 1; i <= 4; ++i) rs->AppendRecord({i, S("SO%1").arg(i)});
    FGrid.Set_RecordSet(QVariant::fromValue(rs));
    FBook.SetDBGrid(&FAdapter);
    // The caption does several jobs: it is sent as sBookName and as the operation name, and the
    // rights below must list it.
    FBook.ActionInfo().SetCaption(S("记帐"));
    TVelParameters g;
    g.SetValue(S("帐套信息.帐套位置"), QString());
    g.SetValue(S("功能信息.功能名称"), S("销售管理-销售订单"));
    g.SetValue(S("功能信息.功能级别"), 1);
    // Rights are listed one per line. NeedsTheGrant drops the second line and expects a refusal.
    g.SetValue(S("功能信息.功能权限"), S("增加\r\n记帐"));
    FBook.SetGlobalParamstr(g.Str());
    TVelParameters s;
    // This table name is also the prefix of the grid's columns, and the tests expect
    // sal_order_sBillNo to be sent as sBillNo too.
    s.SetValue(S("会话信息.操作表名"), S("sal_order"));
    FBook.SetSessionParamstr(s.Str());
    // Two rows naming one posting function, and another.
    FServer.Answer(S("sys_data"), S("GetBookInfo"), Rows({{"应收明细"}, {"应收明细"}, {"库存台帐"}}, {S("sBookFunction")}));
  }

  // Returns copies in the order the calls arrived, so an index is the position in the posting
  // sequence and the result does not change when more calls are recorded.
  std::vector<TVelFakeCall> CallsOf(const char* method) const {
    std::vector<TVelFakeCall> found;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == S(method)) found.push_back(c);
    return found;
  }
  void Run() {
    QVariant rec;
    FBook.Execute(rec);
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVELDBGrids FGrid;
  // Takes the address of FGrid and is in turn handed to FBook, so the three must stay in this
  // order: members are destroyed in reverse, the action first and the grid last.
  TVelGridActionAdapter FAdapter{&FGrid};
  TVelTestBook FBook;
};

TEST_F(BookActionTest, PostsEachSelectedRowWithThePostingFunctionsDescriptions) {
  FGrid.SelectRows({2, 0});
  Run();
  ASSERT_EQ(CallsOf("GetBookInfo").size(), 1u);
  EXPECT_EQ(Value(CallsOf("GetBookInfo")[0].Session, "sBookName"), S("记帐"));
  EXPECT_TRUE(FBook.HasInit());
  // The answer has three rows, but the repeated 应收明细 yields one schema. The next check shows that
  // keys do not follow the order of the answer.
  ASSERT_EQ(FBook.Schemas().Count(), 2);
  EXPECT_EQ(FBook.Schemas().GetKey(0), S("库存台帐"));
  const auto books = CallsOf("Book");
  ASSERT_EQ(books.size(), 2u);
  // In the order the rows were picked, under full and short names.
  EXPECT_EQ(Value(books[0].Record, "sal_order_sBillNo"), S("SO3"));
  EXPECT_EQ(Value(books[0].Session, "sBillNo"), S("SO3"));
  EXPECT_EQ(Value(books[0].Session, "sal_order_rid"), S("3"));
  EXPECT_EQ(Value(books[0].Session, "会话信息.操作名称"), S("记帐"));
  EXPECT_EQ(Value(books[1].Session, "sBillNo"), S("SO1"));
  // Each description carries its function's name as a suffix, which keeps the two functions apart
  // within one global set.
  EXPECT_EQ(Value(books[0].Global, "功能信息.功能名称_应收明细"), S("应收明细"));
  EXPECT_EQ(Value(books[0].Global, "数据信息.Sql字符串_库存台帐"), S("SELECT * FROM 库存台帐"));
  EXPECT_EQ(Value(books[0].Global, "会话信息.操作表名_应收明细"), S("t_应收明细"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("记帐完成：2 张单据。")});

  // The information is asked once per action.
  Run();
  EXPECT_EQ(CallsOf("GetBookInfo").size(), 1u);
  // The selection survives the first run, so the same two rows are posted again: 2 + 2 calls.
  EXPECT_EQ(CallsOf("Book").size(), 4u);
}

TEST_F(BookActionTest, NoSelectionPostsNothing) {
  Run();
  // The posting functions are requested even though no row is selected.
  EXPECT_EQ(CallsOf("GetBookInfo").size(), 1u);
  EXPECT_TRUE(CallsOf("Book").empty());
}

TEST_F(BookActionTest, AFailedPostingStopsTheRun) {
  FServer.Answer(S("sys_data"), S("Book"), Failed(S("该记录已经记帐，不能重复记帐。")));
  FGrid.SelectRows({0, 1, 2});
  Run();
  EXPECT_EQ(CallsOf("Book").size(), 1u);
  // The server's message is the sole text, so a stopped run does not also report completion.
  EXPECT_EQ(FDialogs.Texts(), QStringList{S("该记录已经记帐，不能重复记帐。")});
}

TEST_F(BookActionTest, CancelStopsBeforeTheNextRecord) {
  int posted = 0;
  // The click happens while the second record is being posted. That call still finishes, and the
  // third never starts, which gives 2 of 4. The progress window is created inside Execute(), so
  // its button has to be searched for among all widgets.
  FServer.Answer(S("sys_data"), S("Book"), [&](const TVelFakeCall&) {
    if (++posted == 2)
      for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == S("取消") && qobject_cast<TVelProgressIndicator*>(b->window()))
          b->click();
    // Each posting succeeds, so nothing but the cancel can end the run early.
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  FGrid.SelectRows({0, 1, 2, 3});
  Run();
  EXPECT_EQ(CallsOf("Book").size(), 2u);
}

TEST_F(BookActionTest, WithoutPostingFunctionsTellsAndAFailedRequestIsAskedAgain) {
  FServer.Answer(S("sys_data"), S("GetBookInfo"), Failed(S("网络中断")));
  FGrid.SelectRows({0});
  Run();
  EXPECT_FALSE(FBook.HasInit());
  EXPECT_TRUE(CallsOf("Book").empty());
  // One run gives both texts: first the server's message, then the action's own because it has no
  // posting functions.
  EXPECT_EQ(FDialogs.Texts(), (QStringList{S("网络中断"), S("未进行记帐逻辑的定义。")}));
  // Answered at the next click.
  FServer.Answer(S("sys_data"), S("GetBookInfo"), Rows({{"应收明细"}}, {S("sBookFunction")}));
  Run();
  EXPECT_EQ(CallsOf("GetBookInfo").size(), 2u);
  EXPECT_EQ(CallsOf("Book").size(), 1u);
  // An answer without rows: nothing to post into, and not asked again.
  TVelTestBook other;
  // A fresh action is needed because FBook now has its definitions and would not ask again.
  other.SetGlobalParamstr(FBook.GlobalParamstr());
  other.SetDBGrid(&FAdapter);
  FServer.Answer(S("sys_data"), S("GetBookInfo"), Rows({}, {S("sBookFunction")}));
  QVariant rec;
  other.Execute(rec);
  other.Execute(rec);
  // Counts run on from the start of the test: two requests by FBook and one by the new action,
  // despite its two runs.
  EXPECT_EQ(CallsOf("GetBookInfo").size(), 3u);
  EXPECT_EQ(CallsOf("Book").size(), 1u);
}

// Without the grant the action refuses before asking anything.
TEST_F(BookActionTest, NeedsTheGrant) {
  // Starting from the current set changes the rights alone, so the refusal cannot come from
  // another missing value.
  TVelParameters g(FBook.GlobalParamstr());
  g.SetValue(S("功能信息.功能权限"), S("增加"));
  FBook.SetGlobalParamstr(g.Str());
  FGrid.SelectRows({0});
  EXPECT_THROW(Run(), EVelError);
  // Counts calls of every method, so even the request for posting functions must not have gone
  // out.
  EXPECT_EQ(FServer.CallCount(), 0);
}

}  // namespace
