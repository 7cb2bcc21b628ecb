// 打印 of a function window on the shipped demo suite, both engines: the
// range of rows, confirmed vouchers only when the system parameter says
// so, and the report's preview on what remains.
#include "MainWindowDriver.h"
#include "ShippedDemoSuite.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/sys_report_print_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ReportPrintTest {

QString U(const char* s) { return QString::fromUtf8(s); }

class ReportPrintOnDemo : public TVelShippedDemoSuiteTest {
protected:
  void TearDown() override {
    CloseMain(FMain);
    TVelShippedDemoSuiteTest::TearDown();
  }
  // 打印 → 销售订单 with the range given; the text of the preview's pages.
  QString PrintOrders(Tfrm_sys_maintain* Window, bool All) {
    FDialogs.QueueModal([All](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
      if (!d) return int(mrCancel);
      d->lvItems->topLevelItem(0)->setSelected(true);
      (All ? d->rdoAll : d->rdoSelected)->setChecked(true);
      d->btnOK->click();
      return d->ModalResult();
    });
    FDialogs.QueueModal([](QObject*) { return int(mrOk); });  // 报表会话
    QString text;
    FDialogs.QueueModal([&text](QObject* o) {
      auto* d = qobject_cast<TVelRptPreviewDialog*>(o);
      if (!d) return int(mrCancel);
      for (int p = 0; p < d->Preview()->PageCount(); ++p) text += d->Preview()->Pages()->PageText(p);
      return int(QDialog::Accepted);
    });
    EXPECT_TRUE(Window->InvokeAction(U("打印")));
    return text;
  }
  QStringList Bills(const char* Where) {
    QStringList out;
    const TVelRecordsetPtr rs = Conn().Query(U("SELECT sBillNo FROM sal_order WHERE %1").arg(U(Where)));
    for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0);
    return out;
  }
  std::unique_ptr<Tfrm_App_Main> FMain;
};

// "全部打印" prints every order; with the function parameter
// "销售管理.只能打印确认状态的单据" = 是 only
// the confirmed ones ("2-确认"), each re-read with all its lines.
TEST_P(ReportPrintOnDemo, OnlyConfirmedVouchersPrintWhenTheParameterSaysSo) {
  const QStringList confirmed = Bills("sStatus = '2-确认'"), others = Bills("sStatus <> '2-确认'");
  ASSERT_FALSE(confirmed.isEmpty());
  ASSERT_FALSE(others.isEmpty());
  for (bool only : {false, true}) {
    SCOPED_TRACE(only ? "confirmed only" : "all");
    if (only)
      Conn().Execute(U("INSERT INTO sys_function_param (sFunction, sSystem, sName, sValue) VALUES (?, ?, ?, ?)"),
                     {U("销售管理-销售订单"), U("销售管理"), U("只能打印确认状态的单据"), U("是")});
    CloseMain(FMain);
    Tfrm_sys_maintain* window = OpenAs(FMain, U("Admin"), U("admin1"), [](Tfrm_App_Main& m) {
      return FunctionNode(m, U("销售管理\\销售订单"));
    });
    ASSERT_NE(window, nullptr);
    const QString text = PrintOrders(window, true);
    for (const QString& b : confirmed) EXPECT_TRUE(text.contains(U("订单号：") + b)) << b.toStdString();
    for (const QString& b : others) EXPECT_EQ(text.contains(U("订单号：") + b), !only) << b.toStdString();
  }
}

// "打印选中部分" without ticks prints the current order only.
TEST_P(ReportPrintOnDemo, TheSelectedRangeIsTheCurrentOrder) {
  Tfrm_sys_maintain* window =
      OpenAs(FMain, U("Admin"), U("admin1"), [](Tfrm_App_Main& m) { return FunctionNode(m, U("销售管理\\销售订单")); });
  ASSERT_NE(window, nullptr);
  window->Grid()->Set_Row(2);
  const QString current = window->Grid()->GetFieldValue(U("sal_order_sBillNo")).toString();
  const QString text = PrintOrders(window, false);
  for (const QString& b : Bills("1 = 1")) EXPECT_EQ(text.contains(U("订单号：") + b), b == current) << b.toStdString();
}

VEL_INSTANTIATE_DB_TEST(ReportPrintOnDemo);

}  // namespace ReportPrintTest
