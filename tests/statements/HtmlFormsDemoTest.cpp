// The page windows on the demo suite, both engines: 常见问题 and 基本概念 list
// the current system's rows and show the chosen document from the private
// temporary folder; 销售网页报表 renders one block per region, keeps the
// session's conditions, prints, and its region links open 销售查询; the
// help page window refuses names that lead out of the Help folder.
#include "VelTestDialogs.h"
#include "platform/ado/VelConnection.h"
#include "platform/web/widgets/VelTextView.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "statements/widgets/sys_browser_frm.h"
#include "statements/widgets/sys_faq_frm.h"
#include "statements/widgets/sys_html_frm.h"
#include "statements/widgets/sys_html_statement_frm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "StatementDemoFixture.h"

namespace {

// Only the plain files directly in From are copied; subfolders are not entered. QFile::copy does
// not overwrite, so a file already present in To keeps its content.
void CopyFolder(const QString& From, const QString& To) {
  QDir().mkpath(To);
  for (const QFileInfo& f : QDir(From).entryInfoList(QDir::Files)) QFile::copy(f.filePath(), To + QLatin1Char('/') + f.fileName());
}

// Each test starts with a fresh logon whose result is the global parameter of the functions it
// opens, and with the page patterns and help files copied into the run folder.
class HtmlFormsDemoTest : public TVelStatementDemoTest {
protected:
  // 销售查询 is in the list although no test opens it directly: the region link of 销售网页报表 leads to it.
  QStringList Scripts() const override {
    return {SU("/data/demo/Script/功能设计-经营分析-销售查询.txt"), SU("/data/demo/Script/功能设计-经营分析-销售网页报表.txt"),
            SU("/data/Script/功能设计-系统管理-常见问题.txt"), SU("/data/Script/功能设计-系统管理-基本概念.txt")};
  }
  void SetUp() override {
    TVelStatementDemoTest::SetUp();
    // A skip or a failed ASSERT in the base SetUp only returns from that method, so it has to be
    // asked for here before the run folder and the logon are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // RunFolder() is joined without a slash, so it has to end in one; SourceDir() gets its slash
    // here.
    CopyFolder(SourceDir() + SU("/data/Pattern"), RunFolder() + SU("Pattern"));
    CopyFolder(SourceDir() + SU("/data/Help"), RunFolder() + SU("Help"));
    Demo = LogOn(SU("demo"), SU("demo01"));
    ASSERT_TRUE(Demo.isValid());
    Session(Demo);
    Panel.resize(900, 600);
  }
  void TearDown() override {
    // The manager set by the link test is a local of that test and is gone by now. Clearing the
    // global pointer here also covers a test that an ASSERT left early.
    SetVelFunctionManager(nullptr);
    TVelStatementDemoTest::TearDown();
  }
  // Opens a function in the host and returns its form as T. The result is null both when no form
  // was opened and when the form is of another class, so callers assert on it before use. Recorded
  // dialog texts go into the failure message.
  template <class T>
  T* Open(TVelFunctionHost& Host, const QVariant& Global, const char* Deploy, const char* Function) {
    TVelForm* form = nullptr;
    EXPECT_TRUE(Host.ShowFunction(SU(Deploy), SU(Function), form, Global)) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    return dynamic_cast<T*>(form);
  }

  QVariant Demo;
  QWidget Panel;
};

}  // namespace

