/*
 * Lays prepared report pages out in one scrolling column, paints the visible ones through a small
 * image cache, and sends the same pages to a printer or an export file. Relayout turns FPages and
 * FZoom into page tops and scroll ranges, which painting and navigation then read, so a change to
 * either has to drop the cache and lay out again. Page numbers start at 1 and are lowered by one
 * to index Pages or call PaintPage. The window ties its toolbar to the widget, and an EVelError
 * from preparing, printing or exporting becomes a warning and a false answer.
 */
#include "platform/report/widgets/VelRptPreview.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/VelRptEngine.h"
#include "platform/report/VelRptPainter.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace VelRptPreviewImpl {

// In view pixels and not scaled by the zoom, so the fit methods can subtract it as a constant.
constexpr double Gap = 12;       // between pages and around them
constexpr int KeptPages = 4;     // pictures of pages kept for repainting
constexpr double MinZoom = 0.1, MaxZoom = 8;

// Page sizes are in units of 1/96 inch. A page of 794 x 1123 gives about 210.1 x 297.1 mm, and the
// fuzzy match takes that as A4 instead of a custom size.
QPageSize PageSizeOf(const TVelRptPreparedPage& p) {
  return QPageSize(QSizeF(p.Width * 25.4 / 96.0, p.Height * 25.4 / 96.0), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
}

// The save dialog, run through the dialogs seam; empty when cancelled.
QString SaveFileName(QWidget* parent, const QString& filter, const QString& start) {
  QFileDialog dialog(parent, QStringLiteral("导出"), start, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (VelDialogs::ExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

// Prints pages from..to, both counted from 1 and inclusive. A bound below 1 means no bound and a
// high end is cut: 0..9 of 5 pages prints 1..5. With no pages, to becomes 0 and the function
// returns before Pages is indexed.
void PaintOnPrinter(const TVelRptPreparedPages& pages, QPrinter& printer, int from, int to) {
  printer.setFullPage(true);
  if (from < 1) from = 1;
  if (to < 1 || to > pages.Count()) to = pages.Count();
  if (from > to) return;
  // The first page's size has to be set before the painter begins on the printer.
  printer.setPageSize(PageSizeOf(pages.Pages[size_t(from - 1)]));
  QPainter painter;
  if (!painter.begin(&printer)) throw EVelError(QStringLiteral("打印机“%1”不能开始打印。").arg(printer.printerName()));
  TVelRptPainter drawer(pages);
  for (int i = from; i <= to; ++i) {
    if (i > from) {
      // A new size takes effect with the next newPage, so it is set first; the other order would
      // give this page the size of the one before.
      printer.setPageSize(PageSizeOf(pages.Pages[size_t(i - 1)]));
      printer.newPage();
    }
    // The scale turns 1/96 inch units into printer dots: at 600 dpi it is 6.25.
    drawer.PaintPage(painter, i - 1, printer.logicalDpiX() / 96.0);
  }
  painter.end();
}

}  // namespace VelRptPreviewImpl

using namespace VelRptPreviewImpl;

// ---- preview widget ----

TVelRptPreviewWidget::TVelRptPreviewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  // paintEvent fills the whole viewport itself.
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(20);
}

// A null pointer is allowed and shows an empty view. The cache is keyed by page number alone, so
// images of the former report have to go before anything is painted.
void TVelRptPreviewWidget::SetPages(std::shared_ptr<const TVelRptPreparedPages> pages) {
  FPages = std::move(pages);
  FCache.clear();
  FPainted.clear();
  FLastPage = 0;
  Relayout();
  verticalScrollBar()->setValue(0);
  viewport()->update();
  // Sent explicitly because setValue(0) causes no scrolling when the bar already stands at 0.
  // Listeners may therefore hear the same page twice.
  emit PageChanged(PageNo());
}

// Computes page tops in content pixels, with a gap before, between and after the pages. Two pages
// 1123 high at zoom 1 get the tops 12 and 1147 and a total of 2282; a view 700 high then scrolls
// from 0 to 1582.
void TVelRptPreviewWidget::Relayout() {
  FTops.clear();
  FMaxWidth = 0;
  double y = Gap;
  for (int i = 0; i < PageCount(); ++i) {
    const auto& p = FPages->Pages[size_t(i)];
    FTops.push_back(y);
    y += p.Height * FZoom + Gap;
    FMaxWidth = std::max(FMaxWidth, p.Width * FZoom);
  }
  FTotalHeight = y;
  const QSize view = viewport()->size();
  // Narrowing a range can move the bar and so call scrollContentsBy, which reads FTops; the tops
  // have to be complete by now.
  verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(FTotalHeight)) - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  // Rounded down, because after FitWidth the content is as wide as the view except for rounding;
  // rounding up could leave a range of one pixel and bring up the bar.
  horizontalScrollBar()->setRange(0, std::max(0, int(std::floor(FMaxWidth + 2 * Gap)) - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
}

// Counts the tops at or above y, so the gap below a page still belongs to that page. With tops 12
// and 1147, y = 1146 gives 1 and y = 1147 gives 2; y = 5 lies above the first page and is raised
// to 1.
int TVelRptPreviewWidget::PageAt(double y) const {
  if (FTops.empty()) return 0;
  const auto it = std::upper_bound(FTops.begin(), FTops.end(), y);
  return std::max(1, int(it - FTops.begin()));
}

int TVelRptPreviewWidget::PageNo() const {
  // The page that holds the line a little below the top of the view.
  return PageAt(verticalScrollBar()->value() + Gap);
}

// Out-of-range numbers are clamped, so callers may pass PageNo() + 1 or - 1 unchecked. Half a gap
// stays visible above the page: a top of 1147 scrolls to 1141, and PageNo, looking 12 further
// down, finds that page. The scroll bar's end may stop the view earlier.
void TVelRptPreviewWidget::SetPageNo(int pageNo) {
  if (FTops.empty()) return;
  pageNo = std::clamp(pageNo, 1, PageCount());
  verticalScrollBar()->setValue(int(std::floor(FTops[size_t(pageNo - 1)] - Gap / 2)));
}

void TVelRptPreviewWidget::SetZoom(double zoom) {
  zoom = std::clamp(zoom, MinZoom, MaxZoom);
  // The clamp comes first, so zooming on at a limit ends here without a repaint or a signal.
  if (std::abs(zoom - FZoom) < 1e-6) return;
  // Read before FZoom changes, while FTops and the scroll value still belong together. The view
  // returns to the top of this page, not to the same spot within it.
  const int page = PageNo();
  FZoom = zoom;
  FCache.clear();
  Relayout();
  SetPageNo(page);
  viewport()->update();
  emit ZoomChanged(FZoom);
}

void TVelRptPreviewWidget::FitWidth() {
  if (!PageCount()) return;
  const auto& p = FPages->Pages[size_t(std::max(0, PageNo() - 1))];
  // A hidden vertical bar may appear at the new zoom and take its width from the viewport, so that
  // width is set aside beforehand.
  const int scroll = verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width();
  SetZoom((viewport()->width() - scroll - 2 * Gap) / p.Width);
}

// The smaller of the two ratios lets the whole page fit: a page of 800 x 1400 in a view of 824 x
// 724 gives min(1, 0.5) = 0.5.
void TVelRptPreviewWidget::FitPage() {
  if (!PageCount()) return;
  const auto& p = FPages->Pages[size_t(std::max(0, PageNo() - 1))];
  SetZoom(std::min((viewport()->width() - 2 * Gap) / p.Width, (viewport()->height() - 2 * Gap) / p.Height));
}

// Answers the picture of a page from the cache or paints it, moving it to the front either way.
// The reference points into FCache, so it holds only until the next call or until the cache is
// cleared.
const QImage& TVelRptPreviewWidget::PageImage(int page) {
  for (int i = 0; i < FCache.size(); ++i)
    if (FCache[i].first == page) {
      if (i > 0) FCache.move(i, 0);
      return FCache[0].second;
    }
  const auto& p = FPages->Pages[size_t(page - 1)];
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels to stay sharp on scaled screens: a width of 794 at zoom 1 and ratio 1.5
  // gives 1191.
  QImage image(QSize(int(std::ceil(p.Width * FZoom * ratio)), int(std::ceil(p.Height * FZoom * ratio))),
               QImage::Format_RGB32);
  // 3780 dots per metre is 96 dpi, so font sizes in points are resolved at that density whatever
  // the screen's own.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is changed further and moved into the cache.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    TVelRptPainter(*FPages).PaintPage(painter, page - 1, FZoom * ratio);
  }
  // Set only after painting. The scale passed to PaintPage already contains the ratio, and a
  // painter on an image with this ratio would apply it again.
  image.setDevicePixelRatio(ratio);
  // Records paintings, not cache hits. Visiting pages 1 to 5 and then 1 again adds 1 twice, since
  // page 5 pushed it out.
  FPainted << page;
  FCache.prepend({page, std::move(image)});
  while (FCache.size() > KeptPages) FCache.removeLast();
  return FCache[0].second;
}

void TVelRptPreviewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
  if (!PageCount()) return;
  const double top = verticalScrollBar()->value();
  const double bottom = top + viewport()->height();
  // The horizontal scroll counts only when the widest page and its gaps do not fit the view.
  const double xOffset = FMaxWidth + 2 * Gap < viewport()->width() ? 0 : -horizontalScrollBar()->value();
  // Starts at the page under the top edge and stops at the first one below the view, so pages out
  // of sight are not rendered.
  for (int page = PageAt(top); page >= 1 && page <= PageCount(); ++page) {
    const double y = FTops[size_t(page - 1)];
    if (y >= bottom) break;
    const auto& p = FPages->Pages[size_t(page - 1)];
    const double h = p.Height * FZoom, w = p.Width * FZoom;
    // The view's top edge lies in the gap below this page.
    if (y + h <= top) continue;
    const double x = std::max(Gap, (viewport()->width() - w) / 2) + xOffset;
    painter.drawImage(QPointF(x, y - top), PageImage(page));
    painter.setPen(Qt::black);
    painter.drawRect(QRectF(x - 1, y - top - 1, w + 1, h + 1));
  }
}

// The page tops do not depend on the view's size, but the scroll ranges and page steps do.
void TVelRptPreviewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

// Repaints everything instead of shifting pixels, as the pages are drawn and not child widgets.
// FLastPage keeps scrolling within one page from sending PageChanged again.
void TVelRptPreviewWidget::scrollContentsBy(int, int) {
  viewport()->update();
  const int page = PageNo();
  if (page != FLastPage) {
    FLastPage = page;
    emit PageChanged(page);
  }
}

void TVelRptPreviewWidget::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // The factors are reciprocal, so one step in and one step out restore the zoom unless a limit
    // was reached.
    SetZoom(FZoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void TVelRptPreviewWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown: SetPageNo(PageNo() + 1); break;
    case Qt::Key_PageUp: SetPageNo(PageNo() - 1); break;
    case Qt::Key_Home: SetPageNo(1); break;
    case Qt::Key_End: SetPageNo(PageCount()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

// ---- preview window ----

TVelRptPreviewDialog::TVelRptPreviewDialog(std::shared_ptr<const TVelRptPreparedPages> pages, const QString& title,
                                           QWidget* parent)
    : QDialog(parent), FTitle(title) {
  setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - %1").arg(title));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(900, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  FPreview = new TVelRptPreviewWidget(this);
  layout->addWidget(FPreview, 1);

  bar->addAction(QStringLiteral("打印..."), this, [this] { PrintPages(); });
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(QStringLiteral("PDF 文件..."), this, [this] { ExportPages(TVelRptExportKind::Pdf); });
  exportMenu->addAction(QStringLiteral("HTML 文件..."), this, [this] { ExportPages(TVelRptExportKind::Html); });
  exportMenu->addAction(QStringLiteral("Excel 文件..."), this, [this] { ExportPages(TVelRptExportKind::Xlsx); });
  exportMenu->addAction(QStringLiteral("图片 (PNG)..."), this, [this] { ExportPages(TVelRptExportKind::Png); });
  auto* exportButton = new QToolButton(bar);
  exportButton->setText(QStringLiteral("导出"));
  exportButton->setMenu(exportMenu);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(exportButton);
  bar->addSeparator();
  bar->addAction(QStringLiteral("首页"), this, [this] { FPreview->SetPageNo(1); });
  bar->addAction(QStringLiteral("上一页"), this, [this] { FPreview->SetPageNo(FPreview->PageNo() - 1); });
  FPageBox = new QSpinBox(bar);
  FPageBox->setMinimum(1);
  bar->addWidget(FPageBox);
  FPageCount = new QLabel(bar);
  bar->addWidget(FPageCount);
  bar->addAction(QStringLiteral("下一页"), this, [this] { FPreview->SetPageNo(FPreview->PageNo() + 1); });
  bar->addAction(QStringLiteral("末页"), this, [this] { FPreview->SetPageNo(FPreview->PageCount()); });
  bar->addSeparator();
  bar->addAction(QStringLiteral("放大"), this, [this] { FPreview->SetZoom(FPreview->Zoom() * 1.25); });
  bar->addAction(QStringLiteral("缩小"), this, [this] { FPreview->SetZoom(FPreview->Zoom() * 0.8); });
  bar->addAction(QStringLiteral("适合宽度"), this, [this] { FPreview->FitWidth(); });
  bar->addAction(QStringLiteral("整页"), this, [this] { FPreview->FitPage(); });
  bar->addSeparator();
  bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);

  connect(FPreview, &TVelRptPreviewWidget::PageChanged, this, [this](int page) {
    // Without the block, setValue would send a page reached by scrolling back as if the user had
    // entered it.
    const QSignalBlocker block(FPageBox);
    FPageBox->setValue(page);
  });
  connect(FPageBox, &QSpinBox::valueChanged, this, [this](int page) {
    // Entering the number of the current page leaves the scroll position alone.
    if (page != FPreview->PageNo()) FPreview->SetPageNo(page);
  });
  // Counted before pages is moved into the widget below. The connections above already exist by
  // then, so the first PageChanged reaches the page box.
  const int count = pages ? pages->Count() : 0;
  FPageBox->setMaximum(std::max(1, count));
  FPageCount->setText(QStringLiteral(" / %1 页 ").arg(count));
  FPreview->SetPages(std::move(pages));
}

bool TVelRptPreviewDialog::PrintPages() {
  if (!FPreview->Pages()) return false;
  return VelRptPrintWithDialog(*FPreview->Pages(), this, FTitle);
}

bool TVelRptPreviewDialog::ExportPages(TVelRptExportKind kind) {
  const auto& pages = FPreview->Pages();
  if (!pages) return false;
  struct TKind {
    const char* Filter;
    const char* Suffix;
  };
  // Indexed by the enum's value, so the rows have to keep the order of TVelRptExportKind.
  static const TKind kinds[] = {{"PDF 文件 (*.pdf)", ".pdf"},
                                {"HTML 文件 (*.html)", ".html"},
                                {"Excel 文件 (*.xlsx)", ".xlsx"},
                                {"PNG 图片 (*.png)", ".png"}};
  const TKind& k = kinds[int(kind)];
  const QString start = (FTitle.isEmpty() ? QStringLiteral("报表") : FTitle) + QLatin1String(k.Suffix);
  QString file = SaveFileName(this, QString::fromUtf8(k.Filter), start);
  if (file.isEmpty()) return false;
  // Compared without regard to case: "a.PDF" stays as it is, while "a.txt" becomes "a.txt.pdf".
  if (!file.endsWith(QLatin1String(k.Suffix), Qt::CaseInsensitive)) file += QLatin1String(k.Suffix);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on each way out, including the return inside the switch.
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  try {
    switch (kind) {
      case TVelRptExportKind::Pdf: VelRptExportPdf(*pages, file, FTitle); break;
      case TVelRptExportKind::Html: VelRptExportHtml(*pages, file, FTitle); break;
      // This export answers its result; the other kinds count as done when they throw no
      // EVelError.
      case TVelRptExportKind::Xlsx: return VelRptExportXlsx(*pages, file);
      case TVelRptExportKind::Png: VelRptExportPng(*pages, file); break;
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  return true;
}

// ---- printing ----

bool VelRptPrint(const TVelRptPreparedPages& pages, QPrinter* printer, const QString& title) {
  // Owns the default printer for the length of the call; a printer passed in stays the caller's.
  std::unique_ptr<QPrinter> own;
  if (!printer) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
      VelDialogs::ShowWarning(QStringLiteral("没有可用的打印机。"));
      return false;
    }
    own = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer = own.get();
  }
  if (!title.isEmpty()) printer->setDocName(title);
  try {
    PaintOnPrinter(pages, *printer, 1, pages.Count());
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  return true;
}

bool VelRptPrintWithDialog(const TVelRptPreparedPages& pages, QWidget* parent, const QString& title) {
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    VelDialogs::ShowWarning(QStringLiteral("没有可用的打印机。"));
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  if (!title.isEmpty()) printer.setDocName(title);
  QPrintDialog dialog(&printer, parent);
  // The upper bound is at least 1, which keeps the range valid for a report without pages.
  dialog.setMinMax(1, std::max(1, pages.Count()));
  if (VelDialogs::ExecModal(&dialog) != QDialog::Accepted) return false;
  // The dialog's page numbers are used only if the user chose a range; otherwise the whole report
  // is printed.
  const bool range = printer.printRange() == QPrinter::PageRange;
  try {
    PaintOnPrinter(pages, printer, range ? printer.fromPage() : 1, range ? printer.toPage() : pages.Count());
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  return true;
}

bool VelRptShowReport(TVelRptReport& report, const QString& title, QWidget* parent) {
  std::shared_ptr<TVelRptPreparedPages> pages;
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared inside the try, so the normal cursor is back before a warning or the preview
    // appears.
    struct TRestore {
      ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TVelRptEngine engine(report);
    pages = engine.Prepare();
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  // Null pages answer false without a warning. True means the window was shown, whatever the user
  // did in it.
  if (!pages) return false;
  TVelRptPreviewDialog dialog(pages, title, parent);
  VelDialogs::ExecModal(&dialog);
  return true;
}
