// Layout over small recordsets: pages, groups, stretching, page breaks,
// summaries, page numbers in two passes, sub-reports and the order of the
// before-print events.
#include "RptTestReports.h"
#include "base/VelError.h"

#include <gtest/gtest.h>

using namespace VelRptTest;

namespace {

// An A4 page (1123 px high, 10 mm margins: 1047.5 px inside) with a page
// header of 40, a master band of RowHeight and a page footer of 30.
struct TListReport {
  TVelRptReport Report;
  // Raw pointers into the object tree built under Report; nothing here deletes them. Tests use
  // them to change or add bands before a run.
  TVelRptPage* Page = nullptr;
  TVelRptBand* Master = nullptr;
  TVelRptBand* Footer = nullptr;

  // Builds the layout but binds no rows. The bands refer to the data set by the name "Master",
  // which has to be bound before an engine runs.
  explicit TListReport(double rowHeight = 20) {
    Page = AddPage(Report);
    AddMemo(AddBand(Page, QStringLiteral("PageHeader1"), TVelRptBandType::PageHeader, 0, 40),
            QStringLiteral("Title"), QStringLiteral("清单"));
    Master = AddBand(Page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 100, rowHeight,
                     QStringLiteral("Master"));
    // Other tests fetch this memo with FindObject("Name") and cast the result unchecked, so
    // renaming it breaks them.
    AddMemo(Master, QStringLiteral("Name"), QStringLiteral("[Master.\"名称\"]"));
    AddMemo(Master, QStringLiteral("Amount"), QStringLiteral("[Master.\"金额\"]"), 400, 100);
    Footer = AddBand(Page, QStringLiteral("PageFooter1"), TVelRptBandType::PageFooter, 500, 30);
    // TotalPages# is what makes the engine run twice: the count is known only after a first pass.
    // A later test replaces this text to get a single pass.
    AddMemo(Footer, QStringLiteral("PageNo"), QStringLiteral("第 [Page#] 页 / 共 [TotalPages#] 页"));
  }
  // Binds the rows under "Master" and lays them out with a new engine. It can be called again on
  // the same report: the new binding replaces the old one, as the tests with a second run rely on.
  std::shared_ptr<TVelRptPreparedPages> Prepare(TVelRecordsetPtr rows) {
    Report.BindDataSet(QStringLiteral("Master"), std::move(rows));
    TVelRptEngine engine(Report);
    return engine.Prepare();
  }
};

// Checks the row count at which a page breaks, and that header and footer frame each page,
// including the one page printed for no rows at all.
TEST(RptLayout, RowsPerPageGivePages) {
  // Inside: 1047.5 - 40 header - 30 footer = 977.5 → 48 rows of 20 a page.
  struct TCase {
    int rows;
    int pages;
    int rowsOnLast;
  };
  // 48 rows take 960 of the 977.5 px and a 49th would need 980, so it opens page 2. 100 rows split
  // as 48 + 48 + 4.
  for (const TCase c : {TCase{0, 1, 0}, {1, 1, 1}, {48, 1, 48}, {49, 2, 1}, {100, 3, 4}}) {
    SCOPED_TRACE(c.rows);
    TListReport r;
    auto pages = r.Prepare(SalesRows(c.rows));
    // Has to be an ASSERT: with fewer pages than expected the page index used below would be out
    // of range.
    ASSERT_EQ(pages->Count(), c.pages);
    const QStringList bands = BandsOf(*pages, c.pages - 1);
    EXPECT_EQ(bands.count(QStringLiteral("MasterData1")), c.rowsOnLast);
    for (int p = 0; p < pages->Count(); ++p) {
      const QStringList b = BandsOf(*pages, p);
      EXPECT_EQ(b.first(), QStringLiteral("PageHeader1"));
      EXPECT_EQ(b.last(), QStringLiteral("PageFooter1"));
      EXPECT_TRUE(pages->PageText(p).contains(
          QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(c.pages)));
      // The footer sits at the foot of the page.
      EXPECT_NEAR(pages->Pages[size_t(p)].Bands.back().Top, 1122.52 - 37.8 - 30, 0.1);
    }
  }
}

TEST(RptLayout, RowsPrintInTheOrderAndFilterOfTheRecordset) {
  TListReport r;
  auto rs = SalesRows(6);
  // The amounts are 10 to 60. The filter drops rows 1 and 2 (10 and 20 are not above 20) and the
  // descending sort turns the other four round.
  rs->SetFilter(QStringLiteral("金额 > 20"));
  rs->SetSort(QStringLiteral("金额 DESC"));
  auto pages = r.Prepare(rs);
  const QStringList texts = AllTexts(*pages);
  EXPECT_EQ(texts.filter(QStringLiteral("商品")),
            QStringList({"商品6", "商品5", "商品4", "商品3"}));
}

TEST(RptLayout, GroupsSummaryAndEmptyMaster) {
  TListReport r;
  auto* header = AddBand(r.Page, QStringLiteral("GroupHeader1"), TVelRptBandType::GroupHeader, 90, 20);
  // A new group begins when the value of this expression differs from that of the previous row, so
  // the rows have to arrive already ordered by category.
  header->Condition = QStringLiteral("Master.\"类别\"");
  AddMemo(header, QStringLiteral("GroupName"), QStringLiteral("类别 [Master.\"类别\"]"));
  auto* footer = AddBand(r.Page, QStringLiteral("GroupFooter1"), TVelRptBandType::GroupFooter, 120, 20);
  // Without a band name the aggregates in a group footer cover just the group that ends: for B
  // that is 40 + 50 + 60 = 150 over 3 rows. The category field still has to read as the ended
  // group's value here, not the next one's.
  AddMemo(footer, QStringLiteral("GroupSum"), QStringLiteral("小计 [Master.\"类别\"] [SUM(<Master.\"金额\">)] [COUNT()]"));
  auto* title = AddBand(r.Page, QStringLiteral("ReportTitle1"), TVelRptBandType::ReportTitle, -10, 30);
  AddMemo(title, QStringLiteral("TitleText"), QStringLiteral("销售报表"));
  auto* summary = AddBand(r.Page, QStringLiteral("ReportSummary1"), TVelRptBandType::ReportSummary, 200, 20);
  // In the summary both forms of the call, with and without a band name, run over all the rows: 10
  // + ... + 70 = 280, 280 / 7 = 40, and the largest is 70.
  AddMemo(summary, QStringLiteral("Total"), QStringLiteral("合计 [SUM(<Master.\"金额\">, MasterData1)] 平均 [AVG(<Master.\"金额\">)] 最大 [MAX(<Master.\"金额\">)]"));

  // 7 rows in groups of 3: A (10,20,30), B (40,50,60), C (70).
  auto pages = r.Prepare(SalesRows(7, 3));
  ASSERT_EQ(pages->Count(), 1);
  const QStringList texts = AllTexts(*pages);
  EXPECT_EQ(texts.filter(QStringLiteral("类别 ")), QStringList({"类别 A", "类别 B", "类别 C"}));
  EXPECT_EQ(texts.filter(QStringLiteral("小计")), QStringList({"小计 A 60 3", "小计 B 150 3", "小计 C 70 1"}));
  EXPECT_TRUE(texts.contains(QStringLiteral("合计 280 平均 40 最大 70")));
  const QStringList bands = BandsOf(*pages, 0);
  // The title comes before the page header, not after it.
  EXPECT_EQ(bands.indexOf(QStringLiteral("ReportTitle1")), 0);
  // Second from the end, because the page footer closes the page.
  EXPECT_EQ(bands.indexOf(QStringLiteral("ReportSummary1")), bands.size() - 2);

  // No rows: title and summary still print, no group and no row.
  auto empty = r.Prepare(SalesRows(0));
  ASSERT_EQ(empty->Count(), 1);
  EXPECT_EQ(BandsOf(*empty, 0),
            QStringList({"ReportTitle1", "PageHeader1", "ReportSummary1", "PageFooter1"}));
  // With no rows SUM and AVG give 0, while MAX has no value and prints as empty text. That is why
  // the expected string ends in a space.
  EXPECT_TRUE(AllTexts(*empty).contains(QStringLiteral("合计 0 平均 0 最大 ")));
}

TEST(RptLayout, SummaryPrintsOnTheLastPage) {
  TListReport r;
  AddMemo(AddBand(r.Page, QStringLiteral("ReportSummary1"), TVelRptBandType::ReportSummary, 200, 20),
          QStringLiteral("Total"), QStringLiteral("合计 [SUM(<Master.\"金额\">)]"));
  // 48 rows fill page 1: the summary goes to page 2 with the rest of the space.
  auto pages = r.Prepare(SalesRows(48));
  ASSERT_EQ(pages->Count(), 2);
  // 10 × (1 + ... + 48) = 10 × 1176 = 11760. Page 1 has 977.5 - 960 = 17.5 px left, too little for
  // the 20 px summary.
  EXPECT_TRUE(pages->PageText(1).contains(QStringLiteral("合计 11760")));
  EXPECT_FALSE(pages->PageText(0).contains(QStringLiteral("合计")));
}

TEST(RptLayout, ALongTextStretchesItsBandAcrossAPageBreak) {
  TListReport r;
  auto* memo = static_cast<TVelRptMemo*>(r.Report.FindObject(QStringLiteral("Name")));
  memo->Stretch = true;
  // A narrow memo; the lines of the long text are broken by its own newlines.
  memo->Width = 100;
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("名称"), TVelFieldType::ftWideMemo);
  rs->AddField(QStringLiteral("金额"), TVelFieldType::ftFloat);
  QStringList words;
  // Numbers are padded to three digits, 第001行 to 第150行, so each line is distinct and a lost,
  // repeated or swapped one shows up in the comparison.
  for (int i = 1; i <= 150; ++i) words << QStringLiteral("第%1行").arg(i, 3, 10, QLatin1Char('0'));
  // A short row before the long one and another after it show where the long row starts and that
  // printing goes on after it.
  rs->AppendRecord({QStringLiteral("短"), 1});
  rs->AppendRecord({words.join(QLatin1Char('\n')), 2});
  rs->AppendRecord({QStringLiteral("尾"), 3});
  auto pages = r.Prepare(rs);
  ASSERT_GE(pages->Count(), 2);
  // Every line printed once, in order, over the pages.
  const QStringList lines = AllTexts(*pages).filter(QStringLiteral("行"));
  EXPECT_EQ(lines, words);
  // The long row leaves page 1 (it did not fit under the short one), fills
  // page 2 to its footer and goes on at the top of page 3.
  EXPECT_EQ(BandsOf(*pages, 0).count(QStringLiteral("MasterData1")), 1);
  for (int p = 1; p < pages->Count(); ++p) {
    for (const TVelRptItem& it : pages->Pages[size_t(p)].Items) {
      if (it.Kind == TVelRptItemKind::Text && it.Text.contains(QStringLiteral("行"))) {
        // 1122.52 - 37.8 - 30 = 1054.72 is the top of the page footer. Text of the stretched row
        // may reach it but not run into it; the 0.1 allows for rounding.
        EXPECT_LE(it.Box.bottom(), 1122.52 - 37.8 - 30 + 0.1);
      }
    }
  }
  EXPECT_TRUE(pages->PageText(pages->Count() - 1).contains(QStringLiteral("尾")));
  // A memo that does not stretch keeps its height and its band.
  memo->Stretch = false;
  auto fixed = r.Prepare(rs);
  // Three rows of the fixed 20 px fit easily on one page, however long the text is.
  EXPECT_EQ(fixed->Count(), 1);
}

