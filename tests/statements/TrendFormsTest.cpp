// The trend statement and its condition dialog, the key-figure gauges and
// the trend analysis against a fake business server: what each sends, how
// the answers reach the grid, the meters and the chart, and the dialog's
// rules and messages.
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/widgets/VelChart.h"
#include "statements/widgets/VelGauge.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_gauges_frm.h"
#include "statements/widgets/sys_trend_analyse_frm.h"
#include "statements/widgets/sys_trend_frm.h"
#include "statements/widgets/sys_trend_option_frm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QXYSeries>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

// Reads a cell as text, so numbers are compared in their written form, such as "2000".
QString TrendCell(const TVelRecordset& rs, int row, const char* field) { return rs.ValueAt(row, rs.FieldByName(SU(field))).toString(); }

// Builds the smallest schema the three windows need: one table, a grid whose columns match the
// fake server's answer, and three key figures. With withGbf a form named GBF is added, which makes
// the trend statement's filter button visible.
std::shared_ptr<TVelFunctionSchema> TrendSchema(bool withGbf = false) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto data = std::make_unique<TVelDataInfo>();
  data->SetName(SU("t"));
  data->SetTableName(SU("t"));
  schema->Datas().Add(std::move(data));
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const char* name : {"label", "cnt"}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(name));
    column->SetCaption(SU(name));
    column->SetVisible(true);
    // The types have to agree with those TrendRows gives to the same field names.
    column->SetDataType(SU(name) == SU("cnt") ? dtFloat : dtString);
    grid->AddColumn(std::move(column));
  }
  schema->Grids().Add(std::move(grid));
  if (withGbf) {
    auto form = std::make_unique<TVelFormInfo>();
    form->SetName(SU("GBF"));
    schema->Forms().Add(SU("GBF"), std::move(form));
  }
  // Key figures: two with units and parameters, one plain.
  struct Item {
    const char *caption, *uom, *data;
  };
  for (const Item& i : {Item{"销售额", "元", "sales_period"}, Item{"数量", "件", "sales_period"}, Item{"客户数", "家", "customers"}}) {
    auto item = std::make_unique<TVelDataMiningInfo>();
    item->SetCaption(SU(i.caption));
    item->SetUom(SU(i.uom));
    item->SetDataName(SU(i.data));
    // Each of the three figures gets the same two parameters, one fixed and one with placeholders.
    item->Parameters().Add(SU("区域"), SU("华东"));
    // The drill-down fills these in with the clicked period: February 2013 gives
    // 2013-02-01~2013-02-28.
    item->Parameters().Add(SU("期间"), SU("$begdate~$enddate"));
    schema->DataMinings().Add(std::move(item));
  }
  return schema;
}

// The dates fit the fixture's clock, Monday 14 December 2026, so last week runs from the 7th to
// the 13th. The windows take their starting ranges from here: the gauges this month, the trend
// analysis this year.
QVariant TrendGlobal() {
  TVelParameters g;
  g.SetValue(SU("用户信息.用户级别"), SU("3"));
  g.SetValue(SU("数据信息.表名"), SU("t"));
  g.SetValue(SU("功能信息.所属系统"), SU("测试"));
  g.SetValue(SU("功能信息.显示名称"), SU("经营分析\\趋势分析"));
  g.SetValue(SU("时间信息.本月开始"), SU("2026-12-01"));
  g.SetValue(SU("时间信息.本月结束"), SU("2026-12-31"));
  g.SetValue(SU("时间信息.本年开始"), SU("2026-01-01"));
  g.SetValue(SU("时间信息.本年结束"), SU("2026-12-31"));
  g.SetValue(SU("时间信息.上周开始"), SU("2026-12-07"));
  g.SetValue(SU("时间信息.上周结束"), SU("2026-12-13"));
  return g.Str();
}

