// The node kinds of the tree beside a list: query and remind nodes with
// their condition dialogs, classification nodes over a dictionary, the
// date-range dialog and the placeholders of what is not available yet.
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "controls/VelCustomDBEdit.h"
#include "controls/VelEdit.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelSessionDialog.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelClassify.h"
#include "runtime/widgets/VelNotImplementedNode.h"
#include "runtime/widgets/VelQuery.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_range_date_sel_frm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace NodeKindsTest {

// Decodes as UTF-8 whatever the locale, so the Chinese names and messages below match those of the
// nodes and dialogs.
QString N8(const char* utf8) { return QString::fromUtf8(utf8); }

// A condition dialog that answers a fixed "wherestr".
class TVelTestConditionDialog : public TVelSessionDialog {
  Q_OBJECT
  VEL_CLASS(TVelTestConditionDialog, TVelSessionDialog)
public:
  using TVelSessionDialog::TVelSessionDialog;
  // Static, because the query makes the dialog from its class name and the test cannot set
  // anything on the object beforehand.
  static inline QString Answer;
  // Counts initialised dialogs, which tells a cached dialog from a new one. It outlives a test, so
  // the fixture sets it back to 0.
  static inline int Made = 0;
  void FormInit() override {
    TVelSessionDialog::FormInit();
    ++Made;
  }

protected:
  // The value put in here is what [clicksession.wherestr] in a node's parameter lines is replaced
  // by.
  QVariant GetSessionParamstr() override {
    FSessionParam.SetValue(QStringLiteral("wherestr"), Answer);
    return FSessionParam.Str();
  }
};

// Called at the start of each test that needs the classes, so registering the same class again has
// to do no harm.
void Register() {
  RegisterRuntimeClasses();
  VelClassRegistry().RegisterClass<TVelTestConditionDialog>();
}

// The user name contains a quote on purpose: it is the value with which the tests check doubling
// inside quotes and refusal outside them.
QVariant AdminGlobal() {
  TVelParameters g;
  g.SetValue(N8("用户信息.用户级别"), 3);
  g.SetValue(N8("功能信息.功能名称"), N8("客户资料"));
  g.SetValue(N8("用户信息.用户名称"), QStringLiteral("O'Brien"));
  return g.Str();
}

// ---- query and remind nodes -------------------------------------------------------------

class QueryNodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Register();
    TVelTestConditionDialog::Made = 0;
    FQuery.SetGlobalParamstr(AdminGlobal());
  }
  // A click on the node of that path with those parameter lines.
  TVelActionResult Click(const QString& path, const QString& lines, TVelParameters& session) {
    // The path is both caption and root path, and it is the name under which the query keeps the
    // node's dialog. FInfo is handed over by address, so it is a member that lives as long as the
    // query and not a local.
    FInfo.FCaption = FInfo.FRootPath = path;
    FInfo.FParameter = lines;
    FQuery.SetNodeInfo(&FInfo);
    TVelParameters s;
    s.SetValue(N8("会话信息.操作标题"), path);
    // A leftover from an earlier operation, put in so that the tests can check that the query
    // takes it out of the session.
    s.SetValue(N8("会话信息.操作名称"), N8("旧操作"));
    FQuery.SetSessionParamstr(s.Str());
    QVariant rec;
    const TVelActionResult r = FQuery.Execute(rec);
    // After a query to run, rec holds the session as a parameter string. After a cancelled dialog
    // it does not, and the query's own session is read instead.
    session.SetStr(TVelParameters::IsParamstr(rec) ? rec : FQuery.SessionParamstr());
    return r;
  }
  // Has to come before the Click it is meant for, once for each dialog expected: the answer and
  // the modal result are both fetched while Execute runs.
  void AnswerDialog(const QString& where, int result = mrOk) {
    TVelTestConditionDialog::Answer = where;
    FDialogs.QueueModal([result](QObject*) { return result; });
  }

  TVelDialogRecorder FDialogs;
  TVelActionNodeInfo FInfo;
  TVelQuery FQuery;
};

