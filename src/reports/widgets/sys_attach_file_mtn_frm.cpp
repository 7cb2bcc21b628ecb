/*
 * Shows the files attached to one database record in a modal window, where the user can upload,
 * delete, read, download or rename them. ShowAttachments hands over the three parameter strings,
 * calls FormInit to bind the window to its record and load the list, then runs the dialog. The
 * attachment state sits in a TVelAttachmentList working on the window's tree, so most commands
 * forward to it and then refresh buttons and status bar. Editing properties differs: it sends the
 * update to the server here and copies the answer into the row.
 */
#include "reports/widgets/sys_attach_file_mtn_frm.h"

#include "reports/widgets/VelFileReader.h"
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
#include "reports/widgets/VelAttachmentList.h"
#include "reports/widgets/VelFileManager.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Decodes UTF-8 literals. They serve as parameter keys and field names as well as captions, so
// changing one may change what is looked up.
QString AfText(const char* utf8) { return QString::fromUtf8(utf8); }

using TAttach = TVelAttachmentList;
}  // namespace

// ---- 文件属性 ------------------------------------------------------------------------

Tfrm_sys_attach_file_gaf::Tfrm_sys_attach_file_gaf(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(AfText("文件属性"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* layout = new QFormLayout(this);
  edt_sName = new QLineEdit(this);
  // The limit counts UTF-16 units, not bytes: 255 common Chinese characters fit, though they take
  // 765 bytes in UTF-8.
  edt_sName->setMaxLength(255);
  edt_sRemark = new QLineEdit(this);
  edt_sRemark->setMaxLength(255);
  layout->addRow(AfText("文件名"), edt_sName);
  layout->addRow(AfText("备注"), edt_sRemark);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(AfText("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(AfText("取消"));
  // accept is virtual, so this connection reaches the override below and its check of the name.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(buttons);
}

// Keeps the dialog open while the name is blank; "   " is refused too. The text itself stays
// untrimmed here, so the caller trims it when reading it.
void Tfrm_sys_attach_file_gaf::accept() {
  if (edt_sName->text().trimmed().isEmpty()) {
    VelDialogs::ShowWarning(AfText("文件名不能为空。"));
    edt_sName->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- the attachment window -----------------------------------------------------------

Tfrm_sys_attach_file_mtn::Tfrm_sys_attach_file_mtn(QWidget* Parent) : QDialog(Parent) {
  resize(720, 420);
  // Without this Qt delivers neither dragEnterEvent nor dropEvent to the window.
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tbButtons = new QToolBar(this);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextOnly);
  actUpload = tbButtons->addAction(AfText("上传"));
  actDelete = tbButtons->addAction(AfText("删除"));
  actRead = tbButtons->addAction(AfText("阅读"));
  actDownload = tbButtons->addAction(AfText("下载"));
  // Not placed on the toolbar; it is reached through the context menu of the list.
  actProperty = new QAction(AfText("属性"), this);
  auto* viewMenu = new QMenu(this);
  const QStringList styles = {AfText("大图标"), AfText("小图标"), AfText("列表"), AfText("详细信息")};
  // A caption's position is its style number, from 0 for "大图标" to 3 for "详细信息", so reordering the
  // captions changes what each entry selects.
  for (int i = 0; i < styles.size(); ++i) {
    QAction* a = viewMenu->addAction(styles[i]);
    connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
  }
  // Marks "详细信息", matching the style 3 that FormInit sets. The mark stays there when another style
  // is chosen.
  viewMenu->setDefaultAction(viewMenu->actions().last());
  auto* viewButton = new QToolButton(tbButtons);
  viewButton->setText(AfText("查看"));
  viewButton->setMenu(viewMenu);
  viewButton->setPopupMode(QToolButton::InstantPopup);
  tbButtons->addWidget(viewButton);
  tbButtons->addSeparator();
  actClose = tbButtons->addAction(AfText("关闭"));
  actClose->setToolTip(AfText("关闭本操作画面"));
  layout->addWidget(tbButtons);

  lv_files = new QTreeWidget(this);
  // This object is owned by a member and the tree by its parent widget, so on destruction the list
  // object goes first, while its tree still exists.
  FAttachments = std::make_unique<TVelAttachmentList>(lv_files);
  // Qt builds the context menu from the widget's own actions, so disabling one greys it on the
  // toolbar and in the menu alike.
  lv_files->setContextMenuPolicy(Qt::ActionsContextMenu);
  lv_files->addActions({actUpload, actDelete, actRead, actDownload, actProperty});
  layout->addWidget(lv_files, 1);

  auto* status = new QStatusBar(this);
  stb_count = new QLabel(status);
  stb_size = new QLabel(status);
  stb_size->setFixedWidth(100);
  status->addWidget(stb_count, 1);
  status->addPermanentWidget(stb_size);
  layout->addWidget(status);

  connect(actUpload, &QAction::triggered, this, &Tfrm_sys_attach_file_mtn::actUploadExecute);
  connect(actDelete, &QAction::triggered, this, &Tfrm_sys_attach_file_mtn::actDeleteExecute);
  connect(actRead, &QAction::triggered, this, &Tfrm_sys_attach_file_mtn::actReadExecute);
  connect(actDownload, &QAction::triggered, this, &Tfrm_sys_attach_file_mtn::actDownloadExecute);
  connect(actProperty, &QAction::triggered, this, &Tfrm_sys_attach_file_mtn::actPropertyExecute);
  connect(actClose, &QAction::triggered, this, &QDialog::reject);
  connect(lv_files, &QTreeWidget::itemSelectionChanged, this, [this] {
    UpdateButtonState();
    UpdateStatusBar();
  });
  // The direct call bypasses the action's enabled state, hence the test. What opens is the first
  // selected row, not the item the signal carries.
  connect(lv_files, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (actRead->isEnabled()) actReadExecute();
  });
}

Tfrm_sys_attach_file_mtn::~Tfrm_sys_attach_file_mtn() = default;

// The three parameter strings must be set before this call. The owner is taken from the global
// string and the session's table name and rid, where a rid that is no number becomes 0. SetOwner
// precedes the title, which asks for the owner's function.
bool Tfrm_sys_attach_file_mtn::FormInit() {
  FAttachments->RecordParam.SetStr(RecordParam.Str());
  FAttachments->SetOwner(GlobalParam.Str(), SessionParam.GetValue(AfText("会话信息.操作表名")).toString(),
                         SessionParam.GetValue(AfText("rid")).toLongLong());
  setWindowTitle(AfText("附件 (") + FAttachments->OwnerFunction() + AfText(")"));
  SetViewStyle(3);
  LoadList();
  return true;
}

int Tfrm_sys_attach_file_mtn::FileCount() const { return FAttachments->Count(); }

void Tfrm_sys_attach_file_mtn::SetViewStyle(int Style) { FAttachments->SetViewStyle(Style); }

void Tfrm_sys_attach_file_mtn::LoadList() {
  FAttachments->LoadList();
  UpdateButtonState();
  UpdateStatusBar();
}

// New rows alter the totals without necessarily changing the selection, so the selection signal
// can't be relied on for the refresh.
void Tfrm_sys_attach_file_mtn::UploadFiles(const QStringList& Files, const QString& Title, const QString& StepText) {
  FAttachments->UploadFiles(Files, Title, StepText);
  UpdateStatusBar();
  UpdateButtonState();
}

void Tfrm_sys_attach_file_mtn::actUploadExecute() {
  const QStringList files = VelFileDialogs::OpenFileNames(this, AfText("上传"), AfText("所有文件(*.*)|*.*"));
  UploadFiles(files, AfText("上传"), AfText("正在上传文件："));
}

// Qt sends the drop only after the drag was accepted, so drags without URLs never reach dropEvent.
void Tfrm_sys_attach_file_mtn::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void Tfrm_sys_attach_file_mtn::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  UploadDropped(e->mimeData());
}

void Tfrm_sys_attach_file_mtn::UploadDropped(const QMimeData* Data) {
  UploadFiles(TVelAttachmentList::DroppedFiles(Data), AfText("正在上传文件..."), AfText("正在上传："));
}

void Tfrm_sys_attach_file_mtn::actDeleteExecute() {
  FAttachments->DeleteSelected();
  UpdateButtonState();
  UpdateStatusBar();
}

// Opens one attachment even when several are selected. SaveAttachment reports the local file
// through path, and the reader starts only if it answered true.
void Tfrm_sys_attach_file_mtn::actReadExecute() {
  const QList<QTreeWidgetItem*> selected = FAttachments->SelectedItems();
  if (selected.isEmpty()) return;
  QString path;
  if (FAttachments->SaveAttachment(selected.first(), QString(), &path)) VelReadLocalFile(path, this);
}

void Tfrm_sys_attach_file_mtn::actDownloadExecute() { FAttachments->DownloadSelected(this); }

// Edits the first selected attachment; cancelling leaves both server and row untouched.
void Tfrm_sys_attach_file_mtn::actPropertyExecute() {
  const QList<QTreeWidgetItem*> selected = FAttachments->SelectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  Tfrm_sys_attach_file_gaf gaf(this);
  gaf.edt_sName->setText(item->text(TAttach::acName));
  gaf.edt_sRemark->setText(item->text(TAttach::acRemark));
  if (VelDialogs::ExecModal(&gaf) != mrOk) return;
  TVelParameters& session = FAttachments->SessionParam;
  // The session object belongs to the attachment list and is reused, so entries of an earlier call
  // must go before this update is filled in.
  session.Clear();
  session.SetValue(AfText("sName"), gaf.edt_sName->text().trimmed());
  session.SetValue(AfText("sRemark"), gaf.edt_sRemark->text());
  session.SetValue(AfText("rid"), TAttach::ItemRid(item));
  session.SetValue(AfText("会话信息.操作表名"), AfText("sys_attach_file"));
  session.SetValue(AfText("会话信息.操作名称"), AfText("修改"));
  // Has to follow Clear and precede session.Str(), or entries it adds to the session would be
  // lost.
  FAttachments->SetOwnerEntries();
  Tcio_sys_data proxy(FAttachments->Location());
  QVariant rec;
  // An answer of 0 counts as failure and leaves the row with its old texts.
  if (proxy.update(FAttachments->GlobalParam.Str(), FAttachments->RecordParam.Str(), session.Str(), FAttachments->rstno,
                   FAttachments->rststr, rec) == 0)
    return;
  // The row shows the values the server returned rather than those typed. Without a returned
  // record it keeps its old texts, even though the update succeeded.
  if (const TVelRecordsetPtr rs = VarToRecordset(rec); rs && !rs->IsEmpty()) {
    rs->First();
    item->setText(TAttach::acName, rs->AsString(AfText("sys_attach_file_sName")));
    item->setText(TAttach::acRemark, rs->AsString(AfText("sys_attach_file_sRemark")));
    // Comes after the name is set, because the icon is chosen from the new name.
    item->setIcon(TAttach::acName, TAttach::FileIcon(item->text(TAttach::acName)));
  }
}

// Upload and close need no selection and are left alone.
void Tfrm_sys_attach_file_mtn::UpdateButtonState() {
  const bool any = !FAttachments->SelectedItems().isEmpty();
  for (QAction* a : {actDelete, actRead, actDownload, actProperty}) a->setEnabled(any);
}

// Totals cover the selection, or the whole list when nothing is selected. With sizes 100, 200 and
// 300, selecting the first and last gives "选定 2 个附件" and 400; selecting none gives "3 个附件" and
// 600.
void Tfrm_sys_attach_file_mtn::UpdateStatusBar() {
  const QList<QTreeWidgetItem*> selected = FAttachments->SelectedItems();
  qint64 total = 0;
  if (!selected.isEmpty()) {
    for (QTreeWidgetItem* item : selected) total += item->data(TAttach::acName, TAttach::kSizeRole).toLongLong();
    stb_count->setText(AfText("选定 %1 个附件").arg(selected.size()));
  } else {
    for (int i = 0; i < lv_files->topLevelItemCount(); ++i) total += lv_files->topLevelItem(i)->data(TAttach::acName, TAttach::kSizeRole).toLongLong();
    stb_count->setText(AfText("%1 个附件").arg(lv_files->topLevelItemCount()));
  }
  stb_size->setText(VelFileStoreClient::FormatFileSize(total));
}

// Panel 0 is the count; any other number answers the size.
QString Tfrm_sys_attach_file_mtn::StatusText(int Panel) const { return Panel == 0 ? stb_count->text() : stb_size->text(); }

// Blocks until the window closes. The count is read afterwards, so it reflects uploads and
// deletions made meanwhile; -1 stands for a failed FormInit.
int ShowAttachments(const QVariant& GlobalParamstr, const QVariant& RecordParamstr, const QVariant& SessionParamstr) {
  Tfrm_sys_attach_file_mtn form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetRecordParamstr(RecordParamstr);
  form.SetSessionParamstr(SessionParamstr);
  if (!form.FormInit()) return -1;
  VelDialogs::ExecModal(&form);
  return form.FileCount();
}
