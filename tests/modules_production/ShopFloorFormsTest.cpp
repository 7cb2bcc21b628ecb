// The shop floor's hand-over windows against the recording fake server:
// stock-in of task tickets by quality rank, the material draw of a
// production notice and the process tasks of a notice.
#include "VelTestCaptureForms.h"
#include "VelTestDialogDriver.h"
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "modules/production/widgets/MesTaskCapture_frm.h"
#include "modules/production/widgets/mea_manufacture.h"
#include "modules/production/widgets/stk_trx_detail_capture_by_mcs_task_frm.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// These tests run the capture windows of the production modules with no real server and no user. A
// test opens a window on captured rows, scripts the fake server's answers and queues what the
// dialogs will do, then calls GenerateRecords. The scripting has to come first, because the
// dialogs open and the server is asked while that call runs. Afterwards the recorded calls show
// which inserts were asked for, and the grid shows whether the captured row was taken away or kept
// for another try. The last tests work on dialogs directly, without a capture window.
QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Names(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromLatin1(n);
  return out;
}

std::shared_ptr<TVelFunctionSchema> StockTarget() {
  return VelTestCaptureTarget(QStringLiteral("stk"), Names({"sRefno", "sWorker", "nRecQty", "sRank", "sPerson", "sItemCode"}));
}
std::shared_ptr<TVelFunctionSchema> DrawTarget() {
  return VelTestCaptureTarget(QStringLiteral("drw"), Names({"sPrevProc", "nMakeQty", "nDrawQty", "sItemPhase", "sItemName", "sItemCode"}));
}
std::shared_ptr<TVelFunctionSchema> TaskTarget() {
  return VelTestCaptureTarget(QStringLiteral("tsk"), Names({"sItemName", "sVocno", "sMakeno", "sProcNo", "sProcName"}));
}

// Field types follow the first letter of the name: "nRecQty" becomes a float, "sRank" a wide
// string of 60. Each value list is positional and must follow the order of Fields.
TVelRecordsetPtr Table(const QStringList& Fields, const QList<QVariantList>& Values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : Fields) rs->AddField(f, f.startsWith(u'n') ? TVelFieldType::ftFloat : TVelFieldType::ftWideString, 60);
  for (const QVariantList& r : Values) rs->AppendRecord(r);
  return rs;
}

// The defaults describe success, result 1 without a message. A refusal is built with result 0 and
// a text, as InsertsAnswer does.
TVelCallResult Answer(const TVelRecordsetPtr& rs, int result = 1, const QString& message = {}) {
  TVelCallResult r;
  r.result = result;
  r.rststr = message;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

// The task window with the selection function's grid made here.
class TTaskCapture : public TfrmMesTaskCapture {
public:
  void CreateProcSelSchema() override {
    // A second call keeps the schema already built, so pointers into its grid are not invalidated.
    if (FProcSelSchema) return;
    FProcSelSchema = std::make_unique<TVelFunctionSchema>();
    auto grid = std::make_unique<TVelGridInfo>();
    // One grid named "Default" with one visible column is enough here, since the process rows the
    // test answers carry just sProcName.
    grid->SetName(QStringLiteral("Default"));
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(QStringLiteral("sProcName"));
    column->SetCaption(FU("工序"));
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
    FProcSelSchema->Grids().Add(std::move(grid));
  }
};

class ShopFloorFormsTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterWorkflowClasses(); }

  // The session values of every named query of that name.
  int Queries(const QString& name) const {
    int n = 0;
    // The count runs over what was recorded since the last ClearCalls, so a test that wants the
    // queries of one step clears the calls right before it.
    for (const TVelFakeCall& c : FServer.Calls())
      n += c.Method == QStringLiteral("query") && TVelParameters(c.Session).GetValue(FU("会话信息.操作名称")).toString() == name;
    return n;
  }
  // Inserts answer a row of table T: "T_sVocno" as sent (numbered "RW-<n>"
  // when none was), "T_sMakeno" "MK-<n>" counting the stored rows; Refuse
  // names a value of RefuseField that is refused.
  void InsertsAnswer(const QString& T, const QString& RefuseField = {}, const QString& Refuse = {}) {
    // The handler is kept by the server and runs long after this method has returned, so the names
    // are captured by value. It reaches the counters through this, which holds because the fixture
    // owns the server.
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("insert"), [this, T, RefuseField, Refuse](const TVelFakeCall& c) {
      const TVelParameters s(c.Session);
      // The refusal returns before either counter moves, so a refused insert uses up no number. An
      // empty RefuseField switches refusing off, whereas an empty Refuse with a field given would
      // turn down inserts whose field is empty.
      if (!RefuseField.isEmpty() && s.GetValue(RefuseField).toString() == Refuse) return Answer(TVelRecordset::Create(), 0, FU("拒绝"));
      const QString vocno = s.GetValue(QStringLiteral("sVocno")).toString();
      // With T "tsk" and sVocno "RW-9" sent, the first insert is answered with tsk_sVocno "RW-9"
      // and tsk_sMakeno "MK-1". FNumbered moves only when no sVocno was sent, FStored on every
      // accepted insert.
      return Answer(Table({T + QStringLiteral("_sVocno"), T + QStringLiteral("_sMakeno")},
                          {{vocno.isEmpty() ? QStringLiteral("RW-%1").arg(++FNumbered) : vocno, QStringLiteral("MK-%1").arg(++FStored)}}));
    });
  }
  // A captured row leaves the grid once its records are written, so with one row captured 0 means
  // done and 1 means kept.
  int RowsLeft(Tfrm_sys_capture& Form) const { return Form.Grid()->DataSet()->RecordCount(); }

  // Server and recorder belong to the fixture, so they outlive the windows, which are locals of
  // the test bodies.
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  // Both counters start at 0 for each test because the framework builds a new fixture every time.
  // They run on between the cases of one table.
  int FNumbered = 0;
  int FStored = 0;
};

