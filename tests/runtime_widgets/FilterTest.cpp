/*
 * Exercises row filtering from the text builder up to a maintain window. The first tests call the
 * quick filter text function, the filter panel and the field choice dialog on their own. The
 * fixture tests then open a whole window against a fake server that answers each query with the
 * same three rows. A where text changes what is sent to the server, while a filter text only
 * narrows rows already in the grid, so the tests compare the recorded calls with the grid's row
 * count. The window's delay timer is stopped on opening, and queries are started by the test
 * steps.
 */
#include "VelTestDialogs.h"
#include "MaintainTestSupport.h"
#include "VelTestFakeServer.h"
#include "controls/VelEdit.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_filter_field_sel_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace FilterTest {

// A ticked box contributes its on-texts and an unticked one its off-text. A box that filters on
// the client only therefore passes two empty where texts before its filter text, as 仅上海 does in
// Schema().
std::unique_ptr<TVelFilterInfo> Filter(const QString& caption, bool checked, const QString& onWhere,
                                       const QString& offWhere = QString(), const QString& onFilter = QString()) {
  auto f = std::make_unique<TVelFilterInfo>();
  f->SetCaption(caption);
  f->SetChecked(checked);
  f->SetEnabled(true);
  f->SetVisible(true);
  f->SetOnWhereString(onWhere);
  f->SetOffWhereString(offWhere);
  f->SetOnFilterString(onFilter);
  return f;
}

// Each field yields one like term, joined with or. The quote in a'b is doubled to a''b so the
// literal stays closed, and an empty text or an empty field list gives no filter at all.
TEST(QuickFilterText, TermsPerFieldQuotesDoubled) {
  struct TCase {
    QStringList fields;
    QString text;
    QString expected;
  } cases[] = {
      {{"sCode", "sName"}, "ab", "sCode like '%ab%' or sName like '%ab%'"},
      {{"sName"}, "a'b", "sName like '%a''b%'"},
      {{"sName"}, "", ""},
      {{}, "ab", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(VelQuickFilterText(c.fields, c.text), c.expected) << c.text.toStdString();
}

TEST(FilterPanel, TextsJoinAndOnlyChangesReport) {
  TVelFilterInfos infos;
  infos.Add(Filter(QStringLiteral("甲"), true, QStringLiteral("a = 1")));
  infos.Add(Filter(QStringLiteral("乙"), true, QStringLiteral("b = 2")));
  infos.Add(Filter(QStringLiteral("丙"), false, QString()));
  QWidget panel;
  // The manager is handed pointers to entries owned by infos, which is declared first and so
  // outlives it.
  TVelFilterManager manager(&panel, {infos.GetItem(0), infos.GetItem(1), infos.GetItem(2)});
  manager.Initialize();
  EXPECT_EQ(manager.WhereString(), QStringLiteral("a = 1 AND b = 2"));
  QList<int> reports;
  // Set after Initialize, so reports holds only what the clicks cause.
  manager.SetOnChanged([&](TVelFilterManager*, TVelFilterChangedKinds k) { reports << k; });
  // Box 1 starts ticked, so this click unticks it. Its off-text is empty and drops out together
  // with its AND.
  manager.FilterControl(1)->click();
  EXPECT_EQ(manager.WhereString(), QStringLiteral("a = 1"));
  EXPECT_EQ(reports, QList<int>{fckWhere});
  // A box without texts changes nothing and reports nothing.
  manager.FilterControl(2)->click();
  EXPECT_EQ(reports.size(), 1);
  EXPECT_TRUE(manager.FilterString().isEmpty());

  QWidget empty;
  // Shown first, so that the check below proves Initialize hid a panel without filters.
  empty.show();
  TVelFilterManager none(&empty, {});
  none.Initialize();
  EXPECT_FALSE(empty.isVisible());
  EXPECT_TRUE(none.WhereString().isEmpty() && none.HavingString().isEmpty() && none.FilterString().isEmpty());
}

TEST(FilterFieldDialog, RefusesOkWithNothingTicked) {
  TVelDialogRecorder dialogs;
  Tfrm_sys_filter_field_sel dialog;
  // Each entry is name=caption: the list shows the caption, while Selected() answers with the
  // name.
  dialog.SetFields({QStringLiteral("sCode=编码"), QStringLiteral("sName=名称")});
  // The name "gone" is not among the offered fields, so it is dropped and only sName stays ticked.
  dialog.SetSelected({QStringLiteral("sName"), QStringLiteral("gone")});
  EXPECT_EQ(dialog.Selected(), QStringList{QStringLiteral("sName")});
  EXPECT_EQ(dialog.lst_fields->item(0)->text(), QStringLiteral("编码"));
  dialog.SetAll(false);
  dialog.btn_okClick();
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("请至少选择一个过滤条件。")});
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  dialog.SetAll(true);
  EXPECT_EQ(dialog.Selected(), (QStringList{QStringLiteral("sCode"), QStringLiteral("sName")}));
}

