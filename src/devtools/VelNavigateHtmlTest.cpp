/*
 * Tests one navigation page by proving that its deploy links lead to layouts listed in sys_deploy.
 * Test downloads the navigation files, loads the layout rows into FDeploys, then hands the page to
 * CheckLinks, which gets its targets from PageLinks. FDeploys must be filled before CheckLinks
 * runs and is released afterwards.
 */
#include "devtools/VelNavigateHtmlTest.h"

#include "devtools/VelResourceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Searches a lower-cased copy, so the marker matches in any case and targets come back in lower
// case: href="deploy:Main" yields "main". A target without a closing quote ends the scan and is
// dropped.
QStringList TVelNavigateHtmlTest::PageLinks(const QString& Text) {
  static const QString marker = QStringLiteral("href=\"deploy:");
  QString rest = Text.toLower();
  QStringList links;
  for (;;) {
    const int at = rest.indexOf(marker);
    if (at < 0) break;
    rest = rest.mid(at + marker.size());
    const int quote = rest.indexOf(QLatin1Char('"'));
    if (quote < 0) break;
    links << rest.left(quote);
    rest = rest.mid(quote + 2);
    if (rest.isEmpty()) break;
  }
  return links;
}

// A page without deploy links passes; each unmatched link is reported, as the loop does not stop
// at the first.
bool TVelNavigateHtmlTest::CheckLinks(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString text = QString::fromUtf8(file.readAll());
  QStringList links;
  for (const QString& link : PageLinks(text)) links << FGlobalParam->ReplacePlaceholders(FSessionParam.get(), link);
  // A negative index skips the row search, so every link counts as missing.
  const int name = FDeploys->FieldIndex(QStringLiteral("sName"));
  bool passed = true;
  for (const QString& link : links) {
    bool found = false;
    for (int i = 0; name >= 0 && i < FDeploys->RecordCount() && !found; ++i) found = FDeploys->TextAt(i, name) == link;
    if (!found) {
      ReportError(QFileInfo(FileName).fileName(), link, QStringLiteral("其指向的布局“%1”不存在。").arg(link));
      passed = false;
    }
  }
  return passed;
}

void TVelNavigateHtmlTest::Test(const QString& TestObject) {
  TVelBaseTest::Test(TestObject);
  DoProgress(QStringLiteral("正在下载业务导航文件"));
  TVelResourceManager manager;
  manager.SetGlobalParamStr(FGlobalParam->Str());
  manager.DownloadNavigateFiles();
  manager.DownloadNavigateFiles(TestObject);
  // Download errors are reported without ending the test; the page check still runs on what the
  // help folder holds.
  for (const QString& error : manager.Errors()) ReportError(QStringLiteral("业务导航"), error);
  DoProgress(QStringLiteral("正在读取系统配置定义"));
  FDeploys = QueryBySql(QStringLiteral("SELECT * FROM sys_deploy"));
  const QString help = FGlobalParam->GetValue(QStringLiteral("运行信息.Help目录")).toString();
  const QString page = QDir(help).filePath(QStringLiteral("业务导航-") + TestObject + QStringLiteral("-流程导航.html"));
  if (!QFileInfo::exists(page))
    ReportError(QStringLiteral("业务导航"), QStringLiteral("缺少业务导航文件"));
  else if (CheckLinks(page))
    ReportSuccess(QStringLiteral("业务导航"));
  FDeploys.reset();
}
