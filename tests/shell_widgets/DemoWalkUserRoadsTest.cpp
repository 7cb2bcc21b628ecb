// The walk through the demo's module roads as a new user takes them, with
// real clicks and keys where the fault was in what a user does: typed
// cash and quantities, typed dates, the product buttons of the salesman,
// the receivers' check boxes, windows on screen, steps handled from
// 待审批 and their history, and attachments read without a desktop program.
#include "DemoWalk.h"
#include "MainWindowDriver.h"
#include "ScreenReadability.h"
#include "VelTestMaintain.h"
#include "controls/VelCheckBoxTreeView.h"
#include "controls/VelEdit.h"
#include "core/VelTableSchema.h"
#include "core/widgets/sys_sel_date_frm.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "devtools/widgets/sys_function_test_config_frm.h"
#include "devtools/widgets/sys_function_test_frm.h"
#include "runtime/widgets/VelQuickFilter.h"
#include "editors/widgets/VelDBGrid.h"
#include "modules/hr/VelKpiDashboard.h"
#include "modules/hr/widgets/VelVodHouseMap.h"
#include "modules/hr/widgets/coa_chat_dlg_frm.h"
#include "modules/hr/widgets/coa_chat_frm.h"
#include "server/VelChatService.h"
#include "modules/hr/widgets/kemrolds_gauges_frm.h"
#include "modules/production/widgets/VelGanttView.h"
#include "statements/widgets/VelGauge.h"
#include "modules/trade/widgets/CatSellPay.h"
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "modules/trade/widgets/CsmFrontCashier_frm.h"
#include "modules/trade/widgets/CsmReturn_frm.h"
#include "modules/trade/widgets/CsmTillDialogs.h"
#include "platform/devices/widgets/VelDeviceForms.h"
#include "platform/viewer/widgets/VelDocumentView.h"
#include "reports/widgets/VelFileReader.h"
#include "reports/widgets/sys_attach_file_mtn_frm.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_function_flow_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Shows a modal window the recorder hands over and makes it the active one.
void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// A click into the box (its line edit for a spin box), then the keys.
void ClickAndType(QWidget* box, const QString& keys) {
  QWidget* target = box;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) target = spin->findChild<QLineEdit*>();
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(target->width() / 2, target->height() / 2));
  // A person's first key comes after the window has handled the click and
  // what it queued (activation, the text filled in and selected).
  QCoreApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus() || target->hasFocus(); }, 5000));
  QCoreApplication::processEvents();
  QTest::keyClicks(target, keys);
}

void TypeAndEnter(QLineEdit* box, const QString& text) {
  box->setText(text);
  QTest::keyClick(box, Qt::Key_Return);
}

