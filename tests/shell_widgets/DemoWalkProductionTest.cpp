// The walk through the demo tour (docs/tour.md), the windows of 生产管理 for
// projects, outsourcing and the shop floor: the construction and design
// project traces, the outsourced make progress by contract, an outsourcing
// order's material list printed to PDF and taken over as related demands, a
// gauge returned once, the next process's work ticket and a ticket's good
// quantity weighed, notices' draws and tasks, the workshop's material
// plan run, the plan explosions by product BOM (车间计划) and by process
// BOM and routing (MRP计划) and the MRP plans' trace, each on the demo rows.
#include "DemoWalk.h"
#include "VelTestDialogDriver.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "controls/VelCustomDBEdit.h"
#include "controls/VelEditButtons.h"
#include "core/widgets/dlg_float_input_box_frm.h"
#include "core/widgets/dlg_single_sel_frm.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelTreeListView.h"
#include "modules/production/widgets/MesTaskCapture_frm.h"
#include "modules/production/widgets/MrpPlanCalcForms.h"
#include "modules/production/widgets/OomMakeProgress.h"
#include "modules/production/widgets/PlanProgress.h"
#include "modules/production/widgets/ProjectTrace.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/sys_report_print_frm.h"
#include "editors/widgets/VelProgress.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

QStringList Column(TVelDBGrid& grid, const char* field) {
  QStringList out;
  for (int r = 1; r <= grid.RowCount(); ++r) {
    grid.DBGrid()->Set_Row(r);
    out << grid.GetFieldValue(WU(field)).toString();
  }
  return out;
}

// Picks the project of that name, then the schedule row of that phase.
void PickPhase(TVelProjectTraceForm& trace, const char* project, const char* phaseField, const char* phase) {
  const QList<QListWidgetItem*> found = trace.Projects()->findItems(WU(project), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << project;
  trace.Projects()->setCurrentItem(found.front());
  trace.lst_projectsClick();
  const int row = Column(*trace.ScheduleGrid(), phaseField).indexOf(WU(phase)) + 1;
  ASSERT_GT(row, 0) << phase;
  trace.ScheduleGrid()->DBGrid()->Set_Row(row);
  trace.ScheduleCellClick();
}

// Makes the row whose field holds the text the grid's current row.
bool SelectRow(TVELDBGrids& grid, const char* field, const char* text) {
  for (int r = 1; r <= grid._RowCount(); ++r) {
    grid.Set_Row(r);
    if (grid.GetFieldValue(WU(field)).toString() == WU(text)) return true;
  }
  return false;
}

QStringList Projects(const TVelProjectTraceForm& trace) {
  QStringList out;
  for (int i = 0; i < trace.Projects()->count(); ++i) out << trace.Projects()->item(i)->text();
  return out;
}

// The text of each source row of a hand-over window in these columns,
// joined by blanks (numbers as numbers).
QStringList RowTexts(const TVelRecordset& rows, std::initializer_list<const char*> columns) {
  QStringList out;
  for (int r = 0; r < rows.RecordCount(); ++r) {
    QStringList cells;
    for (const char* column : columns) {
      const int f = rows.FieldIndex(QString::fromLatin1(column));
      const QVariant v = rows.ValueAt(r, f);
      cells << (column[0] == 'n' ? QString::number(v.toDouble()) : rows.TextAt(r, f));
    }
    out << cells.join(u' ');
  }
  return out;
}

// Answers a hand-over window: its source rows are read and handed to Tick,
// which ticks some; 确定 (with 否 to the question about the input form when
// AnswerNo), and the run's progress window runs it.
void QueueHandOverRun(TVelDialogRecorder& Dialogs, std::function<void(TVelRecordset&)> Tick, bool AnswerNo = true) {
  Dialogs.QueueModal([&Dialogs, Tick, AnswerNo](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    if (!rows) return int(mrCancel);
    Tick(*rows);
    if (AnswerNo) Dialogs.QueueAnswer(mrNo);
    capture->tbOKClick();
    return int(mrCancel);
  });
  Dialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
}

// Runs the hand-over node of Window as QueueHandOverRun answers it.
void RunHandOver(TVelDialogRecorder& Dialogs, Tfrm_sys_maintain& Window, const char* Node, std::function<void(TVelRecordset&)> Tick) {
  TVelTreeNode* node = Window.NodeManager()->FindNode(WU(Node));
  ASSERT_NE(node, nullptr) << Node;
  QueueHandOverRun(Dialogs, std::move(Tick));
  QVariant rec;
  Window.NodeManager()->Execute(node, rec);
}

// Answers the next single-choice dialog with Choice; its title and items go
// to Asked as "title:item,item".
void QueueChoice(TVelDialogRecorder& Dialogs, const QString& Choice, QStringList& Asked) {
  Dialogs.QueueModal([&Asked, Choice](QObject* dialog) {
    auto* select = dynamic_cast<Tfrm_dlg_single_sel*>(dialog);
    EXPECT_NE(select, nullptr);
    if (!select) return int(mrCancel);
    QStringList items;
    for (int i = 0; i < select->lst_item->count(); ++i) items << select->lst_item->item(i)->text();
    Asked << select->windowTitle() + QLatin1Char(':') + items.join(QLatin1Char(','));
    select->lst_item->setCurrentRow(int(items.indexOf(Choice)));
    return int(mrOk);
  });
}

// Ticks the source rows whose column holds one of the texts.
void TickWhere(TVelRecordset& rows, const char* column, const QStringList& texts) {
  const int f = rows.FieldIndex(QString::fromLatin1(column));
  for (int r = 0; r < rows.RecordCount(); ++r)
    if (texts.contains(rows.TextAt(r, f))) rows.SetCellValue(r, rows.FieldIndex(QStringLiteral("selectcol")), true);
}

}  // namespace

