// The hand-over window's run over ticked rows, against a recording fake
// server: which rows leave the grid, the group bookkeeping, the capture
// parameters of a row, the input dialog, interactive rows, an abort and the
// global values after a raise.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_capture_gaf_frm.h"
#include "workflow/widgets/sys_capture_session_frm.h"
#include "runtime/widgets/VelFilterManager.h"

#include <QCheckBox>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the hand-over window and its interactive session window against a fake server held by the
// fixture. A test builds a capture schema and source rows, Open turns them into a window whose
// queries answer with those rows, Start loads and ticks them, and GenerateRecords does the run.
// Results are read from the rows left in the grid, the recorded inserts and the texts the dialog
// recorder kept. Answers and modal handlers have to be queued before GenerateRecords, because the
// run asks while it works. Tests that look at one row's parameters put OnGenerate in place of the
// real insert.
QString WU(const char* utf8) { return QString::fromUtf8(utf8); }

// The target: table tgt with a text, a quantity, a bill number, a memo and
// a bound field.
std::shared_ptr<TVelFunctionSchema> MakeTargetSchema(bool WithInputForm) {
  auto schema = std::make_shared<TVelFunctionSchema>();
  TVelDataInfo* data = schema->DefaultDataObject();
  data->SetName(WU("tgt"));
  data->SetTableName(WU("tgt"));
  for (const auto& [field, type] : {std::pair{"sCode", "字符串"}, std::pair{"nQty", "数量"}, std::pair{"sBillNo", "字符串"},
                                     std::pair{"sNote", "文本"}, std::pair{"sBound", "字符串"}, std::pair{"sZero", "字符串"}}) {
    auto e = std::make_unique<TVelElementInfo>();
    e->SetTableName(WU("tgt"));
    e->SetFieldName(WU(field));
    // Table, underscore, field: sBillNo becomes tgt_sBillNo. The group test's server answer names
    // its columns the same way, and the value comes back to later rows as plain sBillNo.
    e->SetFullName(WU("tgt_") + WU(field));
    e->SetCaption(WU(field));
    e->SetDataType(WU(type));
    e->SetMaxLength(100);
    data->AddElement(std::move(e));
  }
  // The input dialog test is the only one that asks for this form.
  if (WithInputForm) {
    auto form = std::make_unique<TVelFormInfo>();
    form->SetName(WU("GAF"));
    schema->Forms().Add(WU("GAF"), std::move(form));
  }
  // These values are merged into the window's own global parameters during a run, so the function
  // name here replaces that of the capture function until the run ends.
  TVelParameters g;
  g.SetValue(WU("功能信息.功能名称"), WU("目标功能"));
  g.SetValue(WU("数据信息.表名"), WU("tgt"));
  schema->SetGlobalParamstr(g.Str());
  return schema;
}

// The capture function: grid over src_*, mappings as the script writes them.
std::shared_ptr<TVelFunctionSchema> CaptureSchema(const QList<QStringList>& Mappings, const QString& GroupBy = {}) {
  // A mapping is target field, source expression and kind. "$src_code" reads a column, "-$src_qty"
  // reads it with the sign reversed, and a text without the dollar sign is a constant. The kind 交互
  // marks a field whose value is chosen in a dialog.
  auto schema = std::make_shared<TVelFunctionSchema>();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(WU("Default"));
  for (const char* name : {"src_rid", "src_code", "src_qty", "src_g1", "src_g2", "src_batch"}) {
    auto column = std::make_unique<TVelGridColumnInfo>();
    // The names equal the field names in SourceRows; a column finds its data by this name.
    column->SetFullName(WU(name));
    column->SetCaption(WU(name));
    column->SetVisible(true);
    grid->AddColumn(std::move(column));
  }
  schema->Grids().Add(std::move(grid));
  schema->CaptureInfo().SetTargetFunction(WU("目标功能"));
  for (const QStringList& m : Mappings) schema->CaptureInfo().Mappings().AddMapping(m.value(0), m.value(1), m.value(2));
  // Grouping is an ordinary parameter whose value lists the fields with semicolons, as in
  // "src_g1;src_g2". Without a GroupBy the parameter is absent, not empty.
  if (!GroupBy.isEmpty()) {
    auto p = std::make_unique<TVelParameterInfo>();
    p->SetName(WU("分组条件"));
    p->SetValue(GroupBy);
    schema->Parameters().Add(std::move(p));
  }
  return schema;
}

