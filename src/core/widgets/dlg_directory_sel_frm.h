#pragma once
// A folder from the file system tree ("浏览文件夹"); OK is enabled only
// while the selected node is an existing folder.
#include "core/widgets/VelDialogForm.h"

class QFileSystemModel;
class QLabel;
class QTreeView;

class Tfrm_dlg_directory_sel : public TVelDialogForm {
  Q_OBJECT
public:
  explicit Tfrm_dlg_directory_sel(QWidget* parent = nullptr);

  QLabel* lbl_prompt;
  QTreeView* RzShellTree1;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;

  // The folder of the selected node ("" when none).
  QString SelectedPath() const;
  // Opens the tree at that folder and selects it (nothing for a folder
  // that does not exist).
  void SetSelectedPath(const QString& Path);

private:
  void SelectionChanged();
  QFileSystemModel* FModel;
};
