// Lookups on the demo suite (SQLite and PostgreSQL): the direct answer for a
// where text that finds one record, the "数据选择" window otherwise (built
// once per function and shown again), its OK refusals, ticked rows, filter
// panel and grants, and "单据选择" with a voucher's head and lines. The calls
// reach the real business server through a recorder, so the tests see what
// was sent.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelSingleEditor.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelLookupProvider.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "runtime/widgets/sys_voucher_sel_frm.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace LookupTest {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kCustomers = "基础资料-客户资料";
// OrderScript() puts this name into the schema it builds, and the tests look the function up by
// it, so both must use the constant.
const char* const kOrders = "测试-订单选择";

// Two levels above the folder of the first seed file, from where the tests reach data/demo/Script.
QString SourceDir() { return QFileInfo(VelDemoSuiteSeeds().first()).dir().absolutePath() + SU("/../.."); }

// Stands in for the record action of that name (it lives above this
// layer): the base runs the grant check only.
class TVelDelete : public TVelActionButton {
  VEL_CLASS(TVelDelete, TVelActionButton)
};

// Orders with their lines, as a voucher function offers them for choosing.
QString OrderScript(bool WithLines) {
  // The head grid is found by its name VoucherHeader. $Table stands for sal_order, so the first
  // column reads the field sal_order_sBillNo.
  QString grids = SU(R"(<Grid Name="VoucherHeader"><Columns>
      <Column Name="$Table_sBillNo" Caption="订单号" DataType="字符串" Width="110" Length="30"/>
      <Column Name="$Table_sCustomerCode" Caption="客户编号" DataType="字符串" Width="80" Length="20"/>
      <Column Name="$Table_nAmount" Caption="订单金额" DataType="金额" Width="100" Precision="2"/>
    </Columns></Grid>)");
  // The line grid is optional, as a voucher function without it takes the path with no detail
  // pages. Its line_ field names have to match the aliases in the detail query that the voucher
  // test stores.
  if (WithLines)
    grids += SU(R"(<Grid Name="Default"><Columns>
      <Column Name="line_sProductCode" Caption="商品编号" DataType="字符串" Width="80" Length="20"/>
      <Column Name="line_nQty" Caption="数量" DataType="数量" Width="80"/>
    </Columns></Grid>)");
  // Both places are filled by one arg call with two values, so a percent sign followed by a digit
  // inside the grid text would not be taken for a place marker.
  return SU(R"(<?xml version="1.0" encoding="UTF-8"?>
<Function Version="4.31.02">
  <Wildcards><Wildcard Name="Table" Value="sal_order"/></Wildcards>
  <Attribute>
    <System>测试</System><Function>%1</Function><Caption>订单选择</Caption><Kind>单据</Kind>
    <Catalog>测试</Catalog><Group>功能</Group><ClassName>Tfrm_sys_maintain</ClassName>
    <Level>1</Level><DataName>$Table</DataName>
  </Attribute>
  <Grids>%2</Grids>
</Function>)")
      .arg(SU(kOrders), grids);
}

