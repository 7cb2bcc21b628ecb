/*
 * Turns dictionary values such as 华东\上海 into nested tree nodes and turns nodes back into such
 * paths for queries and server calls. Expand remembers which node shows a dictionary and adds its
 * cached values; later values arrive through the subscription made in Initialize, and both routes
 * end in AddClassPath. New, Delete, Rebuild and Move read the selected node and its parameters,
 * refill the shared SessionParam from empty, call the server and touch the tree only once the call
 * has succeeded. DragDrop walks the selected grid rows and lets UpdateCurrentRow write the class
 * into one record at a time, so the grid's current row is the link between the two.
 */
#include "runtime/widgets/VelClassify.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_datadic_desc.h"
#include "core/cio_sys_voucher.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/sys_datadic_editor_frm.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// ---- TVelReadOnlyClassify --------------------------------------------------------------

TVelReadOnlyClassify::TVelReadOnlyClassify() = default;

TVelReadOnlyClassify::~TVelReadOnlyClassify() {
  // The callback captures this object, so it has to leave the cache before the object is gone. An
  // id of -1 means that no subscription was made.
  if (FSubscriberId != -1 && DataDicManager()) DataDicManager()->RemoveSubscriber(FSubscriberId);
}

void TVelReadOnlyClassify::Initialize() {
  TVelActionNode::Initialize();
  // The test for -1 keeps a second call from subscribing again, since only one id can be kept for
  // the destructor to remove.
  if (DataDicManager() && FSubscriberId == -1)
    FSubscriberId = DataDicManager()->AddSubscriber(
        [this](TVelDataDicManager* Manager, const QString& Name, const QString& Value) { DataDicValueAdded(Manager, Name, Value); });
}

// The first line with the name wins. A missing name and an empty value both come back as empty
// text, so callers test with isEmpty.
QString TVelReadOnlyClassify::NodeParamValue(const QString& Parameter, const QString& Name) {
  for (const QString& line : VelNodeLines(Parameter)) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    if (name.trimmed().compare(Name, Qt::CaseInsensitive) == 0) return value.trimmed();
  }
  return QString();
}

// Empty levels are kept, so "a\\b" gives a, an empty part and b; AddClassPath then stops at the
// empty part.
QStringList TVelReadOnlyClassify::SplitClassPath(const QString& Value) {
  QStringList parts;
  for (const QString& p : Value.split(QLatin1Char('\\'))) parts << p.trimmed();
  return parts;
}

TVelTreeNode* TVelReadOnlyClassify::RootNode() const { return NodeInfo() ? NodeInfo()->FRootNode : nullptr; }

// Climbs from the node and prepends each text until it meets the root, which is left out. A null
// node gives an empty path; without a root the climb goes on to the top of the tree.
QString TVelReadOnlyClassify::GetClassPath(const TVelTreeNode* Node) const {
  const TVelTreeNode* root = RootNode();
  QStringList parts;
  for (const TVelTreeNode* n = Node; n && n != root; n = n->Parent()) parts.prepend(n->Text());
  return parts.join(QLatin1Char('\\'));
}

QString TVelReadOnlyClassify::GetRelativeCaption(const QString& Caption) const {
  const QString root = NodeInfo() ? NodeInfo()->FRootPath : QString();
  // With the root path "A\B" (3 characters) the caption "A\B\C" is cut from position 4 and gives
  // "C". For the root itself that position lies past the end, and the result is empty.
  return Caption.mid(root.size() + 1);
}

TVelActionResult TVelReadOnlyClassify::Execute(QVariant& rec) {
  TVelActionNode::Execute(rec);
  // The path comes from the node info's caption, not from the tree's selection, so the caption
  // must already name the clicked node when this runs.
  const QString classPath = GetRelativeCaption(NodeInfo() ? NodeInfo()->FCaption : QString());
  const QList<TVelNodeReplacement> replacements{{QStringLiteral("$node"), classPath, false}};
  for (const QString& line : VelNodeLines(NodeInfo() ? NodeInfo()->FParameter : QString())) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    SessionParam.SetValue(name, ResolveNodeValue(name, value, replacements));
  }
  rec = SessionParam.Str();
  return arParameter;
}

