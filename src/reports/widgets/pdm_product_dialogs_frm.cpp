/*
 * Builds the dialogs and panes around the product tree: naming a node, borrowing a branch, and
 * showing a product, its borrowings, a file and the file's history. The tree helpers turn paths
 * joined by "\" into nodes and nodes back into paths. The panes share one pattern: FormInit loads
 * a function schema and builds an editor or grid from it, and a setter for the product or file
 * then queries the server through VelPdmDataCall and fills that control. Global parameters
 * therefore have to be set before FormInit, and FormInit has to run before the setters.
 */
#include "reports/widgets/pdm_product_dialogs_frm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelImageList.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/VelFileManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString PdText(const char* utf8) { return QString::fromUtf8(utf8); }

// The fields of a row under their names without the table's prefix
// (capitals ignored when the prefix is compared).
void AddUnprefixed(TVelParameters& Target, const TVelRecordsetPtr& Rows, const QString& Prefix) {
  // Reads the recordset's current row, so callers move to a row first. With the prefix "sys_file_"
  // a field "sys_file_sName" is stored as "sName"; a field without the prefix keeps its full name.
  for (int i = 0; i < Rows->FieldCount(); ++i) {
    const QString name = Rows->FieldDef(i).Name;
    const QString own = name.startsWith(Prefix, Qt::CaseInsensitive) ? name.mid(Prefix.size()) : name;
    Target.SetValue(own, Rows->Value(i));
  }
}

// The function name has to be in Global already, as it tells which function the schema is for. The
// panes take the schema's own GlobalParamstr back afterwards and use that for their queries.
std::unique_ptr<TVelFunctionSchema> SchemaOf(TVelParameters& Global) {
  auto schema = std::make_unique<TVelFunctionSchema>();
  schema->SetGlobalParamstr(Global.Str());
  schema->Initialize();
  return schema;
}

// The panes' editors: two inputs 200 pixels wide to a line.
std::unique_ptr<TVelFlatEditor> FlatEditorOn(QWidget* Panel, TVelFormInfo* Form, const QVariant& Global, TVelFunctionSchema* Schema) {
  auto editor = std::make_unique<TVelFlatEditor>(Panel, Form);
  editor->SetControlCountPerLine(2);
  editor->SetInputControlWidth(200);
  editor->SetGlobalParamstr(Global);
  editor->SetFunctionSchema(Schema);
  editor->Initialize();
  return editor;
}

