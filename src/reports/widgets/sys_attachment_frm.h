#pragma once
// The attachments pane below a list (a related tab, or the side panel's
// "附件"): the current record's attachments, every command in the list's
// context menu ("  请按右键进行附件的相关操作"). Besides upload (also of files
// dropped on it), delete, read, download and refresh, an attachment is
// marked for editing ("修改": its working copy is kept and opened again
// until "提交" sends it back), a document of the store is attached
// ("从文件管理中选择...") and a file is made from a business template
// ("按业务模板创建..."). Rows being edited are red.
#include "runtime/widgets/VelRelChildForm.h"

#include <QList>
#include <memory>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TVelAttachmentList;
class TVelLookupProvider;
class TVelTemplateManager;

class Tfrm_sys_attachment : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_attachment, TVelRelChildForm)

public:
  explicit Tfrm_sys_attachment(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_attachment() override;

  // The owner function and table from the parent's global set.
  bool FormInit() override;
  void UpdateButtonState() override;
  // The parent's current record ("rid"); without one the list stays.
  void RefreshByWhere(const QString& Where) override;
  int FileCount() const;

  // The commands (public so that tests run them as the menu does).
  void LoadAttachments();
  void UploadFiles(const QStringList& Files);
  void actUploadExecute();
  void actDeleteExecute();
  void actReadExecute();
  void actDownloadExecute();
  void actEditExecute();
  void actSubmitExecute();
  void actSelectFileExecute();
  void actTemplateExecute();
  void SetViewStyle(int Style);  // 0 大图标, 1 小图标, 2 列表, 3 详细信息

  QTreeWidget* List() const { return lv_items; }
  QMenu* Menu() const { return pm_items; }
  QAction* MenuAction(const QString& Caption) const;
  QLabel* HintLabel() const { return lbl_hint; }
  TVelAttachmentList& Attachments() const { return *FAttachments; }
  static bool IsEditing(const QTreeWidgetItem* Item);

protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

private:
  void SetEditing(QTreeWidgetItem* Item, bool Editing);
  void AddFileGlobals();

  std::unique_ptr<TVelAttachmentList> FAttachments;
  std::unique_ptr<TVelLookupProvider> LookupProvider;
  std::unique_ptr<TVelTemplateManager> TemplateManager;
  bool FFileGlobals = false;
  QTreeWidget* lv_items;
  QLabel* lbl_hint;
  QMenu* pm_items;
  QList<QAction*> FSelectionActions;
  QList<QAction*> FStyleActions;
};