void TVelReadOnlyClassify::Expand(TVelTreeNode* Node, const QString& NodeParameter) {
  const QString name = NodeParamValue(NodeParameter, QStringLiteral("DataDicName"));
  if (name.isEmpty()) throw EVelError(Text("未定义数据字典名称"));
  // The key is lower-cased just as DataDicValueAdded does for its lookup. Expanding another node
  // for the same dictionary replaces the entry, and later values then go below that node.
  FDataDicNodes.insert(name.toLower(), Node);
  if (!DataDicManager()) return;
  const QStringList values = DataDicManager()->GetItem(name).Values();
  for (const QString& value : values)
    if (!value.trimmed().isEmpty()) AddClassPath(Node, SplitClassPath(value));
}

void TVelReadOnlyClassify::DataDicValueAdded(TVelDataDicManager*, const QString& DataDicName, const QString& Value) {
  // A dictionary that has not been expanded yet has no entry and is ignored here; Expand reads its
  // values from the cache when its turn comes.
  TVelTreeNode* node = FDataDicNodes.value(DataDicName.trimmed().toLower());
  if (node && !Value.trimmed().isEmpty()) AddClassPath(node, SplitClassPath(Value));
}

// Walks down one part at a time, trying the cached node of that depth, then the children, and
// adding a node only when both miss. After 华东\上海 was added, 华东\杭州 takes 华东 from slot 0, misses in
// slot 1, finds no such child and adds 杭州, which replaces 上海 in slot 1.
void TVelReadOnlyClassify::AddClassPath(TVelTreeNode* ParentNode, const QStringList& Parts) {
  if (!ParentNode) return;
  TVelTreeNode* current = ParentNode;
  // Full texts are whole tree paths, so the level cache never takes a node
  // of another parent for one of this path.
  const QString base = TVelActionNodeManager::NodePath(ParentNode);
  QString fullText = base;
  for (int i = 0; i < Parts.size(); ++i) {
    const QString& part = Parts.at(i);
    // An empty part ends the path, but the nodes made for the parts before it stay: "a\\b" leaves
    // just a.
    if (part.isEmpty()) return;
    fullText += QLatin1Char('\\') + part;
    if (i < kCachedLevels && FNodeCache[size_t(i)] &&
        FNodeCache[size_t(i)]->FullText().compare(fullText, Qt::CaseInsensitive) == 0) {
      current = FNodeCache[size_t(i)];
      continue;
    }
    TVelTreeNode* found = nullptr;
    for (TVelTreeNode* c = current->getFirstChild(); c && !found; c = c->getNextSibling())
      if (c->Text().compare(part, Qt::CaseInsensitive) == 0) found = c;
    if (found) {
      current = found;
      continue;
    }
    TVelTreeNode* added = current->Owner()->AddChild(current, part);
    added->SetValue(part);
    // The cache test above compares this full text, so a node stored in the cache without it would
    // not be recognised again.
    added->SetFullText(fullText);
    added->SetExtType(entDBKind);
    added->SetImageIndex(ParentNode->ImageIndex());
    added->SetSelectedIndex(ParentNode->SelectedIndex());
    // Each depth has one slot holding the node added there last; nodes found by the scan are not
    // stored. Depths from kCachedLevels on go through the scan each time.
    if (i < kCachedLevels) FNodeCache[size_t(i)] = added;
    // Called after the texts, type and images are set, so that the handler sees a finished node.
    if (FNodeAdded) FNodeAdded(nullptr, added);
    current = added;
  }
}

