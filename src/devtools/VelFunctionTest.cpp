/*
 * Runs the base test first, then hands the global parameters to the dictionary manager this test
 * owns.
 */
#include "devtools/VelFunctionTest.h"

#include "editors/VelDataDicManager.h"

TVelFunctionTest::TVelFunctionTest() : FDataDicManager(std::make_unique<TVelDataDicManager>()) {}

TVelFunctionTest::~TVelFunctionTest() = default;

void TVelFunctionTest::Test(const QString& TestObject) {
  TVelBaseTest::Test(TestObject);
  FDataDicManager->SetGlobalParamstr(FGlobalParam->Str());
}