TEST_P(HtmlFormsDemoTest, FaqAndConceptsListTheSystemsRowsAndShowTheChosenDocument) {
  TVelFunctionHost host(&Panel);
  const struct {
    const char* Deploy;
    const char* Function;
    const char* Caption;
    QStringList Items;
    // The same text must be missing from the second item's document, which shows that the page
    // really changed.
    const char* Shown;  // text of the first item's document
  } cases[] = {
      {"经营分析\\常见问题", "经营分析-常见问题", "常见问题", {SU("销售网页报表里的区域链接有什么用？"), SU("网页报表的数据多久更新一次？")}, "区域链接"},
      {"经营分析\\基本概念", "经营分析-基本概念", "基本概念", {SU("销售区域"), SU("销售金额")}, "销售区域"},
  };
  for (const auto& c : cases) {
    auto* form = Open<TVelDocumentListForm>(host, Demo, c.Deploy, c.Function);
    ASSERT_NE(form, nullptr) << c.Function;
    EXPECT_EQ(form->windowTitle(), SU(c.Caption));
    QStringList items;
    for (int i = 0; i < form->Items()->topLevelItemCount(); ++i) items << form->Items()->topLevelItem(i)->text(0);
    EXPECT_EQ(items, c.Items) << c.Function;
    // isVisibleTo asks whether the panel would show if the form did, so the check works although
    // Panel itself is never shown.
    EXPECT_TRUE(form->BlankPanel()->isVisibleTo(form));
    // An ASSERT, because items 0 and 1 are dereferenced below.
    ASSERT_GE(items.size(), 2);

    form->Items()->setCurrentItem(form->Items()->topLevelItem(0));
    // Both windows are expected to use this one file name, 基本概念 included.
    const QString file = Objects->TempFiles().TempPath() + SU("/常见问题.mht");
    EXPECT_TRUE(QFileInfo::exists(file));
    // canonicalFilePath() resolves links and separators but is empty for a missing file; the
    // existence check before it keeps two empty paths from passing as equal.
    EXPECT_EQ(QFileInfo(form->Browser()->Url()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    EXPECT_FALSE(form->BlankPanel()->isVisibleTo(form));
    EXPECT_TRUE(form->BrowserPanel()->isVisibleTo(form));
    EXPECT_TRUE(form->Browser()->Browser()->toPlainText().contains(SU(c.Shown))) << form->Browser()->Browser()->toPlainText().toStdString();

    form->Items()->setCurrentItem(form->Items()->topLevelItem(1));
    EXPECT_FALSE(form->Browser()->Browser()->toPlainText().contains(SU(c.Shown)));

    // No choice, and an entry whose row is gone, show the blank panel.
    form->Items()->clearSelection();
    EXPECT_TRUE(form->BlankPanel()->isVisibleTo(form));
    // The entry's key sits in Qt::UserRole of column 0; replacing it imitates a row deleted after
    // the list was filled.
    form->Items()->topLevelItem(0)->setData(0, Qt::UserRole, SU("987654"));
    // clearSelection() leaves the second item current, so making the first one current is a real
    // change and the window has to look up the altered key.
    form->Items()->setCurrentItem(form->Items()->topLevelItem(0));
    EXPECT_TRUE(form->BlankPanel()->isVisibleTo(form));
    form->close();
  }
  // The entry without a row must be answered by the blank panel alone, with no message box.
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(HtmlFormsDemoTest, HtmlStatementRendersOneBlockPerRegionPrintsAndOpensLinks) {
  TVelFunctionHost host(&Panel);
  auto* form = Open<Tfrm_sys_html_statement>(host, Demo, "经营分析\\销售网页报表", "经营分析-销售网页报表");
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->HtmlRender(), nullptr);
  ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();

  // The regions of the latest 40 sales.
  QSet<QString> regions;
  // The rid order settles sales of the same date; without it the 40 rows picked here could differ
  // from those on the page.
  const TVelRecordsetPtr latest = Conn().Query(SU("SELECT sRegion FROM ana_sales ORDER BY dSaleDate DESC, rid DESC"));
  latest->First();
  // The set drops repeated regions, so its size is the number of blocks the page should have.
  for (int i = 0; i < 40 && !latest->Eof(); ++i, latest->Next()) regions.insert(latest->AsString(0));
  // With a single region the narrowing to one block further down would prove nothing.
  ASSERT_GE(regions.size(), 2);
  const QString page = form->HtmlRender()->OutputFileName();
  EXPECT_TRUE(page.startsWith(Objects->TempFiles().TempPath())) << page.toStdString();
  QFile f(page);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  EXPECT_EQ(html.count(SU("<h2><a href=\"form://经营分析-销售查询/?区域=")), regions.size());
  for (const QString& region : regions) EXPECT_TRUE(html.contains(SU("区域=") + region + SU("\">"))) << region.toStdString();
  // The loop above accepts fewer rows, but this count needs at least 40 sales in the demo data.
  EXPECT_EQ(html.count(SU("<tr><td>")), 40);
  const QString shown = form->HtmlRender()->Browser()->Browser()->toPlainText();
  EXPECT_TRUE(shown.contains(SU("最近的销售"))) << shown.toStdString();

  // A condition of the session narrows the page and is put back afterwards.
  const QString east = SU("WHERE ana_sales.sRegion = '华东'");
  // The condition is the whole clause, with the word WHERE included.
  form->SessionParam().SetValue(SU("wherestr"), east);
  ASSERT_TRUE(form->RunQuery());
  EXPECT_EQ(form->SessionParam().GetValue(SU("wherestr")).toString(), east);
  // The same path is read again: the second run has to write its page to the file of the first.
  QFile again(page);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  const QString narrowed = QString::fromUtf8(again.readAll());
  EXPECT_EQ(narrowed.count(SU("<h2>")), 1);
  EXPECT_TRUE(narrowed.contains(SU(">华东</a>")));

  // Printing the page to a PDF file.
  QTemporaryDir out;
  // PDF output needs no installed printer.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(out.filePath(SU("page.pdf")));
  form->HtmlRender()->Print(&printer);
  // A missing file has size 0 and fails here too; what the PDF shows is not checked.
  EXPECT_GT(QFileInfo(out.filePath(SU("page.pdf"))).size(), 1000);

  // A region link opens 销售查询 through the function manager.
  QWidget managerHost;
  // Declared before the manager, so that it is destroyed after it.
  managerHost.resize(900, 600);
  TVelFunctionManager manager(Objects.get());
  manager.SetGlobalParamstr(Demo);
  manager.SetFormHost(&managerHost);
  SetVelFunctionManager(&manager);
  // The address carries the function's name as its domain and the region as its query. Following
  // it should make the manager open that function as its active form.
  form->HtmlRender()->Browser()->Browser()->Navigate(SU("form://经营分析-销售查询/?区域=华东"));
  ASSERT_NE(manager.ActiveForm(), nullptr) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(manager.ActiveForm()->windowTitle(), SU("销售查询"));
  // Closes the opened form while the manager and its host widget still exist.
  manager.CloseAll();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// Without an instantiation the TEST_P bodies above would not run.
VEL_INSTANTIATE_DB_TEST(HtmlFormsDemoTest);

namespace {

// Packs the help folder and the page name into one parameter string, the form in which
// SetGlobalParamstr receives them.
QVariant HelpGlobal(const QString& HelpFolder, const QString& Page) {
  TVelParameters p;
  p.SetValue(SU("运行信息.Help目录"), HelpFolder);
  p.SetValue(SU("功能信息.功能参数"), Page);
  return p.Str();
}

TEST(HtmlFormTest, HelpPagesComeOnlyFromTheHelpFolder) {
  TVelDialogRecorder dialogs;
  QTemporaryDir run;
  // The closing slash matters: the expected message joins folder and page name directly.
  const QString help = run.filePath(SU("Help/"));
  QDir().mkpath(help);
  QFile page(help + SU("说明.htm"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(QStringLiteral("<p>说明页</p>").toUtf8());
  page.close();
  // This file really exists beside the Help folder, so "../x.htm" must be refused for where it
  // lies and not because it is missing.
  QFile outside(run.filePath(SU("x.htm")));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("<p>x</p>");
  outside.close();
  const struct {
    const char* Page;
    bool Shown;
  } cases[] = {{"说明.htm", true}, {"../x.htm", false}, {"none.htm", false}, {"", false}};
  for (const auto& c : cases) {
    Tfrm_sys_html form;
    form.SetGlobalParamstr(HelpGlobal(help, SU(c.Page)));
    // A refused page is no failed start: FormInit() still returns true and the message panel takes
    // the browser's place.
    ASSERT_TRUE(form.FormInit()) << c.Page;
    EXPECT_EQ(form.windowTitle(), SU("HTML"));
    EXPECT_EQ(form.BrowserPanel()->isVisibleTo(&form), c.Shown) << c.Page;
    EXPECT_EQ(form.MessagePanel()->isVisibleTo(&form), !c.Shown) << c.Page;
    if (c.Shown)
      EXPECT_EQ(form.Browser()->Browser()->toPlainText(), SU("说明页"));
    else
      EXPECT_EQ(form.MessagePanel()->text(), SU("无法找到文件：") + help + SU(c.Page));
  }
  EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST(HtmlFormTest, BrowserAndPlaceholderWindows) {
  TVelDialogRecorder dialogs;
  Tfrm_sys_browser browser;
  ASSERT_TRUE(browser.FormInit());
  EXPECT_EQ(browser.windowTitle(), SU("内部浏览器"));
  EXPECT_TRUE(browser.Browser()->Browser()->toPlainText().isEmpty());
  EXPECT_EQ(browser.Browser()->Url(), SU("about:blank"));
  // FormInit() is not called on these two, so their titles and the label text must be set by
  // construction.
  Tfrm_sys_email email;
  Tfrm_sys_fax fax;
  EXPECT_EQ(email.windowTitle(), SU("电子邮件"));
  EXPECT_EQ(fax.windowTitle(), SU("传真"));
  // The label is found by its object name, so renaming it breaks this line.
  EXPECT_EQ(email.findChild<QLabel*>(SU("lblMessage"))->text(), SU("当前功能正在开发中..."));
  EXPECT_TRUE(dialogs.Texts().isEmpty());
}

}  // namespace
