// The multi-column, look-ahead and related statements against a fake
// business server: the layout built once from the dictionaries, what each
// query sends and restores, the look-ahead's limits, and the rows the
// related tabs receive.
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelVariant.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelRelChildForm.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_pivot_statement_frm.h"
#include "statements/widgets/sys_prospect_statement_frm.h"
#include "statements/widgets/sys_related_statement_frm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

// A child pane that records the parent rows it was refreshed with.
class TTestRelChild : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(TTestRelChild, TVelRelChildForm)

public:
  using TVelRelChildForm::TVelRelChildForm;
  bool FormInit() override { return true; }
  // Wheres and Rows grow together, one entry each per refresh, so Wheres.last() and Rows.last()
  // always describe the same refresh. The tests rely on this when they check the condition and the
  // parent row after one click.
  void RefreshByWhere(const QString& Where) override {
    Wheres << Where;
    Rows << ParentParamStr();
  }
  QStringList Wheres;
  QVariantList Rows;  // the parent rows as parameter strings
  // Reads the newest recorded row only. Rows.last() needs at least one entry, so a test must
  // assert that Rows is not empty before the first call.
  QString Row(const char* name) const { return TVelParameters(Rows.last()).GetValue(QString::fromUtf8(name)).toString(); }
};

// One entry describes a field twice over: KindSchema turns it into a data element and a grid
// column under the same full name. The name also decides the type, since a name containing "_n"
// becomes a number.
struct TElementSpec {
  const char* name;
  const char* dic;
  TVelStatisticsMeans statistics;
  bool multiColumn;
};

// A schema over table t; one filter "$Table.sG = 'x'".
std::shared_ptr<TVelFunctionSchema> KindSchema(const std::vector<TElementSpec>& elements) {
  // Builds one data block and one grid, both fed from the same list, so every grid column has an
  // element of the same full name behind it. The schema is shared because the window that receives
  // it keeps using it next to the test.
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto data = std::make_unique<TVelDataInfo>();
  data->SetName(SU("t"));
  data->SetTableName(SU("t"));
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(SU("Default"));
  for (const TElementSpec& x : elements) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetFullName(SU(x.name));
    e->SetCaption(SU("C") + SU(x.name));
    e->SetDataDicName(SU(x.dic));
    e->SetStatisticsMeans(x.statistics);
    e->SetMultiColumn(x.multiColumn);
    data->AddElement(std::move(e));
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(x.name));
    column->SetCaption(SU("C") + SU(x.name));
    column->SetVisible(true);
    column->SetMultiColumn(x.multiColumn);
    // The type follows the name: "t_nR" contains "_n" and becomes a float, "t_sG" does not and
    // becomes a string. KindRows applies the same test, so the recordset and the grid agree on
    // each field.
    column->SetDataType(SU(x.name).contains(SU("_n")) ? dtFloat : dtString);
    grid->AddColumn(std::move(column));
  }
  schema->Datas().Add(std::move(data));
  schema->Grids().Add(std::move(grid));
  auto filter = std::make_unique<TVelFilterInfo>();
  filter->SetCaption(SU("只看x"));
  filter->SetOnWhereString(SU("$Table.sG = 'x'"));
  // Enabled and visible, so that the filter panel offers a control for it, which the tests click
  // as FilterControl(0). In the condition that is sent, $Table has become the table name: "t.sG =
  // 'x'".
  filter->SetEnabled(true);
  filter->SetVisible(true);
  schema->Filters().Add(std::move(filter));
  return schema;
}

std::shared_ptr<TVelFunctionSchema> PivotSchema() {
  // Each field plays a different part: t_sG groups, t_sA has the dictionary "A" and is the default
  // dimension, and t_nR is summed and spread. In the finished layout t_sA has no column of its
  // own; its dictionary values become the columns under t_nR.
  return KindSchema({{"t_sG", "", smGroupBy, false}, {"t_sA", "A", smMultiColumn, false}, {"t_nR", "", smSum, true}});
}

