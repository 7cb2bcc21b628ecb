#pragma once
// The base of the data object tests: reads the object's sys_data row and
// its elements.
#include "devtools/VelBaseTest.h"

class TVelDataTest : public TVelBaseTest {
  VEL_TEST_CLASS(TVelDataTest)
public:
  TVelTestKind GetTestKind() const override { return tkData; }
  void Test(const QString& TestObject) override;

protected:
  TVelRecordsetPtr FDataInfo;
  TVelRecordsetPtr FElements;
  QString FDataKind;
};
