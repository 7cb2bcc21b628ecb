// The demo company of 试用帐套 (an office-supplies trader): its functions
// open from the tree with their seeded rows, as the demo user and as the
// administrator, in the staged demo suite and in suites that
// velmor-suitegen --create makes from the same files on both engines; the
// template suite holds none of it.
#include "DemoSuite.h"
#include "ShippedDemoSuite.h"
#include "actions/VelDataAccessor.h"
#include "runtime/VelTestable.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelProgress.h"
#include "MainWindowDriver.h"
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/VelEditFormula.h"
#include "core/VelClassRegistry.h"
#include "base/VelClock.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_query.h"
#include "platform/ado/VelConnection.h"
#include "VelTestMaintain.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_range_date_sel_frm.h"
#include "controls/VelEdit.h"
#include "controls/VelGlossaryEdit.h"
#include "controls/VelMemoryEdit.h"
#include "core/widgets/dlg_multi_sel_frm.h"
#include "runtime/widgets/sys_option_frm.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "controls/VelCheckBoxTreeView.h"
#include "editors/widgets/VelDBGrids.h"
#include "shell/widgets/App_Main_frm.h"

#include <algorithm>
#include <functional>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QProcess>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// A deployed demo function: its tree path, the number of its rows and a
// text one of its shown cells holds (joined rows show that the data's
// SQL, its joins and the element captions work).
struct TDemoFunction {
  const char* path;
  int rows;
  const char* cell;
  const char* shot = nullptr;  // the picture's file name, for the README's windows
};

const TDemoFunction kDemoFunctions[] = {
    {"人事管理\\员工档案", 7, "王芳"},
    {"人事管理\\班次定义", 3, "早班"},
    {"人事管理\\节假日", 1, "店庆假"},
    {"基础资料\\客户资料", 8, "上海澄明文具贸易有限公司", "demo-customers.png"},
    {"基础资料\\客户联系人", 14, "上海澄明文具贸易有限公司"},  // the customer joined to its contact
    // 含停用商品 is unticked: the two stopped products stay out.
    {"基础资料\\商品资料", 21, "办公设备\\小型设备"},
    {"基础资料\\客户协议价", 10, "广州南沙印务有限公司"},
    {"基础资料\\文档资料", 3, "2026年产品目录"},  // 上传, 查看, 全选, 访问网址, 归档, 核对状态
    {"基础资料\\业务特征", 1, "红色M码衬衫"},  // one characteristic: head and three property rows
    {"销售管理\\销售订单", 12, "杭州西岭商务用品商行", "demo-sales-orders.png"},
    {"销售管理\\订单明细", 31, "激光打印硒鼓"},
    {"销售管理\\销售发货", 1, "上海澄明文具贸易有限公司"},  // order 001 delivered; 订单\按订单发货 hands over the rest
    {"销售管理\\合同", 2, "杭州西湖文具店"},  // its 合同条款, 数量 buttons in the record form
    {"销售管理\\报价单", 3, "无线装订笔记本"},  // a voucher in one table: 增加 carries the voucher from line to line
    {"销售管理\\应收明细", 1, "上海澄明文具贸易有限公司"},  // the order posted before (记帐 on 销售订单)
    {"经营分析\\销售流水", 3000, "办公设备"},  // generated when the suite is built
    {"演示功能\\编辑示例", 2, "第一条示例"},  // the record and query forms of every edit kind
    {"演示功能\\问卷调查", 2, "您对本系统的使用体验满意吗？"},  // 投票 and 结果; votes go to 问卷调查-投票
    {"演示功能\\数据字典", 25, "客户地区"},  // 导出脚本: one XML file per selected dictionary
    {"经营分析\\表格演示", 3000, "BG00001", "demo-grid.png"},  // generated too; the function's own grid
    {"系统管理\\短信模板", 2, "发货通知"},     // the SMS window's saved texts
    {"库存管理\\门店出库", 5, "碎纸机"},       // 出库记录: the oversold one; 增加 issues first-in-first-out
    {"库存管理\\返仓单", 4, "FC-0001"},       // 返仓确认 issues the 2-确认 rows and closes them
    {"库存管理\\配送单", 4, "PS-0001"},       // 配送确认 receives the 2-确认 rows at the store and closes them
    {"库存管理\\门店入库", 27, "复印纸"},     // the opening receipts, and those 配送确认 makes
    {"库存管理\\存货核价", 5, "碎纸机"},       // 存货核价 prices a period's issues item by item
    {"库存管理\\门店核价", 5, "碎纸机"},       // 门店核价: one method for all, by lot when ticked
    {"生产管理\\物料资料", 8, "冷轧钢板"},    // the workshop's items with their 低层码
    {"生产管理\\产品料单", 10, "WJG-01"},     // a line closing a loop is refused
    {"产品管理\\产品料单", 17, "抽屉组件"},   // BOM vouchers: 产品结构, 产品结构比较
    {"生产管理\\主生产计划", 3, "文件柜"},     // market demands for the cabinets
    {"商务管理\\商务名片", 3, "周晓岚"},       // the SMS receivers' cards
    {"商务管理\\商务短语", 2, "发货通知"},
    {"办公管理\\通讯录", 3, "zhouxl@example.com"},  // the mail receivers
    {"办公管理\\邮件帐户", 1, "本机测试"},     // its password is never shown
    {"销售管理\\客户通讯录", 8, "上海澄明文具贸易有限公司"},  // 导出传真联系人
    {"物业管理\\房间资料", 24, "A101"},
    {"物业管理\\租赁协议", 6, "ZL-001"},
    {"物业管理\\抄表记录", 46, "GA-D"},        // every enabled house's water and power, a shared meter per area
    {"生产管理\\车间料单", 32, "抽屉组件"},   // the workshop's BOM vouchers, process BOMs too: 产品结构
    {"生产管理\\计划料单", 14, "抽屉组件"},   // the planners' BOM vouchers: 产品结构
    {"产品管理\\产品节点", 12, "三抽文件柜\\抽屉组件"},  // the product structure's nodes by path
    {"生产管理\\设备资料", 10, "焊机2号"},
    {"生产管理\\工艺路线", 16, "装配"},       // the cabinet's two routings and one per part
    {"生产管理\\生产排程", 4, "焊接"},       // the welders' rows of next week: 排程运算, 交接\从生产计划中转入
    {"生产管理\\加工任务", 4, "RW-001"},      // the cabinet batch's tasks: 缺陷处理
    {"生产管理\\完工入库", 0, ""},            // filled by 交接\\按加工任务入库
    {"生产管理\\缺陷处理", 0, ""},            // filled from 加工任务
    {"生产管理\\计量", 0, ""},                // filled by 计量
    {"库存管理\\入库核价", 27, "荧光笔"},     // 入库核价 prices the unpriced receipts
    {"采购管理\\采购计划", 7, "CG-0002"},     // 建议数量 from the sales of a period
    {"办公管理\\座右铭", 3, "天道酬勤"},
    {"办公管理\\论坛", 2, "年会节目征集"},
    {"测评管理\\考试安排", 1, "新员工入职考试"},
    {"测评管理\\试题", 6, "入职试卷"},
    {"生产管理\\工艺料单", 15, "柜体组件"},   // the sub-assemblies' process BOMs; 交接\生成工艺料单
    {"生产管理\\车间计划", 2, "文件柜"},     // ZZ-0001, ZZ-0002; 交接\计划展开
    {"生产管理\\MRP计划", 2, "文件柜"},      // MRP-001, MRP-002; 交接\MRP计算, 交接\相关需求
    {"采购管理\\采购订单", 3, "PO-0001"},     // 下载 to the handheld terminal
    {"库存管理\\采购入库", 27, "复印纸"},     // 上传 from the handheld terminal
    {"标签管理\\标签档案", 2, "商品标签"},   // 导出 and 导入 of the layouts
    {"人事管理\\工资项目", 9, "实发工资"},
    {"成本管理\\费用单", 1, "FY-0001"},   // 费用分摊 of a fee
    {"成本管理\\费用分摊", 0, ""},          // filled by 费用单 → 费用分摊
    {"人事管理\\工资日历", 0, ""},  // empty until 工作日历生成
    {"人事管理\\计件记录", 3, "张伟"},
    {"人事管理\\计件定额", 0, ""},
    {"生产管理\\工序安排", 12, "焊接"},  // each part's procedures
    {"生产管理\\外协订单", 2, "宏达钣金厂"},  // 打印 → 用料清单
    {"生产管理\\量具借用", 3, "外径千分尺 0-25mm"},  // 归还
    {"生产管理\\量具归还", 1, "游标卡尺 0-150mm"},
    {"生产管理\\工票", 2, "焊接"},  // 下道工票
    {"生产管理\\车间通知", 4, "柜体组件"},
    {"生产管理\\车间领料", 0, ""},  // 交接\车间通知
    {"生产管理\\工序任务", 0, ""},  // 交接\车间通知
    {"生产管理\\车间物料计划", 2, "升降办公桌"},  // 交接\物料计划运算
};

// The demo statements: they open in their statement window and wait for
// the user (刷新, 查询) or gather reports (业务报表).
struct TDemoStatement {
  const char* path;
  const char* className;
};

