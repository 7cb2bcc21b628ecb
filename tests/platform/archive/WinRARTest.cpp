/*
 * Packs a small folder with TVelWinRAR, as a self-extracting package or a plain archive, and
 * checks the outcome by running or unpacking the result. The fixture builds the folder anew for
 * each test, with two shell scripts that report through files in an output folder named by an
 * environment variable. The tests read those files back, so they see what the scripts did in their
 * own processes. Failed runs must raise EVelError and leave the folder in place.
 */
#include "base/VelError.h"
#include "base/VelProcess.h"
#include "platform/archive/VelWinRAR.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace win_rar_test {

class WinRARTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FSource = FDir.filePath(QStringLiteral("安装包"));
    QDir().mkpath(FSource + QStringLiteral("/data"));
    Write(FSource + QStringLiteral("/data/readme.txt"), "hello");
    // The setup program copies what it finds to $VEL_PACKAGE_OUT and notes
    // where it ran; the pre-setup program leaves a mark first.
    Write(FSource + QStringLiteral("/pre.sh"), "#!/bin/sh\necho pre > \"$VEL_PACKAGE_OUT/pre.txt\"\n");
    // The relative "data" is found only if the script runs inside the unpacked folder. setup.txt
    // appears only when pre.txt is already there, so its presence proves the order of the two
    // programs.
    Write(FSource + QStringLiteral("/Setup.sh"),
          "#!/bin/sh\ncp -r data \"$VEL_PACKAGE_OUT/\"\ntest -f \"$VEL_PACKAGE_OUT/pre.txt\" && echo after-pre > \"$VEL_PACKAGE_OUT/setup.txt\"\n");
    for (const char* f : {"/pre.sh", "/Setup.sh"})
      QFile::setPermissions(FSource + QString::fromUtf8(f), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(FDir.filePath(QStringLiteral("out")));
    // Child processes inherit the variable, which is how the scripts learn the folder. It belongs
    // to the whole process, so TearDown removes it again.
    qputenv("VEL_PACKAGE_OUT", FDir.filePath(QStringLiteral("out")).toUtf8());
  }
  void TearDown() override { qunsetenv("VEL_PACKAGE_OUT"); }
  // Returns void because ASSERT_TRUE needs that; a failed open leaves this function but not SetUp.
  // The file is flushed and closed when f goes out of scope.
  static void Write(const QString& file, const char* text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QString Out(const char* name) const { return FDir.filePath(QStringLiteral("out/") + QString::fromUtf8(name)); }
  QTemporaryDir FDir;
  QString FSource;
};

}  // namespace win_rar_test

using win_rar_test::WinRARTest;

TEST_F(WinRARTest, APackageIsBuiltExtractedAndRunsItsSetup) {
  TVelWinRAR rar;
  if (rar.ArchiverPath().isEmpty()) GTEST_SKIP() << "makeself is not installed";
  rar.SetDeleteSourceFileAfterZip(true);
  rar.SelfUnZipOptions().Enabled = true;
  rar.SelfUnZipOptions().ExecuteBefore = FSource + QStringLiteral("/pre.sh");
  rar.SelfUnZipOptions().ExecuteAfter = FSource + QStringLiteral("/Setup.sh");
  const QString package = FDir.filePath(QStringLiteral("package.run"));
  rar.Zip(FSource + QLatin1Char('/'), package);  // a trailing separator packs the same folder
  EXPECT_EQ(rar.RootPathInZip(), QStringLiteral("安装包"));
  // Program paths are given from the packed folder's name on: the full path of pre.sh becomes
  // "安装包/pre.sh".
  EXPECT_EQ(rar.Comments(), (QStringList{QStringLiteral("Presetup=安装包/pre.sh"), QStringLiteral("Setup=安装包/Setup.sh"),
                                         QStringLiteral("TempMode")}));
  ASSERT_TRUE(QFileInfo(package).isFile());
  EXPECT_FALSE(QFileInfo::exists(FSource));  // deleted after the archive was written

  // The source folder is gone by now, so whatever the scripts copy can only come from the package.
  EXPECT_EQ(RunAndWait(QStringLiteral("sh"), {package}), 0);
  EXPECT_TRUE(QFileInfo::exists(Out("pre.txt")));
  EXPECT_TRUE(QFileInfo::exists(Out("setup.txt")));
  QFile readme(Out("data/readme.txt"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  EXPECT_EQ(readme.readAll(), QByteArray("hello"));
}

TEST_F(WinRARTest, MissingProgramsGiveNoSetupLinesAndAPlainArchiveKeepsTheFolderName) {
  TVelWinRAR rar;
  // The file doesn't exist, so no Setup line may appear below. Self-extraction stays unset, so
  // this test needs no skip when makeself is absent.
  rar.SelfUnZipOptions().ExecuteAfter = FSource + QStringLiteral("/nosuch.sh");
  const QString archive = FDir.filePath(QStringLiteral("plain.tar.gz"));
  rar.Zip(FSource, archive);
  EXPECT_EQ(rar.Comments(), QStringList{QStringLiteral("TempMode")});
  EXPECT_TRUE(QFileInfo::exists(FSource));  // not asked to delete
  // tar's -C enters an existing folder and does not create one.
  QDir().mkpath(FDir.filePath(QStringLiteral("x")));
  EXPECT_EQ(RunAndWait(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), FDir.filePath(QStringLiteral("x"))}), 0);
  EXPECT_TRUE(QFileInfo::exists(FDir.filePath(QStringLiteral("x/安装包/data/readme.txt"))));
}

TEST_F(WinRARTest, FailuresRaiseAndKeepTheSources) {
  TVelWinRAR missing;
  missing.SetArchiverPath(FDir.filePath(QStringLiteral("no-makeself")));
  missing.SelfUnZipOptions().Enabled = true;
  missing.SetDeleteSourceFileAfterZip(true);
  try {
    missing.Zip(FSource, FDir.filePath(QStringLiteral("p.run")));
    FAIL() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("未发现makeself安装位置，无法进行压缩处理。"));
  }
  EXPECT_TRUE(QFileInfo::exists(FSource));

  // The archiver fails (the target folder does not exist): the sources stay.
  TVelWinRAR rar;
  rar.SetDeleteSourceFileAfterZip(true);
  // Without makeself this falls back to the plain archive, so the failure is tested either way.
  rar.SelfUnZipOptions().Enabled = !rar.ArchiverPath().isEmpty();
  EXPECT_THROW(rar.Zip(FSource, FDir.filePath(QStringLiteral("nosuch/p.run"))), EVelError);
  EXPECT_TRUE(QFileInfo::exists(FSource + QStringLiteral("/data/readme.txt")));
}
