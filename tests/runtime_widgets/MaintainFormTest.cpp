#include "VelTestDialogs.h"
#include "MaintainTestSupport.h"
#include "VelTestFakeServer.h"
#include "controls/VelCheckBoxTreeView.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionLinkManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace MaintainFormTest {

// A button that counts its runs and answers what the test sets.
class TVelTestFormButton : public TVelActionButton {
  VEL_CLASS(TVelTestFormButton, TVelActionButton)
public:
  // Static because the form makes the button objects itself from the class name. The buttons of a
  // schema share these values, and SetUp resets them.
  static inline int Runs = 0;
  static inline QStringList Paths;
  static inline TVelActionResult Result = arTrue;
  static inline QVariant Answer;
  // The record and session the last run was given.
  static inline QVariant SeenRecord, SeenSession;
  TVelActionResult Execute(QVariant& rec) override {
    // The base run comes first and its result is dropped. The record and session are then read
    // from the object, not from rec, which is overwritten below.
    TVelActionButton::Execute(rec);
    ++Runs;
    SeenRecord = RecordParamstr();
    SeenSession = SessionParamstr();
    // One class stands behind all the test buttons, so the caption tells which of them ran, and
    // the list keeps the order of the runs.
    Paths << ActionInfo().Caption();
    // rec is input and output at once. With the default empty Answer the caller gets an empty
    // variant back.
    rec = Answer;
    return Result;
  }

protected:
  // Answers enabled whatever the form's state, so a run depends only on whether the form
  // dispatched the click, even with no row in the grid.
  bool GetEnabled() const override { return true; }
};

// Answers as the test sets: arRecordset with rows for the grid, or arParameter with a new session
// text. It keeps no count, since its effect shows in the grid and in the queries sent.
class TVelTestFormNode : public TVelActionNode {
  VEL_CLASS(TVelTestFormNode, TVelActionNode)
public:
  static inline TVelActionResult Result = arTrue;
  static inline QVariant Answer;
  TVelActionResult Execute(QVariant& rec) override {
    rec = Answer;
    return Result;
  }
};

// A column-link action counting the objects made.
class TVelTestLink : public TVelBaseAction {
  VEL_CLASS(TVelTestLink, TVelBaseAction)
public:
  // Counted in the constructor, apart from Runs, so that a test can tell one object run twice from
  // two objects run once. SetUp leaves both counters alone; the test using them resets them.
  static inline int Made = 0;
  static inline int Runs = 0;
  TVelTestLink() { ++Made; }
  TVelActionResult Execute(QVariant&) override {
    ++Runs;
    return arTrue;
  }
};

// Builds rows numbered from 1: Rows(2) holds (1, 行1) and (2, 行2). Rows(0) still has both fields
// but no record. The field names match the grid columns made in Schema, so row number, t_rid and
// the digit in the name agree.
TVelRecordsetPtr Rows(int count) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t_sName"), TVelFieldType::ftWideString, 20);
  for (int i = 1; i <= count; ++i) rs->AppendRecord({i, QStringLiteral("行%1").arg(i)});
  return rs;
}

