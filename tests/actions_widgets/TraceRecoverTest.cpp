// The trace window, the recovery of a deleted record and the related sheet
// on the demo suite, through the windows a user works in: 业务期间 with its
// 追溯 and 数据关联, 操作日志 with its 恢复.
#include "VelActionsDemoFixture.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelRecover.h"
#include "actions/widgets/VelRelFunction.h"
#include "actions/widgets/VelTrace.h"
#include "actions/widgets/sys_related_sheet_frm.h"
#include "actions/widgets/sys_trace_frm.h"
#include "base/VelError.h"
#include "core/VelOperationLog.h"
#include "core/cio_sys_data.h"
#include "core/utl_public.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelFlatEditor.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_rel_list_frm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace TraceRecoverTests {

// Follows deleted accounting periods through the operation log: recovering them, tracing a
// record's history and showing its related rows. A period is deleted through the data object,
// which leaves the log row that the recovery and the trace then work on. Windows are driven by
// handlers queued before the button is pressed, and these run inside the click. The failure cases
// run the recovery action alone with hand-made log rows, since the suite would not write such
// broken ones.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

class RecordActionsOnDemoTest : public TVelActionsDemoTest {
protected:
  QStringList Scripts() const override {
    return {S("data/Script/功能设计-业务期间.txt"), S("data/Script/功能设计-操作日志.txt"), S("data/Script/功能设计-业务期间-数据关联.txt")};
  }
  // A period deleted through the data object, as 删除 does.
  void DeletePeriod(const char* no) {
    // The delete goes through the data object and not through plain SQL, because the tests need
    // the row it leaves in sys_log.
    TVelParameters global(Admin);
    global.SetValue(S("功能信息.功能名称"), S("业务期间"));
    global.SetValue(S("数据信息.数据名称"), S("sys_period"));
    TVelParameters session;
    session.SetValue(S("会话信息.操作表名"), S("sys_period"));
    session.SetValue(S("rid"), PeriodRid(no));
    Tcio_sys_data proxy{QString()};
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // ASSERT leaves only this helper, so after a failed delete the calling test still goes on to
    // its own checks.
    ASSERT_EQ(proxy.delete_(global.Str(), QVariant(), session.Str(), rstno, rststr, rstrs), 1) << rststr.toStdString();
  }
  // Returns 0 when the period does not exist, which the tests use as the sign that it is deleted.
  // The year is fixed to 2026, so the number alone identifies the period.
  qint64 PeriodRid(const char* no) {
    TVelRecordsetPtr rs = Conn().Query(S("SELECT rid FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodNo = ?"), {S(no)});
    return rs->IsEmpty() ? 0 : rs->ValueAt(0, 0).toLongLong();
  }
};

TEST_P(RecordActionsOnDemoTest, AdministratorRecoversADeletedPeriodFromTheLog) {
  const qint64 rid = PeriodRid("04");
  DeletePeriod("04");
  EXPECT_EQ(PeriodRid("04"), 0);
  Tfrm_sys_maintain* log = Open(Admin, S("操作日志"));
  ASSERT_NE(log, nullptr);
  // The newest row first: the delete.
  log->Grid()->Set_Row(1);
  // The row was moved by code, so the click handler is called as well to make the window take it
  // as its current record.
  log->GridCellClick();
  ASSERT_EQ(log->Grid()->GetFieldValue(S("sys_log_sAction")).toString(), S("删除"));
  log->DoButtonClick(nullptr, S("恢复"));
  EXPECT_EQ(Dialogs.Texts(), (QStringList{S("是否确认恢复当前记录"), S("数据恢复成功")}));
  const qint64 back = PeriodRid("04");
  EXPECT_GT(back, 0);
  // The record comes back as a new row with a new rid, so anything that kept the old one no longer
  // finds it.
  EXPECT_NE(back, rid);
  TVelRecordsetPtr stored = Conn().Query(S("SELECT sPeriodName, dBeginDate FROM sys_period WHERE rid = ?"), {back});
  EXPECT_EQ(stored->ValueAt(0, 0).toString(), S("2026年04期"));
  // Ten characters keep the date and drop a time part, should the database return one.
  EXPECT_EQ(stored->ValueAt(0, 1).toString().left(10), S("2026-04-01"));
  // One 恢复 row in the log: the server's, naming the record; the button's
  // use adds none.
  TVelRecordsetPtr rows = Conn().Query(S("SELECT sFunction, sParameter FROM sys_log WHERE sAction = ?"), {S("恢复")});
  ASSERT_EQ(rows->RecordCount(), 1);
  EXPECT_EQ(rows->ValueAt(0, 0).toString(), S("业务期间"));
  EXPECT_TRUE(rows->ValueAt(0, 1).toString().contains(S("2026年04期"))) << rows->ValueAt(0, 1).toString().toStdString();

  // A row of something else than a delete is not recovered: no question.
  ASSERT_TRUE(log->Refresh());
  // The grid was loaded before the recovery, so only after the refresh is the newest row the 恢复
  // entry.
  log->Grid()->Set_Row(1);
  log->GridCellClick();
  ASSERT_EQ(log->Grid()->GetFieldValue(S("sys_log_sAction")).toString(), S("恢复"));
  Dialogs.Clear();
  log->DoButtonClick(nullptr, S("恢复"));
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("只能恢复删除的记录")});
}

