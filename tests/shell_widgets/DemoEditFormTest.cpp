// The record form of 演示功能 → 编辑示例 as the demo user opens it with 增加
// from velmor-desktop, on both engines: every service of the record editors
// is wired in it (the "$d" default, the numbering button, the formula of
// 金额, the lookup of 客户 into 客户资料, the 追溯 button on the sheets of
// 客户资料 and the serial-port settings of 串口设置), and what they fill in
// is stored by 确定.
#include "ShippedDemoSuite.h"
#include "MainWindowDriver.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelClock.h"
#include "controls/VelEdit.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/sys_serial_port_config_frm.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelSheetManager.h"
#include "runtime/widgets/sys_edit_trace_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace DemoEditFormTest {

QString EU(const char* utf8) { return QString::fromUtf8(utf8); }

// The button of an edit whose style and glyph match (null when none).
TEditButton* ButtonOf(QWidget* Control, TEditButtonStyle Style, TGlyphKind Glyph = gkCustom) {
  auto* edit = qobject_cast<TVelEdit*>(Control);
  if (!edit) return nullptr;
  for (int i = 0; i < edit->_EditButtons()->Count(); ++i) {
    TEditButton* b = edit->_EditButtons()->GetButton(i);
    if (b->_Style() == Style && (Style != ebsGlyph || b->_GlyphKind() == Glyph)) return b;
  }
  return nullptr;
}

void Click(TEditButton* Button) {
  bool handled = false;
  Button->_OnClick()(Button->EditControl(), handled);
}

void SelectText(QComboBox* Box, const char* Text) { Box->setCurrentIndex(Box->findText(EU(Text))); }

class DemoEditFormTest : public TVelShippedDemoSuiteTest {};

