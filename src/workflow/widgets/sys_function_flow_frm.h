#pragma once
// The sidebar's "业务流程" tab: the steps the record went through in its
// approval flow (raised, agreed, rejected, handed on), oldest first, with
// who did it, whom it went to and what was said.
#include "runtime/widgets/VelRelChildForm.h"

#include <initializer_list>

class QTreeWidget;

class Tfrm_sys_function_flow : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_function_flow, TVelRelChildForm)

public:
  explicit Tfrm_sys_function_flow(QWidget* AOwner = nullptr, bool IsMdiChild = false);

  bool FormInit() override;
  // The steps of the record the foreign value names.
  void RefreshByWhere(const QString& Where) override;

  QTreeWidget* lvSteps;
};

// The steps of the record RefId of the global set's function into List,
// one row each with the columns named (empty when it was never raised).
void VelShowFlowProgress(const QVariant& GlobalParamstr, qint64 RefId, QTreeWidget* List, std::initializer_list<const char*> Columns);