// Packs rows into a successful server answer. The values of a row must stand in the order of the
// fields.
TVelCallResult TrendRows(const QStringList& fields, const QList<QVariantList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  // The field type follows from the name: DataMining_KpiMax matches the DataMining_K prefix and is
  // a number, DataMining_Name matches nothing and is text.
  for (const QString& f : fields) rs->AddField(f, f.startsWith(SU("DataMining_K")) || f == SU("DataMining_Value") || f == SU("cnt")
                                                      ? TVelFieldType::ftFloat
                                                      : TVelFieldType::ftWideString,
                                              40);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  TVelCallResult out;
  // 1 marks success; the failing answers in the tests below carry 0 and a message.
  out.result = 1;
  out.rstrs = QVariant::fromValue(rs);
  return out;
}

class TrendFormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    // The standard answer to a query has two rows, which the grid and the status text are checked
    // against.
    FServer.Answer(SU("sys_data"), SU("query"), TrendRows({SU("label"), SU("cnt")}, {{SU("1月"), 3}, {SU("2月"), 5}}));
  }
  // The default schema is built anew for each call, so windows do not share one. Parameters and
  // schema have to be in place before FormInit, which reads them to set up the window.
  template <class T>
  std::unique_ptr<T> Open(std::shared_ptr<TVelFunctionSchema> schema = TrendSchema()) {
    auto w = std::make_unique<T>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->SetGlobalParamstr(TrendGlobal());
    w->SetFunctionSchema(std::move(schema));
    w->FormInit();
    return w;
  }
  // Returns copies, so a list taken before ClearCalls stays usable after it.
  std::vector<TVelFakeCall> Calls(const char* method) const {
    std::vector<TVelFakeCall> out;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method == SU(method)) out.push_back(c);
    return out;
  }
  // The values a window sends travel in the call's session parameters, packed in one text that is
  // parsed here.
  static QString Sent(const TVelFakeCall& c, const char* name) { return TVelParameters(c.Session).GetValue(SU(name)).toString(); }

  // Start dates and chosen years depend on today, so the clock is fixed. Like the server and the
  // recorder it is a member and outlives the windows a test opens.
  TVelFixedClock FClock{2026, 12, 14, 9};
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

// --- the condition dialog ------------------------------------------------------

TEST_F(TrendFormsTest, OptionDialogListsAndVisibility) {
  Tfrm_sys_trend_option d;
  EXPECT_EQ(d.windowTitle(), SU("查询条件"));
  EXPECT_EQ(VelTrendFirstYear(), 2000);
  EXPECT_EQ(VelTrendLastYear(), 2030);
  // Both ends are listed: 2000 to 2030 makes 31 years.
  EXPECT_EQ(d.BeginYearList()->count(), 31);
  EXPECT_EQ(d.BeginYearList()->itemText(0), SU("2000"));
  EXPECT_EQ(d.EndYearList()->itemText(30), SU("2030"));
  EXPECT_EQ(d.MonthList()->count(), 12);
  EXPECT_EQ(d.MonthList()->itemText(0), SU("01"));
  EXPECT_EQ(d.BeginYearList()->maxVisibleItems(), 20);
  // Start: the month trend with this year and month chosen.
  EXPECT_EQ(d.Interval(), SU("月"));
  // Year and month come from the fixed clock, 14 December 2026.
  EXPECT_EQ(d.BeginYear(), SU("2026"));
  EXPECT_EQ(d.EndYear(), SU("2026"));
  EXPECT_EQ(d.Month(), SU("12"));
  EXPECT_TRUE(d.OkButton()->isDefault());

  struct Step {
    const char* choice;
    const char* interval;
    bool endYear, month;
  };
  // The month trend is already checked at the start, so it stands last, where checking it is a
  // real change.
  const Step steps[] = {
      {"日趋势", "日", false, true},   {"年趋势", "年", true, false},   {"半年趋势", "半年", false, false},
      {"季趋势", "季", false, false}, {"月趋势", "月", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.choice);
    d.IntervalButton(SU(s.choice))->setChecked(true);
    EXPECT_EQ(d.Interval(), SU(s.interval));
    EXPECT_FALSE(d.BeginYearList()->isHidden());
    // The end year belongs to the year trend alone and the month to the day trend alone; the begin
    // year is shown for each interval.
    EXPECT_EQ(!d.EndYearList()->isHidden(), s.endYear);
    EXPECT_EQ(!d.MonthList()->isHidden(), s.month);
  }
  // Written values: unknown intervals check the month trend; a year not in
  // the list selects nothing, except the end year, which keeps its choice.
  d.SetInterval(SU("年"));
  EXPECT_TRUE(d.IntervalButton(SU("年趋势"))->isChecked());
  d.SetInterval(SU("周"));
  EXPECT_EQ(d.Interval(), SU("月"));
  d.SetBeginYear(SU("2013"));
  d.SetEndYear(SU("2015"));
  d.SetMonth(SU("03"));
  EXPECT_EQ(d.BeginYear(), SU("2013"));
  EXPECT_EQ(d.EndYear(), SU("2015"));
  EXPECT_EQ(d.Month(), SU("03"));
  // 1999 lies before the first listed year and 13 is no month, so both choices are cleared, while
  // the empty end year leaves 2015 in place.
  d.SetBeginYear(SU("1999"));
  d.SetEndYear(SU(""));
  d.SetMonth(SU("13"));
  EXPECT_EQ(d.BeginYear(), QString());
  EXPECT_EQ(d.EndYear(), SU("2015"));
  EXPECT_EQ(d.Month(), QString());
}