// The order matters: the captured rows list their values in it, as in RW-001, 王强, 20, GT-01.
const QStringList kTask = Names({"sRefno", "sWorker", "nRecQty", "sItemCode"});

TEST_F(ShopFloorFormsTest, StockInWritesOneRecordPerRankWithAQuantity) {
  struct Case {
    const char* What;
    // A null value stands for a field left empty and 0 for a typed zero. The cases mix both, and
    // neither may lead to an insert.
    QVariant Good, Work, Material;
    const char* Refused;  // the rank the server refuses
    // A refused insert is listed too, because these are the requests and not the stored records.
    QStringList Lines;    // "sRank nRecQty sPerson" of every insert asked for
    int Left;
    // When empty, the messages of the case are not checked.
    QString Said;         // the last message
  } const cases[] = {
      {"good only", 20, QVariant(), QVariant(), "", {FU("合格 20 王强")}, 0, {}},
      {"good and work scrap", 18, 2, QVariant(), "", {FU("合格 18 王强"), FU("工废 2 王强")}, 0, {}},
      {"every rank", 17, 2, 1, "", {FU("合格 17 王强"), FU("工废 2 王强"), FU("料废 1 王强")}, 0, {}},
      {"zero writes nothing", 0, 0, QVariant(), "", {}, 0, {}},
      {"a refused rank keeps the row", 18, 2, QVariant(), "工废", {FU("合格 18 王强"), FU("工废 2 王强")}, 1,
       FU("加工任务单 RW-001 的“工废”入库记录没有生成。")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    // The server and the recorder are shared by the cases, so calls and texts of the case before
    // would otherwise be counted again.
    FServer.ClearCalls();
    FDialogs.Clear();
    auto form = VelTestOpenCapture<Tfrm_stk_trx_detail_capture_by_mcs_task>(FServer, StockTarget, kTask,
                                                                            {{QStringLiteral("RW-001"), FU("王强"), 20, QStringLiteral("GT-01")}});
    // For the cases with no refused rank the value is empty, which would match only an insert
    // without a rank, and none is expected.
    InsertsAnswer(QStringLiteral("stk"), QStringLiteral("sRank"), FU(k.Refused));
    QString prompt, worker;
    QVariant offered;
    // The driver is queued before the window starts, since the dialog is modal and would otherwise
    // have nobody to answer it. What it reads is copied out and compared once the dialog is gone.
    DriveDialog<Tfrm_stk_trx_detail_capture_by_mcs_task_gaf>(FDialogs, [&](Tfrm_stk_trx_detail_capture_by_mcs_task_gaf& d) {
      EXPECT_EQ(d.windowTitle(), FU("入库"));
      prompt = d.lbl_prompt->text();
      worker = d.edt_sWorker->_Value().toString();
      // Read before the next line overwrites it: the window offers the full received quantity, 20,
      // as good.
      offered = d.flt_nHGQty->_Value();
      d.flt_nHGQty->Set_Value(k.Good);
      d.flt_nGFQty->Set_Value(k.Work);
      d.flt_nLFQty->Set_Value(k.Material);
      d.btnOK->click();
    });
    // BeforeGenerate comes ahead of GenerateRecords in both stock-in tests; the pair together
    // makes up one hand-over.
    form->BeforeGenerate();
    form->GenerateRecords(nullptr);
    EXPECT_EQ(prompt, FU("对加工任务单 RW-001 进行入库"));
    EXPECT_EQ(worker, FU("王强"));
    EXPECT_EQ(offered.toDouble(), 20);
    // For 17, 2 and 1 three inserts are expected in the order good, work scrap, material scrap,
    // each with the worker of the row as sPerson.
    EXPECT_EQ(VelTestInserted(FServer, Names({"sRank", "nRecQty", "sPerson"})), k.Lines);
    // One refused rank keeps the row even though the rank before it was accepted: 18 good pieces
    // are stored, 2 are refused, and 1 row is left.
    EXPECT_EQ(RowsLeft(*form), k.Left);
    // value() gives an empty string for an index out of range, so a case without any message fails
    // the comparison instead of reading past the list.
    if (!k.Said.isEmpty()) { EXPECT_EQ(FDialogs.Texts().value(FDialogs.Texts().size() - 1), k.Said); }
  }
}

TEST_F(ShopFloorFormsTest, StockInRefusesANegativeQuantityAndCancelLeavesTheRow) {
  Tfrm_stk_trx_detail_capture_by_mcs_task_gaf d;
  d.show();
  d.flt_nLFQty->Set_Value(-1);
  // The handler is called directly, without an event loop. A negative quantity in one field is
  // enough to hold the dialog open with a single message.
  d.btnOKClick();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(FDialogs.Texts(), QStringList{FU("数量不能为负数。")});
  // The same dialog accepts the corrected value while the other two quantities were never set by
  // the test.
  d.flt_nLFQty->Set_Value(1);
  d.btnOKClick();
  EXPECT_EQ(d.result(), int(mrOk));

  auto form = VelTestOpenCapture<Tfrm_stk_trx_detail_capture_by_mcs_task>(FServer, StockTarget, kTask,
                                                                          {{QStringLiteral("RW-001"), FU("王强"), 20, QStringLiteral("GT-01")}});
  FServer.ClearCalls();
  // Cancel has to stop the whole hand-over: no insert is sent and the row stays available in the
  // grid.
  DriveDialog<Tfrm_stk_trx_detail_capture_by_mcs_task_gaf>(FDialogs, [](Tfrm_stk_trx_detail_capture_by_mcs_task_gaf& dialog) {
    dialog.btnCancel->click();
  });
  form->BeforeGenerate();
  form->GenerateRecords(nullptr);
  EXPECT_TRUE(VelTestInserted(FServer, Names({"sRank"})).isEmpty());
  EXPECT_EQ(RowsLeft(*form), 1);
}

// The captured rows of the notice test list their values in this order, sPrevProc first.
const QStringList kNotice = Names({"sPrevProc", "nMakeQty", "sItemName", "sItemCode"});

TEST_F(ShopFloorFormsTest, ANoticeDrawsThePreviousProcessOrTheBomChildren) {
  // The cases cover both sources of a draw. With a previous process the notice's own item is
  // drawn: WJG-01, quantity 20, phase 下料. Without one, the children answered by the server are
  // drawn with their own nDrawQty and no phase.
  struct Case {
    const char* What;
    const char* PrevProc;
    QList<QVariantList> Children;  // sItemCode, nDrawQty
    const char* Refused;           // a child item whose insert is refused
    QStringList Lines;             // "sItemCode nDrawQty sItemPhase"
    // Queries counts the requests for children: 0 when a previous process makes them needless, 1
    // otherwise, even if the answer is empty.
    int Queries, Left;
    QString Said;
  } const cases[] = {
      {"a previous process: its item", "下料", {}, "", {FU("WJG-01 20 下料")}, 0, 0, {}},
      {"blanks are no process: the BOM children", "  ", {{QStringLiteral("GT-01"), 20}, {QStringLiteral("CT-01"), 60}}, "",
       {FU("GT-01 20 -"), FU("CT-01 60 -")}, 1, 0, {}},
      {"no BOM: the message", "", {}, "", {}, 1, 1, FU("尚未为产品“文件柜”定义产品料单，无法进行领料。")},
      {"a refused child fails the row", "", {{QStringLiteral("GT-01"), 20}, {QStringLiteral("CT-01"), 60}}, "GT-01",
       {FU("CT-01 60 -")}, 1, 1, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    FDialogs.Clear();
    auto form = VelTestOpenCapture<TfrmMesNotifyDrawCapture>(FServer, DrawTarget, kNotice,
                                                             {{FU(k.PrevProc), 20, FU("文件柜"), QStringLiteral("WJG-01")}});
    // Cleared after the window has opened, so that only the calls made by GenerateRecords are
    // counted below.
    FServer.ClearCalls();
    const TVelRecordsetPtr children = Table(Names({"sItemCode", "nDrawQty"}), k.Children);
    // The captured pointer keeps the rows alive for the handler. Each answer is a clone, so
    // nothing the window does to its recordset changes the next answer.
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [children](const TVelFakeCall&) { return Answer(children->Clone()); });
    InsertsAnswer(QStringLiteral("drw"), QStringLiteral("sItemCode"), QString::fromLatin1(k.Refused));
    // Queued ahead of GenerateRecords, which asks the question while it runs.
    FDialogs.QueueAnswer(mrNo);  // no input form
    form->GenerateRecords(nullptr);
    QStringList stored;
    for (const TVelFakeCall& c : FServer.Calls()) {
      const TVelParameters s(c.Session);
      // The refused item is left out here, so Lines holds what was stored and not what was asked
      // for.
      if (c.Method == QStringLiteral("insert") && s.GetValue(QStringLiteral("sItemCode")).toString() != QString::fromLatin1(k.Refused))
        stored << QStringLiteral("%1 %2 %3").arg(s.GetValue(QStringLiteral("sItemCode")).toString(), s.GetValue(QStringLiteral("nDrawQty")).toString(),
                                                  s.Exists(QStringLiteral("sItemPhase")) ? s.GetValue(QStringLiteral("sItemPhase")).toString() : QStringLiteral("-"));
    }
    EXPECT_EQ(stored, k.Lines);
    EXPECT_EQ(Queries(FU("子件查询")), k.Queries);
    // The refusal of GT-01 does not stop CT-01 from being stored, yet the row stays because one of
    // its children failed.
    EXPECT_EQ(RowsLeft(*form), k.Left);
    if (!k.Said.isEmpty()) { EXPECT_TRUE(FDialogs.Texts().contains(k.Said)) << FDialogs.Texts().join(u'|').toStdString(); }
  }
}

TEST_F(ShopFloorFormsTest, TasksOfOneRoutingCarryTheNumbersOfThePreviousTask) {
  // The captured sVocno and sMakeno give the first task its numbers; without these fields there
  // would be nothing for it to carry.
  const QStringList fields = Names({"sItemName", "sVocno", "sMakeno"});
  auto form = VelTestOpenCapture<TTaskCapture>(FServer, TaskTarget, fields, {{FU("文件柜"), QStringLiteral("RW-9"), QStringLiteral("MK-9")}});
  FServer.ClearCalls();
  // Exactly one routing, so the window can go on to the processes without asking which to take.
  const TVelRecordsetPtr routings = Table(Names({"sProcNo", "sDescr"}), {{QStringLiteral("GY-01"), FU("标准工艺")}});
  const TVelRecordsetPtr processes =
      Table(Names({"sProcName"}), {{FU("焊接")}, {FU("喷涂")}, {FU("装配")}});
  // The name of the query decides the answer: the routing query gets the routings, any other query
  // the three processes.
  FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [&](const TVelFakeCall& c) {
    const QString name = TVelParameters(c.Session).GetValue(FU("会话信息.操作名称")).toString();
    return Answer(name == FU("工序编号查询") ? routings->Clone() : processes->Clone());
  });
  InsertsAnswer(QStringLiteral("tsk"));
  FDialogs.QueueAnswer(mrNo);  // no input form
  // One routing: no "工序选择"; every process ticked in the selection.
  FDialogs.QueueModal([](QObject* o) {
    auto* f = qobject_cast<Tfrm_sys_recordset_sel*>(o);
    EXPECT_NE(f, nullptr);
    // The expectation above records the failure but does not stop the handler, so this return
    // keeps the null pointer from being used.
    if (!f) return int(mrCancel);
    const TVelRecordsetPtr rows = f->Grid()->DataSet();
    // The tick is written straight into the selection column of the grid's recordset, in place of
    // a click on each row.
    for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldIndex(QStringLiteral("selectcol")), true);
    return int(mrOk);
  });
  form->GenerateRecords(nullptr);
  // One modal window means that the process selection was shown and the routing choice was not.
  EXPECT_EQ(FDialogs.ModalCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  // The first task carries the captured numbers, the next ones those the
  // task before was stored under.
  EXPECT_EQ(VelTestInserted(FServer, Names({"sProcName", "sVocno", "sMakeno"})),
            (QStringList{FU("焊接 RW-9 MK-9"), FU("喷涂 RW-9 MK-1"), FU("装配 RW-9 MK-2")}));
  EXPECT_EQ(Queries(FU("需生成任务查询")), 1);
  EXPECT_EQ(RowsLeft(*form), 0);
}

