/*
 * Fills a tree widget with the attachments of one owner record and carries out adding, deleting
 * and saving them through server proxies. SetOwner has to come first, since it supplies the server
 * location and the owner keys that the later calls send. The operations share SessionParam, which
 * each clears and fills again before its call, and the result fields rstno, rststr and rstrs. Rows
 * that come back pass through AddItem, which stores the rid on the item; deleting, saving and the
 * working copy path start from that rid.
 */
#include "reports/widgets/VelAttachmentList.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_file.h"
#include "core/utl_public.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "reports/widgets/VelFileManager.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTreeWidget>
#include <QUrl>

namespace {
QString AlText(const char* utf8) { return QString::fromUtf8(utf8); }

// The icon of a file type, by its name alone (no file needed).
QIcon FileTypeIcon(const QString& name) {
  static QFileIconProvider provider;
  static QMimeDatabase mimes;
  // MatchExtension goes by the name alone, so an attachment that exists only on the server gets
  // its icon too.
  const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  // Without an icon theme, or with no match in it, the provider's general file icon is used.
  return themed.isNull() ? provider.icon(QFileIconProvider::File) : themed;
}

// Makes an SQL text literal by doubling inner quotes, so that A'B becomes 'A''B' and the quote
// does not end the literal early.
QString Quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), AlText("''")) + QLatin1Char('\''); }
}  // namespace

TVelAttachmentList::TVelAttachmentList(QTreeWidget* List) : FList(List) {
  FList->setRootIsDecorated(false);
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The labels, the widths below and TColumn share one order; a new column has to be added to all
  // three, and to the count in the loop.
  FList->setHeaderLabels({AlText("文件名"), AlText("大小"), AlText("上传日期"), AlText("上传时间"), AlText("上传人员"), AlText("备注")});
  const int widths[] = {240, 70, 80, 65, 65, 70};
  for (int i = 0; i < 6; ++i) FList->setColumnWidth(i, widths[i]);
}

QString TVelAttachmentList::Location() const { return GlobalParam.GetValue(AlText("帐套信息.帐套位置")).toString(); }

void TVelAttachmentList::SetOwner(const QVariant& OwnerGlobalParamstr, const QString& Table, qint64 Rid) {
  GlobalParam.SetStr(OwnerGlobalParamstr);
  // The owner's system and function have to be read before the two SetValue calls below put the
  // attachment function in their place.
  BelongToSystem = GlobalParam.GetValue(AlText("功能信息.所属系统")).toString();
  BelongToFunction = GlobalParam.GetValue(AlText("功能信息.功能名称")).toString();
  BelongToTable = Table;
  BelongToRid = Rid;
  GlobalParam.SetValue(AlText("功能信息.所属系统"), AlText("系统管理"));
  GlobalParam.SetValue(AlText("功能信息.功能名称"), AlText("系统管理-附件管理"));
  TVelFunctionSchema schema;
  // The schema is initialized for the attachment function, no longer for the owner's, and its
  // parameters are then merged into the set that every later call sends.
  schema.SetGlobalParamstr(GlobalParam.Str());
  schema.Initialize();
  GlobalParam.AddParamstr(schema.GlobalParamstr());
}

int TVelAttachmentList::Count() const { return FList->topLevelItemCount(); }

// Goes through the items from top to bottom, so downloads run in the order shown whatever the
// order of the clicks.
QList<QTreeWidgetItem*> TVelAttachmentList::SelectedItems() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < FList->topLevelItemCount(); ++i)
    if (FList->topLevelItem(i)->isSelected()) out << FList->topLevelItem(i);
  return out;
}

QIcon TVelAttachmentList::FileIcon(const QString& Name) { return FileTypeIcon(Name); }

qint64 TVelAttachmentList::ItemRid(const QTreeWidgetItem* Item) { return Item->data(acName, kRidRole).toLongLong(); }

