/*
 * Runs the product data window: a tree of product nodes on the left, the documents of the chosen
 * node on the right, and detail panes below that are built when first needed. A node's identity is
 * its path of names joined by "\", while documents hang on a node's bare name through their sGroup
 * field. Node commands send the change to the server first and touch the tree after its answer, so
 * the tree mirrors stored rows. FormInit must run before the window is used, because it makes the
 * schemas and the embedded document window that the commands work on. The window's shared state is
 * the current tree node, the session parameters, which several calls clear and refill, and FCache,
 * which must be cleared whenever nodes are renamed, moved or deleted.
 */
#include "reports/widgets/pdm_product_mtn_frm.h"

#include "base/VelError.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_pdm_special.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelQueryEditor.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/VelFileManager.h"
#include "reports/widgets/sys_file_dialogs_frm.h"
#include "reports/widgets/sys_file_mtn_frm.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "runtime/VelFunctionTargets.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QDir>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QString PmText(const char* utf8) { return QString::fromUtf8(utf8); }

// Item data slots of a node's server row, written together by SetNodeInfo. GetNodeInfo takes a
// missing nrNodeId as "this node has no row", so that slot must not be set on its own or left out.
enum TPdmNodeRole { nrNodeId = Qt::UserRole + 1, nrProductId, nrName, nrBorrow };

QString MoveRefusal() { return PmText("不能将节点移到它自身或它的下级节点下。"); }
QString NameRefusal() { return PmText("节点名称中不能包含“\\”。"); }

// Walks from Node up through its parents until it meets Base, so a node counts as below itself.
// With A\B\C, asking for C against A meets A on the third step and answers true; asking for A
// against C runs past the top and answers false. A null Node answers false.
bool IsSameOrBelow(const QTreeWidgetItem* Node, const QTreeWidgetItem* Base) {
  for (const QTreeWidgetItem* n = Node; n; n = n->parent())
    if (n == Base) return true;
  return false;
}
}  // namespace

// ---- the tree --------------------------------------------------------------

TPdmProductTree::TPdmProductTree(QWidget* Parent) : QTreeWidget(Parent) {
  setObjectName(QStringLiteral("tvNodes"));
  header()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::IgnoreAction);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

// Accepts a drag by its source, not by its data: the tree itself or a widget the window registered
// in DragSources. The position does not matter yet; dragMoveEvent asks for a node under the mouse.
void TPdmProductTree::dragEnterEvent(QDragEnterEvent* e) {
  if (e->source() == this || DragSources.contains(e->source())) e->acceptProposedAction();
  else e->ignore();
}

void TPdmProductTree::dragMoveEvent(QDragMoveEvent* e) {
  if ((e->source() == this || DragSources.contains(e->source())) && itemAt(e->position().toPoint())) e->acceptProposedAction();
  else e->ignore();
}

void TPdmProductTree::dropEvent(QDropEvent* e) {
  // The tree never moves a node itself: the window does once the server
  // has moved its row.
  QTreeWidgetItem* target = itemAt(e->position().toPoint());
  // The ignore action tells the source that nothing was moved. An item view that started the drag
  // deletes its dragged rows when the drag ends as a move, which would take the node out of the
  // tree before the server had agreed. The base class handler is left uncalled for the same
  // reason.
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  if (target && OnDrop) OnDrop(target, e->source());
}

// ---- the window ------------------------------------------------------------

