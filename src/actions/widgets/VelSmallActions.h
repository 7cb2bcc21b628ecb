#pragma once
// Small toolbar actions of function windows:
//   TVelExecuteAction         a named server logic run on every record;
//   TVelGridSelectAll         every record of the grid selected;
//   TVelInfoView (查看)        the current record in the record dialog,
//                             read-only;
//   TVelMailBatchSender       the grant check only;
//   TVelNotImplementedButton  "本功能正在开发中";
//   TVelUploadFile (上传)      chosen files stored as new records;
//   TVelVisitWebsite          the web or mail address a field of the
//                             current record holds, opened in the browser.
#include "actions/widgets/VelRowActions.h"

#include <memory>

class Tfrm_sys_gaf;
class TVelProgressIndicator;

class TVelExecuteAction : public TVelRowAction {
  VEL_CLASS(TVelExecuteAction, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class TVelGridSelectAll : public TVelRowAction {
  VEL_CLASS(TVelGridSelectAll, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class TVelInfoView : public TVelRowAction {
  VEL_CLASS(TVelInfoView, TVelRowAction)
public:
  TVelInfoView();
  ~TVelInfoView() override;
  TVelActionResult Execute(QVariant& rec) override;
  // Made on the first Execute and kept.
  Tfrm_sys_gaf* Dialog() const { return FGAF.get(); }

protected:
  QString GetGrantName() const override { return QStringLiteral("查询"); }

private:
  std::unique_ptr<Tfrm_sys_gaf> FGAF;
};

class TVelMailBatchSender : public TVelRowAction {
  VEL_CLASS(TVelMailBatchSender, TVelRowAction)
};

class TVelNotImplementedButton : public TVelRowAction {
  VEL_CLASS(TVelNotImplementedButton, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
};

class TVelUploadFile : public TVelRowAction {
  VEL_CLASS(TVelUploadFile, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override { return true; }
  // The files to store; empty when the user cancels.
  virtual QStringList ChooseFiles();

  QString FTableName;

private:
  void UploadFiles(const QStringList& Files, TVelProgressIndicator* Indicator);
};

class TVelVisitWebsite : public TVelRowAction {
  VEL_CLASS(TVelVisitWebsite, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