// 生产管理 → 施工项目跟踪 as demo: the two construction projects; 二号厂房
// has three phases, and its phase 主体 three tasks.
TEST_P(DemoWalk, TheConstructionProjectTraceListsAPhasesTasks) {
  auto* trace = dynamic_cast<Tfrm_con_project_trace*>(OpenAny("demo", "demo01", "生产管理\\施工项目跟踪"));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(Projects(*trace), (QStringList{WU("二号厂房"), WU("成品仓库扩建")})) << trace->rststr.toStdString();
  PickPhase(*trace, "二号厂房", "con_schedule_sPhase", "主体");
  EXPECT_EQ(Column(*trace->ScheduleGrid(), "con_schedule_sPhase"), (QStringList{WU("基础"), WU("主体"), WU("设备安装")}));
  EXPECT_EQ(Column(*trace->TaskGrid(), "con_task_sTask"), (QStringList{WU("钢结构吊装"), WU("屋面铺设"), WU("墙板安装")}));
  EXPECT_EQ(Column(*trace->TaskGrid(), "con_task_sPerson"), (QStringList{WU("王强"), WU("王强"), WU("李娜")}));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 设计项目跟踪 as demo: the two design projects; 新款文件柜 has
// two phases, and its phase 结构设计 two tasks; 升降办公桌 one phase.
TEST_P(DemoWalk, TheDesignProjectTraceListsAPhasesTasks) {
  auto* trace = dynamic_cast<Tfrm_dsn_project_trace*>(OpenAny("demo", "demo01", "生产管理\\设计项目跟踪"));
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(Projects(*trace), (QStringList{WU("新款文件柜"), WU("升降办公桌")})) << trace->rststr.toStdString();
  PickPhase(*trace, "新款文件柜", "dsn_schedule_sPhase", "结构设计");
  EXPECT_EQ(Column(*trace->ScheduleGrid(), "dsn_schedule_sPhase"), (QStringList{WU("方案设计"), WU("结构设计")}));
  EXPECT_EQ(Column(*trace->TaskGrid(), "dsn_task_sTask"), (QStringList{WU("抽屉滑轨选型"), WU("柜体钣金展开图")}));
  EXPECT_EQ(trace->LastCondition(), WU("where dsn_task.sProject = '新款文件柜'  and dsn_task.sPhase   = '结构设计'"));
  PickPhase(*trace, "升降办公桌", "dsn_schedule_sPhase", "方案设计");
  EXPECT_EQ(Column(*trace->TaskGrid(), "dsn_task_sTask"), QStringList{WU("升降机构调研")});
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 外协加工进度 as demo: the open plans of contract WX-0001, one
// cell per procedure with the good / made quantities; ticking 3-关闭 adds
// the closed contract WX-0002.
TEST_P(DemoWalk, OutsourcedPlansShowTheirProceduresByContract) {
  auto* table = dynamic_cast<Tfrm_oom_make_progress*>(OpenAny("demo", "demo01", "生产管理\\外协加工进度"));
  ASSERT_NE(table, nullptr);
  const auto outline = [&]() {
    QStringList out;
    QTreeWidget* tree = table->TreeListView()->TreeView();
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
      QTreeWidgetItem* contract = tree->topLevelItem(c);
      out << table->TreeListView()->RowOf(static_cast<TVelTreeNode*>(contract))->GetSubItem(0)->Text();
      for (int p = 0; p < contract->childCount(); ++p) {
        const TVelTreeListItem* plan = table->TreeListView()->RowOf(static_cast<TVelTreeNode*>(contract->child(p)));
        QStringList cells{plan->GetSubItem(1)->Text()};
        for (int i = 5; i < 8; ++i) cells << plan->GetSubItem(i)->Text().section(QLatin1Char(' '), 0, 0) + plan->GetSubItem(i)->Text().section(QLatin1Char(' '), -1);
        out << QStringLiteral(" ") + cells.join(QLatin1Char('|'));
      }
    }
    return out;
  };
  // The status bar's count of procedure rows.
  const auto counted = [&]() {
    for (const QLabel* label : table->findChildren<QLabel*>())
      if (label->text().startsWith(WU("共 "))) return label->text();
    return QString();
  };
  EXPECT_EQ(outline(), (QStringList{QStringLiteral("WX-0001"), WU(" 柜门|冲压(40/40)|喷涂(40/40)|"), WU(" 侧板|冲压(0/30)||")}));
  EXPECT_EQ(counted(), WU("共 3 条工序"));
  table->CloseBox()->setChecked(true);
  table->RefreshButton()->trigger();
  EXPECT_EQ(outline().size(), 5);
  EXPECT_EQ(outline().mid(3), (QStringList{QStringLiteral("WX-0002"), WU(" 抽屉面板|喷塑(60/60)||")}));
  EXPECT_EQ(counted(), WU("共 4 条工序"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 外协订单 → 打印 → 用料清单 as demo on WXD-0001: one query of
// the chosen orders lists the materials to send with 单位用量 × 加工数量,
// in the preview and in the PDF it exports; the other order stays out.
TEST_P(DemoWalk, AnOutsourcingOrdersMaterialListPrintsToPdf) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "生产管理\\外协订单");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SelectRow(*window->Grid(), "oem_order_sVocno", "WXD-0001"));
  QStringList offered;
  FDialogs.QueueModal([&offered](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_report_print*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lvItems->topLevelItemCount(); ++i) offered << d->lvItems->topLevelItem(i)->text(0);
    d->lvItems->topLevelItem(0)->setSelected(true);
    d->btnOK->click();
    return d->ModalResult();
  });
  QString preview;
  QTemporaryDir dir;
  QueuePreviewSavedAsPdf(preview, dir.filePath(WU("用料清单")));
  EXPECT_TRUE(window->InvokeAction(WU("打印")));
  EXPECT_EQ(offered, QStringList{WU("用料清单")});
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dir.filePath(WU("用料清单.pdf")), QStringLiteral("-")});
  ASSERT_TRUE(pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0) << "pdftotext could not read the exported PDF";
  const QString pdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
  for (const QString& text : {preview, pdf}) {
    for (const char* part : {"外协用料清单", "订单编号：WXD-0001", "外协厂：宏达钣金厂", "GT-01 柜体组件", "数量：20", "共 2 种物料"})
      EXPECT_TRUE(text.contains(WU(part))) << part << "\n" << text.toStdString() << FDialogs.Texts().join(u'|').toStdString();
    // Each material with its unit quantity and the quantity to send.
    static const QRegularExpression steel(WU("GB-01\\s+冷轧钢板\\s+张\\s+2\\s+40")), screws(WU("LS-01\\s+螺丝包\\s+包\\s+1\\s+20"));
    EXPECT_TRUE(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(steel)) << text.toStdString();
    EXPECT_TRUE(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(screws)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("WXD-0002"))) << text.toStdString();
  }
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 量具借用 → 归还 as demo: JY-0002 (李娜's micrometer) goes into
// 量具归还 once; a second 归还 and one of JY-0001, returned already, add
// nothing; 否 to the question leaves it alone.
TEST_P(DemoWalk, ABorrowedGaugeIsReturnedOnce) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "生产管理\\量具借用");
  ASSERT_NE(window, nullptr);
  const auto returns = [&] { return Value(WU("SELECT COUNT(*) FROM mtm_return")).toInt(); };
  ASSERT_EQ(returns(), 1);
  ASSERT_TRUE(SelectRow(*window->Grid(), "mtm_borrow_sVocno", "JY-0002"));
  FDialogs.QueueAnswer(mrNo);
  window->InvokeAction(WU("归还"));
  EXPECT_EQ(returns(), 1);
  FDialogs.QueueAnswer(mrYes);
  window->InvokeAction(WU("归还"));
  EXPECT_EQ(Value(WU("SELECT sBorrower FROM mtm_return WHERE sVocno = 'JY-0002' AND sCode = 'LJ-02'")).toString(), WU("李娜"));
  FDialogs.QueueAnswer(mrYes);
  window->InvokeAction(WU("归还"));
  ASSERT_TRUE(SelectRow(*window->Grid(), "mtm_borrow_sVocno", "JY-0001"));
  FDialogs.QueueAnswer(mrYes);
  window->InvokeAction(WU("归还"));
  EXPECT_EQ(returns(), 2);
  EXPECT_EQ(FDialogs.Texts(), (QStringList{WU("是否确定需要归还当前量具？"), WU("是否确定需要归还当前量具？"), WU("量具归还成功。"), WU("是否确定需要归还当前量具？"),
                                           WU("当前量具已经归还。"), WU("是否确定需要归还当前量具？"), WU("当前量具已经归还。")}));
}

