// The production module's business objects on both engines, in-process and
// over TCP: every method of their tables is known, and those not built yet
// answer that the business server does not provide them; a name outside a
// table is not recognised.
#include "DorvaneFixture.h"

#include "core/VelProductionProxies.h"

class ProductionObjectTest : public DorvaneTest {};

TEST_P(ProductionObjectTest, EveryMethodIsKnownAndOtherNamesAreNot) {
  LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  ASSERT_EQ(ProductionProxyTables().size(), 5);
  for (const TVelProxyTable& proxy : ProductionProxyTables()) {
    const QString object = proxy.ClassName.mid(5);
    for (const QString& method : proxy.MethodNames) {
      const QString sent = IsTcp() ? proxy.ClassName.toUpper() : proxy.ClassName;
      const TVelCallResult r = Call(sent, method.toLower());
      EXPECT_EQ(r.result, 0) << proxy.ClassName.toStdString() << "." << method.toStdString();
      EXPECT_EQ(r.rststr, QStringLiteral("业务服务器没有提供方法 %1.%2。").arg(object, method)) << r.rststr.toStdString();
    }
  }
  const TVelCallResult r = Call(QStringLiteral("Tcio_pdm_special"), QStringLiteral("GetBomX"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, QStringLiteral("不可识别的函数名：GetBomX"));
}

VEL_INSTANTIATE_DORVANE_TEST(ProductionObjectTest);
