// The record grid on paper and in a spreadsheet: the pages of a print (and
// its preview) and the export writer behind ExportToExcel.
#include "editors/widgets/VelDBGrids.h"

#include "base/VelVariant.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelExcel.h"
#include "platform/report/VelRptListReport.h"
#include "platform/report/widgets/VelRptPreview.h"

#include <QFontInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

// The tick column is no data: it is not printed.
bool IsTickColumn(const QString& name) { return name.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0; }

QString TitleOf(const TVelGridColumn& c) { return c.Title.isEmpty() ? c.FieldName : c.Title; }

// A spreadsheet number format for a column: its display format, else its
// decimals shown.
QString SheetNumberFormat(const TVelGridColumn& c) {
  // Only the first section of a display format is passed on: "#,##0.00;-#,##0.00" reaches the
  // sheet as "#,##0.00".
  if (!c.DisplayFormat.isEmpty()) return c.DisplayFormat.section(QLatin1Char(';'), 0, 0);
  // Two decimals give "0." and "00", so "0.00"; zero decimals give "0"; a negative count falls
  // through to an empty format.
  if (c.DispPrecision > 0) return QStringLiteral("0.") + QString(c.DispPrecision, QLatin1Char('0'));
  if (c.DispPrecision == 0) return QStringLiteral("0");
  return QString();
}

// ---- the pages of a print ---------------------------------------------

// The grid laid out on pages: the shown columns in their order (the tick
// column left out), scaled down together when wider than the page; the
// title on every page, the footer after the last row, page numbers below.
class TVelGridPages {
public:
  // Measures the whole layout once, so the page count is known before anything is drawn. The
  // device must already have its page size and orientation, as both are read here; a change of
  // paper needs a new object.
  TVelGridPages(TVelDBGridEh* grid, QPagedPaintDevice* device, const QString& title) : FGrid(grid), FTitle(title) {
    for (const int c : grid->VisualColumns())
      if (!grid->View()->isColumnHidden(c) && !IsTickColumn(grid->Columns()[c].FieldName)) FColumns << c;
    // Work in screen pixels (96 per inch), so widths are the grid's own.
    const double dpi = device->logicalDpiX();
    // At 1200 dots per inch the factor is 12.5, and a device 9600 dots wide counts as 768 screen
    // pixels.
    FDeviceScale = dpi / 96.0;
    FPage = QSizeF(device->width() / FDeviceScale, device->height() / FDeviceScale);
    double total = 0;
    for (const int c : std::as_const(FColumns)) total += grid->View()->columnWidth(c);
    // Shrinks but does not enlarge: columns of 1536 pixels on a page of 768 get 0.5, a narrower
    // grid stays at 1.
    FScale = total > FPage.width() && total > 0 ? FPage.width() / total : 1.0;
    FRowHeight = grid->RowHeight();
    FLines = std::max(1, grid->TitleLines());
    // Rows are measured in unshrunk grid pixels, hence the division: a page 1000 high at scale 0.5
    // has room for 2000. One more row height is held back on each page for the grid's footer,
    // wherever the last row falls. Height 1000, scale 1, rows of 20, a title and one title line
    // leave 1000 - 40 - 20 - 30 - 20 = 890, so 44 rows.
    const double usable = FPage.height() / FScale - TitleHeight() - FLines * FRowHeight - PageFooterHeight() - FRowHeight;
    FRowsPerPage = std::max(1, int(usable / FRowHeight));
    const int rows = grid->Model()->rowCount();
    // Rounds up: 45 rows at 44 a page make (45 + 43) / 44 = 2 pages. An empty grid still gets one
    // page with its column titles.
    FPages = std::max(1, (rows + FRowsPerPage - 1) / FRowsPerPage);
  }

  int Pages() const { return FPages; }

  // Draws one page, counted from zero, from its number alone. The painter is saved and restored,
  // as otherwise the scale would multiply from page to page.
  void PaintPage(QPainter& p, int page) {
    p.save();
    p.scale(FDeviceScale * FScale, FDeviceScale * FScale);
    const double width = FPage.width() / FScale;
    // Fonts in pixels of the screen, as the painter is scaled to it.
    QFont font = FGrid->font();
    // QFontInfo is asked because QFont itself answers -1 for the pixel size of a font set in
    // points.
    font.setPixelSize(std::max(6, QFontInfo(FGrid->font()).pixelSize()));
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPixelSize(font.pixelSize() * 7 / 5);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, width, TitleHeight()), Qt::AlignCenter, FTitle);
    p.setFont(font);
    double y = TitleHeight();
    PaintTitles(p, y);
    y += FLines * FRowHeight;
    const int first = page * FRowsPerPage;
    const int last = std::min(FGrid->Model()->rowCount(), first + FRowsPerPage);
    for (int r = first; r < last; ++r, y += FRowHeight) PaintRow(p, r, y);
    // The loop leaves y just under the last row drawn, which is where the footer goes.
    if (page == FPages - 1 && FGrid->FooterVisible()) PaintFooter(p, y);
    p.setPen(Qt::black);
    const double bottom = FPage.height() / FScale;
    p.drawText(QRectF(0, bottom - PageFooterHeight(), width, PageFooterHeight()), Qt::AlignCenter,
               QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(FPages));
    p.restore();
  }

