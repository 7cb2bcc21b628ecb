// 打印 of a function window on the shipped demo suite, both engines: the
// range of rows, confirmed vouchers only when the system parameter says
// so, and the report's preview on what remains.
#include "MainWindowDriver.h"
#include "ShippedDemoSuite.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/sys_report_print_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QMap>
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
  // 打印 → the first report with the range given; the text of the
  // preview's pages.
  QString Print(Tfrm_sys_maintain* Window, bool All) {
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
    const QString text = Print(window, true);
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
  const QString text = Print(window, false);
  for (const QString& b : Bills("1 = 1")) EXPECT_EQ(text.contains(U("订单号：") + b), b == current) << b.toStdString();
}

// 业务特征 prints through the characteristic's own action: the current
// characteristic is read again with every property row and no other. With
// the check column shown and nothing ticked the user is asked to tick.
TEST_P(ReportPrintOnDemo, ACharacteristicPrintsWithEveryPropertyRow) {
  {
    // A second characteristic: a copy of a demo property row under its own
    // ids and name.
    const TVelRecordsetPtr row = Conn().Query(U("SELECT * FROM bas_feature WHERE rid = 3"));
    ASSERT_EQ(row->RecordCount(), 1);
    const QMap<QString, QVariant> own = {{U("rid"), 104}, {U("vid"), 104}, {U("orderno"), 104}, {U("irecno"), 104},
                                         {U("sname"), U("蓝色L码衬衫")}, {U("spropertyname"), U("面料")}, {U("spropertyvalue"), U("亚麻")}};
    QStringList columns, marks;
    QVariantList values;
    for (int f = 0; f < row->FieldCount(); ++f) {
      const QString name = row->FieldDef(f).Name;
      columns << name;
      marks << U("?");
      values << own.value(name.toLower(), row->ValueAt(0, f));
    }
    ASSERT_EQ(Conn().Execute(U("INSERT INTO bas_feature (%1) VALUES (%2)").arg(columns.join(U(", ")), marks.join(U(", "))), values), 1);
  }
  Tfrm_sys_maintain* window =
      OpenAs(FMain, U("demo"), U("demo01"), [](Tfrm_App_Main& m) { return FunctionNode(m, U("基础资料\\业务特征")); });
  ASSERT_NE(window, nullptr);
  bool found = false;
  for (int r = 1; r <= window->Grid()->_RowCount() && !found; ++r) {
    window->Grid()->Set_Row(r);
    found = window->Grid()->GetFieldValue(U("bas_feature_sName")).toString() == U("红色M码衬衫");
  }
  ASSERT_TRUE(found);
  // The choice, then the preview (with or without the report's session
  // window before it).
  QString text;
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->rdoSelected->setChecked(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  for (int i = 0; i < 2; ++i)
    FDialogs.QueueModal([&text](QObject* o) {
      if (auto* d = qobject_cast<TVelRptPreviewDialog*>(o))
        for (int p = 0; p < d->Preview()->PageCount(); ++p) text += d->Preview()->Pages()->PageText(p);
      return int(mrOk);
    });
  EXPECT_TRUE(window->InvokeAction(U("打印")));
  for (const char* line : {"特征名称：红色M码衬衫", "颜色", "尺码", "含税", "共 3 项属性"})
    EXPECT_TRUE(text.contains(U(line))) << line << " in " << text.toStdString() << FDialogs.Texts().join(U("|")).toStdString();
  EXPECT_FALSE(text.contains(U("蓝色L码衬衫")));

  window->DBGrid()->SetShowCheckColumn(true);
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->rdoSelected->setChecked(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  EXPECT_TRUE(window->InvokeAction(U("打印")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{U("请勾选需要打印的记录。")});
  EXPECT_EQ(FDialogs.ModalCount(), 1) << "no preview";
}

VEL_INSTANTIATE_DB_TEST(ReportPrintOnDemo);

}  // namespace ReportPrintTest
