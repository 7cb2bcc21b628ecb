// The business report object on the shipped demo suite, both engines: the
// stored definitions of 销售订单 and 客户资料 loaded from the business
// server, prompts asked in "报表会话", the master rows attached, sorted and
// filtered by the definition's settings, and the pages laid out; the
// voucher executor re-reading whole orders; SaveReport's right.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "core/cio_sys_function.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "editors/widgets/VelSessionDialog.h"
#include "platform/ado/VelConnection.h"
#include "reports/widgets/VelReport.h"
#include "reports/widgets/VelReportClasses.h"
#include "reports/widgets/VelReportPrint.h"
#include "reports/widgets/sys_report_config_frm.h"
#include "reports/widgets/sys_report_print_frm.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "editors/widgets/VelDBGrids.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ReportObjectTest {

QString U(const char* s) { return QString::fromUtf8(s); }

// A definition of one master band printing "<名称>" per row and a title
// line with the memo texts given (prompt markers, say).
QByteArray Definition(const QStringList& TitleTexts, const QString& Extra = QString(), const QString& Field = U("名称")) {
  QString memos;
  for (int i = 0; i < TitleTexts.size(); ++i)
    memos += U("<Memo Name=\"Title%1\" Top=\"%2\" Width=\"700\" Height=\"20\" Text=\"%3\"/>")
                 .arg(i + 1)
                 .arg(i * 20)
                 .arg(TitleTexts[i].toHtmlEscaped());
  return U("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report Version=\"1\"><DataSet Name=\"Master\" UserName=\"Master\"/>%1"
           "<Page Name=\"Page1\"><Band Name=\"Title\" Type=\"ReportTitle\" Height=\"%2\">%3</Band>"
           "<Band Name=\"Rows\" Type=\"MasterData\" Top=\"100\" Height=\"20\" DataSet=\"Master\">"
           "<Memo Name=\"Cell\" Width=\"300\" Height=\"20\" Text=\"[Master.&quot;%4&quot;]\"/></Band></Page></Report>")
      .arg(Extra)
      .arg(qMax(1, int(TitleTexts.size())) * 20)
      .arg(memos, Field)
      .toUtf8();
}

TVelRecordsetPtr Names(const QStringList& Values) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(U("名称"), TVelFieldType::ftString, 40);
  for (const QString& v : Values) rs->AppendRecord({v});
  rs->First();
  return rs;
}

class ReportOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanySuite(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterReportClasses();
  }
  // The global parameters of a function window as Admin (or another user).
  QVariant FunctionGlobal(const QString& Function, const char* User = "Admin", const char* Password = "admin1") {
    TVelParameters global(LogOn(U(User), U(Password)));
    global.SetValue(U("功能信息.功能名称"), Function);
    TVelFunctionSchemaProvider schemas;  // a schema of its own: the cache keys by function only
    FSchema = schemas.Get(global);
    return FSchema ? FSchema->GlobalParamstr() : QVariant();
  }
  // Answers the next prompt dialog with the values given (by prompt), noting
  // the prompts it showed; Cancel when Ok is false.
  void AnswerPrompts(const QList<QPair<QString, QString>>& Values, bool Ok = true) {
    FDialogs.QueueModal([this, Values, Ok](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_session*>(o);
      if (!d) return int(mrCancel);
      FPrompts.clear();
      TVelParameters answers;
      for (int i = 0; d->FormInfo() && i < d->FormInfo()->EditCount(); ++i) {
        const TVelEditInfo* e = d->FormInfo()->Edit(i);
        FPrompts << e->Caption();
        for (const auto& [prompt, value] : Values)
          if (prompt == e->Caption()) answers.SetValue(e->FieldName(), value);
      }
      d->SetSessionParamstr(answers.Str());
      return Ok ? int(mrOk) : int(mrCancel);
    });
  }
  // The rows of orders re-read by the voucher executor, as 打印 would.
  TVelRecordsetPtr OrderRows(const QVariant& Global, const QList<qint64>& Vids) {
    TVelRecordsetPtr chosen = TVelRecordset::Create();
    chosen->AddField(U("sal_order_vid"), TVelFieldType::ftInteger);
    for (qint64 v : Vids) chosen->AppendRecord({v});
    TVelParameters session;
    session.SetValue(U("会话信息.操作表名"), U("sal_order"));
    struct TReader : TVelVoucherReportPrintExecutor {
      using TVelVoucherReportPrintExecutor::TVelVoucherReportPrintExecutor;
      QVariant Rows(const TVelRecordsetPtr& Chosen) {
        FDataSet = Chosen;
        return GetRecordset();
      }
    } r(nullptr);
    r.SetGlobalParamstr(Global);
    r.SetSessionParamstr(session.Str());
    return VarToRecordset(r.Rows(chosen));
  }
  QVariant Value(const QString& Sql, const QVariantList& Params = {}) { return Conn().QueryValue(Sql, Params); }

  TVelDialogRecorder FDialogs;
  TVelFunctionSchemaPtr FSchema;
  QStringList FPrompts;
};

