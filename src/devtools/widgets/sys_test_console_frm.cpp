/*
 * Runs the tester over objects ticked in a tree of systems and categories, and records each
 * finding in the sys_test_result table and in a grid. FormInit loads the schemas, creates the
 * grids, builds the tree and connects the tester's callbacks. A start turns the ticks into
 * FTestObjects, one row per object, and tests them in turn, while DoProgress and DoReport update
 * the row given by FCurrentRow. That index counts from 0 and is -1 outside a run, whereas the
 * grid's Set_Row counts from 1. Events are processed throughout, so SetRunning disables the
 * controls that would disturb a run.
 */
#include "devtools/widgets/sys_test_console_frm.h"

#include "base/VelError.h"
#include "base/VelClock.h"
#include "core/VelParameters.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/VelTestRegistry.h"
#include "devtools/VelTester.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_message_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>

namespace SysTestConsole {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The position of a name is the numeric value of its TVelTestStatus, since both conversions below
// cast between index and enum. Reordering one side alone would mislabel states.
const std::array<const char*, 4> kStatusNames{"等待测试", "正在测试", "测试完成", "测试异常"};
// The category captions (the definition-script kinds) in tree order.
const std::array<const char*, 4> kCategories{"布局设计", "业务导航", "数据设计", "功能设计"};
// Text of the single child that marks a category as not yet filled; ExpandNode recognizes it by
// this text.
const char* kDummy = "__dummy__";

// When set, this function answers the question before a storing test in place of the dialog.
std::function<bool(const QString&)>& ConfirmHook() {
  static std::function<bool(const QString&)> hook;
  return hook;
}

bool IsHiddenSystem(const QString& System) {
  for (const char* name : {"系统管理", "基础管理", "基础功能"})
    if (System.compare(S(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// A partly ticked node counts as ticked, so a system with just one chosen function is still
// visited when the objects are collected.
bool Ticked(const QTreeWidgetItem* Node) { return Node->checkState(0) != Qt::Unchecked; }

}  // namespace SysTestConsole

using namespace SysTestConsole;
using SysTestConsole::S;

// The comparison ignores case, and an unknown name counts as done, so only the exact failure
// caption makes btnStartClick keep a failed state.
TVelTestStatus TestStatusFromName(const QString& Name) {
  for (int i = 0; i < int(kStatusNames.size()); ++i)
    if (Name.compare(S(kStatusNames[i]), Qt::CaseInsensitive) == 0) return TVelTestStatus(i);
  return tstDone;
}

// The checked access throws for a value outside the four names.
QString TestStatusName(TVelTestStatus Status) { return S(kStatusNames.at(int(Status))); }

void Tfrm_sys_test_console::SetConfirmHook(std::function<bool(const QString&)> Hook) { ConfirmHook() = std::move(Hook); }

// Builds the controls only. Both grids are created in FormInit, so code reachable from a filter
// box before that must expect them to be null.
Tfrm_sys_test_console::Tfrm_sys_test_console(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild),
      RecordParam(std::make_unique<TVelParameters>()),
      SessionParam(std::make_unique<TVelParameters>()),
      DataItems(TVelRecordset::Create()),
      FunctionItems(TVelRecordset::Create()),
      FTester(std::make_unique<TVelTester>()),
      FTestObjects(TVelRecordset::Create()) {
  setObjectName(S("frm_sys_test_console"));
  setWindowTitle(S("系统测试"));
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  TVelFlatButtonRow tools(this, layout);
  btnStart = tools.Add("btnStart", "开始");
  btnStop = tools.Add("btnStop", "停止");
  btnExport = tools.Add("btnExport", "保存");
  btnExit = tools.Add("btnExit", "关闭");
  btnExit->setToolTip(S("关闭本操作画面"));
  tools.Finish();
  btnStop->setEnabled(false);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tvItems = new QTreeWidget(splitter);
  tvItems->setObjectName(S("tvItems"));
  tvItems->setHeaderHidden(true);
  tvItems->setContextMenuPolicy(Qt::CustomContextMenu);
  RzPageControl1 = new QTabWidget(splitter);
  pnlTestObject = new QWidget;
  pnlTestObject->setObjectName(S("pnlTestObject"));
  (new QVBoxLayout(pnlTestObject))->setContentsMargins(0, 0, 0, 0);
  pnlTestResult = new QWidget;
  pnlTestResult->setObjectName(S("pnlTestResult"));
  auto* resultLayout = new QVBoxLayout(pnlTestResult);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  RzPageControl1->addTab(pnlTestObject, S("测试对象"));
  RzPageControl1->addTab(pnlTestResult, S("测试结果"));
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 680});
  layout->addWidget(splitter, 1);

  // The filter bar: a colour and a box per result.
  auto* bar = new QWidget(pnlTestResult);
  bar->setObjectName(S("Panel2"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 2, 4, 2);
  // Builds one coloured label and its box. The label's palette is where ResultColor later reads
  // the colour, so a colour given here also reaches the rows of the result grid.
  auto addFilter = [&](const char* name, const char* caption, QColor colour, QLabel*& shape) {
    auto* box = new QCheckBox(S("       ") + S(caption), bar);
    box->setObjectName(S(name));
    box->setChecked(true);
    shape = new QLabel(bar);
    shape->setFixedSize(16, 12);
    // Without this the label would not paint its window colour and the swatch would stay
    // invisible.
    shape->setAutoFillBackground(true);
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, colour);
    shape->setPalette(p);
    barLayout->addWidget(shape);
    barLayout->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] { ApplyResultFilter(); });
    return box;
  };
  chkShowSuccess = addFilter("chkShowSuccess", "显示测试成功的项目", QColor(0xCC, 0xFF, 0xCC), spSuccess);
  chkShowError = addFilter("chkShowError", "显示测试失败的项目", QColor(0xFF, 0xB0, 0xB0), spError);
  chkShowWarning = addFilter("chkShowWarning", "显示有测试警告的项目", QColor(0xFF, 0xE8, 0x99), spWarning);
  chkShowHint = addFilter("chkShowHint", "显示有测试提示的项目", QColor(0xCC, 0xE5, 0xFF), spHint);
  barLayout->addStretch(1);
  resultLayout->addWidget(bar);

