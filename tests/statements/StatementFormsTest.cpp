// The statement windows against a fake business server: what they send
// (merged conditions on a working copy, "查询" only when no operation is
// named, the advanced query exactly when an option is set), the option
// rule of the grid statement, the grouped columns, the date-range menu and
// the period dialog.
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelVariant.h"
#include "controls/VelCustomCombo.h"
#include "controls/VelEdit.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/VelPeriodManager.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/dlg_period_select_frm.h"
#include "statements/widgets/sys_period_statement_frm.h"
#include "statements/widgets/sys_statement_frm.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

// A schema over table t: columns t_sA, t_sB, t_nS (a sum) and t_sC; one
// filter whose where text is "$Table.sA = 'x'".
std::shared_ptr<TVelFunctionSchema> Schema() {
  // Builds a fresh schema on each call, so a window that changes its columns or filters cannot
  // affect the next one.
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto data = std::make_unique<TVelDataInfo>();
  data->SetName(SU("t"));
  data->SetTableName(SU("t"));
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const char* name : {"t_sA", "t_sB", "t_nS", "t_sC"}) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetFullName(SU(name));
    e->SetCaption(SU(name));
    // Only t_nS can be summed. That is why it stays visible in a grouped query while t_sC, neither
    // grouped nor summed, disappears.
    if (SU(name) == SU("t_nS")) e->SetStatisticsMeans(smSum);
    // Ownership passes to the data info and e is empty afterwards, so its properties have to be
    // set before this line.
    data->AddElement(std::move(e));
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(name));
    column->SetCaption(SU(name));
    column->SetVisible(true);
    column->SetDataType(SU(name) == SU("t_nS") ? dtFloat : dtString);
    grid->AddColumn(std::move(column));
  }
  schema->Datas().Add(std::move(data));
  schema->Grids().Add(std::move(grid));
  auto filter = std::make_unique<TVelFilterInfo>();
  filter->SetCaption(SU("只看x"));
  // $Table is replaced when the condition is built: with table t the server receives t.sA = 'x'.
  filter->SetOnWhereString(SU("$Table.sA = 'x'"));
  filter->SetEnabled(true);
  filter->SetVisible(true);
  schema->Filters().Add(std::move(filter));
  return schema;
}

// Builds a successful answer with made-up records. A field whose name contains _n becomes a float
// holding the record number, others hold name plus number: for t_sA and t_nS with count 2 the
// records are (t_sA0, 0) and (t_sA1, 1).
TVelCallResult Rows(const QStringList& fields, int count) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, f.contains(SU("_n")) ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 20);
  for (int i = 0; i < count; ++i) {
    QVariantList values;
    for (const QString& f : fields) values << (f.contains(SU("_n")) ? QVariant(i) : QVariant(f + QString::number(i)));
    rs->AppendRecord(values);
  }
  TVelCallResult r;
  // 1 means success to the windows; the failing answer in the period test carries 0.
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

// The date values are fixed texts, so the tests do not depend on the day they run. There is no
// entry for 上年, which the menu test uses for its fallback to today.
QVariant Global() {
  TVelParameters g;
  g.SetValue(SU("用户信息.用户级别"), SU("3"));
  g.SetValue(SU("数据信息.表名"), SU("t"));
  g.SetValue(SU("功能信息.所属系统"), SU("测试"));
  g.SetValue(SU("时间信息.本月开始"), SU("2026-12-01"));
  g.SetValue(SU("时间信息.本月结束"), SU("2026-12-31"));
  g.SetValue(SU("时间信息.上月开始"), SU("2026-11-01"));
  g.SetValue(SU("时间信息.上月结束"), SU("2026-11-30"));
  g.SetValue(SU("时间信息.上季开始"), SU("2026-07-01"));
  g.SetValue(SU("时间信息.上季结束"), SU("2026-09-30"));
  return g.Str();
}

