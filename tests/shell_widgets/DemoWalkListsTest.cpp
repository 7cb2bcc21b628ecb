// The walk through the demo tour (docs/tour.md), the paragraphs about lists: the check
// boxes above a list, a double-click on a row, the footer's sums and the
// report preview of what a list shows.
#include "DemoWalk.h"
#include "MainWindowDriver.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelBaseAction.h"
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "platform/report/VelRptPrepared.h"
#include "platform/report/widgets/VelRptPreview.h"
#include "runtime/widgets/VelFilterManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "VelTestJetWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTemporaryDir>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

// The check box of the filter with that caption above a list.
QCheckBox* FilterBox(Tfrm_sys_maintain& window, const char* caption) {
  TVelFilterManager* filters = window.FilterManager();
  if (!filters) return nullptr;
  for (int i = 0; i < filters->FilterControlCount(); ++i)
    if (filters->FilterControl(i)->text() == WU(caption)) return filters->FilterControl(i);
  return nullptr;
}

QStringList ColumnTexts(TVELDBGrids& grid, const char* field) {
  QStringList texts;
  const int column = grid.ColumnByField(WU(field));
  for (int r = 0; r < grid.Model()->rowCount(); ++r) texts << grid.Model()->data(grid.Model()->index(r, column), Qt::DisplayRole).toString();
  return texts;
}

// 系统管理 → 业务期间 as Admin: 本年度 ticked lists this year's periods
// only; unticked all of them again.
TEST_P(DemoWalk, ThisYearsPeriodsOnlyWhileTicked) {
  Tfrm_sys_maintain* window = Open("Admin", "admin1", "系统管理\\业务期间");
  ASSERT_NE(window, nullptr);
  QCheckBox* thisYear = FilterBox(*window, "本年度");
  ASSERT_NE(thisYear, nullptr);
  const int all = Value(WU("SELECT COUNT(*) FROM sys_period")).toInt();
  const QString year = QString::number(QDate::currentDate().year());
  const int ofThisYear = Value(WU("SELECT COUNT(*) FROM sys_period WHERE sPeriodYear = ?"), {year}).toInt();
  ASSERT_GT(ofThisYear, 0);
  ASSERT_EQ(window->Grid()->_RowCount(), all);
  thisYear->click();
  EXPECT_EQ(window->Grid()->_RowCount(), ofThisYear);
  for (const QString& y : ColumnTexts(*window->Grid(), "sys_period_sPeriodYear")) EXPECT_EQ(y, year);
  thisYear->click();
  EXPECT_EQ(window->Grid()->_RowCount(), all);
}

// 基础资料 → 商品资料: the products in use; the two stopped ones only with
// 含停用商品 ticked.
TEST_P(DemoWalk, StoppedProductsOnlyWithTheirBoxTicked) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\商品资料");
  ASSERT_NE(window, nullptr);
  const int all = Value(WU("SELECT COUNT(*) FROM bas_product")).toInt();
  const int stopped = Value(WU("SELECT COUNT(*) FROM bas_product WHERE sEnabled = '否'")).toInt();
  EXPECT_EQ(stopped, 2);
  EXPECT_EQ(window->Grid()->_RowCount(), all - stopped);
  QCheckBox* withStopped = FilterBox(*window, "含停用商品");
  ASSERT_NE(withStopped, nullptr);
  withStopped->click();
  EXPECT_EQ(window->Grid()->_RowCount(), all);
  EXPECT_EQ(window->CountLabel()->text(), WU("共 %1 条记录").arg(all));
}