TfrmPdmProductMtn::TfrmPdmProductMtn(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  // The window deletes itself when closed, so it has to be made with new and nobody may use its
  // pointer after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tb_button = new QToolBar(this);
  tb_button->setObjectName(QStringLiteral("tb_button"));
  tb_button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  layout->addWidget(tb_button);

  auto* body = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(body, 1);
  pgcLeft = new QTabWidget(body);
  pgcLeft->setObjectName(QStringLiteral("pgcLeft"));
  pgcLeft->setTabPosition(QTabWidget::South);
  tvNodes = new TPdmProductTree(pgcLeft);
  pgcLeft->addTab(tvNodes, PmText("按产品"));
  auto* query = new QWidget(pgcLeft);
  auto* queryLayout = new QVBoxLayout(query);
  auto* scroll = new QScrollArea(query);
  scroll->setWidgetResizable(true);
  pnlQuery = new QWidget(scroll);
  pnlQuery->setObjectName(QStringLiteral("pnlQuery"));
  scroll->setWidget(pnlQuery);
  queryLayout->addWidget(scroll, 1);
  btnQuery = new QPushButton(PmText("查询"), query);
  btnQuery->setObjectName(QStringLiteral("btnQuery"));
  btnQuery->setAutoDefault(false);
  queryLayout->addWidget(btnQuery);
  pgcLeft->addTab(query, PmText("按属性"));
  auto* status = new QWidget(pgcLeft);
  new QVBoxLayout(status);
  status->layout()->setContentsMargins(0, 0, 0, 0);
  tvStatus = new TVelCheckBoxTreeView(status);
  tvStatus->setObjectName(QStringLiteral("tvStatus"));
  status->layout()->addWidget(tvStatus);
  pgcLeft->addTab(status, PmText("按状态"));

  // The documents above the lower pages, which start folded away.
  splRight = new QSplitter(Qt::Vertical, body);
  splRight->setObjectName(QStringLiteral("splRight"));
  pnl_grid = new QWidget(splRight);
  pnl_grid->setObjectName(QStringLiteral("pnl_grid"));
  new QVBoxLayout(pnl_grid);
  pnl_grid->layout()->setContentsMargins(0, 0, 0, 0);
  pgcMain = new QTabWidget(splRight);
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  int page = 0;
  // The order of these captions fixes the page numbers that pgcMainChange, ShowNodeInfo,
  // FileRowChanged and the calls of Pane use: 0 product, 1 document, 2 history, 3 borrow. Moving a
  // caption means changing those numbers too.
  for (const char* caption : {"产品信息", "文件信息", "版本历史", "借用信息"}) {
    pnl_pages[page] = new QWidget(pgcMain);
    new QVBoxLayout(pnl_pages[page]);
    pnl_pages[page]->layout()->setContentsMargins(0, 0, 0, 0);
    pgcMain->addTab(pnl_pages[page++], PmText(caption));
  }
  splRight->setCollapsible(1, true);
  // A size of 0 folds the lower pages away. actEditProductExecute tests for exactly this 0 and
  // then opens them at 2 to 1.
  splRight->setSizes({1, 0});
  body->setSizes({240, 640});
  stbStatus = new QLabel(this);
  stbStatus->setObjectName(QStringLiteral("stbStatus"));
  layout->addWidget(stbStatus);

  // The node commands and their menu.
  const struct {
    // The caption is also the key by which Action finds the command again. pmNodePopup uses the
    // answer without testing it for null, so a caption changed here must be changed there as well.
    const char* caption;
    void (TfrmPdmProductMtn::*run)();
  } commands[] = {
      {"新建...", &TfrmPdmProductMtn::actNewNodeExecute},
      {"修改", &TfrmPdmProductMtn::actUpdateNodeExecute},
      {"删除", &TfrmPdmProductMtn::actDeleteNodeExecute},
      {"从Excel中装入产品结构", &TfrmPdmProductMtn::actLoadFromExcelExecute},
      {"属性编辑", &TfrmPdmProductMtn::actEditProductExecute},
      {"借用", &TfrmPdmProductMtn::actBorrowExecute},
      {"上传文件", &TfrmPdmProductMtn::actUploadFileExecute},
      {"上传文件并构建目录", &TfrmPdmProductMtn::actUploadDirectoryExecute},
      {"下载产品文件", &TfrmPdmProductMtn::actDownloadProductExecute},
      {"分发", &TfrmPdmProductMtn::actShareNodeExecute},
  };
  pmNode = new QMenu(this);
  for (const auto& c : commands) {
    auto* a = new QAction(PmText(c.caption), this);
    // The member pointer is captured by value because the table is a local that is gone once the
    // constructor ends. An EVelError from a command becomes a warning here, so the commands can
    // let it pass; other exceptions go on to the caller.
    connect(a, &QAction::triggered, this, [this, run = c.run] {
      try {
        (this->*run)();
      } catch (const EVelError& e) {
        VelDialogs::ShowWarning(e.Message());
      }
    });
    FActions << a;
    // The separators go in before these two captions, which gives three groups: the node commands,
    // the borrow command, and the four that deal with documents.
    if (a->text() == PmText("借用") || a->text() == PmText("上传文件")) pmNode->addSeparator();
    pmNode->addAction(a);
  }
  // Hidden rather than left out of the table, since pmNodePopup still looks this action up and
  // sets its state.
  Action(PmText("属性编辑"))->setVisible(false);
  auto* close = new QAction(PmText("关闭"), this);
  close->setObjectName(QStringLiteral("btn_exit"));
  close->setToolTip(PmText("按ESC关闭"));
  connect(close, &QAction::triggered, this, &QWidget::close);
  tb_button->addAction(close);

  // Documents and panes follow a click, while a mere change of the current node updates just the
  // button states. SelectNode can therefore move the selection in code without a query to the
  // server.
  connect(tvNodes, &QTreeWidget::itemClicked, this, [this] { tvNodesClick(); });
  connect(tvNodes, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtonState(); });
  connect(tvNodes, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // A right click first makes the node under the mouse current, because the menu's commands work
    // on the current node. On empty ground the earlier selection stays.
    if (QTreeWidgetItem* n = tvNodes->itemAt(p)) SelectNode(n);
    pmNodePopup();
    pmNode->popup(tvNodes->viewport()->mapToGlobal(p));
  });
  tvNodes->OnDrop = [this](QTreeWidgetItem* Target, QObject* Source) {
    // A drag that began in the tree moves the current node, the one pressed to start the drag. The
    // other sources dragEnterEvent lets in belong to the document list, so there the chosen
    // documents are filed under Target.
    if (Source == tvNodes) MoveNode(SelectedNode(), Target);
    else MoveDocuments(Target);
  };
  connect(pgcMain, &QTabWidget::currentChanged, this, &TfrmPdmProductMtn::pgcMainChange);
  connect(pgcLeft, &QTabWidget::currentChanged, this, &TfrmPdmProductMtn::pgcLeftChange);
  connect(btnQuery, &QPushButton::clicked, this, &TfrmPdmProductMtn::btnQueryClick);
  resize(900, 600);
}

TfrmPdmProductMtn::~TfrmPdmProductMtn() {
  // The panes and editors first, then what they were built on.
  delete frmProductInfo;
  delete frmFileInfo;
  delete frmFileHistory;
  delete frmBorrow;
  FQueryEditor.reset();
  FActionNodes.reset();
  delete frmFiles;
  FFileManager.reset();
}

// Finds a command by its exact caption and answers null when there is none. Captions are unique
// within the command table, so the first match is the right one.
QAction* TfrmPdmProductMtn::Action(const QString& Caption) const {
  for (QAction* a : FActions)
    if (a->text() == Caption) return a;
  return nullptr;
}

// Builds the schema of another function from a copy of the window's global parameters in which
// just the function name differs. The window's own parameters stay as they are, and the caller
// owns the schema.
std::unique_ptr<TVelFunctionSchema> TfrmPdmProductMtn::MakeSchema(const QString& Function) const {
  TVelParameters global(GlobalParamstr());
  global.SetValue(PmText("功能信息.功能名称"), Function);
  auto schema = std::make_unique<TVelFunctionSchema>();
  schema->SetGlobalParamstr(global.Str());
  schema->Initialize();
  return schema;
}

