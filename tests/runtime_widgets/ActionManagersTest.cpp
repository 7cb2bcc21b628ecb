/*
 * Tests the checks made before an action runs, and the two managers that turn a function schema
 * into toolbar buttons and tree nodes. AddButton and AddNode fill a schema, Register makes the
 * class names in it known, and a manager then creates the actions by name and runs them by path or
 * node. What happened is read from static members of the test classes, from the recorded dialogs
 * and from the calls the fake server received. Those statics outlive a test, so the fixtures reset
 * the switches and counters in SetUp before a manager is made.
 */
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "controls/VelCheckBoxTreeView.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QHBoxLayout>
#include <QTest>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ActionManagersTest {

// ---- test action kinds ---------------------------------------------------

// A button whose enabled state the test sets, counting its runs.
class TVelTestButton : public TVelActionButton {
  VEL_CLASS(TVelTestButton, TVelActionButton)
public:
  // Static because the manager creates the action from its class name; the test has no object to
  // set or read before that.
  static inline bool Enable = true;
  static inline int Runs = 0;
  static inline int EnabledAsked = 0;
  static inline QVariant LastSession;
  TVelActionResult Execute(QVariant& rec) override {
    // The base call comes first: if it throws, as TVelBaseAction does for a missing grant, neither
    // Runs nor rec changes.
    TVelActionButton::Execute(rec);
    ++Runs;
    // Copied during the run, so that a test can look at the title and parameters this run was
    // given.
    LastSession = SessionParamstr();
    rec = QStringLiteral("done");
    return arTrue;
  }

protected:
  bool GetEnabled() const override {
    // Counted before answering, so the tests see how often the manager asks and not just what it
    // was told.
    ++EnabledAsked;
    return Enable;
  }
};

// A node kind that fills two children when expanded, counting the fills.
class TVelTestClassify : public TVelActionNode, public IExpandableNode {
  VEL_CLASS(TVelTestClassify, TVelActionNode)
public:
  static inline int Fills = 0;
  void SetOnNodeAdded(TVelNodeAddedEvent Handler) override { FAdded = std::move(Handler); }
  // Adds the children below the given node and reports each one through the handler, if one is
  // set. It does not look whether children exist already, so filling only once is up to the
  // caller.
  void Expand(TVelTreeNode* Node, const QString&) override {
    ++Fills;
    for (const char* text : {"一", "二"}) {
      TVelTreeNode* child = TreeView()->Items()->AddChild(Node, QString::fromUtf8(text));
      if (FAdded) FAdded(nullptr, child);
    }
  }
  TVelActionResult Execute(QVariant& rec) override {
    TVelActionNode::Execute(rec);
    return arTrue;
  }

protected:
  // An empty grant name passes the grant check, so the node tests need no user level or list of
  // grants in their global parameters.
  QString GetGrantName() const override { return QString(); }

private:
  TVelNodeAddedEvent FAdded;
};

// A node kind that returns a fixed result.
class TVelTestNode : public TVelActionNode {
  VEL_CLASS(TVelTestNode, TVelActionNode)
public:
  // Shared by all nodes of this class; a test changes it between two runs to get another answer
  // from the same action.
  static inline TVelActionResult Result = arTrue;
  TVelActionResult Execute(QVariant& rec) override {
    TVelActionNode::Execute(rec);
    return Result;
  }

protected:
  QString GetGrantName() const override { return QString(); }
};

// Has to run before a manager creates its actions. Both fixtures call it for each test, so
// registering the same class again must be harmless.
void Register() {
  RegisterRuntimeClasses();
  VelClassRegistry().RegisterClass<TVelTestButton>();
  VelClassRegistry().RegisterClass<TVelTestClassify>();
  VelClassRegistry().RegisterClass<TVelTestNode>();
}

// ---- grant and record checks -----------------------------------------------

struct TGrantCase {
  const char* name;
  const char* level;          // 用户信息.用户级别
  const char* functionLevel;  // 功能信息.功能级别
  const char* granted;        // 功能信息.功能权限
  // Set as the action's caption, which is the name looked up among the granted ones.
  const char* grantName;
  bool control;
  // Empty when the action may run; otherwise the exact text that CheckGrant returns, with Execute
  // expected to throw.
  const char* refusal;
};

