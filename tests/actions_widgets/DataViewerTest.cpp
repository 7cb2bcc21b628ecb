// The data viewer "明细" and the link-cell detail view on the demo suite:
// 业务期间's link column opens the period's log rows, the server decides
// who may read them, and a link naming a function opens that function.
#include "VelActionsDemoFixture.h"
#include "actions/widgets/VelGridDetailView.h"
#include "actions/widgets/VelInsertActions.h"
#include "base/VelError.h"
#include "core/cio_sys_query.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrid.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_data_viewer_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QFileDialog>
#include <gtest/gtest.h>

namespace DataViewerTests {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

class DataViewerOnDemoTest : public TVelActionsDemoTest {
protected:
  // The demo company holds the seeded log rows of 2026年12期.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  QStringList Scripts() const override { return {S("data/Script/功能设计-业务期间.txt"), S("data/Script/功能设计-操作日志.txt")}; }
  Tfrm_sys_maintain* OpenPeriods(const QVariant& Global) { return Open(Global, S("业务期间")); }
  // Clicks the period's name cell (the link column) in the row of that
  // period number; the viewer that opens is handed to Drive.
  void ClickPeriodLink(Tfrm_sys_maintain* w, const QString& No, const std::function<void(Tfrm_sys_data_viewer*)>& Drive) {
    const int column = w->DBGrid()->FindColumnByFieldName(S("sys_period_sPeriodName"));
    ASSERT_GE(column, 0);
    ASSERT_TRUE(w->DBGrid()->ColumnInfo(column) && w->DBGrid()->ColumnInfo(column)->IsHyperlink());
    const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
    int row = -1;
    // The first: the demo year's, before the later years' periods.
    for (int r = 0; r < rows->RecordCount() && row < 0; ++r)
      if (rows->ValueAt(r, rows->FieldIndex(S("sys_period_sPeriodNo"))).toString() == No) row = r;
    ASSERT_GE(row, 0);
    bool shown = false;
    Dialogs.QueueModal([&](QObject* d) {
      auto* viewer = qobject_cast<Tfrm_sys_data_viewer*>(d);
      EXPECT_NE(viewer, nullptr);
      if (!viewer) return int(mrCancel);
      shown = true;
      Drive(viewer);
      return int(mrCancel);
    });
    w->DBGrid()->CellClick(row, column);
    EXPECT_TRUE(shown);
  }
  static QStringList Actions(Tfrm_sys_data_viewer* v) {
    QStringList out;
    const TVelRecordsetPtr rows = v->DBGrid()->DataSet();
    if (!rows) return out;
    for (int r = 0; r < rows->RecordCount(); ++r) out << rows->ValueAt(r, rows->FieldIndex(S("sys_log_sAction"))).toString();
    return out;
  }
  // QueryByData as the viewer sends it, for the function 业务期间.
  int QueryByData(const QVariant& Global, const QString& Function, const QString& DataName, const TVelParameters& Extra,
                  QString& Message, TVelRecordsetPtr& Rows) {
    TVelParameters global(Global);
    global.SetValue(S("功能信息.功能名称"), Function);
    TVelParameters session;
    session.AddParamstr(Extra.Str());
    session.SetValue(S("数据信息.数据名称"), DataName);
    Tcio_sys_query proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QVariant rstrs;
    const int result = proxy.QueryByData(global.Str(), QVariant(), session.Str(), rstno, Message, rstrs);
    Rows = VarToRecordset(rstrs);
    return result;
  }

};

TEST_P(DataViewerOnDemoTest, AdministratorSeesThePeriodsLogRowsInTheViewer) {
  Tfrm_sys_maintain* periods = OpenPeriods(Admin);
  ASSERT_NE(periods, nullptr);
  QStringList actions;
  QString title, proposed;
  ClickPeriodLink(periods, S("12"), [&](Tfrm_sys_data_viewer* v) {
    title = v->windowTitle();
    EXPECT_EQ(v->DataName(), S("sys_period_log"));
    // The columns come from the data object's elements before any row.
    EXPECT_GE(v->DBGrid()->FindColumnByFieldName(S("sys_log_sAction")), 0);
    EXPECT_TRUE(v->Query());
    actions = Actions(v);
    proposed = v->ProposedFileName();
    // Export cancelled in the file dialog: nothing written, no message.
    Dialogs.QueueModal([](QObject* d) {
      EXPECT_NE(qobject_cast<QFileDialog*>(d), nullptr);
      return int(mrCancel);
    });
    EXPECT_FALSE(v->Export());
  });
  EXPECT_EQ(title, S("明细"));
  EXPECT_EQ(actions, (QStringList{S("修改"), S("增加")}));
  EXPECT_TRUE(proposed.contains(S("-业务期间-"))) << proposed.toStdString();
  EXPECT_TRUE(proposed.endsWith(S(".xlsx")));
  EXPECT_FALSE(proposed.contains(u'/'));
  // Another period has no log rows of its own.
  ClickPeriodLink(periods, S("07"), [&](Tfrm_sys_data_viewer* v) {
    EXPECT_TRUE(v->Query());
    EXPECT_EQ(v->DBGrid()->RowCount(), 0);
  });
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(DataViewerOnDemoTest, TheServerRefusesLogRowsBelowTheAdministratorLevel) {
  const QVariant demo = LogOn(S("demo"), S("demo01"));
  ASSERT_TRUE(demo.isValid());
  Tfrm_sys_maintain* periods = OpenPeriods(demo);
  ASSERT_NE(periods, nullptr);
  Dialogs.Clear();
  ClickPeriodLink(periods, S("12"), [&](Tfrm_sys_data_viewer* v) {
    EXPECT_FALSE(v->Query());
    EXPECT_EQ(v->DBGrid()->RowCount(), 0);
  });
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("没有权限访问 sys_log。")});
}

