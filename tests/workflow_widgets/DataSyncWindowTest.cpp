// The synchronisation window against a recording fake server: the
// direction the definition gives, one call per ticked row with refusals
// shown and the rows done leaving, 取消 between rows, the candidates
// queried at every showing and a definition that cannot be read.
#include "VelTestActionGrid.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "workflow/widgets/VelSyncActions.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "workflow/widgets/sys_data_sync_frm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Builds a successful answer, since result 1 stands against the 0 that the refusals here use. Only
// a field called rid becomes an integer; the others are wide strings of 60. Records are filled by
// position, so each value list must follow the order of the field names.
TVelCallResult Rows(const QStringList& fields, const QList<QVariantList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const QString& f : fields) rs->AddField(f, f == QStringLiteral("rid") ? TVelFieldType::ftInteger : TVelFieldType::ftWideString, 60);
  for (const QVariantList& r : rows) rs->AppendRecord(r);
  TVelCallResult result;
  result.result = 1;
  result.rstrs = VarFromRecordset(rs);
  return result;
}

// Each test starts from a forward definition, three candidates A1 to A3 and a server that refuses
// only rid 2. A test changes one of these by registering another answer for the same object and
// method before the action runs.
class DataSyncWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterWorkflowClasses();
    Direction(SU("正向"));
    FServer.Answer(QStringLiteral("sys_sync"), QStringLiteral("SyncQuery"), [](const TVelFakeCall&) {
      return Rows({QStringLiteral("rid"), QStringLiteral("sCode")}, {{1, QStringLiteral("A1")}, {2, QStringLiteral("A2")}, {3, QStringLiteral("A3")}});
    });
    // Row 2 is refused; the others answer the record they made.
    auto answer = [](const TVelFakeCall& call) {
      // The ticked row's own fields arrive as session parameters, which is how the fake can tell
      // the rows apart.
      TVelParameters session(call.Session);
      const int rid = session.GetValue(QStringLiteral("rid")).toInt();
      if (rid == 2) {
        TVelCallResult refused;
        refused.result = 0;
        refused.rststr = SU("该记录已经同步。");
        return refused;
      }
      return Rows({QStringLiteral("bas_customer_sCode")}, {{session.GetValue(QStringLiteral("sCode"))}});
    };
    // Both methods share one handler, so the direction shows only in the method name recorded, not
    // in the outcome.
    FServer.Answer(QStringLiteral("sys_sync"), QStringLiteral("SyncIn"), answer);
    FServer.Answer(QStringLiteral("sys_sync"), QStringLiteral("SyncOut"), answer);
  }
  void Direction(const QString& direction) {
    FServer.Answer(QStringLiteral("sys_sync"), QStringLiteral("GetSyncInfo"),
                   [direction](const TVelFakeCall&) { return Rows({QStringLiteral("sSyncDirection")}, {{direction}}); });
  }
  // Makes an import or export action set up alike, so that a test comparing the two varies only
  // the type. The action is handed the address of the fixture's grid and must therefore not
  // outlive the fixture; the tests hold it in a local.
  template <class T>
  std::unique_ptr<T> Action() {
    auto action = std::make_unique<T>();
    TVelParameters global;
    global.SetValue(SU("功能信息.功能名称"), SU("基础资料-客户资料"));
    global.SetValue(SU("数据信息.表名"), QStringLiteral("bas_customer"));
    global.SetValue(SU("用户信息.用户级别"), 3);
    action->SetGlobalParamstr(global.Str());
    action->ActionInfo().SetCaption(SU("导入网店客户"));
    action->ActionInfo().Parameters().Add(QStringLiteral("SyncName"), SU("网店客户"));
    action->SetDBGrid(&FGrid);
    return action;
  }
  // The calls of the synchronisation object, in order.
  QStringList Methods() const {
    // Calls to other server objects are filtered out, so tests can compare the whole list exactly.
    QStringList m;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Object == QStringLiteral("sys_sync")) m << c.Method;
    return m;
  }
  QStringList Codes(Tfrm_sys_data_sync& form) const {
    QStringList codes;
    const TVelRecordsetPtr rows = form.DataGrid()->DataSet();
    for (int r = 0; r < rows->RecordCount(); ++r) codes << rows->TextAt(r, rows->FieldIndex(QStringLiteral("sCode")));
    return codes;
  }
  // One press: the candidates listed, the rows ticked, 同步 with the
  // progress window; Cancel(i) before the call of the i-th ticked row
  // presses its 取消.
  void Press(TVelActionButton& action, const QList<int>& ticked, int cancelAt = 0) {
    // Handlers are queued before the step that opens their dialog: this one before Execute, the
    // progress one before btnSyncClick. The values are captured by copy, and rows are worked only
    // after QuerySyncData has filled the grid.
    FDialogs.QueueModal([this, ticked, cancelAt](QObject* o) {
      auto* form = dynamic_cast<Tfrm_sys_data_sync*>(o);
      EXPECT_NE(form, nullptr);
      if (!form) return int(mrCancel);
      form->QuerySyncData();
      const TVelRecordsetPtr rows = form->DataGrid()->DataSet();
      // The numbers are row positions from 0, not rid values: {0, 2} ticks A1 and A3.
      for (int r : ticked) rows->SetCellValue(r, rows->FieldIndex(QStringLiteral("selectcol")), true);
      FDialogs.QueueModal([this, cancelAt](QObject* dialog) {
        auto* progress = static_cast<TVelProgressIndicator*>(dialog);
        // Replaces the fixture's SyncIn answer, so a cancel position has effect only with a
        // forward definition. The press happens while the n-th call is being answered, and that
        // call still succeeds: with cancelAt 1 the first row is completed and the second is never
        // sent.
        if (cancelAt > 0)
          FServer.Answer(QStringLiteral("sys_sync"), QStringLiteral("SyncIn"), [progress, cancelAt, n = 0](const TVelFakeCall&) mutable {
            if (++n == cancelAt) progress->findChild<QPushButton*>()->click();
            return Rows({QStringLiteral("bas_customer_sCode")}, {{QStringLiteral("x")}});
          });
        progress->RunAction();
        return int(mrOk);
      });
      form->btnSyncClick();
      return int(mrCancel);
    });
    QVariant rec;
    action.Execute(rec);
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVelTestActionGrid FGrid;
};