QPushButton* Button(const char* Name, const char* Caption, QWidget* Parent) {
  auto* b = new QPushButton(PdText(Caption), Parent);
  b->setObjectName(QString::fromLatin1(Name));
  // Keeps Enter in a dialog from pressing whichever button Qt picks; a dialog that wants Enter to
  // confirm arranges it itself.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

// ---- the product tree ------------------------------------------------------

QTreeWidgetItem* VelPlaceProductNode(QTreeWidgetItem* Start, const QString& Path, TPdmNodeCache& Cache) {
  // The names of the path, each trimmed, a closing "\" implied (as
  // SplitWideText reads it), viewed in place one after the other: a tree of
  // many rows copies only the names it makes nodes of.
  const QStringView path(Path);
  int count = 0;
  // "A\B" has one separator and no closing one, so 1 + 1 = 2 names; "A\B\" has two separators and
  // the closing one adds nothing, so also 2. An empty path has 0 names and returns Start.
  if (!path.isEmpty()) count = int(path.count(QLatin1Char('\\'))) + (path.endsWith(QLatin1Char('\\')) ? 0 : 1);
  QTreeWidgetItem* current = Start;
  // New nodes take over the start node's icon, so it has to be set before the first path is
  // placed.
  const QIcon icon = Start->icon(0);
  const auto remember = [&](int position, QTreeWidgetItem* node, const QString& name) {
    // Levels deeper than the cache are not remembered; they are found by the search through the
    // children instead.
    if (position >= TPdmNodeCache::Size) return;
    Cache.Nodes[size_t(position)] = node;
    Cache.Names[size_t(position)] = name;
  };
  // A node is filled before it joins its parent (nothing to tell a view yet).
  const auto make = [&](int position, QStringView text) {
    const QString name = text.toString();
    auto* node = new QTreeWidgetItem();
    node->setText(0, name);
    if (!icon.isNull()) node->setIcon(0, icon);
    current->addChild(node);
    remember(position, node, name);
    return node;
  };
  qsizetype from = 0;
  for (int i = 0; i < count; ++i) {
    qsizetype to = path.indexOf(QLatin1Char('\\'), from);
    if (to < 0) to = path.size();
    const QStringView part = path.sliced(from, to - from).trimmed();
    from = to + 1;
    // The last name always becomes a new node, even beside one of the same name, because each path
    // stands for a row of its own. Parents have to come before their children: "A\B" followed by
    // "A" would leave two nodes "A", one made on the way to B and one for the row.
    if (i == count - 1) return make(i, part);
    QTreeWidgetItem* found = nullptr;
    // Rows sorted by path mostly share their upper levels with the row before, so the last node of
    // each level is tried before the children are searched. The parent check rejects a node of the
    // same name in another branch. The cached nodes are dereferenced here, so a cache must not
    // outlive the nodes it points to. After two rows "A" a path "A\B" lands under the second one,
    // which the cache holds.
    if (i < TPdmNodeCache::Size && Cache.Nodes[size_t(i)] && Cache.Nodes[size_t(i)]->parent() == current && Cache.Names[size_t(i)] == part)
      found = Cache.Nodes[size_t(i)];
    for (int c = 0; !found && c < current->childCount(); ++c)
      if (current->child(c)->text(0) == part) {
        found = current->child(c);
        remember(i, found, part.toString());
      }
    current = found ? found : make(i, part);
  }
  return current;
}

QString VelProductNodePath(const QTreeWidgetItem* Node) {
  QStringList parts;
  // Stops at the node without a parent, so the root's caption is not part of the path and the root
  // itself gives an empty string.
  for (const QTreeWidgetItem* n = Node; n && n->parent(); n = n->parent()) parts.prepend(n->text(0));
  return parts.join(QLatin1Char('\\'));
}

QStringList VelProductBranchPaths(const QTreeWidgetItem* Node) {
  QStringList out;
  if (!Node) return out;
  // A std::function, because the lambda has to call itself by name. Parents are listed before
  // their children, and the paths start at the chosen node, not at the root: for B under A with a
  // child C the result is "B", "B\C".
  const std::function<void(const QTreeWidgetItem*, const QString&)> walk = [&](const QTreeWidgetItem* n, const QString& path) {
    out << path;
    for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), path + QLatin1Char('\\') + n->child(i)->text(0));
  };
  walk(Node, Node->text(0));
  return out;
}

// Climbs the dotted code one part at a time and puts the parents' names in front. With the rows
// ("1", "A") and ("1.2", "B") the code "1.2" finds B, resolves "1" to A and returns "A\B". The
// empty code ends the recursion.
QString VelResolveLevelPath(const QList<QPair<QString, QString>>& Rows, const QString& Code) {
  if (Code.isEmpty()) return QString();
  const auto row = std::find_if(Rows.begin(), Rows.end(), [&](const QPair<QString, QString>& r) { return r.first == Code; });
  // Raised for a parent as well: a code "1.2" without a row for "1" fails, so the rows have to
  // hold each level above a code.
  if (row == Rows.end()) throw EVelError(PdText("无法找到层次 %1 的定义").arg(Code));
  QStringList parts;
  for (const QString& p : Code.split(QLatin1Char('.'))) parts << p.trimmed();
  parts.removeLast();
  const QString parent = VelResolveLevelPath(Rows, parts.join(QLatin1Char('.')).trimmed());
  return parent.isEmpty() ? row->second : parent + QLatin1Char('\\') + row->second;
}