TEST(ActionChecks, GrantCheckTable) {
  // The granted names form a list separated by \r\n. With 增加 and 修改 granted, 修改 runs and 删除 is
  // refused with its name in the text. User level 3, function level 0, an empty grant name or
  // control switched off each pass although nothing is granted.
  const TGrantCase cases[] = {
      {"level 3 passes everything", "3", "1", "", "修改", true, ""},
      {"a function of level 0 checks nothing", "1", "0", "", "修改", true, ""},
      {"a granted caption runs", "2", "1", "增加\r\n修改", "修改", true, ""},
      {"capitals ignored", "2", "1", "Export", "EXPORT", true, ""},
      {"a caption not granted is refused", "2", "1", "增加\r\n修改", "删除", true, "没有“删除”的权限。"},
      {"an empty grant name runs", "1", "1", "", "", true, ""},
      {"grant control off runs", "1", "1", "", "删除", false, ""},
  };
  for (const TGrantCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVelBaseAction action;
    TVelParameters g;
    g.SetValue(QStringLiteral("用户信息.用户级别"), QString::fromUtf8(c.level));
    g.SetValue(QStringLiteral("功能信息.功能级别"), QString::fromUtf8(c.functionLevel));
    g.SetValue(QStringLiteral("功能信息.功能权限"), QString::fromUtf8(c.granted));
    action.SetGlobalParamstr(g.Str());
    action.ActionInfo().SetCaption(QString::fromUtf8(c.grantName));
    action.SetGrantControl(c.control);
    EXPECT_EQ(action.CheckGrant(), QString::fromUtf8(c.refusal));
    QVariant rec;
    // Tests the first character: an empty text means the run must succeed, and any other text
    // means that the same refusal must also stop Execute.
    if (*c.refusal)
      EXPECT_THROW(action.Execute(rec), EVelError);
    else
      EXPECT_EQ(action.Execute(rec), arTrue);
  }
}

struct TStateCase {
  const char* name;
  const char* userLevel;   // 用户信息.用户级别
  const char* userPath;    // 用户信息.用户层级
  const char* privateData; // 销售.数据是否私有
  QVariant ctrl;           // t_hCtrlId (Empty: no column)
  const char* status;
  // Stored in t_hPersonLevel and compared with the user's own path in userPath.
  const char* recordPath;
  const char* modifier;
  const char* creater;
  const char* action;
  const char* refusal;
};

