#pragma once
// A BOM tree pane with a list beside it for the selected row: each click on
// a row sends the row's cells under their data column names to the
// function's read logic of the list and shows its answer.
#include "statements/widgets/sys_child_bom_query_frm.h"

#include <QStringList>
#include <QVector>

class QTreeWidget;
class TVelRecordset;
class TVelTreeListItem;

struct TVelSideColumn {
  QString Caption;
  int Width = 60;
};

class TVelBomTreeSideListForm : public Tfrm_sys_child_bom_query {
  Q_OBJECT
  VEL_CLASS(TVelBomTreeSideListForm, Tfrm_sys_child_bom_query)

public:
  // The list's object name, its columns and the operation its rows come from.
  TVelBomTreeSideListForm(QWidget* AOwner, bool IsMdiChild, const QString& ListName, const QVector<TVelSideColumn>& Columns,
                          const QString& Operation);

  bool FormInit() override;
  void RefreshByWhere(const QString& Where) override;

  QTreeWidget* SideList() const { return FSideList; }
  // Refills the side list for the selected tree row (empty without one).
  void ShowSideList();
  // The tree row that is current and selected (a click on empty space
  // leaves none).
  const TVelTreeListItem* SelectedRow() const;

protected:
  // The texts of one side-list item from the answer's current row.
  virtual QStringList SideListRow(const TVelRecordset& Rows) const = 0;

private:
  QTreeWidget* FSideList;
  QString FOperation;
};
