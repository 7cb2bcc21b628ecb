// The walk through the demo tour (docs/tour.md) on the roads a new user takes
// beside the paragraphs: Enter in the small dialogs, the report's figures,
// the receipt and the return at the till, the outbox, the report designer,
// the counts and titles of the hand-over windows, the stock statement's
// filter and colours and the characteristics' yes/no boxes.
#include "DemoWalk.h"
#include "MainWindowDriver.h"
#include "VelTestDialogDriver.h"
#include "VelTestMaintain.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "actions/widgets/sys_property_gaf_frm.h"
#include "editors/widgets/VelInputEditor.h"
#include "controls/VelDateTimeEdit.h"
#include "core/VelTableSchema.h"
#include "core/widgets/sys_sel_date_frm.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelPropertyEdits.h"
#include "editors/widgets/VelPropertyGridEditor.h"
#include "editors/widgets/VelSessionDialog.h"
#include "modules/hr/widgets/VelCoaMessageActions.h"
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "modules/trade/widgets/CsmFrontCashier_frm.h"
#include "modules/trade/widgets/CsmReturn_frm.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/report/VelRptViewItems.h"
#include "platform/report/widgets/VelRptDesigner.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/sys_report_designer_frm.h"
#include "reports/widgets/sys_report_print_frm.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"
#include "statements/widgets/sys_statement_frm.h"
#include "suites/VelDemoImportFiles.h"
#include "VelTestFolders.h"
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"
#include "controls/VelCheckBoxTreeView.h"
#include "controls/VelEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The row of a list whose field holds text (1-based), 0 when none does.
int RowWith(TVELDBGrids* grid, const QString& field, const QString& text) {
  for (int r = 1; r <= grid->_RowCount(); ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(field).toString() == text) return r;
  }
  return 0;
}

// The text of a PDF file as pdftotext reads it; empty without the tool.
QString PdfText(const QString& file) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return {};
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// "#,##0.00" as the report writes money.
QString Money(double v) {
  QString digits = QString::number(std::abs(v), 'f', 2);
  const int point = int(digits.indexOf(u'.'));
  for (int i = point - 3; i > 0; i -= 3) digits.insert(i, u',');
  return (v < 0 ? QStringLiteral("-") : QString()) + digits;
}


}  // namespace

// 销售管理 → 销售订单 → 打印 → 销售订单 as demo: "报表会话" asks 经办人;
// typing 王经理 and Enter confirms it (as 确定 does); the preview and the
// PDF print every line's 数量, 单价 and 金额 in the report's money format,
// as 合计 is: two decimals with thousands separators.
TEST_P(DemoWalk, EnterConfirmsTheReportPromptAndTheOrderReportPrintsMoneyAsMoney) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  const QString bill = grid->GetFieldValue(WU("sal_order_sBillNo")).toString();
  const qint64 vid = Value(WU("SELECT vid FROM sal_order WHERE sBillNo = ?"), {bill}).toLongLong();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  bool asked = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_session*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    asked = true;
    EXPECT_EQ(d->windowTitle(), WU("报表会话"));
    d->show();
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : d->ControlsPanel()->findChildren<QLineEdit*>())
      if (e->isVisible() && !e->isReadOnly() && !edit) edit = e;
    EXPECT_NE(edit, nullptr);
    if (!edit) return int(mrCancel);
    edit->setFocus();
    edit->setText(WU("王经理"));
    QTest::keyClick(edit, Qt::Key_Return);
    const int result = d->isVisible() ? int(mrNone) : d->result();
    d->hide();
    return result == QDialog::Accepted ? int(mrOk) : result;
  });
  QString text;
  QTemporaryDir dir;
  QueuePreviewSavedAsPdf(text, dir.filePath(WU("销售订单")));
  EXPECT_TRUE(window->InvokeAction(WU("打印")));
  EXPECT_TRUE(asked);
  ASSERT_FALSE(text.isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(text.contains(WU("经办人：王经理"))) << text.toStdString();
  QString pdf = PdfText(dir.filePath(WU("销售订单.pdf")));
  const TVelRecordsetPtr lines = Conn().Query(WU("SELECT nQty, nPrice, nAmount FROM sal_order_detail WHERE vid = ?"), {vid});
  ASSERT_GT(lines->RecordCount(), 0);
  double total = 0;
  for (lines->First(); !lines->Eof(); lines->Next()) {
    for (int f = 0; f < 3; ++f) {
      const QString figure = Money(lines->AsFloat(f));
      EXPECT_TRUE(text.contains(figure)) << figure.toStdString() << "\n" << text.toStdString();
      if (!pdf.isEmpty()) {
        EXPECT_TRUE(pdf.contains(figure)) << figure.toStdString() << "\n" << pdf.toStdString();
      }
    }
    total += lines->AsFloat(2);
  }
  EXPECT_TRUE(text.contains(Money(total))) << text.toStdString();
}