const TDemoStatement kDemoStatements[] = {
    {"库存管理\\库存查询", "Tfrm_sys_statement"},
    {"经营分析\\业务报表", "Tfrm_sys_report_list"},
    {"经营分析\\业务报表\\销售查询", "Tfrm_sys_statement"},
    {"经营分析\\业务报表\\销售汇总\\期间销售", "Tfrm_sys_period_statement"},
    {"经营分析\\销售网页报表", "Tfrm_sys_html_statement"},
    {"经营分析\\使用说明", "Tfrm_sys_html"},
    {"经营分析\\常见问题", "Tfrm_sys_faq"},
    {"经营分析\\基本概念", "Tfrm_sys_concept"},
    {"经营分析\\多栏报表", "Tfrm_sys_pivot_statement"},
    {"经营分析\\交货展望", "Tfrm_sys_prospect_statement"},
    {"经营分析\\客户关联查询", "Tfrm_sys_related_statement"},
    {"经营分析\\月度销售", "Tfrm_sys_statement"},
    {"综合管理\\排班表", "Tfrm_sys_date_pivot_mtn"},
    {"综合管理\\技能矩阵", "Tfrm_sys_pivot_mtn"},
    {"经营分析\\客户树", "Tfrm_sys_tree_query"},
    {"经营分析\\销售趋势", "Tfrm_sys_trend"},
    {"经营分析\\经营仪表盘", "Tfrm_sys_gauges"},
    {"经营分析\\关键指标", "Tfrm_kemrolds_gauges"},
    {"经营分析\\趋势分析", "Tfrm_sys_trend_analyse"},
    {"销售管理\\销售视角", "Tfrm_sys_view_container"},  // 客户资料, 销售订单 and the flow list 销售流程
    {"销售管理\\流程导航", "Tfrm_sys_flow_navigate"},
    {"生产管理\\物料需求汇总", "Tfrm_sys_statement"},  // 刷新: the requirements of every level
    {"人事管理\\单位日历", "Tfrm_sys_maintain"},  // two months back to next month: the count moves with the day
    {"人事管理\\员工排班", "TfrmAtmScheduleMtn"},
    {"人事管理\\排班查询", "TfrmAtmScheduleQuery"},
    {"人事管理\\打卡记录", "Tfrm_sys_maintain"},  // last month's punches, made from the schedules
    {"人事管理\\考勤结果", "Tfrm_sys_maintain"},  // empty until 打卡处理
    {"人事管理\\日考勤", "Tfrm_sys_maintain"},
    {"人事管理\\考勤工资", "Tfrm_sys_maintain"},
    {"人事管理\\打卡生成", "TfrmAtmCheckInCapture"},  // schedules to tick, punches generated
    {"人事管理\\考勤工资计算", "TfrmAtmSalaryCalc"},   // employees to tick, pay of a chosen period
    {"商务管理\\手机短信", "Tfrm_sys_maintain"},  // empty until 新短信
    {"办公管理\\手机短信", "Tfrm_sys_maintain"},
    {"办公管理\\邮件", "Tfrm_sys_maintain"},      // empty until 新邮件
    {"物业管理\\应收费用", "Tfrm_sys_maintain"},  // empty until 合同计费 or 抄表计费
    {"物业管理\\房间示意图", "TfrmVODHouseMap"},
    {"办公管理\\费用申请", "Tfrm_sys_maintain"},  // the applications 新建申请 of 待审批 makes
    {"产品管理\\产品数据", "TfrmPdmProductMtn"},  // the product tree and the documents of its nodes
    {"生产管理\\工厂日历", "Tfrm_sys_maintain"},  // this year's and next year's days: the count moves with the year
    {"生产管理\\主排程", "Tfrm_sys_maintain"},    // empty until 交接\从生产计划中转入
    {"零售管理\\前台收银", "TfrmCsmFrontCashier"},
    {"零售管理\\客户退货", "TfrmCsmReturn"},
    {"零售管理\\批发销售", "Tfrm_sys_maintain"},
    {"办公管理\\内部短信\\收件箱", "Tfrm_sys_maintain"},  // each user's own copies: empty until 新短信
    {"办公管理\\内部短信\\发件箱", "Tfrm_sys_maintain"},
    {"测评管理\\测评结果", "Tfrm_sys_maintain"},  // empty until a paper is handed in
    {"库存管理\\扫描入库", "Tfrm_stk_trx_detail_scan_rec"},  // scanning: rules, 选单, 入库
    {"库存管理\\扫描出库", "Tfrm_stk_trx_detail_scan_iss"},
    {"标签管理\\产品标签", "Tfrm_sys_maintain"},  // empty until 标签生成
    {"人事管理\\工资期间", "Tfrm_sys_maintain"},  // a period is open until marked 已结账
    {"零售管理\\会员管理\\会员档案", "Tfrm_sys_maintain"},
    {"零售管理\\会员管理\\会员卡", "Tfrm_sys_maintain"},
    {"零售管理\\会员管理\\开卡记录", "Tfrm_sys_maintain"},  // empty until 发卡
    {"零售管理\\会员管理\\充值记录", "Tfrm_sys_maintain"},
    {"零售管理\\会员管理\\销卡记录", "Tfrm_sys_maintain"},
    {"零售管理\\会员管理\\会员卡黑名单", "Tfrm_sys_maintain"},
    {"人事管理\\工资清单", "Tfrm_slm_salary_mtn"},  // empty until 工资计算; one row per employee, one column per item
    {"库存管理\\库存明细", "Tfrm_sys_maintain"},  // the ledger's records; 生成盘点表, 装入盘点表, 盘点调整
    {"生产管理\\计划跟踪", "Tfrm_mcs_plan_progress"},  // the demands of 车间计划; expanding one lists its planned parts
    {"生产管理\\MRP计划跟踪", "Tfrm_mrp_plan_progress"},  // the demands of MRP计划 by make number
    {"人事管理\\工资计算", "Tfrm_slm_salary_calc"},           // employees to tick, items of a chosen period
    {"人事管理\\考勤工资转入", "TfrmSlmCalcAttendSalary"},  // employees to tick, one attendance item
    {"人事管理\\离职员工", "TfrmEmpEmployeeUndo"},           // employees who left, to take back
    {"生产管理\\施工项目跟踪", "Tfrm_con_project_trace"},  // projects, their schedules and tasks
    {"生产管理\\设计项目跟踪", "Tfrm_dsn_project_trace"},
    {"生产管理\\外协加工进度", "Tfrm_oom_make_progress"},  // outsourced plans by contract
};

// Functions that only a button or a tab of another opens: not in the tree.
// Functions with a design and no tree entry of their own (opened by a
// button or a tab, or the survey's companion 问卷调查-投票).
// 销售管理-销售流程 is a view of 销售视角; its steps are deployed under 销售流程.
// 销售管理-商品选择 is what a sales order line looks its product up in.
const char* const kDemoSubFunctions[] = {"基础资料-商品资料-套装结构", "问卷调查-投票", "经营分析-销售明细", "销售管理-销售流程",
                                           "销售管理-商品选择", "库存管理-存货核价-存货核价",
                                           "库存管理-门店核价-门店核价", "人事管理-员工档案选择", "库存管理-存货核价-成本核算",
                                           "生产管理-主生产计划-交接-MRP运算", "生产管理-主生产计划-交接-手工排程",
                                           "生产管理-主生产计划-交接-相关需求",
                                           "车间管理-车间领料-交接-车间通知", "车间管理-工序任务-交接-车间通知",
                                           "车间管理-工序任务-生产工艺选择",
                                           "车间管理-车间物料计划-交接-物料计划运算",
                                           "生产管理-计划料单-交接-生成工艺料单",
                                           "产品管理-产品料单-交接-生成工艺料单",
                                           "产品管理-产品数据-文件", "产品管理-产品数据-借用信息",
                                           "生产管理-生产排程-交接-从生产计划中转入", "生产管理-主排程-交接-从生产计划中转入",
                                           "生产管理-完工入库-交接-按加工任务入库", "生产管理-加工任务-全部信息",
                                           "零售管理-前台收银-取单", "零售管理-前台收银-票据补打", "零售管理-客户退货-取单",
                                           "办公管理-座右铭-评论",
                                           "生产管理-工艺料单-交接-生成工艺料单", "生产管理-车间计划-交接-计划展开",
                                           "生产管理-MRP计划-交接-MRP计算", "生产管理-MRP计划-交接-相关需求",
                                           "采购管理-采购订单-下载", "库存管理-扫描入库-采购订单选择",
                                           "生产管理-MRP计划-交接-需求展开", "生产管理-MRP计划-交接-计划展开", "生产管理-车间计划-交接-需求展开", "生产管理-主生产计划-生产计划",
                                           "会员管理-会员积分", "会员管理-会员档案选择", "会员管理-开卡记录选择",
                                           "库存管理-库存明细-事务-商品盘点表", "库存管理-采购入库-交接-按订单单件入库",
                                           "库存管理-采购入库-单件入库",
                                           "库存管理-采购入库-采购订单-按订单入库", "库存管理-采购入库-采购订单-按外币订单入库",
                                           "成本管理-费用单-费用分摊-采购入库",
                                           "生产管理-主生产计划-计划结构",
                                           "零售管理-销售人员选择", "零售管理-商品选择",
                                           "产品管理-产品料单-料单结构",
                                           "人事管理-日考勤-按员工生成",
                                           "施工管理-施工项目", "施工管理-进度安排", "施工管理-任务安排",
                                           "设计管理-设计项目", "设计管理-进度安排", "设计管理-任务安排"};

// The texts of the shown cells of a maintain window.
QStringList ShownCells(Tfrm_sys_maintain& window) {
  QStringList cells;
  TVelGridModel* model = window.Grid()->Model();
  for (int r = 0; r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c)
      if (!window.Grid()->View()->isColumnHidden(c)) cells << model->data(model->index(r, c), Qt::DisplayRole).toString();
  return cells;
}

