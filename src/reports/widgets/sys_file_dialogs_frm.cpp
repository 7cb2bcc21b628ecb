/*
 * Builds the modal dialogs for document rights, check-in notes, sharing, uploads and version
 * history. The input dialogs are filled, run and read by free functions that copy the widgets'
 * values into the caller's reference parameters only after mrOk, so a cancel leaves those
 * parameters as they were. Rights pass between forms and callers as text with one "user=rights"
 * line per user, and the grids turn that text into columns in the order of
 * VelFileStoreClient::RightNames(). The history form differs: it keeps a reference to the file
 * manager, acts on it at once and reloads its grid after a rollback or a deletion.
 */
#include "reports/widgets/sys_file_dialogs_frm.h"

#include "base/VelVariant.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "reports/widgets/VelFileManager.h"
#include "core/widgets/VelInputDialogs.h"
#include "runtime/widgets/VelLookupProvider.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Literals with Chinese text are decoded explicitly as UTF-8, so captions do not depend on the
// system's code page.
QString FdText(const char* utf8) { return QString::fromUtf8(utf8); }

// The accepted signal is bound to QDialog::accept, which is virtual: a form that overrides
// accept() gets the call and can refuse to close, as the two upload forms do. The box is a child
// of the dialog, but the caller still has to put it into a layout.
QDialogButtonBox* FdOkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(FdText("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(FdText("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// A table of users (first column) and the six rights.
QTableWidget* RightsTable(QWidget* parent) {
  // Column 0 holds the user and column c + 1 the right RightNames()[c]. SetGrant, GrantText and
  // the read-only view all count on this offset of one, so another leading column would have to be
  // followed in all three. The table starts without rows.
  auto* table = new QTableWidget(parent);
  QStringList headers{FdText("用户")};
  headers << VelFileStoreClient::RightNames();
  table->setColumnCount(headers.size());
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  return table;
}

// The rights text of one user in a text of "user=rights" lines.
QString RightsOfUser(const QString& GrantText, const QString& User) {
  // The first line whose name matches wins; later lines of the same user are not looked at. With
  // "Ann=阅读;下载;" the user "ann" gets "阅读;下载;". A line without "=" or with nothing before it is
  // passed over, and no match gives an empty text, which ticks no box.
  for (const QString& line : GrantText.split(QRegularExpression(FdText("[\\r\\n]+")), Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq > 0 && line.left(eq).trimmed().compare(User, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
  }
  return QString();
}
}  // namespace

// ---- rights --------------------------------------------------------------------------

Tfrm_sys_file_grant::Tfrm_sys_file_grant(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(FdText("文件授权"));
  resize(560, 360);
  auto* layout = new QVBoxLayout(this);
  grd_grant = RightsTable(this);
  layout->addWidget(grd_grant);
  layout->addWidget(FdOkCancel(this));
}

// Builds one row per entry of Users and looks up each one's rights in GrantText. Lines of
// GrantText for people outside Users get no row, and so are absent from what GrantText() later
// returns.
void Tfrm_sys_file_grant::SetGrant(const QStringList& Users, const QString& GrantText) {
  grd_grant->setRowCount(Users.size());
  for (int r = 0; r < Users.size(); ++r) {
    auto* name = new QTableWidgetItem(Users[r]);
    // With ItemIsEnabled alone the name can be neither edited nor selected, which matters because
    // GrantText() reads the user back from this cell.
    name->setFlags(Qt::ItemIsEnabled);
    grd_grant->setItem(r, 0, name);
    const QString rights = RightsOfUser(GrantText, Users[r]);
    for (int c = 0; c < VelFileStoreClient::RightNames().size(); ++c) {
      auto* box = new QTableWidgetItem;
      box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      // The rights text is searched for the name of the right, so the separators between the
      // rights play no part: "阅读;下载;" and "阅读;;下载;" tick the same boxes.
      box->setCheckState(rights.contains(VelFileStoreClient::RightNames()[c]) ? Qt::Checked : Qt::Unchecked);
      grd_grant->setItem(r, c + 1, box);
    }
  }
}

// Collects the ticked rights under the lower-case user name, so rows that differ only in case
// become one line. Rows "Ann" with 阅读 and "ann" with 下载 give a single line for "Ann" with both
// rights. The separate list of users keeps the row order and the first spelling, which the hash
// alone would lose.
QString Tfrm_sys_file_grant::GrantText() const {
  QStringList users;
  QHash<QString, QStringList> rights;
  for (int r = 0; r < grd_grant->rowCount(); ++r) {
    const QString user = grd_grant->item(r, 0)->text();
    if (!rights.contains(user.toLower())) users << user;
    // The reference points into the hash and may become invalid at the next insertion, so it is
    // used within this row only.
    QStringList& held = rights[user.toLower()];
    for (int c = 0; c < VelFileStoreClient::RightNames().size(); ++c)
      if (grd_grant->item(r, c + 1)->checkState() == Qt::Checked) held << VelFileStoreClient::RightNames()[c];
  }
  QString text;
  // A user without a ticked box still gets a line, with nothing but the joined empty list after
  // "=". That is how a removal of rights can be told from a user who was not offered.
  for (const QString& user : users) text += user + QLatin1Char('=') + VelFileStoreClient::JoinRights(rights.value(user.toLower())) + FdText("\r\n");
  return text;
}

// The text passed in sets the first state of the boxes, and on OK it is replaced as a whole by the
// text rebuilt from the rows.
bool EditFileGrant(const QStringList& Users, QString& GrantText) {
  Tfrm_sys_file_grant form;
  form.SetGrant(Users, GrantText);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  GrantText = form.GrantText();
  return true;
}

Tfrm_sys_file_grant_view::Tfrm_sys_file_grant_view(const QString& GrantText, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(FdText("文件权限"));
  resize(560, 320);
  auto* layout = new QVBoxLayout(this);
  grd_grant = RightsTable(this);
  // The cells below are made with default flags, which allow editing, so the whole table is locked
  // here instead of each item.
  grd_grant->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (const QString& line : GrantText.split(QRegularExpression(FdText("[\\r\\n]+")), Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(QLatin1Char('='));
    // Lines without a user name before "=" make no row. Unlike the editing form, several lines for
    // one user stay separate rows here.
    if (eq <= 0) continue;
    const int r = grd_grant->rowCount();
    grd_grant->insertRow(r);
    grd_grant->setItem(r, 0, new QTableWidgetItem(line.left(eq).trimmed()));
    for (int c = 0; c < VelFileStoreClient::RightNames().size(); ++c)
      grd_grant->setItem(r, c + 1, new QTableWidgetItem(line.mid(eq + 1).contains(VelFileStoreClient::RightNames()[c]) ? FdText("√") : QString()));
  }
  auto* close = new QPushButton(FdText("关闭"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(grd_grant);
  layout->addWidget(close, 0, Qt::AlignRight);
}

void ShowFileGrant(const QString& GrantText) {
  Tfrm_sys_file_grant_view form(GrantText);
  VelDialogs::ExecModal(&form);
}

// ---- check-in description ----------------------------------------------------------

Tfrm_sys_file_checkin::Tfrm_sys_file_checkin(QWidget* Parent) : QDialog(Parent) {
  // The check box starts unticked, so the description counts for one file unless the user asks for
  // more.
  setWindowTitle(FdText("签入说明"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(FdText("请输入本次修改的说明："), this));
  mmo_descr = new QPlainTextEdit(this);
  layout->addWidget(mmo_descr);
  chk_same = new QCheckBox(FdText("对于后续文件使用相同的修改说明"), this);
  layout->addWidget(chk_same);
  layout->addWidget(FdOkCancel(this));
}

// The text passed in is shown as the starting text. A caller that keeps its variable between files
// therefore offers the previous description again, ready to be changed.
bool InputCheckinDescription(QString& Description, bool& UseForNext) {
  Tfrm_sys_file_checkin form;
  form.mmo_descr->setPlainText(Description);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Description = form.mmo_descr->toPlainText();
  UseForNext = form.chk_same->isChecked();
  return true;
}

// ---- share ---------------------------------------------------------------------------

Tfrm_sys_file_share::Tfrm_sys_file_share(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("frm_sys_file_share"));
  setWindowTitle(FdText("分发"));
  resize(420, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(FdText("请选择需要传阅到的用户"), this));
  lst_items = new QListWidget(this);
  lst_items->setObjectName(QStringLiteral("lst_items"));
  layout->addWidget(lst_items, 1);
  auto* group = new QGroupBox(FdText("权限"), this);
  auto* boxes = new QHBoxLayout(group);
  // Each box carries the name of its right as caption, and GrantText() reads the caption back as
  // the right. A changed caption would change the text that is passed on.
  for (const QString& right : VelFileStoreClient::RightNames()) {
    auto* box = new QCheckBox(right, group);
    box->setChecked(right == FdText("阅读"));
    boxes->addWidget(box);
    chkRights << box;
  }
  layout->addWidget(group);
  // The buttons are built here and not by FdOkCancel because OK must go through btnOKClick, which
  // checks the list before it closes the form.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(FdText("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(FdText("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Replaces the list. An item made with the list as its parent joins it at once, so no separate add
// is needed. Names in Selected are matched without regard to case, and a selected name that is
// missing from Users does not appear.
void Tfrm_sys_file_share::SetUsers(const QStringList& Users, const QStringList& Selected) {
  lst_items->clear();
  for (const QString& user : Users) {
    auto* item = new QListWidgetItem(user, lst_items);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Selected.contains(user, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
  }
}

QStringList Tfrm_sys_file_share::CheckedUsers() const {
  QStringList users;
  for (int i = 0; i < lst_items->count(); ++i)
    if (lst_items->item(i)->checkState() == Qt::Checked) users << lst_items->item(i)->text();
  return users;
}

// Joins the captions of the ticked boxes in RightNames() order. Unlike the users, the rights are
// not checked on OK, so the list handed to JoinRights can be empty.
QString Tfrm_sys_file_share::GrantText() const {
  QStringList rights;
  for (QCheckBox* box : chkRights)
    if (box->isChecked()) rights << box->text();
  return VelFileStoreClient::JoinRights(rights);
}

// Without a ticked user the form stays open after the message, so a result of mrOk implies that
// CheckedUsers() is not empty.
void Tfrm_sys_file_share::btnOKClick() {
  if (CheckedUsers().isEmpty()) {
    VelDialogs::ShowInfo(FdText("请至少选择一个项目。"));
    return;
  }
  accept();
}

bool SelectShareUsers(const QStringList& Users, QStringList& Selected, QString& GrantText) {
  Tfrm_sys_file_share form;
  form.SetUsers(Users, Selected);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Selected = form.CheckedUsers();
  GrantText = form.GrantText();
  return true;
}

// ---- uploads -------------------------------------------------------------------------

Tfrm_sys_file_upload::Tfrm_sys_file_upload(const QVariant& GlobalParamstr, QWidget* Parent)
    : QDialog(Parent), FGlobalParamstr(GlobalParamstr) {
  setWindowTitle(FdText("上传文件"));
  resize(520, 360);
  auto* layout = new QVBoxLayout(this);
  lst_files = new QListWidget(this);
  // Several files can be marked at once; RemoveSelected deletes all of them after a single
  // question.
  lst_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(lst_files);
  auto* fileButtons = new QHBoxLayout;
  auto* add = new QPushButton(FdText("添加..."), this);
  auto* remove = new QPushButton(FdText("删除"), this);
  fileButtons->addWidget(add);
  fileButtons->addWidget(remove);
  fileButtons->addStretch();
  layout->addLayout(fileButtons);
  auto* approver = new QHBoxLayout;
  approver->addWidget(new QLabel(FdText("审核人员"), this));
  edt_approver = new QLineEdit(this);
  // The approver cannot be typed; the field is filled from the record picked in ChooseApprover.
  edt_approver->setReadOnly(true);
  approver->addWidget(edt_approver, 1);
  auto* choose = new QPushButton(FdText("..."), this);
  approver->addWidget(choose);
  layout->addLayout(approver);
  chk_by_name = new QCheckBox(FdText("按照文件名创建索引"), this);
  layout->addWidget(chk_by_name);
  layout->addWidget(FdOkCancel(this));
  connect(add, &QPushButton::clicked, this, [this] {
    AddFiles(VelFileDialogs::OpenFileNames(this, FdText("上传文件"), FdText("所有文件(*.*)|*.*")));
  });
  connect(remove, &QPushButton::clicked, this, &Tfrm_sys_file_upload::RemoveSelected);
  connect(choose, &QPushButton::clicked, this, &Tfrm_sys_file_upload::ChooseApprover);
}

// Skips paths already in the list, so choosing the same file twice does not upload it twice. The
// comparison is exact, including case: "a.txt" and "A.txt" are two entries.
void Tfrm_sys_file_upload::AddFiles(const QStringList& Files) {
  for (const QString& f : Files)
    if (lst_files->findItems(f, Qt::MatchExactly).isEmpty()) lst_files->addItem(f);
}

// With nothing selected the method returns before the question is asked.
void Tfrm_sys_file_upload::RemoveSelected() {
  const QList<QListWidgetItem*> chosen = lst_files->selectedItems();
  if (chosen.isEmpty() ||
      VelDialogs::MessageBox(FdText("是否确定需要删除所选文件？"), FdText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  // Deleting a QListWidgetItem also takes it out of its list. The pointers were copied beforehand,
  // so the shrinking selection does not disturb the loop.
  qDeleteAll(chosen);
}

QStringList Tfrm_sys_file_upload::Files() const {
  QStringList out;
  for (int i = 0; i < lst_files->count(); ++i) out << lst_files->item(i)->text();
  return out;
}

// Uses the first record of the lookup. If the lookup fails or brings no record, the approver
// chosen before stays in place.
void Tfrm_sys_file_upload::ChooseApprover() {
  TVelLookupProvider lookup;
  lookup.SetGlobalParamstr(FGlobalParamstr);
  lookup.SetAlwaysShowDialog(true);
  TVelRecordsetPtr rec;
  if (!lookup.Lookup(FdText("审核人员选择"), FdText("系统管理-用户档案选择"), QString(), rec) || !rec || rec->IsEmpty()) return;
  rec->First();
  // The user name may arrive under the name with the table prefix or under the bare one.
  // FieldIndex below zero means that the prefixed field is absent, and then "sUserName" is read.
  const int f = rec->FieldIndex(FdText("sys_user_sUserName"));
  edt_approver->setText(rec->AsString(f >= 0 ? FdText("sys_user_sUserName") : FdText("sUserName")));
}

// Reached from the OK button through the virtual call. Returning without QDialog::accept keeps the
// form open.
void Tfrm_sys_file_upload::accept() {
  if (lst_files->count() == 0) {
    VelDialogs::ShowInfo(FdText("请选择需要上传的文件。"));
    return;
  }
  QDialog::accept();
}

// Files works both ways: its paths fill the list at the start and on OK it receives the final
// list. The form's accept() already refuses an empty list, and the return value states the same
// rule to the caller.
bool SelectUploadFiles(const QVariant& GlobalParamstr, QStringList& Files, QString& Approver, bool& ByFileName) {
  Tfrm_sys_file_upload form(GlobalParamstr);
  form.AddFiles(Files);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Files = form.Files();
  Approver = form.edt_approver->text();
  ByFileName = form.chk_by_name->isChecked();
  return !Files.isEmpty();
}

Tfrm_sys_file_upload_dir::Tfrm_sys_file_upload_dir(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(FdText("上传目录"));
  resize(480, 160);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(FdText("目录"), this));
  edt_folder = new QLineEdit(this);
  row->addWidget(edt_folder, 1);
  auto* browse = new QPushButton(FdText("..."), this);
  row->addWidget(browse);
  layout->addLayout(row);
  chk_by_folder = new QCheckBox(FdText("按照目录结构创建索引"), this);
  chk_by_folder->setChecked(true);
  chk_subfolders = new QCheckBox(FdText("上传子目录中的内容"), this);
  chk_subfolders->setChecked(true);
  chk_by_name = new QCheckBox(FdText("按照文件名创建索引"), this);
  layout->addWidget(chk_by_folder);
  layout->addWidget(chk_subfolders);
  layout->addWidget(chk_by_name);
  layout->addWidget(FdOkCancel(this));
  connect(browse, &QPushButton::clicked, this, [this] {
    // The path typed so far is handed to the folder dialog, and an empty answer leaves it
    // unchanged.
    const QString folder = VelFileDialogs::FolderName(this, FdText("上传目录"), edt_folder->text());
    if (!folder.isEmpty()) edt_folder->setText(folder);
  });
}

// The path is trimmed for the test just as SelectUploadDirectory trims it for use, so the folder
// that was checked is the one that is read.
void Tfrm_sys_file_upload_dir::accept() {
  if (edt_folder->text().trimmed().isEmpty() || !QFileInfo(edt_folder->text().trimmed()).isDir()) {
    VelDialogs::ShowInfo(FdText("请选择一个存在的目录。"));
    return;
  }
  QDialog::accept();
}

bool SelectUploadDirectory(QString& Folder, QStringList& Files, bool& ByFolder, bool& ByFileName) {
  Tfrm_sys_file_upload_dir form;
  form.edt_folder->setText(Folder);
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  // cleanPath drops a trailing slash: "/data/docs/" becomes "/data/docs". The caller takes the
  // parent of this path to build index values, and with the slash left on, QFileInfo would treat
  // "docs" itself as the parent.
  Folder = QDir::cleanPath(form.edt_folder->text().trimmed());
  ByFolder = form.chk_by_folder->isChecked();
  ByFileName = form.chk_by_name->isChecked();
  Files.clear();
  // The filter lists plain files without hidden ones, and folders do not appear as entries. A
  // folder without such files still gives true, with Files empty.
  QDirIterator it(Folder, QDir::Files, form.chk_subfolders->isChecked() ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) Files << it.next();
  // The iterator promises no order, so the full paths are sorted to make the upload order
  // repeatable.
  Files.sort();
  return true;
}

// ---- history -------------------------------------------------------------------------

Tfrm_sys_file_history::Tfrm_sys_file_history(TVelFileManager& Manager, qint64 FileId, const QString& FileName,
                                             const QStringList& Users, TVelNotify Notify, QWidget* Parent)
    : QDialog(Parent), FUsers(Users), FNotify(std::move(Notify)), FManager(Manager), FFileId(FileId), FFileName(FileName) {
  setWindowTitle(FdText("历史版本 - ") + FileName);
  resize(620, 360);
  auto* layout = new QVBoxLayout(this);
  grd_history = new QTableWidget(this);
  grd_history->setColumnCount(4);
  grd_history->setHorizontalHeaderLabels({FdText("版本号"), FdText("修改人"), FdText("修改日期"), FdText("修改说明")});
  const int widths[] = {70, 80, 130, 185};
  for (int c = 0; c < 4; ++c) grd_history->setColumnWidth(c, widths[c]);
  grd_history->setSelectionBehavior(QAbstractItemView::SelectRows);
  grd_history->setSelectionMode(QAbstractItemView::SingleSelection);
  grd_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grd_history->verticalHeader()->hide();
  grd_history->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grd_history);
  auto* buttons = new QHBoxLayout;
  // Each caption is paired with the method its button runs. The table is local, but connect copies
  // the method pointer, so nothing refers to it after the constructor.
  const struct {
    const char* caption;
    void (Tfrm_sys_file_history::*run)();
  } commands[] = {{"打开", &Tfrm_sys_file_history::Open},
                  {"阅读", &Tfrm_sys_file_history::Read},
                  {"恢复", &Tfrm_sys_file_history::Restore},
                  {"删除", &Tfrm_sys_file_history::Delete}};
  for (const auto& c : commands) {
    auto* b = new QPushButton(FdText(c.caption), this);
    connect(b, &QPushButton::clicked, this, c.run);
    buttons->addWidget(b);
    // The restore button is found by its caption. If the caption in the table changes without this
    // text, btn_restore stays null and UpdateButtons has no button to switch.
    if (QString(FdText(c.caption)) == FdText("恢复")) btn_restore = b;
  }
  connect(grd_history, &QTableWidget::itemSelectionChanged, this, &Tfrm_sys_file_history::UpdateButtons);
  connect(grd_history, &QTableWidget::cellDoubleClicked, this, &Tfrm_sys_file_history::Open);
  buttons->addStretch();
  auto* close = new QPushButton(FdText("关闭"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  LoadHistory();
}

// Empties the grid first, so a failed query leaves no outdated versions on show. Otherwise it
// selects the first row and updates the buttons, which means that a selection made before the call
// is gone afterwards.
void Tfrm_sys_file_history::LoadHistory() {
  grd_history->setRowCount(0);
  QVariant rec;
  if (!FManager.GetHistory(FFileId, rec)) return;
  const TVelRecordsetPtr rs = VarToRecordset(rec);
  if (!rs) return;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const int r = grd_history->rowCount();
    grd_history->insertRow(r);
    // A field missing from the recordset gives an empty cell.
    const auto text = [&](const char* field) {
      return rs->FieldIndex(FdText(field)) >= 0 ? rs->AsString(FdText(field)) : QString();
    };
    grd_history->setItem(r, 0, new QTableWidgetItem(text("iVersion")));
    grd_history->setItem(r, 1, new QTableWidgetItem(text("sPerson")));
    // Ten characters keep the yyyy-MM-dd part of a longer date text; the time is appended from its
    // own field.
    grd_history->setItem(r, 2, new QTableWidgetItem(text("dTrxDate").left(10) + QLatin1Char(' ') + text("tTrxTime")));
    grd_history->setItem(r, 3, new QTableWidgetItem(text("sDescr")));
  }
  if (grd_history->rowCount() > 0) grd_history->selectRow(0);
  UpdateButtons();
}

void Tfrm_sys_file_history::UpdateButtons() {
  // The newest version is the current content: nothing to restore to.
  if (btn_restore) btn_restore->setEnabled(grd_history->currentRow() > 0);
}

// Gives 0 when no row is current or the cell holds no number. The commands act on versions above 0
// only, so 0 serves as "nothing selected".
int Tfrm_sys_file_history::SelectedVersion() const {
  const int row = grd_history->currentRow();
  return row >= 0 && grd_history->item(row, 0) ? grd_history->item(row, 0)->text().toInt() : 0;
}

void Tfrm_sys_file_history::Open() {
  if (const int v = SelectedVersion(); v > 0) FManager.OpenHistory(FFileId, v);
}

void Tfrm_sys_file_history::Read() {
  if (const int v = SelectedVersion(); v > 0) FManager.ViewHistory(FFileId, v);
}

// The row test repeats the rule of UpdateButtons, so a direct call cannot roll back to the newest
// row either. The version is read before LoadHistory, because reloading moves the selection to row
// 0 and the notice must name the version that was restored.
void Tfrm_sys_file_history::Restore() {
  const int v = SelectedVersion();
  if (v <= 0 || grd_history->currentRow() == 0 ||
      VelDialogs::MessageBox(FdText("是否需要将文件恢复到当前版本？"), FdText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  if (!FManager.Rollback(FFileId, v)) return;
  LoadHistory();
  QStringList chosen;
  if (!FUsers.isEmpty() && FNotify &&
      SelectMultipleItems(FdText("发送文件恢复通知"), FdText("请选择需要通知到的人员"), FUsers, chosen) && !chosen.isEmpty())
    FNotify(chosen, FdText("%1于%2将文件“%3”恢复到历史版本%4"), QString::number(v));
}

void Tfrm_sys_file_history::Delete() {
  const int v = SelectedVersion();
  if (v <= 0 ||
      VelDialogs::MessageBox(FdText("是否需要删除当前版本历史？"), FdText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  if (FManager.DeleteHistory(FFileId, v)) LoadHistory();
}

// The form holds Manager by reference, so it has to live until the dialog is closed.
void ShowFileHistory(TVelFileManager& Manager, qint64 FileId, const QString& FileName, const QStringList& Users,
                     Tfrm_sys_file_history::TVelNotify Notify) {
  Tfrm_sys_file_history form(Manager, FileId, FileName, Users, std::move(Notify));
  VelDialogs::ExecModal(&form);
}