// 零售管理 → 前台收银 as demo: 中性笔 scanned, 结账[F10], a click into
// 现金金额 (filled with the 4.00 due) and 100 typed: the box reads 100, 找零
// 96.00. 批发销售 → 收款 starts in 现金金额 with the 150.00 due selected:
// 150 typed reads 150. 客户退货's 数量[F2]: a click into 数量 and 1 typed
// gives 1.
TEST_P(DemoWalk, TypedCashAndQuantitiesReplaceWhatTheWindowFilledIn) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  auto* till = dynamic_cast<TfrmCsmFrontCashier*>(OpenAny("demo", "demo01", "零售管理\\前台收银"));
  ASSERT_NE(till, nullptr);
  TypeAndEnter(till->edt_sBarCode, WU("6901234560053"));
  TypeAndEnter(till->edt_sBarCode, WU("6901234560053"));
  ASSERT_EQ(till->grd_sys_data->Model()->rowCount(), 1);
  QString typed, change;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmCsmFrontCashierPay*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    ShowActive(d);
    ClickAndType(d->flt_mPayByCash, WU("100"));
    typed = d->flt_mPayByCash->text();
    change = d->flt_change->text();
    d->OkClick();
    d->hide();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  QTest::keyClick(till->edt_sBarCode, Qt::Key_F10);
  EXPECT_EQ(typed, WU("100"));
  EXPECT_EQ(change, WU("96.00"));
  EXPECT_EQ(till->grd_sys_data->Model()->rowCount(), 0) << FDialogs.Texts().join(u'|').toStdString();
  till->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // 客户退货 of that sale: 数量 clicked and typed.
  TfrmCsmReturn* desk = OpenReturnDesk();
  ASSERT_NE(desk, nullptr);
  QTest::keyClick(desk->edt_sVocno, Qt::Key_F12);
  QTest::keyClick(desk->edt_sVocno, Qt::Key_Return);
  ASSERT_EQ(desk->grd_sys_data->Model()->rowCount(), 1);
  double quantity = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = dynamic_cast<TfrmLineEdit*>(o);
    if (!d) return int(mrCancel);
    ShowActive(d);
    ClickAndType(d->flt_nQty, WU("1"));
    d->flt_nQty->interpretText();
    quantity = d->flt_nQty->value();
    d->hide();
    return int(mrCancel);
  });
  desk->grd_sys_data->Set_Row(0);
  QTest::keyClick(desk->edt_sVocno, Qt::Key_F2);
  EXPECT_EQ(quantity, 1.0);
  desk->close();
  CloseMain(FMain);

  Tfrm_sys_maintain* window = Open("demo", "demo01", "零售管理\\批发销售");
  ASSERT_NE(window, nullptr);
  window->Grid()->SelectRows({0});
  QString first, paid;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<TfrmCatSellPay*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    ShowActive(d);
    QCoreApplication::processEvents();
    first = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    EXPECT_EQ(d->flt_mPayByCash->selectedText(), WU("150.00"));
    QTest::keyClicks(d->flt_mPayByCash, WU("150"));
    paid = d->flt_mPayByCash->text();
    d->OkClick();
    d->hide();
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
  const qsizetype before = FDialogs.Texts().size();
  EXPECT_TRUE(window->InvokeAction(WU("收款")));
  EXPECT_EQ(first, WU("flt_mPayByCash"));
  EXPECT_EQ(paid, WU("150"));
  EXPECT_EQ(FDialogs.Texts().value(before), WU("收款成功。"));
  EXPECT_EQ(Value(WU("SELECT mAmt FROM cat_payment WHERE sVocno = 'PF-0001'")).toDouble(), 150);
}

// 生产管理 → 生产排程 → 交接\从生产计划中转入 as demo, 计算日期 typed:
// a year typed in part ("26-12-21") is refused with "输入的日期不正确" and
// the dialog stays; the date without separators and with dashes each give
// that day, and the operations are stored on it.
TEST_P(DemoWalk, TypedDatesAreTakenWithOrWithoutSeparatorsOrRefused) {
  ASSERT_TRUE(AddCabinetPlan());
  Tfrm_sys_maintain* schedule = Open("demo", "demo01", "生产管理\\生产排程");
  ASSERT_NE(schedule, nullptr);
  TVelTreeNode* node = schedule->NodeManager()->FindNode(WU("交接\\从生产计划中转入"));
  ASSERT_NE(node, nullptr);
  const QDate today = QDate::currentDate();
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  QStringList said;
  QVariant plain, dashed;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    rows->SetCellValue(0, rows->FieldIndex(WU("selectcol")), true);
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_sel_date*>(o);
      if (!d) return int(mrCancel);
      ShowActive(d);
      TVelDateTimeEdit* edit = d->dat_begindate;
      auto type = [&](const QString& keys) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, keys);
      };
      const qsizetype before = FDialogs.Texts().size();
      type(monday.toString(WU("yy-MM-dd")));
      d->btn_Ok->click();
      said = FDialogs.Texts().mid(before);
      EXPECT_NE(d->ModalResult(), int(mrOk));
      type(monday.toString(WU("yyyyMMdd")));
      plain = d->BeginDate();
      type(monday.toString(WU("yyyy-MM-dd")));
      dashed = d->BeginDate();
      d->btn_Ok->click();
      d->hide();
      return d->ModalResult();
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
  EXPECT_EQ(said, QStringList{WU("输入的日期不正确")});
  EXPECT_EQ(plain.toString(), monday.toString(Qt::ISODate));
  EXPECT_EQ(dashed.toString(), monday.toString(Qt::ISODate));
  EXPECT_EQ(Value(WU("SELECT MIN(dTrxDate) FROM aps_schedule WHERE sRefno = 'JH-WJG-01'")).toString().left(10),
            monday.toString(Qt::ISODate));

  // The chart names the year on the first day and where a new one begins.
  TVelGanttView chart;
  chart.SetRange(QDate(2026, 12, 30), QDate(2027, 1, 2));
  EXPECT_EQ(chart.AxisText(QDate(2026, 12, 30)), WU("2026-12-30"));
  EXPECT_EQ(chart.AxisText(QDate(2026, 12, 31)), WU("12-31"));
  EXPECT_EQ(chart.AxisText(QDate(2027, 1, 1)), WU("2027-01-01"));
  chart.SetRange(QDate(2027, 1, 1), QDate(2027, 1, 2));
  EXPECT_EQ(chart.AxisText(QDate(2027, 1, 1)), WU("01-01"));
}

