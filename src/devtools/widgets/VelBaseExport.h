#pragma once
// The root of the toolbar actions that write chosen rows of their grid into
// files: enabled while the grid has rows; asks for the range (every row or
// the highlighted ones, "导出范围选择") and collects the distinct values
// of a key column over that range.
#include "actions/widgets/VelRowActions.h"
#include "core/widgets/VelDialogForm.h"

#include <QStringList>

class QGroupBox;
class QRadioButton;

// "导出范围选择": every row ("全部导出", ticked at first) or the highlighted
// ones ("导出选中部分").
class Tfrm_sys_export_range_config : public TVelDialogForm {
  Q_OBJECT
public:
  explicit Tfrm_sys_export_range_config(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QRadioButton* rdo_all;
  QRadioButton* rdo_selected;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
};

class TVelBaseExport : public TVelRowAction {
  VEL_CLASS(TVelBaseExport, TVelRowAction)
public:
  // The range dialog; true on 确定, with All true for "全部导出".
  bool SelectExportRange(bool& All);
  // Adds to List the distinct texts (capitals ignored, first spelling
  // kept) of the column FieldName: of every row when All, else of the
  // highlighted rows in the order they were highlighted.
  void CollectKeyValues(const QString& FieldName, bool All, QStringList& List) const;

protected:
  bool GetEnabled() const override;
};

// Appends Value to List unless List holds it already (capitals ignored).
void VelAddDistinctText(QStringList& List, const QString& Value);