QStringList ShownHeaders(Tfrm_sys_maintain& window) {
  QStringList out;
  QHeaderView* header = window.Grid()->View()->horizontalHeader();
  for (int v = 0; v < header->count(); ++v) {
    const int column = header->logicalIndex(v);
    if (!header->isSectionHidden(column)) out << window.Grid()->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  return out;
}

// Logs on to the suite of the program folder Run as that user, opens the
// main window and double-clicks every demo function in the tree: each
// opens in a maintain window with its rows and no message box.
void OpenEveryDemoFunction(const QString& run, const QString& user, const QString& password, TVelDialogRecorder& dialogs) {
  SCOPED_TRACE(user.toStdString());
  TVelDemoSuite::AddProgramPages(run);
  const QVariant global = TVelDemoSuite::LogOnAt(run, SU("试用帐套"), user, password);
  ASSERT_TRUE(global.isValid());
  auto f = OpenMainWindowAt(run, global);
  f->resize(1200, 700);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QTreeWidgetItem* root = f->tvFunctions->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  QStringList systems;
  for (int i = 0; i < root->childCount(); ++i) systems << root->child(i)->text(0);
  // The questions with their scores are for administrators only.
  const QStringList adminOnly{SU("测评管理\\试题")};
  QStringList expected{SU("系统管理"), SU("基础资料"), SU("销售管理"), SU("采购管理"), SU("销售流程"), SU("库存管理"), SU("经营分析"), SU("演示功能"), SU("综合管理"), SU("人事管理"), SU("生产管理"), SU("产品管理"), SU("商务管理"), SU("办公管理"), SU("物业管理"), SU("零售管理"), SU("标签管理"), SU("成本管理"), SU("测评管理")};
  // The design tools (level 5) for the administrator only.
  if (user == SU("Admin")) expected.insert(expected.indexOf(SU("零售管理")), SU("系统设计"));
  EXPECT_EQ(systems, expected);
  for (const TDemoFunction& t : kDemoFunctions) {
    SCOPED_TRACE(t.path);
    if (user != SU("Admin") && adminOnly.contains(SU(t.path))) {
      EXPECT_EQ(FunctionNode(*f, SU(t.path)), nullptr);
      continue;
    }
    dialogs.Clear();
    QTreeWidgetItem* node = FunctionNode(*f, SU(t.path));
    ASSERT_NE(node, nullptr);
    DoubleClickNode(*f, node);
    const std::vector<TVelForm*> forms = f->FunctionManager()->OpenedForms();
    ASSERT_EQ(forms.size(), 1u) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
    auto* window = dynamic_cast<Tfrm_sys_maintain*>(forms.front());
    ASSERT_NE(window, nullptr);
    // A voucher function lists its heads in 单据维护.
    EXPECT_EQ(dynamic_cast<Tfrm_sys_voucher_maintain*>(window) != nullptr,
              SU(t.path) == SU("销售管理\\销售订单") || SU(t.path) == SU("销售管理\\销售发货") ||
                  SU(t.path) == SU("基础资料\\业务特征") || SU(t.path) == SU("生产管理\\缺陷处理") ||
                  SU(t.path) == SU("成本管理\\费用分摊"));
    WaitForFirstQuery(*window);
    EXPECT_EQ(window->Grid()->Model()->rowCount(), t.rows);
    // An empty list shows no cells.
    EXPECT_TRUE(t.rows == 0 || ShownCells(*window).contains(SU(t.cell))) << ShownHeaders(*window).join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(ShownHeaders(*window).contains(SU("标识")));  // the system columns stay out of sight
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
    // Pictures of the main window with the function open, when asked for
    // (VELMOR_SCREENSHOT_DIR; as the demo user only).
    const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
    if (!shots.isEmpty() && t.shot && user == SU("demo")) {
      QDir().mkpath(shots);
      QApplication::processEvents();
      EXPECT_TRUE(f->grab().save(shots + QLatin1Char('/') + QString::fromLatin1(t.shot)));
    }
    f->FunctionManager()->CloseAll();
  }
  for (const TDemoStatement& t : kDemoStatements) {
    SCOPED_TRACE(t.path);
    dialogs.Clear();
    QTreeWidgetItem* node = FunctionNode(*f, SU(t.path));
    ASSERT_NE(node, nullptr);
    DoubleClickNode(*f, node);
    const std::vector<TVelForm*> forms = f->FunctionManager()->OpenedForms();
    ASSERT_EQ(forms.size(), 1u) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QString::fromLatin1(forms.front()->metaObject()->className()), QString::fromLatin1(t.className));
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
    f->FunctionManager()->CloseAll();
  }
  dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

}  // namespace

// The staged demo suite, as README's first command runs it.
class DemoCompanyTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FSuite.IsValid()) << "the staged demo suite is missing (VELMOR_STAGE_DIR)"; }
  TVelDemoSuite FSuite;
  TVelDialogRecorder FDialogs;
};

// One test a user: each walks the whole tree, and apart they run side by
// side in the sharded runs.
TEST_F(DemoCompanyTest, EveryDemoFunctionOpensFromTheTreeForDemo) {
  OpenEveryDemoFunction(FSuite.Run(), SU("demo"), SU("demo01"), FDialogs);
}

TEST_F(DemoCompanyTest, EveryDemoFunctionOpensFromTheTreeForAdmin) {
  OpenEveryDemoFunction(FSuite.Run(), SU("Admin"), SU("admin1"), FDialogs);
}

// What the demo functions name is there: their classes are registered
// (the main window registers the runtime's), their data designs, the
// dictionaries of their elements and the columns of the numbering rules.
TEST_F(DemoCompanyTest, EverythingTheDemoFunctionsNameExists) {
  ASSERT_TRUE(FSuite.LogOn(SU("Admin"), SU("admin1")).isValid());
  auto f = OpenMainWindowAt(FSuite.Run(), FSuite.LogOn(SU("Admin"), SU("admin1")));
  TVelConnectionPtr c =
      TVelConnection::Open(SU("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1Account/试用帐套/Velmor_试用帐套.mdb").arg(FSuite.Run()));
  TVelRecordsetPtr rs = c->QueryNative(SU("SELECT f.sFunction, f.sClassName, f.sDataName, (SELECT COUNT(*) FROM sys_data d "
                                          "WHERE d.sDataName = f.sDataName), (SELECT COUNT(*) FROM sys_deploy p WHERE p.sFunction = f.sFunction AND p.sName NOT LIKE '销售流程\\%') "
                                          "FROM sys_function f WHERE f.sSystem IN ('基础资料', '销售管理', '库存管理', '经营分析', '演示功能', '综合管理', '生产管理', '产品管理', '人事管理', "
                                          "'商务管理', '办公管理', '物业管理', '零售管理', '采购管理', '测评管理', '标签管理', '成本管理', "
                                          "'施工管理', '设计管理', '外协管理', '量具管理', '车间管理') "
                                          "AND f.sFunction NOT IN ('销售管理-销售发货-订单-按订单发货', '办公管理-个人备忘', "
                                          "'办公管理-内部聊天')"));  // the chat window wants velmor-server's chat service: DemoWalk
  QStringList subFunctions;
  for (const char* name : kDemoSubFunctions) subFunctions << SU(name);
  const auto business = std::count_if(std::begin(kDemoFunctions), std::end(kDemoFunctions),
                                      [](const TDemoFunction& t) { return !SU(t.path).startsWith(SU("系统管理")); });
  EXPECT_EQ(rs->RecordCount(), int(business + std::size(kDemoStatements) + std::size(kDemoSubFunctions)));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    SCOPED_TRACE(rs->AsString(0).toStdString());
    EXPECT_TRUE(VelClassRegistry().IsRegistered(rs->AsString(1))) << rs->AsString(1).toStdString();
    // A report list, a help page and the question and concept lists show
    // no data of their own.
    static const QStringList noData{SU("Tfrm_sys_report_list"), SU("Tfrm_sys_html"), SU("Tfrm_sys_faq"), SU("Tfrm_sys_concept"),
                                    SU("Tfrm_sys_view_container"), SU("Tfrm_sys_flow_list")};
    if (!noData.contains(rs->AsString(1))) { EXPECT_EQ(rs->AsInteger(3), 1) << rs->AsString(2).toStdString(); }
    EXPECT_EQ(rs->AsInteger(4), subFunctions.contains(rs->AsString(0)) ? 0 : 1);
  }
  EXPECT_EQ(c->QueryValue(SU("SELECT COUNT(*) FROM sys_element e WHERE e.sDataDicName <> '' AND NOT EXISTS "
                             "(SELECT 1 FROM sys_datadic d WHERE d.sName = e.sDataDicName)"))
                .toInt(),
            0);
  EXPECT_EQ(c->QueryValue(SU("SELECT COUNT(*) FROM sys_sequenceno s WHERE NOT EXISTS (SELECT 1 FROM sys_element e "
                             "WHERE e.sTableName = s.sTableName AND e.sFieldName = s.sFieldName)"))
                .toInt(),
            0);
  EXPECT_EQ(c->QueryValue(SU("SELECT COUNT(*) FROM sys_datadic_desc WHERE sDataDicName = '客户地区'")).toInt(), 10);
  // Every element's formula reads as the record editors read it.
  TVelRecordsetPtr formulas = c->QueryNative(SU("SELECT sFullName, sFormula FROM sys_element WHERE sFormula <> ''"));
  for (formulas->First(); !formulas->Eof(); formulas->Next()) {
    TVelFormulaParts parts;
    EXPECT_TRUE(VelSplitFormula(formulas->AsString(1), parts)) << formulas->AsString(0).toStdString();
  }
  FDialogs.QueueAnswer(mrYes);
  f->CloseSession(true);
}

// The template suite holds the default elements but nothing of the demo
// company: no function, deploy row, design or table of it (产品管理's product
// data functions are the template's own).
TEST_F(DemoCompanyTest, TheTemplateSuiteHasNoDemoCompany) {
  TVelConnectionPtr c = TVelConnection::Open(SU("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1Velmor.mdb").arg(FSuite.Run()));
  auto count = [&](const QString& sql) { return c->QueryValue(sql).toInt(); };
  EXPECT_EQ(count(SU("SELECT COUNT(*) FROM sys_function WHERE sSystem IN ('基础资料', '销售管理', '库存管理', '经营分析', '演示功能')")), 0);
  EXPECT_EQ(count(SU("SELECT COUNT(*) FROM sys_deploy WHERE sSystem NOT IN ('系统管理', '办公管理', '产品管理', '系统设计')")), 0);
  EXPECT_EQ(count(SU("SELECT COUNT(*) FROM sys_data WHERE sSystem NOT IN ('系统管理', '产品管理', '系统设计')")), 0);
  // 系统管理's own dictionary (文件目录, the folders of 文件管理) only.
  EXPECT_EQ(count(SU("SELECT COUNT(*) FROM sys_datadic WHERE sSystem <> '系统管理'")), 0);
  EXPECT_EQ(count(SU("SELECT COUNT(*) FROM sys_element_default")), 20);
  for (const char* table : {"bas_customer", "bas_product", "sal_order", "sal_order_detail", "stk_stock"})
    EXPECT_FALSE(c->TableExists(SU(table))) << table;
  EXPECT_EQ(c->QueryValue(SU("SELECT sValue FROM sys_param WHERE sSystem = '用户单位' AND sName = '中文名称'")).toString(), QString());
}

// A suite made by velmor-suitegen --create from the shipped files, served
// in-process, on each engine.
class DemoCompanyEngineTest : public TVelShippedDemoSuiteTest {
protected:
  // Runs 审核 or 反审核 on the order of that id as the user of the log-on;
  // the server's message when it refuses.
  QString Confirm(const QVariant& global, const char* operation, int rid) {
    TVelParameters g(global);
    g.SetValue(SU("功能信息.功能名称"), SU("销售管理-销售订单"));
    g.SetValue(SU("数据信息.数据名称"), SU("sal_order"));
    g.SetValue(SU("数据信息.表名"), SU("sal_order"));
    TVelParameters s;
    s.SetValue(SU("会话信息.操作名称"), SU(operation));
    s.SetValue(SU("rid"), rid);
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    return proxy.update(g.Str(), QVariant(), s.Str(), rstno, rststr, rstrs) == 1 ? QString() : rststr;
  }
  QString Status(int rid) { return Conn().QueryValue(SU("SELECT sStatus FROM sal_order WHERE rid = ?"), {rid}).toString(); }
};

