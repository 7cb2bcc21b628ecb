/*
 * Shows traced records in tabs that are queried lazily, and serves the same traces to the report
 * printer. FormInit creates an empty page for each permitted trace; showEvent and TabChanged call
 * LoadTab for a page that has no entry in FOpenedTraceItems yet. FTabTraces runs parallel to the
 * pages, so one index serves both, and its decimal text is the key of the opened item. LoadTab
 * writes into FSessionParam, which Print passes on and QueryData takes as its starting values.
 */
#include "actions/widgets/sys_trace_frm.h"

#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelWildcardParser.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace VelTraceFormImpl {

QString TrText(const char* utf8) { return QString::fromUtf8(utf8); }

QToolButton* TraceToolButton(QToolBar* bar, const QString& caption, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setText(caption);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(b);
  return b;
}

}  // namespace VelTraceFormImpl

using namespace VelTraceFormImpl;

TVelTraceItem::TVelTraceItem() = default;
TVelTraceItem::~TVelTraceItem() {
  // The grid wraps a control that lives on the tab; it goes first.
  DBGrid.reset();
  Schema.reset();
}

// The session's function provider decides when there is one. Otherwise a temporary provider is set
// up for this single question, from the global objects' function list if that exists, else by its
// own Initialize.
bool VelUserMayUseFunction(const QVariant& GlobalParamstr, const QString& FunctionName) {
  if (const TVelFunctionProvider* session = VelFunctionProvider()) return session->Exists(FunctionName);
  TVelFunctionProvider functions;
  functions.SetGlobalParamstr(GlobalParamstr);
  if (TVelGlobalObjects* objects = VelGlobalObjects())
    functions.SetFunctions(objects->Functions());
  else
    functions.Initialize();
  return functions.Exists(FunctionName);
}