  stbMain = new QStatusBar(this);
  stbPanel0 = new QLabel(stbMain);
  stbPanel1 = new QLabel(stbMain);
  prbMain = new QProgressBar(stbMain);
  prbMain->setMaximumWidth(220);
  prbMain->hide();
  stbMain->addWidget(stbPanel0, 1);
  stbMain->addWidget(stbPanel1);
  stbMain->addPermanentWidget(prbMain);
  layout->addWidget(stbMain);

  pmTreeView = new QMenu(this);
  connect(pmTreeView, &QMenu::aboutToShow, this, [this] { pmTreeViewPopup(); });
  connect(tvItems, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmTreeView->popup(tvItems->viewport()->mapToGlobal(p)); });
  connect(tvItems, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ExpandNode(item); });
  connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
  connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
}

Tfrm_sys_test_console::~Tfrm_sys_test_console() = default;

TVelRecordsetPtr Tfrm_sys_test_console::Query(const QString& Sql) { return VelTestQueryBySql(*GlobalParam, *RecordParam, Sql); }

// Loads the definition of a companion function whose name is this function's name plus the suffix:
// for a function named A, the suffix -测试对象 gives A-测试对象. The change is made in a local parameter
// set, so the form's own function name stays as it is.
std::unique_ptr<TVelFunctionSchema> Tfrm_sys_test_console::LoadCompanion(const QString& Suffix) {
  TVelParameters p(GlobalParamstr());
  p.SetValue(S("功能信息.功能名称"), GlobalParam->GetValue(S("功能信息.功能名称")).toString() + Suffix);
  auto schema = std::make_unique<TVelFunctionSchema>();
  schema->SetGlobalParamstr(p.Str());
  schema->Initialize();
  return schema;
}