bool TfrmPdmProductMtn::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  const QString own = GlobalParam->GetValue(PmText("功能信息.功能名称")).toString();
  setWindowTitle(PmText("产品数据"));
  FImageList = std::make_unique<TVelImageList>(GlobalParam->GetValue(PmText("运行信息.Icon目录")).toString());
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParamstr());
  schema->Initialize();
  SetFunctionSchema(schema);
  // Listing is every user's: "查询" joins the window's grants.
  QString grants = GlobalParam->GetValue(PmText("功能信息.功能权限")).toString();
  // The grants are a text with one grant per line. Splitting it and comparing whole lines keeps a
  // longer grant that merely contains this word from counting. Grants "增加\r\n修改" become
  // "增加\r\n修改\r\n查询"; a text already ending in a line feed gets no second break, and an empty one
  // becomes just "查询". This comes before the schemas and panes below ask for the global
  // parameters.
  if (!grants.split(QRegularExpression(QStringLiteral("[\\r\\n]+"))).contains(PmText("查询"))) {
    if (!grants.isEmpty() && !grants.endsWith(QLatin1Char('\n'))) grants += QStringLiteral("\r\n");
    GlobalParam->SetValue(PmText("功能信息.功能权限"), grants + PmText("查询"));
  }
  // LoadProductTree needs both the node schema and its table name: the schema for the query, the
  // name as the prefix of the answer's columns. These two lines must stay ahead of it.
  FNodeSchema = MakeSchema(PmText("产品管理-产品节点"));
  FNodeTableName = FNodeSchema->GlobalParam().GetValue(PmText("数据信息.表名")).toString();
  LoadProductTree();
  FFileSchema = MakeSchema(PmText("系统管理-文件管理"));
  FFileTableName = FFileSchema->GlobalParam().GetValue(PmText("数据信息.表名")).toString();
  FProductFileSchema = MakeSchema(own + PmText("-文件"));

  FFileManager = std::make_unique<TVelFileManager>();
  FFileManager->SetGlobalParamstr(GlobalParamstr());
  FFileManager->Initialize();
  // The documents with the document manager's commands; uploads come
  // through the tree's menu, filed under the node's name.
  {
    TVelParameters files(FFileSchema->GlobalParamstr());
    files.AddParamstr(VelFunctionGrantParamstr(PmText("系统管理-文件管理")));
    frmFiles = new Tfrm_sys_file_mtn();
    frmFiles->SetGlobalParamstr(files.Str());
    frmFiles->FormInit();
    frmFiles->DelayTimer()->stop();
    if (frmFiles->NodeManager()) frmFiles->NodeManager()->SetVisible(false);
    for (const char* upload : {"上传", "上传目录..."})
      if (QAction* a = frmFiles->Action(PmText(upload))) a->setVisible(false);
    // The function name serves as the upload path, with each "-" turned into a folder step: a name
    // of the form A-B gives A\B.
    frmFiles->UploadPath = own;
    frmFiles->UploadPath.replace(QLatin1Char('-'), QLatin1Char('\\'));
    frmFiles->EmbedInto(pnl_grid);
    frmFiles->Grid()->setObjectName(QStringLiteral("grd_sys_file"));
    QAbstractItemView* view = frmFiles->Grid()->View();
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // Both the grid and its inner view are registered, since Qt names the view that started the
    // drag as the source, while a drag may also come from the grid widget itself. Without them the
    // tree refuses documents.
    tvNodes->DragSources << frmFiles->Grid() << view;
    connect(view, &QAbstractItemView::clicked, this, [this] { FileRowChanged(); });
  }

  FActionNodes = std::make_unique<TVelActionNodeManager>(tvStatus);
  FActionNodes->SetGlobalParamstr(GlobalParamstr());
  FActionNodes->SetFunctionSchema(FProductFileSchema.get());
  FActionNodes->OnClick = [this](QObject* Sender) { StatusNodeClick(Sender); };
  FActionNodes->Initialize();

  pgcMain->setCurrentIndex(0);
  // Called by hand because the first page is already current, and setCurrentIndex sends no signal
  // when nothing changes. FFileSchema exists by now, which pgcMainChange requires.
  pgcMainChange(0);
  UpdateButtonState();
  return result;
}

// ---- the tree ------------------------------------------------------------------

void TfrmPdmProductMtn::LoadProductTree() {
  tvNodes->clear();
  // Clearing the tree deletes its nodes, so the cache would point at freed items and the first
  // rows placed could be hung on one of them.
  FCache.Clear();
  // The top node is filled before it joins the tree: a large structure
  // does not go through the view node by node.
  ProductRootNode = new QTreeWidgetItem(QStringList{PmText("产品结构")});
  ProductRootNode->setIcon(0, FImageList ? FImageList->IconByName(PmText("分类")) : QIcon());
  SessionParam().SetValue(PmText("会话信息.操作名称"), PmText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), FNodeSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rows) == 1) {
    if (const TVelRecordsetPtr rs = VarToRecordset(rows))
      for (rs->First(); !rs->Eof(); rs->Next()) AddNodeFromRecord(ProductRootNode, rs);
  }
  tvNodes->addTopLevelItem(ProductRootNode);
  ProductRootNode->setExpanded(true);
}

// Turns the current row of Rows into a node and attaches the row's data to it. Start must be the
// node from which the stored path counts, the top node in all the calls here. The steps before the
// last are found or made on the way, and only the last node receives the data.
QTreeWidgetItem* TfrmPdmProductMtn::AddNodeFromRecord(QTreeWidgetItem* Start, const TVelRecordsetPtr& Rows) {
  const QString prefix = FNodeTableName + QLatin1Char('_');
  // Columns arrive with the table name in front, so for a table T the name is read from T_sName. A
  // missing column gives a null value, which then reads as 0 or as an empty text instead of
  // failing.
  const auto field = [&](const char* name) {
    const int i = Rows->FieldIndex(prefix + QString::fromLatin1(name));
    return i >= 0 ? Rows->Value(i) : QVariant();
  };
  QTreeWidgetItem* node = VelPlaceProductNode(Start, field("sName").toString(), FCache);
  TPdmNodeInfo info;
  info.Name = field("sName").toString();
  info.NodeId = field("rid").toInt();
  info.ProductId = field("iProductId").toInt();
  info.IsBorrow = field("sIsBorrow").toString() == PmText("是");
  SetNodeInfo(node, info);
  return node;
}

// A null node, or one to which no row was attached, answers a default info. Callers recognise that
// by a NodeId of -1; the top node and nodes made merely as steps of a path are such cases.
TPdmNodeInfo TfrmPdmProductMtn::GetNodeInfo(const QTreeWidgetItem* Node) {
  TPdmNodeInfo info;
  if (!Node || !Node->data(0, nrNodeId).isValid()) return info;
  info.NodeId = Node->data(0, nrNodeId).toInt();
  info.ProductId = Node->data(0, nrProductId).toInt();
  info.Name = Node->data(0, nrName).toString();
  info.IsBorrow = Node->data(0, nrBorrow).toBool();
  return info;
}

void TfrmPdmProductMtn::SetNodeInfo(QTreeWidgetItem* Node, const TPdmNodeInfo& Info) {
  Node->setData(0, nrNodeId, Info.NodeId);
  Node->setData(0, nrProductId, Info.ProductId);
  Node->setData(0, nrName, Info.Name);
  Node->setData(0, nrBorrow, Info.IsBorrow);
}

QTreeWidgetItem* TfrmPdmProductMtn::SelectedNode() const { return tvNodes->currentItem(); }

void TfrmPdmProductMtn::SelectNode(QTreeWidgetItem* Node) {
  tvNodes->setCurrentItem(Node);
  UpdateButtonState();
}

// Follows the path down from the top node, one name at a time, with capitals mattering. For A\B it
// looks for A among the top node's children and then for B among A's. A name not found leaves node
// null, which the remaining steps keep, so the answer is null. Among children of the same name the
// first wins.
QTreeWidgetItem* TfrmPdmProductMtn::FindNode(const QString& Path) const {
  QTreeWidgetItem* node = ProductRootNode;
  QStringList parts;
  // Splitting an empty text would give one empty name that matches no child, so the empty path is
  // kept out and answers the top node.
  if (!Path.isEmpty()) parts = Path.split(QLatin1Char('\\'));
  for (const QString& part : parts) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; node && !next && i < node->childCount(); ++i)
      if (node->child(i)->text(0) == part) next = node->child(i);
    node = next;
  }
  return node;
}