TEST_F(TrendFormsTest, OptionDialogMessagesInOrder) {
  struct Case {
    const char* interval;
    const char* year;
    const char* month;
    const char* message;  // nullptr: accepted
  };
  // The end year is not written in these cases and keeps its starting choice, 2026. That is why
  // the year trend passes with a begin year alone.
  const Case cases[] = {
      {"日", "2026", "", "日趋势查询需要指定统计年度和统计月份。"},
      {"日", "", "05", "日趋势查询需要指定统计年度和统计月份。"},
      {"日", "2026", "05", nullptr},
      {"月", "", "05", "月趋势查询需要指定统计年度。"},
      {"季", "", "", "季趋势查询需要指定统计年度。"},
      {"半年", "", "", "半年趋势查询需要指定统计年度。"},
      {"年", "", "", "年趋势查询需要指定统计的开始年度和结束年度。"},
      {"年", "2020", "", nullptr},
      {"月", "2020", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.interval) + "/" + c.year + "/" + c.month);
    FDialogs.Clear();
    // A new dialog starts with the result Rejected, so a refused confirmation has to leave it
    // there.
    Tfrm_sys_trend_option d;
    d.SetInterval(SU(c.interval));
    d.SetBeginYear(SU(c.year));
    d.SetMonth(SU(c.month));
    d.ConfirmClick();
    if (c.message) {
      ASSERT_EQ(FDialogs.Messages().size(), 1u);
      EXPECT_EQ(FDialogs.Messages()[0].Text, SU(c.message));
      EXPECT_EQ(FDialogs.Messages()[0].Title, SU("信息"));
      EXPECT_EQ(d.result(), QDialog::Rejected);
    } else {
      EXPECT_TRUE(FDialogs.Messages().empty());
      EXPECT_EQ(d.result(), QDialog::Accepted);
    }
  }
  // The end year: without one the year trend is refused.
  Tfrm_sys_trend_option d;
  d.SetInterval(SU("年"));
  // SetEndYear cannot empty the list, as it keeps the old choice for an unknown year, so the index
  // is cleared directly. The begin year is still chosen, which leaves the end year as the one
  // cause of the message.
  d.EndYearList()->setCurrentIndex(-1);
  FDialogs.Clear();
  d.ConfirmClick();
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("年趋势查询需要指定统计的开始年度和结束年度。")});
}

// --- the trend statement -------------------------------------------------------