// Rows of the source: rid, code, qty (Null for an empty text), g1, g2.
QVariant SourceRows(const QList<QVariantList>& Rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(WU("src_rid"), TVelFieldType::ftInteger);
  rs->AddField(WU("src_code"), TVelFieldType::ftWideString, 20);
  rs->AddField(WU("src_qty"), TVelFieldType::ftFloat);
  rs->AddField(WU("src_g1"), TVelFieldType::ftWideString, 20);
  rs->AddField(WU("src_g2"), TVelFieldType::ftWideString, 20);
  rs->AddField(WU("src_batch"), TVelFieldType::ftWideString, 20);
  // Taken by value because the row is padded here: {1} becomes the rid and five invalid variants,
  // so that every record has a value for each of the six fields.
  for (QVariantList r : Rows) {
    while (r.size() < 6) r << QVariant();
    rs->AppendRecord(r);
  }
  return VarFromRecordset(rs);
}

// A window whose target schema is built here; GenerateRecord can be
// replaced by the test.
class TTestCapture : public Tfrm_sys_capture {
public:
  // Read when the window creates its target schema, so a test sets it before calling Start.
  bool WithInputForm = false;
  // When empty, the window's own GenerateRecord runs and sends the insert. When set, it sees the
  // window after the row's capture parameters are made; returning true lets the row leave the
  // grid, and the reference asks the run to stop.
  std::function<bool(TTestCapture&, bool&)> OnGenerate;
  void CreateTargetSchema() override { FTargetSchema = MakeTargetSchema(WithInputForm); }
  bool GenerateRecord(bool& Abort) override {
    return OnGenerate ? OnGenerate(*this, Abort) : Tfrm_sys_capture::GenerateRecord(Abort);
  }
};

class CaptureWindowTest : public ::testing::Test {
protected:
  // Runs before each test in the same process, so registering the classes again has to be
  // harmless.
  void SetUp() override { RegisterWorkflowClasses(); }

  // A window on these rows, every one of them ticked.
  std::unique_ptr<TTestCapture> Open(const std::shared_ptr<TVelFunctionSchema>& Schema, const QVariant& Rows,
                                     const QVariant& Global = QVariant()) {
      // The rows are captured by value because the answer is called long after Open has returned.
      // It stays in force until a test gives another answer for the same query.
      FServer.Answer(WU("sys_data"), WU("query"), [Rows](const TVelFakeCall&) {
      TVelCallResult r;
      r.result = 1;
      // Each query gets its own clone. The window ticks and removes rows in the recordset it
      // shows, and those changes must not reach the rows a later query answers with.
      r.rstrs = VarFromRecordset(VarToRecordset(Rows)->Clone());
      return r;
    });
    // The window is configured but not initialised, which leaves a test room to set WithInputForm
    // or OnGenerate, or to call FormInit itself where it expects an error.
    auto form = std::make_unique<TTestCapture>();
    form->SetGlobalParamstr(Global);
    form->SetCaptureSchema(Schema);
    return form;
  }
  // The order matters: FormInit prepares the window, RefreshData fetches the rows, and only then
  // is there anything to tick.
  void Start(TTestCapture& Form) {
    Form.FormInit();
    Form.RefreshData();
    const TVelRecordsetPtr rows = Form.Grid()->DataSet();
    // The source rows have no selectcol of their own; the window has added it by now.
    for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldIndex(WU("selectcol")), true);
  }
  // Copies of the recorded inserts in the order they were sent; queries and other calls are passed
  // over.
  std::vector<TVelFakeCall> Inserts() const {
    std::vector<TVelFakeCall> out;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method.compare(WU("insert"), Qt::CaseInsensitive) == 0) out.push_back(c);
    return out;
  }
  // Identifies rows by rid and not by position, because positions shift as finished rows are
  // removed.
  static QList<qint64> RidsLeft(TTestCapture& Form) {
    QList<qint64> out;
    const TVelRecordsetPtr rows = Form.Grid()->DataSet();
    for (int r = 0; r < rows->RecordCount(); ++r) out << rows->IntegerAt(r, rows->FieldIndex(WU("src_rid")));
    return out;
  }

  // The test framework builds a new fixture for each test, so the recorded calls and texts read
  // here belong to the running test.
  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