TEST(RptLayout, TotalPagesNeedsTwoPassesAndTheFinalPassIsMarked) {
  TListReport r;
  r.Report.BindDataSet(QStringLiteral("Master"), SalesRows(60));
  // The engine is made here instead of through TListReport::Prepare because the test needs its
  // events and reads its state after the run.
  TVelRptEngine engine(r.Report);
  QList<bool> passes;
  engine.OnBeforePrint = [&](TVelRptObject& o) {
    // The header of page 1 prints once in each pass, so the list gets exactly one entry per pass.
    if (o.Name() == QStringLiteral("PageHeader1") && engine.PageNo() == 1) passes << engine.IsFinalPass();
  };
  auto pages = engine.Prepare();
  EXPECT_EQ(passes, QList<bool>({false, true}));
  // 60 rows are 48 on page 1 and 12 on page 2.
  EXPECT_EQ(engine.TotalPages(), 2);
  // Without TotalPages# one pass is enough.
  static_cast<TVelRptMemo*>(r.Report.FindObject(QStringLiteral("PageNo")))->Text = QStringLiteral("第 [Page#] 页");
  passes.clear();
  engine.Prepare();
  EXPECT_EQ(passes, QList<bool>({true}));
  // DoublePass forces the extra pass although no text asks for the total any more.
  r.Report.DoublePass = true;
  passes.clear();
  engine.Prepare();
  EXPECT_EQ(passes, QList<bool>({false, true}));
}

