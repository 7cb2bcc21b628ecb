#pragma once
// "明细": a modal list of rows its caller has already fetched (the records
// behind a statistics row, say). The columns come from the default grid of
// the function in the global parameters; a quick filter sits above the
// rows, an optional line of read-only information items above that, and
// "导出" (when savable) writes the rows to a spreadsheet file.
#include "core/widgets/VelForm.h"

#include <memory>

class QPushButton;
class QWidget;
class TVELDBGrids;
class TVelDBGrid;
class TVelFunctionSchema;
class TVelQuickFilter;

class Tfrm_sys_detail_viewer : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_detail_viewer, TVelForm)

public:
  explicit Tfrm_sys_detail_viewer(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_detail_viewer() override;

  // The rows to show (set before FormInit).
  QVariant Recordset() const { return FRecordset; }
  void SetRecordset(const QVariant& Value) { FRecordset = Value; }
  QString ReportFileName() const { return FReportFileName; }
  // "打印" is shown exactly when the name is not empty.
  void SetReportFileName(const QString& Value);
  bool Savable() const { return FSavable; }
  // "导出" is shown exactly when savable.
  void SetSavable(bool Value);

  // The function's schema and default grid with the rows, the quick
  // filter and the button glyphs. Raises what the schema raises.
  bool FormInit() override;
  // One read-only item on the information panel (shown from the first
  // item): four a line at 70, 280, 490 and 700, lines 25 pixels apart.
  void AddInfoItem(const QString& Caption, const QVariant& Value);
  // "导出": the rows to a spreadsheet file the user chooses, proposed as
  // function-"明细"-time; "数据保存完毕" when written.
  bool Export();
  QString ProposedFileName() const;

  TVELDBGrids* Grid() const { return grd_sys_detail; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVelQuickFilter* QuickFilter() const { return FQuickFilter; }
  QWidget* InfoPanel() const { return pnl_info; }
  QPushButton* PrintButton() const { return btn_print; }
  QPushButton* ExportButton() const { return btn_export; }
  QPushButton* CloseButton() const { return btn_close; }

private:
  std::unique_ptr<TVelDBGrid> FDBGrid;
  std::shared_ptr<TVelFunctionSchema> FFunctionSchema;
  TVelQuickFilter* FQuickFilter = nullptr;  // owned by its panel
  bool FSavable = false;
  QString FReportFileName;
  QVariant FRecordset;
  int FControlLeft = 70;
  int FControlTop = 15;
  int FControlCount = 0;

  QWidget* tb_buttons;
  QPushButton* btn_print;
  QPushButton* btn_export;
  QPushButton* btn_close;
  QWidget* pnl_info;
  QWidget* pnl_filter;
  TVELDBGrids* grd_sys_detail;
};