TEST_F(CaptureWindowTest, AFailedRowStaysTickedWhileTheOthersLeaveTheGrid) {
  auto form = Open(CaptureSchema({{WU("sCode"), WU("$src_code"), QString()}}),
                   SourceRows({{1, WU("a")}, {2, WU("b")}, {3, WU("c")}}));
  int calls = 0;
  FServer.Answer(WU("sys_data"), WU("insert"), [&calls](const TVelFakeCall&) {
    TVelCallResult r;
    // The results over the three calls are 1, 0, 1, so rid 2 is the row that fails. The text goes
    // only with the failure.
    r.result = ++calls == 2 ? 0 : 1;
    r.rststr = r.result ? QString() : WU("第二行写不进去");
    return r;
  });
  Start(*form);
  FDialogs.QueueAnswer(mrNo);  // no input dialog
  form->GenerateRecords(nullptr);
  // Three calls, not two: a refused row does not end the run.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(RidsLeft(*form), QList<qint64>{2});
  const TVelRecordsetPtr rows = form->Grid()->DataSet();
  // With rids 1 and 3 gone, rid 2 has moved to index 0. Its tick is kept, so another run would
  // take it again.
  EXPECT_TRUE(rows->BooleanAt(0, rows->FieldIndex(WU("selectcol"))));
  EXPECT_TRUE(form->HasGenRecords());
  EXPECT_TRUE(FDialogs.Texts().contains(WU("第二行写不进去")));  // the service's own warning
  // Each insert is one record of the target, made by hand-over.
  for (const TVelFakeCall& c : Inserts()) {
    TVelParameters s(c.Session);
    EXPECT_EQ(s.GetValue(WU("hCMode")).toString(), WU("交接"));
    EXPECT_EQ(s.GetValue(WU("会话信息.操作名称")).toString(), WU("增加"));
    EXPECT_EQ(s.GetValue(WU("会话信息.操作表名")).toString(), WU("tgt"));
    // While the run lasts, the global parameters sent to the server name the target function and
    // not the capture function.
    EXPECT_EQ(TVelParameters(c.Global).GetValue(WU("功能信息.功能名称")).toString(), WU("目标功能"));
  }
}