// 生产管理 → 工票 → 下道工票 as demo: GP-0001 (焊接, next 喷涂) gets a
// ticket of 喷涂 after 焊接 without worker or quantity; GP-0002, the last
// process, gets none.
TEST_P(DemoWalk, TheNextProcessTicketFollowsTheCurrentOne) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "生产管理\\工票");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SelectRow(*window->Grid(), "mes_ticket_sVocno", "GP-0001"));
  window->InvokeAction(WU("下道工票"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("已成功生成下道工序的工票。")});
  const TVelRecordsetPtr made = Conn().Query(WU("SELECT sMakeNo, sItemCode, sWorker, nHGQty FROM mes_ticket WHERE sPrevProc = '焊接' AND sProcName = '喷涂'"));
  ASSERT_EQ(made->RecordCount(), 1);
  made->First();
  EXPECT_EQ(made->AsString(0), QStringLiteral("RW-001"));
  EXPECT_EQ(made->AsString(1), QStringLiteral("GT-01"));
  EXPECT_TRUE(made->AsString(2).isEmpty());
  EXPECT_EQ(window->Grid()->_RowCount(), 3);
  FDialogs.Clear();
  ASSERT_TRUE(SelectRow(*window->Grid(), "mes_ticket_sVocno", "GP-0002"));
  window->InvokeAction(WU("下道工票"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{WU("当前工序没有定义下一道工序，不能生成下一道工序的工票。")});
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mes_ticket")).toInt(), 3);
}