TEST_F(TrendFormsTest, TrendStatementOpensTheDialogAndSendsAllFourValues) {
  auto w = Open<Tfrm_sys_trend>();
  EXPECT_EQ(w->windowTitle(), SU("查询"));
  EXPECT_EQ(w->DelayTimer()->interval(), 50);
  EXPECT_TRUE(w->DelayTimer()->isActive());
  // The schema has no GBF form here, so there is nothing to filter with.
  EXPECT_FALSE(w->FilterButton()->isVisible());
  EXPECT_EQ(w->ExitButton()->toolTip(), SU("按ESC关闭"));
  EXPECT_EQ(w->TrendInterval, SU("月"));
  EXPECT_EQ(w->TrendBeginYear, SU("2026"));
  // The form starts without an end year, yet the dialog opens with 2026: an empty end year leaves
  // the dialog's own choice alone.
  EXPECT_EQ(w->TrendEndYear, QString());
  EXPECT_EQ(w->TrendMonth, SU("12"));
  // The first tick opens the condition dialog; cancelling it sends nothing.
  QStringList shown;
  // Queued before the wait below runs the event loop, so the answer is ready when the timer fires.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_trend_option*>(o);
    shown << (d ? d->Interval() + d->BeginYear() + d->EndYear() + d->Month() : QString());
    return int(mrCancel);
  });
  // The time is only an upper limit; the wait ends as soon as the dialog has been counted.
  EXPECT_TRUE(QTest::qWaitFor([&] { return FDialogs.ModalCount() == 1; }, 60000));
  EXPECT_FALSE(w->DelayTimer()->isActive());
  // Interval, begin year, end year and month joined together: 月, 2026, 2026, 12.
  EXPECT_EQ(shown, QStringList{SU("月2026202612")});
  EXPECT_TRUE(Calls("query").empty());
  EXPECT_EQ(w->DBGrid()->RowCount(), 0);

  // A year trend chosen: all four values go, with "查询" as the operation.
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_trend_option*>(o);
    d->SetInterval(SU("年"));
    d->SetBeginYear(SU("2020"));
    d->SetEndYear(SU("2024"));
    return int(mrOk);
  });
  // The dialog is modal and the query follows its OK, so the call is already recorded when
  // trigger() returns.
  w->QueryButton()->trigger();
  ASSERT_EQ(Calls("query").size(), 1u);
  TVelFakeCall c = Calls("query").back();
  EXPECT_EQ(Sent(c, "TrendInterval"), SU("年"));
  EXPECT_EQ(Sent(c, "TrendBeginYear"), SU("2020"));
  EXPECT_EQ(Sent(c, "TrendEndYear"), SU("2024"));
  // The month is hidden for a year trend but still sent, with the value it had before.
  EXPECT_EQ(Sent(c, "TrendMonth"), SU("12"));
  EXPECT_EQ(Sent(c, "会话信息.操作名称"), SU("查询"));
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);
  EXPECT_EQ(w->StatusPanel()->text(), SU("共 2 条记录"));

  // A month trend later still carries the last end year and month; the
  // dialog starts from the form's values.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_trend_option*>(o);
    shown << d->Interval() + d->BeginYear() + d->EndYear() + d->Month();
    d->SetInterval(SU("月"));
    return int(mrOk);
  });
  w->QueryButton()->trigger();
  // The values confirmed last were written back to the form: 年, 2020, 2024, 12.
  EXPECT_EQ(shown.last(), SU("年2020202412"));
  c = Calls("query").back();
  EXPECT_EQ(Sent(c, "TrendInterval"), SU("月"));
  EXPECT_EQ(Sent(c, "TrendEndYear"), SU("2024"));
  EXPECT_EQ(Sent(c, "TrendMonth"), SU("12"));
  // "刷新" queries again with the same values; a failed query keeps the rows.
  FServer.Answer(SU("sys_data"), SU("query"), TVelCallResult{0, SU("坏了"), QVariant(), 0});
  w->RefreshButton()->trigger();
  // The year trend, the month trend and this refresh make three; a failed call is recorded too. No
  // dialog was queued, as a refresh does not ask for conditions.
  EXPECT_EQ(Calls("query").size(), 3u);
  EXPECT_EQ(Sent(Calls("query").back(), "TrendBeginYear"), SU("2020"));
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);
  // Embedded, the close button hides.
  w->SetEmbededForm(true);
  EXPECT_FALSE(w->ExitButton()->isVisible());
}

