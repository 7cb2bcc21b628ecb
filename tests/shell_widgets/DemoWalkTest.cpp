// The walk through README's 试一试: each test does what one paragraph says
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
#include "reports/widgets/sys_attach_file_mtn_frm.h"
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
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "statements/widgets/VelGauge.h"
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_message_frm.h"
#include "workflow/widgets/sys_data_share_frm.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_function_flow_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"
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
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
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
    e->SetValue(WU("sPeriodYear"), WU("2032"));
    e->SetValue(WU("sPeriodNo"), WU("01"));
    e->SetValue(WU("sPeriodName"), WU("2032年01期"));
    dates(e, "2032-01-31", "2032-01-01");
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("结束日期不能早于开始日期。")});
    EXPECT_EQ(e->GetValue(WU("sPeriodName")).toString(), WU("2032年01期"));
    dates(e, "2032-01-01", "2032-01-31");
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
    if (grid->GetFieldValue(WU("sys_period_sPeriodName")).toString() == WU("2032年01期")) break;
  }
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    dates(d->InputEditor(), "2032-02-01", "2032-01-15");
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{WU("结束日期不能早于开始日期。")});
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("修改")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_period WHERE sPeriodName = '2032年01期' AND dEndDate > dBeginDate")).toInt(), 1);
}

// 经营分析 → 关键指标 as demo: 200 ms after the window shows, the fifteen
// meters fill one after the other; the large month meter's hint names
// 月度合同签订量; 刷新 counts again.
TEST_P(DemoWalk, KeyFigureDashboardFillsItsFifteenMeters) {
  auto* w = dynamic_cast<Tfrm_kemrolds_gauges*>(OpenAny("demo", "demo01", "经营分析\\关键指标"));
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Meter(WU("mtr_bkzs_year"))->toolTip().isEmpty(); }, 15000));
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
      if (w->VoucherDetail()) EXPECT_EQ(VarToRecordset(w->VoucherDetail()->Recordset())->RecordCount(), lines);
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
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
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
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_attach_file_mtn*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), WU("附件 (销售管理-销售订单)"));
    w->UploadAction()->trigger();  // the file chooser comes next
    for (int i = 0; i < w->List()->topLevelItemCount(); ++i) listed << w->List()->topLevelItem(i)->text(0);
    w->List()->topLevelItem(2)->setSelected(true);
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
  ASSERT_EQ(FDialogs.LocalFiles().size(), 1);
  EXPECT_EQ(QFileInfo(FDialogs.LocalFiles().first()).fileName(), WU("送货单.txt"));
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
  const auto chooseFolder = [&] {
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_directory_sel*>(o);
      if (!d) return int(mrCancel);
      d->SetSelectedPath(folder.path());
      return int(mrOk);
    });
  };

  Tfrm_sys_file_mtn* window = openStore("demo", "demo01");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 4) << FDialogs.Texts().join(u'|').toStdString() << Value(WU("SELECT COUNT(*) FROM sys_file")).toInt();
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
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TVelRptPreviewDialog*>(o);
    if (!d) return int(mrCancel);
    for (int p = 0; p < d->Preview()->PageCount(); ++p) text += d->Preview()->Pages()->PageText(p);
    FDialogs.QueueModal([&](QObject* f) {
      auto* fd = qobject_cast<QFileDialog*>(f);
      if (!fd) return int(mrCancel);
      fd->selectFile(dir.filePath(WU("销售订单")));
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(d->ExportPages(TVelRptExportKind::Pdf));
    return int(QDialog::Accepted);
  });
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