// 基础资料 → 商品资料 as demo: 增加, 复制, 修改 and 删除 are on the toolbar
// (the seeded rights grant them); 增加 stores a new product.
TEST_P(DemoWalk, TheSalesmanAddsChangesAndDeletesProducts) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\商品资料");
  ASSERT_NE(window, nullptr);
  QStringList captions;
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (b->isVisible()) captions << b->text();
  for (const char* caption : {"增加", "复制", "修改", "删除"}) EXPECT_TRUE(captions.contains(WU(caption))) << caption;
  const int products = Value(WU("SELECT COUNT(*) FROM bas_product")).toInt();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    TVelInputEditor* e = d->InputEditor();
    e->SetValue(WU("sCode"), WU("SP9001"));
    e->SetValue(WU("sName"), WU("演示白板笔"));
    e->SetValue(WU("sUnit"), WU("支"));
    d->ConfirmButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("增加")));
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_product")).toInt(), products + 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sName FROM bas_product WHERE sCode = 'SP9001'")).toString(), WU("演示白板笔"));
}

// 销售管理 → 销售订单 → 流转 as demo: in the raise dialog a click on the
// centre of 销售经理's check box ticks it, a second one unticks it; clicks
// on the name select it and never open an editor.
TEST_P(DemoWalk, ReceiverBoxesTickWhereTheyAreDrawn) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  int row = 0;
  for (int r = 1; r <= grid->_RowCount() && !row; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sal_order_sBillNo")).toString().endsWith(WU("-011"))) row = r;
  }
  ASSERT_GT(row, 0);
  grid->SelectRows({row - 1});
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_flow_sel*>(o);
    if (!d || d->lvItems->topLevelItemCount() != 1) return int(mrCancel);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->btnOK->click();
    return d->result();
  });
  FDialogs.QueueModal([](QObject*) { return int(mrCancel); });
  TCheckState afterOne = csNone, afterTwo = csNone;
  bool edited = true;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_raise_flow*>(o);
    TVelTreeNode* manager = d ? d->UserNode(WU("销售经理")) : nullptr;
    if (!manager) return int(mrCancel);
    ShowActive(d);
    TVelCheckBoxTreeView* tree = d->tvUsers;
    const QRect box = tree->StateIconRect(manager);
    EXPECT_TRUE(box.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    afterOne = tree->GetCheckState(manager);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    afterTwo = tree->GetCheckState(manager);
    const QPoint name = manager->DisplayRect(true).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    edited = tree->IsEditing();
    d->hide();
    return int(mrCancel);
  });
  window->InvokeAction(WU("流转"));
  EXPECT_EQ(afterOne, csChecked);
  EXPECT_EQ(afterTwo, csUnchecked);
  EXPECT_FALSE(edited);
}

// 设置 → 模拟设备 with the main window maximised: the simulator opens on
// the main window's screen, wholly inside its work area.
TEST_P(DemoWalk, TheSimulatorOpensWhollyOnTheMainWindowsScreen) {
  QTemporaryDir dir;
  ASSERT_TRUE(UseStagedDevices(dir));
  ASSERT_TRUE(LogOn("demo", "demo01"));
  FMain->showMaximized();
  QCoreApplication::processEvents();
  QAction* simulatorAction = nullptr;
  for (QAction* a : FMain->mnuSettings->actions())
    if (a->text() == WU("模拟设备")) simulatorAction = a;
  ASSERT_NE(simulatorAction, nullptr);
  simulatorAction->trigger();
  Tfrm_dev_simulator* simulator = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<Tfrm_dev_simulator*>(w); s && s->isVisible()) simulator = s;
  ASSERT_NE(simulator, nullptr);
  const QRect work = FMain->screen()->availableGeometry();
  EXPECT_TRUE(work.contains(simulator->frameGeometry())) << simulator->frameGeometry().x() << ',' << simulator->frameGeometry().y();
  simulator->close();
}