int VelPdmDataCall(const QString& Method, const QVariant& Global, const QVariant& Record, const QVariant& Session, QVariant& Rows,
                   QString* Message, bool Silent) {
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(Global)));
  proxy.SetSilenceMode(Silent);
  int rstno = 0;
  QString rststr;
  int result = 0;
  // A method name other than these four makes no call and returns 0, the value the save treats as
  // failure.
  if (Method == QLatin1String("query")) result = proxy.query(Global, Record, Session, rstno, rststr, Rows);
  else if (Method == QLatin1String("insert")) result = proxy.insert(Global, Record, Session, rstno, rststr, Rows);
  else if (Method == QLatin1String("update")) result = proxy.update(Global, Record, Session, rstno, rststr, Rows);
  else if (Method == QLatin1String("delete")) result = proxy.delete_(Global, Record, Session, rstno, rststr, Rows);
  if (Message) *Message = rststr;
  return result;
}

// ---- "节点" ---------------------------------------------------------------

TfrmPdmProductNode::TfrmPdmProductNode(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PdText("节点"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(PdText("请输入节点名称"), this);
  edtName = new QLineEdit(this);
  edtName->setObjectName(QStringLiteral("edtName"));
  label->setBuddy(edtName);
  layout->addWidget(label);
  layout->addWidget(edtName);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = Button("btnOK", "确定", this);
  BitBtn2 = Button("BitBtn2", "取消", this);
  buttons->addWidget(btnOK);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPdmProductNode::btnOKClick);
  // Enter goes through the button's click, so it passes the same check for an empty name as the
  // mouse.
  connect(edtName, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(300, 110);
}

void TfrmPdmProductNode::btnOKClick() {
  if (edtName->text().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(PdText("请输入节点名称"));
    return;
  }
  // The dialog does not close itself here: the handler decides what happens with the name, and
  // without a handler a valid name has no effect.
  if (OnAction) OnAction(this);
}

// ---- "借用" ---------------------------------------------------------------

TfrmPdmProductBorrowDlg::TfrmPdmProductBorrowDlg(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PdText("借用"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(PdText("请选择需要进行借用的产品节点："), this));
  tvNodes = new QTreeWidget(this);
  tvNodes->setObjectName(QStringLiteral("tvNodes"));
  tvNodes->header()->hide();
  tvNodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(tvNodes, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = Button("btnOK", "确定", this);
  btnOK->setDefault(true);
  btnCancel = Button("btnCancel", "取消", this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(tvNodes, &QTreeWidget::currentItemChanged, this, &TfrmPdmProductBorrowDlg::tvNodesChange);
  // Nothing is selected yet; tvNodesChange enables the button once a node below the root is
  // current.
  btnOK->setEnabled(false);
  resize(360, 420);
}

TfrmPdmProductBorrowDlg::~TfrmPdmProductBorrowDlg() = default;

// The global parameters and FunctionSchema have to be set before this runs, since the icon folder
// and the query come from them. Without a schema only the root node is shown.
bool TfrmPdmProductBorrowDlg::FormInit() {
  const bool result = TVelForm::FormInit();
  FImageList = std::make_unique<TVelImageList>(TVelParameters(GlobalParamstr()).GetValue(PdText("运行信息.Icon目录")).toString());
  ProductRootNode = new QTreeWidgetItem(tvNodes, QStringList{PdText("产品结构")});
  // Set before the rows are placed, as VelPlaceProductNode copies this icon to the nodes it makes.
  ProductRootNode->setIcon(0, FImageList->IconByName(PdText("分类")));
  if (FunctionSchema) {
    TVelParameters session;
    session.SetValue(PdText("会话信息.操作名称"), PdText("查询"));
    QVariant rows;
    if (VelPdmDataCall(QStringLiteral("query"), FunctionSchema->GlobalParamstr(), TVelParameters().Str(), session.Str(), rows) == 1) {
      if (TVelRecordsetPtr rs = VarToRecordset(rows))
        for (rs->First(); !rs->Eof(); rs->Next()) {
          // One cache serves the whole run, so a row finds its parents from the row before without
          // searching the children again.
          VelPlaceProductNode(ProductRootNode, rs->AsString(PdText("pdm_node_sName")), FCache);
          tvNodesChange();
        }
    }
  }
  ProductRootNode->setExpanded(true);
  return result;
}

void TfrmPdmProductBorrowDlg::tvNodesChange() {
  QTreeWidgetItem* n = tvNodes->currentItem();
  // The root has no parent and is only a caption, so it cannot be borrowed; SelectedValues applies
  // the same test.
  btnOK->setEnabled(n && n->parent());
}

QStringList TfrmPdmProductBorrowDlg::SelectedValues() const {
  QTreeWidgetItem* n = tvNodes->currentItem();
  return n && n->parent() ? VelProductBranchPaths(n) : QStringList();
}

bool ShowBorrowDialog(const QVariant& Global, TVelFunctionSchema* Schema, QStringList& List) {
  TfrmPdmProductBorrowDlg dialog;
  dialog.SetGlobalParamstr(Global);
  dialog.FunctionSchema = Schema;
  // Called after the parameters and the schema are set and before the dialog is shown, so that the
  // tree is filled when the user sees it.
  dialog.FormInit();
  if (dialog.ShowModal() != mrOk) return false;
  // List is changed only on OK; after a cancel it keeps what the caller had in it.
  List = dialog.SelectedValues();
  return true;
}

// ---- "产品信息" -------------------------------------------------------------

TfrmPdmProductInfo::TfrmPdmProductInfo(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PdText("产品信息"));
  auto* layout = new QVBoxLayout(this);
  pnlControls = new QWidget(this);
  pnlControls->setObjectName(QStringLiteral("pnlControls"));
  layout->addWidget(pnlControls, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnEdit = Button("btnEdit", "编辑", this);
  btnOK = Button("btnOK", "保存", this);
  btnCancel = Button("btnCancel", "取消", this);
  buttons->addWidget(btnEdit);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  btnOK->hide();
  btnCancel->hide();
  connect(btnEdit, &QPushButton::clicked, this, &TfrmPdmProductInfo::btnEditClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPdmProductInfo::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmPdmProductInfo::btnCancelClick);
}

// The editor was given pointers to the schema and to a panel of this form, so it goes first, while
// both still exist.
TfrmPdmProductInfo::~TfrmPdmProductInfo() { FFlatEditor.reset(); }

bool TfrmPdmProductInfo::FormInit() {
  const bool result = TVelForm::FormInit();
  FFunctionSchema = SchemaOf(*GlobalParam);
  // Takes back the parameters as the schema completed them: the table name below and the later
  // queries are read from these.
  SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  FTableName = GlobalParam->GetValue(PdText("数据信息.表名")).toString();
  // A function without this form gets no editor; the other methods therefore test FFlatEditor
  // before using it.
  if (TVelFormInfo* form = FFunctionSchema->Forms().GAF())
    FFlatEditor = FlatEditorOn(pnlControls, form, GlobalParamstr(), FFunctionSchema.get());
  SetViewMode(true);
  return result;
}

void TfrmPdmProductInfo::SetProductId(int Value) {
  if (Value == FProductId) return;
  FProductId = Value;
  RefreshInfo();
}

void TfrmPdmProductInfo::SetProductName(const QString& Value) {
  if (Value == FProductName) return;
  FProductName = Value;
  RefreshInfo();
}

void TfrmPdmProductInfo::SetViewMode(bool Value) {
  FViewMode = Value;
  // Disabling the panel locks its inputs together, so the editor itself needs no read-only state.
  pnlControls->setEnabled(!Value);
  btnEdit->setVisible(Value);
  btnOK->setVisible(!Value);
  btnCancel->setVisible(!Value);
}

// Empties the session values and the editor before asking the server. If no row is found the pane
// stays blank and FItemExists stays false, which makes the next save an insert.
void TfrmPdmProductInfo::RefreshInfo() {
  FSessionParam.Clear();
  FItemExists = false;
  if (FFlatEditor) FFlatEditor->SetSessionParamstr(TVelParameters().Str());
  // The table name is known only after FormInit; before that there is nothing to query.
  if (FTableName.isEmpty()) return;
  TVelParameters query;
  query.SetValue(QStringLiteral("wherestr"),
                 QStringLiteral(" WHERE %1.sItemName = %2").arg(FTableName, VelSqlQuoted(FProductName)));
  query.SetValue(PdText("会话信息.操作名称"), PdText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), GlobalParamstr(), FRecordParam.Str(), query.Str(), rows) != 1) return;
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  if (!rs || rs->IsEmpty()) return;
  rs->First();
  FItemExists = true;
  // The row is kept twice: under its full field names as the record sent with a call, and without
  // the table's prefix as the session values the editor shows.
  for (int i = 0; i < rs->FieldCount(); ++i) FRecordParam.SetValue(rs->FieldDef(i).Name, rs->Value(i));
  AddUnprefixed(FSessionParam, rs, FTableName + QLatin1Char('_'));
  if (FFlatEditor) FFlatEditor->SetSessionParamstr(FSessionParam.Str());
}

void TfrmPdmProductInfo::btnEditClick() { SetViewMode(false); }

void TfrmPdmProductInfo::btnOKClick() {
  if (FFlatEditor && !FFlatEditor->Validate()) return;
  // The editor's values are added to those loaded with the row, so fields without an input are
  // sent back as well.
  if (FFlatEditor) FSessionParam.AddParamstr(FFlatEditor->SessionParamstr());
  // Set after the editor's values, so that the node, table and operation of this save are the ones
  // that stand.
  FSessionParam.SetValue(QStringLiteral("ProductNodeId"), NodeId);
  FSessionParam.SetValue(PdText("会话信息.操作表名"), FTableName);
  // A stored product is changed, a new one added: each by its own call.
  FSessionParam.SetValue(PdText("会话信息.操作名称"), FItemExists ? PdText("修改") : PdText("增加"));
  QVariant rows;
  // On failure the pane stays in edit mode with the user's input, so that the save can be
  // repeated.
  if (VelPdmDataCall(FItemExists ? QStringLiteral("update") : QStringLiteral("insert"), GlobalParamstr(), FRecordParam.Str(),
                     FSessionParam.Str(), rows) == 0)
    return;
  if (!FItemExists) {
    // The row as stored: a second 保存 changes it.
    if (const TVelRecordsetPtr rs = VarToRecordset(rows); rs && !rs->IsEmpty()) {
      rs->First();
      FItemExists = true;
      AddUnprefixed(FSessionParam, rs, FTableName + QLatin1Char('_'));
      for (int i = 0; i < rs->FieldCount(); ++i) FRecordParam.SetValue(rs->FieldDef(i).Name, rs->Value(i));
    }
  }
  SetViewMode(true);
}

void TfrmPdmProductInfo::btnCancelClick() {
  SetViewMode(true);
  // Reads the product again, which replaces what was typed with the stored values.
  RefreshInfo();
}

// ---- "借用信息" -------------------------------------------------------------

TfrmPdmProductBorrow::TfrmPdmProductBorrow(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PdText("借用信息"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
}

TfrmPdmProductBorrow::~TfrmPdmProductBorrow() = default;

bool TfrmPdmProductBorrow::FormInit() {
  const bool result = TVelForm::FormInit();
  // The borrowings have a function of their own, named after the product function: "X" becomes
  // "X-借用信息". The suffix is added on each call, so FormInit may run only once per form.
  GlobalParam->SetValue(PdText("功能信息.功能名称"), GlobalParam->GetValue(PdText("功能信息.功能名称")).toString() + PdText("-借用信息"));
  FFunctionSchema = SchemaOf(*GlobalParam);
  SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  FDBGrid = TVelDBGrid::CreateOnParent(this);
  FDBGrid->SetGlobalParamstr(GlobalParamstr());
  FDBGrid->SetAllowSaveFormat(false);
  FDBGrid->Initialize(FFunctionSchema->Grids().Default());
  return result;
}

void TfrmPdmProductBorrow::SetProductName(const QString& Value) {
  if (Value == FProductName) return;
  FProductName = Value;
  // The grid exists only after FormInit; a name set earlier is stored but not queried.
  if (!FDBGrid) return;
  TVelParameters query;
  query.SetValue(QStringLiteral("wherestr"), QStringLiteral(" WHERE pdm_node.sShortName = %1").arg(VelSqlQuoted(FProductName)));
  query.SetValue(PdText("会话信息.操作名称"), PdText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), GlobalParamstr(), QVariant(), query.Str(), rows) == 1) FDBGrid->SetRecordset(rows);
}

