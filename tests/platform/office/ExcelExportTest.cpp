/*
 * Exports recordsets and grids to xlsx files in a temporary folder and reads them back to compare
 * cell text, cell type, style and merged ranges. SampleRecordset supplies rows for the recordset
 * tests; the grid test describes its own columns and hands over cell values through a callback. A
 * TVelDialogRecorder is set up in each test before the export runs, because a failed export
 * reports through a message box as well as by returning false. The zip reader is tried on an
 * exported file, first whole and then with one damaged byte.
 */
#include "platform/office/VelExcel.h"
#include "platform/office/VelZipReader.h"
#include "base/VelError.h"
#include "VelTestDialogs.h"
#include "VelTestSheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

TVelRecordsetPtr SampleRecordset() {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("编号"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("名称"), TVelFieldType::ftWideString, 50);
  rs->AddField(QStringLiteral("单价"), TVelFieldType::ftFloat);
  rs->AddField(QStringLiteral("日期"), TVelFieldType::ftDate);
  rs->AddField(QStringLiteral("启用"), TVelFieldType::ftBoolean);
  rs->AppendRecord({1, QStringLiteral("螺丝 M3"), 0.25, QDate(2013, 3, 25), true});
  // Carries characters that XML must escape, and Nulls in the price and date columns.
  rs->AppendRecord({2, QStringLiteral("O'Neil & <Co>"), QVariant(), QVariant(), false});
  // Leading zeros that a number would lose, a negative price, and a date one day before serial 1
  // of the 1900 sheet calendar.
  rs->AppendRecord({3, QStringLiteral("00123"), -1.5, QDate(1899, 12, 31), QVariant()});
  return rs;
}

}  // namespace

TEST(ExportToExcel, WritesTitlesAndRowsThatAReaderOpens) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("导出.xlsx"));
  auto rs = SampleRecordset();
  // Record 2 of 3 is neither end of the set, so an export that leaves the cursor on the first or
  // last record is noticed.
  rs->SetRecNo(2);

  ASSERT_TRUE(ExportToExcel(*rs, file));
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(rs->RecNo(), 2) << "the cursor stays where it was";

  const TSheet s = ReadFirstSheet(file);
  const QStringList titles{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("日期"),
                           QStringLiteral("启用")};
  for (int c = 0; c < titles.size(); ++c) EXPECT_EQ(s.Cell(QChar('A' + c) + QStringLiteral("1")), titles[c]);

  // Numbers stay numbers, texts stay texts (leading zeros kept), Null is blank.
  EXPECT_EQ(s.Cell("A2"), "1");
  // In the sheet XML a cell without a type is a number. A missing cell would look the same here,
  // so the value check before it matters.
  EXPECT_EQ(s.Types.value("A2"), "");
  EXPECT_EQ(s.Cell("B2"), QStringLiteral("螺丝 M3"));
  EXPECT_EQ(s.Cell("C2").toDouble(), 0.25);
  EXPECT_EQ(s.Cell("D2"), "41358") << "2013-03-25 as a spreadsheet date";
  EXPECT_FALSE(s.Styles.value("D2").isEmpty()) << "dates carry a date format";
  EXPECT_EQ(s.Types.value("E2"), "b");
  EXPECT_EQ(s.Cell("E2"), "1");
  EXPECT_EQ(s.Cell("B3"), QStringLiteral("O'Neil & <Co>"));
  // Asks for the key itself, since a blank cell must be absent and not written as an empty text.
  EXPECT_FALSE(s.Cells.contains("C3"));
  EXPECT_FALSE(s.Cells.contains("D3"));
  EXPECT_EQ(s.Cell("B4"), "00123");
  // Accepts whichever string type the writer picks; only the untyped number form would be wrong.
  EXPECT_NE(s.Types.value("B4"), "");
  EXPECT_EQ(s.Cell("C4").toDouble(), -1.5);
  EXPECT_EQ(s.Cell("D4"), "1899-12-31") << "a date the sheet calendar cannot hold goes as text";
  EXPECT_FALSE(s.Cells.contains("A5"));
}