TEST_P(DemoCompanyEngineTest, EveryDemoFunctionOpensFromTheTreeForDemo) {
  OpenEveryDemoFunction(Run(), SU("demo"), SU("demo01"), FDialogs);
}

TEST_P(DemoCompanyEngineTest, EveryDemoFunctionOpensFromTheTreeForAdmin) {
  OpenEveryDemoFunction(Run(), SU("Admin"), SU("admin1"), FDialogs);
}

// Tables made from the designs with the system columns and the key; dates
// and numbers relative to the day the suite was made.
TEST_P(DemoCompanyEngineTest, TablesComeFromTheDesignsAndDatesFromTheBuildDay) {
  TVelRecordsetPtr probe = Conn().QueryNative(SU("SELECT * FROM bas_customer WHERE 1 = 0"));
  for (const char* column : {"rid", "orderno", "vid", "hStatus", "hCreater", "hCDate", "HCtrlID", "sCode", "sArea", "nCreditLimit"})
    EXPECT_TRUE(probe->HasField(SU(column))) << column;
  EXPECT_FALSE(Conn().QueryNative(SU("SELECT * FROM stk_stock WHERE 1 = 0"))->HasField(SU("nAmount")));  // worked out by the SQL
  // The alternate key is unique.
  EXPECT_THROW(Conn().ExecuteNative(SU("UPDATE bas_customer SET sCode = 'KH0001' WHERE rid = 2")), EVelError);

  const QDate today = VelToday();
  TVelRecordsetPtr order = Conn().QueryNative(SU("SELECT sBillNo, dBillDate FROM sal_order WHERE rid = 12"));
  order->First();
  EXPECT_EQ(order->AsString(0), SU("SO%1-012").arg(today.toString(SU("yyyyMM"))));
  EXPECT_EQ(order->AsString(1), today.toString(SU("yyyy-MM-dd")));
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_customer WHERE hCDate >= ?"), {today.addDays(-30).toString(SU("yyyy-MM-dd"))}).toInt(), 3);
  // Every order's amount is the sum of its lines.
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order o WHERE ABS(o.nAmount - (SELECT SUM(d.nAmount) FROM sal_order_detail d "
                                 "WHERE d.vid = o.vid)) > 0.001"))
                .toInt(),
            0);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT sValue FROM sys_param WHERE sSystem = '用户单位' AND sName = '中文名称'")).toString(),
            SU("演示商贸有限公司"));
}

// 业务期间 has the parameter 允许修改已结期间: its window shows 选项;
// Admin ticks it and the suite keeps 是, demo only sees the values.
TEST_P(DemoCompanyEngineTest, PeriodOptionsAreEditedByAdminAndShownToDemo) {
  auto options = [&](const char* user, const char* password, bool tick) {
    SCOPED_TRACE(user);
    FDialogs.Clear();
    const QVariant global = TVelDemoSuite::LogOnAt(Run(), SU("试用帐套"), SU(user), SU(password));
    ASSERT_TRUE(global.isValid());
    auto f = OpenMainWindowAt(Run(), global);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    DoubleClickNode(*f, SystemNode(*f, SU("业务期间")));
    ASSERT_EQ(f->FunctionManager()->OpenedForms().size(), 1u) << FDialogs.Texts().join(u'|').toStdString();
    auto* window = dynamic_cast<Tfrm_sys_maintain*>(f->FunctionManager()->OpenedForms().front());
    ASSERT_NE(window, nullptr);
    WaitForFirstQuery(*window);
    QAction* option = nullptr;
    for (QAction* a : window->ToolBar()->actions())
      if (a->text() == SU("选项")) option = a;
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isVisible());
    bool readOnly = false;
    QString shown;
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_option*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      readOnly = d->ReadOnly();
      shown = d->lvParams->topLevelItem(0)->text(0) + SU("=") + d->lvParams->topLevelItem(0)->text(1);
      if (!tick) return int(mrCancel);
      qobject_cast<QCheckBox*>(d->Item(0)->Control())->setChecked(true);
      d->btnOKClick();
      return int(mrOk);
    });
    option->trigger();
    EXPECT_EQ(readOnly, !tick);
    EXPECT_EQ(shown, tick ? SU("允许修改已结期间=否") : SU("允许修改已结期间=是"));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    f->FunctionManager()->CloseAll();
    FDialogs.QueueAnswer(mrYes);
    f->CloseSession(true);
  };
  options("Admin", "admin1", true);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT sValue FROM sys_function_param WHERE sName = '允许修改已结期间'")).toString(), SU("是"));
  options("demo", "demo01", false);
}

// 审核 is the administrator's: the demo user holds 增加/复制/修改/删除 of
// the sales order, not 审核.
TEST_P(DemoCompanyEngineTest, ConfirmIsRefusedForTheDemoUserAndDoneForAdmin) {
  const int rid = 9;  // an order of status 1-编制
  ASSERT_EQ(Status(rid), SU("1-编制"));
  const QVariant demo = TVelDemoSuite::LogOnAt(Run(), SU("试用帐套"), SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  EXPECT_TRUE(Confirm(demo, "审核", rid).contains(SU("审核"))) << Confirm(demo, "审核", rid).toStdString();
  EXPECT_EQ(Status(rid), SU("1-编制"));

  const QVariant admin = TVelDemoSuite::LogOnAt(Run(), SU("试用帐套"), SU("Admin"), SU("admin1"));
  ASSERT_TRUE(admin.isValid());
  EXPECT_EQ(Confirm(admin, "审核", rid), QString());
  EXPECT_EQ(Status(rid), SU("2-确认"));
  EXPECT_EQ(Confirm(admin, "审核", rid), SU("单据的状态已经是“2-确认”，不能进行“审核”。"));
  EXPECT_EQ(Confirm(admin, "反审核", rid), QString());
  EXPECT_EQ(Status(rid), SU("1-编制"));
}

// 记帐 on 销售订单 as a new user tries it: two orders picked, two lines in
// 应收明细; the same orders again: refused, nothing added.
TEST_P(DemoCompanyEngineTest, TwoOrdersPostedIntoReceivablesOnce) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, SU("销售管理\\销售订单")); });
  ASSERT_NE(window, nullptr);
  const auto lines = [&] { return Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_receivable")).toInt(); };
  ASSERT_EQ(lines(), 1);
  window->Grid()->SelectRows({2, 3});  // neither is the order posted before
  EXPECT_TRUE(window->InvokeAction(SU("记帐")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("记帐完成：2 张单据。")});
  EXPECT_EQ(lines(), 3);
  FDialogs.Clear();
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_receivable WHERE hCreater = '演示用户' AND sSource = '销售订单'")).toInt(), 3);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT SUM(r.nAmount) - SUM(o.nAmount) FROM sal_receivable r JOIN sal_order o ON o.sBillNo = r.sBillNo"))
                .toDouble(),
            0.0);
  // Again: the first order is refused and the run stops there.
  EXPECT_TRUE(window->InvokeAction(SU("记帐")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("该记录已经记帐，不能重复记帐。")});
  EXPECT_EQ(lines(), 3);
  // The open amount of a customer, as a report's server formula asks it.
  TVelParameters s;
  s.SetValue(SU("Formula"), SU("{客户欠款(KH0001)}"));
  Tcio_sys_data proxy{QString()};
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  TVelParameters g(window->GlobalParamstr());
  ASSERT_EQ(proxy.InvokeFormula(g.Str(), s.Str(), s.Str(), rstno, rststr, rstrs), 1) << rststr.toStdString();
  EXPECT_EQ(rststr.toDouble(), Conn().QueryValue(SU("SELECT SUM(nAmount) FROM sal_receivable WHERE sCustomerCode = 'KH0001'")).toDouble());
  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  f->CloseSession(true);
}