// Each test gets its own fake server and dialog recorder, so calls and messages start empty.
// Windows created in a test body are destroyed before these members.
class StatementFormsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    // The two answers differ in row count, 3 for the plain query and 2 for the grouped one, so the
    // grid's count also tells which of them was run.
    FServer.Answer(SU("sys_data"), SU("query"), Rows({SU("t_sA"), SU("t_sB"), SU("t_nS"), SU("t_sC")}, 3));
    FServer.Answer(SU("sys_query"), SU("AdvancedQuery"), Rows({SU("t_sA"), SU("t_nS")}, 2));
  }
  // The unique_ptr owns the window, so deleting on close has to be off or it would be freed twice.
  // Global values and schema are set before FormInit(), which takes titles, dates, default
  // grouping and columns from them.
  template <class T>
  std::unique_ptr<T> Open(const QVariant& global = Global()) {
    auto w = std::make_unique<T>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->SetGlobalParamstr(global);
    w->SetFunctionSchema(Schema());
    w->FormInit();
    return w;
  }
  // Counts plain and advanced queries together and leaves out other calls, so that zero means no
  // data was asked for.
  int Queries() const {
    int n = 0;
    for (const TVelFakeCall& c : FServer.Calls()) n += c.Method == SU("query") || c.Method == SU("AdvancedQuery");
    return n;
  }
  // Searches backwards by popping from a copy of the call list, so the server's own log stays
  // whole. Without a query an empty call comes back, and a check on its method then fails.
  TVelFakeCall LastQuery() const {
    for (auto calls = FServer.Calls(); !calls.empty(); calls.pop_back())
      if (calls.back().Method == SU("query") || calls.back().Method == SU("AdvancedQuery")) return calls.back();
    return {};
  }
  // Reads a value as it was sent with the last query, which may differ from what the window itself
  // still holds in SessionParam().
  QString Sent(const char* name) const { return TVelParameters(LastQuery().Session).GetValue(SU(name)).toString(); }
  // Fixed columns do not belong to the schema's fields and are left out, so the result compares
  // directly with field names in display order.
  QStringList ShownFields(TVelDBGrid& grid) const {
    QStringList out;
    for (int c = 0; c < grid.Columns().size(); ++c)
      if (!grid.IsFixedColumn(c)) out << grid.Columns()[c].FieldName;
    return out;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};
}  // namespace