// Stores a node under its full path and puts the row the server sends back into the tree, so that
// the node gets its server id. The session parameters are cleared first, because fields left from
// an earlier call would travel with the insert. The outcome stays in LastCall; on failure the tree
// is unchanged. A success without a returned row answers true but adds no node.
bool TfrmPdmProductMtn::AddNode(const QString& Path, const QString& ShortName, bool Borrowed) {
  TVelParameters& session = SessionParam();
  session.Clear();
  session.SetValue(QStringLiteral("sName"), Path);
  session.SetValue(QStringLiteral("sShortName"), ShortName);
  session.SetValue(QStringLiteral("sIsBorrow"), Borrowed ? PmText("是") : PmText("否"));
  session.SetValue(PmText("会话信息.操作表名"), FNodeTableName);
  session.SetValue(PmText("会话信息.操作名称"), PmText("增加"));
  QVariant rows;
  LastCall.rstno = VelPdmDataCall(QStringLiteral("insert"), FNodeSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rows,
                                  &LastCall.rststr);
  LastCall.rstrs = rows;
  if (LastCall.rstno != 1) return false;
  if (const TVelRecordsetPtr rs = VarToRecordset(rows); rs && !rs->IsEmpty()) {
    rs->First();
    AddNodeFromRecord(ProductRootNode, rs);
  }
  // Opens the current node so that a child just added below it can be seen. The selection itself
  // does not change, which lets the name dialog add several children in a row.
  if (QTreeWidgetItem* n = SelectedNode()) n->setExpanded(true);
  return true;
}

// Reads the node's stored row again and answers its fields as session parameters, so that an
// update or delete sends a complete record in which the caller replaces what changes. The query's
// own settings remain in the result, which is why callers must set the operation name afterwards.
// A failed query answers a null value.
QVariant TfrmPdmProductMtn::GetNodeParamstr(int NodeId) {
  TVelParameters set;
  set.SetValue(QStringLiteral("wherestr"), QStringLiteral(" WHERE %1.rid = %2").arg(FNodeTableName).arg(NodeId));
  set.SetValue(PmText("会话信息.操作名称"), PmText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), FNodeSchema->GlobalParamstr(), RecordParamstr(), set.Str(), rows) != 1) return QVariant();
  if (const TVelRecordsetPtr rs = VarToRecordset(rows); rs && !rs->IsEmpty()) {
    rs->First();
    const QString prefix = FNodeTableName + QLatin1Char('_');
    for (int i = 0; i < rs->FieldCount(); ++i) {
      const QString name = rs->FieldDef(i).Name;
      // Cuts the table prefix, so T_sShortName becomes sShortName, the form in which the callers
      // overwrite fields. Columns without the prefix keep their names.
      set.SetValue(name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name, rs->Value(i));
    }
  }
  return set.Str();
}

// Makes Session the window's session parameters and sends the node change through the special
// service, not the plain update call. The result code and rows are kept in LastCall, and callers
// change the tree according to the answer.
int TfrmPdmProductMtn::CallUpdateProductNode(const TVelParameters& Session) {
  SetSessionParamstr(Session.Str());
  Tcio_pdm_special proxy(VelSuiteLocation(*GlobalParam));
  QVariant rows;
  LastCall.rstno = proxy.UpdateProductNode(FNodeSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), LastCall.rstno,
                                           LastCall.rststr, rows);
  LastCall.rstrs = rows;
  return LastCall.rstno;
}

// ---- node commands ------------------------------------------------------------

void TfrmPdmProductMtn::actNewNodeExecute() {
  if (!SelectedNode()) return;
  TfrmPdmProductNode dialog(this);
  dialog.OnAction = [this](TfrmPdmProductNode* Sender) { return AddNodeFromDialog(Sender); };
  dialog.ShowModal();
}

bool TfrmPdmProductMtn::AddNodeFromDialog(TfrmPdmProductNode* Sender) {
  const QString name = Sender->edtName->text().trimmed();
  // A name holding "\" would become a path of several nodes.
  if (name.contains(QLatin1Char('\\'))) {
    VelDialogs::ShowWarning(NameRefusal());
    return false;
  }
  // With A\B selected and the name C the new path is A\B\C; below the top node, whose path is
  // empty, it is just C. After a success the field is emptied and takes the focus for the next
  // name, and the dialog's modal result is left alone.
  const QString parent = GetNodePath(SelectedNode());
  if (!AddNode(parent.isEmpty() ? name : parent + QLatin1Char('\\') + name, name, false)) return false;
  Sender->edtName->clear();
  Sender->edtName->setFocus();
  return true;
}

void TfrmPdmProductMtn::actUpdateNodeExecute() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node || node == ProductRootNode) return;
  TfrmPdmProductNode dialog(this);
  dialog.edtName->setText(node->text(0));
  dialog.OnAction = [this](TfrmPdmProductNode* Sender) { return RenameNodeFromDialog(Sender); };
  dialog.ShowModal();
}

bool TfrmPdmProductMtn::RenameNodeFromDialog(TfrmPdmProductNode* Sender) {
  QTreeWidgetItem* node = SelectedNode();
  const QString name = Sender->edtName->text().trimmed();
  // A name that is unchanged, or differs in capitals alone, closes the dialog without a call to
  // the server.
  if (!node || name.compare(node->text(0), Qt::CaseInsensitive) == 0) {
    Sender->SetModalResult(mrOk);
    return true;
  }
  if (name.contains(QLatin1Char('\\'))) {
    VelDialogs::ShowWarning(NameRefusal());
    return false;
  }
  const QString parent = GetNodePath(node->parent());
  const QString path = parent.isEmpty() ? name : parent + QLatin1Char('\\') + name;
  TVelParameters session(GetNodeParamstr(GetNodeInfo(node).NodeId));
  // The old path is read from the tree, so this must come before setText below. Renaming A\B to C
  // sends A\B as sOldName and A\C as sName, while the short name fields receive just C.
  session.SetValue(QStringLiteral("sOldName"), GetNodePath(node));
  session.SetValue(QStringLiteral("sName"), path);
  for (const char* field : {"sShortName", "sItemName", "sNodeName"}) session.SetValue(QString::fromLatin1(field), name);
  session.SetValue(QStringLiteral("sOriginNodeName"), node->text(0));
  session.SetValue(PmText("会话信息.操作名称"), PmText("修改"));
  session.SetValue(PmText("会话信息.操作表名"), FNodeTableName);
  if (CallUpdateProductNode(session) != 1) return false;
  node->setText(0, name);
  // The cache remembers the name each node had. Left as it was, a later row whose path uses the
  // old name would be hung below the renamed node.
  FCache.Clear();
  TPdmNodeInfo info = GetNodeInfo(node);
  // A node without a row stays without one; writing its info back would store an id slot and make
  // it look like a node that has a row.
  if (info.NodeId != -1) {
    info.Name = path;
    SetNodeInfo(node, info);
  }
  Sender->SetModalResult(mrOk);
  if (frmProductInfo) frmProductInfo->SetProductName(name);
  // Documents are found by the node's name, so the list is asked for again under the new one.
  RefreshFiles();
  return true;
}

