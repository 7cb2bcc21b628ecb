// The actions that reorder, smear, batch-update and work through every row
// of a grid, on the demo suite as the demo user, on both engines: 业务期间
// (上移, 下移, 批量修改, 涂抹, 查看), 文档资料 (上传, 全选, 访问网址,
// 归档, 核对状态, 全文检索), 销售订单 (涂抹 through the voucher service)
// and 客户联系人 (群发邮件); the columns both changes of many records offer.
#include "ShippedDemoSuite.h"
#include "MainWindowDriver.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelMoveActions.h"
#include "actions/widgets/VelRowActions.h"
#include "actions/widgets/VelSmallActions.h"
#include "actions/widgets/sys_field_sel_frm.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "actions/widgets/sys_similar_update_config_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <tuple>

namespace {

QString RU(const char* utf8) { return QString::fromUtf8(utf8); }

TVelGridColumn Column(const char* field, const char* title, bool visible = true) {
  TVelGridColumn c;
  c.FieldName = QString::fromUtf8(field);
  c.Title = QString::fromUtf8(title);
  c.Visible = visible;
  return c;
}

QStringList Names(const QVector<TVelUpdateCandidate>& candidates) {
  QStringList out;
  for (const TVelUpdateCandidate& c : candidates) out << c.ShortName;
  return out;
}

// Ticks the items of a check list whose text is among Texts.
void Tick(QListWidget* list, const QStringList& texts) {
  for (int i = 0; i < list->count(); ++i)
    if (texts.contains(list->item(i)->text())) list->item(i)->setCheckState(Qt::Checked);
}

}  // namespace

// A short name is left out only when it is one of the skip names, and the
// table's prefix comes off only at the start of a name.
TEST(RowActionCandidatesTest, SystemColumnsAreLeftOutByWholeNames) {
  const QVector<TVelGridColumn> columns{Column("selectcol", "√"),       Column("t_rid", "标识"),          Column("T_sCode", "编号"),
                                        Column("t_dDate", "日期"),       Column("t_sStatus", "状态"),      Column("t_hCreater", "创建人"),
                                        Column("t_id", "号"),            Column("t_no", "序"),              Column("t_sequenceno", "顺序号"),
                                        Column("t_sequence", "顺序"),    Column("x_t_sName", "名称"),      Column("t_sHidden", "隐藏", false),
                                        Column("", "序号")};
  EXPECT_EQ(Names(VelUpdateCandidates(columns, RU("t"), VelSimilarUpdateSkips())),
            (QStringList{RU("sCode"), RU("dDate"), RU("sStatus"), RU("id"), RU("no"), RU("sequence"), RU("x_t_sName")}));
  EXPECT_EQ(Names(VelUpdateCandidates(columns, RU("t"), VelBatchUpdateSkips())),
            (QStringList{RU("sCode"), RU("dDate"), RU("sStatus"), RU("id"), RU("no"), RU("sequenceno"), RU("x_t_sName")}));
  const QVector<TVelUpdateCandidate> offered = VelUpdateCandidates(columns, RU("t"), VelBatchUpdateSkips());
  EXPECT_EQ(VelCandidateNames(offered, RU("日期\r\n 编号 \r\n\r\n不存在\r\n")), (QStringList{RU("dDate"), RU("sCode")}));
  EXPECT_TRUE(VelSameText(RU("Abc"), RU("aBC")));
  EXPECT_TRUE(VelSameText(QVariant(), RU("")));
  EXPECT_FALSE(VelSameText(RU("a"), RU("b")));
}

namespace {

// The row steps of the row actions, reachable from a test.
class TRowSteps : public TVelRowAction {
public:
  using TVelRowAction::TakeRowAsRecord;
  using TVelRowAction::TakeRowAsSession;
};

QByteArray ParamBytes(const QVariant& paramstr) { return VarToRecordset(paramstr)->SaveToBytes(); }

// The row steps on a grid of these rows, the given row current, with a
// record set that holds something already.
struct TRowOnGrid {
  TRowOnGrid(const TVelRecordsetPtr& Rows, int Row) {
    grid.Set_RecordSet(VarFromRecordset(Rows));
    grid.Set_Row(Row);
    action.SetDBGrid(&adapter);
    action.SetRecordParamstr(TVelParameters::EntriesStr({RU("旧")}, {RU("值")}));
  }
  TVELDBGrids grid;
  TVelGridActionAdapter adapter{&grid};
  TRowSteps action;
};

}  // namespace