// The rows are picked for the searches below: "ab" hits row 1 by name and row 3 by the code AB3,
// ignoring case, and a'b hits row 2 alone.
TVelRecordsetPtr Rows() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t_sName"), TVelFieldType::ftWideString, 20);
  rs->AddField(QStringLiteral("t_sCode"), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({1, QStringLiteral("ab北京"), QStringLiteral("C01")});
  rs->AppendRecord({2, QStringLiteral("上海"), QStringLiteral("a'b")});
  rs->AppendRecord({3, QStringLiteral("广州"), QStringLiteral("AB3")});
  return rs;
}

std::shared_ptr<TVelFunctionSchema> Schema() {
  auto schema = VelTestGridSchema({"t_rid", "t_sName", "t_sCode"});
  schema->Filters().Add(Filter(QStringLiteral("本年度"), true, QStringLiteral("$Table.y = 2026")));
  schema->Filters().Add(Filter(QStringLiteral("仅上海"), false, QString(), QString(), QStringLiteral("t_rid = 2")));
  return schema;
}

class MaintainFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    TVelCallResult r;
    r.result = 1;
    r.rstrs = QVariant::fromValue(Rows());
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), r);
  }
  std::unique_ptr<Tfrm_sys_maintain> Open(bool immediate) {
    auto w = std::make_unique<Tfrm_sys_maintain>();
    TVelParameters g;
    g.SetValue(QStringLiteral("用户信息.用户级别"), QStringLiteral("3"));
    g.SetValue(QStringLiteral("数据信息.表名"), QStringLiteral("t"));
    g.SetValue(QStringLiteral("系统管理.是否立即搜索"), immediate ? QStringLiteral("是") : QStringLiteral("否"));
    w->SetGlobalParamstr(g.Str());
    w->SetFunctionSchema(Schema());
    w->FormInit();
    // Stopped so that no delayed work mixes with the calls the tests count.
    w->DelayTimer()->stop();
    return w;
  }
  QString SentWhere() const { return VelLastSentWhere(FServer); }
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

TEST_F(MaintainFilterTest, QuickFilterNarrowsTheLoadedRows) {
  for (bool immediate : {true, false}) {
    SCOPED_TRACE(immediate);
    auto w = Open(immediate);
    w->show();
    ASSERT_TRUE(w->QueryData());
    TVelQuickFilter* quick = w->QuickFilter();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->SearchEdit()->text(), TVelQuickFilter::HintText());
    EXPECT_EQ(quick->ImmediateSearchCheckBox()->isChecked(), immediate);
    // The event is sent straight to the edit, so the test does not depend on the window getting
    // real keyboard focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(quick->SearchEdit(), &focusIn);
    ASSERT_TRUE(quick->Searching());
    EXPECT_TRUE(quick->SearchEdit()->text().isEmpty());
    QTest::keyClicks(quick->SearchEdit(), QStringLiteral("ab"));
    // With immediate search the typed letters already narrow the grid to rows 1 and 3. Without it
    // all three rows stay until Return is pressed.
    EXPECT_EQ(w->Grid()->_RowCount(), immediate ? 2 : 3);
    QTest::keyClick(quick->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(w->Grid()->_RowCount(), 2);
    EXPECT_EQ(w->Grid()->_Filter(), QStringLiteral("t_sName like '%ab%' or t_sCode like '%ab%'"));
    // A quote is doubled in the filter and matches the text.
    quick->SearchEdit()->setText(QStringLiteral("a'b"));
    QTest::keyClick(quick->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(w->Grid()->_RowCount(), 1);
    // The next query clears the quick filter and brings the hint back.
    ASSERT_TRUE(w->QueryData());
    EXPECT_EQ(w->Grid()->_RowCount(), 3);
    EXPECT_FALSE(quick->Searching());
    EXPECT_EQ(quick->SearchEdit()->text(), TVelQuickFilter::HintText());
  }
}

TEST_F(MaintainFilterTest, FilterPanelWhereGoesToTheQueryAndFilterToTheGrid) {
  auto w = Open(true);
  ASSERT_TRUE(w->QueryData());
  EXPECT_EQ(SentWhere(), QStringLiteral(" WHERE t.y = 2026"));
  // Later checks are relative to this count, so calls made while opening do not matter.
  const int calls = int(FServer.Calls().size());
  // Unticking 本年度 queries again without its condition.
  w->FilterManager()->FilterControl(0)->click();
  EXPECT_EQ(int(FServer.Calls().size()), calls + 1);
  // With no condition left the WHERE keyword goes too, instead of standing alone.
  EXPECT_EQ(SentWhere(), QString());
  // 仅上海 has a client filter only: the rows narrow without a query.
  w->FilterManager()->FilterControl(1)->click();
  EXPECT_EQ(int(FServer.Calls().size()), calls + 1);
  EXPECT_EQ(w->Grid()->_RowCount(), 1);
}

}  // namespace FilterTest