// The cases cross the action type with the direction. An import action under 反向 must call SyncOut,
// an export action under 正向 must call SyncIn, and an empty direction counts as forward.
TEST_F(DataSyncWindowTest, TheDefinitionsDirectionDecidesWhicheverActionOpensIt) {
  struct TCase {
    bool out;
    const char* direction;
    const char* method;
  } cases[] = {{false, "反向", "SyncOut"}, {true, "正向", "SyncIn"}, {true, "", "SyncIn"}, {false, "正向", "SyncIn"}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(std::string(t.direction) + (t.out ? " out" : " in"));
    Direction(SU(t.direction));
    // The fake keeps recording across cases, so without this the exact list below would also hold
    // the calls of the case before.
    FServer.ClearCalls();
    // Both arms of the conditional need one type, hence the explicit conversion of the export
    // pointer to its base.
    std::unique_ptr<TVelSyncIn> action = t.out ? std::unique_ptr<TVelSyncIn>(Action<TVelSyncOut>()) : Action<TVelSyncIn>();
    Press(*action, {0});
    EXPECT_EQ(Methods(), (QStringList{QStringLiteral("GetSyncInfo"), QStringLiteral("SyncQuery"), SU(t.method)}));
    // With one row ticked, the last call is the synchronisation itself. It must carry both the
    // definition's name, under the prefix SyncInfo_, and the row's fields.
    const TVelFakeCall call = FServer.LastCall();
    EXPECT_EQ(TVelParameters(call.Session).GetValue(QStringLiteral("SyncInfo_SyncName")).toString(), SU("网店客户"));
    EXPECT_EQ(TVelParameters(call.Session).GetValue(QStringLiteral("sCode")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(action->Form()->windowTitle(), SU("导入网店客户"));
  }
}

// All three rows are ticked: A1 and A3 succeed and leave, which makes two appended records, while
// A2 is refused and remains with a single message.
TEST_F(DataSyncWindowTest, RowsDoneLeaveARefusedRowStaysAndIsShownOnce) {
  std::unique_ptr<TVelSyncIn> action = Action<TVelSyncIn>();
  Press(*action, {0, 1, 2});
  EXPECT_EQ(Codes(*action->Form()), QStringList{QStringLiteral("A2")});
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("该记录已经同步。")});
  // What came in joins the function's grid.
  EXPECT_EQ(FGrid.Appended.size(), 2);

  // Nothing ticked.
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* form = dynamic_cast<Tfrm_sys_data_sync*>(o);
    form->QuerySyncData();
    form->btnSyncClick();
    return int(mrCancel);
  });
  QVariant rec;
  action->Execute(rec);
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("请勾选需要进行同步的记录")});
}

TEST_F(DataSyncWindowTest, CancelStopsBeforeTheNextRowAndEveryShowingQueriesAgain) {
  std::unique_ptr<TVelSyncIn> action = Action<TVelSyncIn>();
  Press(*action, {0, 2}, 1);
  EXPECT_EQ(Methods().count(QStringLiteral("SyncIn")), 1);
  EXPECT_EQ(Codes(*action->Form()), (QStringList{QStringLiteral("A2"), QStringLiteral("A3")}));

  // Kept: the same window, not initialised again, queried when shown.
  Tfrm_sys_data_sync* form = action->Form();
  // Cleared so that the wait below counts only calls made by this showing.
  FServer.ClearCalls();
  FDialogs.QueueModal([&](QObject* o) {
    EXPECT_EQ(o, form);
    form->show();
    // The query may come through the event loop after show(), so the test waits for it; the long
    // limit costs time only on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Methods().size() == 1; }, 60000));
    form->hide();
    return int(mrCancel);
  });
  QVariant rec;
  action->Execute(rec);
  // No second GetSyncInfo: the definition is read once for the kept window. The fake lists the
  // same three candidates again, so A1 is back in the count below.
  EXPECT_EQ(Methods(), QStringList{QStringLiteral("SyncQuery")});
  EXPECT_EQ(Codes(*form).size(), 3);
}

