/*
 * Shows a PDF, office document, image or text file in a scroll area, and zooms and prints it.
 * LoadFile clears the view, picks the kind and fills the matching store in TImpl; office files are
 * first converted to PDF by an external program and then take the PDF path. FKind is set only
 * after a successful load, and the zoom and print methods do nothing while it is dkNone. Render
 * rebuilds the child widgets from the stored content at FZoom, while printing draws from that
 * content directly and so ignores the zoom.
 */
#include "platform/viewer/widgets/VelDocumentView.h"

#include "platform/dialogs/VelDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The converter and its timeout are shared by all views in the process.
QString gOfficeProgram;
int gOfficeTimeoutMs = 60000;

const QStringList& OfficeSuffixes() {
  static const QStringList s = {QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"),
                                QStringLiteral("xlsx"), QStringLiteral("ppt"), QStringLiteral("pptx"),
                                QStringLiteral("odt"), QStringLiteral("ods"), QStringLiteral("odp"),
                                QStringLiteral("rtf"), QStringLiteral("wps"), QStringLiteral("et")};
  return s;
}
const QStringList& TextSuffixes() {
  static const QStringList s = {QStringLiteral("txt"), QStringLiteral("text"), QStringLiteral("log"),
                                QStringLiteral("csv"), QStringLiteral("ini"),  QStringLiteral("xml"),
                                QStringLiteral("json"), QStringLiteral("md"),  QStringLiteral("htm"),
                                QStringLiteral("html"), QStringLiteral("sql"), QStringLiteral("cfg")};
  return s;
}

// UTF-8 when the bytes are valid UTF-8, GB18030 otherwise.
QString DecodeText(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end count as an error. The GB18030 bytes D6 D0 fail
  // here, since D0 cannot follow D6 in UTF-8, and are decoded below; plain ASCII passes as UTF-8.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // A leading byte order mark is removed so that it does not become part of the text.
  if (!utf8.hasError()) return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
  QStringDecoder gb("GB18030");
  return gb.decode(bytes);
}

constexpr double kScreenDpi = 96.0;
}  // namespace

// Pdf serves both PDF and converted office files. Pages belongs to the scroll area, and TextEdit
// is a borrowed pointer that has to be nulled whenever the layout's widgets are deleted. OfficeDir
// keeps the converted file on disk until the next conversion or the end of the view.
struct TVelDocumentView::TImpl {
  QPdfDocument Pdf;
  QImage Image;
  QString Text;
  QWidget* Pages = nullptr;
  QVBoxLayout* Layout = nullptr;
  QPlainTextEdit* TextEdit = nullptr;
  std::unique_ptr<QTemporaryDir> OfficeDir;
};

TVelDocumentView::TVelDocumentView(QWidget* Parent) : QScrollArea(Parent), d(std::make_unique<TImpl>()) {
  setWidgetResizable(true);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  d->Pages = new QWidget;
  d->Layout = new QVBoxLayout(d->Pages);
  d->Layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  d->Layout->setSpacing(8);
  // The scroll area takes ownership of the container here.
  setWidget(d->Pages);
}

TVelDocumentView::~TVelDocumentView() = default;

// An empty program restores the search for an installed one; a timeout of zero or less means 60000
// ms.
void TVelDocumentView::SetOfficeConverter(const QString& Program, int TimeoutMs) {
  gOfficeProgram = Program;
  gOfficeTimeoutMs = TimeoutMs > 0 ? TimeoutMs : 60000;
}

QString TVelDocumentView::OfficeConverter() {
  // A configured program is answered without a check that it exists; a wrong path shows up when
  // LoadOffice starts it.
  if (!gOfficeProgram.isEmpty()) return gOfficeProgram;
  QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (found.isEmpty()) found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
  return found;
}

// The suffix decides first, so a file named .pdf is taken as PDF whatever it holds. Only other
// names are given to QImageReader, which has to look at the file.
TVelDocumentView::TVelDocumentKind TVelDocumentView::KindOf(const QString& FileName) {
  const QString suffix = QFileInfo(FileName).suffix().toLower();
  if (suffix == QStringLiteral("pdf")) return dkPdf;
  if (OfficeSuffixes().contains(suffix)) return dkOffice;
  if (TextSuffixes().contains(suffix)) return dkText;
  QImageReader reader(FileName);
  // The test by suffix keeps a missing or damaged .png an image, so LoadFile reports the reader's
  // error and not an unknown type.
  if (!reader.format().isEmpty() || QImageReader::supportedImageFormats().contains(suffix.toLatin1())) return dkImage;
  return dkNone;
}