// The record and session sets a row action takes from its current row are
// the row's strings merged in turn (full names, then short names; the short
// names again into the cleared session), whatever the row holds: every kind
// of value, Null, a Null blob, names that come twice once the prefix is off.
TEST(RowActionCandidatesTest, RowTakenAsRecordIsItsStringsMerged) {
  struct TCase {
    const char* name;
    std::vector<std::tuple<const char*, TVelFieldType, QVariant>> fields;
  };
  const QVariant null = VarNull();
  const TCase cases[] = {
      {"every kind",
       {{"t_rid", TVelFieldType::ftInteger, 7},
        {"t_iBig", TVelFieldType::ftLargeint, qlonglong(123456789)},
        {"t_nRate", TVelFieldType::ftFloat, 0.5},
        {"t_nMoney", TVelFieldType::ftCurrency, 12.25},
        {"t_dDate", TVelFieldType::ftDate, QDate(2026, 12, 14)},
        {"t_hSysTime", TVelFieldType::ftDateTime, QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0))},
        {"t_tTime", TVelFieldType::ftTime, QTime(8, 0, 1)},
        {"t_bFlag", TVelFieldType::ftBoolean, true},
        {"t_sNote", TVelFieldType::ftWideString, RU("说明")},
        {"t_sEmpty", TVelFieldType::ftWideString, RU("")},
        {"t_sMemo", TVelFieldType::ftMemo, QString(300, QLatin1Char('x'))},
        {"t_oFile", TVelFieldType::ftBlob, QByteArray("\x00\x01", 2)},
        {"t_hModifier", TVelFieldType::ftWideString, null},
        {"t_iNull", TVelFieldType::ftInteger, null},
        {"other_sName", TVelFieldType::ftWideString, RU("别的")}}},
      {"a short name that is another field's name",
       {{"sCode", TVelFieldType::ftWideString, RU("plain")},
        {"T_SCODE", TVelFieldType::ftWideString, RU("prefixed")},
        {"t_rid", TVelFieldType::ftInteger, 3},
        {"rid", TVelFieldType::ftWideString, null}}},
      {"a Null blob",
       {{"t_rid", TVelFieldType::ftInteger, 4}, {"t_oFile", TVelFieldType::ftBlob, null}, {"t_sNote", TVelFieldType::ftWideString, RU("n")}}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    auto rows = TVelRecordset::Create();
    for (const auto& [name, type, value] : t.fields) rows->AddField(QString::fromUtf8(name), type);
    QVariantList first, second;
    for (const auto& [name, type, value] : t.fields) {
      first << value;
      second << QVariant();
    }
    rows->AppendRecord(second);
    rows->AppendRecord(first);
    TRowOnGrid on(rows, 2);
    TRowSteps& action = on.action;

    TVelParameters record, session;
    record.AddParamstr(GetRecordsetRowParamStr(*rows, 1, QString()));
    record.AddParamstr(GetRecordsetRowParamStr(*rows, 1, RU("t")));
    session.AddParamstr(GetRecordsetRowParamStr(*rows, 1, RU("t")));
    VelSetRecordTarget(session, &on.adapter, RU("t"), RU("修改"));

    const QVariant row = action.TakeRowAsRecord(RU("t"));
    EXPECT_EQ(ParamBytes(action.RecordParamstr()), ParamBytes(record.Str()));
    action.TakeRowAsSession(RU("t"), RU("修改"), row);
    EXPECT_EQ(ParamBytes(action.SessionParamstr()), ParamBytes(session.Str()));
    const TVelParameters taken(action.RecordParamstr());
    EXPECT_EQ(taken.GetValue(RU("t_rid")), record.GetValue(RU("T_RID")));
    EXPECT_EQ(taken.GetValue(RU("rid")), record.GetValue(RU("rid")));
  }
  // A value that cannot be stored raises under its short name and leaves
  // the record as it was.
  auto rows = TVelRecordset::Create();
  rows->AddField(RU("t_rid"), TVelFieldType::ftInteger);
  rows->AddField(RU("t_iBig"), TVelFieldType::ftLargeint);
  rows->AppendRecord({1, qlonglong(1) << 40});
  TRowOnGrid on(rows, 1);
  TRowSteps& action = on.action;
  const QByteArray before = ParamBytes(action.RecordParamstr());
  try {
    action.TakeRowAsRecord(RU("t"));
    ADD_FAILURE() << "no error";
  } catch (const EVelConvertError& e) {
    EXPECT_TRUE(e.Message().contains(RU("ibig"))) << e.Message().toStdString();
  }
  EXPECT_EQ(ParamBytes(action.RecordParamstr()), before);
}