// 系统管理 → 待审批 as manager: only waiting steps. 驳回 on order 007 with
// the opinion "数量不对": "当前流程已被驳回。" and the row leaves; after F5
// the list still holds waiting steps only. The order's 业务流程 history
// shows the opinion, not the record's approval mark.
TEST_P(DemoWalk, HandledStepsLeaveTheWaitingListAndShowTheirOpinion) {
  Tfrm_sys_maintain* steps = Open("manager", "manager1", "系统管理\\待审批");
  ASSERT_NE(steps, nullptr);
  TVELDBGrids* list = steps->Grid();
  const QString waiting = WU("SELECT COUNT(*) FROM sys_flow_to WHERE sUserName = '销售经理' AND sState = '待审批'");
  const int before = Value(waiting).toInt();
  ASSERT_GT(before, 0);
  ASSERT_EQ(list->_RowCount(), before);
  int row = 0;
  for (int r = 1; r <= list->_RowCount() && !row; ++r) {
    list->Set_Row(r);
    if (list->GetFieldValue(WU("sys_flow_to_iRefId")).toInt() == 7) row = r;
  }
  ASSERT_GT(row, 0);
  FDialogs.Clear();
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_workflow_handle_flow_gaf*>(o);
    if (!d) return int(mrCancel);
    d->edtHandleDescr->setPlainText(WU("数量不对"));
    return int(mrOk);
  });
  EXPECT_TRUE(steps->InvokeAction(WU("驳回")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前流程已被驳回。")});
  EXPECT_EQ(list->_RowCount(), before - 1);
  EXPECT_EQ(Value(waiting).toInt(), before - 1);
  EXPECT_TRUE(FMain->FunctionManager()->RefreshActive());
  EXPECT_EQ(list->_RowCount(), before - 1);
  for (int r = 1; r <= list->_RowCount(); ++r) {
    list->Set_Row(r);
    EXPECT_EQ(list->GetFieldValue(WU("sys_flow_to_sState")).toString(), WU("待审批"));
  }
  EXPECT_EQ(Value(WU("SELECT sDescr FROM sys_flow_log WHERE iRefId = 7 AND sAction = '驳回'")).toString(), WU("数量不对"));
  // The history as the order window shows it (its function names the table).
  Tfrm_sys_maintain* orders = Open("manager", "manager1", "销售管理\\销售订单");
  ASSERT_NE(orders, nullptr);
  QTreeWidget history;
  history.setColumnCount(2);
  VelShowFlowProgress(orders->GlobalParamstr(), 7, &history, {"sAction", "sDescr"});
  QStringList shown;
  for (int i = 0; i < history.topLevelItemCount(); ++i) shown << history.topLevelItem(i)->text(0) + u':' + history.topLevelItem(i)->text(1);
  EXPECT_TRUE(shown.contains(WU("驳回:数量不对"))) << shown.join(u'|').toStdString();
  for (const QString& line : shown) EXPECT_FALSE(line.contains(WU("[审批:"))) << line.toStdString();
}

// 销售管理 → 销售订单 → 附件 as demo: 阅读 of 交货要求.txt and of
// 客户盖章确认.png shows them inside the program; an archive the desktop has
// no program for is said so.
TEST_P(DemoWalk, AttachmentsAreReadInsideOrTheMissingProgramIsSaid) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  int first = 0;
  for (int r = 1; r <= grid->_RowCount() && !first; ++r) {
    grid->Set_Row(r);
    if (grid->GetFieldValue(WU("sal_order_rid")).toLongLong() == 1) first = r;
  }
  ASSERT_GT(first, 0);
  QTemporaryDir folder;
  const QString archive = folder.filePath(WU("资料.zip"));
  {
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 not a real archive");
  }
  FDialogs.SetOpensFiles(false);
  QList<TVelDocumentView::TVelDocumentKind> shown;
  QStringList titles;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_attach_file_mtn*>(o);
    if (!w) return int(mrCancel);
    for (const char* name : {"交货要求.txt", "客户盖章确认.png"}) {
      for (int i = 0; i < w->List()->topLevelItemCount(); ++i)
        w->List()->topLevelItem(i)->setSelected(w->List()->topLevelItem(i)->text(0) == WU(name));
      FDialogs.QueueModal([&](QObject* r) {
        auto* reader = qobject_cast<TVelFileReaderDialog*>(r);
        if (!reader) return int(mrCancel);
        shown << reader->View()->Kind();
        titles << reader->windowTitle();
        return int(mrCancel);
      });
      w->ReadAction()->trigger();
    }
    FDialogs.QueueModal([&](QObject* f) {
      auto* d = qobject_cast<QFileDialog*>(f);
      if (!d) return int(mrCancel);
      d->selectFile(archive);
      return int(mrOk);
    });
    w->UploadAction()->trigger();
    for (int i = 0; i < w->List()->topLevelItemCount(); ++i)
      w->List()->topLevelItem(i)->setSelected(w->List()->topLevelItem(i)->text(0) == WU("资料.zip"));
    w->ReadAction()->trigger();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("附件")));
  EXPECT_EQ(shown, (QList<TVelDocumentView::TVelDocumentKind>{TVelDocumentView::dkText, TVelDocumentView::dkImage}));
  ASSERT_EQ(titles.size(), 2);
  EXPECT_TRUE(titles[0].startsWith(WU("阅读 - ")) && titles[0].contains(WU("交货要求"))) << titles[0].toStdString();
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("系统中没有可以打开文件“资料.zip”的程序。")});
}

