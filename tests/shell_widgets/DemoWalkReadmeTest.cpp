// Every paragraph of the demo tour (docs/tour.md, 试一试) is walked by a test that does what it
// says on the demo suite: this table names it, and the check below fails
// when a paragraph is added without its walk, or a walk is named that does
// not exist (a paragraph renamed or a test removed).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Ties one bullet of the tour to the test that walks it. The three members are plain pointers to
// UTF-8 literals and have the same type, so a row with two of them swapped still compiles and only
// shows up when the check runs. Readers of a row decode the texts with QString::fromUtf8, because
// the paragraphs hold Chinese text and arrows.
struct TWalk {
  // Compared as a case-sensitive prefix of the bullet after its "- " is taken off, so punctuation,
  // backquotes and spaces count. It has to be long enough to fit a single bullet: "系统管理 → 业务期间"
  // alone would be too short, since four rows below begin with it and differ only in what follows.
  const char* paragraph;  // how the paragraph begins
  // Joined to VELMOR_TEST_SOURCE_DIR by Source(). A path that cannot be opened reads as empty
  // text, so it is reported as a file that lacks the test.
  const char* file;       // the test file, from the source folder
  // Split at the first dot into the two arguments of the TEST macro. Both halves go into a regular
  // expression unescaped, so they must stay plain identifiers.
  const char* test;       // Suite.Name
};