// The dialogs refuse an empty choice with their messages and keep open;
// an empty list leaves only "取消".
TEST(RowActionDialogsTest, ChoicesAreRefusedUntilSomethingIsTicked) {
  TVelDialogRecorder dialogs;
  QString fields = RU(" 年度 \r\n\r\n说明\r\n");
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_field_sel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), RU("请选择需要更新的字段"));
    EXPECT_EQ(d->lv_field->count(), 2);
    d->btn_ok->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{RU("请选择需要更新的字段。")});
    Tick(d->lv_field, {RU("说明")});
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_EQ(SelectUpdateFields(QVariant(), RU("请选择需要更新的字段"), false, fields), int(mrOk));
  EXPECT_EQ(fields, RU("说明\r\n"));

  // SelectAll ticks everything; an empty list disables "确定".
  fields = RU("a\r\nb");
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_field_sel*>(o);
    return d ? d->result() == 0 && d->Selected().size() == 2 ? int(mrOk) : int(mrCancel) : int(mrCancel);
  });
  EXPECT_EQ(SelectUpdateFields(QVariant(), RU("同步"), true, fields), int(mrOk));
  EXPECT_EQ(fields, RU("a\r\nb\r\n"));
  fields.clear();
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_field_sel*>(o);
    EXPECT_TRUE(d && !d->btn_ok->isEnabled());
    return int(mrCancel);
  });
  EXPECT_EQ(SelectUpdateFields(QVariant(), RU("同步"), true, fields), int(mrCancel));

  // The smear's two lists: the compare fields first, then those to copy.
  dialogs.Clear();
  QString compare, update;
  dialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_similar_update_config*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), RU("请设置相似涂抹条件"));
    d->btn_ok->click();
    Tick(d->lvCompareFields, {RU("年度")});
    d->btn_ok->click();
    Tick(d->lvUpdateFields, {RU("说明"), RU("名称")});
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_EQ(SimilarUpdateConfig(QVariant(), RU("年度\r\n名称\r\n说明\r\n"), compare, update), int(mrOk));
  EXPECT_EQ(dialogs.Texts(), (QStringList{RU("请选择涂抹的条件。"), RU("请选择需要涂抹的字段。")}));
  EXPECT_EQ(compare, RU("年度\r\n"));
  EXPECT_EQ(update, RU("名称\r\n说明\r\n"));
}

class RowActionsTest : public TVelShippedDemoSuiteTest {
protected:
  Tfrm_sys_maintain* OpenPeriods() {
    return OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return SystemNode(m, RU("业务期间")); });
  }
  Tfrm_sys_maintain* OpenOrders() {
    return OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return FunctionNode(m, RU("销售管理\\销售订单")); });
  }
  Tfrm_sys_maintain* OpenContacts() {
    return OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return FunctionNode(m, RU("基础资料\\客户联系人")); });
  }
  // Makes the row of the record rid current; false when the grid has none.
  static bool GoToRecord(TVELDBGrids* grid, const QString& ridField, qint64 rid) {
    for (int row = 1; row <= grid->_RowCount(); ++row) {
      grid->Set_Row(row);
      if (grid->GetFieldValue(ridField).toLongLong() == rid) return true;
    }
    return false;
  }
  Tfrm_sys_maintain* OpenDocuments() {
    return OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return FunctionNode(m, RU("基础资料\\文档资料")); });
  }
  void TearDown() override {
    CloseMain(FMain);
    TVelShippedDemoSuiteTest::TearDown();
  }
  QString Stored(const char* table, qint64 rid, const char* field) {
    return Conn().QueryValue(RU("SELECT %1 FROM %2 WHERE rid = ?").arg(RU(field), RU(table)), {rid}).toString();
  }
  int Count(const QString& sql) { return Conn().QueryValue(sql).toInt(); }

  std::unique_ptr<Tfrm_App_Main> FMain;
};