// 零售管理 → 前台收银 as demo (devices as staged): the receipt of a sale is
// headed with the company, 演示商贸有限公司, never the suite's name. Then
// 客户退货: 网点 is empty until the sale is chosen and then names the store
// the goods go back to (门市部, not the user's department 销售部); in 收款
// Enter in the cash box confirms the refund.
TEST_P(DemoWalk, TheReceiptNamesTheCompanyAndTheReturnItsStoreAndTakesEnter) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  till->edt_sBarCode->setText(WU("6901234560053"));
  QTest::keyClick(till->edt_sBarCode, Qt::Key_Return);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<TfrmCsmFrontCashierPay*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->flt_mPayByCash->setText(WU("10"));
    d->UpdateOkButton();
    d->OkClick();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  QStringDecoder gb18030("GB18030");
  const QString receipt = gb18030.decode(VelSimulatedDevice(VelReceiptPrinterName).Sent());
  EXPECT_TRUE(receipt.contains(WU("演示商贸有限公司"))) << receipt.toStdString();
  EXPECT_FALSE(receipt.contains(WU("试用帐套"))) << receipt.toStdString();
  till->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  TfrmCsmReturn* desk = OpenReturnDesk();
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(desk->edt_sStore->text().isEmpty()) << desk->edt_sStore->text().toStdString();
  QTest::keyClick(desk->edt_sVocno, Qt::Key_Return);
  ASSERT_EQ(desk->grd_sys_data->Model()->rowCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(desk->edt_sStore->text(), WU("门市部"));
  bool entered = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmCsmReturnPay*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->show();
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->btn_ok->isEnabled());
    QTest::keyClick(d->edt_mPayByCash, Qt::Key_Return);
    entered = !d->isVisible() && d->result() == QDialog::Accepted;
    d->hide();
    return entered ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(desk->edt_sVocno, Qt::Key_F10);
  EXPECT_TRUE(entered);
  EXPECT_EQ(desk->grd_sys_data->Model()->rowCount(), 0);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM csm_sale WHERE hSheet = ? AND sStore = ?"), {WU("销售退货"), WU("门市部")}).toInt(), 1);
  desk->close();
}

// 办公管理 → 内部短信 → 发件箱 as demo: 新短信 to 系统管理员 and 销售经理:
// the outbox row names both under 收件人.
TEST_P(DemoWalk, TheOutboxNamesTheReceivers) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "办公管理\\内部短信\\发件箱");
  ASSERT_NE(window, nullptr);
  DriveDialog<Tfrm_coa_message_gaf>(FDialogs, [](Tfrm_coa_message_gaf& d) {
    d.edt_receivers->setText(WU("系统管理员;销售经理"));
    d.edt_sCaption->setText(WU("周报"));
    d.mmo_sContent->setPlainText(WU("本周周报已上传。"));
    d.btn_ok->click();
    if (d.isVisible()) d.btn_cancel->click();
  });
  ASSERT_TRUE(window->InvokeAction(WU("新短信")));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  window->Refresh();
  TVELDBGrids* grid = window->Grid();
  ASSERT_GT(RowWith(grid, WU("coa_message_sCaption"), WU("周报")), 0);
  EXPECT_EQ(grid->GetFieldValue(WU("coa_message_sReceiver")).toString(), WU("系统管理员;销售经理"));
}

