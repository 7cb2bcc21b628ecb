/*
 * Builds a complete report tree in memory from a title and a list of columns. The widths are
 * summed first, because the paper's direction and the common scale must be known before anything
 * is placed. The bands are then added, and one pass over the columns makes a caption and a data
 * cell at the same left edge. Nothing is drawn and no records are read here.
 */
#include "platform/report/VelRptListReport.h"

#include <algorithm>

namespace VelRptListReportImpl {

constexpr double RowHeight = 22;

// The band owns the memo; callers use the returned pointer to set what differs from the vertical
// centring given here.
TVelRptMemo* AddMemo(TVelRptBand* band, const QString& name, const QString& text, double left, double top,
                     double width, double height) {
  auto* m = band->Add<TVelRptMemo>(name);
  m->Text = text;
  m->Left = left;
  m->Top = top;
  m->Width = width;
  m->Height = height;
  m->VAlign = TVelRptVAlign::Center;
  return m;
}

TVelRptBand* AddBand(TVelRptPage* page, const QString& name, TVelRptBandType type, double top, double height) {
  auto* b = page->Add<TVelRptBand>(name);
  b->BandType = type;
  b->Top = top;
  b->Height = height;
  return b;
}

}  // namespace VelRptListReportImpl

using namespace VelRptListReportImpl;

std::unique_ptr<TVelRptReport> VelRptListReport(const QString& title, const QVector<TVelRptListColumn>& columns) {
  auto report = std::make_unique<TVelRptReport>();
  report->SetName(title);
  auto* ds = report->Add<TVelRptDataSet>(QStringLiteral("Master"));
  ds->UserName = QStringLiteral("Master");
  auto* page = report->Add<TVelRptPage>(QStringLiteral("Page1"));
  double total = 0;
  // A width below 1 counts as 1. The loop over the columns clamps the same way, so the placed
  // widths add up to total * scale.
  for (const auto& c : columns) total += std::max(1.0, c.Width);
  const double portrait = page->WidthPx() - (page->LeftMargin + page->RightMargin) * 96.0 / 25.4;
  // With 210 mm paper and 10 mm margins the inside is about 718.1 units. A total of 800 turns the
  // page, which gives 1046.9, and the scale stays 1; a total of 2000 is turned and then scaled by
  // about 0.523.
  if (total > portrait) std::swap(page->PaperWidth, page->PaperHeight);
  const double inside = page->WidthPx() - (page->LeftMargin + page->RightMargin) * 96.0 / 25.4;
  const double scale = total > inside ? inside / total : 1.0;
  const double width = std::min(total * scale, inside);

  auto* titleBand = AddBand(page, QStringLiteral("ReportTitle1"), TVelRptBandType::ReportTitle, 0, 56);
  auto* titleMemo = AddMemo(titleBand, QStringLiteral("TitleMemo"), title, 0, 0, inside, 34);
  titleMemo->AllowExpressions = false;
  titleMemo->FontSize = 16;
  titleMemo->FontBold = true;
  titleMemo->HAlign = TVelRptHAlign::Center;
  AddMemo(titleBand, QStringLiteral("DateMemo"), QStringLiteral("打印日期：[Date]"), 0, 34, inside, 20)->HAlign =
      TVelRptHAlign::Right;

  auto* header = AddBand(page, QStringLiteral("PageHeader1"), TVelRptBandType::PageHeader, 60, RowHeight);
  auto* data = AddBand(page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 100, RowHeight);
  data->DataSet = QStringLiteral("Master");
  double left = 0;
  for (int i = 0; i < columns.size(); ++i) {
    const TVelRptListColumn& c = columns[i];
    const double w = std::max(1.0, c.Width) * scale;
    auto* caption = AddMemo(header, QStringLiteral("Caption%1").arg(i + 1), c.Caption, left, 0, w, RowHeight);
    caption->AllowExpressions = false;
    caption->FontBold = true;
    caption->HAlign = TVelRptHAlign::Center;
    caption->Frame = frAll;
    caption->FillColor = QStringLiteral("#e8e8e8");
    QString field = c.FieldName;
    // Quotes inside a quoted field name are doubled: A"B becomes [Master."A""B"].
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    auto* cell = AddMemo(data, QStringLiteral("Cell%1").arg(i + 1), QStringLiteral("[Master.\"%1\"]").arg(field), left,
                         0, w, RowHeight);
    cell->HAlign = c.Align;
    cell->DisplayFormat = c.DisplayFormat;
    cell->Frame = frAll;
    cell->Stretch = true;
    left += w;
  }
  auto* footer = AddBand(page, QStringLiteral("PageFooter1"), TVelRptBandType::PageFooter, 200, 26);
  AddMemo(footer, QStringLiteral("PageNoMemo"), QStringLiteral("第 [Page#] 页 / 共 [TotalPages#] 页"), 0, 6, width, 20)
      ->HAlign = TVelRptHAlign::Center;
  return report;
}