TEST_F(TrendFormsTest, TrendStatementFilterDialog) {
  auto w = Open<Tfrm_sys_trend>(TrendSchema(true));
  // Without this the timer could open the condition dialog between the steps and use up an answer
  // meant for the filter.
  w->DelayTimer()->stop();
  EXPECT_TRUE(w->FilterButton()->isVisible());
  EXPECT_EQ(w->QueryDialog(), nullptr);
  w->FilterButton()->trigger();  // cancelled: no query, the dialog stays
  // The filter dialog is created by the first click, not with the window, and is kept after a
  // cancel.
  ASSERT_NE(w->QueryDialog(), nullptr);
  EXPECT_TRUE(Calls("query").empty());
  FDialogs.QueueModal([](QObject*) { return int(mrOk); });
  w->FilterButton()->trigger();
  ASSERT_EQ(Calls("query").size(), 1u);
  // A filtered query carries the trend values as well, here the interval the form started with.
  EXPECT_EQ(Sent(Calls("query").back(), "TrendInterval"), SU("月"));
}

// --- gauges -------------------------------------------------------------------

TEST_F(TrendFormsTest, GaugeCellPositions) {
  struct Case {
    int width, count;
    QList<QPoint> cells;
  };
  // Cells are 240 wide and the space left over is split evenly around them. At 800 three fit: 80
  // left over four gaps gives 20, so they start at 20, 280 and 540. At 500 two fit: 20 over three
  // gaps is 6 after rounding down, and the third cell moves to the next row, 270 lower.
  const Case cases[] = {
      {800, 3, {{20, 10}, {280, 10}, {540, 10}}},
      {500, 3, {{6, 10}, {252, 10}, {6, 280}}},
      {200, 3, {{200, 10}, {200, 280}, {200, 550}}},  // narrower than a cell: one per row
      {240, 2, {{0, 10}, {0, 280}}},
  };
  for (const Case& c : cases) EXPECT_EQ(VelGaugeCellPositions(c.width, c.count), c.cells) << c.width;
}