// 销售管理 → 销售订单 in the voucher window "单据维护": 未关闭 leaves the
// closed orders out; a double-click on an order runs 修改.
TEST_P(DemoWalk, OpenOrdersAndADoubleClickModifies) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\销售订单");
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<Tfrm_sys_voucher_maintain*>(window), nullptr);
  const int closed = Value(WU("SELECT COUNT(*) FROM sal_order WHERE sStatus = '3-关闭'")).toInt();
  ASSERT_GT(closed, 0);
  ASSERT_EQ(window->Grid()->_RowCount(), 12);
  QCheckBox* open = FilterBox(*window, "未关闭");
  ASSERT_NE(open, nullptr);
  open->click();
  EXPECT_EQ(window->Grid()->_RowCount(), 12 - closed);
  EXPECT_FALSE(ColumnTexts(*window->Grid(), "sal_order_sStatus").contains(WU("3-关闭")));

  TVELDBGrids* grid = window->Grid();
  grid->Set_Row(1);
  const QString bill = grid->GetFieldValue(WU("sal_order_sBillNo")).toString();
  QString opened;
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_voucher_gaf*>(o);
    EXPECT_NE(d, nullptr);
    if (d) opened = d->VoucherHead()->GetValue(WU("sBillNo")).toString();
    return int(mrCancel);
  });
  QTableView* view = grid->View();
  const QPoint at = view->visualRect(grid->Model()->index(0, grid->ColumnByField(WU("sal_order_sBillNo")))).center();
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(opened, bill);
}

// 经营分析 → 表格演示: 3,000 deals in the function's own grid; the footer
// sums 数量 and 金额 over every deal and counts the rows under 序号.
TEST_P(DemoWalk, GridDemoFooterSumsEveryDeal) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "经营分析\\表格演示");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->_RowCount(), 3000);
  const auto footer = [&](const char* field) { return grid->FooterText(grid->ColumnByField(WU(field))).remove(u',').remove(QChar(0xFFE5)); };
  EXPECT_EQ(footer("ana_griddemo_nQty").toDouble(), Value(WU("SELECT SUM(nQty) FROM ana_griddemo")).toDouble());
  EXPECT_NEAR(footer("ana_griddemo_nAmount").toDouble(), Value(WU("SELECT SUM(nAmount) FROM ana_griddemo")).toDouble(), 0.005);
}

// Right-click a row of 销售管理 → 订单明细 → 报表预览...: the shown rows
// become a list report titled with the list's caption, with its date and
// page numbers.
TEST_P(DemoWalk, OrderLinesReportPreview) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "销售管理\\订单明细");
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(grid->_RowCount(), 31);
  std::shared_ptr<const TVelRptPreparedPages> pages;
  QString title;
  FDialogs.QueueModal([&](QObject* o) {
    auto* preview = qobject_cast<TVelRptPreviewDialog*>(o);
    EXPECT_NE(preview, nullptr);
    if (!preview) return int(mrCancel);
    pages = preview->Preview()->Pages();
    title = preview->windowTitle();
    return int(mrCancel);
  });
  QWidget* viewport = grid->View()->viewport();
  const QPoint at = grid->View()->visualRect(grid->Model()->index(0, 1)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* preview = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == WU("报表预览...")) preview = a;
  ASSERT_NE(preview, nullptr);
  menu->close();
  preview->trigger();
  ASSERT_NE(pages, nullptr);
  EXPECT_TRUE(title.startsWith(WU("打印预览 - "))) << title.toStdString();
  ASSERT_GE(pages->Count(), 1);
  QString all;
  for (int p = 0; p < pages->Count(); ++p) all += pages->PageText(p);
  EXPECT_TRUE(all.contains(WU("打印日期"))) << all.left(300).toStdString();
  EXPECT_TRUE(all.contains(WU("第 1 页 / 共 %1 页").arg(pages->Count())));
  // Every shown line is in the report: the products of the order lines.
  for (const QString& product : ColumnTexts(*grid, "sal_order_detail_sProductName")) EXPECT_TRUE(all.contains(product)) << product.toStdString();
}

// The toolbar buttons of a function script: caption and class of each
// button directly under <Buttons>, and the function's name.
struct TScriptButtons {
  QString Function;
  QList<QPair<QString, QString>> Buttons;
};

