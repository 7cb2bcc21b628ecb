/*
 * Lets the user pick fields in a dialog and passes the resulting condition back through rec for
 * the next query. The matched values and the condition replace the whole session.
 */
#include "statements/widgets/VelLegend.h"

#include "platform/dialogs/VelDialogs.h"
#include "statements/widgets/sys_legend_customized_frm.h"

TVelActionResult TVelLegend::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  QString where;
  QVariant matched;
  {
    Tfrm_sys_legend_customized dialog;
    dialog.SetGlobalParamstr(GlobalParam.Str());
    dialog.SetRecordParamstr(RecordParam.Str());
    dialog.SetFunctionSchema(FunctionSchema());
    dialog.FormInit();
    if (dialog.ShowModal() == mrOk) {
      matched = dialog.RetParamStr();
      where = dialog.WhereString();
      const QString slice = GlobalParam.GetValue(QStringLiteral("数据信息.数据分片")).toString();
      // Quotes are doubled to keep the SQL literal whole: slice A'1 is written as 'A''1'.
      if (!slice.isEmpty())
        where += QStringLiteral(" AND ") + GlobalParam.GetValue(QStringLiteral("数据信息.表名")).toString() +
                 QStringLiteral(".hSheet = '") + QString(slice).replace(QLatin1Char('\''), QStringLiteral("''")) +
                 QLatin1Char('\'');
    }
  }
  // After a cancelled dialog the session is not cleared and the base result is returned.
  if (where.isEmpty()) return result;
  SessionParam.Clear();
  SessionParam.AddParamstr(matched);
  // Set after the matched values, so it wins over one of the same name.
  SessionParam.SetValue(QStringLiteral("wherestr"), where);
  rec = SessionParam.Str();
  return arParameter;
}