// 生产管理 → 主生产计划 → 交接\相关需求 as demo: the materials of the
// confirmed outsourcing order WXD-0001 are offered with 发料数量 = 单位用量 ×
// 加工数量 (the order still being drawn up, WXD-0002, is not); the ticked
// steel becomes one 相关需求 of 40 with the order as its 来源单号.
TEST_P(DemoWalk, AnOutsourcingOrdersMaterialsBecomeRelatedDemands) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\主生产计划");
  ASSERT_NE(plans, nullptr);
  QStringList offered;
  RunHandOver(FDialogs, *plans, "交接\\相关需求", [&](TVelRecordset& rows) {
    offered = RowTexts(rows, {"oem_order_sVocno", "oem_order_bom_sItemCode", "oem_order_bom_nDrawQty"});
    TickWhere(rows, "oem_order_bom_sItemCode", {QStringLiteral("GB-01")});
  });
  EXPECT_EQ(offered, (QStringList{WU("WXD-0001 GB-01 40"), WU("WXD-0001 LS-01 20")})) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mps_plan WHERE sKind = '相关需求' AND sRefno = 'WXD-0001'")).toInt(), 1);
  EXPECT_EQ(Value(WU("SELECT nReqQty FROM mps_plan WHERE sKind = '相关需求' AND sRefno = 'WXD-0001' AND sItemCode = 'GB-01'")).toDouble(), 40)
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT sStatus FROM mps_plan WHERE sRefno = 'WXD-0001'")).toString(), WU("2-确认"));
}

// 生产管理 → 车间领料 → 交接\车间通知 as demo: TZ-0001 (20 柜体组件, no
// previous process) draws the children of the cabinet body's workshop BOM,
// 生产数量 × 投入配比; TZ-0002 (previous process 冲压) draws the stamped
// body itself; TZ-0004's 升降办公桌 has no BOM and draws nothing.
TEST_P(DemoWalk, ANoticeDrawsItsBomChildrenOrThePreviousProcesssItem) {
  Tfrm_sys_maintain* draws = Open("demo", "demo01", "生产管理\\车间领料");
  ASSERT_NE(draws, nullptr);
  QStringList offered;
  RunHandOver(FDialogs, *draws, "交接\\车间通知", [&](TVelRecordset& rows) {
    offered = RowTexts(rows, {"mes_notify_sVocno", "mes_notify_sItemName", "mes_notify_nMakeQty", "mes_notify_sPrevProc"});
    TickWhere(rows, "mes_notify_sVocno", {QStringLiteral("TZ-0001"), QStringLiteral("TZ-0002"), QStringLiteral("TZ-0004")});
  });
  EXPECT_EQ(offered, (QStringList{WU("TZ-0001 柜体组件 20 "), WU("TZ-0002 柜体组件 20 冲压"), WU("TZ-0003 文件柜 10 "), WU("TZ-0004 升降办公桌 5 ")}));
  QStringList drawn;
  for (int r = 0; r < Value(WU("SELECT COUNT(*) FROM mes_draw")).toInt(); ++r)
    drawn << Value(WU("SELECT sRefno || ' ' || sItemCode || ' ' || COALESCE(sItemPhase, '') FROM mes_draw ORDER BY rid LIMIT 1 OFFSET %1").arg(r)).toString() +
                 u' ' + QString::number(Value(WU("SELECT nDrawQty FROM mes_draw ORDER BY rid LIMIT 1 OFFSET %1").arg(r)).toDouble());
  EXPECT_EQ(drawn, (QStringList{WU("TZ-0001 GB-01  40"), WU("TZ-0001 KQ-01  10"), WU("TZ-0001 LS-01  20"), WU("TZ-0002 GT-01 冲压 20")}))
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_TRUE(FDialogs.Texts().contains(WU("尚未为产品“升降办公桌”定义产品料单，无法进行领料。"))) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(draws->Grid()->_RowCount(), 4);  // the draws join the list at once
}

// 生产管理 → 工序任务 → 交接\车间通知 as demo: TZ-0001's 柜体组件 has one
// routing, so its processes are offered at once — 冲压 and 焊接 ticked make
// two tasks under one 任务单号 (GX and the first one's id + 1000); 文件柜 (TZ-0003) has two, "工序选择" asks
// which — GY-WJG-02 gives its 装配; 升降办公桌 (TZ-0004) has none.
TEST_P(DemoWalk, ANoticesTasksFollowTheChosenRoutingUnderOneNumber) {
  Tfrm_sys_maintain* tasks = Open("demo", "demo01", "生产管理\\工序任务");
  ASSERT_NE(tasks, nullptr);
  QStringList offered, routings;
  // The processes offered for a notice (ticking those named).
  const auto pick = [&](const QStringList& processes) {
    FDialogs.QueueModal([&, processes](QObject* dialog) {
      auto* select = qobject_cast<Tfrm_sys_recordset_sel*>(dialog);
      EXPECT_NE(select, nullptr);
      if (!select) return int(mrCancel);
      TVelRecordset& rows = *select->Grid()->DataSet();
      offered << RowTexts(rows, {"sProcNo", "sOrderNo", "sProcName", "nMakeQty"}).join(u',');
      TickWhere(rows, "sProcName", processes);
      return int(mrOk);
    });
  };
  RunHandOver(FDialogs, *tasks, "交接\\车间通知", [&](TVelRecordset& rows) {
    TickWhere(rows, "mes_notify_sVocno", {QStringLiteral("TZ-0001"), QStringLiteral("TZ-0003"), QStringLiteral("TZ-0004")});
    pick({WU("冲压"), WU("焊接")});
    DriveDialog<Tfrm_mes_task_proc_sel>(FDialogs, [&](Tfrm_mes_task_proc_sel& d) {
      for (int i = 0; i < d.lvItems->topLevelItemCount(); ++i) routings << d.lvItems->topLevelItem(i)->text(0) + u' ' + d.lvItems->topLevelItem(i)->text(1);
      d.lvItems->setCurrentItem(d.lvItems->topLevelItem(1));
      d.btn_ok->click();
    });
    pick({WU("装配")});
  });
  EXPECT_EQ(routings, (QStringList{WU("GY-WJG-01 标准"), WU("GY-WJG-02 外协喷涂")})) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(offered, (QStringList{WU("GY-GT-01 10 下料 20,GY-GT-01 20 冲压 20,GY-GT-01 30 焊接 20"),
                                  WU("GY-WJG-02 10 下料 10,GY-WJG-02 20 冲压 10,GY-WJG-02 30 焊接 10,GY-WJG-02 40 装配 10")}));
  QStringList made;
  for (int r = 0; r < Value(WU("SELECT COUNT(*) FROM mes_task")).toInt(); ++r)
    made << Value(WU("SELECT sRefno || ' ' || sMakeno || ' ' || sProcNo || ' ' || sProcName || ' ' || sPhase FROM mes_task ORDER BY rid LIMIT 1 OFFSET %1").arg(r))
                .toString();
  EXPECT_EQ(made, (QStringList{WU("TZ-0001 ZZ-0001 GY-GT-01 冲压 冲压车间"), WU("TZ-0001 ZZ-0001 GY-GT-01 焊接 焊接车间"),
                               WU("TZ-0003 ZZ-0002 GY-WJG-02 装配 总装车间")}))
      << FDialogs.Texts().join(u'|').toStdString();
  // The first task of a notice is numbered after its id (the function's
  // logic 增加); the next one of TZ-0001 carries that number, TZ-0003's task
  // has its own.
  QStringList numbers;
  for (int r = 0; r < made.size(); ++r) numbers << Value(WU("SELECT sVocno FROM mes_task ORDER BY rid LIMIT 1 OFFSET %1").arg(r)).toString();
  const QString first = WU("GX%1").arg(1000 + Value(WU("SELECT MIN(rid) FROM mes_task")).toInt());
  EXPECT_EQ(numbers, (QStringList{first, first, WU("GX%1").arg(1000 + Value(WU("SELECT MAX(rid) FROM mes_task")).toInt())}));
  EXPECT_EQ(Value(WU("SELECT SUM(nMakeQty) FROM mes_task")).toDouble(), 50);
  EXPECT_TRUE(FDialogs.Texts().contains(WU("未发现产品 升降办公桌 的工序定义信息。"))) << FDialogs.Texts().join(u'|').toStdString();
}

