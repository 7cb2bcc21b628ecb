#pragma once
// The base of the function tests: the tester has loaded the function's
// schema; the test keeps a dictionary cache of its own.
#include "devtools/VelBaseTest.h"

#include <memory>

class TVelDataDicManager;

class TVelFunctionTest : public TVelBaseTest {
  VEL_TEST_CLASS(TVelFunctionTest)
public:
  TVelFunctionTest();
  ~TVelFunctionTest() override;
  TVelTestKind GetTestKind() const override { return tkFunction; }
  void Test(const QString& TestObject) override;

protected:
  std::unique_ptr<TVelDataDicManager> FDataDicManager;
};

// Registered, but checking nothing yet: numbering rules, reports, icons.
class TVelSequenceNoTest : public TVelFunctionTest {
  VEL_TEST_CLASS(TVelSequenceNoTest)
};
class TVelReportTest : public TVelFunctionTest {
  VEL_TEST_CLASS(TVelReportTest)
};
class TVelIconTest : public TVelFunctionTest {
  VEL_TEST_CLASS(TVelIconTest)
};