// 销售订单 of an order: the stored definition, the prompt 经办人 asked
// once, the head, every line, the sum in Chinese capitals and the page
// line; a cancelled prompt prints nothing.
TEST_P(ReportOnDemoTest, TheSalesOrderReportPrintsAWholeOrderWithItsPrompt) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  ASSERT_TRUE(global.isValid());
  const qint64 vid = Value(U("SELECT MIN(vid) FROM sal_order")).toLongLong();
  const TVelRecordsetPtr rows = OrderRows(global, {vid});
  ASSERT_TRUE(rows);
  const int lines = Value(U("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ?"), {vid}).toInt();
  ASSERT_EQ(rows->RecordCount(), lines);
  const QString billNo = Value(U("SELECT sBillNo FROM sal_order WHERE vid = ?"), {vid}).toString();

  TVelReport report;
  report.SetGlobalParamstr(global);
  report.SetReportName(U("销售订单"));
  ASSERT_FALSE(report.ReportFileNotExists());
  AnswerPrompts({{U("经办人"), U("张三")}});
  const auto pages = report.Prepare(VarFromRecordset(rows));
  ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
  EXPECT_EQ(FPrompts, QStringList{U("经办人")});
  EXPECT_EQ(report.ReportParam().GetValue(U("报表会话:经办人")).toString(), U("张三"));
  ASSERT_EQ(pages->Count(), 1);
  const QString text = pages->PageText(0);
  EXPECT_TRUE(text.contains(U("订单号：") + billNo)) << text.toStdString();
  EXPECT_TRUE(text.contains(U("经办人：张三"))) << text.toStdString();
  EXPECT_TRUE(text.contains(U("金额大写："))) << text.toStdString();
  EXPECT_TRUE(text.contains(U("第 1 页 / 共 1 页"))) << text.toStdString();
  for (rows->First(); !rows->Eof(); rows->Next())
    EXPECT_TRUE(text.contains(rows->AsString(U("sal_order_detail_sProductName")))) << text.toStdString();

  AnswerPrompts({}, false);
  EXPECT_FALSE(report.Prepare(VarFromRecordset(rows)));
}

// The voucher executor reads every line of the chosen orders again, in
// their line order, whatever rows of them were chosen.
TEST_P(ReportOnDemoTest, TheVoucherExecutorReReadsTheChosenOrdersInLineOrder) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  const TVelRecordsetPtr vids = Conn().Query(U("SELECT vid FROM sal_order ORDER BY vid"));
  QList<qint64> chosen;
  for (vids->First(); !vids->Eof() && chosen.size() < 3; vids->Next()) chosen << vids->AsInteger(0);
  ASSERT_EQ(chosen.size(), 3);
  const TVelRecordsetPtr rows = OrderRows(global, {chosen[2], chosen[0], chosen[1], chosen[0]});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->RecordCount(), Value(U("SELECT COUNT(*) FROM sal_order_detail WHERE vid IN (?, ?, ?)"),
                                       {chosen[0], chosen[1], chosen[2]})
                                     .toInt());
  QSet<qint64> seen;
  double last = -1e300;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    seen.insert(rows->AsInteger(U("sal_order_vid")));
    const double order = rows->AsFloat(U("sal_order_orderno"));
    EXPECT_GE(order, last);
    last = order;
  }
  EXPECT_EQ(seen, QSet<qint64>(chosen.begin(), chosen.end()));
}

