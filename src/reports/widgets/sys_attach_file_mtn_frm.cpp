#include "reports/widgets/sys_attach_file_mtn_frm.h"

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
QString AfText(const char* utf8) { return QString::fromUtf8(utf8); }

enum TAttachColumn { acName, acSize, acDate, acTime, acPerson, acRemark };
constexpr int kRidRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;

// The icon of a file type, by its name alone (no file needed).
QIcon FileTypeIcon(const QString& name) {
  static QFileIconProvider provider;
  static QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  return themed.isNull() ? provider.icon(QFileIconProvider::File) : themed;
}

QString Quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), AfText("''")) + QLatin1Char('\''); }
}  // namespace

// ---- 文件属性 ------------------------------------------------------------------------

Tfrm_sys_attach_file_gaf::Tfrm_sys_attach_file_gaf(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(AfText("文件属性"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* layout = new QFormLayout(this);
  edt_sName = new QLineEdit(this);
  edt_sName->setMaxLength(255);
  edt_sRemark = new QLineEdit(this);
  edt_sRemark->setMaxLength(255);
  layout->addRow(AfText("文件名"), edt_sName);
  layout->addRow(AfText("备注"), edt_sRemark);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(AfText("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(AfText("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(buttons);
}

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
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tbButtons = new QToolBar(this);
  tbButtons->setToolButtonStyle(Qt::ToolButtonTextOnly);
  actUpload = tbButtons->addAction(AfText("上传"));
  actDelete = tbButtons->addAction(AfText("删除"));
  actRead = tbButtons->addAction(AfText("阅读"));
  actDownload = tbButtons->addAction(AfText("下载"));
  actProperty = new QAction(AfText("属性"), this);
  auto* viewMenu = new QMenu(this);
  const QStringList styles = {AfText("大图标"), AfText("小图标"), AfText("列表"), AfText("详细信息")};
  for (int i = 0; i < styles.size(); ++i) {
    QAction* a = viewMenu->addAction(styles[i]);
    connect(a, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
  }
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
  lv_files->setRootIsDecorated(false);
  lv_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lv_files->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv_files->setHeaderLabels({AfText("文件名"), AfText("大小"), AfText("上传日期"), AfText("上传时间"), AfText("上传人员"), AfText("备注")});
  const int widths[] = {240, 70, 80, 65, 65, 70};
  for (int i = 0; i < 6; ++i) lv_files->setColumnWidth(i, widths[i]);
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
  connect(lv_files, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (actRead->isEnabled()) actReadExecute();
  });
}

Tfrm_sys_attach_file_mtn::~Tfrm_sys_attach_file_mtn() = default;

QString Tfrm_sys_attach_file_mtn::Location() const { return GlobalParam.GetValue(AfText("帐套信息.帐套位置")).toString(); }

bool Tfrm_sys_attach_file_mtn::FormInit() {
  BelongToSystem = GlobalParam.GetValue(AfText("功能信息.所属系统")).toString();
  BelongToFunction = GlobalParam.GetValue(AfText("功能信息.功能名称")).toString();
  BelongToTable = SessionParam.GetValue(AfText("会话信息.操作表名")).toString();
  BelongToRid = SessionParam.GetValue(AfText("rid")).toLongLong();
  GlobalParam.SetValue(AfText("功能信息.所属系统"), AfText("系统管理"));
  GlobalParam.SetValue(AfText("功能信息.功能名称"), AfText("系统管理-附件管理"));
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(GlobalParam.Str());
  schema.Initialize();
  GlobalParam.AddParamstr(schema.GlobalParamstr());
  setWindowTitle(AfText("附件 (") + BelongToFunction + AfText(")"));
  SetViewStyle(3);
  LoadList();
  return true;
}

int Tfrm_sys_attach_file_mtn::FileCount() const { return lv_files->topLevelItemCount(); }

QList<QTreeWidgetItem*> Tfrm_sys_attach_file_mtn::SelectedItems() const {
  QList<QTreeWidgetItem*> out;
  for (int i = 0; i < lv_files->topLevelItemCount(); ++i)
    if (lv_files->topLevelItem(i)->isSelected()) out << lv_files->topLevelItem(i);
  return out;
}

void Tfrm_sys_attach_file_mtn::SetViewStyle(int Style) {
  // One list in four looks: big or small icons and a plain list without
  // the column headers, the details with them.
  lv_files->setIconSize(Style == 0 ? QSize(32, 32) : QSize(16, 16));
  lv_files->setHeaderHidden(Style != 3);
  for (int c = acSize; c <= acRemark; ++c) lv_files->setColumnHidden(c, Style != 3);
}

void Tfrm_sys_attach_file_mtn::AddItem(const TVelRecordset& Row) {
  auto* item = new QTreeWidgetItem(lv_files);
  const QString name = Row.AsString(AfText("sys_attach_file_sName"));
  const qint64 size = Row.Value(Row.FieldIndex(AfText("sys_attach_file_iSize"))).toLongLong();
  item->setText(acName, name);
  item->setText(acSize, QString::number(size));
  item->setText(acDate, Row.AsString(AfText("sys_attach_file_dTrxDate")).left(10));
  item->setText(acTime, Row.AsString(AfText("sys_attach_file_tTrxTime")));
  item->setText(acPerson, Row.AsString(AfText("sys_attach_file_sPerson")));
  item->setText(acRemark, Row.AsString(AfText("sys_attach_file_sRemark")));
  item->setData(acName, kRidRole, Row.Value(Row.FieldIndex(AfText("sys_attach_file_rid"))).toLongLong());
  item->setData(acName, kSizeRole, size);
  item->setIcon(acName, FileTypeIcon(name));
}

void Tfrm_sys_attach_file_mtn::LoadList() {
  lv_files->clear();
  SessionParam.Clear();
  SessionParam.SetValue(AfText("sqlstr"), AfText("$sqlstr"));
  SessionParam.SetValue(AfText("wherestr"), AfText(" where sSystem = %1 and sFunction = %2 and iRid = %3")
                                                .arg(Quoted(BelongToSystem), Quoted(BelongToFunction))
                                                .arg(BelongToRid));
  SessionParam.SetValue(AfText("会话信息.操作名称"), AfText("查询"));
  Tcio_sys_data proxy(Location());
  if (proxy.query(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1) {
    if (const TVelRecordsetPtr rs = VarToRecordset(rstrs))
      for (rs->First(); !rs->Eof(); rs->Next()) AddItem(*rs);
  }
  UpdateButtonState();
  UpdateStatusBar();
}

void Tfrm_sys_attach_file_mtn::SetOwnerEntries() {
  SessionParam.SetValue(AfText("BelongToTable"), BelongToTable);
  SessionParam.SetValue(AfText("BelongToRid"), QString::number(BelongToRid));
  SessionParam.SetValue(AfText("sSystem"), BelongToSystem);
  SessionParam.SetValue(AfText("sFunction"), BelongToFunction);
  SessionParam.SetValue(AfText("iRid"), QString::number(BelongToRid));
}

bool Tfrm_sys_attach_file_mtn::AddFile(const QString& FileName) {
  const QByteArray bytes = VelFileStoreClient::ReadLocalFile(FileName);
  SessionParam.Clear();
  SetOwnerEntries();
  SessionParam.SetValue(AfText("sName"), QFileInfo(FileName).fileName());
  SessionParam.SetValue(AfText("iSize"), QString::number(bytes.size()));
  SessionParam.SetValue(AfText("oContent"), PackNamedStream(bytes, QString()));
  SessionParam.SetValue(AfText("sPerson"), GlobalParam.GetValue(AfText("用户信息.用户姓名")));
  SessionParam.SetValue(AfText("sPath"), QString(BelongToFunction).replace(QLatin1Char('-'), QLatin1Char('\\')));
  SessionParam.SetValue(AfText("会话信息.操作表名"), AfText("sys_attach_file"));
  SessionParam.SetValue(AfText("会话信息.操作名称"), AfText("增加"));
  Tcio_sys_file proxy(Location());
  QVariant rec;
  if (proxy.AddAttach(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rec) == 0) return false;
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (rs && !rs->IsEmpty()) {
    rs->First();
    AddItem(*rs);
  }
  return true;
}

void Tfrm_sys_attach_file_mtn::UploadFiles(const QStringList& Files, const QString& Title, const QString& StepText) {
  if (Files.isEmpty()) return;
  TVelProgressInfo progress;
  progress.Show(Title, Files.size(), TVelProgressStyle::psNormal, true, false);
  try {
    for (const QString& file : Files) {
      progress.SetText(StepText + file);
      if (progress.Abort()) break;
      try {
        AddFile(file);
      } catch (const EVelError& e) {
        VelDialogs::ShowWarning(e.Message());
      }
      progress.StepIt();
    }
  } catch (...) {
    progress.Hide();
    throw;
  }
  progress.Hide();
  UpdateStatusBar();
  UpdateButtonState();
}

void Tfrm_sys_attach_file_mtn::actUploadExecute() {
  const QStringList files = VelFileDialogs::OpenFileNames(this, AfText("上传"), AfText("所有文件(*.*)|*.*"));
  UploadFiles(files, AfText("上传"), AfText("正在上传文件："));
}

void Tfrm_sys_attach_file_mtn::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void Tfrm_sys_attach_file_mtn::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  UploadDropped(e->mimeData());
}

void Tfrm_sys_attach_file_mtn::UploadDropped(const QMimeData* Data) {
  QStringList files;
  for (const QUrl& url : Data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  UploadFiles(files, AfText("正在上传文件..."), AfText("正在上传："));
}

void Tfrm_sys_attach_file_mtn::actDeleteExecute() {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.isEmpty()) return;
  if (VelDialogs::MessageBox(AfText("是否确认删除选定的文件？"), AfText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) == mrNo) return;
  TVelProgressInfo progress;
  progress.Show(AfText("删除"), selected.size(), TVelProgressStyle::psNormal, true, true);
  for (int i = lv_files->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = lv_files->topLevelItem(i);
    if (!item->isSelected()) continue;
    progress.SetText(AfText("正在删除文件：") + item->text(acName));
    SessionParam.Clear();
    SessionParam.SetValue(AfText("rid"), item->data(acName, kRidRole).toLongLong());
    SessionParam.SetValue(AfText("会话信息.操作名称"), AfText("删除"));
    SessionParam.SetValue(AfText("会话信息.操作表名"), AfText("sys_attach_file"));
    SessionParam.SetValue(AfText("BelongToTable"), BelongToTable);
    SessionParam.SetValue(AfText("BelongToRid"), QString::number(BelongToRid));
    Tcio_sys_data proxy(Location());
    if (proxy.delete_(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rstrs) == 1) delete item;
    progress.StepIt();
    if (progress.Abort()) break;
  }
  progress.Hide();
  UpdateButtonState();
  UpdateStatusBar();
}

bool Tfrm_sys_attach_file_mtn::SaveAttachment(QTreeWidgetItem* Item, const QString& FileName, QString* PrivatePath) {
  const qint64 rid = Item->data(acName, kRidRole).toLongLong();
  SessionParam.Clear();
  SessionParam.SetValue(AfText("会话信息.操作名称"), AfText("附件"));
  SessionParam.SetValue(AfText("会话信息.操作表名"), AfText("sys_attach_file"));
  SessionParam.SetValue(AfText("sqlstr"), AfText("$sqlstr"));
  SessionParam.SetValue(AfText("wherestr"), AfText(" where sys_attach_file.rid = %1").arg(rid));
  QVariant rec;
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
  const QByteArray packed = rs->Value(0).toByteArray();
  if (packed.size() >= 20) UnpackNamedStream(packed, password, bytes);
  try {
    if (PrivatePath) {
      *PrivatePath = VelFileStoreClient::WritePrivateCopy(AfText("attach/%1").arg(rid), Item->text(acName), bytes);
    } else {
      VelFileStoreClient::WriteLocalFile(FileName, bytes);
    }
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  return true;
}

void Tfrm_sys_attach_file_mtn::actReadExecute() {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.isEmpty()) return;
  QString path;
  if (SaveAttachment(selected.first(), QString(), &path)) VelDialogs::OpenLocalFile(path);
}

void Tfrm_sys_attach_file_mtn::actDownloadExecute() {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.isEmpty()) return;
  QString folder = VelFileDialogs::FolderName(this, AfText("请选择保存的目录"));
  if (folder.isEmpty()) return;
  TVelProgressInfo progress;
  progress.Show(AfText("下载"), selected.size(), TVelProgressStyle::psNormal, true, true);
  for (QTreeWidgetItem* item : selected) {
    // The name from the server stays a base name inside the chosen folder.
    const QString path = QDir(folder).filePath(VelFileStoreClient::SafeBaseName(item->text(acName)));
    if (!VelFileStoreClient::MayReplace(path)) {
      progress.StepIt();
      continue;
    }
    progress.SetText(AfText("正在保存文件：") + path);
    SaveAttachment(item, path, nullptr);
    progress.StepIt();
    if (progress.Abort()) break;
  }
  progress.Hide();
}

void Tfrm_sys_attach_file_mtn::actPropertyExecute() {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  Tfrm_sys_attach_file_gaf gaf(this);
  gaf.edt_sName->setText(item->text(acName));
  gaf.edt_sRemark->setText(item->text(acRemark));
  if (VelDialogs::ExecModal(&gaf) != mrOk) return;
  SessionParam.Clear();
  SessionParam.SetValue(AfText("sName"), gaf.edt_sName->text().trimmed());
  SessionParam.SetValue(AfText("sRemark"), gaf.edt_sRemark->text());
  SessionParam.SetValue(AfText("rid"), item->data(acName, kRidRole).toLongLong());
  SessionParam.SetValue(AfText("会话信息.操作表名"), AfText("sys_attach_file"));
  SessionParam.SetValue(AfText("会话信息.操作名称"), AfText("修改"));
  SetOwnerEntries();
  Tcio_sys_data proxy(Location());
  QVariant rec;
  if (proxy.update(GlobalParam.Str(), RecordParam.Str(), SessionParam.Str(), rstno, rststr, rec) == 0) return;
  if (const TVelRecordsetPtr rs = VarToRecordset(rec); rs && !rs->IsEmpty()) {
    rs->First();
    item->setText(acName, rs->AsString(AfText("sys_attach_file_sName")));
    item->setText(acRemark, rs->AsString(AfText("sys_attach_file_sRemark")));
    item->setIcon(acName, FileTypeIcon(item->text(acName)));
  }
}

void Tfrm_sys_attach_file_mtn::UpdateButtonState() {
  const bool any = !SelectedItems().isEmpty();
  for (QAction* a : {actDelete, actRead, actDownload, actProperty}) a->setEnabled(any);
}

void Tfrm_sys_attach_file_mtn::UpdateStatusBar() {
  const QList<QTreeWidgetItem*> selected = SelectedItems();
  qint64 total = 0;
  if (!selected.isEmpty()) {
    for (QTreeWidgetItem* item : selected) total += item->data(acName, kSizeRole).toLongLong();
    stb_count->setText(AfText("选定 %1 个附件").arg(selected.size()));
  } else {
    for (int i = 0; i < lv_files->topLevelItemCount(); ++i) total += lv_files->topLevelItem(i)->data(acName, kSizeRole).toLongLong();
    stb_count->setText(AfText("%1 个附件").arg(lv_files->topLevelItemCount()));
  }
  stb_size->setText(VelFileStoreClient::FormatFileSize(total));
}

QString Tfrm_sys_attach_file_mtn::StatusText(int Panel) const { return Panel == 0 ? stb_count->text() : stb_size->text(); }

int ShowAttachments(const QVariant& GlobalParamstr, const QVariant& RecordParamstr, const QVariant& SessionParamstr) {
  Tfrm_sys_attach_file_mtn form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetRecordParamstr(RecordParamstr);
  form.SetSessionParamstr(SessionParamstr);
  if (!form.FormInit()) return -1;
  VelDialogs::ExecModal(&form);
  return form.FileCount();
}