// Each test runs on a fresh session of the demo suite with the 客户资料 script uploaded. Calls go
// through Spy, which records them and passes them on to a real local business server. Dialogs
// catches messages and runs queued handlers instead of modal loops, so a test drives a lookup
// window from inside Lookup() itself: it queues a handler first, then calls the provider.
class LookupOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the suite is used.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    VelClassRegistry().RegisterClass<TVelDelete>();
    Admin = LogOn(SU("Admin"), SU("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(true);  // the record actions live above this layer
    scripts.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-基础资料-客户资料.txt"));
    // Every call still reaches the suite's business server, recorded.
    TVelBusinessServerPtr real = VelBusinessServer::CreateLocal();
    // Created after the logon and the upload, so those calls are not among the recorded ones.
    Spy = std::make_unique<TVelTestFakeServer>();
    // The lambda holds its own copy of the server pointer, because the local one ends with SetUp
    // while calls keep coming.
    Spy->SetDefault([real](const TVelFakeCall& c) { return real->Invoke(c.Object, c.Method, c.Global, c.Record, c.Session); });
  }

  void TearDown() override {
    // The recorder goes first, since it forwards to a server that works on the suite the base then
    // takes down.
    Spy.reset();
    TVelDemoSuiteTest::TearDown();
  }

  // Windows are kept per provider, so a test that checks reuse must stay with one provider.
  std::unique_ptr<TVelLookupProvider> Provider(const QVariant& Global) {
    auto p = std::make_unique<TVelLookupProvider>();
    p->SetGlobalParamstr(Global);
    return p;
  }

  // Returns copies in call order, so the result stays valid after ClearCalls() and back() is the
  // latest query. Other calls, such as log writes, are left out.
  std::vector<TVelFakeCall> Queries() const {
    std::vector<TVelFakeCall> out;
    for (const TVelFakeCall& c : Spy->Calls())
      if (c.Method.compare(SU("query"), Qt::CaseInsensitive) == 0) out.push_back(c);
    return out;
  }
  static QString SessionText(const TVelFakeCall& c, const QString& Name) { return TVelParameters(c.Session).GetValue(Name).toString(); }

  // Shows the window as the modal run would and runs its first query.
  template <class T>
  static T* Opened(QObject* Dialog) {
    auto* form = qobject_cast<T*>(Dialog);
    EXPECT_NE(form, nullptr);
    // The same window is shown again by later lookups, so a result left from an earlier run is
    // cleared before the test acts on it.
    form->setResult(0);
    form->show();
    // Runs the delayed first query at once, so the grid is filled when the handler goes on.
    form->tm_delayTimer();
    return form;
  }
  // The window drawn into VELMOR_SCREENSHOT_DIR (SQLite runs only).
  void Shot(QWidget* Form, const QString& Name) {
    const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
    if (shots.isEmpty() || IsPg()) return;
    QDir().mkpath(shots);
    EXPECT_TRUE(Form->grab().save(shots + QLatin1Char('/') + Name));
  }
  // Passes on the result that the OK or close click left, as a modal run would. The window is
  // hidden and not destroyed, because the provider shows it again for the next lookup.
  static int Finish(TVelSelectionForm* Form) {
    const int result = Form->result();
    Form->hide();
    return result;
  }

  QVariant Admin;
  std::unique_ptr<TVelTestFakeServer> Spy;
  TVelDialogRecorder Dialogs;
};

TEST(LookupTexts, ExactWhereAndShortNames) {
  struct TCase {
    const char* where;
    const char* sent;
  } cases[] = {
      {"sCode like '%A01%'", " where scode = 'a01'"},
      {"  WHERE sName LIKE '%O''Neil%' ", " where sname = 'o''neil'"},
      {"a = 1 and b like '%x'", " where a = 1 and b = 'x'"},
      {"t.sVocno LIKE '%PB!_1!%!!%' ESCAPE '!' and t.k = 'x'", " where t.svocno = 'pb_1%!' and t.k = 'x'"},
  };
  // The like patterns become plain comparisons: the outer percent signs go, the text is
  // lower-cased and a leading where is added or normalised. With ESCAPE '!' the pattern
  // %PB!_1!%!!% loses its outer signs, then !_ becomes _, !% becomes % and !! becomes !, which
  // leaves pb_1%!. Doubled quotes stay doubled, as the result is still SQL text.
  for (const TCase& c : cases) EXPECT_EQ(VelExactWhere(SU(c.where)), SU(c.sent)) << c.where;

  auto rs = TVelRecordset::Create();
  rs->AddField(SU("bas_customer_sCode"), TVelFieldType::ftWideString, 20, true);
  rs->AddField(SU("bas_customer_sName"), TVelFieldType::ftWideString, 100);
  rs->AddField(SU("bas_area_sName"), TVelFieldType::ftWideString, 60);
  rs->AddField(SU("nLimit"), TVelFieldType::ftFloat);
  rs->AppendRecord({SU("A01"), SU("甲"), SU("华东"), 2.5});
  rs->AppendRecord({SU("A02"), SU("乙"), QVariant(), 0.0});
  // Two fields would both shorten to sName. bas_customer_sName gets the short name and
  // bas_area_sName keeps its full one, so names stay unique. nLimit has no table prefix and is
  // unchanged, and size, required flag, type and rows carry over.
  const TVelRecordsetPtr s = TVelLookupProvider::ShortenFieldNames(*rs);
  ASSERT_EQ(s->FieldCount(), 4);
  EXPECT_EQ(s->FieldNames(), (QStringList{SU("sCode"), SU("sName"), SU("bas_area_sName"), SU("nLimit")}));
  EXPECT_EQ(s->FieldDef(0).Size, 20);
  EXPECT_TRUE(s->FieldDef(0).Required);
  EXPECT_EQ(s->FieldDef(3).DataType, TVelFieldType::ftFloat);
  ASSERT_EQ(s->RecordCount(), 2);
  EXPECT_EQ(s->TextAt(1, 1), SU("乙"));
  EXPECT_EQ(s->FloatAt(0, 3), 2.5);
}