// ---- "文件信息" -------------------------------------------------------------

TfrmPdmProductFileInfo::TfrmPdmProductFileInfo(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PdText("文件信息"));
  auto* layout = new QVBoxLayout(this);
  pnlControls = new QWidget(this);
  pnlControls->setObjectName(QStringLiteral("pnlControls"));
  layout->addWidget(pnlControls, 1);
}

// As in the product pane, the editor is released before the schemas and the panel it was built on.
TfrmPdmProductFileInfo::~TfrmPdmProductFileInfo() { FFlatEditor.reset(); }

bool TfrmPdmProductFileInfo::FormInit() {
  const bool result = TVelForm::FormInit();
  // Remembered before the next line replaces it, because the fallback below derives the name of
  // the lending function from it.
  const QString own = GlobalParam->GetValue(PdText("功能信息.功能名称")).toString();
  GlobalParam->SetValue(PdText("功能信息.功能名称"), PdText("系统管理-文件管理"));
  FFunctionSchema = SchemaOf(*GlobalParam);
  SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  // The document store's function has no input form of its own: the
  // product documents' function lends its "GAF".
  TVelFormInfo* form = FFunctionSchema->Forms().GAF();
  if (!form) {
    // A copy, so that GlobalParam keeps naming the file management function, which SetFileId
    // queries.
    TVelParameters files(GlobalParamstr());
    files.SetValue(PdText("功能信息.功能名称"), own + PdText("-文件"));
    FFormSchema = SchemaOf(files);
    form = FFormSchema->Forms().GAF();
  }
  // The editor gets the schema its form came from: FFormSchema when the form was lent, otherwise
  // the file function's own.
  if (form) FFlatEditor = FlatEditorOn(pnlControls, form, GlobalParamstr(), FFormSchema ? FFormSchema.get() : FFunctionSchema.get());
  return result;
}

