#pragma once
// The report on screen and on paper: the preview widget (zoom, fit width
// and page, page navigation, continuous scroll; a page is painted only when
// it shows, the last few kept), the preview window around it (print,
// export, close) and printing. Every window and box runs through the
// dialogs seam; every page is drawn by TVelRptPainter.
#include "platform/report/VelRptModel.h"
#include "platform/report/VelRptPrepared.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QList>
#include <memory>

class QPrinter;
class QSpinBox;
class QLabel;

class TVelRptPreviewWidget : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit TVelRptPreviewWidget(QWidget* parent = nullptr);
  void SetPages(std::shared_ptr<const TVelRptPreparedPages> pages);
  const std::shared_ptr<const TVelRptPreparedPages>& Pages() const { return FPages; }
  int PageCount() const { return FPages ? FPages->Count() : 0; }
  // The page at the top of the view, from 1; 0 without pages.
  int PageNo() const;
  // Scrolls the page's top to the top of the view.
  void SetPageNo(int pageNo);
  // 1 is the paper's size on a 96 dpi screen.
  double Zoom() const { return FZoom; }
  void SetZoom(double zoom);
  void FitWidth();
  void FitPage();
  // The pages painted since SetPages (from 1), in painting order.
  const QList<int>& PaintedPages() const { return FPainted; }

signals:
  void PageChanged(int pageNo);
  void ZoomChanged(double zoom);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::shared_ptr<const TVelRptPreparedPages> FPages;
  double FZoom = 1.0;
  std::vector<double> FTops;  // top of every page at the current zoom
  double FTotalHeight = 0, FMaxWidth = 0;
  QList<QPair<int, QImage>> FCache;  // most recently used first
  QList<int> FPainted;
  int FLastPage = 0;
  void Relayout();
  const QImage& PageImage(int page);
  int PageAt(double y) const;
};

// What the preview window can export to.
enum class TVelRptExportKind { Pdf, Html, Xlsx, Png };

class TVelRptPreviewDialog : public QDialog {
  Q_OBJECT

public:
  TVelRptPreviewDialog(std::shared_ptr<const TVelRptPreparedPages> pages, const QString& title,
                       QWidget* parent = nullptr);
  TVelRptPreviewWidget* Preview() const { return FPreview; }
  // Asks for a printer in the print dialog, then prints.
  bool PrintPages();
  // Asks for a file in the save dialog, then writes it; errors are shown.
  bool ExportPages(TVelRptExportKind kind);

private:
  TVelRptPreviewWidget* FPreview = nullptr;
  QSpinBox* FPageBox = nullptr;
  QLabel* FPageCount = nullptr;
  QString FTitle;
};

// Prints without a dialog, on the printer given or the default one. With no
// printer installed it shows "没有可用的打印机。" and answers false.
bool VelRptPrint(const TVelRptPreparedPages& pages, QPrinter* printer = nullptr, const QString& title = QString());
// Asks for printer and page range in the print dialog (through the seam).
bool VelRptPrintWithDialog(const TVelRptPreparedPages& pages, QWidget* parent, const QString& title = QString());
// Prepares the report and shows it in the preview window; an error of the
// report is shown and answered false.
bool VelRptShowReport(TVelRptReport& report, const QString& title, QWidget* parent = nullptr);