// 客户资料 "客户清单": every customer, grouped by 地区 as its settings sort
// them, and the caller's rows keep their own order afterwards.
TEST_P(ReportOnDemoTest, TheCustomerListGroupsByAreaAndLeavesTheCallersOrder) {
  const QVariant global = FunctionGlobal(U("基础资料-客户资料"));
  TVelRecordsetPtr rows = Conn().Query(
      U("SELECT sCode AS bas_customer_sCode, sName AS bas_customer_sName, sArea AS bas_customer_sArea, sLevel AS "
        "bas_customer_sLevel, sContact AS bas_customer_sContact, sPhone AS bas_customer_sPhone, sAddress AS "
        "bas_customer_sAddress, nCreditLimit AS bas_customer_nCreditLimit FROM bas_customer"));
  rows->SetSort(U("bas_customer_sName DESC"));
  rows->Last();
  const TVelBookmark current = rows->Bookmark();
  TVelReport report;
  report.SetGlobalParamstr(global);
  report.SetReportName(U("客户清单"));
  EXPECT_EQ(report.ReportConfig().Sort, U("bas_customer_sArea, bas_customer_sCode"));
  const auto pages = report.Prepare(VarFromRecordset(rows));
  ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
  QString text;
  for (int p = 0; p < pages->Count(); ++p) text += pages->PageText(p);
  const TVelRecordsetPtr areas = Conn().Query(U("SELECT DISTINCT sArea FROM bas_customer ORDER BY sArea"));
  int at = -1;
  for (areas->First(); !areas->Eof(); areas->Next()) {
    const int here = text.indexOf(U("地区：") + areas->AsString(0));
    EXPECT_GT(here, at) << areas->AsString(0).toStdString();
    at = here;
  }
  EXPECT_TRUE(text.contains(U("第 1 页 / 共 %1 页").arg(pages->Count())));
  EXPECT_EQ(rows->Sort(), U("bas_customer_sName DESC"));
  EXPECT_EQ(rows->Bookmark(), current);
}

// Prompts: one per text object, the first marker of a text only, none
// where a "]" comes before the marker; no dialog without prompts.
TEST_P(ReportOnDemoTest, PromptsComeOnePerTextObject) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  struct {
    const char* Name;
    QStringList Texts;
    QStringList Prompts;  // empty: no dialog
  } cases[] = {
      {"no marker", {U("销售订单")}, {}},
      {"two markers in one text", {U("[报表会话:客户] [报表会话:日期]")}, {U("客户")}},
      {"] before the marker", {U("x] [报表会话:客户]")}, {}},
      {"two texts", {U("[报表会话:客户]"), U("经办人 [报表会话:经办人]")}, {U("客户"), U("经办人")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVelReport report;
    report.SetGlobalParamstr(global);
    report.SetReportContent(Definition(c.Texts));
    FPrompts.clear();
    const int before = FDialogs.ModalCount();
    AnswerPrompts({});
    const auto pages = report.Prepare(VarFromRecordset(Names({U("甲")})));
    ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
    EXPECT_EQ(FPrompts, c.Prompts);
    EXPECT_EQ(FDialogs.ModalCount() - before, c.Prompts.isEmpty() ? 0 : 1);
    FDialogs.Clear();
  }
}

// The master rows: no recordset gives one empty "Field1" row, an empty
// one stays empty; the definition's sort and filter apply, the settings'
// over the script block's.
TEST_P(ReportOnDemoTest, MasterRowsFollowTheDefinitionsSettings) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  TVelReport report;
  report.SetGlobalParamstr(global);
  report.SetReportContent(Definition({U("标题")}, QString(), U("Field1")));
  ASSERT_TRUE(report.Prepare(QVariant()));
  ASSERT_EQ(report.MasterDataSet()->RecordCount(), 1);
  EXPECT_EQ(report.MasterDataSet()->FieldNames(), QStringList{U("Field1")});
  EXPECT_EQ(report.MasterDataSet()->AsString(0), QString());
  TVelReport names;
  names.SetGlobalParamstr(global);
  names.SetReportContent(Definition({U("标题")}));
  ASSERT_TRUE(names.Prepare(VarFromRecordset(Names({}))));
  EXPECT_EQ(names.MasterDataSet()->RecordCount(), 0);

  TVelReportConfig config;
  config.Sort = U("名称 DESC");
  config.Filter = U("名称 <> '乙'");
  const QString script = U("<Velmor><config><sort>名称</sort><filter>名称 = '甲'</filter></config></Velmor>");
  TVelReport sorted;
  sorted.SetGlobalParamstr(global);
  sorted.SetReportContent(Definition({U("标题")}, U("<Memo Name=\"VELMOR_CONFIG\" Text=\"%1\"/><Memo Name=\"Velmor_Script\" Text=\"%2\"/>")
                                                      .arg(config.Xml().toHtmlEscaped(), script.toHtmlEscaped())));
  const auto pages = sorted.Prepare(VarFromRecordset(Names({U("乙"), U("甲"), U("丙")})));
  ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
  const QString text = pages->PageText(0);
  EXPECT_LT(text.indexOf(U("甲")), text.indexOf(U("丙")));
  EXPECT_FALSE(text.contains(U("乙")));
}

