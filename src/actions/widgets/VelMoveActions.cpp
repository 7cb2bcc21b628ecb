/*
 * Exchanges the order numbers of the current record and its neighbour, first on the server and
 * then in the grid. Execute reads both numbers and both rids, passes the rids on in the session
 * parameters, and changes grid rows only when the server call answers 1. Step gives the direction,
 * so moving down runs through the same code.
 */
#include "actions/widgets/VelMoveActions.h"

#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"

namespace {
QString MText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

bool TVelMoveUp::GetEnabled() const {
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return false;
  // Rows count from 0: with 5 records, row 0 and step -1 give -1, row 4 and step 1 give 5, and
  // both switch the action off.
  const int neighbour = DBGrid()->GridCurrentRow() + Step();
  return neighbour >= 0 && neighbour < DBGrid()->GridDataSet()->RecordCount();
}

TVelActionResult TVelMoveUp::Execute(QVariant& rec) {
  const TVelActionResult result = TVelRowAction::Execute(rec);
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  // Also makes sure that the neighbour row exists before its values are read below.
  if (!grid || !GetEnabled()) return result;
  const QString table = SessionParam.GetValue(MText("会话信息.操作表名")).toString();
  const QString orderField = table + MText("_orderno");
  const QString ridField = table + MText("_rid");
  const TVelRecordsetPtr rows = grid->DataSet();
  const int current = DBGrid()->GridCurrentRow();
  const int neighbour = current + Step();
  const int orderCol = rows->FieldIndex(orderField), ridCol = rows->FieldIndex(ridField);
  if (orderCol < 0 || ridCol < 0) return result;
  const QVariant o0 = rows->ValueAt(current, orderCol), o1 = rows->ValueAt(neighbour, orderCol);
  const QVariant rid1 = rows->ValueAt(neighbour, ridCol);
  SessionParam.SetValue(MText("rid0"), rows->ValueAt(current, ridCol));
  SessionParam.SetValue(MText("rid1"), rid1);
  SessionParam.SetValue(MText("会话信息.操作表名"), table);
  SessionParam.SetValue(MText("会话信息.操作名称"), ActionInfo().Caption());
  Tcio_sys_data proxy(Location());
  if (proxy.exchgorderno(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return result;
  // The current row keeps its record; each takes the other's number.
  const TVelBookmark kept = rows->BookmarkAt(current);
  // Bookmarks, since writing an order number can move rows in a sorted view and make the row
  // numbers stale.
  const TVelBookmark other = rows->BookmarkAt(neighbour);
  {
    TVelQuietGridRun quiet(grid, false);
    grid->SetFieldValue(orderField, o1);
    const int row = rows->ViewRowOf(other);
    // The neighbour gets its new number only if the bookmark still leads to the rid sent to the
    // server.
    if (row >= 0 && VelSameText(rows->ValueAt(row, ridCol), rid1)) {
      grid->Set_Row(row + 1);
      grid->SetFieldValue(orderField, o0);
    }
    if (const int back = rows->ViewRowOf(kept); back >= 0) grid->Set_Row(back + 1);
  }
  return result;
}
