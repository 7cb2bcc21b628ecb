#pragma once
// "明细": a modal list of the records of one data object. The columns come
// from the data object's elements, the rows from the business server's
// QueryByData with the caller's session values (the link's parameters and
// the clicked row, say); a quick filter sits above the list, "导出" writes
// the rows to a spreadsheet. Opened by ShowDataViewer (link cells, trend
// analysis).
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QLabel;
class QTimer;
class QToolBar;
class QToolButton;
class TVELDBGrids;
class TVelDBGrid;

class Tfrm_sys_data_viewer : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_viewer, TVelFunctionForm)

public:
  Tfrm_sys_data_viewer(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_viewer() override;

  // The function form's initialisation, then the columns of DataName and
  // the quick filter; the query runs 200 ms after the window shows.
  bool FormInit() override;
  bool Refresh() override { return Query(); }

  QString DataName() const { return FDataName; }
  void SetDataName(const QString& Value) { FDataName = Value; }

  // QueryByData with "数据信息.数据名称" in the session, behind the
  // "查询..." window; the rows replace the list's on success. False when
  // the server refused (its message shown by the proxy).
  bool Query();
  // "导出": the rows to a spreadsheet file the user chooses, proposed as
  // product-function-time; "数据保存完毕" when written, nothing when the
  // user cancels.
  bool Export();
  // The file name "导出" proposes (characters no file name may hold
  // replaced).
  QString ProposedFileName() const;

  TVELDBGrids* Grid() const { return grd_sys_data; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  QTimer* DelayTimer() const { return tm_delay; }
  QToolButton* ExportButton() const { return btn_export; }
  QToolButton* CloseButton() const { return btn_exit; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void showEvent(QShowEvent* e) override;

private:
  QString FDataName;
  QToolBar* tb_buttons;
  QToolButton* btn_export;
  QToolButton* btn_exit;
  QWidget* pnl_filter;
  TVELDBGrids* grd_sys_data;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  QLabel* sb_status;
  QTimer* tm_delay;
};

class TVelParameters;

// The file name a list's "导出" proposes: product-function-time.xlsx
// (characters no file name may hold replaced).
QString VelExportFileName(const TVelParameters& Global);
// "导出" of a list: its rows to the spreadsheet file the user chooses,
// FileName proposed; "数据保存完毕" when written, false when the user
// cancelled or the file could not be written.
bool VelExportGridRows(TVELDBGrids* Grid, const QString& FileName);

// Creates the viewer (no owner, not embedded) with the caller's global
// and session values, shows it modally and frees it; answers its modal
// result.
int ShowDataViewer(const QVariant& GlobalParamstr, const QString& DataName, const QVariant& SessionParamstr);
