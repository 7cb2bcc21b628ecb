/*
 * A level-based recordset is shown as a coloured tree, and the selected row can be copied into
 * session parameters. VelBuildLevelTree does the placement; the code here only turns its rows into
 * view items.
 */
#include "statements/widgets/VelBOMTree.h"

#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelTreeListView.h"

void VelBOMHeader(TVelTreeListView& View, const TVelGridInfo& Grid) {
  for (int c = 0; c < Grid.ColumnCount(); ++c) View.AddColumn(Grid.Column(c)->Caption(), Grid.Column(c)->Width());
}

TVelLevelTree VelFillBOMTree(TVelTreeListView& View, const QVariant& Rows) {
  View.Clear();
  const TVelRecordsetPtr rs = VarToRecordset(Rows);
  // The view is already cleared, so a value without a recordset leaves it empty.
  if (!rs) return {};
  TVelLevelTree tree = VelBuildLevelTree(*rs);
  std::vector<TVelTreeNode*> nodes;
  nodes.reserve(tree.Rows.size());
  for (const TVelLevelTreeRow& row : tree.Rows) {
    // Entries in nodes match tree.Rows by index, so a parent row must come before its children.
    TVelTreeListItem* item = View.AddChild(row.Parent < 0 ? nullptr : nodes[size_t(row.Parent)]);
    const TVelColor back = row.BackColor.value_or(VelWindowColor());
    const TVelColor fore = row.ForeColor.value_or(VelWindowTextColor());
    for (const QString& cell : row.Cells) item->Add(cell, back, fore);
    nodes.push_back(item->Node());
  }
  View.FullExpand();
  return tree;
}

void VelAddSelectedBOMRow(const TVelTreeListView& View, const QStringList& DataFieldNames, TVelParameters& Session) {
  const TVelTreeListItem* item = View.Selected();
  if (!item) return;
  // Field names and cells are paired by position; a position without a cell sets nothing in
  // Session.
  for (int i = 0; i < DataFieldNames.size(); ++i)
    if (const TVelTreeListSubItem* cell = item->GetSubItem(i)) Session.SetValue(DataFieldNames[i], cell->Text());
}