void TfrmPdmProductMtn::actDeleteNodeExecute() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node || node == ProductRootNode) return;
  // Only a leaf may go. Deleting a tree item deletes its children with it, so without this test
  // the branch would vanish from the tree after a request that named a single row.
  if (node->childCount() > 0) {
    VelDialogs::ShowWarning(PmText("当前产品有下属的子节点，请先删除下属子节点后再删除当前节点。"));
    return;
  }
  if (VelDialogs::MessageBox(PmText("是否确定需要删除当前节点？"), PmText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  TVelParameters session(GetNodeParamstr(GetNodeInfo(node).NodeId));
  session.SetValue(PmText("会话信息.操作名称"), PmText("删除"));
  session.SetValue(PmText("会话信息.操作表名"), FNodeTableName);
  SetSessionParamstr(session.Str());
  QVariant rows;
  LastCall.rstno = VelPdmDataCall(QStringLiteral("delete"), FNodeSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rows,
                                  &LastCall.rststr);
  if (LastCall.rstno == 0) return;
  // Cleared before the node is freed, since the cache may hold a pointer to it.
  FCache.Clear();
  delete node;
  UpdateButtonState();
}

void TfrmPdmProductMtn::actEditProductExecute() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node) return;
  // Turning to this page can run pgcMainChange, which shows the node in view mode. Edit mode is
  // therefore set after it; the other way round the pane would fall back to viewing.
  pgcMain->setCurrentIndex(0);
  TfrmPdmProductInfo* pane = Pane(frmProductInfo, 0);
  if (splRight->sizes().value(1) == 0) splRight->setSizes({2, 1});
  pane->SetViewMode(false);
  const TPdmNodeInfo info = GetNodeInfo(node);
  pane->NodeId = info.NodeId;
  pane->SetProductId(info.ProductId);
}

// Hangs Node below Target, on the server first and then in the tree. The new path is the target's
// path plus the node's own name: A\B dropped on C becomes C\B, and dropped on the top node it
// becomes B. A false answer leaves the tree as it was.
bool TfrmPdmProductMtn::MoveNode(QTreeWidgetItem* Node, QTreeWidgetItem* Target) {
  if (!Node || !Target) return false;
  const TPdmNodeInfo info = GetNodeInfo(Node);
  // This also stops the top node, which has no row, so Node->parent() further down is not null.
  if (info.NodeId == -1) return false;
  // A node hung below itself or one of its descendants would cut the branch off from the top node
  // and close it into a ring.
  if (IsSameOrBelow(Target, Node)) {
    VelDialogs::ShowWarning(MoveRefusal());
    return false;
  }
  const QString target = GetNodePath(Target);
  const QString path = target.isEmpty() ? Node->text(0) : target + QLatin1Char('\\') + Node->text(0);
  TVelParameters session(GetNodeParamstr(info.NodeId));
  session.SetValue(QStringLiteral("sOldName"), GetNodePath(Node));
  session.SetValue(QStringLiteral("sName"), path);
  session.SetValue(PmText("会话信息.操作表名"), FNodeTableName);
  if (CallUpdateProductNode(session) == 0) return false;
  QTreeWidgetItem* parent = Node->parent();
  parent->removeChild(Node);
  Target->addChild(Node);
  FCache.Clear();
  TPdmNodeInfo moved = info;
  moved.Name = path;
  SetNodeInfo(Node, moved);
  // Taking the node out of the tree made another item current, so the moved node is selected again
  // for the commands that follow.
  SelectNode(Node);
  return true;
}

// Sets which node commands are open for the current node. UpdateButtonState calls it too, so the
// actions are right even before the menu opens. The top node can take children but cannot be
// renamed, deleted or edited, and without a current node nothing set here is enabled.
void TfrmPdmProductMtn::pmNodePopup() {
  QTreeWidgetItem* node = SelectedNode();
  const bool below = node && node != ProductRootNode;
  Action(PmText("新建..."))->setEnabled(node != nullptr);
  Action(PmText("修改"))->setEnabled(below);
  Action(PmText("删除"))->setEnabled(below);
  Action(PmText("属性编辑"))->setEnabled(below);
  for (const char* c : {"借用", "上传文件", "上传文件并构建目录", "分发"}) Action(PmText(c))->setEnabled(node != nullptr);
  // Uploading into the top node files nothing.
  Action(PmText("上传文件"))->setEnabled(below);
}

void TfrmPdmProductMtn::UpdateButtonState() {
  TVelFunctionForm::UpdateButtonState();
  // Until the constructor has filled the command list, Action would answer null and pmNodePopup
  // would use it.
  if (FActions.isEmpty()) return;
  pmNodePopup();
}

void TfrmPdmProductMtn::tvNodesClick() {
  ShowFiles(QVariant());
  UpdateButtonState();
  RefreshFiles();
  ShowNodeInfo(SelectedNode());
}

// Hands the node to panes that already exist and makes none. The product pane is always kept
// current and put back into view mode, so choosing another node leaves editing. The borrow pane is
// served only while its page is in front; pgcMainChange catches up when the user turns to it.
void TfrmPdmProductMtn::ShowNodeInfo(const QTreeWidgetItem* Node) {
  if (!Node) return;
  const TPdmNodeInfo info = GetNodeInfo(Node);
  if (frmProductInfo) {
    frmProductInfo->SetViewMode(true);
    frmProductInfo->NodeId = info.NodeId;
    frmProductInfo->SetProductId(info.ProductId);
    frmProductInfo->SetProductName(Node->text(0));
  }
  if (frmBorrow && pgcMain->currentIndex() == 3) frmBorrow->SetProductName(Node->text(0));
}

// ---- documents and panes ---------------------------------------------------------

void TfrmPdmProductMtn::RefreshFiles() {
  if (!frmFiles) return;
  ShowFiles(QVariant());
  QTreeWidgetItem* node = SelectedNode();
  if (!node || node == ProductRootNode) return;
  TVelParameters set;
  set.SetValue(QStringLiteral("wherestr"), QStringLiteral(" WHERE %1.sGroup = %2").arg(FFileTableName, VelSqlQuoted(node->text(0))));
  set.SetValue(PmText("会话信息.操作名称"), PmText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), FFileSchema->GlobalParamstr(), RecordParamstr(), set.Str(), rows) == 1)
    ShowFiles(rows);
}

