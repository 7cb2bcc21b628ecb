/*
 * Lets the user choose between all rows and the highlighted ones, and gathers the distinct texts
 * of one column over that choice. SelectExportRange gives back the flag that CollectKeyValues
 * takes as its All. The enabled state and the collecting both read the recordset behind the grid,
 * and both treat a missing grid or recordset as having no rows.
 */
#include "devtools/widgets/VelBaseExport.h"

#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

Tfrm_sys_export_range_config::Tfrm_sys_export_range_config(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_sys_export_range_config"));
  setWindowTitle(QStringLiteral("导出范围选择"));
  SetClientSize(this, 260, 140);
  GroupBox1 = new QGroupBox(QStringLiteral("请选择数据导出范围"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(12, 8, 236, 82);
  rdo_all = new QRadioButton(QStringLiteral("全部导出"), GroupBox1);
  rdo_all->setObjectName(QStringLiteral("rdo_all"));
  rdo_all->setGeometry(16, 22, 200, 22);
  rdo_all->setChecked(true);
  rdo_selected = new QRadioButton(QStringLiteral("导出选中部分"), GroupBox1);
  rdo_selected->setObjectName(QStringLiteral("rdo_selected"));
  rdo_selected->setGeometry(16, 48, 200, 22);
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 92, 104);
  btn_cancel = MakeCancelButton(this, QStringLiteral("btn_cancel"), 173, 104);
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

void VelAddDistinctText(QStringList& List, const QString& Value) {
  // With AB01 in the list, ab01 is not added and the spelling AB01 stays. The list is searched
  // from its start for each value, so the cost grows with the number of distinct values.
  if (!List.contains(Value, Qt::CaseInsensitive)) List << Value;
}

bool TVelBaseExport::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

bool TVelBaseExport::SelectExportRange(bool& All) {
  Tfrm_sys_export_range_config form;
  // On any result but mrOk, All keeps the value the caller gave it.
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  All = form.rdo_all->isChecked();
  return true;
}

// List is added to and not cleared, so several calls can gather into one list.
void TVelBaseExport::CollectKeyValues(const QString& FieldName, bool All, QStringList& List) const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!rows) return;
  const int field = rows->FieldIndex(FieldName);
  if (field < 0) return;
  if (All) {
    for (int r = 0; r < rows->RecordCount(); ++r) VelAddDistinctText(List, rows->TextAt(r, field));
    return;
  }
  const TVelDBGridEh* grid = VelActionRecordGrid(*this);
  if (!grid) return;
  for (const TVelBookmark& mark : grid->SelectedBookmarks()) {
    // TextAt needs a row number, so the bookmark is turned into one first; a negative result has
    // no row to read and is passed over.
    const int r = rows->ViewRowOf(mark);
    if (r >= 0) VelAddDistinctText(List, rows->TextAt(r, field));
  }
}
