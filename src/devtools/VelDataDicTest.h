#pragma once
// 数据字典测试: every dictionary the function's edits use exists and can
// offer a value.
#include "devtools/VelFunctionTest.h"

#include <QStringList>

class TVelDataDicTest : public TVelFunctionTest {
  VEL_TEST_CLASS(TVelDataDicTest)
public:
  QString GetTestName() const override { return QStringLiteral("数据字典测试"); }
  void Test(const QString& TestObject) override;
  // The dictionaries of all edits of all forms, in order of first use.
  QStringList DictionaryNames() const;
};
