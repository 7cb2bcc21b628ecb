/*
 * Checks the xlsx reader and the data import on workbooks made on the spot. THandWorkbook zips
 * hand-written XML parts for cases a normal writer would not produce, while WriteWorkbook uses
 * libxlsxwriter and VelWriteTestXls makes the old format. Reader tests open a file, choose a sheet
 * and pull rows through AllRows; import tests go through Prepared, which maps captions to fields,
 * and then load into LoaderDataSet. Refusals are compared by message text, and refused cells by
 * what the import writes to LoadStatus.
 */
#include "platform/office/VelDataImports.h"
#include "platform/office/VelXlsxReader.h"
#include "base/VelError.h"
#include "VelTestErrors.h"
#include "VelTestXls.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// A workbook put together part by part, so a test says exactly what the
// file holds (date systems, inline and rich strings, a document type).
struct THandWorkbook {
  // One sheet whose r:id must match the relationship that Write stores; change one and the other
  // has to follow.
  QString Workbook = QStringLiteral(
      "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  // This text and the two after it may stay empty, and then Write leaves the part out of the
  // archive.
  QString Sheet;
  QString SharedStrings;
  QString Styles;
  // Parts given as bytes, in the place of the texts above (large ones).
  QByteArray SheetBytes;
  QByteArray SharedStringBytes;

  // Returns void because the ASSERT macros need it. A failed assertion leaves only this function,
  // and the calling test runs on.
  void Write(const QString& file) const {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    auto add = [&](const char* name, const QString& text) {
      if (text.isEmpty()) return;
      const QByteArray bytes = text.toUtf8();
      // libzip reads the buffer no earlier than zip_close, when the local bytes are long gone, so
      // it gets a heap copy. The final argument 1 makes libzip free it, which requires malloc and
      // not new.
      char* copy = static_cast<char*>(malloc(size_t(bytes.size())));
      memcpy(copy, bytes.constData(), size_t(bytes.size()));
      zip_source_t* s = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
      zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8);
    };
    add("xl/workbook.xml", Workbook);
    add("xl/_rels/workbook.xml.rels",
        QStringLiteral("<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                       "</Relationships>"));
    auto addBytes = [&](const char* name, const QByteArray& bytes) {
      // Kept by the workbook until the archive is closed.
      const zip_int64_t index =
          zip_file_add(z, name, zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0), ZIP_FL_ENC_UTF_8);
      // Level 1 is the quickest deflate setting, and long runs of one character still shrink to a
      // small fraction with it.
      zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    };
    // Bytes win over text when both are set. They are handed over without a copy, which spares a
    // second buffer for a part of over a hundred megabytes.
    if (SheetBytes.isEmpty()) add("xl/worksheets/sheet1.xml", Sheet);
    else addBytes("xl/worksheets/sheet1.xml", SheetBytes);
    if (SharedStringBytes.isEmpty()) add("xl/sharedStrings.xml", SharedStrings);
    else addBytes("xl/sharedStrings.xml", SharedStringBytes);
    add("xl/styles.xml", Styles);
    // The entries are read, compressed and written here, so most write errors surface at this
    // point and not in the calls above.
    ASSERT_EQ(zip_close(z), 0);
  }
};

// The rows go in unchanged, so callers escape their own text, as in &amp;. An empty argument gives
// a valid sheet without rows.
QString SheetXml(const QString& rows) {
  return QStringLiteral("<?xml version=\"1.0\"?><worksheet><sheetData>") + rows + QStringLiteral("</sheetData></worksheet>");
}

QVector<QVector<QVariant>> AllRows(TVelXlsxReader& reader, const QString& sheet, QVector<int>* numbers = nullptr) {
  reader.OpenSheet(sheet);
  QVector<QVector<QVariant>> rows;
  int row = 0;
  QVector<QVariant> cells;
  while (reader.NextRow(row, cells)) {
    // Appends a copy, so the same cells vector can be filled again for the next row.
    rows << cells;
    if (numbers) *numbers << row;
  }
  return rows;
}

}  // namespace

