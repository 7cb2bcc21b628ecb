/*
 * Shows a list of scenes and, on a double-click, the stored document of one of them. Both come
 * from the same server query through RunQuery; the operation name in SessionParam decides which is
 * asked for, so callers set it first. FormInit creates the list and page view and starts a timer,
 * whose tick runs the first query and hands the rows to Fill. Fill records each scene's id in
 * NodeIds, and ShowScene later uses that id to ask for the document. rstrs holds only the latest
 * answer.
 */
#include "runtime/widgets/sys_flow_navigate_frm.h"

#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/VelWebBrowser.h"

#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kDocumentFile = "流程导航.mht";
const char* const kHint = "  请双击上方的列表项显示详细内容";

}  // namespace

// Builds just the panes and the timer. The list and the page view are made in FormInit, so
// FileList() and Browser() return null until then.
Tfrm_sys_flow_navigate::Tfrm_sys_flow_navigate(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  // Closing the window deletes it, so an instance must be created on the heap and not used after
  // the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("流程导航"));
  resize(712, 521);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  layout->addWidget(splitter);
  pnl_list = new QWidget(splitter);
  pnl_list->setObjectName(QStringLiteral("pnl_list"));
  auto* lower = new QWidget(splitter);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->setSpacing(0);
  pnl_title = new QLabel(QString::fromUtf8(kHint), lower);
  pnl_title->setObjectName(QStringLiteral("pnl_title"));
  pnl_title->setFixedHeight(28);
  pnl_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lowerLayout->addWidget(pnl_title);
  pnl_browser = new QWidget(lower);
  pnl_browser->setObjectName(QStringLiteral("pnl_browser"));
  lowerLayout->addWidget(pnl_browser, 1);
  // Both panes entered the splitter by being constructed with it as parent, so creation order
  // makes the list index 0 and the lower pane index 1, which takes the extra height.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({177, 344});
  tm_delay = new QTimer(this);
  tm_delay->setObjectName(QStringLiteral("tm_delay"));
  tm_delay->setInterval(200);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, [this] { tm_delayTimer(); });
}

Tfrm_sys_flow_navigate::~Tfrm_sys_flow_navigate() {
  // The rows go before the list that owns them.
  NodeIds.clear();
  // Released while pnl_browser and pnl_list still exist; the panels go later, with the base
  // class's children.
  FBrowser.reset();
  FFileList.reset();
}

bool Tfrm_sys_flow_navigate::FormInit() {
  const bool result = TVelForm::FormInit();
  setWindowTitle(ExtractNameAfterBackslash(GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString()).trimmed());
  NotifyCaptionChanged();
  SessionParam.Clear();
  NodeIds.clear();
  // A schema set through SetFunctionSchema before this point is used as it is; otherwise the
  // session supplies the one for the function's name.
  if (!FunctionSchema) FunctionSchema = VelSessionFunctionSchema(GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString());
  // Must precede the read of the table name below, so that the schema's parameters are already in
  // GlobalParam when it is looked up.
  GlobalParam->AddParamstr(FunctionSchema->GlobalParamstr());
  FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
  FFileList = std::make_unique<TVelTreeListView>(pnl_list);
  FFileList->SetShowGridLine(false);
  FFileList->AddColumn(QStringLiteral("事件场景"), 500);
  FFileList->AddColumn(QStringLiteral("责任人员"), 200);
  FFileList->TreeView()->OnDblClick = [this](QObject*) { ShowScene(); };
  FBrowser = std::make_unique<TVelWebBrowser>(pnl_browser);
  FBrowser->SetUrl(QStringLiteral("about:blank"));
  pnl_title->setText(QString::fromUtf8(kHint));
  tm_delay->start();
  return result;
}