TEST_P(LookupOnDemoTest, ExactCodeAnswersWithoutWindowAlsoWithAQuote) {
  // Gives one customer a code with a quote, so the second case needs correct quoting all the way
  // to the database.
  Conn().Execute(SU("UPDATE bas_customer SET sCode = ?, sName = ? WHERE sCode = ?"), {SU("K'01"), SU("引号客户"), SU("KH0008")});
  auto provider = Provider(Admin);
  TVelParameters session;
  // A value of the caller's own session, which must travel with the query next to the where text.
  session.SetValue(SU("来源"), SU("订单"));
  provider->SetSessionParamstr(session.Str());
  struct TCase {
    const char* where;
    const char* sent;
    const char* name;
  } cases[] = {
      {"sCode like '%KH0001%'", " where scode = 'kh0001'", "上海澄明文具贸易有限公司"},
      {"sCode LIKE '%K''01%'", " where scode = 'k''01'", "引号客户"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.where);
    // Without this the count of one query below would include those of the previous case.
    Spy->ClearCalls();
    TVelRecordsetPtr rec;
    ASSERT_TRUE(provider->Lookup(SU("数据选择"), SU(kCustomers), SU(c.where), rec));
    EXPECT_EQ(Dialogs.ModalCount(), 0);
    ASSERT_TRUE(rec);
    ASSERT_EQ(rec->RecordCount(), 1);
    EXPECT_EQ(rec->AsString(SU("sName")), SU(c.name));
    EXPECT_FALSE(rec->HasField(SU("bas_customer_sName")));
    const auto queries = Queries();
    ASSERT_EQ(queries.size(), 1u);
    // The text sent is all lower case and still has to find KH0001, so this path relies on the
    // suite comparing codes without regard to case.
    EXPECT_EQ(SessionText(queries[0], SU("wherestr")), SU(c.sent));
    EXPECT_EQ(SessionText(queries[0], SU("会话信息.操作名称")), SU("查询"));
    EXPECT_EQ(SessionText(queries[0], SU("来源")), SU("订单"));
  }
  // The quick path left the provider's own session values as they were.
  EXPECT_FALSE(TVelParameters(provider->SessionParamstr()).Exists(SU("wherestr")));
  // Switches off the shortening, so the record comes back with its table-prefixed field names.
  provider->SetReturnFullName(true);
  TVelRecordsetPtr full;
  ASSERT_TRUE(provider->Lookup(SU("数据选择"), SU(kCustomers), SU("sCode like '%KH0002%'"), full));
  EXPECT_TRUE(full->HasField(SU("bas_customer_sName")));
}