TEST_F(QueryNodeTest, LinesAndDialogAnswersMakeTheSessionOfTheQuery) {
  // Holds today at 2026-12-14, so that [$0] gives that day and [$-1] the 13th on whatever day the
  // test runs.
  const TVelFixedClock clock(2026, 12, 14);
  const QString dialog = QStringLiteral("ClickSessionClassName=TVelTestConditionDialog\n");
  // Without a dialog the placeholder becomes empty. With one, the answer also lands in wherestr
  // though no line asks for it, and gets " where " in front; an answer of blanks is passed on as
  // it is. Square brackets that name no known value, such as [sName], are left for the database.
  struct TCase {
    const char* name;
    QString lines;
    const char* answer;  // nullptr: no dialog
    QStringList expected;  // name=value pairs of the session
  } cases[] = {
      {"no dialog", QStringLiteral("wherestr=[clicksession.wherestr]"), nullptr, {QStringLiteral("wherestr=")}},
      {"answer in both", dialog + QStringLiteral("appendwherestr=[clicksession.wherestr]"), "a.x = 1",
       {QStringLiteral("wherestr= where a.x = 1"), QStringLiteral("appendwherestr= where a.x = 1")}},
      {"blanks kept", dialog + QStringLiteral("appendwherestr=[clicksession.wherestr]"), "   ",
       {QStringLiteral("wherestr=   "), QStringLiteral("appendwherestr=   ")}},
      {"today", QStringLiteral("d=[$0]\nwherestr=t.d >= '[$-1]'"), nullptr,
       {QStringLiteral("d=2026-12-14"), QStringLiteral("wherestr=t.d >= '2026-12-13'")}},
      {"date outside quotes", QStringLiteral("wherestr=t.d >= #[$0]#"), nullptr, {QStringLiteral("wherestr=t.d >= #2026-12-14#")}},
      {"quote doubled", QStringLiteral("wherestr=t.who = '[用户信息.用户名称]'"), nullptr,
       {QStringLiteral("wherestr=t.who = 'O''Brien'")}},
      {"T-SQL quoting stays", QStringLiteral("wherestr=[sName] = 'x'"), nullptr, {QStringLiteral("wherestr=[sName] = 'x'")}},
  };
  for (const TCase& c : cases) {
    if (c.answer) AnswerDialog(N8(c.answer));
    TVelParameters session;
    EXPECT_EQ(Click(N8(c.name), c.lines, session), arParameter) << c.name;
    // Splits at the first "=" alone, so a condition may contain more of them: "wherestr= where a.x
    // = 1" gives the name wherestr and the value " where a.x = 1".
    for (const QString& pair : c.expected)
      EXPECT_EQ(session.GetValue(pair.section(u'=', 0, 0)).toString(), pair.section(u'=', 1)) << c.name;
    EXPECT_FALSE(session.Exists(N8("会话信息.操作名称"))) << c.name;
    // The line that names the dialog is for the query itself and must not travel on with the
    // session.
    EXPECT_FALSE(session.Exists(QStringLiteral("ClickSessionClassName"))) << c.name;
  }
}

TEST_F(QueryNodeTest, AValueThatCannotStandOutsideQuotesStopsTheQuery) {
  TVelParameters session;
  try {
    // The same value as in the "quote doubled" case, but with no quotes round the placeholder.
    // Doubling would not help there, so Execute raises, and the message names the placeholder for
    // whoever wrote the line.
    Click(N8("甲"), QStringLiteral("wherestr=t.who = [用户信息.用户名称]"), session);
    ADD_FAILURE() << "no refusal";
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().contains(N8("用户信息.用户名称"))) << e.Message().toStdString();
  }
}