bool Tfrm_sys_test_console::FormInit() {
  const bool result = TVelForm::FormInit();
  TestObjectSchema = LoadCompanion(S("-测试对象"));
  TestResultSchema = LoadCompanion(S("-测试结果"));
  FGrdTestObject = TVelDBGrid::CreateOnParent(pnlTestObject);
  FGrdTestObject->SetGlobalParamstr(GlobalParamstr());
  FGrdTestObject->Initialize(TestObjectSchema->Grids().Default());
  FGrdTestResult = TVelDBGrid::CreateOnParent(pnlTestResult);
  // The filter bar stays below the grid.
  if (auto* l = qobject_cast<QVBoxLayout*>(pnlTestResult->layout())) {
    QWidget* bar = pnlTestResult->findChild<QWidget*>(S("Panel2"));
    // Taken out and added again, the bar moves to the last place in the layout, behind the grid
    // just created.
    l->removeWidget(bar);
    l->addWidget(bar);
  }
  FGrdTestResult->SetGlobalParamstr(TestResultSchema->GlobalParamstr());
  FGrdTestResult->Initialize(TestResultSchema->Grids().Default());
  TVelDBGridEh* results = FGrdTestResult->DBGrid();
  // The grid's existing style hook is kept and called first; the result colour is set after it and
  // so wins over a background chosen there.
  auto own = results->CellStyleHook();
  results->SetCellStyleHook([this, own](int Row, int Column, TVelCellStyle& Style) {
    if (own) own(Row, Column, Style);
    const TVelRecordsetPtr& rs = FGrdTestResult->DBGrid()->DataSet();
    const int field = rs ? rs->FieldIndex(S("sys_test_result_sTestResult")) : -1;
    // Rows count from 0 here, matching TextAt. A missing dataset gives field -1 and leaves the
    // cell with its earlier style.
    if (field < 0 || Row < 0 || Row >= rs->RecordCount()) return;
    Style.Background = ResultColor(TestResultFromName(rs->TextAt(Row, field)));
  });
  tvItems->setIconSize(QSize(16, 16));
  BuildTree();
  // The menu takes its entries from the first system in the tree, so the tree must be built before
  // it.
  BuildPopup();
  FTester->SetGlobalParamstr(GlobalParamstr());
  FTester->SetOnProgress([this](void*, int Position, int Max, const QString& Msg) { DoProgress(Position, Max, Msg); });
  FTester->SetOnReport([this](void*, const QString& TestName, const QString& TestItem, const QString& TestContent,
                              TVelTestResult TestResult, const QString& Reason, const QString&) {
    DoReport(TestName, TestItem, TestContent, TestResult, Reason);
  });
  return result;
}

// Creates one root per system found in either table, in the order first met, with functions read
// before data. Each root gets the same four categories. The single data objects and functions are
// not added yet; ExpandNode does that when a category is opened or collected.
void Tfrm_sys_test_console::BuildTree() {
  DataItems = Query(S("SELECT * FROM sys_data"));
  FunctionItems = Query(S("SELECT * FROM sys_function"));
  QStringList systems;
  for (const TVelRecordsetPtr& rows : {FunctionItems, DataItems}) {
    const int field = rows->FieldIndex(S("sSystem"));
    for (int i = 0; field >= 0 && i < rows->RecordCount(); ++i)
      if (!systems.contains(rows->TextAt(i, field))) systems << rows->TextAt(i, field);
  }
  // Users with a level below 6 do not see the systems named by IsHiddenSystem.
  const bool low = GlobalParam->GetValue(S("用户信息.用户级别")).toInt() < 6;
  tvItems->clear();
  // The keys are pointers to tree items that were just deleted, so the map must be emptied
  // together with the tree.
  NodeTestKindMappings.clear();
  for (const QString& system : systems) {
    if (system.isEmpty() || (low && IsHiddenSystem(system))) continue;
    auto* root = new QTreeWidgetItem(tvItems, {system});
    // With the automatic tristate a tick on a parent passes down to its children, and the parent
    // shows a partial tick when they differ.
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Unchecked);
    for (int k = 0; k < int(kCategories.size()); ++k) {
      auto* category = new QTreeWidgetItem(root, {S(kCategories[k])});
      category->setFlags(category->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
      category->setCheckState(0, Qt::Unchecked);
      // The index becomes the test kind, so the order of kCategories must match the values of
      // TVelTestKind.
      NodeTestKindMappings.insert(category, TVelTestKind(k));
      if (k == tkData || k == tkFunction) {
        // The placeholder gives the category an expander. It is checkable because a tristate
        // parent takes its state from its children: until the real ones exist, this child carries
        // the category's tick.
        auto* dummy = new QTreeWidgetItem(category, {S(kDummy)});
        dummy->setFlags(dummy->flags() | Qt::ItemIsUserCheckable);
        dummy->setCheckState(0, Qt::Unchecked);
      }
    }
  }
}

