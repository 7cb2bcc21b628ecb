#pragma once
// "数据选择" over a recordset handed in: the rows in a schema-style grid
// with the quick filter above them, one row chosen (double click, Enter or
// "确定") or several ticked.
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QPushButton;
class TVELDBGrids;
class TVelDBGrid;
class TVelGridInfo;
class TVelStatusBar;

class Tfrm_sys_recordset_sel : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_recordset_sel, TVelFunctionForm)

public:
  Tfrm_sys_recordset_sel(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_recordset_sel() override;

  bool FormInit() override;

  const TVelGridInfo* GridInfo = nullptr;  // borrowed; null: one column per field
  QVariant Recordset;
  bool MultiSelect = false;

  // The current row as a parameter string (single mode).
  QVariant SelectedParamStr() const;
  // The current row's view row, -1 without one.
  int SelectedRow() const;
  // The ticked rows as a recordset (multi mode).
  QVariant SelectedRecordset() const;

  TVELDBGrids* Grid() const { return grd_sys_data; }
  QPushButton* OkButton() const { return btn_ok; }
  QPushButton* ExitButton() const { return btn_exit; }
  QWidget* FilterPanel() const { return pnl_filter; }
  TVelStatusBar* StatusBar() const { return stb_Bottom; }
  void Confirm();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QWidget* pnl_filter;
  TVELDBGrids* grd_sys_data;
  TVelStatusBar* stb_Bottom;
  std::unique_ptr<TVelDBGrid> DBGrid;
  QPushButton* btn_ok;
  QPushButton* btn_exit;
};

// Single choice: true when confirmed, with the chosen row's values (and,
// when Row is given, its view row); ParamStr untouched when cancelled.
bool SelectRecordsetRow(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset,
                        QVariant& ParamStr, int* Row = nullptr);
// Ticked rows: true when confirmed, with the ticked rows as a recordset.
bool SelectRecordsetRows(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Recordset,
                         QVariant& SelectedRecordset);