// Orders (master) with their lines (detail) in a sub-report: the handler of
// the sub-report's before-print binds the lines of the current order.
struct TOrdersReport {
  TVelRptReport Report;
  // Orders 1 and 2. The test keeps its own pointer so that the handler can read the order being
  // printed from the very recordset the engine steps through.
  TVelRecordsetPtr Orders = SalesRows(2);
  // The events in the order they fire, "B:" before and "A:" after printing, each with the object's
  // name. Prepare appends and does not clear the list.
  QStringList Events;

  TOrdersReport() {
    auto* page = AddPage(Report);
    // 60 high with the sub-report at 20 leaves 40 px below it, exactly the two 20 px lines of
    // order 2, so neither order has to stretch the band.
    auto* master = AddBand(page, QStringLiteral("MasterData1"), TVelRptBandType::MasterData, 0, 60,
                           QStringLiteral("Master"));
    AddMemo(master, QStringLiteral("Order"), QStringLiteral("订单 [Master.\"编号\"]"));
    auto* sub = master->Add<TVelRptSubReport>(QStringLiteral("SubReport1"));
    // The page is given by name and does not exist yet at this point; it is added a few lines
    // below.
    sub->Page = QStringLiteral("Page2");
    sub->Top = 20;
    sub->Left = 40;
    auto* page2 = AddPage(Report, QStringLiteral("Page2"));
    auto* lines = AddBand(page2, QStringLiteral("MasterData2"), TVelRptBandType::MasterData, 0, 20,
                          QStringLiteral("Lines"));
    AddMemo(lines, QStringLiteral("Line"), QStringLiteral("[Lines.\"名称\"] [Line#]"));
    auto* ds = Report.Add<TVelRptDataSet>(QStringLiteral("Query1"));
    ds->DataSetKind = TVelRptDataSetKind::Sql;
    // The band of Page2 asks for "Lines", which is this user name and not the object name Query1.
    // The rows themselves come from the before-print handler.
    ds->UserName = QStringLiteral("Lines");
    Report.BindDataSet(QStringLiteral("Master"), Orders);
  }

