// The demo user's grants as the windows he opens see them, on the shipped
// demo suite and both engines: every seeded grant names an operation its
// function offers; a button whose operation the user does not hold answers
// with its message before any window, question or data call, and works
// again once the operation is granted; in-process and over TCP.
#include "ShippedDemoSuite.h"
#include "MainWindowDriver.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelConnection.h"
#include "platform/com/VelBusinessServer.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "server/VelRemoteService.h"
#include "shell/widgets/App_Main_frm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <mutex>

namespace {

QString GU(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Lines(const QString& text) {
  QStringList out;
  for (const QString& l : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
    if (!l.trimmed().isEmpty()) out << l.trimmed();
  return out;
}

}  // namespace

class GrantSeedTest : public TVelShippedDemoSuiteTest {};

// Each seeded grant row names a deploy entry, and each of its operations is
// one the entry's function offers (as its scripts list them), so that the
// rights window saves the seeded users as they are.
TEST_P(GrantSeedTest, EverySeededGrantNamesAnOfferedOperation) {
  TVelRecordsetPtr rows =
      Conn().Query(GU("SELECT g.sUserName, g.sFunction, g.sGrant, f.sFunction, f.sGrant FROM sys_grant g "
                      "LEFT JOIN sys_deploy d ON lower(d.sName) = lower(g.sFunction) "
                      "LEFT JOIN sys_function f ON lower(f.sFunction) = lower(d.sFunction) ORDER BY g.sUserName, g.sFunction"));
  ASSERT_GT(rows->RecordCount(), 10);
  QStringList stale;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString where = rows->AsString(0) + QLatin1Char('/') + rows->AsString(1);
    if (rows->IsNull(3)) {
      stale << where + GU(": 不是已部署的功能");
      continue;
    }
    const QStringList offered = Lines(rows->AsString(4));
    for (const QString& op : Lines(rows->AsString(2)))
      if (!offered.contains(op == GU("新增") ? GU("增加") : op, Qt::CaseInsensitive))
        stale << where + GU(": ") + op + GU(" (") + offered.join(u',') + GU(")");
  }
  EXPECT_TRUE(stale.isEmpty()) << stale.join(u'\n').toStdString();
}

VEL_INSTANTIATE_DB_TEST(GrantSeedTest);