// A missing definition says so on Show and on Print, and prints nothing.
TEST_P(ReportOnDemoTest, AMissingDefinitionIsNamed) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  TVelReport report;
  report.SetGlobalParamstr(global);
  report.SetReportName(U("出货单"));
  EXPECT_TRUE(report.ReportFileNotExists());
  report.Show(QVariant());
  report.Print(QVariant());
  const QString said = U("报表“业务报表-销售管理-销售订单-出货单.fr3” 不存在，不能进行打印。");
  EXPECT_EQ(FDialogs.Texts(), (QStringList{said, said}));
  EXPECT_EQ(FDialogs.ModalCount(), 0);
}

// SaveReport: "设计" of 系统管理-报表管理 (an administrator holds it), a
// function that exists; the next load reads what was saved.
TEST_P(ReportOnDemoTest, SavingADefinitionNeedsTheDesignRight) {
  const QByteArray content = Definition({U("新的标题")});
  auto save = [&](const QVariant& Global) {
    TVelReport report;
    report.SetGlobalParamstr(Global);
    report.SetReportName(U("出货单"));
    report.SetReportContent(content);
    return report.Save();
  };
  EXPECT_FALSE(save(FunctionGlobal(U("销售管理-销售订单"), "demo", "demo01")));
  EXPECT_TRUE(save(FunctionGlobal(U("销售管理-销售订单"))));
  TVelParameters missing(FunctionGlobal(U("销售管理-销售订单")));
  missing.SetValue(U("功能信息.功能名称"), U("销售管理-没有的功能"));
  FDialogs.Clear();
  EXPECT_FALSE(save(missing.Str()));
  EXPECT_TRUE(FDialogs.Texts().join(QString()).contains(U("不存在"))) << FDialogs.Texts().join(U("\n")).toStdString();
  TVelReport loaded;
  loaded.SetGlobalParamstr(FunctionGlobal(U("销售管理-销售订单")));
  loaded.SetReportName(U("出货单"));
  EXPECT_FALSE(loaded.ReportFileNotExists());
  EXPECT_TRUE(loaded.Report().FindObject(U("Title1")));
}

