/*
 * Shows projects, schedule and tasks as three steps that feed each other. FormInit builds the two
 * grids and loads the project list; a click on a project loads its schedule, and a click on a
 * schedule cell loads the tasks of that project and phase. Each step goes through Query, which
 * borrows the global function and data names for one call and leaves the answer in rstrs for its
 * caller to read at once. The derived windows supply only the set of names.
 */
#include "modules/production/widgets/ProjectTrace.h"

#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/widgets/VelChildPane.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QList>
#include <QListWidget>
#include <QPair>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString PT8(const char* utf8) { return QString::fromUtf8(utf8); }

// A tab set with one page of the caption holding a panel; answers the panel.
QWidget* TabPage(QWidget* Parent, const QString& Name, const char* Caption, QWidget** TabSet) {
  // The caller needs both widgets: the tab set goes into the splitter, and the returned page takes
  // the list or grid.
  auto* tabs = new QTabWidget(Parent);
  tabs->setObjectName(Name);
  auto* page = new QWidget(tabs);
  auto* fill = new QVBoxLayout(page);
  fill->setContentsMargins(0, 0, 0, 0);
  tabs->addTab(page, PT8(Caption));
  *TabSet = tabs;
  return page;
}

}  // namespace

TVelProjectTraceForm::TVelProjectTraceForm(QWidget* AOwner, bool IsMdiChild, const TVelProjectTraceNames& Names)
    : TVelForm(AOwner, IsMdiChild), FNames(Names) {
  setWindowTitle(PT8("查询"));
  resize(840, 527);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnl_frm = new QWidget(this);
  pnl_frm->setObjectName(QStringLiteral("pnl_frm"));
  outer->addWidget(pnl_frm);
  auto* layout = new QVBoxLayout(pnl_frm);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(pnl_frm);
  bar->setObjectName(QStringLiteral("tb_button"));
  btn_exit = bar->addAction(PT8("关闭"));
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(PT8("按ESC关闭"));
  connect(btn_exit, &QAction::triggered, this, [this] { close(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });
  layout->addWidget(bar);

  auto* client = new QSplitter(Qt::Horizontal, pnl_frm);
  client->setObjectName(QStringLiteral("Splitter1"));
  layout->addWidget(client, 1);
  QWidget* tabs = nullptr;
  QWidget* projects = TabPage(client, QStringLiteral("PageControl1"), "施工项目", &tabs);
  client->addWidget(tabs);
  lst_projects = new QListWidget(projects);
  lst_projects->setObjectName(QStringLiteral("lst_projects"));
  projects->layout()->addWidget(lst_projects);
  // The signal comes with every click, so clicking the selected project again reloads its
  // schedule.
  connect(lst_projects, &QListWidget::itemClicked, this, [this] { lst_projectsClick(); });

  auto* right = new QSplitter(Qt::Vertical, client);
  right->setObjectName(QStringLiteral("Panel2"));
  client->addWidget(right);
  // Extra width goes to the schedule and task side when the window grows.
  client->setStretchFactor(1, 1);
  SchedulePanel = TabPage(right, QStringLiteral("PageControl3"), "进度安排", &tabs);
  right->addWidget(tabs);
  TaskPanel = TabPage(right, QStringLiteral("PageControl2"), "任务安排", &tabs);
  right->addWidget(tabs);
}

TVelProjectTraceForm::~TVelProjectTraceForm() = default;

bool TVelProjectTraceForm::FormInit() {
  TVelForm::FormInit();
  pnl_frm->hide();
  RecordParam = std::make_unique<TVelParameters>();
  SessionParam = std::make_unique<TVelParameters>();
  try {
    grdSchedule = TVelDBGrid::CreateOnParent(SchedulePanel);
    grdSchedule->SetGlobalParamstr(GlobalParamstr());
    grdSchedule->Initialize(QString::fromUtf8(FNames.ScheduleTable));
    grdTask = TVelDBGrid::CreateOnParent(TaskPanel);
    grdTask->SetGlobalParamstr(GlobalParamstr());
    grdTask->Initialize(QString::fromUtf8(FNames.TaskTable));
    // Connected once both grids exist, since the handler reads the schedule grid and fills the
    // task grid.
    grdSchedule->DBGrid()->SetOnCellClick([this](int, int) { ScheduleCellClick(); });
  } catch (...) {
    // A grid that fails to initialize must not leave the window blank, so the panel is shown again
    // before the exception goes on to the caller.
    pnl_frm->show();
    throw;
  }
  pnl_frm->show();
  LoadProjects();
  return true;
}

bool TVelProjectTraceForm::Query(const QString& Function, const QString& Data, const QString& Where) {
  // The window's own function and data names come back on every way out.
  struct TRestore {
    TVelParameters& Global;
    QList<QPair<QString, QVariant>> Saved;
    // Runs on return and when an exception leaves Query, so the borrowed names do not leak into
    // later calls of the window.
    ~TRestore() {
      for (const auto& [name, value] : Saved) Global.SetValue(name, value);
    }
  } restore{*GlobalParam, {}};
  // The data name is set under two keys, so three values are borrowed for each query.
  const QPair<const char*, QString> names[] = {
      {"功能信息.功能名称", Function}, {"功能信息.数据名称", Data}, {"数据信息.数据名称", Data}};
  for (const auto& [name, value] : names) {
    // The old value is saved before its key is overwritten; the other way round, the guard would
    // put back the borrowed name.
    restore.Saved.append({PT8(name), GlobalParam->GetValue(PT8(name))});
    GlobalParam->SetValue(PT8(name), value);
  }
  SessionParam->SetValue(QStringLiteral("wherestr"), Where);
  SessionParam->SetValue(QStringLiteral("会话信息.操作名称"), PT8("查询"));
  // Noted before the call, so the condition and the count also cover a query that fails.
  FLastCondition = Where;
  ++FQueries;
  rststr.clear();
  rstrs = QVariant();
  // The parameters are turned into text inside the call, while the borrowed names are still in
  // place. Only an answer of 1 counts as success.
  return VelRunQuery(PT8("查询..."), QString(), [&]() {
           Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
           return proxy.query(GlobalParamstr(), RecordParam->Str(), SessionParam->Str(), rstno, rststr, rstrs);
         }) == 1;
}

void TVelProjectTraceForm::LoadProjects() {
  // The empty condition puts no restriction on the projects.
  if (!Query(QString::fromUtf8(FNames.ProjectFunction), QString::fromUtf8(FNames.ProjectTable), QString())) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  const int column = rows->FieldIndex(QString::fromUtf8(FNames.ProjectColumn));
  // Items are appended without clearing the list, which suits the single call from FormInit. If
  // the name column is missing, each project still gets an item, but a blank one.
  for (int r = 0; r < rows->RecordCount(); ++r) lst_projects->addItem(column < 0 ? QString() : rows->TextAt(r, column));
}

void TVelProjectTraceForm::lst_projectsClick() {
  const QListWidgetItem* project = lst_projects->currentItem();
  if (!project || !grdSchedule) return;
  const QString table = QString::fromUtf8(FNames.ScheduleTable);
  // For con_schedule the condition starts with "where con_schedule.sProject =". Both texts go into
  // one arg call, so a "%1" inside a project name is not replaced in turn. When the query fails
  // the grid keeps its rows.
  if (Query(QString::fromUtf8(FNames.ScheduleFunction), table, QStringLiteral("where %1.sProject = %2").arg(table, VelSqlQuoted(project->text()))))
    grdSchedule->SetRecordset(rstrs);
}

void TVelProjectTraceForm::ScheduleCellClick() {
  // An empty schedule has no row to take a project and phase from.
  if (!grdSchedule || !grdTask || grdSchedule->RowCount() == 0) return;
  const QString schedule = QString::fromUtf8(FNames.ScheduleTable);
  const QString task = QString::fromUtf8(FNames.TaskTable);
  // The grid's fields carry the table name with an underscore, as in con_schedule_sProject, while
  // the condition below uses a dot, as in con_task.sProject. The project is read from the schedule
  // row and not from the list, so the tasks match the row clicked.
  const QString project = grdSchedule->GetFieldValue(schedule + QStringLiteral("_sProject")).toString();
  const QString phase = grdSchedule->GetFieldValue(schedule + QStringLiteral("_sPhase")).toString();
  if (Query(QString::fromUtf8(FNames.TaskFunction), task, QStringLiteral("where %1.sProject = %2  and %1.sPhase   = %3")
                                                       .arg(task, VelSqlQuoted(project), VelSqlQuoted(phase))))
    grdTask->SetRecordset(rstrs);
}

// The names are matched by position: function, table and name column of the projects, then
// function and table of the schedule, then the same two for the tasks.
Tfrm_con_project_trace::Tfrm_con_project_trace(QWidget* AOwner, bool IsMdiChild)
    : TVelProjectTraceForm(AOwner, IsMdiChild,
                           {"施工管理-施工项目", "con_project", "con_project_sName", "施工管理-进度安排", "con_schedule", "施工管理-任务安排", "con_task"}) {}

// Same order as above, with the dsn_ tables.
Tfrm_dsn_project_trace::Tfrm_dsn_project_trace(QWidget* AOwner, bool IsMdiChild)
    : TVelProjectTraceForm(AOwner, IsMdiChild,
                           {"设计管理-设计项目", "dsn_project", "dsn_project_sName", "设计管理-进度安排", "dsn_schedule", "设计管理-任务安排", "dsn_task"}) {}