TVelCallResult KindRows(const QStringList& fields, int count) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, f.contains(SU("_n")) ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 20);
  for (int i = 0; i < count; ++i) {
    QVariantList values;
    // Numbers count from 1 and texts from 0. The third row therefore holds 3 in "t_nR" but
    // "t_code2" in "t_code", which explains the suffixes the related-tab test expects.
    for (const QString& f : fields) values << (f.contains(SU("_n")) ? QVariant(i + 1) : QVariant(f + QString::number(i)));
    rs->AppendRecord(values);
  }
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

TVelCallResult Dictionary(const char* name, const QStringList& values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(SU("sName"), TVelFieldType::ftWideString, 20);
  rs->AddField(SU("sValue"), TVelFieldType::ftWideString, 20);
  // One record per value with the dictionary name repeated: Dictionary("A", {a1, a2}) gives the
  // rows (A, a1) and (A, a2).
  for (const QString& v : values) rs->AppendRecord({SU(name), v});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

QVariant KindGlobal(const char* dimensions = "t_sA,是") {
  TVelParameters g;
  g.SetValue(SU("用户信息.用户级别"), SU("3"));
  g.SetValue(SU("数据信息.表名"), SU("t"));
  g.SetValue(SU("功能信息.所属系统"), SU("测试"));
  // A null pointer leaves the setting out altogether, while an empty text defines it as blank. The
  // window reports these as two different errors, so the two must not be merged here.
  if (dimensions) g.SetValue(SU("测试.多栏维度设置"), SU(dimensions));
  return g.Str();
}

class StatementKindsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    VelClassRegistry().RegisterClass<TTestRelChild>();
    // The answers have to be in place before a window is opened, because FormInit already asks for
    // the dictionary and the look-ahead window also runs its first query there. A test that needs
    // other rows calls Answer again with the same service and method.
    FServer.Answer(SU("sys_datadic"), SU("GetItems"), Dictionary("A", {SU("a1"), SU("a2")}));
    // These field names must equal the column names the window builds from the dictionary: field,
    // three underscores, then the total or a dictionary value. Changing the values a1 and a2 above
    // means changing them here too.
    FServer.Answer(SU("sys_query"), SU("PivotQuery"),
                   KindRows({SU("t_sG"), SU("t_nR___合计"), SU("t_nR___a1"), SU("t_nR___a2")}, 2));
    // One column per day, as the server spreads the multi-column fields.
    FServer.Answer(SU("sys_query"), SU("IncreaseQuery"), KindRows({SU("t_sG"), SU("t_nR_2026-12-14"), SU("t_nR_2026-12-15")}, 3));
    FServer.Answer(SU("sys_data"), SU("query"), KindRows({SU("t_sG"), SU("t_sA"), SU("t_nR")}, 3));
  }
  template <class T>
  std::unique_ptr<T> Open(const QVariant& global, std::shared_ptr<TVelFunctionSchema> schema, const QVariant& nav = QVariant()) {
    auto w = std::make_unique<T>();
    // The returned unique_ptr owns the window. If closing also deleted it, the pointer would free
    // it a second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Globals, navigation values and schema go in before FormInit, which builds the layout from
    // them.
    w->SetGlobalParamstr(global);
    w->SetNavParamStr(nav);
    w->SetFunctionSchema(std::move(schema));
    w->FormInit();
    return w;
  }
  int Calls(const char* method) const {
    int n = 0;
    // Adds the comparison itself, so each matching call counts as 1 and any other as 0.
    for (const TVelFakeCall& c : FServer.Calls()) n += c.Method == SU(method);
    return n;
  }
  TVelFakeCall Last(const char* method) const {
    // Works on a copy of the calls and drops entries from the back until the method matches, so
    // the newest call wins. With no match it returns an empty call, and Sent then yields an empty
    // text instead of failing.
    for (auto calls = FServer.Calls(); !calls.empty(); calls.pop_back())
      if (calls.back().Method == SU(method)) return calls.back();
    return {};
  }
  QString Sent(const char* method, const char* name) const {
    return TVelParameters(Last(method).Session).GetValue(SU(name)).toString();
  }
  static QStringList Names(const TVelGridInfo& g) {
    QStringList out;
    for (int i = 0; i < g.ColumnCount(); ++i) out << g.Column(i)->FullName() + SU("=") + g.Column(i)->Caption();
    return out;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};
}  // namespace