// 生产管理 → 车间物料计划 → 交接\物料计划运算 as demo: the confirmed demand
// XQ-C01 for 5 升降办公桌 (XQ-C02, still 1-编制, is not offered) is planned
// level by level, each level confirmed in its preview — the desk, then its
// top, legs and control box, then their parts. The 10 legs are netted
// against the 2 in stock (8 made), their 12 m of tube bought in tens (20),
// their 8 motors less the 3 in stock (5); nothing joins the list and the
// demand stays offered.
TEST_P(DemoWalk, TheWorkshopPlanRunPreviewsEachLevelOfTheDesk) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\车间物料计划");
  ASSERT_NE(plans, nullptr);
  const int before = plans->Grid()->_RowCount();
  EXPECT_EQ(before, 2);
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\物料计划运算"));
  ASSERT_NE(node, nullptr);
  QStringList offered, previews;
  QueueHandOverRun(
      FDialogs,
      [&](TVelRecordset& rows) {
        offered = RowTexts(rows, {"mes_plan_sVocno", "mes_plan_sItemName", "mes_plan_nReqQty"});
        TickWhere(rows, "mes_plan_sVocno", {QStringLiteral("XQ-C01")});
      },
      false);
  for (int level = 0; level < 3; ++level)
    FDialogs.QueueModal([&](QObject* dialog) {
      auto* preview = dynamic_cast<Tfrm_mrp_calc_preview*>(dialog);
      EXPECT_NE(preview, nullptr);
      if (!preview || !preview->DBGrid->DataSet()) return int(mrCancel);
      previews << RowTexts(*preview->DBGrid->DataSet(), {"mes_plan_sItemCode", "mes_plan_hSheet", "mes_plan_nProvQty"}).join(u',');
      preview->btn_OkClick();
      return int(mrOk);
    });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(offered, QStringList{WU("XQ-C01 升降办公桌 5")});
  EXPECT_EQ(previews, (QStringList{WU("SJZ-01 生产计划 5"), WU("ZMB-01 生产计划 5,TJ-01 生产计划 8,KZH-01 采购计划 5"),
                                   WU("BH-01 采购计划 5,DJ-01 采购计划 5,GG-01 采购计划 20")}))
      << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mes_plan WHERE hSheet = '生产计划' AND sItemCode = 'TJ-01'")).toDouble(), 8);
  EXPECT_EQ(Value(WU("SELECT nProvQty FROM mes_plan WHERE hSheet = '采购计划' AND sItemCode = 'GG-01'")).toDouble(), 20);
  EXPECT_EQ(Value(WU("SELECT nReqQty FROM mes_plan WHERE hSheet = '相关需求' AND sItemCode = 'GG-01'")).toDouble(), 12);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mes_plan WHERE hSheet = '相关需求'")).toInt(), 6);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mes_plan WHERE hSheet LIKE '%计划' AND sRefno <> ''")).toInt(), 7);
  EXPECT_EQ(plans->Grid()->_RowCount(), before);
}

