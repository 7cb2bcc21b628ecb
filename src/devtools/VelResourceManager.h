#pragma once
// Downloads the resource files of a system (the navigation pages) into the
// client's help folder. A row is written under the base name of its
// "sName" only; a name that leads out of the folder writes nothing and is
// listed in Errors.
#include "core/VelParameters.h"

#include <QStringList>
#include <memory>

class TVelResourceManager {
public:
  TVelResourceManager();
  ~TVelResourceManager();

  void Download(const QString& SystemName, const QString& Kind, const QString& Name, const QString& DestPath);
  // The navigation files of "功能信息.所属系统", or of SystemName, into
  // "运行信息.Help目录".
  void DownloadNavigateFiles();
  void DownloadNavigateFiles(const QString& SystemName);

  QVariant GlobalParamStr() const { return FGlobalParam->Str(); }
  void SetGlobalParamStr(const QVariant& Value) { FGlobalParam->SetStr(Value); }
  // The names refused since creation ("…" 不是有效的文件名).
  const QStringList& Errors() const { return FErrors; }

private:
  std::unique_ptr<TVelParameters> FGlobalParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  QStringList FErrors;
};