TEST_F(StatementFormsTest, PeriodStatementWaitsThenSendsDatesAndMergedConditionsOnACopy) {
  auto w = Open<Tfrm_sys_period_statement>();
  EXPECT_EQ(Queries(), 0);  // no query until asked
  EXPECT_EQ(w->windowTitle(), SU("期间查询"));
  // The dates come from the entries for the current month in Global(), not from the clock.
  EXPECT_EQ(w->BeginEdit()->_Value().toDate(), QDate(2026, 12, 1));
  EXPECT_EQ(w->EndEdit()->_Value().toDate(), QDate(2026, 12, 31));
  // Written with its keyword on purpose: the merge has to take WHERE off and put a single one in
  // front of the joined conditions.
  w->SessionParam().SetValue(SU("wherestr"), SU("WHERE t.sB = 'y'"));
  // Ticking the filter changes the where text: the query runs.
  w->FilterManager()->FilterControl(0)->click();
  ASSERT_EQ(LastQuery().Method, SU("query"));
  // The window's own condition comes first and the filter's is added with AND.
  EXPECT_EQ(Sent("wherestr"), SU(" WHERE t.sB = 'y' AND t.sA = 'x'"));
  EXPECT_EQ(Sent("havingstr"), QString());
  EXPECT_EQ(Sent("会话信息.操作名称"), SU("查询"));
  EXPECT_EQ(Sent("begdate"), SU("2026-12-01"));
  EXPECT_EQ(Sent("enddate"), SU("2026-12-31"));
  // The form's own values stay; the dates are written into them.
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU("WHERE t.sB = 'y'"));
  // The name 查询 was put on the working copy only. If it stayed in the session, the window could no
  // longer tell a default from an operation named by its caller.
  EXPECT_TRUE(VarIsEmpty(w->SessionParam().GetValue(SU("会话信息.操作名称"))));
  EXPECT_EQ(w->SessionParam().GetValue(SU("begdate")).toString(), SU("2026-12-01"));
  EXPECT_EQ(w->DBGrid()->RowCount(), 3);
  // A named operation goes as it is.
  w->SessionParam().SetValue(SU("会话信息.操作名称"), SU("统计"));
  ASSERT_TRUE(w->RefreshData());
  EXPECT_EQ(Sent("会话信息.操作名称"), SU("统计"));

  // An invalid date: 查询 does nothing but say so.
  FServer.ClearCalls();
  // An invalid value empties the date field.
  w->BeginEdit()->Set_Value(QVariant());
  w->QueryClick();
  EXPECT_EQ(Queries(), 0);
  EXPECT_TRUE(FDialogs.Texts().join(QLatin1Char('|')).contains(SU("开始日期：不允许为空！"))) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();

  // A failed query leaves the rows.
  FServer.Answer(SU("sys_data"), SU("query"), TVelCallResult{0, SU("坏了"), QVariant(), 0});
  w->BeginEdit()->Set_Value(QDate(2026, 1, 1));
  // The date is valid again, so this query does reach the server and fails there, with result 0
  // and a message.
  w->QueryClick();
  // The three rows are still those of the last successful query, and the server's message ends up
  // in rststr.
  EXPECT_EQ(w->DBGrid()->RowCount(), 3);
  EXPECT_EQ(w->rststr, SU("坏了"));
}

TEST_F(StatementFormsTest, OptionsSwitchToTheGroupedQueryAndRebuildColumnsOnlyWhenChanged) {
  TVelParameters g(Global());
  // The setting's prefix is the value of 功能信息.所属系统, here 测试; under another prefix it would not be
  // found.
  g.SetValue(SU("测试.默认分组字段"), SU("t_sA"));
  auto w = Open<Tfrm_sys_period_statement>(g.Str());
  EXPECT_EQ(w->SessionParam().GetValue(SU("查询选项.GroupBy字段")).toString(), SU("t_sA"));
  // The grouped columns are already in place on opening, before a query has run.
  EXPECT_EQ(ShownFields(*w->DBGrid()), (QStringList{SU("t_sA"), SU("t_nS")}));
  ASSERT_TRUE(w->RefreshData());
  EXPECT_EQ(LastQuery().Method, SU("AdvancedQuery"));
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);

  // One row per step: the options given, whether columns are rebuilt, the method called, the
  // fields shown and whether multi-column display is on. The steps share one window and each
  // starts from the state the previous one left, so their order matters.
  struct TCase {
    const char* group;
    const char* base;
    bool rebuilt;
    const char* method;
    QStringList shown;
    bool multi;
  } cases[] = {
      {"T_SA", "", false, "AdvancedQuery", {SU("t_sA"), SU("t_nS")}, false},  // the same, another case
      {"t_sA;t_sB", "t_sB", true, "AdvancedQuery", {SU("t_sA"), SU("t_nS")}, true},
      {"t_sA;t_sB", "", true, "AdvancedQuery", {SU("t_sA"), SU("t_sB"), SU("t_nS")}, false},
      {"", "", true, "query", {SU("t_sA"), SU("t_sB"), SU("t_nS"), SU("t_sC")}, false},
  };
  // From here on the grouped answer also carries t_sB, which the steps with two grouping fields
  // need.
  FServer.Answer(SU("sys_query"), SU("AdvancedQuery"), Rows({SU("t_sA"), SU("t_sB"), SU("t_nS")}, 2));
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.group) + "/" + c.base);
    // The counter runs on over the window's life, so only the difference belongs to this step.
    const int before = w->ColumnRebuilds();
    TVelParameters out;
    out.SetValue(SU("查询选项.GroupBy字段"), SU(c.group));
    out.SetValue(SU("查询选项.多栏展开基准字段"), SU(c.base));
    w->SessionParam().SetValue(SU("wherestr"), SU("t.sB = 'z'"));  // cleared by the rule
    w->ApplyOptions(out.Str());
    // T_SA against t_sA counts as unchanged, so nothing is rebuilt, yet the query still runs. In
    // the third step only the base field changes, from t_sB to nothing, and that is enough for a
    // rebuild.
    EXPECT_EQ(w->ColumnRebuilds() - before, c.rebuilt ? 1 : 0);
    EXPECT_EQ(LastQuery().Method, SU(c.method));
    // With t_sB as the base field its values are spread over columns, so it is missing from the
    // shown fields although it is still grouped by. Without a base it comes back.
    EXPECT_EQ(ShownFields(*w->DBGrid()), c.shown);
    EXPECT_EQ(w->DBGrid()->AllowMultiColumn(), c.multi);
    // The old condition is dropped even in the step that rebuilds nothing.
    EXPECT_EQ(Sent("wherestr"), QString());
  }
}