// 生产管理 → 工票 → 修改 → 称重 as demo on GP-0001 (20 柜体组件 of 18.5 kg
// each): the button beside 合格数量 offers the weight of the quantity
// entered, 370; a weighed 351.5 kg makes it 19, which 确定 stores.
TEST_P(DemoWalk, AWeighedTicketTakesItsGoodQuantityFromTheUnitWeight) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "生产管理\\工票");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SelectRow(*window->Grid(), "mes_ticket_sVocno", "GP-0001"));
  QString title, prompt, offered;
  QVariant weighed;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    TVelInputEditor* e = form->InputEditor();
    auto* edit = qobject_cast<TVelCustomDBEdit*>(e->Control(WU("nHGQty")));
    EXPECT_NE(edit, nullptr);
    if (!edit || edit->_EditButtons()->Count() != 1) return int(mrCancel);
    DriveDialog<Tfrm_dlg_float_input_box>(FDialogs, [&](Tfrm_dlg_float_input_box& f) {
      title = f.windowTitle();
      prompt = f.findChildren<QLabel*>().isEmpty() ? QString() : f.findChildren<QLabel*>().first()->text();
      offered = f.Value1().toString();
      f.FControl1->setFocus();
      f.FControl1->selectAll();
      QTest::keyClicks(f.FControl1, QStringLiteral("351.5"));
      f.btn_ok->click();
    });
    TEditButton* weigh = edit->_EditButtons()->GetButton(0);
    bool handled = false;
    weigh->_OnClick()(weigh->EditControl(), handled);
    weighed = e->GetValue(WU("nHGQty"));
    form->ConfirmButton()->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(WU("修改")));
  EXPECT_EQ(title, WU("重量"));
  EXPECT_EQ(prompt, WU("请输入重量(当前比重:18.5):"));
  EXPECT_EQ(offered.toDouble(), 370);
  EXPECT_EQ(weighed.toDouble(), 19) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Value(WU("SELECT nHGQty FROM mes_ticket WHERE sVocno = 'GP-0001'")).toDouble(), 19);
}

// 生产管理 → 计划料单 and 产品管理 → 产品料单 → 交接\生成工艺料单 as demo:
// the made items of the module's items are offered; 柜体组件 (one routing,
// 下料 → 冲压 → 焊接) gets three process vouchers in the module's BOM — the
// first its product BOM PB-GT at 下料, each later one the body at its process
// with the body of the process before — and they join the list at once.
TEST_P(DemoWalk, PlanningProcessBomsFollowTheBodysRouting) {
  for (const auto& [path, module] : {std::pair{"生产管理\\计划料单", "mrp"}, std::pair{"产品管理\\产品料单", "pdm"}}) {
    SCOPED_TRACE(path);
    const QString bom = QString::fromLatin1(module) + QStringLiteral("_bom");
    const std::string item = module + std::string("_item_sCode");
    Tfrm_sys_maintain* boms = Open("demo", "demo01", path);
    ASSERT_NE(boms, nullptr);
    const int before = boms->Grid()->_RowCount();
    QStringList offered;
    FDialogs.Clear();
    RunHandOver(FDialogs, *boms, "交接\\生成工艺料单", [&](TVelRecordset& rows) {
      offered = RowTexts(rows, {item.c_str()});
      TickWhere(rows, item.c_str(), {QStringLiteral("GT-01")});
    });
    EXPECT_EQ(offered, (QStringList{QStringLiteral("WJG-01"), QStringLiteral("GT-01"), QStringLiteral("CT-01"), QStringLiteral("MB-01")}));
    QStringList made;
    const int rows = Value(WU("SELECT COUNT(*) FROM %1 WHERE sKind = '工艺料单'").arg(bom)).toInt();
    for (int r = 0; r < rows; ++r)
      made << Value(WU("SELECT sDirection || ' ' || sItemCode || ' ' || COALESCE(sProcName, '') FROM %1 WHERE sKind = '工艺料单' "
                       "ORDER BY rid LIMIT 1 OFFSET %2")
                        .arg(bom)
                        .arg(r))
                  .toString()
                  .trimmed();
    EXPECT_EQ(made, (QStringList{WU("产出 GT-01 下料"), WU("投入 GB-01"), WU("投入 KQ-01"), WU("投入 LS-01"), WU("产出 GT-01 冲压"),
                                 WU("投入 GT-01 下料"), WU("产出 GT-01 焊接"), WU("投入 GT-01 冲压")}))
        << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(Value(WU("SELECT COUNT(DISTINCT sVocno) FROM %1 WHERE sKind = '工艺料单'").arg(bom)).toInt(), 3);
    EXPECT_EQ(boms->Grid()->_RowCount(), before + 8);
  }
}

