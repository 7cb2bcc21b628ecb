#pragma once
// What the cost actions of the stock and book functions share:
// - TVelCurrencyRates: the rates of one run, asked once per currency
//   (capitals ignored) with "汇率" / "请输入将 %1 换成本位币的汇率：",
//   prefilled with 1; a rate of 0 or below is refused and asked again;
// - TVelCostRowRun: a row action that walks every row of its grid in grid
//   order inside a progress window, stores each row through the data
//   service's "修改" with the row as record (full names) and session
//   (table prefix removed), and shows the stored row again; enabled while
//   the grid has a row.
#include "actions/widgets/VelRowActions.h"
#include "core/VelDecimal.h"

#include <QHash>
#include <QString>
#include <functional>
#include <utility>

class Tcio_sys_data;
class TVelProgressIndicator;

class TVelCurrencyRates {
public:
  // The rate that turns Currency into the home currency: 1 for an empty
  // currency, else the one entered earlier in this run or asked now. False
  // when the user cancels the question.
  bool Rate(const QString& Currency, TVelDecimal& Rate);
  void Clear() { FRates.clear(); }

private:
  QHash<QString, TVelDecimal> FRates;  // by currency in lower case
};

// The value of a parameter as a decimal (0 when it does not read).
TVelDecimal VelParamDecimal(const TVelParameters& Params, const QString& Name);

class TVelCostRowRun : public TVelRowAction {
  VEL_CLASS(TVelCostRowRun, TVelRowAction)
protected:
  bool GetEnabled() const override;
  // Visits every row of the grid in the progress window Caption; Text holds
  // "%1 / %2" for the bar's position and maximum. The stop button ends the
  // run before the next row; Visit answers false to end it.
  void WalkRows(const QString& Caption, const QString& Text, const std::function<bool(Tcio_sys_data& Proxy)>& Visit);
  // RecordParam and SessionParam from the current row (the session with
  // "rid", "会话信息.操作表名" = Table and "会话信息.操作名称" = "修改").
  void TakeRow(const QString& Table);
  // "update" with the action's parameter strings after Values were put in
  // the session; the stored row shown in the grid (its columns checked
  // first when CheckColumns). False when the server refused (its proxy has
  // said why) or the answer lacks a column (said here).
  bool StoreRow(Tcio_sys_data& Proxy, const QList<std::pair<QString, QVariant>>& Values, bool CheckColumns);
};