// 系统设计 → 功能测试 as Admin: a click on 系统管理-业务期间, 开始, 所选功能,
// 确定, 是: the page 测试结果 lists the findings of that function, with
// the progress shown while it runs. Typing 业务期间 into the quick filter
// narrows the list to it.
TEST_P(DemoWalk, TheFunctionTesterTestsTheClickedFunctionAndItsFilterNarrows) {
  auto* window = dynamic_cast<Tfrm_sys_function_test*>(OpenAny("Admin", "admin1", "系统设计\\功能测试"));
  ASSERT_NE(window, nullptr);
  TVELDBGrids* list = window->grd_sys_data;
  const int all = list->_RowCount();
  ASSERT_GT(all, 10);
  int row = 0;
  for (int r = 1; r <= list->_RowCount() && !row; ++r) {
    list->Set_Row(r);
    if (list->GetFieldValue(WU("sys_function_sFunction")).toString() == WU("业务期间")) row = r;
  }
  ASSERT_GT(row, 0);
  FMain->resize(1280, 800);
  QCoreApplication::processEvents();
  QTableView* view = list->View();
  // The first shown column: the list's leading columns are hidden keys.
  int column = 0;
  while (column < list->Model()->columnCount() && view->isColumnHidden(column)) ++column;
  const QModelIndex at = list->Model()->index(row - 1, column);
  view->scrollTo(at);
  const QRect cell = view->visualRect(at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_function_test_config*>(o);
    if (!d) return int(mrCancel);
    ShowActive(d);
    QTest::mouseClick(d->rdoSelected, Qt::LeftButton);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
    d->hide();
    return d->result();
  });
  FDialogs.QueueAnswer(mrYes);
  QTest::mouseClick(window->btn_start, Qt::LeftButton);
  EXPECT_EQ(FDialogs.Texts().value(0), WU("测试将在帐套“试用帐套”中增加、修改和删除测试记录，是否继续？"));
  TVelDBGrid* results = window->grdResult();
  ASSERT_GT(results->RowCount(), 0) << FDialogs.Texts().join(u'|').toStdString();
  for (int r = 1; r <= results->RowCount(); ++r) {
    results->Set_Row(r);
    EXPECT_EQ(results->GetFieldValue(WU("sFunction")).toString(), WU("业务期间"));
  }
  EXPECT_EQ(window->RzPageControl1->currentIndex(), 1);

  window->RzPageControl1->setCurrentIndex(0);
  ASSERT_NE(window->QuickFilter(), nullptr);
  QLineEdit* filter = window->QuickFilter()->SearchEdit();
  ShowActive(window);
  QTest::mouseClick(filter, Qt::LeftButton);
  filter->insert(WU("业务期间"));  // as an input method commits it
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_GE(list->_RowCount(), 1);
  EXPECT_LT(list->_RowCount(), all);
  for (int r = 1; r <= list->_RowCount(); ++r) {
    list->Set_Row(r);
    EXPECT_TRUE(list->GetFieldValue(WU("sys_function_sFunction")).toString().contains(WU("业务期间")));
  }
}