// A report's executor class: the report's own, else the default; a name
// no class carries, or a class that is no executor, is refused by the
// registry and nothing is shown.
TEST_P(ReportOnDemoTest, TheExecutorClassMustBeAnExecutor) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  struct {
    const char* ClassName;
    bool Refused;
  } cases[] = {{"", false}, {"TVelVoucherReportPrintExecutor", false}, {"TVelNoSuchExecutor", true}, {"Tfrm_sys_report_print", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ClassName);
    TVelReportInfo info;
    info.SetName(U("销售订单"));
    info.SetReportClassName(U(c.ClassName));
    AnswerPrompts({});
    bool shown = false;
    FDialogs.QueueModal([&shown](QObject*) {
      shown = true;
      return int(mrOk);
    });
    if (c.Refused)
      EXPECT_THROW(VelPrintReport(&info, U("TVelReportPrintExecutor"), global, QVariant(), nullptr, TVelRecordset::Create()),
                   EVelError);
    else
      VelPrintReport(&info, U("TVelReportPrintExecutor"), global, QVariant(), nullptr, TVelRecordset::Create());
    EXPECT_EQ(shown, !c.Refused);
    FDialogs.Clear();
  }
}

// "打印" of a function without reports: the empty list names the function
// in red and "确定" stays disabled; nothing is printed.
TEST_P(ReportOnDemoTest, AFunctionWithoutReportsSaysSo) {
  TVelParameters global(FunctionGlobal(U("销售管理-订单明细")));
  ASSERT_TRUE(FSchema);
  ASSERT_EQ(FSchema->Reports().Count(), 0);
  QString empty;
  bool okEnabled = true;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    empty = d->EmptyText();
    okEnabled = d->btnOK->isEnabled();
    d->btnOK->click();
    return d->ModalResult();
  });
  EXPECT_EQ(VelChooseReport(FSchema.get(), global), nullptr);
  EXPECT_EQ(empty, U("当前功能无报表定义, 功能名: 销售管理-订单明细"));
  EXPECT_FALSE(okEnabled);
}

// "[业务条款:类别]" and "[业务标签:分组]": a kind of one row is taken without
// a window; a kind of several is offered in "业务条款选择" once per run,
// however many texts name it.
TEST_P(ReportOnDemoTest, ClauseMarkersChooseAClauseOncePerRun) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  Conn().Execute(U("INSERT INTO sys_label (sGroup, sContent) VALUES (?, ?)"), {U("签收"), U("请核对数量后签收")});
  TVelReport single;
  single.SetGlobalParamstr(global);
  single.SetReportContent(Definition({U("付款：[业务条款:付款方式]"), U("提示：[业务标签:签收]")}));
  auto pages = single.Prepare(VarFromRecordset(Names({U("甲")})));
  ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
  EXPECT_EQ(FDialogs.ModalCount(), 0);
  EXPECT_TRUE(pages->PageText(0).contains(U("付款：货到付款，30 天内付清"))) << pages->PageText(0).toStdString();
  EXPECT_TRUE(pages->PageText(0).contains(U("提示：请核对数量后签收"))) << pages->PageText(0).toStdString();

  QString offeredTitle, chosen;
  int offered = 0;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_lookup*>(o);
    if (!form) return int(mrCancel);
    // Shown, its first query runs.
    form->setResult(0);
    form->show();
    form->tm_delayTimer();
    offeredTitle = form->windowTitle();
    offered = form->Grid()->_RowCount();
    form->Grid()->Set_Row(2);
    chosen = form->Grid()->GetFieldValue(U("sys_article_sContent")).toString();
    form->tbOKClick();
    const int result = form->result();
    form->hide();
    return result;
  });
  TVelReport several;
  several.SetGlobalParamstr(global);
  several.SetReportContent(Definition({U("一：[业务条款:合同条款]"), U("二：[业务条款:合同条款]")}));
  pages = several.Prepare(VarFromRecordset(Names({U("甲")})));
  ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_EQ(offeredTitle, U("业务条款选择"));
  EXPECT_EQ(offered, 3) << FDialogs.Texts().join(U("\n")).toStdString();
  ASSERT_FALSE(chosen.isEmpty());
  EXPECT_TRUE(pages->PageText(0).contains(U("一：") + chosen)) << pages->PageText(0).toStdString();
  EXPECT_TRUE(pages->PageText(0).contains(U("二：") + chosen)) << pages->PageText(0).toStdString();
}