TVelCallResult Answer(const TVelRecordsetPtr& rs) {
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

// The schema takes ownership of the button. Calls add buttons in order, and the toolbar and
// double-click tests depend on that order.
void AddButton(TVelFunctionSchema& schema, const QString& caption, bool visible = true, bool isDefault = false) {
  auto b = std::make_unique<TVelButtonInfo>();
  b->SetCaption(caption);
  // The class is named as text, so the string must match a class registered before the form
  // creates its buttons.
  b->SetActionClassName(QStringLiteral("TVelTestFormButton"));
  b->SetVisible(visible);
  b->SetDefault(isDefault);
  schema.Buttons().Add(std::move(b));
}

// The three captions matter: the form picks 增加, 修改 and 删除 by caption for a double click and for
// the Delete key. The optional node is both visible and default.
std::shared_ptr<TVelFunctionSchema> Schema(bool withNode = false) {
  auto schema = VelTestGridSchema({"t_rid", "t_sName"});
  AddButton(*schema, QStringLiteral("增加"));
  AddButton(*schema, QStringLiteral("修改"));
  AddButton(*schema, QStringLiteral("删除"));
  if (withNode) {
    auto n = std::make_unique<TVelNodeInfo>();
    n->SetCaption(QStringLiteral("全部"));
    n->SetActionClassName(QStringLiteral("TVelTestFormNode"));
    n->SetVisible(true);
    n->SetDefault(true);
    schema->Nodes().Add(std::move(n));
  }
  return schema;
}

class MaintainTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    VelClassRegistry().RegisterClass<TVelTestFormButton>();
    VelClassRegistry().RegisterClass<TVelTestFormNode>();
    VelClassRegistry().RegisterClass<TVelTestLink>();
    // Statics keep their values from one test to the next, so a count or an answer left over would
    // change the following test.
    TVelTestFormButton::Runs = 0;
    TVelTestFormButton::Paths.clear();
    TVelTestFormButton::Result = arTrue;
    TVelTestFormButton::Answer = QVariant();
    TVelTestFormButton::SeenRecord = TVelTestFormButton::SeenSession = QVariant();
    TVelTestFormNode::Result = arTrue;
    TVelTestFormNode::Answer = QVariant();
    // The usual reply is three rows. A test that needs other rows calls Answer again for the same
    // function and method, and the later reply then holds.
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), Answer(Rows(3)));
  }
  // A maintain window on the table t, initialised (its first query waits
  // for the start timer).
  std::unique_ptr<Tfrm_sys_maintain> Open(const QVariant& nav = QVariant(), bool withNode = false,
                                          const QString& slice = QString()) {
    // Parameters and schema are all set before FormInit, which builds the window from them and
    // throws when the schema has no default grid.
    auto w = std::make_unique<Tfrm_sys_maintain>();
    TVelParameters g;
    g.SetValue(QStringLiteral("用户信息.用户级别"), QStringLiteral("3"));
    g.SetValue(QStringLiteral("数据信息.表名"), QStringLiteral("t"));
    // Without a slice the key is left out altogether instead of being stored with an empty value.
    if (!slice.isEmpty()) g.SetValue(QStringLiteral("数据信息.数据分片WHERE"), slice);
    w->SetGlobalParamstr(g.Str());
    w->SetNavParamStr(nav);
    w->SetFunctionSchema(Schema(withNode));
    w->FormInit();
    return w;
  }
  // Adds 1 for a call whose method is exactly query. Other methods are not counted, not even
  // QueryHead, which SentWhere does accept.
  int Queries() const {
    int n = 0;
    for (const TVelFakeCall& c : FServer.Calls()) n += c.Method == QStringLiteral("query");
    return n;
  }
  QString SentWhere() const { return VelLastSentWhere(FServer); }

  // The windows are locals of the test bodies, so they are destroyed before the server and the
  // dialog recorder.
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

TEST_F(MaintainTest, TheFirstQueryWaitsForTheStartTimer) {
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("数据维护"));
  EXPECT_EQ(Queries(), 0);
  EXPECT_TRUE(w->DelayTimer()->isActive());
  EXPECT_EQ(w->DelayTimer()->interval(), 200);
  // The schema's buttons stand before 选项 (hidden: no parameters) and 关闭.
  QStringList order;
  // Hidden actions are skipped, so the expected list holds only what a user would see, in toolbar
  // order.
  for (QAction* a : w->ToolBar()->actions())
    if (a->isVisible()) order << qobject_cast<QToolButton*>(w->ToolBar()->widgetForAction(a))->text();
  EXPECT_EQ(order, (QStringList{QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除"), QStringLiteral("关闭")}));
  EXPECT_EQ(w->DblClickAction(), QStringLiteral("修改"));
  // The wait runs the event loop, which lets the timer fire, and it ends as soon as the query is
  // seen. The 60000 ms is only an upper limit for slow machines.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Queries() == 1; }, 60000));
  EXPECT_EQ(w->Grid()->_RowCount(), 3);
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("会话信息.操作名称")).toString(),
            QStringLiteral("查询"));
}

