// The report designer window: the arrangement of selected views, and on the
// shipped demo suite (both engines) 设计 of a stored report, its preview on
// the server's data, a save the next print uses, new reports made from the
// list and voucher templates, the configuration block and the field list.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/cio_sys_function.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "platform/ado/VelConnection.h"
#include "platform/report/widgets/VelRptDesigner.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "reports/widgets/VelReport.h"
#include "reports/widgets/VelReportClasses.h"
#include "reports/widgets/sys_report_config_frm.h"
#include "reports/widgets/sys_report_designer_frm.h"
#include "reports/widgets/sys_report_fields_frm.h"
#include "reports/widgets/sys_report_gen_kind_frm.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace ReportDesignerWindowTest {

QString U(const char* s) { return QString::fromUtf8(s); }

// Views at the lefts (tops) given, 30 wide and 10 high, in selection order.
struct TViews {
  TVelRptReport Report;
  std::vector<TVelRptView*> Views;
  explicit TViews(const std::vector<double>& Edges, bool Horizontal) {
    auto* band = Report.Add<TVelRptPage>(U("Page1"))->Add<TVelRptBand>(U("Band1"));
    for (size_t i = 0; i < Edges.size(); ++i) {
      auto* m = band->Add<TVelRptMemo>(U("Memo%1").arg(i + 1));
      (Horizontal ? m->Left : m->Top) = Edges[i];
      (Horizontal ? m->Top : m->Left) = 5.0 + double(i);
      m->Width = 30;
      m->Height = 10;
      Views.push_back(m);
    }
  }
};

TEST(ReportDesignerArrange, ViewsFollowEachOtherFromTheFirstEdge) {
  struct TCase {
    const char* Name;
    std::vector<double> Edges;
    std::vector<double> Placed;  // in selection order
  };
  const std::vector<TCase> cases = {
      {"100, 20, 60", {100, 20, 60}, {80, 20, 50}},
      {"already ordered", {20, 60, 100}, {20, 50, 80}},
      {"a tie goes before the equal one", {40, 40, 10}, {70, 40, 10}},
      {"one view", {70}, {70}},
  };
  for (bool horizontal : {true, false}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (horizontal ? " horizontal" : " vertical"));
      TViews v(c.Edges, horizontal);
      const bool moved = VelArrangeViews(v.Views, horizontal);
      EXPECT_EQ(moved, c.Edges.size() > 1);
      // Widths 30 across, heights 10 down.
      for (size_t i = 0; i < c.Edges.size(); ++i) {
        const double expected = horizontal ? c.Placed[i]
                                           : c.Edges.size() > 1 ? (c.Placed[i] - *std::min_element(c.Edges.begin(), c.Edges.end())) / 3 +
                                                                      *std::min_element(c.Edges.begin(), c.Edges.end())
                                                                : c.Placed[i];
        EXPECT_DOUBLE_EQ(horizontal ? v.Views[i]->Left : v.Views[i]->Top, expected);
      }
      if (c.Edges.size() > 1) {
        // Everyone in the first one's row (column).
        const auto first = std::min_element(v.Views.begin(), v.Views.end(), [&](auto* a, auto* b) {
          return (horizontal ? a->Left : a->Top) < (horizontal ? b->Left : b->Top);
        });
        for (TVelRptView* view : v.Views) EXPECT_DOUBLE_EQ(horizontal ? view->Top : view->Left, horizontal ? (*first)->Top : (*first)->Left);
      }
    }
  }
}

class ReportDesignOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanySuite(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterReportClasses();
  }
  QVariant FunctionGlobal(const QString& Function, const char* User = "Admin", const char* Password = "admin1") {
    TVelParameters global(LogOn(U(User), U(Password)));
    global.SetValue(U("功能信息.功能名称"), Function);
    global.SetValue(U("运行信息.运行目录"), QStringLiteral(VELMOR_TEST_SOURCE_DIR "/data"));
    return global.Str();
  }
  QByteArray Stored(const QString& Function, const QString& Name) {
    return Conn()
        .QueryValue(U("SELECT oContent FROM sys_report WHERE sFunction = ? AND sName = ?"), {Function, Name})
        .toByteArray();
  }
  TVelDialogRecorder FDialogs;
};