TEST_P(DemoEditFormTest, TheRecordFormUsesEveryEditorService) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, EU("演示功能\\编辑示例")); });
  ASSERT_NE(window, nullptr);
  const int orders = Conn().QueryValue(EU("SELECT COUNT(*) FROM sal_order WHERE sCustomerCode = 'KH0003'")).toInt();
  const int customers = Conn().QueryValue(EU("SELECT COUNT(*) FROM bas_customer")).toInt();
  ASSERT_GT(orders, 0);

  bool reached = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    reached = true;
    TVelInputEditor* e = d->InputEditor();

    // Defaults: "$d" is today by the program clock, 颜色 its fixed text.
    EXPECT_EQ(e->GetValue(EU("dDate")).toDate(), VelToday());
    EXPECT_EQ(e->GetValue(EU("sColor")).toString(), EU("红"));

    // Numbering: the button beside 编号 takes the next number of the rule.
    TEditButton* number = ButtonOf(e->Control(EU("sCode")), ebsEllipsis);
    EXPECT_NE(number, nullptr);
    if (number) Click(number);
    EXPECT_EQ(e->GetValue(EU("sCode")).toString(), EU("BJ0003"));
    e->SetValue(EU("sName"), EU("服务示例"));

    // Formula: 金额 = 数量 × 单价, worked out when 金额 is entered.
    e->SetValue(EU("nQty"), 3);
    e->SetValue(EU("nPrice"), 2.5);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(e->Control(EU("nAmount")), &in);
    EXPECT_DOUBLE_EQ(e->GetValue(EU("nAmount")).toDouble(), 7.5);

    // Lookup: a customer code typed in 客户 and Enter fill 客户 and 客户名称.
    QWidget* customer = e->Control(EU("sCustomerCode"));
    e->SetValue(EU("sCustomerCode"), EU("kh0003"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, EU("\r"));
    QApplication::sendEvent(customer, &enter);
    EXPECT_EQ(e->GetValue(EU("sCustomerCode")).toString(), EU("KH0003"));
    const QString name = Conn().QueryValue(EU("SELECT sName FROM bas_customer WHERE sCode = 'KH0003'")).toString();
    EXPECT_EQ(e->GetValue(EU("sCustomerName")).toString(), name);

    // 追溯: the sheets of 客户资料, the customer's orders first; a
    // double-click on a row of 全部客户 brings its code back.
    TEditButton* trace = ButtonOf(customer, ebsPlus);
    EXPECT_NE(trace, nullptr);
    QString picked;
    FDialogs.QueueModal([&](QObject* t) {
      auto* form = qobject_cast<Tfrm_sys_edit_trace*>(t);
      EXPECT_NE(form, nullptr);
      if (!form) return int(mrCancel);
      EXPECT_EQ(form->windowTitle(), EU("字段追溯"));
      TVelSheetManager* sheets = form->SheetManager();
      EXPECT_EQ(sheets->PageControl()->count(), 2);
      EXPECT_EQ(sheets->PageControl()->tabText(0), EU("销售订单"));
      EXPECT_EQ(sheets->PageControl()->tabText(1), EU("全部客户"));
      TVelDBGrid* grid = sheets->ActiveGrid();
      EXPECT_NE(grid, nullptr);
      if (!grid) return int(mrCancel);
      EXPECT_EQ(grid->RowCount(), orders);
      const int billNo = grid->FindColumnByFieldName(EU("sal_order_sBillNo"));
      EXPECT_GE(billNo, 0);
      if (billNo >= 0) { EXPECT_EQ(grid->Columns()[billNo].Title, EU("订单号")); }
      EXPECT_EQ(TVelParameters(sheets->RetParamStr()).GetValue(EU("sal_order_sCustomerCode")).toString(), EU("KH0003"));

      sheets->PageControl()->setCurrentIndex(1);
      grid = sheets->ActiveGrid();
      EXPECT_EQ(grid->RowCount(), customers);
      grid->Set_Row(2);
      picked = TVelParameters(sheets->RetParamStr()).GetValue(EU("bas_customer_sCode")).toString();
      QTableView* view = grid->DBGrid()->View();
      Q_EMIT view->doubleClicked(view->model()->index(1, grid->FindColumnByFieldName(EU("bas_customer_sCode"))));
      return form->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    if (trace) Click(trace);
    EXPECT_FALSE(picked.isEmpty());
    EXPECT_NE(picked, EU("KH0003"));
    EXPECT_EQ(e->GetValue(EU("sCustomerCode")).toString(), picked);

    // 串口设置 is read-only; its button opens "通讯参数配置".
    QWidget* serial = e->Control(EU("sSerial"));
    EXPECT_TRUE(qobject_cast<TVelEdit*>(serial) && qobject_cast<TVelEdit*>(serial)->isReadOnly());
    TEditButton* settings = ButtonOf(serial, ebsGlyph, gkGloss);
    EXPECT_NE(settings, nullptr);
    FDialogs.QueueModal([&](QObject* s) {
      auto* form = qobject_cast<Tfrm_sys_serial_port_config*>(s);
      EXPECT_NE(form, nullptr);
      if (!form) return int(mrCancel);
      EXPECT_EQ(form->windowTitle(), EU("通讯参数配置"));
      SelectText(form->cboRate, "9600");
      SelectText(form->cboParity, "偶数");
      SelectText(form->cboDataBit, "8");
      SelectText(form->cboStopBit, "1");
      form->btn_ok->click();
      return form->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    if (settings) Click(settings);
    const QString config = e->GetValue(EU("sSerial")).toString();
    EXPECT_TRUE(config.contains(EU("<rate>9600</rate>"))) << config.toStdString();

    // 确定 stores what the services filled in.
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(EU("增加")));
  EXPECT_TRUE(reached);
  TVelRecordsetPtr row = Conn().Query(EU("SELECT sCustomerCode, nAmount, sSerial FROM demo_edit WHERE sCode = 'BJ0003'"));
  ASSERT_EQ(row->RecordCount(), 1);
  EXPECT_FALSE(row->AsString(0).isEmpty());
  EXPECT_DOUBLE_EQ(row->AsFloat(1), 7.5);
  EXPECT_TRUE(row->AsString(2).contains(EU("<parity>偶数</parity>"))) << row->AsString(2).toStdString();
  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

VEL_INSTANTIATE_DB_TEST(DemoEditFormTest);

}  // namespace DemoEditFormTest