TEST_F(MaintainTest, SessionFilterAndSliceMeetForOneQueryOnly) {
  auto w = Open(QVariant(), false, QStringLiteral("c = 3"));
  // With the start timer stopped, the only queries are the ones the test asks for. Other tests
  // stop it for the same reason.
  w->DelayTimer()->stop();
  w->SessionParam().SetValue(QStringLiteral("wherestr"), QStringLiteral("WHERE a = 1"));
  w->SetFilterConditions(QStringLiteral("b = 2"), QString());
  // On failure the dialog texts and the number of server calls are printed, since QueryData itself
  // returns only false.
  ASSERT_TRUE(w->QueryData()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString() << FServer.CallCount();
  // The order is session, filter, slice. The session's own WHERE is kept and the other two are
  // appended with AND, giving a = 1, b = 2, c = 3.
  EXPECT_EQ(SentWhere(), QStringLiteral(" WHERE a = 1 AND b = 2 AND c = 3"));
  // The joined text serves one query only. Were it stored back in the session, the next query
  // would append the filter and the slice a second time.
  EXPECT_EQ(w->SessionParam().GetValue(QStringLiteral("wherestr")).toString(), QStringLiteral("WHERE a = 1"));
  // Nothing at all sends nothing.
  auto plain = Open();
  plain->DelayTimer()->stop();
  ASSERT_TRUE(plain->QueryData());
  EXPECT_EQ(SentWhere(), QString());
}

// Only a whole number above zero counts as a record id. 15 sends one query for t.rid = 15, while
// 0, -1 and x make PerformInvokeRefresh return false and send nothing.
TEST_F(MaintainTest, RefIdQueriesOneRecordAndBadOnesAreIgnored) {
  struct TCase {
    const char* refId;
    bool queries;
  } cases[] = {{"15", true}, {"0", false}, {"-1", false}, {"x", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.refId);
    // The fake server is shared by the cases, so the query of case 15 would otherwise be counted
    // again in the cases after it.
    FServer.ClearCalls();
    TVelParameters nav;
    nav.SetValue(QStringLiteral("功能调用.RefId"), QString::fromLatin1(c.refId));
    auto w = Open(nav.Str());
    w->DelayTimer()->stop();
    EXPECT_EQ(w->PerformInvokeRefresh(), c.queries);
    EXPECT_EQ(Queries(), c.queries ? 1 : 0);
    if (c.queries) {
      EXPECT_EQ(SentWhere(), QStringLiteral("t.rid = 15"));
      EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("会话信息.操作名称")).toString(),
                QStringLiteral("查询"));
    }
  }
}

TEST_F(MaintainTest, AnInitialActionRunsWithoutAQuery) {
  TVelParameters nav;
  nav.SetValue(QStringLiteral("功能调用.初始操作"), QStringLiteral("增加"));
  auto w = Open(nav.Str());
  // Waits for the timer to stop instead of for a query, because an initial action takes the place
  // of the first query.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->DelayTimer()->isActive(); }, 60000));
  EXPECT_EQ(TVelTestFormButton::Paths, QStringList{QStringLiteral("增加")});
  EXPECT_EQ(Queries(), 0);
  // Invoked again without navigation: the same initial action again.
  w->SetNavParamStr(QVariant());
  // The navigation parameters are empty by now, so the second run shows that the window remembers
  // its initial action.
  EXPECT_TRUE(w->PerformInvokeRefresh());
  EXPECT_EQ(TVelTestFormButton::Runs, 2);
}

TEST_F(MaintainTest, AFailingQueryKeepsTheRows) {
  auto w = Open();
  w->DelayTimer()->stop();
  ASSERT_TRUE(w->QueryData());
  // The first query has filled the grid with three rows; from here the server throws. QueryData
  // must turn that into false and a message carrying the server's text, with the old rows left in
  // place.
  FServer.SetThrow(QStringLiteral("连接断开"));
  EXPECT_FALSE(w->QueryData());
  EXPECT_EQ(w->Grid()->_RowCount(), 3);
  ASSERT_FALSE(FDialogs.Messages().empty());
  EXPECT_EQ(FDialogs.Messages().back().Title, QStringLiteral("信息"));
  EXPECT_TRUE(FDialogs.Texts().back().contains(QStringLiteral("连接断开")));
}

