/*
 * Loads the rows of one spreadsheet sheet into a recordset. The base class matches headers to
 * fields, converts values and collects refusals, while the derived classes open their kind of
 * workbook and hand out rows through RewindSheet and ReadRow. Prepare has to succeed first and the
 * active sheet has to be named, since RewindSheet raises when it finds no such sheet. Reading the
 * headers and loading the data share one read position, so both start with a rewind.
 */
#include "platform/office/VelDataImports.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/office/VelXlsxReader.h"

#include <QFile>
#include <QFileInfo>
#include <freexl.h>

namespace VelDataImportsImpl {

QString ImText(const char* utf8) { return QString::fromUtf8(utf8); }

[[noreturn]] void OpenFailed(const QString& reason) {
  throw EVelError(ImText("Excel文件打开失败，请确认文件是否是正确的Excel文件。") +
                  (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
}

// Why a field refuses a cell's value, in the user's words.
QString RefusalReason(TVelFieldType type, const EVelError& error) {
  // Numeric types are settled before the switch; a type with no wording of its own falls back to
  // the error's message.
  if (VelFieldTypeIsNumeric(type)) return ImText("不是数字");
  switch (type) {
    case TVelFieldType::ftDate:
    case TVelFieldType::ftDateTime:
      return ImText("不是日期");
    case TVelFieldType::ftTime:
      return ImText("不是时间");
    case TVelFieldType::ftBoolean:
      return ImText("不是“是”或“否”");
    default:
      return error.Message();
  }
}

// The types whose declared size LoadData checks as a text length.
bool IsText(TVelFieldType type) {
  return type == TVelFieldType::ftString || type == TVelFieldType::ftWideString;
}

}  // namespace VelDataImportsImpl

using namespace VelDataImportsImpl;

// ---- base ------------------------------------------------------------------

TVelBaseDataImport::TVelBaseDataImport(const QString& AFileName) : FFileName(AFileName) {}

TVelBaseDataImport::~TVelBaseDataImport() = default;

void TVelBaseDataImport::AddColumn(const QString& Caption, const QString& FullName) {
  FRequiredColumns.append({Caption, FullName});
}

void TVelBaseDataImport::SetActiveSheetName(const QString& Value) {
  FActiveSheetName = Value;
  // The cached headers belong to the previous sheet; left in place, they would be matched against
  // the new sheet's columns.
  FColNames.clear();
}

void TVelBaseDataImport::DoProgress(const QString& Msg, int Position, int Max) {
  if (FOnProgress) FOnProgress(Msg, Position, Max);
}

QString TVelBaseDataImport::CellMessage(int Row, const QString& Column, const QString& Header, const QString& Reason) {
  // The last three texts go in through one arg call, so a header that itself contains something
  // like %4 is not taken for a placeholder.
  return ImText("第 %1 行 %2 列“%3”：%4").arg(Row).arg(Column, Header, Reason);
}

QStringList TVelBaseDataImport::Header() {
  if (!FColNames.isEmpty()) return FColNames;
  RewindSheet();
  int row = 0;
  QVector<QVariant> cells;
  // ReadRow skips blank rows, so the first row it returns may be row 3; only a real row 1 counts
  // as headers.
  if (ReadRow(row, cells) && row == 1) {
    for (const QVariant& v : std::as_const(cells)) {
      const QString text = VarIsEmptyOrNull(v) ? QString() : v.toString().trimmed();
      // Stopping at the gap keeps header index and column index equal: with A and B filled, C
      // empty and D filled, only A and B are headers.
      if (text.isEmpty()) break;
      FColNames << text;
    }
  }
  return FColNames;
}

QString TVelBaseDataImport::GetMissingColumns() {
  DoProgress(ImText("正在进行字段检查"), 0, 0);
  const QStringList header = Header();
  QStringList missing;
  for (const auto& [caption, fullName] : std::as_const(FRequiredColumns))
    if (!header.contains(caption, Qt::CaseInsensitive) && !header.contains(fullName, Qt::CaseInsensitive))
      missing << caption;
  return missing.join(QStringLiteral(", "));
}

void TVelBaseDataImport::LoadData(TVelRecordset& DataSet) {
  FRefusedRows.clear();
  FNotice.clear();
  const QStringList header = Header();
  // By header column: the dataset's field it fills (-1: none).
  QVector<int> fields(header.size(), -1);
  for (int i = 0; i < header.size(); ++i) {
    QString name;
    for (const auto& [caption, fullName] : std::as_const(FRequiredColumns))
      if (caption.compare(header[i], Qt::CaseInsensitive) == 0 || fullName.compare(header[i], Qt::CaseInsensitive) == 0) {
        // The first required column that matches wins; a header matching none keeps -1 and its
        // cells are skipped.
        name = fullName;
        break;
      }
    if (!name.isEmpty()) fields[i] = DataSet.FieldIndex(name);
  }
  // The status field is optional; without it the marks are kept in FRefusedRows alone.
  const int status = DataSet.FieldIndex(QStringLiteral("LoadStatus"));
  RewindSheet();
  int row = 0;
  // The row number due next if there is no gap. Since ReadRow passes over blank rows, a gap shows
  // only as a number that is too high.
  int expected = 2;
  QVector<QVariant> cells;
  // Cancelling takes effect between rows, and rows already posted stay. The flag is not reset
  // here, so it also stops a later load until SetCancel clears it.
  while (!FCancel && ReadRow(row, cells)) {
    if (row == 1) continue;
    bool empty = row > expected;
    if (!empty) {
      empty = true;
      // Values to the right of the last header do not count, so a row holding only those ends the
      // data.
      for (int i = 0; i < header.size() && empty; ++i) empty = VarIsEmptyOrNull(cells.value(i));
    }
    if (empty) {
      // The first empty row ends the data; say how many rows stay unread.
      const int emptyRow = row > expected ? expected : row;
      // In a gap the row just read is itself left unread. With rows 2, 3, 5 and 6, row 5 arrives
      // while 4 is expected: emptyRow is 4, after starts at 1 and ends at 2.
      int after = row > expected ? 1 : 0;
      while (ReadRow(row, cells)) ++after;
      if (after > 0) FNotice = ImText("第 %1 行为空，其后的 %2 行没有读入。").arg(emptyRow).arg(after);
      break;
    }
    expected = row + 1;
    // Reports at rows 2, 102, 202 and so on, as 1, 101 and 201 rows read.
    if ((row - 1) % 100 == 1) DoProgress(ImText("正在读取数据，已读取 %1 行").arg(row - 1), 0, 0);
    DataSet.Append();
    QString mark;
    for (int i = 0; i < header.size(); ++i) {
      const int field = fields[i];
      // A row's cells end at its last filled one; columns beyond that are read as empty.
      const QVariant& value = i < cells.size() ? cells[i] : QVariant();
      if (field < 0 || VarIsEmptyOrNull(value)) continue;
      const TVelFieldDef& def = DataSet.FieldDef(field);
      QString reason;
      // A refusal concerns one cell; the rest of the row is still converted and the row is posted.
      // An overlong text gets its reason first and still goes to SetValue; if that raises, the
      // catch replaces the reason.
      try {
        const QVariant converted = TVelRecordset::ConvertForField(def.DataType, value, def.Name);
        if (IsText(def.DataType) && def.Size > 0 && converted.toString().size() > def.Size)
          reason = ImText("长度为 %1，超过字段的最大长度 %2").arg(converted.toString().size()).arg(def.Size);
        DataSet.SetValue(field, converted);
      } catch (const EVelError& e) {
        reason = RefusalReason(def.DataType, e);
      }
      // Only the leftmost refusal of a row is reported.
      if (!reason.isEmpty() && mark.isEmpty()) mark = CellMessage(row, TVelXlsxReader::ColumnName(i), header[i], reason);
    }
    if (!mark.isEmpty() && status >= 0) DataSet.SetValue(status, mark);
    DataSet.Post();
    if (!mark.isEmpty()) FRefusedRows.insert(DataSet.Bookmark(), mark);
  }
  DoProgress(QString(), 0, 0);
}

// ---- .xls --------------------------------------------------------------------

TVelExcelDataImport::TVelExcelDataImport(const QString& AFileName) : TVelBaseDataImport(AFileName) {}

TVelExcelDataImport::~TVelExcelDataImport() {
  if (FHandle) freexl_close(FHandle);
}

void TVelExcelDataImport::Prepare() {
  DoProgress(ImText("正在打开Excel文件"), 0, 0);
  if (FHandle) return;
  if (!QFileInfo(FileName()).isFile()) OpenFailed(ImText("文件不存在：") + FileName());
  const int rc = freexl_open(QFile::encodeName(FileName()).constData(), &FHandle);
  if (rc != FREEXL_OK) {
    // Without a handle the destructor closes nothing and a later Prepare tries again.
    FHandle = nullptr;
    OpenFailed(ImText("无法识别的文件内容（%1）").arg(rc));
  }
  unsigned int count = 0;
  if (freexl_get_info(FHandle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
    throw EVelError(ImText("当前Excel文件中不包括任何工作表。"));
  for (unsigned short i = 0; i < count; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(FHandle, i, &name);
    // A nameless sheet keeps its place as an empty string, because RewindSheet uses the list index
    // as the workbook's sheet index.
    FSheets << (name ? QString::fromUtf8(name) : QString());
  }
}

void TVelExcelDataImport::GetSheets(QStringList& SheetNames) { SheetNames << FSheets; }

void TVelExcelDataImport::RewindSheet() {
  qsizetype index = -1;
  for (qsizetype i = 0; i < FSheets.size() && index < 0; ++i)
    if (FSheets[i].compare(ActiveSheetName(), Qt::CaseInsensitive) == 0) index = i;
  if (!FHandle || index < 0) throw EVelError(ImText("无法连接指定的工作表：") + ActiveSheetName());
  if (freexl_select_active_worksheet(FHandle, (unsigned short)index) != FREEXL_OK ||
      freexl_worksheet_dimensions(FHandle, &FRows, &FColumns) != FREEXL_OK)
    throw EVelError(ImText("无法连接指定的工作表：") + ActiveSheetName());
  FNextRow = 0;
}

bool TVelExcelDataImport::ReadRow(int& Row, QVector<QVariant>& Cells) {
  while (FNextRow < FRows) {
    const unsigned r = FNextRow++;
    Cells.clear();
    for (unsigned short c = 0; c < FColumns; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(FHandle, r, c, &cell) != FREEXL_OK) continue;
      QVariant v;
      switch (cell.type) {
        // Integers become doubles, so numbers reach ConvertForField in the same type as from an
        // .xlsx sheet.
        case FREEXL_CELL_INT: v = double(cell.value.int_value); break;
        case FREEXL_CELL_DOUBLE: v = cell.value.double_value; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: {
          const QString text = QString::fromUtf8(cell.value.text_value);
          // An empty text leaves the variant invalid and counts as a blank cell.
          if (!text.isEmpty()) v = text;
          break;
        }
        case FREEXL_CELL_DATE: v = QDate::fromString(QString::fromLatin1(cell.value.text_value), Qt::ISODate); break;
        case FREEXL_CELL_DATETIME:
          v = QDateTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
          break;
        case FREEXL_CELL_TIME: v = QTime::fromString(QString::fromLatin1(cell.value.text_value), Qt::ISODate); break;
        default: break;
      }
      if (!v.isValid()) continue;
      // Grows only as far as a filled cell: values in A and C give three entries, the middle one
      // invalid.
      if (Cells.size() <= c) Cells.resize(c + 1);
      Cells[c] = v;
    }
    if (!Cells.isEmpty()) {
      Row = int(r) + 1;
      return true;
    }
  }
  return false;
}

// ---- .xlsx -------------------------------------------------------------------

TVelExcel2007DataImport::TVelExcel2007DataImport(const QString& AFileName) : TVelBaseDataImport(AFileName) {}

TVelExcel2007DataImport::~TVelExcel2007DataImport() = default;

void TVelExcel2007DataImport::Prepare() {
  DoProgress(ImText("正在打开Excel文件"), 0, 0);
  if (FReader) return;
  try {
    // The constructor already reads sheet names, shared strings and styles, so a damaged package
    // can fail here; FReader then stays null.
    FReader = std::make_unique<TVelXlsxReader>(FileName());
  } catch (const EVelError& e) {
    OpenFailed(e.Message());
  }
  if (FReader->SheetNames().isEmpty()) throw EVelError(ImText("当前Excel文件中不包括任何工作表。"));
}

void TVelExcel2007DataImport::GetSheets(QStringList& SheetNames) {
  if (FReader) SheetNames << FReader->SheetNames();
}

void TVelExcel2007DataImport::RewindSheet() {
  if (!FReader) throw EVelError(ImText("无法连接指定的工作表：") + ActiveSheetName());
  // The sheet is read forward only, so a rewind opens it anew.
  FReader->OpenSheet(ActiveSheetName());
}

bool TVelExcel2007DataImport::ReadRow(int& Row, QVector<QVariant>& Cells) { return FReader && FReader->NextRow(Row, Cells); }

std::unique_ptr<TVelBaseDataImport> VelCreateDataImport(const QString& FileName) {
  // Only the name decides. The file is not opened before Prepare, so a wrong extension shows up
  // there.
  const QString suffix = QFileInfo(FileName).suffix();
  if (suffix.compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0) return std::make_unique<TVelExcelDataImport>(FileName);
  if (suffix.compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0)
    return std::make_unique<TVelExcel2007DataImport>(FileName);
  throw EVelError(ImText("无法进行当前格式的文件导入。"));
}