TEST_F(QueryNodeTest, EachNodeKeepsItsOwnDialogAndCancelQueriesNothing) {
  // The blanks round the class name are deliberate: the name has to be trimmed before the registry
  // is asked.
  const QString lines = QStringLiteral("ClickSessionClassName= TVelTestConditionDialog \nwherestr=[clicksession.wherestr]");
  TVelParameters session;
  AnswerDialog(QStringLiteral("a = 1"));
  Click(N8("按日期"), lines, session);
  TVelSessionDialog* first = FQuery.CachedDialog(N8("按日期"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), N8("按日期"));
  AnswerDialog(QStringLiteral("a = 2"));
  Click(N8("按日期"), lines, session);
  // The same path gets the same object, and Made stays at 1: the dialog is not initialised a
  // second time, so what a user entered before can still be there.
  EXPECT_EQ(FQuery.CachedDialog(N8("按日期")), first);
  EXPECT_EQ(TVelTestConditionDialog::Made, 1);
  AnswerDialog(QStringLiteral("a = 3"));
  Click(N8("另一个"), lines, session);
  // Same class, other path: the dialogs are kept by node and not by class, so two nodes do not
  // share their entries.
  EXPECT_NE(FQuery.CachedDialog(N8("另一个")), first);
  EXPECT_EQ(TVelTestConditionDialog::Made, 2);

  AnswerDialog(QStringLiteral("a = 4"), mrCancel);
  // A cancel answers arTrue and not arParameter, so the caller gets no session to query with. The
  // condition of the earlier clicks, a = 2 for this node, does not come back either.
  EXPECT_EQ(Click(N8("按日期"), lines, session), arTrue);
  EXPECT_EQ(TVelParameters(FQuery.SessionParamstr()).GetValue(QStringLiteral("wherestr")).toString(), QString());

  // An unknown dialog class is raised.
  EXPECT_THROW(Click(N8("坏"), QStringLiteral("ClickSessionClassName=TVelNoSuchDialog"), session), EVelError);
}

TEST_F(QueryNodeTest, RemindDiffersOnlyByItsImage) {
  TVelRemind remind;
  EXPECT_EQ(remind.ImageName(), N8("提醒"));
  EXPECT_EQ(FQuery.ImageName(), N8("查询"));
  // A remind node goes by the right of the query node; a user who has been granted 查询 needs no
  // second grant.
  EXPECT_EQ(remind.GrantName(), N8("查询"));
  remind.SetGlobalParamstr(AdminGlobal());
  FInfo.FCaption = N8("提醒");
  FInfo.FParameter = QStringLiteral("wherestr=x = 1");
  remind.SetNodeInfo(&FInfo);
  QVariant rec;
  EXPECT_EQ(remind.Execute(rec), arParameter);
  EXPECT_EQ(TVelParameters(rec).GetValue(QStringLiteral("wherestr")).toString(), QStringLiteral("x = 1"));
}

TEST_F(QueryNodeTest, TestRunsTwoSilentQueriesAndReportsTheServersMessage) {
  TVelTestFakeServer server;
  TVelFunctionSchema schema;
  // One whole-number edit on t.n, compared for equality, is the least from which a test condition
  // can be made.
  auto form = std::make_unique<TVelFormInfo>();
  form->SetName(QStringLiteral("GBF"));
  auto edit = std::make_unique<TVelEditInfo>();
  edit->SetName(QStringLiteral("n"));
  edit->SetTableName(QStringLiteral("t"));
  edit->SetFieldName(QStringLiteral("n"));
  edit->SetDataType(QStringLiteral("整数"));
  edit->SetMatchType(mtEqual);
  form->AddEdit(std::move(edit));
  schema.Forms().Add(QStringLiteral("GBF"), std::move(form));
  EXPECT_EQ(MakeTestWhereString(&schema, false), QString());
  // The number is drawn at random with one to three digits, so the form is matched and not the
  // value. Without the flag, or without a schema, there is no condition at all.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ WHERE t\\.n = \\d{1,3}$")).match(MakeTestWhereString(&schema, true)).hasMatch());
  EXPECT_EQ(MakeTestWhereString(nullptr, true), QString());

  FQuery.SetFunctionSchema(&schema);
  TVelParameters s;
  // Test reads the parameter lines from the session, not from a node. A dialog class is named here
  // to show that Test does not open it; its placeholder simply becomes empty.
  s.SetValue(N8("会话信息.操作参数"), QStringLiteral("ClickSessionClassName=TVelTestConditionDialog\nappendwherestr=x > 0[clicksession.wherestr]"));
  FQuery.SetSessionParamstr(s.Str());
  QStringList wheres;
  // Each call is noted as "wherestr|appendwherestr". The first query gives "|x > 0", the second
  // for example " WHERE t.n = 42|x > 0". An empty recordset is enough for a success.
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& call) {
    const TVelParameters session(call.Session);
    wheres << session.GetValue(QStringLiteral("wherestr")).toString() + u'|' + session.GetValue(QStringLiteral("appendwherestr")).toString();
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(TVelRecordset::Create());
    return r;
  });
  TVelTestExecuteInfo info;
  // Starts with a text so that a successful test can be seen to clear it.
  QString error = QStringLiteral("old");
  FQuery.Test(info, error);
  EXPECT_EQ(error, QString());
  ASSERT_EQ(wheres.size(), 2);
  EXPECT_EQ(wheres[0], QStringLiteral("|x > 0"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ WHERE t\\.n = \\d{1,3}\\|x > 0$")).match(wheres[1]).hasMatch()) << wheres[1].toStdString();
  EXPECT_EQ(FDialogs.ModalCount(), 0);

  // Carries nothing but a message. It replaces the answer given before and has to reach the caller
  // through error, without a message box.
  TVelCallResult failed;
  failed.rststr = N8("查询条件不正确");
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), failed);
  FQuery.Test(info, error);
  EXPECT_EQ(error, N8("查询条件不正确"));
  EXPECT_TRUE(FDialogs.Messages().empty());
}

