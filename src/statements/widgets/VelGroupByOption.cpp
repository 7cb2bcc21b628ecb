/*
 * Asks for yes/no options in a dialog and turns the answers into session values and column
 * visibility. Execute adjusts the present columns but keeps the column lines, then returns the
 * session in rec. AfterExecute must follow it: it adjusts again and uses the lines up. After a
 * cancelled dialog FRequireAdjustGrid is false and AfterExecute leaves the columns alone.
 */
#include "statements/widgets/VelGroupByOption.h"

#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/sys_groupby_option_frm.h"

TVelGroupByOption::TVelGroupByOption() = default;
TVelGroupByOption::~TVelGroupByOption() = default;

TVelActionResult TVelGroupByOption::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FRequireAdjustGrid = false;
  Tfrm_sys_groupby_option dialog;
  const TVelKeyValues& params = ActionInfo().Parameters();
  for (int i = 0; i < params.Count(); ++i) {
    const QString key = params.GetKey(i);
    const QString value = params.GetValueAt(i);
    // For key "Show price" and value "Price;是", p is 5, the option starts on and the line becomes
    // "Price=Show price". A value without ";" gives no option.
    const int p = int(value.indexOf(QLatin1Char(';')));
    if (p < 0) continue;
    dialog.AddOption(key, value.mid(p + 1) == QStringLiteral("是"));
    FOptionColumns << value.left(p) + QLatin1Char('=') + key;
  }
  dialog.SetIsOptional(IsOptional());
  dialog.SetGlobalParamstr(GlobalParam.Str());
  dialog.SetSessionParamstr(SessionParam.Str());
  if (dialog.ShowModal() != mrOk) return result;
  FRequireAdjustGrid = true;
  FOptionParams.Clear();
  FOptionParams.AddParamstr(dialog.SessionParamstr());
  SessionParam.SetStr(dialog.SessionParamstr());
  AdjustColumns(false);
  rec = SessionParam.Str();
  return arFilterParameter;
}

void TVelGroupByOption::AfterExecute() {
  TVelActionButton::AfterExecute();
  if (FRequireAdjustGrid) AdjustColumns(true);
}

void TVelGroupByOption::AdjustColumns(bool Consume) {
  auto* grid = DBGrid() ? dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr;
  if (!grid) return;
  bool changed = false;
  for (TVelGridColumn& column : grid->Columns()) {
    for (int i = 0; i < FOptionColumns.size(); ++i) {
      const QString& line = FOptionColumns.at(i);
      const int eq = int(line.indexOf(QLatin1Char('=')));
      if (line.left(eq).compare(column.FieldName, Qt::CaseInsensitive) != 0) continue;
      // Only "否" hides a column; a missing value leaves it visible.
      const bool visible = SessionParam.GetValue(line.mid(eq + 1)).toString() != QStringLiteral("否");
      changed = changed || column.Visible != visible;
      column.Visible = visible;
      // Removal shifts the later lines, which does no harm because the loop ends right after it.
      if (Consume) FOptionColumns.removeAt(i);
      break;
    }
  }
  if (changed) grid->ColumnsChanged();
}
