#pragma once
// "客户定制": loads one customer's customisation files into the suite. The
// user picks the customisation folder, ticks its sub-folders and loads
// them; the files directly in each ticked folder go to the customisation
// loader (TVelCustomization), which tells their kind by their names.
#include "core/widgets/VelForm.h"

#include <QStringList>
#include <memory>

class IVelProgressSink;
class QAction;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class Tfrm_sys_customization : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_customization, TVelForm)

public:
  explicit Tfrm_sys_customization(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_customization() override;
  bool FormInit() override;

  // The chosen folder, ending with "/" once chosen.
  QString RootPath() const { return FRootPath; }
  // "打开" with the folder already chosen: one ticked node per sub-folder
  // directly below it (links to folders are not followed).
  void OpenFolder(const QString& Folder);
  // True for a file name the load never queues ("!", "X" or "x" first).
  static bool IsSkipped(const QString& FileName);
  // The files directly in one node's folder, in listing order (regular
  // files only: links and sub-folders are not read).
  QStringList FolderFiles(const QString& NodeName) const;
  // The run of "装入" inside the progress window.
  void LoadCustomizationFiles(IVelProgressSink* Progress);

  QToolBar* tlb_main;
  QAction* btn_open;
  QAction* btn_load;
  QAction* btn_exit;
  QSplitter* spl_main;
  QTreeWidget* tvDirectories;
  QTreeWidget* lvFiles;
  QAction* pmi_SelectAll;
  QAction* pmi_SelectNone;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void btn_openClick();
  void btn_loadClick();
  void tvDirectoriesChange(QTreeWidgetItem* Node);
  void SetAllChecked(bool Checked);
  void lvFilesResize();

  QString FRootPath;
};