  // Runs the report with handlers that log the events and supply the detail rows as each
  // sub-report is reached.
  std::shared_ptr<TVelRptPreparedPages> Prepare() {
    TVelRptEngine engine(Report);
    engine.OnBeforePrint = [&](TVelRptObject& o) {
      Events << QStringLiteral("B:") + o.Name();
      if (o.Kind() == TVelRptKind::SubReport) {
        // Order n has n lines.
        auto lines = TVelRecordset::Create();
        lines->AddField(QStringLiteral("名称"), TVelFieldType::ftWideString, 20);
        // Valid only while the engine stands on the order's row, which it does when the
        // before-print of its sub-report fires.
        const int order = Orders->Value(QStringLiteral("编号")).toInt();
        for (int i = 1; i <= order; ++i) lines->AppendRecord({QStringLiteral("明细%1-%2").arg(order).arg(i)});
        // Binding during the run works because the event comes before the bands of the sub-report
        // read their data. Each order replaces the lines of the one before.
        Report.BindDataSet(QStringLiteral("Lines"), lines);
      }
    };
    engine.OnAfterPrint = [&](TVelRptObject& o) { Events << QStringLiteral("A:") + o.Name(); };
    return engine.Prepare();
  }
};

TEST(RptLayout, ASubReportPrintsOneDetailSetPerMasterRow) {
  TOrdersReport r;
  auto pages = r.Prepare();
  ASSERT_EQ(pages->Count(), 1);
  // Line# starts again at 1 for the second order: the last two texts end in 1 and 2, not 2 and 3.
  EXPECT_EQ(AllTexts(*pages), QStringList({"订单 1", "明细1-1 1", "订单 2", "明细2-1 1", "明细2-2 2"}));
  // The details sit inside the order's band, at the sub-report's place.
  const auto& bands = pages->Pages[0].Bands;
  // Order, line, order, line, line. The checks below index into this list, so the size has to be
  // right first.
  ASSERT_EQ(bands.size(), 5u);
  EXPECT_NEAR(bands[1].Top - bands[0].Top, 20, 0.01);
  EXPECT_NEAR(bands[2].Top - bands[0].Top, 60, 0.01);  // the band's own height holds the one line
  EXPECT_NEAR(bands[4].Top - bands[3].Top, 20, 0.01);
  for (const TVelRptItem& it : pages->Pages[0].Items) {
    if (it.Text.startsWith(QStringLiteral("明细"))) {
      EXPECT_NEAR(it.Box.left(), 37.8 + 40 + 2, 0.01);
    }
  }
}