TEST_F(DataSyncWindowTest, ADefinitionThatCannotBeReadLeavesSyncDisabledAndQueriesNothing) {
  TVelCallResult failed;
  failed.result = 0;
  failed.rststr = SU("未找到同步定义“网店客户”。");
  FServer.Answer(QStringLiteral("sys_sync"), QStringLiteral("GetSyncInfo"), failed);
  std::unique_ptr<TVelSyncIn> action = Action<TVelSyncIn>();
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = dynamic_cast<Tfrm_sys_data_sync*>(o);
    EXPECT_FALSE(form->SyncButton()->isEnabled());
    EXPECT_EQ(form->StatusLabel()->text(), SU("未找到同步定义“网店客户”。"));
    form->show();
    // Leaves time for a delayed query to turn up; checking at once could miss one.
    QTest::qWait(300);
    form->hide();
    // Called directly, past the disabled button, so the method itself must do nothing: no server
    // call, and no message about ticking rows either.
    form->btnSyncClick();
    return int(mrCancel);
  });
  QVariant rec;
  action->Execute(rec);
  EXPECT_EQ(Methods(), QStringList{QStringLiteral("GetSyncInfo")});
  // The proxy's own warning, nothing else.
  EXPECT_EQ(FDialogs.Texts().size(), 1);
}

// Four columns go in and three come out. c_sNote is dropped for its section 扩展, c_sCode and
// c_sName take their field names, and other, which has no element, keeps its own.
TEST_F(DataSyncWindowTest, TheCandidateGridIsTheDefaultGridWithoutExtensionsUnderBareNames) {
  TVelFunctionSchema schema;
  TVelDataInfo* data = schema.DefaultDataObject();
  auto grid = std::make_unique<TVelGridInfo>();
  grid->SetName(QStringLiteral("Default"));
  for (const auto& [full, field, section] : {std::tuple{"c_sCode", "sCode", ""}, std::tuple{"c_sNote", "sNote", "扩展"},
                                            std::tuple{"c_sName", "sName", "基本"}, std::tuple{"other", "", ""}}) {
    auto element = std::make_unique<TVelElementInfo>();
    element->SetFullName(SU(full));
    element->SetFieldName(SU(field));
    element->SetSection(SU(section));
    if (*field) data->AddElement(std::move(element));
    auto column = std::make_unique<TVelGridColumnInfo>();
    column->SetFullName(SU(full));
    column->SetCaption(SU(full));
    column->SetVisible(true);
    // Gives 5, 6, 7 and 8, so the expected 0, 1, 2 proves that the remaining columns are
    // renumbered.
    column->SetIndex(grid->ColumnCount() + 5);
    grid->AddColumn(std::move(column));
  }
  // Ownership passes to the schema here, so the columns have to be added before this line.
  schema.Grids().Add(std::move(grid));
  std::unique_ptr<TVelSyncIn> action = Action<TVelSyncIn>();
  action->SetFunctionSchema(&schema);
  QStringList names;
  QList<int> indexes;
  // Starts as true so that the final check fails if the handler never runs.
  bool sorts = true;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = dynamic_cast<Tfrm_sys_data_sync*>(o);
    const TVelGridInfo* info = form->CandidateGridInfo();
    for (int i = 0; i < info->ColumnCount(); ++i) {
      names << info->Column(i)->FullName();
      indexes << info->Column(i)->Index();
    }
    sorts = info->AllowSort();
    form->QuerySyncData();
    // The candidates' own fields, a check column, and the grid's fields
    // the other side does not fill.
    const TVelRecordsetPtr rows = form->DataGrid()->DataSet();
    // rid and sCode take positions 0 and 1, so the check column comes at 2. sName is absent from
    // the server's answer and can only come from the grid.
    EXPECT_EQ(rows->FieldIndex(QStringLiteral("selectcol")), 2);
    EXPECT_GE(rows->FieldIndex(QStringLiteral("sName")), 0);
    EXPECT_FALSE(rows->AsBoolean(rows->FieldIndex(QStringLiteral("selectcol"))));
    return int(mrCancel);
  });
  QVariant rec;
  action->Execute(rec);
  EXPECT_EQ(names, (QStringList{QStringLiteral("sCode"), QStringLiteral("sName"), QStringLiteral("other")}));
  EXPECT_EQ(indexes, (QList<int>{0, 1, 2}));
  EXPECT_FALSE(sorts);
}

}  // namespace