QVariant TfrmPdmProductMtn::FileRowValue(const QString& Field) const {
  const TVelRecordsetPtr rows = FileGrid() ? FileGrid()->DataSet() : TVelRecordsetPtr();
  // Without a current row the answer is a null value, which FileRowChanged turns into id 0 and an
  // empty name.
  if (!rows || rows->IsEmpty() || rows->Eof() || rows->Bof()) return QVariant();
  const int i = rows->FieldIndex(FFileTableName + QLatin1Char('_') + Field);
  return i >= 0 ? rows->Value(i) : QVariant();
}

// Passes the current document to the pane in front and to no other; a pane behind receives it from
// pgcMainChange when its page is opened. FileName is set before SetFileId, which may list the
// versions at once.
void TfrmPdmProductMtn::FileRowChanged() {
  if (frmFileInfo && pgcMain->currentIndex() == 1) frmFileInfo->SetFileId(FileRowValue(QStringLiteral("rid")).toLongLong());
  if (frmFileHistory && pgcMain->currentIndex() == 2) {
    frmFileHistory->FileName = FileRowValue(QStringLiteral("sName")).toString();
    frmFileHistory->SetFileId(FileRowValue(QStringLiteral("rid")).toLongLong());
  }
}

// Makes the pane on first use and stores it in the caller's member through the reference, so later
// calls answer the same one. The global parameters must be set before FormInit, and the pane joins
// its page after that. The window's destructor deletes the pane.
template <class TPane>
TPane* TfrmPdmProductMtn::Pane(TPane*& Field, int Page) {
  if (!Field) {
    Field = new TPane();
    Field->SetGlobalParamstr(GlobalParamstr());
    Field->FormInit();
    Field->EmbedInto(pnl_pages[Page]);
  }
  return Field;
}

void TfrmPdmProductMtn::pgcMainChange(int Index) {
  // The page control may report a change before FormInit has run, when there are no parameters or
  // schemas to build a pane with.
  if (!FFileSchema) return;
  switch (Index) {
    case 0:
      Pane(frmProductInfo, 0);
      ShowNodeInfo(SelectedNode());
      break;
    case 1:
      Pane(frmFileInfo, 1)->pnlControls->setEnabled(false);
      FileRowChanged();
      break;
    case 2:
      Pane(frmFileHistory, 2);
      FileRowChanged();
      break;
    case 3:
      Pane(frmBorrow, 3);
      if (SelectedNode()) frmBorrow->SetProductName(SelectedNode()->text(0));
      break;
    default:
      break;
  }
}

void TfrmPdmProductMtn::pgcLeftChange(int Index) {
  // The query page's editor is built once, when the page is first opened. If the schema has no
  // form to offer, nothing is built and a later call tries again, which btnQueryClick relies on
  // when it calls this itself.
  if (Index != 1 || FQueryEditor || !FProductFileSchema) return;
  TVelFormInfo* form = FProductFileSchema->Forms().GBF();
  if (!form) return;
  FQueryEditor = std::make_unique<TVelQueryEditor>(pnlQuery, form);
  FQueryEditor->SetEmbeded(true);
  FQueryEditor->SetGlobalParamstr(GlobalParamstr());
  FQueryEditor->Initialize();
}

void TfrmPdmProductMtn::btnQueryClick() {
  if (!FQueryEditor) pgcLeftChange(1);
  if (!FQueryEditor || !frmFiles) return;
  TVelParameters set(FQueryEditor->GetSessionParamstr());
  set.SetValue(PmText("会话信息.操作名称"), PmText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), FFileSchema->GlobalParamstr(), RecordParamstr(), set.Str(), rows) == 1)
    ShowFiles(rows);
}

void TfrmPdmProductMtn::StatusNodeClick(QObject*) {
  if (!FActionNodes || !frmFiles) return;
  FActionNodes->SetSessionParamstr(SessionParamstr());
  FActionNodes->SetRecordParamstr(RecordParamstr());
  QVariant rec;
  const TVelActionResult result = FActionNodes->Execute(rec);
  // An action node answers in one of two ways handled here. Parameters become the session of a
  // fresh document query, with the operation name set last so that it overrides one the node
  // supplied; a recordset is shown as it is. Other results leave the list alone.
  if (result == arParameter) {
    TVelParameters& session = SessionParam();
    session.Clear();
    session.AddParamstr(rec);
    session.SetValue(PmText("会话信息.操作名称"), PmText("查询"));
    QVariant rows;
    if (VelPdmDataCall(QStringLiteral("query"), FFileSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rows) == 1)
      ShowFiles(rows);
  } else if (result == arRecordset) {
    ShowFiles(rec);
  }
}

// ---- documents -------------------------------------------------------------------

TVelDBGrid* TfrmPdmProductMtn::FileGrid() const { return frmFiles ? frmFiles->DBGrid() : nullptr; }

QString TfrmPdmProductMtn::CurrentUser() const { return GlobalParam->GetValue(PmText("用户信息.用户姓名")).toString(); }

// The single way rows reach the document list in this window, so the buttons and the count below
// always match it. A null value empties the list and the count shows 0.
void TfrmPdmProductMtn::ShowFiles(const QVariant& Rows) {
  if (!frmFiles) return;
  frmFiles->DBGrid()->SetRecordset(Rows);
  frmFiles->UpdateButtonState();
  const TVelRecordsetPtr rows = frmFiles->DBGrid()->DataSet();
  stbStatus->setText(PmText("共 %1 个文件").arg(rows ? rows->RecordCount() : 0));
}

void TfrmPdmProductMtn::actUploadFileExecute() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node) return;
  const QStringList files = VelFileDialogs::OpenFileNames(this, PmText("上传文件"), PmText("所有文件(*.*)|*.*"));
  if (!files.isEmpty()) UploadIntoNodes(files, false);
}

void TfrmPdmProductMtn::actUploadDirectoryExecute() {
  if (!SelectedNode()) return;
  const QStringList files = VelFileDialogs::OpenFileNames(this, PmText("上传文件并构建目录"), PmText("所有文件(*.*)|*.*"));
  if (!files.isEmpty()) UploadIntoNodes(files, true);
}

