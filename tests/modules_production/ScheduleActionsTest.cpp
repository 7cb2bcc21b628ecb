// The client side of scheduling against a recording business server: what
// 排程运算 sends per grid row and what the grid shows afterwards, the
// weekday flags of its dialog, and the days 工厂日历生成 sends and its
// dialog's checks.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "core/VelParameters.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/production/widgets/ApsScheduleCalc.h"
#include "modules/production/widgets/ApsScheduleTasks.h"
#include "modules/production/widgets/ApsScheduleChart.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

// Drives the scheduling, calendar, device, parallel and chart actions against a fake server that
// records each call, then checks both what was sent and what the grid holds afterwards. An action
// reaches its rows through an adapter on a real grid and takes its table name from the session
// string, so both must be set before it runs. Answers are registered per object and method name,
// and the calls are read back as parameter strings. Message boxes go to the dialog recorder, whose
// texts prove what the user was told. Call lists are cleared between steps so that each count
// covers one run.
QString Sa(const char* utf8) { return QString::fromUtf8(utf8); }

// Serves both as the grid's content and as the server's answer, so rows from either source have
// the same fields. The name follows from the rid: 2 gives P2, which lets a test tell which row a
// call was made for.
TVelRecordsetPtr ScheduleRows(std::initializer_list<int> rids) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("aps_schedule_rid"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("aps_schedule_sProcName"), TVelFieldType::ftWideString, 20);
  for (int rid : rids) rs->AppendRecord({rid, QStringLiteral("P%1").arg(rid)});
  return rs;
}

// Reads the rids in dataset order, so a comparison also fixes the order of the rows. Row indexes
// here start at 0.
QList<int> Rids(const TVelDBGridEh& grid) {
  QList<int> rids;
  const TVelRecordsetPtr rs = grid.DataSet();
  for (int r = 0; r < rs->RecordCount(); ++r) rids << rs->ValueAt(r, rs->FieldIndex(QStringLiteral("aps_schedule_rid"))).toInt();
  return rids;
}

// Starts each test with rows 1, 2 and 3 in the grid. The adapter holds the grid's address and the
// action holds the adapter's, so the members must stay in this order: they are built from the top
// and destroyed from the bottom, the action first.
class ScheduleActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    grid.Set_RecordSet(VarFromRecordset(ScheduleRows({1, 2, 3})));
    action.SetDBGrid(&adapter);
    TVelParameters session;
    session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_schedule"));
    action.SetSessionParamstr(session.Str());
  }

  static QString Sent(const TVelFakeCall& call, const char* name) { return TVelParameters(call.Session).GetValue(QString::fromUtf8(name)).toString(); }

  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TVELDBGrids grid;
  TVelGridActionAdapter adapter{&grid};
  TApsScheduleCalc action;
};

// Row 1 is accepted and replaced by its answer, row 2 is refused, and row 3 must not be sent at
// all. The grid shows how far the run got: what was not accepted stays, followed by the new row.
TEST_F(ScheduleActionsTest, ARefusedRowEndsTheRunAndKeepsTheRowsNotSent) {
  // The handler decides by the rid in the session. A refusal returns with a message but sets
  // neither a result nor rows; a success sets the result to 1 and returns one row numbered rid +
  // 100, so 1 comes back as 101 and cannot be mistaken for a row that was there before.
  server.Answer(QStringLiteral("aps_special"), QStringLiteral("ScheduleCalc"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    const int rid = TVelParameters(call.Session).GetValue(QStringLiteral("rid")).toInt();
    if (rid == 2) {
      r.rststr = Sa("工序“P2”在指定期间内排不下。");
      return r;
    }
    r.result = 1;
    r.rstrs = VarFromRecordset(ScheduleRows({rid + 100}));
    return r;
  });
  // The weekday flags run from Sunday to Saturday, so this is Monday to Friday; 4 to 8 March 2030
  // are those same five days.
  const int sent = action.Calculate(QDate(2030, 3, 4), QDate(2030, 3, 8), {false, true, true, true, true, true, false}, nullptr);
  // The return value counts accepted rows while the server counts calls: the refused row 2 makes
  // the difference between 1 and 2.
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(server.CallCount(), 2);
  // The rows not yet sent and the row answered for the first.
  EXPECT_EQ(Rids(grid), (QList<int>{2, 3, 101}));
  EXPECT_EQ(dialogs.Texts(), QStringList{Sa("工序“P2”在指定期间内排不下。")});
  // Each row under its own names, with the range and the table.
  const TVelFakeCall first = server.Calls().front();
  EXPECT_EQ(Sent(first, "sProcName"), QStringLiteral("P1"));
  EXPECT_EQ(Sent(first, "dBegDate"), QStringLiteral("2030-03-04"));
  EXPECT_EQ(Sent(first, "dEndDate"), QStringLiteral("2030-03-08"));
  EXPECT_EQ(Sent(first, "会话信息.操作表名"), QStringLiteral("aps_schedule"));
}

