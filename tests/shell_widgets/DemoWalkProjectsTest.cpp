// The walk through the demo tour (docs/tour.md), the project traces under
// 生产管理: a construction and a design project, each listed with its
// schedule and the tasks of one phase, from the demo rows.
#include "DemoWalk.h"
#include "editors/widgets/VelDBGrid.h"
#include "modules/production/widgets/ProjectTrace.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace {

QStringList Column(TVelDBGrid& grid, const char* field) {
  QStringList out;
  for (int r = 1; r <= grid.RowCount(); ++r) {
    grid.DBGrid()->Set_Row(r);
    out << grid.GetFieldValue(WU(field)).toString();
  }
  return out;
}

// Picks the project of that name, then the schedule row of that phase.
void PickPhase(TVelProjectTraceForm& trace, const char* project, const char* phaseField, const char* phase) {
  const QList<QListWidgetItem*> found = trace.Projects()->findItems(WU(project), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << project;
  trace.Projects()->setCurrentItem(found.front());
  trace.lst_projectsClick();
  const int row = Column(*trace.ScheduleGrid(), phaseField).indexOf(WU(phase)) + 1;
  ASSERT_GT(row, 0) << phase;
  trace.ScheduleGrid()->DBGrid()->Set_Row(row);
  trace.ScheduleCellClick();
}

QStringList Projects(const TVelProjectTraceForm& trace) {
  QStringList out;
  for (int i = 0; i < trace.Projects()->count(); ++i) out << trace.Projects()->item(i)->text();
  return out;
}

}  // namespace

// 生产管理 → 施工项目跟踪 as demo: the two construction projects; 二号厂房
// has three phases, and its phase 主体 three tasks.
TEST_P(DemoWalk, TheConstructionProjectTraceListsAPhasesTasks) {
  auto* trace = dynamic_cast<Tfrm_con_project_trace*>(OpenAny("demo", "demo01", "生产管理\\施工项目跟踪"));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(Projects(*trace), (QStringList{WU("二号厂房"), WU("成品仓库扩建")})) << trace->rststr.toStdString();
  PickPhase(*trace, "二号厂房", "con_schedule_sPhase", "主体");
  EXPECT_EQ(Column(*trace->ScheduleGrid(), "con_schedule_sPhase"), (QStringList{WU("基础"), WU("主体"), WU("设备安装")}));
  EXPECT_EQ(Column(*trace->TaskGrid(), "con_task_sTask"), (QStringList{WU("钢结构吊装"), WU("屋面铺设"), WU("墙板安装")}));
  EXPECT_EQ(Column(*trace->TaskGrid(), "con_task_sPerson"), (QStringList{WU("王强"), WU("王强"), WU("李娜")}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 设计项目跟踪 as demo: the two design projects; 新款文件柜 has
// two phases, and its phase 结构设计 two tasks; 升降办公桌 one phase.
TEST_P(DemoWalk, TheDesignProjectTraceListsAPhasesTasks) {
  auto* trace = dynamic_cast<Tfrm_dsn_project_trace*>(OpenAny("demo", "demo01", "生产管理\\设计项目跟踪"));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(Projects(*trace), (QStringList{WU("新款文件柜"), WU("升降办公桌")})) << trace->rststr.toStdString();
  PickPhase(*trace, "新款文件柜", "dsn_schedule_sPhase", "结构设计");
  EXPECT_EQ(Column(*trace->ScheduleGrid(), "dsn_schedule_sPhase"), (QStringList{WU("方案设计"), WU("结构设计")}));
  EXPECT_EQ(Column(*trace->TaskGrid(), "dsn_task_sTask"), (QStringList{WU("抽屉滑轨选型"), WU("柜体钣金展开图")}));
  EXPECT_EQ(trace->LastCondition(), WU("where dsn_task.sProject = '新款文件柜'  and dsn_task.sPhase   = '结构设计'"));
  PickPhase(*trace, "升降办公桌", "dsn_schedule_sPhase", "方案设计");
  EXPECT_EQ(Column(*trace->TaskGrid(), "dsn_task_sTask"), QStringList{WU("升降机构调研")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}