TEST(ActionChecks, RecordStateTable) {
  const QVariant none;
  // Unlike the default-constructed none, this variant is valid although null, so the row gets a
  // workflow column holding null instead of no column at all.
  const QVariant null = QVariant::fromValue(nullptr);
  // A user at L may change a record at L\x, but a user at L\x may not change one at L; l and L
  // count as the same level. For an audited record a filled modifier goes before the creater: with
  // 张三 and 李四 the user 张三 is told to lift the audit personally, while an empty modifier with 李四
  // names 李四. With both empty nobody is named and the action passes.
  const TStateCase cases[] = {
      {"审核 itself never refuses", "1", "L", "是", QStringLiteral("7"), "审核", "M", "张三", "", "审核", ""},
      {"level 3 passes", "3", "L", "是", QStringLiteral("7"), "", "M", "", "", "修改", ""},
      {"a record under a workflow", "1", "L", "否", QStringLiteral("7"), "", "", "", "", "修改", "当前记录已经进行了流转，不允许进行“修改”"},
      {"a null workflow id passes", "1", "L", "否", null, "", "", "", "", "修改", ""},
      {"an empty workflow id passes", "1", "L", "否", QStringLiteral(""), "", "", "", "", "修改", ""},
      {"no workflow column passes", "1", "L", "否", none, "", "", "", "", "修改", ""},
      {"private off checks no level", "1", "L\\x", "否", null, "", "L", "", "", "修改", ""},
      {"upper level changes the lower", "1", "L", "是", null, "", "L\\x", "", "", "修改", ""},
      {"same level", "1", "l", "是", null, "", "L", "", "", "修改", ""},
      {"lower level may not change the upper", "1", "L\\x", "是", null, "", "L", "", "", "修改",
       "当前记录的用户层级为“L”，您的用户层级为“L\\x”，必须是本层用户或是上层用户才能进行记录的修改"},
      {"audited by another", "1", "L", "是", null, "审核", "L", "", "李四", "删除",
       "当前记录由 李四 于 2026-12-01 09:30:00 审核，请联系 李四 予以解除审核状态"},
      {"audited by oneself", "1", "L", "是", null, "审核", "L", "张三", "李四", "删除", "当前记录处于审核状态，请先解除审核状态！"},
      {"audited by nobody", "1", "L", "是", null, "审核", "L", "", "", "删除", ""},
  };
  for (const TStateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVelParameters g;
    g.SetValue(QStringLiteral("用户信息.用户级别"), QString::fromUtf8(c.userLevel));
    g.SetValue(QStringLiteral("用户信息.用户层级"), QString::fromUtf8(c.userPath));
    // The user is 张三 in every case, which is what makes the record modified by 张三 count as audited
    // by oneself.
    g.SetValue(QStringLiteral("用户信息.用户姓名"), QStringLiteral("张三"));
    // The key of the private flag below begins with this system name, so the two have to be
    // changed together.
    g.SetValue(QStringLiteral("功能信息.所属系统"), QStringLiteral("销售"));
    g.SetValue(QStringLiteral("销售.数据是否私有"), QString::fromUtf8(c.privateData));
    TVelRecordsetPtr rs = TVelRecordset::Create();
    QVariantList row;
    // The column and its value are added under the same condition, otherwise the later values
    // would slide into the wrong fields.
    if (c.ctrl.isValid()) {
      rs->AddField(QStringLiteral("t_hCtrlId"), TVelFieldType::ftWideString, 20);
      row << c.ctrl;
    }
    for (const char* f : {"t_hStatus", "t_hPersonLevel", "t_hModifier", "t_hCreater", "t_hMDate", "t_hMTime"})
      rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 40);
    // The values follow the order of the field names in the loop above; the date and time are
    // fixed because the refusal text quotes them.
    row << QString::fromUtf8(c.status) << QString::fromUtf8(c.recordPath) << QString::fromUtf8(c.modifier)
        << QString::fromUtf8(c.creater) << QStringLiteral("2026-12-01") << QStringLiteral("09:30:00");
    rs->AppendRecord(row);
    EXPECT_EQ(VelCheckRecordState(g, rs.get(), 0, QStringLiteral("t"), QString::fromUtf8(c.action)), QString::fromUtf8(c.refusal));
  }
}

TEST(ActionChecks, RowParameterStringsLoseTheTablePrefix) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
  // The prefix is in capitals while the table is given as t: it is removed all the same, leaving
  // NAME.
  rs->AddField(QStringLiteral("T_NAME"), TVelFieldType::ftWideString, 20);
  // This name does not begin with the table's prefix, so it must come through whole.
  rs->AddField(QStringLiteral("other_x"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("t_pic"), TVelFieldType::ftBlob);
  // The length is given explicitly so that the blob holds exactly these two bytes, which must
  // survive the trip through the parameter string.
  rs->AppendRecord({7, QStringLiteral("甲"), QStringLiteral("乙"), QByteArray("\x01\x02", 2)});
  TVelParameters stripped(GetRecordsetRowParamStr(*rs, 0, QStringLiteral("t")));
  EXPECT_EQ(stripped.GetValue(QStringLiteral("rid")).toInt(), 7);
  EXPECT_EQ(stripped.GetValue(QStringLiteral("NAME")).toString(), QStringLiteral("甲"));
  EXPECT_EQ(stripped.GetValue(QStringLiteral("other_x")).toString(), QStringLiteral("乙"));
  EXPECT_EQ(stripped.GetValue(QStringLiteral("pic")).toByteArray(), QByteArray("\x01\x02", 2));
  EXPECT_FALSE(stripped.Exists(QStringLiteral("t_rid")));
  // An empty table name removes nothing, so t_rid keeps its full name.
  TVelParameters whole(GetRecordsetRowParamStr(*rs, 0, QString()));
  EXPECT_TRUE(whole.Exists(QStringLiteral("t_rid")));
  // The recordset has one record, so row 1 lies past the end; the answer is an invalid variant and
  // not an exception.
  EXPECT_FALSE(GetRecordsetRowParamStr(*rs, 1, QStringLiteral("t")).isValid());
}