private:
  double TitleHeight() const { return FTitle.isEmpty() ? 0 : FRowHeight * 2.0; }
  double PageFooterHeight() const { return FRowHeight * 1.5; }
  double Width(int c) const { return FGrid->View()->columnWidth(c); }

  void Cell(QPainter& p, const QRectF& r, const QString& text, int alignment, const QColor& background = QColor()) {
    if (background.isValid()) p.fillRect(r, background);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(r);
    p.setPen(Qt::black);
    p.drawText(r.adjusted(3, 0, -3, 0), alignment | Qt::AlignVCenter, text);
  }

  // Title rows: equal upper parts of neighbouring columns in one cell, a
  // title with fewer lines reaching down to the rows.
  void PaintTitles(QPainter& p, double top) {
    const QColor shade(0xE8, 0xE8, 0xE8);
    QVector<QStringList> parts;
    for (const int c : std::as_const(FColumns)) parts << TitleOf(FGrid->Columns()[c]).split(QLatin1Char('|'));
    // Whether column i continues the cell of the column to its left at this level. "a|b" and "a|c"
    // join at level 0; a lowest part does not join, and the parts above must match too, so "a|x|1"
    // and "b|x|2" stay apart at level 1.
    auto joins = [&](int i, int level) {
      if (i <= 0 || level + 1 >= parts[i].size() || level + 1 >= parts[i - 1].size()) return false;
      for (int k = 0; k <= level; ++k)
        if (parts[i][k] != parts[i - 1][k]) return false;
      return true;
    };
    double x = 0;
    for (int i = 0; i < FColumns.size(); ++i) {
      for (int level = 0; level < parts[i].size(); ++level) {
        const double y = top + level * FRowHeight;
        if (level + 1 < parts[i].size()) {
          if (joins(i, level)) continue;
          double w = Width(FColumns[i]);
          for (int j = i + 1; j < FColumns.size() && joins(j, level); ++j) w += Width(FColumns[j]);
          Cell(p, QRectF(x, y, w, FRowHeight), parts[i][level], Qt::AlignHCenter, shade);
        } else {
          // The lowest part takes the lines left over: with three title lines, the "b" of "a|b" is
          // two rows high.
          Cell(p, QRectF(x, y, Width(FColumns[i]), (FLines - level) * FRowHeight), parts[i][level], Qt::AlignHCenter, shade);
        }
      }
      x += Width(FColumns[i]);
    }
  }

  void PaintRow(QPainter& p, int row, double y) {
    TVelGridModel* model = FGrid->Model();
    double x = 0;
    for (const int c : std::as_const(FColumns)) {
      const QModelIndex index = model->index(row, c);
      QString text = model->CellText(row, c);
      const QVariant check = model->data(index, Qt::CheckStateRole);
      // The model gives no text for a boolean cell, only a check state, so the tick is put in
      // here; an unticked cell prints blank.
      if (check.isValid()) text = check.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
      const int alignment = model->data(index, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
      const QVariant background = model->data(index, Qt::BackgroundRole);
      Cell(p, QRectF(x, y, Width(c), FRowHeight), text, alignment, background.value<QColor>());
      x += Width(c);
    }
  }

  void PaintFooter(QPainter& p, double y) {
    double x = 0;
    for (const int c : std::as_const(FColumns)) {
      const TVelColumnFooter& footer = FGrid->Columns()[c].Footer;
      int alignment = int(footer.Alignment & Qt::AlignHorizontal_Mask);
      if (!alignment) alignment = footer.ValueType == fvtStaticText || footer.ValueType == fvtFieldValue ? Qt::AlignLeft : Qt::AlignRight;
      Cell(p, QRectF(x, y, Width(c), FRowHeight), FGrid->FooterText(c), alignment, FGrid->FooterColor());
      x += Width(c);
    }
  }

  TVelDBGridEh* FGrid;
  QString FTitle;
  QList<int> FColumns;
  double FDeviceScale = 1;
  double FScale = 1;
  QSizeF FPage;
  int FRowHeight = 20;
  int FLines = 1;
  int FRowsPerPage = 1;
  int FPages = 1;
};

// Pages above which a preview asks first: each page is drawn ahead.
constexpr int PreviewPagesToAsk = 200;

}  // namespace

int TVelDBGridEh::Print(QPagedPaintDevice* device, const QString& title) {
  TVelGridPages pages(this, device, title);
  QPainter painter(device);
  for (int page = 0; page < pages.Pages(); ++page) {
    // A paged device starts on its first page, so a call before page 0 would leave a blank sheet
    // in front.
    if (page > 0) device->newPage();
    pages.PaintPage(painter, page);
  }
  return pages.Pages();
}

