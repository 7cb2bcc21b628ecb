// The pivot screens of the demo suite on both engines: 排班表 (a day per
// column, rest days coloured, cells outside an employee's time silver, a
// block filled from the shift menu and deleted again, the grant checked by
// the client and the server) and 技能矩阵 (skills from a dictionary, the
// cell menu's state); the record choice dialog.
#include "StatementDemoFixture.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "editors/widgets/VelInputEditor.h"
#include "base/VelClock.h"
#include "core/cio_sys_data.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"
#include "statements/widgets/VelStatementClasses.h"
#include "core/widgets/VelStatusBar.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "statements/widgets/sys_pivot_mtn_frm.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QLayout>
#include <QTemporaryDir>
#include <QToolBar>
#include <QPushButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// A module screen in the plain screen's shape that puts a toolbar and a tree
// in its button panel.
class TPivotToolbarScreen : public Tfrm_sys_pivot_mtn {
  VEL_CLASS(TPivotToolbarScreen, Tfrm_sys_pivot_mtn)
public:
  using Tfrm_sys_pivot_mtn::Tfrm_sys_pivot_mtn;
  void CreateButtonPanel(QWidget* Panel, IVelActionGrid* Grid, IVelDataRepository* Repository) override {
    auto* bar = new QToolBar(Panel);
    Panel->layout()->addWidget(bar);
    CreateButtonManager(bar, 0, Repository, Grid);
    auto* tree = new QWidget(Panel);
    Panel->layout()->addWidget(tree);
    CreateNodeManager(tree, Grid, Repository);
  }
};

class PivotScreenTest : public TVelStatementDemoTest {
protected:
  QStringList Scripts() const override {
    return {SU("/data/demo/Script/功能设计-综合管理-排班表.txt"), SU("/data/demo/Script/功能设计-综合管理-技能矩阵.txt")};
  }
  void SetUp() override {
    RegisterActionClasses();
    TVelStatementDemoTest::SetUp();
  }
  void TearDown() override {
    Host.reset();
    TVelStatementDemoTest::TearDown();
  }
  template <class T>
  T* Open(const QVariant& Global, const char* Deploy, const char* Function) {
    Session(Global);
    Host = std::make_unique<TVelFunctionHost>(&Panel);
    TVelParameters p(Global);
    p.SetValue(SU("功能信息.显示名称"), SU(Deploy));
    TVelForm* form = nullptr;
    EXPECT_TRUE(Host->ShowFunction(SU(Deploy), SU(Function), form, p.Str())) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    return dynamic_cast<T*>(form);
  }
  int Count(const QString& Sql) { return Conn().Query(Sql, {})->ValueAt(0, 0).toInt(); }
  static QString Day(const QDate& d) { return d.toString(SU("yyyy-MM-dd")); }
  static QString ShiftCol(const QDate& d) { return SU("hr_shift_sShift_") + Day(d); }

  QWidget Panel;
  std::unique_ptr<TVelFunctionHost> Host;
};

}  // namespace