TEST_F(TrendFormsTest, GaugesQueryEveryItemAndSetTheMeters) {
  // Each figure gets its own answer by name: both limits for the first, no upper limit for the
  // second, no rows at all for the third.
  FServer.Answer(SU("sys_query"), SU("DataMining"), [](const TVelFakeCall& c) {
    const QString name = TVelParameters(c.Session).GetValue(SU("DataMining_Name")).toString();
    const QStringList f{SU("DataMining_Name"), SU("DataMining_Value"), SU("DataMining_KpiMing"), SU("DataMining_KpiMax")};
    if (name == SU("销售额")) return TrendRows(f, {{name, 12345, 0, 20000}});
    if (name == SU("数量")) return TrendRows(f, {{name, 20, 50, QVariant()}});
    return TrendRows(f, {});
  });
  auto w = Open<Tfrm_sys_gauges>();
  EXPECT_EQ(w->windowTitle(), SU("仪表盘"));
  EXPECT_EQ(w->GroupCount(), 3);
  EXPECT_TRUE(Calls("DataMining").empty());  // nothing until "查询"
  TVelGaugesControlGroup* sales = w->Group(SU("销售额"));
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->Host->size(), QSize(240, 260));
  // A cell stays disabled until its query has brought a row.
  EXPECT_FALSE(sales->Host->isEnabled());
  EXPECT_EQ(sales->Title->text(), SU("销售额"));
  // The title sits below the meter, which takes the upper 210 of the cell's 260.
  EXPECT_EQ(sales->Title->y(), 220);
  EXPECT_EQ(sales->Meter->height(), 210);

  w->QueryButton()->click();
  const auto calls = Calls("DataMining");
  // One call for each key figure, in the order of the schema, with this month's dates from the
  // global parameters.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(Sent(calls[0], "begdate"), SU("2026-12-01"));
  EXPECT_EQ(Sent(calls[0], "enddate"), SU("2026-12-31"));
  EXPECT_EQ(Sent(calls[0], "DataMining_Name"), SU("销售额"));
  EXPECT_EQ(Sent(calls[2], "DataMining_Name"), SU("客户数"));
  EXPECT_TRUE(sales->Host->isEnabled());
  // The limit 20000 and the value 12345 are both divided by 100, giving 200 and 123.45, and the
  // unit text ×100 tells the reader so. The hint shows the divided value as well.
  EXPECT_DOUBLE_EQ(sales->Meter->Max(), 200);
  EXPECT_DOUBLE_EQ(sales->Meter->Value(), 123.45);
  EXPECT_EQ(sales->Meter->ValueUnit(), SU("×100"));
  EXPECT_EQ(sales->Meter->toolTip(), SU("销售额: 123.45元"));
  TVelGaugesControlGroup* qty = w->Group(SU("数量"));
  EXPECT_DOUBLE_EQ(qty->Meter->Max(), 100);
  // The lower limit 50 lies halfway on a dial of 100, and the sector ends at 500 accordingly.
  EXPECT_EQ(qty->Meter->Sector(1), qMakePair(0, 500));
  EXPECT_TRUE(qty->Meter->ValueUnit().isEmpty());
  // No rows: the meter stays as it was, its cell disabled.
  EXPECT_FALSE(w->Group(SU("客户数"))->Host->isEnabled());
  // A failed call stops the loop.
  FServer.ClearCalls();
  FServer.Answer(SU("sys_query"), SU("DataMining"), TVelCallResult{0, SU("坏了"), QVariant(), 0});
  w->QueryButton()->click();
  // The first of the three figures already fails, so the other two are not asked for.
  EXPECT_EQ(Calls("DataMining").size(), 1u);
  // An invalid date stops before any call.
  FServer.ClearCalls();
  // An empty date counts as invalid and brings one message.
  w->BeginEdit()->Set_Value(QVariant());
  FDialogs.Clear();
  w->QueryButton()->click();
  EXPECT_TRUE(Calls("DataMining").empty());
  EXPECT_EQ(FDialogs.Messages().size(), 1u);
}

// --- trend analysis -----------------------------------------------------------

class TrendAnalyseTest : public TrendFormsTest {
protected:
  void SetUp() override {
    // The base class registers the window classes and sets the query answer the drill-down may
    // need, so it runs first.
    TrendFormsTest::SetUp();
    // 销售额 = 1000 × the period's month, 数量 = the month; one name that
    // matches no figure.
    FServer.Answer(SU("sys_query"), SU("DataMining"), [](const TVelFakeCall& c) {
      // The answer depends on the requested period, so a figure put into the wrong month would
      // show.
      const QDate begin = QDate::fromString(TVelParameters(c.Session).GetValue(SU("begdate")).toString(), SU("yyyy-MM-dd"));
      const int m = begin.month();
      // One answer holds all the figures, one to a row. For February these are 2000, 2, the
      // unknown name with 9, and a Null for the customers.
      return TrendRows({SU("DataMining_Name"), SU("DataMining_Value")},
                  {{SU("销售额"), 1000.0 * m}, {SU("数量"), double(m)}, {SU("别的"), 9.0}, {SU("客户数"), QVariant()}});
    });
  }
  // means is the index in the list: 0 analyses by day, 1 by month.
  void Range(Tfrm_sys_trend_analyse& w, const char* begin, const char* end, int means) {
    w.BeginEdit()->Set_Value(SU(begin));
    w.EndEdit()->Set_Value(SU(end));
    w.MeansList()->setCurrentIndex(means);
  }
};

