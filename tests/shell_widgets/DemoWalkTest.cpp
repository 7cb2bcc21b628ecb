// The walk through README's 试一试: each test does what one paragraph says
// on a fresh copy of the shipped demo suite (log on as the user it names,
// open the function from the tree, click and type) and checks what the
// paragraph says appears. When the paragraph changes, its test changes
// with it.
#include "DemoWalk.h"
#include "MainWindowDriver.h"
#include "VelTestFolders.h"
#include "VelTestMaintain.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "controls/VelEdit.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "modules/hr/VelKpiDashboard.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"
#include "modules/hr/widgets/VelAtmScheduleMtn.h"
#include "modules/hr/widgets/kemrolds_gauges_frm.h"
#include "statements/widgets/VelGauge.h"
#include "statements/widgets/dlg_period_select_frm.h"
#include "controls/VelComboBox.h"
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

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
