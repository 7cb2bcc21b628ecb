/*
 * Shows a plan's supply tree with two part-kind filters and a side list of procedures that opens
 * the matching workshop function. The base class supplies the tree and the side list; the
 * constructor adds the filter bar and connects the signals. A refresh or a toggled box runs
 * FilterByPartKind over the rows already loaded, without a new query. A double click combines the
 * selected tree row and the current procedure into one condition.
 */
#include "modules/production/widgets/MpsPlanTraceByBom.h"

#include "controls/VelCheckBoxTreeView.h"
#include "editors/widgets/VelTreeListView.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelFunctionManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <functional>

namespace {

// The column that names a row's part kind.
const QString kPartKindField = QStringLiteral("sPartKind");
// Compared exactly with the trimmed cell text, so both must match the stored values; a row with
// other text is never hidden for its own kind.
const QString kCommonPart = QStringLiteral("通用件");
const QString kSpecialPart = QStringLiteral("专用件");

}  // namespace

// The three side columns must keep the order in which SideListRow returns its values.
TfrmMpsPlanTraceByBom::TfrmMpsPlanTraceByBom(QWidget* AOwner, bool IsMdiChild)
    : TVelBomTreeSideListForm(AOwner, IsMdiChild, QStringLiteral("lvProcs"),
                              {{QStringLiteral("工序"), 60}, {QStringLiteral("库存数量"), 60}, {QStringLiteral("在制数量"), 60}},
                              QStringLiteral("在制情况")) {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("pnl_filter"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 2, 4, 2);
  FShowCommon = new QCheckBox(QStringLiteral("显示通用件"), bar);
  FShowSpecial = new QCheckBox(QStringLiteral("显示专用件"), bar);
  // Ticked before the signals are connected, so no filtering runs during construction.
  FShowCommon->setChecked(true);
  FShowSpecial->setChecked(true);
  row->addWidget(FShowCommon);
  row->addWidget(FShowSpecial);
  row->addStretch(1);
  // Index 1 puts the bar below the first entry of the base layout.
  if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(1, bar);
  connect(SideList(), &QTreeWidget::itemDoubleClicked, this, [this]() { lvProcsDblClick(); });
  connect(FShowCommon, &QCheckBox::toggled, this, [this]() { FilterByPartKind(); });
  connect(FShowSpecial, &QCheckBox::toggled, this, [this]() { FilterByPartKind(); });
}

bool TfrmMpsPlanTraceByBom::FormInit() { return TVelBomTreeSideListForm::FormInit(); }

// The boxes keep their state over a refresh, so the newly loaded rows have to be filtered again.
void TfrmMpsPlanTraceByBom::RefreshByWhere(const QString& Where) {
  TVelBomTreeSideListForm::RefreshByWhere(Where);
  FilterByPartKind();
}

QString TfrmMpsPlanTraceByBom::lvProcsDblClick() {
  const QTreeWidgetItem* procedure = SideList()->currentItem();
  const TVelTreeListItem* row = SelectedRow();
  if (!procedure || !row) return {};
  // A missing cell becomes a quoted empty text, which keeps the condition well formed.
  const auto cell = [row](int i) { return VelSqlQuoted(row->GetSubItem(i) ? row->GetSubItem(i)->Text() : QString()); };
  const QString where = QStringLiteral("WHERE mes_process.sItemCode = ") + cell(0) + QStringLiteral("  AND mes_process.sItemName = ") + cell(1) +
                        QStringLiteral("  AND mes_process.sItemSpec = ") + cell(2) + QStringLiteral("  AND mes_process.sItemType = ") + cell(3) +
                        QStringLiteral("  AND mes_process.sItemUom  = ") + cell(4) + QStringLiteral("  AND mes_process.sProcName = ") +
                        VelSqlQuoted(procedure->text(0));
  TVelParameters params;
  // The condition travels as the opened function's initial WHERE value.
  params.SetValue(QStringLiteral("功能信息.初始WHERE条件"), where);
  TVelFunctionManager* manager = VelFunctionManager();
  if (!manager) return {};
  manager->Invoke(QStringLiteral("车间管理-工序安排"), params.Str());
  return where;
}

// The procedure name must stay first: lvProcsDblClick reads it back from column 0.
QStringList TfrmMpsPlanTraceByBom::SideListRow(const TVelRecordset& Rows) const {
  return {Rows.AsString(QStringLiteral("mps_procedure_sProcName")), Rows.AsString(QStringLiteral("mps_procedure_nBalQty")),
          Rows.AsString(QStringLiteral("mps_procedure_nMakingQty"))};
}

int TfrmMpsPlanTraceByBom::FilterByPartKind() {
  TVelTreeListView* view = TreeListView();
  if (!view) return 0;
  // Stays -1 when the list has no such field; then every row is shown and the answer is 0.
  int column = -1;
  for (int i = 0; i < DataFieldNames().size() && column < 0; ++i)
    if (DataFieldNames()[i].compare(kPartKindField, Qt::CaseInsensitive) == 0) column = i;
  int hidden = 0;
  // A std::function, because the lambda has to call itself through the captured name.
  std::function<void(QTreeWidgetItem*, bool)> walk = [&](QTreeWidgetItem* item, bool parentHidden) {
    bool hide = false;
    if (column >= 0) {
      const TVelTreeListItem* row = view->RowOf(static_cast<TVelTreeNode*>(item));
      const TVelTreeListSubItem* cell = row ? row->GetSubItem(column) : nullptr;
      const QString kind = cell ? cell->Text().trimmed() : QString();
      hide = (kind == kCommonPart && !FShowCommon->isChecked()) || (kind == kSpecialPart && !FShowSpecial->isChecked());
    }
    // Only the row's own kind sets its flag, since Qt hides the children of a hidden item with it.
    // They reappear with the parent unless their own kind is unticked.
    item->setHidden(hide);
    // Counts rows out of sight, not flags: a hidden common part with two special children adds 3,
    // even while special parts are ticked.
    if (hide || parentHidden) ++hidden;
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), hide || parentHidden);
  };
  QTreeWidget* tree = view->TreeView();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), false);
  return hidden;
}
