#pragma once
// The machine the client runs on: its volumes (so that a handheld
// terminal's drive can be found), the operating system, the computer name
// and the temporary folder. One process-wide object (VelEnvironment()).
// The volumes are enumerated anew on every read of Drives(), so a terminal
// plugged in after the first use is seen.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

enum class TVelDriveType { dtHardDisk, dtRemovableDisk, dtCDROM, dtRemoteDisk, dtRamDisk };

struct TVelDriveInfo {
  QString Root;  // the mount point, ending in "/"
  TVelDriveType DriveType = TVelDriveType::dtHardDisk;
  QString VolumeName;
  QString VolumeSerialNumber;
  QString PartitionType;  // the file system
  qint64 AvailableFreeSpace = 0;
  qint64 TotalFreeSpace = 0;
  qint64 TotalSpace = 0;
};

class TVelDriveInfos {
public:
  int Count() const { return int(FItems.size()); }
  const TVelDriveInfo& Item(int Index) const { return FItems.at(Index); }
  void Add(const TVelDriveInfo& Info) { FItems << Info; }

private:
  QList<TVelDriveInfo> FItems;
};

struct TVelOSInfo {
  QString MajorVersion;
  QString MinorVersion;
  QString BuildNumber;
  QString OSName;
};

class TVelEnvironment {
public:
  // The ready, local volumes sorted by root path.
  TVelDriveInfos Drives() const;
  TVelOSInfo OSInfo() const;
  QString ComputerName() const;
  QString TempPath() const;
};

TVelEnvironment& VelEnvironment();

// The kind of a volume from its file system and device ("/dev/sdb1": the
// block device's "removable" flag, a partition's read from its disk, under
// SysRoot's class/block).
TVelDriveType VelDriveTypeOf(const QString& FileSystem, const QString& Device, const QString& SysRoot = QStringLiteral("/sys"));