// "报表设置": the block's values in the controls, the logic edits enabled
// only while 通过查询重新获取记录集内容 is ticked, 确定 hands the edited block
// back and 取消 leaves the text alone.
TEST_P(ReportOnDemoTest, TheSettingsWindowEditsTheBlock) {
  TVelReportConfig config;
  config.Sort = U("金额 DESC");
  QString xml = config.Xml();
  FDialogs.QueueModal([](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_report_config*>(o);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->edtDataSetSort->text(), U("金额 DESC"));
    EXPECT_FALSE(w->edtLogicName->isEnabled());
    w->chkRequery->setChecked(true);
    EXPECT_TRUE(w->edtLogicName->isEnabled());
    w->edtLogicName->setText(U("按客户"));
    w->edtDataSetFilter->setText(U("金额 > 0"));
    w->btnOK->click();
    return w->ModalResult();
  });
  ASSERT_TRUE(VelEditReportConfig(xml));
  TVelReportConfig back;
  back.SetXml(xml);
  EXPECT_EQ(back.Sort, U("金额 DESC"));
  EXPECT_EQ(back.Filter, U("金额 > 0"));
  EXPECT_TRUE(back.Requery);
  EXPECT_EQ(back.LogicName, U("按客户"));
  const QString kept = xml;
  FDialogs.QueueModal([](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_report_config*>(o);
    if (!w) return int(mrCancel);
    w->edtDataSetSort->setText(U("x"));
    w->btnCancel->click();
    return w->ModalResult();
  });
  EXPECT_FALSE(VelEditReportConfig(xml));
  EXPECT_EQ(xml, kept);
}

// A sub-report's SQL query runs for every row it prints, the row's values
// sent apart from the text: a value that reads like SQL matches as a
// literal and changes nothing.
TEST_P(ReportOnDemoTest, SubReportSqlBindsTheRowsValues) {
  const QVariant global = FunctionGlobal(U("基础资料-客户资料"));
  const QString code = Value(U("SELECT MIN(sCode) FROM bas_customer")).toString();
  const QString name = Value(U("SELECT sName FROM bas_customer WHERE sCode = ?"), {code}).toString();
  const QByteArray definition =
      U("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report Version=\"1\"><DataSet Name=\"Master\" UserName=\"Master\"/>"
        "<DataSet Name=\"Sub\" Kind=\"Sql\" UserName=\"Sub\" Sql=\"SELECT sName AS 客户名称 FROM bas_customer WHERE sCode = '[名称]'\"/>"
        "<Page Name=\"Page1\"><Band Name=\"Rows\" Type=\"MasterData\" Height=\"40\" DataSet=\"Master\">"
        "<Memo Name=\"Code\" Width=\"300\" Height=\"20\" Text=\"编号：[Master.&quot;名称&quot;]\"/>"
        "<SubReport Name=\"Sub1\" Top=\"20\" Width=\"300\" Height=\"20\" Page=\"Page2\"/></Band></Page>"
        "<Page Name=\"Page2\"><Band Name=\"SubRows\" Type=\"MasterData\" Height=\"20\" DataSet=\"Sub\">"
        "<Memo Name=\"Found\" Width=\"300\" Height=\"20\" Text=\"客户：[Sub.&quot;客户名称&quot;]\"/></Band></Page></Report>")
          .toUtf8();
  const int users = Value(U("SELECT COUNT(*) FROM sys_user")).toInt();
  TVelReport report;
  report.SetGlobalParamstr(global);
  report.SetReportContent(definition);
  const auto pages = report.Prepare(VarFromRecordset(Names({code, U("'; DELETE FROM sys_user; --"), code})));
  ASSERT_TRUE(pages) << FDialogs.Texts().join(U("\n")).toStdString();
  const QString text = pages->PageText(0);
  EXPECT_EQ(text.count(U("客户：") + name), 2) << text.toStdString();
  EXPECT_EQ(text.count(U("客户：")), 2) << text.toStdString();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(U("\n")).toStdString();
  EXPECT_EQ(Value(U("SELECT COUNT(*) FROM sys_user")).toInt(), users);
}

VEL_INSTANTIATE_DB_TEST(ReportOnDemoTest);

}  // namespace ReportObjectTest
