/*
 * Shows a list of entries read from the server and, below it, the document of the selected one.
 * FormInit creates the browser and settles system, schema and table name before LoadList builds
 * its query from them; a selection change then leads to ShowSelected. Both reads go through
 * RunQuery, which sends FSessionParam and leaves the answer in rstno, rststr and rstrs. The caller
 * therefore sets the operation name and its arguments first and reads rstrs before the next query
 * replaces it. Values set for an earlier query stay in FSessionParam and are sent along with the
 * next.
 */
#include "statements/widgets/VelDocumentListForm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const kDocumentFile = "常见问题.mht";

// Doubles each single quote so the value remains one SQL literal: O'Neil becomes 'O''Neil'. The
// copy is needed because replace edits in place.
QString Quoted(const QString& Value) { return QLatin1Char('\'') + QString(Value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

}  // namespace

// FKind copies the pointers, not the texts. Function and TitleSuffix are read again after
// construction, so the strings must outlive the window.
TVelDocumentListForm::TVelDocumentListForm(QWidget* AOwner, bool IsMdiChild, const TVelDocumentListKind& Kind)
    : TVelForm(AOwner, IsMdiChild), FKind(Kind) {
  // The window deletes itself when closed, so it has to be created with new, and a pointer to it
  // is not valid after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(Kind.Caption));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pnl_frm = new QWidget(this);
  layout->addWidget(pnl_frm);
  auto* frame = new QVBoxLayout(pnl_frm);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Vertical, pnl_frm);
  frame->addWidget(splitter);
  lvItems = new QTreeWidget(splitter);
  lvItems->setObjectName(QStringLiteral("lvItems"));
  lvItems->setColumnCount(1);
  lvItems->setHeaderLabels({QString::fromUtf8(Kind.Column)});
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvItems->setSelectionMode(QAbstractItemView::SingleSelection);
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvItems->header()->setStretchLastSection(true);
  auto* lower = new QWidget(splitter);
  // ShowBlank and ShowSelected reach this layout through the parent of their panel, so both panels
  // must stay direct children of lower and this must stay its layout.
  auto* stack = new QStackedLayout(lower);
  pnl_blank = new QLabel(QString::fromUtf8(Kind.Hint), lower);
  pnl_blank->setObjectName(QStringLiteral("pnl_blank"));
  pnl_blank->setAlignment(Qt::AlignCenter);
  pnl_blank->setAutoFillBackground(true);
  pnl_blank->setBackgroundRole(QPalette::Base);
  pnl_browser = new QWidget(lower);
  pnl_browser->setObjectName(QStringLiteral("pnl_browser"));
  stack->addWidget(pnl_blank);
  stack->addWidget(pnl_browser);
  stack->setCurrentWidget(pnl_blank);
  splitter->setSizes({160, 320});
  // A click, or a move with the keys, shows the chosen entry.
  connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
}

// Members are destroyed before the QWidget base deletes the child widgets, so FBrowser goes while
// pnl_browser still exists.
TVelDocumentListForm::~TVelDocumentListForm() = default;

bool TVelDocumentListForm::FormInit() {
  // Hidden while the contents load. The catch below shows the frame again before passing the error
  // on, so a failed start does not leave an empty window.
  pnl_frm->hide();
  bool result = false;
  try {
    result = TVelForm::FormInit();
    FBrowser = std::make_unique<TVelWebBrowser>(pnl_browser);
    // The system whose entries are listed: the one the window was opened
    // for, before the system function's schema publishes its own.
    FSystem = GlobalParam->GetValue(QStringLiteral("功能信息.所属系统")).toString();
    GlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), QString::fromUtf8(FKind.Function));
    if (!FFunctionSchema) FFunctionSchema = VelSessionFunctionSchema(QString::fromUtf8(FKind.Function));
    GlobalParam->AddParamstr(FFunctionSchema->GlobalParamstr());
    // Read after the schema's values are merged in, and before LoadList, which builds its
    // condition and field names from it.
    FTableName = GlobalParam->GetValue(QStringLiteral("数据信息.表名")).toString();
    LoadIcon(QString());
    LoadList();
  } catch (...) {
    pnl_frm->show();
    throw;
  }
  pnl_frm->show();
  return result;
}

bool TVelDocumentListForm::RunQuery() {
  TVelProgressInfo progress;
  progress.Show(QStringLiteral("正在查询"), 0, TVelProgressStyle::psQuery, false, false);
  // The previous answer is dropped first, so a failed call cannot leave old rows to be taken for
  // new ones. Only the answer 1 counts as success.
  rststr.clear();
  rstrs = QVariant();
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  return proxy.query(GlobalParamstr(), QVariant(), FSessionParam.Str(), rstno, rststr, rstrs) == 1;
}

void TVelDocumentListForm::LoadList() {
  // Cleared before the query, so the list stays empty when the query fails or answers no
  // recordset.
  lvItems->clear();
  // The two-argument arg() fills both places in one pass, so a "%1" inside the system's name is
  // not expanded. For table T and system S the text is WHERE T.sSystem = 'S'.
  FSessionParam.SetValue(QStringLiteral("wherestr"), QStringLiteral("WHERE %1.sSystem = %2")
                                                         .arg(FTableName, Quoted(FSystem)));
  FSessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("查询"));
  if (!RunQuery()) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  // Field names carry the table's name: table T with the suffix "_sQuestion" gives T_sQuestion for
  // the title and T_rid for the key.
  const QString title = FTableName + QString::fromUtf8(FKind.TitleSuffix);
  const QString rid = FTableName + QStringLiteral("_rid");
  for (rows->First(); !rows->Eof(); rows->Next()) {
    // Passing lvItems as parent appends the row and gives the tree ownership. The key travels in
    // the item's user data, where ShowSelected picks it up.
    auto* item = new QTreeWidgetItem(lvItems, {rows->AsString(title)});
    item->setData(0, Qt::UserRole, rows->AsString(rid));
  }
}

void TVelDocumentListForm::ShowBlank() { static_cast<QStackedLayout*>(pnl_blank->parentWidget()->layout())->setCurrentWidget(pnl_blank); }

void TVelDocumentListForm::ShowSelected() {
  const QList<QTreeWidgetItem*> selected = lvItems->selectedItems();
  if (selected.isEmpty()) {
    ShowBlank();
    return;
  }
  FSessionParam.SetValue(QStringLiteral("rid"), selected.first()->data(0, Qt::UserRole).toString());
  FSessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("文件内容"));
  if (!RunQuery()) return;  // the proxy has said why; nothing changes
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // The document is taken only from an answer of exactly one row with at least one field.
  if (!rows || rows->RecordCount() != 1 || rows->FieldCount() < 1) {
    ShowBlank();
    return;
  }
  rows->First();
  // The page is brought to the front only after the browser has taken the document; on false the
  // lower panel keeps what it showed.
  if (!FBrowser->ShowDocument(rows->Value(0), QString::fromUtf8(kDocumentFile))) return;
  static_cast<QStackedLayout*>(pnl_browser->parentWidget()->layout())->setCurrentWidget(pnl_browser);
}
