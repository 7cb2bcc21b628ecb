#pragma once
// 业务导航文件测试: the navigation page of a system exists and each of its
// "deploy:" links names a layout entry.
#include "devtools/VelBaseTest.h"

#include <QStringList>

class TVelNavigateHtmlTest : public TVelBaseTest {
  VEL_TEST_CLASS(TVelNavigateHtmlTest)
public:
  TVelTestKind GetTestKind() const override { return tkNavigate; }
  QString GetTestName() const override { return QStringLiteral("业务导航文件测试"); }
  void Test(const QString& TestObject) override;

  // The links of a page's text: after each href="deploy: up to the next
  // double quote, taken from the lower-cased text; the scan ends at the
  // text's end whatever its quotes.
  static QStringList PageLinks(const QString& Text);

private:
  // True when every link of the page names a layout entry.
  bool CheckLinks(const QString& FileName);

  TVelRecordsetPtr FDeploys;
};
