// The comma-separated table of the handheld-terminal files.
#include "base/VelError.h"
#include "core/utl_public.h"
#include "modules/trade/VelDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These tests pin down a table that is read from and written to comma-separated text. The first
// line gives the columns and later lines the records; fields can also be mapped to source names
// and filled from another recordset. Since values travel without quoting, one that holds a comma
// is refused on saving. The file test covers the encoding and line ends that are written and the
// byte order marks that are understood on reading.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Column(const TVelRecordset& rs, int field) {
  QStringList out;
  // Null is shown as "<null>", so that a value never filled can be told from an empty one.
  for (int r = 0; r < rs.RecordCount(); ++r) out << (rs.IsNullAt(r, field) ? U("<null>") : rs.TextAt(r, field));
  return out;
}

TEST(CsvDataSet, ReadsTitleAndRecordsByTheFormsRules) {
  TVelCSVDataSet csv;
  // A trailing comma makes no third column; values are trimmed; a short
  // line leaves the rest Null.
  csv.LoadFromStrings({U("商品编号,入库数量,"), U("  SP01 ,\t3 "), U("SP02"), U("")});
  const TVelRecordset& rs = *csv.DataSet();
  ASSERT_EQ(rs.FieldNames(), (QStringList{U("商品编号"), U("入库数量")}));
  EXPECT_EQ(Column(rs, 0), (QStringList{U("SP01"), U("SP02"), U("<null>")}));
  EXPECT_EQ(Column(rs, 1), (QStringList{U("3"), U("<null>"), U("<null>")}));

  // A title alone loads an empty table with its columns.
  csv.LoadFromStrings({U("a,b")});
  EXPECT_EQ(csv.DataSet()->FieldCount(), 2);
  EXPECT_TRUE(csv.DataSet()->IsEmpty());

  // No title: the form's message.
  for (const QStringList& bad : {QStringList{}, QStringList{U(" , ")}}) {
    try {
      csv.LoadFromStrings(bad);
      ADD_FAILURE() << "loaded";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), U("错误的CSV文件格式，未发现CSV文件格式定义信息。"));
    }
  }
  // More values than the title: the line is named, the lines before stay.
  try {
    csv.LoadFromStrings({U("a,b"), U("1,2"), U("1,2,3")});
    ADD_FAILURE() << "loaded";
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().contains(U("第 3 行"))) << e.Message().toStdString();
  }
}

TEST(CsvDataSet, WritesWithOrWithoutTitleAndRefusesWhatCannotTravel) {
  TVelCSVDataSet csv;
  csv.AddField(U("单号"), U("sVocno"));
  csv.AddField(U("数量"), U("nQty"));
  // The table is created after both columns are mapped. The first name of a mapping is the title,
  // the second the source field.
  csv.CreateDataSet();
  QStringList lines;
  csv.SaveToStrings(lines);
  EXPECT_EQ(lines, QStringList{U("单号,数量")});
  csv.SetIncludeTitle(false);
  // Emptied first, so that the check below proves nothing was written without title and records.
  lines.clear();
  csv.SaveToStrings(lines);
  EXPECT_TRUE(lines.isEmpty());

  // Rows copied through the mappings; a missing source field stays empty.
  TVelRecordset source;
  source.AddField(U("sVocno"), TVelFieldType::ftWideString, 30);
  source.AddField(U("dDate"), TVelFieldType::ftDate);
  source.AppendRecord({U("P1"), QDate(2013, 3, 25)});
  source.AppendRecord({U("P,2"), QDate(2013, 3, 26)});
  csv.SetIncludeTitle(true);
  // The mappings decide what is copied: dDate has none and is left out, nQty has no source and
  // becomes Null.
  csv.SetRecordset(source);
  EXPECT_EQ(Column(*csv.DataSet(), 0), (QStringList{U("P1"), U("P,2")}));
  EXPECT_EQ(Column(*csv.DataSet(), 1), (QStringList{U("<null>"), U("<null>")}));
  try {
    csv.SaveToStrings(lines);
    ADD_FAILURE() << "written";
  } catch (const EVelError& e) {
    // On saving, records are counted without the title: "P,2" is in row 2, although it would be
    // the third line of the text.
    EXPECT_TRUE(e.Message().contains(U("第 2 行“单号”列"))) << e.Message().toStdString();
  }
  EXPECT_EQ(TVelCSVDataSet::ValueText(QDateTime(QDate(2013, 3, 25), QTime(8, 5, 0))), U("2013-03-25 08:05:00"));
  // Midnight counts as no time, so the date stands alone.
  EXPECT_EQ(TVelCSVDataSet::ValueText(QDateTime(QDate(2013, 3, 25), QTime(0, 0))), U("2013-03-25"));
  EXPECT_EQ(TVelCSVDataSet::ValueText(2.5), U("2.5"));
}

TEST(CsvDataSet, FilesAreGb18030WithCrLfAndAByteOrderMarkIsHonoured) {
  QTemporaryDir dir;
  TVelCSVDataSet csv;
  csv.SetText(U("商品名称,数量\r\n中性笔,3"));
  const QString path = dir.filePath(U("a.txt"));
  csv.SaveToFile(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  // The text was set without a final line break, yet the file ends its last line with one.
  EXPECT_EQ(bytes, AnsiEncode(U("商品名称,数量\r\n中性笔,3\r\n")));

  const QString utf16 = U("商品名称,数量\r\n中性笔,3");
  // The first variant has plain LF and a closing line break, the second CrLf and none; both must
  // read back as the same text. The size is doubled because a UTF-16 unit takes two bytes.
  for (const QByteArray& other : {QByteArray("\xEF\xBB\xBF") + U("商品名称,数量\n中性笔,3\n").toUtf8(),
                                  QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), 2 * utf16.size())}) {
    // The file is written anew for each variant; truncating keeps leftovers of a longer one out.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(other);
    f.close();
    TVelCSVDataSet back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Text(), U("商品名称,数量\r\n中性笔,3"));
  }
}

}  // namespace
