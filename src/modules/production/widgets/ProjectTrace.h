#pragma once
// The progress of projects, read-only: a list of projects, the schedule of
// the one picked (one row per phase) and the tasks of the phase clicked.
// Each level is a query of its own business function: the window's
// function name is switched for the query and put back afterwards, also
// when the query fails (the data name with it: the server reads the data
// object the global set names). Construction and design projects are one design on
// different functions and tables.
#include "core/widgets/VelForm.h"

#include <memory>

class QAction;
class QListWidget;
class TVelDBGrid;
class TVelParameters;

// The functions, tables and columns of one kind of project.
struct TVelProjectTraceNames {
  const char* ProjectFunction;   // "施工管理-施工项目"
  const char* ProjectTable;      // "con_project"
  const char* ProjectColumn;     // "con_project_sName"
  const char* ScheduleFunction;  // "施工管理-进度安排"
  const char* ScheduleTable;     // "con_schedule"
  const char* TaskFunction;      // "施工管理-任务安排"
  const char* TaskTable;         // "con_task"
};

class TVelProjectTraceForm : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TVelProjectTraceForm, TVelForm)

public:
  TVelProjectTraceForm(QWidget* AOwner, bool IsMdiChild, const TVelProjectTraceNames& Names);
  ~TVelProjectTraceForm() override;

  bool FormInit() override;
  // The project names of the project function, in the answer's order.
  void LoadProjects();
  // The schedule of the selected project (nothing without one).
  void lst_projectsClick();
  // The tasks of the schedule grid's current row (nothing on an empty grid).
  void ScheduleCellClick();

  QListWidget* Projects() const { return lst_projects; }
  TVelDBGrid* ScheduleGrid() const { return grdSchedule.get(); }
  TVelDBGrid* TaskGrid() const { return grdTask.get(); }
  // The wherestr of the last query sent (empty before any).
  QString LastCondition() const { return FLastCondition; }
  // Queries sent so far (successful or not).
  int QueryCount() const { return FQueries; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  // One query of the function on its data with the condition; the answer
  // in rstrs.
  bool Query(const QString& Function, const QString& Data, const QString& Where);

  TVelProjectTraceNames FNames;
  std::unique_ptr<TVelParameters> RecordParam;
  std::unique_ptr<TVelParameters> SessionParam;
  std::unique_ptr<TVelDBGrid> grdSchedule;
  std::unique_ptr<TVelDBGrid> grdTask;
  QWidget* pnl_frm;
  QAction* btn_exit;
  QListWidget* lst_projects;
  QWidget* SchedulePanel;
  QWidget* TaskPanel;
  QString FLastCondition;
  int FQueries = 0;
};

class Tfrm_con_project_trace : public TVelProjectTraceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_con_project_trace, TVelProjectTraceForm)

public:
  explicit Tfrm_con_project_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};

class Tfrm_dsn_project_trace : public TVelProjectTraceForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_dsn_project_trace, TVelProjectTraceForm)

public:
  explicit Tfrm_dsn_project_trace(QWidget* AOwner = nullptr, bool IsMdiChild = false);
};
