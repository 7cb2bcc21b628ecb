// 装入 of the pivot screen 技能矩阵 on the demo suite, both engines: the
// loader shows the screen's columns, each row stores one record per filled
// skill cell, a row without any stays.
#include "ExchangeDemoFixture.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/office/VelExcel.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_pivot_mtn_frm.h"
#include "workflow/widgets/VelLoadFromExcel.h"

#include <gtest/gtest.h>

namespace {

// Imports a sheet through the loader of a pivot screen, where one row can become several stored
// records. SetUp opens the screen in a function host instead of the fixture's list window. The
// test writes its own workbook from the skill columns the screen shows, loads it by the toolbar
// button and compares the loader's row counts with the records added to hr_skill.
QString PV(const char* utf8) { return QString::fromUtf8(utf8); }

class PivotImportTest : public TVelExchangeDemoTest {
protected:
  QStringList Functions() const override { return {PV("综合管理-技能矩阵")}; }
  void RegisterClasses() override {
    // The statement classes come on top of those of the base fixture, not in their place.
    TVelExchangeDemoTest::RegisterClasses();
    RegisterStatementClasses();
  }
  // The fixture's own window is a list; this test works the pivot screen.
  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    // A skip or a fatal failure in the base SetUp only leaves that method, so it has to be looked
    // for here before a log on is tried.
    if (IsSkipped() || HasFatalFailure()) return;
    Demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    ASSERT_TRUE(Demo.isValid());
    Session(Demo);
    FHost = std::make_unique<TVelFunctionHost>(&FPanel);
    TVelParameters p(Demo);
    p.SetValue(PV("功能信息.显示名称"), PV("综合管理\\技能矩阵"));
    TVelForm* form = nullptr;
    ASSERT_TRUE(FHost->ShowFunction(PV("综合管理\\技能矩阵"), PV("综合管理-技能矩阵"), form, p.Str()))
        << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    FScreen = dynamic_cast<Tfrm_sys_pivot_mtn*>(form);
    ASSERT_NE(FScreen, nullptr);
  }
  void TearDown() override {
    // The host goes first, while the session and the panel it was built on still exist. FScreen
    // must not be used after this.
    FHost.reset();
    TVelExchangeDemoTest::TearDown();
  }
  QWidget FPanel;
  std::unique_ptr<TVelFunctionHost> FHost;
  Tfrm_sys_pivot_mtn* FScreen = nullptr;
};

TEST_P(PivotImportTest, OneRecordPerFilledCell) {
  ASSERT_NE(FScreen->ButtonManager(), nullptr) << "the screen shows a toolbar for the function's buttons";
  QToolButton* button = FScreen->ButtonManager()->Button(PV("装入"));
  ASSERT_NE(button, nullptr);
  // The skill columns as the screen titles them.
  QStringList skills;
  for (const TVelGridColumn& c : std::as_const(FScreen->DBGrid()->Columns()))
    if (c.Visible && c.FieldName.startsWith(QStringLiteral("hr_skill_sLevel_"), Qt::CaseInsensitive)) skills << c.Title;
  ASSERT_GE(skills.size(), 2);
  const int before = Count("hr_skill");
  QVector<TVelSheetColumn> columns;
  for (const QString& caption : QStringList{PV("员工")} + skills) {
    TVelSheetColumn c;
    c.TitleParts = QStringList{caption};
    columns << c;
  }
  // 新员工甲: the first and the last skill; 新员工乙: none.
  QVector<QVariantList> rows{{PV("新员工甲")}, {PV("新员工乙")}};
  // Fills one cell per skill: with four skills the first row reads 新员工甲, 初级, empty, empty, 初级, and
  // the second has only its name.
  for (int i = 0; i < skills.size(); ++i) {
    rows[0] << (i == 0 || i == skills.size() - 1 ? QVariant(PV("初级")) : QVariant());
    rows[1] << QVariant();
  }
  const QString file = File("技能.xlsx");
  // The callback gets row and column from 0; column 0 is the employee, so skill i stands in column
  // i + 1.
  ASSERT_TRUE(ExportSheetToExcel(columns, int(rows.size()), [&](int r, int c) { return rows[r].value(c); }, file));
  bool shown = false;
  Dialogs.QueueModal([&](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    shown = true;
    loader->OpenFile(file);
    EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(loader->Grid()->_RowCount(), 2);
    loader->Load();
    // Counts rows, not records: the one loaded row stores two records, which the count of hr_skill
    // shows below.
    EXPECT_EQ(loader->LoadedCount(), 1);
    EXPECT_EQ(loader->FailedCount(), 1) << "a row without a filled cell stays";
    return int(mrCancel);
  });
  button->click();
  // Without this check a button that opened no loader would skip every check in the handler.
  EXPECT_TRUE(shown);
  EXPECT_EQ(Count("hr_skill"), before + 2);
  // The title goes into an SQL text, so single quotes in it are doubled.
  const QString first = skills.first().replace(QLatin1Char('\''), QStringLiteral("''"));
  EXPECT_EQ(Conn().QueryValue(PV("SELECT COUNT(*) FROM hr_skill WHERE sEmployee = '新员工甲' AND sLevel = '初级' AND sSkill = '") + first +
                              QLatin1Char('\''))
                .toInt(),
            1);
}

VEL_INSTANTIATE_DB_TEST(PivotImportTest);

}  // namespace