// No answer is registered here, and the fake's default still counts as success: all three rows are
// sent and leave the grid, and nothing comes in their place.
TEST_F(ScheduleActionsTest, EmptyAnswersLeaveTheGridEmpty) {
  EXPECT_EQ(action.Calculate(QDate(2030, 3, 4), QDate(2030, 3, 8), {}, nullptr), 3);
  EXPECT_TRUE(Rids(grid).isEmpty());
  EXPECT_EQ(server.CallCount(), 3);
}

// The dialog numbers its boxes from Monday (1) to Sunday (7), but the server gets Week1 for Sunday
// up to Week7 for Saturday. Box 7 therefore lands in Week1 and box 6 in Week7: ticking Saturday
// and clearing Sunday turns 0111110 into 0111111. Mixing up the two orders would shift each
// working day by one.
TEST_F(ScheduleActionsTest, TheDialogsBoxesGoOutSundayFirst) {
  struct TCase {
    const char* Name;
    std::function<void(Tfrm_aps_schedule_calc_set&)> Tick;
    const char* Week;  // Week1 (Sunday) … Week7 (Saturday)
  };
  const TCase cases[] = {
      {"the boxes as they start", [](Tfrm_aps_schedule_calc_set&) {}, "0111110"},
      {"none ticked", [](Tfrm_aps_schedule_calc_set& d) { for (int i = 1; i <= 7; ++i) d.chkXQ(i)->setChecked(false); }, "0000000"},
      {"Saturday and not Sunday", [](Tfrm_aps_schedule_calc_set& d) { d.chkXQ(6)->setChecked(true); d.chkXQ(7)->setChecked(false); },
       "0111111"},
      {"Sunday alone",
       [](Tfrm_aps_schedule_calc_set& d) {
         for (int i = 1; i <= 7; ++i) d.chkXQ(i)->setChecked(i == 7);
       },
       "1000000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A run takes the accepted rows out of the grid, so each case needs a fresh row. With one row
    // there is exactly one call to inspect.
    grid.Set_RecordSet(VarFromRecordset(ScheduleRows({1})));
    server.ClearCalls();
    Tfrm_aps_schedule_calc_set dialog;
    EXPECT_EQ(dialog.windowTitle(), Sa("生产排程"));
    c.Tick(dialog);
    action.Calculate(QDate(2030, 3, 4), QDate(2030, 3, 8), dialog.Week(), nullptr);
    ASSERT_EQ(server.CallCount(), 1);
    QString week;
    for (int i = 1; i <= 7; ++i) {
      const QString flag = TVelParameters(server.LastCall().Session).GetValue(QStringLiteral("Week%1").arg(i)).toString();
      week += flag == Sa("是") ? QLatin1Char('1') : QLatin1Char('0');
      // The string built above turns anything but 是 into 0, so a missing flag would look like an
      // unticked box. This check demands that 否 is really sent.
      EXPECT_TRUE(flag == Sa("是") || flag == Sa("否"));
    }
    EXPECT_EQ(week, QString::fromLatin1(c.Week));
  }
}

// The range is half open: the start day is loaded and the end day is not. The dialog nevertheless
// accepts equal dates, for which no day is sent.
TEST(CalendarGenTest, OneLoadPerDayUpToTheEndAndTheDialogsChecks) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  Taps_calendar_gen action;
  TVelParameters session;
  session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_calendar"));
  action.SetSessionParamstr(session.Str());
  // Runs one generation and returns a "date flag" line per call, such as "2013-03-04 是", in the
  // order sent. It clears the earlier calls first, so each list belongs to its own range, and it
  // checks the method, operation and table of every call on the way.
  auto days = [&](const QDate& from, const QDate& to, const std::array<bool, 7>& week) {
    server.ClearCalls();
    action.Generate(from, to, week, nullptr);
    QStringList sent;
    for (const TVelFakeCall& call : server.Calls()) {
      const TVelParameters p(call.Session);
      EXPECT_EQ(call.Method, QStringLiteral("load"));
      EXPECT_EQ(p.GetValue(QStringLiteral("会话信息.操作名称")).toString(), Sa("装入"));
      EXPECT_EQ(p.GetValue(QStringLiteral("会话信息.操作表名")).toString(), QStringLiteral("aps_calendar"));
      sent << p.GetValue(QStringLiteral("dTrxDate")).toString() + QLatin1Char(' ') + p.GetValue(QStringLiteral("sWorkDay")).toString();
    }
    return sent;
  };
  Tfrm_aps_calendar_gen dialog;
  EXPECT_EQ(dialog.windowTitle(), Sa("工厂日历生成"));
  // The dialog's starting boxes are used unchanged, which also tests its defaults: Friday the 1st
  // and Monday the 4th are working days, Saturday the 2nd is not.
  const QStringList march = days(QDate(2013, 3, 1), QDate(2013, 3, 31), dialog.Week());
  // 1 to 31 March gives 30 loads, as the 31st is the excluded end. Days off are sent too, marked
  // 否, so the count does not depend on the ticked boxes.
  ASSERT_EQ(march.size(), 30);
  EXPECT_EQ(march.first(), Sa("2013-03-01 是"));
  EXPECT_EQ(march.last(), Sa("2013-03-30 否"));
  EXPECT_TRUE(march.contains(Sa("2013-03-02 否")));  // a Saturday
  EXPECT_TRUE(march.contains(Sa("2013-03-04 是")));  // a Monday
  EXPECT_TRUE(days(QDate(2013, 3, 1), QDate(2013, 3, 1), dialog.Week()).isEmpty());
  // This array starts at 0 with Monday, so index 3 is Thursday. In March 2013 that leaves the 7th,
  // 14th, 21st and 28th marked 是.
  for (int i = 0; i < 7; ++i) dialog.days[i]->setChecked(i == 3);  // 星期四
  const QStringList thursdays = days(QDate(2013, 3, 1), QDate(2013, 3, 31), dialog.Week()).filter(Sa("是"));
  EXPECT_EQ(thursdays, (QStringList{Sa("2013-03-07 是"), Sa("2013-03-14 是"), Sa("2013-03-21 是"), Sa("2013-03-28 是")}));

  // 确定: no weekday, then a start after the end, each with its message; equal dates pass.
  dialog.SetRange(QDate(2013, 3, 1), QDate(2013, 3, 1));
  // The dates are valid at this point, so the first click can fail only on the missing weekday.
  // One box is then ticked before the dates are reversed, which isolates the second message in the
  // same way.
  for (QCheckBox* box : dialog.days) box->setChecked(false);
  dialog.btn_okClick();
  dialog.days[0]->setChecked(true);
  dialog.SetRange(QDate(2013, 3, 2), QDate(2013, 3, 1));
  dialog.btn_okClick();
  EXPECT_EQ(dialogs.Texts(), (QStringList{Sa("请选择工作日。"), Sa("开始日期不能大于截止日期。")}));
  // Both refused clicks must leave the dialog without an OK result, or the caller would generate
  // from input that was turned down.
  EXPECT_NE(dialog.ModalResult(), mrOk);
  dialog.SetRange(QDate(2013, 3, 1), QDate(2013, 3, 1));
  dialog.btn_okClick();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
}

}  // namespace

