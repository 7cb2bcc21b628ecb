/*
 * Fills a tree widget from server queries, one level at a time, following a tree of node kinds
 * parsed from XML. The constructor parses the definition without querying; Refresh then reads the
 * top kind, and NodeExpanded finds the kind below a node and reads that. Both go through
 * QueryLevel, which builds the session from the ancestors' stored values and passes the rows to
 * AddLevel or AddSubtree. Each node carries its field values and level in item data, and a marker
 * child shows that its children are still unread. SetGlobalParamstr belongs before Refresh, as the
 * server location and the icon folder come from it.
 */
#include "statements/widgets/VelQueryTreeView.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_query.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/VelLevelTree.h"

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// Item data kept on column 0: a flat list of name, value, name, value, and the node's level. Both
// lie above Qt::UserRole, clear of Qt's own roles.
constexpr int ValuesRole = Qt::UserRole + 1;
constexpr int LevelRole = Qt::UserRole + 2;
constexpr int RowHeight = 20;
// A definition names a handful of kinds; anything larger is no definition.
constexpr qsizetype MaxDefinitionSize = 256 * 1024;
// Limits the recursion of ReadKind. The top kind has depth 1, so 32 nested kinds are accepted and
// a 33rd raises an error.
constexpr int MaxKindDepth = 32;

// Rows of the tree are 20 pixels high.
class TRowHeightDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Keeps the width the style asks for and replaces the height alone.
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight);
  }
};

// Expects the reader on a start element and leaves it on the matching end element, which is what
// lets the caller's loop go on to the next sibling. Missing attributes become empty strings.
std::unique_ptr<TVelQueryTreeNodeInfo> ReadKind(QXmlStreamReader& Xml, int Depth) {
  if (Depth > MaxKindDepth) throw EVelError(QStringLiteral("查询树定义的层次超过 %1 层。").arg(MaxKindDepth));
  auto kind = std::make_unique<TVelQueryTreeNodeInfo>();
  const QXmlStreamAttributes a = Xml.attributes();
  kind->SetName(a.value(QLatin1String("Name")).toString());
  kind->SetAction(a.value(QLatin1String("Action")).toString());
  kind->SetCaption(a.value(QLatin1String("Caption")).toString());
  kind->SetIcon(a.value(QLatin1String("Icon")).toString());
  // Any text other than exactly "是", including a missing attribute, means not recursive.
  kind->SetRecursive(a.value(QLatin1String("Recursive")).toString() == QStringLiteral("是"));
  while (Xml.readNextStartElement()) kind->AddChild(ReadKind(Xml, Depth + 1));
  return kind;
}

QString Definition(const QString& Reason) { return QStringLiteral("查询树定义有误：") + Reason; }

}  // namespace

TVelQueryTreeNodeInfo* TVelQueryTreeNodeInfo::AddChild(std::unique_ptr<TVelQueryTreeNodeInfo> Info) {
  // The vector owns the kind through a pointer, so the returned address stays valid when later
  // children make the vector grow.
  FChildren.push_back(std::move(Info));
  return FChildren.back().get();
}

std::unique_ptr<TVelQueryTreeNodeInfo> VelParseQueryTree(const QString& Xml) {
  if (Xml.trimmed().isEmpty()) throw EVelError(QStringLiteral("没有查询树定义。"));
  if (Xml.size() > MaxDefinitionSize) throw EVelError(Definition(QStringLiteral("定义过长。")));
  // Runs before the reader sees the text. A null string means the text is within bounds; anything
  // else is the reason for refusing it.
  if (const QString beyond = VelXmlBoundsError(Xml); !beyond.isNull()) throw EVelError(Definition(beyond));
  QXmlStreamReader xml(Xml);
  std::unique_ptr<TVelQueryTreeNodeInfo> root;
  // Stepped token by token because readNextStartElement would pass over a document type
  // declaration without reporting it.
  while (!xml.atEnd() && !xml.isStartElement()) {
    xml.readNext();
    // Entities declared in a document type could reach outside the text.
    if (xml.isDTD()) throw EVelError(Definition(QStringLiteral("不允许文档类型声明。")));
  }
  // The first call stops at the document element, the second at its first child, which becomes the
  // root kind. Further siblings are skipped.
  if (xml.isStartElement() && xml.readNextStartElement()) {
    root = ReadKind(xml, 1);
    while (xml.readNextStartElement()) xml.skipCurrentElement();
  }
  while (!xml.atEnd()) xml.readNext();
  // Checked after reading to the end, so malformed text behind the root kind is reported too, and
  // before the missing root, so a syntax error gives its own reason.
  if (xml.hasError()) throw EVelError(Definition(xml.errorString() + QStringLiteral("（第 %1 行）").arg(xml.lineNumber())));
  if (!root) throw EVelError(Definition(QStringLiteral("没有节点。")));
  return root;
}