// ---- toolbar buttons --------------------------------------------------------

void AddButton(TVelFunctionSchema& schema, const QString& caption, const QString& cls, bool visible = true,
               const QString& group = QString(), bool menu = false) {
  // A backslash in the caption splits it into the title of a drop-down and an item in it. An empty
  // class name is allowed and leads to the null button.
  auto b = std::make_unique<TVelButtonInfo>();
  b->SetCaption(caption);
  b->SetActionClassName(cls);
  b->SetVisible(visible);
  b->SetGroupName(group);
  b->SetGridMenuItem(menu);
  b->Parameters().SetText(QStringLiteral("p=1"));
  // The schema takes ownership, so b must not be used after this line.
  schema.Buttons().Add(std::move(b));
}

class ButtonManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Register();
    TVelTestButton::Enable = true;
    TVelTestButton::Runs = 0;
    TVelTestButton::EnabledAsked = 0;
    // Seven buttons for four controls: the two 导出 captions share one drop-down, 隐藏 is not visible
    // and 别组 belongs to another group. That leaves 增加, 导出, 说明 and 缺类.
    AddButton(FSchema, QStringLiteral("增加"), QStringLiteral("TVelTestButton"));
    // The class name is written in other capitals on purpose: creating the action must still find
    // the class.
    AddButton(FSchema, QStringLiteral("导出\\表格"), QStringLiteral("tvelTESTbutton"));
    AddButton(FSchema, QStringLiteral("导出\\文本"), QStringLiteral("TVelTestButton"));
    AddButton(FSchema, QStringLiteral("隐藏"), QStringLiteral("TVelTestButton"), false);
    AddButton(FSchema, QStringLiteral("别组"), QStringLiteral("TVelTestButton"), true, QStringLiteral("其他"));
    AddButton(FSchema, QStringLiteral("说明"), QString());
    AddButton(FSchema, QStringLiteral("缺类"), QStringLiteral("TVelNoSuchButton"));
    // Added before the manager exists, so that a test can show the schema's buttons being placed
    // in front of it.
    FClose = FToolBar.addAction(QStringLiteral("关闭"));
    FManager = std::make_unique<TVelActionButtonManager>(&FToolBar, 0);
    TVelParameters g;
    // Level 3 passes every grant check, so no list of grants is needed; the test of refusals sets
    // a lower level itself.
    g.SetValue(QStringLiteral("用户信息.用户级别"), QStringLiteral("3"));
    FManager->SetGlobalParamstr(g.Str());
    FManager->SetFunctionSchema(&FSchema);
    // Builds the controls, so the global parameters and the schema must be set before it.
    FManager->Initialize();
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVelFunctionSchema FSchema;
  QToolBar FToolBar;
  QAction* FClose = nullptr;
  // Declared last so that it is destroyed first, while the toolbar and the schema it was given
  // pointers to still exist.
  std::unique_ptr<TVelActionButtonManager> FManager;
};

TEST_F(ButtonManagerTest, ButtonsFromTheSchemaBeforeTheToolbarsOwn) {
  // Hidden and other-group buttons make no control; a shared title one.
  EXPECT_EQ(FManager->Count(), 4);
  QStringList order;
  // The caption is read from the tool button where the toolbar has one for the action, and from
  // the action itself otherwise.
  for (QAction* a : FToolBar.actions())
    if (auto* b = qobject_cast<QToolButton*>(FToolBar.widgetForAction(a))) order << b->text();
    else order << a->text();
  EXPECT_EQ(order, (QStringList{QStringLiteral("增加"), QStringLiteral("导出"), QStringLiteral("说明"), QStringLiteral("缺类"),
                                QStringLiteral("关闭")}));
  QToolButton* exportButton = FManager->Button(QStringLiteral("导出"));
  ASSERT_NE(exportButton, nullptr);
  ASSERT_NE(exportButton->menu(), nullptr);
  EXPECT_EQ(exportButton->menu()->actions().size(), 2);
  EXPECT_EQ(FManager->Button(QStringLiteral("增加"))->size(), QSize(60, 25));
  EXPECT_EQ(FManager->Button(QStringLiteral("隐藏")), nullptr);
  EXPECT_EQ(FManager->Button(QStringLiteral("别组")), nullptr);
  // A button without class runs the null button.
  EXPECT_EQ(FManager->ButtonInfos()[3]->FButtonClassName, QStringLiteral("TVelNullButton"));
  // The index counts the buttons in use, not the controls: 增加 is 0, the two 导出 items are 1 and 2,
  // and 说明 is 3 because 隐藏 and 别组 are left out.
  EXPECT_EQ(FManager->Execute(QStringLiteral("说明")), arTrue);
  EXPECT_EQ(FManager->ActionOf(QStringLiteral("说明"))->ClassName(), QStringLiteral("TVelNullButton"));
}