TEST(RptLayout, BeforePrintOrderForTwoMasterRowsWithASubReport) {
  TOrdersReport r;
  r.Prepare();
  // A band's after-print comes before its sub-report starts, not after the details. Memos and
  // pages raise no events, and as nothing asks for TotalPages# there is one pass; a second would
  // repeat the whole list.
  EXPECT_EQ(r.Events, QStringList({"B:MasterData1", "A:MasterData1", "B:SubReport1", "B:MasterData2", "A:MasterData2",
                                   "A:SubReport1", "B:MasterData1", "A:MasterData1", "B:SubReport1", "B:MasterData2",
                                   "A:MasterData2", "B:MasterData2", "A:MasterData2", "A:SubReport1"}));
}

TEST(RptLayout, CancelStopsAtTheNextBand) {
  TListReport r;
  // 500 rows make 11 pages, so the run is far from its end when it is cancelled.
  r.Report.BindDataSet(QStringLiteral("Master"), SalesRows(500));
  TVelRptEngine engine(r.Report);
  int bands = 0;
  engine.OnBeforePrint = [&](TVelRptObject&) {
    if (++bands == 10) engine.Cancel();
  };
  // A cancelled run gives no pages at all, not the part finished so far.
  EXPECT_EQ(engine.Prepare(), nullptr);
  // The count stays at 10: after Cancel no further before-print event fires.
  EXPECT_EQ(bands, 10);
  // A new run starts afresh.
  engine.OnBeforePrint = nullptr;
  EXPECT_NE(engine.Prepare(), nullptr);
}

TEST(RptLayout, DataProblemsAreNamed) {
  TListReport r;
  // Only the band's reference changes. Prepare still binds "Master", so the error has to come from
  // looking up the name the band asks for.
  r.Master->DataSet = QStringLiteral("Nowhere");
  try {
    r.Prepare(SalesRows(1));
    ADD_FAILURE();
  } catch (const EVelError& e) {
    // The message is compared whole: it has to name both the band and the missing data set.
    EXPECT_EQ(e.Message(), QStringLiteral("数据栏“MasterData1”的数据集“Nowhere”不存在"));
  }
}

}  // namespace