TEST_F(MaintainTest, RecordsetsFromButtonsAreIgnoredAndFromNodesShown) {
  auto w = Open(QVariant(), true);
  w->DelayTimer()->stop();
  ASSERT_TRUE(w->QueryData());
  // Seven rows from a button against three in the grid: the count stays 3 if the button's
  // recordset is ignored. The node answers five below, so each outcome has its own number.
  TVelTestFormButton::Result = arRecordset;
  TVelTestFormButton::Answer = QVariant::fromValue(Rows(7));
  w->DoButtonClick(nullptr, QStringLiteral("修改"));
  EXPECT_EQ(w->Grid()->_RowCount(), 3);
  TVelTestFormNode::Result = arRecordset;
  TVelTestFormNode::Answer = QVariant::fromValue(Rows(5));
  w->DoNodeClick(w->NodeManager()->TreeView());
  EXPECT_EQ(w->Grid()->_RowCount(), 5);
  // A node's parameters replace the session and query again.
  TVelParameters answer;
  answer.SetValue(QStringLiteral("wherestr"), QStringLiteral("t.sName = '行1'"));
  TVelTestFormNode::Result = arParameter;
  TVelTestFormNode::Answer = answer.Str();
  // The earlier QueryData has already been counted, so the node's query is measured as a
  // difference.
  const int before = Queries();
  w->DoNodeClick(w->NodeManager()->TreeView());
  EXPECT_EQ(Queries(), before + 1);
  EXPECT_EQ(SentWhere(), QStringLiteral("t.sName = '行1'"));
}

TEST_F(MaintainTest, AButtonGetsTheCurrentRow) {
  auto w = Open();
  w->DelayTimer()->stop();
  ASSERT_TRUE(w->QueryData());
  // The list stands under a node's condition.
  TVelParameters listed;
  listed.SetValue(QStringLiteral("wherestr"), QStringLiteral("t.sName <> '行0'"));
  w->SetSessionParamstr(listed.Str());
  // Rows count from 1, so row 2 is the record with t_rid 2 and the name 行2.
  w->Grid()->Set_Row(2);
  w->DoButtonClick(nullptr, QStringLiteral("修改"));
  TVelParameters record(TVelTestFormButton::SeenRecord), session(TVelTestFormButton::SeenSession);
  // The button's record offers a field under its bare name and under the name with the table
  // prefix.
  EXPECT_EQ(record.GetValue(QStringLiteral("sName")).toString(), QStringLiteral("行2"));
  EXPECT_EQ(record.GetValue(QStringLiteral("t_sName")).toString(), QStringLiteral("行2"));
  EXPECT_EQ(session.GetValue(QStringLiteral("rid")).toInt(), 2);
  EXPECT_EQ(session.GetValue(QStringLiteral("会话信息.操作表名")).toString(), QStringLiteral("t"));
  // The list's condition must not reach the button, whose session names a single record by rid. It
  // is taken out for the run only, as the query below shows.
  EXPECT_TRUE(VarIsEmpty(session.GetValue(QStringLiteral("wherestr"))));
  // The list's condition is back after the button: a refresh lists the
  // same rows.
  ASSERT_TRUE(w->QueryData());
  EXPECT_EQ(SentWhere(), QStringLiteral("t.sName <> '行0'"));
}