// ---- classification nodes ------------------------------------------------------------------

QStringList ChildTexts(const TVelTreeNode* node) {
  // Goes through the direct children in their order and leaves out what lies deeper.
  QStringList out;
  for (TVelTreeNode* c = node->getFirstChild(); c; c = c->getNextSibling()) out << c->Text();
  return out;
}

class ClassifyNodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Register();
    FHost.resize(600, 400);
    new QHBoxLayout(&FHost);
    // The one further call that has to be answered in these tests, besides the dictionary and what
    // a test sets up itself.
    FServer.Answer(QStringLiteral("sys_user"), QStringLiteral("GetDefAction"), TVelCallResult{0, QString(), QVariant(), 1});
    // The answer is put together when the call comes, from FValues and FCanNew as they are then. A
    // test therefore sets both before Make.
    FServer.Answer(QStringLiteral("sys_datadic"), QStringLiteral("GetItems"), [this](const TVelFakeCall&) {
      ++FLoads;
      auto rs = TVelRecordset::Create();
      for (const char* f : {"sName", "sValue", "sNew", "sTree", "sAutoCreateFlag", "sReference"})
        rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 255);
      // All rows belong to the dictionary 地区 and are marked as a tree; FCanNew decides whether the
      // user may add values.
      for (const QString& v : FValues) rs->AppendRecord({N8("地区"), v, FCanNew ? N8("是") : N8("否"), N8("是"), QString(), QString()});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
    FDic.SetGlobalParamstr(AdminGlobal());
  }
  // Returns a manager whose tree is already grown from the dictionary under one root R. It adds a
  // node to FSchema each time, so it is meant to be called once in a test.
  std::unique_ptr<TVelActionNodeManager> Make(const QString& cls = QStringLiteral("TVelClassify")) {
    auto n = std::make_unique<TVelNodeInfo>();
    n->SetCaption(QStringLiteral("R"));
    n->SetActionClassName(cls);
    n->SetVisible(true);
    // $node stands for the path of the clicked class below the root. TableName and FieldName are
    // not used for the condition but go to the server with delete and rebuild.
    n->Parameters().SetText(N8("DataDicName=地区\nTableName=t\nFieldName=c\nwherestr=t.c like '$node%'"));
    FSchema.Nodes().Add(std::move(n));
    auto m = std::make_unique<TVelActionNodeManager>(&FHost);
    m->SetGlobalParamstr(AdminGlobal());
    m->SetFunctionSchema(&FSchema);
    m->SetDataDicManager(&FDic);
    // Comes last, because it builds the tree and needs the user, the schema and the dictionary for
    // it.
    m->Initialize();
    return m;
  }
  TVelTreeNode* Root(TVelActionNodeManager& m) { return m.TreeView()->Items()->GetFirstNode(); }
  // Looks for the object name, since the texts differ between kinds of node. Null means that the
  // menu has no such item, which is not the same as a disabled one.
  QAction* Item(TVelActionNodeManager& m, const QString& name) {
    for (QAction* a : m.PopupMenu()->actions())
      if (a->objectName() == name) return a;
    return nullptr;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVelDataDicManager FDic;
  TVelFunctionSchema FSchema;
  QWidget FHost;
  QStringList FValues;
  bool FCanNew = true;
  // Counts the requests for the dictionary's items, to show that a tree once grown is not fetched
  // again.
  int FLoads = 0;
};