// 上移 and 下移: enabled by the row's place; a move exchanges the stored
// order numbers, the current row keeps its record with the neighbour's
// number; the server refuses a user without the grants and a record
// without an order number.
TEST_P(RowActionsTest, PeriodsMoveUpAndDown) {
  Tfrm_sys_maintain* window = OpenPeriods();
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_GE(grid->_RowCount(), 3);
  TVelGridActionAdapter adapter(grid);
  TVelMoveUp up;
  TVelMoveDown down;
  up.SetDBGrid(&adapter);
  down.SetDBGrid(&adapter);
  auto cell = [&](const char* field) { return grid->GetFieldValue(RU("sys_period_") + RU(field)); };
  grid->Set_Row(1);
  EXPECT_FALSE(up.Enabled());
  EXPECT_TRUE(down.Enabled());
  grid->Set_Row(grid->_RowCount());
  EXPECT_TRUE(up.Enabled());
  EXPECT_FALSE(down.Enabled());

  grid->Set_Row(2);
  const qint64 moved = cell("rid").toLongLong();
  const QString order = cell("orderno").toString();
  grid->Set_Row(3);
  const qint64 next = cell("rid").toLongLong();
  const QString nextOrder = cell("orderno").toString();
  grid->Set_Row(2);
  EXPECT_TRUE(window->InvokeAction(RU("下移")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Stored("sys_period", moved, "orderno"), nextOrder);
  EXPECT_EQ(Stored("sys_period", next, "orderno"), order);
  EXPECT_EQ(cell("rid").toLongLong(), moved);
  EXPECT_EQ(cell("orderno").toString(), nextOrder);
  // Listed again, the two have changed places.
  window->Refresh();
  grid->Set_Row(2);
  EXPECT_EQ(cell("rid").toLongLong(), next);
  grid->Set_Row(3);
  EXPECT_EQ(cell("rid").toLongLong(), moved);
  EXPECT_TRUE(window->InvokeAction(RU("上移")));
  EXPECT_EQ(Stored("sys_period", moved, "orderno"), order);

  // The server: a record without an order number, then a user holding
  // none of 修改, 上移 and 下移.
  const QVariant demo = TVelDemoSuite::LogOnAt(Run(), RU("试用帐套"), RU("demo"), RU("demo01"));
  auto exchange = [&](qint64 a, qint64 b) {
    TVelParameters g(demo);
    g.SetValue(RU("功能信息.功能名称"), RU("业务期间"));
    g.SetValue(RU("数据信息.数据名称"), RU("sys_period"));
    TVelParameters s;
    s.SetValue(RU("会话信息.操作表名"), RU("sys_period"));
    s.SetValue(RU("rid0"), a);
    s.SetValue(RU("rid1"), b);
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    return proxy.exchgorderno(g.Str(), QVariant(), s.Str(), rstno, rststr, rstrs) == 1 ? QString() : rststr;
  };
  // Two records of one number cannot change places by exchanging it.
  Conn().Execute(RU("UPDATE sys_period SET orderno = ? WHERE rid = ?"), {order.toInt(), next});
  EXPECT_EQ(exchange(moved, next), RU("两条记录的顺序号相同，不能调整顺序。"));
  Conn().Execute(RU("UPDATE sys_period SET orderno = 5 WHERE rid = ?"), {next});
  Conn().Execute(RU("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction = ?"),
                 {RU("上移"), RU("演示用户"), RU("系统管理\\业务期间")});
  EXPECT_EQ(exchange(moved, next), QString());
  Conn().Execute(RU("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction = ?"),
                 {RU("增加"), RU("演示用户"), RU("系统管理\\业务期间")});
  EXPECT_EQ(exchange(moved, next), RU("您没有“业务期间”的“修改”权限，请与管理员联系授权。"));
  EXPECT_EQ(Stored("sys_period", next, "orderno"), order);
}

// 批量修改: the ticked 说明 of the current period goes to every period, the
// current one too; a period the record check refuses is reported and the
// run goes on. 涂抹: only the periods of the same year that differ take
// the note; the others get no call (their stamps stay).
TEST_P(RowActionsTest, PeriodsTakeTheCurrentNoteByBatchUpdateAndSmear) {
  Tfrm_sys_maintain* window = OpenPeriods();
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  const int rows = grid->_RowCount();
  ASSERT_GE(rows, 3);
  auto cell = [&](const char* field) { return grid->GetFieldValue(RU("sys_period_") + RU(field)); };
  grid->Set_Row(1);
  const qint64 start = cell("rid").toLongLong();
  grid->SetFieldValue(RU("sys_period_sPeriodDescr"), RU("季度结账"));
  grid->Set_Row(rows);
  const qint64 refused = cell("rid").toLongLong();
  grid->SetFieldValue(RU("sys_period_HCtrlID"), RU("wf-1"));
  grid->Set_Row(1);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_field_sel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    QStringList offered;
    for (int i = 0; i < d->lv_field->count(); ++i) offered << d->lv_field->item(i)->text();
    EXPECT_EQ(offered, (QStringList{RU("年度"), RU("期间"), RU("期间名称"), RU("开始日期"), RU("结束日期"), RU("说明")}));
    Tick(d->lv_field, {RU("说明")});
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(RU("批量修改")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{RU("当前记录已经进行了流转，不允许进行“修改”")});
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM sys_period WHERE sPeriodDescr = '季度结账'")), rows - 1);
  EXPECT_NE(Stored("sys_period", refused, "sPeriodDescr"), RU("季度结账"));
  EXPECT_EQ(Stored("sys_period", start, "hModifier"), RU("演示用户"));
  EXPECT_EQ(cell("rid").toLongLong(), start);  // back on the row it started on
  EXPECT_EQ(grid->GetFieldValue(RU("sys_period_hSeqStamp")).toString(), Stored("sys_period", start, "hSeqStamp"));

  // The smear, on 2026 with two periods moved to 2099 and one of 2026
  // already holding the note: only the other periods of 2026 take it.
  Conn().Execute(RU("UPDATE sys_period SET sPeriodYear = '2099' WHERE rid IN (SELECT rid FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodNo IN ('11', '12'))"));
  Conn().Execute(RU("UPDATE sys_period SET sPeriodDescr = '年度结转' WHERE sPeriodYear = '2026' AND sPeriodNo = '10'"));
  const qint64 already = Conn().QueryValue(RU("SELECT rid FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodNo = '10'")).toLongLong();
  const QString alreadyStamp = Stored("sys_period", already, "hSeqStamp");
  const QString otherYearStamps = Conn().QueryValue(RU("SELECT SUM(hSeqStamp) FROM sys_period WHERE sPeriodYear = '2099'")).toString();
  const int sameYear = Count(RU("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = '2026'"));
  window->Refresh();
  grid->Set_Row(1);
  ASSERT_EQ(cell("sPeriodYear").toString(), RU("2026"));
  const qint64 smearStart = cell("rid").toLongLong();
  // The start row's note as typed in the grid: it is copied, never stored.
  grid->SetFieldValue(RU("sys_period_sPeriodDescr"), RU("年度结转"));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_similar_update_config*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    Tick(d->lvCompareFields, {RU("年度")});
    Tick(d->lvUpdateFields, {RU("说明")});
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(RU("涂抹")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = '2026' AND sPeriodDescr = '年度结转'")), sameYear - 1);
  EXPECT_EQ(Stored("sys_period", smearStart, "sPeriodDescr"), RU("季度结账"));
  EXPECT_EQ(Stored("sys_period", already, "hSeqStamp"), alreadyStamp);
  EXPECT_EQ(Conn().QueryValue(RU("SELECT SUM(hSeqStamp) FROM sys_period WHERE sPeriodYear = '2099'")).toString(), otherYearStamps);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM sys_period WHERE sPeriodDescr = '年度结转' AND sPeriodYear = '2099'")), 0);

  // Cancelled in the configuration dialog: nothing; in the progress
  // window before the first record: nothing either.
  grid->Set_Row(1);
  grid->SetFieldValue(RU("sys_period_sPeriodDescr"), RU("不会保存"));
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });
  EXPECT_TRUE(window->InvokeAction(RU("涂抹")));
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_similar_update_config*>(o);
    if (!d) return int(mrCancel);
    Tick(d->lvCompareFields, {RU("年度")});
    Tick(d->lvUpdateFields, {RU("说明")});
    d->btn_ok->click();
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == RU("正在更新..."))
          for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == RU("取消")) b->click();
    });
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(RU("涂抹")));
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM sys_period WHERE sPeriodDescr = '不会保存'")), 0);
  EXPECT_TRUE(grid->_Refresh());
}