// The generated sales facts of 经营分析 answer the grouped queries for the
// demo user: the pivot's totals are the sums of their details and of the
// table, the statistics and the spread by region agree with it.
TEST_P(DemoCompanyEngineTest, SalesFactsAnswerTheGroupedQueries) {
  const QVariant demo = TVelDemoSuite::LogOnAt(Run(), SU("试用帐套"), SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  TVelParameters g(demo);
  g.SetValue(SU("功能信息.功能名称"), SU("经营分析-销售流水"));
  g.SetValue(SU("数据信息.数据名称"), SU("ana_sales"));
  g.SetValue(SU("数据信息.表名"), SU("ana_sales"));
  auto call = [&](const char* method, const TVelParameters& s) {
    Tcio_sys_query proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int ok = proxy.InvokeMethodByName(SU(method), g.Str(), QVariant(), s.Str(), rstno, rststr, rstrs);
    EXPECT_EQ(ok, 1) << method << ": " << rststr.toStdString();
    return VarToRecordset(rstrs);
  };
  const double total = Conn().QueryValue(SU("SELECT SUM(nAmount) FROM ana_sales")).toDouble();
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM ana_sales")).toInt(), 3000);

  TVelRecordsetPtr pivot = call("PivotQuery", TVelParameters());
  ASSERT_TRUE(pivot);
  EXPECT_EQ(pivot->RecordCount(), 4);  // one row per salesman
  double sum = 0;
  for (pivot->First(); !pivot->Eof(); pivot->Next()) {
    for (const char* region : {"华东", "华南", "华北", "西南"}) {
      const QString head = SU("ana_sales_nAmount___%1_").arg(SU(region));
      const double detail = pivot->Value(head + SU("办公用品")).toDouble() + pivot->Value(head + SU("办公设备")).toDouble();
      EXPECT_NEAR(pivot->Value(head + SU("合计")).toDouble(), detail, 0.01) << region;
      sum += detail;
    }
  }
  EXPECT_NEAR(sum, total, 0.01);

  TVelParameters s;
  s.SetValue(SU("查询选项.GroupBy字段"), SU("ana_sales_sSalesman"));
  s.SetValue(SU("查询选项.多栏展开基准字段"), SU("ana_sales_sRegion"));
  TVelRecordsetPtr advanced = call("AdvancedQuery", s);
  ASSERT_TRUE(advanced);
  sum = 0;
  for (advanced->First(); !advanced->Eof(); advanced->Next())
    for (const char* region : {"华东", "华南", "华北", "西南"}) sum += advanced->Value(SU("ana_sales_nAmount_%1").arg(SU(region))).toDouble();
  EXPECT_NEAR(sum, total, 0.01);

  TVelParameters ahead;
  ahead.SetValue(SU("IncreaseQuery_BeginDate"), VelToday().toString(SU("yyyy-MM-dd")));
  ahead.SetValue(SU("IncreaseQuery_Interval"), 30);
  TVelRecordsetPtr increase = call("IncreaseQuery", ahead);
  ASSERT_TRUE(increase);
  EXPECT_TRUE(increase->HasField(SU("ana_sales_nAmount_%1").arg(VelToday().addDays(29).toString(SU("yyyy-MM-dd")))));

  // The period charts: a region's months of last year add up to its sales
  // of the year; the five years end with that one.
  const int year = VelToday().year() - 1;
  const double regionYear = Conn()
                                .QueryValue(SU("SELECT SUM(nAmount) FROM ana_sales WHERE sRegion = ? AND dSaleDate >= ? AND dSaleDate < ?"),
                                            {SU("华东"), QDate(year, 1, 1), QDate(year + 1, 1, 1)})
                                .toDouble();
  TVelParameters hb;
  hb.SetValue(SU("Year"), year);
  hb.SetValue(SU("DateFieldName"), SU("ana_sales_dSaleDate"));
  hb.SetValue(SU("HBFullName"), SU("ana_sales_sRegion"));
  hb.SetValue(SU("HBValue"), SU("华东"));
  hb.SetValue(SU("HBResultFieldName"), SU("ana_sales_nAmount"));
  hb.SetValue(SU("HBSumType"), SU("SUM"));
  TVelRecordsetPtr months = call("HBAnalyse", hb);
  ASSERT_TRUE(months);
  EXPECT_EQ(months->RecordCount(), 12);
  sum = 0;
  for (months->First(); !months->Eof(); months->Next()) sum += months->Value(SU("cnt")).toDouble();
  EXPECT_GT(regionYear, 0);
  EXPECT_NEAR(sum, regionYear, 0.01);
  hb.SetValue(SU("TBYear"), year);
  hb.SetValue(SU("TBMeans"), SU("半年"));
  hb.SetValue(SU("TBHalfYear"), 1);
  TVelRecordsetPtr years = call("TBAnalyse", hb);
  ASSERT_TRUE(years);
  QStringList labels;
  for (years->First(); !years->Eof(); years->Next()) labels << years->AsString(SU("label"));
  EXPECT_EQ(labels.size(), 5);
  EXPECT_EQ(labels.value(4), SU("%1年").arg(year));

  // The key figures of the last sixty days, with the sales amount's key values.
  TVelParameters kpi;
  kpi.SetValue(SU("begdate"), VelToday().addDays(-60).toString(SU("yyyy-MM-dd")));
  kpi.SetValue(SU("enddate"), VelToday().toString(SU("yyyy-MM-dd")));
  TVelRecordsetPtr figures = call("DataMining", kpi);
  ASSERT_TRUE(figures);
  QStringList names;
  for (figures->First(); !figures->Eof(); figures->Next()) {
    names << figures->AsString(SU("DataMining_Name"));
    EXPECT_GT(figures->Value(SU("DataMining_Value")).toDouble(), 0) << names.last().toStdString();
  }
  EXPECT_EQ(names, (QStringList{SU("销售额"), SU("销售数量"), SU("客户数")}));
  figures->First();
  EXPECT_EQ(figures->Value(SU("DataMining_KpiMing")).toDouble(), 30000);
  EXPECT_EQ(figures->Value(SU("DataMining_KpiMax")).toDouble(), 60000);
}

VEL_INSTANTIATE_DB_TEST(DemoCompanyEngineTest);

// 客户资料 in the maintain window: its toolbar, its tree of customer
// levels (the default node runs first), a level node narrowing the list,
// and a double-click on a row running 修改 (a box names the record dialog's
// class while no record dialog is registered).
TEST_F(DemoCompanyTest, CustomersShowTheirToolbarAndTree) {
  const QVariant global = FSuite.LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(global.isValid());
  auto f = OpenMainWindowAt(FSuite.Run(), global);
  f->resize(1200, 700);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QTreeWidgetItem* node = FunctionNode(*f, SU("基础资料\\客户资料"));
  ASSERT_NE(node, nullptr);
  DoubleClickNode(*f, node);
  ASSERT_EQ(f->FunctionManager()->OpenedForms().size(), 1u) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  auto* window = dynamic_cast<Tfrm_sys_maintain*>(f->FunctionManager()->OpenedForms().front());
  ASSERT_NE(window, nullptr);
  WaitForFirstQuery(*window);
  EXPECT_EQ(window->Grid()->_RowCount(), 8);
  QStringList buttons;
  for (QAction* a : window->ToolBar()->actions())
    if (a->isVisible()) buttons << qobject_cast<QToolButton*>(window->ToolBar()->widgetForAction(a))->text();
  EXPECT_EQ(buttons, (QStringList{SU("增加"), SU("复制"), SU("修改"), SU("删除"), SU("打印"), SU("共享"), SU("分发"), SU("数据分发"),
                                  SU("客户欠款"), SU("导入网店客户"), SU("导出客户"), SU("统一联系人"), SU("关闭")}));
  TVelActionNodeManager* nodes = window->NodeManager();
  ASSERT_NE(nodes, nullptr);
  EXPECT_TRUE(nodes->Visible());
  TVelTreeNode* all = nodes->TreeView()->Items()->GetFirstNode();
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Text(), SU("全部客户"));
  EXPECT_TRUE(all->font(0).bold());  // it ran first
  TVelTreeNode* levels = all->getNextSibling();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->Count(), 3);
  // 客户等级\A级客户 narrows the list to the A customers.
  nodes->TreeView()->SetSelected(levels->getFirstChild());
  window->DoNodeClick(nodes->TreeView());
  EXPECT_EQ(window->Grid()->_RowCount(), 3);
  EXPECT_TRUE(levels->getFirstChild()->font(0).bold());
  EXPECT_FALSE(all->font(0).bold());
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  // A double-click on a row runs 修改.
  window->Grid()->Set_Row(1);
  window->GridDblClick();
  if (!VelClassRegistry().IsRegistered(SU("TVelUpdate"))) {
    ASSERT_EQ(FDialogs.Texts().size(), 1);
    EXPECT_TRUE(FDialogs.Texts().front().startsWith(SU("在创建类 TVelUpdate 时，发生错误："))) << FDialogs.Texts().front().toStdString();
  }
  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  f->CloseSession(true);
}

// 业务期间 as the demo user: 增加 opens the record dialog "输入"; each
// confirmed period is stored and appended to the grid while the dialog
// stays open, empty, for the next; 复制 opens with the current row's values.
TEST_P(DemoCompanyEngineTest, PeriodsAreAddedAndCopiedInTheRecordDialog) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return SystemNode(m, SU("业务期间")); });
  ASSERT_NE(window, nullptr);
  const int before = window->Grid()->Model()->rowCount();
  const int stored = Conn().QueryValue(SU("SELECT COUNT(*) FROM sys_period")).toInt();

  auto enter = [](Tfrm_sys_gaf* d, const char* no, const char* begin, const char* end) {
    TVelInputEditor* e = d->InputEditor();
    e->SetValue(SU("sPeriodYear"), SU("2091"));
    e->SetValue(SU("sPeriodNo"), SU(no));
    e->SetValue(SU("sPeriodName"), SU("2091年%1期").arg(SU(no)));
    e->SetValue(SU("dBeginDate"), QDate::fromString(SU(begin), Qt::ISODate));
    e->SetValue(SU("dEndDate"), QDate::fromString(SU(end), Qt::ISODate));
    d->ConfirmButton()->click();
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("增加"));
    EXPECT_EQ(d->ConfirmButton()->text(), SU("确定"));
    EXPECT_EQ(d->ConfirmButton()->y(), d->ControlsPanel()->y() + d->ControlsPanel()->height() + 5);
    EXPECT_EQ(d->width(), d->ControlsPanel()->width() + 16);
    EXPECT_EQ(d->NewVoucherButton(), nullptr);  // not a voucher function
    enter(d, "03", "2091-03-01", "2091-03-31");
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    // Stored, and the dialog is empty for the next period.
    EXPECT_TRUE(d->InputEditor()->GetValue(SU("sPeriodNo")).toString().isEmpty());
    enter(d, "04", "2091-04-01", "2091-04-30");
    // The same year and period again: refused, the values stay.
    FDialogs.Clear();
    enter(d, "04", "2091-04-01", "2091-04-30");
    EXPECT_FALSE(FDialogs.Texts().isEmpty());
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sPeriodNo")).toString(), SU("04"));
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("增加")));
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM sys_period")).toInt(), stored + 2);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), before + 2);
  EXPECT_TRUE(ShownCells(*window).contains(SU("2091年04期")));

  // 复制 on the last row: its values, saved under another period.
  TVelGridModel* model = window->Grid()->Model();
  window->Grid()->View()->setCurrentIndex(model->index(model->rowCount() - 1, 1));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sPeriodName")).toString(), SU("2091年04期"));
    d->InputEditor()->SetValue(SU("sPeriodNo"), SU("05"));
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    // A copy keeps its values after the save.
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sPeriodNo")).toString(), SU("05"));
    return int(mrCancel);
  });
  const int copiedFrom = window->Grid()->_Row();
  EXPECT_TRUE(window->InvokeAction(SU("复制")));
  EXPECT_EQ(window->Grid()->_Row(), copiedFrom);  // back on the copied row
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = '2091' AND sPeriodNo = '05' AND "
                                 "sPeriodName = '2091年04期'")).toInt(), 1);
  EXPECT_EQ(window->Grid()->Model()->rowCount(), before + 3);

  // The server's own rules, for a client that skips the accessor's checks:
  // an over-long text and a repeated key, each with its message.
  TVelParameters g(window->GlobalParamstr());
  TVelDataAccessor accessor;  // no schema: the values go as they are
  accessor.SetSilenceMode(true);
  accessor.GlobalParam = &g;
  TVelParameters r;
  accessor.RecordParam = &r;
  struct TCase {
    const char* no;
    const char* message;
  };
  for (const TCase& t : {TCase{"005", "当前字符串的长度为 3, 超过字段 期间(sPeriodNo) 的最大长度 2"},
                         TCase{"03", "已经存在“年度、期间”相同的记录。"}}) {
    TVelParameters session;
    session.SetValue(SU("sPeriodYear"), SU("2091"));
    session.SetValue(SU("sPeriodNo"), SU(t.no));
    session.SetValue(SU("sPeriodName"), SU("x"));
    session.SetValue(SU("会话信息.操作表名"), SU("sys_period"));
    accessor.SessionParam = &session;
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    EXPECT_FALSE(accessor.Insert(rstno, rststr, rstrs)) << t.no;
    EXPECT_EQ(rststr, SU(t.message));
  }
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = '2091'")).toInt(), 3);
  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