TEST_F(ButtonManagerTest, ActionsAreMadeOnceAndRunWithTheirPath) {
  QVariant rec;
  EXPECT_EQ(FManager->Execute(QStringLiteral("导出\\表格"), rec), arTrue);
  // Taken after the first run to compare with the pointer after the second: the action is kept
  // under its path, not made anew for each run.
  TVelBaseAction* first = FManager->ActionOf(QStringLiteral("导出\\表格"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FManager->Execute(QStringLiteral("导出\\表格"), rec), arTrue);
  EXPECT_EQ(FManager->ActionOf(QStringLiteral("导出\\表格")), first);
  EXPECT_EQ(TVelTestButton::Runs, 2);
  EXPECT_EQ(rec.toString(), QStringLiteral("done"));
  TVelParameters session(TVelTestButton::LastSession);
  EXPECT_EQ(session.GetValue(QStringLiteral("会话信息.操作标题")).toString(), QStringLiteral("导出\\表格"));
  // The schema was given p=1; the session carries it with a carriage return at the end.
  EXPECT_EQ(session.GetValue(QStringLiteral("会话信息.操作参数")).toString(), QStringLiteral("p=1\r"));
  // The use is logged silently.
  EXPECT_EQ(FServer.Calls().front().Method, QStringLiteral("WriteLog"));
  // An unknown path (capitals count here) answers arFalse and shows nothing.
  EXPECT_EQ(FManager->Execute(QStringLiteral("导出\\Nothing")), arFalse);
  // A blank inside the caption is not ignored either.
  EXPECT_EQ(FManager->Execute(QStringLiteral("增 加")), arFalse);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  QString title;
  int index = -1;
  ASSERT_TRUE(FManager->FindButtonItem(QStringLiteral("导出\\文本"), title, index));
  EXPECT_EQ(title, QStringLiteral("导出"));
  // The index runs over all buttons in use, so it is 2 here although 文本 is the second item, at
  // position 1, of its drop-down.
  EXPECT_EQ(index, 2);
}

TEST_F(ButtonManagerTest, FailuresAreShownInABoxAndAnswerFalse) {
  // The unregistered class went unnoticed in SetUp: button actions are created when first needed,
  // so the error appears only with this run.
  EXPECT_EQ(FManager->Execute(QStringLiteral("缺类")), arFalse);
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_TRUE(FDialogs.Texts().front().startsWith(QStringLiteral("在创建类 TVelNoSuchButton 时，发生错误：")))
      << FDialogs.Texts().front().toStdString();
  EXPECT_EQ(FDialogs.Messages().front().Title, QStringLiteral("信息"));
  // A grant refusal: a user of level 1 without the grant.
  TVelParameters g;
  g.SetValue(QStringLiteral("用户信息.用户级别"), QStringLiteral("1"));
  g.SetValue(QStringLiteral("功能信息.功能级别"), QStringLiteral("1"));
  // Only 导出 is granted, so 增加 must be refused at this level.
  g.SetValue(QStringLiteral("功能信息.功能权限"), QStringLiteral("导出"));
  // Set after Initialize, yet the next run is already checked against the new user.
  FManager->SetGlobalParamstr(g.Str());
  EXPECT_EQ(FManager->Execute(QStringLiteral("增加")), arFalse);
  EXPECT_EQ(FDialogs.Texts().back(), QStringLiteral("没有“增加”的权限。"));
  // Neither failure reached the counting part of Execute.
  EXPECT_EQ(TVelTestButton::Runs, 0);
}

TEST_F(ButtonManagerTest, ButtonStateAsksOncePerRunOfAClass) {
  TVelTestButton::Enable = false;
  FManager->SetButtonState();
  // 增加, 导出\表格 (the class written in other capitals) and 导出\文本:
  // each change of the class name asks again.
  EXPECT_EQ(TVelTestButton::EnabledAsked, 3);
  EXPECT_FALSE(FManager->Button(QStringLiteral("增加"))->isEnabled());
  // Both items of the drop-down disabled: the drop-down too.
  EXPECT_FALSE(FManager->Button(QStringLiteral("导出"))->isEnabled());
  // The null button does not depend on the switch of the test class and stays enabled.
  EXPECT_TRUE(FManager->Button(QStringLiteral("说明"))->isEnabled());
  // The class that cannot be made leaves its button alone.
  EXPECT_TRUE(FManager->Button(QStringLiteral("缺类"))->isEnabled());
  TVelTestButton::Enable = true;
  // The state is worked out again on each call, so controls disabled earlier come back.
  FManager->SetButtonState();
  EXPECT_TRUE(FManager->Button(QStringLiteral("导出"))->isEnabled());
  // The class that cannot be made is passed over silently here, whereas running its button shows a
  // box.
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(ButtonManagerTest, AClickFiresThePathOfItsControl) {
  QStringList clicked;
  FManager->OnClick = [&](QObject*, const QString& path) { clicked << path; };
  FManager->Button(QStringLiteral("增加"))->click();
  // Position 1 is the second item, and the handler must receive its full path 导出\文本, not just the
  // item's own text.
  FManager->Button(QStringLiteral("导出"))->menu()->actions().at(1)->trigger();
  EXPECT_TRUE(FManager->ExecuteAction(QStringLiteral("说明")));
  // A hidden button has no control, so the answer is false and the handler is not called.
  EXPECT_FALSE(FManager->ExecuteAction(QStringLiteral("隐藏")));
  EXPECT_EQ(clicked, (QStringList{QStringLiteral("增加"), QStringLiteral("导出\\文本"), QStringLiteral("说明")}));
}

// ---- tree nodes ----------------------------------------------------------------

void AddNode(TVelFunctionSchema& schema, const QString& caption, const QString& cls, bool isDefault = false) {
  // A backslash in the caption puts the node below a group node named by the first part. isDefault
  // marks the node to select when the default stored on the server cannot be used.
  auto n = std::make_unique<TVelNodeInfo>();
  n->SetCaption(caption);
  n->SetActionClassName(cls);
  n->SetVisible(true);
  n->SetDefault(isDefault);
  schema.Nodes().Add(std::move(n));
}

// Shapes the answer to GetDefAction: one record whose sAction is the path of the stored default.
// Without a stored default the record is still there, with an empty path.
TVelCallResult DefaultNode(const QString& path) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sAction"), TVelFieldType::ftWideString, 200);
  rs->AppendRecord({path});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

class NodeManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Register();
    TVelTestClassify::Fills = 0;
    TVelTestNode::Result = arTrue;
    FHost.resize(600, 400);
    new QHBoxLayout(&FHost);
    TVelParameters g;
    // The function's name is what the manager sends as sFunction when it reads or stores the
    // default node.
    g.SetValue(QStringLiteral("功能信息.功能名称"), QStringLiteral("客户资料"));
    FGlobal = g.Str();
  }
  std::unique_ptr<TVelActionNodeManager> Make(const QString& storedDefault = QString()) {
    // Must be in place before Initialize, which asks for the default. The nodes have to be in the
    // schema by then too, so each test adds them before calling Make.
    FServer.Answer(QStringLiteral("sys_user"), QStringLiteral("GetDefAction"), DefaultNode(storedDefault));
    auto m = std::make_unique<TVelActionNodeManager>(&FHost);
    m->SetGlobalParamstr(FGlobal);
    m->SetFunctionSchema(&FSchema);
    m->Initialize();
    return m;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVelFunctionSchema FSchema;
  // Outlives the managers, which are locals of the tests and so are gone before the fixture's
  // members.
  QWidget FHost;
  QVariant FGlobal;
};

TEST_F(NodeManagerTest, NoNodesNoTree) {
  auto m = Make();
  EXPECT_FALSE(m->HasActionNodes());
  EXPECT_FALSE(m->Visible());
  EXPECT_TRUE(m->HostPanel()->isHidden());
}

TEST_F(NodeManagerTest, SharedFirstPartsMakeOneTopNodeAndTheStoredDefaultIsSelected) {
  // Marked as default in the schema, yet the stored 等级\B must win over it.
  AddNode(FSchema, QStringLiteral("全部"), QStringLiteral("TVelTestNode"), true);
  AddNode(FSchema, QStringLiteral("等级\\A"), QStringLiteral("TVelTestNode"));
  AddNode(FSchema, QStringLiteral("等级\\B"), QStringLiteral("TVelTestNode"));
  auto m = Make(QStringLiteral("等级\\B"));
  EXPECT_TRUE(m->Visible());
  EXPECT_EQ(m->HostPanel()->width(), 200);
  TVelTreeNodes* items = m->TreeView()->Items();
  // 等级\A and 等级\B share their first part, so the top level holds just 全部 and 等级, the latter with
  // two children.
  ASSERT_EQ(items->GetFirstNode()->getNextSibling()->Text(), QStringLiteral("等级"));
  EXPECT_EQ(items->GetFirstNode()->getNextSibling()->Count(), 2);
  EXPECT_EQ(items->GetFirstNode()->getNextSibling()->getNextSibling(), nullptr);
  ASSERT_NE(m->TreeView()->Selected(), nullptr);
  EXPECT_EQ(TVelActionNodeManager::NodePath(m->TreeView()->Selected()), QStringLiteral("等级\\B"));
  EXPECT_EQ(TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("sFunction")).toString(), QStringLiteral("客户资料"));
  // The group node itself runs nothing.
  QVariant rec;
  EXPECT_EQ(m->Execute(items->GetFirstNode()->getNextSibling(), rec), arFalse);
}