void TVelDocumentView::Clear() {
  d->Pdf.close();
  d->Image = QImage();
  d->Text.clear();
  FKind = dkNone;
  FZoom = 1.0;
  // takeAt gives up only the layout item; the widget still belongs to the container and has to be
  // deleted separately.
  while (QLayoutItem* item = d->Layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  d->TextEdit = nullptr;
}

int TVelDocumentView::PageCount() const {
  switch (FKind) {
    case dkPdf:
    case dkOffice: return d->Pdf.pageCount();
    case dkImage: return d->Image.isNull() ? 0 : 1;
    case dkText: {
      QTextDocument doc(d->Text);
      return doc.pageCount();
    }
    default: return 0;
  }
}

// Resets the zoom along with the old content. On failure the view stays empty with FKind dkNone
// and FLastError set, and the progress still ends at 1.0.
bool TVelDocumentView::LoadFile(const QString& FileName) {
  Clear();
  FLastError.clear();
  Q_EMIT LoadProgress(0.0);
  const TVelDocumentKind kind = KindOf(FileName);
  bool ok = false;
  switch (kind) {
    case dkPdf: ok = LoadPdf(FileName); break;
    case dkOffice: ok = LoadOffice(FileName); break;
    case dkImage: {
      QImageReader reader(FileName);
      // Applies the orientation stored in the picture, such as that of a camera photo.
      reader.setAutoTransform(true);
      d->Image = reader.read();
      ok = !d->Image.isNull();
      if (!ok) FLastError = reader.errorString();
      break;
    }
    case dkText: {
      QFile file(FileName);
      ok = file.open(QIODevice::ReadOnly);
      if (ok) d->Text = DecodeText(file.readAll());
      else FLastError = file.errorString();
      break;
    }
    case dkNone: FLastError = QStringLiteral("unknown file type"); break;
  }
  if (ok) {
    // Has to precede Render, which chooses what to build by FKind.
    FKind = kind;
    Render();
  }
  Q_EMIT LoadProgress(1.0);
  return ok;
}

// A document that opens but has no pages counts as unreadable too; closing it leaves no
// half-loaded state behind.
bool TVelDocumentView::LoadPdf(const QString& FileName) {
  if (d->Pdf.load(FileName) != QPdfDocument::Error::None || d->Pdf.pageCount() <= 0) {
    d->Pdf.close();
    FLastError = QStringLiteral("not a readable PDF");
    return false;
  }
  return true;
}

// Runs the converter in a temporary directory and loads the PDF it leaves there. The waits block
// the calling thread, for the conversion up to gOfficeTimeoutMs.
bool TVelDocumentView::LoadOffice(const QString& FileName) {
  const QString program = OfficeConverter();
  if (program.isEmpty()) {
    FLastError = QStringLiteral("no office converter installed");
    return false;
  }
  // Replacing the object deletes the former directory; Clear has already closed the PDF that lay
  // in it.
  d->OfficeDir = std::make_unique<QTemporaryDir>();
  if (!d->OfficeDir->isValid()) {
    FLastError = d->OfficeDir->errorString();
    return false;
  }
  const QString outDir = d->OfficeDir->path();
  QProcess process;
  process.setWorkingDirectory(outDir);
  process.setProcessChannelMode(QProcess::MergedChannels);
  // A profile of its own keeps the conversion apart from an office program the user has open. The
  // source path is made absolute because the process works in outDir.
  const QStringList args = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(outDir + QStringLiteral("/profile")).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                            QStringLiteral("--outdir"), outDir, QFileInfo(FileName).absoluteFilePath()};
  process.start(program, args);
  if (!process.waitForStarted(5000)) {
    FLastError = process.errorString();
    return false;
  }
  Q_EMIT LoadProgress(0.2);
  if (!process.waitForFinished(gOfficeTimeoutMs)) {
    process.kill();
    // Gives the killed process time to end before its QProcess is destroyed.
    process.waitForFinished(2000);
    FLastError = QStringLiteral("office conversion timed out");
    return false;
  }
  // Only the last suffix is replaced: "plan.v2.docx" is expected as "plan.v2.pdf".
  const QString pdf = outDir + QLatin1Char('/') + QFileInfo(FileName).completeBaseName() + QStringLiteral(".pdf");
  if (process.exitStatus() != QProcess::NormalExit || !QFileInfo::exists(pdf)) {
    FLastError = QStringLiteral("office conversion failed");
    return false;
  }
  return LoadPdf(pdf);
}