TEST_P(LookupOnDemoTest, WindowOpensUnlessOneRecordAndIsBuiltOnce) {
  auto provider = Provider(Admin);
  // Several matches: the window, whose first query is the where text.
  QString firstWhere;
  int shownRows = 0;
  // The exact form of this text, kh000, matches no single record, so the lookup falls through to
  // the window.
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    // Read right after the window's own first query, so it shows the original like text and not
    // the exact one tried before.
    firstWhere = SessionText(Queries().back(), SU("wherestr"));
    shownRows = form->Grid()->_RowCount();
    EXPECT_EQ(form->windowTitle(), SU("选客户"));
    // Grid rows count from 1, so row 3 is KH0003.
    form->Grid()->Set_Row(3);
    Shot(form, SU("lookup.png"));
    form->tbOKClick();
    return Finish(form);
  });
  TVelRecordsetPtr rec;
  ASSERT_TRUE(provider->Lookup(SU("选客户"), SU(kCustomers), SU("sCode like '%KH000%'"), rec));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
  EXPECT_EQ(firstWhere, SU(" WHERE sCode like '%KH000%'"));
  EXPECT_EQ(shownRows, 8);
  ASSERT_EQ(rec->RecordCount(), 1);
  EXPECT_EQ(rec->AsString(SU("sCode")), SU("KH0003"));

  // No where text, and AlwaysShowDialog: the same window again, one query
  // each, no schema download, no new window; cancelling leaves rec alone.
  const TVelRecordsetPtr kept = rec;
  // Round 0 passes no where text. Round 1 passes one that finds exactly KH0001 and would be
  // answered directly, had AlwaysShowDialog not been set.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    provider->SetAlwaysShowDialog(round == 1);
    Spy->ClearCalls();
    Dialogs.QueueModal([&](QObject* d) {
      auto* form = Opened<Tfrm_sys_lookup>(d);
      form->tbCloseClick();
      return Finish(form);
    });
    EXPECT_FALSE(provider->Lookup(SU("选客户"), SU(kCustomers), round == 0 ? QString() : SU("sCode like '%KH0001%'"), rec));
    // Compares the pointers: a cancelled lookup must not even replace the record with an equal
    // copy.
    EXPECT_EQ(rec, kept);
    // One query also in round 1, so the direct attempt is skipped and not merely ignored.
    EXPECT_EQ(Queries().size(), 1u);
    for (const TVelFakeCall& c : Spy->Calls())
      EXPECT_TRUE(c.Method.compare(SU("query"), Qt::CaseInsensitive) == 0 || c.Method.compare(SU("WriteLog"), Qt::CaseInsensitive) == 0)
          << c.Object.toStdString() << "." << c.Method.toStdString();
  }
  // One window for the first lookup and one for each round, while the builder still holds a single
  // form.
  EXPECT_EQ(Dialogs.ModalCount(), 3);
  EXPECT_EQ(provider->Builder().Count(), 1);
}

TEST_P(LookupOnDemoTest, OkRefusalsAndTickedRows) {
  auto provider = Provider(Admin);
  QStringList refusals;
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    // The check column comes from the true passed to Lookup() below, which asks for a choice of
    // several records.
    EXPECT_TRUE(form->DBGrid()->ShowCheckColumn());
    // A current row is not enough when several may be chosen. With nothing ticked, OK only shows
    // the message.
    form->tbOKClick();
    refusals = Dialogs.Texts();
    EXPECT_TRUE(form->isVisible());  // kept open
    form->Grid()->Set_Row(2);
    // The space key ticks the current row, here row 2.
    EXPECT_TRUE(form->GridKeyPress(Qt::Key_Space));
    form->Grid()->Set_Row(5);
    form->GridDblClick();  // ticks this one too and confirms
    return Finish(form);
  });
  TVelRecordsetPtr rec;
  ASSERT_TRUE(provider->Lookup(SU("数据选择"), SU(kCustomers), QString(), true, rec));
  EXPECT_EQ(refusals, QStringList{SU("请勾选所需的记录。")});
  ASSERT_EQ(rec->RecordCount(), 2);
  QStringList codes;
  for (int r = 0; r < rec->RecordCount(); ++r) codes << rec->TextAt(r, rec->FieldIndex(SU("sCode")));
  // Both ticked records come back, the one ticked by the space key and the one ticked by the
  // double click.
  EXPECT_EQ(codes, (QStringList{SU("KH0002"), SU("KH0005")}));

  // Single choice over no rows: "请先选中一条记录。".
  Dialogs.Clear();
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    EXPECT_FALSE(form->DBGrid()->ShowCheckColumn());
    EXPECT_EQ(form->Grid()->_RowCount(), 0);
    form->tbOKClick();
    // OK was refused and left the window open, so the handler closes it itself to end the lookup
    // as cancelled.
    form->tbCloseClick();
    return Finish(form);
  });
  EXPECT_FALSE(provider->Lookup(SU("数据选择"), SU(kCustomers), SU("sCode like '%nobody%'"), false, rec));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("请先选中一条记录。")});
}