TEST_P(RecordActionsOnDemoTest, RecoveryFailuresAreReportedAndTheFunctionNameComesBack) {
  TVelParameters global(Admin);
  global.SetValue(S("功能信息.功能名称"), S("操作日志"));
  // Runs a fresh action on one made-up log row and returns the messages it showed. Clearing first
  // matters: 修改 is refused before the question, and its unused Yes must not answer the next run.
  auto run = [&](const QString& action, const QString& parameter, int answer = mrYes) {
    TVelRecover recover;
    recover.SetGlobalParamstr(global.Str());
    TVelParameters row;
    row.SetValue(S("sys_log_rid"), 1);
    row.SetValue(S("sys_log_sAction"), action);
    row.SetValue(S("sys_log_sFunction"), S("业务期间"));
    row.SetValue(S("sys_log_sParameter"), parameter);
    recover.SetRecordParamstr(row.Str());
    recover.Initialize();
    Dialogs.Clear();
    Dialogs.QueueAnswer(answer);
    QVariant rec;
    recover.Execute(rec);
    // Checked on every path, whether refused, declined or failed: the caller's function name must
    // be in the global parameters again, not the 业务期间 of the log row.
    EXPECT_EQ(TVelParameters(recover.GlobalParamstr()).GetValue(S("功能信息.功能名称")).toString(), S("操作日志"));
    return Dialogs.Texts();
  };
  const QString failed = S("日志文件错误，无法进行恢复，错误描述：\r\n");
  EXPECT_EQ(run(S("修改"), QString()), QStringList{S("只能恢复删除的记录")});
  EXPECT_EQ(run(S("删除"), S("<log/>"), mrNo), QStringList{S("是否确认恢复当前记录")});
  // The cases follow the order of the checks. The first has no recordparam, the second has one but
  // no sessionparam, and the third has both but an empty table name.
  const struct {
    const char* xml;
    QString message;
  } cases[] = {
      {"<log><sessionparam><会话信息.操作表名>sys_period</会话信息.操作表名></sessionparam></log>", failed + S("未找到要恢复记录的描述信息")},
      {"<log><recordparam/></log>", failed + S("未找到要恢复记录的会话记录")},
      {"<log><recordparam/><sessionparam><会话信息.操作表名></会话信息.操作表名></sessionparam></log>", failed + S("不能确定要恢复的表")},
  };
  for (const auto& c : cases) EXPECT_EQ(run(S("删除"), S(c.xml)), (QStringList{S("是否确认恢复当前记录"), c.message})) << c.xml;
  const QStringList noXml = run(S("删除"), S("删除了期间"));
  ASSERT_EQ(noXml.size(), 2);
  // Plain text is no XML, so the parser's message with its line number follows the fixed start.
  // Only that beginning is compared.
  EXPECT_TRUE(noXml[1].startsWith(failed + S("第 1 行"))) << noXml[1].toStdString();
  // A refusal of the server is its box; the name comes back all the same.
  const QString xml = VelDeletedRecordXml(S("sys_period"), {{S("sys_period_sPeriodYear"), S("2026")}});
  // This XML is well-formed and names its table, so it passes the local checks, but with the year
  // as its only field the server does not take it.
  const QStringList refused = run(S("删除"), xml);
  ASSERT_EQ(refused.size(), 2);
  EXPECT_NE(refused[1], S("数据恢复成功"));
}