// 设计 of 销售订单: the window with its six menus, the master fields of the
// function, the preview page on the server's data, and a save the next
// print uses.
TEST_P(ReportDesignOnDemoTest, DesignPreviewAndSaveAStoredReport) {
  TVelReport report;
  report.SetGlobalParamstr(FunctionGlobal(U("销售管理-销售订单")));
  report.SetReportName(U("销售订单"));
  ASSERT_FALSE(report.ReportFileNotExists());
  QStringList menus;
  int previewPages = -1;
  bool hasField = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    for (QAction* m : form->MainMenu1->actions()) menus << m->text();
    hasField = form->frxDesigner->Report().FindDataSet(U("Master"))->Recordset->HasField(U("sal_order_sBillNo"));
    // The preview page asks its prompt, then shows the server's rows.
    FDialogs.QueueModal([](QObject*) { return int(mrOk); });
    form->pgcMain->setCurrentWidget(form->ts_preview);
    previewPages = form->frxPreview->PageCount();
    form->pgcMain->setCurrentWidget(form->ts_design);
    // 金额 to the right, then 保存.
    auto* amount = static_cast<TVelRptView*>(form->frxDesigner->Report().FindObject(U("Cell7")));
    form->frxDesigner->Select({amount});
    form->frxDesigner->MoveSelection(10, 0);
    EXPECT_TRUE(form->frxDesigner->IsModified());
    form->frxDesigner->CommandAction(U("SaveCmd"))->trigger();
    EXPECT_FALSE(form->frxDesigner->IsModified());
    return int(mrOk);
  });
  report.Design();
  EXPECT_EQ(menus, QStringList({U("文件(&F)"), U("编辑(&E)"), U("报表(&R)"), U("视图(&V)"), U("帮助(&H)"), U("工具(&T)")}));
  EXPECT_TRUE(hasField);
  EXPECT_GT(previewPages, 0) << FDialogs.Texts().join(U("\n")).toStdString();

  TVelReport next;
  next.SetGlobalParamstr(FunctionGlobal(U("销售管理-销售订单")));
  next.SetReportName(U("销售订单"));
  EXPECT_DOUBLE_EQ(static_cast<TVelRptView*>(next.Report().FindObject(U("Cell7")))->Left, 630);
}

// A save the server refuses (demo holds no 设计) keeps the designer
// modified, and the closing question keeps the work too.
TEST_P(ReportDesignOnDemoTest, ARefusedSaveKeepsTheDesignerModified) {
  TVelReport report;
  report.SetGlobalParamstr(FunctionGlobal(U("销售管理-销售订单"), "demo", "demo01"));
  report.SetReportName(U("销售订单"));
  const QByteArray before = Stored(U("销售管理-销售订单"), U("销售订单"));
  bool modified = false;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    form->frxDesigner->Select({form->frxDesigner->Report().FindObject(U("Cell7"))});
    form->frxDesigner->MoveSelection(10, 0);
    form->SaveReport();
    modified = form->frxDesigner->IsModified();
    FDialogs.QueueAnswer(mrYes);  // save on closing: refused again, the window stays
    form->reject();
    EXPECT_EQ(form->result(), 0);
    FDialogs.QueueAnswer(mrNo);
    form->reject();
    return int(mrCancel);
  });
  report.Design();
  EXPECT_TRUE(modified);
  EXPECT_EQ(Stored(U("销售管理-销售订单"), U("销售订单")), before);
}

// A missing report: No designs an empty one; Yes makes it from the voucher
// template with the ticked fields and stores it at once; a cancel in the
// kind or in the field choice stores and opens nothing.
TEST_P(ReportDesignOnDemoTest, AMissingReportIsMadeFromATemplate) {
  const QVariant global = FunctionGlobal(U("销售管理-销售订单"));
  auto design = [&](std::vector<std::function<int(QObject*)>> Modals, int Answer) {
    FDialogs.Clear();
    FDialogs.QueueAnswer(Answer);
    for (auto& m : Modals) FDialogs.QueueModal(m);
    TVelReport report;
    report.SetGlobalParamstr(global);
    report.SetReportName(U("出货单"));
    EXPECT_TRUE(report.ReportFileNotExists());
    report.Design();
    return FDialogs.ModalCount();
  };
  auto voucher = [](QObject* o) {
    auto* kind = qobject_cast<Tfrm_sys_report_gen_kind*>(o);
    if (!kind) return int(mrCancel);
    kind->rbVoucher->setChecked(true);
    return int(mrOk);
  };
  auto cancel = [](QObject*) { return int(mrCancel); };
  bool designerOpened = false;
  auto designer = [&](QObject* o) {
    designerOpened = qobject_cast<Tfrm_sys_report_designer*>(o) != nullptr;
    return int(mrCancel);
  };
  // Cancel in the kind, cancel in the fields.
  EXPECT_EQ(design({cancel}, mrYes), 1);
  EXPECT_EQ(design({voucher, cancel}, mrYes), 2);
  EXPECT_TRUE(Stored(U("销售管理-销售订单"), U("出货单")).isEmpty());
  // No: an empty report in the designer, nothing stored.
  EXPECT_EQ(design({designer}, mrNo), 1);
  EXPECT_TRUE(designerOpened);
  EXPECT_TRUE(Stored(U("销售管理-销售订单"), U("出货单")).isEmpty());
  EXPECT_EQ(FDialogs.Messages().front().Text, U("当前报表文件不存在，是否需要自动创建？"));

  // Yes, 单据, every field: stored before the designer opens.
  designerOpened = false;
  QStringList offered;
  auto fields = [&](QObject* o) {
    auto* list = o->findChild<QListWidget*>();
    for (int i = 0; list && i < list->count(); ++i) offered << list->item(i)->text();
    return int(mrOk);
  };
  EXPECT_EQ(design({voucher, fields, designer}, mrYes), 3);
  EXPECT_TRUE(designerOpened);
  EXPECT_TRUE(offered.contains(U("订单号"))) << offered.join(U(",")).toStdString();
  const QByteArray stored = Stored(U("销售管理-销售订单"), U("出货单"));
  ASSERT_FALSE(stored.isEmpty());
  TVelRptReport made;
  made.LoadFromBytes(stored);
  // The head two a row in the title, the lines across the data band.
  auto* title = made.FindObject(U("ReportTitle1"));
  auto* lines = made.FindObject(U("MasterData1"));
  ASSERT_TRUE(title && lines);
  ASSERT_GE(title->Children().size(), 4u);
  const auto* first = static_cast<TVelRptView*>(title->Children()[1].get());
  const auto* third = static_cast<TVelRptView*>(title->Children()[3].get());
  EXPECT_EQ(first->Name(), U("Memo10"));
  EXPECT_DOUBLE_EQ(first->Left, 15);
  EXPECT_DOUBLE_EQ(first->Top, 35);
  EXPECT_DOUBLE_EQ(third->Left, 500);
  EXPECT_DOUBLE_EQ(third->Top, 55);
  ASSERT_GE(lines->Children().size(), 2u);
  const auto* a = static_cast<TVelRptView*>(lines->Children()[0].get());
  const auto* b = static_cast<TVelRptView*>(lines->Children()[1].get());
  EXPECT_DOUBLE_EQ(b->Left, a->Left + a->Width);
  EXPECT_DOUBLE_EQ(a->Width, std::floor(718.0 / double(lines->Children().size())));
}