TEST_P(PivotScreenTest, ShiftPlanDaysRestDaysAndABlockFilledFromTheMenuThenDeleted) {
  auto* w = Open<Tfrm_sys_date_pivot_mtn>(Admin, "综合管理\\排班表", "综合管理-排班表");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  const QDate today = VelToday();
  const QDate first = today.addDays(-6);
  w->BegDate()->setDate(first);
  w->EndDate()->setDate(today);
  w->RefreshClick();
  TVelPivotModel& m = w->Model();
  ASSERT_EQ(int(m.PivotColumnInfos().size()), 7);
  ASSERT_EQ(m.GridData()->RecordCount(), 4);  // the four shop staff, by staff number
  EXPECT_EQ(VelCellText(*m.GridData(), 1, SU("hr_shift_sEmployee")), SU("李娜"));
  EXPECT_EQ(m.CellText(m.RowIdAt(1), ShiftCol(today.addDays(-1))), SU("早班,晚班"));
  EXPECT_EQ(m.CellText(m.RowIdAt(0), ShiftCol(today.addDays(-2))), SU("早班"));

  // Titles: weekday over the day; rest days coloured on a valid row; 赵敏
  // joined five days ago, the days before are silver.
  const TVelPivotColumnInfo* c0 = m.PivotColumnInfos().front().get();
  static const char* const names[] = {"一", "二", "三", "四", "五", "六", "日"};
  EXPECT_EQ(c0->ColumnCaption(), SU(names[first.dayOfWeek() - 1]) + SU("\r\n") + Day(first).right(2));
  for (int i = 0; i < 7; ++i) {
    const QDate d = first.addDays(i);
    const QColor expected = d.dayOfWeek() >= 6 ? Tfrm_sys_date_pivot_mtn::RestDayColor() : QColor();
    EXPECT_EQ(w->CellBackground(0, ShiftCol(d)), expected) << Day(d).toStdString();
  }
  EXPECT_EQ(w->CellBackground(3, ShiftCol(first)), QColor(192, 192, 192));
  EXPECT_FALSE(m.IsCellEditableAt(3, ShiftCol(first)));
  EXPECT_TRUE(m.IsCellEditableAt(3, ShiftCol(today)));

  // Working days only: five columns.
  w->ShowWorkDayOnly()->setChecked(true);
  w->RefreshClick();
  EXPECT_EQ(int(m.PivotColumnInfos().size()), 5);
  w->ShowWorkDayOnly()->setChecked(false);
  w->ShowWeekNo()->setChecked(false);
  w->RefreshClick();
  EXPECT_EQ(m.PivotColumnInfos().front()->ColumnCaption(), Day(first).right(2));
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), QString());

  // The menu comes from the shift query.
  QStringList menu;
  for (QAction* a : w->GridPopupMenu()->actions()) menu << (a->isSeparator() ? SU("-") : a->text());
  EXPECT_EQ(menu, (QStringList{SU("早班"), SU("中班"), SU("晚班"), SU("-"), SU("删除")}));

  // 3 employees × 2 days, 赵敏's first day outside her time: 5 stored.
  const int before = Count(SU("SELECT COUNT(*) FROM hr_shift"));
  w->SelectBlock(1, 3, {ShiftCol(first), ShiftCol(first.addDays(1))});
  w->MenuItemInsertClick(0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_shift")), before + 5);
  EXPECT_EQ(m.CellText(m.RowIdAt(2), ShiftCol(first)), SU("早班"));
  w->RefreshClick();
  EXPECT_EQ(m.CellText(m.RowIdAt(2), ShiftCol(first.addDays(1))), SU("早班"));
  EXPECT_EQ(m.CellText(m.RowIdAt(3), ShiftCol(first)), QString());

  // The same block deleted after the question.
  w->SelectBlock(1, 3, {ShiftCol(first), ShiftCol(first.addDays(1))});
  Dialogs.QueueAnswer(mrYes);
  w->MenuItemDeleteClick();
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("是否真的要删除所选记录？")});
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_shift")), before);
  EXPECT_EQ(m.CellText(m.RowIdAt(2), ShiftCol(first)), QString());

  // 李娜's cell of yesterday holds two records: both deleted.
  w->SelectBlock(1, 1, {ShiftCol(today.addDays(-1))});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  w->MenuItemDeleteClick();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_shift")), before - 2);
  EXPECT_EQ(m.CellText(m.RowIdAt(1), ShiftCol(today.addDays(-1))), QString());

  // A where text of the session's own is used as it is and stays.
  w->SessionParam().SetValue(SU("wherestr"), SU("hr_shift.sShift = '中班'"));
  w->RefreshClick();
  EXPECT_EQ(m.CellText(m.RowIdAt(0), ShiftCol(today.addDays(-1))), SU("中班"));
  EXPECT_EQ(m.CellText(m.RowIdAt(0), ShiftCol(today.addDays(-2))), QString());  // 早班
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU("hr_shift.sShift = '中班'"));
  w->SessionParam().SetValue(SU("wherestr"), QString());

  // A menu query without rows leaves "-" and 删除.
  Conn().Execute(SU("INSERT INTO sys_logic (sFunction, sAction, sOrder, sType, sEnabled, sParameter) VALUES (?, ?, 1, ?, ?, ?)"),
                 {SU("综合管理-排班表"), SU("空菜单"), SU("查询"), SU("是"), SU("SELECT sValue AS sShift FROM sys_datadic_desc WHERE 1 = 0")});
  m.GridMenuValueQueryLogic = SU("空菜单");
  w->RefreshClick();
  menu.clear();
  for (QAction* a : w->GridPopupMenu()->actions()) menu << (a->isSeparator() ? SU("-") : a->text());
  EXPECT_EQ(menu, (QStringList{SU("-"), SU("删除")}));
  EXPECT_EQ(w->StatusBar()->PanelText(0), SU("系统提示"));
  EXPECT_EQ(w->StatusBar()->PanelText(1), SU("共 4 行"));
  w->StatusBar()->resize(900, 22);
  EXPECT_EQ(w->StatusBar()->PanelWidth(1), 900 - (80 + 2) - (200 + 2));
}

