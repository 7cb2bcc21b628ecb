/*
 * Shows the deployed reports as a tree and runs a chosen one in an embedded host beside it.
 * FormInit builds the host and the icon list, then LoadReportTree fetches the deploy rows and
 * gives each report node the index of its row. A double-click leads through OpenReport, which
 * checks the grant and the function and hands merged parameters to the host. The host answers
 * through two callbacks that move the bold mark and the caption. Tree nodes, FNodeHints and
 * FDeployInfos belong to one load and have to be replaced together.
 */
#include "statements/widgets/sys_report_list_frm.h"

#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "editors/widgets/VelImageList.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QEvent>
#include <QHash>
#include <QHelpEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// Holds a report node's row index into FDeployInfos; an index is only meaningful for the recordset
// the tree was built from.
constexpr int kRowRole = Qt::UserRole + 1;
const QString kClosed = QStringLiteral("业务报表-关闭");
const QString kOpen = QStringLiteral("业务报表-打开");

// A field missing from the recordset and a null value both come back as an empty string, so
// callers need no check of their own.
QString Cell(const TVelRecordset& rs, int row, const char* field) {
  const int f = rs.FieldIndex(QLatin1StringView(field));
  return f < 0 || rs.IsNullAt(row, f) ? QString() : rs.TextAt(row, f);
}
}  // namespace

Tfrm_sys_report_list::Tfrm_sys_report_list(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("业务报表"));
  resize(723, 456);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  layout->addWidget(Splitter1);
  tvItems = new QTreeWidget(Splitter1);
  tvItems->setObjectName(QStringLiteral("tvItems"));
  tvItems->setHeaderHidden(true);
  tvItems->setIndentation(19);
  tvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvItems->setMouseTracking(true);
  tvItems->viewport()->installEventFilter(this);
  pnlHost = new QWidget(Splitter1);
  pnlHost->setObjectName(QStringLiteral("pnlHost"));
  lblEmpty = new QLabel(QStringLiteral("请双击左侧的报表名称进行报表的查看"), pnlHost);
  lblEmpty->setAlignment(Qt::AlignCenter);
  auto* hostLayout = new QVBoxLayout(pnlHost);
  hostLayout->addWidget(lblEmpty);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({200, 520});

  // Only report nodes (no children) can be selected.
  connect(tvItems, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* previous) {
    // A click on a group puts the former item back. The signals are blocked meanwhile, since
    // setCurrentItem would otherwise enter this handler again. With no former item the current
    // item becomes null, and the selection is cleared as well.
    if (now && now->childCount() > 0) {
      const QSignalBlocker block(tvItems);
      tvItems->setCurrentItem(previous);
      if (!previous) tvItems->clearSelection();
    }
  });
  connect(tvItems, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenReport(item); });
}

Tfrm_sys_report_list::~Tfrm_sys_report_list() {
  // The hosted windows go first; their close events find nothing to mark.
  if (FFunctionHost) {
    // Both callbacks capture this and work on the tree and the label, so they are taken off before
    // CloseAll. The host is null when FormInit never got as far as creating it.
    FFunctionHost->SetOnFunctionShow(nullptr);
    FFunctionHost->SetOnFunctionClosed(nullptr);
    FFunctionHost->CloseAll();
  }
}

