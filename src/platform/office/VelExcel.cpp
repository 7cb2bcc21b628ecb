#include "platform/office/VelExcel.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace VelExcel {

// The largest sheet a workbook holds and the longest text of one cell.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr int MaxCellText = 32767;
// Integers beyond this lose digits as spreadsheet numbers; they go as text.
constexpr double MaxExactInteger = 9007199254740992.0;  // 2^53

// Shows the hourglass while an export runs, where there is a screen.
class TWaitCursor {
public:
  TWaitCursor() : FActive(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (FActive) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~TWaitCursor() {
    if (FActive) QGuiApplication::restoreOverrideCursor();
  }

private:
  bool FActive;
};

// Day number of the spreadsheet's calendar (days since 1899-12-30, the
// fraction the time of day); only dates from 1900-03-01 on agree with it.
bool SerialDate(const QDate& d, const QTime& t, double& serial) {
  static const QDate Base(1899, 12, 30);
  if (!d.isValid() || d < QDate(1900, 3, 1)) return false;
  serial = double(Base.daysTo(d)) + (t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
  return true;
}

void Check(lxw_error err) {
  if (err != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(err));
}

class TSheetWriter {
public:
  TSheetWriter(lxw_workbook* wb, lxw_worksheet* ws) : FSheet(ws) {
    FDateFormat = workbook_add_format(wb);
    format_set_num_format(FDateFormat, "yyyy-mm-dd");
    FDateTimeFormat = workbook_add_format(wb);
    format_set_num_format(FDateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    FTimeFormat = workbook_add_format(wb);
    format_set_num_format(FTimeFormat, "hh:mm:ss");
  }

  void Text(int row, int col, const QString& s) {
    if (s.isEmpty()) return;  // an empty text is a blank cell
    const QByteArray utf8 = s.left(MaxCellText).toUtf8();
    Check(worksheet_write_string(FSheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), nullptr));
  }

  // A number format of the workbook, made once per format text.
  lxw_format* NumberFormat(lxw_workbook* wb, const QString& format) {
    if (format.isEmpty()) return nullptr;
    auto it = FNumberFormats.find(format);
    if (it != FNumberFormats.end()) return it.value();
    lxw_format* f = workbook_add_format(wb);
    format_set_num_format(f, format.toUtf8().constData());
    FNumberFormats.insert(format, f);
    return f;
  }

  void Title(int row, int col, const QString& s, lxw_format* format) {
    const QByteArray utf8 = s.left(MaxCellText).toUtf8();
    Check(worksheet_write_string(FSheet, lxw_row_t(row), lxw_col_t(col), utf8.constData(), format));
  }

  // Registers a merged range once its last row is being written; its text
  // is already in the first cell (the rows above are on disk by then).
  void Merge(int first, int last, int left, int right, const QString& s, lxw_format* format) {
    const QByteArray utf8 = s.left(MaxCellText).toUtf8();
    Check(worksheet_merge_range(FSheet, lxw_row_t(first), lxw_col_t(left), lxw_row_t(last), lxw_col_t(right), utf8.constData(),
                                format));
  }

  void Number(int row, int col, double v, lxw_format* format = nullptr) {
    if (!std::isfinite(v)) return Text(row, col, QString::number(v));
    Check(worksheet_write_number(FSheet, lxw_row_t(row), lxw_col_t(col), v, format));
  }

  void Value(int row, int col, TVelFieldType type, const QVariant& v, lxw_format* numberFormat = nullptr) {
    if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr) return;
    switch (type) {
      case TVelFieldType::ftSmallint:
      case TVelFieldType::ftInteger:
      case TVelFieldType::ftLargeint: {
        const qint64 i = v.toLongLong();
        if (std::fabs(double(i)) < MaxExactInteger) return Number(row, col, double(i), numberFormat);
        return Text(row, col, QString::number(i));
      }
      case TVelFieldType::ftFloat:
      case TVelFieldType::ftCurrency:
        return Number(row, col, v.toDouble(), numberFormat);
      case TVelFieldType::ftBCD: {
        // An exact decimal of up to 15 digits is a number; a longer one
        // stays text, which keeps every digit.
        const QString s = v.toString();
        bool ok = false;
        const double d = s.toDouble(&ok);
        int digits = 0;
        for (QChar ch : s) digits += ch.isDigit() ? 1 : 0;
        if (ok && digits <= 15) return Number(row, col, d, numberFormat);
        return Text(row, col, s);
      }
      case TVelFieldType::ftBoolean:
        Check(worksheet_write_boolean(FSheet, lxw_row_t(row), lxw_col_t(col), v.toBool() ? 1 : 0, nullptr));
        return;
      case TVelFieldType::ftDate: {
        double serial;
        const QDate d = v.toDate();
        if (SerialDate(d, QTime(), serial)) return Number(row, col, serial, FDateFormat);
        return Text(row, col, d.toString(QStringLiteral("yyyy-MM-dd")));
      }
      case TVelFieldType::ftDateTime: {
        double serial;
        const QDateTime dt = v.toDateTime();
        if (SerialDate(dt.date(), dt.time(), serial)) return Number(row, col, serial, FDateTimeFormat);
        return Text(row, col, dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
      }
      case TVelFieldType::ftTime: {
        const QTime t = v.toTime();
        if (t.isValid()) return Number(row, col, t.msecsSinceStartOfDay() / 86400000.0, FTimeFormat);
        return;
      }
      case TVelFieldType::ftBlob:
        return;  // bytes have no cell form
      default:
        return Text(row, col, v.toString());
    }
  }

private:
  lxw_worksheet* FSheet;
  QHash<QString, lxw_format*> FNumberFormats;
  lxw_format* FDateFormat;
  lxw_format* FDateTimeFormat;
  lxw_format* FTimeFormat;
};

// Creates a workbook of one sheet at path, fills it through fill and
// closes it (also when fill raises).
void WriteWorkbook(const QString& path, const QString& tmpDir, bool constantMemory,
                   const std::function<void(lxw_workbook*, lxw_worksheet*, TSheetWriter&)>& fill) {
  const QByteArray pathBytes = QFile::encodeName(path);
  QByteArray tmpBytes = QFile::encodeName(tmpDir);
  lxw_workbook_options options{};
  // Constant memory sends rows to disk as they are written; merged cells
  // need the whole sheet.
  options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
  options.tmpdir = tmpBytes.data();
  lxw_workbook* wb = workbook_new_opt(pathBytes.constData(), &options);
  if (!wb) throw std::runtime_error("cannot create the workbook");
  try {
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    if (!ws) throw std::runtime_error("cannot add a sheet");
    TSheetWriter w(wb, ws);
    fill(wb, ws, w);
  } catch (...) {
    workbook_close(wb);
    throw;
  }
  Check(workbook_close(wb));
}

void WriteWorkbook(const TVelRecordset& rs, const QString& path, const QString& tmpDir) {
  if (rs.RecordCount() + 1 > MaxRows || rs.FieldCount() > MaxColumns)
    throw std::runtime_error("the recordset does not fit on one sheet");
  WriteWorkbook(path, tmpDir, true, [&](lxw_workbook*, lxw_worksheet*, TSheetWriter& w) {
    const int fields = rs.FieldCount();
    for (int c = 0; c < fields; ++c) w.Text(0, c, rs.FieldDef(c).Name);
    const int rows = rs.RecordCount();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < fields; ++c) w.Value(r + 1, c, rs.FieldDef(c).DataType, rs.ValueAt(r, c));
  });
}

// Writes through write(temporary name) beside the target, then moves the
// result over it, so a failed export leaves an existing file as it was.
bool WriteFile(const QString& FileName, const std::function<void(const QString& tmpName)>& write) {
  TWaitCursor wait;
  const QFileInfo target(FileName);
  QString tmpName;
  try {
    if (FileName.isEmpty() || target.isDir()) throw std::runtime_error("no file name");
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) throw std::runtime_error("cannot write into the folder");
    tmpName = tmp.fileName();
    tmp.close();
    write(tmpName);
    if (target.exists() && !QFile::remove(target.absoluteFilePath())) throw std::runtime_error("cannot replace");
    if (!QFile::rename(tmpName, target.absoluteFilePath())) throw std::runtime_error("cannot rename");
    return true;
  } catch (const std::exception&) {
    if (!tmpName.isEmpty()) QFile::remove(tmpName);
    VelDialogs::ShowInfo(QStringLiteral("不能正确操作Excel文件。可能是该文件已被其他程序打开，或系统错误。"));
    return false;
  }
}

