#pragma once
// "脚本升级": script files of older versions brought to the current one,
// each written under its own name into a chosen folder in the encoding it
// was read in.
#include "core/widgets/VelForm.h"

class QCheckBox;
class QListWidget;
class QToolBar;
class QToolButton;
class TVelProgressIndicator;

class Tfrm_ccp_script_update : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_script_update, TVelForm)

public:
  explicit Tfrm_ccp_script_update(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_script_update() override;
  bool FormInit() override;

  void btn_openClick();
  void btn_migrateClick();
  void chkSelectAllClick();
  void UpdateScripts(TVelProgressIndicator* Indicator);
  // Replaces the list by these files, all ticked.
  void SetFiles(const QStringList& Files);

  QToolBar* tb_button;
  QToolButton* btn_open;
  QToolButton* btn_migrate;
  QToolButton* btn_exit;
  QListWidget* lvItems;
  QCheckBox* chkSelectAll;
  QString SavedPath;
};
