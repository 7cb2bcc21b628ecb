// The pivot screens of the demo suite on both engines: 排班表 (a day per
// column, rest days coloured, cells outside an employee's time silver, a
// block filled from the shift menu and deleted again, the grant checked by
// the client and the server) and 技能矩阵 (skills from a dictionary, the
// cell menu's state); the record choice dialog.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "actions/widgets/VelInsertActions.h"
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
#include "statements/widgets/sys_pivot_mtn_frm.h"

#include <QAction>
#include <QPushButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

class PivotScreenTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    RegisterActionClasses();
    Admin = LogOn(SU("Admin"), SU("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    for (const char* name : {"综合管理-排班表", "综合管理-技能矩阵"})
      scripts.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-") + SU(name) + SU(".txt"));
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  void TearDown() override {
    Host.reset();
    SetVelGrantManager(nullptr);
    SetVelFunctionProvider(nullptr);
    SetVelGlobalObjects(nullptr);
    Functions.reset();
    Grants.reset();
    Objects.reset();
    TVelDemoSuiteTest::TearDown();
  }
  void Session(const QVariant& Global) {
    Objects = std::make_unique<TVelGlobalObjects>();
    Objects->SetGlobalParamstr(Global);
    Functions = std::make_unique<TVelFunctionProvider>();
    Functions->SetGlobalParamstr(Global);
    Functions->Initialize();
    Grants = std::make_unique<TVelGrantManager>();
    Grants->SetGlobalParamstr(Global);
    Grants->Initialize();
    SetVelGlobalObjects(Objects.get());
    SetVelFunctionProvider(Functions.get());
    SetVelGrantManager(Grants.get());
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

  QVariant Admin;
  QWidget Panel;
  std::unique_ptr<TVelFunctionHost> Host;
  std::unique_ptr<TVelGlobalObjects> Objects;
  std::unique_ptr<TVelFunctionProvider> Functions;
  std::unique_ptr<TVelGrantManager> Grants;
  TVelDialogRecorder Dialogs;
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

VEL_INSTANTIATE_DB_TEST(PivotScreenTest);
