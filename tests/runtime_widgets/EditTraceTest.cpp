#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "../editors_widgets/VelTableEditor.h"
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelBaseEditor.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelSheetManager.h"
#include "runtime/widgets/sys_edit_trace_frm.h"

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace EditTraceTest {

// The demo function 业务期间 with three sheets over its periods: a hidden
// one, one returning the period name (its second parameter uses the first)
// and one returning nothing.
QString TraceScript() {
  QFile f(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/data/Script/功能设计-业务期间.txt"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QString xml = QString::fromUtf8(f.readAll());
  xml.replace(xml.lastIndexOf(QStringLiteral("</Function>")), 11,
              QStringLiteral("\t<Sheets>\n"
                             "\t\t<Sheet Caption=\"隐藏\" DataName=\"sys_period\" Visible=\"否\"/>\n"
                             "\t\t<Sheet Caption=\"期间\" DataName=\"sys_period\" ReturnFullName=\"sys_period_sPeriodName\">\n"
                             "\t\t\t<Parameters><year>$sYear</year><label>Y$year</label></Parameters>\n"
                             "\t\t</Sheet>\n"
                             "\t\t<Sheet Caption=\"无返回\" DataName=\"sys_period\"/>\n"
                             "\t</Sheets>\n"
                             "</Function>"));
  return xml;
}

class EditTraceOnDemoTest : public TVelDemoSuiteTest {};

TEST_P(EditTraceOnDemoTest, TheTraceReturnsTheChosenRow) {
  TVelDialogRecorder boxes;
  const QVariant admin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  TVelScriptManager scripts;
  scripts.SetSkipUnknownActions(true);  // the record actions live above this layer
  scripts.SetGlobalParamstr(admin);
  scripts.Upload(TraceScript());
  ASSERT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
  ASSERT_TRUE(scripts.Download(QStringLiteral("业务期间")).contains(QStringLiteral("<Sheets>")));

  VelClassRegistry().RegisterClass<TVelEditTrace>();
  TVelTableEditor editor(nullptr, nullptr);
  editor.SetGlobalParamstr(admin);
  TVelEditInfo e;
  e.SetName(QStringLiteral("sPeriod"));
  TVelEditInfo& edit = editor.AddEditInfo(e);
  TVelEditButtonInfo button(&edit);
  button.SetButtonClassName(QStringLiteral("TVelEditTrace"));
  button.SetSession(QStringLiteral("业务期间"));
  TVelParameters values;
  values.SetValue(QStringLiteral("sYear"), QStringLiteral("2026"));

  // Double-click on the first row of the first visible sheet acts as OK.
  QString chosen;
  boxes.QueueModal([&](QObject* d) {
    auto* form = qobject_cast<Tfrm_sys_edit_trace*>(d);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("字段追溯"));
    TVelSheetManager* sheets = form->SheetManager();
    EXPECT_EQ(sheets->PageControl()->count(), 2);
    EXPECT_EQ(sheets->PageControl()->tabText(0), QStringLiteral("期间"));
    TVelDBGrid* grid = sheets->ActiveGrid();
    EXPECT_NE(grid, nullptr);
    if (!grid || grid->RowCount() == 0) return int(mrCancel);
    TVelParameters row(sheets->RetParamStr());
    chosen = row.GetValue(QStringLiteral("sys_period_sPeriodName")).toString();
    // A double-click on the row in the grid acts as 确定.
    QTableView* view = grid->DBGrid()->View();
    Q_EMIT view->doubleClicked(view->model()->index(0, grid->FindColumnByFieldName(QStringLiteral("sys_period_sPeriodName"))));
    return form->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  ASSERT_NO_THROW(editor.ExecuteEditAction(edit, button, values.Str(), QRect()));
  EXPECT_FALSE(chosen.isEmpty());
  EXPECT_EQ(editor.GetValue(QStringLiteral("sPeriod")).toString(), chosen);
  Tfrm_sys_edit_trace* first = dynamic_cast<TVelEditTrace*>(editor.CachedEditAction(button))->PopupForm();
  ASSERT_NE(first, nullptr);

  // The second click uses the same window: the definition is not fetched
  // again (it is gone from the server now). 关闭 leaves the edit.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_function SET oContent = NULL WHERE sFunction = ?"),
                       {QStringLiteral("业务期间")});
  boxes.QueueModal([&](QObject* d) {
    EXPECT_EQ(d, first);
    qobject_cast<Tfrm_sys_edit_trace*>(d)->btnCancel->click();
    return int(mrCancel);
  });
  editor.ExecuteEditAction(edit, button, values.Str(), QRect());
  EXPECT_EQ(editor.GetValue(QStringLiteral("sPeriod")).toString(), chosen);

  // A sheet without ReturnFullName clears the edit.
  boxes.QueueModal([&](QObject* d) {
    auto* form = qobject_cast<Tfrm_sys_edit_trace*>(d);
    form->SheetManager()->PageControl()->setCurrentIndex(1);
    form->btnOK->click();
    return int(mrOk);
  });
  editor.ExecuteEditAction(edit, button, values.Str(), QRect());
  EXPECT_FALSE(editor.GetValue(QStringLiteral("sPeriod")).isValid());
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
}

VEL_INSTANTIATE_DB_TEST(EditTraceOnDemoTest);

}  // namespace EditTraceTest
