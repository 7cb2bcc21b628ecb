// The construction project trace on a fixture suite (the demo suite with
// three construction functions and their rows), both engines: projects,
// schedules and tasks each from their own function, a name with a quote,
// an empty schedule grid, and the window's function name after each query.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelDBGrid.h"
#include "modules/production/widgets/ProjectTrace.h"
#include "platform/ado/VelConnection.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

QString P8(const char* utf8) { return QString::fromUtf8(utf8); }
const char* const kTraceFunction = "施工管理-项目跟踪";

class ProjectTraceTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override {
    VelSuiteBuilder::CreateSuite(Conn(), VelDemoSuiteSeeds() << SourceDir() + QStringLiteral("/tests/modules_production/project-trace.json"), true);
  }

  std::unique_ptr<Tfrm_con_project_trace> Open() {
    auto form = std::make_unique<Tfrm_con_project_trace>();
    TVelParameters global(LogOn(QStringLiteral("Admin"), QStringLiteral("admin1")));
    global.SetValue(P8("功能信息.功能名称"), P8(kTraceFunction));
    form->SetGlobalParamstr(global.Str());
    EXPECT_TRUE(form->FormInit());
    return form;
  }

  QString FunctionName(const TVelForm& form) const { return TVelParameters(form.GlobalParamstr()).GetValue(P8("功能信息.功能名称")).toString(); }

  // One column of a grid's rows.
  static QStringList Column(TVelDBGrid& grid, const QString& field) {
    QStringList out;
    for (int r = 1; r <= grid.RowCount(); ++r) {
      grid.DBGrid()->Set_Row(r);
      out << grid.GetFieldValue(field).toString();
    }
    return out;
  }

  void Pick(Tfrm_con_project_trace& form, const QString& name) {
    const QList<QListWidgetItem*> found = form.Projects()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    form.Projects()->setCurrentItem(found.front());
    form.lst_projectsClick();
  }

  TVelDialogRecorder FDialogs;
};

TEST_P(ProjectTraceTest, ProjectsSchedulesAndTasksComeFromTheirOwnFunctions) {
  auto form = Open();
  QStringList projects;
  for (int i = 0; i < form->Projects()->count(); ++i) projects << form->Projects()->item(i)->text();
  EXPECT_EQ(projects, (QStringList{P8("一号楼"), P8("O'Neil 大厦"), P8("空项目")}))
      << form->rststr.toStdString();
  EXPECT_EQ(FunctionName(*form), P8(kTraceFunction));

  Pick(*form, P8("一号楼"));
  EXPECT_EQ(Column(*form->ScheduleGrid(), QStringLiteral("con_schedule_sPhase")), (QStringList{P8("基础"), P8("主体")}));
  form->ScheduleGrid()->DBGrid()->Set_Row(1);
  form->ScheduleCellClick();
  EXPECT_EQ(form->LastCondition(), P8("where con_task.sProject = '一号楼'  and con_task.sPhase   = '基础'"));
  EXPECT_EQ(Column(*form->TaskGrid(), QStringLiteral("con_task_sTask")), (QStringList{P8("挖方"), P8("浇筑")}));
  EXPECT_EQ(FunctionName(*form), P8(kTraceFunction));

  // A name with a quote selects its rows; the tasks of the earlier click stay.
  Pick(*form, P8("O'Neil 大厦"));
  EXPECT_EQ(form->LastCondition(), P8("where con_schedule.sProject = 'O''Neil 大厦'"));
  EXPECT_EQ(Column(*form->ScheduleGrid(), QStringLiteral("con_schedule_sPhase")), QStringList{P8("设计")});
  EXPECT_EQ(form->TaskGrid()->RowCount(), 2);
  form->ScheduleGrid()->DBGrid()->Set_Row(1);
  form->ScheduleCellClick();
  EXPECT_EQ(Column(*form->TaskGrid(), QStringLiteral("con_task_sTask")), QStringList{P8("出图")});

  // A project without a schedule: a click on the empty grid sends nothing.
  Pick(*form, P8("空项目"));
  EXPECT_EQ(form->ScheduleGrid()->RowCount(), 0);
  const int sent = form->QueryCount();
  form->ScheduleCellClick();
  EXPECT_EQ(form->QueryCount(), sent);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

TEST_P(ProjectTraceTest, AFailedQueryPutsTheFunctionNameBack) {
  auto form = Open();
  Conn().Execute(P8("DELETE FROM sys_function WHERE sFunction = '施工管理-进度安排'"));
  Conn().Execute(P8("DELETE FROM sys_data WHERE sDataName = 'con_schedule'"));
  Pick(*form, P8("一号楼"));
  EXPECT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(form->ScheduleGrid()->RowCount(), 0);
  EXPECT_EQ(FunctionName(*form), P8(kTraceFunction));
}

VEL_INSTANTIATE_DB_TEST(ProjectTraceTest);

}  // namespace