TEST_F(TrendAnalyseTest, StartsWithThisYearByMonth) {
  auto w = Open<Tfrm_sys_trend_analyse>();
  EXPECT_EQ(w->windowTitle(), SU("趋势分析"));
  EXPECT_EQ(w->Chart1()->chart()->title(), SU("趋势分析"));
  EXPECT_EQ(w->MeansList()->currentText(), SU("按月分析"));
  EXPECT_EQ(w->MeansList()->count(), 5);
  // The starting range is this year as given by the global parameters.
  EXPECT_EQ(w->BeginEdit()->_Value().toDate(), QDate(2026, 1, 1));
  EXPECT_EQ(w->LineChart()->SeriesNames(), (QStringList{SU("销售额"), SU("数量"), SU("客户数")}));
  // The list has one column more than the chart has lines: the period's end date in front.
  EXPECT_EQ(w->AnalyseResults()->FieldNames(), (QStringList{SU("截止日期"), SU("销售额"), SU("数量"), SU("客户数")}));
  EXPECT_FALSE(w->ChartPanel()->isHidden());
  EXPECT_TRUE(w->ListPanel()->isHidden());
  w->ListModeButton()->setChecked(true);
  EXPECT_TRUE(w->ChartPanel()->isHidden());
  EXPECT_FALSE(w->ListPanel()->isHidden());
  // Presets: weeks go by day.
  w->ApplyDatePreset(SU("上周"));
  EXPECT_EQ(w->BeginEdit()->_Value().toDate(), QDate(2026, 12, 7));
  EXPECT_EQ(w->MeansList()->currentText(), SU("按天分析"));
}

TEST_F(TrendAnalyseTest, MonthlyPeriodsPointsListAndDrillDown) {
  auto w = Open<Tfrm_sys_trend_analyse>();
  // Only whole months count: January and February are asked for, and the days from 1 to 15 March
  // are left out.
  Range(*w, "2013-01-01", "2013-03-15", 1);
  w->AnalyseButton()->click();
  const auto calls = Calls("DataMining");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(Sent(calls[0], "begdate"), SU("2013-01-01"));
  EXPECT_EQ(Sent(calls[0], "enddate"), SU("2013-01-31"));
  EXPECT_EQ(Sent(calls[1], "begdate"), SU("2013-02-01"));
  EXPECT_EQ(Sent(calls[1], "enddate"), SU("2013-02-28"));
  // No figure is named, so one call for a period brings all of them; the gauges make one call for
  // each figure.
  EXPECT_TRUE(Sent(calls[0], "DataMining_Name").isEmpty());
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(SU("|")).toStdString();

  // The list: one row per period; the unknown name is ignored.
  const TVelRecordset& rs = *w->AnalyseResults();
  ASSERT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(TrendCell(rs, 0, "截止日期"), SU("2013-01-31"));
  EXPECT_EQ(TrendCell(rs, 1, "销售额"), SU("2000"));
  // The server's Null for the customers is stored as 0.
  EXPECT_EQ(TrendCell(rs, 1, "客户数"), SU("0"));
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);
  // The chart: one point per figure and period; the quantity drawn ×2000/2 → ×1000.
  TVelLineChart* chart = w->LineChart();
  EXPECT_EQ(chart->Labels(), (QStringList{SU("2013年01月"), SU("2013年02月")}));
  EXPECT_EQ(chart->GetSeries(SU("销售额"))->count(), 2);
  EXPECT_EQ(chart->ScaleOf(SU("数量")), 1000);
  // The mark shows the real quantity 2.00, not the 2000 at which the point is drawn.
  EXPECT_EQ(chart->MarkText(chart->GetSeries(SU("数量")), 1), SU("数量: 2.00件"));
  // A line of zeros has no largest value to divide by and keeps the factor 1.
  EXPECT_EQ(chart->ScaleOf(SU("客户数")), 1);

  // The drill-down takes the clicked period's dates and the figure's parameters.
  QString data;
  TVelParameters p;
  // The label is what leads back to the dates: the analysis keeps them under keys such as
  // 2013年02月_begdate.
  ASSERT_TRUE(w->DrillDownParams(SU("销售额"), SU("2013年02月"), data, p));
  EXPECT_EQ(data, SU("sales_period"));
  EXPECT_EQ(p.GetValue(SU("begdate")).toString(), SU("2013-02-01"));
  EXPECT_EQ(p.GetValue(SU("enddate")).toString(), SU("2013-02-28"));
  EXPECT_EQ(p.GetValue(SU("区域")).toString(), SU("华东"));
  EXPECT_EQ(p.GetValue(SU("期间")).toString(), SU("2013-02-01~2013-02-28"));
  TVelParameters none;
  // A caption that matches no figure is refused.
  EXPECT_FALSE(w->DrillDownParams(SU("没有"), SU("2013年02月"), data, none));
  const int modals = FDialogs.ModalCount();
  EXPECT_TRUE(w->DrillDown(SU("数量"), SU("2013年01月")));
  EXPECT_EQ(FDialogs.ModalCount(), modals + 1);

  // A second analysis clears the chart, keeps gathering list rows.
  Range(*w, "2013-04-01", "2013-04-30", 1);
  w->AnalyseButton()->click();
  // Two rows from before and one for April make three.
  EXPECT_EQ(w->AnalyseResults()->RecordCount(), 3);
  EXPECT_EQ(chart->Labels(), QStringList{SU("2013年04月")});
  // The dates of the earlier periods go together with their points, so an old label no longer
  // leads anywhere.
  EXPECT_FALSE(w->AnalyseParams().Exists(SU("2013年01月_begdate")));
}