// 生产管理 → 车间计划 → 交接\需求展开 as demo on ZZ-0002 (15 cabinets): the
// cabinet has two product BOMs in 车间料单, so "产品料单" asks; with
// PB-WJG-4 (four drawers) the drawers are 15 × 4 = 60, their panels 60.
// Each supply is dated back by its item's lead time from its parent's
// date: the cabinet 3 days before the demand, the drawers 2 days before
// the cabinet. A demand exploded to its end leaves the hand-over list.
TEST_P(DemoWalk, WorkshopDemandsExplodeByTheChosenProductBom) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\车间计划");
  ASSERT_NE(plans, nullptr);
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\需求展开"));
  ASSERT_NE(node, nullptr);
  QStringList offered, asked;
  int left = -1;
  FDialogs.QueueModal([&](QObject* dialog) {
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    capture->RefreshData();
    if (!capture->Grid()->DataSet()) return int(mrCancel);
    TVelRecordset& rows = *capture->Grid()->DataSet();
    offered = RowTexts(rows, {"mcs_plan_sVocno", "mcs_plan_nReqQty"});
    TickWhere(rows, "mcs_plan_sVocno", {QStringLiteral("ZZ-0002")});
    FDialogs.QueueAnswer(mrNo);
    capture->tbOKClick();
    left = capture->Grid()->DataSet()->RecordCount();
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  QueueChoice(FDialogs, QStringLiteral("PB-WJG-4"), asked);
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("ZZ-0001 20"), QStringLiteral("ZZ-0002 15")}));
  EXPECT_EQ(asked, QStringList{WU("产品料单:PB-WJG-3,PB-WJG-4")}) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(left, 1);
  const auto made = [&](const char* item, const char* column) {
    return Value(WU("SELECT %1 FROM mcs_plan WHERE sKind = '生产计划' AND sCode = ?").arg(QString::fromLatin1(column)), {WU(item)});
  };
  EXPECT_EQ(made("WJG-01", "sBOMCode").toString(), QStringLiteral("PB-WJG-4"));
  EXPECT_EQ(made("WJG-01", "nProvQty").toDouble(), 15);
  EXPECT_EQ(made("CT-01", "nProvQty").toDouble(), 60) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(made("MB-01", "nProvQty").toDouble(), 60);
  EXPECT_EQ(made("CT-01", "sTraceNo").toString(), QStringLiteral("ZZ-0002"));
  const QDate due = QDate::fromString(Value(WU("SELECT dTrxDate FROM mcs_plan WHERE sVocno = 'ZZ-0002'")).toString().left(10), Qt::ISODate);
  ASSERT_TRUE(due.isValid());
  EXPECT_EQ(made("WJG-01", "dTrxDate").toString().left(10), due.addDays(-3).toString(Qt::ISODate));
  EXPECT_EQ(made("CT-01", "dTrxDate").toString().left(10), due.addDays(-5).toString(Qt::ISODate));
  // No routing is asked and no process set: only the product BOM.
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mcs_plan WHERE COALESCE(sProcCode, '') <> ''")).toInt(), 0);
}

// 生产管理 → 计划料单 → 交接\生成工艺料单 for the four made items (the
// cabinet by its routing 标准), then 生产管理 → MRP计划 → 交接\计划展开 on
// MRP-001 (10 cabinets) as demo: each production plan takes its process
// BOM of 计划料单 without asking (one each); "工艺编号" asks between the
// cabinet's two routings. With 标准 the cabinets' plan ends at 装配 with
// 3.5 h preparing and 1.9 h × 10 = 19 h working, 22.5 h in all; the
// drawers (30) take 0.6 + 0.2 × 30 = 6.6 h. Every plan carries the
// demand's make number ZL-0001.
TEST_P(DemoWalk, MrpPlansTakeTheirProcessBomAndRoutingWithTheirHours) {
  QStringList asked;
  Tfrm_sys_maintain* boms = Open("demo", "demo01", "生产管理\\计划料单");
  ASSERT_NE(boms, nullptr);
  TVelTreeNode* node = boms->NodeManager()->FindNode(WU("交接\\生成工艺料单"));
  ASSERT_NE(node, nullptr);
  QueueHandOverRun(FDialogs, [&](TVelRecordset& rows) {
    TickWhere(rows, "mrp_item_sCode", {QStringLiteral("WJG-01"), QStringLiteral("GT-01"), QStringLiteral("CT-01"), QStringLiteral("MB-01")});
  });
  QueueChoice(FDialogs, QStringLiteral("GY-WJG-01"), asked);
  QVariant rec;
  boms->NodeManager()->Execute(node, rec);
  ASSERT_EQ(Value(WU("SELECT COUNT(DISTINCT sItemCode) FROM mrp_bom WHERE sKind = '工艺料单' AND sDirection = '产出'")).toInt(), 4)
      << FDialogs.Texts().join(u'|').toStdString();

  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\MRP计划");
  ASSERT_NE(plans, nullptr);
  node = plans->NodeManager()->FindNode(WU("交接\\计划展开"));
  ASSERT_NE(node, nullptr);
  QStringList offered;
  QueueHandOverRun(FDialogs, [&](TVelRecordset& rows) {
    offered = RowTexts(rows, {"mrp_plan_sVocno"});
    TickWhere(rows, "mrp_plan_sVocno", {QStringLiteral("MRP-001")});
  });
  QueueChoice(FDialogs, QStringLiteral("GY-WJG-01"), asked);
  plans->NodeManager()->Execute(node, rec);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("MRP-001"), QStringLiteral("MRP-002")}));
  EXPECT_EQ(asked, (QStringList{WU("工艺编号选择:GY-WJG-01,GY-WJG-02"), WU("工艺编号:GY-WJG-01,GY-WJG-02")}))
      << FDialogs.Texts().join(u'|').toStdString();
  const auto made = [&](const char* item, const char* column) {
    return Value(WU("SELECT %1 FROM mrp_plan WHERE sKind = '生产计划' AND sItemCode = ?").arg(QString::fromLatin1(column)), {WU(item)});
  };
  EXPECT_EQ(made("WJG-01", "nProvQty").toDouble(), 10);
  EXPECT_EQ(made("WJG-01", "sProcCode").toString(), QStringLiteral("GY-WJG-01"));
  EXPECT_TRUE(made("WJG-01", "sBOMCode").toString().startsWith(QStringLiteral("JGY"))) << made("WJG-01", "sBOMCode").toString().toStdString();
  EXPECT_EQ(made("WJG-01", "sProcName").toString(), WU("装配"));
  EXPECT_DOUBLE_EQ(made("WJG-01", "nPrepareTime").toDouble(), 3.5);
  EXPECT_DOUBLE_EQ(made("WJG-01", "nPlanTime").toDouble(), 19);
  EXPECT_DOUBLE_EQ(made("WJG-01", "nFinishTime").toDouble(), 22.5);
  EXPECT_EQ(made("CT-01", "nProvQty").toDouble(), 30);
  EXPECT_DOUBLE_EQ(made("CT-01", "nFinishTime").toDouble(), 6.6);
  EXPECT_EQ(made("CT-01", "sMakeType").toString(), WU("自制"));
  EXPECT_EQ(Value(WU("SELECT SUM(nProvQty) FROM mrp_plan WHERE sKind = '采购计划' AND sItemCode = 'GB-01'")).toDouble(), 35);
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM mrp_plan WHERE sKind LIKE '%计划' AND COALESCE(sMakeno, '') <> 'ZL-0001'")).toInt(), 0);
  // Every stored plan and demand joins the list at once.
  EXPECT_EQ(plans->Grid()->_RowCount(), Value(WU("SELECT COUNT(*) FROM mrp_plan")).toInt());
}