TEST_P(ReportDesignOnDemoTest, MissingTemplateIsSaid) {
  TVelParameters global(FunctionGlobal(U("销售管理-销售订单")));
  global.SetValue(U("运行信息.运行目录"), U("/nonexistent"));
  TVelReport report;
  report.SetGlobalParamstr(global.Str());
  report.SetReportName(U("出货单"));
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueModal([](QObject*) { return int(mrOk); });
  report.Design();
  EXPECT_EQ(FDialogs.Texts().last(), U("模板文件 /nonexistent/Pattern/业务报表-清单.fr3 丢失，无法进行报表的创建。"));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
}

// 设置... creates the configuration block under the report and marks the
// designer modified; 字段对照表 opens once, with the function's elements.
TEST_P(ReportDesignOnDemoTest, ConfigurationBlockAndFieldList) {
  TVelReport report;
  report.SetGlobalParamstr(FunctionGlobal(U("销售管理-销售订单")));
  report.SetReportContent(QByteArray(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Report Version=\"1\"><Page Name=\"Page1\"/></Report>"));
  bool created = false, modified = false, enabled = false;
  int rows = 0;
  QStringList headers;
  Tfrm_sys_report_fields* firstWindow = nullptr;
  Tfrm_sys_report_fields* secondWindow = nullptr;
  FDialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_report_designer*>(o);
    if (!form) return int(mrCancel);
    FDialogs.QueueModal([](QObject* c) {
      c->findChild<QCheckBox*>()->setChecked(true);
      auto* config = qobject_cast<Tfrm_sys_report_config*>(c);
      if (config) config->btnOK->click();
      return int(mrOk);
    });
    form->EditConfig();
    auto* block = dynamic_cast<TVelRptMemo*>(form->frxDesigner->Report().FindObject(U("VELMOR_CONFIG")));
    created = block && block->Parent() == &form->frxDesigner->Report();
    modified = form->frxDesigner->IsModified();
    enabled = form->findChild<QAction*>(U("actFields"))->isEnabled();
    form->ShowFieldList();
    firstWindow = Tfrm_sys_report_fields::Current();
    form->ShowFieldList();
    secondWindow = Tfrm_sys_report_fields::Current();
    if (firstWindow) {
      rows = firstWindow->sg_fields->rowCount();
      for (int c = 0; c < 3; ++c) headers << firstWindow->sg_fields->horizontalHeaderItem(c)->text();
    }
    form->frxDesigner->SetModified(false);
    return int(mrCancel);
  });
  report.Design();
  EXPECT_TRUE(created);
  EXPECT_TRUE(modified);
  EXPECT_TRUE(enabled);
  ASSERT_TRUE(firstWindow);
  EXPECT_EQ(firstWindow, secondWindow);
  EXPECT_GT(rows, 5);
  EXPECT_EQ(headers, QStringList({U("中文名"), U("字段名"), U("数据类型")}));
  EXPECT_FALSE(Tfrm_sys_report_fields::Current());  // freed with the window
}

VEL_INSTANTIATE_DB_TEST(ReportDesignOnDemoTest);

}  // namespace ReportDesignerWindowTest
