// The till's line grid on the demo suite comes from the function's grid
// definition 前台GRID: a changed definition (a title, an added column, a
// hidden one) changes the grid, a removed one keeps the till from opening
// with the schema's own message, and a text matching several products
// offers them in the look-up window of 零售管理-商品选择.
#include "DemoWalk.h"
#include "MainWindowDriver.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/CsmFrontCashier_frm.h"
#include "modules/trade/widgets/CsmReturn_frm.h"
#include "platform/ado/VelConnection.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stores Change's version of the design of a function.
void ChangeDesign(TVelConnection& c, const char* Function, const std::function<void(QString&)>& Change) {
  const QString function = WU(Function);
  QString xml = VelDecodeStoredScript(c.QueryValue(WU("SELECT oContent FROM sys_function WHERE sFunction = ?"), {function}).toByteArray());
  ASSERT_TRUE(xml.contains(WU("前台GRID")));
  Change(xml);
  c.Execute(WU("UPDATE sys_function SET oContent = ? WHERE sFunction = ?"), {VelEncodeStoredScript(xml), function});
}

void Replace(QString& Xml, const QString& From, const QString& To) {
  EXPECT_TRUE(Xml.contains(From)) << From.toStdString();
  Xml.replace(From, To);
}

void Enter(QLineEdit* Box, const QString& Text) {
  Box->setText(Text);
  QTest::keyClick(Box, Qt::Key_Return);
}

}  // namespace

// 前台GRID with 商品名称 titled 品名, 批号 hidden and 单位 added: the till
// and the return window both show exactly those columns.
TEST_P(DemoWalk, TheTillsLinesFollowTheirGridDefinition) {
  const auto change = [](QString& xml) {
    Replace(xml, WU("Caption=\"商品名称\" DataType"), WU("Caption=\"品名\" DataType"));
    Replace(xml, WU("<Column Name=\"$Table_sRotno\""), WU("<Column Visible=\"否\" Name=\"$Table_sRotno\""));
    Replace(xml, WU("<Column Name=\"$Table_mTotalAmt\""),
            WU("<Column Name=\"$Table_sItemUom\" Caption=\"单位\" DataType=\"字符串\" Width=\"40\" Length=\"20\"/>"
               "<Column Name=\"$Table_mTotalAmt\""));
  };
  ChangeDesign(Conn(), "零售管理-前台收银", change);
  ChangeDesign(Conn(), "零售管理-客户退货", change);
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  const QStringList titles{WU("商品编号"), WU("品名"), WU("规格"), WU("单价"), WU("数量"),
                           WU("折扣价"),   WU("折让金额"), WU("单位"), WU("实收金额")};
  EXPECT_EQ(TillTitles(till), titles);
  Enter(till->edt_sBarCode, WU("6901234560053"));
  ASSERT_EQ(TillRows(till), 1);
  EXPECT_EQ(TillCell(till, 0, "sItemName"), WU("中性笔"));
  EXPECT_EQ(TillCell(till, 0, "sItemUom"), WU("支"));
  till->close();

  ASSERT_TRUE(LogOn("demo", "demo01"));
  TfrmCsmReturn* desk = OpenReturnDesk();
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(TillTitles(desk), titles);
}

// Without 前台GRID the till does not open: the schema's message is shown.
TEST_P(DemoWalk, ATillWithoutItsGridDefinitionDoesNotOpen) {
  ChangeDesign(Conn(), "零售管理-前台收银", [](QString& xml) {
    const qsizetype from = xml.indexOf(WU("<Grids>"));
    const qsizetype to = xml.indexOf(WU("</Grids>"));
    ASSERT_GE(from, 0);
    ASSERT_GT(to, from);
    xml.remove(from, to + 8 - from);
  });
  ASSERT_TRUE(LogOn("demo", "demo01"));
  QTreeWidgetItem* node = FunctionNode(*FMain, WU("零售管理\\前台收银"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*FMain, node);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("未找到当前功能的GRID定义信息。")});
  for (QWidget* w : FMain->FunctionManager()->OpenedForms()) EXPECT_EQ(dynamic_cast<TfrmCsmFrontCashier*>(w), nullptr);
}

// 中性笔 names three products and is no code or barcode: the look-up window
// of 零售管理-商品选择 lists just those three; the two ticked are added, and
// closing the window adds nothing.
TEST_P(DemoWalk, AnEntryMatchingSeveralProductsOffersThemToTick) {
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  QStringList listed;
  FDialogs.QueueModal([&](QObject* o) {
    auto* lookup = qobject_cast<Tfrm_sys_lookup*>(o);
    EXPECT_NE(lookup, nullptr);
    if (!lookup) return int(mrCancel);
    EXPECT_EQ(lookup->windowTitle(), WU("商品选择"));
    lookup->setResult(0);
    lookup->show();
    lookup->tm_delayTimer();
    TVELDBGrids* grid = lookup->Grid();
    for (int r = 1; r <= grid->_RowCount(); ++r) {
      grid->Set_Row(r);
      const QString code = grid->GetFieldValue(WU("bas_product_sCode")).toString();
      listed << code;
      if (code == WU("SP0005") || code == WU("SP0023")) grid->SetFieldValue(WU("selectcol"), true);
    }
    lookup->tbOKClick();
    const int result = lookup->result();
    lookup->hide();
    return result;
  });
  Enter(till->edt_sBarCode, WU("中性笔"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  listed.sort();
  EXPECT_EQ(listed, (QStringList{WU("SP0005"), WU("SP0006"), WU("SP0023")}));
  ASSERT_EQ(TillRows(till), 2);
  EXPECT_EQ(TillCell(till, 0, "sItemCode"), WU("SP0005"));
  EXPECT_EQ(TillCell(till, 1, "sItemCode"), WU("SP0023"));
  EXPECT_TRUE(till->edt_sBarCode->text().isEmpty());

  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });
  Enter(till->edt_sBarCode, WU("中性笔"));
  EXPECT_EQ(TillRows(till), 2);
  till->close();
}