TEST_F(StatementKindsTest, PivotLaysOutOnceThenQueriesWithTheFilterPanelsConditions) {
  auto w = Open<Tfrm_sys_pivot_statement>(KindGlobal(), PivotSchema());
  EXPECT_EQ(w->windowTitle(), SU("多栏报表"));
  ASSERT_NE(w->GridInfo(), nullptr);
  // One summed field becomes four columns in all: the group field, the total and one for each of
  // a1 and a2. The captions join "Ct_nR" and the value with "|", and the order is part of the
  // check.
  EXPECT_EQ(Names(*w->GridInfo()),
            (QStringList{SU("t_sG=Ct_sG"), SU("t_nR___合计=Ct_nR|合计"), SU("t_nR___a1=Ct_nR|a1"), SU("t_nR___a2=Ct_nR|a2")}));
  EXPECT_EQ(Calls("GetItems"), 1);
  EXPECT_EQ(TVelParameters(Last("GetItems").Session).GetValue(SU("DataDicNames")).toString(), SU("A"));
  // Opened directly: no query, "刷新" waits for the first one.
  EXPECT_EQ(Calls("PivotQuery"), 0);
  EXPECT_FALSE(w->RefreshButton()->isEnabled());
  EXPECT_FALSE(w->OptionButton()->isVisible());
  EXPECT_EQ(w->ExitButton()->toolTip(), SU("按ESC关闭"));
  EXPECT_FALSE(w->DBGrid()->AllowMultiColumn());

  // The session's own condition is stored without the word WHERE. For the call the two parts are
  // joined by AND and prefixed with " WHERE ", and afterwards the session must hold the bare text
  // again, or the next query would build on an already joined one.
  w->SessionParam().SetValue(SU("wherestr"), SU("t.sA = 'a1'"));
  w->FilterManager()->FilterControl(0)->click();
  ASSERT_EQ(Calls("PivotQuery"), 1);
  EXPECT_EQ(Sent("PivotQuery", "wherestr"), SU(" WHERE t.sA = 'a1' AND t.sG = 'x'"));
  EXPECT_EQ(Sent("PivotQuery", "会话信息.操作名称"), SU("查询"));
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU("t.sA = 'a1'"));
  EXPECT_TRUE(w->RefreshButton()->isEnabled());
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);
  EXPECT_EQ(w->CountLabel()->text(), SU("共 2 条记录"));

  // A failed query leaves the rows; no rows clear the grid.
  FServer.Answer(SU("sys_query"), SU("PivotQuery"), TVelCallResult{0, SU("坏了"), QVariant(), 0});
  // A result of 0 makes RunPivotQuery return false and keeps the 2 old rows. The answer below
  // succeeds with 0 records, so the same call returns true and empties the grid.
  EXPECT_FALSE(w->RunPivotQuery());
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);
  FServer.Answer(SU("sys_query"), SU("PivotQuery"), KindRows({SU("t_sG"), SU("t_nR___合计"), SU("t_nR___a1"), SU("t_nR___a2")}, 0));
  EXPECT_TRUE(w->RunPivotQuery());
  EXPECT_EQ(w->DBGrid()->RowCount(), 0);
  // The layout stays as it was built.
  EXPECT_EQ(Calls("GetItems"), 1);
  EXPECT_EQ(w->GridInfo()->ColumnCount(), 4);
}

TEST_F(StatementKindsTest, PivotOpenedFromAnotherFunctionQueriesWithItsNavigationValues) {
  TVelParameters g(KindGlobal());
  // The source function is the only global value that differs from the test above, and it is what
  // makes the window query by itself once it is shown.
  g.SetValue(SU("功能信息.来源功能"), SU("别的功能"));
  TVelParameters nav;
  nav.SetValue(SU("wherestr"), SU("t.sG = 'g1'"));
  auto w = Open<Tfrm_sys_pivot_statement>(g.Str(), PivotSchema(), nav.Str());
  EXPECT_EQ(Calls("PivotQuery"), 0);
  w->show();
  EXPECT_TRUE(w->DelayTimer()->isActive());
  EXPECT_EQ(w->DelayTimer()->interval(), 200);
  // Polls while the event loop runs, so the 200 ms timer can fire. The wait ends as soon as the
  // call is seen; 60 seconds is just the ceiling for a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Calls("PivotQuery") == 1; }, 60000));
  EXPECT_EQ(Sent("PivotQuery", "wherestr"), SU(" WHERE t.sG = 'g1'"));
  EXPECT_TRUE(w->RefreshButton()->isEnabled());
  // Showing it again starts no second query.
  w->hide();
  w->show();
  EXPECT_FALSE(w->DelayTimer()->isActive());
}