// Deletes the old widgets and builds new ones, so pointers to them do not survive a zoom. Every
// page of a PDF is rendered at once, not only the visible ones.
void TVelDocumentView::Render() {
  while (QLayoutItem* item = d->Layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  d->TextEdit = nullptr;
  if (FKind == dkText) {
    d->TextEdit = new QPlainTextEdit;
    d->TextEdit->setReadOnly(true);
    d->TextEdit->setPlainText(d->Text);
    QFont font = d->TextEdit->font();
    // The floor keeps text legible: a zoom of 0.2 would give 2 points and is raised to 4.
    font.setPointSizeF(qMax(4.0, 10.0 * FZoom));
    d->TextEdit->setFont(font);
    d->Layout->addWidget(d->TextEdit);
    return;
  }
  auto addImage = [this](const QImage& image) {
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    label->setFrameShape(QFrame::Box);
    d->Layout->addWidget(label, 0, Qt::AlignHCenter);
  };
  if (FKind == dkImage) {
    // Scaled from the stored original each time, so repeated zooming does not add up losses.
    addImage(FZoom == 1.0 ? d->Image : d->Image.scaled(d->Image.size() * FZoom, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return;
  }
  const int n = d->Pdf.pageCount();
  for (int i = 0; i < n; ++i) {
    const QSizeF points = d->Pdf.pagePointSize(i);
    // Points are 1/72 inch: an A4 page of 595 x 842 points becomes 793 x 1123 pixels at zoom 1. A
    // tiny page still gets one pixel.
    const QSize size = (points * (kScreenDpi / 72.0) * FZoom).toSize().expandedTo(QSize(1, 1));
    addImage(d->Pdf.render(i, size));
    // Stops at 0.99 because LoadFile sends the final 1.0; the first of four pages reports 0.2475.
    Q_EMIT LoadProgress(double(i + 1) / n * 0.99);
  }
}

// Factor multiplies the current zoom, and the result is held between 0.05 and 32.
void TVelDocumentView::ZoomByFactor(double Factor) {
  if (FKind == dkNone || Factor <= 0) return;
  FZoom = qBound(0.05, FZoom * Factor, 32.0);
  Render();
}

void TVelDocumentView::ZoomFullResolution() {
  if (FKind == dkNone) return;
  FZoom = 1.0;
  Render();
}

// Measures the first page or the image at zoom 1. Text has no natural width and goes back to zoom
// 1.
void TVelDocumentView::ZoomWidth() {
  if (FKind == dkNone) return;
  double natural = 0;
  if (FKind == dkImage) natural = d->Image.width();
  else if (FKind == dkPdf || FKind == dkOffice) natural = d->Pdf.pagePointSize(0).width() * kScreenDpi / 72.0;
  if (natural <= 0) {
    FZoom = 1.0;
  } else {
    // A view 1000 wide with margins of 9 leaves 978, so an image 489 wide gets zoom 2. A very
    // narrow view can make this negative, which the lower bound catches.
    const int available = viewport()->width() - 2 * d->Layout->contentsMargins().left() - 4;
    FZoom = qMax(0.05, available / natural);
  }
  Render();
}

bool TVelDocumentView::PrintTo(QPrinter* Printer) {
  if (!Printer || FKind == dkNone) return false;
  if (FKind == dkText) {
    QTextDocument doc;
    doc.setPlainText(d->Text);
    doc.print(Printer);
    return true;
  }
  QPainter painter;
  if (!painter.begin(Printer)) return false;
  const QRect page = Printer->pageLayout().paintRectPixels(Printer->resolution());
  // The painter's origin is the corner of the printable area, so only that area's size is taken
  // over.
  const QRect area(0, 0, page.width(), page.height());
  auto drawFitted = [&](const QImage& image) {
    QSize size = image.size();
    // Fits the image into the area, enlarging small ones as well: 400 x 300 in an area of 2000 x
    // 2000 becomes 2000 x 1500.
    size.scale(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
  };
  if (FKind == dkImage) {
    drawFitted(d->Image);
  } else {
    const int n = d->Pdf.pageCount();
    for (int i = 0; i < n; ++i) {
      // Called between pages only, so no blank sheet follows the last one.
      if (i > 0) Printer->newPage();
      QSize size = (d->Pdf.pagePointSize(i) * (Printer->resolution() / 72.0)).toSize();
      // Renders at the size it will be printed, so drawFitted has no pixels to stretch.
      size.scale(area.size(), Qt::KeepAspectRatio);
      drawFitted(d->Pdf.render(i, size));
    }
  }
  painter.end();
  return true;
}

void TVelDocumentView::PrintPreview() {
  if (FKind == dkNone) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, this);
  // The dialog asks for the pages again when its settings change, and PrintTo draws them afresh on
  // the printer it passes.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(p); });
  VelDialogs::ExecModal(&dialog);
}

bool TVelDocumentView::PrintIt(bool Direct) {
  if (FKind == dkNone) return false;
  QPrinter printer(QPrinter::HighResolution);
  // Direct skips the dialog and prints on the printer QPrinter selects by default.
  if (!Direct) {
    QPrintDialog dialog(&printer, this);
    if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  }
  return PrintTo(&printer);
}

bool TVelDocumentView::PrintOn(const QString& PrinterName) {
  if (FKind == dkNone) return false;
  QPrinter printer(QPrinter::HighResolution);
  // An empty name keeps the default printer.
  if (!PrinterName.isEmpty()) printer.setPrinterName(PrinterName);
  return PrintTo(&printer);
}