TEST_P(DataViewerOnDemoTest, QueryByDataReadsOnlyWhatTheFunctionMayReadWithTheCallersValues) {
  TVelParameters period;
  period.SetValue(S("sys_period_sPeriodYear"), S("2026"));
  period.SetValue(S("sys_period_sPeriodNo"), S("12"));
  QString message;
  TVelRecordsetPtr rows;
  ASSERT_EQ(QueryByData(Admin, S("业务期间"), S("sys_period_log"), period, message, rows), 1) << message.toStdString();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->RecordCount(), 2);
  EXPECT_GE(rows->FieldIndex(S("sys_log_sParameter")), 0);
  // A client condition is not read: the same rows.
  TVelParameters withWhere(period.Str());
  withWhere.SetValue(S("wherestr"), S("1 = 0"));
  ASSERT_EQ(QueryByData(Admin, S("业务期间"), S("sys_period_log"), withWhere, message, rows), 1) << message.toStdString();
  EXPECT_EQ(rows->RecordCount(), 2);
  // A data object the function's definition does not name.
  EXPECT_EQ(QueryByData(Admin, S("业务期间"), S("sys_user"), period, message, rows), 0);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(QueryByData(Admin, S("业务期间"), S("没有的数据"), period, message, rows), 0);
  EXPECT_EQ(message, S("未发现数据 没有的数据 的定义。"));
  // Below the design level the viewer's own data reads as before.
  const QVariant demo = LogOn(S("demo"), S("demo01"));
  ASSERT_EQ(QueryByData(demo, S("业务期间"), S("sys_period"), TVelParameters(), message, rows), 1) << message.toStdString();
  EXPECT_EQ(rows->RecordCount(), Conn().Query(S("SELECT COUNT(*) FROM sys_period"))->ValueAt(0, 0).toInt());
  EXPECT_EQ(QueryByData(demo, S("业务期间"), S("sys_period_log"), period, message, rows), 0);
  EXPECT_EQ(message, S("没有权限访问 sys_log。"));
  // A function the user may not use reads nothing.
  EXPECT_EQ(QueryByData(demo, S("操作日志"), S("sys_log"), period, message, rows), 0);
}

