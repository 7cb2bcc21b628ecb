/*
 * Shows the attachments of the parent's current record in a tree and runs the context-menu
 * commands on them. FormInit hands the owner's function, table and rid to FAttachments, the list
 * object behind lv_items; RefreshByWhere later moves it to another record and reloads. Whether a
 * row is being edited is kept in the item itself, under kStatusRole: actEditExecute sets it once
 * the server has agreed, actReadExecute looks at it to choose what to open, and actSubmitExecute
 * clears it after sending the working copy back. The commands share the parameter sets of
 * FAttachments, so those that fill its session set clear it first.
 */
#include "reports/widgets/sys_attachment_frm.h"

#include "reports/widgets/VelFileReader.h"
#include "actions/widgets/VelTemplateManager.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_file.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "reports/widgets/VelAttachmentList.h"
#include "reports/widgets/VelFileManager.h"
#include "runtime/widgets/VelLookupProvider.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString PaText(const char* utf8) { return QString::fromUtf8(utf8); }
using TAttach = TVelAttachmentList;
}  // namespace

Tfrm_sys_attachment::Tfrm_sys_attachment(QWidget* AOwner, bool IsMdiChild) : TVelRelChildForm(AOwner, IsMdiChild) {
  setObjectName(QStringLiteral("frm_sys_attachment"));
  setWindowTitle(PaText("附件"));
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  lv_items = new QTreeWidget(this);
  lv_items->setObjectName(QStringLiteral("lv_items"));
  FAttachments = std::make_unique<TVelAttachmentList>(lv_items);
  // Reads the status stored in the new row and writes it back through SetEditing, which also
  // colours it, so a row that arrives as "编辑" is red from the start.
  FAttachments->OnItemAdded = [this](QTreeWidgetItem* item) { SetEditing(item, IsEditing(item)); };
  layout->addWidget(lv_items, 1);
  lbl_hint = new QLabel(PaText("  请按右键进行附件的相关操作"), this);
  lbl_hint->setObjectName(QStringLiteral("lbl_hint"));
  layout->addWidget(lbl_hint);

  pm_items = new QMenu(this);
  auto add = [this](const char* caption, void (Tfrm_sys_attachment::*run)(), bool needsSelection) {
    QAction* a = pm_items->addAction(PaText(caption));
    // The handler takes a member pointer, so one wrapper serves these commands. EVelError is
    // caught here because an exception must not leave a slot into Qt's event loop; the buttons are
    // refreshed after success and failure alike.
    connect(a, &QAction::triggered, this, [this, run] {
      try {
        (this->*run)();
      } catch (const EVelError& e) {
        VelDialogs::ShowWarning(e.Message());
      }
      UpdateButtonState();
    });
    if (needsSelection) FSelectionActions << a;
  };
  add("上传", &Tfrm_sys_attachment::actUploadExecute, false);
  add("删除", &Tfrm_sys_attachment::actDeleteExecute, true);
  add("阅读", &Tfrm_sys_attachment::actReadExecute, true);
  add("下载", &Tfrm_sys_attachment::actDownloadExecute, true);
  add("刷新", &Tfrm_sys_attachment::LoadAttachments, false);
  pm_items->addSeparator();
  add("修改", &Tfrm_sys_attachment::actEditExecute, true);
  add("提交", &Tfrm_sys_attachment::actSubmitExecute, true);
  pm_items->addSeparator();
  add("从文件管理中选择...", &Tfrm_sys_attachment::actSelectFileExecute, false);
  add("按业务模板创建...", &Tfrm_sys_attachment::actTemplateExecute, false);
  pm_items->addSeparator();
  // The group is exclusive by default, so checking one style unchecks the others. The index in
  // captions is the Style number: i = 2 is "列表".
  auto* styles = new QActionGroup(this);
  const char* captions[] = {"大图标", "小图标", "列表", "详细信息"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = pm_items->addAction(PaText(captions[i]));
    a->setCheckable(true);
    styles->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
    FStyleActions << a;
  }
  lv_items->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, as for other scroll areas, and is therefore
  // mapped through the viewport and not through the tree.
  connect(lv_items, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pm_items->popup(lv_items->viewport()->mapToGlobal(at)); });
  connect(lv_items, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtonState(); });
  // A double click goes through the menu action, so it gets the same error handling and does
  // nothing while the action is disabled. The caption must stay equal to the one added above,
  // because MenuAction answers nullptr for an unknown one.
  connect(lv_items, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (MenuAction(PaText("阅读"))->isEnabled()) MenuAction(PaText("阅读"))->trigger();
  });
  // Has to come after FStyleActions is filled; before that no menu entry would be checked.
  SetViewStyle(0);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