Tfrm_sys_trace::Tfrm_sys_trace(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(TrText("追溯"));
  auto* bar = new QToolBar(this);
  btnPrint = TraceToolButton(bar, TrText("打印"), TrText("打印"));
  btnSave = TraceToolButton(bar, TrText("存档"), TrText("把当前页的数据保存到电子表格文件中"));
  btnClose = TraceToolButton(bar, TrText("关闭"), TrText("关闭本操作画面"));
  connect(btnPrint, &QToolButton::clicked, this, [this] { Print(); });
  connect(btnSave, &QToolButton::clicked, this, [this] { SaveToFile(); });
  connect(btnClose, &QToolButton::clicked, this, [this] { SetModalResult(1); });
  pnl_info = new QWidget(this);
  pnl_info->setObjectName(QStringLiteral("pnl_info"));
  pnl_info->hide();
  pgcMain = new QTabWidget(this);
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  connect(pgcMain, &QTabWidget::currentChanged, this, [this](int i) { TabChanged(i); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(pnl_info);
  layout->addWidget(pgcMain, 1);
}

Tfrm_sys_trace::~Tfrm_sys_trace() {
  // The items hold grid wrappers around controls on the tabs. They are cleared here, while those
  // controls still exist; the QWidget base destructor deletes the child widgets later.
  FOpenedTraceItems.Clear();
  FFunctionSchema.reset();
}

void Tfrm_sys_trace::AddInfoItem(const QString& Caption, const QString& Value) {
  // The fifth item finds a count of 4 and starts a new line at left 70, top 15 + 25 = 40. The
  // lefts within a line are 70, 280, 490 and 700. The first item is excluded because 0 % 4 is 0
  // too.
  if (FControlCount > 0 && FControlCount % 4 == 0) {
    FControlLeft = 70;
    FControlTop += 25;
  }
  auto* label = new QLabel(Caption, pnl_info);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setGeometry(FControlLeft - 68, FControlTop, 64, 20);
  auto* edit = new QLineEdit(Value, pnl_info);
  edit->setReadOnly(true);
  edit->setObjectName(QStringLiteral("edt_info_%1").arg(FControlCount));
  edit->setGeometry(FControlLeft, FControlTop, 140, 20);
  edit->setCursorPosition(0);
  label->setBuddy(edit);
  FControlLeft += 210;
  ++FControlCount;
  // The panel follows the last line: top 15 gives a height of 50, top 40 gives 75. It stays hidden
  // until the first item is added.
  pnl_info->setFixedHeight(FControlTop + 35);
  pnl_info->show();
}

bool Tfrm_sys_trace::FormInit() {
  const bool result = TVelForm::FormInit();
  // The print function (function - button caption) is optional: without it
  // there is nothing to print, and the window opens all the same.
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  const QString printFunction = GlobalParam->GetValue(TrText("功能信息.功能名称")).toString();
  if (VelUserMayUseFunction(GlobalParamstr(), printFunction)) FFunctionSchema->Initialize();
  FTabTraces.clear();
  if (FTraces)
    for (int i = 0; i < FTraces->Count(); ++i) {
      const TVelTraceInfo* trace = FTraces->GetItem(i);
      if (!VelUserMayUseFunction(GlobalParamstr(), trace->FunctionName())) continue;
      // A trace and its page are added in the same pass, after the permission check, so skipped
      // traces leave no gap between FTabTraces and the tab indexes.
      FTabTraces.push_back(trace);
      // Adding the first page to an empty QTabWidget makes it current and emits currentChanged.
      // Without the blocker that would start a query during FormInit; showEvent loads the first
      // tab instead.
      const QSignalBlocker quiet(pgcMain);
      auto* page = new QWidget(pgcMain);
      auto* layout = new QVBoxLayout(page);
      layout->setContentsMargins(0, 0, 0, 0);
      pgcMain->addTab(page, trace->Caption());
    }
  btnSave->setEnabled(false);
  int height = 600;
  // The window is 200 pixels lower than the available screen but at least 300: 1040 available
  // gives 840, 450 gives 300. Without a screen it stays at 600.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) height = std::max(300, screen->availableGeometry().height() - 200);
  resize(870, height);
  return result;
}

void Tfrm_sys_trace::showEvent(QShowEvent* e) {
  TVelForm::showEvent(e);
  // The current tab is loaded here because FormInit kept its change signal quiet. The OpenedItem
  // test prevents a second query when the window is shown again.
  if (pgcMain->count() > 0 && !OpenedItem(pgcMain->currentIndex())) TabChanged(pgcMain->currentIndex());
}

const TVelTraceInfo* Tfrm_sys_trace::TabTrace(int Index) const {
  // QTabWidget reports index -1 when it has no page, so both bounds are checked before the cast to
  // size_t.
  return Index >= 0 && Index < int(FTabTraces.size()) ? FTabTraces[size_t(Index)] : nullptr;
}

TVelTraceItem* Tfrm_sys_trace::OpenedItem(int Index) const { return FOpenedTraceItems.Find(QString::number(Index)); }

void Tfrm_sys_trace::TabChanged(int Index) {
  if (!TabTrace(Index)) return;
  if (FOpenedTraceItems.ContainsKey(QString::number(Index))) {
    // An opened item without a grid is a tab whose load failed. It is not queried again, and there
    // is nothing to save from it.
    btnSave->setEnabled(OpenedItem(Index)->DBGrid != nullptr);
    return;
  }
  LoadTab(Index);
}

void Tfrm_sys_trace::LoadTab(int Index) {
  const TVelTraceInfo* trace = TabTrace(Index);
  QWidget* page = pgcMain->widget(Index);
  // The tab control is disabled during the load so that the user cannot switch pages meanwhile;
  // the scope guard below enables it again on each early return as well.
  pgcMain->setEnabled(false);
  btnSave->setEnabled(false);
  auto* panel = new QWidget(page);
  page->layout()->addWidget(panel);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  auto loading = std::make_unique<TVelTextLoadingIndicator>(panel, TrText("正在加载，请稍候"));
  loading->Show();
  auto restore = qScopeGuard([this] { pgcMain->setEnabled(true); });
  // Counted as loaded whatever the query answers: a failed tab stays empty.
  TVelTraceItem* item = FOpenedTraceItems.Add(QString::number(Index), std::make_unique<TVelTraceItem>());
  TVelParameters query(GlobalParamstr());
  // Only this local copy gets the traced function's name; the window's own global parameters keep
  // naming the function it was opened for.
  query.SetValue(TrText("功能信息.功能名称"), trace->FunctionName());
  item->Schema = std::make_unique<TVelFunctionSchema>();
  item->Schema->SetGlobalParamstr(query.Str());
  try {
    item->Schema->Initialize();
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return;
  }
  // The string is read back after Initialize, so the query and the grid run with the parameters as
  // the schema holds them.
  query.SetStr(item->Schema->GlobalParamstr());
  const TVelKeyValues& params = trace->Parameters();
  // The trace's entries overwrite equal keys in FSessionParam. The action name is set after them,
  // so an entry with that key cannot replace it.
  for (int i = 0; i < params.Count(); ++i) FSessionParam.SetValue(params.GetKey(i), params.GetValueAt(i));
  FSessionParam.SetValue(TrText("会话信息.操作名称"), trace->ActionName());
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  // On 0 the item stays without a grid, which is how TabChanged recognises a failed tab. The
  // indicator goes with its unique_ptr on this return; on success it is removed before the grid
  // takes its place.
  if (proxy.query(query.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  loading.reset();
  auto* grid = new TVELDBGrids(panel);
  grid->setObjectName(QStringLiteral("grd_trace_%1").arg(Index));
  panelLayout->addWidget(grid);
  item->DBGrid = std::make_unique<TVelDBGrid>(grid);
  item->DBGrid->SetGlobalParamstr(query.Str());
  try {
    item->DBGrid->Initialize(item->Schema->Grids().Default());
    item->DBGrid->SetRecordset(rstrs);
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
  }
  btnSave->setEnabled(true);
}

// Builds the parameters in layers, later ones winning: a copy of the session, the caller's
// request, then the entries of the first trace whose caption equals QueryName, ignoring case.
// FSessionParam itself is not changed. The function to query is read from the merged result, so a
// trace entry can choose it. Unlike in LoadTab, errors thrown by the schema's Initialize go on to
// the caller.
bool Tfrm_sys_trace::QueryData(const QVariant& QueryParamStr, QVariant& Recordset) {
  TVelParameters params(FSessionParam.Str());
  params.AddParamstr(QueryParamStr);
  const QString queryName = params.GetValue(TrText("QueryName")).toString();
  TVelProgressInfo progress;
  progress.Show(TrText("正在查询") + queryName, 0, TVelProgressStyle::psQuery, false, false);
  if (FTraces)
    for (int i = 0; i < FTraces->Count(); ++i) {
      const TVelTraceInfo* trace = FTraces->GetItem(i);
      if (trace->Caption().compare(queryName, Qt::CaseInsensitive) != 0) continue;
      // Wildcards in the trace's entries are resolved against the request as it came in, not
      // against params, which the loop is changing.
      const TVelParameters queryParams(QueryParamStr);
      const TVelKeyValues& entries = trace->Parameters();
      for (int k = 0; k < entries.Count(); ++k)
        params.SetValue(entries.GetKey(k), ParseWildcards(GlobalParam.get(), &FRecordParam, &queryParams, entries.GetValueAt(k)));
      break;
    }
  TVelParameters global(GlobalParamstr());
  global.SetValue(TrText("功能信息.功能名称"), params.GetValue(TrText("功能信息.功能名称")));
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(global.Str());
  schema.Initialize();
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  return proxy.query(schema.GlobalParamstr(), FRecordParam.Str(), params.Str(), rstno, rststr, Recordset) == 1;
}

QString Tfrm_sys_trace::ProposedFileName() const {
  const int index = pgcMain->currentIndex();
  // The parts are product, function, 追溯, tab caption and time, joined by hyphens. The time uses
  // hyphens as well, since Windows file names cannot contain colons.
  return VelSafeFileName(GlobalParam->GetValue(TrText("产品信息.产品名称")).toString() + TrText("-") +
                         GlobalParam->GetValue(TrText("功能信息.功能名称")).toString() + TrText("-追溯-") +
                         (index >= 0 ? pgcMain->tabText(index) : QString()) + TrText("-") +
                         VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + TrText(".xlsx"));
}

void Tfrm_sys_trace::Print() {
  // The trace's own reports, on the rows of the open tab (none: the values).
  TVelTraceItem* item = OpenedItem(pgcMain->currentIndex());
  // Without tabs the index is -1, which is never a key of an opened item, so the rows stay an
  // empty QVariant.
  const QVariant rows = item && item->DBGrid ? item->DBGrid->DBGrid()->_RecordSet() : QVariant();
  VelVoucherPrinter()->Print(FFunctionSchema.get(), GlobalParamstr(), FSessionParam.Str(), rows);
}

void Tfrm_sys_trace::SaveToFile() {
  TVelTraceItem* item = OpenedItem(pgcMain->currentIndex());
  if (!item || !item->DBGrid) return;
  // The message appears only when the export reports success.
  if (item->DBGrid->DBGrid()->ExportToExcel(ProposedFileName())) VelDialogs::ShowInfo(TrText("数据保存完毕"));
}