void TVelDBGridEh::PrintPreview(const QString& title) {
  // Writes an open editor's value to the record first, so that the pages show what was just typed.
  CloseEditor(true);
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Wide grids go across the sheet.
  int width = 0;
  for (int c = 0; c < FColumns.size(); ++c)
    if (!FView->isColumnHidden(c)) width += FView->columnWidth(c);
  printer.setPageOrientation(width > 700 ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(title);
  // This layout serves only to count the pages; Print builds its own for each paint request, as
  // the paper may be changed in the preview.
  const int pages = TVelGridPages(this, &printer, title).Pages();
  if (pages > PreviewPagesToAsk &&
      !VelDialogs::Confirm(QStringLiteral("共 %1 页，打印预览需要较长时间，是否继续？").arg(pages), false))
    return;
  QPrintPreviewDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) { Print(target, title); });
  VelDialogs::ExecModal(&dialog);
}

// ---- export --------------------------------------------------------------

bool VelGridExportToExcel(TVelDBGridEh* grid, const QString& fileName, const QList<int>& columns) {
  // The lists sheet, fields and pick run parallel to columns, one entry for each exported column.
  // Returns false when no file name is chosen.
  grid->CloseEditor(true);
  QString file = VelFileDialogs::SaveFileName(grid, QStringLiteral("导出到Excel"), QStringLiteral("Excel文件(*.xlsx)|*.xlsx"), fileName);
  if (file.isEmpty()) return false;
  if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) file += QStringLiteral(".xlsx");
  const TVelRecordsetPtr& rs = grid->DataSet();
  QVector<TVelSheetColumn> sheet;
  QVector<int> fields;
  QVector<bool> pick;
  for (const int c : columns) {
    const TVelGridColumn& column = grid->Columns()[c];
    const int field = grid->ColumnField(c);
    TVelSheetColumn s;
    s.TitleParts = TitleOf(column).split(QLatin1Char('|'));
    s.DataType = field >= 0 && rs ? rs->FieldDef(field).DataType : TVelFieldType::ftWideString;
    // A column with keys and texts exports the text shown for the key, so its sheet type must be
    // text even when the field is a number.
    const bool shownAsText = !column.KeyList.isEmpty() && !column.PickList.isEmpty();
    if (shownAsText) s.DataType = TVelFieldType::ftWideString;
    if (VelFieldTypeIsNumeric(s.DataType)) s.NumberFormat = SheetNumberFormat(column);
    s.Width = std::max(4, int(std::lround(column.Width / 7.0)));
    sheet << s;
    fields << field;
    pick << shownAsText;
  }
  const int rows = rs ? grid->Model()->rowCount() : 0;
  // The column passed in is a position in the exported list, not a grid column. Values other than
  // picked texts go out raw, so numbers stay numbers in the sheet. The locals are captured by
  // reference and are valid only during this call.
  return ExportSheetToExcel(sheet, rows, [&](int row, int column) -> QVariant {
    if (fields[column] < 0) return QVariant();
    if (pick[column]) return grid->Model()->CellText(row, columns[column]);
    return rs->ValueAt(row, fields[column]);
  }, file);
}

void TVelDBGridEh::ReportPreview(const QString& title) {
  CloseEditor(true);
  QVector<TVelRptListColumn> columns;
  for (const int c : VisualColumns()) {
    const TVelGridColumn& col = FColumns[c];
    // The report finds its values by field name, so a column without a field in the dataset is
    // left out.
    if (FView->isColumnHidden(c) || IsTickColumn(col.FieldName) || !FDataSet || !FDataSet->HasField(col.FieldName))
      continue;
    TVelRptListColumn rc;
    rc.Caption = TitleOf(col).replace(QLatin1Char('|'), QLatin1Char(' '));
    rc.FieldName = col.FieldName;
    rc.Width = FView->columnWidth(c);
    const bool number = VelFieldTypeIsNumeric(FDataSet->FieldDef(FDataSet->FieldIndex(col.FieldName)).DataType);
    const Qt::Alignment align = col.Alignment & Qt::AlignHorizontal_Mask;
    // An alignment set on the column wins; without one, numbers go right and the rest left.
    rc.Align = align & Qt::AlignRight     ? TVelRptHAlign::Right
               : align & Qt::AlignHCenter ? TVelRptHAlign::Center
               : !align && number         ? TVelRptHAlign::Right
                                          : TVelRptHAlign::Left;
    if (number) rc.DisplayFormat = SheetNumberFormat(col);
    columns << rc;
  }
  auto report = VelRptListReport(title, columns);
  // A copy, so that laying the report out leaves the grid's row alone.
  report->BindDataSet(QStringLiteral("Master"), FDataSet ? FDataSet->Clone() : TVelRecordset::Create());
  VelRptShowReport(*report, title, this);
}