// 系统管理 → 报表管理 as Admin: 增加 stores a new report row; 设计 of
// 销售订单 shows every text inside its band (the lines' cells do not run
// under 合计's group footer) and menus whose accelerators differ.
TEST_P(DemoWalk, ReportManagementAddsARowAndTheDesignerKeepsTextsInTheirBands) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\报表管理");
  ASSERT_NE(window, nullptr);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelInputEditor* e = d->InputEditor();
    e->SetValue(WU("sFunction"), WU("销售管理-销售订单"));
    e->SetValue(WU("sName"), WU("出货单"));
    d->ConfirmButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM sys_report WHERE sFunction = ? AND sName = ?"), {WU("销售管理-销售订单"), WU("出货单")}).toInt(), 1)
      << FDialogs.Texts().join(u'|').toStdString();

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
  QStringList outside, accelerators;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    for (QAction* menu : form->MainMenu1->actions()) {
      const int amp = int(menu->text().indexOf(u'&'));
      if (amp >= 0) accelerators << menu->text().mid(amp + 1, 1).toUpper();
    }
    TVelRptDesigner* d = form->frxDesigner;
    for (TVelRptPage* page : d->Report().Pages())
      for (TVelRptBand* band : page->Bands()) {
        const double top = d->BandBodyTop(band), bottom = top + band->Height;
        for (const auto& c : band->Children()) {
          if (!VelRptIsView(c.get())) continue;
          TVelRptPreparedPages pages;
          std::vector<TVelRptItem> items;
          VelRptDesignItems(*static_cast<TVelRptView*>(c.get()), 0, top, pages, items);
          for (const TVelRptItem& it : items)
            if (it.Kind == TVelRptItemKind::Text && (it.Box.top() < top - 0.5 || it.Box.bottom() > bottom + 0.5))
              outside << c->Name() + u':' + it.Text;
        }
      }
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("设计")));
  EXPECT_TRUE(outside.isEmpty()) << outside.join(u'|').toStdString();
  ASSERT_GE(accelerators.size(), 5);
  EXPECT_EQ(QSet<QString>(accelerators.begin(), accelerators.end()).size(), accelerators.size()) << accelerators.join(u' ').toStdString();
}

// 生产管理 → 主生产计划 → 交接\MRP运算 as demo: after the run the hand-over
// window's count names the one row left; the list of plans shows no 行颜色
// column (the colour paints the row).
TEST_P(DemoWalk, TheHandOverCountFollowsTheRunAndTheRowColourIsNoColumn) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  bool colourField = false;
  for (const TVelGridColumn& c : plans->Grid()->Columns())
    if (c.Title == WU("行颜色")) {
      colourField = true;
      EXPECT_FALSE(c.Visible);
    }
  EXPECT_TRUE(colourField) << "the plans' grid lists the row colour field";

  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\MRP运算"));
  ASSERT_NE(node, nullptr);
  QStringList counts;
  int left = -1;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    const int vocno = rows->FieldIndex(WU("mps_plan_sVocno")), tick = rows->FieldIndex(WU("selectcol"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->TextAt(r, vocno) == WU("XQ-001")) rows->SetCellValue(r, tick, true);
    capture->tbOKClick();
    left = capture->Grid()->_RowCount();
    for (QLabel* l : capture->findChildren<QLabel*>())
      if (l->text().endsWith(WU("条记录"))) counts << l->text();
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(left, 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(counts, QStringList{WU("共 1 条记录")});
}

// 基础资料 → 商品资料 → 装入 as demo, the same workbook twice: the second
// time nothing is stored and the end says so ("导入 0 条").
TEST_P(DemoWalk, AnImportSaysHowManyRowsItStored) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\商品资料");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  ASSERT_NO_THROW(VelWriteDemoImportFiles(dir.path()));
  const QString file = dir.filePath(WU("商品-新品.xlsx"));
  for (int run = 0; run < 2; ++run) {
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
      EXPECT_NE(loader, nullptr);
      if (!loader) return int(mrCancel);
      FDialogs.QueueModal([&](QObject* f) {
        auto* d = qobject_cast<QFileDialog*>(f);
        if (!d) return int(mrCancel);
        d->selectFile(file);
        return int(mrOk);
      });
      loader->OpenButton()->click();
      loader->LoadButton()->click();
      loader->CloseButton()->click();
      return int(mrCancel);
    });
    QToolButton* button = window->ButtonManager()->Button(WU("装入"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(FDialogs.Texts().value(FDialogs.Texts().size() - 1),
              run == 0 ? WU("数据导入完毕：导入 5 条，失败 0 条。") : WU("数据导入完毕：导入 0 条，失败 5 条。"))
        << FDialogs.Texts().join(u'|').toStdString();
  }
}