// A desktop in a dark theme: light text on dark windows.
QPalette DarkDesktop() {
  QPalette p;
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase}) p.setColor(role, QColor(45, 45, 48));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText}) p.setColor(role, QColor(240, 240, 240));
  return p;
}

// Under a dark desktop theme, at 1280×800: 经营分析 → 关键指标 (no dial
// covers another or a caption, every month and year dial named underneath),
// 物业管理 → 房间示意图 (house numbers stand out from their tiles) and
// 系统设计 → 功能测试 with its coloured results: every text readable, none
// covering another.
TEST_P(DemoWalk, ScreensAreReadableAt1280x800) {
  struct TRestore {
    QPalette Palette = QApplication::palette();
    ~TRestore() { QApplication::setPalette(Palette); }
  } restore;
  QApplication::setPalette(DarkDesktop());
  auto* gauges = dynamic_cast<Tfrm_kemrolds_gauges*>(OpenAny("demo", "demo01", "经营分析\\关键指标"));
  ASSERT_NE(gauges, nullptr);
  FMain->resize(1280, 800);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !gauges->Meter(WU("mtr_bkzs_year"))->toolTip().isEmpty(); }, 60000));
  QCoreApplication::processEvents();
  QList<QWidget*> dials;
  for (const TVelKpiMeterInfo& m : VelKpiMeters()) {
    dials << gauges->Meter(m.Meter);
    if (m.Area == TVelKpiArea::Realtime) continue;
    QLabel* caption = gauges->MeterCaption(m.Meter);
    ASSERT_NE(caption, nullptr) << m.Meter.toStdString();
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), m.Key);
  }
  EXPECT_EQ(VelReadabilityFaults(gauges, dials), QStringList{});
  CloseMain(FMain);

  auto* map = qobject_cast<TfrmVODHouseMap*>(OpenAny("demo", "demo01", "物业管理\\房间示意图"));
  ASSERT_NE(map, nullptr);
  FMain->resize(1280, 800);
  QCoreApplication::processEvents();
  ASSERT_FALSE(map->SectionPanels().isEmpty());
  EXPECT_EQ(VelReadabilityFaults(map), QStringList{});
  CloseMain(FMain);

  auto* tester = dynamic_cast<Tfrm_sys_function_test*>(OpenAny("Admin", "admin1", "系统设计\\功能测试"));
  ASSERT_NE(tester, nullptr);
  FMain->resize(1280, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(VelReadabilityFaults(tester).join(u'|').toStdString(), "");
  // Findings of one function, in their result colours.
  tester->grd_sys_data->SelectRows({0});
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_function_test_config*>(o);
    if (!d) return int(mrCancel);
    d->rdoSelected->setChecked(true);
    d->btnOKClick();
    return int(mrOk);
  });
  FDialogs.QueueAnswer(mrYes);
  tester->btn_start->click();
  ASSERT_GT(tester->grdResult()->RowCount(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(VelReadabilityFaults(tester).join(u'|').toStdString(), "");
  CloseMain(FMain);

  // 办公管理 → 内部聊天 and a conversation with 系统管理员.
  TVelChatService service;
  ASSERT_TRUE(StartDemoChatService(service));
  Conn().Execute(WU("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"),
                 {QString::number(service.ListeningPort()), WU("系统管理"), WU("服务器端口号")});
  auto* chat = dynamic_cast<Tfrm_coa_chat*>(OpenAny("demo", "demo01", "办公管理\\内部聊天"));
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(chat->Connected());
  FMain->resize(1280, 800);
  ASSERT_TRUE(chat->SelectUser(WU("系统管理员")));
  chat->ChatWithSelected();
  ASSERT_NE(chat->Conversation(WU("系统管理员")), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(VelReadabilityFaults(chat).join(u'|').toStdString(), "");
  chat->close();
}

}  // namespace