TEST_F(NodeManagerTest, AVanishedDefaultFallsBackToTheSchemasDefault) {
  AddNode(FSchema, QStringLiteral("全部"), QStringLiteral("TVelTestNode"));
  // The stored path matches no node, so this one is selected, although it lies below a group node
  // and not at the top.
  AddNode(FSchema, QStringLiteral("等级\\A"), QStringLiteral("TVelTestNode"), true);
  auto m = Make(QStringLiteral("早已删除"));
  ASSERT_NE(m->TreeView()->Selected(), nullptr);
  EXPECT_EQ(TVelActionNodeManager::NodePath(m->TreeView()->Selected()), QStringLiteral("等级\\A"));
}

TEST_F(NodeManagerTest, ExpandingFillsOnceAndRunsNothing) {
  AddNode(FSchema, QStringLiteral("分类"), QStringLiteral("TVelTestClassify"));
  auto m = Make();
  TVelTreeNode* root = m->TreeView()->Items()->GetFirstNode();
  // Every top node is expanded one level at the start: the children come.
  EXPECT_EQ(TVelTestClassify::Fills, 1);
  ASSERT_EQ(root->Count(), 2);
  // Closing and opening again must find the two children already there: a second fill would raise
  // Fills to 2 and the count to 4.
  root->Collapse(false);
  root->Expand(false);
  EXPECT_EQ(TVelTestClassify::Fills, 1);
  EXPECT_EQ(root->Count(), 2);
  // The children run their root's action under their own path.
  TVelTreeNode* child = root->getFirstChild();
  EXPECT_TRUE(m->IsActionNode(child));
  // A click that expanded or collapsed runs nothing.
  int clicks = 0;
  m->OnClick = [&](QObject*) { ++clicks; };
  // Marks the next click as part of collapsing. The mark is used up by that one click, so the
  // first NodeClicked runs nothing and the second one counts.
  m->NodeCollapsing();
  m->NodeClicked(child);
  EXPECT_EQ(clicks, 0);
  m->NodeClicked(child);
  EXPECT_EQ(clicks, 1);
}