// 表格演示's record dialog as the demo user: 修改 shows the deal with 类别
// a drop-down of 演示类别 (list only) and 标签 a multiple choice of
// 演示标签; the changed category and tags are stored.
TEST_P(DemoCompanyEngineTest, GridDemoRecordDialogOffersCategoryAndTags) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, SU("经营分析\\表格演示")); });
  ASSERT_NE(window, nullptr);
  // The seed gave the deals categories and tags of the two dictionaries.
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM ana_griddemo WHERE sCategory IN ('办公用品', '电子产品', '家具', '耗材')")).toInt(), 3000);
  EXPECT_GT(Conn().QueryValue(SU("SELECT COUNT(*) FROM ana_griddemo WHERE sTags LIKE '%,%'")).toInt(), 0);
  window->Grid()->Set_Row(1);
  const QString code = Conn().QueryValue(SU("SELECT sCode FROM ana_griddemo WHERE orderno = 1")).toString();
  bool shown = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("修改"));
    TVelInputEditor* e = d->InputEditor();
    EXPECT_EQ(e->GetValue(SU("sCode")).toString(), code);
    auto* category = qobject_cast<TVelMemoryEdit*>(e->Control(SU("sCategory")));
    auto* tags = qobject_cast<TVelGlossaryEdit*>(e->Control(SU("sTags")));
    EXPECT_NE(category, nullptr);
    EXPECT_NE(tags, nullptr);
    if (!category || !tags) return int(mrCancel);
    shown = true;
    QStringList items;
    for (int i = 0; i < category->count(); ++i) items << category->itemText(i);
    // The empty choice last: 类别 may stay empty.
    EXPECT_EQ(items, (QStringList{SU("办公用品"), SU("电子产品"), SU("家具"), SU("耗材"), QString()}));
    EXPECT_EQ(category->Style(), csDropDownList);  // 演示类别 takes no new values
    EXPECT_EQ(tags->Phrases(), (QStringList{SU("新品"), SU("热销"), SU("促销"), SU("进口"), SU("限量")}));
    e->SetValue(SU("sCategory"), SU("家具"));
    e->SetValue(SU("sTags"), SU("进口,限量"));
    d->ConfirmButton()->click();
    return int(mrOk);
  });
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  TVelRecordsetPtr row = Conn().QueryNative(SU("SELECT sCategory, sTags FROM ana_griddemo WHERE sCode = ?"), {code});
  row->First();
  EXPECT_EQ(row->AsString(0), SU("家具"));
  EXPECT_EQ(row->AsString(1), SU("进口,限量"));
  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  f->CloseSession(true);
}

// 报价单 (a voucher kept in one table) as the demo user: 增加 shows "新单";
// the first line opens a voucher the server numbers, its head comes back
// locked and the voucher id goes on to the following lines until "新单"
// starts the next voucher. Read-only hides 确定 and 新单 and reads "查看",
// and switched off the dialog reads as it opened.
TEST_P(DemoCompanyEngineTest, QuotationLinesKeepTheirVoucherUntilNewVoucher) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, SU("销售管理\\报价单")); });
  ASSERT_NE(window, nullptr);
  const qint64 last = Conn().QueryValue(SU("SELECT MAX(vid) FROM sal_quote")).toLongLong();
  auto line = [](Tfrm_sys_gaf* d, const char* product, int qty) {
    d->InputEditor()->SetValue(SU("sProductName"), SU(product));
    d->InputEditor()->SetValue(SU("nQty"), qty);
    d->InputEditor()->SetValue(SU("nPrice"), 2);
    d->ConfirmButton()->click();
  };
  auto head = [](Tfrm_sys_gaf* d, const char* bill, const char* customer) {
    d->InputEditor()->SetValue(SU("sBillNo"), SU(bill));
    d->InputEditor()->SetValue(SU("sCustomerName"), SU(customer));
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_NE(d->NewVoucherButton(), nullptr);
    if (!d->NewVoucherButton()) return int(mrCancel);
    EXPECT_EQ(d->NewVoucherButton()->text(), SU("新单"));
    EXPECT_EQ(d->Vid(), -1);
    head(d, "BJ-T1", "甲公司");
    line(d, "铅笔", 10);
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    // The head stays, locked; the line is empty for the next.
    EXPECT_EQ(d->Vid(), last + 1);
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sBillNo")).toString(), SU("BJ-T1"));
    EXPECT_TRUE(d->InputEditor()->GetValue(SU("sProductName")).toString().isEmpty());
    line(d, "橡皮", 20);
    EXPECT_EQ(d->Vid(), last + 1);
    d->NewVoucherButton()->click();
    EXPECT_EQ(d->Vid(), -1);
    EXPECT_TRUE(d->InputEditor()->GetValue(SU("sBillNo")).toString().isEmpty());
    head(d, "BJ-T2", "乙公司");
    line(d, "尺子", 5);
    EXPECT_EQ(d->Vid(), last + 2);
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    // Read-only and back.
    d->SetReadOnly(true);
    EXPECT_EQ(d->windowTitle(), SU("查看"));
    EXPECT_TRUE(d->ConfirmButton()->isHidden());
    EXPECT_TRUE(d->NewVoucherButton()->isHidden());
    d->SetReadOnly(false);
    EXPECT_EQ(d->windowTitle(), SU("增加"));
    EXPECT_FALSE(d->ConfirmButton()->isHidden());
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("增加")));
  TVelRecordsetPtr rs = Conn().Query(SU("SELECT vid, sBillNo, sCustomerName, sProductName FROM sal_quote WHERE vid > ? ORDER BY rid"), {last});
  QStringList stored;
  for (rs->First(); !rs->Eof(); rs->Next())
    stored << SU("%1 %2 %3 %4").arg(rs->AsInteger(0) - last).arg(rs->AsString(1), rs->AsString(2), rs->AsString(3));
  EXPECT_EQ(stored, (QStringList{SU("1 BJ-T1 甲公司 铅笔"), SU("1 BJ-T1 甲公司 橡皮"), SU("2 BJ-T2 乙公司 尺子")}));
  EXPECT_EQ(window->Grid()->_RowCount(), 6);
}

// 共享 on 客户资料 as Admin: every user offered ("请选择相关人员："), the
// ones holding the record already ticked; the ticked ones are stored as
// its shares, unticking all removes them, and 取消 changes nothing.
TEST_P(DemoCompanyEngineTest, CustomersAreSharedWithTheTickedUsers) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window =
      OpenAs(f, SU("Admin"), SU("admin1"), [](Tfrm_App_Main& m) { return FunctionNode(m, SU("基础资料\\客户资料")); });
  ASSERT_NE(window, nullptr);
  window->Grid()->Set_Row(2);
  const qint64 rid = window->Grid()->GetFieldValue(SU("bas_customer_rid")).toLongLong();
  auto shares = [&] {
    QStringList users;
    TVelRecordsetPtr rs = Conn().Query(SU("SELECT sUserName FROM sys_record_grant WHERE sTableName = 'bas_customer' AND iRid = ? "
                                          "ORDER BY sUserName"), {rid});
    for (rs->First(); !rs->Eof(); rs->Next()) users << rs->AsString(0);
    return users;
  };
  // Ticks (or unticks) the named users; answers the dialog with result.
  auto share = [&](const QStringList& tick, const QStringList& expectTicked, int result) {
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_dlg_multi_sel*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      EXPECT_EQ(d->windowTitle(), SU("选择"));
      EXPECT_EQ(d->lbl_prompt->text(), SU("请选择相关人员："));
      QStringList offered, ticked;
      for (int i = 0; i < d->lst_items->count(); ++i) {
        QListWidgetItem* item = d->lst_items->item(i);
        offered << item->text();
        if (item->checkState() == Qt::Checked) ticked << item->text();
        item->setCheckState(tick.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
      }
      EXPECT_TRUE(offered.contains(SU("演示用户")) && offered.contains(SU("系统管理员"))) << offered.join(u',').toStdString();
      EXPECT_EQ(ticked, expectTicked);
      return result;
    });
    EXPECT_TRUE(window->InvokeAction(SU("共享")));
    EXPECT_EQ(FDialogs.ModalCount(), 1);
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  };
  share({SU("演示用户")}, {}, mrOk);
  EXPECT_EQ(shares(), QStringList{SU("演示用户")});
  share({}, {SU("演示用户")}, mrCancel);
  EXPECT_EQ(shares(), QStringList{SU("演示用户")});
  share({}, {SU("演示用户")}, mrOk);
  EXPECT_EQ(shares(), QStringList());
}

