#include "platform/office/VelExcel.h"

#include "platform/dialogs/VelDialogs.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <xlsxwriter.h>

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

  void Number(int row, int col, double v, lxw_format* format = nullptr) {
    if (!std::isfinite(v)) return Text(row, col, QString::number(v));
    Check(worksheet_write_number(FSheet, lxw_row_t(row), lxw_col_t(col), v, format));
  }

  void Value(int row, int col, TVelFieldType type, const QVariant& v) {
    if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr) return;
    switch (type) {
      case TVelFieldType::ftSmallint:
      case TVelFieldType::ftInteger:
      case TVelFieldType::ftLargeint: {
        const qint64 i = v.toLongLong();
        if (std::fabs(double(i)) < MaxExactInteger) return Number(row, col, double(i));
        return Text(row, col, QString::number(i));
      }
      case TVelFieldType::ftFloat:
      case TVelFieldType::ftCurrency:
        return Number(row, col, v.toDouble());
      case TVelFieldType::ftBCD: {
        // An exact decimal of up to 15 digits is a number; a longer one
        // stays text, which keeps every digit.
        const QString s = v.toString();
        bool ok = false;
        const double d = s.toDouble(&ok);
        int digits = 0;
        for (QChar ch : s) digits += ch.isDigit() ? 1 : 0;
        if (ok && digits <= 15) return Number(row, col, d);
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
  lxw_format* FDateFormat;
  lxw_format* FDateTimeFormat;
  lxw_format* FTimeFormat;
};

void WriteWorkbook(const TVelRecordset& rs, const QString& path, const QString& tmpDir) {
  if (rs.RecordCount() + 1 > MaxRows || rs.FieldCount() > MaxColumns)
    throw std::runtime_error("the recordset does not fit on one sheet");
  const QByteArray pathBytes = QFile::encodeName(path);
  QByteArray tmpBytes = QFile::encodeName(tmpDir);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
  options.tmpdir = tmpBytes.data();
  lxw_workbook* wb = workbook_new_opt(pathBytes.constData(), &options);
  if (!wb) throw std::runtime_error("cannot create the workbook");
  try {
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    if (!ws) throw std::runtime_error("cannot add a sheet");
    TSheetWriter w(wb, ws);
    const int fields = rs.FieldCount();
    for (int c = 0; c < fields; ++c) w.Text(0, c, rs.FieldDef(c).Name);
    const int rows = rs.RecordCount();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < fields; ++c) w.Value(r + 1, c, rs.FieldDef(c).DataType, rs.ValueAt(r, c));
  } catch (...) {
    workbook_close(wb);
    throw;
  }
  Check(workbook_close(wb));
}

}  // namespace VelExcel

bool ExportToExcel(const TVelRecordset& Recordset, const QString& FileName) {
  VelExcel::TWaitCursor wait;
  const QFileInfo target(FileName);
  QString tmpName;
  try {
    if (FileName.isEmpty() || target.isDir()) throw std::runtime_error("no file name");
    // Written beside the target under a fresh name, then moved over it, so
    // a failed export leaves an existing file as it was.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) throw std::runtime_error("cannot write into the folder");
    tmpName = tmp.fileName();
    tmp.close();
    VelExcel::WriteWorkbook(Recordset, tmpName, QDir::tempPath());
    if (target.exists() && !QFile::remove(target.absoluteFilePath())) throw std::runtime_error("cannot replace");
    if (!QFile::rename(tmpName, target.absoluteFilePath())) throw std::runtime_error("cannot rename");
    return true;
  } catch (const std::exception&) {
    if (!tmpName.isEmpty()) QFile::remove(tmpName);
    VelDialogs::ShowInfo(QStringLiteral("不能正确操作Excel文件。可能是该文件已被其他程序打开，或系统错误。"));
    return false;
  }
}