// AddClassPath reads the full text of cached nodes, so a slot still pointing to a deleted node
// would be read after its memory is gone. Call this before the node is deleted.
void TVelReadOnlyClassify::ForgetNode(const TVelTreeNode* Node) {
  for (TVelTreeNode*& cached : FNodeCache)
    if (cached == Node) cached = nullptr;
}

// ---- TVelClassify -----------------------------------------------------------------------

void TVelClassify::CreateInnerMenuItems() {
  // Must run before SetInnerMenuState, which uses all items but the editor's without a null test.
  // The word is virtual, so TVelDirectory gets captions such as 新建目录.
  const QString word = KindWord();
  FMenuItemNew = AddInnerMenuItem(Text("新建") + word + Text("..."), QStringLiteral("FMenuItemNew"), false, [this] { New(); });
  FMenuItemDelete = AddInnerMenuItem(Text("删除") + word, QStringLiteral("FMenuItemDelete"), false, [this] { Delete(); });
  FMenuItemRebuild = AddInnerMenuItem(Text("重建") + word, QStringLiteral("FMenuItemRebuild"), false, [this] { Rebuild(); });
  InnerMenu()->addSeparator();
  FMenuItemMoveUp = AddInnerMenuItem(Text("上移"), QStringLiteral("pmiMoveUp"), false, [this] { MoveUp(); });
  FMenuItemMoveDown = AddInnerMenuItem(Text("下移"), QStringLiteral("pmiMoveDown"), false, [this] { MoveDown(); });
  // Without an editor FMenuItemEditor stays null, which is why SetInnerMenuState tests it before
  // use.
  if (!HasEditor()) return;
  InnerMenu()->addSeparator();
  FMenuItemEditor = AddInnerMenuItem(Text("数据字典编辑器"), QStringLiteral("FMenuItemEditor"), false, [this] { Editor(); });
}

void TVelClassify::SetInnerMenuState(TVelTreeNode* Node) {
  if (!Node) return;
  const int level = Node->Level();
  // Without a root the node's own level stands in, so the node is treated like a root: rebuild is
  // enabled and both moves are disabled.
  const int rootLevel = RootNode() ? RootNode()->Level() : level;
  // New, delete and editor start disabled, because the early returns below leave them as they are
  // set here.
  FMenuItemNew->setEnabled(false);
  FMenuItemDelete->setEnabled(false);
  FMenuItemRebuild->setEnabled(level == rootLevel);
  FMenuItemMoveUp->setEnabled(level > rootLevel && Node->getPrevSibling());
  FMenuItemMoveDown->setEnabled(level > rootLevel && Node->getNextSibling());
  if (FMenuItemEditor) FMenuItemEditor->setEnabled(false);
  QString parameter;
  if (!QueryNodeParameter(Node, parameter) || !DataDicManager()) return;
  const QString name = NodeParamValue(parameter, QStringLiteral("DataDicName"));
  if (name.isEmpty()) return;
  const TVelDataDicItem& item = DataDicManager()->GetItem(name);
  if (!item.CanNew) return;
  // With the root at level 1, a class at level 2 of a single-level dictionary can be deleted but
  // gets no new child; a multi-level dictionary allows both.
  const bool canNew = level == rootLevel || (level > rootLevel && item.MultiLevel);
  FMenuItemNew->setEnabled(canNew);
  FMenuItemDelete->setEnabled(level > rootLevel);
  if (FMenuItemEditor) FMenuItemEditor->setEnabled(canNew && level == rootLevel);
}

// The node is returned even when no parameters were found for it, so New, Rebuild and Editor test
// the dictionary name themselves.
TVelTreeNode* TVelClassify::SelectedNode(QString& Parameter) const {
  TVelTreeNode* node = TreeView() ? TreeView()->Selected() : nullptr;
  if (node) QueryNodeParameter(node, Parameter);
  return node;
}