TEST(ExportToExcel, FollowsFilterAndWritesTitlesOfAnEmptyRecordset) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  auto rs = SampleRecordset();
  rs->SetFilter(QStringLiteral("编号 > 1"));
  const QString file = dir.filePath(QStringLiteral("a.xlsx"));
  ASSERT_TRUE(ExportToExcel(*rs, file));
  TSheet s = ReadFirstSheet(file);
  // Records 2 and 3 close up to sheet rows 2 and 3; the filtered record 1 leaves no blank row.
  EXPECT_EQ(s.Cell("A2"), "2");
  EXPECT_EQ(s.Cell("A3"), "3");
  EXPECT_FALSE(s.Cells.contains("A4"));

  rs->SetFilter(QStringLiteral("编号 > 10"));
  ASSERT_TRUE(ExportToExcel(*rs, file)) << "an existing file is replaced";
  s = ReadFirstSheet(file);
  EXPECT_EQ(s.Cell("A1"), QStringLiteral("编号"));
  // The earlier export put a 2 here, so this also shows that the old content is gone.
  EXPECT_FALSE(s.Cells.contains("A2"));
}

TEST(ExportToExcel, ReportsAFailureInABoxAndKeepsTheOldFile) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  auto rs = SampleRecordset();

  EXPECT_FALSE(ExportToExcel(*rs, dir.filePath(QStringLiteral("missing/folder/a.xlsx"))));
  // Must stop the test on failure, because the next lines index the first message. The counts 1, 2
  // and 3 in this test add up in one recorder.
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, QStringLiteral("不能正确操作Excel文件。可能是该文件已被其他程序打开，或系统错误。"));
  EXPECT_EQ(dialogs.Messages()[0].Icon, TVelMsgIcon::Information);

  EXPECT_FALSE(ExportToExcel(*rs, dir.path())) << "a folder is not a file";
  EXPECT_EQ(dialogs.Messages().size(), 2u);

  // More columns than a sheet holds: the export fails and the file that
  // was there is left as it was, with no temporary file beside it.
  const QString old = dir.filePath(QStringLiteral("old.xlsx"));
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("previous export");
  f.close();
  auto wide = TVelRecordset::Create();
  // The loop includes 16384 and so makes 16385 fields, one more than the columns A to XFD of a
  // sheet.
  for (int c = 0; c <= 16384; ++c) wide->AddField(QStringLiteral("f%1").arg(c), TVelFieldType::ftInteger);
  EXPECT_FALSE(ExportToExcel(*wide, old));
  EXPECT_EQ(dialogs.Messages().size(), 3u);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "previous export");
  // Hidden files are listed too, so that a leftover temporary file with a leading dot is also
  // found.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xlsx")});
}

// The workbook is written by libxlsxwriter (with its minizip) and read by
// libzip in this one program: the two zip libraries live side by side.
TEST(ZipReader, RefusesWhatIsNoSoundArchive) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a.xlsx"));
  ASSERT_TRUE(ExportToExcel(*SampleRecordset(), file));
  TVelZipReader zip(file);
  EXPECT_TRUE(zip.EntryNames().contains(QStringLiteral("[Content_Types].xml")));
  EXPECT_THROW(zip.Read(QStringLiteral("no/such.xml")), EVelStreamError);
  EXPECT_THROW(zip.Read(QStringLiteral("xl/worksheets/sheet1.xml"), 10), EVelStreamError) << "over the size limit";

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // Damage the first entry's data: its check fails instead of giving garbage.
  const int dataAt = 30 + uchar(bytes[26]) + (uchar(bytes[27]) << 8) + uchar(bytes[28]) + (uchar(bytes[29]) << 8);
  // A zip entry starts with 30 fixed bytes, then the name and an extra field whose little-endian
  // lengths stand at offsets 26 and 28. A 19-byte name without extra field puts the data at 49.
  // XOR with a nonzero value changes the byte whatever it held.
  bytes[dataAt + 2] = char(bytes[dataAt + 2] ^ 0x5a);
  // Reading left the position at the end; without going back the bytes would be appended instead
  // of overwriting.
  f.seek(0);
  f.write(bytes);
  f.close();
  TVelZipReader damaged(file);
  // The directory at the end of the archive is untouched, so opening and listing still work and
  // the error has to come from Read.
  EXPECT_THROW(damaged.Read(damaged.EntryNames().first()), EVelStreamError);

  const QString text = dir.filePath(QStringLiteral("b.txt"));
  QFile t(text);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write("no archive here");
  t.close();
  // Braces are needed: with parentheses this statement would declare a new variable named text.
  EXPECT_THROW(TVelZipReader{text}, EVelStreamError);
  EXPECT_THROW(TVelZipReader{dir.filePath(QStringLiteral("missing.zip"))}, EVelStreamError);
}

