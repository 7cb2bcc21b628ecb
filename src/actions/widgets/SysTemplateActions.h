#pragma once
// The toolbar actions of 系统管理 → 业务模板: TSysTemplateDownload (下载)
// saves the selected templates into a chosen folder, each under its own
// base name (a name that would leave the folder is refused, an existing
// file replaced only after a question); TSysTemplateUpload (上传) stores
// chosen files as templates and adds them to the list. Each keeps its
// template manager from the first run.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelProgressIndicator;
class TVelTemplateManager;

class TSysTemplateDownload : public TVelActionButton {
  VEL_CLASS(TSysTemplateDownload, TVelActionButton)
public:
  TSysTemplateDownload();
  ~TSysTemplateDownload() override;
  TVelActionResult Execute(QVariant& rec) override;
  QString DownloadPath() const { return FDownloadPath; }
  // The saving loop into DownloadPath, inside the progress window.
  void DownloadTemplates(TVelProgressIndicator* Indicator);

private:
  QString FDownloadPath;
  QString FTableName;
  std::unique_ptr<TVelTemplateManager> FTemplateManager;
};

class TSysTemplateUpload : public TVelActionButton {
  VEL_CLASS(TSysTemplateUpload, TVelActionButton)
public:
  TSysTemplateUpload();
  ~TSysTemplateUpload() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The storing loop over Files, inside the progress window.
  void UploadTemplates(TVelProgressIndicator* Indicator, const QStringList& Files);

protected:
  bool GetEnabled() const override { return true; }

private:
  std::unique_ptr<TVelTemplateManager> FTemplateManager;
};

// The manager of an action, made and initialised on first use.
TVelTemplateManager& VelActionTemplateManager(std::unique_ptr<TVelTemplateManager>& Manager, const QVariant& GlobalParamstr);
