/*
 * Lists functions from a query and runs the function tester over them, one grid row at a time.
 * FormInit loads the schema, prepares both grids and fills the list; btnStartClick creates a
 * tester for the run, asks for the options and walks the rows through TestRow. The tester calls
 * back into DoProgress and DoReport while a test is running, and these take the function's name
 * from the list grid's current row, so that row must be set before each test. Events are processed
 * between steps, which is how a click on 停止 reaches the running loop.
 */
#include "devtools/widgets/sys_function_test_frm.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/widgets/VelResultFilterBar.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_message_frm.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace SysFunctionTest {

QString FTW(const char* utf8) { return QString::fromUtf8(utf8); }

// The hook lives in a function-local static, so it is created at first use and shared by all forms
// of this class.
std::function<void(TVelFunctionTester&)>& TesterHook() {
  static std::function<void(TVelFunctionTester&)> hook;
  return hook;
}

}  // namespace SysFunctionTest

using SysFunctionTest::FTW;

void Tfrm_sys_function_test::SetTesterHook(std::function<void(TVelFunctionTester&)> Hook) {
  SysFunctionTest::TesterHook() = std::move(Hook);
}

// FActionGrid starts on a null grid because grd_sys_data does not exist yet; it is assigned again
// below once the grid has been built. The start button stays disabled until QueryData has found
// rows.
Tfrm_sys_function_test::Tfrm_sys_function_test(QWidget* AOwner, bool IsMdiChild)
    : TVelFunctionForm(AOwner, IsMdiChild), FActionGrid(nullptr) {
  setObjectName(FTW("frm_sys_function_test"));
  setWindowTitle(FTW("功能测试"));
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const TVelCheckToolbar tools = VelAddCheckToolbar(this, layout);
  btn_start = tools.Start;
  btn_stop = tools.Stop;
  btn_export = tools.Export;
  btn_exit = tools.Exit;
  btn_start->setEnabled(false);
  btn_stop->setEnabled(false);

  RzPageControl1 = new QTabWidget(this);
  RzPageControl1->setObjectName(FTW("RzPageControl1"));
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(FTW("TabSheet1"));
  auto* list = new QVBoxLayout(TabSheet1);
  list->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, TabSheet1);
  pnl_frm = new QWidget(splitter);
  pnl_frm->setObjectName(FTW("pnl_frm"));
  (new QVBoxLayout(pnl_frm))->setContentsMargins(0, 0, 0, 0);
  auto* Panel1 = new QWidget(splitter);
  Panel1->setObjectName(FTW("Panel1"));
  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  pnl_filter = new QWidget(Panel1);
  pnl_filter->setObjectName(FTW("pnl_filter"));
  panel->addWidget(pnl_filter);
  grd_sys_data = new TVELDBGrids(Panel1);
  grd_sys_data->setObjectName(FTW("grd_sys_data"));
  grd_sys_data->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grd_sys_data->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
  panel->addWidget(grd_sys_data, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 700});
  list->addWidget(splitter, 1);
  stb_Bottom = new QStatusBar(TabSheet1);
  stb_Bottom->setObjectName(FTW("stb_Bottom"));
  list->addWidget(stb_Bottom);
  FDBGrid = std::make_unique<TVelDBGrid>(grd_sys_data);
  FActionGrid = TVelGridActionAdapter(grd_sys_data);

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(FTW("TabSheet2"));
  auto* results = new QVBoxLayout(TabSheet2);
  results->setContentsMargins(0, 0, 0, 0);
  const TVelResultArea area = VelAddResultArea(TabSheet2, results, FTW("显示测试成功的项目"));
  grd_sys_result = area.Grid;
  pnl_progress = area.Progress;
  lbl_message = area.Message;
  ProgressBar1 = area.Bar;
  Panel2 = area.Filter;

  RzPageControl1->addTab(TabSheet1, FTW("功能列表"));
  RzPageControl1->addTab(TabSheet2, FTW("测试结果"));
  RzPageControl1->setCurrentIndex(0);
  layout->addWidget(RzPageControl1, 1);

  connect(Panel2, &TVelResultFilterBar::Changed, this, [this] { ApplyResultFilter(); });
  connect(btn_start, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btn_stop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btn_export, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

Tfrm_sys_function_test::~Tfrm_sys_function_test() = default;

bool Tfrm_sys_function_test::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  // The schema comes first, because both grids are initialized from its grid definitions.
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->Initialize(schema->Grids().Default());
  const TVelGridInfo* resultGrid = schema->Grids().Find(FTW("测试结果"));
  FGrdResult = TVelDBGrid::CreateOnParent(grd_sys_result);
  FGrdResult->SetGlobalParamstr(GlobalParamstr());
  FGrdResult->Initialize(resultGrid);
  // The result grid gets its dataset here because btnStartClick clears its rows and DoReport
  // appends to them.
  FGrdResult->DBGrid()->CreateDataSet();
  // A result name is turned into the integer value of its enum, the same number ResultColor passes
  // to the bar, so rows and ResultColor agree on the colour.
  Panel2->ColourRows(FGrdResult->DBGrid(), FTW("sResult"), [](const QString& Name) { return int(FunctionTestResultFromName(Name)); });
  // The node manager is given the address of the member FActionGrid, so the adapter must already
  // be bound to the real grid and must not be moved while the form lives.
  CreateNodeManager(pnl_frm, &FActionGrid, nullptr);
  CreateQuickFilter(grd_sys_data, pnl_filter);
  ApplyResultFilter();
  // An initial function named in the navigation parameters takes the place of the plain query; the
  // query runs only if that action was not invoked.
  if (!InvokeAction(NavParam().GetValue(FTW("功能信息.初始功能")).toString())) QueryData();
  return result;
}