// Unlike Execute, this resolves no placeholders. A line whose name the caller has already set is
// written over that value, so the order of the calls matters.
void TVelClassify::AddNodeLines(const QString& Parameter) {
  for (const QString& line : VelNodeLines(Parameter)) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    SessionParam.SetValue(name, value);
  }
}

void TVelClassify::New() {
  QString parameter;
  TVelTreeNode* node = SelectedNode(parameter);
  if (!node) return;
  const QString name = NodeParamValue(parameter, QStringLiteral("DataDicName"));
  if (name.isEmpty()) throw EVelError(Text("未找到关于字典名称的定义。"));
  const QString parentPath = GetClassPath(node);
  QString answer;
  if (!InputTextBox(Text("新增"), Text("请输入名称:"), answer, 200 - int(parentPath.size()), false)) return;
  const QStringList parts = SplitClassPath(answer);
  // Directly below the root the answer is the whole value; below 华东 the answer 上海 becomes 华东\上海.
  const QString value = parentPath.isEmpty() ? answer : parentPath + QLatin1Char('\\') + answer;
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("bReserve"), 0);
  SessionParam.SetValue(QStringLiteral("sDataDicName"), name);
  SessionParam.SetValue(QStringLiteral("sValue"), value);
  SessionParam.SetValue(QStringLiteral("sSystem"), GlobalParam.GetValue(Text("功能信息.所属系统")));
  SessionParam.SetValue(QStringLiteral("sStatus"), Text("新增"));
  Tcio_sys_datadic_desc proxy(VelSuiteLocation(GlobalParam));
  rststr.clear();
  // Emptied so that rows left from an earlier call cannot pass for the result of this one.
  rstrs = QVariant();
  if (proxy.Insert(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) return;
  // The stored value (the server trims its levels).
  rows->First();
  const QString stored = rows->HasField(QStringLiteral("sValue")) ? rows->AsString(QStringLiteral("sValue")) : value;
  // With a subscription the cache's announcement adds the node through DataDicValueAdded. Only
  // without one is the tree grown directly, from the typed parts.
  if (DataDicManager()) DataDicManager()->Add(name, stored);
  if (FSubscriberId == -1) AddClassPath(node, parts);
}