TEST_P(PivotScreenTest, AUserWithoutAddIsRefusedByClientAndServer) {
  Conn().Execute(SU("UPDATE sys_grant SET sGrant = '查询' WHERE sUserName = '演示用户' AND sFunction = '综合管理\\排班表'"));
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  auto* w = Open<Tfrm_sys_date_pivot_mtn>(demo, "综合管理\\排班表", "综合管理-排班表");
  ASSERT_NE(w, nullptr);
  const QDate today = VelToday();
  w->BegDate()->setDate(today.addDays(-6));
  w->EndDate()->setDate(today);
  w->RefreshClick();
  Dialogs.Clear();
  const int before = Count(SU("SELECT COUNT(*) FROM hr_shift"));
  w->SelectBlock(0, 0, {ShiftCol(today)});
  w->MenuItemInsertClick(0);
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_TRUE(Dialogs.Texts().front().contains(SU("“增加”"))) << Dialogs.Texts().front().toStdString();
  // The server refuses the same insert sent past the client.
  TVelParameters global(w->GlobalParamstr());
  TVelParameters session;
  session.SetValue(SU("sEmployee"), SU("王芳"));
  session.SetValue(SU("dDay"), Day(today));
  session.SetValue(SU("sShift"), SU("早班"));
  session.SetValue(SU("会话信息.操作表名"), SU("hr_shift"));
  session.SetValue(SU("会话信息.操作名称"), SU("增加"));
  Tcio_sys_data proxy(global.GetValue(SU("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  EXPECT_NE(proxy.insert(w->GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs), 1);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_shift")), before);
}