// 生产管理 → MRP计划跟踪 as demo after 交接\需求展开 of MRP-001: both
// demands are listed by their make numbers. Expanding ZL-0001 places the
// cabinet's planned parts level by level, each with its plans: 抽屉组件 30
// and below it 抽屉面板 30 (3 drawers × 10 cabinets); 冷轧钢板, met under
// the body and under the panels, lists both its purchase plans (20 and 15)
// under each. A demand without a make number lists nothing.
TEST_P(DemoWalk, MrpPlanProgressTracesADemandByItsMakeNumber) {
  Tfrm_sys_maintain* plans = Open("demo", "demo01", "生产管理\\MRP计划");
  ASSERT_NE(plans, nullptr);
  TVelTreeNode* node = plans->NodeManager()->FindNode(WU("交接\\需求展开"));
  ASSERT_NE(node, nullptr);
  QueueHandOverRun(FDialogs, [&](TVelRecordset& rows) { TickWhere(rows, "mrp_plan_sVocno", {QStringLiteral("MRP-001")}); });
  QVariant rec;
  plans->NodeManager()->Execute(node, rec);
  ASSERT_GT(Value(WU("SELECT COUNT(*) FROM mrp_plan WHERE sMakeno = 'ZL-0001' AND sKind = '生产计划'")).toInt(), 0)
      << FDialogs.Texts().join(u'|').toStdString();

  auto* progress = dynamic_cast<Tfrm_mrp_plan_progress*>(OpenAny("demo", "demo01", "生产管理\\MRP计划跟踪"));
  ASSERT_NE(progress, nullptr);
  FDialogs.Clear();
  EXPECT_EQ(progress->TraceColumn(), QStringLiteral("sMakeno"));
  QTreeWidget* tree = progress->TreeListView()->TreeView();
  ASSERT_EQ(tree->topLevelItemCount(), 2) << FDialogs.Texts().join(u'|').toStdString();
  const auto cell = [&](QTreeWidgetItem* item, int column) {
    const TVelTreeListItem* row = progress->TreeListView()->RowOf(static_cast<TVelTreeNode*>(item));
    return row && row->GetSubItem(column) ? row->GetSubItem(column)->Text() : QString();
  };
  QTreeWidgetItem* demand = tree->topLevelItem(0);
  EXPECT_EQ(cell(demand, 0), QStringLiteral("ZL-0001"));
  EXPECT_EQ(cell(demand, 2), QStringLiteral("WJG-01"));
  EXPECT_EQ(cell(demand, 3), WU("文件柜"));
  EXPECT_EQ(cell(demand, 12).toDouble(), 10);

  demand->setExpanded(true);
  QStringList rows;
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    rows << QString(depth, QLatin1Char(' ')) + cell(item, 2) + QLatin1Char(' ') + cell(item, 12);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < demand->childCount(); ++i) walk(demand->child(i), 1);
  EXPECT_EQ(progress->PendingCount(), 1);
  EXPECT_TRUE(rows.contains(QStringLiteral(" CT-01 "))) << rows.join(u'|').toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("  CT-01 30"))) << rows.join(u'|').toStdString();
  EXPECT_TRUE(rows.contains(QStringLiteral("   MB-01 30"))) << rows.join(u'|').toStdString();
  EXPECT_EQ(rows.count(QStringLiteral("   GB-01 20")) + rows.count(QStringLiteral("    GB-01 20")), 2) << rows.join(u'|').toStdString();
  EXPECT_EQ(rows.count(QStringLiteral("   GB-01 15")) + rows.count(QStringLiteral("    GB-01 15")), 2) << rows.join(u'|').toStdString();
  // The plan rows show the planners' supply type.
  QTreeWidgetItem* drawers = nullptr;
  for (int i = 0; i < demand->childCount(); ++i)
    if (cell(demand->child(i), 2) == QStringLiteral("CT-01")) drawers = demand->child(i);
  ASSERT_NE(drawers, nullptr);
  ASSERT_GT(drawers->childCount(), 0);
  EXPECT_EQ(cell(drawers->child(0), 8), WU("自制"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();

  // Without a make number the demand would own every plan that has none.
  Conn().Execute(WU("UPDATE mrp_plan SET sMakeno = '' WHERE sVocno = 'MRP-002'"));
  Conn().Execute(WU("UPDATE mrp_plan SET sMakeno = '' WHERE sMakeno = 'ZL-0001' AND sKind = '采购计划'"));
  progress->RefreshButton()->trigger();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* other = tree->topLevelItem(1);
  EXPECT_EQ(cell(other, 0), QString());
  other->setExpanded(true);
  EXPECT_EQ(other->childCount(), 0);
  EXPECT_EQ(progress->PendingCount(), 2);
}