TEST_F(StatementKindsTest, PivotLayoutErrorsReachTheCallerWithTheWindowShown) {
  struct TCase {
    const char* dimensions;
    const char* message;
  } cases[] = {
      {nullptr, "参数“多栏维度设置”不存在，请在系统参数中予以定义。"},
      {"", "未定义多栏维度，无法进行多栏展开。"},
      {"t_sG", "字段“t_sG”不是数据字典类型，无法进行多栏展开。"},
  };
  // The three cases fail at different steps: the setting is absent, it is present but blank, or it
  // names t_sG, which PivotSchema gives no dictionary.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Built by hand and not through Open, because FormInit throws here. Inside Open the exception
    // would destroy the window before the panel could be inspected.
    auto w = std::make_unique<Tfrm_sys_pivot_statement>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->SetGlobalParamstr(KindGlobal(c.dimensions));
    w->SetFunctionSchema(PivotSchema());
    QString error;
    try {
      w->FormInit();
    } catch (const EVelError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, SU(c.message));
    // isHidden reports an explicit hide and does not depend on the top window being on screen,
    // which this test never asks for.
    EXPECT_FALSE(w->findChild<QWidget*>(SU("pnl_frm"))->isHidden());
  }
}

TEST_F(StatementKindsTest, LookAheadAsksAboveFifteenRefusesNothingAndRestoresTheConditions) {
  // The clock must be fixed before Open, since the first query runs during opening and takes its
  // begin date from today. Being declared first, it also outlives the window.
  TVelFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(1, 0)));
  auto w = Open<Tfrm_sys_prospect_statement>(KindGlobal(), PivotSchema());
  // It queries at once with the look-ahead of 7.
  ASSERT_EQ(Calls("IncreaseQuery"), 1);
  EXPECT_EQ(w->IntervalEdit()->value(), 7);
  EXPECT_EQ(Sent("IncreaseQuery", "IncreaseQuery_BeginDate"), SU("2026-12-14"));
  EXPECT_EQ(Sent("IncreaseQuery", "IncreaseQuery_Interval"), SU("7"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->DBGrid()->RowCount(), 3);
  EXPECT_GE(w->DBGrid()->FindColumnByFieldName(SU("t_nR_2026-12-15")), 0);

  w->SessionParam().SetValue(SU("wherestr"), SU("t.sA = 'a1'"));
  w->SessionParam().SetValue(SU("havingstr"), SU("SUM(t.nR) > 1"));
  struct TCase {
    int interval;
    int answer;  // to the question, when asked
    bool asked;
    bool queried;
    const char* message;
  } cases[] = {
      {15, 0, false, true, ""},
      {16, mrYes, true, true, ""},
      {16, mrNo, true, false, ""},
      {0, 0, false, false, "查询展望期必须大于零。"},
      {-1, 0, false, false, "查询展望期必须大于零。"},
  };
  // 15 is the largest look-ahead that runs without a question and 16 the first that asks. A "no"
  // at 16 sends nothing, and 0 and -1 are turned down with a message without any question.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.interval);
    // Calls and texts are cleared per case, so the counts below belong to this run alone. The
    // session conditions are kept on purpose: each further query shows that the one before
    // restored them.
    FServer.ClearCalls();
    FDialogs.Clear();
    if (c.asked) FDialogs.QueueAnswer(c.answer);
    w->IntervalEdit()->setValue(c.interval);
    EXPECT_EQ(w->RunQuery(), c.queried);
    EXPECT_EQ(Calls("IncreaseQuery"), c.queried ? 1 : 0);
    const QStringList texts = FDialogs.Texts();
    if (c.asked)
      EXPECT_EQ(texts, QStringList{SU("当前设定的展望期过长，完成该查询可能需要较长的时间，是否继续？")});
    else if (*c.message)
      EXPECT_EQ(texts, QStringList{SU(c.message)});
    else
      EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
    if (c.queried) {
      EXPECT_EQ(Sent("IncreaseQuery", "IncreaseQuery_Interval"), QString::number(c.interval));
      EXPECT_EQ(Sent("IncreaseQuery", "wherestr"), SU(" WHERE t.sA = 'a1'"));
    }
  }
  // The filter panel's where joins for the call only.
  FServer.ClearCalls();
  w->IntervalEdit()->setValue(3);
  w->FilterManager()->FilterControl(0)->click();
  ASSERT_EQ(Calls("IncreaseQuery"), 1);
  EXPECT_EQ(Sent("IncreaseQuery", "wherestr"), SU(" WHERE t.sA = 'a1' AND t.sG = 'x'"));
  EXPECT_EQ(Sent("IncreaseQuery", "havingstr"), SU(" HAVING SUM(t.nR) > 1"));
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU("t.sA = 'a1'"));
  EXPECT_EQ(w->SessionParam().GetValue(SU("havingstr")).toString(), SU("SUM(t.nR) > 1"));
  // Unlike the two conditions, the interval is not put back after the call; the session keeps the
  // last value used.
  EXPECT_EQ(w->SessionParam().GetValue(SU("IncreaseQuery_Interval")).toInt(), 3);

  // Embedded in a host the close button goes; taken out it comes back.
  w->show();
  w->SetEmbededForm(true);
  EXPECT_FALSE(w->ExitButton()->isVisible());
  w->SetEmbededForm(false);
  EXPECT_TRUE(w->ExitButton()->isVisible());
}