namespace {

// Each inner list must hold at least four texts: rid, sVocno, sStatus and sDeviceCode, in that
// order; they are indexed without a length check. The three times start at 0, so any other value
// in the grid later came from an answer.
TVelRecordsetPtr TaskRows(const QList<QStringList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("aps_schedule_rid"), TVelFieldType::ftInteger);
  for (const char* f : {"sVocno", "sStatus", "sDeviceCode"}) rs->AddField(QStringLiteral("aps_schedule_") + QString::fromLatin1(f), TVelFieldType::ftWideString, 30);
  for (const char* f : {"nPrepareTime", "nPlanTime", "nFinishTime"}) rs->AddField(QStringLiteral("aps_schedule_") + QString::fromLatin1(f), TVelFieldType::ftFloat);
  for (const QStringList& r : rows) rs->AppendRecord({r[0].toInt(), r[1], r[2], r[3], 0, 0, 0});
  return rs;
}

// Plays the fixture's part for plain tests that bring their own rows and action type. Declare it
// before the action, as Attach hands out the address of its adapter and the action must be gone
// before that is.
struct TTaskGrid {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TVELDBGrids grid;
  TVelGridActionAdapter adapter{&grid};
  explicit TTaskGrid(const QList<QStringList>& rows) { grid.Set_RecordSet(VarFromRecordset(TaskRows(rows))); }
  template <class A>
  void Attach(A& action) {
    action.SetDBGrid(&adapter);
    TVelParameters session;
    session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_schedule"));
    action.SetSessionParamstr(session.Str());
  }
};