TEST_P(LookupOnDemoTest, FilterBoxesJoinTheNextQueryAndAppendTextsDoNotPile) {
  auto provider = Provider(Admin);
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    QCheckBox* levelA = nullptr;
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
      if (box->text() == SU("A级客户")) levelA = box;
    EXPECT_NE(levelA, nullptr);
    if (!levelA) return Finish(form);
    // Compared after the click, to tell a tick that only changes the panel from one that queries.
    const size_t before = Queries().size();
    levelA->click();
    EXPECT_EQ(Queries().size(), before);  // ticking does not query
    form->QueryData();
    const QString ticked = SessionText(Queries().back(), SU("wherestr"));
    EXPECT_TRUE(ticked.contains(SU("bas_customer.sLevel = 'A'"))) << ticked.toStdString();
    // The caller's append text and the ticked box are joined in one where text, neither replacing
    // the other.
    EXPECT_TRUE(ticked.contains(SU("nCreditLimit > 0"))) << ticked.toStdString();
    EXPECT_EQ(form->Grid()->_RowCount(), 3);
    levelA->click();
    form->QueryData();
    const QString unticked = SessionText(Queries().back(), SU("wherestr"));
    EXPECT_FALSE(unticked.contains(SU("sLevel"))) << unticked.toStdString();
    // This is the third query of the window. Were the append text added to the stored session each
    // time, it would occur more than once by now.
    EXPECT_EQ(unticked.count(SU("nCreditLimit > 0")), 1) << unticked.toStdString();
    // The window's own session keeps no merged text.
    EXPECT_FALSE(form->SessionParam().GetValue(SU("wherestr")).toString().contains(SU("nCreditLimit")));
    form->tbCloseClick();
    return Finish(form);
  });
  TVelRecordsetPtr rec;
  // This overload takes the append text as its fourth argument, whereas the one used for ticked
  // rows takes a bool there.
  EXPECT_FALSE(provider->Lookup(SU("数据选择"), SU(kCustomers), QString(), SU("bas_customer.nCreditLimit > 0"), rec));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
}

TEST_P(LookupOnDemoTest, GrantsStayOnExceptForQueries) {
  // The demo user's grants of 客户资料 as the session holds them: 查询 only.
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  TVelGlobalObjects objects;
  objects.SetGlobalParamstr(demo);
  TVelFunctionProvider functions;
  functions.SetGlobalParamstr(demo);
  functions.Initialize();
  TVelGrantManager grants;
  grants.SetGlobalParamstr(demo);
  auto rows = TVelRecordset::Create();
  for (const char* f : {"sName", "sGrant", "sHasGrant"}) rows->AddField(SU(f), TVelFieldType::ftWideString, 200);
  rows->AddField(SU("iLevel"), TVelFieldType::ftInteger);
  rows->AppendRecord({SU("基础资料\\客户资料"), SU("增加"), SU("是"), 1});
  grants.SetGrantInfos(rows);
  // The globals take the addresses of local objects, so these must stay alive until the resets at
  // the end of the test.
  SetVelGlobalObjects(&objects);
  SetVelFunctionProvider(&functions);
  SetVelGrantManager(&grants);
  auto provider = Provider(demo);
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    EXPECT_EQ(form->Grid()->_RowCount(), 8);  // the 查询 node ran
    // Drops messages from opening the window, so the next check sees the refusal of 删除 alone.
    Dialogs.Clear();
    form->Grid()->Set_Row(1);
    // The action is started by name with no button behind it, which still has to pass the grant
    // check.
    form->DoButtonClick(nullptr, SU("删除"));
    EXPECT_EQ(Dialogs.Texts(), QStringList{SU("没有“删除”的权限。")});
    // The refusal comes before anything else, so no further window was opened for the action.
    EXPECT_EQ(Dialogs.ModalCount(), 0);
    form->tbCloseClick();
    return Finish(form);
  });
  TVelRecordsetPtr rec;
  EXPECT_FALSE(provider->Lookup(SU("数据选择"), SU(kCustomers), QString(), rec));
  // Cleared in the reverse order of setting, before the local objects go out of scope, so later
  // tests do not meet dangling pointers.
  SetVelGrantManager(nullptr);
  SetVelFunctionProvider(nullptr);
  SetVelGlobalObjects(nullptr);
}

