// The reference update and the unify action on a grid of three records
// against a recording fake server: their parameters' messages in order,
// the fields offered, the reference rows found, and the rows the slave
// records are copied to.
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "actions/widgets/sys_field_sel_frm.h"
#include "base/VelError.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "workflow/widgets/VelSyncUpdate.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <gtest/gtest.h>

#include <QListWidget>

namespace {

// Decodes the UTF-8 bytes of a source literal. Names in Chinese go through it, while plain ASCII
// names mostly use QStringLiteral.
QString RU(const char* utf8) { return QString::fromUtf8(utf8); }

// Numbers the names from zero, so RowsAnswer(1) holds the single name 新名称0, the value the update
// test looks for. A count of 0 still answers result 1 with the field defined and no rows, which
// makes "nothing found" different from a failed call.
TVelCallResult RowsAnswer(int count) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 60);
  for (int i = 0; i < count; ++i) rs->AppendRecord({RU("新名称%1").arg(i)});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

class SyncUpdateActionTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    RegisterWorkflowClasses();
    // The columns carry the prefix "t_", matching the table name "t" that Action puts into the
    // session. The record id t_rid is in the recordset but gets no column.
    TVelGridColumn code, name;
    code.FieldName = QStringLiteral("t_sCode");
    code.Title = RU("编号");
    name.FieldName = QStringLiteral("t_sName");
    name.Title = RU("名称");
    FGrid.SetColumns({code, name});
    // The callback ignores its argument, so each download gets the same one-row answer, whichever
    // function was asked for.
    FServer.Answer(RU("sys_system"), RU("DownloadFunction"), [](const TVelFakeCall&) {
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(RU("oContent"), TVelFieldType::ftBlob);
      rs->AppendRecord({QByteArray()});
      TVelCallResult r;
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
  }
  // The ids are ten times the position: Rows(3) gives 10, 20 and 30 with the codes C1 to C3. An
  // expected "30" therefore cannot be mistaken for a row number.
  void Rows(int count) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
    rs->AddField(QStringLiteral("t_sCode"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("t_sName"), TVelFieldType::ftWideString, 60);
    for (int i = 1; i <= count; ++i) rs->AppendRecord({i * 10, QStringLiteral("C%1").arg(i), RU("旧名称")});
    FGrid.Set_RecordSet(VarFromRecordset(rs));
  }
  // Builds a fresh action on the shared grid, so the records and the current row set on FGrid
  // before Execute are what it works on. The whole parameter text, line breaks included, travels
  // as one session value. 客户 is the action's own function, which the tests tell apart from the
  // reference function.
  template <class T>
  std::unique_ptr<T> Action(const QString& Parameters) {
    auto action = std::make_unique<T>();
    TVelParameters global;
    global.SetValue(RU("功能信息.功能名称"), RU("客户"));
    global.SetValue(RU("用户信息.用户级别"), 3);
    action->SetGlobalParamstr(global.Str());
    TVelParameters session;
    session.SetValue(RU("会话信息.操作参数"), Parameters);
    session.SetValue(RU("会话信息.操作表名"), QStringLiteral("t"));
    action->SetSessionParamstr(session.Str());
    action->SetDBGrid(&FAdapter);
    return action;
  }
  // Returns record ids, not method names: one for each matching sys_data call, in call order.
  // Inserts are listed by the master they are attached to, other methods by their own rid. The
  // calls are matched without regard to case, but the choice of key is not, so pass "insert" in
  // lower case.
  QStringList Methods(const QString& Method) const {
    QStringList rids;
    for (const TVelFakeCall& c : FServer.Calls())
      if (c.Method.compare(Method, Qt::CaseInsensitive) == 0 && c.Object == QStringLiteral("sys_data"))
        rids << TVelParameters(c.Session).GetValue(Method == QStringLiteral("insert") ? QStringLiteral("iMasterId") : QStringLiteral("rid")).toString();
    return rids;
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
  TVELDBGrids FGrid;
  TVelGridActionAdapter FAdapter{&FGrid};
};

// Each case gets past the checks before it and fails at the next, which fixes their order. The
// last two fail on the form of the update fields: "U=t_sCode" has one part instead of three and is
// read although its key is a capital, and "u=" has no parts.
TEST_F(SyncUpdateActionTest, TheParametersAreCheckedInOrderBeforeAnythingIsAsked) {
  Rows(3);
  struct TCase {
    const char* parameters;
    const char* message;
  } cases[] = {
      {"RefFunction=商品\nRefAction=参考\nu=t_sName;sName;sName", "未定义参考系统名。"},
      {"RefSystem=基础\nu=t_sName;sName;sName", "未定义参考功能名。"},
      {"RefSystem=基础\nRefFunction=商品", "未定义参考逻辑名。"},
      {"RefSystem=基础\nRefFunction=商品\nRefAction=参考", "未定义更新字段"},
      {"RefSystem=基础\nRefFunction=商品\nRefAction=参考\nu=t_sName;sName;sName\nU=t_sCode", "字段更新定义方式错误。"},
      {"RefSystem=基础\nRefFunction=商品\nRefAction=参考\nu=", "字段更新定义方式错误。"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.message);
    auto action = Action<TVelSyncUpdate>(RU(t.parameters));
    QVariant rec;
    try {
      action->Execute(rec);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no refusal";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), RU(t.message));
    }
    EXPECT_EQ(FDialogs.ModalCount(), 0);
  }
}

TEST_F(SyncUpdateActionTest, OnlyGridFieldsAreOfferedAndARecordNeedsExactlyOneReferenceRow) {
  Rows(3);
  // A grid field, one that is no column, and one named second in its triple.
  auto action = Action<TVelSyncUpdate>(RU("RefSystem=基础\nRefFunction=商品\nRefAction=参考\nwherestr=1 = 1\n"
                                          "u=t_sName;sName;sName;t_sMissing;x;y\nu=x;t_sCode;sCode"));
  QStringList offered;
  // Reads the ticks as the dialog presents them and confirms without changing any, so this is the
  // default choice.
  FDialogs.QueueModal([&](QObject* o) {
    offered = VelCheckedItems(static_cast<Tfrm_sys_field_sel*>(o)->lv_field);
    return int(mrOk);
  });
  // The three queries are answered with 0, 2 and 1 rows in turn. The list has no fourth entry, so
  // the action must ask just once for each record.
  int n = 0;
  FServer.Answer(RU("sys_data"), RU("query"), [&](const TVelFakeCall& call) {
    // The parameter line is "wherestr=1 = 1": only the first equals sign parts name from value.
    EXPECT_EQ(TVelParameters(call.Session).GetValue(QStringLiteral("wherestr")).toString(), QStringLiteral("1 = 1"));
    EXPECT_EQ(TVelParameters(call.Global).GetValue(RU("功能信息.功能名称")).toString(), RU("商品"));
    return RowsAnswer(QList<int>{0, 2, 1}[n++]);
  });
  QVariant rec;
  action->Execute(rec);
  // t_sMissing is not a grid column, and t_sCode stands second in its triple, where it does not
  // count as the field to update.
  EXPECT_EQ(offered, QStringList{RU("名称")});
  // The texts belong to the records 10 and 20. Neither stops the run, as record 30 is still
  // reached.
  EXPECT_EQ(FDialogs.Texts(), (QStringList{RU("未找到当前记录的同步信息。"),
                                           RU("找到多个当前记录的同步信息，请检查定位条件是否正确，或是数据库约束是否遭到破坏。")}));
  // Only the third record is saved, with the reference row's value.
  ASSERT_EQ(Methods(QStringLiteral("update")), QStringList{QStringLiteral("30")});
  TVelFakeCall update;
  for (const TVelFakeCall& c : FServer.Calls())
    if (c.Method == QStringLiteral("update")) update = c;
  EXPECT_EQ(TVelParameters(update.Session).GetValue(QStringLiteral("sName")).toString(), RU("新名称0"));
  // The query ran under 商品, the save runs under 客户, and the action's own parameters still name 客户
  // afterwards.
  EXPECT_EQ(TVelParameters(update.Global).GetValue(RU("功能信息.功能名称")).toString(), RU("客户"));
  EXPECT_EQ(TVelParameters(action->GlobalParamstr()).GetValue(RU("功能信息.功能名称")).toString(), RU("客户"));
}

TEST_F(SyncUpdateActionTest, SlaveRowsGoToEveryRowButTheFirst) {
  // The value of ForeignKey is itself a pair, "iMasterId=rid": the slave field on the left
  // receives the id of the master row.
  const QString parameters = RU("RefFunction=联系人\nRefAction=复制\nForeignKey=iMasterId=rid\nSlaveTableName=t_contact");
  FServer.Answer(RU("sys_data"), RU("query"), [](const TVelFakeCall& call) {
    EXPECT_EQ(TVelParameters(call.Global).GetValue(RU("功能信息.功能名称")).toString(), RU("联系人"));
    return RowsAnswer(2);
  });
  // One row: nothing.
  Rows(1);
  QVariant rec;
  Action<TVelSlaveSync>(parameters)->Execute(rec);
  // Not even the query for the slave rows is sent.
  EXPECT_EQ(FServer.CallCount(), 0);

  // Two different current rows give the same inserts, so the current row does not decide the
  // targets. The query answers two slave rows, each of which goes to the masters 20 and 30, giving
  // 20, 20, 30, 30.
  for (const int current : {1, 2}) {
    SCOPED_TRACE(current);
    Rows(3);
    FGrid.Set_Row(current);
    // Without this the second pass would also list the inserts of the first.
    FServer.ClearCalls();
    Action<TVelSlaveSync>(parameters)->Execute(rec);
    EXPECT_EQ(Methods(QStringLiteral("insert")), (QStringList{"20", "20", "30", "30"}));
  }
  // A missing parameter.
  try {
    // The grid still holds three records here, so this is not the one-row case that ends quietly.
    Action<TVelSlaveSync>(RU("RefFunction=联系人\nRefAction=复制\nSlaveTableName=t_contact"))->Execute(rec);
    ADD_FAILURE() << "no refusal";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), RU("未定义外键名"));
  }
}

}  // namespace