// Has to build the same subfolder and name as SaveAttachment passes to WritePrivateCopy, or an
// existing copy would not be found.
QString TVelAttachmentList::WorkingCopy(const QTreeWidgetItem* Item) {
  return VelFileStoreClient::PrivateCopyPath(AlText("attach/%1").arg(ItemRid(Item)), Item->text(acName));
}

void TVelAttachmentList::SetViewStyle(int Style) {
  // One list in four looks: big or small icons and a plain list without
  // the column headers, the details with them.
  FList->setIconSize(Style == 0 ? QSize(32, 32) : QSize(16, 16));
  FList->setHeaderHidden(Style != 3);
  // Starts at acSize because the name column stays visible in every style.
  for (int c = acSize; c <= acRemark; ++c) FList->setColumnHidden(c, Style != 3);
}

// Row must stand on the record wanted; the cursor is not moved here. The item belongs to the list
// as soon as it is constructed with FList.
QTreeWidgetItem* TVelAttachmentList::AddItem(const TVelRecordset& Row) {
  auto* item = new QTreeWidgetItem(FList);
  const QString name = Row.AsString(AlText("sys_attach_file_sName"));
  const qint64 size = Row.Value(Row.FieldIndex(AlText("sys_attach_file_iSize"))).toLongLong();
  item->setText(acName, name);
  item->setText(acSize, QString::number(size));
  // Ten characters are the length of a date such as "2024-03-05"; a time behind it is cut off.
  item->setText(acDate, Row.AsString(AlText("sys_attach_file_dTrxDate")).left(10));
  item->setText(acTime, Row.AsString(AlText("sys_attach_file_tTrxTime")));
  item->setText(acPerson, Row.AsString(AlText("sys_attach_file_sPerson")));
  item->setText(acRemark, Row.AsString(AlText("sys_attach_file_sRemark")));
  item->setData(acName, kRidRole, Row.Value(Row.FieldIndex(AlText("sys_attach_file_rid"))).toLongLong());
  item->setData(acName, kSizeRole, size);
  // The document id and the status may be missing from a result. A negative index then gives 0 and
  // an empty status.
  const int fileId = Row.FieldIndex(AlText("sys_attach_file_iFileId"));
  item->setData(acName, kFileIdRole, fileId >= 0 ? Row.Value(fileId).toLongLong() : 0);
  const int status = Row.FieldIndex(AlText("sys_attach_file_sStatus"));
  item->setData(acName, kStatusRole, status >= 0 ? Row.Value(status).toString().trimmed() : QString());
  item->setIcon(acName, FileTypeIcon(name));
  // Comes last so that a handler finds the roles and the icon set as well.
  if (OnItemAdded) OnItemAdded(item);
  return item;
}

