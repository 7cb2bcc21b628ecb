#pragma once
// A product's BOM below the BOM list, level by level as the related
// function's recursive query answers it, with the attachments of the
// selected row beside it.
#include "modules/production/widgets/BomTreeSideList.h"

class TfrmPdmBomMtn : public TVelBomTreeSideListForm {
  Q_OBJECT
  VEL_CLASS(TfrmPdmBomMtn, TVelBomTreeSideListForm)

public:
  explicit TfrmPdmBomMtn(QWidget* AOwner = nullptr, bool IsMdiChild = false);

protected:
  QStringList SideListRow(const TVelRecordset& Rows) const override;
};