// Uploads the files one at a time with the node's name as their sGroup, or, with OneNodePerFile,
// each under its own name, adding a child node for it. A failed file does not stop the others.
void TfrmPdmProductMtn::UploadIntoNodes(const QStringList& Files, bool OneNodePerFile) {
  QTreeWidgetItem* node = SelectedNode();
  if (!node || !frmFiles) return;
  // A node without product information takes no documents.
  if (!OneNodePerFile && GetNodeInfo(node).ProductId <= 0) return;
  for (const QString& file : Files) {
    // completeBaseName drops only the last extension: pump.v2.pdf gives the title pump.v2.
    const QString title = OneNodePerFile ? QFileInfo(file).completeBaseName() : node->text(0);
    if (frmFiles->UploadFiles({file}, {title}, QString(), QString(), QStringLiteral("sGroup")) == 0 || !OneNodePerFile) continue;
    // Treating a title with "\" as present keeps AddNode from reading it as a path of several
    // nodes. Children are compared without regard to capitals, so a.pdf and a.dwg share the node
    // "a" that the first of them made.
    bool present = title.contains(QLatin1Char('\\'));
    for (int i = 0; !present && i < node->childCount(); ++i) present = node->child(i)->text(0).compare(title, Qt::CaseInsensitive) == 0;
    const QString path = GetNodePath(node);
    if (!present) AddNode(path.isEmpty() ? title : path + QLatin1Char('\\') + title, title, false);
  }
  frmFiles->UpdateButtonState();
}

void TfrmPdmProductMtn::actDownloadProductExecute() {
  QString folder = SelectedPath;
  // The dialog starts from the folder chosen last time, and SelectedPath changes only after a
  // confirmed choice.
  if (!SelectDirectoryDialog(PmText("下载"), PmText("请选择文件保存位置"), folder) || folder.isEmpty()) return;
  SelectedPath = folder;
  DownloadBranch(folder);
}

void TfrmPdmProductMtn::DownloadBranch(const QString& Folder) {
  QTreeWidgetItem* node = SelectedNode();
  if (!node || !frmFiles) return;
  // The node and its branch, depth first, each with its folder below the
  // chosen one: node names become folder names of one part each.
  struct TBranchNode {
    QString Name;
    QString Folder;
  };
  const QString base = QDir::cleanPath(Folder);
  QList<TBranchNode> nodes;
  // A std::function, because the lambda has to call itself by name. The selected node uses the
  // chosen folder directly: with D:/out chosen for A, its child B goes to D:/out/B and B's child C
  // to D:/out/B/C.
  const std::function<void(QTreeWidgetItem*, const QString&)> collect = [&](QTreeWidgetItem* n, const QString& folder) {
    nodes.append({n->text(0), folder});
    for (int i = 0; i < n->childCount(); ++i)
      collect(n->child(i), folder + QLatin1Char('/') + VelFileStoreClient::SafeBaseName(n->child(i)->text(0)));
  };
  collect(node, base);
  TVelProgressInfo progress;
  progress.Show(PmText("下载"), 0, TVelProgressStyle::psNormal, true, true);
  progress.SetText(PmText("正在读取文件列表"));
  QStringList groups;
  // One query fetches the documents of the whole branch; the loops below then share the rows out
  // by name. Two nodes of the same name each get a copy in their own folder.
  for (const TBranchNode& n : nodes) groups << VelSqlQuoted(n.Name);
  TVelParameters& session = SessionParam();
  session.Clear();
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral(" WHERE %1.sGroup IN (%2)").arg(FFileTableName, groups.join(QStringLiteral(", "))));
  session.SetValue(PmText("会话信息.操作名称"), PmText("查询"));
  QVariant result;
  if (VelPdmDataCall(QStringLiteral("query"), FFileSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), result) != 1) return;
  const TVelRecordsetPtr rows = VarToRecordset(result);
  if (!rows) return;
  progress.SetMax(rows->RecordCount());
  const QString prefix = FFileTableName + QLatin1Char('_');
  // Every node gets its folder, so the download shows the whole branch.
  for (const TBranchNode& n : nodes) QDir().mkpath(n.Folder);
  for (const TBranchNode& n : nodes) {
    for (rows->First(); !rows->Eof(); rows->Next()) {
      if (rows->AsString(prefix + QStringLiteral("sGroup")).compare(n.Name, Qt::CaseInsensitive) != 0) continue;
      // A name from the server stays one file inside its folder.
      const QString file = n.Folder + QLatin1Char('/') + VelFileStoreClient::SafeBaseName(rows->AsString(prefix + QStringLiteral("sName")));
      if (!QDir::cleanPath(file).startsWith(base + QLatin1Char('/'))) continue;
      // A file that may not be replaced is passed over but still counted, so the progress bar
      // keeps moving.
      if (!VelFileStoreClient::MayReplace(file)) {
        progress.StepIt();
        continue;
      }
      progress.SetText(PmText("正在下载文件: ") + QDir::toNativeSeparators(file));
      // Stopping ends the whole download; files already fetched stay where they are.
      if (progress.Abort()) return;
      QDir().mkpath(n.Folder);
      frmFiles->FileManager().Download(rows->AsInteger(prefix + QStringLiteral("rid")), file, PmText("下载"));
      progress.StepIt();
    }
  }
  progress.Hide();
}

// Files the chosen documents under Target by rewriting their sGroup, one update each. Stopping
// midway keeps the updates already made. The rows stay in the list with their new group until the
// list is next loaded.
void TfrmPdmProductMtn::MoveDocuments(QTreeWidgetItem* Target) {
  if (!Target || !frmFiles || GetNodeInfo(SelectedNode()).NodeId == -1) return;
  TVELDBGrids* grid = frmFiles->Grid();
  const TVelRecordsetPtr rows = grid->DataSet();
  if (!rows || rows->IsEmpty()) return;
  QVector<TVelBookmark> selected = grid->SelectedBookmarks();
  // With no rows marked, the current row is the one moved.
  if (selected.isEmpty()) selected << rows->Bookmark();
  const QString prefix = FFileTableName + QLatin1Char('_');
  TVelProgressInfo progress;
  progress.Show(PmText("修改..."), int(selected.size()), TVelProgressStyle::psNormal, true, true);
  for (int i = 0; i < selected.size(); ++i) {
    progress.SetText(PmText("正在修改 (%1 / %2)").arg(i + 1).arg(selected.size()));
    if (progress.Abort()) break;
    if (!rows->GotoBookmark(selected[i])) continue;
    TVelParameters session;
    // The update sends the full record, with the table prefix cut from the names. sGroup is set
    // after this loop, otherwise the old value would overwrite the target's name.
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString name = rows->FieldDef(f).Name;
      session.SetValue(name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name, rows->Value(f));
    }
    session.SetValue(QStringLiteral("sGroup"), Target->text(0));
    session.SetValue(PmText("会话信息.操作表名"), FFileTableName);
    session.SetValue(PmText("会话信息.操作名称"), PmText("修改"));
    QVariant answer;
    if (VelPdmDataCall(QStringLiteral("update"), FFileSchema->GlobalParamstr(), RecordParamstr(), session.Str(), answer) == 1) {
      // The grid must stand on the row of the bookmark before the field is set. Only a successful
      // update reaches this, so the list shows what the server stored.
      grid->Set_Row(rows->RecNo());
      grid->SetFieldValue(prefix + QStringLiteral("sGroup"), Target->text(0));
    }
    progress.StepIt();
  }
  progress.Hide();
}