TEST_F(MaintainTest, DoubleClickAndDeleteRunTheirButtons) {
  // Replaces the three rows from SetUp with none, so the first double click finds no current
  // record.
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), Answer(Rows(0)));
  auto w = Open();
  w->DelayTimer()->stop();
  ASSERT_TRUE(w->QueryData());
  w->GridDblClick();  // no row: 增加
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), Answer(Rows(2)));
  ASSERT_TRUE(w->QueryData());
  // With rows present the same double click runs 修改 instead of 增加.
  w->GridDblClick();
  w->GridKeyUp(Qt::Key_Delete);
  EXPECT_EQ(TVelTestFormButton::Paths, (QStringList{QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除")}));
}

TEST_F(MaintainTest, AWindowWithoutADefaultGridDoesNotOpen) {
  auto w = std::make_unique<Tfrm_sys_maintain>();
  // An empty schema has no grids, so FormInit must throw. Returning normally is reported as a
  // failure by the line after it.
  w->SetFunctionSchema(std::make_shared<TVelFunctionSchema>());
  try {
    w->FormInit();
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("未找到当前功能的GRID定义信息。"));
  }
}

// ---- the function form's own operations --------------------------------------------

TEST(FunctionForm, DoubleClickActionRule) {
  TVelFunctionForm form;
  auto schema = std::make_shared<TVelFunctionSchema>();
  // A hidden 修改 does not count as the double-click action, which leaves the choice to the visible
  // default buttons.
  AddButton(*schema, QStringLiteral("修改"), false);
  AddButton(*schema, QStringLiteral("查看"), true, true);
  AddButton(*schema, QStringLiteral("打开"), true, true);
  form.SetFunctionSchema(schema);
  // Of the two visible defaults, 查看 and 打开, the one added last wins.
  EXPECT_EQ(form.DblClickAction(), QStringLiteral("打开"));
  AddButton(*schema, QStringLiteral("修改"));
  form.SetFunctionSchema(schema);
  // A visible 修改 goes before the defaults although it is not marked default itself, and although
  // the hidden one with the same caption stands earlier in the list.
  EXPECT_EQ(form.DblClickAction(), QStringLiteral("修改"));
  // No form kind shows hints: the timer never starts.
  schema->Hints() << QStringLiteral("一") << QStringLiteral("二");
  form.SetFunctionSchema(schema);
  EXPECT_FALSE(form.HintTimer()->isActive());
}

// The name doubles as field name and as the key under which the value is looked up. The caption
// gets a suffix so that an error text shows which of the two it quotes: n gives n名. The form takes
// ownership of the edit.
void AddEdit(TVelFormInfo& form, const QString& name, const QString& table, TVelMatchType match, TVelDataType type) {
  auto e = std::make_unique<TVelEditInfo>();
  e->SetName(name);
  e->SetCaption(name + QStringLiteral("名"));
  e->SetTableName(table);
  e->SetFieldName(name);
  e->SetMatchType(match);
  e->SetDataType(DataTypeToName(type));
  form.AddEdit(std::move(e));
}

// Runs one edit per case through BuildQueryWhere. The texts are compared exactly, spacing
// included: one-character operators are followed by two spaces, two-character ones by one. Quotes
// inside text are doubled, numbers are trimmed (" 7 " becomes 7), and an empty table name drops
// the prefix. A match type that cannot be applied gives an empty text, not an error.
TEST(FunctionForm, QueryWhereFromTheQueryForm) {
  struct TCase {
    const char* name;
    TVelMatchType match;
    TVelDataType type;
    const char* table;
    const char* value;
    const char* where;
  } cases[] = {
      {"contains", mtContains, dtString, "t", "ab", "t.f LIKE '%ab%'"},
      {"starts with a quote", mtStartsWith, dtString, "t", "O'Neil", "t.f LIKE 'O''Neil%'"},
      {"ends with", mtEndsWith, dtString, "", "z", "f LIKE '%z'"},
      {"text equal", mtEqual, dtString, "t", "a", "t.f =  'a'"},
      {"number greater", mtGreatThen, dtFloat, "t", "1.5", "t.f >  1.5"},
      {"number at most", mtLessThenOrEqual, dtInteger, "t", " 7 ", "t.f <= 7"},
      {"number unequal", mtUnequal, dtCurrency, "t", "-3", "t.f <> -3"},
      {"like on a number gives nothing", mtContains, dtInteger, "t", "1", ""},
      {"range gives nothing", mtRange, dtString, "t", "1", ""},
      {"no match type gives nothing", mtNone, dtString, "t", "1", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form and schema for each case, so no edit carries over from the one before.
    TVelFunctionForm form;
    auto schema = std::make_shared<TVelFunctionSchema>();
    auto gbf = std::make_unique<TVelFormInfo>();
    AddEdit(*gbf, QStringLiteral("f"), QString::fromLatin1(c.table), c.match, c.type);
    schema->Forms().Add(QStringLiteral("GBF"), std::move(gbf));
    form.SetFunctionSchema(schema);
    TVelParameters p;
    p.SetValue(QStringLiteral("f"), QString::fromUtf8(c.value));
    EXPECT_EQ(form.BuildQueryWhere(p), QString::fromUtf8(c.where));
  }
}

TEST(FunctionForm, QueryWhereJoinsTermsAndRefusesNonNumbers) {
  TVelFunctionForm form;
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto gbf = std::make_unique<TVelFormInfo>();
  AddEdit(*gbf, QStringLiteral("a"), QStringLiteral("t"), mtEqual, dtString);
  AddEdit(*gbf, QStringLiteral("n"), QStringLiteral("t"), mtGreatThenOrEqual, dtInteger);
  // This edit gets no value in the parameters, so it must add no term to the text.
  AddEdit(*gbf, QStringLiteral("absent"), QStringLiteral("t"), mtEqual, dtString);
  schema->Forms().Add(QStringLiteral("GBF"), std::move(gbf));
  form.SetFunctionSchema(schema);
  TVelParameters p;
  p.SetValue(QStringLiteral("a"), QStringLiteral("x"));
  p.SetValue(QStringLiteral("n"), QStringLiteral("2"));
  EXPECT_EQ(form.BuildQueryWhere(p), QStringLiteral("t.a =  'x' and t.n >= 2"));
  // Numbers go into the text without quotes, so the whole value has to be a number. Starting with
  // a digit is not enough, and the error names the edit by its caption.
  p.SetValue(QStringLiteral("n"), QStringLiteral("2 or 1=1"));
  try {
    form.BuildQueryWhere(p);
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("“n名”的值“2 or 1=1”不是有效的数字。"));
  }
}

TEST(FunctionForm, FunctionParametersSelectColumnAndLinks) {
  TVelTestFakeServer server;
  RegisterRuntimeClasses();
  VelClassRegistry().RegisterClass<TVelTestLink>();
  TVelFunctionForm form;
  TVelParameters g;
  // The system name is the prefix for the lookup: asking for a and b tries 销售.a, which is absent,
  // and then finds 销售.b with the value 2.
  g.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("销售"));
  g.SetValue(QStringLiteral("销售.b"), QStringLiteral("2"));
  form.SetGlobalParamstr(g.Str());
  EXPECT_EQ(form.GetFunctionParam(QStringList{QStringLiteral("a"), QStringLiteral("b")}, true).toString(), QStringLiteral("2"));
  // With false a missing parameter gives an invalid variant; with true, as below, it throws and
  // lists all the names tried.
  EXPECT_FALSE(form.GetFunctionParam(QStringLiteral("a"), false).isValid());
  try {
    form.GetFunctionParam(QStringList{QStringLiteral("a"), QStringLiteral("c")}, true);
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("参数“a, c”不存在，请在系统参数中予以定义。"));
  }
  EXPECT_FALSE(TVelFunctionForm::HasSelectColumn(QVariant()));
  EXPECT_FALSE(TVelFunctionForm::HasSelectColumn(QVariant::fromValue(Rows(1))));
  TVelRecordsetPtr ticked = TVelRecordset::Create();
  ticked->AddField(QStringLiteral("SelectCol"), TVelFieldType::ftBoolean);
  // The field alone decides. The recordset has no rows, and the answer is still true.
  EXPECT_TRUE(TVelFunctionForm::HasSelectColumn(QVariant::fromValue(ticked)));

  // Link columns: one action per grid and field, kept.
  TVELDBGrids grid;
  // The object name is the first half of the key under which the link action is kept: grd and
  // t_sName give grd_t_sName.
  grid.setObjectName(QStringLiteral("grd"));
  TVelGridActionAdapter adapter(&grid);
  TVelActionInfo info;
  info.SetActionClassName(QStringLiteral("TVelTestLink"));
  // This test runs without the fixture, so it resets the counters itself.
  TVelTestLink::Made = TVelTestLink::Runs = 0;
  form.DoColumnLinkClick(&adapter, QStringLiteral("t_sName"), info);
  EXPECT_EQ(TVelTestLink::Runs, 0);  // no rows: nothing
  grid.Set_RecordSet(QVariant::fromValue(Rows(2)));
  form.DoColumnLinkClick(&adapter, QStringLiteral("t_sName"), info);
  form.DoColumnLinkClick(&adapter, QStringLiteral("t_sName"), info);
  // Two clicks with rows present give two runs but a single object, since the second click finds
  // the action kept by the first.
  EXPECT_EQ(TVelTestLink::Made, 1);
  EXPECT_EQ(TVelTestLink::Runs, 2);
  EXPECT_NE(form.ColumnLinkAction(QStringLiteral("grd_t_sName")), nullptr);
}