// 销售管理 → 销售订单 → 流转 as demo: while the raise dialog waits for the
// user, the progress window "分发..." behind it does not count the time.
TEST_P(DemoWalk, TheProgressClockStandsWhileTheRaiseDialogWaits) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  int row = 0;
  for (int r = 1; r <= grid->_RowCount() && !row; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sal_order_sBillNo")).toString().endsWith(WU("-012"))) row = r;
  }
  ASSERT_GT(row, 0);
  grid->Set_Row(row);
  grid->SelectRows({row - 1});
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_flow_sel*>(o);
    if (!d || d->lvItems->topLevelItemCount() != 1) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->btnOK->click();
    return d->result();
  });
  QString caption;
  FDialogs.QueueModal([&](QObject* o) {
    caption = static_cast<QWidget*>(o)->windowTitle();
    return int(mrCancel);  // the progress window runs its rows
  });
  int used = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
    if (!d || !d->UserNode(WU("销售经理"))) return int(mrCancel);
    d->setWindowModality(Qt::ApplicationModal);
    d->show();
    QTest::qWait(1300);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<TVelProgressIndicator*>(w)) used = progress->UsedSeconds();
    d->hide();
    d->tvUsers->SetCheckState(d->UserNode(WU("销售经理")), csChecked);
    d->btnOK->click();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(WU("流转")));
  EXPECT_EQ(caption, WU("分发..."));
  EXPECT_EQ(used, 0);
}

// 生产管理 → 生产排程 → 交接\从生产计划中转入 as demo: the date dialog is
// titled as it asks, "请输入生产排程计算的开始日期", not "请选择请输入…".
TEST_P(DemoWalk, TheScheduleDateDialogIsTitledAsItAsks) {
  ASSERT_TRUE(AddCabinetPlan());
  Tfrm_sys_maintain* schedule = Open("demo", "demo01", "生产管理\\生产排程");
  ASSERT_NE(schedule, nullptr);
  TVelTreeNode* node = schedule->NodeManager()->FindNode(WU("交接\\从生产计划中转入"));
  ASSERT_NE(node, nullptr);
  QStringList titles;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    if (rows->RecordCount() < 1) return int(mrCancel);
    rows->SetCellValue(0, rows->FieldIndex(WU("selectcol")), true);
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_sel_date*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      titles << d->windowTitle() << d->GroupBox1->title();
      return int(mrCancel);
    });
    capture->tbOKClick();
    return int(mrCancel);
  });
  QVariant rec;
  schedule->NodeManager()->Execute(node, rec);
  EXPECT_EQ(titles, QStringList(2, WU("请输入生产排程计算的开始日期"))) << FDialogs.Texts().join(u'|').toStdString();
}

