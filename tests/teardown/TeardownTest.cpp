// What a test program leaves for its end, made the way the shell widget
// tests make it: the log-on window logs on from a thread of the global pool
// (QtConcurrent::run), so that thread keeps its connections to the suite
// until the pool ends it, after main has returned; the demo suites the
// program kept are released in main. A fault in that order shows as a
// sanitizer report (or a crash) when this program ends, which fails its
// CTest entry.
#include "VelTestDemoSuite.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

namespace {

class TeardownTest : public TVelDemoSuiteTest {};

TEST_P(TeardownTest, ALogOnFromAPoolThreadKeepsItsConnectionsToTheEnd) {
  // A thread of the pool lives on for half a minute after its task; the
  // program ends well before that.
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  QFuture<QVariant> logOn = QtConcurrent::run([this] { return LogOn(QStringLiteral("Admin"), QStringLiteral("admin1")); });
  logOn.waitForFinished();
  EXPECT_TRUE(logOn.result().isValid());
  // And one from the test's own thread, as the main window's calls are.
  EXPECT_TRUE(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")).isValid());
}

VEL_INSTANTIATE_DB_TEST(TeardownTest);

}  // namespace