// 查看: the record dialog read-only with the current period.
TEST_P(RowActionsTest, PeriodsAreViewedReadOnly) {
  Tfrm_sys_maintain* window = OpenPeriods();
  ASSERT_NE(window, nullptr);
  window->Grid()->Set_Row(2);
  const QString name = window->Grid()->GetFieldValue(RU("sys_period_sPeriodName")).toString();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), RU("查看"));
    EXPECT_TRUE(d->ConfirmButton()->isHidden());
    EXPECT_EQ(d->InputEditor()->GetValue(RU("sPeriodName")).toString(), name);
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(RU("查看")));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 文档资料: files uploaded as records (cancel after the first of three adds
// one), every row selected, the address of a row opened only when it is a
// web or mail one, a logic run on every row, the rows checked again
// through a named query, and a button still in development.
TEST_P(RowActionsTest, DocumentsAreUploadedVisitedArchivedAndChecked) {
  Tfrm_sys_maintain* window = OpenDocuments();
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->_RowCount(), 3);

  // 核对状态 on the seeded rows: every status already right, no update.
  const QString stamps = Conn().QueryValue(RU("SELECT SUM(hSeqStamp) FROM bas_document")).toString();
  FDialogs.QueueModal([](QObject* o) {
    if (auto* p = qobject_cast<TVelProgressIndicator*>(o)) p->RunAction();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(RU("核对状态")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Conn().QueryValue(RU("SELECT SUM(hSeqStamp) FROM bas_document")).toString(), stamps);

  // 上传 three files, cancelled once the first is stored.
  QTemporaryDir dir;
  QStringList files;
  for (const char* name : {"报价单.xlsx", "合同扫描.pdf", "说明"}) {
    QFile f(dir.filePath(RU(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("content of ") + name);
    files << f.fileName();
  }
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
    d->setDirectory(dir.path());
    d->selectFile(RU("\"报价单.xlsx\" \"合同扫描.pdf\" \"说明\""));
    return int(mrOk);
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* p = qobject_cast<TVelProgressIndicator*>(o);
    EXPECT_NE(p, nullptr);
    if (!p) return int(mrCancel);
    EXPECT_EQ(p->windowTitle(), RU("上传..."));
    EXPECT_EQ(p->Max(), 3);
    QObject::connect(grid->Model(), &QAbstractItemModel::rowsInserted, p, [p] {
      if (auto* cancel = p->findChild<QPushButton*>()) cancel->click();
    });
    p->RunAction();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(RU("上传")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  ASSERT_EQ(grid->_RowCount(), 4);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM bas_document")), 4);
  const qint64 uploaded = Conn().QueryValue(RU("SELECT MAX(rid) FROM bas_document")).toLongLong();
  EXPECT_EQ(Stored("bas_document", uploaded, "sCaption"), RU("报价单"));
  EXPECT_EQ(Stored("bas_document", uploaded, "sFileExt"), RU(".xlsx"));
  EXPECT_EQ(Stored("bas_document", uploaded, "sPerson"), RU("演示用户"));
  EXPECT_EQ(Conn().QueryValue(RU("SELECT oContent FROM bas_document WHERE rid = ?"), {uploaded}).toByteArray(),
            QByteArray("content of 报价单.xlsx"));

  // 核对状态 again: only the uploaded row changes.
  FDialogs.QueueModal([](QObject* o) {
    if (auto* p = qobject_cast<TVelProgressIndicator*>(o)) p->RunAction();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(RU("核对状态")));
  EXPECT_EQ(Stored("bas_document", uploaded, "sStatus"), RU("已上传"));
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM bas_document WHERE sStatus = '未上传'")), 3);
  // A query finding several records stops the run with the message.
  Conn().Execute(RU("UPDATE sys_logic SET sParameter = 'SELECT sStatus FROM bas_document' WHERE sAction = ?"), {RU("核对状态")});
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    if (auto* p = qobject_cast<TVelProgressIndicator*>(o)) p->RunAction();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(RU("核对状态")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{RU("找到多条记录，无法确定使用哪条记录进行刷新。")});

  // 全选: every row selected, the last one current.
  grid->Set_Row(1);
  EXPECT_TRUE(window->InvokeAction(RU("全选")));
  EXPECT_EQ(grid->SelectedBookmarks().size(), 4);
  EXPECT_EQ(grid->_Row(), 4);

  // 归档 on every row, selected or not.
  grid->SelectRows({0});
  FDialogs.Clear();
  EXPECT_TRUE(window->InvokeAction(RU("归档")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM bas_document WHERE sStatus = '已归档'")), 4);
  EXPECT_EQ(grid->GetFieldValue(RU("bas_document_sStatus")).toString(), RU("已归档"));

  // 访问网址: only web and mail addresses leave the program.
  struct TVisit {
    const char* address;
    const char* opened;  // the address opened, or none
  };
  for (const TVisit& t : {TVisit{"https://www.example.com/a", "https://www.example.com/a"}, TVisit{"mailto:sales@example.com", "mailto:sales@example.com"},
                          TVisit{"file:///etc/passwd", nullptr}, TVisit{"javascript:alert(1)", nullptr}, TVisit{"", nullptr}}) {
    SCOPED_TRACE(t.address);
    grid->SetFieldValue(RU("bas_document_sUrl"), RU(t.address));
    FDialogs.Clear();
    EXPECT_TRUE(window->InvokeAction(RU("访问网址")));
    EXPECT_EQ(FDialogs.Urls(), t.opened ? QStringList{RU(t.opened)} : QStringList());
    EXPECT_EQ(FDialogs.Texts().size(), t.opened ? 0 : 1);
  }

  FDialogs.Clear();
  window->InvokeAction(RU("全文检索"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{RU("本功能正在开发中")});
}

// 涂抹 on 销售订单 goes through the voucher service: the open orders of the
// start order's customer take its note; an order of that customer already
// confirmed is refused by the server and keeps its note, and the orders of
// other customers get no call.
TEST_P(RowActionsTest, OrdersOfOneCustomerTakeTheNoteBySmear) {
  // Orders 4 and 12 of KH0003, both still open.
  Conn().Execute(RU("UPDATE sal_order SET sStatus = '1-编制' WHERE rid = 4"));
  const QString otherStamps = Conn().QueryValue(RU("SELECT SUM(hSeqStamp) FROM sal_order WHERE sCustomerCode <> 'KH0003'")).toString();
  Tfrm_sys_maintain* window = OpenOrders();
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_TRUE(GoToRecord(grid, RU("sal_order_rid"), 12));
  auto smear = [&](const char* compare, const char* copy) {
    FDialogs.QueueModal([=](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_similar_update_config*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      Tick(d->lvCompareFields, {RU(compare)});
      Tick(d->lvUpdateFields, {RU(copy)});
      d->btn_ok->click();
      return d->result();
    });
    return window->InvokeAction(RU("涂抹"));
  };
  EXPECT_TRUE(smear("客户编号", "备注"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Stored("sal_order", 4, "sRemark"), RU("加急"));
  EXPECT_EQ(Stored("sal_order", 4, "hModifier"), RU("演示用户"));
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM sal_order WHERE sRemark = '加急'")), 2);
  EXPECT_EQ(Conn().QueryValue(RU("SELECT SUM(hSeqStamp) FROM sal_order WHERE sCustomerCode <> 'KH0003'")).toString(), otherStamps);

  // Order 10 of KH0005 with a new note typed: order 3 of KH0005 is
  // confirmed, so the server refuses it.
  window->Refresh();
  ASSERT_TRUE(GoToRecord(grid, RU("sal_order_rid"), 10));
  grid->SetFieldValue(RU("sal_order_sRemark"), RU("车间用纸"));
  FDialogs.Clear();
  EXPECT_TRUE(smear("客户编号", "备注"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{RU("当前单据已经审核，不允许修改。")});
  EXPECT_EQ(Stored("sal_order", 3, "sRemark"), RU("印务车间用纸"));
  EXPECT_EQ(Stored("sal_order", 10, "sRemark"), QString());
}

// 群发邮件 on 客户联系人 runs its grant check: the demo user holds
// "群发邮件"; a user without it is refused with the check's message.
TEST_P(RowActionsTest, ContactsMailButtonNeedsItsGrant) {
  Tfrm_sys_maintain* window = OpenContacts();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->InvokeAction(RU("群发邮件")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  TVelMailBatchSender sender;
  sender.ActionInfo().SetCaption(RU("群发邮件"));
  TVelParameters g(window->GlobalParamstr());
  EXPECT_TRUE(g.GetValue(RU("功能信息.功能权限")).toString().contains(RU("群发邮件")));
  g.SetValue(RU("功能信息.功能权限"), RU("增加\r\n修改"));
  sender.SetGlobalParamstr(g.Str());
  QVariant rec;
  try {
    sender.Execute(rec);
    ADD_FAILURE() << "no refusal";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), RU("没有“群发邮件”的权限。"));
  }
}

VEL_INSTANTIATE_DB_TEST(RowActionsTest);
