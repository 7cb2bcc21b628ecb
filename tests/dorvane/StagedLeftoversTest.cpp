// Staged backups and restores that a killed server left in its folder's
// Temp (whole suites, credential hashes included) go when a business
// server starts on the folder and no other server holds it; while another
// one does (it may be staging right now) only day-old files go.
#include "dorvane/VelDorvane.h"
#include "dorvane/VelSuiteLocator.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

std::unique_ptr<TVelDorvane> StartServer(const QString& folder) {
  return std::make_unique<TVelDorvane>(std::make_shared<TVelFixedSuiteLocator>(TVelSuiteInfo{}, folder));
}

QString Stage(const QDir& temp, const QString& name, int daysOld = 0) {
  const QString path = temp.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("VELBAK");
  f.close();
  if (daysOld > 0) {
    QFile touched(path);
    EXPECT_TRUE(touched.open(QIODevice::ReadWrite));
    EXPECT_TRUE(touched.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysOld), QFileDevice::FileModificationTime));
  }
  return path;
}

TEST(StagedLeftovers, GoAtAServerStartUnlessAnotherServerHoldsTheFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir temp(dir.filePath(QStringLiteral("Temp")));
  ASSERT_TRUE(QDir().mkpath(temp.path()));
  const QString killed = Stage(temp, QStringLiteral("velmor-stage-killed.velbak"));
  const QString other = Stage(temp, QStringLiteral("other-file.txt"));

  // Nobody holds the folder: the fresh leftover of the killed server goes,
  // files that are no staged backups stay.
  auto first = StartServer(dir.path());
  EXPECT_FALSE(QFile::exists(killed));
  EXPECT_TRUE(QFile::exists(other));

  // A second server on the folder while the first one lives: the first may
  // be staging, so only what nobody wrote to for a day goes.
  const QString staging = Stage(temp, QStringLiteral("velmor-stage-running.velbak"));
  const QString stale = Stage(temp, QStringLiteral("velmor-stage-stale.velbak"), 2);
  auto second = StartServer(dir.path());
  EXPECT_TRUE(QFile::exists(staging));
  EXPECT_FALSE(QFile::exists(stale));

  // Both gone (as a killed process, whose lock the system releases): the
  // next start removes what they left.
  first.reset();
  second.reset();
  auto restarted = StartServer(dir.path());
  EXPECT_FALSE(QFile::exists(staging));
  EXPECT_TRUE(QFile::exists(other));
  // The folder's lock file hides from a listing of the staged files.
  EXPECT_EQ(temp.entryList(QDir::Files), QStringList{QStringLiteral("other-file.txt")});
}

}  // namespace