// ---- function links ------------------------------------------------------------------

TEST(FunctionLinks, VisibleLinksInOrderAndTheirClicks) {
  TVelDialogRecorder dialogs;
  TVelFunctionLinkInfos links;
  auto add = [&](const QString& caption, const QString& function, bool visible) {
    auto l = std::make_unique<TVelFunctionLinkInfo>();
    l->SetCaption(caption);
    l->SetFunctionName(function);
    l->SetVisible(visible);
    links.Add(std::move(l));
  };
  add(QStringLiteral("客户"), QStringLiteral("基础资料-客户资料"), true);
  add(QStringLiteral("隐藏"), QStringLiteral("x"), false);
  // A visible link without a function name still gets its label; only a click on it reports the
  // missing name.
  add(QStringLiteral("未定"), QString(), true);
  QWidget panel;
  panel.resize(600, 30);
  panel.hide();
  // The manager is given pointers to the panel and the links, which are declared before it and so
  // outlive it.
  TVelFunctionLinkManager manager(&panel, &links);
  QStringList opened;
  manager.OnInvokeFunction = [&](const QString& name) {
    opened << name;
    return true;
  };
  manager.Initialize();
  EXPECT_EQ(manager.Caption()->text(), QStringLiteral(" 功能链接："));
  ASSERT_EQ(manager.Labels().size(), 2);
  // The first label starts at 75, and the next follows after the first one's width and a gap of
  // 15. If the first were 48 wide, the second would stand at 138. The hidden link between them
  // takes no room.
  EXPECT_EQ(manager.Labels()[0]->x(), 75);
  EXPECT_EQ(manager.Labels()[1]->x(), 75 + manager.Labels()[0]->width() + 15);
  EXPECT_EQ(manager.Labels()[0]->cursor().shape(), Qt::PointingHandCursor);
  // The panel was hidden above, so Initialize itself must have shown it.
  EXPECT_FALSE(panel.isHidden());
  // The click names the caption, while the callback receives the function name behind it.
  manager.LinkClick(QStringLiteral("客户"));
  EXPECT_EQ(opened, QStringList{QStringLiteral("基础资料-客户资料")});
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  manager.LinkClick(QStringLiteral("未定"));
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("未定义链接的功能名称。")});
  EXPECT_EQ(dialogs.Messages().back().Title, QStringLiteral("信息"));

  // No visible link: the panel stays as it was.
  TVelFunctionLinkInfos hidden;
  auto l = std::make_unique<TVelFunctionLinkInfo>();
  l->SetCaption(QStringLiteral("隐藏"));
  l->SetVisible(false);
  hidden.Add(std::move(l));
  QWidget other;
  other.hide();
  TVelFunctionLinkManager none(&other, &hidden);
  none.Initialize();
  EXPECT_TRUE(none.Labels().isEmpty());
  EXPECT_TRUE(other.isHidden());
}

}  // namespace MaintainFormTest