TEST_P(DataViewerOnDemoTest, DetailViewOpensTheFunctionTheLinkNames) {
  Session(Admin);
  TVelParameters caller(Admin);
  caller.SetValue(S("功能信息.所属系统"), S("演示系统"));
  caller.SetValue(S("功能信息.功能名称"), S("业务期间"));
  struct TOpened {
    QString ClassName, Function, System, SourceSystem, SourceFunction, Title, NavPeriod, NavExtra;
  };
  auto run = [&](const QString& session, const QString& data, const QString& target, TOpened& opened) {
    TVelActionInfo info;
    info.SetCaption(S("期间日志"));
    info.SetSession(session);
    if (!data.isEmpty()) info.Parameters().Add(S("DataName"), data);
    if (!target.isEmpty()) info.Parameters().Add(S("TargetFunction"), target);
    info.Parameters().Add(S("Extra"), S("x"));
    TVelGridDetailView view;
    view.SetGlobalParamstr(caller.Str());
    TVelParameters row;
    row.SetValue(S("sys_period_sPeriodNo"), S("12"));
    view.SetSessionParamstr(row.Str());
    view.SetHyperlinkInfo(&info);
    Dialogs.Clear();
    Dialogs.QueueModal([&](QObject* d) {
      auto* form = qobject_cast<TVelForm*>(d);
      if (!form) return int(mrCancel);
      const TVelParameters g(form->GlobalParamstr());
      const TVelParameters nav(form->NavParamStr());
      opened = {QString::fromLatin1(d->metaObject()->className()),
                g.GetValue(S("功能信息.功能名称")).toString(),
                g.GetValue(S("功能信息.所属系统")).toString(),
                g.GetValue(S("功能信息.来源系统")).toString(),
                g.GetValue(S("功能信息.来源功能")).toString(),
                form->windowTitle(),
                nav.GetValue(S("sys_period_sPeriodNo")).toString(),
                nav.GetValue(S("Extra")).toString()};
      return int(mrCancel);
    });
    view.Execute();
  };
  TOpened opened;
  // Both names: the function, not the viewer; the Session text wins.
  run(S("操作日志"), S("sys_period_log"), S("业务期间"), opened);
  EXPECT_EQ(opened.ClassName, S("Tfrm_sys_maintain"));
  EXPECT_EQ(opened.Function, S("操作日志"));
  EXPECT_EQ(opened.SourceSystem, S("演示系统"));
  EXPECT_EQ(opened.SourceFunction, S("业务期间"));
  EXPECT_EQ(opened.Title, S("期间日志"));
  EXPECT_EQ(opened.NavPeriod, S("12"));
  EXPECT_EQ(opened.NavExtra, S("x"));
  EXPECT_EQ(Dialogs.ModalCount(), 1);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  // The set it is opened with: the caller's system (the window's schema
  // then adds its own), the target's catalogue values and grants.
  {
    TVelGridDetailView view;
    view.SetGlobalParamstr(caller.Str());
    const TVelParameters target(view.TargetGlobalParamstr(S("操作日志")));
    EXPECT_EQ(target.GetValue(S("功能信息.所属系统")).toString(), S("演示系统"));
    EXPECT_EQ(target.GetValue(S("功能信息.功能名称")).toString(), S("操作日志"));
    EXPECT_EQ(target.GetValue(S("功能信息.功能类名")).toString(), S("Tfrm_sys_maintain"));
    EXPECT_EQ(target.GetValue(S("功能信息.来源功能")).toString(), S("业务期间"));
    EXPECT_EQ(target.GetValue(S("用户信息.登录名称")).toString(), S("Admin"));
  }

  opened = {};
  run(QString(), QString(), QString(), opened);
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("未定义明细数据对应的数据名称或功能名称。")});
  EXPECT_EQ(Dialogs.ModalCount(), 0);
  run(QString(), QString(), S("没有的功能"), opened);
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("未发现功能“没有的功能”的定义")});
  EXPECT_EQ(Dialogs.ModalCount(), 0);

  // A user below level 3 without the function's grant: refused, nothing opens.
  TVelParameters low(Admin);
  low.SetValue(S("用户信息.用户级别"), 1);
  TVelGrantManager grants;
  grants.SetGlobalParamstr(low.Str());
  TVelRecordsetPtr rows = TVelRecordset::Create();
  rows->AddField(S("sName"), TVelFieldType::ftWideString, 100);
  rows->AddField(S("iLevel"), TVelFieldType::ftInteger);
  rows->AddField(S("sHasGrant"), TVelFieldType::ftWideString, 2);
  rows->AppendRecord({S("系统管理\\操作日志"), 3, S("否")});
  grants.SetGrantInfos(rows);
  SetVelGrantManager(&grants);
  TVelRecordsetPtr deploys = TVelRecordset::Create();
  deploys->AddField(S("sName"), TVelFieldType::ftWideString, 100);
  deploys->AddField(S("sFunction"), TVelFieldType::ftWideString, 100);
  deploys->AppendRecord({S("系统管理\\操作日志"), S("操作日志")});
  Objects->SetDeploys(deploys);
  run(S("操作日志"), QString(), QString(), opened);
  SetVelGrantManager(Grants.get());
  EXPECT_EQ(Dialogs.Texts(), QStringList{S("您没有该功能的使用权限，请与管理员联系授权。")});
  EXPECT_EQ(Dialogs.ModalCount(), 0);
}

VEL_INSTANTIATE_DB_TEST(DataViewerOnDemoTest);

}  // namespace DataViewerTests