TEST_P(PivotScreenTest, SkillMatrixFromADictionaryAndTheCellMenuState) {
  auto* w = Open<Tfrm_sys_pivot_mtn>(Admin, "综合管理\\技能矩阵", "综合管理-技能矩阵");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  TVelPivotModel& m = w->Model();
  QStringList captions;
  for (const auto& c : m.PivotColumnInfos()) captions << c->ColumnCaption();
  EXPECT_EQ(captions, (QStringList{SU("收银"), SU("理货"), SU("导购"), SU("盘点")}));
  ASSERT_EQ(m.GridData()->RecordCount(), 4);
  EXPECT_EQ(m.CellText(m.RowIdAt(0), SU("hr_skill_sLevel_收银")), SU("高级"));
  EXPECT_EQ(m.CellText(m.RowIdAt(0), SU("hr_skill_sLevel_盘点")), SU("中级"));

  QStringList menu;
  for (QAction* a : w->GridPopupMenu()->actions()) menu << a->text();
  EXPECT_EQ(menu, (QStringList{SU("增加"), SU("修改"), SU("删除")}));
  // An empty editable cell: 增加 only.
  w->SelectBlock(0, 0, {SU("hr_skill_sLevel_导购")});
  w->UpdateMenuState();
  EXPECT_TRUE(w->MenuItemInsert()->isEnabled());
  EXPECT_FALSE(w->MenuItemUpdate()->isEnabled());
  EXPECT_FALSE(w->MenuItemDelete()->isEnabled());
  // A filled cell: all three; the group column: none.
  w->SelectBlock(0, 0, {SU("hr_skill_sLevel_收银")});
  w->UpdateMenuState();
  EXPECT_TRUE(w->MenuItemUpdate()->isEnabled());
  EXPECT_TRUE(w->MenuItemDelete()->isEnabled());
  w->SelectBlock(0, 0, {SU("hr_skill_sEmployee")});
  w->UpdateMenuState();
  EXPECT_FALSE(w->MenuItemInsert()->isEnabled());
  QList<int> ids;
  EXPECT_TRUE(m.GetSelectedRepositoryIds(ids));
  EXPECT_TRUE(ids.isEmpty());

  // 修改 of a cell opens the record dialog on its record.
  w->SelectBlock(0, 0, {SU("hr_skill_sLevel_收银")});
  QString title;
  Dialogs.QueueModal([&](QObject* dialog) {
    title = static_cast<QWidget*>(dialog)->windowTitle();
    return int(mrCancel);
  });
  w->UpdateCells();
  EXPECT_EQ(title, SU("修改技能矩阵")) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(PivotScreenTest, RecordChoiceDialogReturnsTheChosenRowOrNothing) {
  auto rows = TVelRecordset::Create();
  rows->AddField(SU("x_rid"), TVelFieldType::ftInteger);
  rows->AddField(SU("x_sName"), TVelFieldType::ftWideString, 20);
  rows->AppendRecord({1, SU("甲")});
  rows->AppendRecord({2, SU("乙")});
  rows->AppendRecord({3, SU("丙")});
  QVariant chosen = SU("untouched");
  int row = -1;
  Dialogs.QueueModal([](QObject* dialog) {
    auto* f = static_cast<Tfrm_sys_recordset_sel*>(dialog);
    f->Grid()->Set_Row(2);
    f->Confirm();
    return f->result();
  });
  ASSERT_TRUE(SelectRecordsetRow(Admin, nullptr, VarFromRecordset(rows), chosen, &row));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(TVelParameters(chosen).GetValue(SU("x_sName")).toString(), SU("乙"));
  chosen = SU("untouched");
  Dialogs.QueueModal([](QObject* dialog) {
    static_cast<Tfrm_sys_recordset_sel*>(dialog)->ExitButton()->click();
    return int(mrCancel);
  });
  EXPECT_FALSE(SelectRecordsetRow(Admin, nullptr, VarFromRecordset(rows), chosen));
  EXPECT_EQ(chosen.toString(), SU("untouched"));
}

TEST_P(PivotScreenTest, TicksAndTheQuickFilterOfTheChoiceDialog) {
  auto rows = TVelRecordset::Create();
  rows->AddField(SU("x_rid"), TVelFieldType::ftInteger);
  rows->AddField(SU("x_sName"), TVelFieldType::ftWideString, 20);
  for (const char* name : {"甲", "乙", "丙", "丁"}) rows->AppendRecord({rows->RecordCount() + 1, SU(name)});

  // Three rows ticked, then 确定: those three come back.
  QVariant ticked;
  Dialogs.QueueModal([](QObject* dialog) {
    auto* f = static_cast<Tfrm_sys_recordset_sel*>(dialog);
    const TVelRecordsetPtr& shown = f->Grid()->DataSet();
    const int check = shown->FieldIndex(SU("selectcol"));
    for (int r : {0, 2, 3}) {
      shown->SetRecNo(r + 1);
      shown->Edit();
      shown->SetValue(check, true);
      shown->Post();
    }
    f->OkButton()->click();
    return f->result();
  });
  ASSERT_TRUE(SelectRecordsetRows(Admin, nullptr, VarFromRecordset(rows), ticked));
  const TVelRecordsetPtr back = VarToRecordset(ticked);
  ASSERT_TRUE(back);
  QStringList names;
  for (int r = 0; r < back->RecordCount(); ++r) names << back->TextAt(r, back->FieldIndex(SU("x_sName")));
  EXPECT_EQ(names, (QStringList{SU("甲"), SU("丙"), SU("丁")}));

  // The quick filter narrows the rows; the chosen row is told as the caller
  // sees its recordset, whose filter comes back.
  rows->SetFilter(QString());
  QVariant chosen;
  int row = -1;
  Dialogs.QueueModal([](QObject* dialog) {
    auto* f = static_cast<Tfrm_sys_recordset_sel*>(dialog);
    EXPECT_TRUE(f->FilterPanel()->findChild<QWidget*>());
    EXPECT_EQ(f->StatusBar()->PanelCount(), 3);
    EXPECT_EQ(f->StatusBar()->PanelWidth(2), 300);
    f->QuickFilter()->FilterBy(SU("x_sName = '丙'"));
    EXPECT_EQ(f->Grid()->_RowCount(), 1);
    f->Grid()->Set_Row(1);
    f->Confirm();
    return f->result();
  });
  ASSERT_TRUE(SelectRecordsetRow(Admin, nullptr, VarFromRecordset(rows), chosen, &row));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(TVelParameters(chosen).GetValue(SU("x_sName")).toString(), SU("丙"));
  EXPECT_EQ(rows->Filter(), QString());
  EXPECT_EQ(rows->RecordCount(), 4);
}

TEST_P(PivotScreenTest, AModuleScreensToolbarTreeAndFilterPanelReadTheCellsAgain) {
  // 技能矩阵 with a query button, two query nodes and a filter.
  QFile original(SourceDir() + SU("/data/demo/Script/功能设计-综合管理-技能矩阵.txt"));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  QString script = QString::fromUtf8(original.readAll());
  // Its own buttons give way to the query button below.
  script.remove(QRegularExpression(SU("\\s*<Buttons>.*</Buttons>"), QRegularExpression::DotMatchesEverythingOption));
  // The sections go before the root's end (the attribute <Function> ends the same way).
  script.replace(script.lastIndexOf(SU("</Function>")), 11, SU(R"(	<Buttons>
		<Button Caption="只看收银" ClassName="TVelQueryButton">
			<Parameters>
				<wherestr>hr_skill.sSkill = '收银'</wherestr>
			</Parameters>
		</Button>
	</Buttons>
	<Nodes>
		<Node Caption="全部" ClassName="TVelQuery" Default="是">
			<Parameters>
				<wherestr></wherestr>
			</Parameters>
		</Node>
		<Node Caption="高级" ClassName="TVelQuery">
			<Parameters>
				<wherestr>hr_skill.sLevel = '高级'</wherestr>
			</Parameters>
		</Node>
	</Nodes>
	<Filters>
		<Filter Caption="只看盘点" Checked="否">
			<WhereStr>$Table.sSkill = '盘点'</WhereStr>
		</Filter>
	</Filters>
</Function>)"));
  QTemporaryDir dir;
  const QString path = dir.filePath(SU("功能设计-综合管理-技能矩阵.txt"));
  QFile copy(path);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(script.toUtf8());
  copy.close();
  TVelScriptManager scripts;
  scripts.SetGlobalParamstr(Admin);
  scripts.UploadFile(path);
  VelClassRegistry().RegisterClass<TPivotToolbarScreen>();

  Session(Admin);
  Host = std::make_unique<TVelFunctionHost>(&Panel);
  TVelParameters p(Admin);
  p.SetValue(SU("功能信息.显示名称"), SU("综合管理\\技能矩阵"));
  p.SetValue(SU("功能信息.功能类名"), SU("TPivotToolbarScreen"));
  TVelForm* form = nullptr;
  ASSERT_TRUE(Host->ShowFunction(SU("综合管理\\技能矩阵"), SU("综合管理-技能矩阵"), form, p.Str()));
  auto* w = dynamic_cast<TPivotToolbarScreen*>(form);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->ButtonManager());
  EXPECT_EQ(w->ButtonManager()->Count(), 1);
  TVelPivotModel& m = w->Model();
  const int row = 0;  // 王芳: 收银 高级, 盘点 中级
  ASSERT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_盘点")), SU("中级"));
  EXPECT_EQ(w->StatusBar()->PanelText(1), SU("共 4 行"));

  // The button's condition: only the 收银 cells are read again.
  w->DoButtonClick(nullptr, SU("只看收银"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_收银")), SU("高级"));
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_盘点")), QString());
  EXPECT_EQ(m.GridData()->RecordCount(), 4);  // every employee keeps a row

  // The node 高级: only the cells at that level.
  w->InvokeAction(SU("高级"));  // runs the node (a node answers no result here)
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_收银")), SU("高级"));
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_盘点")), QString());
  w->InvokeAction(SU("全部"));
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_盘点")), SU("中级"));

  // The filter panel's box: the where condition joins the query, for that
  // query only.
  ASSERT_TRUE(w->FilterManager());
  ASSERT_EQ(w->FilterManager()->FilterControlCount(), 1);
  w->FilterManager()->FilterControl(0)->click();
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_收银")), QString());
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_盘点")), SU("中级"));
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), QString());
  w->FilterManager()->FilterControl(0)->click();
  EXPECT_EQ(m.CellText(m.RowIdAt(row), SU("hr_skill_sLevel_收银")), SU("高级"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// The pivot record actions on 技能矩阵's cells, through the screen's repository.
TEST_P(PivotScreenTest, CellRecordsAreAddedChangedAndDeletedThroughTheRepository) {
  auto* w = Open<Tfrm_sys_pivot_mtn>(Admin, "综合管理\\技能矩阵", "综合管理-技能矩阵");
  ASSERT_NE(w, nullptr);
  TVelPivotModel& m = w->Model();
  const QString sales = SU("hr_skill_sLevel_导购"), cashier = SU("hr_skill_sLevel_收银");
  const int before = Count(SU("SELECT COUNT(*) FROM hr_skill"));

  // 修改 on an empty cell: nothing to change, no dialog.
  w->SelectBlock(0, 0, {sales});
  const int modals = Dialogs.ModalCount();
  w->UpdateCells();
  EXPECT_EQ(Dialogs.ModalCount(), modals);

  // 增加 on it: the employee and skill come from the cell; after 确定 the
  // record is stored, the dialog closes and the cell shows it.
  Dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("增加技能矩阵"));
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sEmployee")).toString(), SU("王芳"));
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sSkill")).toString(), SU("导购"));
    d->InputEditor()->SetValue(SU("sLevel"), SU("初级"));
    d->ConfirmButton()->click();
    EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    return d->result();
  });
  w->InsertCells();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_skill")), before + 1);
  EXPECT_EQ(m.CellText(m.RowIdAt(0), sales), SU("初级"));

  // 删除 of a record with attachments asks about them; No keeps it.
  Conn().Execute(SU("UPDATE hr_skill SET hAttach = 2 WHERE sEmployee = '王芳' AND sSkill = '收银'"));
  w->RefreshData();
  w->SelectBlock(0, 0, {cashier});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  Dialogs.QueueAnswer(mrNo);
  w->MenuItemDeleteClick();
  ASSERT_EQ(Dialogs.Texts().size(), 2);
  EXPECT_EQ(Dialogs.Texts().value(0), SU("是否真的要删除所选记录？"));
  EXPECT_TRUE(Dialogs.Texts().value(1).contains(SU("2 个附件"))) << Dialogs.Texts().value(1).toStdString();
  EXPECT_EQ(m.CellText(m.RowIdAt(0), cashier), SU("高级"));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_skill")), before + 1);

  // The block of both cells, Yes to everything: both records go, one
  // attachment question for the one record that has attachments.
  w->SelectBlock(0, 0, {cashier, sales});
  Dialogs.Clear();
  Dialogs.QueueAnswer(mrYes);
  Dialogs.QueueAnswer(mrYes);
  w->MenuItemDeleteClick();
  EXPECT_EQ(Dialogs.Texts().size(), 2) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM hr_skill")), before - 1);
  EXPECT_EQ(m.CellText(m.RowIdAt(0), cashier), QString());
  EXPECT_EQ(m.CellText(m.RowIdAt(0), sales), QString());
}

VEL_INSTANTIATE_DB_TEST(PivotScreenTest);