void TVelClassify::Delete() {
  QString parameter;
  TVelTreeNode* node = SelectedNode(parameter);
  if (!node || node == RootNode()) return;
  // Only a class without children can be deleted, so no nodes below it have to be taken out of the
  // level cache.
  if (node->Count() > 0) {
    VelDialogs::ShowWarning(Text("要删除的分类有子项,请先删除子项后再删除该分类!"));
    return;
  }
  if (VelDialogs::MessageBox(Text("是否真的要删除所选分类?"), Text("信息"), TVelMsgIcon::Warning, mbOK | mbCancel) != mrOk) return;
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("DataDicValue"), GetClassPath(node));
  SessionParam.SetValue(QStringLiteral("DataDicName"), NodeParamValue(parameter, QStringLiteral("DataDicName")));
  SessionParam.SetValue(Text("会话信息.操作表名"), NodeParamValue(parameter, QStringLiteral("TableName")));
  AddNodeLines(parameter);
  Tcio_sys_datadic_desc proxy(VelSuiteLocation(GlobalParam));
  if (proxy.DelItem(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  // The cache must drop the pointer while the node still exists; after Delete the pointer may not
  // be used.
  ForgetNode(node);
  node->Delete();
}

void TVelClassify::Rebuild() {
  QString parameter;
  TVelTreeNode* node = SelectedNode(parameter);
  if (!node) return;
  const QString name = NodeParamValue(parameter, QStringLiteral("DataDicName"));
  if (name.isEmpty()) {
    VelDialogs::ShowInfo(Text("未定义当前节点对应的数据字典名称"));
    return;
  }
  SessionParam.Clear();
  SessionParam.SetValue(Text("会话信息.操作表名"), NodeParamValue(parameter, QStringLiteral("TableName")));
  AddNodeLines(parameter);
  // Has to follow AddNodeLines, since the session was cleared and DataDicName gets into it only
  // through the node's lines.
  SessionParam.SetValue(QStringLiteral("dicttype"), SessionParam.GetValue(QStringLiteral("DataDicName")));
  Tcio_sys_datadic_desc proxy(VelSuiteLocation(GlobalParam));
  rstrs = QVariant();
  if (proxy.Rebuild(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  // Values are only added: a class already shown is found again by AddClassPath, and no node is
  // removed here.
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString value = rows->AsString(QStringLiteral("sValue"));
    if (DataDicManager()) DataDicManager()->Add(name, value);
    if (FSubscriberId == -1) AddClassPath(node, SplitClassPath(value));
  }
}

void TVelClassify::Move(bool Up) {
  QString parameter;
  TVelTreeNode* node = SelectedNode(parameter);
  TVelTreeNode* sibling = !node ? nullptr : Up ? node->getPrevSibling() : node->getNextSibling();
  // The sibling is null for a null node and for the first or last one in the direction of the
  // move, so one test covers these cases.
  if (!sibling || node == RootNode()) return;
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("DataDicName"), NodeParamValue(parameter, QStringLiteral("DataDicName")));
  SessionParam.SetValue(QStringLiteral("DataDicValue1"), GetClassPath(node));
  SessionParam.SetValue(QStringLiteral("DataDicValue2"), GetClassPath(sibling));
  Tcio_sys_datadic_desc proxy(VelSuiteLocation(GlobalParam));
  if (proxy.ExchangeOrder(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return;
  // naInsert puts a node in front of its target. Moving down therefore moves the sibling instead:
  // with A selected in the order A, B, B goes in front of A.
  if (Up)
    node->MoveTo(sibling, naInsert);
  else
    sibling->MoveTo(node, naInsert);
  // Keeps the moved class selected, so a repeated move acts on the same one.
  TreeView()->SetSelected(node);
}

void TVelClassify::Editor() {
  QString parameter;
  TVelTreeNode* node = SelectedNode(parameter);
  if (!node || !DataDicManager()) return;
  const QString name = NodeParamValue(parameter, QStringLiteral("DataDicName"));
  if (name.isEmpty() || !DataDicManager()->GetItem(name).CanNew) {
    VelDialogs::ShowInfo(Text("当前字典为系统数据字典，不允许进行编辑。"));
    return;
  }
  // The form is created by its registered class name and owned here; if it is of another type, the
  // cast gives null and the form is freed on return.
  std::unique_ptr<TVelForm> form(VelClassRegistry().CreateObject<TVelForm>(QStringLiteral("Tfrm_sys_datadic_editor"), nullptr, false));
  auto* editor = dynamic_cast<Tfrm_sys_datadic_editor*>(form.get());
  if (!editor) return;
  // The settings go in before FormInit, so that they are in place when the form sets itself up.
  editor->SetGlobalParamstr(GlobalParam.Str());
  editor->SetDataDicName(name);
  editor->SetDataDicManager(DataDicManager());
  editor->SetFieldName(NodeParamValue(parameter, QStringLiteral("FieldName")));
  editor->FormInit();
  editor->ShowModal();
}

// Works on the grid's current row, so the caller must have moved there and made sure that DBGrid()
// is not null. The session is emptied for each record, so nothing of the previous one is sent
// along.
bool TVelClassify::UpdateCurrentRow(const QString& TableName, const QString& FieldName, const QString& ClassPath) {
  SessionParam.Clear();
  TVelRecordsetPtr result;
  if (FunctionSchema() && FunctionSchema()->FunctionType() == ftVoucher) {
    // Vouchers are identified by a grid column named after the table: for the table "abc" it is
    // "abc_vid".
    SessionParam.SetValue(QStringLiteral("vid"), DBGrid()->GridFieldValue(TableName + QStringLiteral("_vid")));
    SessionParam.SetValue(FieldName, ClassPath);
    SessionParam.SetValue(Text("会话信息.操作表名"), TableName);
    Tcio_sys_voucher proxy(VelSuiteLocation(GlobalParam));
    rstrs = QVariant();
    if (proxy.Update(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return false;
  } else {
    // The row goes along for the record id; the business server writes
    // only the class column (the operation "分类"), so a value another user
    // changed since the list was read is kept.
    SessionParam.AddParamstr(GetCurrentRecordParamStr(TableName));
    SessionParam.SetValue(FieldName, ClassPath);
    SessionParam.SetValue(QStringLiteral("FieldName"), FieldName);
    SessionParam.SetValue(Text("会话信息.操作表名"), TableName);
    SessionParam.SetValue(Text("会话信息.操作名称"), Text("分类"));
    Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
    rstrs = QVariant();
    if (proxy.update(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) != 1) return false;
  }
  auto* grid = dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject());
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // The record is already written at this point, so a missing grid or an empty result still counts
  // as success; only the refresh of the row is left out.
  if (!grid || !grid->DataSet() || !rows || rows->IsEmpty()) return true;
  rows->First();
  for (const TVelFieldDef& f : rows->FieldDefs()) {
    // Blobs and columns that the grid's data set lacks are skipped; the other returned values
    // replace those shown in the row.
    if (f.DataType == TVelFieldType::ftBlob || !grid->DataSet()->HasField(f.Name)) continue;
    grid->SetFieldValue(f.Name, rows->Value(f.Name));
  }
  return true;
}

void TVelClassify::DragDrop(TVelTreeNode* Node, const QString& NodeParameter) {
  auto* grid = DBGrid() ? dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr;
  if (!Node || !grid || !grid->DataSet()) return;
  const QVector<TVelBookmark> selected = grid->SelectedBookmarks();
  const int max = int(selected.size());
  const QString fieldName = NodeParamValue(NodeParameter, QStringLiteral("FieldName"));
  const QString tableName = NodeParamValue(NodeParameter, QStringLiteral("TableName"));
  // Dropping on the root gives an empty path, and that empty text is then written as the class.
  const QString classPath = GetClassPath(Node);
  // Checked before BeginUpdate, so the exception leaves the grid untouched.
  if (fieldName.isEmpty() || tableName.isEmpty())
    throw EVelError(Text("节点没有定义 TableName 和 FieldName，不能接受拖放的记录。"));
  const int current = grid->_Row();
  const bool filtered = grid->_Filtered();
  grid->BeginUpdate();
  // Whatever happens, the grid gets its filter, its row and its drawing back.
  const auto restore = qScopeGuard([&] {
    // The filter comes back first because it decides how many rows there are. If row 12 was
    // current and 9 rows remain, the row is not set.
    grid->Set_Filtered(filtered);
    if (current > 0 && current <= grid->_RowCount()) grid->Set_Row(current);
    grid->EndUpdate();
  });
  ExecuteWithProgress(Text("更新..."), max, [&](TVelProgressIndicator* progress, QObject*) {
    for (int i = 0; i < max; ++i) {
      const TVelRecordsetPtr rows = grid->DataSet();
      if (!rows || !rows->GotoBookmark(selected[i])) continue;
      // The state check and the update are given no row, only names, so the grid must stand on the
      // record before they run.
      grid->Set_Row(rows->RecNo());
      progress->SetText(Text("正在更新分类(%1 / %2)").arg(progress->Position()).arg(max));
      // Tested between records: stopping leaves the records already written as they are.
      if (progress->Abort()) break;
      const QString refusal = CheckRecordState(tableName, Text("修改"));
      // A refused record is reported and passed over; the remaining ones are still tried.
      if (!refusal.isEmpty()) {
        VelDialogs::ShowInfo(refusal);
        continue;
      }
      UpdateCurrentRow(tableName, fieldName, classPath);
      progress->StepIt();
    }
  });
}
