#pragma once
// TfrmCsmTill: what the till (前台收银) and the front-desk return (客户退货)
// share as windows: the line grid (built from the function's grid
// definition "前台GRID") with its totals, the foot with the entry box and
// the cashier, shop and outlet, the function's schema and sales table, the
// lines, the window's queries and the sale head's keys.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "platform/ado/VelRecordset.h"

#include <QList>
#include <QPair>
#include <functional>
#include <memory>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TVELDBGrids;
class TVelDBGrid;
class QVBoxLayout;
class TVelFunctionSchema;
class TVelSaleLines;

class TfrmCsmTill : public TVelForm {
  Q_OBJECT
  VEL_CLASS(TfrmCsmTill, TVelForm)

public:
  explicit TfrmCsmTill(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmCsmTill() override;

  TVELDBGrids* grd_sys_data = nullptr;
  QLabel* pnl_TotalQty = nullptr;
  QLabel* pnl_TotalAmt = nullptr;
  QLabel* pnl_TotalDisAmt = nullptr;
  QLineEdit* edt_sPerson = nullptr;  // 收银员
  QLineEdit* edt_sDept = nullptr;    // 商店名称
  QLineEdit* edt_sStore = nullptr;   // 网点

  TVelSaleLines& Lines() const { return *FLines; }
  // The schema-driven wrapper of the line grid (null before FormInit).
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  // The session values of the last call that booked or saved.
  const TVelParameters& SessionParam() const { return FSessionParam; }

protected:
  QLineEdit* MakeEdit(const char* Name, bool ReadOnly);
  // Head boxes in one row, each after its caption.
  QGridLayout* MakeHead(const QList<QPair<const char*, QLineEdit*>>& Boxes);
  // The grid, the totals and the foot: Entry after its caption, then the
  // cashier, shop and outlet. A double click on a line edits it; the
  // window sees the grid's keys first.
  void MakeBody(QVBoxLayout* Outer, QLineEdit* Entry, const char* EntryCaption);
  virtual void EditLine() = 0;
  virtual void UpdateActions() = 0;
  QPushButton* MakeButton(QHBoxLayout* Row, const char* Name, const char* Caption, const std::function<void()>& Run);
  // The schema, the grid's columns from its grid definition "前台GRID" (the
  // schema's error when it has none), the sales table and function, the
  // cashier and the outlet ("参数绑定.sStore", else the user's department);
  // answers the lines' empty record set (the sale's detail query with
  // "WHERE 1 = 0", else the grid's own empty one).
  TVelRecordsetPtr InitTill();
  // Tcio_sys_data.query of the window's function; false when refused.
  bool Query(const QString& Operation, TVelParameters& Session, TVelRecordsetPtr& Rows);
  // Shows the lines in the grid (attached again when they are another
  // record set), keeping the current row where it can; rows in Red are
  // drawn red.
  void ShowLines(const QVector<int>& Red = {});
  void CalcTotals();
  int CurrentRow() const;
  // Up and Down through the lines, round from either end; true when Key is one.
  bool MoveRow(int Key);
  // The session set emptied, then the bound parameters ("参数绑定.x" as
  // "x") and the sale head's keys.
  void FillHeader(qint64 Vid, const QString& CardNo, const QString& VipCode, const QString& VipName);

  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  QVector<int> FRed;
  std::unique_ptr<TVelSaleLines> FLines;
  QString FTableName;
  QString FFunction;
};