TVelQueryTreeView::TVelQueryTreeView(QTreeWidget* ATreeView, const QString& AXml) : FTreeView(ATreeView) {
  FImages = std::make_unique<TVelImageList>();
  try {
    FRootInfo = VelParseQueryTree(AXml);
  } catch (const EVelError& e) {
    // FRootInfo stays null, so Refresh empties the tree without querying and NodeExpanded does
    // nothing.
    FDefinitionError = e.Message();
  }
  // setItemDelegate takes no ownership, so the tree is made the parent and frees the delegate,
  // even when this view goes first.
  FTreeView->setItemDelegate(new TRowHeightDelegate(FTreeView));
  // With this as context, Qt drops the connection when the view is destroyed and the lambda cannot
  // run on a dead object.
  connect(FTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { NodeExpanded(node); });
}

TVelQueryTreeView::~TVelQueryTreeView() = default;

void TVelQueryTreeView::SetGlobalParamstr(const QVariant& Value) {
  FGlobalParam.SetStr(Value);
  // Icons come from the program's icon folder.
  FImages = std::make_unique<TVelImageList>(FGlobalParam.GetValue(QStringLiteral("运行信息.Icon目录")).toString());
}

QStringList TVelQueryTreeView::NodeValues(const QTreeWidgetItem* Node) {
  return Node ? Node->data(0, ValuesRole).toStringList() : QStringList();
}

int TVelQueryTreeView::NodeLevel(const QTreeWidgetItem* Node) {
  // The marker child never gets a LevelRole, so it answers -1 like a foreign node.
  const QVariant level = Node ? Node->data(0, LevelRole) : QVariant();
  return level.isValid() ? level.toInt() : -1;
}

void TVelQueryTreeView::Refresh() {
  // FTreeView is a QPointer and turns null once the borrowed tree has been destroyed.
  if (!FTreeView) return;
  FTreeView->clear();
  if (FRootInfo) QueryLevel(nullptr, *FRootInfo);
}

void TVelQueryTreeView::QueryLevel(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind) {
  FSessionParam.Clear();
  // The values of the node's ancestors, from the top down: nearer nodes win.
  std::vector<const QTreeWidgetItem*> chain;
  // Collected from the bottom up and applied in reverse. If a region has sCode "01" and the
  // customer below it "0102", "01" is set first and then replaced by "0102".
  for (const QTreeWidgetItem* n = Parent; n; n = n->parent()) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const QStringList values = NodeValues(*it);
    for (int i = 0; i + 1 < values.size(); i += 2) FSessionParam.SetValue(values[i], values[i + 1]);
  }
  // Set after the ancestors' values, so a field of the same name cannot replace the query to run.
  FSessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Kind.Action());
  rststr.clear();
  rstrs = QVariant();
  // An EVelError ends here as a message, so neither Refresh nor NodeExpanded passes it on to the
  // caller.
  try {
    const QString location = VelSuiteLocation(FGlobalParam);
    int result = 0;
    if (Kind.Recursive()) {
      Tcio_sys_query proxy(location);
      result = proxy.RecursiveQuery(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs);
    } else {
      Tcio_sys_data proxy(location);
      result = proxy.query(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs);
    }
    const TVelRecordsetPtr rows = result != 0 ? VarToRecordset(rstrs) : nullptr;
    // No rows object means nothing is added and no message is shown.
    if (!rows) return;
    if (Kind.Recursive())
      AddSubtree(Parent, Kind, *rows);
    else
      AddLevel(Parent, Kind, *rows);
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QStringLiteral("信息"), TVelMsgIcon::Warning, mbOK);
  }
}