TEST_P(LookupOnDemoTest, VoucherHeadsWithTheirLines) {
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(Admin);
  scripts.Upload(OrderScript(true));
  // Stores the query behind 明细查询. $sal_order_vid is filled from the chosen head row, and the
  // aliases give the fields the names that the line grid's columns expect.
  Conn().Execute(SU("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter) VALUES (?, ?, ?, ?, ?, ?)"),
                 {SU(kOrders), SU("明细查询"), 1, SU("查询"), SU("是"),
                  SU("SELECT sProductCode AS line_sProductCode, nQty AS line_nQty FROM sal_order_detail "
                     "WHERE vid = $sal_order_vid ORDER BY rid")});
  // The expected count is read from the database, so the test does not depend on how many lines
  // the demo data has.
  TVelRecordsetPtr expected = Conn().Query(SU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = 1"));
  expected->First();
  const int lines = int(expected->AsInteger(0));
  // With no lines at all the comparisons below would hold for an empty grid too.
  ASSERT_GT(lines, 0);

  auto provider = Provider(Admin);
  // A lookup of the same function first: the voucher window is another one.
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    form->tbCloseClick();
    return Finish(form);
  });
  TVelRecordsetPtr rec;
  EXPECT_FALSE(provider->Lookup(SU("数据选择"), SU(kOrders), QString(), rec));
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_voucher_sel>(d);
    EXPECT_TRUE(form->HasDetail());
    EXPECT_FALSE(form->DetailPages()->isHidden());
    EXPECT_EQ(form->size(), QSize(800, 600));
    form->Grid()->Set_Row(1);
    // Leaves only the detail query in the record, so the count of one holds.
    Spy->ClearCalls();
    form->QueryDetail();
    const auto sent = Queries();
    EXPECT_EQ(sent.size(), 1u);
    if (!sent.empty()) {
      EXPECT_EQ(SessionText(sent[0], SU("会话信息.操作名称")), SU("明细查询"));
      // The head row travels in the call's record part and has to carry the order's vid, since the
      // stored query depends on it.
      EXPECT_EQ(TVelParameters(sent[0].Record).GetValue(SU("sal_order_vid")).toInt(), 1);
    }
    EXPECT_EQ(form->DetailGrid()->_RowCount(), lines);
    form->QueryData();  // a head query clears the lines
    EXPECT_EQ(form->DetailGrid()->_RowCount(), 0);
    // The head query emptied the line grid, so the row is chosen and its lines are fetched again.
    // Otherwise OK would have no lines to hand back.
    form->Grid()->Set_Row(1);
    form->QueryDetail();
    Shot(form, SU("voucher-select.png"));
    form->tbOKClick();
    return Finish(form);
  });
  TVelRecordsetPtr head, detail;
  ASSERT_TRUE(provider->VoucherSelect(SU("单据选择"), SU(kOrders), QString(), head, detail));
  // The lookup window and the voucher window belong to the same function but are kept side by
  // side, so the function name alone does not identify a stored window.
  EXPECT_EQ(provider->Builder().Count(), 2);
  ASSERT_EQ(head->RecordCount(), 1);
  EXPECT_EQ(head->AsInteger(SU("vid")), 1);
  EXPECT_EQ(detail->RecordCount(), lines);
  // The prefix line_ is shortened away here as table prefixes are for the head.
  EXPECT_TRUE(detail->HasField(SU("sProductCode")));
}

TEST_P(LookupOnDemoTest, VoucherWithoutLinesOrHeadGrid) {
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(Admin);
  scripts.Upload(OrderScript(false));
  auto provider = Provider(Admin);
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_voucher_sel>(d);
    EXPECT_FALSE(form->HasDetail());
    EXPECT_TRUE(form->DetailPages()->isHidden());
    form->Grid()->Set_Row(2);
    form->tbOKClick();
    return Finish(form);
  });
  TVelRecordsetPtr head, detail;
  ASSERT_TRUE(provider->VoucherSelect(SU("单据选择"), SU(kOrders), QString(), head, detail));
  // Without a line grid the detail answer is the chosen head record itself: one row with the same
  // sBillNo.
  ASSERT_EQ(detail->RecordCount(), 1);
  EXPECT_EQ(detail->AsString(SU("sBillNo")), head->AsString(SU("sBillNo")));

  // 客户资料 has no head grid.
  try {
    // The function has to be refused by an error and not by a false answer, which would look like
    // a cancelled choice. ADD_FAILURE is reached only when nothing is thrown.
    provider->VoucherSelect(SU("单据选择"), SU(kCustomers), QString(), head, detail);
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("未找到单据头GRID的定义信息。"));
  }
}