void TfrmPdmProductFileInfo::SetFileId(qint64 Value) {
  if (Value == FFileId) return;
  FFileId = Value;
  // Counts the loads started, including those whose query then fails or finds no row; the same id
  // again is not counted.
  ++FLoads;
  TVelParameters query;
  query.SetValue(QStringLiteral("wherestr"), QStringLiteral("WHERE sys_file.rid = %1").arg(Value));
  query.SetValue(PdText("会话信息.操作名称"), PdText("查询"));
  QVariant rows;
  if (VelPdmDataCall(QStringLiteral("query"), GlobalParamstr(), QVariant(), query.Str(), rows) != 1) return;
  const TVelRecordsetPtr rs = VarToRecordset(rows);
  if (!rs || rs->IsEmpty()) return;
  rs->First();
  TVelParameters session;
  // The editor's inputs go by the bare field names, so "sys_file_" is cut off; the session starts
  // empty, and no value of the file shown before is carried over.
  AddUnprefixed(session, rs, QStringLiteral("sys_file_"));
  if (FFlatEditor) FFlatEditor->SetSessionParamstr(session.Str());
}

void TfrmPdmProductFileInfo::Reset() {
  if (FFlatEditor) FFlatEditor->Reset();
}

// ---- "文件历史" -------------------------------------------------------------

