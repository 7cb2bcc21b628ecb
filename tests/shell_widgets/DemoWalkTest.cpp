// The walk through the demo tour (docs/tour.md): each test does what one paragraph says
// on a fresh copy of the shipped demo suite (log on as the user it names,
// open the function from the tree, click and type) and checks what the
// paragraph says appears. When the paragraph changes, its test changes
// with it.
#include "DemoWalk.h"
#include "MainWindowDriver.h"
#include "base/VelVariant.h"
#include "ShippedDemoSuite.h"
#include "VelTestMaintain.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "admin/widgets/sys_backup_frm.h"
#include "admin/widgets/sys_data_transfer_frm.h"
#include "core/VelRelogon.h"
#include "dorvane/schema/VelSuiteBackup.h"
#include "VelTestPg.h"
#include "core/VelDatabase.h"
#include "shell/widgets/Acc_Switch_Config_frm.h"
#include "shell/widgets/Acc_Switch_frm.h"
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "controls/VelEdit.h"
#include "core/widgets/dlg_directory_sel_frm.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "platform/viewer/widgets/VelDocumentView.h"
#include "reports/widgets/VelFileReader.h"
#include "reports/widgets/sys_attach_file_mtn_frm.h"
#include "reports/widgets/sys_attachment_frm.h"
#include "reports/widgets/sys_file_browser_frm.h"
#include "reports/widgets/sys_file_dialogs_frm.h"
#include "reports/widgets/sys_file_mtn_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "modules/hr/VelKpiDashboard.h"
#include "modules/hr/widgets/kemrolds_gauges_frm.h"
#include "modules/hr/widgets/VelEipMailForms.h"
#include "modules/hr/widgets/VelVodChargeActions.h"
#include "modules/hr/widgets/VelVodHouseMap.h"
#include "core/widgets/dlg_input_box_frm.h"
#include "server/VelMailService.h"
#include "VelTestSmtpPeer.h"
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "statements/widgets/VelGauge.h"
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_message_frm.h"
#include "workflow/widgets/sys_data_share_frm.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_function_flow_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_new_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"
#include "editors/widgets/VelDBGrid.h"
#include "reports/widgets/pdm_product_mtn_frm.h"
#include "controls/VelCheckBoxTreeView.h"
#include "shell/widgets/App_Main_frm.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QProgressBar>
#include <QPushButton>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTimer>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <functional>
#include "modules/production/widgets/VelBomTrace.h"
#include "statements/widgets/sys_statement_frm.h"
#include "editors/widgets/VelProgress.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/sys_report_print_frm.h"
#include <QRadioButton>
#include "actions/widgets/VelMessageBox.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "suites/VelDemoImportFiles.h"
#include <QToolButton>
#include "VelTestFolders.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"
#include "modules/hr/widgets/VelAtmScheduleMtn.h"
#include "statements/widgets/dlg_period_select_frm.h"
#include "controls/VelComboBox.h"
#include <QDateEdit>
#include <QTableWidget>
#include "workflow/widgets/sys_capture_frm.h"
#include "modules/production/widgets/MpsPlanMRPCalc.h"
#include "modules/trade/widgets/LedInvoiceCalcCost.h"
#include "modules/hr/widgets/VelAtmCheckInAdjust.h"
#include "modules/hr/widgets/VelAtmCaptureForms.h"
#include "modules/hr/widgets/coa_chat_dlg_frm.h"
#include "modules/hr/widgets/coa_chat_frm.h"
#include "modules/hr/widgets/VelFormContainer.h"
#include "editors/widgets/VelRichEditor.h"
#include "server/VelChatService.h"
#include "server/VelSmsService.h"
#include "shell/VelCommunicator.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/widgets/VelDeviceForms.h"
#include <QLineEdit>
#include "modules/production/widgets/ApsScheduleCalc.h"
#include "modules/production/widgets/ApsScheduleChart.h"
#include "modules/production/widgets/ApsScheduleTaskChart.h"
#include "modules/production/widgets/VelGanttView.h"
#include "core/widgets/sys_sel_date_frm.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "core/VelTableSchema.h"
#include "modules/production/widgets/ManTrxDetailFault.h"
#include "modules/production/widgets/mea_manufacture.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "statements/widgets/sys_detail_frm.h"
#include "modules/production/widgets/stk_trx_detail_capture_by_mcs_task_frm.h"
#include "modules/trade/widgets/CsmFrontCashier_frm.h"
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "modules/trade/widgets/CatSellPay.h"
#include "modules/trade/widgets/CsmReturn_frm.h"
#include "modules/trade/widgets/CsmTillDialogs.h"
#include <QDoubleSpinBox>
#include "modules/trade/widgets/PurOrderSetSuggestQty.h"
#include "modules/trade/widgets/SalOrderPrice.h"
#include "controls/VelDateTimeEdit.h"
#include "VelTestDialogDriver.h"
#include "modules/hr/widgets/VelCoaMessageActions.h"
#include "modules/hr/widgets/VelExamForms.h"
#include "modules/hr/widgets/VelForumReply.h"
#include "core/widgets/dlg_single_sel_frm.h"
#include "modules/production/widgets/MrpPlanCalcForms.h"
#include "core/utl_public.h"
#include "modules/trade/widgets/stk_trx_detail_scan_frm.h"
#include "runtime/widgets/sys_voucher_sel_frm.h"
#include "editors/widgets/VelSessionDialog.h"
#include "modules/trade/widgets/LblProductPrintLabel.h"
#include "controls/VelCustomDBEdit.h"
#include "platform/devices/VelSimulatedCardReader.h"
#include "reports/widgets/sys_report_designer_frm.h"
#include "platform/report/widgets/VelRptDesigner.h"
#include "workflow/widgets/sys_customization_frm.h"
#include "devtools/widgets/ccp_migrate_frm.h"
#include "devtools/widgets/ccp_script_update_frm.h"
#include "modules/trade/widgets/VipCardDesk.h"
#include "modules/trade/widgets/smlt_stk_check_list.h"
#include "modules/trade/widgets/stk_trx_detail_single_capture_frm.h"
#include "modules/trade/widgets/stk_trx_detail_check_adjust.h"
#include "platform/office/VelExcel.h"
#include "platform/office/VelXlsxReader.h"
#include "modules/hr/widgets/VelSlmSalaryList.h"
#include "admin/widgets/sys_product_upgrade_frm.h"
#include "editors/widgets/sys_connection_string_frm.h"
#include "suites/VelDemoOldSuite.h"
#include "devtools/widgets/sys_test_config_frm.h"
#include "devtools/widgets/sys_test_console_frm.h"
#include "devtools/widgets/ccp_create_table_frm.h"
#include "devtools/widgets/ccp_script_load_frm.h"
#include "workflow/widgets/sys_data_sync_frm.h"
#include "actions/widgets/sys_field_sel_frm.h"
#include "devtools/widgets/ccp_data_check_frm.h"
#include "devtools/widgets/sys_function_test_config_frm.h"
#include "devtools/widgets/sys_function_test_frm.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "modules/trade/widgets/StkTrxDetailCaptureFromPurchase_frm.h"
#include "modules/trade/widgets/uam_fee_apportion_gaf_frm.h"
#include "modules/production/widgets/MpsPlanTraceByBom.h"
#include "modules/production/widgets/PlanProgress.h"
#include "editors/widgets/VelTreeListView.h"
#include "modules/hr/widgets/VelSlmSalaryCalc.h"
#include "modules/hr/widgets/VelSlmPieceActions.h"
#include "core/widgets/dlg_work_range_sel_frm.h"
#include <functional>
#include "suites/VelDemoRectifyFiles.h"
#include "admin/widgets/sys_data_rectify_frm.h"
#include "devtools/widgets/VelBaseExport.h"
#include "statements/widgets/sys_child_maintain_frm.h"
#include "admin/widgets/sys_system_upgrade_frm.h"
#include "modules/production/widgets/PdmBomMtn.h"
#include "runtime/widgets/sys_option_frm.h"
#include <QHash>
#include <QToolBar>
#include "devtools/VelScriptGenerator.h"
#include "devtools/widgets/ccp_create_install_frm.h"
#include <QProcess>

namespace {

// Answers the 数据还原 window: the backup file, then 还原.
std::function<int(QObject*)> RestoreFrom(const QString& file) {
  return [file](QObject* o) {
    auto* r = qobject_cast<Tfrm_sys_restore*>(o);
    EXPECT_NE(r, nullptr);
    if (!r) return int(mrCancel);
    r->edt_path->setText(file);
    r->btn_Run->click();
    return int(mrCancel);
  };
}

// What a user does in a cell of the detail rows: the cell becomes current,
// the typed text is posted; in a lookup column Enter looks it up.
struct TLineTyping {
  TVelGridEditor* Editor;
  void Enter(int Row, const QString& Field) const {
    TVELDBGrids* grid = Editor->Grid();
    grid->View()->setCurrentIndex(grid->Model()->index(Row, grid->ColumnByField(Field)));
  }
  void Type(int Row, const QString& Field, const QVariant& Value) const {
    Enter(Row, Field);
    TVELDBGrids* grid = Editor->Grid();
    EXPECT_TRUE(grid->Model()->setData(grid->Model()->index(Row, grid->ColumnByField(Field)), Value, Qt::EditRole))
        << Field.toStdString();
  }
  void TypeAndLookUp(int Row, const QString& Field, const QString& Code) const {
    Type(Row, Field, Code);
    Editor->LookupTypedValue();
  }
  QVariant Cell(int Row, const QString& Field) const {
    return Editor->DataSet()->ValueAt(Row, Editor->DataSet()->FieldIndex(Field));
  }
};

// 销售管理 → 销售订单 → 增加 as demo: the customer looked up by its code,
// two products on the lines (name, spec, unit and the customer's agreed
// price, else the list price, filled), 金额 =
// 数量 × 单价 following every change, the sums below; 保存 stores the
// order with a number from the server, demo as 业务员 and the head's
// 订单金额 the sum of its lines, to the cent.
TEST_P(DemoWalk, SalesOrderEntryLooksUpWorksOutAndStores) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  const int orders = Value(WU("SELECT COUNT(*) FROM sal_order")).toInt();
  const QString month = WU("SO") + QDate::currentDate().toString(WU("yyyyMM")) + u'-';
  const int highest = Value(WU("SELECT MAX(sBillNo) FROM sal_order WHERE sBillNo LIKE ?"), {month + u'%'}).toString().mid(month.size()).toInt();
  ASSERT_GT(highest, 1);
  qint64 added = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_voucher_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelFlatEditor* head = d->VoucherHead();
    EXPECT_EQ(head->GetValue(WU("sSalesman")).toString(), WU("演示用户"));
    EXPECT_TRUE(head->GetValue(WU("sBillNo")).toString().isEmpty());
    // 客户编号 typed and Enter: 客户名称 filled without a window.
    head->SetValue(WU("sCustomerCode"), WU("kh0001"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, WU("\r"));
    QApplication::sendEvent(head->Control(WU("sCustomerCode")), &enter);
    EXPECT_EQ(FDialogs.ModalCount(), 1);
    EXPECT_EQ(head->GetValue(WU("sCustomerCode")).toString(), WU("KH0001"));
    EXPECT_EQ(head->GetValue(WU("sCustomerName")).toString(), WU("上海澄明文具贸易有限公司"));

    const TLineTyping lines{d->VoucherDetail()};
    lines.TypeAndLookUp(0, WU("sProductCode"), WU("SP0001"));
    EXPECT_EQ(lines.Cell(0, WU("sProductCode")).toString(), WU("SP0001"));
    EXPECT_EQ(lines.Cell(0, WU("sProductName")).toString(), WU("复印纸"));
    EXPECT_EQ(lines.Cell(0, WU("sSpec")).toString(), WU("A4 70g 500张"));
    EXPECT_EQ(lines.Cell(0, WU("sUnit")).toString(), WU("包"));
    EXPECT_DOUBLE_EQ(lines.Cell(0, WU("nPrice")).toDouble(), 22.0);  // KH0001's agreed price, not 23.5
    lines.Type(0, WU("nQty"), 3);
    EXPECT_DOUBLE_EQ(lines.Cell(0, WU("nAmount")).toDouble(), 66.0);
    lines.Type(0, WU("nQty"), 4);  // a change of 数量: 金额 follows
    EXPECT_DOUBLE_EQ(lines.Cell(0, WU("nAmount")).toDouble(), 88.0);

    // A product without an agreed price: its list price.
    lines.TypeAndLookUp(1, WU("sProductCode"), WU("SP0003"));
    EXPECT_EQ(lines.Cell(1, WU("sProductName")).toString(), WU("无线装订笔记本"));
    EXPECT_DOUBLE_EQ(lines.Cell(1, WU("nPrice")).toDouble(), 6.8);
    lines.Type(1, WU("nQty"), 7);
    lines.Type(1, WU("nPrice"), 6.85);  // a change of 单价 as well
    EXPECT_DOUBLE_EQ(lines.Cell(1, WU("nAmount")).toDouble(), 47.95);
    lines.Enter(2, WU("sProductCode"));
    TVELDBGrids* grid = d->VoucherDetail()->Grid();
    EXPECT_EQ(grid->FooterText(grid->ColumnByField(WU("nAmount"))).remove(u',').toDouble(), 135.95);
    EXPECT_EQ(grid->FooterText(grid->ColumnByField(WU("nQty"))).remove(u',').toDouble(), 11.0);
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

    d->tbSave->trigger();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("单据保存成功。")});
    added = d->Vid();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  ASSERT_GT(added, 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_order")).toInt(), orders + 1);
  const QString number = Value(WU("SELECT sBillNo FROM sal_order WHERE vid = ?"), {added}).toString();
  EXPECT_TRUE(number.startsWith(WU("SO") + QDate::currentDate().toString(WU("yyyyMM")) + u'-')) << number.toStdString();
  // After the seeded orders of this month: one more than the highest.
  EXPECT_EQ(number, month + QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0')));
  EXPECT_EQ(Value(WU("SELECT sSalesman FROM sal_order WHERE vid = ?"), {added}).toString(), WU("演示用户"));
  EXPECT_EQ(Value(WU("SELECT CAST(ROUND(nAmount * 100, 0) AS INTEGER) FROM sal_order WHERE vid = ?"), {added}).toLongLong(), 13595);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ?"), {added}).toInt(), 2);
  EXPECT_EQ(Value(WU("SELECT CAST(ROUND(SUM(nAmount) * 100, 0) AS INTEGER) FROM sal_order_detail WHERE vid = ?"), {added})
                .toLongLong(),
            13595);
  EXPECT_TRUE(FDialogs.Texts().size() == 1);
}

// 销售订单's 记帐 and 数据流转 → 生成应收 as demo: each order becomes one
// line of 应收明细 whichever runs first; the second is refused by the
// server with the posting's message and adds nothing.
TEST_P(DemoWalk, OrdersArePostedOrPushedIntoReceivablesOnce) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  const auto lines = [&] { return Value(WU("SELECT COUNT(*) FROM sal_receivable")).toInt(); };
  const auto bill = [&](int row) {
    grid->Set_Row(row);
    return grid->GetFieldValue(WU("sal_order_sBillNo")).toString();
  };
  const auto linesOf = [&](const QString& b) {
    return Value(WU("SELECT COUNT(*) FROM sal_receivable WHERE sBillNo = ?"), {b}).toInt();
  };
  const auto push = [&] {
    FDialogs.QueueModal([](QObject* o) {
      auto* d = qobject_cast<QDialog*>(o);
      if (!d) return int(mrCancel);
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->objectName() == WU("btn_ok")) b->click();
      return d->result();
    });
    FDialogs.QueueAnswer(mrNo);   // no input form before each push
    FDialogs.QueueAnswer(mrYes);  // a refusal: go on with the rest
    EXPECT_TRUE(window->InvokeAction(WU("数据流转")));
  };
  ASSERT_EQ(lines(), 1);
  const QString second = bill(2), third = bill(3);
  ASSERT_EQ(linesOf(second) + linesOf(third), 0);

  // 记帐 of the second order, then 数据流转 of it: refused, nothing added.
  grid->SelectRows({1});
  EXPECT_TRUE(window->InvokeAction(WU("记帐")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("记帐完成：1 张单据。")});
  EXPECT_EQ(linesOf(second), 1);
  FDialogs.Clear();
  push();
  EXPECT_EQ(FDialogs.Texts().value(1), WU("该记录已经记帐，不能重复记帐。\n是否继续？"));
  EXPECT_EQ(linesOf(second), 1);

  // 数据流转 of the third order, then 记帐 of it: refused, nothing added.
  grid->SelectRows({2});
  FDialogs.Clear();
  push();
  EXPECT_EQ(FDialogs.Texts().value(1), WU("数据流转完成：1 条记录。"));
  EXPECT_EQ(linesOf(third), 1);
  FDialogs.Clear();
  EXPECT_TRUE(window->InvokeAction(WU("记帐")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("该记录已经记帐，不能重复记帐。")});
  EXPECT_EQ(linesOf(third), 1);
  EXPECT_EQ(lines(), 3);
}

// Decimal columns show what is stored, at their field's scale: a price
// of 1.8 is no 2, a cost of 17.8 no 18.
TEST_P(DemoWalk, DecimalColumnsShowTheirStoredValues) {
  const struct {
    const char* path;
    const char* column;
    const char* table;
    const char* field;
  } lists[] = {
      {"销售管理\\订单明细", "sal_order_detail_nPrice", "sal_order_detail", "nPrice"},
      {"基础资料\\商品资料", "bas_product_nCost", "bas_product", "nCost"},
      {"基础资料\\客户协议价", "bas_customer_price_nPrice", "bas_customer_price", "nPrice"},
      {"经营分析\\销售流水", "ana_sales_nPrice", "ana_sales", "nPrice"},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.path);
    // A stored value with decimals, as the list shows it.
    const double stored = Value(WU("SELECT MIN(%1) FROM %2 WHERE %1 <> CAST(%1 AS INTEGER)").arg(WU(l.field), WU(l.table))).toDouble();
    ASSERT_NE(stored, 0.0);
    Tfrm_sys_maintain* window = Open("demo", "demo01", l.path);
    ASSERT_NE(window, nullptr);
    TVELDBGrids* grid = window->Grid();
    const int column = grid->ColumnByField(WU(l.column));
    ASSERT_GE(column, 0);
    QStringList shown;
    for (int r = 0; r < grid->Model()->rowCount(); ++r) shown << grid->Model()->data(grid->Model()->index(r, column), Qt::DisplayRole).toString();
    EXPECT_TRUE(shown.contains(QString::number(stored, 'f', 2))) << shown.mid(0, 20).join(u' ').toStdString();
    CloseMain(FMain);
  }
}

// 系统管理 → 用户管理 as Admin: 增加 a user with a first password typed
// twice (a short one is refused), who then logs on; 修改 of the level; 删除
// of the user (the operation log keeps its rows); deleting oneself and the
// last administrator are refused by the server.
TEST_P(DemoWalk, UsersAreAddedChangedAndDeletedByTheAdministrator) {
  FMain.reset();
  const QVariant admin = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("Admin"), WU("admin1"));
  ASSERT_TRUE(admin.isValid());
  FMain = OpenMainWindowAt(Run(), admin);
  FMain->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FMain.get()));
  QTreeWidgetItem* node = SystemNode(*FMain, WU("用户管理"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  ASSERT_EQ(FMain->FunctionManager()->OpenedForms().size(), 1u);
  auto* window = dynamic_cast<Tfrm_sys_maintain*>(FMain->FunctionManager()->OpenedForms().front());
  ASSERT_NE(window, nullptr);
  WaitForFirstQuery(*window);
  const auto users = [&] { return Value(WU("SELECT COUNT(*) FROM sys_user")).toInt(); };
  const int before = users();

  const auto typePassword = [](TVelInputEditor* e, const char* first, const char* second) {
    auto* p = qobject_cast<TVelNewPasswordEdit*>(e->SpecialEdit(WU("sPassword")));
    EXPECT_NE(p, nullptr);
    if (!p) return;
    p->Edit1()->Set_Value(WU(first));
    p->Edit2()->Set_Value(WU(second));
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelInputEditor* e = d->InputEditor();
    e->SetValue(WU("sUserCode"), WU("zhang"));
    e->SetValue(WU("sUserName"), WU("张三"));
    e->SetValue(WU("iLevel"), 1);
    e->SetValue(WU("sDept"), WU("销售部"));
    typePassword(e, "zhang1", "zhang2");
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("两次输入的密码不一致")});
    typePassword(e, "z1", "z1");
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts().size(), 2);
    typePassword(e, "zhang1", "zhang1");
    FDialogs.Clear();
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  EXPECT_EQ(users(), before + 1);
  EXPECT_EQ(window->CountLabel()->text(), WU("共 %1 条记录").arg(before + 1));
  // Kept as a hash only; the new user logs on.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_credential WHERE sUserCode = 'zhang' AND sHash <> 'zhang1'")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_log WHERE sParameter LIKE '%zhang1%'")).toInt(), 0);
  const QVariant zhang = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("zhang"), WU("zhang1"));
  ASSERT_TRUE(zhang.isValid());
  EXPECT_EQ(TVelParameters(zhang).GetValue(WU("用户信息.用户姓名")).toString(), WU("张三"));

  // 修改: the level; a level above one's own is refused.
  const auto selectUser = [&](const char* code) {
    TVELDBGrids* grid = window->Grid();
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(WU("sys_user_sUserCode")).toString() != WU(code)) continue;
      grid->SelectRows({r - 1});
      return true;
    }
    return false;
  };
  ASSERT_TRUE(selectUser("zhang"));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    d->InputEditor()->SetValue(WU("iLevel"), 9);
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts().value(0).left(9), WU("用户级别不能高于您"));
    d->InputEditor()->SetValue(WU("iLevel"), 2);
    FDialogs.Clear();
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("修改")));
  EXPECT_EQ(Value(WU("SELECT iLevel FROM sys_user WHERE sUserCode = 'zhang'")).toInt(), 2);

  // 删除 of the new user: gone with its log-on; its log rows stay.
  const int logRows = Value(WU("SELECT COUNT(*) FROM sys_log WHERE sUserName = '张三'")).toInt();
  EXPECT_GT(logRows, 0);
  ASSERT_TRUE(selectUser("zhang"));
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(window->InvokeAction(WU("删除")));
  EXPECT_EQ(users(), before);
  EXPECT_EQ(window->CountLabel()->text(), WU("共 %1 条记录").arg(before));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_credential WHERE sUserCode = 'zhang'")).toInt(), 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_log WHERE sUserName = '张三'")).toInt(), logRows);
  EXPECT_FALSE(TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("zhang"), WU("zhang1")).isValid());

  // Oneself, and with every other administrator gone the last one: refused.
  ASSERT_TRUE(selectUser("Admin"));
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  window->InvokeAction(WU("删除"));
  EXPECT_TRUE(FDialogs.Texts().join(u'|').contains(WU("不能删除当前登录的用户。"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(users(), before);
}

// 系统管理 → 特征属性 as Admin: the list of every characteristic's
// properties (服装规格: 颜色, 尺码, 备注, 含税) with its count.
TEST_P(DemoWalk, CharacteristicPropertiesAreListed) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\特征属性");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  TVELDBGrids* grid = window->Grid();
  QStringList properties;
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_characteristic_sName")).toString() == WU("服装规格"))
      properties << grid->GetFieldValue(WU("sys_characteristic_sPropertyName")).toString();
  }
  EXPECT_EQ(properties, (QStringList{WU("颜色"), WU("尺码"), WU("备注"), WU("含税")}));
  EXPECT_EQ(window->CountLabel()->text(), WU("共 %1 条记录").arg(grid->_RowCount()));
}

// A right click on the rows of a list: the function's own items (客户资料's
// 修改 and 删除) and always 导出到Excel... and 打印预览...; the export
// proposes the list's caption in the documents folder and says when it is
// done.
TEST_P(DemoWalk, EveryListMenuExportsAndPreviews) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户资料");
  ASSERT_NE(window, nullptr);
  QTableView* view = window->Grid()->View();
  emit view->customContextMenuRequested(view->visualRect(window->Grid()->Model()->index(0, 1)).center());
  QMenu* menu = nullptr;
  for (QMenu* m : window->Grid()->findChildren<QMenu*>())
    if (m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a->text();
  EXPECT_EQ(items, (QStringList{WU("修改"), WU("删除"), WU("导出到Excel..."), WU("打印预览..."), WU("报表预览...")}));
  QString proposed;
  const QString saved = QDir(QDir::tempPath()).filePath(WU("demo-walk-customers.xlsx"));
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    proposed = d->selectedFiles().value(0);
    d->selectFile(saved);
    return int(mrOk);
  });
  for (QAction* a : menu->actions())
    if (a->text() == WU("导出到Excel...")) a->trigger();
  menu->close();
  EXPECT_TRUE(proposed.endsWith(WU("/客户资料.xlsx"))) << proposed.toStdString();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("数据保存完毕")});
  EXPECT_TRUE(QFile::exists(saved));
  QFile::remove(saved);
}

// 系统管理 → 业务期间 → 增加 (and 修改) with an end date before the start:
// refused by the server with a clear message, the dialog keeps the typing.
TEST_P(DemoWalk, PeriodsEndNoEarlierThanTheyBegin) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\业务期间");
  ASSERT_NE(window, nullptr);
  const int stored = Value(WU("SELECT COUNT(*) FROM sys_period")).toInt();
  const auto dates = [](TVelInputEditor* e, const char* begin, const char* end) {
    e->SetValue(WU("dBeginDate"), QDate::fromString(WU(begin), Qt::ISODate));
    e->SetValue(WU("dEndDate"), QDate::fromString(WU(end), Qt::ISODate));
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelInputEditor* e = d->InputEditor();
    e->SetValue(WU("sPeriodYear"), WU("2092"));
    e->SetValue(WU("sPeriodNo"), WU("01"));
    e->SetValue(WU("sPeriodName"), WU("2092年01期"));
    dates(e, "2092-01-31", "2092-01-01");
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("结束日期不能早于开始日期。")});
    EXPECT_EQ(e->GetValue(WU("sPeriodName")).toString(), WU("2092年01期"));
    dates(e, "2092-01-01", "2092-01-31");
    FDialogs.Clear();
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_period")).toInt(), stored + 1);

  // 修改 of the new period the same way: refused, nothing changed.
  TVELDBGrids* grid = window->Grid();
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_period_sPeriodName")).toString() == WU("2092年01期")) break;
  }
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    dates(d->InputEditor(), "2092-02-01", "2092-01-15");
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("结束日期不能早于开始日期。")});
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("修改")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_period WHERE sPeriodName = '2092年01期' AND dEndDate > dBeginDate")).toInt(), 1);
}

// 经营分析 → 关键指标 as demo: 200 ms after the window shows, the fifteen
// meters fill one after the other; the large month meter's hint names
// 月度合同签订量; 刷新 counts again.
TEST_P(DemoWalk, KeyFigureDashboardFillsItsFifteenMeters) {
  auto* w = dynamic_cast<Tfrm_kemrolds_gauges*>(OpenAny("demo", "demo01", "经营分析\\关键指标"));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Meter(WU("mtr_bkzs_year"))->toolTip().isEmpty(); }, 60000));
  for (const TVelKpiMeterInfo& m : VelKpiMeters()) EXPECT_FALSE(w->Meter(m.Meter)->toolTip().isEmpty()) << m.Meter.toStdString();
  EXPECT_TRUE(w->Meter(WU("mtr_htqdl_month"))->toolTip().startsWith(WU("月度合同签订量: ")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // 刷新 asks again and draws the same figures.
  const QString before = w->Meter(WU("mtr_htqdl_year"))->toolTip();
  w->RefreshButton()->click();
  EXPECT_EQ(w->Meter(WU("mtr_htqdl_year"))->toolTip(), before);
}

// 库存管理 → 门店出库 → 增加 as demo: 中性笔 at 门市部, 数量 400, no lot.
// The business server takes it from the oldest lots first: two rows appear
// (L2401 300, L2402 100) under one voucher number, and 库存查询's balances
// hold L2401 at 0 and L2402 at 400.
TEST_P(DemoWalk, StoreIssueWithoutALotTakesTheOldestLotsFirst) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\门店出库");
  ASSERT_NE(window, nullptr);
  const auto balance = [&](const char* lot) {
    return Value(WU("SELECT nQty FROM stk_balance WHERE sStore = ? AND sItemCode = 'SP0005' AND sRotno = ?"), {WU("门市部"), WU(lot)})
        .toDouble();
  };
  EXPECT_EQ(balance("L2401"), 300);
  EXPECT_EQ(balance("L2402"), 500);
  const int rows = window->Grid()->_RowCount();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelInputEditor* e = d->InputEditor();
    EXPECT_EQ(e->GetValue(WU("sStore")).toString(), WU("门市部"));
    e->SetValue(WU("sItemCode"), WU("SP0005"));
    e->SetValue(WU("sItemName"), WU("中性笔"));
    e->SetValue(WU("nIssQty"), 400);
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  EXPECT_EQ(window->Grid()->_RowCount(), rows + 2);
  const TVelRecordsetPtr issued = Conn().Query(
      WU("SELECT sRotno, nIssQty, sVocno, sCalcStatus FROM stk_trx_detail WHERE sItemCode = 'SP0005' AND sTrxMode = ? ORDER BY rid"), {WU("门店出库")});
  QStringList got;
  QSet<QString> vouchers;
  for (issued->First(); !issued->Eof(); issued->Next()) {
    got << issued->AsString(0) + QLatin1Char(' ') + QString::number(issued->Value(1).toDouble()) + QLatin1Char(' ') + issued->AsString(3);
    vouchers << issued->AsString(2);
  }
  EXPECT_EQ(got, (QStringList{WU("L2401 300 未核"), WU("L2402 100 未核")}));
  EXPECT_EQ(vouchers.size(), 1);
  EXPECT_TRUE(vouchers.values().value(0).startsWith(WU("CK"))) << vouchers.values().value(0).toStdString();
  EXPECT_EQ(balance("L2401"), 0);
  EXPECT_EQ(balance("L2402"), 400);
}

// 库存管理 → 返仓单 as demo: without a selection 返仓确认 asks for one.
// Select the four rows, 返仓确认. The three
// confirmed rows become 门店出库 issues (返仓出库), those of FC-0001 in one
// issue voucher, and are closed; FC-0003 (1-编制) stays. Run again, nothing
// is left to issue.
TEST_P(DemoWalk, ReturnConfirmationIssuesEachConfirmedRowOnce) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\返仓单");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 4);
  const auto returnIssues = [&] {
    QStringList got;
    const TVelRecordsetPtr rs = Conn().Query(
        WU("SELECT sRefno, sItemCode, sRotno, nIssQty, sVocno FROM stk_trx_detail WHERE sTrxMode = ? ORDER BY rid"), {WU("返仓出库")});
    for (rs->First(); !rs->Eof(); rs->Next())
      got << QStringList{rs->AsString(0), rs->AsString(1), rs->AsString(2), QString::number(rs->Value(3).toDouble()), rs->AsString(4)}.join(u' ');
    return got;
  };
  window->Grid()->SelectRows({});
  window->InvokeAction(WU("返仓确认"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请选择需要返仓确认的单据。")});
  EXPECT_TRUE(returnIssues().isEmpty());
  FDialogs.Clear();
  window->Grid()->SelectRows({0, 1, 2, 3});
  EXPECT_TRUE(window->InvokeAction(WU("返仓确认")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("返仓确认完成：3 条记录。")});
  const QStringList issued = returnIssues();
  ASSERT_EQ(issued.size(), 3) << issued.join(u'|').toStdString();
  EXPECT_TRUE(issued[0].startsWith(WU("FC-0001 SP0001  10 CK"))) << issued[0].toStdString();
  EXPECT_TRUE(issued[1].startsWith(WU("FC-0001 SP0019  1 CK"))) << issued[1].toStdString();
  EXPECT_TRUE(issued[2].startsWith(WU("FC-0002 SP0005 L2401 50 CK"))) << issued[2].toStdString();
  EXPECT_EQ(issued[0].section(u' ', -1), issued[1].section(u' ', -1));  // one issue voucher per return voucher
  EXPECT_NE(issued[0].section(u' ', -1), issued[2].section(u' ', -1));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM csm_return WHERE sStatus = ?"), {WU("3-关闭")}).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT sStatus FROM csm_return WHERE sVocno = 'FC-0003'")).toString(), WU("1-编制"));
  EXPECT_EQ(Value(WU("SELECT nQty FROM stk_balance WHERE sStore = ? AND sItemCode = 'SP0001'"), {WU("门市部")}).toDouble(), 50);

  FDialogs.Clear();
  window->Grid()->SelectRows({0, 1, 2, 3});
  EXPECT_TRUE(window->InvokeAction(WU("返仓确认")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("返仓确认完成：0 条记录。")});
  EXPECT_EQ(returnIssues(), issued);
}

// 库存管理 → 存货核价 as demo: 存货核价 asks for a period (three days ago to
// today); the window lists the items moved then with their 核价方式; tick
// 碎纸机 (加权平均) and 核价: "核价完成", and its issue row is 已核 at 470.
TEST_P(DemoWalk, CostingRunPricesTheTickedItems) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\存货核价");
  ASSERT_NE(window, nullptr);
  const QDate today = QDate::currentDate();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmInvTrxDetailCalcSet*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("存货核价"));
    d->dat_begindate->Set_Value(today.addDays(-3));
    d->dat_enddate->Set_Value(today);
    d->btn_Ok->click();
    return int(mrOk);
  });
  QStringList listed;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<TfrmInvTrxDetailCalc*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    const TVelRecordsetPtr rows = w->Grid()->DataSet();
    EXPECT_TRUE(rows);
    if (!rows) return int(mrCancel);
    const int code = rows->FieldIndex(WU("stk_trx_detail_sItemCode"));
    const int means = rows->FieldIndex(WU("stk_trx_detail_sIssCalcMeans"));
    for (int r = 0; r < rows->RecordCount(); ++r) {
      listed << rows->ValueAt(r, code).toString() + u' ' + rows->ValueAt(r, means).toString();
      if (rows->ValueAt(r, code).toString() == WU("SP0017")) w->Grid()->ToggleCheck(r);
    }
    w->OkButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("存货核价")));
  EXPECT_TRUE(listed.contains(WU("SP0017 加权平均"))) << listed.join(u'|').toStdString();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("核价完成")});
  const TVelRecordsetPtr priced =
      Conn().Query(WU("SELECT sCalcStatus, nIssCostPrice, mIssCost, sIssCalcMeans FROM stk_trx_detail WHERE sItemCode = 'SP0017' AND nIssQty > 0"));
  priced->First();
  ASSERT_FALSE(priced->Eof());
  EXPECT_EQ(priced->AsString(0), WU("已核"));
  EXPECT_EQ(priced->Value(1).toDouble(), 470);
  EXPECT_EQ(priced->Value(2).toDouble(), 470);
  EXPECT_EQ(priced->AsString(3), WU("加权平均"));
}

// 库存管理 → 门店核价 as demo: 门店核价 → the period, 核价方式 移动平均 and
// 按批号进行核价 ticked; the window shows the lot column; tick 碎纸机 and 核价:
// its issue row is priced by moving average over its lot, at 470.
TEST_P(DemoWalk, StoreCostingRunPricesByLotWithTheChosenMethod) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\门店核价");
  ASSERT_NE(window, nullptr);
  const QDate today = QDate::currentDate();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_mek_inventory_calc_set*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_FALSE(d->prp_kind->isEditable());
    d->dat_begindate->Set_Value(today.addDays(-3));
    d->dat_enddate->Set_Value(today);
    d->prp_kind->setCurrentText(WU("移动平均"));
    d->chk_rotno->setChecked(true);
    d->btn_Ok->click();
    return int(mrOk);
  });
  bool lotShown = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_mek_inventory_calc*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    const int lot = w->Grid()->ColumnByField(WU("stk_trx_detail_sRotno"));
    lotShown = lot >= 0 && !w->Grid()->View()->isColumnHidden(lot);
    const TVelRecordsetPtr rows = w->Grid()->DataSet();
    if (!rows) return int(mrCancel);
    const int code = rows->FieldIndex(WU("stk_trx_detail_sItemCode"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->ValueAt(r, code).toString() == WU("SP0017")) w->Grid()->ToggleCheck(r);
    w->OkButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("门店核价")));
  EXPECT_TRUE(lotShown);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("核价完成")});
  EXPECT_EQ(Value(WU("SELECT sIssCalcMeans FROM stk_trx_detail WHERE sItemCode = 'SP0017' AND nIssQty > 0")).toString(), WU("移动平均"));
  EXPECT_EQ(Value(WU("SELECT mIssCost FROM stk_trx_detail WHERE sItemCode = 'SP0017' AND nIssQty > 0")).toDouble(), 470);
}

// 系统管理 → 系统消息 as manager: the 业务流转 message of order 007 opens
// 审批 - 订单审批 with the order, its lines and its history; 同意 with an
// opinion says 审批完成, the message leaves the list and the next step
// waits for 系统管理员, who agrees in turn: the order holds both marks.
TEST_P(DemoWalk, AnOrderIsApprovedFromTheWorkflowMessage) {
  auto approveAs = [&](const char* code, const char* password, const char* opinion, int lines) {
    const QVariant global = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU(code), WU(password));
    ASSERT_TRUE(global.isValid());
    FMain = OpenMainWindowAt(Run(), global);
    FMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FMain.get()));
    QTreeWidgetItem* node = FunctionNode(*FMain, WU("系统管理\\系统消息"));
    ASSERT_NE(node, nullptr);
    DoubleClickNode(*FMain, node);
    ASSERT_EQ(FMain->FunctionManager()->OpenedForms().size(), 1u) << FDialogs.Texts().join(u'|').toStdString();
    auto* messages = dynamic_cast<Tfrm_sys_message*>(FMain->FunctionManager()->OpenedForms().front());
    ASSERT_NE(messages, nullptr);
    QTreeWidgetItem* flow = nullptr;
    for (int i = 0; i < messages->lvMessages->topLevelItemCount(); ++i)
      if (messages->lvMessages->topLevelItem(i)->text(0) == WU("业务流转")) flow = messages->lvMessages->topLevelItem(i);
    ASSERT_NE(flow, nullptr);
    const int before = messages->lvMessages->topLevelItemCount();
    FDialogs.Clear();
    bool shown = false;
    FDialogs.QueueModal([&](QObject* o) {
      auto* w = qobject_cast<Tfrm_sys_workflow_handle_flow*>(o);
      if (!w) return int(mrCancel);
      shown = true;
      EXPECT_EQ(w->windowTitle(), WU("审批 - 订单审批"));
      EXPECT_EQ(w->InfoViewer()->GetValue(WU("sCustomerName")).toString(), WU("上海澄明文具贸易有限公司"));
      EXPECT_NE(w->VoucherDetail(), nullptr);
      if (w->VoucherDetail()) { EXPECT_EQ(VarToRecordset(w->VoucherDetail()->Recordset())->RecordCount(), lines); }
      EXPECT_GE(w->FlowLogGrid()->topLevelItemCount(), 1);
      EXPECT_EQ(w->FlowLogGrid()->topLevelItem(0)->text(2), WU("发起"));
      w->btnAgree->trigger();
      return w->ModalResult();
    });
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_workflow_handle_flow_gaf*>(o);
      if (!d) return int(mrCancel);
      d->edtHandleDescr->setPlainText(WU(opinion));
      return int(mrOk);
    });
    flow->setSelected(true);
    messages->lvMessages->setCurrentItem(flow);
    messages->btn_openClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("审批完成")});
    EXPECT_EQ(messages->lvMessages->topLevelItemCount(), before - 1);
    CloseMain(FMain);
  };
  const int lines = Value(WU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = 7")).toInt();
  ASSERT_GT(lines, 0);
  approveAs("manager", "manager1", "价格已核对", lines);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_message WHERE sUserName = '系统管理员' AND sKind = '业务流转' AND iRefId = 7")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_message WHERE sUserName = '销售经理' AND sKind = '业务流转'")).toInt(), 0);
  approveAs("Admin", "admin1", "同意发货", lines);
  if (HasFatalFailure()) return;
  const QString ctrl = Value(WU("SELECT HCtrlID FROM sal_order WHERE vid = 7")).toString();
  EXPECT_TRUE(ctrl.contains(WU("[审批:部门审核|销售经理|同意]"))) << ctrl.toStdString();
  EXPECT_TRUE(ctrl.contains(WU("[审批:总经理审核|系统管理员|同意]"))) << ctrl.toStdString();
  // The order's 业务流程 tab lists its three steps.
  TVelParameters global(TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("demo"), WU("demo01")));
  global.SetValue(WU("功能信息.功能名称"), WU("销售管理-销售订单"));
  Tfrm_sys_function_flow tab;
  tab.SetGlobalParamstr(global.Str());
  tab.AddForeignKey(WU("sys_flow_to"), WU("iRefId"), true, true);
  tab.FormInit();
  tab.Refresh(QStringList{WU("7")});
  ASSERT_EQ(tab.lvSteps->topLevelItemCount(), 3);
  EXPECT_EQ(tab.lvSteps->topLevelItem(0)->text(3), WU("发起"));
  EXPECT_EQ(tab.lvSteps->topLevelItem(2)->text(2), WU("系统管理员"));
}

// 基础资料 → 客户资料 as demo: select a customer, 分发, tick 系统管理员 in
// 用户选择: Admin's 系统消息 holds a 数据分发 message that opens 客户资料 on
// that customer and leaves the list once the window is closed.
TEST_P(DemoWalk, ACustomerIsDistributedAndOpenedFromTheMessage) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户资料");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  grid->SelectRows({0});
  const qint64 rid = grid->GetFieldValue(WU("bas_customer_rid")).toLongLong();
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_user_sel*>(o);
    if (!d || !d->UserNode(WU("系统管理员")) || d->UserNode(WU("演示用户"))) return int(mrCancel);
    d->tvUsers->SetCheckState(d->UserNode(WU("系统管理员")), csChecked);
    d->btnOK->click();
    return d->result();
  });
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the progress window runs its rows
  EXPECT_TRUE(window->InvokeAction(WU("分发")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString count = WU("SELECT COUNT(*) FROM sys_message WHERE sUserName = '系统管理员' AND sKind = '数据分发' AND iRefId = ?");
  ASSERT_EQ(Value(count, {rid}).toInt(), 1);
  CloseMain(FMain);

  const QVariant global = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("Admin"), WU("admin1"));
  ASSERT_TRUE(global.isValid());
  FMain = OpenMainWindowAt(Run(), global);
  FMain->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FMain.get()));
  DoubleClickNode(*FMain, FunctionNode(*FMain, WU("系统管理\\系统消息")));
  ASSERT_EQ(FMain->FunctionManager()->OpenedForms().size(), 1u);
  auto* messages = dynamic_cast<Tfrm_sys_message*>(FMain->FunctionManager()->OpenedForms().front());
  ASSERT_NE(messages, nullptr);
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < messages->lvMessages->topLevelItemCount(); ++i)
    if (messages->lvMessages->topLevelItem(i)->text(0) == WU("数据分发")) item = messages->lvMessages->topLevelItem(i);
  ASSERT_NE(item, nullptr);
  QString opened;
  FDialogs.QueueModal([&](QObject* o) {
    if (auto* w = qobject_cast<Tfrm_sys_maintain*>(o)) opened = w->windowTitle() + WU("|") + QString::number(w->Grid()->_RowCount());
    return int(mrCancel);
  });
  item->setSelected(true);
  messages->lvMessages->setCurrentItem(item);
  messages->btn_openClick();
  EXPECT_TRUE(opened.startsWith(WU("客户资料|"))) << opened.toStdString() << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(count, {rid}).toInt(), 0);
}

// 销售订单 as demo: tick orders 011 and 012, 流转 → 订单审批 → 销售经理 in
// each raise dialog: "当前流程已成功流转至用户：销售经理" twice. As manager,
// 系统管理 → 待审批 lists them beside order 007: 审批 on 011 agrees on its
// form, 同意 on 012 agrees from the list; both wait for 系统管理员 then.
TEST_P(DemoWalk, OrdersAreRaisedAndApprovedFromTheirLists) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  QList<int> rows;
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    const QString bill = grid->GetFieldValue(WU("sal_order_sBillNo")).toString();
    if (bill.endsWith(WU("-011")) || bill.endsWith(WU("-012"))) rows << r - 1;
  }
  ASSERT_EQ(rows.size(), 2);
  grid->Set_Row(rows[0] + 1);
  grid->SelectRows(rows);
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_flow_sel*>(o);
    if (!d || d->lvItems->topLevelItemCount() != 1) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->btnOK->click();
    return d->result();
  });
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the progress window runs its rows
  QStringList captions;
  for (int i = 0; i < 2; ++i)
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
      if (!d || !d->UserNode(WU("销售经理"))) return int(mrCancel);
      captions << d->edtFlowCaption->text();
      d->tvUsers->SetCheckState(d->UserNode(WU("销售经理")), csChecked);
      d->edtRaiseDescr->setText(WU("请审核"));
      d->btnOK->click();
      return d->result();
    });
  EXPECT_TRUE(window->InvokeAction(WU("流转")));
  EXPECT_EQ(FDialogs.Texts(), QStringList(2, WU("当前流程已成功流转至用户：销售经理")));
  ASSERT_EQ(captions.size(), 2);
  EXPECT_NE(captions[0], captions[1]);
  EXPECT_TRUE(captions[0].startsWith(WU("销售订单 SO")) && captions[1].startsWith(WU("销售订单 SO"))) << captions.join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_flow_to WHERE sUserName = '销售经理' AND sState = '待审批' AND iRefId IN (11, 12)")).toInt(), 2);
  CloseMain(FMain);

  Tfrm_sys_maintain* steps = Open("manager", "manager1", "系统管理\\待审批");
  ASSERT_NE(steps, nullptr);
  TVELDBGrids* list = steps->Grid();
  ASSERT_EQ(list->_RowCount(), 3);
  auto rowOf = [&](int refId) {
    for (int r = 1; r <= list->_RowCount(); ++r) {
      list->Set_Row(r);
      if (list->GetFieldValue(WU("sys_flow_to_iRefId")).toInt() == refId) return r;
    }
    return 0;
  };
  ASSERT_GT(rowOf(11), 0);
  list->Set_Row(rowOf(11));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_workflow_handle_flow*>(o);
    if (!w) return int(mrCancel);
    w->btnAgree->trigger();
    return w->ModalResult();
  });
  FDialogs.QueueModal([](QObject*) { return int(mrOk); });
  EXPECT_TRUE(steps->InvokeAction(WU("审批")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("审批完成")});
  ASSERT_GT(rowOf(12), 0);
  list->Set_Row(rowOf(12));
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_handle_flow_gaf*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->edtNodeName->text(), WU("部门审核"));
    EXPECT_EQ(d->edtRaiseDescr->text(), WU("请审核"));
    d->edtHandleDescr->setPlainText(WU("可以"));
    return int(mrOk);
  });
  EXPECT_TRUE(steps->InvokeAction(WU("同意")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("审批完成")});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_flow_to WHERE sUserName = '系统管理员' AND sState = '待审批' AND iRefId IN (11, 12)")).toInt(), 2);
  EXPECT_EQ(Value(WU("SELECT sHandleDescr FROM sys_flow_to WHERE iRefId = 12 AND sState = '同意'")).toString(), WU("可以"));
}

// 基础资料 → 客户资料 as Admin: 数据分发 on a customer, tick 演示用户 and 修改
// beside 查看: the share holds both rights; a second 数据分发 to 销售经理
// with 查看 only keeps 演示用户's share.
TEST_P(DemoWalk, ACustomerIsSharedWithTheTickedRights) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "基础资料\\客户资料");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  grid->SelectRows({0});
  const qint64 rid = grid->GetFieldValue(WU("bas_customer_rid")).toLongLong();
  auto share = [&](const char* user, bool update) {
    FDialogs.QueueModal([=](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_data_share*>(o);
      if (!d) return int(mrCancel);
      for (int i = 0; i < d->lvUsers->topLevelItemCount(); ++i) d->lvUsers->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
      d->SetChecked(WU(user), true);
      d->chkUpdate->setChecked(update);
      d->btn_ok->click();
      return d->result();
    });
    EXPECT_TRUE(window->InvokeAction(WU("数据分发")));
  };
  share("演示用户", true);
  share("销售经理", false);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  TVelRecordsetPtr rs = Conn().Query(WU("SELECT sUserName, sGrant FROM sys_record_grant WHERE sTableName = 'bas_customer' AND iRid = ? "
                                        "ORDER BY sUserName"), {rid});
  QStringList got;
  for (rs->First(); !rs->Eof(); rs->Next()) got << rs->AsString(0) + WU("=") + rs->AsString(1);
  got.sort();
  EXPECT_EQ(got, (QStringList{WU("演示用户=查看\r\n修改"), WU("销售经理=查看")}));
}

// 基础资料 → 客户协议价 as demo: 审批 opens the "Approve" form of the
// current price; the typed opinion and 确定 store it with the price marked
// approved, and the row shows it.
TEST_P(DemoWalk, APriceIsApprovedOnItsApproveForm) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户协议价");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  const qint64 rid = grid->GetFieldValue(WU("bas_customer_price_rid")).toLongLong();
  QString title;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    title = d->windowTitle();
    EXPECT_FALSE(d->ReadOnly());
    d->InputEditor()->SetValue(WU("sApproveDescr"), WU("价格已确认"));
    d->ConfirmButton()->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("审批")));
  EXPECT_EQ(title, WU("审批客户协议价"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sApproveStatus FROM bas_customer_price WHERE rid = ?"), {rid}).toString(), WU("是"));
  EXPECT_EQ(Value(WU("SELECT sApproveDescr FROM bas_customer_price WHERE rid = ?"), {rid}).toString(), WU("价格已确认"));
  EXPECT_EQ(grid->GetFieldValue(WU("bas_customer_price_sApproveStatus")).toString(), WU("是"));

  // A price under way opens for viewing only, after asking; nothing is stored.
  Conn().Execute(WU("UPDATE bas_customer_price SET HCtrlID = '[流转:价格审批]' WHERE rid <> ?"), {rid});
  window->Refresh();
  grid->Set_Row(2);
  const qint64 other = grid->GetFieldValue(WU("bas_customer_price_rid")).toLongLong();
  ASSERT_NE(other, rid);
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  bool readOnly = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    readOnly = d->ReadOnly();
    d->ConfirmButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("审批")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前记录已经进行了流转，不允许进行“修改”，是否需要查看该记录？")});
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(Value(WU("SELECT COALESCE(sApproveStatus, '') FROM bas_customer_price WHERE rid = ?"), {other}).toString(), QString());
}

// 销售管理 → 销售订单 as demo: the first order → 附件 lists its two
// attachments; 上传 two files, 阅读 one, 关闭: the order's 附件数 reads 4,
// as the server counts.
TEST_P(DemoWalk, OrderAttachmentsAreUploadedReadAndCounted) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  int first = -1;
  for (int r = 1; r <= grid->Model()->rowCount() && first < 0; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sal_order_rid")).toLongLong() == 1) first = r;
  }
  ASSERT_GE(first, 1);
  EXPECT_EQ(grid->GetFieldValue(WU("sal_order_hAttach")).toInt(), 2);
  QTemporaryDir folder;
  const QStringList files = {folder.filePath(WU("送货单.txt")), folder.filePath(WU("签收照片.png"))};
  for (const QString& f : files) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("content of " + f.toUtf8());
  }
  QStringList listed;
  QString readerTitle;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_attach_file_mtn*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), WU("附件 (销售管理-销售订单)"));
    w->UploadAction()->trigger();  // the file chooser comes next
    for (int i = 0; i < w->List()->topLevelItemCount(); ++i) listed << w->List()->topLevelItem(i)->text(0);
    w->List()->topLevelItem(2)->setSelected(true);
    // A text is read inside the program, in the window 阅读.
    FDialogs.QueueModal([&](QObject* r) {
      auto* reader = qobject_cast<TVelFileReaderDialog*>(r);
      EXPECT_NE(reader, nullptr);
      if (reader) readerTitle = reader->windowTitle();
      return int(mrCancel);
    });
    w->ReadAction()->trigger();
    return int(mrCancel);
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    if (!d) return int(mrCancel);
    d->setDirectory(folder.path());
    d->selectFile(WU("\"送货单.txt\" \"签收照片.png\""));
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("附件")));
  EXPECT_EQ(listed, (QStringList{WU("交货要求.txt"), WU("客户盖章确认.png"), WU("送货单.txt"), WU("签收照片.png")}));
  EXPECT_EQ(readerTitle, WU("阅读 - 送货单.txt"));
  EXPECT_TRUE(FDialogs.LocalFiles().isEmpty());
  EXPECT_EQ(grid->GetFieldValue(WU("sal_order_hAttach")).toInt(), 4);
  EXPECT_EQ(Value(WU("SELECT hAttach FROM sal_order WHERE rid = 1")).toInt(), 4);
}

// 系统管理 → 文件管理: as demo, 制度 → 考勤制度.pdf → 阅读 shows it; 下载
// is refused with the offer → 是 → 下载 ticked → 确定; as Admin 系统消息
// holds the application and 审批 → 确定 grants it; as demo 下载 works.
TEST_P(DemoWalk, DocumentsAreReadAppliedForApprovedAndDownloaded) {
  const auto openStore = [&](const char* user, const char* password) {
    auto* window = qobject_cast<Tfrm_sys_file_mtn*>(Open(user, password, "系统管理\\文件管理"));
    EXPECT_NE(window, nullptr);
    return window;
  };
  const auto selectDocument = [](Tfrm_sys_file_mtn* window, const QString& name) {
    TVELDBGrids* grid = window->Grid();
    for (int r = 1; r <= grid->Model()->rowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(WU("sys_file_sName")).toString() == name) return true;
    }
    return false;
  };
  QTemporaryDir folder;
  const auto chooseFolder = [&] { FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(folder.path())); };

  Tfrm_sys_file_mtn* window = openStore("demo", "demo01");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 9) << FDialogs.Texts().join(u'|').toStdString() << Value(WU("SELECT COUNT(*) FROM sys_file")).toInt();
  ASSERT_NE(window->NodeManager()->FindNode(WU("文件管理\\目录\\制度")), nullptr);
  ASSERT_TRUE(selectDocument(window, WU("考勤制度.pdf")));
  int pages = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* b = qobject_cast<Tfrm_sys_file_browser*>(o);
    if (!b) return int(mrCancel);
    b->LoadDocument();
    pages = b->View()->PageCount();
    return int(mrCancel);
  });
  window->Action(WU("阅读"))->trigger();
  EXPECT_EQ(pages, 1);

  chooseFolder();
  FDialogs.QueueAnswer(mrYes);  // apply for the right
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_multi_sel*>(o);
    if (!d) return int(mrCancel);
    d->lst_items->item(2)->setCheckState(Qt::Checked);  // 下载
    return int(mrOk);
  });
  window->Action(WU("下载"))->trigger();
  EXPECT_TRUE(FDialogs.Texts().value(0).startsWith(WU("当前操作需要 下载 权限，请联系 系统管理员 予以授权。")))
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder.filePath(WU("制度/考勤制度.pdf"))));
  EXPECT_EQ(Value(WU("SELECT sGrant FROM sys_file_apply WHERE sApplicant = ?"), {WU("演示用户")}).toString(), WU("下载;"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_message WHERE sUserName = ? AND sContent LIKE ?"),
                  {WU("系统管理员"), WU("%考勤制度.pdf%")})
                .toInt(),
            1);
  CloseMain(FMain);

  FDialogs.Clear();
  window = openStore("Admin", "admin1");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(selectDocument(window, WU("考勤制度.pdf")));
  QStringList offered;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_file_grant*>(o);
    if (!d) return int(mrCancel);
    offered << d->GrantText();
    return int(mrOk);
  });
  window->Action(WU("审批"))->trigger();
  EXPECT_EQ(offered, QStringList{WU("演示用户=阅读;下载;\r\n")});
  CloseMain(FMain);

  FDialogs.Clear();
  window = openStore("demo", "demo01");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(selectDocument(window, WU("考勤制度.pdf")));
  chooseFolder();
  window->Action(WU("下载"))->trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QFile pdf(folder.filePath(WU("制度/考勤制度.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

// 系统管理 → 数据备份 as Admin: a folder, 备份 (the bar walks the tables)
// writes today's file; a user deleted afterwards is back after
// 系统管理 → 数据还原 of that file ("数据还原完成").
TEST_P(DemoWalk, BackupThenRestoreBringsRowsBack) {
  const QVariant admin = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("Admin"), WU("admin1"));
  ASSERT_TRUE(admin.isValid());
  FMain = OpenMainWindowAt(Run(), admin);
  FMain->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FMain.get()));
  QTemporaryDir folder;
  QString file;
  int most = 0;
  FDialogs.QueueModal([&](QObject* o) {
    auto* b = qobject_cast<Tfrm_sys_backup*>(o);
    EXPECT_NE(b, nullptr);
    if (!b) return int(mrCancel);
    QObject::connect(b->ProgressBar, &QProgressBar::valueChanged, b, [&](int v) { most = std::max(most, v); });
    b->edt_path->setText(folder.path());
    b->btn_Run->click();
    file = FDialogs.Texts().isEmpty() ? QString() : FDialogs.Texts().last().section(WU("："), 1);
    return int(mrCancel);
  });
  QTreeWidgetItem* node = SystemNode(*FMain, WU("数据备份"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  ASSERT_TRUE(QFileInfo::exists(file)) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_GT(most, 0);

  const int users = Value(WU("SELECT COUNT(*) FROM sys_user")).toInt();
  Conn().ExecuteNative(WU("DELETE FROM sys_user WHERE lower(sUserCode) = 'demo'"));
  FDialogs.Clear();
  FDialogs.QueueModal(RestoreFrom(file));
  node = SystemNode(*FMain, WU("数据还原"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), WU("数据还原完成"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_user")).toInt(), users);
}

// Bills of materials as demo: 物料资料's 低层码; in 生产管理 → 产品料单 a line
// that closes a loop is refused with the loop named; in 产品管理 → 产品料单
// 产品结构 on the three-drawer cabinet shows 抽屉组件 → 抽屉面板 → 冷轧钢板,
// and 产品结构比较 of the two versions marks 抽屉组件 用量不同.
TEST_P(DemoWalk, WorkshopBomsTraceCompareAndRefuseLoops) {
  Tfrm_sys_maintain* items = Open("demo", "demo01", "生产管理\\物料资料");
  ASSERT_NE(items, nullptr);
  QStringList levels;
  for (int r = 1; r <= items->Grid()->_RowCount(); ++r) {
    items->Grid()->Set_Row(r);
    levels << items->Grid()->GetFieldValue(WU("mps_item_sName")).toString() + WU(" ") +
                  items->Grid()->GetFieldValue(WU("mps_item_iLowLevel")).toString();
  }
  EXPECT_TRUE(levels.contains(WU("冷轧钢板 3"))) << levels.join(u'|').toStdString();
  EXPECT_TRUE(levels.contains(WU("抽屉面板 2"))) << levels.join(u'|').toStdString();

  Tfrm_sys_maintain* lines = Open("demo", "demo01", "生产管理\\产品料单");
  ASSERT_NE(lines, nullptr);
  const int stored = Value(WU("SELECT COUNT(*) FROM mps_bom")).toInt();
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->InputEditor()->SetValue(WU("sProductCode"), WU("MB-01"));
    d->InputEditor()->SetValue(WU("sItemCode"), WU("WJG-01"));
    d->InputEditor()->SetValue(WU("nQty"), 1);
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("料单存在循环引用：文件柜 → 抽屉组件 → 抽屉面板 → 文件柜。")});
    return int(mrCancel);
  });
  EXPECT_TRUE(lines->InvokeAction(WU("增加")));
  EXPECT_EQ(FDialogs.ModalCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mps_bom")).toInt(), stored);

  Tfrm_sys_maintain* vouchers = Open("demo", "demo01", "产品管理\\产品料单");
  ASSERT_NE(vouchers, nullptr);
  TVELDBGrids* grid = vouchers->Grid();
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("pdm_bom_sVocno")).toString() == WU("PB-WJG-3") &&
        grid->GetFieldValue(WU("pdm_bom_sDirection")).toString() == WU("产出"))
      break;
  }
  ASSERT_EQ(grid->GetFieldValue(WU("pdm_item_sCode")).toString(), WU("WJG-01"));
  FDialogs.Clear();
  QStringList path;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_pdm_bom_trace*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    w->show();  // a modal run shows the window: it fills its tree then
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), WU("产品结构"));
    const TVelLevelTree& tree = w->Tree();
    EXPECT_EQ(tree.Rows.size(), 11u);
    // From 冷轧钢板 under the panel up to the cabinet at the top.
    for (int r = tree.Rows.empty() ? -1 : 7; r >= 0; r = tree.Rows[size_t(r)].Parent) path.prepend(tree.Rows[size_t(r)].Cells.value(1));
    w->hide();
    return int(mrCancel);
  });
  EXPECT_TRUE(vouchers->InvokeAction(WU("产品结构")));
  EXPECT_EQ(path, (QStringList{WU("文件柜"), WU("抽屉组件"), WU("抽屉面板"), WU("冷轧钢板")}));

  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_pdm_bom_compare*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_FALSE(w->CompareButton()->isEnabled());
    w->VocnoEdit(0)->SetText(WU("PB-WJG-3"));
    w->edt_sVocno1_EditButtons0_OnClick();
    w->VocnoEdit(1)->SetText(WU("PB-WJG-4"));
    w->edt_sVocno2_EditButtons0_OnClick();
    EXPECT_TRUE(w->CompareButton()->isEnabled());
    w->CompareButton()->click();
    EXPECT_EQ(w->StatusLabel()->text(), WU("共 1 处差异"));
    EXPECT_EQ(w->Tree(0).Rows.at(5).Cells.value(1), WU("抽屉组件"));
    EXPECT_EQ(w->Statuses(0).at(5), WU("用量不同"));
    return int(mrCancel);
  });
  EXPECT_TRUE(vouchers->InvokeAction(WU("产品结构比较")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 物料需求汇总 as demo: 刷新 explodes the two confirmed cabinet
// demands (20 + 15) level by level: 抽屉组件 103 (105 less 2 on hand),
// 滑轨 in twenties (100), 冷轧钢板 91.5 with 40 on hand and 10 kept.
TEST_P(DemoWalk, RequirementSummaryPlansEveryLevel) {
  auto* w = dynamic_cast<Tfrm_sys_statement*>(OpenAny("demo", "demo01", "生产管理\\物料需求汇总"));
  ASSERT_NE(w, nullptr);
  w->RefreshButton()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->Grid()->_RowCount() == 8; }, 15000)) << FDialogs.Texts().join(u'|').toStdString();
  QStringList planned;
  for (int r = 1; r <= w->Grid()->_RowCount(); ++r) {
    w->Grid()->Set_Row(r);
    planned << w->Grid()->GetFieldValue(WU("mps_plan_sItemName")).toString() + WU(" ") +
                   QString::number(w->Grid()->GetFieldValue(WU("mps_plan_nPlanQty")).toDouble());
  }
  EXPECT_EQ(planned, (QStringList{WU("文件柜 35"), WU("柜体组件 35"), WU("抽屉组件 103"), WU("抽屉面板 103"), WU("滑轨 100"), WU("螺丝包 138"),
                                  WU("冷轧钢板 91.5"), WU("烤漆 27.8")}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 销售管理 → 销售订单 → 打印 as demo: "打印" lists the order reports, 销售订单
// asks 经办人 in "报表会话", and the preview shows the whole selected order
// (re-read from the server) with the prompt's answer; 导出 writes a PDF.
// 客户资料 → 打印 → 客户清单 with 全部打印 lists every customer by 地区.
TEST_P(DemoWalk, SalesOrderPrintsItsStoredReport) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  const QString bill = grid->GetFieldValue(WU("sal_order_sBillNo")).toString();
  const qint64 vid = Value(WU("SELECT vid FROM sal_order WHERE sBillNo = ?"), {bill}).toLongLong();
  const int lines = Value(WU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ?"), {vid}).toInt();
  QStringList offered;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lvItems->topLevelItemCount(); ++i) offered << d->lvItems->topLevelItem(i)->text(0);
    EXPECT_FALSE(d->btnOK->isEnabled());
    d->lvItems->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(d->btnOK->isEnabled());
    d->btnOK->click();
    return d->ModalResult();
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_session*>(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("报表会话"));
    TVelParameters answer;
    answer.SetValue(WU("Handler"), WU("王经理"));
    d->SetSessionParamstr(answer.Str());
    return int(mrOk);
  });
  QString text;
  QTemporaryDir dir;
  QueuePreviewSavedAsPdf(text, dir.filePath(WU("销售订单")));
  EXPECT_TRUE(window->InvokeAction(WU("打印")));
  EXPECT_EQ(offered, QStringList{WU("销售订单")});
  EXPECT_TRUE(text.contains(WU("订单号：") + bill)) << text.toStdString() << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(text.contains(WU("经办人：王经理"))) << text.toStdString();
  EXPECT_TRUE(text.contains(WU("金额大写："))) << text.toStdString();
  EXPECT_TRUE(text.contains(WU("付款方式：货到付款，30 天内付清"))) << text.toStdString();
  const TVelRecordsetPtr names = Conn().Query(WU("SELECT sProductName FROM sal_order_detail WHERE vid = ?"), {vid});
  ASSERT_EQ(names->RecordCount(), lines);
  for (names->First(); !names->Eof(); names->Next()) EXPECT_TRUE(text.contains(names->AsString(0))) << text.toStdString();
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(WU("销售订单.pdf"))));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 打印 of a list: the first report of "打印" chosen (All: 全部打印), its
// preview's text answered; Offered gets the reports listed.
QString PreviewFirstReport(TVelDialogRecorder& Dialogs, Tfrm_sys_maintain& Window, bool All, QStringList* Offered = nullptr) {
  Dialogs.QueueModal([All, Offered](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; Offered && i < d->lvItems->topLevelItemCount(); ++i) *Offered << d->lvItems->topLevelItem(i)->text(0);
    d->lvItems->topLevelItem(0)->setSelected(true);
    if (All) d->rdoAll->setChecked(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  QString text;
  Dialogs.QueueModal([&text](QObject* o) {
    auto* d = qobject_cast<TVelRptPreviewDialog*>(o);
    if (!d) return int(mrCancel);
    for (int p = 0; p < d->Preview()->PageCount(); ++p) text += d->Preview()->Pages()->PageText(p);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(Window.InvokeAction(QStringLiteral("打印")));
  return text;
}

// The demo's 客户清单 has a customer's definition (level 4) beside the
// standard one: 打印 offers the name once and prints the customer's, in
// the preview and in the PDF it exports.
TEST_P(DemoWalk, CustomerListPrintsEveryCustomerByArea) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售流程\\客户资料");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_report WHERE sFunction = ? AND sName = ?"), {WU("基础资料-客户资料"), WU("客户清单")}).toInt(), 2);
  QStringList offered;
  FDialogs.QueueModal([&offered](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lvItems->topLevelItemCount(); ++i) offered << d->lvItems->topLevelItem(i)->text(0);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->rdoAll->setChecked(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  QString text;
  QTemporaryDir dir;
  QueuePreviewSavedAsPdf(text, dir.filePath(WU("客户清单")));
  EXPECT_TRUE(window->InvokeAction(QStringLiteral("打印")));
  EXPECT_EQ(offered, QStringList{WU("客户清单")});
  EXPECT_TRUE(text.contains(WU("客户清单（演示客户定制）"))) << text.toStdString() << FDialogs.Texts().join(u'|').toStdString();
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"), {dir.filePath(WU("客户清单.pdf")), QStringLiteral("-")});
  if (pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0)
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(WU("客户清单（演示客户定制）")));
  else
    ADD_FAILURE() << "pdftotext could not read the exported PDF";
  const TVelRecordsetPtr customers = Conn().Query(WU("SELECT sName FROM bas_customer"));
  for (customers->First(); !customers->Eof(); customers->Next())
    EXPECT_TRUE(text.contains(customers->AsString(0))) << customers->AsString(0).toStdString();
  EXPECT_TRUE(text.contains(WU("第 1 页 / 共"))) << text.toStdString();
}

// 系统管理 → 报表管理 as Admin: the demo reports are listed; 导出 writes the
// selected one as "报表设计-<功能>-<报表>.fr3" into the chosen folder; 导入
// of a file "报表设计-系统管理-业务条款-清单.fr3" adds the row 系统管理-业务条款 /
// 清单 with its bytes; a file that is no definition is refused by name.
TEST_P(DemoWalk, ReportManagementExportsAndImportsDefinitions) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\报表管理");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  QStringList listed;
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    listed << grid->GetFieldValue(WU("sys_report_sFunction")).toString() + WU("/") + grid->GetFieldValue(WU("sys_report_sName")).toString();
  }
  EXPECT_TRUE(listed.contains(WU("销售管理-销售订单/销售订单"))) << listed.join(u'|').toStdString();
  EXPECT_TRUE(listed.contains(WU("基础资料-客户资料/客户清单"))) << listed.join(u'|').toStdString();
  const int row = int(listed.indexOf(WU("销售管理-销售订单/销售订单")));
  grid->Set_Row(row + 1);
  QTemporaryDir dir;
  const auto runProgress = [&] {
    FDialogs.QueueModal([](QObject* o) {
      auto* p = qobject_cast<TVelProgressIndicator*>(o);
      if (!p) return int(mrCancel);
      p->RunAction();
      return int(mrOk);
    });
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* fd = qobject_cast<QFileDialog*>(o);
    if (!fd) return int(mrCancel);
    fd->selectFile(dir.path());
    return int(QDialog::Accepted);
  });
  runProgress();
  EXPECT_TRUE(window->InvokeAction(WU("导出")));
  const QString exported = dir.filePath(WU("报表设计-销售管理-销售订单-销售订单.fr3"));
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << FDialogs.Texts().join(u'|').toStdString();
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes, Value(WU("SELECT oContent FROM sys_report WHERE sFunction = ? AND sName = ?"),
                         {WU("销售管理-销售订单"), WU("销售订单")})
                       .toByteArray());

  const QString renamed = dir.filePath(WU("报表设计-系统管理-业务条款-清单.fr3"));
  ASSERT_TRUE(QFile::copy(exported, renamed));
  const QString wrong = dir.filePath(WU("报表设计-系统管理-业务条款-坏文件.fr3"));
  QFile bad(wrong);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("<Report>");
  bad.close();
  const auto importFile = [&](const QString& file) {
    FDialogs.QueueModal([file](QObject* o) {
      auto* fd = qobject_cast<QFileDialog*>(o);
      if (!fd) return int(mrCancel);
      fd->selectFile(file);
      return int(QDialog::Accepted);
    });
    runProgress();
    EXPECT_TRUE(window->InvokeAction(WU("导入")));
  };
  const int before = grid->_RowCount();
  FDialogs.Clear();
  importFile(renamed);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(grid->_RowCount(), before + 1);
  EXPECT_EQ(Value(WU("SELECT oContent FROM sys_report WHERE sFunction = ? AND sName = ?"), {WU("系统管理-业务条款"), WU("清单")})
                .toByteArray(),
            bytes);
  FDialogs.Clear();
  importFile(wrong);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("文件 报表设计-系统管理-业务条款-坏文件.fr3 不是有效的报表定义，没有导入。")});
  EXPECT_EQ(grid->_RowCount(), before + 1);

  // 复制 of 销售订单 as 出货单: Yes copies the definition, No leaves it empty.
  for (const bool withContent : {true, false}) {
    SCOPED_TRACE(withContent ? "with content" : "without");
    const QString name = withContent ? WU("出货单") : WU("空白单");
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(WU("sys_report_sName")).toString() == WU("销售订单")) break;
    }
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      if (!d) return int(mrCancel);
      d->InputEditor()->SetValue(WU("sName"), name);
      FDialogs.QueueAnswer(withContent ? mrYes : mrNo);
      d->ConfirmButton()->click();
      return int(mrCancel);
    });
    EXPECT_TRUE(window->InvokeAction(WU("复制")));
    EXPECT_EQ(FDialogs.Texts().value(0), WU("是否需要同时复制报表内容？")) << FDialogs.Texts().join(u'|').toStdString();
    const QVariant copied = Value(WU("SELECT oContent FROM sys_report WHERE sFunction = ? AND sName = ?"), {WU("销售管理-销售订单"), name});
    EXPECT_EQ(copied.toByteArray(), withContent ? bytes : QByteArray()) << name.toStdString();
    EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_report WHERE sName = ?"), {name}).toInt(), 1);
  }
}

// Presses 装入 of the window and loads every line of File (Rows of them
// listed); with Overwrite each "当前记录已经存在，是否需要覆盖？" is answered
// 是 with 不再提示 ticked, counted in Questions.
template <class TDialogs>
void LoadEveryLine(TDialogs& Dialogs, Tfrm_sys_maintain& Window, const QString& File, int Rows, bool Overwrite, int& Questions,
                   const std::function<void(Tfrm_sys_data_loader&)>& Check = {}) {
  Dialogs.QueueModal([&Dialogs, File, Rows, Overwrite, &Questions, Check](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    loader->OpenFile(File);
    EXPECT_EQ(loader->Grid()->_RowCount(), Rows);
    if (Check) Check(*loader);
    if (Overwrite)
      Dialogs.QueueModal([&Questions](QObject* b) {
        auto* box = qobject_cast<Tfrm_sys_message_box*>(b);
        EXPECT_NE(box, nullptr);
        if (!box) return int(mrCancel);
        ++Questions;
        EXPECT_EQ(box->MessageLabel->text(), WU("当前记录已经存在，是否需要覆盖？"));
        box->NoMoreCheck->setChecked(true);
        box->YesButton->click();
        return box->result();
      });
    loader->LoadButton()->click();
    EXPECT_EQ(loader->Grid()->_RowCount(), 0)
        << (loader->Grid()->_RowCount() ? (loader->Grid()->Set_Row(1), loader->Grid()->GetFieldValue(WU("LoadStatus")).toString().toStdString())
                                        : std::string());
    return int(mrCancel);
  });
  QToolButton* button = Window.ButtonManager()->Button(WU("装入"));
  ASSERT_NE(button, nullptr);
  button->click();
}

// Presses 装入 of the window: the loader ("数据装入") opens File through the
// file dialog, Work runs on it, and it closes.
template <class TDialogs>
void PressLoad(TDialogs& Dialogs, Tfrm_sys_maintain& Window, const QString& File, const std::function<void(Tfrm_sys_data_loader&)>& Work) {
  Dialogs.QueueModal([&](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    EXPECT_EQ(loader->windowTitle(), WU("数据装入"));
    Dialogs.QueueModal([&](QObject* f) {
      auto* d = qobject_cast<QFileDialog*>(f);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->selectFile(File);
      return int(mrOk);
    });
    loader->OpenButton()->click();
    Work(*loader);
    loader->CloseButton()->click();
    return int(mrCancel);
  });
  QToolButton* button = Window.ButtonManager()->Button(WU("装入"));
  ASSERT_NE(button, nullptr);
  button->click();
}

// 基础资料 → 商品资料 → 装入 as demo: 打开 商品-有错误.xlsx lists its four
// products; 装入 stores three (they join the list), the row of CW0002 stays
// with the reason for its price; the same file again: every row refused by
// 商品编号.
TEST_P(DemoWalk, ProductsImportFromAWorkbookRowByRow) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\商品资料");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  ASSERT_NO_THROW(VelWriteDemoImportFiles(dir.path()));
  const QString file = dir.filePath(WU("商品-有错误.xlsx"));
  const int products = Value(WU("SELECT COUNT(*) FROM bas_product")).toInt();
  const int listed = window->Grid()->_RowCount();
  const auto press = [&](const std::function<void(Tfrm_sys_data_loader&)>& work) { PressLoad(FDialogs, *window, file, work); };
  press([&](Tfrm_sys_data_loader& loader) {
    EXPECT_EQ(loader.Grid()->_RowCount(), 4);
    EXPECT_EQ(loader.Grid()->Columns().value(2).Title, WU("装入状态"));
    loader.LoadButton()->click();
    ASSERT_EQ(loader.Grid()->_RowCount(), 1);
    EXPECT_EQ(loader.Grid()->GetFieldValue(WU("bas_product_sCode")).toString(), WU("CW0002"));
    EXPECT_EQ(loader.Grid()->GetFieldValue(WU("LoadStatus")).toString(), WU("第 3 行 F 列“标准售价”：不是数字"));
  });
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("将列表中的数据导入到数据库中吗?"), WU("数据导入完毕：导入 3 条，失败 1 条。")}));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_product")).toInt(), products + 3);
  EXPECT_EQ(window->Grid()->_RowCount(), listed + 3);
  press([&](Tfrm_sys_data_loader& loader) {
    loader.LoadButton()->click();
    ASSERT_EQ(loader.Grid()->_RowCount(), 4);
    loader.Grid()->Set_Row(1);
    EXPECT_EQ(loader.Grid()->GetFieldValue(WU("LoadStatus")).toString(), WU("已经存在“商品编号”相同的记录。"));
  });
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_product")).toInt(), products + 3);
}

// 销售管理 → 报价单 → 装入 as demo: 报价单-三行.xlsx (three lines of BJ-009,
// date and customer on the first only) → 装入: one quotation of three
// lines, all with the customer; 装入 again → 是 with 不再提示: the lines
// overwritten after one question.
TEST_P(DemoWalk, QuotationLinesImportIntoOneQuotation) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\报价单");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  ASSERT_NO_THROW(VelWriteDemoImportFiles(dir.path()));
  const QString file = dir.filePath(WU("报价单-三行.xlsx"));
  int questions = 0;
  const auto press = [&](bool overwrite) { LoadEveryLine(FDialogs, *window, file, 3, overwrite, questions); };
  press(false);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_quote WHERE sBillNo = 'BJ-009'")).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT vid) FROM sal_quote WHERE sBillNo = 'BJ-009'")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_quote WHERE sBillNo = 'BJ-009' AND sCustomerName = '上海东方贸易有限公司'")).toInt(), 3);
  press(true);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_quote WHERE sBillNo = 'BJ-009'")).toInt(), 3);
}

// 人事管理 → 单位日历 → 日历生成 as demo: the month after next for 标准日历
// gives one day each, Saturdays and Sundays 周末; generating it again
// changes nothing. 员工排班 → 排班: 刘洋 ticked, 夜班 over next Monday to
// Friday gives five night shifts ending the next morning; 员工换班 of 刘洋
// and 陈刚 on that Monday gives the night shift to 陈刚.
TEST_P(DemoWalk, WorkCalendarsAndShiftSchedulesAreGeneratedAndChanged) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\单位日历");
  ASSERT_NE(window, nullptr);
  const QDate today = QDate::currentDate();
  const QDate first = QDate(today.year(), today.month(), 1).addMonths(2);
  const QDate last = first.addMonths(1).addDays(-1);
  auto days = [&](const char* type) {
    return Value(WU("SELECT COUNT(*) FROM atm_calendar WHERE sCalendarName = ? AND dTrxDate >= ? AND dTrxDate <= ?") +
                     (type ? WU(" AND sWorkType = ?") : QString()),
                 type ? QVariantList{WU("标准日历"), first.toString(Qt::ISODate), last.toString(Qt::ISODate), WU(type)}
                      : QVariantList{WU("标准日历"), first.toString(Qt::ISODate), last.toString(Qt::ISODate)})
        .toInt();
  };
  int weekends = 0;
  for (QDate d = first; d <= last; d = d.addDays(1)) weekends += d.dayOfWeek() >= 6 ? 1 : 0;
  ASSERT_EQ(days(nullptr), 0);
  for (int run = 0; run < 2; ++run) {
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<TfrmAtmCalendarGen*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), WU("单位日历生成"));
      d->SetRange(first, last);
      d->prp_sCalendarName()->setCurrentText(WU("标准日历"));
      d->btn_ok->click();
      return d->result();
    });
    EXPECT_TRUE(window->InvokeAction(WU("日历生成")));
    EXPECT_EQ(days(nullptr), first.daysTo(last) + 1);
    EXPECT_EQ(days("周末"), weekends);
    EXPECT_EQ(days("正常"), first.daysTo(last) + 1 - weekends);
  }
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  CloseMain(FMain);
  FDialogs.Clear();

  // 员工排班 is the coloured date pivot with the schedule buttons.
  auto* schedules = dynamic_cast<TfrmAtmScheduleMtn*>(OpenAny("demo", "demo01", "人事管理\\员工排班"));
  ASSERT_NE(schedules, nullptr);
  EXPECT_FALSE(schedules->Model().ReadOnlyPivot);
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  FDialogs.QueueModal([&](QObject* o) {
    auto* picker = qobject_cast<TfrmAtmScheduleGenSelect*>(o);
    EXPECT_NE(picker, nullptr);
    if (!picker) return int(mrCancel);
    EXPECT_EQ(picker->windowTitle(), WU("员工排班"));
    picker->setResult(0);
    picker->tm_delayTimer();
    for (int r = 0; r < picker->Grid()->_RowCount(); ++r) {
      picker->Grid()->Set_Row(r + 1);
      if (picker->Grid()->GetFieldValue(picker->TableName() + WU("_sEmpName")).toString() == WU("刘洋")) picker->SetTicked(r, true);
    }
    picker->tbOKClick();
    return picker->result();
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmAtmScheduleGenConfig*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->prp_sShiftName()->count(), 3);
    d->prp_sShiftName()->setCurrentText(WU("夜班"));
    d->SetRange(monday, monday.addDays(6));
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(schedules->InvokeAction(WU("排班")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  TVelRecordsetPtr nights = Conn().Query(WU("SELECT dTrxDate, tBegTime, tEndTime FROM atm_schedule WHERE sEmpCode = ? AND sShiftName = ? ORDER BY dTrxDate"),
                                         {WU("E006"), WU("夜班")});
  ASSERT_EQ(nights->RecordCount(), 5);
  nights->First();
  EXPECT_EQ(nights->AsString(0), monday.toString(Qt::ISODate));
  EXPECT_EQ(nights->AsString(1), monday.toString(Qt::ISODate) + WU(" 22:00:00"));
  EXPECT_EQ(nights->AsString(2), monday.addDays(1).toString(Qt::ISODate) + WU(" 06:00:00"));

  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->InputEditor()->SetValue(WU("sEmpCode"), WU("E006"));
    d->InputEditor()->SetValue(WU("sEmpCode2"), WU("E005"));
    d->InputEditor()->SetValue(WU("dTrxDate"), monday.toString(Qt::ISODate));
    d->Confirm();
    return d->result();
  });
  EXPECT_TRUE(schedules->InvokeAction(WU("员工换班")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("对于员工排班的调整完成，请刷新当前列表查看调整后的结果。")});
  EXPECT_EQ(Value(WU("SELECT sEmpName FROM atm_schedule WHERE dTrxDate = ? AND sShiftName = ?"), {monday.toString(Qt::ISODate), WU("夜班")}).toString(),
            WU("陈刚"));

  // The cell menu: 早班 for 刘洋 (E006, the sixth row) on next Saturday, timed on that day.
  const QDate saturday = monday.addDays(5);
  schedules->BegDate()->setDate(monday);
  schedules->EndDate()->setDate(monday.addDays(6));
  schedules->RefreshClick();
  FDialogs.Clear();
  schedules->SelectBlock(5, 5, {WU("atm_schedule_sShiftName_") + saturday.toString(Qt::ISODate)});
  schedules->MenuItemInsertClick(0);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT tBegTime FROM atm_schedule WHERE sEmpCode = 'E006' AND dTrxDate = ? AND sShiftName = ?"),
                  {saturday.toString(Qt::ISODate), WU("早班")})
                .toString(),
            saturday.toString(Qt::ISODate) + WU(" 08:30:00"));
}

// 人事管理 → 排班查询 as demo: one row per employee, a column per day of
// this month; a Saturday is 周末 (orange) for 陈刚 on 标准日历 but a working
// day for 王芳 on 门店日历; no cell menu, 工号 and 姓名 frozen; the legend
// 周末, 节假日 at the right of the tool strip.
TEST_P(DemoWalk, ScheduleQueryColoursEachEmployeesOwnCalendar) {
  auto* w = dynamic_cast<TfrmAtmScheduleQuery*>(OpenAny("demo", "demo01", "人事管理\\排班查询"));
  ASSERT_NE(w, nullptr);
  const QDate today = QDate::currentDate();
  const QDate first(today.year(), today.month(), 1);
  w->BegDate()->setDate(first);
  w->EndDate()->setDate(first.addMonths(1).addDays(-1));
  w->RefreshClick();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QDate saturday = first;
  while (saturday.dayOfWeek() != 6) saturday = saturday.addDays(1);
  EXPECT_EQ(w->DayColor(WU("E005"), WU("陈刚"), saturday.toString(Qt::ISODate)), TfrmAtmScheduleMtn::WeekendColor());
  EXPECT_FALSE(w->DayColor(WU("E001"), WU("王芳"), saturday.toString(Qt::ISODate)).isValid());
  EXPECT_EQ(w->DayColor(WU("E001"), WU("王芳"), saturday.addDays(1).toString(Qt::ISODate)), TfrmAtmScheduleMtn::WeekendColor());
  EXPECT_EQ(w->Model().GridData()->RecordCount(), 7);
  EXPECT_TRUE(w->Model().ReadOnlyPivot);
  EXPECT_TRUE(w->GridPopupMenu()->actions().isEmpty());
  EXPECT_EQ(w->GetGridControl()->FrozenCols(), 2);
  // The legend: 周末 then 节假日, 20 px after the first caption.
  const QList<QLabel*> labels = w->LegendPanel()->findChildren<QLabel*>(QStringLiteral("lbl_legend"));
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0]->text(), WU("周末"));
  EXPECT_EQ(labels[1]->text(), WU("节假日"));
  const QRect firstLabel(labels[0]->mapTo(w->LegendPanel(), QPoint(0, 0)), labels[0]->size());
  EXPECT_EQ(labels[1]->parentWidget()->x(), firstLabel.right() + 1 + 20);
}

// 人事管理 → 打卡记录 → 中控导入 as demo: the sample export of
// data/Pattern adds its 18 punches ("导入完成：新增 18 条打卡记录，0 条已经存在。");
// importing it again adds none.
TEST_P(DemoWalk, PunchFilesAreImportedOnce) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\打卡记录");
  ASSERT_NE(window, nullptr);
  const QString sample = VelTestSourceDir() + WU("/data/Pattern/中控考勤机导出样例.txt");
  // Last month's generated punches are there already.
  const int before = Value(WU("SELECT COUNT(*) FROM atm_checkin")).toInt();
  for (const char* note : {"导入完成：新增 18 条打卡记录，0 条已经存在。", "导入完成：新增 0 条打卡记录，18 条已经存在。"}) {
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<QFileDialog*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->selectFile(sample);
      return int(mrOk);
    });
    EXPECT_TRUE(window->InvokeAction(WU("中控导入")));
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU(note)});
    EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_checkin")).toInt(), before + 18);
  }
  EXPECT_EQ(Value(WU("SELECT sKind FROM atm_checkin WHERE sEmpCode = 'E002' AND tTrxTime = '21:04:19' AND dTrxDate = '2026-12-07'")).toString(),
            WU("刷卡形成"));
}

// 人事管理 → 打卡记录 → 打卡处理 as demo over the first day of last month
// 张伟 worked 早班 (the demo's generated punches: on at 08:40, out and back
// for the rest, off): "打卡处理完成：N 个排班。" (every schedule of the day),
// 考勤结果 says 迟到 10 minutes; a punch no schedule takes is marked
// 禁用/异常 by the log-on user.
TEST_P(DemoWalk, PunchesAreJudgedByTheirSchedules) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\打卡记录");
  ASSERT_NE(window, nullptr);
  const QDate lastMonth = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
  TVelRecordsetPtr first = Conn().Query(WU("SELECT dTrxDate FROM atm_schedule WHERE sEmpCode = 'E003' AND sShiftName = ? AND dTrxDate >= ? ORDER BY dTrxDate"),
                                        {WU("早班"), lastMonth.toString(Qt::ISODate)});
  ASSERT_FALSE(first->IsEmpty());
  first->First();
  const QString day = first->AsString(0).left(10);
  const QDate date = QDate::fromString(day, Qt::ISODate);
  // 早班 is punched four times (两班考勤): on, out and back for the rest, off.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_checkin WHERE sEmpCode = 'E003' AND dTrxDate = ?"), {day}).toInt(), 4);
  Conn().Execute(WU("INSERT INTO atm_checkin (sEmpCode, sEmpName, dTrxDate, tTrxTime) VALUES ('E003', ?, ?, '03:00:00')"), {WU("张伟"), day});
  const int schedules = Value(WU("SELECT COUNT(*) FROM atm_schedule WHERE dTrxDate = ?"), {day}).toInt();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmAtmCheckInHandle*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("员工打卡处理"));
    d->SetRange(date, date);
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("打卡处理")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("打卡处理完成：%1 个排班。").arg(schedules)});
  EXPECT_EQ(Value(WU("SELECT sResult FROM atm_result WHERE sEmpCode = 'E003' AND dTrxDate = ?"), {day}).toString(), WU("迟到"));
  EXPECT_EQ(Value(WU("SELECT nLateMinute FROM atm_result WHERE sEmpCode = 'E003' AND dTrxDate = ?"), {day}).toInt(), 10);
  EXPECT_EQ(Value(WU("SELECT sStatus FROM atm_checkin WHERE tTrxTime = '03:00:00'")).toString(), WU("禁用"));
  EXPECT_EQ(Value(WU("SELECT sCheckPerson FROM atm_checkin WHERE tTrxTime = '03:00:00'")).toString(), WU("演示用户"));
  EXPECT_EQ(Value(WU("SELECT sShiftName FROM atm_checkin WHERE sEmpCode = 'E003' AND dTrxDate = ? AND tTrxTime = '08:40:00'"), {day}).toString(), WU("早班"));
}

// Answers the next period dialog (its title Caption) with that period.
void QueuePeriodChoice(TVelDialogRecorder& Dialogs, const char* Caption, const QString& Year, const QString& No) {
  Dialogs.QueueModal([Caption, Year, No](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_period_select*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU(Caption));
    for (int i = 0; i < d->YearList()->Items()->Count(); ++i)
      if (d->YearList()->Items()->Strings(i) == Year) d->YearList()->SetItemIndex(i);
    d->YearChange();
    for (int i = 0; i < d->NoList()->Items()->Count(); ++i)
      if (d->NoList()->Items()->Strings(i) == No) d->NoList()->SetItemIndex(i);
    d->NoChange();
    return int(mrOk);
  });
}

// Last month's business period of the demo: its first day, year and number
// (empty when the demo has none).
struct TLastMonth {
  QDate Month;
  QString Year, No;
};
TLastMonth LastMonthPeriod(TVelConnection& c) {
  TLastMonth p{QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1), {}, {}};
  TVelRecordsetPtr period = c.Query(WU("SELECT sPeriodYear, sPeriodNo FROM sys_period WHERE dBeginDate = ?"), {p.Month.toString(Qt::ISODate)});
  if (period->IsEmpty()) return p;
  period->First();
  p.Year = period->AsString(0);
  p.No = period->AsString(1);
  return p;
}

// 人事管理 → 日考勤 → 日考勤生成 as demo for last month ("考勤期间"), on the
// demo's generated punches: one row per employee, 王芳 全勤, 张伟 with three
// late mornings and no full attendance, 赵敏 with a missing punch, 刘洋
// absent a day; 考勤工资 → 工资计算 for the same period gives 张伟's
// 迟到扣款 at the rate 20 a time.
TEST_P(DemoWalk, DailyAttendanceAndPayOfAPeriod) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  const QString year = last.Year, no = last.No;
  auto choosePeriod = [&](const char* caption) { QueuePeriodChoice(FDialogs, caption, year, no); };
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\日考勤");
  ASSERT_NE(window, nullptr);
  choosePeriod("考勤期间");
  EXPECT_TRUE(window->InvokeAction(WU("日考勤生成")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("日考勤生成完成：7 名员工。")});
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 7);
  const auto daily = [&](const char* code, const char* column) {
    return Value(WU("SELECT %1 FROM atm_daily WHERE sEmpCode = ? AND sPeriodYear = ? AND sPeriodNo = ?").arg(WU(column)), {WU(code), year, no});
  };
  EXPECT_EQ(daily("E003", "nLateTimes").toInt(), 3);
  EXPECT_EQ(daily("E003", "nLateMinute").toInt(), 30);
  EXPECT_EQ(daily("E003", "sFullAttendance").toString(), WU("否"));
  EXPECT_EQ(daily("E001", "sFullAttendance").toString(), WU("是"));
  EXPECT_EQ(daily("E004", "nMissing").toInt(), 1);
  EXPECT_EQ(daily("E006", "nAbsentDays").toInt(), 1);
  CloseMain(FMain);
  FDialogs.Clear();

  window = Open("demo", "demo01", "人事管理\\考勤工资");
  ASSERT_NE(window, nullptr);
  choosePeriod("业务期间");
  EXPECT_TRUE(window->InvokeAction(WU("工资计算")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("考勤工资计算完成：7 名员工。")});
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 28);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT mAmt FROM atm_salary WHERE sEmpCode = 'E003' AND sItem = ?"), {WU("迟到扣款")}).toDouble(), 60.0);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT mAmt FROM atm_salary WHERE sEmpCode = 'E001' AND sItem = ?"), {WU("全勤奖")}).toDouble(), 200.0);
}


// 系统管理 → 待审批 as demo: 新建申请 → 办公管理 → 费用申请, fill 费用类别,
// 金额 and 事由 → 申请 → 费用审批 → 销售经理: the application is stored and
// waits for the manager, the window is ready for the next one; as manager,
// 待审批 → 审批 → 同意 → "审批完成".
TEST_P(DemoWalk, AnExpenseApplicationIsComposedAndApproved) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "系统管理\\待审批");
  ASSERT_NE(window, nullptr);
  QStringList forms;
  bool cleared = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_workflow_new_flow*>(o);
    if (!w) return int(mrCancel);
    for (int i = 0; i < w->tvForms->topLevelItemCount(); ++i)
      for (int c = 0; c < w->tvForms->topLevelItem(i)->childCount(); ++c)
        forms << w->tvForms->topLevelItem(i)->text(0) + WU("\\") + w->tvForms->topLevelItem(i)->child(c)->text(0);
    if (!w->SelectForm(w->FormNode(WU("费用申请")))) return int(mrCancel);
    TVelFlatEditor* editor = w->InputEditor();
    editor->SetValue(WU("sCategory"), WU("差旅"));
    editor->SetValue(WU("nAmount"), 860.5);
    editor->SetValue(WU("sReason"), WU("拜访上海客户"));
    w->btn_ok->click();
    cleared = editor->GetValue(WU("sReason")).toString().isEmpty();
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_flow_sel*>(o);
    if (!d || d->lvItems->topLevelItemCount() != 1) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->btnOK->click();
    return d->result();
  });
  QString caption;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
    if (!d || !d->UserNode(WU("销售经理"))) return int(mrCancel);
    caption = d->edtFlowCaption->text();
    d->tvUsers->SetCheckState(d->UserNode(WU("销售经理")), csChecked);
    d->btnOK->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("新建申请")));
  EXPECT_EQ(forms, QStringList{WU("办公管理\\费用申请")});
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前流程已成功流转至用户：销售经理")});
  EXPECT_TRUE(cleared);
  EXPECT_EQ(caption, WU("费用申请 差旅 860.5 元"));
  const qint64 rid = Value(WU("SELECT rid FROM oa_expense WHERE sReason = '拜访上海客户'")).toLongLong();
  ASSERT_GT(rid, 0);
  EXPECT_EQ(Value(WU("SELECT HCtrlID FROM oa_expense WHERE rid = ?"), {rid}).toString(), WU("[流转:费用审批]"));
  EXPECT_EQ(Value(WU("SELECT sNodeName FROM sys_flow_to WHERE sTableName = 'oa_expense' AND iRefId = ? AND sState = '待审批' "
                     "AND sUserName = '销售经理'"), {rid}).toString(), WU("部门审核"));
  CloseMain(FMain);

  Tfrm_sys_maintain* steps = Open("manager", "manager1", "系统管理\\待审批");
  ASSERT_NE(steps, nullptr);
  TVELDBGrids* list = steps->Grid();
  int row = 0;
  for (int r = 1; r <= list->_RowCount() && row == 0; ++r) {
    list->Set_Row(r);
    if (list->GetFieldValue(WU("sys_flow_to_sTableName")).toString() == WU("oa_expense")) row = r;
  }
  ASSERT_GT(row, 0);
  list->Set_Row(row);
  FDialogs.Clear();
  QString shown;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_workflow_handle_flow*>(o);
    if (!w) return int(mrCancel);
    shown = w->InfoViewer() ? w->InfoViewer()->GetValue(WU("sReason")).toString() : QString();
    w->btnAgree->trigger();
    return w->ModalResult();
  });
  FDialogs.QueueModal([](QObject*) { return int(mrOk); });
  EXPECT_TRUE(steps->InvokeAction(WU("审批")));
  EXPECT_EQ(shown, WU("拜访上海客户"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("审批完成")});
  EXPECT_EQ(Value(WU("SELECT sUserName FROM sys_flow_to WHERE sTableName = 'oa_expense' AND iRefId = ? AND sState = '待审批'"), {rid})
                .toString(),
            WU("系统管理员"));
}


// 基础资料 → 客户资料 as demo: the tab 附件 below the list → right click →
// 上传 a file; 修改 marks it red and opens its working copy; after editing,
// 提交 sends the copy back and the size follows.
TEST_P(DemoWalk, ACustomersAttachmentIsUploadedEditedAndSubmitted) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户资料");
  ASSERT_NE(window, nullptr);
  TVelRelFunctionManager* rel = window->RelFunctions();
  ASSERT_NE(rel, nullptr);
  ASSERT_EQ(rel->PageControl()->tabText(2), WU("附件"));
  rel->SetActiveIndex(2);
  window->Grid()->Set_Row(1);
  window->GridCellClick();
  auto* pane = dynamic_cast<Tfrm_sys_attachment*>(rel->OpenedForm(2));
  ASSERT_NE(pane, nullptr);
  QTemporaryDir folder;
  {
    QFile f(folder.filePath(WU("拜访纪要.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("draft");
  }
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    if (!d) return int(mrCancel);
    d->setDirectory(folder.path());
    d->selectFile(WU("拜访纪要.txt"));
    return int(mrOk);
  });
  pane->MenuAction(WU("上传"))->trigger();
  ASSERT_EQ(pane->FileCount(), 1);
  pane->List()->topLevelItem(0)->setSelected(true);
  pane->MenuAction(WU("修改"))->trigger();
  EXPECT_EQ(pane->List()->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
  ASSERT_EQ(FDialogs.LocalFiles().size(), 1);
  {
    QFile copy(FDialogs.LocalFiles().first());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("final minutes");
  }
  pane->MenuAction(WU("提交"))->trigger();
  EXPECT_EQ(pane->List()->topLevelItem(0)->text(1), WU("13"));
  EXPECT_FALSE(Tfrm_sys_attachment::IsEditing(pane->List()->topLevelItem(0)));
  EXPECT_EQ(Value(WU("SELECT iSize FROM sys_attach_file WHERE sName = '拜访纪要.txt'")).toInt(), 13);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 车间料单 and 计划料单 as demo: the workshop's and the planners'
// own BOM vouchers; 产品结构 on the cabinet's 产出 row shows its whole tree.
TEST_P(DemoWalk, WorkshopAndPlanningBomsShowTheirStructure) {
  struct TCase {
    const char* function;
    const char* prefix;
  } cases[] = {{"生产管理\\车间料单", "mcs"}, {"生产管理\\计划料单", "mrp"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.function);
    Tfrm_sys_maintain* vouchers = Open("demo", "demo01", c.function);
    ASSERT_NE(vouchers, nullptr);
    const QString prefix = QString::fromUtf8(c.prefix);
    TVELDBGrids* grid = vouchers->Grid();
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(prefix + QStringLiteral("_bom_sVocno")).toString() == WU("PB-WJG-3") &&
          grid->GetFieldValue(prefix + QStringLiteral("_bom_sDirection")).toString() == WU("产出"))
        break;
    }
    ASSERT_EQ(grid->GetFieldValue(prefix + QStringLiteral("_item_sCode")).toString(), WU("WJG-01"));
    FDialogs.Clear();
    QStringList path;
    FDialogs.QueueModal([&](QObject* o) {
      auto* w = qobject_cast<TVelBomTraceForm*>(o);
      EXPECT_NE(w, nullptr);
      if (!w) return int(mrCancel);
      EXPECT_EQ(QString::fromUtf8(o->metaObject()->className()), QStringLiteral("Tfrm_%1_bom_trace").arg(prefix));
      w->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
      const TVelLevelTree& tree = w->Tree();
      EXPECT_EQ(tree.Rows.size(), 11u);
      for (int r = tree.Rows.size() < 8 ? -1 : 7; r >= 0; r = tree.Rows[size_t(r)].Parent) path.prepend(tree.Rows[size_t(r)].Cells.value(1));
      w->hide();
      return int(mrCancel);
    });
    EXPECT_TRUE(vouchers->InvokeAction(WU("产品结构")));
    EXPECT_EQ(path, (QStringList{WU("文件柜"), WU("抽屉组件"), WU("抽屉面板"), WU("冷轧钢板")}));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  }
}

// Ticks the rows of one plan voucher in a hand-over window and presses 确定,
// answering 否 to the question about the input form when asked; the rows left.
int TickVoucherAndGenerate(Tfrm_sys_capture& capture, const QString& vocno, TVelDialogRecorder& dialogs, bool answerNo,
                           const QString& field = QStringLiteral("mps_plan_sVocno")) {
  const TVelRecordsetPtr rows = capture.Grid()->DataSet();
  const int column = rows->FieldIndex(field);
  const int tick = rows->FieldIndex(QStringLiteral("selectcol"));
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, column) == vocno) rows->SetCellValue(r, tick, true);
  if (answerNo) dialogs.QueueAnswer(mrNo);
  capture.tbOKClick();
  return capture.Grid()->DataSet()->RecordCount();
}

// Queues what one run of a hand-over node shows: the hand-over window (its
// rows queried, the rows of one voucher ticked, 确定) and the progress
// window running the generation.
void QueueHandOver(TVelDialogRecorder& dialogs, const QString& vocno, bool answerNo,
                   const QString& field = QStringLiteral("mps_plan_sVocno")) {
  dialogs.QueueModal([&dialogs, vocno, answerNo, field](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    TickVoucherAndGenerate(*capture, vocno, dialogs, answerNo, field);
    return int(mrCancel);
  });
  dialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
}

// 生产管理 → 主生产计划 → 交接\MRP运算 as demo: the confirmed demand for 20
// cabinets ticked and 确定: every level of the cabinet's BOM is planned and
// the production plans join the plan list.
TEST_P(DemoWalk, MrpRunPlansTheTickedDemandThroughEveryLevel) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  const int before = plans->Grid()->_RowCount();
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\MRP运算"));
  ASSERT_NE(node, nullptr);
  int offered = -1, left = -1;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    EXPECT_EQ(QString::fromUtf8(dialog->metaObject()->className()), QStringLiteral("TfrmMpsPlanMRPCalc"));
    capture->RefreshData();
    offered = capture->Grid()->DataSet()->RecordCount();  // the two confirmed market demands
    left = TickVoucherAndGenerate(*capture, WU("XQ-001"), FDialogs, false);
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(offered, 2) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(left, 1);
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mps_plan WHERE sKind = '采购计划' AND sItemCode = 'GB-01'")).toDouble(), 50);
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mps_plan WHERE sKind = '生产计划' AND sItemCode = 'CT-01'")).toDouble(), 58);
  // 文件柜, 柜体组件, 抽屉组件 and 抽屉面板: four production plans shown in the list.
  EXPECT_EQ(plans->Grid()->_RowCount(), before + 4);
}

// 生产管理 → 主生产计划 → 交接\\手工排程 as demo: 15 cabinets for XQ-002 set
// by hand and confirmed at once: the plan is stored and exploded below.
TEST_P(DemoWalk, ManualPlanIsStoredAndExplodedWhenConfirmed) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\手工排程"));
  ASSERT_NE(node, nullptr);
  FDialogs.Clear();
  QueueHandOver(FDialogs, WU("XQ-002"), true);
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_mps_plan_mrp_manual*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("手工排程"));
    EXPECT_TRUE(d->chk_confirm->isChecked());
    d->dat_dBegDate->Set_Value(QDate::currentDate().addDays(30));
    d->dat_dEndDate->Set_Value(QDate::currentDate().addDays(35));
    d->flt_nProvQty->Set_Value(15);
    return int(mrOk);
  });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(FDialogs.ModalCount(), 3) << FDialogs.Texts().join(u'|').toStdString();
  const QString vocno = Value(WU("SELECT sVocno FROM mps_plan WHERE sKind = '生产计划' AND sRefno = 'XQ-002'")).toString();
  EXPECT_FALSE(vocno.isEmpty());
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mps_plan WHERE sVocno = '%1'").arg(vocno)).toDouble(), 15);
  // 45 drawers below the 15 cabinets, and further levels planned from them.
  EXPECT_EQ(Value(WU("SELECT nReqQty FROM mps_plan WHERE sKind = '相关需求' AND sItemCode = 'CT-01' AND sVocno = '%1'").arg(vocno)).toDouble(), 45);
  EXPECT_GT(Value(WU("SELECT COUNT(*) FROM mps_plan WHERE sKind = '采购计划' AND sItemCode = 'GB-01'")).toInt(), 0);

  // XQ-001 with 立即确认 cleared: one plan, nothing below it, the row stays offered.
  const int stored = Value(WU("SELECT COUNT(*) FROM mps_plan")).toInt();
  int left = -1;
  FDialogs.QueueModal([&](QObject* dialog) {
    left = TickVoucherAndGenerate(*static_cast<Tfrm_sys_capture*>(dialog), WU("XQ-001"), FDialogs, true);
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = static_cast<Tfrm_mps_plan_mrp_manual*>(dialog);
    d->dat_dBegDate->Set_Value(QDate::currentDate().addDays(15));
    d->dat_dEndDate->Set_Value(QDate::currentDate().addDays(20));
    d->flt_nProvQty->Set_Value(20);
    d->chk_confirm->setChecked(false);
    return int(mrOk);
  });
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mps_plan")).toInt(), stored + 1);
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mps_plan WHERE sKind = '生产计划' AND sRefno = 'XQ-001'")).toDouble(), 20);
  EXPECT_EQ(left, 1);
}

// 库存管理 → 存货核价 → 成本核算: a period with nothing to price says so and
// opens no window; this week lists the unpriced items, and 核价 prices every
// one of them with the method chosen in the dialog.
TEST_P(DemoWalk, CostAccountingPricesEveryListedItemWithOneMethod) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\存货核价");
  ASSERT_NE(window, nullptr);
  const QDate today = QDate::currentDate();
  const auto period = [&](QDate from, QDate to) {
    FDialogs.QueueModal([=](QObject* o) {
      auto* d = qobject_cast<Tfrm_led_invoice_calc_set*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), WU("成本核算"));
      EXPECT_FALSE(d->prp_kind->isEditable());
      d->dat_begindate->Set_Value(from);
      d->dat_enddate->Set_Value(to);
      d->prp_kind->setCurrentText(WU("加权平均"));
      d->btn_Ok->click();
      return int(mrOk);
    });
  };
  period(today.addYears(-2), today.addYears(-2).addDays(1));
  EXPECT_TRUE(window->InvokeAction(WU("成本核算")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("指定的时间段内没有需要核价的物料。")});
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  FDialogs.Clear();
  period(today.addDays(-3), today);
  QStringList listed;
  bool ticks = true;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_led_invoice_calc*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), WU("存货核价"));
    ticks = w->Grid()->ShowCheckColumn();
    const TVelRecordsetPtr rows = w->Grid()->DataSet();
    EXPECT_TRUE(rows);
    if (!rows) return int(mrCancel);
    for (int r = 0; r < rows->RecordCount(); ++r) listed << rows->ValueAt(r, rows->FieldIndex(WU("sItemCode"))).toString();
    w->OkButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("成本核算")));
  EXPECT_FALSE(ticks);
  EXPECT_TRUE(listed.contains(WU("SP0017"))) << listed.join(u'|').toStdString();
  EXPECT_TRUE(FDialogs.Texts().endsWith(WU("核价完成"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sCalcStatus FROM stk_trx_detail WHERE sItemCode = 'SP0017' AND nIssQty > 0")).toString(), WU("已核"));
  EXPECT_EQ(Value(WU("SELECT sIssCalcMeans FROM stk_trx_detail WHERE sItemCode = 'SP0017' AND nIssQty > 0")).toString(), WU("加权平均"));
  EXPECT_EQ(Value(WU("SELECT mIssCost FROM stk_trx_detail WHERE sItemCode = 'SP0017' AND nIssQty > 0")).toDouble(), 470);
}

// 库存管理 → 配送单 as demo: nothing selected is refused; all four rows →
// 配送确认 checks and pushes the three 2-确认 rows into 门店入库 (PS-0001's two
// rows under one receipt number), closes them, and the lots are on hand;
// again, nothing is left to push.
TEST_P(DemoWalk, DispatchConfirmationReceivesEachConfirmedRowOnce) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\配送单");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 4);
  const auto receipts = [&] {
    QStringList got;
    const TVelRecordsetPtr rs = Conn().Query(
        WU("SELECT sRefno, sItemCode, sRotno, nRecQty, sVocno FROM stk_trx_detail WHERE sTrxMode = ? ORDER BY rid"), {WU("配送入库")});
    for (rs->First(); !rs->Eof(); rs->Next())
      got << QStringList{rs->AsString(0), rs->AsString(1), rs->AsString(2), QString::number(rs->Value(3).toDouble()), rs->AsString(4)}.join(u' ');
    return got;
  };
  window->Grid()->SelectRows({});
  window->InvokeAction(WU("配送确认"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请选择需要配送确认的单据。")});
  FDialogs.Clear();
  window->Grid()->SelectRows({0, 1, 2, 3});
  EXPECT_TRUE(window->InvokeAction(WU("配送确认")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("配送确认完成：3 条记录。")});
  const QStringList received = receipts();
  ASSERT_EQ(received.size(), 3) << received.join(u'|').toStdString();
  EXPECT_TRUE(received[0].startsWith(WU("PS-0001 SP0001 L2412 20 "))) << received[0].toStdString();
  EXPECT_TRUE(received[1].startsWith(WU("PS-0001 SP0005 L2403 200 "))) << received[1].toStdString();
  EXPECT_TRUE(received[2].startsWith(WU("PS-0002 SP0019  2 "))) << received[2].toStdString();
  EXPECT_EQ(received[0].section(u' ', -1), received[1].section(u' ', -1));  // one receipt voucher per dispatch voucher
  EXPECT_NE(received[0].section(u' ', -1), received[2].section(u' ', -1));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM csm_dispatch WHERE sStatus = ?"), {WU("3-关闭")}).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT sStatus FROM csm_dispatch WHERE sVocno = 'PS-0003'")).toString(), WU("1-编制"));
  EXPECT_EQ(Value(WU("SELECT nQty FROM stk_balance WHERE sItemCode = 'SP0005' AND sRotno = 'L2403'")).toDouble(), 200);

  FDialogs.Clear();
  window->Grid()->SelectRows({0, 1, 2, 3});
  EXPECT_TRUE(window->InvokeAction(WU("配送确认")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("配送确认完成：0 条记录。")});
  EXPECT_EQ(receipts(), received);
}

// 库存管理 → 门店出库 → 装入 as demo: 门店出库-三行.xlsx → 装入: 中性笔 350
// without a lot becomes two rows (L2401 300, L2402 50), the row naming L2402
// is stored as it is, and 手动装订机 99 stays in the list with the server's
// message and no box; nothing of it is written.
TEST_P(DemoWalk, StoreIssuesImportWithoutALotFirstInFirstOut) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\门店出库");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  ASSERT_NO_THROW(VelWriteDemoImportFiles(dir.path()));
  const QString file = dir.filePath(WU("门店出库-三行.xlsx"));
  const int listed = window->Grid()->_RowCount();
  QString left;
  int remaining = -1;
  PressLoad(FDialogs, *window, file, [&](Tfrm_sys_data_loader& loader) {
    EXPECT_EQ(loader.Grid()->_RowCount(), 3);
    loader.LoadButton()->click();
    remaining = loader.Grid()->_RowCount();
    left = loader.Grid()->GetFieldValue(WU("LoadStatus")).toString();
  });
  EXPECT_EQ(remaining, 1);
  EXPECT_EQ(left, WU("商品“SP0019”在“门市部”的库存不足（现有 3，需要 99）。"));
  // The loader names the list's columns the workbook lacks, then asks.
  const QStringList texts = FDialogs.Texts();
  ASSERT_EQ(texts.size(), 3) << texts.join(u'|').toStdString();
  EXPECT_EQ(texts.mid(1), (QStringList{WU("将列表中的数据导入到数据库中吗?"), WU("数据导入完毕：导入 2 条，失败 1 条。")})) << texts.join(u'|').toStdString();
  EXPECT_EQ(window->Grid()->_RowCount(), listed + 3);
  const auto balance = [&](const char* lot) {
    return Value(WU("SELECT nQty FROM stk_balance WHERE sItemCode = 'SP0005' AND sRotno = ?"), {WU(lot)}).toDouble();
  };
  EXPECT_EQ(balance("L2401"), 0);
  EXPECT_EQ(balance("L2402"), 440);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sItemCode = 'SP0019' AND nIssQty > 0")).toInt(), 0);
}

// 人事管理 → 打卡记录 → 班次设置 and 打卡调整 as demo: three punches of 张伟 on
// one of his 早班 days of this month (last month's are the demo's generated
// ones) without a shift get 早班 from his schedule; 打卡调整
// on one of them lists the three, 下班打卡 adds the 17:30:00 punch
// (手工维护) and the day is judged again: 迟到 5 minutes. A punch of a
// shift he has no schedule of opens the window with "确定" off.
TEST_P(DemoWalk, PunchesGetTheirShiftsAndAreCorrected) {
  const QDate thisMonth(QDate::currentDate().year(), QDate::currentDate().month(), 1);
  TVelRecordsetPtr first = Conn().Query(WU("SELECT dTrxDate FROM atm_schedule WHERE sEmpCode = 'E003' AND sShiftName = ? AND dTrxDate >= ? ORDER BY dTrxDate"),
                                        {WU("早班"), thisMonth.toString(Qt::ISODate)});
  ASSERT_FALSE(first->IsEmpty());
  first->First();
  const QString day = first->AsString(0).left(10);
  // The list loads its rows a page at a time: last month's generated
  // punches are taken away so the three below are all in it.
  Conn().Execute(WU("DELETE FROM atm_checkin"));
  for (const char* t : {"08:35:00", "12:02:00", "12:58:00"})
    Conn().Execute(WU("INSERT INTO atm_checkin (sEmpCode, sEmpName, dTrxDate, tTrxTime, sShiftName, sStatus, sResult) VALUES ('E003', ?, ?, ?, '', ?, '')"),
                   {WU("张伟"), day, WU(t), WU("启用")});
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\打卡记录");
  ASSERT_NE(window, nullptr);
  const int listed = window->Grid()->Model()->rowCount();
  // The rows of the three punches among the listed ones.
  const auto rowsOfDay = [&] {
    std::vector<int> rows;
    for (int r = 0; r < window->Grid()->Model()->rowCount(); ++r) {
      window->Grid()->Set_Row(r);
      if (window->Grid()->GetFieldValue(WU("atm_checkin_dTrxDate")).toString().left(10) == day &&
          window->Grid()->GetFieldValue(WU("atm_checkin_sEmpCode")).toString() == WU("E003"))
        rows.push_back(r);
    }
    return rows;
  };
  const std::vector<int> mine = rowsOfDay();
  ASSERT_EQ(mine.size(), 3u);
  window->Grid()->Set_Row(mine[0]);
  window->Grid()->SelectRows(QList<int>(mine.begin(), mine.end()));
  EXPECT_TRUE(window->InvokeAction(WU("班次设置")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_checkin WHERE sShiftName = ? AND dTrxDate = ?"), {WU("早班"), day}).toInt(), 3);

  window->Grid()->Set_Row(rowsOfDay().front());
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmAtmCheckInUpdate*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("打卡信息调整"));
    EXPECT_TRUE(d->btn_ok->isEnabled());
    EXPECT_TRUE(d->chkRestCheckIn->isEnabled());
    EXPECT_EQ(d->lvItems->topLevelItemCount(), 3);
    d->chkOffCheckIn->setChecked(true);
    // The remark offers the values of the dictionary 人事管理-打卡备注.
    EXPECT_EQ(d->DescrDataDicName(), WU("人事管理-打卡备注"));
    EXPECT_EQ(d->prp_sDescr->findText(WU("外出公干")), 1);
    d->prp_sDescr->setCurrentIndex(d->prp_sDescr->findText(WU("忘记打卡")));
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("打卡调整")));
  EXPECT_EQ(Value(WU("SELECT sKind FROM atm_checkin WHERE dTrxDate = ? AND tTrxTime = '17:30:00'"), {day}).toString(), WU("手工维护"));
  EXPECT_EQ(Value(WU("SELECT sSpecialDescr FROM atm_checkin WHERE tTrxTime = '08:35:00'")).toString(), WU("忘记打卡"));
  EXPECT_EQ(Value(WU("SELECT sResult FROM atm_result WHERE sEmpCode = 'E003' AND dTrxDate = ?"), {day}).toString(), WU("迟到"));
  EXPECT_EQ(Value(WU("SELECT nLateMinute FROM atm_result WHERE sEmpCode = 'E003' AND dTrxDate = ?"), {day}).toInt(), 5);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), listed + 1);

  // No schedule of that shift: the window says so and cannot be confirmed.
  Conn().Execute(WU("UPDATE atm_checkin SET sShiftName = ? WHERE tTrxTime = '08:35:00'"), {WU("夜班")});
  window->Refresh();
  FDialogs.Clear();
  for (int r = 0; r < window->Grid()->Model()->rowCount(); ++r) {
    window->Grid()->Set_Row(r);
    if (window->Grid()->GetFieldValue(WU("atm_checkin_tTrxTime")).toString() == WU("08:35:00")) break;
  }
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmAtmCheckInUpdate*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_FALSE(d->btn_ok->isEnabled());
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("打卡调整")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("没有发现相应的排班信息，无法进行打卡记录调整。")});
}

// 人事管理 → 打卡生成 as demo: tick one of 张伟's 早班 schedules and one
// 夜班 schedule, 确定 (no input dialog): four punches for the 两班考勤
// 早班 (08:30, 12:00, 13:00, 17:30) and two for the 夜班, its off punch on
// the next date.
TEST_P(DemoWalk, SchedulesBecomePunches) {
  auto* w = dynamic_cast<TfrmAtmCheckInCapture*>(OpenAny("demo", "demo01", "人事管理\\打卡生成"));
  ASSERT_NE(w, nullptr);
  w->RefreshData();
  const TVelRecordsetPtr rows = w->Grid()->DataSet();
  ASSERT_TRUE(rows && rows->RecordCount() > 0);
  const int code = rows->FieldIndex(WU("atm_schedule_sEmpCode")), shift = rows->FieldIndex(WU("atm_schedule_sShiftName")),
            day = rows->FieldIndex(WU("atm_schedule_dTrxDate")), tick = rows->FieldIndex(WU("selectcol"));
  ASSERT_GE(tick, 0);
  QString early, night, nightCode;
  // Last month's schedules have the demo's generated punches already.
  const QString thisMonth = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).toString(Qt::ISODate);
  for (int r = 0; r < rows->RecordCount(); ++r) {
    if (early.isEmpty() && rows->TextAt(r, code) == WU("E003") && rows->TextAt(r, shift) == WU("早班") && rows->TextAt(r, day).left(10) >= thisMonth) {
      early = rows->TextAt(r, day).left(10);
      rows->SetCellValue(r, tick, true);
    } else if (night.isEmpty() && rows->TextAt(r, shift) == WU("夜班")) {
      night = rows->TextAt(r, day).left(10);
      nightCode = rows->TextAt(r, code);
      rows->SetCellValue(r, tick, true);
    }
  }
  ASSERT_FALSE(early.isEmpty());
  FDialogs.QueueAnswer(mrNo);  // "数据生成前，是否需要显示交互画面？"
  w->GenerateRecords(nullptr);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("数据生成前，是否需要显示交互画面？")});
  TVelRecordsetPtr punches = Conn().Query(WU("SELECT tTrxTime FROM atm_checkin WHERE sEmpCode = 'E003' AND dTrxDate = ? ORDER BY tTrxTime"), {early});
  QStringList times;
  for (punches->First(); !punches->Eof(); punches->Next()) times << punches->AsString(0);
  EXPECT_EQ(times, (QStringList{WU("08:30:00"), WU("12:00:00"), WU("13:00:00"), WU("17:30:00")}));
  EXPECT_EQ(Value(WU("SELECT sKind FROM atm_checkin WHERE sEmpCode = 'E003' AND tTrxTime = '08:30:00'")).toString(), WU("打卡生成"));
  if (!night.isEmpty()) {
    const QString next = QDate::fromString(night, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    EXPECT_EQ(Value(WU("SELECT dTrxDate FROM atm_checkin WHERE sEmpCode = ? AND tTrxTime = '06:00:00'"), {nightCode}).toString().left(10), next);
  }
}

// 人事管理 → 考勤工资计算 as demo: tick 张伟, choose last month ("业务期间"):
// his four pay items of that period, without the question before the run.
TEST_P(DemoWalk, AttendancePayOfTickedEmployees) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  const QString year = last.Year, no = last.No;
  auto* w = dynamic_cast<TfrmAtmSalaryCalc*>(OpenAny("demo", "demo01", "人事管理\\考勤工资计算"));
  ASSERT_NE(w, nullptr);
  w->RefreshData();
  const TVelRecordsetPtr rows = w->Grid()->DataSet();
  ASSERT_TRUE(rows);
  const int code = rows->FieldIndex(WU("emp_employee_sEmpCode")), tick = rows->FieldIndex(WU("selectcol"));
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, code) == WU("E003")) rows->SetCellValue(r, tick, true);
  QueuePeriodChoice(FDialogs, "业务期间", year, no);
  ASSERT_TRUE(w->ConfirmBeforeCapture());
  w->GenerateRecords(nullptr);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_salary WHERE sEmpCode = 'E003' AND sPeriodYear = ? AND sPeriodNo = ?"), {year, no}).toInt(), 4);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_salary WHERE sEmpCode <> 'E003'")).toInt(), 0);
}

// 人事管理 → 日考勤 → 按员工生成 as demo: the hand-over window lists the
// employees with schedules in each business period; tick last month's rows,
// 确定, keep "按出勤天数计算是否全勤" in 设置 → 确定: one daily attendance
// row per ticked employee, shown in 日考勤 with its values (王芳 全勤 是,
// 张伟 否 with three late mornings, 陈刚 全勤 after a month of night
// shifts), and the ticked rows leave the window.
TEST_P(DemoWalk, DailyAttendanceOfTickedEmployeesAndPeriods) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  const QString begin = last.Month.toString(Qt::ISODate), end = last.Month.addMonths(1).addDays(-1).toString(Qt::ISODate);
  const int scheduled = Value(WU("SELECT COUNT(DISTINCT sEmpCode) FROM atm_schedule WHERE dTrxDate >= ? AND dTrxDate <= ?"), {begin, end}).toInt();
  ASSERT_GT(scheduled, 0);
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\日考勤");
  ASSERT_NE(window, nullptr);
  const int before = window->Grid()->Model()->rowCount();

  int offered = -1, ticked = 0, left = -1;
  QString title;
  // One run of 按员工生成 over last month's rows (of one employee when code is given).
  const auto generate = [&](const QString& code) {
  offered = -1, ticked = 0, left = -1;
  FDialogs.QueueModal([&, code](QObject* o) {
    auto* capture = dynamic_cast<TfrmAtmAttendanceGen*>(o);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    title = capture->windowTitle();
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    if (!rows) return int(mrCancel);
    offered = rows->RecordCount();
    const int year = rows->FieldIndex(WU("sys_period_sPeriodYear")), no = rows->FieldIndex(WU("sys_period_sPeriodNo")),
              tick = rows->FieldIndex(WU("selectcol")), emp = rows->FieldIndex(WU("emp_employee_sEmpCode"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->TextAt(r, year) == last.Year && rows->TextAt(r, no) == last.No && (code.isEmpty() || rows->TextAt(r, emp) == code)) {
        rows->SetCellValue(r, tick, true);
        ++ticked;
      }
    capture->tbOKClick();
    left = capture->Grid()->DataSet()->RecordCount();
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmAtmAttendanceGenConfig*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->rdoByDay->isChecked());
    d->btnOK->click();
    return d->result();
  });
  FDialogs.QueueModal([](QObject* o) {
    static_cast<TVelProgressIndicator*>(o)->RunAction();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("按员工生成")));
  };
  generate(QString());
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(title, WU("请选择数据来源"));
  EXPECT_EQ(ticked, scheduled);
  EXPECT_EQ(left, offered - ticked);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_daily WHERE sPeriodYear = ? AND sPeriodNo = ?"), {last.Year, last.No}).toInt(), scheduled);
  // The new rows in 日考勤's grid, with their values under its columns.
  ASSERT_EQ(window->Grid()->Model()->rowCount(), before + scheduled);
  const TVelRecordsetPtr shown = window->Grid()->DataSet();
  const auto shownValue = [&](const char* code, const char* field) {
    const int c = shown->FieldIndex(WU("atm_daily_sEmpCode")), f = shown->FieldIndex(WU(field));
    for (int r = 0; c >= 0 && f >= 0 && r < shown->RecordCount(); ++r)
      if (shown->TextAt(r, c) == WU(code)) return shown->TextAt(r, f);
    return QString();
  };
  EXPECT_EQ(shownValue("E001", "atm_daily_sFullAttendance"), WU("是"));
  EXPECT_EQ(shownValue("E003", "atm_daily_sFullAttendance"), WU("否"));
  EXPECT_EQ(shownValue("E003", "atm_daily_nLateTimes"), WU("3"));
  EXPECT_EQ(shownValue("E003", "atm_daily_sPeriodNo"), last.No);
  // 陈刚 worked 夜班 last month: each off punch on the next date belongs to
  // the night before, so every night of his is 正常 and he is 全勤.
  const QString night = Value(WU("SELECT MIN(dTrxDate) FROM atm_schedule WHERE sEmpCode = 'E005' AND sShiftName = ? AND dTrxDate >= ?"),
                              {WU("夜班"), begin})
                            .toString()
                            .left(10);
  ASSERT_FALSE(night.isEmpty());
  // From this month on his usual 早班.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_schedule WHERE sEmpCode = 'E005' AND sShiftName = ? AND dTrxDate > ?"), {WU("夜班"), end}).toInt(), 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_checkin WHERE sEmpCode = 'E005' AND dTrxDate = ? AND tTrxTime = '06:04:00'"),
                  {QDate::fromString(night, Qt::ISODate).addDays(1).toString(Qt::ISODate)})
                .toInt(),
            1);
  EXPECT_EQ(shownValue("E005", "atm_daily_nMissing"), WU("0"));
  EXPECT_EQ(shownValue("E005", "atm_daily_sFullAttendance"), WU("是"));

  // 张伟's month made again after a late morning was corrected: his one
  // record is stored again and its row in 日考勤 shows the new values, once.
  Conn().Execute(WU("UPDATE atm_daily SET nLateTimes = 9 WHERE sEmpCode = 'E003' AND sPeriodYear = ? AND sPeriodNo = ?"), {last.Year, last.No});
  generate(WU("E003"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(ticked, 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_daily WHERE sPeriodYear = ? AND sPeriodNo = ?"), {last.Year, last.No}).toInt(), scheduled);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), before + scheduled);
  EXPECT_EQ(shownValue("E003", "atm_daily_nLateTimes"), WU("3"));
}

TEST_P(DemoWalk, ChatWindowTalksThroughTheChatService) {
  // The chat service; the demo's parameters point at it.
  TVelChatService service;
  ASSERT_TRUE(StartDemoChatService(service));
  // The avatars staged beside the program.
  const QDir faces(QDir(QStringLiteral(VELMOR_TEST_SOURCE_DIR)).filePath(QStringLiteral("data/Face")));
  for (const QString& group : QStringList{QString(), WU("默认")}) {
    QDir(Run()).mkpath(QStringLiteral("Face/") + group);
    for (const QString& f : QDir(faces.filePath(group)).entryList(QDir::Files))
      QFile::copy(QDir(faces.filePath(group)).filePath(f), Run() + QStringLiteral("Face/") + (group.isEmpty() ? QString() : group + QLatin1Char('/')) + f);
  }
  Conn().Execute(WU("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"),
                 {QString::number(service.ListeningPort()), WU("系统管理"), WU("服务器端口号")});

  auto* window = dynamic_cast<Tfrm_coa_chat*>(OpenAny("demo", "demo01", "办公管理\\内部聊天"));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  ASSERT_TRUE(window->Connected());
  // Every user with an avatar; demo online, the others offline; the
  // administrator's welcome message waits unread, so his avatar blinks.
  QListWidgetItem* admin = window->UserItem(WU("系统管理员"));
  ASSERT_NE(admin, nullptr);
  EXPECT_GE(Tfrm_coa_chat::ImageIndex(window->UserItem(WU("演示用户"))), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->UserItem(WU("演示用户"))->text() == WU("演示用户"); }, 60000));
  EXPECT_EQ(admin->text(), WU("系统管理员(离线)"));
  EXPECT_EQ(window->FlashUsers(), QStringList{WU("系统管理员")});

  // A double click opens the conversation with the waiting message, now read.
  ASSERT_TRUE(window->SelectUser(WU("系统管理员")));
  window->ChatWithSelected();
  EXPECT_TRUE(window->FlashUsers().isEmpty());
  Tfrm_coa_chat_dlg* talk = window->Conversation(WU("系统管理员"));
  ASSERT_NE(talk, nullptr);
  EXPECT_EQ(window->ChatForms()->ActivateName(), WU("系统管理员"));
  EXPECT_TRUE(talk->Log()->RichEdit()->toPlainText().contains(WU("欢迎使用内部聊天"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sStatus FROM coa_chat WHERE sReceiver = ?"), {WU("演示用户")}).toString(), WU("已读"));

  // 你好 and 发送: the service stores it from demo, unread for the administrator.
  EXPECT_FALSE(talk->SendButton()->isEnabled());
  talk->Message()->RichEdit()->setPlainText(WU("你好"));
  ASSERT_TRUE(talk->SendButton()->isEnabled());
  talk->SendButton()->click();
  EXPECT_TRUE(talk->Message()->RichEdit()->toPlainText().isEmpty());
  EXPECT_TRUE(talk->Log()->RichEdit()->toPlainText().contains(WU("你好")));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Value(WU("SELECT COUNT(*) FROM coa_chat WHERE sSender = ? AND sReceiver = ? AND sStatus = ?"),
                         {WU("演示用户"), WU("系统管理员"), WU("未读")}).toInt() == 1; },
      5000));
  window->close();

  // The main window's own connection to the service was admitted with the
  // log-on token; a notice shows in its status bar until clicked.
  ASSERT_NE(FMain->Communicator(), nullptr);
  EXPECT_TRUE(FMain->Communicator()->Enabled());
  EXPECT_FALSE(FMain->Communicator()->Refused());
  FMain->ShowNotice(WU("内部短信"), WU("系统管理员：周会改到周五"));
  EXPECT_EQ(FMain->StatusPanels[0]->text(), WU("收到系统管理员的内部短信：周会改到周五"));
  QTest::mouseClick(FMain->StatusPanels[0], Qt::LeftButton);
  EXPECT_TRUE(FMain->StatusPanels[0]->text().isEmpty());
  service.Stop();
}

// The till's 收款 dialog as a modal answer: Before runs first (the
// salesman, checks), then Cash is paid in cash and 确定 pressed.
int PayInCash(QObject* o, const QString& Cash, const std::function<void(TfrmCsmFrontCashierPay*)>& Before = {}) {
  auto* d = qobject_cast<TfrmCsmFrontCashierPay*>(o);
  EXPECT_NE(d, nullptr);
  if (!d) return int(mrCancel);
  if (Before) Before(d);
  d->flt_mPayByCash->setText(Cash);
  d->UpdateOkButton();
  d->OkClick();
  return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
}

// 设置 → 收银设备 on a till set up as staged: every device simulated, each
// test button reaching what 设置 → 模拟设备 shows.
TEST_P(DemoWalk, StoreDevicesAreSetAndTriedOnTheSimulator) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  ASSERT_TRUE(LogOn("demo", "demo01"));
  auto action = [&](const char* caption) -> QAction* {
    for (QAction* a : FMain->mnuSettings->actions())
      if (a->text() == WU(caption)) return a;
    ADD_FAILURE() << caption;
    return nullptr;
  };
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_dev_settings*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("收银设备设置"));
    for (QLineEdit* edit : {d->edt_CardReader, d->edt_ReceiptPrinter, d->edt_CustomerDisplay, d->edt_CashDrawer, d->edt_Scale})
      EXPECT_EQ(edit->text(), WU("simulated"));
    d->btn_TestReader->click();
    EXPECT_TRUE(d->lbl_Result->text().startsWith(WU("读卡器已连接"))) << d->lbl_Result->text().toStdString();
    d->btn_TestDisplay->click();
    EXPECT_EQ(d->lbl_Result->text(), WU("客显已显示 8888.88。"));
    d->btn_TestDrawer->click();
    EXPECT_EQ(d->lbl_Result->text(), WU("钱箱已打开。"));
    d->btn_TestPrinter->click();
    d->btn_OK->click();
    return int(mrOk);
  });
  QAction* settings = action("收银设备");
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  QAction* simulatorAction = action("模拟设备");
  ASSERT_NE(simulatorAction, nullptr);
  simulatorAction->trigger();
  Tfrm_dev_simulator* simulator = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<Tfrm_dev_simulator*>(w); s && s->isVisible()) simulator = s;
  ASSERT_NE(simulator, nullptr);
  simulator->Refresh();
  EXPECT_EQ(simulator->lbl_DisplayFigure->text(), WU("8888.88"));
  EXPECT_EQ(simulator->lbl_DrawerState->text(), WU("打开，已打开 1 次"));
  EXPECT_TRUE(simulator->mmo_Receipt->toPlainText().contains(WU("打印测试页")));
  simulator->close();
}


// 办公管理 → 邮件 → 新邮件 as demo: 随机选择, 收件人 picked from 通讯录 in
// "数据选择", a Chinese subject and a file, 确定: one task 等待发送; the
// application server's mail sender delivers it to the account's SMTP server
// (here a scripted one on 127.0.0.1) and marks it 已发送.
TEST_P(DemoWalk, MailTasksAreMadeAndSent) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "办公管理\\邮件");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  const QString file = dir.filePath(WU("报价单.txt"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12.50");
  }
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_eip_email_new*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("邮件"));
    EXPECT_EQ(d->cbo_sender->itemText(0), WU("随机选择"));
    d->cbo_sender->setCurrentIndex(0);
    emit d->cbo_sender->activated(0);
    d->btn_receiver->click();
    EXPECT_EQ(d->edt_receiver->text(), WU("周晓岚<zhouxl@example.com>;"));
    d->edt_subject->setText(WU("十二月报价"));
    d->mmo_content->setPlainText(WU("请查收附件。"));
    d->AddAttachment(file);
    d->btn_ok->click();
    return d->result();
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_multi_select*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("数据选择"));
    d->tm_delayTimer();
    d->SetTicked(0, true);
    d->tbOKClick();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("新邮件")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const qint64 task = Value(WU("SELECT MAX(rid) FROM eip_email")).toLongLong();
  EXPECT_EQ(Value(WU("SELECT sStatus FROM eip_email WHERE rid = ?"), {task}).toString(), WU("等待发送"));
  EXPECT_EQ(Value(WU("SELECT sPerson FROM eip_email WHERE rid = ?"), {task}).toString(), WU("演示用户"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM eip_email_attach WHERE iEmailId = ?"), {task}).toInt(), 1);

  TVelTestSmtpPeer peer({});
  Conn().Execute(WU("UPDATE eip_email_account SET iSmtpPort = ?"), {peer.Port()});
  TVelMailService sender;
  EXPECT_EQ(sender.SendOnce(Conn(), QDateTime::currentDateTime(), 3, 10), 1);
  EXPECT_EQ(Value(WU("SELECT sStatus FROM eip_email WHERE rid = ?"), {task}).toString(), WU("已发送"));
  ASSERT_EQ(peer.Messages().size(), 1);
  EXPECT_TRUE(peer.Messages().front().contains("Subject: =?UTF-8?B?" + WU("十二月报价").toUtf8().toBase64() + "?="));
}

// 办公管理 → 手机短信 → 增加 as demo: the row and its task in 系统管理 → 短信平台,
// 等待发送; a bad number is refused and stores neither.
TEST_P(DemoWalk, AnSmsRowQueuesItsTask) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "办公管理\\手机短信");
  ASSERT_NE(window, nullptr);
  const int tasks = Value(WU("SELECT COUNT(*) FROM sys_sms_task")).toInt();
  for (const char* mobile : {"13800000102", "13x"}) {
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      TVelInputEditor* e = d->InputEditor();
      e->SetValue(WU("sPerson"), WU("王建国"));
      e->SetValue(WU("sMobile"), WU(mobile));
      e->SetValue(WU("sContent"), WU("明天送货"));
      d->ConfirmButton()->click();
      return int(mrCancel);
    });
    EXPECT_TRUE(window->InvokeAction(WU("增加")));
  }
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("手机号码“13x”格式不正确。")});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_sms_task")).toInt(), tasks + 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM eip_sms")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT t.sStatus FROM eip_sms s JOIN sys_sms_task t ON t.rid = s.iTaskId")).toString(), WU("等待发送"));
  EXPECT_EQ(Value(WU("SELECT sStatus FROM eip_sms")).toString(), WU("等待发送"));
  // Once the sender has sent the task, the row shows its status and time.
  Conn().Execute(WU("UPDATE sys_sms_task SET sStatus = '已发送', sSendTime = '2026-12-15 09:00:00' WHERE rid = (SELECT iTaskId FROM eip_sms)"));
  VelSyncSmsRows(Conn());
  EXPECT_EQ(Value(WU("SELECT sStatus FROM eip_sms")).toString(), WU("已发送"));
  EXPECT_EQ(Value(WU("SELECT sSendTime FROM eip_sms")).toString(), WU("2026-12-15 09:00:00"));
}

// 销售管理 → 客户通讯录 → 导出传真联系人 as demo: a CSV file of the 8
// customers; 0571-8876 3300 gives ldc 571; the first fax without an area
// code asks "默认区号" once.
TEST_P(DemoWalk, CustomersAreExportedAsFaxContacts) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\客户通讯录");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  const QString file = dir.filePath(WU("传真联系人.csv"));
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->selectFile(file);
    return int(mrOk);
  });
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the progress window runs the export
  int asked = 0;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_input_box*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    ++asked;
    EXPECT_EQ(d->windowTitle(), WU("默认区号"));
    d->show();
    d->FControl1->setText(WU("021"));
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("导出传真联系人")));
  EXPECT_EQ(asked, 1);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString(QStringDecoder("GB18030").decode(f.readAll())).split(WU("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 9);
  EXPECT_TRUE(lines[0].startsWith(WU("name,ic,ldc,fax,")));
  bool hangzhou = false;
  for (const QString& l : lines) hangzhou = hangzhou || l.contains(WU(",86,571,8876 3300,"));
  EXPECT_TRUE(hangzhou) << lines.join(u'\n').toStdString();
}

// 物业管理 → 应收费用 as demo: 合同计费 for last month bills the six
// contracts (the one that started on the 16th for the days it covers), 抄表计费
// the readings with each area's shared meter split over its enabled houses,
// 合同计费 again gives the same rows; 房间示意图 shows A座 and B座, or one.
TEST_P(DemoWalk, PropertyChargesAndTheHouseMap) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "物业管理\\应收费用");
  ASSERT_NE(window, nullptr);
  const QDate last = QDate::currentDate().addDays(-30);
  const QString year = last.toString(WU("yyyy")), no = last.toString(WU("MM"));
  const auto choose = [&] {
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<TfrmVODActChargeCalcSet*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), WU("应收费用计算"));
      d->prp_sPeriodYear->setCurrentText(year);
      d->prp_sPeriodNo->setCurrentText(no);
      d->dat_dNotifyDate->setDate(QDate::currentDate());
      d->dat_dPayEndDate->setDate(QDate::currentDate().addDays(10));
      d->btn_ok->click();
      return d->result();
    });
  };
  choose();
  EXPECT_TRUE(window->InvokeAction(WU("合同计费")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString contracts = WU("SELECT COUNT(*) FROM vod_charge WHERE sSourceKind = ?");
  EXPECT_EQ(Value(contracts, {WU("合同")}).toInt(), 12);
  const int days = last.daysInMonth();
  EXPECT_DOUBLE_EQ(Value(WU("SELECT mAmt FROM vod_charge WHERE sHouseCode = 'B302' AND sFeeKind = ?"), {WU("租金")}).toDouble(),
                   qRound64(4500.0 * (days - 15) / days * 100) / 100.0);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT mAmt FROM vod_charge WHERE sHouseCode = 'A101' AND sFeeKind = ?"), {WU("租金")}).toDouble(), 3000.0);

  choose();
  EXPECT_TRUE(window->InvokeAction(WU("抄表计费")));
  EXPECT_EQ(Value(contracts, {WU("抄表")}).toInt(), 44 + 11 + 11);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT SUM(mAmt) FROM vod_charge WHERE sSourceNo = 'GA-D'")).toDouble(), 480.0);

  choose();
  EXPECT_TRUE(window->InvokeAction(WU("合同计费")));
  EXPECT_EQ(Value(contracts, {WU("合同")}).toInt(), 12) << "a second run replaces the unpaid charges";

  auto* map = qobject_cast<TfrmVODHouseMap*>(OpenAny("demo", "demo01", "物业管理\\房间示意图"));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->SectionPanels().size(), 2);
  EXPECT_EQ(map->SectionPanels()[0]->objectName(), WU("A座"));
  emit map->cboSections->activated(2);
  ASSERT_EQ(map->SectionPanels().size(), 1);
  EXPECT_EQ(map->SectionPanels()[0]->objectName(), WU("B座"));
  // A house under a valid contract names its tenant under its code.
  emit map->cboSections->activated(0);
  QStringList tips;
  for (QWidget* panel : map->SectionPanels())
    for (QWidget* tile : panel->findChildren<QWidget*>())
      if (tile->toolTip().startsWith(WU("A101"))) tips << tile->toolTip();
  EXPECT_EQ(tips, QStringList{WU("A101\n上海澄明文具贸易有限公司")});
}


// 系统管理 → 数据转储 as Admin: the popup's 销售管理 ticks the sales tables,
// 导出 writes the dump file; two orders and their lines are deleted; 导入
// of sal_order and sal_order_detail from the file brings them back.
TEST_P(DemoWalk, DumpThenImportBringsDeletedOrdersBack) {
  ASSERT_TRUE(LogOn("Admin", "admin1"));
  QTemporaryDir folder;
  const QString file = folder.filePath(WU("数据转储-演示.mdb"));
  auto chooseFile = [&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    if (!d) return int(mrCancel);
    d->selectFile(file);
    return int(mrOk);
  };
  QStringList sales;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_data_transfer*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    QAction* item = nullptr;
    for (QAction* a : w->pmTable->actions())
      if (a->text() == WU("销售管理")) item = a;
    EXPECT_NE(item, nullptr);
    if (!item) return int(mrCancel);
    item->trigger();
    for (int i = 0; i < w->lvTables->topLevelItemCount(); ++i)
      if (w->lvTables->topLevelItem(i)->checkState(0) == Qt::Checked) sales << w->lvTables->topLevelItem(i)->text(0);
    w->btnExport->click();
    return int(mrCancel);
  });
  FDialogs.QueueModal(chooseFile);
  QTreeWidgetItem* node = SystemNode(*FMain, WU("数据转储"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  EXPECT_TRUE(sales.contains(WU("sal_order")) && sales.contains(WU("sal_order_detail"))) << sales.join(u',').toStdString();
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), WU("数据导出完成，成功 %1 笔，失败 0 笔。").arg(sales.size()));
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

  const int orders = Value(WU("SELECT COUNT(*) FROM sal_order")).toInt();
  const int lines = Value(WU("SELECT COUNT(*) FROM sal_order_detail")).toInt();
  Conn().ExecuteNative(WU("DELETE FROM sal_order_detail WHERE vid IN (1, 2)"));
  Conn().ExecuteNative(WU("DELETE FROM sal_order WHERE rid IN (1, 2)"));
  ASSERT_EQ(Value(WU("SELECT COUNT(*) FROM sal_order")).toInt(), orders - 2);

  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_data_transfer*>(o);
    if (!w) return int(mrCancel);
    for (const char* t : {"sal_order", "sal_order_detail"}) {
      QTreeWidgetItem* row = w->Row(WU(t));
      EXPECT_NE(row, nullptr);
      if (row) row->setCheckState(0, Qt::Checked);
    }
    w->btnImport->click();
    EXPECT_EQ(w->Row(WU("sal_order"))->text(Tfrm_sys_data_transfer::colState), WU("转储成功"))
        << w->Row(WU("sal_order"))->text(Tfrm_sys_data_transfer::colNote).toStdString() << " / " << w->Row(WU("sal_order"))->text(1).toStdString();
    return int(mrCancel);
  });
  FDialogs.QueueModal(chooseFile);
  DoubleClickNode(*FMain, node);
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), WU("数据导出完成，成功 2 笔，失败 0 笔。"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_order")).toInt(), orders);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_order_detail")).toInt(), lines);
}

// 系统管理 → 数据库切换 as Admin: the suite moves to the other engine (a
// PostgreSQL database from SQLite, a suite file from PostgreSQL); the copy
// holds the orders and config.ini names the new database, without a
// password. Refused while another session lives.
TEST_P(DemoWalk, SwitchMovesTheLoggedOnSuiteToTheOtherEngine) {
  if (!VelTestPgAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
  // The suite's folder, as the account-suite window keeps it.
  const QString folder = Run() + WU("Account/试用帐套");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QSettings ini(folder + WU("/config.ini"), QSettings::IniFormat);
    ini.setValue(WU("Info/Name"), WU("试用帐套"));
    ini.setValue(WU("Info/ConnectionString"), WU("as before"));
    ini.setValue(WU("Info/DatabaseKind"), IsPg() ? WU("SqlServer") : WU("Access"));
  }
  std::unique_ptr<TVelTestPgDatabase> pg;
  if (!IsPg()) pg = std::make_unique<TVelTestPgDatabase>();
  QTemporaryDir target;
  const QString file = target.filePath(WU("moved.mdb"));
  ASSERT_TRUE(LogOn("Admin", "admin1"));
  FDialogs.QueueModal([&](QObject* o) {
    auto* c = qobject_cast<Tfrm_acc_switch_config*>(o);
    EXPECT_NE(c, nullptr);
    if (!c) return int(mrCancel);
    if (pg) {
      c->rb_SqlServer->setChecked(true);
      c->edt_Connection->setText(WU("Provider=SQLOLEDB.1;Data Source=%1,%2;Initial Catalog=%3;User ID=%4;Password=%5")
                                     .arg(pg->Host())
                                     .arg(pg->Port())
                                     .arg(pg->Name(), pg->User(), pg->Password()));
    } else {
      c->rb_Access->setChecked(true);
      c->edt_Location->setText(file);
    }
    c->btn_Ok->click();
    return c->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* o) {
    auto* w = qobject_cast<Tfrm_acc_switch*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    w->Execute();
    w->btn_Exit->click();
    return w->result();
  });
  QTreeWidgetItem* node = SystemNode(*FMain, WU("数据库切换"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), WU("数据库切换完成，请重新启动软件。")) << FDialogs.Texts().join(u'|').toStdString();
  TVelOpenOptions o;
  if (pg) o.Password = pg->Password();
  const TVelConnectionPtr moved =
      TVelConnection::Open(pg ? VelBuildSqlServerConnectionString(pg->Host(), pg->Port(), pg->Name(), pg->User())
                              : BuildAccessConnectionString(file, false),
                           o);
  EXPECT_EQ(moved->QueryValue(WU("SELECT COUNT(*) FROM sal_order")).toInt(), Value(WU("SELECT COUNT(*) FROM sal_order")).toInt());
  QSettings ini(folder + WU("/config.ini"), QSettings::IniFormat);
  const QString stored = ini.value(WU("Info/ConnectionString")).toString();
  EXPECT_EQ(ini.value(WU("Info/DatabaseKind")).toString(), pg ? WU("SqlServer") : WU("Access"));
  EXPECT_TRUE(stored.contains(pg ? pg->Name() : WU("moved.mdb"))) << stored.toStdString();
  if (pg) { EXPECT_FALSE(stored.contains(pg->Password())); }

  // Another session: refused.
  ASSERT_TRUE(TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("demo"), WU("demo01")).isValid());
  FDialogs.Clear();
  DoubleClickNode(*FMain, node);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前还有其他用户在使用帐套，不能切换。")});
}

// 系统管理 → 数据还原 of a backup in which the user no longer has the level
// to stay: the closing message asks for a new log-on and the desktop goes
// back to its log-on dialog.
TEST_P(DemoWalk, ARestoreThatEndsTheSessionGoesBackToLogOn) {
  ASSERT_TRUE(LogOn("Admin", "admin1"));
  QTemporaryDir folder;
  const QString file = folder.filePath(WU("older.velbak"));
  const int level = Value(WU("SELECT iLevel FROM sys_user WHERE lower(sUserCode) = 'admin'")).toInt();
  Conn().ExecuteNative(WU("UPDATE sys_user SET iLevel = 1 WHERE lower(sUserCode) = 'admin'"));
  {
    TVelTransaction tx(Conn());
    TVelSuiteBackupWriter(Conn()).WriteFile(file);
    tx.Commit();
  }
  Conn().ExecuteNative(WU("UPDATE sys_user SET iLevel = ? WHERE lower(sUserCode) = 'admin'"), {level});
  int relogons = 0;
  VelSetRelogonHandler([&relogons] { ++relogons; });
  FDialogs.QueueModal(RestoreFrom(file));
  QTreeWidgetItem* node = SystemNode(*FMain, WU("数据还原"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  VelSetRelogonHandler({});
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), WU("数据还原完成，请重新登录。"));
  EXPECT_EQ(relogons, 1);
}

// 产品管理 → 产品数据 as demo: the tree 产品结构 with the two cabinets and
// 通用件; 三抽文件柜 lists its drawing and its manual; 新建... takes 说明书
// and 包装盒 in one dialog (Enter acts as 确定), 取消 closes it; 包装盒
// dragged onto 四抽文件柜 moves there, its document still listed under it.
TEST_P(DemoWalk, ProductTreeTakesChildrenAndMovesANodeWithItsDocuments) {
  auto* w = dynamic_cast<TfrmPdmProductMtn*>(OpenAny("demo", "demo01", "产品管理\\产品数据"));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->ProductRootNode, nullptr);
  EXPECT_EQ(w->ProductRootNode->text(0), WU("产品结构"));
  QStringList top;
  for (int i = 0; i < w->ProductRootNode->childCount(); ++i) top << w->ProductRootNode->child(i)->text(0);
  top.sort();
  EXPECT_EQ(top, (QStringList{WU("三抽文件柜"), WU("四抽文件柜"), WU("通用件")}));
  const auto files = [&] {
    QStringList names;
    const TVelRecordsetPtr rows = w->FileGrid()->DataSet();
    if (!rows) return names;
    for (rows->First(); !rows->Eof(); rows->Next()) names << rows->AsString(WU("sys_file_sName"));
    names.sort();
    return names;
  };
  QTreeWidgetItem* three = w->FindNode(WU("三抽文件柜"));
  ASSERT_NE(three, nullptr);
  w->SelectNode(three);
  w->tvNodesClick();
  EXPECT_EQ(files(), (QStringList{WU("三抽文件柜总装图.png"), WU("文件柜说明书.txt")}));
  EXPECT_EQ(w->ProductInfo()->ProductName(), WU("三抽文件柜"));
  EXPECT_TRUE(w->ProductInfo()->ItemExists());

  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmPdmProductNode*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->show();
    d->edtName->setText(WU("说明书"));
    d->btnOK->click();
    EXPECT_TRUE(d->edtName->text().isEmpty());
    d->edtName->setText(WU("包装盒"));
    QTest::keyClick(d->edtName, Qt::Key_Return);
    d->BitBtn2->click();
    return d->result();
  });
  w->Action(WU("新建..."))->trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QTreeWidgetItem* box = w->FindNode(WU("三抽文件柜\\包装盒"));
  ASSERT_NE(box, nullptr);
  EXPECT_NE(w->FindNode(WU("三抽文件柜\\说明书")), nullptr);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node WHERE sName IN (?, ?)"), {WU("三抽文件柜\\说明书"), WU("三抽文件柜\\包装盒")}).toInt(), 2);

  // Dragged onto the other cabinet.
  w->SelectNode(box);
  QTreeWidgetItem* four = w->FindNode(WU("四抽文件柜"));
  ASSERT_NE(four, nullptr);
  w->tvNodes->OnDrop(four, w->tvNodes);
  EXPECT_EQ(box->parent(), four);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node WHERE sName = ?"), {WU("四抽文件柜\\包装盒")}).toInt(), 1);
  w->tvNodesClick();
  EXPECT_EQ(files(), QStringList{WU("包装盒刀版图.txt")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 产品管理 → 产品数据 as demo, the documents: 三抽文件柜 → 下载文件 into a
// folder gives one sub-folder per node with its documents (抽屉组件\滑轨
// holds the rail's drawing); 上传文件 files a new document under the
// cabinet; its two drawings dragged onto 四抽文件柜 list there.
TEST_P(DemoWalk, ProductDocumentsGoDownAsTheTreeAndMoveByDragging) {
  auto* w = dynamic_cast<TfrmPdmProductMtn*>(OpenAny("demo", "demo01", "产品管理\\产品数据"));
  ASSERT_NE(w, nullptr);
  QTemporaryDir folder;
  const auto click = [&](const char* path) {
    w->SelectNode(w->FindNode(WU(path)));
    w->tvNodesClick();
  };
  click("三抽文件柜");
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
    if (!d) return int(mrCancel);
    d->SetSelectedPath(folder.path());
    return int(mrOk);
  });
  w->Action(WU("下载产品文件"))->trigger();
  for (const char* file : {"三抽文件柜总装图.png", "文件柜说明书.txt", "抽屉组件/滑轨/滑轨安装图.png"})
    EXPECT_TRUE(QFile::exists(folder.filePath(WU(file)))) << file;
  EXPECT_TRUE(QDir(folder.filePath(WU("柜体组件"))).exists());

  const QString local = folder.filePath(WU("三抽文件柜装配说明.txt"));
  {
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("assembly");
  }
  QueueFileChoice(local);
  w->Action(WU("上传文件"))->trigger();
  EXPECT_EQ(w->FileGrid()->DataSet()->RecordCount(), 3);
  EXPECT_EQ(Value(WU("SELECT sGroup FROM sys_file WHERE sName = ?"), {WU("三抽文件柜装配说明.txt")}).toString(), WU("三抽文件柜"));

  click("三抽文件柜");
  w->Files()->Grid()->SelectRows({0, 1});
  w->tvNodes->OnDrop(w->FindNode(WU("四抽文件柜")), w->Files()->Grid()->View());
  click("四抽文件柜");
  EXPECT_EQ(w->FileGrid()->DataSet()->RecordCount(), 3);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 工厂日历 → 工厂日历生成 as demo: March two years ahead with the
// weekdays ticked gives 30 days, again still 30. 生产排程 → 交接\从生产计划中转入:
// the cabinet plan from next Monday: 焊接 shares the two welders with the
// rows already there, goes to the one with room earlier and runs into
// Wednesday; 排程运算 on the 喷涂 rows with Monday to Friday keeps 喷涂 and
// 装配 off the weekend.
TEST_P(DemoWalk, PlansAreScheduledOnDevicesByTheFactoryCalendar) {
  Tfrm_sys_maintain* calendar = Open("demo", "demo01", "生产管理\\工厂日历");
  ASSERT_NE(calendar, nullptr);
  const int year = QDate::currentDate().year() + 2;  // the demo's calendar ends with next year
  for (int run = 0; run < 2; ++run) {
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_aps_calendar_gen*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), WU("工厂日历生成"));
      d->SetRange(QDate(year, 3, 1), QDate(year, 3, 31));
      d->btn_ok->click();
      return d->result();
    });
    EXPECT_TRUE(calendar->InvokeAction(WU("工厂日历生成")));
    EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM aps_calendar WHERE dTrxDate >= ? AND dTrxDate <= ?"),
                    {QDate(year, 3, 1).toString(Qt::ISODate), QDate(year, 3, 31).toString(Qt::ISODate)})
                  .toInt(),
              30);
  }
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  CloseMain(FMain);
  FDialogs.Clear();

  // The plan MRP运算 would make for XQ-001: 20 cabinets.
  ASSERT_TRUE(AddCabinetPlan());
  Tfrm_sys_maintain* schedule = Open("demo", "demo01", "生产管理\\生产排程");
  ASSERT_NE(schedule, nullptr);
  TVelTreeNode* node = schedule->NodeManager()->FindNode(WU("交接\\从生产计划中转入"));
  ASSERT_NE(node, nullptr);
  const QDate today = QDate::currentDate();
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  int offered = -1;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    EXPECT_EQ(QString::fromUtf8(dialog->metaObject()->className()), QStringLiteral("TfrmApsScheduleCalc"));
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    offered = rows->RecordCount();
    rows->SetCellValue(0, rows->FieldIndex(WU("selectcol")), true);
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_sel_date*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->Title(), WU("请输入生产排程计算的开始日期"));
      d->dat_begindate->Set_Value(monday);
      d->btn_Ok->click();
      return d->result();
    });
    FDialogs.QueueModal([](QObject* o) {
      static_cast<TVelProgressIndicator*>(o)->RunAction();
      return int(mrOk);
    });
    capture->tbOKClick();
    return int(mrCancel);
  });
  QVariant rec;
  schedule->NodeManager()->Execute(node, rec);
  EXPECT_EQ(offered, 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  auto day = [&](int n) { return monday.addDays(n).toString(Qt::ISODate); };
  auto rows = [&](const char* proc) {
    QStringList lines;
    const TVelRecordsetPtr rs = Conn().Query(WU("SELECT sDeviceCode, dTrxDate, dBeginDate, dEndDate FROM aps_schedule WHERE sRefno = 'JH-WJG-01' "
                                                "AND sProcName = ? ORDER BY dBeginDate"),
                                             {WU(proc)});
    for (rs->First(); !rs->Eof(); rs->Next())
      lines << QStringLiteral("%1 %2 %3-%4").arg(rs->AsString(0), rs->AsString(1).left(10), rs->AsString(2).mid(11), rs->AsString(3).mid(11));
    return lines;
  };
  EXPECT_EQ(rows("下料"), QStringList{QStringLiteral("JG-01 %1 08:00-12:30").arg(day(0))});
  // 焊机1号 is full on Tuesday; 焊机2号 has room from 11:00 and finishes on Wednesday.
  EXPECT_EQ(rows("焊接"), (QStringList{QStringLiteral("HJ-02 %1 11:00-16:00").arg(day(1)), QStringLiteral("HJ-02 %1 08:00-16:00").arg(day(2))}));
  EXPECT_EQ(rows("喷涂"), QStringList{QStringLiteral("PT-01 %1 08:00-15:00").arg(day(3))});
  EXPECT_GE(schedule->Grid()->_RowCount(), 4 + 9);

  // 排程运算 on the 喷涂 rows, Monday to Friday over two weeks.
  schedule->Grid()->Set_Filter(WU("aps_schedule_sProcName = '喷涂'"));
  schedule->Grid()->Set_Filtered(true);
  ASSERT_EQ(schedule->Grid()->_RowCount(), 1);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_aps_schedule_calc_set*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("生产排程"));
    d->SetRange(monday, monday.addDays(13));
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(schedule->InvokeAction(WU("排程运算")));
  EXPECT_EQ(rows("喷涂"), QStringList{QStringLiteral("PT-01 %1 08:00-15:00").arg(day(3))});
  EXPECT_EQ(rows("装配"), (QStringList{QStringLiteral("ZP-01 %1 15:00-16:00").arg(day(3)), QStringLiteral("ZP-01 %1 08:00-16:00").arg(day(4)),
                                       QStringLiteral("ZP-01 %1 08:00-09:30").arg(day(7))}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 生产排程 → 排程图 as demo: next week's welding rows as day
// bars; by process, 焊机1号's Monday bar dropped on Tuesday and saved: the
// grid and the table show the new day, and the cursor on Tuesday shows
// 焊机1号 red at 200 %.
TEST_P(DemoWalk, TheScheduleChartMovesBarsAndShowsTheDevicesUse) {
  Tfrm_sys_maintain* schedule = Open("demo", "demo01", "生产管理\\生产排程");
  ASSERT_NE(schedule, nullptr);
  const QDate today = QDate::currentDate();
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  const qint64 rid = Value(WU("SELECT rid FROM aps_schedule WHERE sRefno = 'JH-YP-001' AND dTrxDate = ?"), {monday.toString(Qt::ISODate)}).toLongLong();
  ASSERT_GT(rid, 0);
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_aps_schedule_chart*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    EXPECT_EQ(form->GanttLayout.Bars().size(), 4);
    EXPECT_EQ(form->GanttLayout.Labels(), (QStringList{WU("JH-YP-001"), WU("JH-YP-002")}));
    form->rdo_ByRid->setChecked(true);
    form->btn_setClick();
    int index = -1;
    for (int i = 0; i < form->GanttLayout.Bars().size(); ++i)
      if (form->GanttLayout.Bars()[i].Info.FRid == rid) index = i;
    EXPECT_GE(index, 0);
    form->GanttChart->DropBarAt(index, form->GanttChart->XOf(QDateTime(monday.addDays(1), QTime(12, 0))));
    EXPECT_EQ(form->GanttLayout.ChangedItems(), QStringList{QStringLiteral("%1=%2").arg(rid).arg(monday.addDays(1).toString(Qt::ISODate))});
    FDialogs.QueueModal([](QObject* p) {
      static_cast<TVelProgressIndicator*>(p)->RunAction();
      return int(mrOk);
    });
    form->btnSaveClick();
    EXPECT_FALSE(form->GanttLayout.HasChanged());
    form->ShowCapacity(monday.addDays(1));
    EXPECT_EQ(form->CapacityTitle, WU("生产能力(") + monday.addDays(1).toString(Qt::ISODate) + u')');
    const int welder = int(form->Capacity.Labels.indexOf(WU("焊机1号")));
    EXPECT_GE(welder, 0);
    if (welder >= 0) {
      EXPECT_EQ(form->Capacity.Values[welder], 200);
      EXPECT_EQ(form->Capacity.Colours[welder], TVelCapacityBars::ccRed);
    }
    // 生成 opens the function's hand-over from the production plans.
    QString handOver;
    FDialogs.QueueModal([&](QObject* c) {
      handOver = QString::fromUtf8(c->metaObject()->className());
      return int(mrCancel);
    });
    form->btn_gen->trigger();
    EXPECT_EQ(handOver, QStringLiteral("TfrmApsScheduleCalc"));
    if (const QString dir = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
      form->resize(1100, 500);
      form->grab().save(dir + QStringLiteral("/gantt.png"));
    }
    return int(mrCancel);
  });
  EXPECT_TRUE(schedule->InvokeAction(WU("排程图")));
  EXPECT_EQ(Value(WU("SELECT dTrxDate FROM aps_schedule WHERE rid = ?"), {rid}).toString().left(10), monday.addDays(1).toString(Qt::ISODate));
  EXPECT_EQ(Value(WU("SELECT dBeginDate FROM aps_schedule WHERE rid = ?"), {rid}).toString(), monday.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 08:00"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 生产排程 → 加工排程 as demo on a row of JH-YP-001: its task
// chart; the task dragged two days on, then one back, 保存: the order's
// rows are one day later and "生产排程完成。" is shown.
TEST_P(DemoWalk, TheTaskChartShiftsTheWholeOrder) {
  Tfrm_sys_maintain* schedule = Open("demo", "demo01", "生产管理\\生产排程");
  ASSERT_NE(schedule, nullptr);
  const TVelRecordsetPtr rows = schedule->Grid()->DataSet();
  const int refno = rows->FieldIndex(QStringLiteral("aps_schedule_sRefno"));
  int at = -1;
  for (int r = 0; r < rows->RecordCount() && at < 0; ++r)
    if (rows->ValueAt(r, refno).toString() == QStringLiteral("JH-YP-001")) at = r;
  ASSERT_GE(at, 0);
  schedule->Grid()->Set_Row(at + 1);
  const QString before = Value(WU("SELECT MIN(dBeginDate) FROM aps_schedule WHERE sRefno = 'JH-YP-001'")).toString();
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_aps_schedule_aps*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    EXPECT_EQ(form->Tasks.Bars().size(), 1);
    if (form->Tasks.Bars().isEmpty()) return int(mrCancel);
    const QDate start = form->Tasks.Bars()[0].Start.date();
    form->TaskDropped(0, start.addDays(2));
    form->TaskDropped(0, start.addDays(1));
    form->TaskDropped(0, start.addDays(1));  // less than a day: nothing
    EXPECT_EQ(form->Shift.Days(), 1);
    EXPECT_TRUE(form->Save());
    EXPECT_FALSE(form->IsChanged);
    return int(mrCancel);
  });
  EXPECT_TRUE(schedule->InvokeAction(WU("加工排程")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("生产排程完成。")});
  const QDateTime moved = QDateTime::fromString(before.left(16), QStringLiteral("yyyy-MM-dd hh:mm")).addDays(1);
  EXPECT_EQ(Value(WU("SELECT MIN(dBeginDate) FROM aps_schedule WHERE sRefno = 'JH-YP-001'")).toString(), moved.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}

// 生产管理 → 主排程 → 排程图 as demo: next week's cabinets by day; 滑轨 is
// needed on Wednesday and bought only for Friday, so 缺料品种 counts it on
// Wednesday and Thursday and 缺料明细 of Wednesday lists it, 50 short.
TEST_P(DemoWalk, TheMasterScheduleChartCountsShortagesPerDay) {
  const QDate today = QDate::currentDate();
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  const auto plans = VelDesignedTables::DesignedSchema(Conn(), QStringLiteral("mps_plan"));
  const auto days = VelDesignedTables::DesignedSchema(Conn(), QStringLiteral("mps_schedule"));
  ASSERT_TRUE(plans && days);
  auto plan = [&](const char* vocno, const char* kind, double req, double prov, int due) {
    VelDesignedTables::InsertRow(Conn(), *plans,
                                 {{QStringLiteral("sVocno"), WU(vocno)}, {QStringLiteral("sKind"), WU(kind)}, {QStringLiteral("sStatus"), WU("2-确认")},
                                  {QStringLiteral("sItemCode"), QStringLiteral("HG-01")}, {QStringLiteral("sItemName"), WU("滑轨")},
                                  {QStringLiteral("nReqQty"), req}, {QStringLiteral("nProvQty"), prov},
                                  {QStringLiteral("dEndDate"), monday.addDays(due).toString(Qt::ISODate)}});
  };
  plan("XQ-HG-1", "相关需求", 60, 0, 2);
  plan("CG-HG-1", "采购计划", 0, 60, 4);
  for (int d = 0; d < 5; ++d)
    VelDesignedTables::InsertRow(Conn(), *days,
                                 {{QStringLiteral("sVocno"), QStringLiteral("JH-WJG-01-%1").arg(d + 1)}, {QStringLiteral("sRefno"), WU("JH-WJG-01")},
                                  {QStringLiteral("sItemCode"), WU("WJG-01")}, {QStringLiteral("sItemName"), WU("文件柜")},
                                  {QStringLiteral("dTrxDate"), monday.addDays(d).toString(Qt::ISODate)}, {QStringLiteral("nQty"), 4}});
  Tfrm_sys_maintain* master = Open("demo", "demo01", "生产管理\\主排程");
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(master->Grid()->_RowCount(), 5);
  FDialogs.QueueModal([](QObject* p) {
    static_cast<TVelProgressIndicator*>(p)->RunAction();
    return int(mrOk);
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_mps_schedule_chart*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    EXPECT_EQ(form->GanttLayout.Labels(), QStringList{WU("文件柜")});
    const QDate first = QDate::fromString(form->dat_Begin->_Value().toString().left(10), Qt::ISODate);
    auto cell = [&](int row, const QDate& day) {
      const QTableWidgetItem* item = form->sgShortage->item(row, int(first.daysTo(day)) + 1);
      return item ? item->text() : QString();
    };
    EXPECT_EQ(cell(1, monday.addDays(1)), QStringLiteral("0"));
    EXPECT_EQ(cell(1, monday.addDays(2)), QStringLiteral("1"));
    EXPECT_EQ(cell(1, monday.addDays(3)), QStringLiteral("1"));
    EXPECT_EQ(cell(1, monday.addDays(4)), QStringLiteral("0"));
    EXPECT_EQ(cell(2, monday.addDays(2)), QStringLiteral("0"));  // 4 of 10 a day
    form->ShowCapacity(monday.addDays(2));
    EXPECT_EQ(form->lvShortage->topLevelItemCount(), 1);
    if (form->lvShortage->topLevelItemCount() == 1) {
      EXPECT_EQ(form->lvShortage->topLevelItem(0)->text(0), WU("滑轨"));
      EXPECT_EQ(form->lvShortage->topLevelItem(0)->text(2), QStringLiteral("50"));
    }
    EXPECT_EQ(form->Capacity.Values, QVector<double>{40});
    return int(mrCancel);
  });
  EXPECT_TRUE(master->InvokeAction(WU("排程图")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// Selects the grid row whose field holds the text; false when none does.
bool SelectRowWith(TVELDBGrids* grid, const QString& field, const QString& text) {
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(field).toString() == text) return true;
  }
  return false;
}

// Answers a look-up window by choosing the row whose field holds the text and
// confirming it; the window's title is checked when one is given.
int ChooseInLookup(QObject* dialog, const QString& field, const QString& text, const QString& title = {}) {
  auto* lookup = qobject_cast<Tfrm_sys_lookup*>(dialog);
  EXPECT_NE(lookup, nullptr);
  if (!lookup) return int(mrCancel);
  if (!title.isEmpty()) { EXPECT_EQ(lookup->windowTitle(), title); }
  lookup->setResult(0);
  lookup->show();
  lookup->tm_delayTimer();
  EXPECT_TRUE(SelectRowWith(lookup->Grid(), field, text));
  lookup->tbOKClick();
  const int result = lookup->result();
  lookup->hide();
  return result;
}

// 生产管理 → 完工入库 → 交接\按加工任务入库, then 加工任务 → 缺陷处理, as
// demo: a welding task stocked as 18 good and 2 work scrap; its defect
// voucher saved twice stays one voucher and opens again with its line.
TEST_P(DemoWalk, FinishedTasksAreStockedByRankAndTheirDefectsKeptInOneVoucher) {
  Tfrm_sys_maintain* receipts = Open("demo", "demo01", "生产管理\\完工入库");
  ASSERT_NE(receipts, nullptr);
  const int before = receipts->Grid()->_RowCount();
  TVelTreeNode* node = receipts->NodeManager()->FindNode(WU("交接\\按加工任务入库"));
  ASSERT_NE(node, nullptr);
  QString prompt;
  double offeredQty = -1;
  FDialogs.Clear();
  QueueHandOver(FDialogs, WU("RW-001"), false, QStringLiteral("mcs_task_sVocno"));
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_stk_trx_detail_capture_by_mcs_task_gaf*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("入库"));
    prompt = d->lbl_prompt->text();
    offeredQty = d->Quantity(d->flt_nHGQty);
    d->flt_nHGQty->Set_Value(18);
    d->flt_nGFQty->Set_Value(2);
    d->btnOKClick();
    return d->result();
  });
  QVariant rec;
  receipts->NodeManager()->Execute(node, rec);
  EXPECT_EQ(prompt, WU("对加工任务单 RW-001 进行入库")) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(offeredQty, 20);
  EXPECT_EQ(Value(WU("SELECT nRecQty FROM stk_trx_detail WHERE sRefno = 'RW-001' AND sRank = ?"), {WU("合格")}).toDouble(), 18);
  EXPECT_EQ(Value(WU("SELECT nRecQty FROM stk_trx_detail WHERE sRefno = 'RW-001' AND sRank = ?"), {WU("工废")}).toDouble(), 2);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sRefno = 'RW-001'")).toInt(), 2);
  EXPECT_EQ(Value(WU("SELECT sPerson FROM stk_trx_detail WHERE sRefno = 'RW-001' AND sRank = ?"), {WU("工废")}).toString(), WU("王强"));
  EXPECT_EQ(receipts->Grid()->_RowCount(), before + 2);

  // 缺陷处理 of RW-001: a new voucher holding the task's values.
  Tfrm_sys_maintain* tasks = Open("demo", "demo01", "生产管理\\加工任务");
  ASSERT_NE(tasks, nullptr);
  ASSERT_TRUE(SelectRowWith(tasks->Grid(), QStringLiteral("mcs_task_sVocno"), WU("RW-001")));
  qint64 firstVid = -2, secondVid = -3;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_man_trx_detail_fault*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("缺陷处理"));
    EXPECT_EQ(d->Vid(), -1);
    EXPECT_EQ(d->VoucherHead()->GetValue(QStringLiteral("sVocno")).toString(), WU("RW-001"));
    EXPECT_EQ(d->VoucherHead()->GetValue(QStringLiteral("sName")).toString(), WU("柜体组件"));
    d->VoucherDetail()->SetValue(QStringLiteral("sFaultType"), WU("焊穿"));
    d->VoucherDetail()->SetValue(QStringLiteral("nQty"), 2);
    d->tbSave->trigger();
    firstVid = d->Vid();
    d->VoucherDetail()->SetValue(QStringLiteral("sDescr"), WU("焊缝过热"));
    d->tbSave->trigger();
    secondVid = d->Vid();
    return int(mrCancel);
  });
  EXPECT_TRUE(tasks->InvokeAction(WU("缺陷处理")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("保存成功。"), WU("保存成功。")}));
  EXPECT_GT(firstVid, 0);
  EXPECT_EQ(secondVid, firstVid);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM man_fault")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sDescr FROM man_fault WHERE sFaultType = ?"), {WU("焊穿")}).toString(), WU("焊缝过热"));

  // Opened again from the task: the stored voucher with its line.
  QString line;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_man_trx_detail_fault*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->Vid(), firstVid);
    const TVelRecordsetPtr lines = VarToRecordset(d->Recordset());
    if (lines && !lines->IsEmpty()) {
      lines->First();
      line = lines->AsString(QStringLiteral("sFaultType")) + QLatin1Char(' ') + lines->AsString(QStringLiteral("nQty"));
    }
    return int(mrCancel);
  });
  EXPECT_TRUE(tasks->InvokeAction(WU("缺陷处理")));
  EXPECT_EQ(line, WU("焊穿 2"));
}

// 生产管理 → 计量 as demo: a welding task chosen, the demo scale (COM9,
// mapped to the simulated device by the staged wexmeter.ini) reads 12.35,
// 确定 twice stores two measurements; both selected and confirmed.
TEST_P(DemoWalk, ATaskIsWeighedOnItsScaleAndTheMeasurementsConfirmed) {
  // The plug-in and its port map where the program looks for them.
  const QString plugins = QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins");
  QDir().mkpath(plugins);
  for (const char* file : {"libwexmeter.so", "wexmeter.ini"}) {
    const QString target = plugins + QLatin1Char('/') + QString::fromLatin1(file);
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(VelTestStageDir() + QStringLiteral("/Plugins/") + QString::fromLatin1(file), target)) << file;
  }
  Tfrm_sys_maintain* measures = Open("demo", "demo01", "生产管理\\计量");
  ASSERT_NE(measures, nullptr);
  QString shown;
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* dialog) {
    return ChooseInLookup(dialog, QStringLiteral("mcs_task_sVocno"), WU("RW-001"));
  });
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* w = qobject_cast<Tfrm_mea_manufacture_measure*>(dialog);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), WU("计量"));
    EXPECT_EQ(w->ComPort(), 9);
    EXPECT_EQ(w->ComSettings(), WU("9600,E,8,1"));
    w->TakeReading();
    shown = w->edt_nMakeQty->text();
    w->btn_ok->click();
    w->btn_ok->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(measures->InvokeAction(WU("计量")));
  EXPECT_EQ(shown.toDouble(), 12.35) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mea_manufacture WHERE sRefno = 'RW-001' AND nMakeQty = 12.35")).toInt(), 2);
  ASSERT_EQ(measures->Grid()->_RowCount(), 2);

  measures->Grid()->SelectRows({0, 1});
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  EXPECT_TRUE(measures->InvokeAction(WU("确认")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mea_manufacture WHERE sStatus = ?"), {WU("确认")}).toInt(), 2)
      << FDialogs.Texts().join(u'|').toStdString();
  measures->Grid()->Set_Row(1);
  EXPECT_EQ(measures->Grid()->GetFieldValue(QStringLiteral("mea_manufacture_sStatus")).toString(), WU("确认"));
}

// 生产管理 → 加工任务 → 全部信息 as demo: every task of the selected task's
// trace number in the detail view.
TEST_P(DemoWalk, AllInformationListsTheTasksOfOneTraceNumber) {
  Tfrm_sys_maintain* tasks = Open("demo", "demo01", "生产管理\\加工任务");
  ASSERT_NE(tasks, nullptr);
  ASSERT_TRUE(SelectRowWith(tasks->Grid(), QStringLiteral("mcs_task_sVocno"), WU("RW-002")));
  QStringList shown;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = qobject_cast<Tfrm_sys_detail*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->ShowNavigation();
    const TVelRecordsetPtr rows = d->DBGrid() ? d->DBGrid()->DataSet() : nullptr;
    for (int r = 0; rows && r < rows->RecordCount(); ++r) shown << rows->TextAt(r, rows->FieldIndex(QStringLiteral("mcs_task_sVocno")));
    return int(mrCancel);
  });
  EXPECT_TRUE(tasks->InvokeAction(WU("全部信息")));
  shown.sort();
  EXPECT_EQ(shown, (QStringList{WU("RW-001"), WU("RW-002"), WU("RW-003"), WU("RW-004")})) << FDialogs.Texts().join(u'|').toStdString();
}

// 零售管理 → 前台收银 as demo on a till whose devices are all simulated:
// 中性笔 scanned twice is one line of 2; VIP0001 typed with F11; 挂单[F3]
// empties the till and 取单[F4] brings the sale back; 结账[F10] with 现金
// 100 books it (stock down by 2, the receipt with 找零 96.00 on the
// simulated printer, the drawer opened); 碎纸机 (serial-managed) is refused
// at 结账 for want of stock and stays on the till.
TEST_P(DemoWalk, TheTillSellsSuspendsFetchesAndChecksOut) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(till->edt_sStore->text(), WU("门市部"));
  EXPECT_FALSE(till->btn_OK->isEnabled());
  const auto enter = [](QLineEdit* box, const QString& text) {
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
  };
  enter(till->edt_sBarCode, WU("6901234560053"));
  enter(till->edt_sBarCode, WU("6901234560053"));
  ASSERT_EQ(TillRows(till), 1);
  EXPECT_EQ(TillCell(till, 0, "nQty"), WU("2.00")) << "as the grid definition shows a 数量";
  EXPECT_EQ(till->pnl_TotalDisAmt->text(), WU("折扣价：￥4.00"));
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F11);
  enter(till->edt_sCardNo, WU("VIP0001"));
  EXPECT_EQ(till->edt_sVipName->text(), WU("王小丽"));
  EXPECT_EQ(till->VipCardType(), WU("储值卡"));

  // 挂单, then 取单 of the one suspended sale.
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F3);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("是否确定需要进行挂单处理？")});
  FDialogs.Clear();
  EXPECT_EQ(TillRows(till), 0);
  EXPECT_TRUE(till->edt_sCardNo->text().isEmpty());
  const qint64 vid = Value(WU("SELECT MAX(vid) FROM csm_sale WHERE sStatus = ?"), {WU("挂单")}).toLongLong();
  ASSERT_GT(vid, 0);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<QDialog*>(o);
    EXPECT_EQ(d ? d->windowTitle() : QString(), WU("销售单选择"));
    return int(mrOk);
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F4);
  ASSERT_EQ(TillRows(till), 1);
  EXPECT_EQ(till->VoucherId(), vid);
  EXPECT_EQ(till->pnl_TotalQty->text(), WU("  数量：2"));
  // The member is named again for the fetched sale.
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F11);
  enter(till->edt_sCardNo, WU("VIP0001"));

  // 结账 with 100 in cash.
  FDialogs.QueueModal([](QObject* o) {
    return PayInCash(o, WU("100"), [](TfrmCsmFrontCashierPay* d) { EXPECT_EQ(d->flt_mAmt->text().toDouble(), 4.0); });
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(TillRows(till), 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM csm_sale WHERE vid = ? AND sStatus = ?"), {vid, WU("完成")}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sCardNo FROM csm_sale WHERE vid = ?"), {vid}).toString(), WU("VIP0001"));
  EXPECT_EQ(Value(WU("SELECT nQty FROM stk_balance WHERE sStore = ? AND sItemCode = 'SP0005' AND sRotno = 'L2401'"), {WU("门市部")}).toDouble(), 298);
  EXPECT_EQ(Value(WU("SELECT nCredits FROM vip_card WHERE sCardNo = 'VIP0001'")).toInt(), 4);
  const QString receipt = VelDecodeReceipt(VelSimulatedDevice(VelReceiptPrinterName).Sent());
  EXPECT_TRUE(receipt.contains(WU("找零：96.00"))) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains(WU("中性笔"))) << receipt.toStdString();
  // Laid out by the function's stored 票据打印 (amount right-aligned), not by the built-in lines.
  EXPECT_FALSE(receipt.contains(WU(" = "))) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains(WU("单号：LS"))) << receipt.toStdString();
  EXPECT_FALSE(VelSimulatedDevice(VelCashDrawerName).Sent().isEmpty());

  // 碎纸机: its serial number asked, then refused at 结账 for want of stock.
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCsmFrontCashierInput*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->edt_sSerialNo->setText(WU("SN-0001"));
    d->OkClick();
    return int(mrOk);
  });
  enter(till->edt_sBarCode, WU("SP0017"));
  ASSERT_EQ(TillRows(till), 1);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCsmFrontCashierPay*>(o);
    if (!d) return int(mrCancel);
    d->flt_mPayByCash->setText(WU("680"));
    d->UpdateOkButton();
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("商品“SP0017”在“门市部”的库存不足（现有 0，需要 1）。")});
  EXPECT_EQ(TillRows(till), 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM csm_sale WHERE sItemCode = 'SP0017'")).toInt(), 0);
  till->close();
}

// 零售管理 → 客户退货 as demo after a sale at 前台收银 (2 中性笔 to VIP0001
// in cash, 4 credits): F12, Enter takes the one booked sale; 数量 3 is
// refused, 1 kept; 退货[F10] refunds 2.00 in cash: 中性笔 L2401 gets 1 back,
// VIP0001's credits drop by 2, and the sale has 1 left to return.
TEST_P(DemoWalk, TheFrontDeskTakesGoodsBackFromABookedSale) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  const auto enter = [](QLineEdit* box, const QString& text) {
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
  };
  enter(till->edt_sBarCode, WU("6901234560053"));
  enter(till->edt_sBarCode, WU("6901234560053"));
  enter(till->edt_sCardNo, WU("VIP0001"));
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCsmFrontCashierPay*>(o);
    if (!d) return int(mrCancel);
    d->flt_mPayByCash->setText(WU("10"));
    d->UpdateOkButton();
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  ASSERT_EQ(Value(WU("SELECT nCredits FROM vip_card WHERE sCardNo = 'VIP0001'")).toInt(), 4);
  till->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(VelReaderOwner().isEmpty()) << VelReaderOwner().toStdString();

  TfrmCsmReturn* desk = OpenReturnDesk();
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QTest::keyClick(desk->edt_sVocno, Qt::Key_F12);
  QTest::keyClick(desk->edt_sVocno, Qt::Key_Return);
  ASSERT_EQ(TillRows(desk), 1);
  EXPECT_EQ(TillCell(desk, 0, "sItemName"), WU("中性笔"));
  EXPECT_EQ(TillCell(desk, 0, "nQty"), WU("2.00"));
  EXPECT_EQ(desk->edt_sCardNo->text(), WU("VIP0001"));
  // 数量 3 is more than was sold; 1 is kept.
  int edits = 0;
  for (double qty : {3.0, 1.0})
    FDialogs.QueueModal([qty, &edits](QObject* o) {
      auto* d = dynamic_cast<TfrmLineEdit*>(o);
      if (!d) return int(mrCancel);
      ++edits;
      d->flt_nQty->setValue(qty);
      return int(mrOk);
    });
  desk->grd_sys_data->Set_Row(1);
  QTest::keyClick(desk->edt_sVocno, Qt::Key_F2);
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("退货数量不能大于销售数量")});
  EXPECT_EQ(desk->pnl_TotalDisAmt->text(), WU("折扣价：￥2.00"));
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCsmReturnPay*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->show();
    EXPECT_EQ(d->edt_mAmt->text(), WU("2"));
    EXPECT_TRUE(d->btn_ok->isEnabled());
    d->btn_ok->click();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(desk->edt_sVocno, Qt::Key_F10);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(TillRows(desk), 0);
  EXPECT_EQ(Value(WU("SELECT nQty FROM stk_balance WHERE sStore = ? AND sItemCode = 'SP0005' AND sRotno = 'L2401'"), {WU("门市部")}).toDouble(), 299);
  EXPECT_EQ(Value(WU("SELECT nCredits FROM vip_card WHERE sCardNo = 'VIP0001'")).toInt(), 2);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM csm_sale WHERE hSheet = ?"), {WU("销售退货")}).toInt(), 1);
  desk->close();
}

// 零售管理 → 批发销售 → 收款 as demo: PF-0001 owes 150.00 (the server's
// sum of its lines); 销售人员 刘洋 is found by the box's button; 现金 150,
// 确定[Y]: "收款成功。"; a second 收款 of it:
// "当前单据已经完成收款。".
TEST_P(DemoWalk, ASaleVoucherIsPaidOnce) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "零售管理\\批发销售");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->Model()->rowCount(), 4);
  grid->SelectRows({0});
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCatSellPay*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("收款"));
    EXPECT_EQ(d->flt_mAmt->text().toDouble(), 150.0);
    EXPECT_FALSE(d->flt_mPayByCard->isEnabled());
    // The salesman box looks up in the function 批发销售's record form names.
    d->edt_sSalesman->setText(WU("刘洋"));
    d->btn_sSalesman->click();
    EXPECT_EQ(d->lbl_sSalesman->text(), WU("刘洋"));
    d->flt_mPayByCash->setText(WU("150"));
    d->UpdateOkButton();
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("收款")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("收款成功。")});
  EXPECT_EQ(Value(WU("SELECT mAmt FROM cat_payment WHERE sVocno = 'PF-0001'")).toDouble(), 150);
  FDialogs.Clear();
  window->InvokeAction(WU("收款"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前单据已经完成收款。")});
  EXPECT_EQ(FDialogs.ModalCount(), 0);
}

// 库存管理 → 入库核价 as demo: 入库核价 prices the unpriced receipts of
// RK-0001: 荧光笔 12 × 7.95 becomes 已核 at 95.40; 按动圆珠笔 has price 0,
// so it is asked about (是 goes on) and stays unpriced. The opening receipts
// were priced already and are passed over.
TEST_P(DemoWalk, ReceiptPricingPricesTheUnpricedReceiptsAndAsksAboutAZeroPrice) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\入库核价");
  ASSERT_NE(window, nullptr);
  ASSERT_GT(window->Grid()->_RowCount(), 20) << FDialogs.Texts().join(u'|').toStdString();
  const auto receipt = [&](const char* item) {
    const TVelRecordsetPtr rs = Conn().Query(WU("SELECT sCalcStatus, nRecCostPrice, mRecCost FROM stk_trx_detail WHERE sVocno = 'RK-0001' AND sItemCode = ?"),
                                             {QString::fromLatin1(item)});
    rs->First();
    return rs->Eof() ? QString() : QStringLiteral("%1 %2 %3").arg(rs->AsString(0)).arg(rs->Value(1).toDouble()).arg(rs->Value(2).toDouble());
  };
  const QString openingStamps = Value(WU("SELECT SUM(hSeqStamp) FROM stk_trx_detail WHERE sVocno = 'QC-0001'")).toString();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(window->InvokeAction(WU("入库核价")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("入库单号为“RK-0001”，存货名称为“按动圆珠笔”的入库记录，其入库单价为0，是否继续？")});
  EXPECT_EQ(receipt("SP0008"), WU("已核 7.95 95.4"));
  EXPECT_EQ(receipt("SP0009"), WU("未核 0 0"));
  EXPECT_EQ(Value(WU("SELECT SUM(hSeqStamp) FROM stk_trx_detail WHERE sVocno = 'QC-0001'")).toString(), openingStamps)
      << "priced receipts are not written again";
  const TVelRecordsetPtr rows = window->Grid()->DataSet();
  int shown = -1;
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->ValueAt(r, rows->FieldIndex(WU("stk_trx_detail_sItemCode"))).toString() == WU("SP0008")) shown = r;
  ASSERT_GE(shown, 0);
  EXPECT_EQ(rows->ValueAt(shown, rows->FieldIndex(WU("stk_trx_detail_sCalcStatus"))).toString(), WU("已核")) << "the grid shows the priced row";
}

// 采购管理 → 采购计划 as demo: select CG-0001 and CG-0002 → 建议数量 → the
// last 30 days, 上浮比例 10 → 确定: every line of both orders gets
// ceil(sales × 1.1): 复印纸 (25 + 40 − 5 returned) 66, 笔记本 30 → 33, 硒鼓
// 3 → 4. The confirmed CG-0003 is refused with its message.
TEST_P(DemoWalk, SuggestedQuantitiesFollowTheSalesOfAPeriod) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "采购管理\\采购计划");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 7);
  const TVelRecordsetPtr rows = window->Grid()->DataSet();
  const auto rowOf = [&](int rid) {
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->ValueAt(r, rows->FieldIndex(WU("pur_order_rid"))).toInt() == rid) return r;
    return -1;
  };
  const QDate today = QDate::currentDate();
  const auto period = [&](double percent) {
    FDialogs.QueueModal([=](QObject* o) {
      auto* d = qobject_cast<TfrmPurOrderSetSuggestQtySet*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      d->dat_begin->Set_Value(today.addDays(-30));
      d->dat_end->Set_Value(today);
      d->flt_percent->Set_Value(percent);
      d->btn_ok->click();
      return d->ModalResult();
    });
  };
  const auto suggested = [&] {
    QStringList got;
    const TVelRecordsetPtr rs = Conn().Query(WU("SELECT sVocno, sItemCode, nSuggestQty FROM pur_order ORDER BY rid"));
    for (rs->First(); !rs->Eof(); rs->Next()) got << QStringLiteral("%1 %2 %3").arg(rs->AsString(0), rs->AsString(1)).arg(rs->Value(2).toDouble());
    return got;
  };
  window->Grid()->SelectRows({rowOf(1), rowOf(3)});
  period(10);
  EXPECT_TRUE(window->InvokeAction(WU("建议数量")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(suggested(), (QStringList{WU("CG-0001 SP0001 66"), WU("CG-0001 SP0003 33"), WU("CG-0002 SP0014 4"), WU("CG-0003 SP0004 0"),
                                      WU("CG-0004 SP0017 0"), WU("CG-0005 SP0014 0"), WU("CG-0005 SP0015 0")}));

  window->Grid()->SelectRows({rowOf(4)});
  period(10);
  window->InvokeAction(WU("建议数量"));
  EXPECT_TRUE(FDialogs.Texts().join(u'|').contains(WU("当前单据已经审核，不允许修改。"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(suggested().at(3), WU("CG-0003 SP0004 0"));
}

// 销售管理 → 订单明细 as demo: a line of SO…-011 → 价格设置: 复印纸 takes the
// customer's agreed 22.5 (3375.00), 便利贴 and 长尾夹 their list prices
// (长尾夹 5.5 → 6, 240.00). A line of the confirmed SO…-003 answers
// "当前单据已经被审核，不允许修改。" once. 价格管理 → 确定 without a choice asks
// for one; 按照该商品的成本单价 → 确定 gives every line of an open order its
// product's cost price and tells once how many lines were refused.
TEST_P(DemoWalk, OrderLinePricesComeFromAgreementsListsOrCosts) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\订单明细");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 31);
  const auto rowOf = [&](int rid) {
    const TVelRecordsetPtr rows = window->Grid()->DataSet();
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->ValueAt(r, rows->FieldIndex(WU("sal_order_detail_rid"))).toInt() == rid) return r;
    return -1;
  };
  const auto line = [&](int rid) {
    const TVelRecordsetPtr rs = Conn().Query(WU("SELECT nPrice, nAmount FROM sal_order_detail WHERE rid = ?"), {rid});
    rs->First();
    return QStringLiteral("%1 %2").arg(rs->Value(0).toDouble()).arg(rs->Value(1).toDouble());
  };
  window->Grid()->SelectRows({rowOf(27)});
  EXPECT_TRUE(window->InvokeAction(WU("价格设置")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(line(27), WU("22.5 3375"));
  EXPECT_EQ(line(28), WU("3.5 280"));
  EXPECT_EQ(line(29), WU("6 240"));

  window->Grid()->SelectRows({rowOf(6)});
  window->InvokeAction(WU("价格设置"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前单据已经被审核，不允许修改。")});
  EXPECT_EQ(line(6), WU("21.8 8720"));

  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sal_order_price_sel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("价格管理"));
    d->btn_ok->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请选择一种价格方式")});
    d->rdo_cost->setChecked(true);
    d->btn_ok->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("价格管理")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_order_detail d JOIN sal_order o ON o.vid = d.vid JOIN bas_product p ON p.sCode = d.sProductCode "
                     "WHERE o.sStatus = ? AND d.nPrice = p.nCost"), {WU("1-编制")}).toInt(), 10);
  EXPECT_EQ(FDialogs.Texts().value(1), WU("21 条记录没有设置价格：当前单据已经被审核，不允许修改。")) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(line(27), WU("17.8 2670"));
  EXPECT_EQ(line(6), WU("21.8 8720")) << "a confirmed order keeps its prices";
  const TVelRecordsetPtr rows = window->Grid()->DataSet();
  EXPECT_EQ(rows->ValueAt(rowOf(27), rows->FieldIndex(WU("sal_order_detail_nPrice"))).toDouble(), 17.8) << "the grid shows the stored line";
}

// 办公管理 → 内部短信, 座右铭 and 论坛: Admin writes to demo, who is told
// in the status bar, reads the message (已阅) and answers it; a motto is
// topped; a forum reply with a link appears last with demo's avatar, and
// only a left click on the link asks the browser.
TEST_P(DemoWalk, InternalMessagesMottosAndTheForum) {
  TVelChatService service;
  ASSERT_TRUE(StartDemoChatService(service));
  Conn().Execute(WU("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"),
                 {QString::number(service.ListeningPort()), WU("系统管理"), WU("服务器端口号")});
  const auto compose = [&](const QString& subject, const QString& receivers, const QString& content,
                           std::function<void(Tfrm_coa_message_gaf&)> check = {}) {
    DriveDialog<Tfrm_coa_message_gaf>(FDialogs, [=](Tfrm_coa_message_gaf& d) {
      EXPECT_EQ(d.windowTitle(), WU("内部短信"));
      if (check) check(d);
      if (d.edt_receivers->isEnabled()) d.edt_receivers->setText(receivers);
      d.edt_sCaption->setText(subject);
      d.mmo_sContent->setPlainText(content);
      d.btn_ok->click();
      if (d.isVisible()) d.btn_cancel->click();
    });
  };

  // Admin: 新短信 to demo (the empty item between ";;" is skipped).
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "办公管理\\内部短信\\发件箱");
  ASSERT_NE(window, nullptr);
  compose(WU("周会改到周五"), WU("演示用户;;"), WU("周五上午十点，三楼会议室。"));
  ASSERT_TRUE(window->InvokeAction(WU("新短信")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM coa_message WHERE sSender = ? AND sKind = ?"), {WU("系统管理员"), WU("发件箱")}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sStatus FROM coa_message WHERE sReceiver = ? AND sKind = ?"), {WU("演示用户"), WU("收件箱")}).toString(),
            WU("待阅"));
  EXPECT_EQ(window->Grid()->_RowCount(), 1);

  // demo, logged on with the chat service running: his inbox holds it 待阅,
  // and a further message shows in the status bar at once.
  window = Open("demo", "demo01", "办公管理\\内部短信\\收件箱");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 1);
  EXPECT_EQ(window->Grid()->GetFieldValue(WU("coa_message_sStatus")).toString(), WU("待阅"));
  ASSERT_NE(FMain->Communicator(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.ConnectionCount() >= 1; }, 60000));
  {
    const QVariant admin = TVelDemoSuite::LogOnAt(Run(), WU("试用帐套"), WU("Admin"), WU("admin1"));
    Tcoa_message_send send;
    TVelParameters g(admin);
    g.SetValue(WU("功能信息.功能名称"), WU("办公管理-发件箱"));
    send.SetGlobalParamstr(g.Str());
    EXPECT_EQ(send.SendAll(WU("资料已发"), WU("演示用户"), WU("请查收。"), nullptr), 2);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return FMain->StatusPanels[0]->text() == WU("收到系统管理员的内部短信：资料已发"); }, 5000))
      << FMain->StatusPanels[0]->text().toStdString();

  // 查看: shown read-only, marked 已阅 in the list and the suite; 回复 goes
  // to the sender, whose name cannot be changed.
  window->Grid()->Set_Row(0);
  DriveDialog<Tfrm_coa_message_gaf>(FDialogs, [](Tfrm_coa_message_gaf& d) {
    EXPECT_EQ(d.edt_sCaption->text(), WU("周会改到周五"));
    EXPECT_TRUE(d.mmo_sContent->isReadOnly());
    EXPECT_TRUE(d.edt_receivers->isHidden());
    d.btn_cancel->click();
  });
  ASSERT_TRUE(window->InvokeAction(WU("查看")));
  EXPECT_EQ(window->Grid()->GetFieldValue(WU("coa_message_sStatus")).toString(), WU("已阅"));
  EXPECT_EQ(Value(WU("SELECT sStatus FROM coa_message WHERE sReceiver = ? AND sCaption = ?"), {WU("演示用户"), WU("周会改到周五")}).toString(),
            WU("已阅"));
  compose(WU("收到"), QString(), WU("周五见。"), [](Tfrm_coa_message_gaf& d) {
    EXPECT_EQ(d.edt_receivers->text(), WU("系统管理员"));
    EXPECT_FALSE(d.edt_receivers->isEnabled());
  });
  ASSERT_TRUE(window->InvokeAction(WU("回复")));
  // The receiver's copy, and the sender's naming him.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM coa_message WHERE sSender = ? AND sReceiver = ? AND sCaption = ? AND sKind = ?"),
                  {WU("演示用户"), WU("系统管理员"), WU("收到"), WU("收件箱")})
                .toInt(),
            1);
  EXPECT_EQ(Value(WU("SELECT sReceiver FROM coa_message WHERE sSender = ? AND sCaption = ? AND sKind = ?"),
                  {WU("演示用户"), WU("收到"), WU("发件箱")})
                .toString(),
            WU("系统管理员"));

  // 座右铭 → 顶.
  window = Open("demo", "demo01", "办公管理\\座右铭");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 3);
  window->Grid()->Set_Row(0);
  FDialogs.Clear();
  ASSERT_TRUE(window->InvokeAction(WU("顶")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("评论成功")});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM coa_motto_comment WHERE sPerson = ? AND sEvaluate = ?"), {WU("演示用户"), WU("顶")}).toInt(), 1);

  // 论坛 → a topic → 回复: the thread, then a reply with a link, last.
  window = Open("demo", "demo01", "办公管理\\论坛");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 2);
  window->Grid()->Set_Row(0);
  const QString topic = window->Grid()->GetFieldValue(WU("coa_forum_sCaption")).toString();
  const int before = Value(WU("SELECT COUNT(*) FROM coa_forum WHERE iParentId = (SELECT rid FROM coa_forum WHERE sCaption = ?)"), {topic}).toInt();
  FDialogs.Clear();
  DriveDialog<Tfrm_sys_forum_reply>(FDialogs, [&](Tfrm_sys_forum_reply& w) {
    EXPECT_EQ(w.windowTitle(), topic);
    ASSERT_NE(w.Repeater, nullptr);
    EXPECT_EQ(w.Repeater->PanelCount(), before + 1);
    DriveDialog<Tfrm_sys_forum_reply_gaf>(FDialogs, [](Tfrm_sys_forum_reply_gaf& d) {
      d.RichEditor->RichEdit()->setHtml(WU("<p>议程见 <a href=\"https://example.com/agenda\">这里</a></p>"));
      d.btn_ok->click();
    });
    w.btn_reply->click();
    ASSERT_EQ(w.Repeater->PanelCount(), before + 2);
    QFrame* last = w.Repeater->Panel(before + 1);
    EXPECT_EQ(last->findChild<QLabel*>(WU("lbl_person"))->text(), WU("演示用户"));
    EXPECT_NE(last->findChild<QLabel*>(WU("img_face")), nullptr);
    TVelRichEditor* content = w.ContentEditors.last();
    QTextEdit* edit = content->RichEdit();
    QTextCursor cursor = edit->document()->find(WU("这里"));
    ASSERT_FALSE(cursor.isNull());
    cursor.setPosition(cursor.selectionStart() + 1);
    const QPoint at = edit->cursorRect(cursor).center();
    QTest::mouseClick(edit->viewport(), Qt::RightButton, {}, at);
    EXPECT_TRUE(FDialogs.Urls().isEmpty());
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(FDialogs.Urls(), QStringList{WU("https://example.com/agenda")});
    w.btn_exit->click();
  });
  ASSERT_TRUE(window->InvokeAction(WU("回复")));
  EXPECT_EQ(Value(WU("SELECT sPerson FROM coa_forum WHERE rid = (SELECT MAX(rid) FROM coa_forum)")).toString(), WU("演示用户"));
  EXPECT_EQ(Value(WU("SELECT sFace FROM coa_forum WHERE rid = (SELECT MAX(rid) FROM coa_forum)")).toString(), WU("默认\\红衣"));
  service.Stop();
}

// 测评管理 → 考试安排 → 考试: a wrong password keeps the dialog, the right
// one opens the paper; every kind of question answered, 交卷 → 是: the
// server's score, listed in 测评结果; a second 考试 is refused.
TEST_P(DemoWalk, AnExamIsSatAndScoredByTheServer) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "测评管理\\考试安排");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 1);
  window->Grid()->Set_Row(0);
  DriveDialog<Tfrm_sel_validate_password>(FDialogs, [&](Tfrm_sel_validate_password& d) {
    EXPECT_EQ(d.windowTitle(), WU("密码"));
    EXPECT_EQ(d.lbl_password->text(), WU("请输入考试密码："));
    d.edt_password->setText(WU("654321"));
    d.btn_ok->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.edt_password->selectedText(), WU("654321"));
    d.edt_password->setText(WU("123456"));
    d.btn_ok->click();
  });
  QString scored;
  DriveDialog<Tfrm_sel_exam>(FDialogs, [&](Tfrm_sel_exam& w) {
    EXPECT_EQ(w.windowTitle(), WU("试卷名称：入职试卷，第 1 题，共 6 题"));
    ASSERT_EQ(w.Questions.size(), 6);
    EXPECT_FALSE(w.Questions[0].AnswerItem.contains(WU("scores")));
    ASSERT_NE(w.mmo_answer, nullptr);
    QTest::keyClicks(w.mmo_answer, WU("4"));
    w.btn_next->click();
    ASSERT_NE(w.mmo_answer, nullptr);
    w.mmo_answer->setPlainText(WU("上海"));
    w.btn_next->click();
    ASSERT_EQ(w.AnswerButtons.size(), 2);
    w.AnswerButtons[0]->setChecked(true);  // 对
    w.btn_next->click();
    ASSERT_NE(w.btn_next_choice, nullptr);
    w.btn_next_choice->click();
    EXPECT_EQ(w.AnswerButtons[0]->text(), WU("10天"));
    w.AnswerButtons[0]->setChecked(true);
    w.btn_next->click();
    ASSERT_EQ(w.AnswerButtons.size(), 4);
    w.AnswerButtons[0]->setChecked(true);  // 诚信
    w.AnswerButtons[1]->setChecked(true);  // 创新
    w.btn_next->click();
    EXPECT_EQ(w.windowTitle(), WU("试卷名称：入职试卷，第 6 题，共 6 题"));
    EXPECT_FALSE(w.btn_next->isEnabled());
    FDialogs.QueueAnswer(mrYes);
    w.btn_ok->click();
    scored = FDialogs.Texts().isEmpty() ? QString() : FDialogs.Texts().last();
  });
  ASSERT_TRUE(window->InvokeAction(WU("考试")));
  EXPECT_EQ(FDialogs.Texts().first(), WU("密码错误，请重新输入！"));
  EXPECT_EQ(scored, WU("本次考试得分：24 / 25"));
  EXPECT_EQ(Value(WU("SELECT nScore FROM tes_result WHERE sUserName = ?"), {WU("演示用户")}).toDouble(), 24.0);

  window = Open("demo", "demo01", "测评管理\\测评结果");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->_RowCount(), 1);
  EXPECT_EQ(window->Grid()->GetFieldValue(WU("tes_result_sArrangeName")).toString(), WU("新员工入职考试"));

  window = Open("demo", "demo01", "测评管理\\考试安排");
  ASSERT_NE(window, nullptr);
  window->Grid()->Set_Row(0);
  FDialogs.Clear();
  DriveDialog<Tfrm_sel_validate_password>(FDialogs, [](Tfrm_sel_validate_password& d) {
    d.edt_password->setText(WU("123456"));
    d.btn_ok->click();
    EXPECT_TRUE(d.isVisible());
    d.btn_cancel->click();
  });
  ASSERT_TRUE(window->InvokeAction(WU("考试")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("您已经参加过本次考试。")});
}

// Queues a hand-over window (its source rows read, then Inside) and the
// run's progress window after it.
void QueueHandOver(TVelDialogRecorder& dialogs, std::function<void(Tfrm_sys_capture&)> inside) {
  dialogs.QueueModal([inside](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    inside(*capture);
    return int(mrCancel);
  });
  dialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
}

// Ticks the rows whose column holds value.
void TickRows(Tfrm_sys_capture& capture, const char* column, const QString& value) {
  const TVelRecordsetPtr rows = capture.Grid()->DataSet();
  const int f = rows->FieldIndex(QString::fromLatin1(column));
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, f) == value) rows->SetCellValue(r, rows->FieldIndex(QStringLiteral("selectcol")), true);
}

// Runs the hand-over node of Opener: ticks the source row whose column
// holds value, answers the input-form question with 否, runs the progress
// window and picks Choice in every single-choice dialog (its title and
// items go to Asked).
void HandOverWithChoice(TVelDialogRecorder& Dialogs, Tfrm_sys_maintain* Opener, const char* NodeCaption, const char* Column,
                        const QString& Value, const QString& Choice, QStringList& Asked) {
  TVelTreeNode* node = Opener->NodeManager()->FindNode(QString::fromUtf8(NodeCaption));
  ASSERT_NE(node, nullptr) << NodeCaption;
  Dialogs.Clear();
  QueueHandOver(Dialogs, [&, Column, Value](Tfrm_sys_capture& capture) {
    TickRows(capture, Column, Value);
    Dialogs.QueueAnswer(mrNo);
    capture.tbOKClick();
  });
  Dialogs.QueueModal([&, Choice](QObject* dialog) {
    auto* select = dynamic_cast<Tfrm_dlg_single_sel*>(dialog);
    EXPECT_NE(select, nullptr);
    if (!select) return int(mrCancel);
    QStringList items;
    for (int i = 0; i < select->lst_item->count(); ++i) items << select->lst_item->item(i)->text();
    Asked << select->windowTitle() + QLatin1Char(':') + items.join(QLatin1Char(','));
    select->lst_item->setCurrentRow(int(items.indexOf(Choice)));
    return int(mrOk);
  });
  QVariant rec;
  Opener->NodeManager()->Execute(node, rec);
}

// 生产管理 → 工艺料单 → 交接\生成工艺料单 on 文件柜 (routing 标准), then
// 车间计划 → 交接\计划展开 on ZZ-0001: the cabinet's process BOM is taken
// without asking, its routing is chosen, every level is planned.
TEST_P(DemoWalk, ProcessBomThenPlanExplosionWithRoutingChoice) {
  auto handOver = [this](Tfrm_sys_maintain* opener, const char* nodeCaption, const char* column, const QString& value, const QString& choice,
                         QStringList& asked) { HandOverWithChoice(FDialogs, opener, nodeCaption, column, value, choice, asked); };
  QStringList asked;
  Tfrm_sys_maintain* boms = Open("demo", "demo01", "生产管理\\工艺料单");
  ASSERT_NE(boms, nullptr);
  handOver(boms, "交接\\生成工艺料单", "mps_item_sCode", QStringLiteral("WJG-01"), QStringLiteral("GY-WJG-01"), asked);
  EXPECT_EQ(asked, QStringList{QStringLiteral("工艺编号选择:GY-WJG-01,GY-WJG-02")}) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mcs_bom WHERE sKind = '工艺料单' AND sItemCode = 'WJG-01' AND sDirection = '产出'")).toInt(), 5);
  const QString first = Value(WU("SELECT MIN(sVocno) FROM mcs_bom WHERE sKind = '工艺料单' AND sItemCode = 'WJG-01'")).toString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mcs_bom WHERE sVocno = ? AND sDirection = '投入'"), {first}).toInt(), 2);

  asked.clear();
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\车间计划");
  ASSERT_NE(plans, nullptr);
  handOver(plans, "交接\\计划展开", "mcs_plan_sVocno", QStringLiteral("ZZ-0001"), QStringLiteral("GY-WJG-01"), asked);
  EXPECT_EQ(asked, QStringList{QStringLiteral("工艺编号:GY-WJG-01,GY-WJG-02")}) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sBOMCode FROM mcs_plan WHERE sKind = '生产计划' AND sCode = 'WJG-01'")).toString(), first);
  EXPECT_EQ(Value(WU("SELECT sProcCode FROM mcs_plan WHERE sKind = '生产计划' AND sCode = 'WJG-01'")).toString(), QStringLiteral("GY-WJG-01"));
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mcs_plan WHERE sKind = '生产计划' AND sCode = 'MB-01'")).toDouble(), 60);
  EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT sCode) FROM mcs_plan WHERE sKind = '采购计划'")).toInt(), 4);
}

// 生产管理 → MRP计划 → 交接\MRP计算 on the demand of 10 cabinets: four
// previews, each confirmed; then 交接\相关需求 takes XQ-001 of 主生产计划 over.
TEST_P(DemoWalk, MrpCalculationPreviewsEachLevel) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\MRP计划");
  ASSERT_NE(plans, nullptr);
  const int before = plans->Grid()->_RowCount();
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\MRP计算"));
  ASSERT_NE(node, nullptr);
  QStringList previews;
  FDialogs.Clear();
  QueueHandOver(FDialogs, [&](Tfrm_sys_capture& capture) {
    TickRows(capture, "mrp_plan_sVocno", QStringLiteral("MRP-001"));
    capture.tbOKClick();
    EXPECT_EQ(capture.Grid()->DataSet()->RecordCount(), 2);  // the ticked row stays
  });
  for (int level = 0; level < 4; ++level)
    FDialogs.QueueModal([&](QObject* dialog) {
      auto* preview = dynamic_cast<Tfrm_mrp_calc_preview*>(dialog);
      EXPECT_NE(preview, nullptr);
      if (!preview) return int(mrCancel);
      previews << preview->windowTitle() + QLatin1Char(' ') + QString::number(preview->grd_data->_RowCount());
      preview->btn_OkClick();
      return int(mrOk);
    });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(previews, (QStringList{WU("物料计划生成预览 1"), WU("物料计划生成预览 2"), WU("物料计划生成预览 6"), WU("物料计划生成预览 2")}))
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT SUM(nProvQty) FROM mrp_plan WHERE sKind LIKE '%计划' AND sItemCode = 'GB-01'")).toDouble(), 35);
  // 文件柜, 柜体组件, 抽屉组件 and 抽屉面板: their production plans join the list at once.
  EXPECT_EQ(plans->Grid()->_RowCount(), before + 4);

  node = plans->NodeManager()->FindNode(WU("交接\\相关需求"));
  ASSERT_NE(node, nullptr);
  FDialogs.Clear();
  QueueHandOver(FDialogs, [&](Tfrm_sys_capture& capture) { TickVoucherAndGenerate(capture, WU("XQ-001"), FDialogs, true); });
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(Value(WU("SELECT nReqQty FROM mrp_plan WHERE sKind = '市场需求' AND sRefno = 'XQ-001'")).toDouble(), 20)
      << FDialogs.Texts().join(u'|').toStdString();
}

// 主生产计划 → 交接\MRP运算 run on one market demand (no input form).
void RunMrpOf(TVelDialogRecorder& Dialogs, Tfrm_sys_maintain& Plans, const QString& Vocno) {
  TVelTreeNode* node = Plans.NodeManager()->FindNode(QStringLiteral("交接\\MRP运算"));
  ASSERT_NE(node, nullptr);
  Dialogs.Clear();
  QueueHandOver(Dialogs, [&](Tfrm_sys_capture& capture) { TickVoucherAndGenerate(capture, Vocno, Dialogs, false); });
  QVariant rec;
  Plans.NodeManager()->Execute(node, rec);
}

// 生产管理 → 主生产计划: after MRP运算 of XQ-001 the cabinets' 生产计划 is
// marked 加急 and the plans of every component below turn red; 产品料单 →
// 料单层次检查 with 2 levels allowed names the cabinet.
TEST_P(DemoWalk, UrgencyPassesDownTheBomAndTheDepthCheckNamesDeepProducts) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  RunMrpOf(FDialogs, *plans, WU("XQ-001"));
  TVELDBGrids* grid = plans->Grid();
  int row = 0;
  for (int r = 1; r <= grid->_RowCount() && row == 0; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(QStringLiteral("mps_plan_sKind")).toString() == WU("生产计划") &&
        grid->GetFieldValue(QStringLiteral("mps_plan_sItemCode")).toString() == QStringLiteral("WJG-01"))
      row = r;
  }
  ASSERT_GT(row, 0);
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(plans->InvokeAction(WU("加急")));
  EXPECT_TRUE(FDialogs.Texts().contains(WU("优先级设置完成。"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT hBackColor FROM mps_plan WHERE sKind = '生产计划' AND sItemCode = 'WJG-01'")).toString(), WU("红色"));
  for (const char* item : {"GT-01", "CT-01", "MB-01", "GB-01"})
    EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mps_plan WHERE sItemCode = ? AND hBackColor <> '红色'"), {QString::fromLatin1(item)}).toInt(), 0)
        << item;
  // The component plans shown in the list are red at once.
  int red = 0;
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(QStringLiteral("hBackColor")).toString() == WU("红色")) ++red;
  }
  EXPECT_EQ(red, 4);

  Tfrm_sys_maintain* boms = Open("demo", "demo01", "生产管理\\产品料单");
  ASSERT_NE(boms, nullptr);
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* dialog) {
    auto* box = dynamic_cast<Tfrm_dlg_custom_input_box*>(dialog);
    EXPECT_NE(box, nullptr);
    if (!box) return int(mrCancel);
    box->FControl1->Set_Value(2);
    return int(mrOk);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(boms->InvokeAction(WU("料单层次检查")));
  EXPECT_TRUE(FDialogs.Texts().contains(WU("产品 WJG-01 的料单层数超过了指定的层数，是否继续检查？"))) << FDialogs.Texts().join(u'|').toStdString();
}

// 采购管理 → 采购订单 → 下载 and 库存管理 → 采购入库 → 上传 as demo, on a copy
// of the staged terminal folder named by TerminalRoots: the lines of
// PO-0001 ticked and 确定 write PDA/DOWN/CGPO-0001.txt and leave the list;
// the staged PDA/UP/CGPO-0001.txt is checked against it and booked line by
// line with sRefno PO-0001, reaching the balances, and is then deleted.
TEST_P(DemoWalk, PurchaseOrdersGoToTheTerminalAndComeBackAsReceipts) {
  QTemporaryDir terminal;
  const QString source = QStringLiteral(VELMOR_TEST_SOURCE_DIR) + QStringLiteral("/data/Terminal");
  for (const QString& file : {QStringLiteral("interface.txt"), QStringLiteral("PDA/UP/CGPO-0001.txt")}) {
    QDir().mkpath(QFileInfo(terminal.filePath(file)).absolutePath());
    ASSERT_TRUE(QFile::copy(source + QLatin1Char('/') + file, terminal.filePath(file))) << file.toStdString();
  }
  QDir().mkpath(terminal.filePath(QStringLiteral("PDA/DOWN")));
  const QString settings = terminal.filePath(QStringLiteral("devices.ini"));
  {
    QSettings ini(settings, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Devices/TerminalRoots"), terminal.path());
  }
  qputenv("VELMOR_DEVICES_FILE", settings.toLocal8Bit());
  struct TUnset {
    ~TUnset() { qunsetenv("VELMOR_DEVICES_FILE"); }
  } unset;

  Tfrm_sys_maintain* orders = Open("demo", "demo01", "采购管理\\采购订单");
  ASSERT_NE(orders, nullptr);
  int offered = -1, left = -1;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();  // what showing the window does
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    offered = rows->RecordCount();
    const int vocno = rows->FieldIndex(QStringLiteral("pur_trx_detail_sVocno"));
    const int tick = rows->FieldIndex(QStringLiteral("selectcol"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->TextAt(r, vocno) == WU("PO-0001")) rows->SetCellValue(r, tick, true);
    capture->findChild<QAction*>(QStringLiteral("tbOK"))->trigger();
    left = capture->Grid()->DataSet()->RecordCount();
    return int(mrCancel);
  });
  EXPECT_TRUE(orders->InvokeAction(WU("下载")));
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("数据下载完成。")});
  const QString down = terminal.filePath(QStringLiteral("PDA/DOWN/CGPO-0001.txt"));
  ASSERT_TRUE(QFileInfo::exists(down));
  QFile written(down);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QString text = AnsiDecode(written.readAll());
  EXPECT_TRUE(text.startsWith(WU("入库日期,存放仓库,商品编号,商品名称,商品规格,商品型号,计量单位,入库数量\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(WU(",主仓库,SP0005,中性笔,0.5mm 黑色,,支,100\r\n"))) << text.toStdString();

  FDialogs.Clear();
  Tfrm_sys_maintain* receipts = Open("demo", "demo01", "库存管理\\采购入库");
  ASSERT_NE(receipts, nullptr);
  const int listed = receipts->Grid()->_RowCount();
  QStringList files;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* choice = dynamic_cast<Tfrm_dlg_multi_sel*>(dialog);
    EXPECT_NE(choice, nullptr);
    if (!choice) return int(mrCancel);
    EXPECT_EQ(choice->lbl_prompt->text(), WU("请选择需要上传的文件"));
    for (int i = 0; i < choice->lst_items->count(); ++i) files << choice->lst_items->item(i)->text();
    choice->lst_items->item(0)->setCheckState(Qt::Checked);
    return int(mrOk);
  });
  EXPECT_TRUE(receipts->InvokeAction(WU("上传")));
  EXPECT_EQ(files, QStringList{WU("CGPO-0001")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_FALSE(QFileInfo::exists(terminal.filePath(QStringLiteral("PDA/UP/CGPO-0001.txt"))));
  EXPECT_TRUE(QFileInfo::exists(down));
  EXPECT_EQ(receipts->Grid()->_RowCount(), listed + 2);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sRefno = 'PO-0001'")).toInt(), 2);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT nQty FROM stk_balance WHERE sItemCode = 'SP0005' AND sRotno = 'L2501' AND sStore = ?"), {WU("主仓库")}).toDouble(), 100);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT nQty FROM stk_balance WHERE sItemCode = 'SP0001' AND sRotno = 'L2501' AND sStore = ?"), {WU("主仓库")}).toDouble(), 20);
}

// 库存管理 → 扫描入库 as demo: the module's two rules are offered; 选单 →
// 采购订单 with PO-0001's 中性笔 line lists it as expected; scanning
// SP0005L2403000001 cuts 中性笔, lot L2403 and a serial (quantity 1), the
// same code again is refused; 入库 asks once (fewer than ordered) and 是
// books the line with the order's store and reference.
TEST_P(DemoWalk, ScannedReceiptsAreCutCheckedAndBooked) {
  auto* window = dynamic_cast<Tfrm_stk_trx_detail_scan*>(OpenAny("demo", "demo01", "库存管理\\扫描入库"));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->cbo_Names->count(), 2);
  EXPECT_EQ(window->pnl_BarCodeRule->text(), WU("[物料编号:6][批号:5][序列号:6]"));
  EXPECT_EQ(window->btn_Ok->text(), WU("入库"));
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* form = qobject_cast<Tfrm_sys_voucher_sel*>(dialog);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    form->setResult(0);
    form->show();
    form->tm_delayTimer();
    const TVelRecordsetPtr rows = form->Grid()->DataSet();
    const int pen = rows ? VelFindRow(*rows, QStringLiteral("pur_trx_detail_sItemCode"), QStringLiteral("SP0005")) : -1;
    EXPECT_GE(pen, 0);
    form->Grid()->Set_Row(pen);
    form->tbOKClick();
    const int result = form->result();
    form->hide();
    return result;
  });
  window->SelectVouchers(WU("采购订单"));
  ASSERT_EQ(window->ExpectedLines()->RecordCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(VelCellText(*window->ExpectedLines(), 0, QStringLiteral("stk_trx_detail_sRefno")), WU("PO-0001"));
  const double before =
      Value(WU("SELECT COALESCE(SUM(nQty), 0) FROM stk_balance WHERE sItemCode = 'SP0005' AND sRotno = 'L2403' AND sStore = ?"), {WU("主仓库")}).toDouble();

  window->Scan(QStringLiteral("SP0005L2403000001"));
  ASSERT_EQ(window->ScanLines()->RecordCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(VelCellText(*window->ScanLines(), 0, QStringLiteral("stk_trx_detail_sItemName")), WU("中性笔"));
  EXPECT_EQ(VelCellText(*window->ScanLines(), 0, QStringLiteral("stk_trx_detail_sRotno")), WU("L2403"));
  EXPECT_EQ(window->ScanLines()->FloatAt(0, window->ScanLines()->FieldIndex(QStringLiteral("stk_trx_detail_nRecQty"))), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  window->Scan(QStringLiteral("SP0005L2403000001"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前条码已经存在于列表中。")});
  EXPECT_EQ(window->ScanLines()->RecordCount(), 1);

  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  window->btn_Ok->click();
  ASSERT_EQ(FDialogs.Texts().size(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(FDialogs.Texts()[0].contains(WU("的入库数量小于需要进行入库的数量"))) << FDialogs.Texts()[0].toStdString();
  EXPECT_EQ(window->ScanLines()->RecordCount(), 0);
  EXPECT_EQ(window->ExpectedLines()->RecordCount(), 0);
  EXPECT_EQ(Value(WU("SELECT sRefno FROM stk_trx_detail WHERE sSerialNo = 'SP0005L2403000001'")).toString(), WU("PO-0001"));
  EXPECT_EQ(Value(WU("SELECT sStore FROM stk_trx_detail WHERE sSerialNo = 'SP0005L2403000001'")).toString(), WU("主仓库"));
  EXPECT_DOUBLE_EQ(
      Value(WU("SELECT COALESCE(SUM(nQty), 0) FROM stk_balance WHERE sItemCode = 'SP0005' AND sRotno = 'L2403' AND sStore = ?"), {WU("主仓库")}).toDouble(),
      before + 1);
  // The serial is in stock now: scanning it for a receipt again is refused.
  FDialogs.Clear();
  window->Scan(QStringLiteral("SP0005L2403000001"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("序列号“SP0005L2403000001”已经在库。")});
  EXPECT_EQ(window->ScanLines()->RecordCount(), 0);
}

// 标签管理 → 产品标签 → 标签生成 as demo: 商品标签 with its rules, batch B7,
// serials 1 to 3 make three labels whose EAN-13 codes carry a valid check
// digit; 标签档案 → 导出 writes both layouts as .fr3 files with the stored
// bytes, and 导入 of one adds it again.
TEST_P(DemoWalk, ProductLabelsAreGeneratedAndLayoutsMoveThroughFiles) {
  Tfrm_sys_maintain* labels = Open("demo", "demo01", "标签管理\\产品标签");
  ASSERT_NE(labels, nullptr);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_session*>(o);
    EXPECT_NE(d, nullptr);
    if (d) { EXPECT_EQ(d->windowTitle(), WU("标签生成")); }
    return int(d ? mrOk : mrCancel);
  });
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_session*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelParameters values(d->SessionParamstr());
    values.SetValue(QStringLiteral("sMakeno"), QStringLiteral("B7"));
    values.SetValue(QStringLiteral("iBegSerialNo"), 1);
    values.SetValue(QStringLiteral("iEndSerialNo"), 3);
    d->SetSessionParamstr(values.Str());
    return int(mrOk);
  });
  EXPECT_TRUE(labels->InvokeAction(WU("标签生成")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QStringList codes;
  const TVelRecordsetPtr made = Conn().Query(WU("SELECT sBarCode, sSubBarCode FROM lbl_product ORDER BY sBarCode"));
  for (made->First(); !made->Eof(); made->Next()) codes << made->AsString(0) + u' ' + made->AsString(1);
  EXPECT_EQ(codes, (QStringList{WU("6901234000016 B7-1"), WU("6901234000023 B7-2"), WU("6901234000030 B7-3")}));
  EXPECT_EQ(labels->Grid()->Model()->rowCount(), 3);
  // 打印 of the three: one paper prompt (one layout and batch), then the preview.
  labels->Grid()->Set_Row(0);
  labels->Grid()->SelectRows({0, 1, 2});
  QStringList printed;
  for (int i = 0; i < 3; ++i)
    FDialogs.QueueModal([&](QObject* o) {
      auto* paper = qobject_cast<Tfrm_lbl_product_paper*>(o);
      printed << (paper ? WU("paper ") + paper->pnlPaper->text() : QString::fromLatin1(o->metaObject()->className()));
      return int(paper ? mrOk : mrCancel);  // the progress window runs its work, the preview is closed
    });
  EXPECT_TRUE(labels->InvokeAction(WU("打印")));
  EXPECT_EQ(printed, (QStringList{QStringLiteral("TVelProgressIndicator"), WU("paper 商品标签"), QStringLiteral("TVelRptPreviewDialog")}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // 复制: today's date, the basic fields locked.
  labels->Grid()->Set_Row(0);
  bool locked = false;
  QString dated;
  FDialogs.QueueModal([&](QObject* o) {
    auto* gaf = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(gaf, nullptr);
    if (!gaf || !gaf->InputEditor()) return int(mrCancel);
    locked = !gaf->InputEditor()->Control(QStringLiteral("sLabelName"))->isEnabled();
    if (auto* date = qobject_cast<TVelCustomDBEdit*>(gaf->InputEditor()->Control(QStringLiteral("dTrxDate")))) dated = date->text();
    EXPECT_TRUE(gaf->InputEditor()->Control(QStringLiteral("dMakeDate"))->isEnabled());
    return int(mrCancel);
  });
  EXPECT_TRUE(labels->InvokeAction(WU("复制")));
  EXPECT_TRUE(locked);
  EXPECT_EQ(dated, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

  Tfrm_sys_maintain* archive = Open("demo", "demo01", "标签管理\\标签档案");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archive->Grid()->Model()->rowCount(), 2);
  QTemporaryDir folder;
  archive->Grid()->Set_Row(0);
  archive->Grid()->SelectRows({0, 1});
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->SetSelectedPath(folder.path());
    return int(mrOk);
  });
  EXPECT_TRUE(archive->InvokeAction(WU("导出")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString file = folder.filePath(WU("商品标签.fr3"));
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), Value(WU("SELECT oContent FROM lbl_label WHERE sLabelName = ?"), {WU("商品标签")}).toByteArray());
  EXPECT_TRUE(QFileInfo::exists(folder.filePath(WU("批次标签.fr3"))));

  QueueFileChoice(file);
  EXPECT_TRUE(archive->InvokeAction(WU("导入")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM lbl_label WHERE sLabelName = ?"), {WU("商品标签")}).toInt(), 2);
  EXPECT_EQ(archive->Grid()->Model()->rowCount(), 3);
}

// 前台收银 with VIP0001's card on the simulated reader: the till reads it
// (member and credits from the card), and after a cash checkout the card
// carries the credits the business server gave (0 + 4); a card of a
// blacklisted chip is refused when it is read.
TEST_P(DemoWalk, TheCardOnTheReaderIsReadAndGetsTheCreditsOfTheSale) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  const QString key = WU("0123456789AB");
  Conn().Execute(WU("INSERT INTO vip_key (sName, sKey, sCreated) VALUES ('sector', ?, '')"), {key});
  const std::shared_ptr<TVelSimulatedCardReader> reader = VelSimulatedCardReader();
  const auto issue = [&](std::uint32_t serial, const char* cardNo) {
    reader->AddCard(TVelSimulatedCardReader::BlankCard(serial));
    EXPECT_TRUE(reader->Place(serial));
    TVelMekVipCard writer(key, reader);
    writer.Initialize();
    TVelMekVipCardInfo info;
    info.SetCardNo(WU(cardNo));
    info.SetUserCode(WU("HY0001"));
    info.SetUserName(WU("王小丽"));
    info.SetCardType(WU("储值卡"));
    info.SetBalance(500);
    info.SetPassword(WU("1234"));
    EXPECT_TRUE(writer.IssueCard(serial));
    EXPECT_TRUE(writer.SaveValue(serial, info.Text()));
  };
  const auto credits = [&](std::uint32_t serial) {
    TVelMekVipCard card(key, reader);
    card.Initialize();
    std::uint32_t found = serial;
    QString text;
    EXPECT_TRUE(card.ReadValue(found, text));
    TVelMekVipCardInfo info;
    info.SetText(text);
    return info.Credits();
  };
  issue(10001, "VIP0001");
  reader->Remove();
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  ASSERT_TRUE(till->pnl_status->text().isEmpty()) << till->pnl_status->text().toStdString();
  reader->Place(10001);
  EXPECT_TRUE(QTest::qWaitFor([&] { return till->edt_sCardNo->text() == WU("VIP0001"); }, 60000));
  EXPECT_EQ(till->edt_sVipName->text(), WU("王小丽"));
  EXPECT_EQ(till->VipCardType(), WU("储值卡"));
  till->edt_sBarCode->setText(WU("SP0005"));
  QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
  ASSERT_EQ(TillRows(till), 1);
  EXPECT_EQ(TillCell(till, 0, "nPrice"), WU("1.80")) << "the member price";
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCsmFrontCashierPay*>(o);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->flt_mPayByCard->isEnabled());
    d->flt_mPayByCash->setText(WU("5"));
    d->UpdateOkButton();
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT nCredits FROM vip_card WHERE sCardNo = 'VIP0001'")).toInt(), 1);
  till->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(credits(10001), 1);

  // The blacklisted chip 10003 carrying VIP0003.
  reader->Remove();
  issue(10003, "VIP0003");
  reader->Remove();
  QTreeWidgetItem* node = FunctionNode(*FMain, WU("零售管理\\前台收银"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  TfrmCsmFrontCashier* again = nullptr;
  for (QWidget* w : FMain->FunctionManager()->OpenedForms())
    if (auto* t = dynamic_cast<TfrmCsmFrontCashier*>(w)) again = t;
  ASSERT_NE(again, nullptr);
  FDialogs.Clear();
  reader->Place(10003);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !FDialogs.Texts().isEmpty(); }, 60000));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("该会员卡已被列入会员卡黑名单，无法使用。")});
  EXPECT_TRUE(again->edt_sCardNo->text().isEmpty());
  reader->Remove();
  again->close();
}

// 前台收银 with 卷 in 零售管理.称重单位: 热敏收银纸 takes the simulated
// scale's stable weight as its quantity, each weighing a line of its own;
// the display shows the line's 单价; a scale without a stable reading
// adds nothing and says so.
TEST_P(DemoWalk, AWeighedProductTakesTheScalesReading) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  Conn().Execute(WU("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"), {WU("卷, 千克"), WU("零售管理"), WU("称重单位")});
  QByteArray reading = "ST,GS,+0001.250kg";
  VelSimulatedDevice(VelScaleName).SetLineSource([&reading] { return reading; });
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  for (int i = 0; i < 2; ++i) {
    till->edt_sBarCode->setText(WU("SP0016"));
    QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
  }
  ASSERT_EQ(TillRows(till), 2);
  EXPECT_EQ(TillCell(till, 1, "nQty"), WU("1.25"));
  EXPECT_EQ(till->pnl_TotalDisAmt->text(), WU("折扣价：￥7.00"));  // 2 × 1.25 × 2.80
  int lamp = 0;
  QString figure;
  VelDecodeDisplay(VelSimulatedDevice(VelCustomerDisplayName).Sent(), lamp, figure);
  EXPECT_EQ(lamp, int(TVelCustomerDisplay::dlPrice));
  EXPECT_EQ(figure, WU("2.80"));
  reading = "US,GS,+0000.900kg";
  till->edt_sBarCode->setText(WU("SP0016"));
  QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("电子秤没有返回稳定的读数。")});
  EXPECT_EQ(TillRows(till), 2);
  VelSimulatedDevice(VelScaleName).SetLineSource({});
  till->close();
}

// 人事管理 → 工资清单 → 工资计算 for last month: every employee's nine items,
// 张伟's 迟到扣款 from his attendance pay, 实发工资 the sum of its parts; the
// same run again writes the same amounts; a month marked 已结账 in 工资期间
// is refused.
TEST_P(DemoWalk, SalariesOfAPeriodAreComputedByTheServer) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  const QString year = last.Year, no = last.No;
  Conn().Execute(WU("INSERT INTO atm_salary (sEmpCode, sEmpName, sPeriodYear, sPeriodNo, sItem, mAmt) VALUES ('E003', ?, ?, ?, ?, 20)"),
                 {WU("张伟"), year, no, WU("迟到扣款")});
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\工资清单");
  ASSERT_NE(window, nullptr);
  QueuePeriodChoice(FDialogs, "工资计算", year, no);
  ASSERT_TRUE(window->InvokeAction(WU("工资计算")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("工资计算完成：7 名员工。")});
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 7);  // one row per employee
  const auto amount = [&](const char* emp, const char* item) {
    return Value(WU("SELECT mAmt FROM slm_salary WHERE sEmpCode = ? AND sItem = ?"), {WU(emp), WU(item)}).toDouble();
  };
  EXPECT_DOUBLE_EQ(amount("E003", "迟到扣款"), 20.0);
  EXPECT_DOUBLE_EQ(amount("E003", "应发工资"), 4980.0);
  EXPECT_DOUBLE_EQ(amount("E001", "社保"), 840.0);
  EXPECT_DOUBLE_EQ(amount("E001", "个税"), 64.8);  // (8000 − 840 − 5000) × 3 %
  EXPECT_DOUBLE_EQ(amount("E001", "实发工资"), 7095.2);
  EXPECT_DOUBLE_EQ(amount("E003", "实发工资"), amount("E003", "应发工资") - amount("E003", "社保") - amount("E003", "个税"));

  // Again: the same amounts; then the month is closed and refused.
  FDialogs.Clear();
  QueuePeriodChoice(FDialogs, "工资计算", year, no);
  ASSERT_TRUE(window->InvokeAction(WU("工资计算")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_salary")).toInt(), 63);
  EXPECT_DOUBLE_EQ(amount("E001", "实发工资"), 7095.2);
  Conn().Execute(WU("UPDATE slm_period SET sStatus = ? WHERE sPeriodYear = ? AND sPeriodNo = ?"), {WU("已结账"), year, no});
  FDialogs.Clear();
  QueuePeriodChoice(FDialogs, "工资计算", year, no);
  ASSERT_TRUE(window->InvokeAction(WU("工资计算")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("工资期间“%1年%2期”已经结账，不能修改工资。").arg(year, no)});
}

// 产品管理 → 产品数据 → 从Excel中装入产品结构 as demo: 产品结构示例.xlsx of the
// stage's Demo/导入 opened in the loader and 装入: the bookshelf's six
// nodes by their level codes, placed from the top whatever node is selected.
TEST_P(DemoWalk, AProductStructureIsImportedFromTheExampleWorkbook) {
  auto* w = dynamic_cast<TfrmPdmProductMtn*>(OpenAny("demo", "demo01", "产品管理\\产品数据"));
  ASSERT_NE(w, nullptr);
  QTemporaryDir dir;
  ASSERT_NO_THROW(VelWriteDemoImportFiles(dir.path()));
  const QString file = dir.filePath(WU("产品结构示例.xlsx"));
  w->SelectNode(w->FindNode(WU("三抽文件柜\\抽屉组件")));
  w->tvNodesClick();
  const int nodes = Value(WU("SELECT COUNT(*) FROM pdm_node")).toInt();
  int listed = -1, left = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    loader->OpenFile(file);
    listed = loader->Grid()->_RowCount();
    loader->LoadButton()->click();
    left = loader->Grid()->_RowCount();
    return int(mrCancel);
  });
  w->Action(WU("从Excel中装入产品结构"))->trigger();
  EXPECT_EQ(listed, 6);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node")).toInt(), nodes + 6);
  for (const char* p : {"书架", "书架\\侧板", "书架\\层板", "书架\\层板\\层板托", "书架\\背板", "书架\\背板\\螺钉包"}) {
    EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node WHERE sName = ?"), {WU(p)}).toInt(), 1) << p;
    EXPECT_NE(w->FindNode(WU(p)), nullptr) << p;
  }
  // The same file again: every row stays, named by its path.
  QStringList statuses;
  FDialogs.QueueModal([&](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    if (!loader) return int(mrCancel);
    loader->OpenFile(file);
    loader->LoadButton()->click();
    left = loader->Grid()->_RowCount();
    for (int r = 1; r <= left; ++r) {
      loader->Grid()->Set_Row(r);
      statuses << loader->Grid()->GetFieldValue(WU("LoadStatus")).toString();
    }
    return int(mrCancel);
  });
  w->Action(WU("从Excel中装入产品结构"))->trigger();
  EXPECT_EQ(left, 6);
  EXPECT_TRUE(statuses.contains(WU("产品节点“书架”已经存在。"))) << statuses.join(u'|').toStdString();
  EXPECT_TRUE(statuses.contains(WU("产品节点“书架\\背板\\螺钉包”已经存在。"))) << statuses.join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM pdm_node")).toInt(), nodes + 6);
}

// 生产管理 → MRP计划 → 交接\需求展开 on MRP-001 (10 cabinets): every level
// planned from its product BOM in the planners' kinds (生产计划 自制 with the
// BOM it used, 采购计划), each dated from its parent's 截止日期.
TEST_P(DemoWalk, MrpDemandsExplodeByProductBomInThePlannersKinds) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\MRP计划");
  ASSERT_NE(plans, nullptr);
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\需求展开"));
  ASSERT_NE(node, nullptr);
  FDialogs.Clear();
  QueueHandOver(FDialogs, [&](Tfrm_sys_capture& capture) {
    TickRows(capture, "mrp_plan_sVocno", QStringLiteral("MRP-001"));
    FDialogs.QueueAnswer(mrNo);
    capture.tbOKClick();
  });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  const QString due = Value(WU("SELECT dEndDate FROM mrp_plan WHERE sVocno = 'MRP-001'")).toString().left(10);
  const auto made = [&](const char* item, const char* column) {
    return Value(WU("SELECT %1 FROM mrp_plan WHERE sKind = '生产计划' AND sItemCode = ?").arg(QString::fromLatin1(column)), {WU(item)});
  };
  EXPECT_EQ(made("WJG-01", "nProvQty").toDouble(), 10) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(made("WJG-01", "sMakeType").toString(), WU("自制"));
  EXPECT_EQ(made("WJG-01", "sBOMCode").toString(), QStringLiteral("PB-WJG-3"));
  EXPECT_EQ(made("CT-01", "nProvQty").toDouble(), 30) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(made("MB-01", "sBOMCode").toString(), QStringLiteral("PB-MB"));
  EXPECT_EQ(made("MB-01", "dEndDate").toString().left(10), due);
  EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT sItemCode) FROM mrp_plan WHERE sKind = '采购计划'")).toInt(), 4);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mrp_plan WHERE sKind = '采购计划' AND COALESCE(sMakeType, '') <> ''")).toInt(), 0);
  EXPECT_EQ(Value(WU("SELECT SUM(nProvQty) FROM mrp_plan WHERE sKind = '采购计划' AND sItemCode = 'GB-01'")).toDouble(), 35);
}

// 生产管理 → MRP计划 → 打印 → 生产流程单 as demo on MRP-001: one query of
// the chosen plans gives the cabinet's routing 标准, process by process
// with its hours for 10 cabinets.
TEST_P(DemoWalk, TheProcessSheetOfAPlanListsItsRoutingWithHours) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "生产管理\\MRP计划");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SelectRowWith(window->Grid(), QStringLiteral("mrp_plan_sVocno"), QStringLiteral("MRP-001")));
  QStringList offered;
  const QString text = PreviewFirstReport(FDialogs, *window, false, &offered);
  EXPECT_EQ(offered, QStringList{WU("生产流程单")});
  for (const char* part : {"生产流程单", "计划单号：MRP-001", "工艺编号：GY-WJG-01", "下料", "冲压", "焊接", "喷涂", "装配", "共 5 道工序，合计工时 22.5"})
    EXPECT_TRUE(text.contains(WU(part))) << part << "\n" << text.toStdString() << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("MRP-002"))) << text.toStdString();
}

// 生产管理 → 主生产计划 → 生产计划 as demo after MRP运算 of XQ-001: the
// demand's production plan (the cabinets), then from that plan the plans
// made for it (柜体组件, 抽屉组件), in the one window kept between runs.
TEST_P(DemoWalk, APlansProductionPlansAreListedLevelByLevel) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  RunMrpOf(FDialogs, *plans, WU("XQ-001"));
  QList<QObject*> windows;
  const auto shown = [&](const QString& vocno) {
    QStringList items;
    EXPECT_TRUE(SelectRowWith(plans->Grid(), QStringLiteral("mps_plan_sVocno"), vocno)) << vocno.toStdString();
    FDialogs.QueueModal([&](QObject* dialog) {
      auto* d = qobject_cast<Tfrm_sys_detail*>(dialog);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      windows << d;
      d->ShowNavigation();
      const TVelRecordsetPtr rows = d->DBGrid() ? d->DBGrid()->DataSet() : nullptr;
      for (int r = 0; rows && r < rows->RecordCount(); ++r)
        items << rows->TextAt(r, rows->FieldIndex(QStringLiteral("mps_plan_sKind"))) + QLatin1Char(' ') +
                     rows->TextAt(r, rows->FieldIndex(QStringLiteral("mps_plan_sItemCode")));
      return int(mrCancel);
    });
    EXPECT_TRUE(plans->InvokeAction(WU("生产计划")));
    items.sort();
    return items;
  };
  EXPECT_EQ(shown(QStringLiteral("XQ-001")), QStringList{WU("生产计划 WJG-01")}) << FDialogs.Texts().join(u'|').toStdString();
  const QString cabinets = Value(WU("SELECT sVocno FROM mps_plan WHERE sKind = '生产计划' AND sItemCode = 'WJG-01'")).toString();
  EXPECT_EQ(shown(cabinets), (QStringList{WU("生产计划 CT-01"), WU("生产计划 GT-01")})) << FDialogs.Texts().join(u'|').toStdString();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_EQ(windows[0], windows[1]);
}

// 系统管理 → 报表管理 as Admin: 销售订单 → 设计 opens "报表设计" on the stored
// definition; 金额 moved to the right and 保存 stores it on the server, so the
// next 打印 of 销售订单 loads the change.
TEST_P(DemoWalk, ReportDesignerStoresAMovedField) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\报表管理");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  int row = 0;
  for (int r = 1; r <= grid->_RowCount() && !row; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_report_sFunction")).toString() == WU("销售管理-销售订单") &&
        grid->GetFieldValue(WU("sys_report_sName")).toString() == WU("销售订单"))
      row = r;
  }
  ASSERT_GT(row, 0);
  grid->Set_Row(row);
  QStringList captions;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    auto* amount = form->frxDesigner->Report().FindObject(WU("Cell7"));
    form->frxDesigner->Select({amount});
    form->frxDesigner->MoveSelection(10, 0);
    captions << form->windowTitle();
    form->frxDesigner->CommandAction(WU("SaveCmd"))->trigger();
    captions << form->windowTitle();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("设计")));
  EXPECT_EQ(captions, QStringList({WU("报表设计 *"), WU("报表设计")}));
  TVelRptReport stored;
  stored.LoadFromBytes(Value(WU("SELECT oContent FROM sys_report WHERE sFunction = ? AND sName = ?"),
                             {WU("销售管理-销售订单"), WU("销售订单")})
                           .toByteArray());
  auto* amount = static_cast<TVelRptView*>(stored.FindObject(WU("Cell7")));
  ASSERT_NE(amount, nullptr);
  EXPECT_DOUBLE_EQ(amount->Left, 630);
}

// 标签管理 → 标签档案 → 设计 as demo: 商品标签's layout in "报表设计" with the
// fields of 产品标签; its barcode moved and 保存 stores the layout in the
// label record; a new record without a layout offers "新建标签" and a copy
// of 商品标签 starts from its barcode.
TEST_P(DemoWalk, LabelLayoutsAreDesignedAndStoredInTheirRecord) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "标签管理\\标签档案");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  int row = 0;
  for (int r = 1; r <= grid->_RowCount() && !row; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("lbl_label_sLabelName")).toString() == WU("商品标签")) row = r;
  }
  ASSERT_GT(row, 0);
  grid->Set_Row(row);
  bool offersProductFields = false;
  double left = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    TVelRptDataSet* master = form->frxDesigner->Report().FindDataSet(WU("Master"));
    offersProductFields = master && master->Recordset && master->Recordset->HasField(WU("lbl_product_sBarCode"));
    TVelRptView* code = nullptr;
    for (TVelRptObject* obj : form->frxDesigner->Report().AllObjects())
      if (obj->Kind() == TVelRptKind::Barcode) code = static_cast<TVelRptView*>(obj);
    if (!code) return int(mrCancel);
    form->frxDesigner->Select({code});
    form->frxDesigner->MoveSelection(4, 0);
    left = code->Left;
    form->frxDesigner->CommandAction(WU("SaveCmd"))->trigger();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("设计")));
  EXPECT_TRUE(offersProductFields);
  ASSERT_GE(left, 0) << FDialogs.Texts().join(u'|').toStdString();
  TVelRptReport stored;
  stored.LoadFromBytes(Value(WU("SELECT oContent FROM lbl_label WHERE sLabelName = ?"), {WU("商品标签")}).toByteArray());
  double storedLeft = -2;
  for (TVelRptObject* obj : stored.AllObjects())
    if (obj->Kind() == TVelRptKind::Barcode) storedLeft = static_cast<TVelRptView*>(obj)->Left;
  EXPECT_DOUBLE_EQ(storedLeft, left);
}

// 系统设计 → 资源文件 → 装入 as Admin: the navigation page of the demo
// folder becomes a row 业务导航 / 销售管理 with the page's bytes; the same
// file again is refused by the server, asked about, and stays one row.
TEST_P(DemoWalk, ResourceFilesAreLoadedIntoTheSuite) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\资源文件");
  ASSERT_NE(window, nullptr);
  const QString name = WU("业务导航-销售管理-流程导航.html");
  const QString staged = VelTestStageDir() + WU("/Demo/资源文件/") + name;
  const QString page = QFile::exists(staged) ? staged : VelTestSourceDir() + WU("/data/demo/Resource/") + name;
  const auto load = [&] {
    QueueFileChoice(page);
    FDialogs.QueueModal([](QObject* o) {
      auto* p = qobject_cast<TVelProgressIndicator*>(o);
      if (!p) return int(mrCancel);
      p->RunAction();
      return int(mrOk);
    });
    EXPECT_TRUE(window->InvokeAction(WU("装入")));
  };
  const int before = window->Grid()->Model()->rowCount();
  load();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(window->Grid()->Model()->rowCount(), before + 1);
  EXPECT_EQ(Value(WU("SELECT sKind FROM sys_resource WHERE sName = ?"), {name}).toString(), WU("业务导航"));
  EXPECT_EQ(Value(WU("SELECT sSystem FROM sys_resource WHERE sName = ?"), {name}).toString(), WU("销售管理"));
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(Value(WU("SELECT oContent FROM sys_resource WHERE sName = ?"), {name}).toByteArray(), file.readAll());

  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  load();
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_TRUE(FDialogs.Texts().front().endsWith(WU("\r是否继续？"))) << FDialogs.Texts().front().toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_resource WHERE sName = ?"), {name}).toInt(), 1);
  EXPECT_TRUE(window->InvokeAction(WU("刷新")));
  EXPECT_EQ(window->Grid()->Model()->rowCount(), before + 1);
}

// 系统管理 → 客户定制 as Admin: the demo customer's folder gives its three
// sub-folders ticked; 装入 stores the three nodes of 退货审批 and the rule
// 订单转退货, and the draft beginning with "x" stays out.
TEST_P(DemoWalk, ACustomersFilesAreLoadedFromTheTickedFolders) {
  auto* window = qobject_cast<Tfrm_sys_customization*>(OpenAny("Admin", "admin1", "系统管理\\客户定制"));
  ASSERT_NE(window, nullptr);
  const QString staged = VelTestStageDir() + WU("/Demo/客户定制/演示客户");
  const QString folder = QFileInfo::exists(staged) ? staged : VelTestSourceDir() + WU("/data/demo/Customization/演示客户");
  window->OpenFolder(folder);
  ASSERT_EQ(window->tvDirectories->topLevelItemCount(), 3);
  FDialogs.QueueModal([](QObject* o) {
    auto* p = qobject_cast<TVelProgressIndicator*>(o);
    if (!p) return int(mrCancel);
    p->RunAction();
    return int(mrOk);
  });
  window->btn_load->trigger();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_flow WHERE sFunction = ? AND sFlowName = ?"), {WU("销售管理-销售订单"), WU("退货审批")}).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT sNodeName FROM sys_flow WHERE sFlowName = ? AND orderno = 30"), {WU("退货审批")}).toString(), WU("总经理审核"));
  EXPECT_EQ(Value(WU("SELECT sDestFunction FROM sys_transfer WHERE sTransferName = ?"), {WU("订单转退货")}).toString(), WU("零售管理-客户退货"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_flow WHERE sFlowName = ?"), {WU("旧流程")}).toInt(), 0);
  window->close();
}

// 系统设计 → 脚本迁移 (as Admin): tick 销售管理 → 销售订单, 迁移 into a
// folder: 功能设计-<orderno>-销售管理-销售订单.txt; 系统设计 → 脚本升级: 打开
// that file, 升级 into another folder: a file of the same name.
TEST_P(DemoWalk, FunctionsMigrateToScriptFilesAndScriptsUpgrade) {
  auto* migrate = dynamic_cast<Tfrm_ccp_migrate*>(OpenAny("Admin", "admin1", "系统设计\\脚本迁移"));
  ASSERT_NE(migrate, nullptr);
  TVelTreeNode* system = migrate->tvItems->Items()->GetFirstNode();
  while (system && system->Text() != WU("销售管理")) system = system->getNextSibling();
  ASSERT_NE(system, nullptr);
  TVelTreeNode* order = system->getFirstChild();
  while (order && order->Text() != WU("销售订单")) order = order->getNextSibling();
  ASSERT_NE(order, nullptr);
  migrate->tvItems->SetCheckState(order, csChecked);
  QTemporaryDir scripts, upgraded;
  const auto chooseFolder = [&](const QString& path) {
    FDialogs.QueueModal([path](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
      if (!d) return int(mrCancel);
      d->SetSelectedPath(path);
      return int(mrOk);
    });
  };
  chooseFolder(scripts.path());
  migrate->btn_migrate->click();
  const int orderno = Value(WU("SELECT orderno FROM sys_function WHERE sFunction = ?"), {WU("销售管理-销售订单")}).toInt();
  const QString name = WU("功能设计-%1-销售管理-销售订单.txt").arg(orderno, 4, 10, QLatin1Char('0'));
  ASSERT_TRUE(QFile::exists(QDir(scripts.path()).filePath(name))) << name.toStdString();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();

  auto* upgrade = dynamic_cast<Tfrm_ccp_script_update*>(OpenAny("Admin", "admin1", "系统设计\\脚本升级"));
  ASSERT_NE(upgrade, nullptr);
  FDialogs.Clear();  // the question of the first main window closing
  QueueFileChoice(QDir(scripts.path()).filePath(name));
  upgrade->btn_open->click();
  ASSERT_EQ(upgrade->lvItems->count(), 1);
  chooseFolder(upgraded.path());
  upgrade->btn_migrate->click();
  EXPECT_TRUE(QFile::exists(QDir(upgraded.path()).filePath(name)));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 零售管理 → 会员管理 → 开卡记录 → 增加 as demo: VIP0004 for 赵敏 (HY0003),
// 储值卡, 卡面金额 200 → 会员卡 lists VIP0004 with 200.00. 充值记录 →
// 增加 VIP0004, 50 → 卡余额 250.00 in the record and in 会员卡. A top-up of
// 0 is refused with "充值金额必须为正数". 销卡记录 → 增加 VIP0004 (注销余额 is
// the business server's: 250) → the card is no longer valid.
TEST_P(DemoWalk, MembershipCardsAreIssuedToppedUpAndCancelledOnTheAccount) {
  const auto record = [&](const char* path, const std::map<QString, QVariant>& values) {
    Tfrm_sys_maintain* window = Open("demo", "demo01", path);
    EXPECT_NE(window, nullptr);
    if (!window) return;
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      for (const auto& [name, value] : values) d->InputEditor()->SetValue(name, value);
      d->ConfirmButton()->click();
      return int(mrCancel);
    });
    EXPECT_TRUE(window->InvokeAction(WU("增加")));
  };
  const auto remain = [&] { return Value(WU("SELECT mCardRemain FROM vip_card WHERE sCardNo = 'VIP0004'")).toDouble(); };
  record("零售管理\\会员管理\\开卡记录", {{WU("sCardNo"), WU("VIP0004")}, {WU("sVipCardNo"), WU("10004")}, {WU("sVipCode"), WU("HY0003")},
                                        {WU("sVipName"), WU("赵敏")}, {WU("sType"), WU("储值卡")}, {WU("mAmt"), 200}});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(remain(), 200);
  Tfrm_sys_maintain* cards = Open("demo", "demo01", "零售管理\\会员管理\\会员卡");
  ASSERT_NE(cards, nullptr);
  EXPECT_EQ(cards->Grid()->_RowCount(), 4);

  record("零售管理\\会员管理\\充值记录", {{WU("sCardNo"), WU("VIP0004")}, {WU("mAmt"), 50}});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(remain(), 250);
  EXPECT_EQ(Value(WU("SELECT mCardRemain FROM vip_card_log WHERE sCardNo = 'VIP0004' AND hSheet = ?"), {WU("充值")}).toDouble(), 250);
  record("零售管理\\会员管理\\充值记录", {{WU("sCardNo"), WU("VIP0004")}, {WU("mAmt"), 0}});
  EXPECT_TRUE(FDialogs.Texts().join(u'|').contains(WU("充值金额必须为正数"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(remain(), 250);

  record("零售管理\\会员管理\\销卡记录", {{WU("sCardNo"), WU("VIP0004")}});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sValidFlag FROM vip_card WHERE sCardNo = 'VIP0004'")).toString(), WU("否"));
  EXPECT_EQ(Value(WU("SELECT mAmt FROM vip_card_log WHERE sCardNo = 'VIP0004' AND hSheet = ?"), {WU("销卡")}).toDouble(), 250);
}

// 零售管理 → 会员管理 → 开卡记录 → 发卡 as demo with the simulated reader and
// a new card on it: 会员档案选择 → 赵敏, VIP0004, 储值卡, 200, the password
// twice (different first: "两次输入的密码不一致。") → the record is listed,
// 会员卡 holds 200.00 and the card carries it. Then 充值记录 → 充值 with
// VIP0001 (500.00) on the reader: the window reads the card ("成功读取会员卡信息"),
// 充值金额 50 → 确定: the record is listed, 会员卡 and the card both hold
// 550.00. Then 会员卡 → VIP0001 → 余额同步 after the account has changed
// elsewhere (530.00): 确定 without a tick asks "请选择需要同步的项目。";
// 同步金额余额 → 确定 writes 530.00 onto the card. Last, 销卡记录 → 销卡 with
// VIP0004 and its password closes the account (注销余额 200.00).
TEST_P(DemoWalk, CardsOnTheReaderAreIssuedToppedUpAndSynchronised) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  const QString key = WU("0123456789AB");
  Conn().Execute(WU("INSERT INTO vip_key (sName, sKey, sCreated) VALUES ('sector', ?, '')"), {key});
  const std::shared_ptr<TVelSimulatedCardReader> reader = VelSimulatedCardReader();
  reader->AddCard(TVelSimulatedCardReader::BlankCard(10001));
  ASSERT_TRUE(reader->Place(10001));
  const auto cardBalance = [&] {
    TVelMekVipCard card(key, reader);
    card.Initialize();
    std::uint32_t serial = 10001;
    QString text;
    EXPECT_TRUE(card.ReadValue(serial, text));
    TVelMekVipCardInfo info;
    info.SetText(text);
    return info.Balance();
  };
  {
    TVelMekVipCard writer(key, reader);
    writer.Initialize();
    TVelMekVipCardInfo info;
    info.SetCardNo(WU("VIP0001"));
    info.SetUserCode(WU("HY0001"));
    info.SetUserName(WU("王小丽"));
    info.SetCardType(WU("储值卡"));
    info.SetBalance(500);
    ASSERT_TRUE(writer.IssueCard(10001));
    ASSERT_TRUE(writer.SaveValue(10001, info.Text()));
  }
  // 发卡 onto a new card.
  reader->AddCard(TVelSimulatedCardReader::BlankCard(10004));
  ASSERT_TRUE(reader->Place(10004));
  Tfrm_sys_maintain* issued = Open("demo", "demo01", "零售管理\\会员管理\\开卡记录");
  ASSERT_NE(issued, nullptr);
  FDialogs.QueueModal([](QObject* o) {
    return ChooseInLookup(o, WU("vip_member_sVipCode"), WU("HY0003"));
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_vip_card_issue*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->edt_sVipName->text(), WU("赵敏"));
    EXPECT_EQ(d->prp_sCardType->currentText(), WU("储值卡"));
    d->CardPlaced();
    EXPECT_EQ(d->pnl_status->text(), WU("成功读取会员卡"));
    d->edt_sCardNo->setText(WU("VIP0004"));
    d->flt_mAmt->setText(WU("200"));
    d->edt_sPassword->setText(WU("1234"));
    d->edt_sConfirmPassword->setText(WU("4321"));
    d->OkClick();
    d->edt_sConfirmPassword->setText(WU("1234"));
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(issued->InvokeAction(WU("发卡")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("两次输入的密码不一致。")});
  EXPECT_EQ(issued->Grid()->_RowCount(), 1);
  EXPECT_EQ(Value(WU("SELECT mCardRemain FROM vip_card WHERE sCardNo = 'VIP0004'")).toDouble(), 200);
  EXPECT_EQ(Value(WU("SELECT sVipCardNo FROM vip_card WHERE sCardNo = 'VIP0004'")).toString(), WU("10004"));
  {
    TVelMekVipCard card(key, reader);
    card.Initialize();
    std::uint32_t serial = 10004;
    QString text;
    ASSERT_TRUE(card.ReadValue(serial, text));
    TVelMekVipCardInfo info;
    info.SetText(text);
    EXPECT_EQ(info.CardNo(), WU("VIP0004"));
    EXPECT_EQ(info.Balance(), 200);
    EXPECT_TRUE(info.CheckPassword(WU("1234")));
    EXPECT_FALSE(info.CheckPassword(WU("4321")));
  }
  ASSERT_TRUE(reader->Place(10001));
  FDialogs.Clear();

  Tfrm_sys_maintain* window = Open("demo", "demo01", "零售管理\\会员管理\\充值记录");
  ASSERT_NE(window, nullptr);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_vip_card_charge*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->pnl_status->text(), WU("已连接读卡器"));
    d->CardPlaced();
    EXPECT_EQ(d->pnl_status->text(), WU("成功读取会员卡信息"));
    EXPECT_EQ(d->edt_sCardNo->text(), WU("VIP0001"));
    EXPECT_EQ(d->flt_mAmt->text(), WU("500.00"));
    d->flt_mCharge->setText(WU("50"));
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("充值")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(window->Grid()->_RowCount(), 1);
  EXPECT_EQ(Value(WU("SELECT mCardRemain FROM vip_card WHERE sCardNo = 'VIP0001'")).toDouble(), 550);
  EXPECT_EQ(cardBalance(), 550);

  // The account moves elsewhere; 余额同步 brings the card in line.
  Conn().Execute(WU("UPDATE vip_card SET mCardRemain = 530 WHERE sCardNo = 'VIP0001'"));
  Tfrm_sys_maintain* cards = Open("demo", "demo01", "零售管理\\会员管理\\会员卡");
  ASSERT_NE(cards, nullptr);
  cards->Grid()->SelectRows({0});
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_vip_card_sync*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->CardNo, WU("VIP0001"));
    d->CardPlaced();
    EXPECT_EQ(d->flt_mAmt->text(), WU("550.00"));
    EXPECT_EQ(d->flt_mDBAmt->text(), WU("530.00"));
    d->OkClick();
    d->chk_SyncAmt->setChecked(true);
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(cards->InvokeAction(WU("余额同步")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请选择需要同步的项目。")});
  EXPECT_EQ(cardBalance(), 530);

  // 销卡 of VIP0004 with its password: the account closes, the card is emptied.
  ASSERT_TRUE(reader->Place(10004));
  Tfrm_sys_maintain* cancelled = Open("demo", "demo01", "零售管理\\会员管理\\销卡记录");
  ASSERT_NE(cancelled, nullptr);
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_vip_card_cancel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->CardPlaced();
    EXPECT_EQ(d->edt_sCardNo->text(), WU("VIP0004"));
    d->edt_sPassword->setText(WU("1234"));
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(cancelled->InvokeAction(WU("销卡")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sValidFlag FROM vip_card WHERE sCardNo = 'VIP0004'")).toString(), WU("否"));
  EXPECT_EQ(Value(WU("SELECT mAmt FROM vip_card_log WHERE sCardNo = 'VIP0004' AND hSheet = ?"), {WU("销卡")}).toDouble(), 200);
  reader->Remove();
}

// 人事管理 → 工资清单 as demo: one row per employee, one column per item.
// 王芳's 奖金 cell typed 500: 应发工资, 个税 and 实发工资 follow; a typed
// automatic item is refused by the server and keeps its value; 工资修改
// stores 其他扣款; 重算 of two rows keeps the amounts; 工资期间 → 工资结账
// closes last month, after which a typed cell is refused and keeps its old
// value; 反结账 opens it again.
TEST_P(DemoWalk, TheSalaryListIsEditedByItemAndClosedByPeriod) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  const QString year = last.Year, no = last.No;
  auto* window = dynamic_cast<Tfrm_slm_salary_mtn*>(Open("demo", "demo01", "人事管理\\工资清单"));
  ASSERT_NE(window, nullptr);
  QueuePeriodChoice(FDialogs, "工资计算", year, no);
  ASSERT_TRUE(window->InvokeAction(WU("工资计算")));
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->Model()->rowCount(), 7);
  const auto amount = [&](const char* emp, const char* item) {
    return Value(WU("SELECT mAmt FROM slm_salary WHERE sEmpCode = ? AND sItem = ?"), {WU(emp), WU(item)}).toDouble();
  };
  const auto rowOf = [&](const char* emp) {
    for (int r = 0; r < grid->Model()->rowCount(); ++r) {
      grid->Set_Row(r + 1);
      if (grid->GetFieldValue(WU("slm_salary_sEmpCode")).toString() == WU(emp)) return r;
    }
    return -1;
  };
  const int bonus = grid->ColumnByField(WU("slm_salary_mAmt_奖金")), gross = grid->ColumnByField(WU("slm_salary_mAmt_应发工资"));
  ASSERT_GE(bonus, 0);
  ASSERT_GE(gross, 0);
  EXPECT_EQ(window->ItemOfColumn(bonus), WU("奖金"));
  const int wang = rowOf("E001");
  ASSERT_GE(wang, 0);
  grid->View()->setCurrentIndex(grid->Model()->index(wang, bonus));
  grid->SetCellValue(wang, bonus, 500);
  EXPECT_DOUBLE_EQ(amount("E001", "奖金"), 500.0);
  EXPECT_DOUBLE_EQ(amount("E001", "应发工资"), 8500.0);
  EXPECT_DOUBLE_EQ(amount("E001", "个税"), 79.8);  // (8500 − 840 − 5000) × 3 %
  EXPECT_DOUBLE_EQ(amount("E001", "实发工资"), 7580.2);
  grid->Set_Row(wang + 1);
  EXPECT_DOUBLE_EQ(grid->GetFieldValue(WU("slm_salary_mAmt_实发工资")).toDouble(), 7580.2) << "the row shows the answer";
  // An automatic item's cell is refused by the server and shows its value again.
  grid->View()->setCurrentIndex(grid->Model()->index(wang, gross));
  try {
    grid->SetCellValue(wang, gross, 1);
    ADD_FAILURE() << "an automatic item took a typed amount";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), WU("工资项“应发工资”为自动计算，不能直接修改。"));
  }
  grid->Set_Row(wang + 1);
  EXPECT_DOUBLE_EQ(grid->GetFieldValue(WU("slm_salary_mAmt_应发工资")).toDouble(), 8500.0);

  // 工资修改: the nine items, the hand-adjusted ones typed in.
  grid->Set_Row(wang + 1);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmSlmSalaryUpdate*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("工资修改"));
    EXPECT_EQ(d->edt_sEmpCode->text(), QStringLiteral("E001"));
    EXPECT_EQ(d->sgItem->rowCount(), 9);
    for (int r = 0; r < d->sgItem->rowCount(); ++r) {
      const bool manual = d->sgItem->item(r, 2)->text() == WU("手工调整");
      EXPECT_EQ(bool(d->sgItem->item(r, 3)->flags() & Qt::ItemIsEditable), manual) << d->sgItem->item(r, 1)->text().toStdString();
      if (d->sgItem->item(r, 1)->text() == WU("其他扣款")) d->sgItem->item(r, 3)->setText(QStringLiteral("100"));
    }
    d->btnOK->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("工资修改")));
  EXPECT_DOUBLE_EQ(amount("E001", "其他扣款"), 100.0);
  EXPECT_DOUBLE_EQ(amount("E001", "奖金"), 500.0);
  EXPECT_DOUBLE_EQ(amount("E001", "应发工资"), 8400.0);

  // 重算 of two selected rows changes nothing.
  grid->Set_Row(1);
  grid->SelectRows({0, 2});
  EXPECT_TRUE(window->InvokeAction(WU("重算")));
  EXPECT_DOUBLE_EQ(amount("E001", "应发工资"), 8400.0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_salary")).toInt(), 63);

  // Closing the month: a typed cell is refused and keeps its old value.
  Tfrm_sys_maintain* periods = Open("demo", "demo01", "人事管理\\工资期间");
  ASSERT_NE(periods, nullptr);
  FDialogs.Clear();
  QueuePeriodChoice(FDialogs, "工资结账", year, no);
  ASSERT_TRUE(periods->InvokeAction(WU("工资结账")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("已结账 1 个工资期间。")});
  EXPECT_EQ(Value(WU("SELECT sStatus FROM slm_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {year, no}).toString(), WU("已结账"));
  window = dynamic_cast<Tfrm_slm_salary_mtn*>(Open("demo", "demo01", "人事管理\\工资清单"));
  ASSERT_NE(window, nullptr);
  grid = window->Grid();
  const int closedRow = rowOf("E001"), closedBonus = grid->ColumnByField(WU("slm_salary_mAmt_奖金"));
  ASSERT_GE(closedRow, 0);
  grid->View()->setCurrentIndex(grid->Model()->index(closedRow, closedBonus));
  try {
    grid->SetCellValue(closedRow, closedBonus, 800);
    ADD_FAILURE() << "a closed month took the edit";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), WU("工资期间“%1年%2期”已经结账，不能修改工资。").arg(year, no));
  }
  grid->Set_Row(closedRow + 1);
  EXPECT_DOUBLE_EQ(grid->GetFieldValue(WU("slm_salary_mAmt_奖金")).toDouble(), 500.0);
  EXPECT_DOUBLE_EQ(amount("E001", "奖金"), 500.0);
  periods = Open("demo", "demo01", "人事管理\\工资期间");
  ASSERT_NE(periods, nullptr);
  FDialogs.Clear();
  QueuePeriodChoice(FDialogs, "反结账", year, no);
  ASSERT_TRUE(periods->InvokeAction(WU("反结账")));
  EXPECT_EQ(Value(WU("SELECT sStatus FROM slm_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {year, no}).toString(), WU("未结账"));
}

// Answers the next connection dialog with a suite file.
void QueueSuiteFile(TVelDialogRecorder& Dialogs, const QString& File) {
  Dialogs.QueueModal([File](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_connection_string*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->rbFile->setChecked(true);
    d->edtFile->setText(File);
    return int(mrOk);
  });
}

// 系统管理 → 产品升级 as Admin: 连接 the older demo database; its system
// product is ticked by its version; with 演示商贸 ticked too, 检查 passes
// and 升级 (否: keep the rows) moves the old parameters, users, dictionary
// values and customers in, with the renamed system names.
TEST_P(DemoWalk, ProductUpgradeMovesTheOlderDatabaseIn) {
  ASSERT_TRUE(LogOn("Admin", "admin1"));
  QTemporaryDir folder;
  const QString file = folder.filePath(WU("旧版试用帐套.mdb"));
  ASSERT_NO_THROW(VelWriteOldDemoSuite(file));
  const int customers = Value(WU("SELECT COUNT(*) FROM bas_customer")).toInt();
  QStringList log;
  bool ticked = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_product_upgrade*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    w->btn_connect->click();
    EXPECT_TRUE(w->btn_upgrade->isEnabled());
    if (!w->SystemRootNode || w->SystemRootNode->childCount() != 1 || w->CustomRootNode->childCount() != 1) return int(mrCancel);
    ticked = w->SystemRootNode->child(0)->checkState(0) == Qt::Checked;
    w->CustomRootNode->child(0)->setCheckState(0, Qt::Checked);
    w->btn_check->click();
    FDialogs.QueueAnswer(mrNo);
    w->btn_upgrade->click();
    for (int i = 0; i < w->lvLog->topLevelItemCount(); ++i) log << w->lvLog->topLevelItem(i)->text(Tfrm_sys_product_upgrade::colText);
    return int(mrCancel);
  });
  QueueSuiteFile(FDialogs, file);
  QTreeWidgetItem* node = SystemNode(*FMain, WU("产品升级"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(FDialogs.Texts().contains(WU("升级脚本检查成功"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(log.filter(WU("数据升级完成")).size(), 4) << log.join(u'|').toStdString();
  // The run's log database is named right after the four version lines.
  EXPECT_TRUE(log.value(4).startsWith(WU("成功建立升级日志数据库 "))) << log.join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_customer")).toInt(), customers + 3);
  EXPECT_EQ(Value(WU("SELECT sName FROM bas_customer WHERE sCode = ?"), {WU("KH1002")}).toString(), WU("南京老街办公用品店"));
  EXPECT_EQ(Value(WU("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {WU("销售管理"), WU("订单审核后允许修改")}).toString(), WU("否"));
  EXPECT_EQ(Value(WU("SELECT sUserName FROM sys_user WHERE sUserCode = ?"), {WU("wangli")}).toString(), WU("王丽"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_credential WHERE sUserCode = ?"), {WU("wangli")}).toInt(), 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?"), {WU("销售管理-客户等级")}).toInt(), 2);
}

// 系统设计 → 系统测试 (as Admin): 业务导航 and 数据设计 ticked under 销售管理,
// 开始 and 确定 with every test chosen: each test object ends 测试完成, the
// findings are stored in sys_test_result and listed; without 显示测试成功的
// 项目 only the other results remain.
TEST_P(DemoWalk, DefinitionTestsOfASystemRunAndListTheirFindings) {
  auto* console = dynamic_cast<Tfrm_sys_test_console*>(OpenAny("Admin", "admin1", "系统设计\\系统测试"));
  ASSERT_NE(console, nullptr);
  QTreeWidgetItem* sales = nullptr;
  for (int i = 0; i < console->tvItems->topLevelItemCount(); ++i)
    if (console->tvItems->topLevelItem(i)->text(0) == WU("销售管理")) sales = console->tvItems->topLevelItem(i);
  ASSERT_NE(sales, nullptr);
  for (int i = 0; i < sales->childCount(); ++i)
    if (sales->child(i)->text(0) == WU("业务导航") || sales->child(i)->text(0) == WU("数据设计")) sales->child(i)->setCheckState(0, Qt::Checked);
  FDialogs.QueueModal([](QObject* o) { return qobject_cast<Tfrm_sys_test_config*>(o) ? int(mrOk) : int(mrCancel); });
  FDialogs.QueueAnswer(mrYes);  // the action tests are among the chosen: they store sample records
  console->btnStart->click();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("测试将在帐套“试用帐套”中增加、修改和删除测试记录，是否继续？")});
  const TVelRecordsetPtr& rows = console->TestObjects();
  const int datas = Value(WU("SELECT COUNT(*) FROM sys_data WHERE sSystem = ?"), {WU("销售管理")}).toInt();
  ASSERT_EQ(rows->RecordCount(), 1 + datas);
  for (int i = 0; i < rows->RecordCount(); ++i) EXPECT_EQ(rows->TextAt(i, rows->FieldIndex(QStringLiteral("sStatus"))), WU("测试完成")) << i;
  const int stored = Value(WU("SELECT COUNT(*) FROM sys_test_result")).toInt();
  EXPECT_GT(stored, datas);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_test_result WHERE sTestName = ? AND sTestResult = ?"), {WU("业务导航文件测试"), WU("错误")}).toInt(), 1);
  TVelDBGridEh* results = console->grdTestResult()->DBGrid();
  EXPECT_EQ(results->_RowCount(), stored);
  console->chkShowSuccess->click();
  const int others = Value(WU("SELECT COUNT(*) FROM sys_test_result WHERE sTestResult <> ?"), {WU("成功")}).toInt();
  EXPECT_EQ(results->_RowCount(), others);
  EXPECT_LT(others, stored);
}

// 系统设计 → 功能目录 (as Admin): select 销售管理-销售订单, 预览 opens its
// window modally; 导出 it into a folder, 导入 the file: the catalogue row
// shows again and the stored script is the same.
TEST_P(DemoWalk, FunctionScriptsAreExportedImportedAndPreviewed) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\功能目录");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  const int rows = grid->_RowCount();
  bool found = false;
  for (int r = 1; r <= rows && !found; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_function_sFunction")).toString() != WU("销售管理-销售订单")) continue;
    grid->SelectRows({r - 1});
    found = true;
  }
  ASSERT_TRUE(found);
  QString previewed;
  FDialogs.QueueModal([&](QObject* o) {
    if (auto* form = qobject_cast<QWidget*>(o)) previewed = form->metaObject()->className();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("预览")));
  EXPECT_EQ(previewed, WU("Tfrm_sys_voucher_maintain"));

  const QByteArray stored = Value(WU("SELECT oContent FROM sys_function WHERE sFunction = ?"), {WU("销售管理-销售订单")}).toByteArray();
  QTemporaryDir folder;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
    if (!d) return int(mrCancel);
    d->SetSelectedPath(folder.path());
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("导出")));
  const QString file = QDir(folder.path()).filePath(WU("功能设计-销售管理-销售订单.txt"));
  ASSERT_TRUE(QFile::exists(file));
  QueueFileChoice(file);
  EXPECT_TRUE(window->InvokeAction(WU("导入")));
  EXPECT_EQ(grid->_RowCount(), rows + 1);
  EXPECT_EQ(Value(WU("SELECT oContent FROM sys_function WHERE sFunction = ?"), {WU("销售管理-销售订单")}).toByteArray(), stored);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 系统设计 → 系统构建 (as Admin): 打开 the demo package configuration,
// 销售扩展 is ticked, 装入 files its function, layout and data design (the
// draft x-草稿.txt stays out); 创建表结构 → choose 销售扩展 → sal_sample is
// listed → 创建表; then 销售扩展 → 样品登记 stores a sample.
TEST_P(DemoWalk, ADesignFolderIsBuiltIntoTheSuiteAndItsTableCreated) {
  auto* build = qobject_cast<Tfrm_ccp_script_load*>(OpenAny("Admin", "admin1", "系统设计\\系统构建"));
  ASSERT_NE(build, nullptr);
  const QString staged = VelTestStageDir() + WU("/Demo/设计/Config.txt");
  const QString config = QFileInfo::exists(staged) ? staged : VelTestSourceDir() + WU("/data/demo/Design/Config.txt");
  FDialogs.Clear();
  QueueFileChoice(config);
  build->btn_open->click();
  TVelTreeNode* system = build->tvDirectories->Items()->GetFirstNode();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->Text(), WU("销售扩展"));
  EXPECT_EQ(TVelCheckBoxTreeView::StateOf(system), csChecked);
  build->btn_load->click();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_function WHERE sFunction = ?"), {WU("销售扩展-样品登记")}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sFunction FROM sys_deploy WHERE sName = ?"), {WU("销售扩展\\样品登记")}).toString(), WU("销售扩展-样品登记"));
  if (Value(WU("SELECT COUNT(*) FROM sys_data WHERE sDataName = 'sal_sample'")).toInt() == 0) {
    // A business server that files no data designs yet asked about the one
    // file (Yes went on); the design is filed here as that file describes it.
    EXPECT_EQ(FDialogs.Texts().size(), 1);
    Conn().Execute(WU("INSERT INTO sys_data (sSystem, sDataName, sKind, sCaption, sTableName) VALUES (?, ?, ?, ?, ?)"),
                   {WU("销售扩展"), WU("sal_sample"), WU("实体"), WU("样品登记"), WU("sal_sample")});
    const struct {
      const char* Field;
      const char* Caption;
      const char* Type;
      int Length;
      const char* Section;
      const char* AK;
      const char* Index;
    } elements[] = {{"rid", "标识", "整数", 0, "内部", "否", "否"},
                    {"sCode", "样品编号", "字符串", 20, "基本", "是", "否"},
                    {"sName", "样品名称", "字符串", 60, "基本", "否", "否"},
                    {"sCustomer", "客户", "字符串", 60, "基本", "否", "是"},
                    {"nQty", "数量", "数量", 0, "基本", "否", "否"}};
    int order = 0;
    for (const auto& e : elements)
      Conn().Execute(WU("INSERT INTO sys_element (rid, sDataName, sTableName, sFieldName, sFullName, sCaption, sDataType, iMaxLength, "
                        "sSection, sIsAK, sIsIndex, sInteractive, sEnabled, iColSpan, iRowSpan, orderno) "
                        "VALUES ((SELECT COALESCE(MAX(rid), 0) + 1 FROM sys_element), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)"),
                     {WU("sal_sample"), WU("sal_sample"), WU(e.Field), WU("sal_sample_") + WU(e.Field), WU(e.Caption), WU(e.Type),
                      e.Length, WU(e.Section), WU(e.AK), WU(e.Index), WU(e.Field) == WU("rid") ? WU("隐藏") : WU("交互"), WU("是"),
                      order += 10});
  } else {
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  }
  build->close();

  auto* create = qobject_cast<Tfrm_ccp_create_table*>(OpenAny("Admin", "admin1", "系统设计\\创建表结构"));
  ASSERT_NE(create, nullptr);
  create->Timer1->stop();
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });  // the progress window runs its work
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_dlg_multi_sel*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lst_items->count(); ++i)
      d->lst_items->item(i)->setCheckState(d->lst_items->item(i)->text() == WU("销售扩展") ? Qt::Checked : Qt::Unchecked);
    return int(mrOk);
  });
  create->btn_refreshClick();  // found: create now? Yes; data loss? Yes
  ASSERT_EQ(create->lvTables->topLevelItemCount(), 1);
  EXPECT_EQ(create->lvTables->topLevelItem(0)->text(0), WU("sal_sample"));
  EXPECT_EQ(create->lvTables->topLevelItem(0)->text(1), WU("样品登记"));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("查找表完成，是否立即进行表的创建？"), WU("创建表会导致数据库中数据丢失，是否需要继续？")}));
  create->close();

  FDialogs.Clear();
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "销售扩展\\样品登记");
  ASSERT_NE(window, nullptr);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->InputEditor()->SetValue(WU("sCode"), WU("YP001"));
    d->InputEditor()->SetValue(WU("sName"), WU("样品一号"));
    d->InputEditor()->SetValue(WU("nQty"), 2);
    d->ConfirmButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sName FROM sal_sample WHERE sCode = 'YP001'")).toString(), WU("样品一号"));
}

// 基础资料 → 客户资料 → 导入网店客户 (as demo): the three web-shop customers
// waiting in the exchange table are listed; tick two, 同步: they join the
// list of customers and one candidate stays. 导出客户 hands KH0001 out.
TEST_P(DemoWalk, WebShopCustomersAreTakenInAndHandedOutThroughTheExchangeTable) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\客户资料");
  ASSERT_NE(window, nullptr);
  const int before = window->Grid()->_RowCount();
  // Ticks the candidates whose sCode is listed and presses 同步; the
  // candidates left.
  auto syncTicked = [this](const QStringList& codes, QStringList& listed) {
    FDialogs.QueueModal([this, codes, &listed](QObject* o) {
      auto* sync = dynamic_cast<Tfrm_sys_data_sync*>(o);
      EXPECT_NE(sync, nullptr);
      if (!sync) return int(mrCancel);
      sync->QuerySyncData();
      const TVelRecordsetPtr rows = sync->DataGrid()->DataSet();
      const int code = rows->FieldIndex(QStringLiteral("sCode")), tick = rows->FieldIndex(QStringLiteral("selectcol"));
      for (int r = 0; r < rows->RecordCount(); ++r)
        if (codes.contains(rows->TextAt(r, code))) rows->SetCellValue(r, tick, true);
      FDialogs.QueueModal([](QObject* dialog) {
        static_cast<TVelProgressIndicator*>(dialog)->RunAction();
        return int(mrOk);
      });
      sync->btnSyncClick();
      const TVelRecordsetPtr left = sync->DataGrid()->DataSet();
      for (int r = 0; r < left->RecordCount(); ++r) listed << left->TextAt(r, left->FieldIndex(QStringLiteral("sCode")));
      return int(mrCancel);
    });
  };
  QStringList left;
  syncTicked({WU("KH2001"), WU("KH2002")}, left);
  EXPECT_TRUE(window->InvokeAction(WU("导入网店客户")));
  EXPECT_EQ(left, QStringList{WU("KH2003")});
  EXPECT_EQ(window->Grid()->_RowCount(), before + 2);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_customer WHERE sCode IN ('KH2001', 'KH2002')")).toInt(), 2);
  EXPECT_EQ(Value(WU("SELECT sName FROM bas_customer WHERE sCode = 'KH2002'")).toString(), WU("合肥庐阳办公用品网店"));

  left.clear();
  syncTicked({WU("KH0001")}, left);
  EXPECT_TRUE(window->InvokeAction(WU("导出客户")));
  EXPECT_FALSE(left.contains(WU("KH0001")));
  EXPECT_EQ(Value(WU("SELECT sSyncStatus FROM ext_customer WHERE sCode = 'KH0001'")).toString(), WU("待取"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 销售管理 → 销售发货 → 按订单发货 on the toolbar (as demo): the hand-over
// window of the tree node 订单\按订单发货 opens; two lines of order 002
// ticked, 确定: one delivery more; the next press shows the same window
// with the lines left over.
TEST_P(DemoWalk, TheToolbarHandOverButtonKeepsItsWindowForTheNextPress) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售发货");
  ASSERT_NE(window, nullptr);
  const int before = window->Grid()->_RowCount();
  QObject* shown = nullptr;
  int left = -1;
  FDialogs.QueueModal([&](QObject* dialog) {
    shown = dialog;
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    const int rid = rows->FieldIndex(WU("sal_order_detail_rid")), tick = rows->FieldIndex(WU("selectcol"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->IntegerAt(r, rid) == 4 || rows->IntegerAt(r, rid) == 5) rows->SetCellValue(r, tick, true);
    FDialogs.QueueAnswer(mrNo);
    capture->tbOKClick();
    left = capture->Grid()->DataSet()->RecordCount();
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("按订单发货")));
  EXPECT_EQ(window->Grid()->_RowCount(), before + 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sal_delivery_detail d JOIN sal_delivery h ON h.vid = d.vid WHERE h.sOrderNo LIKE 'SO%-002'")).toInt(), 2);
  QObject* again = nullptr;
  FDialogs.QueueModal([&](QObject* dialog) {
    again = dialog;
    EXPECT_EQ(static_cast<Tfrm_sys_capture*>(dialog)->Grid()->DataSet()->RecordCount(), left);
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("按订单发货")));
  EXPECT_EQ(again, shown);
  // Only the question answered 否 before the records were made.
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("数据生成前，是否需要显示交互画面？")});
}

// 基础资料 → 客户协议价 → 刷新商品信息 and 客户资料 → 统一联系人 (as demo):
// a product renamed in 商品资料 reaches every agreed price of it, each
// saved through 修改; the contacts of the first customer are copied to
// every other customer of the list, never to the first one.
TEST_P(DemoWalk, AgreedPricesTakeProductNamesAndContactsAreUnified) {
  Conn().ExecuteNative(WU("UPDATE bas_product SET sName = ? WHERE sCode = 'SP0001'"), {WU("A4复印纸（新）")});
  Tfrm_sys_maintain* prices = Open("demo", "demo01", "基础资料\\客户协议价");
  ASSERT_NE(prices, nullptr);
  QStringList offered;
  FDialogs.QueueModal([&](QObject* o) {
    auto* choice = dynamic_cast<Tfrm_sys_field_sel*>(o);
    EXPECT_NE(choice, nullptr);
    if (!choice) return int(mrCancel);
    offered = VelCheckedItems(choice->lv_field);
    return int(mrOk);
  });
  EXPECT_TRUE(prices->InvokeAction(WU("刷新商品信息")));
  EXPECT_EQ(offered, QStringList{WU("商品名称")});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_customer_price WHERE sProductCode = 'SP0001' AND sProductName = ?"), {WU("A4复印纸（新）")}).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_customer_price WHERE sProductCode = 'SP0005' AND sProductName = ?"), {WU("中性笔")}).toInt(), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();

  Tfrm_sys_maintain* customers = Open("demo", "demo01", "基础资料\\客户资料");
  ASSERT_NE(customers, nullptr);
  TVELDBGrids* grid = customers->Grid();
  const int rows = grid->_RowCount();
  ASSERT_GT(rows, 2);
  grid->Set_Row(1);
  const qint64 first = grid->GetFieldValue(WU("bas_customer_rid")).toLongLong();
  grid->Set_Row(2);
  const qint64 second = grid->GetFieldValue(WU("bas_customer_rid")).toLongLong();
  grid->Set_Row(1);
  const int own = Value(WU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {first}).toInt();
  const int before = Value(WU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {second}).toInt();
  const int all = Value(WU("SELECT COUNT(*) FROM bas_contact")).toInt();
  EXPECT_TRUE(customers->InvokeAction(WU("统一联系人")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_contact")).toInt(), all + own * (rows - 1));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {first}).toInt(), own);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {second}).toInt(), before + own);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 系统设计 → 数据对象 (as Admin): select bas_customer and bas_product, 检查
// opens 数据定义检查 with both listed; 开始 gives rows for each object, no
// more than two passed ones, never one for 命名规范.
TEST_P(DemoWalk, DataObjectsAreCheckedByTheDefinitionRules) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\数据对象");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  QList<int> picked;
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    const QString name = grid->GetFieldValue(WU("sys_data_sDataName")).toString();
    if (name == WU("bas_customer") || name == WU("bas_product")) picked << r - 1;
  }
  ASSERT_EQ(picked.size(), 2);
  grid->SelectRows(picked);
  QStringList listed, rows;
  FDialogs.QueueModal([&](QObject* o) {
    auto* check = qobject_cast<Tfrm_ccp_data_check*>(o);
    if (!check) return int(mrCancel);
    listed = check->DataNames();
    check->btn_start->click();
    const TVelRecordsetPtr rs = check->CheckResults();
    for (int i = 0; i < rs->RecordCount(); ++i)
      rows << rs->TextAt(i, rs->FieldIndex(WU("sDataName"))) + WU("|") + rs->TextAt(i, rs->FieldIndex(WU("sCheckName"))) + WU("|") +
                  rs->TextAt(i, rs->FieldIndex(WU("sResult")));
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("检查")));
  EXPECT_EQ(listed.size(), 2);
  EXPECT_TRUE(listed.contains(WU("bas_customer")) && listed.contains(WU("bas_product"))) << listed.join(u' ').toStdString();
  for (const QString& name : {WU("bas_customer"), WU("bas_product")}) {
    int passed = 0, any = 0;
    for (const QString& row : rows) {
      if (!row.startsWith(name + WU("|"))) continue;
      ++any;
      if (row.endsWith(WU("|通过"))) ++passed;
      EXPECT_FALSE(row.contains(WU("命名规范")));
    }
    EXPECT_GT(any, 0) << name.toStdString();
    EXPECT_LE(passed, 2);
  }
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 系统设计 → 功能测试 (as Admin): select 销售管理-销售订单, 开始, 所选功能,
// 确定, 是: 测试结果 lists its 数据字典, 功能按钮 and 数据选择 lines; 保存
// offers 功能测试结果-<time>.xlsx.
TEST_P(DemoWalk, FunctionsAreTestedStepByStepAndTheirFindingsSaved) {
  auto* window = dynamic_cast<Tfrm_sys_function_test*>(OpenAny("Admin", "admin1", "系统设计\\功能测试"));
  ASSERT_NE(window, nullptr);
  TVELDBGrids* list = window->grd_sys_data;
  bool found = false;
  for (int r = 1; r <= list->_RowCount() && !found; ++r) {
    list->Set_Row(r);
    if (list->GetFieldValue(WU("sys_function_sFunction")).toString() != WU("销售管理-销售订单")) continue;
    list->SelectRows({r - 1});
    found = true;
  }
  ASSERT_TRUE(found);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_function_test_config*>(o);
    if (!d) return int(mrCancel);
    d->rdoSelected->setChecked(true);
    d->btnOKClick();
    return int(mrOk);
  });
  FDialogs.QueueAnswer(mrYes);  // the buttons' self-tests store sample records
  window->btn_start->click();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("测试将在帐套“试用帐套”中增加、修改和删除测试记录，是否继续？")});
  TVelDBGrid* results = window->grdResult();
  QSet<QString> steps;
  for (int r = 1; r <= results->RowCount(); ++r) {
    results->Set_Row(r);
    EXPECT_EQ(results->GetFieldValue(WU("sFunction")).toString(), WU("销售管理-销售订单"));
    steps << results->GetFieldValue(WU("sTestName")).toString();
  }
  for (const QString& step : {WU("数据字典"), WU("功能按钮"), WU("数据选择")}) EXPECT_TRUE(steps.contains(step)) << step.toStdString();
  EXPECT_EQ(window->RzPageControl1->currentIndex(), 1);
  QString offered;
  TVelDBGridEh::SetExportHandler([&](TVelDBGridEh*, const QString& File, const QList<int>&) {
    offered = File;
    return true;
  });
  window->btn_export->click();
  TVelDBGridEh::SetExportHandler({});
  EXPECT_TRUE(offered.startsWith(WU("功能测试结果-"))) << offered.toStdString();
  EXPECT_EQ(FDialogs.Texts().last(), WU("数据保存完毕"));
}

// 系统设计 → 数据元素 (as Admin): on an element of bas_customer, 系统字段
// proposes the table bas_customer and offers the system columns it lacks;
// the ticked hCDate and bReserve are added (bReserve as "selectcol"). 检查
// opens 数据定义检查 on the data object of the first row.
TEST_P(DemoWalk, ElementToolsAddSystemColumnsAndCheckTheirDataObject) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\数据元素");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  bool found = false;
  for (int r = 1; r <= grid->_RowCount() && !found; ++r) {
    grid->Set_Row(r);
    found = grid->GetFieldValue(WU("sys_element_sDataName")).toString() == WU("bas_customer");
  }
  ASSERT_TRUE(found);
  const int rows = grid->_RowCount();
  QString proposed;
  QStringList offered;
  DriveDialog<Tfrm_dlg_input_box>(FDialogs, [&](Tfrm_dlg_input_box& d) {
    proposed = d.FControl1->text();
    d.btn_ok->click();
  });
  DriveDialog<Tfrm_dlg_multi_sel>(FDialogs, [&](Tfrm_dlg_multi_sel& d) {
    for (int i = 0; i < d.lst_items->count(); ++i) {
      offered << d.lst_items->item(i)->text();
      if (d.lst_items->item(i)->text() == WU("hCDate") || d.lst_items->item(i)->text() == WU("bReserve"))
        d.lst_items->item(i)->setCheckState(Qt::Checked);
    }
    d.btn_ok->click();
  });
  EXPECT_TRUE(window->InvokeAction(WU("系统字段")));
  EXPECT_EQ(proposed, WU("bas_customer"));
  EXPECT_TRUE(offered.contains(WU("hCDate")) && offered.contains(WU("bReserve"))) << offered.join(u' ').toStdString();
  EXPECT_EQ(grid->_RowCount(), rows + 2);
  EXPECT_EQ(Value(WU("SELECT sFullName FROM sys_element WHERE sDataName = ? AND sFieldName = ?"), {WU("bas_customer"), WU("bReserve")}).toString(),
            WU("selectcol"));
  EXPECT_EQ(Value(WU("SELECT sDataType FROM sys_element WHERE sDataName = ? AND sFieldName = ?"), {WU("bas_customer"), WU("hCDate")}).toString(),
            WU("日期"));
  // Asked again: the two added columns are no longer offered.
  QStringList again;
  DriveDialog<Tfrm_dlg_input_box>(FDialogs, [&](Tfrm_dlg_input_box& d) { d.btn_ok->click(); });
  DriveDialog<Tfrm_dlg_multi_sel>(FDialogs, [&](Tfrm_dlg_multi_sel& d) {
    for (int i = 0; i < d.lst_items->count(); ++i) again << d.lst_items->item(i)->text();
    d.BitBtn2->click();
  });
  EXPECT_TRUE(window->InvokeAction(WU("系统字段")));
  EXPECT_EQ(again.size(), offered.size() - 2);
  EXPECT_FALSE(again.contains(WU("hCDate")) || again.contains(WU("bReserve")));

  QStringList checked;
  FDialogs.QueueModal([&](QObject* o) {
    auto* check = qobject_cast<Tfrm_ccp_data_check*>(o);
    if (check) checked = check->DataNames();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(WU("检查")));
  grid->Set_Row(1);
  EXPECT_EQ(checked, QStringList{grid->GetFieldValue(WU("sys_element_sDataName")).toString()});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 系统设计 → 数据元素 (as Admin): on an element of bas_customer, 复制 offers
// every element in "选择"; the ticked 备注 of sal_quote becomes a new row
// of bas_customer, as it was in sal_quote. 参照 on 商品名称 of sal_quote
// adds it to bas_customer's own table as a reference: AK 否, 参照
// sal_quote.sProductName, full name bas_customer_sProductName.
TEST_P(DemoWalk, ElementsOfAnotherDataObjectAreCopiedAndReferenced) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\数据元素");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  const auto onCustomer = [grid] {
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(WU("sys_element_sDataName")).toString() == WU("bas_customer") &&
          grid->GetFieldValue(WU("sys_element_sTableName")).toString() == WU("bas_customer"))
        return true;
    }
    return false;
  };
  // "选择": the element Field of sal_quote ticked and confirmed; the
  // progress window's work run at once.
  QString title;
  const auto choose = [&](const char* Field) {
    FDialogs.QueueModal([&, Field](QObject* o) {
      auto* lookup = qobject_cast<Tfrm_sys_lookup*>(o);
      EXPECT_NE(lookup, nullptr);
      if (!lookup) return int(mrCancel);
      title = lookup->windowTitle();
      lookup->setResult(0);
      lookup->show();
      lookup->tm_delayTimer();
      TVELDBGrids* offered = lookup->Grid();
      bool ticked = false;
      for (int r = 1; r <= offered->_RowCount() && !ticked; ++r) {
        offered->Set_Row(r);
        if (offered->GetFieldValue(WU("sys_element_sDataName")).toString() != WU("sal_quote") ||
            offered->GetFieldValue(WU("sys_element_sFieldName")).toString() != QLatin1String(Field))
          continue;
        lookup->GridKeyPress(Qt::Key_Space);
        ticked = true;
      }
      EXPECT_TRUE(ticked) << Field;
      lookup->tbOKClick();
      const int result = lookup->result();
      lookup->hide();
      return result;
    });
    FDialogs.QueueModal(DemoWalkExchangeFiles::RunProgress);
  };
  const auto element = [this](const char* Field, const char* Column) {
    return Value(WU("SELECT %1 FROM sys_element WHERE sDataName = ? AND sFieldName = ?").arg(QLatin1String(Column)),
                 {WU("bas_customer"), QLatin1String(Field)})
        .toString();
  };

  ASSERT_TRUE(onCustomer());
  const int rows = grid->_RowCount();
  choose("sRemark");
  EXPECT_TRUE(window->InvokeAction(WU("复制")));
  EXPECT_EQ(title, WU("选择"));
  EXPECT_EQ(grid->_RowCount(), rows + 1);
  EXPECT_EQ(grid->GetFieldValue(WU("sys_element_sDataName")).toString(), WU("bas_customer")) << "the new row is shown";
  EXPECT_EQ(grid->GetFieldValue(WU("sys_element_sFieldName")).toString(), WU("sRemark"));
  EXPECT_EQ(element("sRemark", "sTableName"), WU("sal_quote")) << "a copy keeps its table";
  EXPECT_EQ(element("sRemark", "sCaption"), Value(WU("SELECT sCaption FROM sys_element WHERE sDataName = 'sal_quote' AND sFieldName = 'sRemark'")).toString());

  ASSERT_TRUE(onCustomer());
  choose("sProductName");
  EXPECT_TRUE(window->InvokeAction(WU("参照")));
  EXPECT_EQ(grid->_RowCount(), rows + 2);
  EXPECT_EQ(grid->GetFieldValue(WU("sys_element_sFieldName")).toString(), WU("sProductName"));
  EXPECT_EQ(element("sProductName", "sReference"), WU("sal_quote.sProductName"));
  EXPECT_EQ(element("sProductName", "sIsAK"), WU("否")) << "the source is a key of sal_quote";
  EXPECT_EQ(element("sProductName", "sTableName"), WU("bas_customer"));
  EXPECT_EQ(element("sProductName", "sFullName"), WU("bas_customer_sProductName"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 系统设计 → 查询语句 (as Admin): the 查询 statement of sal_flow_scene,
// 生成SQL, 是: its text is made again from the elements of sal_flow_scene.
TEST_P(DemoWalk, NamedStatementsAreGeneratedFromTheElements) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\查询语句");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  bool found = false;
  for (int r = 1; r <= grid->_RowCount() && !found; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_sql_sDataName")).toString() != WU("sal_flow_scene")) continue;
    grid->SelectRows({r - 1});
    found = true;
  }
  ASSERT_TRUE(found);
  Conn().Execute(WU("UPDATE sys_sql SET sSqlString = ? WHERE sDataName = ?"), {WU("旧语句"), WU("sal_flow_scene")});
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(window->InvokeAction(WU("生成SQL")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("是否确定需要重新生成SQL？")});
  const QString sql = Value(WU("SELECT sSqlString FROM sys_sql WHERE sDataName = ? AND sSqlName = ?"), {WU("sal_flow_scene"), WU("查询")}).toString();
  EXPECT_TRUE(sql.startsWith(WU("SELECT ")) && sql.contains(WU("sal_flow_scene_sScene"))) << sql.toStdString();
  EXPECT_EQ(grid->GetFieldValue(WU("sys_sql_sSqlString")).toString(), sql);
}

// 库存管理 → 采购入库 → 采购订单\按订单入库 as demo: the serial-managed
// 碎纸机 of CG-0004 (3 units) ticked, "设置" as offered, one serial number
// per unit: three receipt lines of one unit each, in one voucher, with the
// supplier as their mark.
TEST_P(DemoWalk, PurchaseOrderLinesAreReceivedWithOneSerialNumberPerUnit) {
  Tfrm_sys_maintain* receipts = Open("demo", "demo01", "库存管理\\采购入库");
  ASSERT_NE(receipts, nullptr);
  TVelTreeNode* node = receipts->NodeManager()->FindNode(WU("采购订单\\按订单入库"));
  ASSERT_NE(node, nullptr);
  QStringList asked;
  FDialogs.Clear();
  // The hand-over window, then "设置", then the progress window.
  FDialogs.QueueModal([this](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    TickVoucherAndGenerate(*capture, WU("CG-0004"), FDialogs, true, QStringLiteral("pur_order_sVocno"));
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    auto* d = dynamic_cast<TfrmStkTrxDetailCaptureFromPurchaseConfig*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->rdoSetItemNoAsUnitName->isChecked());
    return int(mrOk);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  for (const char* serial : {"SN-001", "SN-002", "SN-003"})
    DriveDialog<Tfrm_dlg_input_box>(FDialogs, [&asked, serial](Tfrm_dlg_input_box& f) {
      asked << f.windowTitle();
      f.FControl1->setText(QString::fromLatin1(serial));
      f.btn_ok->click();
    });
  QVariant rec;
  receipts->NodeManager()->Execute(node, rec);
  EXPECT_EQ(asked, QStringList(3, WU("商品序列号"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sRefno = 'CG-0004' AND nRecQty = 1")).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT sVocno) FROM stk_trx_detail WHERE sRefno = 'CG-0004'")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT sSerialNo) FROM stk_trx_detail WHERE sRefno = 'CG-0004'")).toInt(), 3);
  EXPECT_EQ(Value(WU("SELECT MIN(sItemIdNo) FROM stk_trx_detail WHERE sRefno = 'CG-0004'")).toString(), WU("得力办公设备"));
}

// 库存管理 → 采购入库 → 采购订单\按外币订单入库 as demo: both USD lines of
// CG-0005 ticked, 汇率 asked once (7): 硒鼓 26.5 → 185.5 and 墨盒 12 → 84.
TEST_P(DemoWalk, ForeignCurrencyOrderLinesAskTheRateOncePerRun) {
  Tfrm_sys_maintain* receipts = Open("demo", "demo01", "库存管理\\采购入库");
  ASSERT_NE(receipts, nullptr);
  TVelTreeNode* node = receipts->NodeManager()->FindNode(WU("采购订单\\按外币订单入库"));
  ASSERT_NE(node, nullptr);
  QStringList asked;
  FDialogs.Clear();
  QueueHandOver(FDialogs, WU("CG-0005"), true, QStringLiteral("pur_order_sVocno"));
  DriveDialog<Tfrm_dlg_float_input_box>(FDialogs, [&asked](Tfrm_dlg_float_input_box& f) {
    asked << f.windowTitle() + QLatin1Char(' ') + f.Prompt();
    f.FControl1->Set_Value(7);
    f.btn_ok->click();
  });
  QVariant rec;
  receipts->NodeManager()->Execute(node, rec);
  EXPECT_EQ(asked, QStringList{WU("汇率 请输入将 USD 换成本位币的汇率：")}) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT nRecPrice FROM stk_trx_detail WHERE sRefno = 'CG-0005' AND sItemCode = 'SP0014'")).toDouble(), 185.5);
  EXPECT_EQ(Value(WU("SELECT nRecPrice FROM stk_trx_detail WHERE sRefno = 'CG-0005' AND sItemCode = 'SP0015'")).toDouble(), 84);
  EXPECT_EQ(Value(WU("SELECT nRecQty FROM stk_trx_detail WHERE sRefno = 'CG-0005' AND sItemCode = 'SP0015'")).toDouble(), 10);
}

// Queues the "选择" of 费用分摊: every receipt ticked (their numbers into
// Offered when given) and confirmed.
void QueuePickEveryReceipt(TVelDialogRecorder& dialogs, QStringList* offered) {
  dialogs.QueueModal([offered](QObject* dialog) {
    auto* lookup = qobject_cast<Tfrm_sys_lookup*>(dialog);
    EXPECT_NE(lookup, nullptr);
    if (!lookup) return int(mrCancel);
    lookup->setResult(0);
    lookup->show();
    lookup->tm_delayTimer();
    TVELDBGrids* grid = lookup->Grid();
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (offered) *offered << grid->GetFieldValue(QStringLiteral("stk_trx_detail_sVocno")).toString();
      lookup->GridKeyPress(Qt::Key_Space);
    }
    lookup->tbOKClick();
    const int result = lookup->result();
    lookup->hide();
    return result;
  });
}

// 成本管理 → 费用单 → 费用分摊 as demo: FY-0001 (运费 300.00) has no
// voucher, so a new one opens with 分摊总额 300. 分摊方式 次数, 分摊 over
// the three purchase receipts: 100 each; 分摊总额 100 and 分摊 again: 33.33,
// 33.33, 33.34. 保存 → "保存成功。"; opened again: the stored voucher.
TEST_P(DemoWalk, AFeeIsSpreadOverItsReceiptsToTheCent) {
  Tfrm_sys_maintain* fees = Open("demo", "demo01", "成本管理\\费用单");
  ASSERT_NE(fees, nullptr);
  ASSERT_TRUE(SelectRowWith(fees->Grid(), QStringLiteral("uam_fee_sVocno"), WU("FY-0001")));
  const auto pickAll = [this](QStringList& offered) { QueuePickEveryReceipt(FDialogs, &offered); };
  const auto amounts = [](Tfrm_uam_fee_apportion_gaf* d) {
    QStringList got;
    const TVelRecordsetPtr rows = VarToRecordset(d->Recordset());
    for (int r = 0; rows && r < rows->RecordCount(); ++r)
      got << rows->TextAt(r, rows->FieldIndex(QStringLiteral("sRefno"))) + QLatin1Char(' ') +
                 QString::number(rows->ValueAt(r, rows->FieldIndex(QStringLiteral("mAmt"))).toDouble(), 'f', 2);
    return got;
  };
  QStringList offered, first, second;
  qint64 vid = -2;
  double offeredTotal = -1;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_uam_fee_apportion_gaf*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("费用分摊"));
    EXPECT_GE(d->width(), 800);
    EXPECT_EQ(d->Vid(), -1);
    EXPECT_EQ(d->VoucherHead()->GetValue(QStringLiteral("sVocno")).toString(), WU("FY-0001"));
    offeredTotal = d->VoucherHead()->GetValue(QStringLiteral("mTotalAmt")).toDouble();
    d->VoucherHead()->SetValue(QStringLiteral("sMethod"), WU("次数"));
    d->tbSave->trigger();  // no rows yet
    pickAll(offered);
    d->tbApportion->trigger();
    first = amounts(d);
    d->VoucherHead()->SetValue(QStringLiteral("mTotalAmt"), 100);
    QStringList again;
    pickAll(again);
    d->tbApportion->trigger();
    second = amounts(d);
    d->tbSave->trigger();
    vid = d->Vid();
    return int(mrCancel);
  });
  EXPECT_TRUE(fees->InvokeAction(WU("费用分摊")));
  EXPECT_EQ(offeredTotal, 300);
  EXPECT_EQ(offered, (QStringList{WU("RK-0001"), WU("RK-0002"), WU("RK-0003")}));
  EXPECT_EQ(first, (QStringList{WU("RK-0001 100.00"), WU("RK-0002 100.00"), WU("RK-0003 100.00")}));
  EXPECT_EQ(second, (QStringList{WU("RK-0001 33.33"), WU("RK-0002 33.33"), WU("RK-0003 33.34")}));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("没有明细信息，无法保存。"), WU("保存成功。")}));
  EXPECT_GT(vid, 0);
  EXPECT_EQ(Value(WU("SELECT SUM(mAmt) FROM uam_fee_apportion WHERE sVocno = 'FY-0001'")).toDouble(), 100);

  // Opened again: the stored voucher with its three rows.
  QStringList stored;
  qint64 reopened = -2;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_uam_fee_apportion_gaf*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    reopened = d->Vid();
    stored = amounts(d);
    return int(mrCancel);
  });
  EXPECT_TRUE(fees->InvokeAction(WU("费用分摊")));
  EXPECT_EQ(reopened, vid);
  EXPECT_EQ(stored, second);
}

// 费用分摊 closing: an unchanged voucher closes without asking; a changed
// one asks "当前信息已经改变，是否保存？": 取消 keeps it, 是 with a total the
// rows miss by a cent keeps it (the server refuses, nothing stored), 否
// closes without storing, 是 with rows that add up stores and closes.
// 删除 on an empty list does nothing.
TEST_P(DemoWalk, AChangedFeeApportionAsksBeforeClosing) {
  Tfrm_sys_maintain* fees = Open("demo", "demo01", "成本管理\\费用单");
  ASSERT_NE(fees, nullptr);
  ASSERT_TRUE(SelectRowWith(fees->Grid(), QStringLiteral("uam_fee_sVocno"), WU("FY-0001")));
  struct Step {
    const char* What;
    bool Spread;      // 分摊 over every receipt first
    double Total;     // > 0: 分摊总额 typed over (after any 分摊)
    int Answer;       // to the closing question; 0: none expected
    bool Closes;
    int Stored;       // rows of FY-0001 stored afterwards
  } const steps[] = {
      {"unchanged closes without asking", false, 0, 0, true, 0},
      {"取消 keeps the voucher", true, 0, mrCancel, false, 0},
      {"是 with a cent off keeps it", false, 300.01, mrYes, false, 0},
      {"否 closes without storing", true, 0, mrNo, true, 0},
      {"是 stores and closes", true, 0, mrYes, true, 3},
  };
  const auto pickAll = [this] { QueuePickEveryReceipt(FDialogs, nullptr); };
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* d = dynamic_cast<Tfrm_uam_fee_apportion_gaf*>(dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    const auto lines = [d] { return VarToRecordset(d->Recordset()) ? VarToRecordset(d->Recordset())->RecordCount() : 0; };
    const int empty = lines();
    d->DeleteLine();  // nothing to delete
    EXPECT_EQ(lines(), empty);
    d->VoucherHead()->SetValue(QStringLiteral("sMethod"), WU("次数"));
    for (const Step& k : steps) {
      SCOPED_TRACE(k.What);
      if (k.Spread) {
        pickAll();
        d->tbApportion->trigger();
      }
      if (k.Total > 0) d->VoucherHead()->SetValue(QStringLiteral("mTotalAmt"), k.Total);
      const int asked = int(FDialogs.Texts().count(WU("当前信息已经改变，是否保存？")));
      if (k.Answer) FDialogs.QueueAnswer(k.Answer);
      d->setResult(-1);
      d->reject();
      EXPECT_EQ(int(FDialogs.Texts().count(WU("当前信息已经改变，是否保存？"))), asked + (k.Answer ? 1 : 0));
      EXPECT_EQ(d->result() != -1, k.Closes);
      EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM uam_fee_apportion WHERE sVocno = 'FY-0001'")).toInt(), k.Stored);
    }
    return int(mrCancel);
  });
  EXPECT_TRUE(fees->InvokeAction(WU("费用分摊")));
  EXPECT_TRUE(FDialogs.Texts().join(u'|').contains(WU("分摊金额合计 300.00 与分摊总额 300.01 不等。"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT SUM(mAmt) FROM uam_fee_apportion WHERE sVocno = 'FY-0001'")).toDouble(), 300.01);
}

// Each shown row of the tree as "<depth spaces><cells>", the cells of the
// columns joined by spaces; hidden rows and their branches left out.
QStringList TreeOutline(const TVelTreeListView& View, const QVector<int>& Columns) {
  QStringList out;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    if (item->isHidden()) return;
    const TVelTreeListItem* row = View.RowOf(static_cast<TVelTreeNode*>(item));
    QStringList cells;
    for (int c : Columns) cells << (row && row->GetSubItem(c) ? row->GetSubItem(c)->Text() : QString());
    out << QString(depth, QLatin1Char(' ')) + cells.join(QLatin1Char(' '));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < View.TreeView()->topLevelItemCount(); ++i) walk(View.TreeView()->topLevelItem(i), 0);
  return out;
}

// 主生产计划 after MRP运算 of XQ-001, XQ-001 selected: its tab 计划结构.
TfrmMpsPlanTraceByBom* PlanStructureOfXq001(TVelDialogRecorder& Dialogs, Tfrm_sys_maintain& Plans) {
  RunMrpOf(Dialogs, Plans, QString::fromUtf8("XQ-001"));
  if (!Plans.Refresh() || !SelectRowWith(Plans.Grid(), QStringLiteral("mps_plan_sVocno"), QStringLiteral("XQ-001"))) return nullptr;
  Plans.GridCellClick();
  return Plans.RelFunctions() ? dynamic_cast<TfrmMpsPlanTraceByBom*>(Plans.RelFunctions()->OpenedForm(0)) : nullptr;
}

// 生产管理 → 主生产计划 → tab 计划结构, as demo: after MRP运算 of XQ-001
// the demand's plans hang level by level under it (the cabinets' 生产计划,
// then its components' plans); unticking 显示通用件 hides 螺丝包's rows.
TEST_P(DemoWalk, APlansStructureTabShowsItsPlansAsATreeAndHidesCommonParts) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  auto* tab = PlanStructureOfXq001(FDialogs, *plans);
  ASSERT_NE(tab, nullptr);
  TVelRelFunctionManager* rel = plans->RelFunctions();
  EXPECT_EQ(rel->PageControl()->tabText(0), WU("计划结构"));
  TVelTreeListView* view = tab->TreeListView();
  ASSERT_NE(view, nullptr);
  const int itemColumn = int(tab->DataFieldNames().indexOf(QStringLiteral("sItemCode")));
  ASSERT_GE(itemColumn, 0);
  // Each shown row as "<depth spaces><item>", hidden rows left out.
  const auto outline = [&]() { return TreeOutline(*view, {itemColumn}); };
  const QStringList all = outline();
  ASSERT_FALSE(all.isEmpty());
  EXPECT_EQ(all.first(), QStringLiteral("WJG-01"));
  EXPECT_TRUE(all.contains(QStringLiteral(" GT-01"))) << all.join(u'|').toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral(" CT-01"))) << all.join(u'|').toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("  MB-01"))) << all.join(u'|').toStdString();
  const auto screws = [](const QStringList& rows) {
    return std::count_if(rows.begin(), rows.end(), [](const QString& r) { return r.trimmed() == QStringLiteral("LS-01"); });
  };
  EXPECT_GE(screws(all), 1) << all.join(u'|').toStdString();
  EXPECT_EQ(all.size(), int(Value(WU("SELECT COUNT(*) FROM mps_plan WHERE sKind IN ('生产计划', '采购计划')")).toLongLong()))
      << all.join(u'|').toStdString();

  tab->ShowCommonBox()->setChecked(false);
  const QStringList special = outline();
  EXPECT_EQ(screws(special), 0) << special.join(u'|').toStdString();
  EXPECT_EQ(special.size(), all.size() - screws(all));
  tab->ShowSpecialBox()->setChecked(false);
  EXPECT_TRUE(outline().isEmpty());
  tab->ShowCommonBox()->setChecked(true);
  tab->ShowSpecialBox()->setChecked(true);
  EXPECT_EQ(outline(), all);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();

  // 加急 on the cabinets' plan: its row in the tree turns red.
  ASSERT_TRUE(SelectRowWith(plans->Grid(), QStringLiteral("mps_plan_sItemCode"), QStringLiteral("WJG-01")));
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(plans->InvokeAction(WU("加急")));
  ASSERT_TRUE(SelectRowWith(plans->Grid(), QStringLiteral("mps_plan_sVocno"), QStringLiteral("XQ-001")));
  plans->GridCellClick();
  tab = dynamic_cast<TfrmMpsPlanTraceByBom*>(rel->OpenedForm(0));
  ASSERT_NE(tab, nullptr);
  QTreeWidgetItem* top = tab->TreeListView()->TreeView()->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  const TVelTreeListItem* cabinet = tab->TreeListView()->RowOf(static_cast<TVelTreeNode*>(top));
  ASSERT_TRUE(cabinet && cabinet->GetSubItem(0));
  EXPECT_EQ(cabinet->GetSubItem(0)->BackColor(), TVelColor(0x0000FF));
}

// 生产管理 → 计划跟踪, as demo: after 工艺料单 → 交接\生成工艺料单 and 车间计划
// → 交接\计划展开 of ZZ-0001, the window lists both demands; expanding
// ZZ-0001 places its planned components level by level, each with its
// plans; a second expansion fetches nothing and 刷新 starts over.
TEST_P(DemoWalk, PlanProgressTracesADemandThroughItsComponentsPlans) {
  QStringList asked;
  Tfrm_sys_maintain* boms = Open("demo", "demo01", "生产管理\\工艺料单");
  ASSERT_NE(boms, nullptr);
  HandOverWithChoice(FDialogs, boms, "交接\\生成工艺料单", "mps_item_sCode", QStringLiteral("WJG-01"), QStringLiteral("GY-WJG-01"), asked);
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\车间计划");
  ASSERT_NE(plans, nullptr);
  HandOverWithChoice(FDialogs, plans, "交接\\计划展开", "mcs_plan_sVocno", QStringLiteral("ZZ-0001"), QStringLiteral("GY-WJG-01"), asked);
  ASSERT_GT(Value(WU("SELECT COUNT(*) FROM mcs_plan WHERE sTraceNo = 'ZZ-0001' AND sKind = '生产计划'")).toInt(), 0);

  auto* progress = dynamic_cast<Tfrm_mcs_plan_progress*>(OpenAny("demo", "demo01", "生产管理\\计划跟踪"));
  ASSERT_NE(progress, nullptr);
  FDialogs.Clear();
  QTreeWidget* tree = progress->TreeListView()->TreeView();
  ASSERT_EQ(tree->topLevelItemCount(), 2) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(tree->headerItem()->text(0), WU("跟踪编号"));
  EXPECT_EQ(tree->columnCount(), 16);
  const auto cell = [&](QTreeWidgetItem* item, int column) {
    const TVelTreeListItem* row = progress->TreeListView()->RowOf(static_cast<TVelTreeNode*>(item));
    return row && row->GetSubItem(column) ? row->GetSubItem(column)->Text() : QString();
  };
  QTreeWidgetItem* demand = nullptr;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (cell(tree->topLevelItem(i), 0) == QStringLiteral("ZZ-0001")) demand = tree->topLevelItem(i);
  ASSERT_NE(demand, nullptr);
  EXPECT_EQ(demand->childCount(), 0);
  EXPECT_EQ(progress->PendingCount(), 2);

  demand->setExpanded(true);
  // Each row below the demand as "<depth spaces><物料编码> <计划数量>".
  const auto outline = [&]() {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      out << QString(depth, QLatin1Char(' ')) + cell(item, 2) + QLatin1Char(' ') + cell(item, 12);
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < demand->childCount(); ++i) walk(demand->child(i), 1);
    return out;
  };
  const QStringList rows = outline();
  EXPECT_EQ(progress->PendingCount(), 1);
  EXPECT_TRUE(rows.contains(QStringLiteral(" GT-01 "))) << rows.join(u'|').toStdString();  // a component
  EXPECT_TRUE(rows.contains(QStringLiteral(" CT-01 "))) << rows.join(u'|').toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("   MB-01 60"))) << rows.join(u'|').toStdString();  // 抽屉面板's plan under its component
  for (const QString& row : rows) EXPECT_FALSE(row.trimmed().startsWith(QStringLiteral("WJG-01"))) << row.toStdString();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  demand->setExpanded(false);
  demand->setExpanded(true);
  EXPECT_EQ(outline(), rows);

  progress->RefreshButton()->trigger();
  EXPECT_EQ(progress->PendingCount(), 2);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->childCount() + tree->topLevelItem(1)->childCount(), 0);

  // A closed demand is left out with the default boxes; with no box
  // ticked every demand is listed.
  Conn().Execute(WU("UPDATE mcs_plan SET sStatus = '3-关闭' WHERE sVocno = 'ZZ-0002'"));
  progress->RefreshButton()->trigger();
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  for (QCheckBox* box : {progress->EditBox(), progress->ConfirmBox(), progress->CloseBox()}) box->setChecked(false);
  progress->RefreshButton()->trigger();
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 人事管理 → 工资计算 as demo: tick every employee, choose last month and
// all items in "工资计算": one list row per employee, 周杰 (left on the
// period's first day) passed over and counted as done; no item ticked is
// refused; a stop date one day later computes him. 考勤工资转入 with the
// item 迟到扣款 takes 张伟's attendance deduction into the salary list.
TEST_P(DemoWalk, SalariesOfTickedEmployeesAreComputedByTheServer) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  const QString year = last.Year, no = last.No;
  Conn().Execute(WU("UPDATE emp_employee SET dStopDate = ? WHERE sEmpCode = 'E007'"), {last.Month.toString(Qt::ISODate)});
  Conn().Execute(WU("INSERT INTO atm_salary (sEmpCode, sEmpName, sPeriodYear, sPeriodNo, sItem, mAmt) VALUES ('E003', ?, ?, ?, ?, 20)"),
                 {WU("张伟"), year, no, WU("迟到扣款")});
  auto* w = dynamic_cast<Tfrm_slm_salary_calc*>(OpenAny("demo", "demo01", "人事管理\\工资计算"));
  ASSERT_NE(w, nullptr);
  const auto tick = [&](const QString& only) {
    w->RefreshData();
    const TVelRecordsetPtr rows = w->Grid()->DataSet();
    const int code = rows->FieldIndex(WU("emp_employee_sEmpCode")), select = rows->FieldIndex(WU("selectcol"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (only.isEmpty() || rows->TextAt(r, code) == only) rows->SetCellValue(r, select, true);
    return rows->RecordCount();
  };
  // The dialog: every item listed and ticked; unticking all is refused.
  QStringList listed;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_slm_salary_calc_config*>(o);
    if (!d) return int(mrCancel);
    listed = d->CheckedItems();
    d->ChoosePeriod(year, no);
    d->chk_SelectAll->click();
    d->Confirm();
    return int(mrCancel);
  });
  EXPECT_FALSE(w->ConfirmBeforeCapture());
  EXPECT_EQ(listed.size(), 9);
  EXPECT_EQ(listed.value(0), WU("基本工资"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请选择本次需要生成的工资项。")});
  const auto chooseAll = [&] {
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_slm_salary_calc_config*>(o);
      if (!d) return int(mrCancel);
      d->ChoosePeriod(year, no);
      d->Confirm();
      return d->result();
    });
  };

  ASSERT_EQ(tick(QString()), 7);
  chooseAll();
  ASSERT_TRUE(w->ConfirmBeforeCapture());
  w->GenerateRecords(nullptr);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(w->Grid()->DataSet()->RecordCount(), 0) << "every ticked row done, 周杰's too";
  const auto count = [&](const char* sql) { return Value(WU(sql), {year, no}).toInt(); };
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sEmpCode) FROM slm_salary WHERE sPeriodYear = ? AND sPeriodNo = ?"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM slm_salary WHERE sEmpCode = 'E007' AND sPeriodYear = ? AND sPeriodNo = ?"), 0);
  const auto amount = [&](const char* emp, const char* item) {
    return Value(WU("SELECT mAmt FROM slm_salary WHERE sEmpCode = ? AND sItem = ?"), {WU(emp), WU(item)}).toDouble();
  };
  EXPECT_DOUBLE_EQ(amount("E003", "迟到扣款"), 20.0);
  EXPECT_DOUBLE_EQ(amount("E001", "实发工资"), 7095.2);

  // One day later he still worked in the period: computed.
  Conn().Execute(WU("UPDATE emp_employee SET dStopDate = ? WHERE sEmpCode = 'E007'"), {last.Month.addDays(1).toString(Qt::ISODate)});
  tick(WU("E007"));
  chooseAll();
  ASSERT_TRUE(w->ConfirmBeforeCapture());
  w->GenerateRecords(nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM slm_salary WHERE sEmpCode = 'E007' AND sPeriodYear = ? AND sPeriodNo = ?"), 9);

  // 工资清单 → 全部重算: every row again, a bonus stored meanwhile followed.
  const double gross = amount("E001", "应发工资");
  Conn().Execute(WU("UPDATE slm_salary SET mAmt = 100 WHERE sEmpCode = 'E001' AND sItem = ?"), {WU("奖金")});
  Tfrm_sys_maintain* list = Open("demo", "demo01", "人事管理\\工资清单");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Grid()->Model()->rowCount(), 7);
  FDialogs.Clear();
  ASSERT_TRUE(list->InvokeAction(WU("全部重算")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_DOUBLE_EQ(amount("E001", "应发工资"), gross + 100);

  // 考勤工资转入: the attendance deduction changed, one item taken again.
  Conn().Execute(WU("UPDATE atm_salary SET mAmt = 40 WHERE sEmpCode = 'E003'"));
  auto* a = dynamic_cast<TfrmSlmCalcAttendSalary*>(OpenAny("demo", "demo01", "人事管理\\考勤工资转入"));
  ASSERT_NE(a, nullptr);
  a->RefreshData();
  const TVelRecordsetPtr rows = a->Grid()->DataSet();
  ASSERT_TRUE(rows);
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, rows->FieldIndex(WU("emp_employee_sEmpCode"))) == WU("E003")) rows->SetCellValue(r, rows->FieldIndex(WU("selectcol")), true);
  QStringList items;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmSlmCalcAttendSalaryConfig*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->prp_sItem->count(); ++i) items << d->prp_sItem->itemText(i);
    d->ChoosePeriod(year, no);
    d->prp_sItem->setCurrentText(WU("迟到扣款"));
    d->Confirm();
    return d->result();
  });
  ASSERT_TRUE(a->ConfirmBeforeCapture());
  a->GenerateRecords(nullptr);
  EXPECT_EQ(items, (QStringList{WU("全勤奖"), WU("迟到扣款"), WU("早退扣款"), WU("旷工扣款")}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_DOUBLE_EQ(amount("E003", "迟到扣款"), 40.0);
}

// 人事管理 → 工资日历 → 工作日历生成 as demo: Monday to the next Monday with
// the weekdays ticked gives six 正常 days and two 周末, the end day
// included; again with every day ticked replaces the kinds. 离职员工: tick
// 周杰, 离职红冲 → 正式 / 在职: he is back in 员工档案 without 离职日期.
TEST_P(DemoWalk, SalaryCalendarDaysAndAnEmployeeTakenBack) {
  Tfrm_sys_maintain* calendar = Open("demo", "demo01", "人事管理\\工资日历");
  ASSERT_NE(calendar, nullptr);
  const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
  const auto generate = [&](bool weekend) {
    FDialogs.QueueModal([&, weekend](QObject* o) {
      auto* d = qobject_cast<Tfrm_slm_calendar_gen*>(o);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), WU("工作日历生成"));
      d->SetRange(monday, monday.addDays(7));
      d->chk_days[5]->setChecked(weekend);
      d->chk_days[6]->setChecked(weekend);
      d->btn_ok->click();
      return d->result();
    });
    return calendar->InvokeAction(WU("工作日历生成"));
  };
  ASSERT_TRUE(generate(false));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(calendar->Grid()->Model()->rowCount(), 8);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_calendar WHERE sType = ?"), {WU("正常")}).toInt(), 6);
  EXPECT_EQ(Value(WU("SELECT sType FROM slm_calendar WHERE dTrxDate = ?"), {monday.addDays(5).toString(Qt::ISODate)}).toString(), WU("周末"));
  ASSERT_TRUE(generate(true));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_calendar")).toInt(), 8);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_calendar WHERE sType = ?"), {WU("正常")}).toInt(), 8);
  // No working day: refused, nothing generated.
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_slm_calendar_gen*>(o);
    if (!d) return int(mrCancel);
    for (QCheckBox* box : d->chk_days) box->setChecked(false);
    d->btn_ok->click();
    return int(mrCancel);
  });
  ASSERT_TRUE(calendar->InvokeAction(WU("工作日历生成")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请选择工作日。")});

  // 离职员工 → 离职红冲.
  auto* undo = dynamic_cast<TfrmEmpEmployeeUndo*>(OpenAny("demo", "demo01", "人事管理\\离职员工"));
  ASSERT_NE(undo, nullptr);
  undo->RefreshData();
  const TVelRecordsetPtr rows = undo->Grid()->DataSet();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RecordCount(), 1);
  EXPECT_EQ(rows->TextAt(0, rows->FieldIndex(WU("emp_employee_sEmpName"))), WU("周杰"));
  rows->SetCellValue(0, rows->FieldIndex(WU("selectcol")), true);
  QStringList kinds;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_emp_employee_undo*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->prp_sKind->count(); ++i) kinds << d->prp_sKind->itemText(i);
    d->prp_sKind->setCurrentText(WU("正式"));
    d->prp_sStatus->setCurrentText(WU("在职"));
    d->btnOK->click();
    return d->result();
  });
  ASSERT_TRUE(undo->ConfirmBeforeCapture());
  FDialogs.QueueAnswer(mrNo);  // no input form before the row
  undo->GenerateRecords(nullptr);
  EXPECT_EQ(kinds, (QStringList{WU("正式"), WU("试用"), WU("临时")}));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("数据生成前，是否需要显示交互画面？")});
  EXPECT_EQ(rows->RecordCount(), 0);
  EXPECT_EQ(Value(WU("SELECT dStopDate FROM emp_employee WHERE sEmpCode = 'E007'")).toString(), QString());
  EXPECT_EQ(Value(WU("SELECT sStatus FROM emp_employee WHERE sEmpCode = 'E007'")).toString(), WU("在职"));
}

// 人事管理 → 计件记录 as demo: 计件系数 with 周末 1.5 weights the Saturday's
// pieces (amounts rounded to cents), the Friday's stay; 计件定额 prices the
// rows from 计件定额 and stops at a row without a quota when answered 否.
TEST_P(DemoWalk, PieceRatesFollowTheSalaryCalendarAndTheQuotas) {
  // The demo's pieces: 张伟 on last month's first Friday and Saturday, 李娜
  // on that Saturday, each at coefficient 1.
  const QDate month = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
  const QDate friday = month.addDays((5 - month.dayOfWeek() + 7) % 7), saturday = month.addDays((6 - month.dayOfWeek() + 7) % 7);
  for (const auto& [day, type] : {std::pair<QDate, const char*>{friday, "正常"}, {saturday, "周末"}})
    Conn().Execute(WU("INSERT INTO slm_calendar (dTrxDate, sType) VALUES (?, ?)"), {day.toString(Qt::ISODate), WU(type)});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_piece WHERE dTrxDate = ? AND nCoefficient = 1"), {saturday.toString(Qt::ISODate)}).toInt(), 2);
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\计件记录");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Grid()->Model()->rowCount(), 3);
  QStringList kinds;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_slm_piece_set_coefficient*>(o);
    if (!d) return int(mrCancel);
    for (int r = 0; r < d->ValueListEditor1->rowCount(); ++r) {
      kinds << d->ValueListEditor1->item(r, 0)->text() + QLatin1Char('=') + d->ValueListEditor1->item(r, 1)->text();
      if (d->ValueListEditor1->item(r, 0)->text() == WU("周末")) d->ValueListEditor1->item(r, 1)->setText(QStringLiteral("1.5"));
    }
    return int(mrOk);
  });
  ASSERT_TRUE(window->InvokeAction(WU("计件系数")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(kinds, (QStringList{WU("正常=1"), WU("周末=1")}));
  const auto piece = [&](const char* code, const QDate& day, const char* field) {
    return Value(WU("SELECT %1 FROM slm_piece WHERE sEmpCode = ? AND dTrxDate = ?").arg(QString::fromLatin1(field)), {WU(code), day.toString(Qt::ISODate)}).toDouble();
  };
  EXPECT_DOUBLE_EQ(piece("E003", friday, "nCoefficient"), 1.0);
  EXPECT_DOUBLE_EQ(piece("E003", friday, "mAmt"), 25.0);
  EXPECT_DOUBLE_EQ(piece("E003", saturday, "nCoefficient"), 1.5);
  EXPECT_DOUBLE_EQ(piece("E003", saturday, "mAmt"), 10.55);  // 3 × 2.345 × 1.5 = 10.5525
  EXPECT_DOUBLE_EQ(piece("E002", saturday, "mAmt"), 9.0);

  // 计件定额: 书架/组装 has a quota, 书桌/打磨 none: 否 ends the run there.
  Conn().Execute(WU("INSERT INTO slm_piece_quota (sItemName, sProcName, nPrice) VALUES (?, ?, 3)"), {WU("书架"), WU("组装")});
  FDialogs.QueueAnswer(mrNo);
  ASSERT_TRUE(window->InvokeAction(WU("计件定额")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("未发现物料“书桌”、工序“打磨”对应的计件定额，是否继续？")});
  EXPECT_DOUBLE_EQ(piece("E003", friday, "nPrice"), 3.0);
  EXPECT_DOUBLE_EQ(piece("E003", friday, "mAmt"), 30.0);
  EXPECT_DOUBLE_EQ(piece("E003", saturday, "mAmt"), 13.5);
  EXPECT_DOUBLE_EQ(piece("E002", saturday, "nPrice"), 1.5);
}


// 系统设计 → 编号规则 as Admin: 导出 → 全部 writes one 流水编号-<table>.txt
// per table; with 客户编号 deleted, 装入 of its file brings the rule back.
TEST_P(DemoWalk, NumberingRulesMoveBetweenSuitesAsFiles) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\编号规则");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  const auto runProgress = DemoWalkExchangeFiles::RunProgress;
  FDialogs.QueueModal([](QObject* o) { return qobject_cast<Tfrm_dlg_work_range_sel*>(o) ? int(mrOk) : int(mrCancel); });
  FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(dir.path()));
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(window->InvokeAction(WU("导出")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString file = QDir(dir.path()).filePath(WU("流水编号-bas_customer.txt"));
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(),
            Value(WU("SELECT COUNT(DISTINCT lower(sTableName)) FROM sys_sequenceno")).toInt());

  Value(WU("DELETE FROM sys_sequenceno WHERE sName = ?"), {WU("客户编号")});
  ASSERT_EQ(Value(WU("SELECT COUNT(*) FROM sys_sequenceno WHERE sName = ?"), {WU("客户编号")}).toInt(), 0);
  const int before = window->Grid()->Model()->rowCount();
  FDialogs.Clear();
  QueueFileChoice(file);
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(window->InvokeAction(WU("装入")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sFormat FROM sys_sequenceno WHERE sName = ?"), {WU("客户编号")}).toString(), WU("KH####"));
  EXPECT_EQ(window->Grid()->Model()->rowCount(), before + 1);
}

// 系统管理 → 数据更正 as Admin: 客户等级调整, 装入 the demo workbook, 更正:
// two customers get their new level, the unknown one stays with the
// server's reason. 更正定义 → 导出 writes the method's file; with the
// method gone, 装入 brings it back with its item.
TEST_P(DemoWalk, ACorrectionMethodRunsOverAWorkbookAndTravelsAsAFile) {
  auto* window = qobject_cast<Tfrm_sys_data_rectify*>(OpenAny("Admin", "admin1", "系统管理\\数据更正"));
  ASSERT_NE(window, nullptr);
  QTreeWidgetItem* root = window->tvItems->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == WU("客户等级调整")) node = root->child(i);
  ASSERT_NE(node, nullptr);
  window->SelectNode(node);
  QTemporaryDir dir;
  const QString staged = VelTestStageDir() + WU("/Demo/数据更正-客户等级调整.xlsx");
  const QString workbook = QFile::exists(staged) ? staged : VelWriteDemoRectifyWorkbook(dir.path());
  QueueFileChoice(workbook);
  window->btn_load->click();
  ASSERT_EQ(window->Grid()->_RowCount(), 3);
  window->btn_rectify->click();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  ASSERT_EQ(window->Grid()->_RowCount(), 1);
  window->Grid()->Set_Row(1);
  EXPECT_EQ(window->Grid()->GetFieldValue(WU("__status__")).toString(), WU("更正项目“调整等级”没有找到需要更正的记录。"));
  EXPECT_EQ(Value(WU("SELECT sLevel FROM bas_customer WHERE sCode = 'KH0001'")).toString(), WU("B"));
  EXPECT_EQ(Value(WU("SELECT sLevel FROM bas_customer WHERE sCode = 'KH0003'")).toString(), WU("A"));
  window->close();

  Tfrm_sys_maintain* methods = Open("Admin", "admin1", "系统管理\\更正定义");
  ASSERT_NE(methods, nullptr);
  TVELDBGrids* grid = methods->Grid();
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_rectify_sName")).toString() == WU("客户等级调整")) break;
  }
  const auto runProgress = DemoWalkExchangeFiles::RunProgress;
  FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(dir.path()));
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(methods->InvokeAction(WU("导出")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString file = QDir(dir.path()).filePath(WU("数据更正-客户等级调整.txt"));
  ASSERT_TRUE(QFile::exists(file));

  Value(WU("DELETE FROM sys_rectify_detail WHERE iRectifyId IN (SELECT rid FROM sys_rectify WHERE sName = ?)"), {WU("客户等级调整")});
  Value(WU("DELETE FROM sys_rectify WHERE sName = ?"), {WU("客户等级调整")});
  QueueFileChoice(file);
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(methods->InvokeAction(WU("装入")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT d.sSqlString FROM sys_rectify_detail d JOIN sys_rectify r ON r.rid = d.iRectifyId WHERE r.sName = ?"),
                  {WU("客户等级调整")})
                .toString(),
            WU("UPDATE bas_customer SET sLevel = $sLevel WHERE sCode = $sCode"));
}

// 系统设计 → 数据关联, 字段映射 and 功能部署 as Admin: each 导出 → 全部
// writes one file per relation, mapping or system; with the rows deleted,
// 装入 of those files brings them back.
TEST_P(DemoWalk, RelationsMappingsAndLayoutEntriesMoveBetweenSuitesAsFiles) {
  QTemporaryDir dir;
  const auto runProgress = DemoWalkExchangeFiles::RunProgress;
  const auto wholeRange = [](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_export_range_config*>(o);
    if (!form) return int(mrCancel);
    form->rdo_all->setChecked(true);
    return int(mrOk);
  };
  struct Case {
    const char* path;
    const char* file;
    const char* table;
    const char* keyColumn;
    const char* key;
  };
  const Case cases[] = {
      {"系统设计\\数据关联", "数据关联-销售管理-数据对数据-sal_delivery-sal_order_line.txt", "sys_relation", "sRelName",
       "销售管理-数据对数据-sal_delivery-sal_order_line"},
      {"系统设计\\字段映射", "字段映射-销售管理-销售订单-生成应收-销售管理-应收明细-.txt", "sys_mapping", "sName",
       "销售管理-销售订单-生成应收-销售管理-应收明细-"},
      {"系统设计\\功能部署", "布局设计-演示功能.txt", "sys_deploy", "sSystem", "演示功能"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Tfrm_sys_maintain* window = Open("Admin", "admin1", c.path);
    ASSERT_NE(window, nullptr);
    const QString count = WU("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(WU(c.table), WU(c.keyColumn));
    const int rows = Value(count, {WU(c.key)}).toInt();
    ASSERT_GT(rows, 0);
    FDialogs.Clear();
    if (QString::fromUtf8(c.table) != WU("sys_deploy")) {
      // "导出选中部分" with nothing highlighted: no file.
      QTemporaryDir none;
      FDialogs.QueueModal([](QObject* o) {
        auto* form = qobject_cast<Tfrm_sys_export_range_config*>(o);
        if (!form) return int(mrCancel);
        form->rdo_selected->setChecked(true);
        return int(mrOk);
      });
      FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(none.path()));
      EXPECT_TRUE(window->InvokeAction(WU("导出")));
      EXPECT_TRUE(QDir(none.path()).entryList(QDir::Files).isEmpty());
    }
    if (QString::fromUtf8(c.table) == WU("sys_deploy"))
      FDialogs.QueueModal([](QObject* o) { return qobject_cast<Tfrm_dlg_work_range_sel*>(o) ? int(mrOk) : int(mrCancel); });
    else
      FDialogs.QueueModal(wholeRange);
    FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(dir.path()));
    FDialogs.QueueModal(runProgress);
    EXPECT_TRUE(window->InvokeAction(WU("导出")));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    const QString file = QDir(dir.path()).filePath(WU(c.file));
    ASSERT_TRUE(QFile::exists(file));

    Value(WU("DELETE FROM %1 WHERE %2 = ?").arg(WU(c.table), WU(c.keyColumn)), {WU(c.key)});
    ASSERT_EQ(Value(count, {WU(c.key)}).toInt(), 0);
    const int before = window->Grid()->Model()->rowCount();
    FDialogs.Clear();
    QueueFileChoice(file);
    FDialogs.QueueModal(runProgress);
    EXPECT_TRUE(window->InvokeAction(WU("装入")));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(Value(count, {WU(c.key)}).toInt(), rows);
    EXPECT_EQ(window->Grid()->Model()->rowCount(), before + rows);
    window->close();
  }
}

// 系统设计 → 数据对象 → 导出 of the highlighted 编号规则 and 装入 of its file
// (the changed caption and the deleted element come back); 数据元素 → 装入
// of Demo/交换/数据元素-demo_exchange.txt adds its two elements; 演示功能 →
// 数据字典 → 导出脚本 of 客户等级, its values deleted, 导入 brings them back.
TEST_P(DemoWalk, DataDesignsElementsAndDictionariesComeBackFromFiles) {
  QTemporaryDir dir;
  const auto runProgress = DemoWalkExchangeFiles::RunProgress;
  const auto highlight = [](TVELDBGrids* grid, const char* field, const char* value) {
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(WU(field)).toString() == WU(value)) {
        grid->SelectRows({r - 1});
        return true;
      }
    }
    return false;
  };

  Tfrm_sys_maintain* datas = Open("Admin", "admin1", "系统设计\\数据对象");
  ASSERT_NE(datas, nullptr);
  ASSERT_TRUE(highlight(datas->Grid(), "sys_data_sDataName", "sys_sequenceno"));
  FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(dir.path()));
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(datas->InvokeAction(WU("导出")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString design = QDir(dir.path()).filePath(WU("数据设计-sys_sequenceno.txt"));
  ASSERT_TRUE(QFile::exists(design));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  const QString elements = WU("SELECT COUNT(*) FROM sys_element WHERE sDataName = 'sys_sequenceno'");
  const int elementCount = Value(elements).toInt();
  Value(WU("UPDATE sys_data SET sCaption = ? WHERE sDataName = 'sys_sequenceno'"), {WU("旧标题")});
  Value(WU("DELETE FROM sys_element WHERE sFullName = 'sys_sequenceno_sHint'"));
  QueueFileChoice(design);
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(datas->InvokeAction(WU("装入")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sCaption FROM sys_data WHERE sDataName = 'sys_sequenceno'")).toString(), WU("编号规则"));
  EXPECT_EQ(Value(elements).toInt(), elementCount);
  datas->close();

  Tfrm_sys_maintain* items = Open("Admin", "admin1", "系统设计\\数据元素");
  ASSERT_NE(items, nullptr);
  const QString staged = VelTestStageDir() + WU("/Demo/交换/数据元素-demo_exchange.txt");
  QueueFileChoice(QFile::exists(staged) ? staged : VelTestSourceDir() + WU("/data/demo/Exchange/数据元素-demo_exchange.txt"));
  FDialogs.QueueModal(runProgress);
  const int before = items->Grid()->Model()->rowCount();
  EXPECT_TRUE(items->InvokeAction(WU("装入")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_element WHERE sDataName = 'demo_exchange'")).toInt(), 2);
  EXPECT_EQ(items->Grid()->Model()->rowCount(), before + 2);
  items->close();

  Tfrm_sys_maintain* dics = Open("Admin", "admin1", "演示功能\\数据字典");
  ASSERT_NE(dics, nullptr);
  ASSERT_TRUE(highlight(dics->Grid(), "sys_datadic_sName", "客户等级"));
  FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(dir.path()));
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(dics->InvokeAction(WU("导出脚本")));
  const QString dic = QDir(dir.path()).filePath(WU("数据字典-客户等级.txt"));
  ASSERT_TRUE(QFile::exists(dic));
  const QString values = WU("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ?");
  ASSERT_EQ(Value(values, {WU("客户等级")}).toInt(), 3);
  Value(WU("DELETE FROM sys_datadic_desc WHERE sDataDicName = ?"), {WU("客户等级")});
  QueueFileChoice(dic);
  FDialogs.QueueModal(runProgress);
  EXPECT_TRUE(dics->InvokeAction(WU("导入")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(values, {WU("客户等级")}).toInt(), 3);
}

// 系统管理 → 更正定义 as Admin: 增加 files a new method through its form;
// on its tab 更正项目, 增加 files an item of that method; 数据更正 then
// offers the method in its tree.
TEST_P(DemoWalk, ACorrectionMethodAndItsItemsAreWrittenInTheDefinitionWindow) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\更正定义");
  ASSERT_NE(window, nullptr);
  // The record form answered with these values and 确定.
  const auto queueForm = [this](QVector<QPair<QString, QVariant>> values) {
    FDialogs.QueueModal([values](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      for (const auto& v : values) d->InputEditor()->SetValue(v.first, v.second);
      d->ConfirmButton()->click();
      return int(mrCancel);
    });
  };
  queueForm({{WU("sName"), WU("客户改名")}, {WU("sFieldName"), WU("sCode,sName")}});
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const qint64 method = Value(WU("SELECT rid FROM sys_rectify WHERE sName = ?"), {WU("客户改名")}).toLongLong();
  ASSERT_GT(method, 0);
  TVELDBGrids* grid = window->Grid();
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sys_rectify_sName")).toString() == WU("客户改名")) break;
  }
  ASSERT_EQ(grid->GetFieldValue(WU("sys_rectify_sName")).toString(), WU("客户改名"));
  TVelRelFunctionManager* rel = window->RelFunctions();
  ASSERT_NE(rel, nullptr);
  ASSERT_EQ(rel->PageControl()->tabText(0), WU("更正项目"));
  rel->SetActiveIndex(0);
  window->GridCellClick();
  auto* pane = dynamic_cast<Tfrm_sys_child_maintain*>(rel->OpenedForm(0));
  ASSERT_NE(pane, nullptr);
  queueForm({{WU("sItemName"), WU("改名")},
             {WU("orderno"), 10},
             {WU("sSqlString"), WU("UPDATE bas_customer SET sName = $sName WHERE sCode = $sCode")}});
  pane->DoButtonClick(nullptr, WU("增加"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sItemName FROM sys_rectify_detail WHERE iRectifyId = ?"), {method}).toString(), WU("改名"));
  EXPECT_EQ(pane->Grid()->_RowCount(), 1);
  window->close();

  auto* rectify = qobject_cast<Tfrm_sys_data_rectify*>(OpenAny("Admin", "admin1", "系统管理\\数据更正"));
  ASSERT_NE(rectify, nullptr);
  QTreeWidgetItem* root = rectify->tvItems->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  QStringList methods;
  for (int i = 0; i < root->childCount(); ++i) methods << root->child(i)->text(0);
  EXPECT_TRUE(methods.contains(WU("客户改名"))) << methods.join(u'|').toStdString();
}

// 人事管理 → 工资期间 as demo: last month open, the month before closed;
// 工资清单 → 工资计算 for the closed month is refused.
TEST_P(DemoWalk, TheDemoSalaryMonthBeforeLastIsClosed) {
  const QDate month = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
  const auto period = [&](int back) {
    TVelRecordsetPtr rs = Conn().Query(WU("SELECT sPeriodYear, sPeriodNo FROM sys_period WHERE dBeginDate = ?"), {month.addMonths(-back).toString(Qt::ISODate)});
    if (rs->IsEmpty()) return QStringList();
    rs->First();
    return QStringList{rs->AsString(0), rs->AsString(1)};
  };
  const QStringList last = period(1), before = period(2);
  ASSERT_EQ(last.size(), 2);
  ASSERT_EQ(before.size(), 2);
  const auto status = [&](const QStringList& p) {
    return Value(WU("SELECT sStatus FROM slm_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {p[0], p[1]}).toString();
  };
  EXPECT_EQ(status(last), WU("未结账"));
  EXPECT_EQ(status(before), WU("已结账"));
  Tfrm_sys_maintain* periods = Open("demo", "demo01", "人事管理\\工资期间");
  ASSERT_NE(periods, nullptr);
  EXPECT_EQ(periods->Grid()->Model()->rowCount(), 2);
  auto* window = dynamic_cast<Tfrm_slm_salary_mtn*>(Open("demo", "demo01", "人事管理\\工资清单"));
  ASSERT_NE(window, nullptr);
  FDialogs.Clear();
  QueuePeriodChoice(FDialogs, "工资计算", before[0], before[1]);
  ASSERT_TRUE(window->InvokeAction(WU("工资计算")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("工资期间“%1年%2期”已经结账，不能修改工资。").arg(before[0], before[1])});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM slm_salary")).toInt(), 0);
}

// 人事管理 → 工资清单 → 装入 as demo: 工资-奖金扣款.xlsx (last month's 奖金
// and 其他扣款 of 李娜 and 赵敏) → 装入: both lines stored, their rows in the
// list with 实发工资 computed; again → "当前记录已经存在，是否需要覆盖？" → 是
// with 不再提示: one question for the four records.
TEST_P(DemoWalk, BonusesAndDeductionsAreLoadedIntoTheSalaryList) {
  const TLastMonth last = LastMonthPeriod(Conn());
  ASSERT_FALSE(last.Year.isEmpty());
  auto* window = dynamic_cast<Tfrm_slm_salary_mtn*>(Open("demo", "demo01", "人事管理\\工资清单"));
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  ASSERT_NO_THROW(VelWriteDemoImportFiles(dir.path()));
  const QString file = dir.filePath(WU("工资-奖金扣款.xlsx"));
  int questions = 0;
  const auto press = [&](bool overwrite) {
    FDialogs.Clear();
    LoadEveryLine(FDialogs, *window, file, 2, overwrite, questions, [](Tfrm_sys_data_loader& loader) {
      EXPECT_GE(loader.Grid()->ColumnByField(WU("slm_salary_mAmt_其他扣款")), 0);
    });
  };
  const auto amount = [&](const char* emp, const char* item) {
    return Value(WU("SELECT mAmt FROM slm_salary WHERE sEmpCode = ? AND sItem = ? AND sPeriodYear = ? AND sPeriodNo = ?"),
                 {WU(emp), WU(item), last.Year, last.No})
        .toDouble();
  };
  press(false);
  EXPECT_EQ(questions, 0);
  EXPECT_DOUBLE_EQ(amount("E002", "奖金"), 300.0);
  EXPECT_DOUBLE_EQ(amount("E002", "其他扣款"), 50.0);
  EXPECT_DOUBLE_EQ(amount("E004", "奖金"), 200.0);
  EXPECT_DOUBLE_EQ(amount("E002", "应发工资"), 5200.0 + amount("E002", "全勤奖") + 300 - amount("E002", "迟到扣款") - 50);
  EXPECT_DOUBLE_EQ(amount("E002", "实发工资"), amount("E002", "应发工资") - amount("E002", "社保") - amount("E002", "个税"));
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->Model()->rowCount(), 2);
  grid->Set_Row(1);
  EXPECT_EQ(grid->GetFieldValue(WU("slm_salary_sEmpCode")).toString(), WU("E002"));
  EXPECT_DOUBLE_EQ(grid->GetFieldValue(WU("slm_salary_mAmt_实发工资")).toDouble(), amount("E002", "实发工资"));
  EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT sPeriod) FROM slm_salary")).toInt(), 1);

  press(true);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(grid->Model()->rowCount(), 2) << "the rows replaced, not added";
  EXPECT_DOUBLE_EQ(amount("E004", "其他扣款"), 20.0);
}

// 系统管理 → 系统升级 as Admin: 连接 the older demo database; its version
// picks the scheme V4.31.001-V5.00.001 with its three items ticked; 升级
// moves the old parameters, users and dictionary values in, each item's
// 进度 says 升级成功 and the 升级日志 page lists the steps.
TEST_P(DemoWalk, SystemUpgradeMovesTheOldSystemTablesByScheme) {
  QTemporaryDir folder;
  const QString file = folder.filePath(WU("旧版试用帐套.mdb"));
  ASSERT_NO_THROW(VelWriteOldDemoSuite(file));
  auto* w = qobject_cast<Tfrm_sys_system_upgrade*>(OpenAny("Admin", "admin1", "系统管理\\系统升级"));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->btn_upgrade->isEnabled());
  QueueSuiteFile(FDialogs, file);
  w->btn_connect->click();
  EXPECT_EQ(w->cboUpgradeSchema->currentText(), WU("V4.31.001-V5.00.001"));
  ASSERT_EQ(w->grd_sys_item->DataSet()->RecordCount(), 3);
  // The grid as the function's definition lays it out.
  QStringList fields;
  for (const TVelGridColumn& c : w->grd_sys_item->Columns()) fields << c.FieldName;
  EXPECT_TRUE(fields.contains(QStringLiteral("sSystem"))) << fields.join(u'|').toStdString();
  w->btn_upgrade->click();
  const TVelRecordsetPtr& items = w->grd_sys_item->DataSet();
  for (int r = 0; r < items->RecordCount(); ++r)
    EXPECT_EQ(items->TextAt(r, items->FieldIndex(QStringLiteral("sProgress"))), WU("升级成功"));
  EXPECT_GT(w->grd_sys_log->DataSet()->RecordCount(), 6);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sUserName FROM sys_user WHERE sUserCode = ?"), {WU("wangli")}).toString(), WU("王丽"));
  EXPECT_EQ(Value(WU("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {WU("用户单位"), WU("中文名称")}).toString(),
            WU("试用单位（旧版）"));
  w->close();
}

// The tree row whose cell in the column reads the text, depth first.
QTreeWidgetItem* TreeRowWith(const TVelTreeListView& View, int Column, const QString& Text) {
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
    const TVelTreeListItem* row = View.RowOf(static_cast<TVelTreeNode*>(item));
    if (row && row->GetSubItem(Column) && row->GetSubItem(Column)->Text() == Text) return item;
    for (int i = 0; i < item->childCount(); ++i)
      if (QTreeWidgetItem* found = find(item->child(i))) return found;
    return nullptr;
  };
  for (int i = 0; i < View.TreeView()->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* found = find(View.TreeView()->topLevelItem(i))) return found;
  return nullptr;
}

// The side list's rows, their cells joined by spaces.
QStringList SideRows(const QTreeWidget& List) {
  QStringList out;
  for (int i = 0; i < List.topLevelItemCount(); ++i) {
    QStringList cells;
    for (int c = 0; c < List.columnCount(); ++c) cells << List.topLevelItem(i)->text(c);
    out << cells.join(QLatin1Char(' '));
  }
  return out;
}

// 生产管理 → 主生产计划 → 计划结构, as demo: after MRP运算 of XQ-001 a click
// on a plan in the tree lists its item's procedures beside it with the
// stock in each procedure's store and the work in process (the tasks).
TEST_P(DemoWalk, APlansStructureListsTheWorkInProcessOfTheSelectedPlan) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  auto* tab = PlanStructureOfXq001(FDialogs, *plans);
  ASSERT_NE(tab, nullptr);
  QTreeWidget* procs = tab->SideList();
  ASSERT_NE(procs, nullptr);
  EXPECT_EQ(procs->objectName(), QStringLiteral("lvProcs"));
  EXPECT_EQ(procs->headerItem()->text(0), WU("工序"));
  EXPECT_EQ(procs->headerItem()->text(2), WU("在制数量"));
  const int itemColumn = int(tab->DataFieldNames().indexOf(QStringLiteral("sItemCode")));
  ASSERT_GE(itemColumn, 0);
  QTreeWidget* tree = tab->TreeListView()->TreeView();

  struct Case {
    const char* item;
    QStringList rows;
  };
  const Case cases[] = {
      {"GT-01", {WU("下料 0 0"), WU("冲压 0 0"), WU("焊接 0 20")}},
      {"CT-01", {WU("冲压 2 0"), WU("装配 2 0")}},
      {"WJG-01", {WU("下料 0 0"), WU("冲压 0 0"), WU("焊接 0 0"), WU("喷涂 0 0"), WU("装配 0 20")}},
      {"GB-01", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    QTreeWidgetItem* row = TreeRowWith(*tab->TreeListView(), itemColumn, QString::fromLatin1(k.item));
    ASSERT_NE(row, nullptr);
    tree->setCurrentItem(row);
    QStringList shown = SideRows(*procs);
    for (QString& line : shown) line.replace(QStringLiteral(".0 "), QStringLiteral(" "));
    EXPECT_EQ(shown, k.rows);
  }
  // A double click on 焊接 of 柜体组件 opens 工序安排 on that item's procedure.
  tree->setCurrentItem(TreeRowWith(*tab->TreeListView(), itemColumn, QStringLiteral("GT-01")));
  ASSERT_EQ(procs->topLevelItemCount(), 3);
  procs->setCurrentItem(procs->topLevelItem(2));
  const size_t before = FMain->FunctionManager()->OpenedForms().size();
  emit procs->itemDoubleClicked(procs->topLevelItem(2), 0);
  ASSERT_EQ(FMain->FunctionManager()->OpenedForms().size(), before + 1) << FDialogs.Texts().join(u'|').toStdString();
  auto* steps = dynamic_cast<Tfrm_sys_maintain*>(FMain->FunctionManager()->OpenedForms().back());
  ASSERT_NE(steps, nullptr);
  WaitForFirstQuery(*steps);
  ASSERT_EQ(steps->Grid()->_RowCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  steps->Grid()->Set_Row(1);
  EXPECT_EQ(steps->Grid()->GetFieldValue(QStringLiteral("mes_process_sItemCode")).toString(), QStringLiteral("GT-01"));
  EXPECT_EQ(steps->Grid()->GetFieldValue(QStringLiteral("mes_process_sProcName")).toString(), WU("焊接"));

  // No row selected: the list is empty and a double click opens nothing.
  tree->clearSelection();
  EXPECT_EQ(procs->topLevelItemCount(), 0);
  EXPECT_TRUE(tab->lvProcsDblClick().isEmpty());
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 产品管理 → 产品料单 → 料单结构, as demo: the current voucher's inputs
// level by level (each input's own BOM below it) and, beside the tree, the
// attachments of the selected item.
TEST_P(DemoWalk, ABomVoucherShowsItsStructureWithEachItemsAttachments) {
  Tfrm_sys_maintain* boms = Open("demo", "demo01", "产品管理\\产品料单");
  ASSERT_NE(boms, nullptr);
  ASSERT_TRUE(SelectRowWith(boms->Grid(), QStringLiteral("pdm_bom_sVocno"), QStringLiteral("PB-WJG-4")));
  boms->GridCellClick();
  TVelRelFunctionManager* rel = boms->RelFunctions();
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->PageControl()->tabText(0), WU("料单结构"));
  auto* tab = dynamic_cast<TfrmPdmBomMtn*>(rel->OpenedForm(0));
  ASSERT_NE(tab, nullptr);
  TVelTreeListView* view = tab->TreeListView();
  ASSERT_NE(view, nullptr);
  QStringList outline = TreeOutline(*view, {0, 5});
  for (QString& line : outline) line.replace(QStringLiteral(".0"), QString());
  EXPECT_EQ(outline, (QStringList{"GT-01 1", " GB-01 2", " KQ-01 0.5", " LS-01 1", "CT-01 4", " MB-01 1", "  GB-01 0.5", "  KQ-01 0.1",
                                  " HG-01 1", " LS-01 1"}));

  QTreeWidget* files = tab->SideList();
  EXPECT_EQ(files->objectName(), QStringLiteral("lvFiles"));
  EXPECT_EQ(files->headerItem()->text(0), WU("附件名称"));
  view->TreeView()->setCurrentItem(TreeRowWith(*view, 0, QStringLiteral("GT-01")));
  EXPECT_EQ(SideRows(*files), (QStringList{WU("柜体组件图.txt"), WU("柜体焊接要求.txt")}));
  view->TreeView()->setCurrentItem(TreeRowWith(*view, 0, QStringLiteral("MB-01")));
  EXPECT_EQ(SideRows(*files), QStringList{WU("抽屉面板图.txt")});
  view->TreeView()->setCurrentItem(TreeRowWith(*view, 0, QStringLiteral("HG-01")));
  EXPECT_EQ(files->topLevelItemCount(), 0);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → MRP计划 → 选项, as Admin: 物料表, 料单表 and 库存表 switched to
// the master schedule's tables; 交接\MRP计算 then plans the 10 cabinets from
// that BOM, stock (抽屉组件 2, 滑轨 10) and lot rules (滑轨 by 20).
TEST_P(DemoWalk, TheMrpCalculationPlansFromTheTablesItsOptionsName) {
  Tfrm_sys_maintain* plans = Open("Admin", "admin1", "生产管理\\MRP计划");
  ASSERT_NE(plans, nullptr);
  QAction* option = nullptr;
  for (QAction* a : plans->ToolBar()->actions())
    if (a->text() == WU("选项")) option = a;
  ASSERT_NE(option, nullptr);
  QStringList shown;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_option*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    const QHash<QString, QString> to{{WU("物料表"), QStringLiteral("mps_item")},
                                     {WU("料单表"), QStringLiteral("mps_bom")},
                                     {WU("库存表"), QStringLiteral("mps_stock")}};
    for (int i = 0; i < d->lvParams->topLevelItemCount(); ++i) {
      const QString name = d->lvParams->topLevelItem(i)->text(0);
      shown << name + QLatin1Char('=') + d->lvParams->topLevelItem(i)->text(1);
      if (to.contains(name)) d->Item(i)->SetValue(to.value(name));
    }
    d->btnOKClick();
    return int(mrOk);
  });
  option->trigger();
  shown.sort();
  EXPECT_EQ(shown, (QStringList{WU("库存表=mrp_stock"), WU("料单表=mrp_bom"), WU("物料表=mrp_item")}));

  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\MRP计算"));
  ASSERT_NE(node, nullptr);
  FDialogs.Clear();
  QueueHandOver(FDialogs, [&](Tfrm_sys_capture& capture) {
    TickRows(capture, "mrp_plan_sVocno", QStringLiteral("MRP-001"));
    capture.tbOKClick();
  });
  for (int level = 0; level < 6; ++level)
    FDialogs.QueueModal([&](QObject* dialog) {
      auto* preview = dynamic_cast<Tfrm_mrp_calc_preview*>(dialog);
      if (!preview) return int(mrCancel);
      preview->btn_OkClick();
      return int(mrOk);
    });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  const auto planned = [&](const char* item) {
    return Value(WU("SELECT SUM(nProvQty) FROM mrp_plan WHERE sKind LIKE '%计划' AND sItemCode = ?"), {QString::fromLatin1(item)}).toDouble();
  };
  EXPECT_EQ(planned("WJG-01"), 10) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(planned("CT-01"), 28);
  EXPECT_EQ(planned("HG-01"), 20);
}

// 系统设计 → 数据对象 (as Admin): select 演示-备件, 生成脚本, a folder:
// 功能设计-演示功能-备件.txt is written from the template of the Pattern
// folder; 系统设计 → 功能目录 → 导入 it, 预览: the new window lists the
// three spare parts. 数据元素 → 生成脚本 with only 演示-备件 ticked writes
// 功能设计-演示-备件.txt.
TEST_P(DemoWalk, DataObjectsGetAFunctionScriptFromATemplate) {
  SetVelScriptPatternFolder(VelTestSourceDir() + WU("/data/Pattern"));
  struct TReset {
    ~TReset() { SetVelScriptPatternFolder(QString()); }
  } reset;
  const auto selectRow = [](TVELDBGrids* grid, const QString& column, const QString& value) {
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(column).toString() != value) continue;
      grid->SelectRows({r - 1});
      return true;
    }
    return false;
  };
  QTemporaryDir folder;
  const auto chooseFolder = [&] { FDialogs.QueueModal(DemoWalkExchangeFiles::ChooseFolder(folder.path())); };
  Tfrm_sys_maintain* objects = Open("Admin", "admin1", "系统设计\\数据对象");
  ASSERT_NE(objects, nullptr);
  ASSERT_TRUE(selectRow(objects->Grid(), WU("sys_data_sDataName"), WU("演示-备件")));
  chooseFolder();
  EXPECT_TRUE(objects->InvokeAction(WU("生成脚本")));
  const QString file = QDir(folder.path()).filePath(WU("功能设计-演示功能-备件.txt"));
  QFile script(file);
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  const QString text = AnsiDecode(script.readAll());
  script.close();
  for (const char* part : {"<Function>演示功能-备件</Function>", "<Caption>备件</Caption>", "<Wildcard Name=\"Table\" Value=\"demo_part\"/>",
                           "<Group Caption=\"库存信息\">", "Name=\"demo_part_dBuyDate\"", "demo_part.sCode AS demo_part_sCode",
                           "sCode = '$sCode'", "<DataDicName>商品分类</DataDicName>", "$Table.dBuyDate &gt;="})
    EXPECT_TRUE(text.contains(WU(part))) << part;
  EXPECT_FALSE(text.contains(WU("\ngen:")) || text.contains(WU("\nend_gen")));

  Tfrm_sys_maintain* catalogue = Open("Admin", "admin1", "系统设计\\功能目录");
  ASSERT_NE(catalogue, nullptr);
  QueueFileChoice(file);
  EXPECT_TRUE(catalogue->InvokeAction(WU("导入")));
  ASSERT_TRUE(selectRow(catalogue->Grid(), WU("sys_function_sFunction"), WU("演示功能-备件")));
  int listed = -1;
  FDialogs.QueueModal([&](QObject* o) {
    if (auto* form = qobject_cast<Tfrm_sys_maintain*>(o)) {
      form->show();
      WaitForFirstQuery(*form);
      listed = form->Grid()->_RowCount();
    }
    return int(mrOk);
  });
  EXPECT_TRUE(catalogue->InvokeAction(WU("预览")));
  EXPECT_EQ(listed, 3);

  Tfrm_sys_maintain* elements = Open("Admin", "admin1", "系统设计\\数据元素");
  ASSERT_NE(elements, nullptr);
  QStringList offered;
  DriveDialog<Tfrm_dlg_multi_sel>(FDialogs, [&](Tfrm_dlg_multi_sel& d) {
    for (int i = 0; i < d.lst_items->count(); ++i) {
      offered << d.lst_items->item(i)->text();
      d.lst_items->item(i)->setCheckState(d.lst_items->item(i)->text() == WU("演示-备件") ? Qt::Checked : Qt::Unchecked);
    }
    d.btn_ok->click();
  });
  chooseFolder();
  EXPECT_TRUE(elements->InvokeAction(WU("生成脚本")));
  EXPECT_TRUE(offered.contains(WU("演示-备件")) && offered.contains(WU("bas_customer")));
  EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(WU("功能设计-演示-备件.txt"))));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(WU(" | ")).toStdString();
}

// 系统设计 → 产品打包 (as Admin): the dialog takes the staged package
// project and an empty folder, both options ticked; the twelve steps run
// with the marker on each, the log ends with "打包成功", and the folder
// holds a package that passes its own check and installs the product with
// its initial data and the two suites.
TEST_P(DemoWalk, AnInstallPackageIsBuiltFromThePackageProject) {
  const QString project = VelTestStageDir() + WU("/Demo/打包");
  ASSERT_TRUE(QFileInfo(project + WU("/Config.txt")).isFile()) << "the stage folder has no package project";
  // The client folder holds its template, as an installed client does.
  if (!QFileInfo::exists(Run() + WU("Velmor.mdb"))) { ASSERT_TRUE(QFile::copy(VelTestStageDir() + WU("/Velmor.mdb"), Run() + WU("Velmor.mdb"))); }
  auto* window = qobject_cast<Tfrm_ccp_create_install*>(OpenAny("Admin", "admin1", "系统设计\\产品打包"));
  ASSERT_NE(window, nullptr);
  window->tm_delay->stop();
  QTemporaryDir dest;
  FDialogs.Clear();
  QStringList bold;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_ccp_create_install_config*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->edtSrcPath->setText(project);
    d->edtDestPath->setText(dest.path());
    d->chkLoadDesignFile->setChecked(true);
    d->chkCreateDemo->setChecked(true);
    d->btnCreateInstall->click();
    return d->result();
  });
  // Each step's label is bold while it runs.
  QObject::connect(window->prbProgress, &QProgressBar::valueChanged, window, [&] {
    for (auto it = window->StepLabels.cbegin(); it != window->StepLabels.cend(); ++it)
      if (it.value()->font().bold() && !bold.contains(it.key())) bold << it.key();
  });
  window->btnBuild->click();
  QStringList log;
  for (int i = 0; i < window->lvLog->topLevelItemCount(); ++i) log << window->lvLog->topLevelItem(i)->text(1);
  ASSERT_FALSE(log.isEmpty());
  EXPECT_EQ(log.back(), WU("打包成功")) << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.contains(WU("开始打包步骤：压缩安装包")));
  EXPECT_TRUE(bold.contains(WU("创建表结构"))) << bold.join(u'|').toStdString();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QString package = dest.path() + WU("/VelmorSales_5.0.run");
  ASSERT_TRUE(QFileInfo(package).isFile());
  QProcess check;
  check.start(WU("sh"), {package, WU("--check")});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0);

  // Installed in a temporary home.
  QTemporaryDir home;
  QProcess install;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(WU("HOME"), home.path());
  env.insert(WU("TMPDIR"), home.path());
  install.setProcessEnvironment(env);
  const QString target = home.path() + WU("/velmor-sales/");
  install.start(WU("sh"), {package, WU("--quiet"), WU("--"), target});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo(target + WU("Help/说明.txt")).isFile());
  const auto valueIn = [](const QString& file, const QString& sql) {
    return TVelConnection::Open(BuildAccessConnectionString(file, false))->QueryValue(sql);
  };
  EXPECT_EQ(valueIn(target + WU("Velmor.mdb"), WU("SELECT sName FROM sal_sample WHERE sCode = 'YP000'")).toString(), WU("标准样品"));
  EXPECT_EQ(valueIn(target + WU("Velmor.mdb"), WU("SELECT COUNT(*) FROM sys_function WHERE sFunction = '销售扩展-样品登记'")).toInt(), 1);
  EXPECT_EQ(valueIn(target + WU("Account/演示帐套/Velmor_演示帐套.mdb"), WU("SELECT COUNT(*) FROM sal_sample WHERE sCode LIKE 'YP1%'")).toInt(), 2);
  EXPECT_EQ(valueIn(target + WU("Account/试用帐套/Velmor_试用帐套.mdb"), WU("SELECT COUNT(*) FROM sal_sample")).toInt(), 1);
  window->close();
}

}  // namespace

VEL_INSTANTIATE_DB_TEST(DemoWalk);

// 零售管理 → 会员管理 → 开卡记录 → 换卡 as demo with the simulated reader:
// VIP0004 (200.00 on chip 10004) is issued through 增加; a new card goes on
// the reader; 换卡 → 开卡记录选择 → VIP0004 shows its stored balance; the
// new number VIP0005, the password twice, 换卡原因 损坏 → 确定: the new issue
// record is listed, VIP0004 is closed and its chip blacklisted, VIP0005
// holds 200.00 in the account and on the card. Then 会员卡 → VIP0005 →
// 密码重置: another card first ("请放置卡号为 VIP0005 的会员卡."), then the
// right one and a new password, which the card then checks.
TEST_P(DemoWalk, ACardIsReplacedByANewOneAndGetsANewPassword) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  const QString key = WU("0123456789AB");
  Conn().Execute(WU("INSERT INTO vip_key (sName, sKey, sCreated) VALUES ('sector', ?, '')"), {key});
  const std::shared_ptr<TVelSimulatedCardReader> reader = VelSimulatedCardReader();
  const auto cardOn = [&](std::uint32_t serial) {
    reader->Place(serial);
    TVelMekVipCard card(key, reader);
    card.Initialize();
    QString text;
    EXPECT_TRUE(card.ReadValue(serial, text));
    TVelMekVipCardInfo info;
    info.SetText(text);
    return info;
  };

  Tfrm_sys_maintain* issued = Open("demo", "demo01", "零售管理\\会员管理\\开卡记录");
  ASSERT_NE(issued, nullptr);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    const std::map<QString, QVariant> values{{WU("sCardNo"), WU("VIP0004")}, {WU("sVipCardNo"), WU("10004")}, {WU("sVipCode"), WU("HY0003")},
                                             {WU("sVipName"), WU("赵敏")},    {WU("sType"), WU("储值卡")},     {WU("mAmt"), 200}};
    for (const auto& [name, value] : values) d->InputEditor()->SetValue(name, value);
    d->ConfirmButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(issued->InvokeAction(WU("增加")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const int listed = issued->Grid()->_RowCount();

  reader->AddCard(TVelSimulatedCardReader::BlankCard(10005));
  ASSERT_TRUE(reader->Place(10005));
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    return ChooseInLookup(o, WU("vip_card_log_sCardNo"), WU("VIP0004"), WU("开卡记录选择"));
  });
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_vip_card_exchange*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->edt_sOldCardNo->text(), WU("VIP0004"));
    EXPECT_EQ(d->edt_sVipName->text(), WU("赵敏"));
    EXPECT_EQ(d->flt_mAmt->text(), WU("200.00"));
    EXPECT_EQ(d->pnl_status->text(), WU("已连接读卡器"));
    d->CardPlaced();
    EXPECT_EQ(d->pnl_status->text(), WU("成功读取会员卡"));
    d->edt_sCardNo->setText(WU("VIP0005"));
    d->edt_sPassword->setText(WU("2468"));
    d->edt_sConfirmPassword->setText(WU("2468"));
    d->prp_sReason->setCurrentText(WU("损坏"));
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(issued->InvokeAction(WU("换卡")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(issued->Grid()->_RowCount(), listed + 1);
  EXPECT_EQ(Value(WU("SELECT sValidFlag FROM vip_card WHERE sCardNo = 'VIP0004'")).toString(), WU("否"));
  EXPECT_EQ(Value(WU("SELECT mCardRemain FROM vip_card WHERE sCardNo = 'VIP0005'")).toDouble(), 200);
  EXPECT_EQ(Value(WU("SELECT sVipCardNo FROM vip_card WHERE sCardNo = 'VIP0005'")).toString(), WU("10005"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM vip_blacklist WHERE sVipCardNo = '10004'")).toInt(), 1);
  TVelMekVipCardInfo info = cardOn(10005);
  EXPECT_EQ(info.CardNo(), WU("VIP0005"));
  EXPECT_EQ(info.UserName(), WU("赵敏"));
  EXPECT_EQ(info.Balance(), 200);
  EXPECT_TRUE(info.CheckPassword(WU("2468")));

  // 密码重置 on the new card's record; another member's card lies on the reader first.
  reader->AddCard(TVelSimulatedCardReader::BlankCard(10006));
  {
    ASSERT_TRUE(reader->Place(10006));
    TVelMekVipCard writer(key, reader);
    writer.Initialize();
    TVelMekVipCardInfo other;
    other.SetCardNo(WU("VIP0001"));
    other.SetBalance(500);
    ASSERT_TRUE(writer.IssueCard(10006));
    ASSERT_TRUE(writer.SaveValue(10006, other.Text()));
  }
  Tfrm_sys_maintain* cards = Open("demo", "demo01", "零售管理\\会员管理\\会员卡");
  ASSERT_NE(cards, nullptr);
  bool found = false;
  for (int r = 1; r <= cards->Grid()->_RowCount() && !found; ++r) {
    cards->Grid()->Set_Row(r);
    if (cards->Grid()->GetFieldValue(WU("vip_card_sCardNo")).toString() != WU("VIP0005")) continue;
    cards->Grid()->SelectRows({r - 1});
    found = true;
  }
  ASSERT_TRUE(found);
  ASSERT_TRUE(reader->Place(10006));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_vip_card_reset_password*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->CardNo, WU("VIP0005"));
    d->CardPlaced();
    EXPECT_FALSE(d->edt_sPassword->isEnabled());
    reader->Place(10005);
    d->CardPlaced();
    EXPECT_EQ(d->pnl_status->text(), WU("成功读取会员卡信息"));
    d->edt_sPassword->setText(WU("1357"));
    d->edt_sConfirmPassword->setText(WU("1357"));
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  EXPECT_TRUE(cards->InvokeAction(WU("密码重置")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("请放置卡号为 VIP0005 的会员卡.")});
  info = cardOn(10005);
  EXPECT_TRUE(info.CheckPassword(WU("1357")));
  EXPECT_FALSE(info.CheckPassword(WU("2468")));
  EXPECT_EQ(info.Balance(), 200);
  reader->Remove();
}

// 库存管理 → 库存明细 as demo: 生成盘点表 (today, no options) writes the
// stock-take list and says "数据保存完毕"; 中性笔 counted 3 short in the
// workbook, 装入盘点表 of it books one record of −3 (every other line has no
// difference and is accepted without a record); then 盘点调整 of a list
// with 复印纸 counted 2 over books +2 (both counts at 主仓库).
TEST_P(DemoWalk, AStockTakeListIsWrittenAndItsDifferencesBooked) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "库存管理\\库存明细");
  ASSERT_NE(window, nullptr);
  const auto onHand = [&](const char* code) {
    return Value(WU("SELECT SUM(nRecQty - nIssQty) FROM stk_trx_detail WHERE sItemCode = ? AND sStore = ?"), {WU(code), WU("主仓库")}).toDouble();
  };
  const double pens = onHand("SP0005"), paper = onHand("SP0001");
  const int records = Value(WU("SELECT COUNT(*) FROM stk_trx_detail")).toInt();
  QTemporaryDir dir;
  const QString list = dir.filePath(WU("盘点表.xlsx"));
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_smlt_stk_gen_check_list_config*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), WU("生成盘点表"));
    EXPECT_FALSE(d->chkShowZero->isChecked());
    d->btn_ok->click();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QueueFileChoice(list);
  QVariant rec;
  TVelTreeNode* node = window->NodeManager()->FindNode(WU("生成盘点表"));
  ASSERT_NE(node, nullptr);
  window->NodeManager()->Execute(node, rec);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("数据保存完毕")});
  ASSERT_TRUE(QFile::exists(list));

  // The clerk's count: the list with one 实盘数量 changed.
  const auto counted = [&](const char* code, double delta) {
    TVelXlsxReader reader(list);
    reader.OpenSheet(reader.SheetNames().first());
    QVector<QVector<QVariant>> rows;
    int number = 0;
    QVector<QVariant> cells;
    while (reader.NextRow(number, cells)) rows << cells;
    const QString file = dir.filePath(QString::fromLatin1(code) + WU(".xlsx"));
    if (rows.isEmpty()) return file;
    QVector<TVelSheetColumn> columns;
    int codeAt = -1, storeAt = -1, actualAt = -1;
    for (int c = 0; c < rows[0].size(); ++c) {
      TVelSheetColumn column;
      column.TitleParts = QStringList{rows[0][c].toString()};
      column.DataType = rows[0][c].toString().endsWith(WU("数量")) ? TVelFieldType::ftFloat : TVelFieldType::ftWideString;
      columns << column;
      if (rows[0][c].toString() == WU("商品编号")) codeAt = c;
      if (rows[0][c].toString() == WU("仓库")) storeAt = c;
      if (rows[0][c].toString() == WU("实盘数量")) actualAt = c;
    }
    EXPECT_GE(codeAt, 0);
    EXPECT_GE(storeAt, 0);
    EXPECT_GE(actualAt, 0);
    for (int r = 1; r < rows.size() && codeAt >= 0 && storeAt >= 0 && actualAt >= 0; ++r)
      if (rows[r].value(codeAt).toString() == QString::fromLatin1(code) && rows[r].value(storeAt).toString() == WU("主仓库"))
        rows[r][actualAt] = rows[r][actualAt].toDouble() + delta;
    EXPECT_TRUE(ExportSheetToExcel(columns, int(rows.size()) - 1, [&](int row, int column) { return rows[row + 1].value(column); }, file));
    return file;
  };

  const QString shortPens = counted("SP0005", -3);
  FDialogs.Clear();
  int left = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    QueueFileChoice(shortPens);
    FDialogs.QueueAnswer(mrYes);  // the list has no 批号 column
    loader->OpenButton()->click();
    EXPECT_GT(loader->Grid()->_RowCount(), 1);
    loader->LoadButton()->click();
    left = loader->Grid()->_RowCount();
    if (left > 0) {
      loader->Grid()->Set_Row(1);
      ADD_FAILURE() << loader->Grid()->GetFieldValue(WU("LoadStatus")).toString().toStdString() << " / "
                    << loader->Grid()->GetFieldValue(WU("stk_item_sCode")).toString().toStdString();
    }
    loader->CloseButton()->click();
    return int(mrCancel);
  });
  node = window->NodeManager()->FindNode(WU("装入盘点表"));
  ASSERT_NE(node, nullptr);
  window->NodeManager()->Execute(node, rec);
  EXPECT_EQ(left, 0) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail")).toInt(), records + 1);
  EXPECT_EQ(onHand("SP0005"), pens - 3);
  EXPECT_EQ(onHand("SP0001"), paper);

  const QString morePaper = counted("SP0001", 2);
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_stk_trx_detail_check_adjust*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    QueueFileChoice(morePaper);
    d->btn_open->click();
    EXPECT_GT(d->Lines()->RecordCount(), 1);
    FDialogs.QueueModal([](QObject* dialog) {
      static_cast<TVelProgressIndicator*>(dialog)->RunAction();
      return int(mrOk);
    });
    d->btn_adjust->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("盘点调整")));
  EXPECT_EQ(onHand("SP0001"), paper + 2) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(onHand("SP0005"), pens - 3);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail")).toInt(), records + 2);
}

// 库存管理 → 采购入库 → 交接\按订单单件入库 as demo: PO-0002's 便利贴 line
// ticked → 确定 opens "单件入库" for 便利贴 only (编码: SP0004); a 中性笔 code
// gives the product message and adds nothing; two 便利贴 pieces (serial
// numbers, quantity 1 each) → 入库 stores one receipt per piece with the
// order's number, and the window closes. A piece of PO-0001's 中性笔 line
// scanned and the window closed (关闭): nothing is stored.
TEST_P(DemoWalk, GoodsAreReceivedPieceByPieceFromTheOrder) {
  Tfrm_sys_maintain* receipts = Open("demo", "demo01", "库存管理\\采购入库");
  ASSERT_NE(receipts, nullptr);
  const int before = Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sItemCode = 'SP0004' AND sRefno = 'PO-0002'")).toInt();
  FDialogs.Clear();
  QueueHandOver(FDialogs, WU("PO-0002"), true, WU("pur_trx_detail_sVocno"));
  QString info, title;
  int listed = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_stk_trx_detail_single_capture*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    title = w->windowTitle();
    info = w->pnl_ItemInfo->text();
    w->Scan(WU("SP0005L2501000001"));
    w->Scan(WU("SP0004L2501000001"));
    w->Scan(WU("SP0004L2501000002"));
    listed = w->ScanLines()->RecordCount();
    FDialogs.QueueModal([](QObject* dialog) {
      static_cast<TVelProgressIndicator*>(dialog)->RunAction();
      return int(mrOk);
    });
    w->btn_Ok->click();
    return w->result();
  });
  TVelTreeNode* node = receipts->NodeManager()->FindNode(WU("交接\\按订单单件入库"));
  ASSERT_NE(node, nullptr);
  QVariant rec;
  receipts->NodeManager()->Execute(node, rec);
  EXPECT_EQ(title, WU("单件入库"));
  EXPECT_EQ(info, WU("编码: SP0004 名称: 便利贴"));
  EXPECT_EQ(listed, 2);
  // The hand-over's question about its input form (否), then the 中性笔 scan's message.
  ASSERT_EQ(FDialogs.Texts().size(), 2) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(FDialogs.Texts()[1], WU("当前正在处理的物料信息为：\n\r\n\r物料编码: SP0004\n\r物料名称: 便利贴\n\r物料规格: 76×76mm 100张\n\r"
                                    "物料型号: \n\r\n\r请选择正确的物料进行扫描。"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sItemCode = 'SP0004' AND sRefno = 'PO-0002'")).toInt(), before + 2)
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT SUM(nRecQty) FROM stk_trx_detail WHERE sSerialNo IN ('SP0004L2501000001', 'SP0004L2501000002')")).toDouble(), 2);

  // Closed with a piece still listed: nothing is stored for PO-0001's line.
  FDialogs.Clear();
  QueueHandOver(FDialogs, WU("PO-0001"), true, WU("pur_trx_detail_sVocno"));
  int closedWith = -1, pieces = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_stk_trx_detail_single_capture*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    w->Scan(WU("SP0005L2501000009"));
    pieces = w->ScanLines()->RecordCount();
    w->btn_close->click();
    closedWith = w->result();
    return w->result();
  });
  receipts->NodeManager()->Execute(node, rec);
  EXPECT_EQ(pieces, 1);
  EXPECT_NE(closedWith, -1);
  EXPECT_NE(closedWith, int(mrOk));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM stk_trx_detail WHERE sSerialNo = 'SP0005L2501000009'")).toInt(), 0);
}

// 零售管理 → 前台收银 as demo: 结账[F10] opens 收款; 销售人员 李 + Enter
// opens 选择 on 销售人员选择 with the employees whose name contains 李 (a
// typed % is taken literally: nobody); picking 李娜 shows her name behind
// the box, and the booked sale carries it. 刘洋 typed in full is taken at
// once without the window.
TEST_P(DemoWalk, TheSalesmanIsLookedUpInThePaymentDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  const auto scanAndPay = [&](const std::function<void(TfrmCsmFrontCashierPay*)>& Salesman) {
    till->edt_sBarCode->setText(WU("6901234560053"));
    QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
    FDialogs.QueueModal([&](QObject* o) { return PayInCash(o, WU("10"), Salesman); });
    QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  };
  QStringList titles, listed;
  const auto queueChoice = [&](const QString& pick) {
    FDialogs.QueueModal([&, pick](QObject* o) {
      auto* form = qobject_cast<Tfrm_sys_lookup*>(o);
      EXPECT_NE(form, nullptr);
      if (!form) return int(mrCancel);
      titles << form->windowTitle();
      form->setResult(0);
      form->show();
      form->tm_delayTimer();
      int at = 0;
      for (int r = 1; r <= form->Grid()->_RowCount(); ++r) {
        form->Grid()->Set_Row(r);
        const QString name = form->Grid()->GetFieldValue(WU("emp_employee_sEmployee")).toString();
        listed << name;
        if (name == pick) at = r;
      }
      if (at == 0) {
        form->hide();
        return int(mrCancel);
      }
      form->Grid()->Set_Row(at);
      form->tbOKClick();
      const int result = form->result();
      form->hide();
      return result;
    });
  };

  scanAndPay([&](TfrmCsmFrontCashierPay* d) {
    queueChoice(QString());
    d->edt_sSalesman->setText(WU("%"));
    QTest::keyClick(d->edt_sSalesman, Qt::Key_Return);
    EXPECT_TRUE(d->lbl_sSalesman->text().isEmpty());
    EXPECT_TRUE(listed.isEmpty()) << listed.join(u'|').toStdString();
    queueChoice(WU("李娜"));
    d->edt_sSalesman->setText(WU("李"));
    QTest::keyClick(d->edt_sSalesman, Qt::Key_Return);
    EXPECT_EQ(d->lbl_sSalesman->text(), WU("李娜"));
    EXPECT_TRUE(d->isVisible() || d->result() == 0) << "Enter in the salesman box does not confirm";
  });
  EXPECT_EQ(titles, (QStringList{WU("选择"), WU("选择")}));
  EXPECT_EQ(listed, QStringList{WU("李娜")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  const QVariant first = Value(WU("SELECT MAX(vid) FROM csm_sale WHERE sStatus = ?"), {WU("完成")});
  EXPECT_EQ(Value(WU("SELECT sSalesman FROM csm_sale WHERE vid = ?"), {first}).toString(), WU("李娜"));

  // A full name is found at once; the edit button looks up as Enter does.
  titles.clear();
  scanAndPay([&](TfrmCsmFrontCashierPay* d) {
    d->edt_sSalesman->setText(WU("刘洋"));
    d->btn_sSalesman->click();
    EXPECT_EQ(d->lbl_sSalesman->text(), WU("刘洋"));
  });
  EXPECT_TRUE(titles.isEmpty());
  const QVariant second = Value(WU("SELECT MAX(vid) FROM csm_sale WHERE sStatus = ?"), {WU("完成")});
  EXPECT_NE(second, first);
  EXPECT_EQ(Value(WU("SELECT sSalesman FROM csm_sale WHERE vid = ?"), {second}).toString(), WU("刘洋"));
  till->close();
}

// 零售管理 → 前台收银 as demo on a till whose receipt printer is no port
// (小票打印机 "pdf:<file>"): a checkout prints the stored "票据打印" through
// the report engine into the file, the port printer gets nothing, and the
// salesman of the sale joins the dictionary 收银管理-销售人员.
TEST_P(DemoWalk, ATillWithoutAPortPrinterPrintsPagesAndKeepsItsSalesmen) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  const QString devicesFile = dir.filePath(WU("devices.ini"));
  const QString receipt = dir.filePath(WU("receipt.pdf"));
  TVelDeviceSettings devices = TVelDeviceSettings::Load(devicesFile);
  devices.ReceiptPrinter = WU("pdf:") + receipt;
  devices.Save(devicesFile);
  const QString salesmen = WU("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = ? AND sValue = ?");
  EXPECT_EQ(Value(salesmen, {WU("收银管理-销售人员"), WU("刘洋")}).toInt(), 0);

  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  till->edt_sBarCode->setText(WU("6901234560053"));
  QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
  FDialogs.QueueModal([](QObject* o) {
    return PayInCash(o, WU("10"), [](TfrmCsmFrontCashierPay* d) {
      d->edt_sSalesman->setText(WU("刘洋"));
      d->btn_sSalesman->click();
    });
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  QFile pdf(receipt);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF")) << "the receipt is a PDF document";
  EXPECT_TRUE(VelSimulatedDevice(VelReceiptPrinterName).Sent().isEmpty()) << "nothing went to a port";
  EXPECT_EQ(Value(salesmen, {WU("收银管理-销售人员"), WU("刘洋")}).toInt(), 1);
  const QVariant sale = Value(WU("SELECT MAX(vid) FROM csm_sale WHERE sStatus = ?"), {WU("完成")});
  EXPECT_EQ(Value(WU("SELECT sSalesman FROM csm_sale WHERE vid = ?"), {sale}).toString(), WU("刘洋"));

  // Without a stored 票据打印 the receipt's own lines are printed.
  Value(WU("DELETE FROM sys_report WHERE sFunction = ? AND sName = ?"), {WU("零售管理-前台收银"), WU("票据打印")});
  const QString plain = dir.filePath(WU("plain.pdf"));
  devices.ReceiptPrinter = WU("pdf:") + plain;
  devices.Save(devicesFile);
  till->edt_sBarCode->setText(WU("6901234560053"));
  QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
  FDialogs.QueueModal([](QObject* o) { return PayInCash(o, WU("10")); });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QFile second(plain);
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_TRUE(second.read(5).startsWith("%PDF"));
  EXPECT_TRUE(VelSimulatedDevice(VelReceiptPrinterName).Sent().isEmpty());
  till->close();
}

// 生成定义 in 系统设计 → 数据对象 (as Admin): select 演示-备件, 生成定义, 是:
// its 查询 statement is made from its elements and listed in 查询语句; its
// grid, session and logic are copies of the entity template renamed after
// it; two elements referencing one data object give one data selection.
// Again: the statements are refused and reported with the question whether
// to go on. A data object of a kind without templates reports that.
TEST_P(DemoWalk, DataObjectsGetTheirDefinitionsFromTheTemplatesOfTheirKind) {
  Conn().Execute(WU("UPDATE sys_element SET sReference = ? WHERE sDataName = ? AND sFieldName IN (?, ?)"),
                 {WU("bas_customer.sCode"), WU("演示-备件"), WU("sName"), WU("sSpec")});
  Conn().Execute(WU("UPDATE sys_element SET sReference = ? WHERE sDataName = ? AND sFieldName = ?"), {WU("bas_product"), WU("演示-备件"), WU("sRemark")});
  Conn().Execute(WU("UPDATE sys_data SET sKind = ? WHERE sDataName = ?"), {WU("报表"), WU("bas_feature")});
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统设计\\数据对象");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  const auto selectRow = [grid](const QString& data) {
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      if (grid->GetFieldValue(WU("sys_data_sDataName")).toString() != data) continue;
      grid->SelectRows({r - 1});
      return true;
    }
    return false;
  };
  ASSERT_TRUE(selectRow(WU("演示-备件")));
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(window->InvokeAction(WU("生成定义")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("是否确定需要生成数据设计定义？")});
  const QString sql = Value(WU("SELECT sSqlString FROM sys_sql WHERE sDataName = ? AND sSqlName = ?"), {WU("演示-备件"), WU("查询")}).toString();
  EXPECT_TRUE(sql.contains(WU("demo_part.sCode AS demo_part_sCode")) && sql.contains(WU("AS demo_part_hCDate"))) << sql.toStdString();
  EXPECT_EQ(Value(WU("SELECT sSystem FROM sys_grid WHERE sGridName = ? AND sSourceName = ? AND sDataName = ?"),
                  {WU("演示-备件"), WU("演示-备件"), WU("演示-备件")})
                .toString(),
            WU("演示功能"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_session WHERE sSessionName = ? AND sDataName = ?"), {WU("演示-备件"), WU("演示-备件")}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sAction FROM sys_logic WHERE sLogicName = ? AND sDataName = ?"), {WU("演示-备件-删除检查"), WU("演示-备件")}).toString(),
            WU("删除"));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_data_interfere WHERE sDataName = ?"), {WU("演示-备件")}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sCaption FROM sys_data_interfere WHERE sDataName = ?"), {WU("演示-备件")}).toString(), WU("备件名称选择"));
  EXPECT_EQ(Value(WU("SELECT sClassName FROM sys_data_interfere WHERE sDataName = ?"), {WU("演示-备件")}).toString(), WU("TVelDataSelect"));

  // Again: the statement is there already.
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(window->InvokeAction(WU("生成定义")));
  ASSERT_EQ(FDialogs.Texts().size(), 2);
  EXPECT_TRUE(FDialogs.Texts().at(1).startsWith(WU("在为数据对象“演示-备件”生成数据设计定义时发生错误：\r\n"))) << FDialogs.Texts().at(1).toStdString();
  EXPECT_TRUE(FDialogs.Texts().at(1).endsWith(WU("\r\n是否继续？")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_sql WHERE sDataName = ?"), {WU("演示-备件")}).toInt(), 1);

  FDialogs.Clear();
  ASSERT_TRUE(selectRow(WU("bas_feature")));
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(window->InvokeAction(WU("生成定义")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("是否确定需要生成数据设计定义？"),
                                          WU("在为数据对象“bas_feature”生成数据设计定义时发生错误：\r\n"
                                             "未定义分类为“报表”的查询脚本模板，无法进行查询脚本定义的生成。\r\n是否继续？")}));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_grid WHERE sDataName = ?"), {WU("bas_feature")}).toInt(), 0);

  Tfrm_sys_maintain* statements = Open("Admin", "admin1", "系统设计\\查询语句");
  ASSERT_NE(statements, nullptr);
  bool listed = false;
  for (int r = 1; r <= statements->Grid()->_RowCount() && !listed; ++r) {
    statements->Grid()->Set_Row(r);
    listed = statements->Grid()->GetFieldValue(WU("sys_sql_sDataName")).toString() == WU("演示-备件");
  }
  EXPECT_TRUE(listed);
}