TEST_P(DemoWalk, CustomerListPrintsEveryCustomerByArea) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售流程\\客户资料");
  ASSERT_NE(window, nullptr);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->rdoAll->setChecked(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  QString text;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TVelRptPreviewDialog*>(o);
    if (!d) return int(mrCancel);
    for (int p = 0; p < d->Preview()->PageCount(); ++p) text += d->Preview()->Pages()->PageText(p);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(window->InvokeAction(WU("打印")));
  EXPECT_TRUE(text.contains(WU("客户清单"))) << FDialogs.Texts().join(u'|').toStdString();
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
  const auto press = [&](const std::function<void(Tfrm_sys_data_loader&)>& work) {
    FDialogs.QueueModal([&](QObject* o) {
      auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
      EXPECT_NE(loader, nullptr);
      if (!loader) return int(mrCancel);
      EXPECT_EQ(loader->windowTitle(), WU("数据装入"));
      FDialogs.QueueModal([&](QObject* f) {
        auto* d = qobject_cast<QFileDialog*>(f);
        EXPECT_NE(d, nullptr);
        if (!d) return int(mrCancel);
        d->selectFile(file);
        return int(mrOk);
      });
      loader->OpenButton()->click();
      work(*loader);
      loader->CloseButton()->click();
      return int(mrCancel);
    });
    QToolButton* button = window->ButtonManager()->Button(WU("装入"));
    ASSERT_NE(button, nullptr);
    button->click();
  };
  press([&](Tfrm_sys_data_loader& loader) {
    EXPECT_EQ(loader.Grid()->_RowCount(), 4);
    EXPECT_EQ(loader.Grid()->Columns().value(2).Title, WU("装入状态"));
    loader.LoadButton()->click();
    ASSERT_EQ(loader.Grid()->_RowCount(), 1);
    EXPECT_EQ(loader.Grid()->GetFieldValue(WU("bas_product_sCode")).toString(), WU("CW0002"));
    EXPECT_EQ(loader.Grid()->GetFieldValue(WU("LoadStatus")).toString(), WU("第 3 行 F 列“标准售价”：不是数字"));
  });
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("将列表中的数据导入到数据库中吗?"), WU("数据导入完毕")}));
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
  const auto press = [&](bool overwrite) {
    FDialogs.QueueModal([&, overwrite](QObject* o) {
      auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
      EXPECT_NE(loader, nullptr);
      if (!loader) return int(mrCancel);
      loader->OpenFile(file);
      EXPECT_EQ(loader->Grid()->_RowCount(), 3);
      if (overwrite)
        FDialogs.QueueModal([&](QObject* b) {
          auto* box = qobject_cast<Tfrm_sys_message_box*>(b);
          EXPECT_NE(box, nullptr);
          if (!box) return int(mrCancel);
          ++questions;
          EXPECT_EQ(box->MessageLabel->text(), WU("当前记录已经存在，是否需要覆盖？"));
          box->NoMoreCheck->setChecked(true);
          box->YesButton->click();
          return box->result();
        });
      loader->LoadButton()->click();
      EXPECT_EQ(loader->Grid()->_RowCount(), 0);
      return int(mrCancel);
    });
    QToolButton* button = window->ButtonManager()->Button(WU("装入"));
    ASSERT_NE(button, nullptr);
    button->click();
  };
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

  window = Open("demo", "demo01", "人事管理\\员工排班");
  ASSERT_NE(window, nullptr);
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  FDialogs.QueueModal([&](QObject* o) {
    auto* picker = qobject_cast<TfrmAtmScheduleGenSelect*>(o);
    EXPECT_NE(picker, nullptr);
    if (!picker) return int(mrCancel);
    for (int r = 0; r < picker->grd_sys_lookup->rowCount(); ++r)
      if (picker->grd_sys_lookup->item(r, 1)->text() == WU("刘洋")) picker->SetTicked(r, true);
    picker->btn_ok->click();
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
  EXPECT_TRUE(window->InvokeAction(WU("排班")));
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
  EXPECT_TRUE(window->InvokeAction(WU("员工换班")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("对于员工排班的调整完成，请刷新当前列表查看调整后的结果。")});
  EXPECT_EQ(Value(WU("SELECT sEmpName FROM atm_schedule WHERE dTrxDate = ? AND sShiftName = ?"), {monday.toString(Qt::ISODate), WU("夜班")}).toString(),
            WU("陈刚"));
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
    EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM atm_checkin")).toInt(), 18);
  }
  EXPECT_EQ(Value(WU("SELECT sKind FROM atm_checkin WHERE sEmpCode = 'E002' AND tTrxTime = '21:04:19' AND dTrxDate = '2026-12-07'")).toString(),
            WU("刷卡形成"));
}