TEST_P(RecordActionsOnDemoTest, TraceShowsTheRecordAndItsLogRowsOnce) {
  // Deleting and then recovering period 05 gives it two log rows, which the trace is expected to
  // find although the rid changed in between.
  DeletePeriod("05");
  Tfrm_sys_maintain* log = Open(Admin, S("操作日志"));
  ASSERT_NE(log, nullptr);
  log->Grid()->Set_Row(1);
  log->GridCellClick();
  log->DoButtonClick(nullptr, S("恢复"));
  ASSERT_GT(PeriodRid("05"), 0);

  Tfrm_sys_maintain* periods = Open(Admin, S("业务期间"));
  ASSERT_NE(periods, nullptr);
  ASSERT_TRUE(Select(periods, S("sys_period_sPeriodName"), S("2026年05期")));  // recovered: now after the later years
  Dialogs.Clear();
  Tfrm_sys_trace* seen = nullptr;
  QStringList infoTexts;
  QList<QRect> infoPlaces;
  // The start value -1 cannot come from a grid, so it shows when the handler ended before it read
  // the rows.
  int loadedRows = -1, reloadedRows = -1;
  QString proposed, offered;
  QTemporaryDir dir;
  Dialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_trace*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    seen = form;
    EXPECT_EQ(form->windowTitle(), S("追溯"));
    EXPECT_EQ(form->width(), 870);
    EXPECT_EQ(TVelParameters(form->GlobalParamstr()).GetValue(S("功能信息.功能名称")).toString(), S("业务期间-追溯"));
    for (QLineEdit* e : form->InfoPanel()->findChildren<QLineEdit*>()) {
      infoTexts << e->text();
      infoPlaces << e->geometry();
    }
    EXPECT_EQ(form->PageControl()->count(), 1);
    EXPECT_EQ(form->PageControl()->tabText(0), S("操作记录"));
    // Saving is possible only once a tab is loaded, and nothing is loaded before the window is
    // shown.
    EXPECT_FALSE(form->btnSave->isEnabled());
    form->show();  // the first tab loads as the window shows
    TVelTraceItem* item = form->OpenedItem(0);
    EXPECT_NE(item, nullptr);
    if (!item || !item->DBGrid) return int(mrCancel);
    EXPECT_TRUE(form->btnSave->isEnabled());
    loadedRows = item->DBGrid->RowCount();
    // Shown again: what was loaded stays, nothing is asked again.
    Conn().Execute(S("DELETE FROM sys_log"));
    // The log is empty from here on. A window that asked again when shown would now have 0 rows
    // instead of 2.
    form->hide();
    form->show();
    EXPECT_EQ(form->OpenedItem(0), item);
    reloadedRows = item->DBGrid->RowCount();
    proposed = form->ProposedFileName();
    // The file dialog opens while this handler is still running, so its own handler is queued from
    // inside, just before the save button is clicked.
    Dialogs.QueueModal([&](QObject* d) {
      auto* files = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(files, nullptr);
      if (!files) return int(mrCancel);
      offered = QFileInfo(files->selectedFiles().value(0)).fileName();
      files->selectFile(dir.filePath(S("trace.xlsx")));
      return int(mrOk);
    });
    form->btnSave->click();
    form->hide();
    return int(mrOk);
  });
  periods->DoButtonClick(nullptr, S("追溯"));
  // The pointer only tells that the handler ran; the window is not used through it any more.
  ASSERT_NE(seen, nullptr);
  // Six elements to show: four on the first line, two on the second.
  ASSERT_EQ(infoTexts.size(), 6);
  EXPECT_EQ(infoTexts[0], S("2026"));
  EXPECT_EQ(infoTexts[1], S("05"));
  EXPECT_EQ(infoTexts[2], S("2026年05期"));
  EXPECT_EQ(infoPlaces[0], QRect(70, 15, 140, 20));
  EXPECT_EQ(infoPlaces[3], QRect(70 + 3 * 210, 15, 140, 20));
  EXPECT_EQ(infoPlaces[4], QRect(70, 40, 140, 20));
  EXPECT_EQ(infoPlaces[5], QRect(280, 40, 140, 20));
  // Its delete and its recovery.
  EXPECT_EQ(loadedRows, 2);
  EXPECT_EQ(reloadedRows, 2);
  EXPECT_TRUE(proposed.endsWith(S(".xlsx")));
  EXPECT_TRUE(proposed.contains(S("-业务期间-追溯-追溯-操作记录-"))) << proposed.toStdString();
  // The save dialog must offer exactly the name the window proposes, with nothing changed on the
  // way.
  EXPECT_EQ(offered, proposed);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(S("trace.xlsx"))));
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("数据保存完毕")});
}