TEST_F(ShopFloorFormsTest, AProductWithoutRoutingsOrAChoiceCancelledMakesNoTasks) {
  const QStringList fields = Names({"sItemName"});
  struct Case {
    const char* What;
    // The number of routings picks the path: none ends with a message, two open the choice.
    QList<QVariantList> Routings;
    QString Said;
  } const cases[] = {
      {"no routing", {}, FU("未发现产品 文件柜 的工序定义信息。")},
      {"two routings, 工序选择 cancelled", {{QStringLiteral("GY-01"), FU("标准")}, {QStringLiteral("GY-02"), FU("简化")}}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    FDialogs.Clear();
    auto form = VelTestOpenCapture<TTaskCapture>(FServer, TaskTarget, fields, {{FU("文件柜")}});
    FServer.ClearCalls();
    const TVelRecordsetPtr routings = Table(Names({"sProcNo", "sDescr"}), k.Routings);
    // The same rows answer every query, which is enough because neither case gets beyond the
    // routings.
    FServer.Answer(QStringLiteral("sys_data"), QStringLiteral("query"), [routings](const TVelFakeCall&) { return Answer(routings->Clone()); });
    FDialogs.QueueAnswer(mrNo);  // no input form
    // The driver is queued only for the case that opens the dialog; for the other it would be left
    // waiting unused.
    if (k.Routings.size() > 1)
      DriveDialog<Tfrm_mes_task_proc_sel>(FDialogs, [](Tfrm_mes_task_proc_sel& d) {
        EXPECT_EQ(d.windowTitle(), FU("工序选择"));
        EXPECT_EQ(d.lvItems->topLevelItemCount(), 2);
        d.BitBtn2->click();
      });
    form->GenerateRecords(nullptr);
    // Both cases stop before the processes are asked for, so no task can be made and the captured
    // row is kept.
    EXPECT_EQ(Queries(FU("需生成任务查询")), 0);
    EXPECT_EQ(RowsLeft(*form), 1);
    if (!k.Said.isEmpty()) { EXPECT_TRUE(FDialogs.Texts().contains(k.Said)) << FDialogs.Texts().join(u'|').toStdString(); }
  }
}

TEST_F(ShopFloorFormsTest, TheRoutingChoiceConfirmsOnlyWithARowSelected) {
  Tfrm_mes_task_proc_sel d;
  // The routings must be set before FormInit, which fills the list from them.
  d.SetProcDefines(VarFromRecordset(Table(Names({"sProcNo", "sDescr"}), {{QStringLiteral("GY-01"), FU("标准")}, {QStringLiteral("GY-02"), FU("简化")}})));
  d.FormInit();
  d.show();
  EXPECT_FALSE(d.btn_ok->isEnabled());
  // Calling the handler directly gets round the disabled button and shows that it checks the
  // selection itself.
  d.btn_okClick();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.SelectedProcNo(), QString());
  // Selecting the second row enables OK and makes its number, GY-02, the result.
  d.lvItems->setCurrentItem(d.lvItems->topLevelItem(1));
  EXPECT_TRUE(d.btn_ok->isEnabled());
  EXPECT_EQ(d.SelectedProcNo(), QStringLiteral("GY-02"));
  // A double click on a row confirms as OK does and ends the dialog with mrOk.
  emit d.lvItems->itemDoubleClicked(d.lvItems->topLevelItem(1), 0);
  EXPECT_EQ(d.result(), int(mrOk));

  // A recognisable start value shows that a cancelled choice leaves the caller's variable
  // untouched.
  QString chosen = QStringLiteral("keep");
  DriveDialog<Tfrm_mes_task_proc_sel>(FDialogs, [](Tfrm_mes_task_proc_sel& dialog) { dialog.BitBtn2->click(); });
  EXPECT_FALSE(SelectTaskProcess(QVariant(), d.ProcDefines(), chosen));
  EXPECT_EQ(chosen, QStringLiteral("keep"));
}