QTreeWidgetItem* TVelQueryTreeView::AddNode(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind, const TVelRecordset& Rows,
                                            int Row, int Level) {
  QStringList values;
  for (int f = 0; f < Rows.FieldCount(); ++f) {
    // A null still stores its name with an empty text, which keeps the name and value pairs
    // aligned. Below, "\r\n" is replaced first so that it gives one space, not two.
    QString value = Rows.IsNullAt(Row, f) ? QString() : Rows.TextAt(Row, f);
    // A value of several lines is kept on one line.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    values << Rows.FieldDef(f).Name << value;
  }
  QStringList names;
  ExtractVariableNames(Kind.Caption(), names);
  // Longer names first, so that "$sNameX" is not read as "$sName" + "X".
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString text = Kind.Caption();
  for (const QString& name : names) {
    const int field = Rows.FieldIndex(name);
    // A placeholder whose field is missing or null disappears: "$sName($sCode)" with sName "North"
    // and sCode null gives "North()".
    text.replace(QLatin1Char('$') + name, field < 0 || Rows.IsNullAt(Row, field) ? QString() : Rows.TextAt(Row, field));
  }
  auto* node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTreeView.data());
  node->setText(0, text);
  node->setData(0, ValuesRole, values);
  node->setData(0, LevelRole, Level);
  if (!Kind.Icon().isEmpty()) {
    const int image = FImages->GetImageIndex(Kind.Icon());
    // A negative index means the icon was not found; the node then shows text alone.
    if (image >= 0) node->setIcon(0, FImages->Icon(image));
  }
  if (Kind.ChildCount() > 0) {
    // Added before AddSubtree can hang rows under this node, so the marker is child 0, where
    // NodeExpanded looks for it. Kinds without child kinds get none.
    auto* marker = new QTreeWidgetItem(node);
    marker->setText(0, ExpandFlag());
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  return node;
}

void TVelQueryTreeView::AddLevel(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind, const TVelRecordset& Rows) {
  // Top nodes have level 0, and each query below adds one.
  const int level = Parent ? NodeLevel(Parent) + 1 : 0;
  for (int r = 0; r < Rows.RecordCount(); ++r) AddNode(Parent, Kind, Rows, r, level);
}

void TVelQueryTreeView::AddSubtree(QTreeWidgetItem* Parent, const TVelQueryTreeNodeInfo& Kind, const TVelRecordset& Rows) {
  // Every node of the subtree records the same level: expanding any of
  // them reads the recursive kind's first child kind.
  const int level = Parent ? NodeLevel(Parent) + 1 : 0;
  // Each entry pairs a record with the index of its parent entry, negative for the top. A parent
  // has to come before its children, because nodes holds just those made so far.
  const TVelLevelTree tree = VelBuildLevelTree(Rows);
  std::vector<QTreeWidgetItem*> nodes;
  nodes.reserve(tree.Rows.size());
  for (const TVelLevelTreeRow& row : tree.Rows)
    nodes.push_back(AddNode(row.Parent < 0 ? Parent : nodes[size_t(row.Parent)], Kind, Rows, row.Record, level));
}

void TVelQueryTreeView::NodeExpanded(QTreeWidgetItem* Node) {
  // Without the marker the children were already read or there are none to read, so expanding
  // again sends no query.
  if (!Node || Node->childCount() == 0 || Node->child(0)->text(0) != ExpandFlag() || NodeLevel(Node) < 0 || !FRootInfo) return;
  // Removed before the query so that the placeholder is not left among the real children.
  delete Node->takeChild(0);
  const TVelQueryTreeNodeInfo* kind = FRootInfo.get();
  // Takes level + 1 steps along the first child kinds: a level 0 node reaches the root's first
  // child, a level 1 node that kind's first child. Other child kinds are not queried.
  for (int step = 0; step <= NodeLevel(Node); ++step) {
    if (kind->ChildCount() == 0) return;
    kind = kind->Child(0);
  }
  QueryLevel(Node, *kind);
}