TEST_F(StatementFormsTest, DateRangeMenuSetsTheDatesWithoutQuerying) {
  // Fixes today at 2026-12-14, which the fallback at the end of the test needs.
  TVelFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(0, 30)));
  auto w = Open<Tfrm_sys_period_statement>();
  QStringList captions;
  // Separators have no text, so they are written as a dash, the form they take in
  // VelDateRangeCaptions().
  for (QAction* a : w->DateRangeMenu()->actions()) captions << (a->isSeparator() ? SU("-") : a->text());
  EXPECT_EQ(captions, VelDateRangeCaptions());
  for (QAction* a : w->DateRangeMenu()->actions())
    if (a->text() == SU("上月")) a->trigger();
  EXPECT_EQ(w->BeginEdit()->_Value().toDate(), QDate(2026, 11, 1));
  EXPECT_EQ(w->EndEdit()->_Value().toDate(), QDate(2026, 11, 30));
  // A caption with the menu's accelerator reads the plain name.
  QAction accelerated(SU("上季(&J)"));
  // The handler is called directly with an action that is not in the menu, so only its text
  // counts. The marker (&J) has to come off before 上季 is looked up.
  w->DateRangeMenuClick(&accelerated);
  EXPECT_EQ(w->BeginEdit()->_Value().toDate(), QDate(2026, 7, 1));
  EXPECT_EQ(w->EndEdit()->_Value().toDate(), QDate(2026, 9, 30));
  // No such date among the global values: today.
  QAction missing(SU("上年"));
  w->DateRangeMenuClick(&missing);
  // Both ends fall back separately, so the range becomes the single day of the fixed clock.
  EXPECT_EQ(w->BeginEdit()->_Value().toDate(), QDate(2026, 12, 14));
  EXPECT_EQ(w->EndEdit()->_Value().toDate(), QDate(2026, 12, 14));
  EXPECT_EQ(Queries(), 0);
}