TEST(ExportSheetToExcel, MergesEqualUpperTitlesAndKeepsTypesAndFormats) {
  TVelDialogRecorder dialogs;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("grid.xlsx"));
  // 编码 | 金额|本月 金额|累计 | 日期: two title lines, 编码 and 日期 reach down.
  QVector<TVelSheetColumn> cols(4);
  cols[0].TitleParts = QStringList{QStringLiteral("编码")};
  cols[1].TitleParts = QStringList{QStringLiteral("金额"), QStringLiteral("本月")};
  cols[1].DataType = TVelFieldType::ftFloat;
  cols[1].NumberFormat = QStringLiteral("#,##0.00");
  cols[2].TitleParts = QStringList{QStringLiteral("金额"), QStringLiteral("累计")};
  cols[2].DataType = TVelFieldType::ftFloat;
  cols[3].TitleParts = QStringList{QStringLiteral("日期")};
  cols[3].DataType = TVelFieldType::ftDate;
  const QVector<QVariantList> rows{{QStringLiteral("A1"), 1234.5, QStringLiteral("未结"), QDate(2026, 12, 13)},
                                   {QStringLiteral("A2"), QVariant(), 2.0, QVariant()}};
  // The callback gets zero-based data rows and columns. With two title lines, r = 0 lands in sheet
  // row 3 and r = 1 in row 4.
  ASSERT_TRUE(ExportSheetToExcel(cols, int(rows.size()), [&](int r, int c) { return rows[r][c]; }, file));
  const TSheet sheet = ReadFirstSheet(file);
  EXPECT_EQ(sheet.Cell("A1"), QStringLiteral("编码"));
  EXPECT_EQ(sheet.Cell("B1"), QStringLiteral("金额"));
  EXPECT_EQ(sheet.Cell("B2"), QStringLiteral("本月"));
  EXPECT_EQ(sheet.Cell("C2"), QStringLiteral("累计"));
  EXPECT_EQ(sheet.Cell("D1"), QStringLiteral("日期"));
  QStringList merged = ReadMergedRanges(file);
  // Sorted because the order in which merges are stored does not matter.
  merged.sort();
  EXPECT_EQ(merged, (QStringList{QStringLiteral("A1:A2"), QStringLiteral("B1:C1"), QStringLiteral("D1:D2")}));
  EXPECT_EQ(sheet.Cell("A3"), QStringLiteral("A1"));
  EXPECT_EQ(sheet.Cell("B3"), QStringLiteral("1234.5"));
  EXPECT_EQ(sheet.Types.value("B3"), QString()) << "a number";
  // C4 holds 2.0 in a column without a number format, which makes it the plain cell to compare
  // with.
  EXPECT_NE(sheet.Styles.value("B3"), sheet.Styles.value("C4")) << "the column's number format";
  EXPECT_EQ(sheet.Cell("C3"), QStringLiteral("未结")) << "a text in a number column stays text";
  EXPECT_EQ(sheet.Cell("D3"), QStringLiteral("46369"));
  EXPECT_FALSE(sheet.Cells.contains(QStringLiteral("B4"))) << "Null is a blank cell";
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}