// Sends SessionParam as it stands and leaves the answer in rstno, rststr and rstrs. True means the
// proxy gave a non-zero result; rstrs may still hold no recordset, so callers test for that as
// well.
bool Tfrm_sys_flow_navigate::RunQuery() {
  TVelProgressInfo progress;
  progress.Show(QStringLiteral("查询..."), 0, TVelProgressStyle::psQuery, false, false);
  // Emptied first, so that a failed query cannot leave the rows of the one before it for a caller
  // to read.
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  return proxy.query(GlobalParamstr(), QVariant(), SessionParam.Str(), rstno, rststr, rstrs) != 0;
}

void Tfrm_sys_flow_navigate::tm_delayTimer() {
  // The method is public: a direct call before the 200 ms are over cancels the pending tick, so
  // the first query does not run twice.
  tm_delay->stop();
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  if (RunQuery()) Fill(rstrs);
}

void Tfrm_sys_flow_navigate::Fill(const QVariant& Recordset) {
  // The keys are node pointers, so they are dropped before the list frees its nodes.
  NodeIds.clear();
  FFileList->Clear();
  const TVelRecordsetPtr rows = VarToRecordset(Recordset);
  if (!rows) return;
  // With table T the columns are looked up as T_rid, T_sSystem and so on; without a table name, as
  // plain rid, sSystem.
  const QString prefix = FTableName.isEmpty() ? QString() : FTableName + QLatin1Char('_');
  const int rid = rows->FieldIndex(prefix + QStringLiteral("rid"));
  const int system = rows->FieldIndex(prefix + QStringLiteral("sSystem"));
  const int scene = rows->FieldIndex(prefix + QStringLiteral("sScene"));
  const int person = rows->FieldIndex(prefix + QStringLiteral("sPerson"));
  // A missing column (index below 0) and a null field both read as empty text, so an incomplete
  // answer gives blank cells rather than an error.
  auto text = [&](int row, int field) { return field < 0 || rows->IsNullAt(row, field) ? QString() : rows->TextAt(row, field); };
  QHash<QString, TVelTreeNode*> groups;
  for (int row = 0; row < rows->RecordCount(); ++row) {
    const QString group = text(row, system);
    TVelTreeNode* parent = groups.value(group);
    // Rows need not arrive sorted: systems A, B, A give the row A with two scenes, then B with
    // one.
    if (!parent) {
      parent = FFileList->AddChild(nullptr, {group})->Node();
      groups.insert(group, parent);
    }
    TVelTreeListItem* item = FFileList->AddChild(parent, {text(row, scene), text(row, person)});
    // Only scene rows are entered. ShowScene tells a system row by its absence here.
    NodeIds.insert(item->Node(), text(row, rid));
  }
  FFileList->FullExpand();
}

void Tfrm_sys_flow_navigate::ShowHint() {
  pnl_title->setText(QString::fromUtf8(kHint));
  FBrowser->SetUrl(QStringLiteral("about:blank"));
}

void Tfrm_sys_flow_navigate::ShowScene() {
  TVelTreeListItem* selected = FFileList->Selected();
  const TVelTreeNode* node = selected ? selected->Node() : nullptr;
  if (!node || !NodeIds.contains(node)) {
    ShowHint();
    return;
  }
  const TVelTreeListSubItem* sceneCell = selected->GetSubItem(0);
  pnl_title->setText(QStringLiteral("  ") + (sceneCell ? sceneCell->Text() : node->Text()));
  // The id goes into the same SessionParam as the operation name; both must be set before RunQuery
  // sends them.
  SessionParam.SetValue(QStringLiteral("rid"), NodeIds.value(node));
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("文件内容"));
  if (!RunQuery()) return;  // the proxy has said why; nothing changes
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // Just a single row with at least one field counts as a document; none or two rows show no
  // document.
  if (!rows || rows->RecordCount() != 1 || rows->FieldCount() < 1) {
    FBrowser->SetUrl(QString());
    return;
  }
  // Value(0) reads from the current row, so the recordset is placed on its row first.
  rows->First();
  FBrowser->ShowDocument(rows->Value(0), QString::fromUtf8(kDocumentFile));
}
