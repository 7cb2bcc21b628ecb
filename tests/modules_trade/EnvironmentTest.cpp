// The machine's volumes: the kind of a volume from its file system and its
// block device's "removable" flag (read from a /sys tree made here, a
// partition's from its disk), and the volumes listed in root order.
#include "modules/trade/VelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// dir/rel with a "removable" file holding Flag (none when Flag is null).
void MakeDevice(const QDir& Sys, const QString& Rel, const char* Flag) {
  ASSERT_TRUE(Sys.mkpath(Rel));
  if (!Flag) return;
  QFile f(Sys.filePath(Rel + QStringLiteral("/removable")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Flag);
}

// class/block/Name as a link to the device's folder, as the kernel lays it out.
void LinkBlock(const QDir& Sys, const QString& Name, const QString& Rel) {
  ASSERT_TRUE(Sys.mkpath(QStringLiteral("class/block")));
  ASSERT_TRUE(QFile::link(Sys.filePath(Rel), Sys.filePath(QStringLiteral("class/block/") + Name)));
}

TEST(Environment, AVolumesKindComesFromItsFileSystemAndDevice) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir sys(dir.path());
  // A USB stick sdb with a partition sdb1 (the flag on the disk only), a
  // fixed disk sda with sda1, and an eMMC card whose flag says 0.
  MakeDevice(sys, QStringLiteral("devices/usb/block/sdb"), "1\n");
  MakeDevice(sys, QStringLiteral("devices/usb/block/sdb/sdb1"), nullptr);
  MakeDevice(sys, QStringLiteral("devices/pci/block/sda"), "0\n");
  MakeDevice(sys, QStringLiteral("devices/pci/block/sda/sda1"), nullptr);
  MakeDevice(sys, QStringLiteral("devices/mmc/block/mmcblk0"), "0");
  LinkBlock(sys, QStringLiteral("sdb"), QStringLiteral("devices/usb/block/sdb"));
  LinkBlock(sys, QStringLiteral("sdb1"), QStringLiteral("devices/usb/block/sdb/sdb1"));
  LinkBlock(sys, QStringLiteral("sda1"), QStringLiteral("devices/pci/block/sda/sda1"));
  LinkBlock(sys, QStringLiteral("mmcblk0"), QStringLiteral("devices/mmc/block/mmcblk0"));

  struct Case {
    const char* FileSystem;
    const char* Device;
    TVelDriveType Expected;
  } const cases[] = {
      {"vfat", "/dev/sdb1", TVelDriveType::dtRemovableDisk},  // a partition reads its disk's flag
      {"exfat", "/dev/sdb", TVelDriveType::dtRemovableDisk},
      {"ext4", "/dev/sda1", TVelDriveType::dtHardDisk},
      {"ext4", "/dev/mmcblk0", TVelDriveType::dtHardDisk},
      {"vfat", "/dev/sdz9", TVelDriveType::dtHardDisk},  // no such device under /sys
      {"overlay", "overlay", TVelDriveType::dtHardDisk},
      {"NFS4", "server:/export", TVelDriveType::dtRemoteDisk},
      {"cifs", "//server/share", TVelDriveType::dtRemoteDisk},
      {"fuse.sshfs", "user@host:", TVelDriveType::dtRemoteDisk},
      {"iso9660", "/dev/sr0", TVelDriveType::dtCDROM},
      {"udf", "/dev/sdb1", TVelDriveType::dtCDROM},
      {"", "/dev/sr1", TVelDriveType::dtCDROM},
      {"tmpfs", "tmpfs", TVelDriveType::dtRamDisk},
      {"ramfs", "none", TVelDriveType::dtRamDisk},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VelDriveTypeOf(QString::fromLatin1(c.FileSystem), QString::fromLatin1(c.Device), dir.path()), c.Expected)
        << c.FileSystem << " " << c.Device;
}

TEST(Environment, DrivesAreTheLocalVolumesInRootOrder) {
  const TVelDriveInfos drives = VelEnvironment().Drives();
  ASSERT_GT(drives.Count(), 0);  // at least the root file system
  QStringList roots;
  for (int i = 0; i < drives.Count(); ++i) {
    const TVelDriveInfo& d = drives.Item(i);
    EXPECT_TRUE(d.Root.endsWith(QLatin1Char('/'))) << d.Root.toStdString();
    EXPECT_NE(d.DriveType, TVelDriveType::dtRemoteDisk) << d.Root.toStdString();
    EXPECT_GE(d.TotalSpace, d.TotalFreeSpace) << d.Root.toStdString();
    roots << d.Root;
  }
  // In the order of the mount points themselves (without the added "/").
  QStringList sorted = roots;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.chopped(1) < b.chopped(1); });
  EXPECT_EQ(roots, sorted);
  EXPECT_FALSE(VelEnvironment().ComputerName().isEmpty());
  EXPECT_TRUE(QDir(VelEnvironment().TempPath()).exists());
}

}  // namespace
