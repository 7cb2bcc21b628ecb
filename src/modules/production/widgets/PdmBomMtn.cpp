/*
 * Sets up the shared BOM form with one attachment column, 210 wide, and fills each side row from
 * sName.
 */
#include "modules/production/widgets/PdmBomMtn.h"

#include "platform/ado/VelRecordset.h"

TfrmPdmBomMtn::TfrmPdmBomMtn(QWidget* AOwner, bool IsMdiChild)
    : TVelBomTreeSideListForm(AOwner, IsMdiChild, QStringLiteral("lvFiles"), {{QStringLiteral("附件名称"), 210}}, QStringLiteral("附件信息")) {}

QStringList TfrmPdmBomMtn::SideListRow(const TVelRecordset& Rows) const { return {Rows.AsString(QStringLiteral("sName"))}; }