TEST_F(CaptureWindowTest, LaterRowsOfAGroupTakeWhatItsFirstRecordReturned) {
  // The two groups alternate: rows 1 and 3 are A/X, rows 2 and 4 are B/Y. A run that remembered
  // only the latest returned record would hand N2 to row 3; the expected N1 shows that each group
  // keeps its own.
  auto form = Open(CaptureSchema({{WU("sCode"), WU("$src_code"), QString()}}, WU("src_g1;src_g2")),
                   SourceRows({{1, WU("a"), 1, WU("A"), WU("X")},
                               {2, WU("b"), 1, WU("B"), WU("Y")},
                               {3, WU("c"), 1, WU("A"), WU("X")},
                               {4, WU("d"), 1, WU("B"), WU("Y")}}));
  int calls = 0;
  FServer.Answer(WU("sys_data"), WU("insert"), [&calls](const TVelFakeCall&) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(WU("tgt_sBillNo"), TVelFieldType::ftWideString, 20);
    rs->AddField(WU("tgt_sCode"), TVelFieldType::ftWideString, 20);
    // The bill number counts the calls, N1 to N4. The returned code is a marker that must not turn
    // up in a later insert, because sCode is mapped.
    rs->AppendRecord({WU("N%1").arg(++calls), WU("returned")});
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  Start(*form);
  FDialogs.QueueAnswer(mrNo);
  form->GenerateRecords(nullptr);
  const std::vector<TVelFakeCall> inserts = Inserts();
  // Asserted, since the loop below indexes four elements.
  ASSERT_EQ(inserts.size(), 4u);
  // The first row of each group is sent without a bill number. Row 3 takes N1 from row 1, and row
  // 4 takes N2 from row 2.
  const QStringList bills{QString(), QString(), WU("N1"), WU("N2")};
  for (int i = 0; i < 4; ++i) {
    TVelParameters s(inserts[i].Session);
    SCOPED_TRACE(i);
    EXPECT_EQ(s.GetValue(WU("sBillNo")).toString(), bills[i]);
    // The mapping replaces the group's value of the same field.
    EXPECT_EQ(s.GetValue(WU("sCode")).toString(), QString(QChar(u'a' + i)));
  }
  EXPECT_TRUE(RidsLeft(*form).isEmpty());
}

// The capture parameters of one row, as GenerateRecord sees them.
TEST_F(CaptureWindowTest, MappingsAndBindingsMakeTheCaptureParameters) {
  // The bindings cover three outcomes: a field no mapping fills, a value of "0", and a field that
  // a mapping fills as well.
  TVelParameters global;
  global.SetValue(WU("参数绑定.sBound"), WU("绑定值"));
  global.SetValue(WU("参数绑定.sZero"), WU("0"));
  global.SetValue(WU("参数绑定.sCode"), WU("不用"));
  auto form = Open(CaptureSchema({{WU("sCode"), WU("$src_code"), QString()},
                                  {WU("nQty"), WU("-$src_qty"), QString()},
                                  {WU("sMissing"), WU("$src_nothere"), QString()},
                                  {WU("sConst"), WU("常量"), QString()},
                                  {WU("sEmpty"), QString(), QString()}}),
                   SourceRows({{1, WU("a"), 12.5}, {2, WU("b"), VarNull()}}), global.Str());
  QList<QVariant> seen;
  form->OnGenerate = [&seen](TTestCapture& f, bool&) {
    // The text is taken at each call because the window makes the parameters anew for each row;
    // reading them after the run would not show both rows.
    seen << f.CaptureParam().Str();
    return true;
  };
  Start(*form);
  FDialogs.QueueAnswer(mrNo);
  form->GenerateRecords(nullptr);
  ASSERT_EQ(seen.size(), 2);
  const TVelParameters first(seen[0]), second(seen[1]);
  struct TCase {
    // References, so first and second have to outlive the table.
    const TVelParameters& p;
    const char* name;
    // Tells "set to nothing" from "not set": nQty of the second row exists without a value, while
    // sMissing does not exist at all.
    bool exists;
    QVariant value;
  } cases[] = {
      {first, "sCode", true, WU("a")},         // a bound value never replaces a mapped one
      {first, "nQty", true, -12.5},            // reversed
      {second, "nQty", true, QVariant()},      // Null stays Null
      {first, "sMissing", false, QVariant()},  // a field the rows lack sets nothing
      {first, "sConst", true, WU("常量")},
      {first, "sEmpty", true, QString()},      // a constant is set even when empty
      {first, "sBound", true, WU("绑定值")},   // an empty field takes its binding
      {first, "sZero", false, QVariant()},     // a binding of "0" is ignored
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.p.Exists(WU(t.name)), t.exists);
    // Numbers are compared as numbers and the rest as text. An invalid variant turns into an empty
    // text, which is how the Null quantity is compared.
    if (t.value.typeId() == QMetaType::Double)
      EXPECT_DOUBLE_EQ(t.p.GetValue(WU(t.name)).toDouble(), t.value.toDouble());
    else if (t.exists) {
      EXPECT_EQ(t.p.GetValue(WU(t.name)).toString(), t.value.toString());
    }
  }
}

TEST_F(CaptureWindowTest, TheInputDialogFollowsTheAnswerAndItsCheckBox) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    // The "no" pass leaves its queued modal handler unused, so the next pass starts from a cleared
    // recorder.
    FDialogs.Clear();
    auto form = Open(CaptureSchema({{WU("sCode"), WU("$src_code"), QString()}}),
                     SourceRows({{1, WU("a")}, {2, WU("b")}, {3, WU("c")}}));
    form->WithInputForm = true;
    int made = 0;
    // Counts the rows and returns true for each of them.
    form->OnGenerate = [&made](TTestCapture&, bool&) { return ++made > 0; };
    Start(*form);
    FDialogs.QueueAnswer(yes ? mrYes : mrNo);
    // The first dialog: "不再显示该画面" ticked.
    FDialogs.QueueModal([](QObject* dialog) {
      auto* gaf = dynamic_cast<Tfrm_sys_capture_gaf*>(dialog);
      EXPECT_NE(gaf, nullptr);
      if (gaf) {
        EXPECT_EQ(gaf->windowTitle(), WU("输入"));
        EXPECT_EQ(gaf->NotRemindBox()->text(), WU("直接进行处理，不再显示该画面"));
        // One tick has to hold for the rest of the run: three rows are made, yet one modal is
        // expected.
        gaf->SetNotRemind(true);
      }
      return int(mrOk);
    });
    form->GenerateRecords(nullptr);
    EXPECT_EQ(FDialogs.ModalCount(), yes ? 1 : 0);
    // The answer decides about the dialog alone; the three records are made either way.
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(FDialogs.Texts().contains(WU("数据生成前，是否需要显示交互画面？")));
  }
}

