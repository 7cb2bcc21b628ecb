#pragma once
// "数据选择": the list of another function in a modal window, with the
// function's toolbar buttons, tree nodes, quick filter and filter panel,
// from which the user picks a row (or ticks rows). The lookup provider
// builds one per function and shows it again for every lookup; SelectData
// makes a new one each call.
#include "runtime/widgets/VelSelectionForm.h"

class TVelRelFunctionManager;

class Tfrm_sys_lookup : public TVelSelectionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_lookup, TVelSelectionForm)

public:
  Tfrm_sys_lookup(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_lookup() override;

  // The function's schema (built for this window), the "Default" grid, the
  // button and node managers, the filter panel and the quick filter.
  bool FormInit() override;

  // The ticked rows (multi-select) or a copy of the current row.
  TVelRecordsetPtr Recordset() { return SelectedRows(); }
  // The splitter and the panel of the related functions below the list
  // (hidden while the function has none shown).
  QWidget* ChildPanel() const { return pnl_childs; }
  TVelRelFunctionManager* RelFunctions() const { return FRelFunctions.get(); }

protected:
  void GridCellClick() override;

private:
  QWidget* spt_child;
  QWidget* pnl_childs;
  std::unique_ptr<TVelRelFunctionManager> FRelFunctions;
};

// Lets the user choose a record of the function named by
// "功能信息.功能名称" of GlobalParamstr. With AutoReturn and a where text
// that finds exactly one record, that record is taken without a window.
// True with the record's fields under their short names (the part after
// the last "_") in RetParamstr; false when cancelled or the quick query
// failed.
bool SelectData(const QVariant& GlobalParamstr, const QString& Caption, const QString& WhereString, bool AutoReturn,
                QVariant& RetParamstr);
// SelectData with the caption "选择".
bool SelectDataDefault(const QVariant& GlobalParamstr, const QString& WhereString, bool AutoReturn, QVariant& RetParamstr);

// A where text as the quick lookups send it: trimmed, in small letters,
// " where " in front (in place of a leading "where "), and contains-patterns
// made equalities (" like " -> " = ", "'%" and "%'" -> "'"); an escape
// clause is dropped and the characters it escaped are kept as written.
QString VelExactWhere(const QString& Where);