void WriteSheetWorkbook(const QVector<TVelSheetColumn>& columns, int rowCount, const TVelSheetCell& cell, const QString& path,
                        const QString& tmpDir) {
  int lines = 1;
  for (const TVelSheetColumn& c : columns) lines = std::max(lines, int(c.TitleParts.size()));
  if (rowCount < 0 || rowCount + lines > MaxRows || columns.size() > MaxColumns)
    throw std::runtime_error("the rows do not fit on one sheet");
  // Rows go to disk as they are written (constant memory), so the titles
  // are written row by row and each merge is registered at its last row.
  WriteWorkbook(path, tmpDir, true, [&](lxw_workbook* wb, lxw_worksheet* ws, TSheetWriter& w) {
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(title, LXW_BORDER_THIN);
    const int count = int(columns.size());
    for (int c = 0; c < count; ++c)
      if (columns[c].Width > 0) Check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columns[c].Width, nullptr));
    auto part = [&](int c, int level) { return columns[c].TitleParts.value(level); };
    // Whether column c has an upper line at level (not its last line) equal,
    // with every line above it, to column c - 1's.
    auto joins = [&](int c, int level) {
      if (c <= 0 || level + 1 >= columns[c].TitleParts.size() || level + 1 >= columns[c - 1].TitleParts.size()) return false;
      for (int k = 0; k <= level; ++k)
        if (part(c, k) != part(c - 1, k)) return false;
      return true;
    };
    struct TTitleCell {
      int First, Last, Left, Right;
      QString Text;
    };
    QVector<TTitleCell> cells;
    for (int c = 0; c < count; ++c) {
      const int parts = std::max(1, int(columns[c].TitleParts.size()));
      for (int level = 0; level < parts; ++level) {
        if (level + 1 < parts) {
          if (joins(c, level)) continue;  // part of the run that starts on the left
          int right = c;
          while (right + 1 < count && joins(right + 1, level)) ++right;
          cells.append({level, level, c, right, part(c, level)});
        } else {
          cells.append({level, lines - 1, c, c, part(c, level)});
        }
      }
    }
    for (int row = 0; row < lines; ++row) {
      for (const TTitleCell& t : std::as_const(cells)) {
        if (row < t.First || row > t.Last) continue;
        for (int c = t.Left; c <= t.Right; ++c) {
          if (row == t.First && c == t.Left)
            w.Title(row, c, t.Text, title);
          else
            Check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(c), title));
        }
      }
      for (const TTitleCell& t : std::as_const(cells))
        if (t.Last == row && (t.First != t.Last || t.Left != t.Right)) w.Merge(t.First, t.Last, t.Left, t.Right, t.Text, title);
    }
    QVector<lxw_format*> formats;
    for (const TVelSheetColumn& c : columns) formats << w.NumberFormat(wb, c.NumberFormat);
    for (int r = 0; r < rowCount; ++r)
      for (int c = 0; c < count; ++c) {
        const QVariant v = cell(r, c);
        const bool text = v.metaType().id() == QMetaType::QString;
        const TVelFieldType own = columns[c].DataType;
        const bool asText = text && !VelFieldTypeIsText(own) && own != TVelFieldType::ftBCD;
        const TVelFieldType type = asText ? TVelFieldType::ftWideString : own;
        w.Value(lines + r, c, type, v, formats[c]);
      }
  });
}

}  // namespace VelExcel

bool ExportToExcel(const TVelRecordset& Recordset, const QString& FileName) {
  return VelExcel::WriteFile(FileName, [&](const QString& tmpName) { VelExcel::WriteWorkbook(Recordset, tmpName, QDir::tempPath()); });
}

bool ExportSheetToExcel(const QVector<TVelSheetColumn>& Columns, int RowCount, const TVelSheetCell& Cell, const QString& FileName) {
  return VelExcel::WriteFile(FileName, [&](const QString& tmpName) {
    VelExcel::WriteSheetWorkbook(Columns, RowCount, Cell, tmpName, QDir::tempPath());
  });
}