TEST_F(StatementFormsTest, PlainStatementPutsItsConditionsBackAfterEveryQuery) {
  auto w = Open<Tfrm_sys_statement>();
  EXPECT_EQ(w->windowTitle(), SU("查询"));
  EXPECT_EQ(Queries(), 0);  // no initial action, no query
  // This time without the keyword; the text sent is built the same way as from the form with
  // WHERE.
  w->SessionParam().SetValue(SU("wherestr"), SU("t.sB = 'y'"));
  w->FilterManager()->FilterControl(0)->click();
  EXPECT_EQ(Sent("wherestr"), SU(" WHERE t.sB = 'y' AND t.sA = 'x'"));
  // The merged text was in place only for the query. Were it kept, the filter's condition would be
  // added once more on each run.
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU("t.sB = 'y'"));
  // "查询" stays in the plain statement's session.
  EXPECT_EQ(w->SessionParam().GetValue(SU("会话信息.操作名称")).toString(), SU("查询"));
  EXPECT_EQ(w->DBGrid()->RowCount(), 3);
  EXPECT_FALSE(w->DBGrid()->ShowCheckColumn());
  // A result with "selectcol" shows the check column.
  FServer.Answer(SU("sys_data"), SU("query"), Rows({SU("t_sA"), SU("t_sB"), SU("t_nS"), SU("t_sC"), SU("selectcol")}, 4));
  ASSERT_TRUE(w->RunQuery());
  EXPECT_TRUE(w->DBGrid()->ShowCheckColumn());
  // An error on the way: shown, conditions restored.
  FServer.SetThrow(SU("连接断开"));
  // The server throws here instead of answering. RunQuery() turns that into a message and false,
  // and the conditions must be put back on this way out too.
  EXPECT_FALSE(w->RunQuery());
  EXPECT_TRUE(FDialogs.Texts().contains(SU("连接断开")));
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU("t.sB = 'y'"));
  // The four rows of the last good answer stay in the grid.
  EXPECT_EQ(w->DBGrid()->RowCount(), 4);
}

TEST_F(StatementFormsTest, PeriodDialogChoosesOrLeavesTheCallersValues) {
  TVelPeriodManager m;
  TVelRecordsetPtr rs = TVelRecordset::Create();
  // The dates are stored as text, so the manager has to hand back something that toDate() can
  // read.
  for (const char* f : {"sPeriodYear", "sPeriodNo", "sPeriodName", "dBeginDate", "dEndDate"})
    rs->AddField(SU(f), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({SU("2026"), SU("11"), SU("十一月"), SU("2026-11-01"), SU("2026-11-30")});
  rs->AppendRecord({SU("2026"), SU("12"), SU("十二月"), SU("2026-12-01"), SU("2026-12-31")});
  m.SetPeriodDefine(rs);
  // Recognisable values, so the check after the cancelled dialog can see whether one of the four
  // was touched.
  QString year = SU("原年"), no = SU("原号");
  QVariant begin = SU("b"), end = SU("e");
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });
  EXPECT_FALSE(m.ShowPeriodSelectDialog(year, no, begin, end));
  EXPECT_EQ(year + no + begin.toString() + end.toString(), SU("原年原号be"));

  QString title;
  QStringList numbers;
  // Captures by reference, which is sound because the dialog runs inside the
  // ShowPeriodSelectDialog() call below, while title and numbers exist.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_period_select*>(o);
    title = d->windowTitle();
    // The refusal leaves the dialog usable, so the driver goes on with the same one; its message
    // is checked at the end.
    d->OkClick();  // nothing chosen: refused
    d->YearList()->SetItemIndex(0);
    // The change handler is called by hand after the index is set. It fills the list of numbers
    // for the chosen year, so they are read only afterwards.
    d->YearChange();
    for (int i = 0; i < d->NoList()->Items()->Count(); ++i) numbers << d->NoList()->Items()->Strings(i);
    // Index 1 is the second number, 12, so the caller should receive the December period and its
    // two dates.
    d->NoList()->SetItemIndex(1);
    d->NoChange();
    return int(mrOk);
  });
  ASSERT_TRUE(m.ShowPeriodSelectDialog(SU("工资期间"), year, no, begin, end));
  EXPECT_EQ(title, SU("工资期间"));
  EXPECT_EQ(numbers, (QStringList{SU("11"), SU("12")}));
  EXPECT_EQ(year, SU("2026"));
  EXPECT_EQ(no, SU("12"));
  EXPECT_EQ(begin.toDate(), QDate(2026, 12, 1));
  EXPECT_EQ(end.toDate(), QDate(2026, 12, 31));
  EXPECT_TRUE(FDialogs.Texts().join(QLatin1Char('|')).contains(SU("期间年度：不允许为空！")));
}