TEST_F(CaptureWindowTest, ThreeInteractiveRowsMakeThreeRecordsBeforeTheSourceRowLeaves) {
  TVelParameters global;
  // The system's name is the prefix of the next key: 所属系统 is 测试, so the logic is looked up under
  // 测试.交互逻辑.
  global.SetValue(WU("功能信息.所属系统"), WU("测试"));
  global.SetValue(WU("测试.交互逻辑"), WU("选择批次"));
  auto form = Open(CaptureSchema({{WU("sCode"), WU("$src_code"), QString()}, {WU("sBillNo"), WU("$src_batch"), WU("交互")}}),
                   SourceRows({{1, WU("a")}, {2, WU("b")}}), global.Str());
  Start(*form);
  // The interactive column is no column of the grid.
  EXPECT_LT(form->DataGrid()->FindColumnByFieldName(WU("src_batch")), 0);
  EXPECT_GE(form->DataGrid()->FindColumnByFieldName(WU("src_code")), 0);
  // Replaced only after Start, so the grid was still filled by the answer from Open. From here on
  // the queries come from the run, and one with another operation name gets success without rows.
  FServer.Answer(WU("sys_data"), WU("query"), [](const TVelFakeCall& c) {
    TVelCallResult r;
    r.result = 1;
    if (TVelParameters(c.Session).GetValue(WU("会话信息.操作名称")).toString() == WU("选择批次")) {
      TVelRecordsetPtr rs = TVelRecordset::Create();
      // Upper case on purpose against the mapping's $src_batch: the expected "aP1" requires a
      // lookup that ignores case.
      rs->AddField(WU("SRC_BATCH"), TVelFieldType::ftWideString, 20);
      for (const char* b : {"P1", "P2", "P3"}) rs->AppendRecord({WU(b)});
      r.rstrs = VarFromRecordset(rs);
    }
    return r;
  });
  int interactive = 0;
  // Stands in for the user in the session window. An unexpected dialog is cancelled, so the test
  // fails without working on the wrong type.
  const auto tickAll = [&interactive](QObject* dialog) {
    auto* session = dynamic_cast<Tfrm_sys_capture_session*>(dialog);
    EXPECT_NE(session, nullptr);
    if (!session) return int(mrCancel);
    ++interactive;
    EXPECT_EQ(session->windowTitle(), WU("交接"));
    const TVelRecordsetPtr rows = session->Grid()->DataSet();
    for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldIndex(WU("selectcol")), true);
    return int(mrOk);
  };
  // Queued twice, because the choice is made once for each of the two source rows.
  FDialogs.QueueModal(tickAll);
  FDialogs.QueueModal(tickAll);
  QStringList made;
  QList<int> rowsWhileMade;
  form->OnGenerate = [&](TTestCapture& f, bool&) {
    made << f.CaptureParam().GetValue(WU("sCode")).toString() + f.CaptureParam().GetValue(WU("sBillNo")).toString();
    // Taken while a record is being made, to see when the source row goes. Row a is still listed
    // for its three batches, hence 2, 2, 2; it leaves before b begins, hence 1, 1, 1.
    rowsWhileMade << f.Grid()->DataSet()->RecordCount();
    return true;
  };
  FDialogs.QueueAnswer(mrNo);
  form->GenerateRecords(nullptr);
  EXPECT_EQ(interactive, 2);
  EXPECT_EQ(made, (QStringList{WU("aP1"), WU("aP2"), WU("aP3"), WU("bP1"), WU("bP2"), WU("bP3")}));
  EXPECT_EQ(rowsWhileMade, (QList<int>{2, 2, 2, 1, 1, 1}));
  EXPECT_TRUE(RidsLeft(*form).isEmpty());
}