// 库存管理 → 库存查询 as demo: 刷新, then 主仓库 typed into 对列表中的内容进行
// 筛选 lists the rows of 主仓库 only; the oversold 碎纸机 at 门市部 (−1) is
// drawn in red.
TEST_P(DemoWalk, TheStockStatementFiltersByStoreAndShowsTheOversoldRowInRed) {
  auto* window = dynamic_cast<Tfrm_sys_statement*>(OpenAny("demo", "demo01", "库存管理\\库存查询"));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->RunQuery()) << FDialogs.Texts().join(u'|').toStdString();
  TVELDBGrids* grid = window->Grid();
  const int main = Value(WU("SELECT COUNT(*) FROM stk_balance WHERE sStore = ?"), {WU("主仓库")}).toInt();
  ASSERT_GT(main, 0);
  ASSERT_GT(grid->_RowCount(), main);

  // The oversold row: its quantity in red.
  int oversold = -1, qtyColumn = -1;
  const TVelRecordsetPtr rows = grid->DataSet();
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, rows->FieldIndex(WU("stk_balance_sItemCode"))) == WU("SP0017") &&
        rows->TextAt(r, rows->FieldIndex(WU("stk_balance_sStore"))) == WU("门市部"))
      oversold = r;
  for (int c = 0; c < grid->Columns().size(); ++c)
    if (grid->Columns()[c].FieldName == WU("stk_balance_nQty")) qtyColumn = c;
  ASSERT_GE(oversold, 0);
  ASSERT_GE(qtyColumn, 0);
  const QModelIndex cell = grid->Model()->index(oversold, qtyColumn);
  EXPECT_EQ(grid->Model()->data(cell, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0))
      << grid->Model()->data(cell, Qt::DisplayRole).toString().toStdString();

  TVelQuickFilter* quick = window->QuickFilter();
  ASSERT_NE(quick, nullptr);
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(quick->SearchEdit(), &focusIn);
  quick->SearchEdit()->setText(WU("主仓库"));
  QTest::keyClick(quick->SearchEdit(), Qt::Key_Return);
  EXPECT_EQ(grid->_RowCount(), main) << grid->_Filter().toStdString();
}

// 基础资料 → 业务特征 → 增加 as demo: a characteristic whose only property
// the user touched is the unticked 含税 has no values ("当前特征没有属性值，
// 无法保存。"); a click on the centre of the 含税 box ticks it and 是 is stored.
TEST_P(DemoWalk, AnUntickedYesNoPropertyIsNoValueAndAClickTicksIt) {
  auto* window = dynamic_cast<Tfrm_sys_maintain*>(OpenAny("demo", "demo01", "基础资料\\业务特征"));
  ASSERT_NE(window, nullptr);
  qint64 vid = -1;
  QStringList first;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_property_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    d->show();
    QCoreApplication::processEvents();
    d->VoucherHead()->SetValue(WU("sName"), WU("蓝色S码衬衫"));
    d->VoucherHead()->SetValue(WU("sKind"), WU("服装"));
    TVelPropertyGridEditor* editor = d->PropertyEditor();
    int tax = -1;
    for (int r = 0; r < editor->Grid()->rowCount(); ++r)
      if (editor->Grid()->item(r, 1) && editor->Grid()->item(r, 1)->text() == WU("含税")) tax = r;
    EXPECT_GE(tax, 0);
    if (tax < 0) return int(mrCancel);
    auto* box = dynamic_cast<TVelBooleanPropertyEdit*>(editor->PropertyEdit(tax));
    EXPECT_NE(box, nullptr);
    if (!box) return int(mrCancel);
    editor->SetChanged(true);
    d->tbSave->trigger();
    first = FDialogs.Texts();
    FDialogs.Clear();
    editor->Grid()->scrollToItem(editor->Grid()->item(tax, 1));
    QCoreApplication::processEvents();
    QTest::mouseClick(box->CheckBox(), Qt::LeftButton, Qt::NoModifier, box->CheckBox()->rect().center());
    EXPECT_EQ(box->PropertyValue().toString(), WU("是"));
    d->tbSave->trigger();
    vid = d->Vid();
    d->hide();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  EXPECT_EQ(first, QStringList{WU("当前特征没有属性值，无法保存。")});
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("特征保存成功。")});
  EXPECT_EQ(Value(WU("SELECT sPropertyValue FROM bas_feature WHERE vid = ? AND sPropertyName = ?"), {vid, WU("含税")}).toString(), WU("是"));
}

