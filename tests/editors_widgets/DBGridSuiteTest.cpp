#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/VelDataTypes.h"
#include "editors/widgets/VelDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace DBGridSuiteTest {

QString U(const char* s) { return QString::fromUtf8(s); }

// The grid of 表格演示 as its function defines it (a few of its columns).
std::unique_ptr<TVelGridInfo> DemoGrid() {
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  const struct {
    const char* name;
    const char* caption;
    TVelDataType type;
  } columns[] = {{"ana_griddemo_sCode", "编号", dtString}, {"ana_griddemo_sName", "客户", dtString}, {"ana_griddemo_nAmount", "金额", dtCurrency}};
  int i = 0;
  for (const auto& c : columns) {
    auto col = std::make_unique<TVelGridColumnInfo>();
    col->SetFullName(U(c.name));
    col->SetCaption(U(c.caption));
    col->SetDataType(c.type);
    col->SetIndex(i++);
    col->SetWidth(90);
    col->SetVisible(true);
    grid->AddColumn(std::move(col));
  }
  return grid;
}

class DBGridOnDemoTest : public TVelDemoSuiteTest {
protected:
  // A grid on a shown window, logged on as that user, for 表格演示.
  std::unique_ptr<TVelDBGrid> Open(const char* user, const char* password) {
    FHost = std::make_unique<QWidget>();
    new QVBoxLayout(FHost.get());
    auto grid = TVelDBGrid::CreateOnParent(FHost.get());
    TVelParameters global(LogOn(U(user), U(password)));
    global.SetValue(U("功能信息.功能名称"), U("经营分析-表格演示"));
    grid->SetGlobalParamstr(global.Str());
    FHost->resize(700, 300);
    FHost->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FHost.get()));
    return grid;
  }
  QPoint TitlePoint(TVelDBGrid& grid, int column) {
    QHeaderView* h = grid.DBGrid()->View()->horizontalHeader();
    return h->viewport()->mapTo(grid.DBGrid(), QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
  }
  std::unique_ptr<QWidget> FHost;
  TVelDialogRecorder FDialogs;
};

// What a user does: hide a column from the title menu, save the format,
// open the function again; the column stays hidden for that user only.
TEST_P(DBGridOnDemoTest, SavedFormatsBelongToTheirUser) {
  // The demo user's format as the demo company ships it: one colour rule.
  Conn().ExecuteNative(QStringLiteral("INSERT INTO sys_grid_format (sUserName, sName, sConfig) VALUES (?, ?, ?)"),
                       {U("演示用户"), U("经营分析-表格演示-Default"),
                        U("<?xml version=\"1.0\" encoding=\"GB18030\"?><Grid><RowColorTransformers>"
                          "<RowColorTransformer Express=\"ana_griddemo_nAmount\" Comparer=\"大于\" Value1=\"30000\" Color=\"10092543\"/>"
                          "</RowColorTransformers><Columns/></Grid>")});
  auto grid = DemoGrid();
  {
    auto demo = Open("demo", "demo01");
    demo->Initialize(grid.get());
    ASSERT_EQ(demo->RowColorTransformers().size(), 1u);  // the demo user's saved rule
    EXPECT_EQ(demo->RowColorTransformers()[0]->Comparer(), U("大于"));
    const int name = demo->FindColumnByFieldName(U("ana_griddemo_sName"));
    QApplication::processEvents();
    ASSERT_EQ(demo->MenuAt(TitlePoint(*demo, name)), demo->TitleMenu());
    demo->HideColMenuItem()->trigger();
    demo->SaveFormatMenuItem()->trigger();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  {
    auto again = Open("demo", "demo01");
    again->Initialize(grid.get());
    EXPECT_FALSE(again->Columns()[again->FindColumnByFieldName(U("ana_griddemo_sName"))].Visible);
    EXPECT_EQ(again->RowColorTransformers().size(), 1u);  // saved again with the format
  }
  {
    auto admin = Open("Admin", "admin1");
    admin->Initialize(grid.get());
    EXPECT_TRUE(admin->Columns()[admin->FindColumnByFieldName(U("ana_griddemo_sName"))].Visible);
    EXPECT_TRUE(admin->RowColorTransformers().empty());
  }
}

// A function without a grid of its own: the columns of its data object's
// elements (操作日志), numbers right-aligned.
TEST_P(DBGridOnDemoTest, ColumnsFromTheElementsOfADataObject) {
  auto grid = Open("Admin", "admin1");
  grid->Initialize(QStringLiteral("sys_log"));
  QStringList titles;
  for (const TVelGridColumn& c : grid->Columns())
    if (c.Visible) titles << c.Title;
  EXPECT_EQ(titles, (QStringList{U("序号"), U("时间"), U("用户"), U("系统"), U("功能"), U("操作"), U("内容"), U("机器")}));
  EXPECT_EQ(grid->GridName(), QString());
  EXPECT_EQ(grid->FormatKey(), U("经营分析-表格演示-"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
}

VEL_INSTANTIATE_DB_TEST(DBGridOnDemoTest);

}  // namespace DBGridSuiteTest