TEST(XlsxReader, ReadsStringKindsNumbersBooleansErrorsAndGaps) {
  QTemporaryDir dir;
  THandWorkbook w;
  // Cells of type s point into this list by zero-based index. The second entry is split into two
  // runs and has a phonetic part, which must not end up in the text.
  w.SharedStrings = QStringLiteral(
      "<?xml version=\"1.0\"?><sst><si><t>名称</t></si>"
      "<si><r><t>螺</t></r><r><rPr><b/></rPr><t>丝</t></r><rPh><t>luosi</t></rPh></si></sst>");
  // Row 2 and cell B1 are left out on purpose, and row 3 jumps from E to AA, so places have to
  // come from the references and not from counting cells.
  w.Sheet = SheetXml(QStringLiteral(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>单&amp;价</t></is></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\"><v>12.5</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
      "<c r=\"D3\" t=\"e\"><v>#DIV/0!</v></c><c r=\"E3\" t=\"str\"><f>A1</f><v>00123</v></c>"
      "<c r=\"AA3\"><f>1+1</f><v>2</v></c></row>"));
  const QString file = dir.filePath(QStringLiteral("手写.xlsx"));
  w.Write(file);

  TVelXlsxReader reader(file);
  EXPECT_EQ(reader.SheetNames(), QStringList{QStringLiteral("Sheet1")});
  QVector<int> numbers;
  // The sheet is asked for in lower case although the workbook says Sheet1: the lookup ignores
  // case.
  const auto rows = AllRows(reader, QStringLiteral("sheet1"), &numbers);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(numbers, (QVector<int>{1, 3})) << "row 2 holds nothing and is not reported";
  // value() gives an invalid QVariant beyond the end, so a row that is too short fails the check
  // instead of stopping the program.
  EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("名称"));
  EXPECT_FALSE(rows[0].value(1).isValid()) << "a gap between cells";
  EXPECT_EQ(rows[0].value(2).toString(), QStringLiteral("单&价"));
  EXPECT_EQ(rows[1].value(0).toString(), QStringLiteral("螺丝")) << "rich runs joined, phonetic text left out";
  EXPECT_EQ(rows[1].value(1).typeId(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(rows[1].value(1).toDouble(), 12.5);
  EXPECT_EQ(rows[1].value(2), QVariant(true));
  EXPECT_EQ(rows[1].value(3).toString(), QStringLiteral("#DIV/0!"));
  EXPECT_EQ(rows[1].value(4), QVariant(QStringLiteral("00123"))) << "a formula's cached text stays text";
  // AA is the 27th column, hence index 26. The number is the cached result in the file; the
  // formula 1+1 stands beside it.
  EXPECT_DOUBLE_EQ(rows[1].value(26).toDouble(), 2.0);
}

TEST(XlsxReader, DatesFollowTheNumberFormatInBothSystems) {
  // A cell's s attribute counts within cellXfs alone. The date format in cellStyleXfs is a trap:
  // if it were counted too, index 0 would be a date and A1 would come back as one.
  const QString styles = QStringLiteral(
      "<?xml version=\"1.0\"?><styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"&quot;d&quot;0.00\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/><xf numFmtId=\"165\"/></cellXfs>"
      "</styleSheet>");
  // A1 has no s attribute and so uses entry 0, the general format. The same serial in the other
  // cells shows that the format alone decides between number and date.
  const QString sheet = SheetXml(QStringLiteral(
      "<row r=\"1\"><c r=\"A1\"><v>41358</v></c><c r=\"B1\" s=\"1\"><v>41358</v></c><c r=\"C1\" s=\"2\"><v>41358</v></c>"
      "<c r=\"D1\" s=\"3\"><v>41358.75</v></c><c r=\"E1\" s=\"4\"><v>41358</v></c><c r=\"F1\" s=\"1\"><v>1</v></c></row>"));
  struct TCase {
    bool Date1904;
    QDate Expected;
    QDate SerialOne;
  };
  // The 1904 system lies 1462 days later, which moves 2013-03-25 to 2017-03-26. Its serial 0 is
  // 1904-01-01, so serial 1 is January 2. The 1900 system counts a February 29, 1900 that never
  // was: late serials count from 1899-12-30, but serial 1 is still 1900-01-01.
  for (const TCase& c : {TCase{false, QDate(2013, 3, 25), QDate(1900, 1, 1)}, TCase{true, QDate(2017, 3, 26), QDate(1904, 1, 2)}}) {
    SCOPED_TRACE(c.Date1904 ? "1904" : "1900");
    QTemporaryDir dir;
    THandWorkbook w;
    w.Styles = styles;
    w.Sheet = sheet;
    // Adds the flag by editing the default text; the replacement depends on that text containing
    // the sheets tag literally.
    if (c.Date1904) w.Workbook.replace(QStringLiteral("<sheets>"), QStringLiteral("<workbookPr date1904=\"1\"/><sheets>"));
    const QString file = dir.filePath(QStringLiteral("日期.xlsx"));
    w.Write(file);
    TVelXlsxReader reader(file);
    EXPECT_EQ(reader.Date1904(), c.Date1904);
    const auto rows = AllRows(reader, QStringLiteral("Sheet1"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).typeId(), QMetaType::Double) << "general format: a number";
    EXPECT_EQ(rows[0].value(1), QVariant(c.Expected));
    EXPECT_EQ(rows[0].value(2), QVariant(c.Expected)) << "an own format with quoted text";
    // The fraction 0.75 of a day is 18 hours.
    EXPECT_EQ(rows[0].value(3), QVariant(QDateTime(c.Expected, QTime(18, 0))));
    EXPECT_EQ(rows[0].value(4).typeId(), QMetaType::Double) << "a quoted d is no date part";
    EXPECT_EQ(rows[0].value(5), QVariant(c.SerialOne));
  }
}

TEST(XlsxReader, RefusesBrokenFilesWithAMessage) {
  QTemporaryDir dir;
  struct TCase {
    const char* Name;
    std::function<void(const QString&)> Make;
    // Handed to the reader's constructor as the size limit of a part, in bytes.
    qint64 MaxPart;
    // A fragment the message has to contain, so the rest of the wording may change.
    const char* Expected;
  };
  const QString rows = SheetXml(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  const TCase cases[] = {
      {"not a zip", [](const QString& f) { QFile x(f); x.open(QIODevice::WriteOnly); x.write("PK\3\4 broken"); }, 1 << 20,
       "无法读取Excel文件"},
      {"document type",
       [&](const QString& f) {
         THandWorkbook w;
         w.Sheet = rows;
         // The entity is declared but never used: the declaration by itself is reason enough to
         // refuse the file.
         w.Workbook.replace(QStringLiteral("<?xml version=\"1.0\"?>"),
                            QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>"));
         w.Write(f);
       },
       1 << 20, "文档类型声明"},
      {"oversized part",
       [&](const QString& f) {
         THandWorkbook w;
         w.Sheet = rows;
         // The workbook is sound and the same as one the reader would accept; the limit of 64
         // bytes in this case is what its parts exceed.
         w.Write(f);
       },
       64, "过大"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = dir.filePath(QString::fromUtf8(c.Name) + QStringLiteral(".xlsx"));
    c.Make(file);
    // Constructing the reader is enough to raise each of these errors; no sheet is opened.
    const QString error = VelErrorOf([&] { TVelXlsxReader r(file, c.MaxPart); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.Expected))) << error.toStdString();
  }
}

// Workbooks small on disk whose content would take gigabytes: refused by
// the bound they pass, named in the message.
TEST(XlsxReader, BombsAreRefusedByTheBoundTheyPass) {
  QTemporaryDir dir;
  const qint64 mb = 1024 * 1024;
  struct TCase {
    const char* Name;
    std::function<void(THandWorkbook&)> Make;
    QString Expected;
  };
  const TCase cases[] = {
      {"a sheet inflating beyond the bound of all parts",
       [&](THandWorkbook& w) {
         // The blanks alone reach the bound, and the tags around them carry the part past it.
         w.SheetBytes = QByteArray("<worksheet><sheetData>") + QByteArray(VelXlsxMaxInflatedBytes, ' ') +
                        QByteArray("</sheetData></worksheet>");
       },
       QStringLiteral("无法读取Excel文件：解压后的内容合计超过 128 MB")},
      {"too many shared strings",
       [&](THandWorkbook& w) {
         // The sheet stays empty so that the string count is the bound that is passed.
         w.Sheet = SheetXml(QString());
         w.SharedStrings = QStringLiteral("<sst>") + QStringLiteral("<si/>").repeated(VelXlsxMaxSharedStrings + 1) + QStringLiteral("</sst>");
       },
       QStringLiteral("无法读取Excel文件：共享字符串超过 1000000 个")},
      {"too many cell places",
       [&](THandWorkbook& w) {
         // One value in the last column of each row holds a row of 16384 places.
         QString rows;
         // With the 4000000 places named in the message, 4000000 / 16384 gives 244 whole rows, or
         // 3997696 places. The added row makes 245 rows and 4014080 places, just over the bound.
         for (int r = 1; r <= int(VelXlsxMaxCells / 16384) + 1; ++r) rows += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r);
         w.Sheet = SheetXml(rows);
       },
       QStringLiteral("无法读取Excel文件：单元格超过 4000000 个")},
      {"an element of a hundred thousand attributes",
       [&](THandWorkbook& w) {
         QString row = QStringLiteral("<row");
         // The names differ because a repeated attribute is malformed XML and would be refused for
         // that reason instead.
         for (int i = 0; i < 100000; ++i) row += QStringLiteral(" a%1=\"1\"").arg(i);
         w.Sheet = SheetXml(row + QStringLiteral("/>"));
       },
       QStringLiteral("无法读取Excel文件：xl/worksheets/sheet1.xml：XML 元素“row”的属性超过 256 个，不能读取。")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = dir.filePath(QString::fromUtf8(c.Name) + QStringLiteral(".xlsx"));
    {
      // The inner block frees the workbook, with its large byte arrays, before the reader starts.
      THandWorkbook w;
      c.Make(w);
      w.Write(file);
    }
    // Proves the premise: the file itself is small, so a check of the file size could not have
    // caught it.
    EXPECT_LT(QFileInfo(file).size(), 2 * mb);
    // Covers both opening and reading the rows, as a bound may be passed in either step.
    const QString error = VelErrorOf([&] {
      TVelXlsxReader reader(file);
      AllRows(reader, QStringLiteral("Sheet1"));
    });
    // Compares the whole message, so that a refusal by another bound does not count as success.
    EXPECT_EQ(error, c.Expected);
  }
}

TEST(XlsxReader, ColumnNamesAndReferences) {
  // Letters count in base 26 without a zero: AA is 1*26 + 1, and XFD is 24*676 + 6*26 + 4 = 16384,
  // each less one for the zero-based index. Lower case is accepted, and a reference without
  // letters gives -1.
  const QPair<QString, int> cases[] = {{QStringLiteral("A1"), 0}, {QStringLiteral("Z9"), 25}, {QStringLiteral("AA3"), 26},
                                       {QStringLiteral("ab12"), 27}, {QStringLiteral("XFD1"), 16383}, {QStringLiteral("12"), -1}};
  for (const auto& [ref, column] : cases) {
    EXPECT_EQ(TVelXlsxReader::ColumnOfReference(ref), column) << ref.toStdString();
    // Turns the index back into letters and compares them with what stands before the first digit,
    // in upper case: ab12 becomes 27 and then AB.
    if (column >= 0) { EXPECT_EQ(TVelXlsxReader::ColumnName(column), ref.left(ref.indexOf(QRegularExpression("[0-9]"))).toUpper()); }
  }
}

// ---- the loader's reader on workbooks written as a spreadsheet program does ----

namespace {

// Headers in row 1, then the rows; a null QVariant leaves a cell empty.
void WriteWorkbook(const QString& file, const QStringList& sheets, const QStringList& header,
                   const QVector<QVariantList>& rows) {
  // The file name is fixed here, but libxlsxwriter puts the workbook together when it is closed.
  lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  for (const QString& name : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.toUtf8().constData());
    // The further sheets exist by name and stay empty; header and rows go to the first one.
    if (name != sheets.first()) continue;
    for (int c = 0; c < header.size(); ++c)
      if (!header[c].isEmpty()) worksheet_write_string(ws, 0, lxw_col_t(c), header[c].toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c) {
        const QVariant& v = rows[r][c];
        // Row 0 holds the header, so data index r goes to zero-based row r + 1, which a user sees
        // as row r + 2.
        const lxw_row_t row = lxw_row_t(r + 1);
        // Numbers and dates need their own branches; whatever else is valid is written as text,
        // which keeps the zeros of 00123.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int) {
          worksheet_write_number(ws, row, lxw_col_t(c), v.toDouble(), nullptr);
        } else if (v.typeId() == QMetaType::QDate) {
          const QDate d = v.toDate();
          lxw_datetime dt = {d.year(), d.month(), d.day(), 0, 0, 0};
          // A date is stored as a number, and the format passed along is what lets a reader
          // recognize it as a date.
          worksheet_write_datetime(ws, row, lxw_col_t(c), &dt, date);
        } else if (v.isValid()) {
          worksheet_write_string(ws, row, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
      }
  }
  // Writing happens in this call, so a bad path is reported here. As in THandWorkbook, a failed
  // assertion does not stop the calling test.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// Field names are the full names used in the column mapping. The size of 10 for the name field
// matters, as one test loads a name of 12 characters; LoadStatus takes the text about refused
// cells.
TVelRecordsetPtr LoaderDataSet() {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("LoadStatus"), TVelFieldType::ftWideString, 255);
  rs->AddField(QStringLiteral("bas_product_sCode"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("bas_product_sName"), TVelFieldType::ftWideString, 10);
  rs->AddField(QStringLiteral("bas_product_fPrice"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("bas_product_dDate"), TVelFieldType::ftDate);
  return rs;
}

// Maps four captions to field names, prepares the import, then picks the sheet. A file may lack
// some of the captions; GetMissingColumns then lists them.
std::unique_ptr<TVelBaseDataImport> Prepared(const QString& file, const QString& sheet) {
  auto import = VelCreateDataImport(file);
  import->AddColumn(QStringLiteral("编码"), QStringLiteral("bas_product_sCode"));
  import->AddColumn(QStringLiteral("名称"), QStringLiteral("bas_product_sName"));
  import->AddColumn(QStringLiteral("单价"), QStringLiteral("bas_product_fPrice"));
  import->AddColumn(QStringLiteral("日期"), QStringLiteral("bas_product_dDate"));
  import->Prepare();
  import->SetActiveSheetName(sheet);
  return import;
}

}  // namespace

TEST(DataImport, LoadsRowsByCaptionOrFullNameAndMarksRefusedCells) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("商品.xlsx"));
  const QStringList sheets{QStringLiteral("商品 清单"), QStringLiteral("Sheet2")};
  // The second header is a field's full name instead of its caption, and the fourth is empty
  // although a date column follows it.
  WriteWorkbook(file, sheets, {QStringLiteral("编码"), QStringLiteral("bas_product_sName"), QStringLiteral("单价"), QString(), QStringLiteral("日期")},
                {{QStringLiteral("00123"), QStringLiteral("螺丝"), 0.25, QVariant(), QDate(2013, 3, 25)},
                 {QStringLiteral("A-2"), QStringLiteral("垫圈"), QStringLiteral("贵"), QVariant(), QVariant()},
                 {QStringLiteral("A-3"), QStringLiteral("十一个字的很长的商品名称"), 3, QVariant(), QVariant()}});
  auto import = Prepared(file, sheets.first());
  QStringList names;
  import->GetSheets(names);
  EXPECT_EQ(names, sheets) << "names with blanks as the tabs show them";
  EXPECT_EQ(import->GetMissingColumns(), QStringLiteral("日期")) << "headers stop at the empty column 4";

  auto rs = LoaderDataSet();
  import->LoadData(*rs);
  ASSERT_EQ(rs->RecordCount(), 3);
  rs->First();
  EXPECT_EQ(rs->AsString("bas_product_sCode"), QStringLiteral("00123"));
  EXPECT_EQ(rs->AsString("bas_product_sName"), QStringLiteral("螺丝")) << "a header may be the full name";
  EXPECT_DOUBLE_EQ(rs->AsFloat("bas_product_fPrice"), 0.25);
  EXPECT_TRUE(rs->IsNull("bas_product_dDate")) << "column 5 lies after the empty header";
  // A row without refused cells keeps a Null status, which sets it apart from the marked ones.
  EXPECT_TRUE(rs->IsNull("LoadStatus"));
  rs->Next();
  // The message uses sheet coordinates: the second record stands in row 3 because the header takes
  // row 1.
  EXPECT_EQ(rs->AsString("LoadStatus"), QStringLiteral("第 3 行 C 列“单价”：不是数字"));
  // Refused rows are keyed by the record's bookmark and hold the same text as LoadStatus.
  EXPECT_EQ(import->RefusedRows().value(rs->Bookmark()), rs->AsString("LoadStatus"));
  rs->Next();
  EXPECT_EQ(rs->AsString("bas_product_sName"), QStringLiteral("十一个字的很长的商品名称")) << "nothing is cut";
  // The name has 12 characters for a field of 10. It is loaded whole and the row is marked.
  EXPECT_TRUE(rs->AsString("LoadStatus").startsWith(QStringLiteral("第 4 行 B 列“bas_product_sName”：长度为 12")));
  // Two of the three rows are refused, yet all three were loaded: a refusal marks a row and does
  // not drop it.
  EXPECT_EQ(import->RefusedRows().size(), 2);
}

TEST(DataImport, MissingColumnsAndTheFirstEmptyRow) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("数量.xlsx"));
  QVector<QVariantList> rows;
  // Here r equals the sheet row, so the codes and the day of the month tell which row a record
  // came from. Row 7 gets no cells.
  for (int r = 2; r <= 10; ++r) rows << (r == 7 ? QVariantList{} : QVariantList{QStringLiteral("C%1").arg(r), QDate(2020, 1, r)});
  WriteWorkbook(file, {QStringLiteral("Sheet1")}, {QStringLiteral("编码"), QStringLiteral("日期")}, rows);
  auto import = Prepared(file, QStringLiteral("Sheet1"));
  EXPECT_EQ(import->GetMissingColumns(), QStringLiteral("名称, 单价"));
  auto rs = LoaderDataSet();
  import->LoadData(*rs);
  // Loading ends at empty row 7; rows 8 to 10 are the three that the notice counts.
  EXPECT_EQ(rs->RecordCount(), 5) << "rows 2 to 6";
  rs->Last();
  EXPECT_EQ(rs->Value("bas_product_dDate"), QVariant(QDate(2020, 1, 6)));
  EXPECT_EQ(import->Notice(), QStringLiteral("第 7 行为空，其后的 3 行没有读入。"));
}

TEST(DataImport, UnknownFormatsAndDamagedWorkbooks) {
  QTemporaryDir dir;
  // The extension is refused before the file matters, as no such file exists here.
  EXPECT_EQ(VelErrorOf([&] { VelCreateDataImport(dir.filePath("a.csv")); }), QStringLiteral("无法进行当前格式的文件导入。"));
  // The upper-case extension shows that the format is chosen without regard to case.
  for (const char* name : {"坏.xlsx", "坏.XLS"}) {
    const QString file = dir.filePath(QString::fromUtf8(name));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("this is no workbook");
    f.close();
    const QString error = VelErrorOf([&] { VelCreateDataImport(file)->Prepare(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Excel文件打开失败，请确认文件是否是正确的Excel文件。"))) << error.toStdString();
  }
}

TEST(DataImport, XlsWorkbooksLoadLikeXlsx) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("旧格式.xls"));
  // The first sheet repeats the xlsx case with rows of unequal length and an empty row 4 before
  // the last one. The second sheet holds one dated row for the check at the end.
  ASSERT_TRUE(VelWriteTestXls(file, {{QStringLiteral("商品 清单"),
                                      {{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("单价"), QVariant(), QStringLiteral("日期")},
                                       {QStringLiteral("00123"), QStringLiteral("螺丝"), 0.25, QVariant(), QDate(2013, 3, 25)},
                                       {QStringLiteral("A-2"), QStringLiteral("垫圈"), QStringLiteral("贵")},
                                       {},
                                       {QStringLiteral("A-4"), QStringLiteral("销")}}},
                                     {QStringLiteral("Sheet2"), {{QStringLiteral("编码"), QStringLiteral("日期")},
                                                                 {QStringLiteral("D1"), QDate(2020, 2, 29)}}}}));
  auto import = Prepared(file, QStringLiteral("商品 清单"));
  QStringList names;
  import->GetSheets(names);
  EXPECT_EQ(names, (QStringList{QStringLiteral("商品 清单"), QStringLiteral("Sheet2")}));
  EXPECT_EQ(import->GetMissingColumns(), QStringLiteral("日期"));
  auto rs = LoaderDataSet();
  import->LoadData(*rs);
  ASSERT_EQ(rs->RecordCount(), 2);
  rs->First();
  EXPECT_EQ(rs->AsString("bas_product_sCode"), QStringLiteral("00123"));
  EXPECT_DOUBLE_EQ(rs->AsFloat("bas_product_fPrice"), 0.25);
  rs->Next();
  // Word for word the message of the xlsx test, so both formats count rows and columns alike.
  EXPECT_EQ(rs->AsString("LoadStatus"), QStringLiteral("第 3 行 C 列“单价”：不是数字"));
  EXPECT_EQ(import->Notice(), QStringLiteral("第 4 行为空，其后的 1 行没有读入。"));

  // A date column read from .xls: the date itself.
  auto dated = VelCreateDataImport(file);
  // The mapping order is the reverse of the sheet's, which shows that columns are found by header
  // and not by position.
  dated->AddColumn(QStringLiteral("日期"), QStringLiteral("bas_product_dDate"));
  dated->AddColumn(QStringLiteral("编码"), QStringLiteral("bas_product_sCode"));
  dated->Prepare();
  dated->SetActiveSheetName(QStringLiteral("Sheet2"));
  EXPECT_EQ(dated->GetMissingColumns(), QString());
  auto rs2 = LoaderDataSet();
  dated->LoadData(*rs2);
  ASSERT_EQ(rs2->RecordCount(), 1);
  rs2->First();
  EXPECT_EQ(rs2->Value("bas_product_dDate"), QVariant(QDate(2020, 2, 29)));
}