// 客户资料 as the demo user: 修改 opens the record dialog on the current
// row and refreshes the row from the stored record; a save over a change
// made since the row was read is refused naming who made it, and the
// dialog keeps what was typed; a record under a workflow opens only for
// viewing; 删除 deletes the selected rows after one question, asking again
// for a row with attachments.
TEST_P(DemoCompanyEngineTest, CustomersAreChangedViewedAndDeleted) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, SU("基础资料\\客户资料")); });
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->_RowCount(), 8);
  auto cell = [&](const char* field) { return grid->GetFieldValue(SU("bas_customer_") + SU(field)); };
  auto stored = [&](qint64 rid, const char* field) {
    return Conn().QueryValue(SU("SELECT %1 FROM bas_customer WHERE rid = ?").arg(SU(field)), {rid}).toString();
  };

  // Another desktop (Admin) saves the first customer while demo edits it.
  grid->Set_Row(1);
  const qint64 first = cell("rid").toLongLong();
  const QString name = cell("sName").toString();
  const QVariant admin = TVelDemoSuite::LogOnAt(Run(), SU("试用帐套"), SU("Admin"), SU("admin1"));
  auto adminSaves = [&](qint64 rid, const QString& contact) {
    TVelParameters g(admin);
    g.SetValue(SU("功能信息.功能名称"), SU("基础资料-客户资料"));
    g.SetValue(SU("数据信息.数据名称"), SU("bas_customer"));
    TVelParameters s, r;
    s.SetValue(SU("会话信息.操作表名"), SU("bas_customer"));
    s.SetValue(SU("rid"), rid);
    s.SetValue(SU("sContact"), contact);
    r.SetValue(SU("rid"), rid);
    r.SetValue(SU("hSeqStamp"), stored(rid, "hSeqStamp"));
    Tcio_sys_data proxy{QString()};
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    return proxy.update(g.Str(), r.Str(), s.Str(), rstno, rststr, rstrs) == 1 ? QString() : rststr;
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("修改"));
    EXPECT_FALSE(d->ConfirmButton()->isHidden());
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sName")).toString(), name);
    EXPECT_EQ(adminSaves(first, SU("管理员")), QString());
    d->InputEditor()->SetValue(SU("sName"), SU("晚到的修改"));
    d->ConfirmButton()->click();
    EXPECT_EQ(FDialogs.Texts().size(), 1);
    EXPECT_EQ(FDialogs.Texts().value(0), SU("该记录已被系统管理员于%1修改，请刷新后重新操作。").arg(stored(first, "hSysTime")));
    EXPECT_EQ(d->InputEditor()->GetValue(SU("sName")).toString(), SU("晚到的修改"));
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  EXPECT_EQ(FDialogs.ModalCount(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(stored(first, "sName"), name);
  EXPECT_EQ(stored(first, "sContact"), SU("管理员"));

  // An ordinary save: stored, and the grid row shows the stored record.
  FDialogs.Clear();
  grid->Set_Row(2);
  const qint64 second = cell("rid").toLongLong();
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    d->InputEditor()->SetValue(SU("sContact"), SU("新联系人"));
    d->ConfirmButton()->click();
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
    return d->result();
  });
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  EXPECT_EQ(stored(second, "sContact"), SU("新联系人"));
  EXPECT_EQ(cell("sContact").toString(), SU("新联系人"));
  EXPECT_EQ(cell("hSeqStamp").toString(), stored(second, "hSeqStamp"));
  EXPECT_EQ(cell("hModifier").toString(), SU("演示用户"));

  // A record under a workflow: the question, then the dialog for viewing
  // only; answered No, no dialog.
  grid->Set_Row(3);
  grid->SetFieldValue(SU("bas_customer_HCtrlID"), SU("wf-1"));
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gaf*>(o);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->ConfirmButton()->isHidden());
    EXPECT_EQ(d->windowTitle(), SU("查看"));
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("当前记录已经进行了流转，不允许进行“修改”，是否需要查看该记录？")});
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  EXPECT_EQ(FDialogs.ModalCount(), 0);

  // 删除 on three rows, the second with 2 attachments answered No.
  grid->Set_Row(5);
  grid->SetFieldValue(SU("bas_customer_hAttach"), 2);
  const qint64 attached = cell("rid").toLongLong();
  const int before = Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_customer")).toInt();
  grid->SelectRows({3, 4, 5});
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(window->InvokeAction(SU("删除")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{SU("是否真的要删除所选记录？"),
                                           SU("该记录有 2 个附件，删除该记录时这些附件也将被删除，是否确认删除？")}));
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_customer")).toInt(), before - 2);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_customer WHERE rid = ?"), {attached}).toInt(), 1);
  EXPECT_EQ(grid->_RowCount(), 6);

  // No row selected: the question, then the window "删除..." with nothing to
  // do; cancelled in that window before the first row: nothing deleted.
  grid->Set_Row(1);
  grid->SelectRows({});
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([&](QObject* o) {
    auto* p = qobject_cast<TVelProgressIndicator*>(o);
    EXPECT_NE(p, nullptr);
    if (p) { EXPECT_EQ(p->windowTitle(), SU("删除...")); }
    if (p) { EXPECT_EQ(p->Max(), 0); }
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("删除")));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_EQ(grid->_RowCount(), 6);
  grid->SelectRows({0});
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([&](QObject* o) {
    if (auto* cancel = o->findChild<QPushButton*>()) cancel->click();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("删除")));
  EXPECT_EQ(grid->_RowCount(), 6);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_customer")).toInt(), before - 2);

  // The function tester's run: 修改 with the form's sample values, then
  // 删除, on the current row, without a dialog or a box.
  auto* update = dynamic_cast<IVelTestable*>(window->ButtonManager()->ActionOf(SU("修改")));
  auto* remove = dynamic_cast<IVelTestable*>(window->ButtonManager()->ActionOf(SU("删除")));
  ASSERT_TRUE(update && remove);
  grid->Set_Row(2);
  ASSERT_EQ(cell("rid").toLongLong(), second);
  TVelTestExecuteInfo info;
  QString result = SU("not run");
  FDialogs.Clear();
  // Samples are random by default; a fixed text shows where it went.
  SetVelTestSampleSource([](TVelDataType Type) -> QVariant {
    if (Type == dtDate) return QStringLiteral("2026-01-01");
    if (IsNumericDataType(Type)) return 1;
    return SU("测试");
  });
  update->Test(info, result);
  SetVelTestSampleSource({});
  EXPECT_EQ(result, QString());
  EXPECT_EQ(stored(second, "sContact"), SU("测试"));
  EXPECT_EQ(cell("sContact").toString(), SU("测试"));
  EXPECT_TRUE(info.Begin().isValid() && info.End() >= info.Begin());
  remove->Test(info, result);
  EXPECT_EQ(result, QString());
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_customer WHERE rid = ?"), {second}).toInt(), 0);
  EXPECT_EQ(grid->_RowCount(), 5);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(FDialogs.ModalCount(), 0);

  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}

// The node kinds of the demo trees as the demo user: 客户资料's classes of
// 客户地区 and its reminder, products dropped on a class of 商品资料, and
// 销售订单's date range asked in "自定义".
TEST_P(DemoCompanyEngineTest, TreeNodesNarrowClassifyAndAskForDates) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, SU("基础资料\\客户资料")); });
  ASSERT_NE(window, nullptr);
  TVelActionNodeManager* nodes = window->NodeManager();
  auto click = [&](TVelActionNodeManager* m, const char* path) {
    TVelTreeNode* node = m->FindNode(SU(path));
    EXPECT_NE(node, nullptr) << path;
    if (!node) return;
    m->TreeView()->SetSelected(node);
    window->DoNodeClick(m->TreeView());
  };
  TVelTreeNode* areas = nodes->FindNode(SU("按地区"));
  ASSERT_NE(areas, nullptr);
  areas->Expand(false);
  ASSERT_GE(areas->Count(), 4);
  EXPECT_EQ(areas->getFirstChild()->Text(), SU("华东"));
  click(nodes, "按地区\\华东");
  EXPECT_EQ(window->Grid()->_RowCount(), 4);
  click(nodes, "按地区\\华东\\江苏");
  EXPECT_EQ(window->Grid()->_RowCount(), 2);
  click(nodes, "按地区");
  EXPECT_EQ(window->Grid()->_RowCount(), 8);
  click(nodes, "近30天新增");
  EXPECT_EQ(window->Grid()->_RowCount(), 3);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // A class the customers still use is not deleted; the tree keeps it.
  TVelTreeNode* shanghai = nodes->FindNode(SU("按地区\\华东\\上海"));
  ASSERT_NE(shanghai, nullptr);
  nodes->TreeView()->SetSelected(shanghai);
  nodes->BuildPopupMenu();
  QAction* remove = nullptr;
  for (QAction* a : nodes->PopupMenu()->actions())
    if (a->text() == SU("删除分类")) remove = a;
  ASSERT_NE(remove, nullptr);
  ASSERT_TRUE(remove->isEnabled());
  FDialogs.QueueAnswer(mrOk);
  remove->trigger();
  EXPECT_EQ(FDialogs.Texts().back(), SU("分类“华东\\上海”还有 1 条记录在使用，不能删除。"));
  EXPECT_EQ(nodes->FindNode(SU("按地区\\华东\\上海")), shanghai);

  // Three products dropped on 办公设备\小型设备: only their class changes.
  // The next function, alone in the main window, after its first query.
  auto open = [&](const char* path) -> Tfrm_sys_maintain* {
    f->FunctionManager()->CloseAll();
    FDialogs.Clear();
    QTreeWidgetItem* item = FunctionNode(*f, SU(path));
    if (!item) return nullptr;
    DoubleClickNode(*f, item);
    if (f->FunctionManager()->OpenedForms().size() != 1u) return nullptr;
    auto* opened = dynamic_cast<Tfrm_sys_maintain*>(f->FunctionManager()->OpenedForms().front());
    if (opened) WaitForFirstQuery(*opened);
    return opened;
  };
  Tfrm_sys_maintain* products = open("基础资料\\商品资料");
  ASSERT_NE(products, nullptr);
  TVelActionNodeManager* classes = products->NodeManager();
  TVelTreeNode* target = classes->FindNode(SU("按分类\\办公设备\\小型设备"));
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(products->Grid()->RowDrag());
  ASSERT_TRUE(classes->CanDropOn(target));
  products->Grid()->SelectRows({0, 1, 2});
  const QString name = Conn().QueryValue(SU("SELECT sName FROM bas_product WHERE rid = 1")).toString();
  classes->DropOn(target);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM bas_product WHERE sCategory = ?"), {SU("办公设备\\小型设备")}).toInt(), 6);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT sName FROM bas_product WHERE rid = 1")).toString(), name);
  products->Grid()->Set_Row(1);
  EXPECT_EQ(products->Grid()->GetFieldValue(SU("bas_product_sCategory")).toString(), SU("办公设备\\小型设备"));

  // 按日期… asks for the range first; 取消 leaves the list alone.
  Tfrm_sys_maintain* orders = open("销售管理\\销售订单");
  ASSERT_NE(orders, nullptr);
  const int all = orders->Grid()->_RowCount();
  window = orders;
  click(orders->NodeManager(), "待审核");
  EXPECT_EQ(orders->Grid()->_RowCount(),
            Conn().QueryValue(SU("SELECT COUNT(DISTINCT vid) FROM sal_order WHERE sStatus = ?"), {SU("1-编制")}).toInt());
  FDialogs.QueueModal([](QObject* o) { return qobject_cast<Tfrm_sys_range_date_sel*>(o) ? int(mrCancel) : int(mrOk); });
  const int before = orders->Grid()->_RowCount();
  click(orders->NodeManager(), "按日期…");
  EXPECT_EQ(orders->Grid()->_RowCount(), before);
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_range_date_sel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("按日期…"));
    d->dat_begindate->Set_Value(VelToday().addDays(-50).toString(SU("yyyy-MM-dd")));
    d->dat_enddate->Set_Value(VelToday().toString(SU("yyyy-MM-dd")));
    d->btn_OkClick();
    return d->result();
  });
  click(orders->NodeManager(), "按日期…");
  const int inRange = Conn().QueryValue(SU("SELECT COUNT(DISTINCT vid) FROM sal_order WHERE dBillDate >= ? AND dBillDate <= ?"),
                                        {VelToday().addDays(-50), VelToday()})
                          .toInt();
  EXPECT_GT(inRange, 0);
  EXPECT_LT(inRange, all);
  EXPECT_EQ(orders->Grid()->_RowCount(), inRange);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  f->CloseSession(true);
}