Tfrm_sys_attachment::~Tfrm_sys_attachment() = default;

QAction* Tfrm_sys_attachment::MenuAction(const QString& Caption) const {
  for (QAction* a : pm_items->actions())
    if (a->text() == Caption) return a;
  return nullptr;
}

bool Tfrm_sys_attachment::IsEditing(const QTreeWidgetItem* Item) {
  return Item->data(TAttach::acName, TAttach::kStatusRole).toString() == PaText("编辑");
}

// Foreground is stored per column, hence the loop; an empty brush gives the cell back its normal
// text colour. IsEditing compares with the same text "编辑", so the two must change together.
void Tfrm_sys_attachment::SetEditing(QTreeWidgetItem* Item, bool Editing) {
  Item->setData(TAttach::acName, TAttach::kStatusRole, Editing ? PaText("编辑") : QString());
  for (int c = 0; c < lv_items->columnCount(); ++c) Item->setForeground(c, Editing ? QBrush(Qt::red) : QBrush());
}

bool Tfrm_sys_attachment::FormInit() {
  // A list of its own: the attachments' schema comes with the owner.
  const bool result = TVelForm::FormInit();
  const TVelParameters owner(ParentGlobalParamStr());
  // The table comes from the parent's global set, the rid from this form's session set. An empty
  // rid converts to 0, which the commands here treat as "no record".
  FAttachments->SetOwner(ParentGlobalParamStr(), owner.GetValue(PaText("数据信息.表名")).toString(),
                         TVelParameters(SessionParamstr()).GetValue(QStringLiteral("rid")).toLongLong());
  UpdateButtonState();
  return result;
}

int Tfrm_sys_attachment::FileCount() const { return FAttachments->Count(); }

void Tfrm_sys_attachment::UpdateButtonState() {
  const bool any = !FAttachments->SelectedItems().isEmpty();
  for (QAction* a : FSelectionActions) a->setEnabled(any);
}

// Takes the rid from the first foreign value and, when that is blank, from the parent's
// parameters. " 42 " becomes 42 and is loaded; "", "abc" or "0" returns early and leaves the
// previous record's rows and rid in place.
void Tfrm_sys_attachment::RefreshByWhere(const QString& Where) {
  TVelRelChildForm::RefreshByWhere(Where);
  SessionParam().AddParamstr(ParentParamStr());
  QString rid = ForeignValues().value(0).trimmed();
  if (rid.isEmpty()) rid = TVelParameters(ParentParamStr()).GetValue(QStringLiteral("rid")).toString().trimmed();
  bool ok = false;
  const qint64 value = rid.toLongLong(&ok);
  if (!ok || value <= 0) return;
  // The rid must be set before the load, since LoadAttachments checks it and reads for that
  // record.
  FAttachments->SetRid(value);
  LoadAttachments();
}

void Tfrm_sys_attachment::LoadAttachments() {
  if (FAttachments->Rid() <= 0) return;
  FAttachments->LoadList();
  UpdateButtonState();
}

void Tfrm_sys_attachment::SetViewStyle(int Style) {
  FAttachments->SetViewStyle(Style);
  if (Style >= 0 && Style < FStyleActions.size()) FStyleActions[Style]->setChecked(true);
}

// Initializes a schema for the function "系统管理-文件管理" and copies the names it yields into the shared
// global set under a suffix, e.g. "数据信息.数据名称" as "数据信息.数据名称_File". The suffix keeps the owner's
// own entries from being overwritten.
void Tfrm_sys_attachment::AddFileGlobals() {
  // The document store's names go with every later call (under "_File").
  if (FFileGlobals) return;
  // Works on a separate set, so that the changed function name does not reach the owner's globals.
  TVelParameters global(FAttachments->GlobalParam.Str());
  global.SetValue(PaText("功能信息.功能名称"), PaText("系统管理-文件管理"));
  TVelFunctionSchema files;
  files.SetGlobalParamstr(global.Str());
  files.Initialize();
  const TVelParameters values(files.GlobalParamstr());
  for (const char* name : {"数据信息.数据名称", "数据信息.唯一字符串", "数据信息.Sql字符串", "功能信息.逻辑Xml"})
    FAttachments->GlobalParam.SetValue(PaText(name) + PaText("_File"), values.GetValue(PaText(name)));
  FAttachments->GlobalParam.SetValue(PaText("功能信息.功能名称_File"), PaText("系统管理-文件管理"));
  FAttachments->GlobalParam.SetValue(PaText("会话信息.操作表名_File"), values.GetValue(PaText("数据信息.表名")));
  // Set last: if Initialize throws, the next call tries again.
  FFileGlobals = true;
}

