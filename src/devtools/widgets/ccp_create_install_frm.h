#pragma once
// "产品打包": builds an install package of one product from a package
// project folder. The twelve steps are listed on the left with a marker on
// the running one, the log (time, text; failures in red) fills the list, a
// status line and a bar follow the detail progress. Tfrm_ccp_create_install_config
// is the dialog that names the two folders and the two options.
#include "core/widgets/VelForm.h"
#include "core/utl_public.h"

#include <QHash>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TVelInstallBuilder;

class Tfrm_ccp_create_install_config : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_create_install_config, TVelForm)

public:
  explicit Tfrm_ccp_create_install_config(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_create_install_config() override;

  void btnBrowseClick();
  void BitBtn1Click();
  // Checks both folders (a message for the first that does not exist) and
  // closes the dialog with OK.
  void btnCreateInstallClick();

  QLineEdit* edtSrcPath;
  QPushButton* btnBrowse;
  QLineEdit* edtDestPath;
  QPushButton* BitBtn1;
  QCheckBox* chkCreateDemo;
  QCheckBox* chkLoadDesignFile;
  QPushButton* btnCreateInstall;
  QPushButton* BitBtn2;
};

class Tfrm_ccp_create_install : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_create_install, TVelForm)

public:
  explicit Tfrm_ccp_create_install(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_create_install() override;
  bool FormInit() override;

  // Asks for the folders and options, then builds.
  void btnBuildClick();
  // Builds with these folders and options (the dialog's OK leads here).
  void Build(const QString& ASrcPath, const QString& ADestPath, bool ACreateDemo, bool ALoadDesignFile);
  void btnCancelClick();
  void btnSaveLogClick();
  // Writes the log rows as "time\ttext" lines.
  bool SaveLog(const QString& FileName) const;
  // One log row: the time, the text and the level's name.
  void AddLog(const QString& Text, TVelLogLevel Level);

  QToolBar* tb_button;
  QToolButton* btnBuild;
  QToolButton* btnCancel;
  QToolButton* btnSaveLog;
  QToolButton* btnExit;
  QFrame* pnlSteps;
  QTreeWidget* lvLog;
  QStatusBar* StatusBar1;
  QLabel* StatusText;
  QProgressBar* prbProgress;
  QTimer* tm_delay;
  QHash<QString, QLabel*> StepLabels;
  QLabel* IndicatorLabel = nullptr;

  QString SrcPath;
  QString DestPath;
  bool CreateDemo = false;
  bool LoadDesignFile = false;
  // The builder of the running build, or null.
  TVelInstallBuilder* Builder = nullptr;
  // The archiver the builds use; the one on the PATH unless a test sets it.
  std::optional<QString> ArchiverPath;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void BeforeStep(const QString& Step);
  void SecondaryProgress(const QString& Text, int Position, int Max);
  void ResetSteps();
};