namespace {

// Records what 打印 hands the report printing.
class TRecordedVoucherPrinter : public IVelVoucherPrinter {
public:
  void Print(const TVelFunctionSchema*, const QVariant&, const QVariant& Session, const QVariant& Rows) override {
    Wheres << TVelParameters(Session).GetValue(SU("wherestr")).toString();
    const TVelRecordsetPtr rows = VarToRecordset(Rows);
    RowCounts << (rows ? rows->RecordCount() : -1);
  }
  QStringList Wheres;
  QList<int> RowCounts;
};

}  // namespace

// 销售订单 as a new user works it: 增加 opens 单据录入, a head and two lines
// are saved as one order that appears in the list; 修改 steps through the
// orders, asking to save a changed one first (Cancel stays, No leaves it,
// Yes saves, a refused save stays with what was typed); a confirmed order
// opens only for viewing; 打印 hands over the order's rows; 复制 gives a new
// order and leaves its source alone; 删除 deletes whole orders.
TEST_P(DemoCompanyEngineTest, SalesOrdersAreEnteredSteppedCopiedAndDeleted) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenAsDemo(f, [](Tfrm_App_Main& m) { return FunctionNode(m, SU("销售管理\\销售订单")); });
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->_RowCount(), 12);
  auto lines = [&](qint64 vid) { return Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ?"), {vid}).toInt(); };
  auto head = [&](qint64 vid, const char* field) {
    return Conn().QueryValue(SU("SELECT %1 FROM sal_order WHERE vid = ?").arg(SU(field)), {vid}).toString();
  };
  auto typeLine = [](Tfrm_sys_voucher_gaf* d, int row, const char* code, double qty, double price) {
    TVelGridEditor* e = d->VoucherDetail();
    e->Grid()->Set_Row(row);
    e->SetValue(SU("sProductCode"), SU(code));
    e->SetValue(SU("nQty"), qty);
    e->SetValue(SU("nPrice"), price);
  };
  auto voucherDialog = [](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_voucher_gaf*>(o);
    EXPECT_NE(d, nullptr);
    return d;
  };

  // 增加: nothing without lines, then a head with two lines.
  qint64 added = -1;
  FDialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_voucher_gaf* d = voucherDialog(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), SU("销售订单"));
    EXPECT_EQ(d->TitlePanel()->text(), SU("销售订单"));
    EXPECT_GE(d->width(), 800);
    EXPECT_GE(d->height(), 600);
    EXPECT_TRUE(d->InsertMode());
    EXPECT_EQ(d->Vid(), -1);
    d->VoucherHead()->SetValue(SU("sBillNo"), SU("SO-TEST-1"));
    d->VoucherHead()->SetValue(SU("dBillDate"), QDate(2026, 12, 1));
    d->VoucherHead()->SetValue(SU("sCustomerCode"), SU("KH0001"));
    d->tbSave->trigger();
    EXPECT_EQ(FDialogs.Texts(), QStringList{SU("当前单据没有明细信息，无法保存。")});
    FDialogs.Clear();
    typeLine(d, 1, "SP0001", 2, 22);
    typeLine(d, 2, "SP0002", 3, 10);
    EXPECT_TRUE(d->IsModified());
    d->tbSave->trigger();
    EXPECT_EQ(FDialogs.Texts(), QStringList{SU("单据保存成功。")});
    EXPECT_FALSE(d->InsertMode());
    EXPECT_FALSE(d->IsModified());
    added = d->Vid();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("增加")));
  ASSERT_GT(added, 12);
  EXPECT_EQ(lines(added), 2);
  EXPECT_EQ(head(added, "sStatus"), SU("1-编制"));
  EXPECT_EQ(head(added, "hCreater"), SU("演示用户"));
  EXPECT_EQ(grid->_RowCount(), 13);
  EXPECT_TRUE(ShownCells(*window).contains(SU("SO-TEST-1")));

  // 修改 on the twelfth order: stepping with the ask-to-save question.
  TRecordedVoucherPrinter printer;
  IVelVoucherPrinter* previous = VelSetVoucherPrinter(&printer);
  grid->Set_Row(12);
  const QString remark12 = head(12, "sRemark");
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_voucher_gaf* d = voucherDialog(o);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->Vid(), 12);
    EXPECT_FALSE(d->ReadOnly());
    EXPECT_TRUE(d->tbPrior->isEnabled());
    EXPECT_TRUE(d->tbNext->isEnabled());
    struct TStep {
      const char* what;
      int answer;
      qint64 shownAfter;
    };
    d->VoucherHead()->SetValue(SU("sRemark"), SU("改过"));
    for (const TStep& s : {TStep{"Cancel stays", mrCancel, 12}, TStep{"No leaves it", mrNo, added}}) {
      FDialogs.Clear();
      FDialogs.QueueAnswer(s.answer);
      d->tbNext->trigger();
      EXPECT_EQ(FDialogs.Texts(), QStringList{SU("当前单据已经改变，是否保存？")}) << s.what;
      EXPECT_EQ(d->Vid(), s.shownAfter) << s.what;
    }
    EXPECT_EQ(head(12, "sRemark"), remark12);
    EXPECT_FALSE(d->tbNext->isEnabled());  // the last order
    FDialogs.Clear();
    d->tbPrior->trigger();  // unchanged: no question
    EXPECT_TRUE(FDialogs.Texts().isEmpty());
    EXPECT_EQ(d->Vid(), 12);
    // Yes saves first.
    d->VoucherHead()->SetValue(SU("sRemark"), SU("加急处理"));
    FDialogs.QueueAnswer(mrYes);
    d->tbPrior->trigger();
    EXPECT_EQ(FDialogs.Texts(), (QStringList{SU("当前单据已经改变，是否保存？"), SU("单据保存成功。")}));
    EXPECT_EQ(head(12, "sRemark"), SU("加急处理"));
    EXPECT_EQ(d->Vid(), 11);
    // Someone else saves order 11 meanwhile: the save is refused, the
    // dialog stays on it with what was typed.
    Conn().Execute(SU("UPDATE sal_order SET hSeqStamp = hSeqStamp + 1, hModifier = '系统管理员' WHERE vid = 11"));
    d->VoucherHead()->SetValue(SU("sRemark"), SU("晚了"));
    FDialogs.Clear();
    FDialogs.QueueAnswer(mrYes);
    d->tbNext->trigger();
    EXPECT_EQ(FDialogs.Texts().size(), 2);
    EXPECT_TRUE(FDialogs.Texts().value(1).startsWith(SU("单据已被系统管理员于"))) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(d->Vid(), 11);
    EXPECT_EQ(d->VoucherHead()->GetValue(SU("sRemark")).toString(), SU("晚了"));
    EXPECT_NE(head(11, "sRemark"), SU("晚了"));
    // 打印 of a changed order asks to save first; No prints nothing.
    FDialogs.Clear();
    FDialogs.QueueAnswer(mrNo);
    d->tbPrint->trigger();
    EXPECT_EQ(FDialogs.Texts(), QStringList{SU("当前单据已经改变，需要保存后才能打印，现在是否保存？")});
    EXPECT_TRUE(printer.Wheres.isEmpty());
    d->LoadVoucher(11);
    d->tbPrint->trigger();
    EXPECT_EQ(printer.Wheres, QStringList{SU("WHERE sal_order.vid = 11")});
    EXPECT_EQ(printer.RowCounts, QList<int>{lines(11)});
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  VelSetVoucherPrinter(previous);

  // A confirmed order opens only for viewing, on Yes.
  grid->Set_Row(3);
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_voucher_gaf* d = voucherDialog(o);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->ReadOnly());
    EXPECT_EQ(d->Vid(), 3);
    for (QAction* a : {d->tbPrior, d->tbNext, d->tbNew, d->tbSave, d->tbDelete}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(d->TopPanel()->isEnabled());
    EXPECT_TRUE(d->VoucherDetail()->ReadOnly());
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("修改")));
  EXPECT_EQ(FDialogs.Texts().value(0), SU("当前单据已经审核，不允许进行修改，是否需要查看该记录？"));

  // 复制 of the new order: a second order with the same lines.
  const QString sourceLines = Conn().QueryValue(SU("SELECT SUM(rid) FROM sal_order_detail WHERE vid = ?"), {added}).toString();
  grid->Set_Row(13);
  qint64 copy = -1;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    Tfrm_sys_voucher_gaf* d = voucherDialog(o);
    if (!d) return int(mrCancel);
    EXPECT_TRUE(d->InsertMode());
    EXPECT_EQ(d->Vid(), -1);
    d->VoucherHead()->SetValue(SU("sBillNo"), SU("SO-TEST-2"));
    d->tbSave->trigger();
    EXPECT_EQ(FDialogs.Texts(), QStringList{SU("单据保存成功。")});
    copy = d->Vid();
    return int(mrCancel);
  });
  EXPECT_TRUE(window->InvokeAction(SU("复制")));
  ASSERT_GT(copy, added);
  EXPECT_EQ(lines(copy), 2);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT SUM(rid) FROM sal_order_detail WHERE vid = ?"), {added}).toString(), sourceLines);
  EXPECT_EQ(grid->_RowCount(), 14);

  // 删除 of both new orders, whole.
  grid->Set_Row(14);
  grid->SelectRows({12, 13});  // view rows, from 0
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(window->InvokeAction(SU("删除")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{SU("是否真的要删除所选记录？")});
  EXPECT_EQ(grid->_RowCount(), 12);
  EXPECT_EQ(lines(added) + lines(copy), 0);
  EXPECT_EQ(Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order")).toInt(), 12);

  f->FunctionManager()->CloseAll();
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(f->CloseSession(true));
}