TEST_F(TrendAnalyseTest, RangesQuestionsAndFailures) {
  auto w = Open<Tfrm_sys_trend_analyse>();
  // The end must come after the begin.
  Range(*w, "2013-01-05", "2013-01-05", 0);
  w->AnalyseButton()->click();
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("截止日期必须大于开始日期。")});
  // Shorter than a month by month: no call, no question.
  FDialogs.Clear();
  // The range holds no complete month, which leaves no period to ask for.
  Range(*w, "2013-01-01", "2013-01-20", 1);
  w->AnalyseButton()->click();
  EXPECT_TRUE(Calls("DataMining").empty());
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  // 20 days between the dates run without asking; 21 ask, and No stops.
  Range(*w, "2013-01-01", "2013-01-21", 0);
  w->AnalyseButton()->click();
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  // Both ends count: 1 to 21 January are 20 days apart but make 21 periods of one day, each with
  // its own call.
  EXPECT_EQ(Calls("DataMining").size(), 21u);
  EXPECT_EQ(w->LineChart()->Labels().first(), SU("2013-01-01"));
  FServer.ClearCalls();
  Range(*w, "2013-01-01", "2013-01-22", 0);
  // The answer has to be queued before the click, as the question comes up while the click is
  // handled.
  FDialogs.QueueAnswer(mrNo);
  w->AnalyseButton()->click();
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("在当前指定的分析条件下，需要较长的时间才能完成分析工作，是否继续？")});
  EXPECT_TRUE(Calls("DataMining").empty());

  // A failed call ends the loop; the earlier periods stay and are scaled.
  int n = 0;
  FServer.Answer(SU("sys_query"), SU("DataMining"), [&n](const TVelFakeCall&) {
    // January and February succeed and March fails. Six months were asked for, so n stopping at 3
    // shows that the loop ended there.
    if (++n == 3) return TVelCallResult{0, SU("坏了"), QVariant(), 0};
    return TrendRows({SU("DataMining_Name"), SU("DataMining_Value")}, {{SU("销售额"), 5000.0}, {SU("数量"), 4.0}});
  });
  Range(*w, "2013-01-01", "2013-06-30", 1);
  w->AnalyseButton()->click();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(w->LineChart()->GetSeries(SU("销售额"))->count(), 2);
  // The factor comes from the two periods that arrived: 5000 / 4 = 1250.
  EXPECT_EQ(w->LineChart()->ScaleOf(SU("数量")), 1250);
}

}  // namespace