// The old items go before the query, so a failed query leaves an empty list.
void TVelAttachmentList::LoadList() {
  FList->clear();
  SessionParam.Clear();
  SessionParam.SetValue(AlText("sqlstr"), AlText("$sqlstr"));
  // The owner is named by the values SetOwner kept, since GlobalParam now names the attachment
  // function. BelongToTable takes no part in the condition.
  SessionParam.SetValue(AlText("wherestr"), AlText(" where sSystem = %1 and sFunction = %2 and iRid = %3")
                                                .arg(Quoted(BelongToSystem), Quoted(BelongToFunction))
                                                .arg(BelongToRid));
  SessionParam.SetValue(AlText("会话信息.操作名称"), AlText("查询"));
  Tcio_sys_data proxy(Location());
  if (proxy.query(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1) {
    if (const TVelRecordsetPtr rs = VarToRecordset(rstrs))
      for (rs->First(); !rs->Eof(); rs->Next()) AddItem(*rs);
  }
}

// Call this after SessionParam.Clear(), which would wipe the entries. The owner rid goes out under
// two keys, BelongToRid and iRid.
void TVelAttachmentList::SetOwnerEntries() {
  SessionParam.SetValue(AlText("BelongToTable"), BelongToTable);
  SessionParam.SetValue(AlText("BelongToRid"), QString::number(BelongToRid));
  SessionParam.SetValue(AlText("sSystem"), BelongToSystem);
  SessionParam.SetValue(AlText("sFunction"), BelongToFunction);
  SessionParam.SetValue(AlText("iRid"), QString::number(BelongToRid));
}

// ReadLocalFile throws EVelError for an unreadable file, before anything is sent; UploadFiles
// catches it for each file.
bool TVelAttachmentList::AddFile(const QString& FileName) {
  return AddContent(QFileInfo(FileName).fileName(), VelFileStoreClient::ReadLocalFile(FileName));
}

bool TVelAttachmentList::AddContent(const QString& Name, const QByteArray& Bytes) {
  SessionParam.Clear();
  SetOwnerEntries();
  SessionParam.SetValue(AlText("sName"), Name);
  SessionParam.SetValue(AlText("iSize"), QString::number(Bytes.size()));
  // SaveAttachment undoes this packing with UnpackNamedStream, so the two have to change together.
  SessionParam.SetValue(AlText("oContent"), PackNamedStream(Bytes, QString()));
  SessionParam.SetValue(AlText("sPerson"), GlobalParam.GetValue(AlText("用户信息.用户姓名")));
  // The dashes of the function name become path separators: "A-B" is sent as "A\B".
  SessionParam.SetValue(AlText("sPath"), QString(BelongToFunction).replace(QLatin1Char('-'), QLatin1Char('\\')));
  SessionParam.SetValue(AlText("会话信息.操作表名"), AlText("sys_attach_file"));
  SessionParam.SetValue(AlText("会话信息.操作名称"), AlText("增加"));
  Tcio_sys_file proxy(Location());
  QVariant rec;
  if (proxy.AddAttach(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rec) == 0) return false;
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  // The result is true even when no row comes back; the new attachment then shows after the next
  // LoadList.
  if (rs && !rs->IsEmpty()) {
    rs->First();
    AddItem(*rs);
  }
  return true;
}

// Sends only the document's id, with no name, size or content. Unlike AddContent it also answers
// false when the server returns no row.
bool TVelAttachmentList::AddDocument(qint64 FileId) {
  SessionParam.Clear();
  SetOwnerEntries();
  SessionParam.SetValue(AlText("iFileId"), QString::number(FileId));
  SessionParam.SetValue(AlText("会话信息.操作表名"), AlText("sys_attach_file"));
  SessionParam.SetValue(AlText("会话信息.操作名称"), AlText("增加"));
  Tcio_sys_data proxy(Location());
  QVariant rec;
  if (proxy.insert(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rec) != 1) return false;
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (!rs || rs->IsEmpty()) return false;
  rs->First();
  AddItem(*rs);
  return true;
}

void TVelAttachmentList::UploadFiles(const QStringList& Files, const QString& Title, const QString& StepText) {
  if (Files.isEmpty()) return;
  TVelProgressInfo progress;
  progress.Show(Title, Files.size(), TVelProgressStyle::psNormal, true, false);
  try {
    for (const QString& file : Files) {
      progress.SetText(StepText + file);
      if (progress.Abort()) break;
      // The inner try keeps an EVelError to its own file: it is shown, the step is counted and the
      // next file follows.
      try {
        AddFile(file);
      } catch (const EVelError& e) {
        VelDialogs::ShowWarning(e.Message());
      }
      progress.StepIt();
    }
  } catch (...) {
    // Other exceptions end the run, but the progress window has to be closed before they travel
    // on.
    progress.Hide();
    throw;
  }
  progress.Hide();
}

QStringList TVelAttachmentList::DroppedFiles(const QMimeData* Data) {
  QStringList files;
  // Folders and links that are not local files are left out, so the result may be empty;
  // UploadFiles accepts that.
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  return files;
}

void TVelAttachmentList::DeleteSelected() {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.isEmpty()) return;
  if (VelDialogs::MessageBox(AlText("是否确认删除选定的文件？"), AlText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrNo) return;
  TVelProgressInfo progress;
  // The list selected serves only for its size; its pointers go stale one by one as the loop
  // deletes items.
  progress.Show(AlText("删除"), selected.size(), TVelProgressStyle::psNormal, true, true);
  // From the last item: removing one never skips the next.
  for (int i = FList->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = FList->topLevelItem(i);
    if (!item->isSelected()) continue;
    progress.SetText(AlText("正在删除文件：") + item->text(acName));
    SessionParam.Clear();
    SessionParam.SetValue(AlText("rid"), ItemRid(item));
    SessionParam.SetValue(AlText("会话信息.操作名称"), AlText("删除"));
    SessionParam.SetValue(AlText("会话信息.操作表名"), AlText("sys_attach_file"));
    SessionParam.SetValue(AlText("BelongToTable"), BelongToTable);
    SessionParam.SetValue(AlText("BelongToRid"), QString::number(BelongToRid));
    Tcio_sys_data proxy(Location());
    // Deleting the item also takes it out of the tree. It happens only after the server has
    // agreed, so a refused attachment stays visible.
    if (proxy.delete_(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1) delete item;
    progress.StepIt();
    // Stopping keeps what is done: attachments already deleted are not brought back.
    if (progress.Abort()) break;
  }
  progress.Hide();
}

bool TVelAttachmentList::SaveAttachment(QTreeWidgetItem* Item, const QString& FileName, QString* PrivatePath) {
  const qint64 rid = ItemRid(Item);
  SessionParam.Clear();
  SessionParam.SetValue(AlText("会话信息.操作名称"), AlText("附件"));
  SessionParam.SetValue(AlText("会话信息.操作表名"), AlText("sys_attach_file"));
  SessionParam.SetValue(AlText("sqlstr"), AlText("$sqlstr"));
  SessionParam.SetValue(AlText("wherestr"), AlText(" where sys_attach_file.rid = %1").arg(rid));
  QVariant rec;
  // The lambda may run several times, once without a password and once per password entered, so it
  // builds its proxy and reads SessionParam anew each time. Refusals are shown by
  // VelCallWithFilePassword.
  const int result = VelCallWithFilePassword(
      SessionParam,
      [&] {
        Tcio_sys_data proxy(Location());
        proxy.SetSilenceMode(true);
        return proxy.query(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rec);
      },
      rstno, rststr);
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (result != 1 || !rs || rs->IsEmpty()) return false;
  rs->First();
  QString password;
  QByteArray bytes;
  // The content is the first column of the result. Fewer than 20 bytes are not unpacked, and an
  // empty file is written.
  const QByteArray packed = rs->Value(0).toByteArray();
  if (packed.size() >= 20) UnpackNamedStream(packed, password, bytes);
  try {
    // With PrivatePath given, FileName is not used. Write errors are shown here and become false,
    // so callers need no handler of their own.
    if (PrivatePath) {
      *PrivatePath = VelFileStoreClient::WritePrivateCopy(AlText("attach/%1").arg(rid), Item->text(acName), bytes);
    } else {
      VelFileStoreClient::WriteLocalFile(FileName, bytes);
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  return true;
}

void TVelAttachmentList::DownloadSelected(QWidget* Parent) {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.isEmpty()) return;
  QString folder = VelFileDialogs::FolderName(Parent, AlText("请选择保存的目录"));
  if (folder.isEmpty()) return;
  TVelProgressInfo progress;
  progress.Show(AlText("下载"), selected.size(), TVelProgressStyle::psNormal, true, true);
  for (QTreeWidgetItem* item : selected) {
    // The name from the server stays a base name inside the chosen folder.
    const QString path = QDir(folder).filePath(VelFileStoreClient::SafeBaseName(item->text(acName)));
    // A refused overwrite skips this file but still counts its step, so the progress reaches its
    // end.
    if (!VelFileStoreClient::MayReplace(path)) {
      progress.StepIt();
      continue;
    }
    progress.SetText(AlText("正在保存文件：") + path);
    // The result is not needed: SaveAttachment has shown its own message, and the run goes on with
    // the next item.
    SaveAttachment(item, path, nullptr);
    progress.StepIt();
    if (progress.Abort()) break;
  }
  progress.Hide();
}
