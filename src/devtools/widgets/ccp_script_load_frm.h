#pragma once
// "系统构建": the systems of package configuration files in a check tree
// (levels separated by "\" in their names); the definition files of the
// ticked systems' design folders replace those systems' definitions in the
// logged-on suite.
#include "core/widgets/VelForm.h"
#include "devtools/VelDeployTools.h"

#include <QHash>

class QAction;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class TVelCheckBoxTreeView;
class TVelProgressIndicator;
class TVelTreeNode;

// One system of an opened configuration, kept for its tree node.
struct TVelSystemConfigInfo {
  QString FTarget;
  QString FName;
  QString FPath;  // the design folder, ending with "/"
  QString FKind;
};

class Tfrm_ccp_script_load : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_ccp_script_load, TVelForm)

public:
  explicit Tfrm_ccp_script_load(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_ccp_script_load() override;
  bool FormInit() override;

  void btn_openClick();
  // Reads one configuration file into the tree (added to what is there).
  void OpenConfig(const QString& FileName);
  void btn_loadClick();
  void tvDirectoriesChange();
  void pmi_SelectAllClick();
  void pmi_SelectNoneClick();
  // The info of a node; null for a node that names no system.
  const TVelSystemConfigInfo* InfoOf(TVelTreeNode* Node) const;

  QToolBar* tb_button;
  QToolButton* btn_open;
  QToolButton* btn_load;
  QToolButton* btn_exit;
  QSplitter* Splitter1;
  TVelCheckBoxTreeView* tvDirectories;
  QListWidget* lvFiles;
  QMenu* PopupMenu1;
  QAction* pmi_SelectAll;
  QAction* pmi_SelectNone;

private:
  void LoadSystems(TVelProgressIndicator* Indicator);
  void SetAllChecked(bool Checked);
  QHash<TVelTreeNode*, TVelSystemConfigInfo> FInfos;
};