TScriptButtons ReadScriptButtons(const QString& path) {
  TScriptButtons out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QStringList open;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.name().toString();
      if (name == u"Button" && !open.isEmpty() && open.last() == u"Buttons")
        out.Buttons << qMakePair(xml.attributes().value(QStringLiteral("Caption")).toString(), xml.attributes().value(QStringLiteral("ClassName")).toString());
      if (name == u"Function" && open.size() == 2 && open.last() == u"Attribute") out.Function = xml.readElementText();
      else open << name;
    } else if (xml.isEndElement() && !open.isEmpty()) {
      open.removeLast();
    }
  }
  return out;
}

// Every right a button of a shipped function asks for is an operation of
// that function, so the administrator can grant it in 用户权限 (a button
// whose right is not offered could never be granted to anyone below the
// administrators).
TEST_P(DemoWalk, EveryButtonsRightIsOfferedInUserRights) {
  ASSERT_TRUE(LogOn("Admin", "admin1"));  // the main window registers every class
  QStringList missing;
  int checked = 0;
  for (const char* folder : {"data/Script", "data/demo/Script"}) {
    const QDir dir(QDir(QStringLiteral(VELMOR_TEST_SOURCE_DIR)).filePath(WU(folder)));
    for (const QString& name : dir.entryList({WU("功能设计-*.txt")}, QDir::Files)) {
      const TScriptButtons script = ReadScriptButtons(dir.filePath(name));
      const QVariant grants = Value(WU("SELECT sGrant FROM sys_function WHERE sFunction = ?"), {script.Function});
      if (script.Function.isEmpty() || grants.isNull()) continue;
      QStringList offered;
      for (const QString& line : grants.toString().split(QRegularExpression(WU("[\r\n]+")), Qt::SkipEmptyParts))
        offered << line.trimmed().toLower();
      for (const auto& [caption, className] : script.Buttons) {
        if (!VelClassRegistry().IsRegistered(className)) continue;  // named by the next issues' windows
        std::unique_ptr<TVelBaseAction> action = VelClassRegistry().Create<TVelBaseAction>(className);
        action->ActionInfo().SetCaption(caption);
        const QString right = action->GrantName();
        if (right.isEmpty()) continue;
        ++checked;
        if (!offered.contains(right.toLower())) missing << script.Function + WU(": ") + right;
      }
    }
  }
  EXPECT_GT(checked, 50);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(WU(", ")).toStdString();
}

// 基础资料 → 商品资料 → Access装入 as demo: 打开 旧商品.mdb, a file of the old
// Access format, read through its private copy; the missing columns asked
// once (是); its two products listed and stored by 装入.
TEST_P(DemoWalk, LegacyAccessProductsImportThroughTheirCopy) {
  Tfrm_sys_maintain* window = Open("demo", "demo01", "基础资料\\商品资料");
  ASSERT_NE(window, nullptr);
  QTemporaryDir dir;
  const QString file = dir.filePath(WU("旧商品.mdb"));
  QString error;
  ASSERT_TRUE(VelWriteLegacyProductsFile(file, &error)) << error.toStdString();
  FDialogs.QueueModal([&](QObject* o) {
    auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
    EXPECT_NE(loader, nullptr);
    if (!loader) return int(mrCancel);
    QueueFileChoice(file);
    FDialogs.QueueAnswer(mrYes);
    loader->OpenButton()->click();
    EXPECT_EQ(loader->Grid()->_RowCount(), 2);
    loader->LoadButton()->click();
    EXPECT_EQ(loader->Grid()->_RowCount(), 0);
    loader->CloseButton()->click();
    return int(mrCancel);
  });
  QToolButton* button = window->ButtonManager()->Button(WU("Access装入"));
  ASSERT_NE(button, nullptr);
  button->click();
  ASSERT_GE(FDialogs.Texts().size(), 1);
  EXPECT_TRUE(FDialogs.Texts().first().startsWith(WU("找不到列 "))) << FDialogs.Texts().first().toStdString();
  EXPECT_EQ(Value(WU("SELECT COUNT(*) FROM bas_product WHERE sCode IN ('JK0001', 'JK0002')")).toInt(), 2);
  EXPECT_EQ(Value(WU("SELECT sName FROM bas_product WHERE sCode = 'JK0001'")).toString(), WU("旧款文件柜"));
}

}  // namespace