TEST_F(ShopFloorFormsTest, TheMeasuringWindowReadsItsPortAndSettings) {
  // The settings come as XML. The cases use config and x as the outer element, and both are read
  // alike.
  const QString even = FU("<config><rate>9600</rate><parity>偶数</parity><databit>8</databit><stopbit>1</stopbit></config>");
  struct Case {
    const char* What;
    QString Port, Parameter;
    // The number behind "COM" in either letter case, so "com3" gives 3. 0 means that no usable
    // port was named.
    int ComPort;
    // Rate, parity letter, data bits and stop bits joined by commas. 偶数 gives E, 奇数 gives O and an
    // unknown word N; a missing rate leaves the whole text empty.
    QString Settings;
    QStringList Said;
  } const cases[] = {
      {"com3 in small letters", QStringLiteral("com3"), even, 3, QStringLiteral("9600,E,8,1"), {}},
      {"COM alone", QStringLiteral("COM"), even, 0, QStringLiteral("9600,E,8,1"), {FU("错误的端口号：COM")}},
      {"not a COM port", QStringLiteral("LPT1"), even, 0, QStringLiteral("9600,E,8,1"), {FU("错误的端口号：LPT1")}},
      {"odd parity", QStringLiteral("COM9"),
       FU("<x><rate>4800</rate><parity>奇数</parity><databit>7</databit><stopbit>2</stopbit></x>"), 9, QStringLiteral("4800,O,7,2"), {}},
      {"an unknown parity word", QStringLiteral("COM9"),
       FU("<x><rate>9600</rate><parity>随便</parity><databit>8</databit><stopbit>1</stopbit></x>"), 9, QStringLiteral("9600,N,8,1"), {}},
      {"no rate", QStringLiteral("COM9"), FU("<x><parity>偶数</parity><databit>8</databit><stopbit>1</stopbit></x>"), 9, QString(),
       {FU("错误的串口通讯参数定义。")}},
      {"no XML", QStringLiteral("COM9"), QStringLiteral("9600,E,8,1"), 9, QString(), {FU("错误的串口通讯参数定义。")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    FDialogs.Clear();
    Tfrm_mea_manufacture_measure w;
    // Both values have to be in place before FormInit, which reads them and reports what it can't
    // use.
    w.Port = k.Port;
    w.Parameter = k.Parameter;
    w.FormInit();
    EXPECT_EQ(w.ComPort(), k.ComPort);
    // Port and settings are judged apart: a bad port still yields "9600,E,8,1", and bad settings
    // still leave port 9.
    EXPECT_EQ(w.ComSettings(), k.Settings);
    // The whole list is compared, so an extra message fails a case just as a missing one does.
    EXPECT_EQ(FDialogs.Texts(), k.Said);
    // Unusable: no reading, nothing loaded, the edit empty.
    if (k.ComPort == 0 || k.Settings.isEmpty()) {
      w.TakeReading();
      EXPECT_TRUE(w.edt_nMakeQty->text().isEmpty());
    }
  }
}

TEST_F(ShopFloorFormsTest, AnEmptyQuantityStoresNothing) {
  Tfrm_mea_manufacture_measure w;
  int stored = 0;
  // The action counts its calls and returns false.
  w.Action = [&stored](QObject*) {
    ++stored;
    return false;
  };
  w.btn_okClick();
  EXPECT_EQ(stored, 0);
  w.edt_nMakeQty->Set_Value(3.5);
  w.btn_okClick();
  // The quantity survives an action that returned false, so a second click stores again and the
  // count reaches 2.
  w.btn_okClick();
  EXPECT_EQ(stored, 2);
}

}  // namespace