TEST_F(StatementKindsTest, RelatedTabsGetTheFirstRowAfterAQueryAndTheClickedRow) {
  auto schema = KindSchema({{"t_code", "", smNone, false}, {"t_sG", "", smNone, false}});
  auto rel = std::make_unique<TVelRelFunctionInfo>();
  rel->SetCaption(SU("明细"));
  rel->SetFunctionName(SU("子功能"));
  rel->SetFunctionClassName(TTestRelChild::StaticClassName());
  // Links field "code" of table t to "c.parent" of the child. With "t_code0" in the parent row
  // this gives the child's condition "c.parent = 't_code0'".
  rel->AddRelation(SU("t"), SU("code"), SU("c"), SU("parent"), rpAK);
  schema->RelFunctions().Add(std::move(rel));
  FServer.Answer(SU("sys_data"), SU("query"), KindRows({SU("t_code"), SU("t_sG")}, 3));
  auto w = Open<Tfrm_sys_related_statement>(KindGlobal(), schema);
  EXPECT_EQ(w->TableName(), SU("t"));
  // Nothing before the tabs exist: no query, a click does nothing.
  EXPECT_EQ(Calls("query"), 0);
  EXPECT_EQ(w->RelFunctions(), nullptr);
  // A click at this point finds no tabs and must simply return. The tabs come into being only with
  // the delayed first query, which here is already scheduled without the window being shown.
  w->grd_sys_statementCellClick();
  EXPECT_TRUE(w->DelayTimer()->isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Calls("query") == 1; }, 60000));
  ASSERT_NE(w->RelFunctions(), nullptr);
  EXPECT_EQ(w->RelFunctions()->ActiveIndex(), 0);
  auto* child = dynamic_cast<TTestRelChild*>(w->RelFunctions()->OpenedForm(0));
  ASSERT_NE(child, nullptr);
  ASSERT_FALSE(child->Rows.isEmpty());
  // After the query: the first row, with the table's prefix taken off and
  // under the full names, so the relation finds its key.
  EXPECT_EQ(child->Row("code"), SU("t_code0"));
  EXPECT_EQ(child->Row("t_code"), SU("t_code0"));
  EXPECT_EQ(child->Wheres.last(), SU("c.parent = 't_code0'"));

  // A click on the third row hands that row under both names.
  w->DBGrid()->Set_Row(3);
  w->grd_sys_statementCellClick();
  EXPECT_EQ(child->Row("code"), SU("t_code2"));
  EXPECT_EQ(child->Row("t_code"), SU("t_code2"));
  EXPECT_EQ(child->Wheres.last(), SU("c.parent = 't_code2'"));
  EXPECT_FALSE(w->ChildPanel()->isHidden());
}

#include "StatementKindsTest.moc"