TfrmPdmProductFileHistory::TfrmPdmProductFileHistory(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PdText("文件历史"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  btnRefresh = Button("btnRefresh", "刷新", this);
  btnRollback = Button("btnRollback", "回滚", this);
  btnView = Button("btnView", "阅读", this);
  btnOpen = Button("btnOpen", "打开", this);
  for (QPushButton* b : {btnRefresh, btnRollback, btnView, btnOpen}) bar->addWidget(b);
  bar->addStretch();
  layout->addLayout(bar);
  lv_items = new QTreeWidget(this);
  lv_items->setObjectName(QStringLiteral("lv_items"));
  lv_items->setRootIsDecorated(false);
  lv_items->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv_items->setHeaderLabels({PdText("版本号"), PdText("修改人"), PdText("修改日期"), PdText("修改说明")});
  // The widths follow the order of the header labels above: 70 for the version, 80 for the person,
  // 130 for the date and 185 for the description.
  int column = 0;
  for (int width : {70, 80, 130, 185}) lv_items->setColumnWidth(column++, width);
  layout->addWidget(lv_items, 1);
  connect(btnRefresh, &QPushButton::clicked, this, &TfrmPdmProductFileHistory::btnRefreshClick);
  connect(btnRollback, &QPushButton::clicked, this, &TfrmPdmProductFileHistory::btnRollbackClick);
  connect(btnView, &QPushButton::clicked, this, &TfrmPdmProductFileHistory::btnViewClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmPdmProductFileHistory::btnOpenClick);
  // A double click reads the version, the same as the 阅读 button.
  connect(lv_items, &QTreeWidget::itemDoubleClicked, this, &TfrmPdmProductFileHistory::btnViewClick);
  connect(lv_items, &QTreeWidget::itemSelectionChanged, this, &TfrmPdmProductFileHistory::UpdateButtons);
  UpdateButtons();
}

TfrmPdmProductFileHistory::~TfrmPdmProductFileHistory() = default;

bool TfrmPdmProductFileHistory::FormInit() {
  const bool result = TVelForm::FormInit();
  FFileManager = std::make_unique<TVelFileManager>();
  FFileManager->SetGlobalParamstr(GlobalParamstr());
  FFileManager->Initialize();
  return result;
}

void TfrmPdmProductFileHistory::SetFileId(qint64 Value) {
  // Ids start at 1: zero or a negative value names no file and leaves the list as it is.
  if (Value <= 0 || Value == FFileId) return;
  FFileId = Value;
  btnRefreshClick();
}

// Clears the list first, so that a failed call leaves it empty instead of showing the versions of
// another file. Without a file manager or a file id nothing is asked.
void TfrmPdmProductFileHistory::btnRefreshClick() {
  lv_items->clear();
  ++FLoads;
  QVariant rec;
  if (FFileManager && FFileId > 0 && FFileManager->GetHistory(FFileId, rec)) {
    if (const TVelRecordsetPtr rs = VarToRecordset(rec)) {
      // A field the history does not have gives an empty text, so its column stays blank.
      const auto text = [&](const char* field) {
        return rs->FieldIndex(QString::fromLatin1(field)) >= 0 ? rs->AsString(QString::fromLatin1(field)) : QString();
      };
      // The date is cut to its first ten characters, the length of yyyy-mm-dd, and the time from
      // its own field follows after a space.
      for (rs->First(); !rs->Eof(); rs->Next())
        new QTreeWidgetItem(lv_items, {text("iVersion"), text("sPerson"), text("dTrxDate").left(10) + QLatin1Char(' ') + text("tTrxTime"),
                                       text("sDescr")});
    }
  }
  // The rebuilt list has no selection, so the buttons that need a version are disabled again.
  UpdateButtons();
}

int TfrmPdmProductFileHistory::SelectedVersion() const {
  const QList<QTreeWidgetItem*> selected = lv_items->selectedItems();
  // The version is read back from the first column, so that column has to stay the version number.
  // Without a selection the result is 0, which is why the callers check the selection first.
  return selected.isEmpty() ? 0 : selected.first()->text(0).toInt();
}

void TfrmPdmProductFileHistory::UpdateButtons() {
  const bool item = !lv_items->selectedItems().isEmpty();
  btnView->setEnabled(item);
  btnRollback->setEnabled(item);
}

void TfrmPdmProductFileHistory::btnRollbackClick() {
  if (lv_items->selectedItems().isEmpty() || !FFileManager) return;
  // A successful rollback changes the history, so it is read again; otherwise the list and its
  // selection stay.
  if (FFileManager->Rollback(FFileId, SelectedVersion())) btnRefreshClick();
}

void TfrmPdmProductFileHistory::btnViewClick() {
  // Checked here too, since a double click arrives without passing the button's enabled state.
  if (lv_items->selectedItems().isEmpty() || !FFileManager) return;
  FFileManager->ViewHistory(FFileId, SelectedVersion());
}

void TfrmPdmProductFileHistory::btnOpenClick() {
  // UpdateButtons leaves this button alone, so the click itself has to check that a version is
  // selected.
  if (lv_items->selectedItems().isEmpty() || !FFileManager) return;
  FFileManager->OpenHistory(FFileId, SelectedVersion());
}