// Of the four rows, row 2 is left out because its status is 3-完工 and row 3 because it already has
// device D1. Rows 1 and 4 are sent.
TEST(ScheduleTaskActionsTest, DevicesAreChosenForOpenRowsWithoutOne) {
  TTaskGrid t({{"1", "T-10", Sa("1-编制"), ""}, {"2", "T-20", Sa("3-完工"), ""}, {"3", "T-30", Sa("2-确认"), "D1"}, {"4", "T-40", Sa("2-确认"), ""}});
  Taps_schedule_choose_device action;
  t.Attach(action);
  t.server.Answer(QStringLiteral("aps_special"), QStringLiteral("ChooseDevice"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    // Both answers carry the message, but only row 4 gets result 0. Since the text is expected
    // once, it must be shown for a refusal and ignored on success.
    r.result = TVelParameters(call.Session).GetValue(QStringLiteral("rid")).toInt() == 4 ? 0 : 1;
    r.rststr = Sa("设备组“G”没有可用的设备。");
    return r;
  });
  // Counts the rows asked for, including the refused one, unlike Calculate, whose count leaves a
  // refusal out.
  EXPECT_EQ(action.Choose(nullptr), 2);
  ASSERT_EQ(t.server.CallCount(), 2);
  const TVelFakeCall first = t.server.Calls().front();
  EXPECT_EQ(TVelParameters(first.Session).GetValue(QStringLiteral("sVocno")).toString(), QStringLiteral("T-10"));
  EXPECT_EQ(TVelParameters(first.Record).GetValue(QStringLiteral("aps_schedule_sVocno")).toString(), QStringLiteral("T-10"));
  // The refusal of the last row is shown; the run had gone on.
  EXPECT_EQ(t.dialogs.Texts(), QStringList{Sa("设备组“G”没有可用的设备。")});
}

// Four rows hold two tasks, because T-10 and t-10 count as the same one whatever their case. One
// call per task is made, and its times go into every row of that task.
TEST(ScheduleTaskActionsTest, OneParallelCallPerTaskItsTimesInEveryRow) {
  TTaskGrid t({{"1", "T-10", "", ""}, {"2", "T-20", "", ""}, {"3", "t-10", "", ""}, {"4", "T-10", "", ""}});
  Taps_schedule_parallel action;
  t.Attach(action);
  t.server.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    r.result = 1;
    const bool first = TVelParameters(call.Session).GetValue(QStringLiteral("sVocno")).toString() == QStringLiteral("T-10");
    // The answer row says T-10 for both calls, yet row 2 must receive the times of the T-20 call.
    // The times therefore go to the task that was asked about, not to the sVocno in the answer.
    TVelRecordsetPtr rs = TaskRows({{"1", "T-10", "", ""}});
    rs->First();
    rs->SetCellValue(0, rs->FieldIndex(QStringLiteral("aps_schedule_nPrepareTime")), first ? 1 : 2);
    rs->SetCellValue(0, rs->FieldIndex(QStringLiteral("aps_schedule_nPlanTime")), first ? 5 : 3);
    rs->SetCellValue(0, rs->FieldIndex(QStringLiteral("aps_schedule_nFinishTime")), first ? 6 : 5);
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  EXPECT_EQ(action.Process(nullptr), 2);
  EXPECT_EQ(t.server.CallCount(), 2);
  EXPECT_EQ(TVelParameters(t.server.Calls().front().Session).GetValue(QStringLiteral("会话信息.操作名称")).toString(), Sa("并行处理"));
  const TVelRecordsetPtr rows = t.grid.DataSet();
  const int finish = rows->FieldIndex(QStringLiteral("aps_schedule_nFinishTime"));
  QList<double> finished;
  for (int r = 0; r < rows->RecordCount(); ++r) finished << rows->ValueAt(r, finish).toDouble();
  // In row order T-10, T-20, t-10, T-10: the first call's finish time 6 reaches rows 1, 3 and 4,
  // and the second call's 5 reaches row 2.
  EXPECT_EQ(finished, (QList<double>{6, 5, 6, 6}));
}

}  // namespace