// A mouse click runs the node under the mouse, whichever node was selected
// before, and the window's handler reads that node as the selected one.
TEST_F(NodeManagerTest, AMouseClickRunsTheClickedNode) {
  AddNode(FSchema, QStringLiteral("甲"), QStringLiteral("TVelTestNode"), true);
  AddNode(FSchema, QStringLiteral("乙"), QStringLiteral("TVelTestNode"));
  auto m = Make();
  FHost.show();
  // The window has to be really on screen, or the item positions and the mouse clicks below would
  // not be reliable.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&FHost));
  TVelTreeNode* a = m->TreeView()->Items()->GetFirstNode();
  TVelTreeNode* b = a->getNextSibling();
  ASSERT_EQ(m->TreeView()->Selected(), a);
  QStringList ran;
  // Reads the selection inside the handler, so the test fails if the click is reported before the
  // selection has moved.
  m->OnClick = [&](QObject*) { ran << TVelActionNodeManager::NodePath(m->TreeView()->Selected()); };
  // Starts with the node not selected and then goes back and forth, so each click has to change
  // the selection.
  for (TVelTreeNode* node : {b, a, b}) {
    const QPoint at = m->TreeView()->visualItemRect(node).center();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the tree itself.
    QTest::mouseClick(m->TreeView()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  EXPECT_EQ(ran, QStringList({QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("乙")}));
}

TEST_F(NodeManagerTest, OnlyTheLastRunNodeIsBold) {
  AddNode(FSchema, QStringLiteral("甲"), QStringLiteral("TVelTestNode"));
  AddNode(FSchema, QStringLiteral("乙"), QStringLiteral("TVelTestNode"));
  auto m = Make();
  TVelTreeNode* a = m->TreeView()->Items()->GetFirstNode();
  TVelTreeNode* b = a->getNextSibling();
  QVariant rec;
  EXPECT_EQ(m->Execute(a, rec), arTrue);
  EXPECT_TRUE(a->font(0).bold());
  EXPECT_EQ(m->Execute(b, rec), arTrue);
  // Running b must also take the bold type away from a.
  EXPECT_FALSE(a->font(0).bold());
  EXPECT_TRUE(b->font(0).bold());
  // A node that answers arNone does not become the last node.
  TVelTestNode::Result = arNone;
  EXPECT_EQ(m->Execute(a, rec), arNone);
  EXPECT_TRUE(b->font(0).bold());
  EXPECT_FALSE(a->font(0).bold());
  // Three runs but two actions: the second run of a used the action made by the first.
  EXPECT_EQ(m->ActionCount(), 2);
  // The operation title is the node's path.
  EXPECT_EQ(TVelParameters(m->ActionOf(QStringLiteral("乙"))->SessionParamstr()).GetValue(QStringLiteral("会话信息.操作标题")).toString(),
            QStringLiteral("乙"));
}

TEST_F(NodeManagerTest, ThePopupEndsWithTheDefaultNodeItem) {
  AddNode(FSchema, QStringLiteral("甲"), QStringLiteral("TVelTestNode"));
  auto m = Make();
  // The item added to the menu stores the selected node, so a node is selected before the menu is
  // built.
  m->TreeView()->SetSelected(m->TreeView()->Items()->GetFirstNode());
  m->BuildPopupMenu();
  ASSERT_FALSE(m->PopupMenu()->actions().isEmpty());
  // Only the last entry is checked, which leaves room for other entries in front of it.
  QAction* last = m->PopupMenu()->actions().back();
  EXPECT_EQ(last->text(), QStringLiteral("设为默认节点"));
  last->trigger();
  EXPECT_EQ(FServer.LastCall().Method, QStringLiteral("SetDefAction"));
  TVelParameters session(FServer.LastCall().Session);
  EXPECT_EQ(session.GetValue(QStringLiteral("sAction")).toString(), QStringLiteral("甲"));
  EXPECT_EQ(session.GetValue(QStringLiteral("sFunction")).toString(), QStringLiteral("客户资料"));
}

TEST_F(NodeManagerTest, AnUnregisteredNodeClassFailsTheStartNamingIt) {
  AddNode(FSchema, QStringLiteral("甲"), QStringLiteral("TVelNoSuchNode"));
  // Caught by hand instead of with EXPECT_THROW because the message must name the class. Unlike a
  // button, a node with an unknown class already fails in Initialize, which Make calls.
  try {
    Make();
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("TVelNoSuchNode"))) << e.Message().toStdString();
  }
}

TEST_F(NodeManagerTest, NoSchemaIsAProgramError) {
  // Made directly, since Make always passes a schema and this test needs a manager without one.
  TVelActionNodeManager m(&FHost);
  try {
    m.Initialize();
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("程序错误，未传递功能的定义信息"));
  }
}

}  // namespace ActionManagersTest
