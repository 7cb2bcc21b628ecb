/*
 * Reports the mounted local volumes and the basic facts of the system, taken from Qt and, for
 * removable disks, from sysfs. Drives walks the mounted volumes and has VelDriveTypeOf classify
 * each by file system first and by block device last. VelEnvironment() hands out the one shared
 * instance.
 */
#include "modules/trade/VelEnvironment.h"

#include "base/VelProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <algorithm>

namespace VelEnvironmentImpl {

bool IsNetworkFileSystem(const QString& fs) {
  static const QStringList kinds = {QStringLiteral("nfs"),  QStringLiteral("nfs4"),   QStringLiteral("cifs"),
                                    QStringLiteral("smb3"), QStringLiteral("smbfs"),  QStringLiteral("sshfs"),
                                    QStringLiteral("9p"),   QStringLiteral("afs"),    QStringLiteral("ceph"),
                                    QStringLiteral("glusterfs"), QStringLiteral("davfs")};
  const QString f = fs.toLower();
  // The prefix tests also catch variants of these type names that the list does not spell out.
  return kinds.contains(f) || f.startsWith(QStringLiteral("fuse.sshfs")) || f.startsWith(QStringLiteral("nfs"));
}

// The block device's "removable" flag; a partition reads its disk's.
bool IsRemovable(const QString& device, const QString& sysRoot) {
  if (!device.startsWith(QStringLiteral("/dev/"))) return false;
  const QString name = QFileInfo(device).fileName();
  // The entry is a symbolic link into the device tree; resolving it places a partition below its
  // disk, as in ".../block/sdb/sdb1". A name without an entry counts as not removable.
  const QString link = QFileInfo(sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
  if (link.isEmpty()) return false;
  // A whole disk has the flag in its own directory; for sdb1 the second pass finds it in sdb.
  for (const QString& dir : {link, QFileInfo(link).absolutePath()}) {
    QFile flag(dir + QStringLiteral("/removable"));
    if (flag.open(QIODevice::ReadOnly)) return flag.readAll().trimmed() == "1";
  }
  return false;
}

}  // namespace VelEnvironmentImpl

TVelDriveType VelDriveTypeOf(const QString& FileSystem, const QString& Device, const QString& SysRoot) {
  const QString fs = FileSystem.toLower();
  // The file system decides before the device, so an optical disc is reported as CD-ROM whatever
  // its removable flag says.
  if (VelEnvironmentImpl::IsNetworkFileSystem(fs)) return TVelDriveType::dtRemoteDisk;
  if (fs == QStringLiteral("iso9660") || fs == QStringLiteral("udf") || Device.startsWith(QStringLiteral("/dev/sr")))
    return TVelDriveType::dtCDROM;
  if (fs == QStringLiteral("tmpfs") || fs == QStringLiteral("ramfs")) return TVelDriveType::dtRamDisk;
  return VelEnvironmentImpl::IsRemovable(Device, SysRoot) ? TVelDriveType::dtRemovableDisk : TVelDriveType::dtHardDisk;
}

TVelDriveInfos TVelEnvironment::Drives() const {
  QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
  // Sorted by path for a steady order, with "/" ahead of the volumes mounted below it.
  std::sort(volumes.begin(), volumes.end(),
            [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
  TVelDriveInfos drives;
  for (const QStorageInfo& v : volumes) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString fs = QString::fromUtf8(v.fileSystemType());
    // Network mounts are left out, so dtRemoteDisk does not occur in this list.
    if (VelEnvironmentImpl::IsNetworkFileSystem(fs)) continue;
    TVelDriveInfo d;
    // Roots end in exactly one added slash where needed: "/home" becomes "/home/", while "/"
    // stays.
    d.Root = v.rootPath().endsWith(QLatin1Char('/')) ? v.rootPath() : v.rootPath() + QLatin1Char('/');
    d.DriveType = VelDriveTypeOf(fs, QString::fromUtf8(v.device()));
    d.VolumeName = v.name();
    d.PartitionType = fs;
    // What the current user may still write; the free total below can be larger because of
    // reserved blocks.
    d.AvailableFreeSpace = v.bytesAvailable();
    d.TotalFreeSpace = v.bytesFree();
    d.TotalSpace = v.bytesTotal();
    drives.Add(d);
  }
  return drives;
}

TVelOSInfo TVelEnvironment::OSInfo() const {
  TVelOSInfo info;
  // "6.8.0-45-generic" gives "6", "8" and, with the suffix after the hyphen cut, "0". value()
  // returns an empty text for a part that is absent.
  const QStringList version = QSysInfo::kernelVersion().split(QLatin1Char('.'));
  info.MajorVersion = version.value(0);
  info.MinorVersion = version.value(1);
  info.BuildNumber = version.value(2).section(QLatin1Char('-'), 0, 0);
  info.OSName = QSysInfo::prettyProductName();
  return info;
}

QString TVelEnvironment::ComputerName() const { return QSysInfo::machineHostName(); }

QString TVelEnvironment::TempPath() const { return GetTempDirectory(); }

TVelEnvironment& VelEnvironment() {
  // Created on the first call and then shared by later callers.
  static TVelEnvironment environment;
  return environment;
}
