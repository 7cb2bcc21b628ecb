#pragma once
// TVelBOMQuery: the toolbar action that shows the bill of materials of the
// current record. Its window ("查询", Tfrm_sys_bom_query) is laid out from a
// function of its own, named after the calling function and the button's
// caption ("<function>-<caption parts joined by ->"), made on the first run
// and kept for the action's life; every run hands it the current row and
// shows it modally, which queries again.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_bom_query;

class TVelBOMQuery : public TVelActionButton {
  VEL_CLASS(TVelBOMQuery, TVelActionButton)
public:
  TVelBOMQuery();
  ~TVelBOMQuery() override;
  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_bom_query* Form() const { return frm_sys_bom_query.get(); }
  // The function the window is laid out from.
  QString BOMFunctionName() const;

private:
  std::unique_ptr<Tfrm_sys_bom_query> frm_sys_bom_query;
};