TEST_F(CaptureWindowTest, InteractiveMappingsNeedTheirLogic) {
  // The global parameters are empty, so no logic is found. The rows may be empty as well, because
  // the error comes from FormInit, before anything is loaded.
  auto form = Open(CaptureSchema({{WU("sBillNo"), WU("$batch"), WU("交互")}}), SourceRows({}));
  try {
    form->FormInit();
    FAIL() << "no logic, no window";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), WU("当前功能存在交互字段，但未进行交互逻辑的定义，无法进行处理。"));
  }
}

TEST_F(CaptureWindowTest, AnAbortOnTheFirstRowMakesOneRecord) {
  auto form = Open(CaptureSchema({}), SourceRows({{1}, {2}, {3}}));
  int made = 0;
  form->OnGenerate = [&made](TTestCapture&, bool& Abort) {
    ++made;
    // Abort together with true: the row in hand counts as made and leaves the grid, while rows 2
    // and 3 are not begun.
    Abort = true;
    return true;
  };
  Start(*form);
  FDialogs.QueueAnswer(mrNo);
  form->GenerateRecords(nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(RidsLeft(*form), (QList<qint64>{2, 3}));
}

TEST_F(CaptureWindowTest, GlobalValuesComeBackAfterARaise) {
  TVelParameters global;
  global.SetValue(WU("功能信息.功能名称"), WU("交接功能"));
  auto form = Open(CaptureSchema({}), SourceRows({{1}, {2}}), global.Str());
  form->OnGenerate = [](TTestCapture& f, bool&) -> bool {
    // Inside the run the target's name has replaced 交接功能. The raise then leaves GenerateRecords
    // itself, so the window has to put the old name back on the way out.
    EXPECT_EQ(f.Globals().GetValue(WU("功能信息.功能名称")).toString(), WU("目标功能"));
    throw EVelError(WU("生成失败"));
  };
  Start(*form);
  FDialogs.QueueAnswer(mrNo);
  EXPECT_THROW(form->GenerateRecords(nullptr), EVelError);
  EXPECT_EQ(form->Globals().GetValue(WU("功能信息.功能名称")).toString(), WU("交接功能"));
  EXPECT_EQ(form->Globals().GetValue(WU("数据信息.表名")).toString(), WU("tgt"));  // added by the merge: stays
  // The raise came on the first row, before it could be removed, so both rows stay.
  EXPECT_EQ(RidsLeft(*form), (QList<qint64>{1, 2}));
}

TEST_F(CaptureWindowTest, OkNeedsATickedRowAndACaptureNeedsATarget) {
  auto form = Open(CaptureSchema({}), SourceRows({{1}}));
  // Start is not used here because it would tick the row.
  form->FormInit();
  form->RefreshData();
  form->tbOKClick();
  // The list holds one text, so the run stopped before asking about the input dialog.
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请勾选需要进行处理的记录。")});

  // The plain class, without the override that builds a target schema. The name set by
  // CaptureSchema is emptied to reach the error.
  Tfrm_sys_capture plain;
  auto schema = CaptureSchema({});
  schema->CaptureInfo().SetTargetFunction(QString());
  plain.SetCaptureSchema(schema);
  try {
    plain.FormInit();
    FAIL() << "no target, no window";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), WU("未定义数据需要交接到的目标功能的功能名称"));
  }
}

