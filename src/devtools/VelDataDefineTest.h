#pragma once
// 数据定义测试: the object's table, keys, elements and sections.
#include "devtools/VelDataTest.h"

#include <QStringList>

class TVelDataDefineTest : public TVelDataTest {
  VEL_TEST_CLASS(TVelDataDefineTest)
public:
  QString GetTestName() const override { return QStringLiteral("数据定义测试"); }
  void Test(const QString& TestObject) override;

  // The messages of the element rules that fire for one element row, in
  // rule order.
  static QStringList ElementMessages(const TVelRecordset& Elements, int Row);

private:
  void CheckObject();
  void CheckAK();
  void CheckElements();
  void CheckSections();
};
