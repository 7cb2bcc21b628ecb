#pragma once
// Reads the sheets of an .xlsx workbook row by row: the workbook's parts
// are taken from the zip archive and walked with a streaming XML reader,
// so no sheet is ever held as a document tree.
//
// Cells come as: text (shared, rich and inline strings; error cells such
// as "#DIV/0!" as their text), numbers as double, booleans as bool, numbers
// under a date format as QDate or QDateTime (1900 and 1904 systems), cached
// values of formulas as their type. An empty cell is an invalid QVariant.
// Parts with a document type declaration are refused; every part is read
// only up to a bounded size, all parts together up to
// VelXlsxMaxInflatedBytes (a part read again counts once), and each part
// keeps to the bounds of every XML reader (VelXmlBounds.h). What the
// reader holds is bounded as well: at most VelXlsxMaxSharedStrings shared
// strings, and at most VelXlsxMaxCells cell places (empty ones between
// filled cells of a row counted) over the rows of one reading of a sheet.
// Beyond a bound the reader raises EVelStreamError naming it.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class TVelZipReader;
class QXmlStreamReader;

inline constexpr qint64 VelXlsxMaxInflatedBytes = qint64(128) * 1024 * 1024;
inline constexpr int VelXlsxMaxSharedStrings = 1000000;
inline constexpr qint64 VelXlsxMaxCells = 4000000;

class TVelXlsxReader {
public:
  // Opens the workbook and reads its sheet list, shared strings and
  // styles; raises EVelStreamError with the reason.
  explicit TVelXlsxReader(const QString& FileName, qint64 MaxPartSize = qint64(512) * 1024 * 1024);
  ~TVelXlsxReader();
  TVelXlsxReader(const TVelXlsxReader&) = delete;
  TVelXlsxReader& operator=(const TVelXlsxReader&) = delete;

  // The sheet names in tab order.
  QStringList SheetNames() const { return FSheetNames; }
  bool Date1904() const { return FDate1904; }

  // Starts reading a sheet (name compared ignoring case); raises when the
  // workbook has none of that name.
  void OpenSheet(const QString& Name);
  // The next row that holds a cell: its number (from 1) and its values by
  // column (column A at 0; gaps are invalid QVariants). False at the end.
  bool NextRow(int& RowNumber, QVector<QVariant>& Cells);

  // "A" -> 0, "AB" -> 27; the column part of a reference such as "C7";
  // -1 when the text holds no column letters.
  static int ColumnOfReference(const QString& Reference);
  // 0 -> "A", 27 -> "AB".
  static QString ColumnName(int Column);
  // A serial day number of the given date system as a date (no time part)
  // or a date and time.
  static QVariant SerialToDate(double Serial, bool Date1904);

private:
  void ReadWorkbook();
  void ReadSharedStrings();
  void ReadStyles();
  QVariant CellValue(const QString& Type, int Style, const QString& Value, const QString& Inline) const;
  // A part's content, counted against the bound of all parts together and
  // checked against the XML bounds.
  QByteArray Part(const QString& Name);

  std::unique_ptr<TVelZipReader> FZip;
  qint64 FMaxPartSize;
  QStringList FSheetNames;
  QStringList FSheetParts;  // by sheet, the part name in the archive
  QStringList FSharedStrings;
  QVector<bool> FDateStyles;  // by cell format index
  bool FDate1904 = false;
  QByteArray FSheetData;
  std::unique_ptr<QXmlStreamReader> FSheet;
  int FLastRow = 0;
  qint64 FInflated = 0;  // bytes of all parts read so far
  QHash<QString, qint64> FPartSizes;  // the parts counted in FInflated
  qint64 FCells = 0;     // cell places given so far
};