void TfrmPdmProductMtn::actBorrowExecute() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node) return;
  QStringList entries;
  if (!ShowBorrowDialog(FNodeSchema->GlobalParamstr(), FNodeSchema.get(), entries) || entries.isEmpty()) return;
  // The first entry is the chosen branch's own name. The comparison is by name, not by path,
  // because a node's documents also go by its name.
  if (entries.first().compare(node->text(0), Qt::CaseInsensitive) == 0) {
    VelDialogs::ShowInfo(PmText("不能对自己进行借用。"));
    return;
  }
  BorrowNodes(entries);
}

void TfrmPdmProductMtn::BorrowNodes(const QStringList& Entries) {
  QTreeWidgetItem* node = SelectedNode();
  if (!node) return;
  const QString path = GetNodePath(node);
  TVelProgressInfo progress;
  progress.Show(PmText("借用..."), int(Entries.size()), TVelProgressStyle::psNormal, true, true);
  // Entries come parent first, so each new node finds its parent already in the tree. With P\Q
  // selected, X and X\Y become P\Q\X and P\Q\X\Y. All are marked as borrowed, and an entry that
  // fails does not stop the rest.
  for (const QString& entry : Entries) {
    progress.SetText(PmText("正在处理借用：") + entry);
    if (progress.Abort()) break;
    AddNode(path.isEmpty() ? entry : path + QLatin1Char('\\') + entry, entry, true);
    progress.StepIt();
  }
  progress.Hide();
}

// ---- structure import --------------------------------------------------------------

void TfrmPdmProductMtn::actLoadFromExcelExecute() {
  // Level codes have meaning within one import only. The list is emptied before the loader starts
  // and on both ways out, so that a code from an earlier sheet cannot serve as a parent.
  LoadingBomInfos.clear();
  Tfrm_sys_data_loader loader(this);
  loader.SetGlobalParamstr(GlobalParamstr());
  loader.SetFunctionSchema(FunctionSchema().get());
  loader.SetGridName(PmText("产品结构"));
  loader.SetAllowUpdateMode(false);
  loader.SetOnLoad([this](QObject* Sender, TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
    LoadBomRow(Sender, LoadParam, Success, ErrorMsg);
  });
  try {
    loader.FormInit();
    loader.ShowModal();
  } catch (...) {
    LoadingBomInfos.clear();
    throw;
  }
  LoadingBomInfos.clear();
}

// Called by the loader for each row. The level code is turned into a path through the rows kept so
// far: after "1" Pump, the row "1.1" Rotor is stored as Pump\Rotor. Parents must therefore stand
// above their children in the sheet. Success is set only at the end; a failure leaves its text in
// ErrorMsg.
void TfrmPdmProductMtn::LoadBomRow(QObject*, TVelParameters& LoadParam, bool& Success, QString& ErrorMsg) {
  const QString code = LoadParam.GetValue(QStringLiteral("sLevelCode")).toString();
  const QString name = LoadParam.GetValue(QStringLiteral("sNodeName")).toString().trimmed();
  // Kept before anything can fail, so later rows find their parent.
  LoadingBomInfos.append({code, name});
  try {
    TVelParameters& session = SessionParam();
    session.Clear();
    session.SetValue(QStringLiteral("sName"), VelResolveLevelPath(LoadingBomInfos, code.trimmed()));
    session.SetValue(QStringLiteral("sShortName"), name);
    session.SetValue(QStringLiteral("sIsBorrow"), PmText("否"));
    session.SetValue(PmText("会话信息.操作表名"), FNodeTableName);
    session.SetValue(PmText("会话信息.操作名称"), PmText("增加"));
    QVariant rows;
    QString message;
    // The last argument keeps the call from showing its own message, since the text goes back to
    // the loader with the row.
    if (VelPdmDataCall(QStringLiteral("insert"), FNodeSchema->GlobalParamstr(), RecordParamstr(), SessionParamstr(), rows, &message, true) != 1) {
      ErrorMsg = message;
      return;
    }
    if (const TVelRecordsetPtr rs = VarToRecordset(rows); rs && !rs->IsEmpty()) {
      rs->First();
      AddNodeFromRecord(ProductRootNode, rs);
    }
    Success = true;
  } catch (const EVelError& e) {
    ErrorMsg = e.Message();
  }
}

void TfrmPdmProductMtn::actShareNodeExecute() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node || !frmFiles) return;
  TVelParameters set;
  // Gathers the documents filed under this node's name; those of its child nodes are not included.
  set.SetValue(QStringLiteral("wherestr"), QStringLiteral(" WHERE %1.sGroup = %2").arg(FFileTableName, VelSqlQuoted(node->text(0))));
  set.SetValue(PmText("会话信息.操作名称"), PmText("查询"));
  QVariant result;
  if (VelPdmDataCall(QStringLiteral("query"), FFileSchema->GlobalParamstr(), RecordParamstr(), set.Str(), result) != 1) return;
  const TVelRecordsetPtr rows = VarToRecordset(result);
  if (!rows || rows->IsEmpty()) {
    VelDialogs::ShowInfo(PmText("当前目录下没有需要进行分发的文件。"));
    return;
  }
  QStringList users;
  QString grant;
  // Users are asked for only once there is something to share. Cancelling the choice or picking
  // nobody ends the command without a change.
  if (!SelectShareUsers(frmFiles->LoadAllUsers(), users, grant) || users.isEmpty()) return;
  const QString prefix = FFileTableName + QLatin1Char('_');
  TVelProgressInfo progress;
  progress.Show(PmText("传阅..."), rows->RecordCount(), TVelProgressStyle::psNormal, true, true);
  for (rows->First(); !rows->Eof(); rows->Next()) {
    progress.SetText(PmText("正在进行传阅"));
    if (progress.Abort()) break;
    // Only the owner circulates a document; the others' stay as they are.
    if (rows->AsString(prefix + QStringLiteral("hOwner")).compare(CurrentUser(), Qt::CaseInsensitive) == 0)
      frmFiles->FileManager().Share(rows->AsInteger(prefix + QStringLiteral("rid")), users, grant);
    // Documents of other owners are counted too, because the bar's length is the number of rows,
    // not of shared documents.
    progress.StepIt();
  }
  progress.Hide();
}