void Tfrm_sys_attachment::UploadFiles(const QStringList& Files) {
  // Without a record or files nothing is done, not even the schema lookup that AddFileGlobals
  // would make.
  if (FAttachments->Rid() <= 0 || Files.isEmpty()) return;
  AddFileGlobals();
  FAttachments->UploadFiles(Files, PaText("上传附件..."), PaText("正在上传文件："));
  UpdateButtonState();
}

void Tfrm_sys_attachment::actUploadExecute() {
  UploadFiles(VelFileDialogs::OpenFileNames(this, PaText("上传"), PaText("所有文件(*.*)|*.*")));
}

// Qt delivers the drop only after the drag was accepted here, so content without URLs does not get
// to dropEvent.
void Tfrm_sys_attachment::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void Tfrm_sys_attachment::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  UploadFiles(TVelAttachmentList::DroppedFiles(e->mimeData()));
}

void Tfrm_sys_attachment::actDeleteExecute() { FAttachments->DeleteSelected(); }

void Tfrm_sys_attachment::actDownloadExecute() { FAttachments->DownloadSelected(this); }

void Tfrm_sys_attachment::actReadExecute() {
  const QList<QTreeWidgetItem*> selected = FAttachments->SelectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  QString path = TVelAttachmentList::WorkingCopy(item);
  // A copy being edited holds the user's changes: it is opened as it is.
  const bool editing = IsEditing(item);
  // Decides whether the file on disk is used. Editing with a copy present: kept, as fetching would
  // overwrite the changes. Editing with the copy gone, or only reading: SaveAttachment fetches it,
  // and a failure there ends the command.
  const bool keep = editing && QFileInfo::exists(path);
  if (!keep && !FAttachments->SaveAttachment(item, QString(), &path)) return;
  // A copy being edited is edited in the desktop's program; one only read
  // is shown inside the program where it can.
  if (editing)
    VelDialogs::OpenLocalFile(path);
  else
    VelReadLocalFile(path, this);
}

void Tfrm_sys_attachment::actEditExecute() {
  const QList<QTreeWidgetItem*> selected = FAttachments->SelectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  // A row already marked skips the server call and simply has its working copy opened again.
  if (!IsEditing(item)) {
    TVelParameters& session = FAttachments->SessionParam;
    // The session set is shared with the other commands; without clearing, fields of an earlier
    // one, such as the oContent of a submit, would be sent along.
    session.Clear();
    session.SetValue(QStringLiteral("rid"), TAttach::ItemRid(item));
    session.SetValue(PaText("sStatus"), PaText("编辑"));
    session.SetValue(PaText("会话信息.操作表名"), PaText("sys_attach_file"));
    session.SetValue(PaText("会话信息.操作名称"), PaText("状态设置"));
    Tcio_sys_data proxy(FAttachments->Location());
    if (proxy.update(FAttachments->GlobalParam.Str(), FAttachments->RecordParam.Str(), session.Str(), FAttachments->rstno,
                     FAttachments->rststr, FAttachments->rstrs) == 0)
      return;
    // Must precede actReadExecute, which reads the mark to open the file in the desktop's program
    // and to keep an existing copy.
    SetEditing(item, true);
  }
  actReadExecute();
}