// The interactive choice shows the capture function's filters above its
// grid: the logic runs with the given where text and the ticked filters'
// where texts joined (the given text itself stays); unticking a where
// filter runs the logic again, a client filter only filters the rows
// listed. Without filters the panel stays hidden.
TEST_F(CaptureWindowTest, TheInteractiveChoiceFiltersItsRows) {
  auto schema = CaptureSchema({});
  TVelParameters capture;
  // $Table in a filter's where text becomes this name: "$Table.qty > 0" is sent as "src.qty > 0".
  capture.SetValue(WU("数据信息.表名"), WU("src"));
  schema->SetGlobalParamstr(capture.Str());
  // Filters appear in the order they are added, so 有库存 is control 0 and 代码A is control 1. Each has
  // either a where text for the server or a client text for the listed rows.
  const auto filter = [&](const char* caption, bool checked, const char* where, const char* client) {
    auto f = std::make_unique<TVelFilterInfo>();
    f->SetCaption(WU(caption));
    f->SetChecked(checked);
    f->SetEnabled(true);
    f->SetVisible(true);
    f->SetOnWhereString(WU(where));
    f->SetOnFilterString(WU(client));
    schema->Filters().Add(std::move(f));
  };
  filter("有库存", true, "$Table.qty > 0", "");
  filter("代码A", false, "", "src_code = 'A'");
  QStringList wheres;
  FServer.Answer(WU("sys_data"), WU("query"), [&wheres](const TVelFakeCall& c) {
    const TVelParameters s(c.Session);
    EXPECT_EQ(s.GetValue(WU("会话信息.操作名称")).toString(), WU("选择批次"));
    const QString where = s.GetValue(WU("wherestr")).toString();
    wheres << where;
    TVelCallResult r;
    r.result = 1;
    // The third row has quantity 0, so it is answered only when the stock condition is missing
    // from the where text.
    r.rstrs = where.contains(WU("qty > 0")) ? SourceRows({{1, WU("A"), 2}, {2, WU("B"), 3}})
                                               : SourceRows({{1, WU("A"), 2}, {2, WU("B"), 3}, {3, WU("A"), 0}});
    return r;
  });
  TVelParameters session;
  session.SetValue(WU("wherestr"), WU("WHERE src.sCode <> 'Z'"));
  Tfrm_sys_capture_session form;
  form.SetSessionParamstr(session.Str());
  // The window gets a bare pointer. The schema is declared before the window and is therefore
  // destroyed after it.
  form.SetCaptureSchema(schema.get());
  // FormInit already runs the logic, so the name, the session text and the schema have to be set
  // before it.
  form.SetLogicName(WU("选择批次"));
  form.FormInit();
  ASSERT_NE(form.Filters(), nullptr);
  EXPECT_FALSE(form.FilterPanel()->isHidden());
  ASSERT_EQ(form.Filters()->FilterControlCount(), 2);
  EXPECT_EQ(form.Filters()->FilterControl(0)->text(), WU("有库存"));
  // The unticked 代码A adds nothing; the given text and the ticked filter are joined by AND.
  EXPECT_EQ(wheres, QStringList{WU(" WHERE src.sCode <> 'Z' AND src.qty > 0")});
  EXPECT_EQ(form.Grid()->_RowCount(), 2);
  EXPECT_EQ(form.SessionParam().GetValue(WU("wherestr")).toString(), WU("WHERE src.sCode <> 'Z'"));

  form.Filters()->FilterControl(0)->click();  // 有库存 off: queried again
  EXPECT_EQ(wheres.value(1), WU(" WHERE src.sCode <> 'Z'"));
  EXPECT_EQ(form.Grid()->_RowCount(), 3);
  // The three listed rows have codes A, B and A, so two remain, and the count of queries stays at
  // two.
  form.Filters()->FilterControl(1)->click();  // 代码A: the listed rows only
  EXPECT_EQ(wheres.size(), 2);
  EXPECT_EQ(form.Grid()->_RowCount(), 2);
  // What is ticked among the filtered rows comes back.
  const TVelRecordsetPtr rows = form.Grid()->DataSet();
  for (int r = 0; r < rows->RecordCount(); ++r) rows->SetCellValue(r, rows->FieldIndex(WU("selectcol")), true);
  form.tbOKClick();
  EXPECT_EQ(form.result(), int(mrOk));
  const TVelRecordsetPtr chosen = form.CheckedRows();
  ASSERT_TRUE(chosen);
  QStringList codes;
  for (int r = 0; r < chosen->RecordCount(); ++r) codes << chosen->TextAt(r, chosen->FieldIndex(WU("src_code")));
  EXPECT_EQ(codes, (QStringList{WU("A"), WU("A")}));

  // The same server answer is in force and wheres goes on growing. Neither a session text nor a
  // filter gives this window's query a condition.
  Tfrm_sys_capture_session plain;
  auto none = CaptureSchema({});
  plain.SetCaptureSchema(none.get());
  plain.SetLogicName(WU("选择批次"));
  plain.FormInit();
  EXPECT_TRUE(plain.FilterPanel()->isHidden());
  EXPECT_EQ(wheres.value(2), QString());
}

}  // namespace
