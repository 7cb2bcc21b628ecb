/*
 * Gives cost actions their shared tools: exchange rates that are asked for and remembered, and a
 * walk that stores grid rows one at a time. WalkRows opens one proxy and calls the visitor for
 * each row; the visitor can use TakeRow to load the current row into the parameter sets and then
 * StoreRow to send it with the calculated values. TakeRow has to come before StoreRow, because it
 * sets the table and operation name that the update carries.
 */
#include "modules/trade/widgets/VelCostRowRun.h"

#include "actions/widgets/VelInsertActions.h"
#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
QString CrT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// Trimming and lower case make "USD" and " usd " share one entry. A cancelled question leaves Rate
// untouched and stores nothing, so the next row with that currency asks again.
bool TVelCurrencyRates::Rate(const QString& Currency, TVelDecimal& Rate) {
  const QString key = Currency.trimmed().toLower();
  if (key.isEmpty()) {
    Rate = TVelDecimal::FromInt(1);
    return true;
  }
  if (const auto found = FRates.constFind(key); found != FRates.cend()) {
    Rate = *found;
    return true;
  }
  double entered = 1;
  for (;;) {
    if (!InputFloatBox(CrT("汇率"), CrT("请输入将 %1 换成本位币的汇率：").arg(Currency.trimmed()), entered, false)) return false;
    // A rate of 0 or below would store a wrong cost: asked again.
    if (entered > 0) break;
    VelDialogs::MessageBox(CrT("汇率必须大于零。"), CrT("警告"), TVelMsgIcon::Warning, mbOK);
    // Puts the prefill back to 1, so the refused number is not offered again.
    entered = 1;
  }
  Rate = TVelDecimal::FromDouble(entered);
  FRates.insert(key, Rate);
  return true;
}

// The value passes through a double, so a parameter with more digits than a double holds is
// rounded before it becomes a decimal.
TVelDecimal VelParamDecimal(const TVelParameters& Params, const QString& Name) {
  return TVelDecimal::FromDouble(Params.GetValue(Name).toDouble());
}

bool TVelCostRowRun::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

// Without a grid or rows it returns before a proxy or window is made, and Visit is not called.
// Visit receives the proxy but no row number, so it works on the grid's current row.
void TVelCostRowRun::WalkRows(const QString& Caption, const QString& Text, const std::function<bool(Tcio_sys_data& Proxy)>& Visit) {
  TVelDBGridEh* grid = VelActionRecordGrid(*this);
  const TVelRecordsetPtr rows = grid ? grid->DataSet() : nullptr;
  if (!rows || rows->RecordCount() == 0) return;
  Tcio_sys_data proxy(Location());
  ExecuteWithProgress(Caption, rows->RecordCount(), [&](TVelProgressIndicator* Progress, QObject*) {
    VelForEachGridRow(*grid, [&](int, int) {
      Progress->SetText(Text.arg(Progress->Position()).arg(Progress->Max()));
      // The stop button is tested before Visit, and a row whose visit answers false ends the walk
      // without being counted on the bar.
      if (Progress->Abort() || !Visit(proxy)) return false;
      Progress->StepIt();
      return true;
    });
  });
}

void TVelCostRowRun::TakeRow(const QString& Table) {
  // The record set is taken first, because its result is an argument of the call that builds the
  // session set.
  TakeRowAsSession(Table, CrT("修改"), TakeRowAsRecord(Table));
}

bool TVelCostRowRun::StoreRow(Tcio_sys_data& Proxy, const QList<std::pair<QString, QVariant>>& Values, bool CheckColumns) {
  // These values replace row fields of the same name and stay in the session until it is filled
  // again.
  for (const auto& [name, value] : Values) SessionParam.SetValue(name, value);
  if (Proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  if (CheckColumns) {
    try {
      // The check needs the server's answer and so runs after the update: false from here means
      // that the server accepted the row but the grid does not show it.
      if (const TVelDBGridEh* grid = VelActionRecordGrid(*this)) VelRequireGridColumns(*grid, rstrs);
    } catch (const EVelError& e) {
      VelDialogs::MessageBox(e.Message(), CrT("警告"), TVelMsgIcon::Warning, mbOK);
      return false;
    }
  }
  ShowStoredRow(rstrs);
  return true;
}