TEST_P(LookupOnDemoTest, SelectDataAnswersShortNames) {
  TVelParameters global(Admin);
  // This call has no argument for the function, so its name goes in with the global parameters.
  global.SetValue(SU("功能信息.功能名称"), SU(kCustomers));
  QVariant ret;
  // The true asks for a direct answer when one record matches. The record comes back as a
  // parameter string under short field names.
  ASSERT_TRUE(SelectDataDefault(global.Str(), SU("sCode like '%KH0004%'"), true, ret));
  EXPECT_EQ(Dialogs.ModalCount(), 0);
  EXPECT_EQ(TVelParameters(ret).GetValue(SU("sCode")).toString(), SU("KH0004"));
  // Not AutoReturn: a new window each call.
  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    EXPECT_EQ(form->windowTitle(), SU("选择"));
    // The where text finds a single record, yet the window opens because the direct answer was not
    // asked for.
    EXPECT_EQ(form->Grid()->_RowCount(), 1);
    form->tbOKClick();
    return Finish(form);
  });
  QVariant chosen;
  ASSERT_TRUE(SelectDataDefault(global.Str(), SU("sCode = 'KH0006'"), false, chosen));
  EXPECT_EQ(TVelParameters(chosen).GetValue(SU("sCode")).toString(), SU("KH0006"));
}


// The demo's record form 编辑示例: 客户 typed and Enter fills 客户 and
// 客户名称 without a window; its button opens "数据选择" of 客户资料.
TEST_P(LookupOnDemoTest, CustomerEditOfTheDemoForm) {
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(Admin);
  scripts.SetSkipUnknownActions(true);  // the record actions live above this layer
  scripts.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-演示功能-编辑示例.txt"));
  TVelParameters g(LogOn(SU("demo"), SU("demo01")));
  g.SetValue(SU("功能信息.功能名称"), SU("演示功能-编辑示例"));
  g.SetValue(SU("数据信息.数据名称"), SU("demo_edit"));
  g.SetValue(SU("数据信息.表名"), SU("demo_edit"));
  TVelFunctionSchemaProvider schemas;
  schemas.SetGlobalParamstr(g.Str());
  const TVelFunctionSchemaPtr schema = schemas.Get(SU("演示功能-编辑示例"));
  // The factory is global and has to be in place before the editor is initialised, as the editor
  // takes its provider from there.
  VelInstallLookupProvider();
  // Resets the factory when the scope ends, also when an ASSERT leaves the test early. It is
  // declared before the editor, so the editor is destroyed first.
  struct TUninstall {
    ~TUninstall() { VelSetLookupProviderFactory({}); }
  } uninstall;
  QWidget host;
  TVelInputEditor editor(&host, schema->Forms().GAF());
  editor.SetGlobalParamstr(g.Str());
  editor.Initialize();
  editor.Reset();
  ASSERT_NE(editor.LookupProvider(), nullptr);
  TVelEditInfo* customer = editor.FindEditInfo(SU("sCustomerCode"));
  ASSERT_NE(customer, nullptr);
  // Typed in lower case on purpose: the edit must end up with KH0003 as stored in the found
  // record, not with the typed text.
  editor.SetValue(SU("sCustomerCode"), SU("kh0003"));
  // The true means a typed value, which is resolved without a window when it finds one record. The
  // button passes false and opens the window even though the edit already holds a valid code.
  editor.LookupEdit(*customer, true);
  EXPECT_EQ(Dialogs.ModalCount(), 0);
  EXPECT_EQ(editor.GetValue(SU("sCustomerCode")).toString(), SU("KH0003"));
  EXPECT_FALSE(editor.GetValue(SU("sCustomerName")).toString().isEmpty());

  Dialogs.QueueModal([&](QObject* d) {
    auto* form = Opened<Tfrm_sys_lookup>(d);
    EXPECT_EQ(form->windowTitle(), SU("数据选择"));
    EXPECT_EQ(form->Grid()->_RowCount(), 8);
    // Row 2 is KH0002, which differs from the code already in the edit, so the last check shows
    // that the choice was written back.
    form->Grid()->Set_Row(2);
    form->tbOKClick();
    return Finish(form);
  });
  editor.LookupEdit(*customer, false);
  EXPECT_EQ(Dialogs.ModalCount(), 1);
  EXPECT_EQ(editor.GetValue(SU("sCustomerCode")).toString(), SU("KH0002"));
}

// Runs each LookupOnDemoTest case per engine. LookupTexts needs no database and runs once.
VEL_INSTANTIATE_DB_TEST(LookupOnDemoTest);

}  // namespace LookupTest
