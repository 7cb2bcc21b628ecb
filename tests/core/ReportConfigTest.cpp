// The dataset settings block of report definitions and the dataset state
// routines the reports use around a run.
#include "base/VelError.h"
#include "core/VelReportConfig.h"

#include <gtest/gtest.h>

namespace ReportConfigTest {

QString U(const char* s) { return QString::fromUtf8(s); }

QString Block(const QString& DataSets) {
  // The XML declaration names GB2312 although the text is already a QString, while Xml() writes
  // GB18030; SetXml has to read both.
  return U("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Config><DataSets>%1</DataSets></Config>").arg(DataSets);
}

TEST(ReportConfig, ADefaultBlockHasEmptyChildrenButRequery) {
  const QString xml = TVelReportConfig().Xml();
  EXPECT_TRUE(xml.startsWith(U("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<Config>\n\t<DataSets>\n\t\t<DataSet Name=\"Master\">\n")))
      << xml.toStdString();
  EXPECT_TRUE(xml.contains(U("\t\t\t<Requery>否</Requery>\n")));
  // Either spelling of an empty element is accepted, as both read back as an empty string.
  EXPECT_TRUE(xml.contains(U("\t\t\t<Sort></Sort>\n")) || xml.contains(U("\t\t\t<Sort/>\n"))) << xml.toStdString();
  TVelReportConfig back;
  // Filled beforehand so that the empty Sort after reading proves that an empty element overwrites
  // the old value.
  back.Sort = U("x");
  back.SetXml(xml);
  EXPECT_EQ(back.Sort, QString());
  EXPECT_FALSE(back.Requery);
}

TEST(ReportConfig, ValuesRoundTrip) {
  TVelReportConfig c;
  c.Sort = U("金额 DESC");
  c.Filter = U("状态 = '2-确认' AND 金额 > 0");
  c.LogicName = U("按客户");
  // The < and & must be escaped on writing, or the block could not be parsed again.
  c.WhereStr = U("a < 1 & b");
  c.HavingStr = U("SUM(x) > 2");
  // A default block writes 否, so only true shows that the flag really travels through the XML.
  c.Requery = true;
  TVelReportConfig d;
  d.SetXml(c.Xml());
  EXPECT_EQ(d.Sort, c.Sort);
  EXPECT_EQ(d.Filter, c.Filter);
  EXPECT_EQ(d.LogicName, c.LogicName);
  EXPECT_EQ(d.WhereStr, c.WhereStr);
  EXPECT_EQ(d.HavingStr, c.HavingStr);
  EXPECT_TRUE(d.Requery);
}

// What a read leaves: the first data set only, a missing child empty,
// "是" alone meaning yes, a block without data sets changing nothing.
TEST(ReportConfig, ReadingTakesTheFirstDataSetOnly) {
  struct {
    const char* Name;
    QString Xml;
    QString Sort, Filter;
    bool Requery;
  } cases[] = {
      {"second data set", Block(U("<DataSet Name=\"Master\"><Sort>a</Sort><Filter>f</Filter><Requery>是</Requery></DataSet>"
                                  "<DataSet Name=\"Other\"><Sort>b</Sort></DataSet>")),
       U("a"), U("f"), true},
      {"missing Filter", Block(U("<X><Sort>a</Sort></X>")), U("a"), QString(), false},
      {"Requery 否", Block(U("<DataSet><Requery>否</Requery></DataSet>")), QString(), QString(), false},
      {"Requery other", Block(U("<DataSet><Requery>yes</Requery></DataSet>")), QString(), QString(), false},
      {"Requery empty", Block(U("<DataSet><Requery/></DataSet>")), QString(), QString(), false},
      {"no DataSets", U("<Config><Other/></Config>"), U("old"), U("old"), true},
      {"no data set", Block(QString()), U("old"), U("old"), true},
      {"empty text", QString(), U("old"), U("old"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVelReportConfig config;
    // Every setting starts with a value that differs from a fresh read, so a case can tell "reset
    // to empty or false" from "left alone". The case with <X> also shows that the data set is
    // found by its position under DataSets, not by its element name.
    config.Sort = config.Filter = U("old");
    config.Requery = true;
    config.SetXml(c.Xml);
    EXPECT_EQ(config.Sort, c.Sort);
    EXPECT_EQ(config.Filter, c.Filter);
    EXPECT_EQ(config.Requery, c.Requery);
  }
  TVelReportConfig config;
  // Text that breaks off raises an error, whereas the empty text in the table above is simply
  // ignored.
  EXPECT_THROW(config.SetXml(U("<Config><DataSets>")), EVelError);
}

TVelRecordsetPtr Rows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(U("名称"), TVelFieldType::ftString, 20);
  rs->AddField(U("数量"), TVelFieldType::ftInteger);
  for (int i = 1; i <= 5; ++i) rs->AppendRecord({U("第%1行").arg(i), i});
  // Puts the cursor on a known row, the one with 数量 1, since appending moves it.
  rs->First();
  return rs;
}

TEST(ReportDataSetState, RestoreBringsBackSortFilterAndRow) {
  TVelRecordsetPtr rs = Rows();
  rs->SetSort(U("数量 DESC"));
  rs->SetFilter(U("数量 > 1"));
  // The filter leaves 数量 2 to 5, sorted 5, 4, 3, 2, so the last row is the one with 2.
  rs->Last();
  const TVelBookmark current = rs->Bookmark();
  TVelSavedDataSetState state;
  SaveDataSetState(*rs, state);
  // Sort, filter and row are all changed, so each of the three must come from the saved state.
  rs->SetSort(U("名称"));
  rs->SetFilter(QString());
  rs->First();
  RestoreDataSetState(*rs, state);
  EXPECT_EQ(rs->Sort(), U("数量 DESC"));
  EXPECT_EQ(rs->Filter(), U("数量 > 1"));
  // The bookmark identifies the row itself, whatever its position under the current sort.
  EXPECT_EQ(rs->Bookmark(), current);
  EXPECT_EQ(rs->RecordCount(), 4);
}

// The saved row deleted meanwhile: the current row stays, sort and
// filter come back.
TEST(ReportDataSetState, ADeletedRowKeepsTheCurrentOne) {
  TVelRecordsetPtr rs = Rows();
  // With no sort set, record 3 is the row with 数量 3; its bookmark goes into the state and the row
  // is then deleted.
  rs->SetRecNo(3);
  TVelSavedDataSetState state;
  SaveDataSetState(*rs, state);
  rs->Delete();
  rs->SetSort(U("数量 DESC"));
  rs->First();
  const TVelBookmark now = rs->Bookmark();
  // The state was saved before a sort was set, so the sort to be restored is put in by hand. It
  // equals the current one, and the cursor stays on the row with 数量 5.
  state.Sort = U("数量 DESC");
  RestoreDataSetState(*rs, state);
  EXPECT_EQ(rs->Bookmark(), now);
  EXPECT_EQ(rs->Sort(), U("数量 DESC"));
}

TEST(ReportDataSetState, ClearingEmptiesTheRows) {
  TVelRecordsetPtr rs = Rows();
  rs->SetFilter(U("数量 > 3"));
  // Only rows that pass the filter are deleted: 4 and 5 go, and 1, 2 and 3 show up again once the
  // filter is lifted.
  ClearDataSet(*rs);
  rs->SetFilter(QString());
  EXPECT_EQ(rs->RecordCount(), 3);
  ClearDataSet(*rs);
  EXPECT_EQ(rs->RecordCount(), 0);
  // Clearing a recordset that is already empty must do nothing and must not fail.
  ClearDataSet(*rs);
  EXPECT_TRUE(rs->IsEmpty());
}

}  // namespace ReportConfigTest
