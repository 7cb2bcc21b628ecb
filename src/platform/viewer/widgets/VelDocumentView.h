#pragma once
// TVelDocumentView: a local file shown inside the program. PDF pages are
// rendered through Qt's PDF module, pictures through Qt's image readers,
// texts (UTF-8, else GB18030) and HTML as plain text (no scripts, nothing
// fetched). Office files become a PDF first through an installed
// LibreOffice ("soffice --headless --convert-to pdf"), run with an argument
// list in a folder of its own and killed after its time limit. A file the
// view cannot show leaves it empty and LoadFile answers false.
//
// Zoom is a factor of the natural size (1 = 96 dots per inch); printing
// paints every page onto the printer given.
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QLabel;
class QPlainTextEdit;

class TVelDocumentView : public QScrollArea {
  Q_OBJECT

public:
  enum TVelDocumentKind { dkNone, dkPdf, dkImage, dkText, dkOffice };

  explicit TVelDocumentView(QWidget* Parent = nullptr);
  ~TVelDocumentView() override;

  // The kind a file name and its first bytes stand for (dkNone: not shown).
  static TVelDocumentKind KindOf(const QString& FileName);
  // Loads a file; progress goes from 0 to 1. False when it cannot be shown.
  bool LoadFile(const QString& FileName);
  void Clear();
  TVelDocumentKind Kind() const { return FKind; }
  int PageCount() const;
  double Zoom() const { return FZoom; }
  // The error of the last load (empty when it showed the file).
  QString LastError() const { return FLastError; }

  void ZoomByFactor(double Factor);
  // The natural size (factor 1).
  void ZoomFullResolution();
  // The first page as wide as the view.
  void ZoomWidth();
  // Paints every page on the printer; false when nothing is loaded or the
  // printer cannot be started.
  bool PrintTo(QPrinter* Printer);
  // The print preview through the dialogs seam.
  void PrintPreview();
  // Printing with the print dialog (through the seam) or, with Direct,
  // on the default printer. False when cancelled or nothing was printed.
  bool PrintIt(bool Direct);
  // Printing without dialog on a named printer (empty: the default one).
  bool PrintOn(const QString& PrinterName);

  // The office converter: its program (found on the path when empty) and
  // its time limit; used by every view of the process.
  static void SetOfficeConverter(const QString& Program, int TimeoutMs);
  static QString OfficeConverter();

Q_SIGNALS:
  void LoadProgress(double Percent);

private:
  bool LoadPdf(const QString& FileName);
  bool LoadOffice(const QString& FileName);
  void Render();

  struct TImpl;
  std::unique_ptr<TImpl> d;
  TVelDocumentKind FKind = dkNone;
  double FZoom = 1.0;
  QString FLastError;
};