TEST_F(ClassifyNodeTest, ValuesGrowATreeOfClassesOnce) {
  // "a\b" differs from "A\B" only in case and must not grow a second branch; A\B and A\C share one
  // A.
  FValues = {QStringLiteral("A\\B"), QStringLiteral("A\\C"), QStringLiteral("D"), QStringLiteral("a\\b")};
  QStringList deep;
  // A path of thirteen levels, L1 to L13, to show that classes may go deep. The walk below starts
  // at L1 with depth 1 and has to end at 13.
  for (int i = 1; i <= 13; ++i) deep << QStringLiteral("L%1").arg(i);
  FValues << deep.join(u'\\');
  auto m = Make();
  TVelTreeNode* root = Root(*m);
  EXPECT_EQ(ChildTexts(root), (QStringList{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("L1")}));
  EXPECT_EQ(ChildTexts(root->getFirstChild()), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
  TVelTreeNode* n = root->getFirstChild()->getNextSibling()->getNextSibling();
  int depth = 1;
  while (n->getFirstChild()) {
    n = n->getFirstChild();
    ++depth;
  }
  EXPECT_EQ(depth, 13);
  // The path starts with the root's caption, which is no part of the dictionary value.
  EXPECT_EQ(TVelActionNodeManager::NodePath(n), QStringLiteral("R\\") + deep.join(u'\\'));
  EXPECT_TRUE(m->IsActionNode(n));
  // Expanding is where a tree could load its children; a second load would raise FLoads or double
  // the three classes.
  root->Collapse(false);
  root->Expand(false);
  EXPECT_EQ(FLoads, 1);
  EXPECT_EQ(root->Count(), 3);
}

TEST_F(ClassifyNodeTest, AClickQueriesTheClassBelowTheRoot) {
  FValues = {QStringLiteral("A\\B"), QStringLiteral("O'K")};
  auto m = Make();
  TVelTreeNode* root = Root(*m);
  QVariant rec;
  // The root has no class of its own, so $node becomes empty and the condition "like '%'" takes in
  // every row with a value.
  ASSERT_EQ(m->Execute(root, rec), arParameter);
  EXPECT_EQ(TVelParameters(rec).GetValue(QStringLiteral("wherestr")).toString(), QStringLiteral("t.c like '%'"));
  ASSERT_EQ(m->Execute(root->getFirstChild()->getFirstChild(), rec), arParameter);
  // The path is put in without the root R, and the "%" behind it brings in the classes below A\B
  // as well.
  EXPECT_EQ(TVelParameters(rec).GetValue(QStringLiteral("wherestr")).toString(), QStringLiteral("t.c like 'A\\B%'"));
  EXPECT_EQ(TVelParameters(rec).GetValue(QStringLiteral("DataDicName")).toString(), N8("地区"));
  ASSERT_EQ(m->Execute(root->getFirstChild()->getNextSibling(), rec), arParameter);
  // A quote in a class name is doubled as in O''K; otherwise it would end the string in the
  // condition.
  EXPECT_EQ(TVelParameters(rec).GetValue(QStringLiteral("wherestr")).toString(), QStringLiteral("t.c like 'O''K%'"));
}

TEST_F(ClassifyNodeTest, ThePopupFollowsTheNodeAndTheDictionary) {
  FValues = {QStringLiteral("A\\B"), QStringLiteral("A\\C")};
  auto m = Make();
  TVelTreeNode* root = Root(*m);
  TVelTreeNode* a = root->getFirstChild();
  // New is offered on each of the four. Rebuild and the editor belong to the root, which in turn
  // cannot be deleted. Up needs a sibling before the node and down one after it, so A, the sole
  // child, can do neither.
  struct TCase {
    const char* what;
    TVelTreeNode* node;
    bool newItem, del, rebuild, up, down, editor;
  } cases[] = {
      {"root", root, true, false, true, false, false, true},
      {"A", a, true, true, false, false, false, false},
      {"first child", a->getFirstChild(), true, true, false, false, true, false},
      {"last child", a->getFirstChild()->getNextSibling(), true, true, false, true, false, false},
  };
  for (const TCase& c : cases) {
    m->TreeView()->SetSelected(c.node);
    // The states are worked out from the selected node while the menu is built, so the selection
    // has to come first.
    m->BuildPopupMenu();
    EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemNew"))->isEnabled(), c.newItem) << c.what;
    EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemDelete"))->isEnabled(), c.del) << c.what;
    EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemRebuild"))->isEnabled(), c.rebuild) << c.what;
    EXPECT_EQ(Item(*m, QStringLiteral("pmiMoveUp"))->isEnabled(), c.up) << c.what;
    EXPECT_EQ(Item(*m, QStringLiteral("pmiMoveDown"))->isEnabled(), c.down) << c.what;
    EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemEditor"))->isEnabled(), c.editor) << c.what;
  }
  EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemNew"))->text(), N8("新建分类..."));
}

TEST_F(ClassifyNodeTest, ASystemDictionaryOffersNoEditing) {
  FValues = {QStringLiteral("A")};
  FCanNew = false;
  auto m = Make(QStringLiteral("TVelDirectory"));
  m->TreeView()->SetSelected(Root(*m));
  m->BuildPopupMenu();
  EXPECT_FALSE(Item(*m, QStringLiteral("FMenuItemNew"))->isEnabled());
  // The same item speaks of 目录 here and of 分类 for TVelClassify, and the editor item is missing
  // altogether instead of being disabled.
  EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemNew"))->text(), N8("新建目录..."));
  EXPECT_EQ(Item(*m, QStringLiteral("FMenuItemEditor")), nullptr);
}

TEST_F(ClassifyNodeTest, NewDeleteAndMoveChangeTheTreeAfterTheServer) {
  FValues = {QStringLiteral("A"), QStringLiteral("A\\K"), QStringLiteral("D")};
  auto m = Make();
  TVelTreeNode* root = Root(*m);
  TVelTreeNode* a = root->getFirstChild();
  // New, Delete and the moves are methods of the root's action, which works on whichever node the
  // tree has selected.
  auto* action = dynamic_cast<TVelClassify*>(m->ActionOf(QStringLiteral("R")));
  ASSERT_NE(action, nullptr);

  // New under A: the answer X\Y is stored as A\X\Y and grows X and Y.
  FServer.Answer(QStringLiteral("sys_datadic_desc"), QStringLiteral("Insert"), [](const TVelFakeCall& call) {
    // Plays the server by giving back the value it was sent; the tree is grown from this answer
    // and not from what was typed.
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sValue"), TVelFieldType::ftWideString, 255);
    rs->AppendRecord({TVelParameters(call.Session).GetValue(QStringLiteral("sValue"))});
    return TVelCallResult{0, QString(), VarFromRecordset(rs), 1};
  });
  FDialogs.QueueModal([](QObject* dialog) {
    auto* input = qobject_cast<Tfrm_dlg_input_box*>(dialog);
    if (!input) return int(mrCancel);
    EXPECT_EQ(input->windowTitle(), N8("新增"));
    input->FControl1->setText(QStringLiteral("X\\Y"));
    return int(mrOk);
  });
  m->TreeView()->SetSelected(a);
  action->New();
  // The typed X\Y is put behind the path of the selected class, and the root R is left out.
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("sValue")).toString(), QStringLiteral("A\\X\\Y"));
  ASSERT_EQ(ChildTexts(a), (QStringList{QStringLiteral("K"), QStringLiteral("X")}));
  EXPECT_EQ(ChildTexts(a->getFirstChild()->getNextSibling()), QStringList{QStringLiteral("Y")});

  // Deleting a class with children is refused before any call.
  const int calls = FServer.CallCount();
  // A is still selected and has the children K and X. The count of calls taken before shows that
  // the refusal comes from the tree alone.
  action->Delete();
  EXPECT_EQ(FServer.CallCount(), calls);
  EXPECT_EQ(FDialogs.Texts().back(), N8("要删除的分类有子项,请先删除子项后再删除该分类!"));
  // A refusal of the server keeps the node; a confirmed delete removes it.
  TVelTreeNode* k = a->getFirstChild();
  m->TreeView()->SetSelected(k);
  QVariant rec;
  m->Execute(k, rec);  // the last node run is the one to go
  // Result 0 with a message is the refusal. K must remain, since the tree follows the server: A
  // still has two children after it.
  FServer.Answer(QStringLiteral("sys_datadic_desc"), QStringLiteral("DelItem"), TVelCallResult{0, N8("还在使用"), QVariant(), 0});
  FDialogs.QueueAnswer(mrOk);
  action->Delete();
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("DataDicValue")).toString(), QStringLiteral("A\\K"));
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("FieldName")).toString(), QStringLiteral("c"));
  EXPECT_EQ(ChildTexts(a).size(), 2);
  // The same delete again, now agreed to by the server. It frees the node, so k must not be used
  // after this.
  FServer.Answer(QStringLiteral("sys_datadic_desc"), QStringLiteral("DelItem"), TVelCallResult{0, QString(), QVariant(), 1});
  FDialogs.QueueAnswer(mrOk);
  action->Delete();
  EXPECT_EQ(ChildTexts(a), QStringList{QStringLiteral("X")});
  // K was the last node run before it was deleted; running the root now would stumble over a
  // pointer still held to it.
  EXPECT_EQ(m->Execute(root, rec), arParameter);  // the manager forgot the deleted node

  // Moving D up exchanges it with A after the server agreed.
  FServer.Answer(QStringLiteral("sys_datadic_desc"), QStringLiteral("ExchangeOrder"), TVelCallResult{0, QString(), QVariant(), 1});
  m->TreeView()->SetSelected(a->getNextSibling());
  action->MoveUp();
  EXPECT_EQ(ChildTexts(root), (QStringList{QStringLiteral("D"), QStringLiteral("A")}));
  TVelParameters exchange(FServer.LastCall().Session);
  // The first value is the class being moved, the second the neighbour it changes places with.
  EXPECT_EQ(exchange.GetValue(QStringLiteral("DataDicValue1")).toString(), QStringLiteral("D"));
  EXPECT_EQ(exchange.GetValue(QStringLiteral("DataDicValue2")).toString(), QStringLiteral("A"));
}