// Gives -1 for nodes that are not categories, that is for systems and for the objects below a
// category.
int Tfrm_sys_test_console::NodeKind(QTreeWidgetItem* Node) const {
  auto it = NodeTestKindMappings.constFind(Node);
  return it == NodeTestKindMappings.constEnd() ? -1 : int(*it);
}

// Swaps the placeholder for the real objects of the category's system. It does nothing for other
// kinds or for a category already filled, so it can be called repeatedly without losing the user's
// ticks.
void Tfrm_sys_test_console::ExpandNode(QTreeWidgetItem* Node) {
  const int kind = NodeKind(Node);
  if (kind != tkData && kind != tkFunction) return;
  if (Node->childCount() != 1 || Node->child(0)->text(0) != S(kDummy)) return;
  // Read before the placeholder is deleted, because the category's state comes from that child. A
  // ticked category with 5 matching rows thus opens with 5 ticked children.
  const Qt::CheckState state = Node->checkState(0);
  // The tree's signals are held back while children are exchanged, and the earlier blocking state
  // is put back afterwards.
  const bool blocked = tvItems->blockSignals(true);
  delete Node->takeChild(0);
  const TVelRecordsetPtr& rows = kind == tkData ? DataItems : FunctionItems;
  const int system = rows->FieldIndex(S("sSystem"));
  const int name = rows->FieldIndex(kind == tkData ? S("sDataName") : S("sFunction"));
  const QString root = Node->parent() ? Node->parent()->text(0) : QString();
  // If either field is missing, the loop does not run and the category ends up without children.
  for (int i = 0; system >= 0 && name >= 0 && i < rows->RecordCount(); ++i) {
    if (rows->TextAt(i, system).compare(root, Qt::CaseInsensitive) != 0) continue;
    auto* child = new QTreeWidgetItem(Node, {rows->TextAt(i, name)});
    child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
    child->setCheckState(0, state == Qt::PartiallyChecked ? Qt::Unchecked : state);
  }
  tvItems->blockSignals(blocked);
}

// The first system is enough as a source because BuildTree gives each system the same categories.
// An empty tree gives an empty menu.
void Tfrm_sys_test_console::BuildPopup() {
  pmTreeView->clear();
  QTreeWidgetItem* first = tvItems->topLevelItem(0);
  for (int i = 0; first && i < first->childCount(); ++i) {
    const QString caption = first->child(i)->text(0);
    QAction* item = pmTreeView->addAction(caption);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, caption] { ToggleCategory(caption); });
  }
}