// Returns true only if the proxy reports a result other than 0. On 0 the grid, the start button
// and the status text stay as they were.
bool Tfrm_sys_function_test::QueryData() {
  TVelParameters& session = SessionParam();
  // Both conditions are read before the quick filter is cleared, so the values put back at the end
  // are those the session held on entry.
  const QVariant where = session.GetValue(FTW("wherestr")), having = session.GetValue(FTW("havingstr"));
  if (QuickFilter()) QuickFilter()->Clear();
  bool done = false;
  TVelProgressInfo progress;
  progress.Show(FTW("正在查询..."), 0, TVelProgressStyle::psQuery, false, false);
  // The destructor puts the conditions back on each way out, an exception from the query included.
  struct TRestore {
    TVelParameters& Session;
    QVariant Where, Having;
    ~TRestore() {
      Session.SetValue(FTW("wherestr"), Where);
      Session.SetValue(FTW("havingstr"), Having);
    }
  } restore{session, where, having};
  // Only an empty operation name is filled in, and it is not among the values restored, so it
  // stays in the session afterwards.
  if (session.GetValue(FTW("会话信息.操作名称")).toString().isEmpty()) session.SetValue(FTW("会话信息.操作名称"), FTW("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 0) {
    FDBGrid->SetRecordset(rstrs);
    btn_start->setEnabled(grd_sys_data->_RowCount() > 0);
    stb_Bottom->showMessage(FTW("共 %1 个功能").arg(grd_sys_data->_RowCount()));
    UpdateButtonState();
    done = true;
  }
  return done;
}

// A node can answer in two ways: with parameters, which replace the whole session before a new
// query, or with a finished recordset, which goes straight into the grid.
void Tfrm_sys_function_test::DoNodeClick(QObject*) {
  QVariant rec;
  const TVelActionResult result = ExecuteNodeOnRow(FActionGrid, rec);
  if (result == arParameter) {
    SessionParam().Clear();
    SessionParam().AddParamstr(rec);
    QueryData();
  } else if (result == arRecordset) {
    FDBGrid->SetRecordset(rec);
  }
}

void Tfrm_sys_function_test::btnStartClick() {
  FTester = std::make_unique<TVelFunctionTester>();
  FTester->SetGlobalParamstr(GlobalParamstr());
  FTester->SetOnProgress([this](void*, const QString& Msg, int, int) { DoProgress(Msg); });
  FTester->SetOnReport([this](void*, const QString& TestName, const QString& TestItem, TVelTestResult Result, const QString& Reason,
                              const QString&) { DoReport(TestName, TestItem, Result, Reason); });
  // The tester exists only during this call: whichever return is taken, it is released, and
  // Tester() gives null again.
  struct TFree {
    Tfrm_sys_function_test* Form;
    ~TFree() { Form->FTester.reset(); }
  } free{this};
  if (SysFunctionTest::TesterHook()) SysFunctionTest::TesterHook()(*FTester);
  QApplication::processEvents();
  if (!FTester->ShowConfigDialog()) return;
  // Actions' self-tests store sample records in the suite: asked first.
  if (FTester->TestItems().contains(FTW("功能按钮")) || FTester->TestItems().contains(FTW("功能节点"))) {
    const QString question =
        FTW("测试将在帐套“%1”中增加、修改和删除测试记录，是否继续？").arg(GlobalParam->GetValue(FTW("帐套信息.帐套名称")).toString());
    if (!VelDialogs::Confirm(question, false)) return;
  }
  // Taken before the run because the loop below moves the grid's current row.
  const QVector<TVelBookmark> selected = grd_sys_data->SelectedBookmarks();
  // Checked before the old results are cleared, so a start without a selection leaves them in
  // place.
  if (FTester->TestScope() == tsSelected && selected.isEmpty()) return;
  FGrdResult->_ClearRows();
  lbl_message->clear();
  ProgressBar1->setValue(0);
  pnl_progress->show();
  RzPageControl1->setCurrentIndex(1);
  QApplication::processEvents();
  btn_start->setEnabled(false);
  btn_stop->setEnabled(true);
  // Declared after the buttons are switched, so the returns below restore them and hide the
  // progress panel. The start button must stay disabled meanwhile: a second click handled by
  // processEvents would replace the tester in use.
  struct TEnd {
    Tfrm_sys_function_test* Form;
    ~TEnd() {
      Form->btn_start->setEnabled(true);
      Form->btn_stop->setEnabled(false);
      Form->pnl_progress->hide();
    }
  } end{this};
  const TVelRecordsetPtr rows = grd_sys_data->DataSet();
  if (!rows) return;
  if (FTester->TestScope() == tsSelected) {
    ProgressBar1->setRange(0, int(selected.size()));
    for (const TVelBookmark& bookmark : selected) {
      // A bookmark that can no longer be found is skipped without moving the bar: with 5 selected
      // and 1 gone, it ends at 4 of 5.
      if (!rows->GotoBookmark(bookmark)) continue;
      // The dataset has moved, but TestRow and the callbacks read from the grid, so the grid is
      // brought to the same record.
      grd_sys_data->Set_Row(rows->RecNo());
      if (FTester->Abort()) break;
      TestRow();
    }
  } else {
    const int count = grd_sys_data->_RowCount();
    ProgressBar1->setRange(0, count);
    // Grid rows count from 1, so 3 functions are rows 1 to 3. The abort flag is looked at before
    // each row.
    for (int r = 1; r <= count && !FTester->Abort(); ++r) {
      grd_sys_data->Set_Row(r);
      TestRow();
    }
  }
}

void Tfrm_sys_function_test::TestRow() {
  FTester->Test(grd_sys_data->GetFieldValue(FTW("sys_function_sFunction")).toString());
  ProgressBar1->setValue(ProgressBar1->value() + 1);
  // Lets a pending click on 停止 set the abort flag before the caller's next check.
  QApplication::processEvents();
}

// Outside a run there is no tester and the click has no effect. During one it only raises the
// flag; the loop leaves at its next check.
void Tfrm_sys_function_test::btnStopClick() {
  if (FTester) FTester->SetAbort(true);
  QApplication::processEvents();
}

void Tfrm_sys_function_test::btnExportClick() { TVelResultFilterBar::ExportRows(FGrdResult->DBGrid(), FTW("功能测试结果-")); }

void Tfrm_sys_function_test::DoProgress(const QString& Msg) {
  lbl_message->setText(Msg + FTW(" (功能名称：") + grd_sys_data->GetFieldValue(FTW("sys_function_sFunction")).toString() + FTW(")"));
  QApplication::processEvents();
}

// Wraps the finding in a recordset of one row, since the result grid takes whole records. System
// and function come from the list grid's current row, which is the function under test.
void Tfrm_sys_function_test::DoReport(const QString& TestName, const QString& TestItem, TVelTestResult Result, const QString& Reason) {
  TVelRecordsetPtr row = TVelRecordset::Create();
  for (const char* f : {"sSystem", "sFunction", "sTestName", "sTestItem", "sResult", "sError"})
    row->AddField(FTW(f), TVelFieldType::ftWideString, 255);
  row->AppendRecord({grd_sys_data->GetFieldValue(FTW("sys_function_sSystem")).toString(),
                     grd_sys_data->GetFieldValue(FTW("sys_function_sFunction")).toString(), TestName, TestItem,
                     FunctionTestResultName(Result), Reason});
  FGrdResult->_AppendRecord(VarFromRecordset(row));
  QApplication::processEvents();
}

// ResultFilter and ApplyResultFilter both take their names from here, so the reported filter and
// the applied one cover the same results.
QStringList Tfrm_sys_function_test::ResultNames() {
  QStringList names;
  for (TVelTestResult r : {trError, trWarning, trHint, trSuccess}) names << FunctionTestResultName(r);
  return names;
}

QString Tfrm_sys_function_test::ResultFilter() const { return Panel2->Filter(FTW("sResult"), ResultNames()); }

void Tfrm_sys_function_test::ApplyResultFilter() {
  // The result grid is created in FormInit, while the filter bar is connected in the constructor,
  // hence the check.
  if (FGrdResult) Panel2->Apply(FGrdResult->DBGrid(), FTW("sResult"), ResultNames());
}

QColor Tfrm_sys_function_test::ResultColor(TVelTestResult Result) const { return Panel2->Colour(int(Result)); }