// 人事管理 → 打卡记录 → 打卡处理 as demo over one day of 张伟's 早班 with
// punches at 08:35, 12:02, 12:58 and 17:31: "打卡处理完成：N 个排班。" (every schedule of the
// day), 考勤结果 says 迟到 5 minutes; a punch no schedule takes is marked
// 禁用/异常 by the log-on user.
TEST_P(DemoWalk, PunchesAreJudgedByTheirSchedules) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\打卡记录");
  ASSERT_NE(window, nullptr);
  TVelRecordsetPtr first = Conn().Query(WU("SELECT dTrxDate FROM atm_schedule WHERE sEmpCode = 'E003' AND sShiftName = ? ORDER BY dTrxDate"), {WU("早班")});
  ASSERT_FALSE(first->IsEmpty());
  first->First();
  const QString day = first->AsString(0).left(10);
  const QDate date = QDate::fromString(day, Qt::ISODate);
  // 早班 is punched four times (两班考勤): on, out and back for the rest, off.
  for (const auto& [d, t] : {std::pair{day, "08:35:00"}, std::pair{day, "12:02:00"}, std::pair{day, "12:58:00"}, std::pair{day, "17:31:00"},
                             std::pair{day, "03:00:00"}})
    Conn().Execute(WU("INSERT INTO atm_checkin (sEmpCode, sEmpName, dTrxDate, tTrxTime) VALUES ('E003', ?, ?, ?)"), {WU("张伟"), d, WU(t)});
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
  EXPECT_EQ(Value(WU("SELECT nLateMinute FROM atm_result WHERE sEmpCode = 'E003' AND dTrxDate = ?"), {day}).toInt(), 5);
  EXPECT_EQ(Value(WU("SELECT sStatus FROM atm_checkin WHERE tTrxTime = '03:00:00'")).toString(), WU("禁用"));
  EXPECT_EQ(Value(WU("SELECT sCheckPerson FROM atm_checkin WHERE tTrxTime = '03:00:00'")).toString(), WU("演示用户"));
  EXPECT_EQ(Value(WU("SELECT sShiftName FROM atm_checkin WHERE tTrxTime = '08:35:00'")).toString(), WU("早班"));
}

// 人事管理 → 日考勤 → 日考勤生成 as demo for last month ("考勤期间"): one row
// per employee, 张伟 with one late morning and no full attendance; 考勤工资 →
// 工资计算 for the same period gives his 迟到扣款 at the rate 20.
TEST_P(DemoWalk, DailyAttendanceAndPayOfAPeriod) {
  const QDate month = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
  TVelRecordsetPtr period = Conn().Query(WU("SELECT sPeriodYear, sPeriodNo FROM sys_period WHERE dBeginDate = ?"), {month.toString(Qt::ISODate)});
  ASSERT_FALSE(period->IsEmpty());
  period->First();
  const QString year = period->AsString(0), no = period->AsString(1);
  TVelRecordsetPtr first = Conn().Query(WU("SELECT dTrxDate FROM atm_schedule WHERE sEmpCode = 'E003' AND dTrxDate >= ? ORDER BY dTrxDate"),
                                        {month.toString(Qt::ISODate)});
  ASSERT_FALSE(first->IsEmpty());
  first->First();
  const QString day = first->AsString(0).left(10);
  for (const char* t : {"08:35:00", "12:02:00", "12:58:00", "17:31:00"})
    Conn().Execute(WU("INSERT INTO atm_checkin (sEmpCode, sEmpName, dTrxDate, tTrxTime) VALUES ('E003', ?, ?, ?)"), {WU("张伟"), day, WU(t)});
  auto choosePeriod = [&](const char* caption) {
    FDialogs.QueueModal([&, caption](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_period_select*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), WU(caption));
      for (int i = 0; i < d->YearList()->Items()->Count(); ++i)
        if (d->YearList()->Items()->Strings(i) == year) d->YearList()->SetItemIndex(i);
      d->YearChange();
      for (int i = 0; i < d->NoList()->Items()->Count(); ++i)
        if (d->NoList()->Items()->Strings(i) == no) d->NoList()->SetItemIndex(i);
      d->NoChange();
      return int(mrOk);
    });
  };
  Tfrm_sys_maintain* window = Open("demo", "demo01", "人事管理\\日考勤");
  ASSERT_NE(window, nullptr);
  choosePeriod("考勤期间");
  EXPECT_TRUE(window->InvokeAction(WU("日考勤生成")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("日考勤生成完成：7 名员工。")});
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 7);
  EXPECT_EQ(Value(WU("SELECT nLateTimes FROM atm_daily WHERE sEmpCode = 'E003' AND sPeriodYear = ? AND sPeriodNo = ?"), {year, no}).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT sFullAttendance FROM atm_daily WHERE sEmpCode = 'E003'")).toString(), WU("否"));
  CloseMain(FMain);
  FDialogs.Clear();

  window = Open("demo", "demo01", "人事管理\\考勤工资");
  ASSERT_NE(window, nullptr);
  choosePeriod("业务期间");
  EXPECT_TRUE(window->InvokeAction(WU("工资计算")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("考勤工资计算完成：7 名员工。")});
  EXPECT_EQ(window->Grid()->Model()->rowCount(), 28);
  EXPECT_DOUBLE_EQ(Value(WU("SELECT mAmt FROM atm_salary WHERE sEmpCode = 'E003' AND sItem = ?"), {WU("迟到扣款")}).toDouble(), 20.0);
}

}  // namespace

VEL_INSTANTIATE_DB_TEST(DemoWalk);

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
  if (pg) EXPECT_FALSE(stored.contains(pg->Password()));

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