// Sets one category in all systems at once. The action has already changed its own tick when
// triggered arrives, so isChecked gives the wanted new state; the tristate flag then passes it on
// to the objects below.
void Tfrm_sys_test_console::ToggleCategory(const QString& Caption) {
  bool on = false;
  for (QAction* a : pmTreeView->actions())
    if (a->text() == Caption) on = a->isChecked();
  for (int r = 0; r < tvItems->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = tvItems->topLevelItem(r);
    for (int c = 0; c < root->childCount(); ++c)
      if (root->child(c)->text(0) == Caption) root->child(c)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
}

// Brings the menu in line with the tree before it opens: an entry is ticked as soon as one system
// has that category fully or partly ticked. setChecked does not emit triggered, so this does not
// run ToggleCategory.
void Tfrm_sys_test_console::pmTreeViewPopup() {
  for (QAction* a : pmTreeView->actions()) {
    bool on = false;
    for (int r = 0; r < tvItems->topLevelItemCount() && !on; ++r) {
      QTreeWidgetItem* root = tvItems->topLevelItem(r);
      for (int c = 0; c < root->childCount() && !on; ++c) on = root->child(c)->text(0) == a->text() && Ticked(root->child(c));
    }
    a->setChecked(on);
  }
}

// Turns the ticks into a new list of waiting objects with all counters at 0. Data and function
// categories give one row per ticked child, the other two one row for the system itself. A system
// A with its layout category and two functions ticked gives three rows: A and the two functions.
void Tfrm_sys_test_console::CollectTestObjects() {
  auto rs = TVelRecordset::Create();
  for (const char* f : {"sSystem", "sTestObject", "sTestKind", "sStatus", "sProgress"}) rs->AddField(S(f), TVelFieldType::ftWideString, 255);
  for (const char* f : {"iSuccessCount", "iErrorCount", "iWarningCount", "iHintCount"}) rs->AddField(S(f), TVelFieldType::ftInteger);
  auto add = [&](const QString& System, const QString& Object, TVelTestKind Kind) {
    rs->Append();
    rs->SetValue(S("sSystem"), System);
    rs->SetValue(S("sTestObject"), Object);
    rs->SetValue(S("sTestKind"), TestKindName(Kind));
    rs->SetValue(S("sStatus"), TestStatusName(tstWaiting));
    rs->SetValue(S("sProgress"), QString());
    for (const char* f : {"iSuccessCount", "iErrorCount", "iWarningCount", "iHintCount"}) rs->SetValue(S(f), 0);
    rs->Post();
  };
  for (int r = 0; r < tvItems->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = tvItems->topLevelItem(r);
    if (!Ticked(root)) continue;
    for (int c = 0; c < root->childCount(); ++c) {
      QTreeWidgetItem* category = root->child(c);
      const int kind = NodeKind(category);
      if (kind < 0 || !Ticked(category)) continue;
      if (kind == tkData || kind == tkFunction) {
        // A category ticked but not yet opened still holds only its placeholder; filling it first
        // keeps that text from being collected as a test object.
        ExpandNode(category);
        for (int i = 0; i < category->childCount(); ++i)
          if (category->child(i)->checkState(0) == Qt::Checked) add(root->text(0), category->child(i)->text(0), TVelTestKind(kind));
      } else {
        add(root->text(0), root->text(0), TVelTestKind(kind));
      }
    }
  }
  // The run writes states and counters through the grid and reads them back from FTestObjects, so
  // both have to refer to this same recordset.
  FTestObjects = rs;
  FGrdTestObject->DBGrid()->Set_RecordSet(VarFromRecordset(rs));
  FGrdTestObject->DBGrid()->Set_Row(1);
}

// Start and close are disabled during a run because the tester processes events: a second start
// would begin a nested run. The tree is locked along with them, and the stop button works only
// while running.
void Tfrm_sys_test_console::SetRunning(bool Running) {
  btnStart->setEnabled(!Running);
  btnExit->setEnabled(!Running);
  tvItems->setEnabled(!Running);
  btnStop->setEnabled(Running);
  prbMain->setVisible(Running);
  if (!Running) {
    stbPanel0->clear();
    stbPanel1->clear();
  }
}

// Writes to the grid's current row, so callers set the row first. An EVelError is swallowed, since
// failing to show a state should not end the run.
void Tfrm_sys_test_console::SetStatus(TVelTestStatus Status) {
  try {
    FGrdTestObject->DBGrid()->SetFieldValue(S("sStatus"), TestStatusName(Status));
    QApplication::processEvents();
  } catch (const EVelError&) {
  }
}

void Tfrm_sys_test_console::btnStartClick() {
  if (!FTester->ShowConfigDialog()) return;
  bool stores = false;
  // These two test classes are the ones that lead to the question about changing records in the
  // suite; other selections start without it.
  for (const TVelTestClass& c : FTester->ValidTestClasses())
    stores = stores || c.ClassName.compare(S("TVelButtonTest"), Qt::CaseInsensitive) == 0 ||
             c.ClassName.compare(S("TVelNodeTest"), Qt::CaseInsensitive) == 0;
  if (stores) {
    const QString question = S("测试将在帐套“%1”中增加、修改和删除测试记录，是否继续？").arg(GlobalParam->GetValue(S("帐套信息.帐套名称")).toString());
    const bool go = ConfirmHook() ? ConfirmHook()(question) : VelDialogs::Confirm(question, false);
    if (!go) return;
  }
  SetRunning(true);
  // Unlocks the controls and sets the row index back to -1 on each way out, including the return
  // after a failed preparation.
  struct TEnd {
    Tfrm_sys_test_console* Form;
    ~TEnd() {
      Form->SetRunning(false);
      Form->FCurrentRow = -1;
    }
  } end{this};
  try {
    CollectTestObjects();
    FGrdTestResult->DBGrid()->CreateDataSet();
    // Cleared for each run; a stop left over from the previous one would otherwise end this run at
    // its first row.
    AbortTest = false;
    FTester->Prepare();
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
    return;
  }
  const int count = FTestObjects->RecordCount();
  prbMain->setRange(0, count);
  prbMain->setValue(0);
  const int object = FTestObjects->FieldIndex(S("sTestObject")), kind = FTestObjects->FieldIndex(S("sTestKind")),
            status = FTestObjects->FieldIndex(S("sStatus"));
  for (int row = 0; row < count; ++row) {
    // Set before the test so that the callbacks know their row. Index 0 belongs to grid row 1,
    // hence the + 1 in each Set_Row.
    FCurrentRow = row;
    FGrdTestObject->DBGrid()->Set_Row(row + 1);
    stbPanel0->setText(S("正在测试: ") + FTestObjects->TextAt(row, object));
    QApplication::processEvents();
    // Checked right after events were processed and before the state changes, so a stopped run
    // leaves this row and those after it as waiting.
    if (AbortTest) break;
    SetStatus(tstTesting);
    FTester->Test(FTestObjects->TextAt(row, object), TestKindFromName(FTestObjects->TextAt(row, kind)));
    // Events handled during the test may have moved the grid's current row, and SetStatus writes
    // to whichever row is current.
    FGrdTestObject->DBGrid()->Set_Row(row + 1);
    // PlatformError may have marked the row as failed during the test, and that state must not be
    // overwritten by done.
    if (TestStatusFromName(FTestObjects->TextAt(row, status)) != tstFailed) SetStatus(tstDone);
    prbMain->setValue(row + 1);
  }
}

// Shows the position only when a maximum is known: position 3 of 10 gives the message followed by
// (3 / 10), while a maximum of 0 gives the message alone. Outside a run no row is written, but
// events are still processed.
void Tfrm_sys_test_console::DoProgress(int Position, int Max, const QString& Msg) {
  const QString text = Max <= 0 ? Msg : QStringLiteral("%1 (%2 / %3)").arg(Msg).arg(Position).arg(Max);
  if (FCurrentRow >= 0) {
    FGrdTestObject->DBGrid()->Set_Row(FCurrentRow + 1);
    FGrdTestObject->DBGrid()->SetFieldValue(S("sProgress"), text);
  }
  QApplication::processEvents();
}

// Called by the tester for each finding. It raises the matching counter of the current object,
// then inserts the finding through the proxy and shows the returned record in the result grid.
// Reports outside a run are ignored.
void Tfrm_sys_test_console::DoReport(const QString& TestName, const QString& TestItem, const QString& TestContent,
                                     TVelTestResult TestResult, const QString& Reason) {
  if (FCurrentRow < 0) return;
  TVelDBGridEh* objects = FGrdTestObject->DBGrid();
  objects->Set_Row(FCurrentRow + 1);
  // Indexed by the numeric value of the result, so the order must follow TVelTestResult: error,
  // warning, hint, success. An error on a row with iErrorCount 2 writes 3.
  static const std::array<const char*, 4> counters{"iErrorCount", "iWarningCount", "iHintCount", "iSuccessCount"};
  const QString counter = S(counters.at(int(TestResult)));
  objects->SetFieldValue(counter, FTestObjects->IntegerAt(FCurrentRow, FTestObjects->FieldIndex(counter)) + 1);

  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  proxy.SetSilenceMode(true);
  // The parameter set is reused for each finding, so it is emptied first to keep values of the
  // previous one out of the new record.
  SessionParam->Clear();
  SessionParam->SetValue(S("sSystem"), FTestObjects->TextAt(FCurrentRow, FTestObjects->FieldIndex(S("sSystem"))));
  SessionParam->SetValue(S("sKind"), FTestObjects->TextAt(FCurrentRow, FTestObjects->FieldIndex(S("sTestKind"))));
  SessionParam->SetValue(S("sTestObject"), FTestObjects->TextAt(FCurrentRow, FTestObjects->FieldIndex(S("sTestObject"))));
  SessionParam->SetValue(S("sTestName"), TestName);
  SessionParam->SetValue(S("sTestMethod"), S("自动"));
  SessionParam->SetValue(S("sTestItem"), TestItem);
  SessionParam->SetValue(S("sTestContent"), TestContent);
  SessionParam->SetValue(S("dTrxDate"), VelToday().toString(S("yyyy-MM-dd")));
  SessionParam->SetValue(S("tTrxTime"), QTime::currentTime().toString(S("hh:mm:ss")));
  SessionParam->SetValue(S("sPerson"), GlobalParam->GetValue(S("用户信息.用户姓名")).toString());
  SessionParam->SetValue(S("sTestResult"), TestResultName(TestResult));
  SessionParam->SetValue(S("sErrorMessage"), Reason);
  // These two entries name the operation and its target table; the entries above are the field
  // values.
  SessionParam->SetValue(S("会话信息.操作名称"), S("增加"));
  SessionParam->SetValue(S("会话信息.操作表名"), S("sys_test_result"));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  bool stored = false;
  try {
    // Only a return value of 1 counts as stored. An EVelError is turned into the message text, so
    // both kinds of failure end in PlatformError below.
    stored = proxy.insert(TestResultSchema->GlobalParamstr(), RecordParam->Str(), SessionParam->Str(), rstno, rststr, rstrs) == 1;
  } catch (const EVelError& e) {
    rststr = e.Message();
  }
  if (stored)
    FGrdTestResult->DBGrid()->_AppendRecord(rstrs);
  else
    PlatformError(rststr);
  QApplication::processEvents();
}

// Handles a failure of the test platform itself as opposed to a finding about the tested object.
// It asks the tester to abort and marks the current row as failed, a state btnStartClick leaves in
// place. Errors while marking are swallowed, so none of type EVelError reaches the tester's
// callback.
void Tfrm_sys_test_console::PlatformError(const QString& Message) {
  FTester->SetAbort(true);
  try {
    FGrdTestObject->DBGrid()->Set_Row(FCurrentRow + 1);
    FGrdTestObject->DBGrid()->SetFieldValue(S("sStatus"), TestStatusName(tstFailed));
    FGrdTestObject->DBGrid()->SetFieldValue(S("sProgress"), S("测试平台发生错误：") + Message);
  } catch (const EVelError&) {
  }
}

// Builds one comparison per ticked box and joins them with OR, so two ticked boxes give two terms.
// With all four ticked nothing would be excluded, and the empty text stands for no filter.
QString Tfrm_sys_test_console::ResultFilter() const {
  const std::array<std::pair<QCheckBox*, TVelTestResult>, 4> boxes{
      {{chkShowSuccess, trSuccess}, {chkShowError, trError}, {chkShowWarning, trWarning}, {chkShowHint, trHint}}};
  QStringList terms;
  for (const auto& [box, result] : boxes)
    if (box->isChecked()) terms << S("sys_test_result_sTestResult = ") + VelSqlLiteral(TestResultName(result));
  return terms.size() == int(boxes.size()) ? QString() : terms.join(S(" OR "));
}

// Has no effect until FormInit has created the result grid. An empty filter also switches
// filtering off.
void Tfrm_sys_test_console::ApplyResultFilter() {
  const QString filter = ResultFilter();
  TVelDBGridEh* grid = FGrdTestResult ? FGrdTestResult->DBGrid() : nullptr;
  if (!grid) return;
  grid->Set_Filter(filter);
  grid->Set_Filtered(!filter.isEmpty());
}

// Reads the colour from the swatch in the filter bar, so the legend and the grid rows cannot
// differ. A value other than error, warning or hint gets the success colour.
QColor Tfrm_sys_test_console::ResultColor(TVelTestResult Result) const {
  QLabel* shape = spSuccess;
  if (Result == trError) shape = spError;
  if (Result == trWarning) shape = spWarning;
  if (Result == trHint) shape = spHint;
  return shape->palette().color(QPalette::Window);
}