// The splitter is hidden while the tree is built and shown again on both ways out; an exception
// still reaches the caller. The host and the icon list have to exist before LoadReportTree, which
// asks for the node icon.
bool Tfrm_sys_report_list::FormInit() {
  Splitter1->hide();
  bool result = false;
  try {
    result = TVelForm::FormInit();
    // Read after the base FormInit, so a title set there is the one ResetReportMarks restores.
    FOriginCaption = windowTitle();
    FNodeHints.clear();
    // An empty recordset from the start, because MarkShownReport and OpenReport dereference it
    // without a null check.
    FDeployInfos = TVelRecordset::Create();
    FFunctionHost = std::make_unique<TVelFunctionHost>(pnlHost);
    FFunctionHost->SetOnFunctionShow([this](TVelFunctionHost*, const QString& name) { MarkShownReport(name); });
    FFunctionHost->SetOnFunctionClosed([this](TVelFunctionHost*, const QString& name) { ResetReportMarks(name); });
    FImageList = std::make_unique<TVelImageList>(GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
    LoadReportTree();
  } catch (...) {
    Splitter1->show();
    throw;
  }
  Splitter1->show();
  return result;
}

void Tfrm_sys_report_list::LoadReportTree() {
  tvItems->clear();
  FNodeHints.clear();
  const QString parent = GlobalParam->GetValue(QStringLiteral("功能信息.显示名称")).toString();
  const int depth = GetPathDepth(parent);
  Tcio_sys_system proxy(VelSuiteLocation(*GlobalParam));
  TVelParameters session;
  session.SetValue(QStringLiteral("ParentName"), parent);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A result of 0 counts as failure and leaves the tree empty.
  if (proxy.GetDeploys(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return;
  FDeployInfos = VarToRecordset(rstrs);
  if (!FDeployInfos) {
    FDeployInfos = TVelRecordset::Create();
    return;
  }
  const QIcon closed = FImageList->IconByName(kClosed);
  // The last path part of the parent, so "A\B" gives "B". Without a backslash lastIndexOf gives
  // -1, and mid(0) keeps the whole name.
  const QString rootGroup = parent.isEmpty() ? QStringLiteral("业务报表") : parent.mid(parent.lastIndexOf(QLatin1Char('\\')) + 1).trimmed();
  QHash<QString, QTreeWidgetItem*> nodes;
  const TVelRecordset& rs = *FDeployInfos;
  for (int row = 0; row < rs.RecordCount(); ++row) {
    const QString name = Cell(rs, row, "sName");
    // Only rows marked "是" and lying deeper than the parent get a node.
    if (Cell(rs, row, "sVisible") != QStringLiteral("是") || GetPathDepth(name) <= depth) continue;
    QStringList segments;
    for (const QString& s : name.split(QLatin1Char('\\'))) segments << s.trimmed();
    // A report directly below the list sits in a group named after it.
    if (segments.size() == depth + 1) segments.insert(depth, rootGroup);
    // The key is the path below the parent, so reports with a common group share its node. With
    // depth 1 and rootGroup "G", the name "A\B" becomes A, G, B; the loop starts at index 1 and
    // makes the keys "G" and "G\B". B then hangs below G.
    QString key;
    QTreeWidgetItem* node = nullptr;
    for (int i = depth; i < segments.size(); ++i) {
      if (!key.isEmpty()) key += QLatin1Char('\\');
      key += segments[i];
      QTreeWidgetItem* found = nodes.value(key);
      if (!found) {
        found = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(tvItems);
        found->setText(0, segments[i]);
        found->setIcon(0, closed);
        nodes.insert(key, found);
      }
      node = found;
    }
    if (!node) continue;
    // Only the node of the last segment gets the row; nodes made on the way to it stay without one
    // unless a row of their own ends there.
    node->setData(0, kRowRole, row);
    FNodeHints << node->text(0) + QLatin1Char('=') + Cell(rs, row, "sHint");
  }
  tvItems->expandAll();
}

int Tfrm_sys_report_list::NodeRow(const QTreeWidgetItem* Node) {
  if (!Node) return -1;
  const QVariant v = Node->data(0, kRowRole);
  // The validity check matters: toInt on an unset value would give 0, which is a real row.
  return v.isValid() ? v.toInt() : -1;
}

bool Tfrm_sys_report_list::NodeMarked(const QTreeWidgetItem* Node) { return Node && Node->font(0).bold(); }

// Top-level nodes and nodes with children are ignored, and a missing grant ends the call without a
// message. A function the provider does not know is reported to the user.
void Tfrm_sys_report_list::OpenReport(QTreeWidgetItem* Node) {
  if (!Node || !Node->parent() || Node->childCount() > 0) return;
  const int row = NodeRow(Node);
  if (row < 0 || row >= FDeployInfos->RecordCount()) return;
  const TVelRecordset& rs = *FDeployInfos;
  const QString name = Cell(rs, row, "sName");
  const QString function = Cell(rs, row, "sFunction");
  TVelGrantManager* grants = VelGrantManager();
  if (grants && !grants->HasGrant(name, true)) return;
  TVelFunctionProvider* provider = VelFunctionProvider();
  if (!provider || !provider->Exists(function)) {
    VelDialogs::MessageBox(QStringLiteral("功能“") + function + QStringLiteral("”尚未实现。"), QStringLiteral("信息"),
                           TVelMsgIcon::Information, mbOK);
    return;
  }
  TVelParameters p;
  p.AddParamstr(GlobalParamstr());
  p.AddParamstr(provider->GetFunctionParamStr(function));
  if (grants) p.AddParamstr(grants->GetGrantParamStr(name));
  // The row's own values are set after the three parameter strings are merged, so they win over
  // equal names in them.
  p.SetValue(QStringLiteral("功能信息.所属系统"), Cell(rs, row, "sSystem"));
  p.SetValue(QStringLiteral("功能信息.功能提示"), Cell(rs, row, "sHint"));
  p.SetValue(QStringLiteral("功能信息.显示名称"), name);
  p.SetValue(QStringLiteral("功能信息.功能类名"), Cell(rs, row, "sClassName"));
  lblEmpty->hide();
  FFunctionHost->ShowFunction(name, p.GetValue(QStringLiteral("功能信息.功能名称")).toString(), p.Str());
  // The hint label comes back if the host ended up with no window.
  if (FFunctionHost->FormCount() == 0) lblEmpty->show();
}

// The bold font is itself the stored state: NodeMarked reads it back, so font and icon have to
// change together.
void Tfrm_sys_report_list::SetNodeMark(QTreeWidgetItem* Node, bool Marked) {
  QFont font = Node->font(0);
  font.setBold(Marked);
  Node->setFont(0, font);
  Node->setIcon(0, FImageList->IconByName(Marked ? kOpen : kClosed));
}

// Finds the first row with the name, then walks the whole tree, so marking one report also unmarks
// the one before.
void Tfrm_sys_report_list::MarkShownReport(const QString& DeployName) {
  int row = -1;
  for (int r = 0; r < FDeployInfos->RecordCount() && row < 0; ++r)
    if (Cell(*FDeployInfos, r, "sName") == DeployName) row = r;
  // Needed before the walk: group nodes have row -1 too, and would all be marked as equal to a
  // name that was not found.
  if (row < 0) return;
  for (QTreeWidgetItemIterator it(tvItems); *it; ++it) {
    const bool marked = NodeRow(*it) == row;
    SetNodeMark(*it, marked);
    if (marked) {
      setWindowTitle((*it)->text(0) + QStringLiteral(": ") + Cell(*FDeployInfos, row, "sHint"));
      NotifyCaptionChanged();
    }
  }
}

void Tfrm_sys_report_list::ResetReportMarks(const QString&) {
  try {
    // While another window is still open its mark and caption have to stay, so the reset waits for
    // the last one.
    if (FFunctionHost && FFunctionHost->FormCount() > 0) return;
    setWindowTitle(FOriginCaption);
    NotifyCaptionChanged();
    for (QTreeWidgetItemIterator it(tvItems); *it; ++it) SetNodeMark(*it, false);
    lblEmpty->show();
  } catch (...) {
    // Errors while the marks are reset change nothing for the user.
  }
}

// The filter sits on the viewport, so the event position can go straight to itemAt. The "=" in the
// prefix keeps a report from matching a longer name that begins alike: "AB" matches "AB=x", where
// mid(3) gives "x", but not "ABC=y". Returning true stops the tree's own tooltip handling.
bool Tfrm_sys_report_list::eventFilter(QObject* watched, QEvent* e) {
  if (watched == tvItems->viewport() && e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    QTreeWidgetItem* item = tvItems->itemAt(help->pos());
    QString hint;
    if (item && item->childCount() == 0)
      for (const QString& line : FNodeHints)
        if (line.startsWith(item->text(0) + QLatin1Char('='))) {
          hint = line.mid(item->text(0).size() + 1);
          break;
        }
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, tvItems);
    return true;
  }
  return TVelForm::eventFilter(watched, e);
}
