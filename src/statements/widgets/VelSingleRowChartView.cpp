/*
 * Draws one grid row as a chart, driven by the button's "name=value" parameter lines. Execute
 * prepares a chart window and shows it modally; in between, FillChart reads the lines from the
 * session and sets title, points and base line. Without a grid or its data set the chart gets no
 * points, but title and base line are still handled.
 */
#include "statements/widgets/VelSingleRowChartView.h"

#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelActionNode.h"
#include "statements/widgets/sys_chart_frm.h"

namespace {

// The value of the parameter line Name ("" when there is none); Found
// tells whether the line exists.
QString ChartParameterValue(const QStringList& Lines, const QString& Name, bool* Found = nullptr) {
  // Reset first, so the caller's flag is right when no line matches.
  if (Found) *Found = false;
  for (const QString& line : Lines) {
    QString name, value;
    VelSplitNodeLine(line, name, value);
    // The first matching line wins; spaces around its name and letter case are ignored, so "title"
    // finds "Title".
    if (name.trimmed().compare(Name, Qt::CaseInsensitive) != 0) continue;
    if (Found) *Found = true;
    return value;
  }
  return QString();
}

}  // namespace

void TVelSingleRowChartView::FillChart(Tfrm_sys_chart& Chart) const {
  const QStringList lines = VelNodeLines(SessionParam.GetValue(QStringLiteral("会话信息.操作参数")).toString());
  TVelParameters record(GetCurrentRecordParamStr(QString()));
  Chart.SetTitle(VelRowTitle(ChartParameterValue(lines, QStringLiteral("Title")),
                             [&record](const QString& name) { return record.GetValue(name); }));
  QStringList parts;
  SplitText(ChartParameterValue(lines, QStringLiteral("Y")), QLatin1Char(';'), parts);
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (rows) {
    const QStringList fields = rows->FieldNames();
    const IVelActionGrid* grid = DBGrid();
    // The callback receives a position in fields and reads that field's value from the grid.
    for (const TVelChartPoint& p :
         VelRowPoints(fields, parts, [grid, &fields](int k) { return grid->GridFieldValue(fields[k]); }))
      Chart.AddXY(p.X, p.Y, p.Label);
  }
  bool hasBaseLine = false;
  const QString baseLine = ChartParameterValue(lines, QStringLiteral("BaseLine"), &hasBaseLine).trimmed();
  // A "BaseLine" line without a value leaves the chart's base line untouched.
  if (hasBaseLine && !baseLine.isEmpty()) {
    Chart.SetBaseLineValue(VelChartNumber(baseLine, DBGrid() ? DBGrid()->GridFieldValue(baseLine) : QVariant()));
    // A base line that was asked for is shown.
    Chart.SetBaseLineVisible(true);
  }
}

TVelActionResult TVelSingleRowChartView::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_sys_chart chart;
  chart.SetGlobalParamstr(GlobalParam.Str());
  // Initialized before FillChart, so the form's own setup cannot overwrite the filled chart.
  chart.FormInit();
  FillChart(chart);
  VelDialogs::ExecModal(&chart);
  return result;
}