// Sends back the working copies of the selected rows. The loop walks the whole list and steps for
// skipped rows too, because the progress total is the row count.
void Tfrm_sys_attachment::actSubmitExecute() {
  TVelProgressInfo progress;
  progress.Show(PaText("提交文件..."), lv_items->topLevelItemCount(), TVelProgressStyle::psNormal, true, true);
  for (int i = 0; i < lv_items->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_items->topLevelItem(i);
    const QString path = TVelAttachmentList::WorkingCopy(item);
    if (item->isSelected() && QFileInfo::exists(path)) {
      progress.SetText(PaText("正在同步：") + path);
      if (progress.Abort()) break;
      QByteArray bytes;
      try {
        bytes = VelFileStoreClient::ReadLocalFile(path);
      } catch (const EVelError& e) {
        // An unreadable file, for instance one locked by its editor, costs a warning and its own
        // step; the remaining rows are still sent.
        VelDialogs::ShowWarning(e.Message());
        progress.StepIt();
        continue;
      }
      TVelParameters& session = FAttachments->SessionParam;
      session.Clear();
      session.SetValue(PaText("iSize"), QString::number(bytes.size()));
      session.SetValue(PaText("oContent"), PackNamedStream(bytes, QString()));
      session.SetValue(QStringLiteral("rid"), TAttach::ItemRid(item));
      session.SetValue(PaText("iFileId"), item->data(TAttach::acName, TAttach::kFileIdRole).toLongLong());
      session.SetValue(PaText("sStatus"), QString());
      session.SetValue(PaText("会话信息.操作表名"), PaText("sys_attach_file"));
      session.SetValue(PaText("会话信息.操作名称"), PaText("修改"));
      Tcio_sys_file proxy(FAttachments->Location());
      QVariant rec;
      if (proxy.UpdateAttach(FAttachments->GlobalParam.Str(), FAttachments->RecordParam.Str(), session.Str(), FAttachments->rstno,
                             FAttachments->rststr, rec) == 1) {
        // The size shown is the one the server answers, not the local byte count. With no row in
        // the answer the old size stays.
        if (const TVelRecordsetPtr rs = VarToRecordset(rec); rs && !rs->IsEmpty()) {
          rs->First();
          const qint64 size = rs->Value(rs->FieldIndex(PaText("sys_attach_file_iSize"))).toLongLong();
          item->setText(TAttach::acSize, QString::number(size));
          item->setData(TAttach::acName, TAttach::kSizeRole, size);
        }
        // Reached only when the server answered 1. After any other answer both the mark and the
        // working copy remain, so the user's changes are still there to submit again.
        SetEditing(item, false);
        QFile::remove(path);
      }
    }
    progress.StepIt();
  }
  progress.Hide();
}

void Tfrm_sys_attachment::actSelectFileExecute() {
  if (FAttachments->Rid() <= 0) return;
  if (!LookupProvider) {
    LookupProvider = std::make_unique<TVelLookupProvider>();
    LookupProvider->SetGlobalParamstr(FAttachments->GlobalParam.Str());
  }
  TVelRecordsetPtr chosen;
  if (!LookupProvider->Lookup(PaText("文件选择"), PaText("系统管理-文件管理"), QString(), chosen) || !chosen || chosen->IsEmpty()) return;
  chosen->First();
  // Tries the column name with the table prefix first, then the plain one; a negative index means
  // the column is absent. Just the first chosen row is attached.
  int field = chosen->FieldIndex(PaText("sys_file_rid"));
  if (field < 0) field = chosen->FieldIndex(QStringLiteral("rid"));
  if (field < 0) return;
  FAttachments->AddDocument(chosen->Value(field).toLongLong());
}

void Tfrm_sys_attachment::actTemplateExecute() {
  if (FAttachments->Rid() <= 0) return;
  if (!TemplateManager) {
    // The templates are looked up for the owner's system and function, set in a separate copy of
    // the globals. The manager is built on first use and kept afterwards.
    TVelParameters global(FAttachments->GlobalParam.Str());
    global.SetValue(PaText("功能信息.所属系统"), FAttachments->OwnerSystem());
    global.SetValue(PaText("功能信息.功能名称"), FAttachments->OwnerFunction());
    TemplateManager = std::make_unique<TVelTemplateManager>();
    TemplateManager->SetGlobalParamStr(global.Str());
    TemplateManager->Initialize();
  }
  QString templateName;
  QVariant content;
  if (!TemplateManager->Select(templateName, content)) return;
  const QFileInfo info(templateName);
  // The user edits the name without its ending, which is put back below: for "a.b.docx" the box
  // offers "a.b", and entering "c" gives "c.docx".
  QString name = info.completeBaseName();
  if (!InputTextBox(PaText("新建附件"), PaText("请输入文件名:"), name, 0, false)) return;
  if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
  AddFileGlobals();
  if (!FAttachments->AddContent(name, content.toByteArray())) return;
  if (VelDialogs::MessageBox(PaText("文件创建完成，是否需要立即编辑该文件？"), PaText("提示"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  // Finds the new row by name, ignoring case, and makes it the sole selection, because
  // actEditExecute works on the first selected row.
  for (int i = 0; i < lv_items->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_items->topLevelItem(i);
    if (item->text(TAttach::acName).compare(name, Qt::CaseInsensitive) != 0) continue;
    lv_items->clearSelection();
    item->setSelected(true);
    actEditExecute();
    return;
  }
}