TEST_P(RecordActionsOnDemoTest, TraceLeavesOutFunctionsTheUserMayNotUse) {
  // The demo user may not use the log: the window opens without its tab.
  const QVariant demo = LogOn(S("demo"), S("demo01"));
  ASSERT_TRUE(demo.isValid());
  Tfrm_sys_maintain* periods = Open(demo, S("业务期间"));
  ASSERT_NE(periods, nullptr);
  ASSERT_TRUE(Select(periods, S("sys_period_sPeriodNo"), S("01")));
  // With -1 as the start, a window that never opened can be told from one that opened with no
  // tabs.
  int tabs = -1;
  Dialogs.QueueModal([&](QObject* o) {
    tabs = qobject_cast<Tfrm_sys_trace*>(o)->PageControl()->count();
    return int(mrOk);
  });
  periods->DoButtonClick(nullptr, S("追溯"));
  EXPECT_EQ(tabs, 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST(TraceActionTest, NamesAndTheMissingDefinition) {
  EXPECT_EQ(VelActionFunctionName(S("F"), S("A\\B")), S("F-A-B"));
  // The slash, colon, asterisk and question mark each become one underscore, so A:B*? turns into
  // A_B__ and the length stays the same.
  EXPECT_EQ(VelSafeFileName(S("演示/公司-F-追溯-A:B*?.xlsx")), S("演示_公司-F-追溯-A_B__.xlsx"));
  TVelFunctionSchema empty;
  TVelTrace trace;
  trace.SetFunctionSchema(&empty);
  EXPECT_TRUE(trace.GrantName().isEmpty());
  QVariant rec;
  // The exception is caught by hand because its text is checked too, not just its type.
  try {
    trace.Execute(rec);
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), S("未发现追溯的定义信息。"));
  }
}

TEST_P(RecordActionsOnDemoTest, RelatedSheetShowsTheRecordAndItsRelatedRows) {
  Tfrm_sys_maintain* periods = Open(Admin, S("业务期间"));
  ASSERT_NE(periods, nullptr);
  ASSERT_TRUE(Select(periods, S("sys_period_sPeriodNo"), S("02")));
  Tfrm_sys_related_sheet* first = nullptr;
  QString shownName;
  int related = -1;
  // Used for both runs. The first run remembers the window, and the second must get the same
  // object with the new record in it.
  auto drive = [&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_related_sheet*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    if (!first) first = form;
    EXPECT_EQ(form, first);
    form->show();
    // Showing the window starts the timer. The wait below keeps processing events, without which
    // the timer could not fire, and gives up after 60 seconds.
    EXPECT_TRUE(form->Timer()->isActive());
    // The first tab follows the record once the timer ran.
    EXPECT_TRUE(QTest::qWaitFor([form] { return !form->Timer()->isActive(); }, 60000));
    EXPECT_NE(form->InfoEditor(), nullptr);
    if (form->InfoEditor()) shownName = form->InfoEditor()->GetValue(S("sys_period_sPeriodName")).toString();
    EXPECT_EQ(form->InfoPanel()->pos(), QPoint(8, 8));
    EXPECT_FALSE(form->InfoPanel()->isEnabled());
    auto* pane = dynamic_cast<Tfrm_sys_rel_list*>(form->RelFunctionManager()->OpenedForm(0));
    EXPECT_NE(pane, nullptr);
    related = pane ? pane->Grid()->_RowCount() : -1;
    // The window is hidden and not destroyed, so that the next run can show it again.
    form->hide();
    return int(mrOk);
  };
  Dialogs.QueueModal(drive);
  periods->DoButtonClick(nullptr, S("数据关联"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TVelParameters(first->GlobalParamstr()).GetValue(S("功能信息.功能名称")).toString(), S("业务期间-数据关联"));
  EXPECT_EQ(first->RelFunctionManager()->PageControl()->count(), 1);
  EXPECT_EQ(first->RelFunctionManager()->PageControl()->tabText(0), S("同年度期间"));
  EXPECT_EQ(shownName, S("2026年02期"));
  // The expected number is read from the table, so the test holds for any count of periods in
  // 2026. The selected period is itself among the related rows.
  const int sameYear = Conn().Query(S("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = '2026'"))->ValueAt(0, 0).toInt();
  EXPECT_EQ(related, sameYear);
  // A second run keeps the window and loads the new record.
  ASSERT_TRUE(Select(periods, S("sys_period_sPeriodNo"), S("03")));
  Dialogs.QueueModal(drive);
  periods->DoButtonClick(nullptr, S("数据关联"));
  EXPECT_EQ(shownName, S("2026年03期"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

// Creates the runs of the parameterised tests above; TraceActionTest is a plain test and does not
// need it.
VEL_INSTANTIATE_DB_TEST(RecordActionsOnDemoTest);

}  // namespace TraceRecoverTests