TEST_F(ClassifyNodeTest, RebuildGrowsTheClassesTheServerAnswers) {
  FValues = {QStringLiteral("A")};
  auto m = Make();
  TVelTreeNode* root = Root(*m);
  auto* action = dynamic_cast<TVelClassify*>(m->ActionOf(QStringLiteral("R")));
  ASSERT_NE(action, nullptr);
  FServer.Answer(QStringLiteral("sys_datadic_desc"), QStringLiteral("Rebuild"), [](const TVelFakeCall&) {
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sValue"), TVelFieldType::ftWideString, 255);
    // A is there already and has to stay single; B is new, and C has to find its place under it.
    for (const char* v : {"A", "B", "B\\C"}) rs->AppendRecord({QString::fromLatin1(v)});
    return TVelCallResult{0, QString(), VarFromRecordset(rs), 1};
  });
  m->TreeView()->SetSelected(root);
  action->Rebuild();
  const TVelParameters session(FServer.LastCall().Session);
  // The dictionary's name and the table come from the node's parameter lines but are sent under
  // other names: DataDicName as dicttype, TableName as 会话信息.操作表名.
  EXPECT_EQ(session.GetValue(QStringLiteral("dicttype")).toString(), N8("地区"));
  EXPECT_EQ(session.GetValue(N8("会话信息.操作表名")).toString(), QStringLiteral("t"));
  EXPECT_EQ(session.GetValue(QStringLiteral("FieldName")).toString(), QStringLiteral("c"));
  EXPECT_EQ(ChildTexts(root), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(ChildTexts(root->getFirstChild()->getNextSibling()), QStringList{QStringLiteral("C")});
  // The dictionary held in memory takes over the three values as well, so lists fed from it agree
  // with the tree.
  EXPECT_EQ(FDic.GetItem(N8("地区")).Count(), 3);
}

// ---- date-range dialog and placeholders ----------------------------------------------------

TEST(DateRangeDialogTest, OkNeedsTwoValidDates) {
  TVelDialogRecorder dialogs;
  Register();
  // Made by name through the registry, the way a node's ClickSessionClassName line gets its
  // dialog.
  std::unique_ptr<TVelSessionDialog> made(VelClassRegistry().CreateObject<TVelSessionDialog>(QStringLiteral("Tfrm_sys_range_date_sel"), nullptr));
  auto* d = dynamic_cast<Tfrm_sys_range_date_sel*>(made.get());
  ASSERT_NE(d, nullptr);
  d->FormInit();
  EXPECT_EQ(d->windowTitle(), N8("自定义"));
  // The edit completes a partial date itself; what it cannot take is no
  // date at all.
  d->dat_begindate->SetText(QString());
  d->dat_enddate->Set_Value(QStringLiteral("2026-12-31"));
  d->btn_OkClick();
  // 0 is the result a dialog has before it is closed: the refusal shows the message and leaves the
  // dialog open for correction.
  EXPECT_EQ(d->result(), 0);
  EXPECT_EQ(dialogs.Texts(), QStringList{N8("统计日期从：不允许为空！")});
  // The same dialog goes on with the end date still in it, so one valid date more is enough for
  // the OK.
  d->dat_begindate->Set_Value(QStringLiteral("2026-12-01"));
  d->btn_OkClick();
  EXPECT_EQ(d->result(), int(mrOk));
  // The dates come back in the year-month-day form that a node's condition can take over as text.
  const TVelParameters answer(d->SessionParamstr());
  EXPECT_EQ(answer.GetValue(QStringLiteral("begdate")).toString(), QStringLiteral("2026-12-01"));
  EXPECT_EQ(answer.GetValue(QStringLiteral("enddate")).toString(), QStringLiteral("2026-12-31"));
}

TEST(PlaceholderKindsTest, NotImplementedNodesAndFunctionsSaySo) {
  TVelDialogRecorder dialogs;
  TVelTestFakeServer server;
  Register();
  // The image is named after the part of the caption before the first "\", so 资料\客户 gives 资料 and
  // 单项 is taken whole. "../x\y" gives no name at all.
  struct TCase {
    const char* caption;
    const char* image;
  } cases[] = {{"资料\\客户", "资料"}, {"单项", "单项"}, {"../x\\y", ""}};
  for (const TCase& c : cases) {
    TVelNotImplementedNode node;
    node.ActionInfo().SetCaption(N8(c.caption));
    EXPECT_EQ(node.ImageName(), N8(c.image)) << c.caption;
  }
  QWidget host;
  new QHBoxLayout(&host);
  TVelFunctionSchema schema;
  auto n = std::make_unique<TVelNodeInfo>();
  n->SetCaption(N8("资料\\客户"));
  n->SetActionClassName(QStringLiteral("TVelNotImplementedNode"));
  n->SetVisible(true);
  schema.Nodes().Add(std::move(n));
  // Declared after the host and the schema it points to, so it is destroyed before them.
  TVelActionNodeManager m(&host);
  m.SetGlobalParamstr(AdminGlobal());
  m.SetFunctionSchema(&schema);
  m.Initialize();
  QVariant rec;
  // The caption's "\" makes two levels, and the node is found by the whole path. arFalse tells the
  // caller that nothing was carried out; the user gets the message instead.
  EXPECT_EQ(m.Execute(m.FindNode(N8("资料\\客户")), rec), arFalse);
  EXPECT_EQ(dialogs.Texts().back(), N8("本功能正在开发中"));

  // The two placeholders made by name speak up in different ways: the function shows a message
  // when executed, the form carries the same text in a label.
  std::unique_ptr<TVelFunction> f(VelClassRegistry().CreateObject<TVelFunction>(QStringLiteral("Tfrm_sys_notimplemented")));
  f->Execute();
  EXPECT_EQ(dialogs.Texts().back(), N8("当前功能正在开发中..."));
  std::unique_ptr<TVelForm> sms(VelClassRegistry().CreateObject<TVelForm>(QStringLiteral("Tfrm_sys_sms"), nullptr, false));
  EXPECT_EQ(sms->windowTitle(), N8("短信"));
  EXPECT_FALSE(sms->findChildren<QLabel*>().isEmpty());
  EXPECT_EQ(sms->findChildren<QLabel*>().front()->text(), N8("当前功能正在开发中..."));
}

}  // namespace NodeKindsTest

#include "NodeKindsTest.moc"
