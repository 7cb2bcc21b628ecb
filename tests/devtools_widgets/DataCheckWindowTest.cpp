// The data definition check window 数据定义检查 offscreen on the demo suite
// of each engine: the list of data objects, a run with its rows, filters and
// colours, stopping, saving; and the 检查 button of 系统设计 → 数据对象.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "devtools/widgets/VelResultFilterBar.h"
#include "devtools/widgets/ccp_data_check_frm.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace DataCheckWindow {

// Drives the check window the way a user would: the tests add object names, start the run, click
// the filter and save buttons, and read the grid back through Shown as object|check|result
// strings. SetUp adds the definition of a deliberately poor object, t_nokey, to the demo suite, so
// that a run has an error to find. Dialogs records the messages raised on the way.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class DataCheckWindowTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it must be
    // tested here before the suite is used.
    if (IsSkipped() || HasFatalFailure()) return;
    Admin = LogOn(U("Admin"), U("admin1"));
    ASSERT_GT(TVelParameters(Admin).Count(), 0);
    // Only definition rows are written; no table t_nokey is created here. Its one field passes the
    // field check, while the object as a whole fails the data definition check.
    VelSuiteBuilder::InsertRow(Conn(), U("sys_data"),
                               {{U("sSystem"), U("销售管理")}, {U("sDataName"), U("t_nokey")}, {U("sKind"), U("实体")}, {U("sTableName"), U("t_nokey")}});
    VelSuiteBuilder::InsertRow(Conn(), U("sys_element"),
                               {{U("sDataName"), U("t_nokey")}, {U("sFieldName"), U("sName")}, {U("sFullName"), U("t_sName")},
                                {U("sDataType"), U("字符串")}, {U("iMaxLength"), 20}, {U("iColSpan"), 1}, {U("iRowSpan"), 1}});
  }
  void TearDown() override {
    // The handler is static and the one set below refers to a test's local variable, so it must
    // not outlive the test.
    TVelDBGridEh::SetExportHandler({});
    TVelDemoSuiteTest::TearDown();
  }
  std::unique_ptr<Tfrm_ccp_data_check> Open() {
    auto form = std::make_unique<Tfrm_ccp_data_check>();
    form->SetGlobalParamstr(Admin);
    form->FormInit();
    return form;
  }
  // Reads what the grid currently displays, so an active filter shortens the list. Rows count from
  // 1, and the grid's current row is moved along and left on the last one.
  static QStringList Shown(Tfrm_ccp_data_check& Form) {
    QStringList rows;
    TVelDBGrid* grid = Form.grdResult();
    for (int r = 1; r <= grid->RowCount(); ++r) {
      grid->Set_Row(r);
      rows << grid->GetFieldValue(U("sDataName")).toString() + U("|") + grid->GetFieldValue(U("sCheckName")).toString() + U("|") +
                  grid->GetFieldValue(U("sResult")).toString();
    }
    return rows;
  }
  QVariant Admin;
  TVelDialogRecorder Dialogs;
};

TEST_P(DataCheckWindowTest, ObjectsAreCheckedListedFilteredAndSaved) {
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), U("数据定义检查"));
  form->AddData(U("bas_customer"));
  form->AddData(U("t_nokey"));
  // Differs from the first name only in case and is ignored; the spelling added first stays.
  form->AddData(U("BAS_CUSTOMER"));
  EXPECT_EQ(form->DataNames(), (QStringList{U("bas_customer"), U("t_nokey")}));
  form->btnStartClick();
  const QStringList all = Shown(*form);
  ASSERT_FALSE(all.isEmpty());
  EXPECT_TRUE(all.contains(U("t_nokey|数据定义|错误"))) << all.join(u' ').toStdString();
  EXPECT_TRUE(all.contains(U("t_nokey|字段定义|通过"))) << all.join(u' ').toStdString();
  for (const QString& row : all) EXPECT_FALSE(row.contains(U("命名规范")));
  EXPECT_TRUE(form->btn_start->isEnabled());
  EXPECT_FALSE(form->btn_stop->isEnabled());
  EXPECT_TRUE(form->pnl_progress->isHidden());

  // Only the errors; then none ticked: every row again.
  form->Panel2->chkShowPassed->click();
  form->Panel2->chkShowWarning->click();
  form->Panel2->chkShowHint->click();
  EXPECT_EQ(form->ResultFilter(), U("sResult = '错误'"));
  for (const QString& row : Shown(*form)) EXPECT_TRUE(row.endsWith(U("|错误"))) << row.toStdString();
  form->Panel2->chkShowError->click();
  EXPECT_EQ(Shown(*form).size(), all.size());
  EXPECT_EQ(form->ResultColor(dcrError), form->Panel2->spError->palette().color(QPalette::Window));
  // A result name that is not known takes the colour of a hint.
  EXPECT_EQ(form->ResultColor(DataCheckResultFromName(U("别的"))), form->Panel2->spHint->palette().color(QPalette::Window));

  QString proposed;
  // Writes no file: it keeps the proposed name and answers true only if five columns are passed.
  TVelDBGridEh::SetExportHandler([&](TVelDBGridEh*, const QString& File, const QList<int>& Columns) {
    proposed = File;
    return Columns.size() == 5;
  });
  form->btn_export->click();
  EXPECT_TRUE(QRegularExpression(U("^数据检查结果-\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.xlsx$")).match(proposed).hasMatch())
      << proposed.toStdString();
  EXPECT_EQ(Dialogs.Texts(), QStringList{U("数据保存完毕")});
}

TEST_P(DataCheckWindowTest, StopEndsTheRunAndAnEmptyListChecksNothing) {
  auto form = Open();
  form->btnStartClick();
  EXPECT_EQ(form->CheckResults()->RecordCount(), 0);
  form->AddData(U("t_nokey"));
  form->AddData(U("bas_customer"));
  // The stop button is pressed as soon as it can be, while the first
  // object is being checked.
  QTimer stop;
  // With interval 0 the timer fires whenever events are processed, which has to happen inside the
  // run for the click to arrive.
  stop.setInterval(0);
  QObject::connect(&stop, &QTimer::timeout, form.get(), [&] {
    // Ticks before the run has enabled the button do nothing.
    if (!form->btn_stop->isEnabled()) return;
    form->btn_stop->click();
    stop.stop();
  });
  // Started first, because btnStartClick returns only when the run is over.
  stop.start();
  form->btnStartClick();
  const QStringList rows = Shown(*form);
  ASSERT_FALSE(rows.isEmpty());
  // t_nokey was added first, so rows of it alone show that the run ended before bas_customer gave
  // a result.
  for (const QString& row : rows) EXPECT_TRUE(row.startsWith(U("t_nokey|"))) << row.toStdString();
}

VEL_INSTANTIATE_DB_TEST(DataCheckWindowTest);

}  // namespace DataCheckWindow
