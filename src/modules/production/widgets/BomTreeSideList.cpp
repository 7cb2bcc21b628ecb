/*
 * A bill-of-material tree with a list beside it that follows the selected tree row. The
 * constructor prepares the list hidden, and FormInit places it next to the tree once the base
 * class has made that. Each selection change or reload then runs ShowSideList, which sends the
 * row's cells as session values with the operation given at construction and turns the answered
 * records into list lines through SideListRow.
 */
#include "modules/production/widgets/BomTreeSideList.h"

#include "base/VelVariant.h"
#include "controls/VelCheckBoxTreeView.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelTreeListView.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QSplitter>
#include <QTreeWidget>

TVelBomTreeSideListForm::TVelBomTreeSideListForm(QWidget* AOwner, bool IsMdiChild, const QString& ListName,
                                                 const QVector<TVelSideColumn>& Columns, const QString& Operation)
    : Tfrm_sys_child_bom_query(AOwner, IsMdiChild), FOperation(Operation) {
  FSideList = new QTreeWidget(this);
  FSideList->setObjectName(ListName);
  FSideList->setRootIsDecorated(false);
  FSideList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FSideList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FSideList->setColumnCount(int(Columns.size()));
  QStringList captions;
  for (const TVelSideColumn& c : Columns) captions << c.Caption;
  FSideList->setHeaderLabels(captions);
  for (int i = 0; i < Columns.size(); ++i) FSideList->setColumnWidth(i, Columns[i].Width);
  // Stays hidden until FormInit has a place for it, and for good if the tree or frame is not
  // found.
  FSideList->hide();
  // A layout of its own, so the tree made by FormInit joins it.
  if (QWidget* frame = findChild<QWidget*>(QStringLiteral("pnl_frm"), Qt::FindDirectChildrenOnly); frame && !frame->layout()) {
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
  }
}

bool TVelBomTreeSideListForm::FormInit() {
  // The base class must run first, because the tree fetched below is made there.
  const bool result = Tfrm_sys_child_bom_query::FormInit();
  TVelTreeListView* view = TreeListView();
  QWidget* frame = findChild<QWidget*>(QStringLiteral("pnl_frm"), Qt::FindDirectChildrenOnly);
  if (!view || !frame || !frame->layout()) return result;
  // The tree on the left, the list behind a splitter on the right.
  QWidget* tree = view->TreeView();
  auto* splitter = new QSplitter(Qt::Horizontal, frame);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  frame->layout()->addWidget(splitter);
  splitter->addWidget(tree);
  splitter->addWidget(FSideList);
  FSideList->show();
  // The tree takes the extra width when the window grows.
  splitter->setStretchFactor(0, 1);
  // Connected last, so selection changes during the base FormInit send no query.
  connect(view->TreeView(), &QTreeWidget::itemSelectionChanged, this, [this]() { ShowSideList(); });
  return result;
}

void TVelBomTreeSideListForm::RefreshByWhere(const QString& Where) {
  // Reload first: the list has to match the selection left afterwards, and empties if there is
  // none.
  Tfrm_sys_child_bom_query::RefreshByWhere(Where);
  ShowSideList();
}

const TVelTreeListItem* TVelBomTreeSideListForm::SelectedRow() const {
  TVelTreeListView* view = TreeListView();
  const QTreeWidgetItem* current = view ? view->TreeView()->currentItem() : nullptr;
  // In Qt an item can stay current after being deselected, so both states are required.
  return current && current->isSelected() ? view->Selected() : nullptr;
}

void TVelBomTreeSideListForm::ShowSideList() {
  // Cleared before any early return, so a failed query never leaves another row's lines standing.
  FSideList->clear();
  const TVelTreeListItem* row = SelectedRow();
  if (!row) return;
  TVelParameters& session = SessionParam();
  session.Clear();
  // Cells and field names are paired by position; a missing cell leaves its field unset.
  for (int i = 0; i < DataFieldNames().size(); ++i)
    if (const TVelTreeListSubItem* cell = row->GetSubItem(i)) session.SetValue(DataFieldNames()[i], cell->Text());
  session.SetValue(QStringLiteral("会话信息.操作名称"), FOperation);
  Tcio_sys_data data(VelSuiteLocation(*GlobalParam));
  // Emptied so that an earlier answer cannot be taken for this one.
  rststr.clear();
  rstrs = QVariant();
  if (data.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 0) return;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  // Each item adds itself to the list, which owns it and deletes it on the next clear.
  for (rows->First(); !rows->Eof(); rows->Next()) new QTreeWidgetItem(FSideList, SideListRow(*rows));
}