// The order of the rows is free, but no bullet may be matched by two of them, so no row's
// paragraph may itself be the beginning of another's. One test may serve several paragraphs, as
// DemoWalk.SalesOrderEntryLooksUpWorksOutAndStores does for entering an order and for typing its
// lines. A doubled backslash in a literal stands for one in the tour: "交接\\MRP运算" matches
// 交接\MRP运算. A new bullet needs its row here in the same change, and a reworded beginning has to be
// reworded here too.
const TWalk kWalks[] = {
    {"Who may press which button", "tests/shell_widgets/GrantHandOverTest.cpp", "GrantHandOverTest.AButtonWithoutItsRightAnswersFirstAndWorksOnceGranted"},
    {"基础资料 → 客户资料: the 8 customers", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyTest.CustomersShowTheirToolbarAndTree"},
    {"The tree beside a list", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyEngineTest.TreeNodesNarrowClassifyAndAskForDates"},
    {"Related functions below a list", "tests/statements/ChildPaneDemoTest.cpp", "ChildPaneDemoTest.CustomerTabsFollowTheCurrentRow"},
    {"Order lines and the side panel", "tests/statements/ChildPaneDemoTest.cpp", "ChildPaneDemoTest.OrderLinesBelowAndCustomerBeside"},
    {"Bills of materials: in 基础资料 → 商品资料", "tests/statements/ChildPaneDemoTest.cpp", "ChildPaneDemoTest.GiftSetStructureFromTheButtonAndTheTab"},
    {"Query trees", "tests/statements/ChildPaneDemoTest.cpp", "ChildPaneDemoTest.CustomerTreeReadsARegionWhenExpanded"},
    {"系统管理 → 用户管理 (as `Admin`): 增加", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.UsersAreAddedChangedAndDeletedByTheAdministrator"},
    {"系统管理 → 业务期间 (as `Admin`): tick 本年度", "tests/shell_widgets/DemoWalkListsTest.cpp", "DemoWalk.ThisYearsPeriodsOnlyWhileTicked"},
    {"系统管理 → 业务期间: the business periods", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyEngineTest.PeriodsAreAddedAndCopiedInTheRecordDialog"},
    {"Deleted by mistake, brought back", "tests/actions_widgets/TraceRecoverTest.cpp", "RecordActionsOnDemoTest.AdministratorRecoversADeletedPeriodFromTheLog"},
    {"追溯: in 系统管理 → 业务期间", "tests/actions_widgets/TraceRecoverTest.cpp", "RecordActionsOnDemoTest.TraceShowsTheRecordAndItsLogRowsOnce"},
    {"数据关联: in 系统管理 → 业务期间", "tests/actions_widgets/TraceRecoverTest.cpp", "RecordActionsOnDemoTest.RelatedSheetShowsTheRecordAndItsRelatedRows"},
    {"系统管理 → 业务期间, changing many periods", "tests/shell_widgets/RowActionsTest.cpp", "RowActionsTest.PeriodsTakeTheCurrentNoteByBatchUpdateAndSmear"},
    {"明细 behind a cell", "tests/actions_widgets/DataViewerTest.cpp", "DataViewerOnDemoTest.AdministratorSeesThePeriodsLogRowsInTheViewer"},
    {"导出 in 系统管理 → 业务期间", "tests/actions_widgets/SurveyExportTest.cpp", "SurveyOnDemoTest.PeriodsExportAsSyncXmlAndCancelKeepsWhatWasWritten"},
    {"演示功能 → 问卷调查", "tests/actions_widgets/SurveyExportTest.cpp", "SurveyOnDemoTest.DemoUserVotesOnceAndSeesThePie"},
    {"演示功能 → 数据字典", "tests/actions_widgets/SurveyExportTest.cpp", "SurveyOnDemoTest.DictionariesExportOneFileEachUnknownOnesWithoutOptions"},
    {"基础资料 → 文档资料", "tests/shell_widgets/RowActionsTest.cpp", "RowActionsTest.DocumentsAreUploadedVisitedArchivedAndChecked"},
    {"系统管理 → 文件管理", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DocumentsAreReadAppliedForApprovedAndDownloaded"},
    {"销售管理 → 销售订单 → 附件", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.OrderAttachmentsAreUploadedReadAndCounted"},
    {"基础资料 → 客户联系人", "tests/shell_widgets/RowActionsTest.cpp", "RowActionsTest.ContactsMailButtonNeedsItsGrant"},
    {"基础资料 → 商品资料: the 20 products", "tests/shell_widgets/DemoWalkListsTest.cpp", "DemoWalk.StoppedProductsOnlyWithTheirBoxTicked"},
    {"基础资料 → 客户协议价", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyTest.EveryDemoFunctionOpensFromTheTreeForDemo"},
    {"销售管理 → 销售订单: the 12 sales orders", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.OrdersArePostedOrPushedIntoReceivablesOnce"},
    {"销售管理 → 应收明细", "tests/shell_widgets/PushFormulaDemoTest.cpp", "PushFormulaDemoTest.CustomersOpenAmountComesFromTheServerFormula"},
    {"销售管理 → 订单明细", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DecimalColumnsShowTheirStoredValues"},
    {"报表预览 (the report engine", "tests/shell_widgets/DemoWalkListsTest.cpp", "DemoWalk.OrderLinesReportPreview"},
    {"销售管理 → 销售视角", "tests/runtime_widgets/ViewContainerTest.cpp", "ViewContainerOnDemoTest.ViewsOpenOnceAndTheDefaultIsKeptPerUser"},
    {"销售视角 → 销售流程", "tests/runtime_widgets/FlowWindowsTest.cpp", "FlowOnDemoTest.TheSalesFlowOpensEachStepModally"},
    {"销售管理 → 流程导航", "tests/runtime_widgets/FlowWindowsTest.cpp", "FlowOnDemoTest.ScenesShowTheirStoredDocuments"},
    {"库存管理 → 库存查询", "tests/statements/StatementDemoTest.cpp", "StatementDemoTest.StockQueryIsAPlainStatement"},
    {"经营分析 → 业务报表: the report list", "tests/statements/StatementDemoTest.cpp", "StatementDemoTest.ReportListGathersOpensAndMarksTheReportsBelowIt"},
    {"Hand-over (交接)", "tests/shell_widgets/CaptureDemoTest.cpp", "CaptureDemoTest.TheNodeTurnsTwoTickedLinesIntoOneDelivery"},
    {"经营分析 → 业务报表 → 期间销售 (or 销售查询), toolbar", "tests/statements/StatementDemoTest.cpp", "StatementDemoTest.PeriodSalesOptionsAndAssociationAsTheDemoUser"},
    {"经营分析 → 业务报表 → 销售查询 → 统计", "tests/statements/StatisticsDemoTest.cpp", "StatisticsDemoTest.SalesStatisticsGroupRegroupAndDrillDown"},
    {"经营分析 → 业务报表 → 期间销售 → 日期选择", "tests/statements/StatisticsDemoTest.cpp", "StatisticsDemoTest.PeriodSalesDetailOpensTheGroupOnceAndRegroups"},
    {"经营分析 → 销售网页报表", "tests/statements/HtmlFormsDemoTest.cpp", "HtmlFormsDemoTest.HtmlStatementRendersOneBlockPerRegionPrintsAndOpensLinks"},
    {"综合管理 → 排班表 (cross table", "tests/statements/PivotScreenTest.cpp", "PivotScreenTest.ShiftPlanDaysRestDaysAndABlockFilledFromTheMenuThenDeleted"},
    {"销售管理 → 报价单", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyEngineTest.QuotationLinesKeepTheirVoucherUntilNewVoucher"},
    {"Sharing a record", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyEngineTest.CustomersAreSharedWithTheTickedUsers"},
    {"综合管理 → 排班表 and 技能矩阵", "tests/statements/PivotScreenTest.cpp", "PivotScreenTest.TicksAndTheQuickFilterOfTheChoiceDialog"},
    {"基础资料 → 业务特征", "tests/actions_widgets/CharacteristicTest.cpp", "CharacteristicTest.AddChangeViewAndDeleteACharacteristic"},
    {"销售订单 is a voucher function", "tests/shell_widgets/DemoWalkListsTest.cpp", "DemoWalk.OpenOrdersAndADoubleClickModifies"},
    {"Sales orders are entered", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SalesOrderEntryLooksUpWorksOutAndStores"},
    {"Confirming and closing sales orders", "tests/shell_widgets/VoucherStatusTest.cpp", "VoucherStatusTest.ConfirmCloseAndReopenMoveTheTickedOrders"},
    {"系统管理 → 业务期间 has a function parameter", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyEngineTest.PeriodOptionsAreEditedByAdminAndShownToDemo"},
    {"系统管理 → 短信模板", "tests/editors_widgets/SmsEditorSuiteTest.cpp", "SmsEditorOnDemoTest.SaveAsTemplateInsertsOneRowPerSave"},
    {"系统管理 → 系统消息", "tests/runtime_widgets/MessageCentreTest.cpp", "MessageOnDemoTest.AMessageSentToAUserOpensItsRecord"},
    {"系统管理 → 快捷方式", "tests/runtime_widgets/MessageCentreTest.cpp", "MessageOnDemoTest.ShortcutsAddedFromThePickerOpenTheirFunctions"},
    {"经营分析 → 销售流水", "tests/shell_widgets/DemoCompanyTest.cpp", "DemoCompanyEngineTest.SalesFactsAnswerTheGroupedQueries"},
    {"经营分析 → 多栏报表", "tests/statements/StatementDemoTest.cpp", "StatementDemoTest.MultiColumnSalesSpreadOverRegionsAndCategoriesWithTotals"},
    {"经营分析 → 交货展望", "tests/statements/StatementDemoTest.cpp", "StatementDemoTest.LookAheadShowsTheComingDays"},
    {"经营分析 → 客户关联查询", "tests/statements/StatementDemoTest.cpp", "StatementDemoTest.RelatedStatementShowsTheCustomersSalesBelowThem"},
    {"经营分析 → 业务报表 → 销售查询, toolbar 分析", "tests/statements/AnalysisDemoTest.cpp", "AnalysisDemoTest.SalesShareDrillsIntoQuartersAndYears"},
    {"经营分析 → 月度销售", "tests/statements/AnalysisDemoTest.cpp", "AnalysisDemoTest.MonthlySalesChartOfOneProductsRow"},
    {"经营分析 → 销售趋势", "tests/statements/TrendDemoTest.cpp", "TrendDemoTest.TrendStatementGroupsByTheChosenInterval"},
    {"经营分析 → 经营仪表盘", "tests/statements/TrendDemoTest.cpp", "TrendDemoTest.GaugesShowTheFiguresOfTheDemoFormulas"},
    {"经营分析 → 关键指标", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.KeyFigureDashboardFillsItsFifteenMeters"},
    {"经营分析 → 趋势分析", "tests/statements/TrendDemoTest.cpp", "TrendDemoTest.MonthlyPointsAreTheMonthlySumsAndAPointReadsItsMonth"},
    {"销售管理 → 合同", "tests/editors_widgets/ArticleEditorSuiteTest.cpp", "ArticleEditorOnDemoTest.TheClauseButtonAddsACodeAndWritesItIntoTheField"},
    {"演示功能 → 编辑示例", "tests/shell_widgets/DemoEditFormTest.cpp", "DemoEditFormTest.TheRecordFormUsesEveryEditorService"},
    {"Lookups, in the record form", "tests/runtime_widgets/LookupTest.cpp", "LookupOnDemoTest.CustomerEditOfTheDemoForm"},
    {"经营分析 → 表格演示", "tests/shell_widgets/DemoWalkListsTest.cpp", "DemoWalk.GridDemoFooterSumsEveryDeal"},
    {"The lines of a voucher are typed", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SalesOrderEntryLooksUpWorksOutAndStores"},
    {"特征 (characteristics)", "tests/editors_widgets/PropertyGridEditorTest.cpp", "PropertyGridOnDemoTest.TheCharacteristicGivesItsRowsInOrderWithAnEditOfEachType"},
    {"Reminders and memos", "tests/admin_widgets/ReminderWindowsTest.cpp", "ReminderWindowsTest.ItemsGroupBySystemAndCountOnlyTheListedOnes"},
    {"Approval flows", "tests/dorvane/WorkflowObjectTest.cpp", "WorkflowObjectTest.AnOrderGoesThroughBothNodes"},
    {"Approving from a message", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AnOrderIsApprovedFromTheWorkflowMessage"},
    {"Raising and approving from the lists", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.OrdersAreRaisedAndApprovedFromTheirLists"},
    {"Distributing records and a record's flow", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ACustomerIsDistributedAndOpenedFromTheMessage"},
    {"Backup and restore (log on as", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.BackupThenRestoreBringsRowsBack"},
    {"SMS and mail from a list", "tests/shell_widgets/DemoWalkMessagesTest.cpp", "DemoWalk.ContactsGetSmsTasksAndAMail"},
    {"库存管理 → 门店出库", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.StoreIssueWithoutALotTakesTheOldestLotsFirst"},
    {"库存管理 → 返仓单", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ReturnConfirmationIssuesEachConfirmedRowOnce"},
    {"库存管理 → 存货核价", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.CostingRunPricesTheTickedItems"},
    {"库存管理 → 门店核价", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.StoreCostingRunPricesByLotWithTheChosenMethod"},
    {"Bills of materials (log on as `demo`", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.WorkshopBomsTraceCompareAndRefuseLoops"},
    {"Material requirements (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.RequirementSummaryPlansEveryLevel"},
    {"Business reports (the stored reports", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SalesOrderPrintsItsStoredReport"},
    {"系统管理 → 报表管理 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ReportManagementExportsAndImportsDefinitions"},
    {"Imports from workbooks", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ProductsImportFromAWorkbookRowByRow"},
    {"Voucher import and exports", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.QuotationLinesImportIntoOneQuotation"},
    {"人事管理 (log on as `demo` / `demo01`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.WorkCalendarsAndShiftSchedulesAreGeneratedAndChanged"},
    {"人事管理 → 排班查询", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ScheduleQueryColoursEachEmployeesOwnCalendar"},
    {"人事管理 → 打卡记录 (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PunchFilesAreImportedOnce"},
    {"人事管理 → 打卡记录 → 打卡处理", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PunchesAreJudgedByTheirSchedules"},
    {"人事管理 → 日考勤 and 考勤工资", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DailyAttendanceAndPayOfAPeriod"},
    {"Legacy Access files", "tests/shell_widgets/DemoWalkListsTest.cpp", "DemoWalk.LegacyAccessProductsImportThroughTheirCopy"},
    {"系统管理 → 待审批 → 新建申请", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AnExpenseApplicationIsComposedAndApproved"},
    {"基础资料 → 客户资料 → 附件", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ACustomersAttachmentIsUploadedEditedAndSubmitted"},
    {"生产管理 → 车间料单 and 计划料单", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.WorkshopAndPlanningBomsShowTheirStructure"},
    {"生产管理 → 主生产计划 → 交接\\MRP运算", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.MrpRunPlansTheTickedDemandThroughEveryLevel"},
    {"生产管理 → 主生产计划 → 交接\\手工排程", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ManualPlanIsStoredAndExplodedWhenConfirmed"},
    {"成本核算 (库存管理 → 存货核价", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.CostAccountingPricesEveryListedItemWithOneMethod"},
    {"库存管理 → 配送单", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DispatchConfirmationReceivesEachConfirmedRowOnce"},
    {"Store issues from a workbook", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.StoreIssuesImportWithoutALotFirstInFirstOut"},
    {"人事管理 → 打卡记录 → 班次设置 and 打卡调整", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PunchesGetTheirShiftsAndAreCorrected"},
    {"人事管理 → 打卡生成", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SchedulesBecomePunches"},
    {"人事管理 → 考勤工资计算", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AttendancePayOfTickedEmployees"},
    {"人事管理 → 日考勤 → 按员工生成", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DailyAttendanceOfTickedEmployeesAndPeriods"},
    {"办公管理 → 内部聊天", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ChatWindowTalksThroughTheChatService"},
    {"设置 → 收银设备", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.StoreDevicesAreSetAndTriedOnTheSimulator"},
    {"办公管理 → 邮件 → 新邮件", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.MailTasksAreMadeAndSent"},
    {"办公管理 → 手机短信", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AnSmsRowQueuesItsTask"},
    {"销售管理 → 客户通讯录 → 导出传真联系人", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.CustomersAreExportedAsFaxContacts"},
    {"物业管理 → 应收费用", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PropertyChargesAndTheHouseMap"},
    {"数据转储 (log on as", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DumpThenImportBringsDeletedOrdersBack"},
    {"数据库切换 (log on as", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SwitchMovesTheLoggedOnSuiteToTheOtherEngine"},
    {"数据还原 back to a state without your rights", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ARestoreThatEndsTheSessionGoesBackToLogOn"},
    {"产品管理 → 产品数据 (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ProductTreeTakesChildrenAndMovesANodeWithItsDocuments"},
    {"产品管理 → 产品数据, the documents (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ProductDocumentsGoDownAsTheTreeAndMoveByDragging"},
    {"生产管理 → 工厂日历, 生产排程", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PlansAreScheduledOnDevicesByTheFactoryCalendar"},
    {"生产管理 → 生产排程 → 排程图", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheScheduleChartMovesBarsAndShowsTheDevicesUse"},
    {"生产管理 → 生产排程 → 加工排程", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheTaskChartShiftsTheWholeOrder"},
    {"生产管理 → 主排程 → 排程图", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheMasterScheduleChartCountsShortagesPerDay"},
    {"生产管理 → 完工入库 → 交接\\按加工任务入库", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.FinishedTasksAreStockedByRankAndTheirDefectsKeptInOneVoucher"},
    {"生产管理 → 计量 (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ATaskIsWeighedOnItsScaleAndTheMeasurementsConfirmed"},
    {"生产管理 → 加工任务 → 全部信息", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AllInformationListsTheTasksOfOneTraceNumber"},
    {"零售管理 → 前台收银", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheTillSellsSuspendsFetchesAndChecksOut"},
    {"零售管理 → 客户退货", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheFrontDeskTakesGoodsBackFromABookedSale"},
    {"零售管理 → 批发销售", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ASaleVoucherIsPaidOnce"},
    {"库存管理 → 入库核价 (as", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ReceiptPricingPricesTheUnpricedReceiptsAndAsksAboutAZeroPrice"},
    {"采购管理 → 采购计划 → 建议数量", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SuggestedQuantitiesFollowTheSalesOfAPeriod"},
    {"价格设置 and 价格管理 (销售管理 → 订单明细", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.OrderLinePricesComeFromAgreementsListsOrCosts"},
    {"办公管理 → 内部短信, 座右铭 and 论坛", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.InternalMessagesMottosAndTheForum"},
    {"测评管理 → 考试安排 → 考试", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AnExamIsSatAndScoredByTheServer"},
    {"生产管理 → 工艺料单 → 交接\\生成工艺料单", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ProcessBomThenPlanExplosionWithRoutingChoice"},
    {"生产管理 → 计划料单 → 交接\\生成工艺料单", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.PlanningProcessBomsFollowTheBodysRouting"},
    {"生产管理 → MRP计划 → 交接\\MRP计算", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.MrpCalculationPreviewsEachLevel"},
    {"生产管理 → 主生产计划 → 加急", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.UrgencyPassesDownTheBomAndTheDepthCheckNamesDeepProducts"},
    {"采购管理 → 采购订单 → 下载", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PurchaseOrdersGoToTheTerminalAndComeBackAsReceipts"},
    {"库存管理 → 扫描入库", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ScannedReceiptsAreCutCheckedAndBooked"},
    {"标签管理 → 产品标签 → 标签生成", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ProductLabelsAreGeneratedAndLayoutsMoveThroughFiles"},
    {"人事管理 → 工资项目, 工资清单 → 工资计算", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SalariesOfAPeriodAreComputedByTheServer"},
    {"产品管理 → 产品数据 → 从Excel中装入产品结构", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AProductStructureIsImportedFromTheExampleWorkbook"},
    {"生产管理 → MRP计划 → 交接\\需求展开", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.MrpDemandsExplodeByProductBomInThePlannersKinds"},
    {"生产管理 → MRP计划 → 交接\\计划展开", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.MrpPlansTakeTheirProcessBomAndRoutingWithTheirHours"},
    {"生产管理 → 车间计划 → 交接\\需求展开", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.WorkshopDemandsExplodeByTheChosenProductBom"},
    {"生产管理 → MRP计划 → 打印 → 生产流程单", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheProcessSheetOfAPlanListsItsRoutingWithHours"},
    {"生产管理 → 主生产计划 → 生产计划", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.APlansProductionPlansAreListedLevelByLevel"},
    {"系统管理 → 报表管理 → 设计", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ReportDesignerStoresAMovedField"},
    {"标签管理 → 标签档案 → 设计", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.LabelLayoutsAreDesignedAndStoredInTheirRecord"},
    {"系统设计 → 资源文件 → 装入", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ResourceFilesAreLoadedIntoTheSuite"},
    {"系统管理 → 客户定制", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ACustomersFilesAreLoadedFromTheTickedFolders"},
    {"系统设计 → 脚本迁移, 脚本升级", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.FunctionsMigrateToScriptFilesAndScriptsUpgrade"},
    {"零售管理 → 会员管理 → 开卡记录, 充值记录, 销卡记录", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.MembershipCardsAreIssuedToppedUpAndCancelledOnTheAccount"},
    {"零售管理 → 会员管理 → 开卡记录 → 发卡, 充值记录 → 充值 with a card on the reader", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.CardsOnTheReaderAreIssuedToppedUpAndSynchronised"},
    {"人事管理 → 工资清单 → 工资修改, 重算 and 工资期间 → 工资结账", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheSalaryListIsEditedByItemAndClosedByPeriod"},
    {"产品升级 (log on as `Admin`", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ProductUpgradeMovesTheOlderDatabaseIn"},
    {"系统设计 → 系统测试 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DefinitionTestsOfASystemRunAndListTheirFindings"},
    {"系统设计 → 功能目录", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.FunctionScriptsAreExportedImportedAndPreviewed"},
    {"系统设计 → 系统构建, 创建表结构", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ADesignFolderIsBuiltIntoTheSuiteAndItsTableCreated"},
    {"零售管理 → 会员管理 → 开卡记录 → 换卡, 会员卡 → 密码重置", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ACardIsReplacedByANewOneAndGetsANewPassword"},
    {"库存管理 → 库存明细 → 生成盘点表, 装入盘点表 and 盘点调整", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AStockTakeListIsWrittenAndItsDifferencesBooked"},
    {"库存管理 → 采购入库 → 交接\\按订单单件入库", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.GoodsAreReceivedPieceByPieceFromTheOrder"},
    {"基础资料 → 客户资料 → 导入网店客户", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.WebShopCustomersAreTakenInAndHandedOutThroughTheExchangeTable"},
    {"销售管理 → 销售发货 → 按订单发货 on the toolbar", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheToolbarHandOverButtonKeepsItsWindowForTheNextPress"},
    {"刷新商品信息 and 统一联系人", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AgreedPricesTakeProductNamesAndContactsAreUnified"},
    {"系统设计 → 数据对象", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DataObjectsAreCheckedByTheDefinitionRules"},
    {"系统设计 → 功能测试", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.FunctionsAreTestedStepByStepAndTheirFindingsSaved"},
    {"系统设计 → 数据元素 (as", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ElementToolsAddSystemColumnsAndCheckTheirDataObject"},
    {"系统设计 → 数据元素 → 复制, 参照", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ElementsOfAnotherDataObjectAreCopiedAndReferenced"},
    {"系统设计 → 查询语句", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.NamedStatementsAreGeneratedFromTheElements"},
    {"库存管理 → 采购入库 → 采购订单\\按订单入库", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PurchaseOrderLinesAreReceivedWithOneSerialNumberPerUnit"},
    {"库存管理 → 采购入库 → 采购订单\\按外币订单入库", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ForeignCurrencyOrderLinesAskTheRateOncePerRun"},
    {"成本管理 → 费用单 → 费用分摊", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AFeeIsSpreadOverItsReceiptsToTheCent"},
    {"生产管理 → 主生产计划 → 计划结构", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.APlansStructureTabShowsItsPlansAsATreeAndHidesCommonParts"},
    {"生产管理 → 计划跟踪", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PlanProgressTracesADemandThroughItsComponentsPlans"},
    {"生产管理 → MRP计划跟踪", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.MrpPlanProgressTracesADemandByItsMakeNumber"},
    {"生产管理 → 施工项目跟踪", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.TheConstructionProjectTraceListsAPhasesTasks"},
    {"生产管理 → 设计项目跟踪", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.TheDesignProjectTraceListsAPhasesTasks"},
    {"生产管理 → 外协加工进度", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.OutsourcedPlansShowTheirProceduresByContract"},
    {"生产管理 → 外协订单 → 打印 → 用料清单", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.AnOutsourcingOrdersMaterialListPrintsToPdf"},
    {"生产管理 → 主生产计划 → 交接\\相关需求", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.AnOutsourcingOrdersMaterialsBecomeRelatedDemands"},
    {"生产管理 → 量具借用 → 归还", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.ABorrowedGaugeIsReturnedOnce"},
    {"生产管理 → 工票 → 下道工票", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.TheNextProcessTicketFollowsTheCurrentOne"},
    {"生产管理 → 工票 → 修改 → 称重", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.AWeighedTicketTakesItsGoodQuantityFromTheUnitWeight"},
    {"生产管理 → 车间领料 → 交接\\车间通知", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.ANoticeDrawsItsBomChildrenOrThePreviousProcesssItem"},
    {"生产管理 → 工序任务 → 交接\\车间通知", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.ANoticesTasksFollowTheChosenRoutingUnderOneNumber"},
    {"生产管理 → 车间物料计划 → 交接\\物料计划运算", "tests/shell_widgets/DemoWalkProductionTest.cpp", "DemoWalk.TheWorkshopPlanRunPreviewsEachLevelOfTheDesk"},
    {"人事管理 → 工资计算 and 考勤工资转入", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SalariesOfTickedEmployeesAreComputedByTheServer"},
    {"人事管理 → 工资日历 → 工作日历生成 and 离职员工", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SalaryCalendarDaysAndAnEmployeeTakenBack"},
    {"人事管理 → 计件记录 → 计件系数, 计件定额", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.PieceRatesFollowTheSalaryCalendarAndTheQuotas"},
    {"系统设计 → 编号规则 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.NumberingRulesMoveBetweenSuitesAsFiles"},
    {"系统管理 → 数据更正 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ACorrectionMethodRunsOverAWorkbookAndTravelsAsAFile"},
    {"销售人员 in 零售管理 → 前台收银's 收款", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheSalesmanIsLookedUpInThePaymentDialog"},
    {"小票打印机 without a port", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ATillWithoutAPortPrinterPrintsPagesAndKeepsItsSalesmen"},
    {"系统设计 → 数据关联, 字段映射 and 功能部署 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.RelationsMappingsAndLayoutEntriesMoveBetweenSuitesAsFiles"},
    {"系统设计 → 服务器公式, 升级项目 and 功能链接 (as `Admin`)", "tests/shell_widgets/DemoWalkDefinitionFilesTest.cpp", "DemoWalk.FormulasUpgradeItemsAndFunctionLinksMoveToAnotherSuite"},
    {"Data designs, elements and dictionaries from files", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DataDesignsElementsAndDictionariesComeBackFromFiles"},
    {"系统管理 → 更正定义 → 增加 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ACorrectionMethodAndItsItemsAreWrittenInTheDefinitionWindow"},
    {"人事管理 → 工资期间 (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheDemoSalaryMonthBeforeLastIsClosed"},
    {"人事管理 → 工资清单 → 装入 (as `demo`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.BonusesAndDeductionsAreLoadedIntoTheSalaryList"},
    {"系统升级 (log on as `Admin`", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.SystemUpgradeMovesTheOldSystemTablesByScheme"},
    {"在制情况 in 生产管理 → 主生产计划 → 计划结构", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.APlansStructureListsTheWorkInProcessOfTheSelectedPlan"},
    {"产品管理 → 产品料单 → 料单结构", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.ABomVoucherShowsItsStructureWithEachItemsAttachments"},
    {"选项 of 生产管理 → MRP计划 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.TheMrpCalculationPlansFromTheTablesItsOptionsName"},
    {"生成脚本 in 系统设计 → 数据对象", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DataObjectsGetAFunctionScriptFromATemplate"},
    {"系统设计 → 产品打包 (as `Admin`)", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.AnInstallPackageIsBuiltFromThePackageProject"},
    {"生成定义 in 系统设计 → 数据对象", "tests/shell_widgets/DemoWalkTest.cpp", "DemoWalk.DataObjectsGetTheirDefinitionsFromTheTemplatesOfTheirKind"},
    {"Typing into an amount", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.TypedCashAndQuantitiesReplaceWhatTheWindowFilledIn"},
    {"Typing a date", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.TypedDatesAreTakenWithOrWithoutSeparatorsOrRefused"},
    {"基础资料 → 商品资料 as the salesman", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.TheSalesmanAddsChangesAndDeletesProducts"},
    {"Receivers' check boxes", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.ReceiverBoxesTickWhereTheyAreDrawn"},
    {"Windows on the screen", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.TheSimulatorOpensWhollyOnTheMainWindowsScreen"},
    {"系统管理 → 待审批 as the approver", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.HandledStepsLeaveTheWaitingListAndShowTheirOpinion"},
    {"阅读 of an attachment", "tests/shell_widgets/DemoWalkUserRoadsTest.cpp", "DemoWalk.AttachmentsAreReadInsideOrTheMissingProgramIsSaid"},
};

// Reads a whole file of the source folder as UTF-8 text, afresh on each call. A file that cannot
// be opened gives an empty string, the same as an empty file, and no failure is raised here; it is
// the callers that notice, by a count, an ASSERT_FALSE on the text or a pattern that finds
// nothing.
QString Source(const QString& path) {
  // QStringLiteral needs a string literal, so the macro has to be defined by the build with its
  // quotes. The folder is fixed at compile time, which makes the tests independent of the
  // directory they are started from.
  QFile f(QDir(QStringLiteral(VELMOR_TEST_SOURCE_DIR)).filePath(path));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // The file is opened without QIODevice::Text, so its bytes are decoded as stored; with Windows
  // line ends each line would keep a trailing carriage return. Prefix comparisons don't notice
  // that.
  return QString::fromUtf8(f.readAll());
}

// The paragraphs of the tour: its bullets, under whatever headings group them.
QStringList TryItParagraphs() {
  // An unreadable tour is empty here and yields no paragraphs, which the size assertion of the
  // calling test turns into a failure.
  const QString tour = Source(QStringLiteral("docs/tour.md"));
  QStringList paragraphs;
  // Only a line with "- " at its very start counts, so indented sub-bullets and continuation lines
  // are left out. Just the bullet's first physical line is kept, less its two marker characters; a
  // table prefix must therefore fit before the first line break of its bullet.
  for (const QString& line : tour.split(u'\n'))
    if (line.startsWith(QStringLiteral("- "))) paragraphs << line.mid(2);
  return paragraphs;
}

// Checks the table in both directions: first each bullet must match exactly one row, then each row
// must have been matched exactly once and its test must be declared in the named file. The tests
// are looked up as text in their sources, not run, so this check needs no database or window and
// works even when the named tests belong to another executable.
TEST(DemoWalkReadme, EveryTryItParagraphNamesTheTestThatWalksIt) {
  const QStringList paragraphs = TryItParagraphs();
  // Fatal, unlike the checks below: with an unreadable or reformatted tour the loops would
  // otherwise report nearly the whole table, row by row. At least 51 bullets are needed to go on.
  ASSERT_GT(paragraphs.size(), 50);
  // One counter per row, under the same index as kWalks and starting at zero. The paragraph loop
  // fills it and the row loop reads it, so the two loops can't change places.
  QVector<int> used(int(std::size(kWalks)));
  for (const QString& p : paragraphs) {
    // Counts the rows that fit this one bullet, while used counts the bullets that fit one row; an
    // overlap between two rows shows in the first, one between two bullets in the second.
    int matches = 0;
    // The scan goes on after a hit, because stopping at the first one would hide a second row that
    // fits the same bullet.
    for (int i = 0; i < int(std::size(kWalks)); ++i)
      if (p.startsWith(QString::fromUtf8(kWalks[i].paragraph))) ++matches, ++used[i];
    // 0 means a bullet was added or reworded without its row, 2 or more that rows overlap. EXPECT
    // rather than ASSERT lets one run list all such bullets. The text is cut to 60 characters to
    // keep the message short and converted to std::string so that it can be streamed.
    EXPECT_EQ(matches, 1) << "tour paragraph without exactly one walk in this table: " << p.left(60).toStdString();
  }
  // Runs only after all bullets are counted, since a row's counter is not final before that.
  for (int i = 0; i < int(std::size(kWalks)); ++i) {
    const TWalk& w = kWalks[i];
    // 0 is a row whose paragraph was renamed or removed. A count of 2 fails as well: two bullets
    // begin alike and the prefix has to be made longer, although each of the bullets on its own
    // found exactly one row.
    EXPECT_EQ(used[i], 1) << "no tour paragraph begins with: " << w.paragraph;
    const QString test = QString::fromUtf8(w.test);
    // section(u'.', 0, 0) takes what stands before the first dot and section(u'.', 1) all that
    // follows it: "DemoWalk.OrderLinesReportPreview" gives the suite DemoWalk and the name
    // OrderLinesReportPreview.
    const QString suite = test.section(u'.', 0, 0), name = test.section(u'.', 1);
    // For that row the pattern becomes \bTEST(_F|_P)?\(DemoWalk, OrderLinesReportPreview\). The
    // word boundary keeps out longer macro names ending in TEST, such as MY_TEST, as the
    // underscore is a word character. The declaration must be written with one space after the
    // comma and on one line, or it is not found. The closing parenthesis keeps a test whose name
    // merely begins alike from passing.
    const QRegularExpression declared(QStringLiteral("\\bTEST(_F|_P)?\\(%1, %2\\)").arg(suite, name));
    // The file is read again for each row, even when neighbouring rows name the same one; simple,
    // and cheap enough for source files. A failure here doesn't say whether the file or the
    // declaration is missing, so check the path first.
    EXPECT_TRUE(declared.match(Source(QString::fromUtf8(w.file))).hasMatch()) << w.file << " has no test " << w.test;
  }
}

// The function tree's nodes ("基础资料\\客户资料") of the demo suite: the
// template's system functions and the demo company's own.
QStringList DemoTreeNodes() {
  QStringList nodes;
  // The nodes of both files end up in one list, the template's first. Names that stand in both are
  // kept twice, which does no harm: the callers either search the list or reduce it to distinct
  // folders.
  for (const char* file : {"data/suite/template.json", "data/demo/company.json"}) {
    // QJsonDocument wants bytes, hence the way back to UTF-8. Text that is missing or doesn't
    // parse gives a null document and so an empty object; the file then simply adds no nodes,
    // without a message of its own.
    const QJsonObject root = QJsonDocument::fromJson(Source(QString::fromUtf8(file)).toUtf8()).object();
    const QJsonValue tables = root.value(QStringLiteral("tables"));
    // Accepts two layouts: the tables gathered under a "tables" object, or lying directly at the
    // root. When "tables" is absent its value is undefined, isObject() is false and the root is
    // searched. A file without sys_deploy gives an empty array.
    const QJsonArray deploy = (tables.isObject() ? tables.toObject() : root).value(QStringLiteral("sys_deploy")).toArray();
    // sName holds the full path with backslashes, such as 基础资料\客户资料. A row without it adds an
    // empty string, which TopLevelFolders drops.
    for (const QJsonValue& row : deploy) nodes << row.toObject().value(QStringLiteral("sName")).toString();
  }
  return nodes;
}

// Reduces the node paths to their distinct first parts, in the order they first appear. 系统管理\业务期间
// and 系统管理\用户管理 together give one 系统管理; a node without a backslash is its own top-level folder.
QStringList TopLevelFolders(const QStringList& nodes) {
  QStringList folders;
  // Empty names have to be left out: the folders are joined into a regular expression below, where
  // an empty alternative would match an arrow after any text at all. The linear contains() is fine
  // for the few folders there are.
  for (const QString& n : nodes)
    if (const QString top = n.section(u'\\', 0, 0); !top.isEmpty() && !folders.contains(top)) folders << top;
  return folders;
}

// "系统 → 功能" in the README and the tour names a node of the demo's tree
// (or a folder above some): a renamed or removed function fails here, not
// in front of a newcomer.
TEST(DemoWalkReadme, TheReadmeAndTheTourNameOnlyFunctionsOfTheDemoTree) {
  const QStringList nodes = DemoTreeNodes();
  const QStringList folders = TopLevelFolders(nodes);
  // Without this an empty or shrunken tree would leave a pattern with hardly any folders in it,
  // and the names in the texts would go by unchecked. At least 16 folders are needed.
  ASSERT_GT(folders.size(), 15);
  // Group 1 is a top-level folder, group 2 the name after the arrow, which runs up to white space,
  // punctuation, a quote or a backquote. "零售管理 → 前台收银's 收款" thus gives 零售管理 and 前台收银. The arrow
  // needs exactly one space on each side. Folder names go in unescaped, so one with a character
  // special to regular expressions would change the pattern. Paths that begin with something other
  // than a top-level folder, such as a menu, are not matched.
  const QRegularExpression path(QStringLiteral("(%1) → ([^\\s,，:：()（）、;；'\"“”`.]+)").arg(folders.join(u'|')));
  // Counts over both files together, so that the last check can tell a clean pass from a pattern
  // that found nothing.
  int checked = 0;
  for (const char* file : {"README.md", "docs/tour.md"}) {
    const QString text = Source(QString::fromUtf8(file));
    // A missing file would have no matches and pass without a word, so it is made fatal here, with
    // its name.
    ASSERT_FALSE(text.isEmpty()) << file;
    // Matches don't overlap, and each covers just the first two levels. In "生产管理 → MRP计划 →
    // 交接\MRP运算" the node 生产管理\MRP计划 is checked and the hand-over entry after it is not.
    for (auto it = path.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      // Puts the two parts together the way the tree stores them, with a backslash in place of the
      // arrow.
      const QString node = m.captured(1) + u'\\' + m.captured(2);
      // The texts may name a function or a folder that only exists as part of longer paths, so a
      // node below it is enough. The backslash added before startsWith matters: without it 系统管理\业务
      // would pass because 系统管理\业务期间 begins the same way.
      const bool known = std::any_of(nodes.begin(), nodes.end(), [&](const QString& n) {
        return n == node || n.startsWith(node + u'\\');
      });
      // Shows the path as it is written in the text, arrow included, so that it can be searched
      // for in the file. Non-fatal, so all unknown names are listed in one run.
      EXPECT_TRUE(known) << file << " names " << m.captured(0).toStdString() << ", which the demo's function tree does not hold";
      // A path named several times counts each time, known or not.
      ++checked;
    }
  }
  // Guards the pattern itself: if the texts changed their arrow or its spacing, nothing would be
  // matched and nothing could fail above. At least 101 mentions must have been looked up.
  EXPECT_GT(checked, 100);
}

// 帮助 → 操作手册 has a section for every top-level folder of the demo's tree.
TEST(DemoWalkReadme, TheManualHasASectionForEveryModule) {
  // This path holds Chinese characters, so it relies on the source being compiled as UTF-8 and on
  // a file system that keeps such names.
  const QString manual = Source(QStringLiteral("data/Help/操作手册.html"));
  // Stops here, as otherwise an unreadable manual would be reported once for each folder.
  ASSERT_FALSE(manual.isEmpty());
  QStringList headings;
  // Takes h2 and h3 headings, with or without attributes. The lazy group ends at the first closing
  // tag, so two headings on one line stay apart. The dot doesn't match a line break by default, so
  // a heading has to stand on one line to be found.
  const QRegularExpression heading(QStringLiteral("<h[23][^>]*>(.*?)</h[23]>"));
  // Only the inner text is kept, including any tags nested in it; a tag that split a folder's name
  // in two would hide the name from the search below.
  for (auto it = heading.globalMatch(manual); it.hasNext();) headings << it.next().captured(1);
  // The heading only has to contain the folder's name, which leaves room for a number or more
  // words around it; it is not required that each folder has a heading to itself. The folder list
  // holds its own copies of the strings, so the temporary node list may be gone while the loop
  // runs.
  for (const QString& folder : TopLevelFolders(DemoTreeNodes()))
    EXPECT_TRUE(std::any_of(headings.begin(), headings.end(), [&](const QString& h) { return h.contains(folder); }))
        << "操作手册 has no section for " << folder.toStdString();
}

}  // namespace