namespace {

// 保存 of the chart against a recording server: only rows whose day moved
// are sent, with their new day and times; a refusal ends the save, which
// reports the failure, and the window keeps its moves.
TEST(ScheduleChartSaveTest, OnlyMovedRowsAreSentAndARefusalKeepsTheMoves) {
  TVelTestFakeServer server;
  TVelDialogRecorder dialogs;
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("aps_schedule_rid"), TVelFieldType::ftInteger);
  for (const char* f : {"dTrxDate", "dBeginDate", "dEndDate", "sMakeno"}) rs->AddField(QStringLiteral("aps_schedule_") + QString::fromLatin1(f), TVelFieldType::ftWideString, 20);
  rs->AppendRecord({1, QStringLiteral("2030-03-04"), QStringLiteral("2030-03-04 08:00"), QStringLiteral("2030-03-04 12:00"), QStringLiteral("M1")});
  rs->AppendRecord({2, QStringLiteral("2030-03-05"), QStringLiteral("2030-03-05 08:00"), QStringLiteral("2030-03-05 16:00"), QStringLiteral("M1")});
  rs->AppendRecord({3, QStringLiteral("2030-03-06"), QStringLiteral("2030-03-06 08:00"), QStringLiteral("2030-03-06 16:00"), QStringLiteral("M2")});
  TVELDBGrids grid;
  grid.Set_RecordSet(VarFromRecordset(rs));
  TVelGridActionAdapter adapter(&grid);
  TApsScheduleChart action;
  action.SetDBGrid(&adapter);
  TVelParameters session;
  session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_schedule"));
  action.SetSessionParamstr(session.Str());
  QVariant rec;
  server.Answer(QStringLiteral("sys_data"), QStringLiteral("update"), [](const TVelFakeCall& call) {
    TVelCallResult r;
    const TVelParameters p(call.Session);
    r.result = p.GetValue(QStringLiteral("rid")).toInt() == 2 ? 0 : 1;
    r.rststr = Sa("记录已被其他用户修改。");
    return r;
  });
  // The table the routine works on is the action's.
  dialogs.QueueModal([](QObject*) { return int(mrCancel); });
  // The queued modal cancels the window at once, so this run serves just to prepare the action for
  // SaveRows. The calls are cleared afterwards to keep the counts below to the save itself.
  action.Execute(rec);
  server.ClearCalls();
  // Each line reads rid=new day and they are handled in the order given. The second line for row 1
  // stands after the refused row 2, so a third call would show that the save had gone on.
  EXPECT_FALSE(action.SaveRows({QStringLiteral("3=2030-03-06"), QStringLiteral("1=2030-03-06"), QStringLiteral("9=2030-03-06"),
                                QStringLiteral("2=2030-03-07"), QStringLiteral("1=2030-03-08")},
                               nullptr));
  // Row 3 kept its day and was not sent; row 9 is not in the grid; row 2 was refused and the line after it not sent.
  ASSERT_EQ(server.CallCount(), 2);
  const TVelParameters first(server.Calls()[0].Session);
  EXPECT_EQ(first.GetValue(QStringLiteral("rid")).toInt(), 1);
  EXPECT_EQ(first.GetValue(QStringLiteral("dTrxDate")).toString(), QStringLiteral("2030-03-06"));
  // The day changes and the time of day stays: 08:00 to 12:00 on 4 March becomes 08:00 to 12:00 on
  // 6 March.
  EXPECT_EQ(first.GetValue(QStringLiteral("dBeginDate")).toString(), QStringLiteral("2030-03-06 08:00"));
  EXPECT_EQ(first.GetValue(QStringLiteral("dEndDate")).toString(), QStringLiteral("2030-03-06 12:00"));
  EXPECT_EQ(first.GetValue(QStringLiteral("会话信息.操作名称")).toString(), Sa("修改"));
  EXPECT_TRUE(dialogs.Texts().contains(Sa("记录已被其他用户修改。")));

  // The window: a failed save keeps HasChanged and the moves.
  Tfrm_aps_schedule_chart form;
  form.FormInit();
  form.SetScheduleInfos(VarFromRecordset(rs));
  form.Refresh();
  form.OnSaveGantt = [](const QStringList&) { return false; };
  form.GanttLayout.Dragged();
  // Dropping row 1 two days later, from the 4th to the 6th, takes row 2 along by the same two
  // days, from the 5th to the 7th, as both belong to M1. Row 3 belongs to M2 and is not among the
  // changes.
  form.GanttLayout.Drop(0, QDate(2030, 3, 6), TVelGanttMode::gmByMakeno, true);
  EXPECT_FALSE(form.SaveChanges());
  EXPECT_TRUE(form.GanttLayout.HasChanged());
  EXPECT_EQ(form.GanttLayout.ChangedItems(), (QStringList{QStringLiteral("1=2030-03-06"), QStringLiteral("2=2030-03-07")}));
  // The callback's result decides the outcome: false kept the moves for another try, true makes
  // SaveChanges succeed and clears the changed state.
  form.OnSaveGantt = [](const QStringList&) { return true; };
  EXPECT_TRUE(form.SaveChanges());
  EXPECT_FALSE(form.GanttLayout.HasChanged());
}

}  // namespace
