#pragma once
// Packs a folder into one archive, optionally a self-extracting package that
// unpacks the folder (into a temporary folder when asked) and then runs a
// setup program from it. The install-package builder turns an install
// folder into one package with it.
//
// The archiver is makeself (a self-extracting shell archive); a plain
// archive is a gzip-compressed tar file. Zip waits for the archiver, checks
// its exit status and raises on failure; the source folder is deleted (when
// asked) only after the archive was written.
#include <QString>
#include <QStringList>
#include <memory>

class TVelWinRARSelfUnZipOptions {
public:
  bool Enabled = false;
  QString ExecuteBefore;  // run from the unpacked folder before ExecuteAfter
  QString ExecuteAfter;   // the setup program, run from the unpacked folder
  bool UnZipToTempPath = true;
};

class TVelWinRAR {
public:
  TVelWinRAR();
  ~TVelWinRAR();

  bool DeleteSourceFileAfterZip() const { return FDeleteSourceFileAfterZip; }
  void SetDeleteSourceFileAfterZip(bool Value) { FDeleteSourceFileAfterZip = Value; }
  TVelWinRARSelfUnZipOptions& SelfUnZipOptions() { return *FSelfUnZipOptions; }

  // The archiver program (found on the PATH as "makeself" or
  // "makeself.sh"); empty when it is not installed. Tests may point it
  // elsewhere.
  const QString& ArchiverPath() const { return FWinRARPath; }
  void SetArchiverPath(const QString& Value) { FWinRARPath = Value; }

  // Packs the folder APath into ZipFileName. Raises
  // "未发现makeself安装位置，无法进行压缩处理。" when the archiver is
  // missing, and an EVelError with the exit status when it fails.
  void Zip(const QString& APath, const QString& ZipFileName);

  // The program and arguments of the last Zip, and the setup lines
  // ("Presetup=…", "Setup=…", "TempMode") it derived from the options.
  const QString& Program() const { return FProgram; }
  const QStringList& Arguments() const { return FArguments; }
  const QStringList& Comments() const { return FComments; }
  const QString& RootPathInZip() const { return FRootPathInZip; }

private:
  QString FWinRARPath;
  QString FTempPath;
  QString FProgram;
  QStringList FArguments;
  QStringList FComments;
  QString FRootPathInZip;
  std::unique_ptr<TVelWinRARSelfUnZipOptions> FSelfUnZipOptions;
  bool FDeleteSourceFileAfterZip = false;
};
