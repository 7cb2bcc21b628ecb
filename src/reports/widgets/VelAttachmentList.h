#pragma once
// The attachments of one record (rows of sys_attach_file) in a list: what
// the attachment window and the attachments pane below a list share. The
// list shows name, size, upload date and time, uploader and remark; each
// item keeps the attachment's rid, size, document id and status. Working
// copies go to a folder of their own per attachment (attach/<rid>/<name>)
// below the session's private temporary folder.
#include "core/VelParameters.h"

#include <QList>
#include <QStringList>
#include <functional>

class QIcon;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TVelRecordset;

class TVelAttachmentList {
public:
  enum TColumn { acName, acSize, acDate, acTime, acPerson, acRemark };
  static constexpr int kRidRole = 0x0100;  // Qt::UserRole
  static constexpr int kSizeRole = 0x0101;
  static constexpr int kFileIdRole = 0x0102;
  static constexpr int kStatusRole = 0x0103;

  // Lays out List (columns, widths, whole-row multiple selection).
  explicit TVelAttachmentList(QTreeWidget* List);

  // The owner record from the owner function's global set (system,
  // function) and the record's table and rid; then the global set becomes
  // that of 系统管理-附件管理.
  void SetOwner(const QVariant& OwnerGlobalParamstr, const QString& Table, qint64 Rid);
  void SetRid(qint64 Rid) { BelongToRid = Rid; }
  qint64 Rid() const { return BelongToRid; }
  QString OwnerSystem() const { return BelongToSystem; }
  QString OwnerFunction() const { return BelongToFunction; }

  // The owner record's attachments, in the order the server gives them.
  void LoadList();
  QTreeWidgetItem* AddItem(const TVelRecordset& Row);
  // A local file, or named bytes, added as a new attachment.
  bool AddFile(const QString& FileName);
  bool AddContent(const QString& Name, const QByteArray& Bytes);
  // A document of the store attached by its id (its content stays there).
  bool AddDocument(qint64 FileId);
  // Each file added under a progress window; the run goes on after a file
  // that cannot be read.
  void UploadFiles(const QStringList& Files, const QString& Title, const QString& StepText);
  // The local files of dropped data, in their order.
  static QStringList DroppedFiles(const QMimeData* Data);
  // The selected attachments deleted from the last to the first, after
  // asking.
  void DeleteSelected();
  // The content of Item into FileName, or into its private working copy
  // (PrivatePath answered); false when nothing was written.
  bool SaveAttachment(QTreeWidgetItem* Item, const QString& FileName, QString* PrivatePath);
  // The selected attachments into a folder the user picks.
  void DownloadSelected(QWidget* Parent);
  // 0 大图标, 1 小图标, 2 列表, 3 详细信息.
  void SetViewStyle(int Style);
  QList<QTreeWidgetItem*> SelectedItems() const;
  int Count() const;
  // The private working copy of an attachment (it may not exist).
  static QString WorkingCopy(const QTreeWidgetItem* Item);
  static qint64 ItemRid(const QTreeWidgetItem* Item);
  // The icon of a file type, by the name alone (no file needed).
  static QIcon FileIcon(const QString& Name);

  // Called for every item added, after its columns are filled.
  std::function<void(QTreeWidgetItem*)> OnItemAdded;

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

  QString Location() const;
  void SetOwnerEntries();

private:
  QTreeWidget* FList;
  QString BelongToSystem;
  QString BelongToFunction;
  QString BelongToTable;
  qint64 BelongToRid = 0;
};
