/*
 * Copies chosen tables between the suite's own database and a database file, in either direction.
 * FormInit opens the suite's connection and fills the list; the check boxes say what to copy, and
 * ExportTo and ImportFrom prepare the file side before both hand over to RunTransfer.
 * InternalConnection stays null where the suite is not reached directly, and both then return at
 * once. The copying runs on the GUI thread: its callbacks call processEvents, and DataTransfer
 * points to the running transfer so that 取消 can reach it.
 */
#include "admin/widgets/sys_data_transfer_frm.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/VelServeLock.h"
#include "dorvane/schema/VelDataTransfer.h"
#include "dorvane/schema/VelDatabaseSchemaReader.h"
#include "platform/ado/VelMdbStaging.h"
#include "platform/ado/VelConnection.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace SysDataTransferFrm {

QString Dt(const char* utf8) { return QString::fromUtf8(utf8); }

// Tables that never leave the suite: passwords and who is logged on.
bool Hidden(const QString& table) {
  // Names ending in __vel_new are left out as well. LoadTables is where this is asked, so a hidden
  // table has no row that could be ticked.
  return table.compare(QLatin1String("sys_credential"), Qt::CaseInsensitive) == 0 ||
         table.compare(QLatin1String("sys_logon"), Qt::CaseInsensitive) == 0 || table.endsWith(QLatin1String("__vel_new"), Qt::CaseInsensitive);
}

// A row belongs to each system its "所属系统" names (capitals aside).
bool OfSystem(const QTreeWidgetItem* row, int column, const QString& system) {
  // The separator must be the one LoadTables joins with. Whole names are compared: "Sales, Stock"
  // matches "stock" but not "Sto".
  return row->text(column).split(QStringLiteral(", "), Qt::SkipEmptyParts).contains(system, Qt::CaseInsensitive);
}

// A file that cannot be opened gives an empty head, which then fails the signature test in
// ImportFrom.
QByteArray FileHead(const QString& fileName, int size) {
  QFile f(fileName);
  return f.open(QIODevice::ReadOnly) ? f.read(size) : QByteArray();
}

// PostgreSQL is handled as the SQL Server kind and any other engine as the Access kind, which is
// also the kind RunTransfer gives the dump file.
TVelDatabaseKind KindOf(const TVelConnection& c) { return c.Engine() == TVelDbEngine::dePostgreSQL ? dbkSqlServer : dbkAccess; }

// The Jet provider is named for SQLite files too: ImportFrom uses this string for a copy whose
// head it has checked to be "SQLite format 3".
QString FileConnectionString(const QString& file) { return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file; }

}  // namespace SysDataTransferFrm

using SysDataTransferFrm::Dt;

Tfrm_sys_data_transfer::Tfrm_sys_data_transfer(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(Dt("数据转储"));
  auto* layout = new QVBoxLayout(this);
  lvTables = new QTreeWidget(this);
  lvTables->setHeaderLabels({Dt("表名"), Dt("所属系统"), Dt("表描述"), Dt("转储状态"), Dt("转储说明")});
  lvTables->setRootIsDecorated(false);
  lvTables->setAllColumnsShowFocus(true);
  lvTables->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvTables->setContextMenuPolicy(Qt::CustomContextMenu);
  for (const auto& [column, width] : {std::pair{colTable, 150}, {colSystem, 100}, {colCaption, 200}, {colState, 80}, {colNote, 120}})
    lvTables->setColumnWidth(column, width);
  lvTables->header()->setStretchLastSection(true);
  layout->addWidget(lvTables);

  auto* buttons = new QHBoxLayout;
  chkSelectAll = new QCheckBox(Dt("全选"), this);
  buttons->addWidget(chkSelectAll);
  buttons->addStretch();
  btnImport = new QPushButton(Dt("导入"), this);
  btnExport = new QPushButton(Dt("导出"), this);
  btnCancel = new QPushButton(Dt("取消"), this);
  btnCancel->setVisible(false);
  btnClose = new QPushButton(Dt("关闭"), this);
  for (QPushButton* b : {btnImport, btnExport, btnCancel, btnClose}) buttons->addWidget(b);
  layout->addLayout(buttons);

  auto* status = new QHBoxLayout;
  lblStatus = new QLabel(this);
  prbMain = new QProgressBar(this);
  prbMain->setFixedWidth(400);
  prbMain->setVisible(false);
  status->addWidget(lblStatus, 1);
  status->addWidget(prbMain);
  layout->addLayout(status);

  pmTable = new QMenu(this);
  connect(pmTable, &QMenu::aboutToShow, this, &Tfrm_sys_data_transfer::pmTablePopup);
  // A scroll area reports this position in coordinates of its viewport, so the viewport and not
  // the tree maps it to the screen.
  connect(lvTables, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmTable->popup(lvTables->viewport()->mapToGlobal(at)); });
  connect(chkSelectAll, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < lvTables->topLevelItemCount(); ++i) lvTables->topLevelItem(i)->setCheckState(colTable, on ? Qt::Checked : Qt::Unchecked);
  });
  connect(btnExport, &QPushButton::clicked, this, &Tfrm_sys_data_transfer::btnExportClick);
  connect(btnImport, &QPushButton::clicked, this, &Tfrm_sys_data_transfer::btnImportClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // DataTransfer is null except while RunTransfer works. This is only a request; the copying
    // ends when the transfer or the loop over the tables notices it.
    if (DataTransfer) DataTransfer->SetCancel(true);
  });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  resize(720, 480);
}

Tfrm_sys_data_transfer::~Tfrm_sys_data_transfer() = default;

bool Tfrm_sys_data_transfer::FormInit() {
  if (!TVelForm::FormInit()) return false;
  // The window works on the database itself: only where the suite is
  // reached without a server.
  if (!GlobalParam->GetValue(Dt("帐套信息.帐套位置")).toString().trimmed().isEmpty()) {
    // The window still opens, but with both buttons off and no connection to the database.
    VelDialogs::ShowInfo(Dt("当前功能只能在服务器端运行。"));
    btnImport->setEnabled(false);
    btnExport->setEnabled(false);
    return true;
  }
  // The suite's own database, as the business server of this program
  // finds it (the suite's config.ini).
  std::optional<TVelSuiteInfo> suite;
  // An EVelError here is treated like a suite that was not found and leads to the same message.
  try {
    suite = VelDorvane::InstalledSuite(*GlobalParam);
  } catch (const EVelError&) {
  }
  if (!suite) {
    VelDialogs::ShowInfo(Dt("当前功能只能在服务器端运行。"));
    btnImport->setEnabled(false);
    btnExport->setEnabled(false);
    return true;
  }
  // Kept for ImportFrom, which needs the folder to see whether a server is using the suite.
  FSuitePath = suite->Folder;
  InternalConnection = TVelConnection::Open(suite->ConnectionString, suite->OpenOptions);
  // The list has to come first, as the menu is built from the texts of its system column.
  LoadTables();
  LoadSystemMenu();
  return true;
}

void Tfrm_sys_data_transfer::LoadTables() {
  lvTables->setUpdatesEnabled(false);
  lvTables->clear();
  QStringList tables;
  TVelDatabaseSchemaReader(*InternalConnection).GetTableNames(tables, false);
  tables.sort(Qt::CaseInsensitive);
  // The systems and captions of each table, as the suite's data
  // definitions name them.
  QHash<QString, QPair<QStringList, QStringList>> described;
  const TVelRecordsetPtr datas = InternalConnection->QueryNative(Dt("SELECT sTableName, sSystem, sCaption FROM sys_data ORDER BY rid"));
  for (int r = 0; r < datas->RecordCount(); ++r) {
    // The lower-case key brings together definitions whose table names differ only in capitals.
    // Several definitions of one table are merged without repeats: (T, S, A) and (t, S, B) give
    // the system S and the captions A and B.
    auto& [systems, captions] = described[datas->TextAt(r, 0).toLower()];
    const QString system = datas->TextAt(r, 1), caption = datas->TextAt(r, 2);
    if (!system.isEmpty() && !systems.contains(system)) systems << system;
    if (!caption.isEmpty() && !captions.contains(caption)) captions << caption;
  }
  for (const QString& table : tables) {
    if (SysDataTransferFrm::Hidden(table)) continue;
    // A table without a definition gets two empty lists: it is shown with blank columns, and no
    // menu entry ticks it.
    const auto d = described.value(table.toLower());
    auto* row = new QTreeWidgetItem(lvTables, {table, d.first.join(Dt(", ")), d.second.join(Dt(", ")), QString(), QString()});
    row->setCheckState(colTable, Qt::Unchecked);
  }
  lvTables->setUpdatesEnabled(true);
}

void Tfrm_sys_data_transfer::LoadSystemMenu() {
  pmTable->clear();
  QStringList systems;
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i) {
    // Of two spellings that differ only in capitals the first gets the menu entry; OfSystem
    // ignores capitals too, so that entry serves both.
    for (const QString& text : lvTables->topLevelItem(i)->text(colSystem).split(QStringLiteral(", "), Qt::SkipEmptyParts))
      if (!systems.contains(text, Qt::CaseInsensitive)) systems << text;
  }
  for (const QString& system : systems) {
    QAction* item = pmTable->addAction(system);
    item->setCheckable(true);
    // triggered is not emitted by setChecked, so pmTablePopup and SystemMenuItemClick can set the
    // marks without coming back here.
    connect(item, &QAction::triggered, this, [this, system](bool on) { SystemMenuItemClick(system, on); });
  }
}

// Rows can also be ticked directly in the list, so the marks are worked out anew at each opening.
// One ticked table is enough to mark its system; it does not take all of them.
void Tfrm_sys_data_transfer::pmTablePopup() {
  for (QAction* item : pmTable->actions()) {
    bool ticked = false;
    for (int i = 0; i < lvTables->topLevelItemCount() && !ticked; ++i) {
      const QTreeWidgetItem* row = lvTables->topLevelItem(i);
      ticked = row->checkState(colTable) == Qt::Checked && SysDataTransferFrm::OfSystem(row, colSystem, item->text());
    }
    item->setChecked(ticked);
  }
}

// A table of several systems follows the latest click: with T in A and B, taking the mark off A
// unticks T even if B was marked. The next opening of the menu shows the result.
void Tfrm_sys_data_transfer::SystemMenuItemClick(const QString& System, bool Checked) {
  for (QAction* item : pmTable->actions())
    if (item->text().compare(System, Qt::CaseInsensitive) == 0) item->setChecked(Checked);
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvTables->topLevelItem(i);
    if (SysDataTransferFrm::OfSystem(row, colSystem, System)) row->setCheckState(colTable, Checked ? Qt::Checked : Qt::Unchecked);
  }
}

// Capitals are ignored; a table that is not listed, such as a hidden one, gives null.
QTreeWidgetItem* Tfrm_sys_data_transfer::Row(const QString& Table) const {
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
    if (lvTables->topLevelItem(i)->text(colTable).compare(Table, Qt::CaseInsensitive) == 0) return lvTables->topLevelItem(i);
  return nullptr;
}

bool Tfrm_sys_data_transfer::AnyTicked() const {
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i)
    if (lvTables->topLevelItem(i)->checkState(colTable) == Qt::Checked) return true;
  return false;
}

void Tfrm_sys_data_transfer::btnExportClick() {
  if (!AnyTicked()) {
    VelDialogs::ShowInfo(Dt("请选择需要进行数据导出的表。"));
    return;
  }
  const QString proposed = QDir::homePath() + Dt("/数据转储-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + Dt(".mdb");
  QString file = VelFileDialogs::SaveFileName(this, Dt("导出"), Dt("Access数据库|*.mdb"), proposed);
  if (file.isEmpty()) return;
  // The extension is added before the test for an existing file, so the question is about the name
  // that will be written: "dump" is tested as "dump.mdb".
  if (QFileInfo(file).suffix().isEmpty()) file += Dt(".mdb");
  if (QFileInfo::exists(file) &&
      VelDialogs::MessageBox(Dt("文件 ") + file + Dt(" 已经存在，是否替换？"), Dt("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
    return;
  try {
    ExportTo(file);
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_sys_data_transfer::btnImportClick() {
  if (!AnyTicked()) {
    VelDialogs::ShowInfo(Dt("请选择需要进行数据导入的表。"));
    return;
  }
  const QString file = VelFileDialogs::OpenFileName(this, Dt("导入"), Dt("Access数据库(*.mdb)|*.mdb"));
  if (file.isEmpty()) return;
  try {
    ImportFrom(file);
  } catch (const EVelError& e) {
    VelDialogs::ShowInfo(e.Message());
  }
}

void Tfrm_sys_data_transfer::ExportTo(const QString& FileName) {
  if (!InternalConnection) return;
  // The rows go into a new file under a temporary name (only the owner
  // may read it); it takes the chosen name when the run ends.
  const QFileInfo target(FileName);
  // The temporary file lies in the target's own folder because a rename cannot be relied on across
  // file systems. For dump.mdb its name begins with ".dump.mdb." and ends in random characters.
  QTemporaryFile part(target.absolutePath() + Dt("/.") + target.fileName() + Dt(".XXXXXX"));
  if (!part.open()) throw EVelError(Dt("无法创建文件 %1。").arg(FileName));
  part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Closed so that the connection can open the file by its name; the object still deletes the file
  // if the export ends with an exception.
  part.close();
  {
    // The connection lives only in this block, so it is gone before the file is renamed.
    std::unique_ptr<TVelConnection> file = TVelConnection::Open(SysDataTransferFrm::FileConnectionString(part.fileName()));
    RunTransfer(*file, true);
  }
  // Up to this step a file that already has the chosen name is untouched, so an exception before
  // it leaves that file as it was.
  if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
    throw EVelError(Dt("无法写入文件 %1。").arg(FileName));
  // The file now belongs to the user under its new name, so the temporary object must no longer
  // try to remove anything.
  part.setAutoRemove(false);
}

void Tfrm_sys_data_transfer::ImportFrom(const QString& FileName) {
  if (!InternalConnection) return;
  // The format is told by content and not by extension, since both kinds are chosen as .mdb.
  const bool legacy = TVelMdbStaging::IsJetFile(FileName);
  if (!legacy && !SysDataTransferFrm::FileHead(FileName, 16).startsWith("SQLite format 3"))
    throw EVelError(Dt("“%1”不是可以读取的数据库文件。").arg(FileName));
  // No server may serve the suite while its rows are replaced.
  const TVelServeLock importing(FSuitePath, TVelServeLock::lmClear);
  if (!FSuitePath.isEmpty() && importing.Busy()) throw EVelError(Dt("帐套正在由服务器使用，不能导入数据。"));
  // A private copy: the user's file is only read. A dump of the old Access
  // format is read from the copy of its tables the staging program makes.
  if (legacy) {
    // Declared before the connection, so the connection is destroyed first, while the staged copy
    // it reads still exists.
    TVelMdbStaging staging;
    staging.Stage(FileName, [this](qint64 done, qint64 total) {
      lblStatus->setText(Dt("正在读取 Access 数据库 (%1 / %2)").arg(done).arg(total));
    });
    std::unique_ptr<TVelConnection> file = staging.Open();
    RunTransfer(*file, false);
    return;
  }
  // The directory deletes itself with the copy at the end of the function; the connection is
  // declared later and so is closed before that.
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("dump.db"));
  if (!dir.isValid() || !QFile::copy(FileName, copy)) throw EVelError(Dt("无法读取文件“%1”。").arg(FileName));
  // QFile::copy takes over the permissions of the source, so the copy of a read-only file could
  // not be opened for writing without this.
  QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  std::unique_ptr<TVelConnection> file = TVelConnection::Open(SysDataTransferFrm::FileConnectionString(copy));
  RunTransfer(*file, false);
}

// The callbacks of the transfer process clicks, and a second run started that way would share
// DataTransfer and CurrentItem with the first. The three buttons are therefore off until
// EndTransferState.
void Tfrm_sys_data_transfer::BeginTransferState() {
  btnImport->setEnabled(false);
  btnExport->setEnabled(false);
  btnClose->setEnabled(false);
  btnCancel->setVisible(true);
  prbMain->setVisible(true);
}

void Tfrm_sys_data_transfer::EndTransferState() {
  btnImport->setEnabled(true);
  btnExport->setEnabled(true);
  btnClose->setEnabled(true);
  btnCancel->setVisible(false);
  lblStatus->clear();
  prbMain->setVisible(false);
}

// The look is derived from the state text, so this must be called after each change of that
// column, and the texts must equal those RunTransfer sets. An empty state and 已取消 get the normal
// colour.
void Tfrm_sys_data_transfer::PaintRow(QTreeWidgetItem* Row) const {
  const QString state = Row->text(colState);
  const QBrush colour = state == Dt("转储成功") ? QBrush(Qt::darkGreen) : state == Dt("转储失败") ? QBrush(Qt::red) : palette().windowText();
  QFont font = lvTables->font();
  font.setBold(state == Dt("正在转储"));
  for (int c = 0; c < lvTables->columnCount(); ++c) {
    Row->setForeground(c, colour);
    Row->setFont(c, font);
  }
}

void Tfrm_sys_data_transfer::RunTransfer(TVelConnection& File, bool IsExport) {
  BeginTransferState();
  // The destructor undoes the running state on each way out, an exception included. The transfer
  // is a local of this method, so DataTransfer would otherwise keep pointing to a dead object.
  struct Restore {
    Tfrm_sys_data_transfer* f;
    ~Restore() {
      f->EndTransferState();
      f->DataTransfer = nullptr;
      f->CurrentItem = nullptr;
    }
  } restore{this};
  // The results of the former run are cleared in all rows, not just in the ticked ones, so that
  // old and new results do not mix.
  for (int i = 0; i < lvTables->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvTables->topLevelItem(i);
    row->setText(colState, QString());
    row->setText(colNote, QString());
    PaintRow(row);
  }
  TVelConnection& suite = *InternalConnection;
  // The first connection and kind are the source, the second the destination; an import swaps the
  // two sides.
  TVelDataTransfer transfer = IsExport ? TVelDataTransfer(suite, SysDataTransferFrm::KindOf(suite), File, dbkAccess)
                                       : TVelDataTransfer(File, dbkAccess, suite, SysDataTransferFrm::KindOf(suite));
  // An import keeps the suite's own definitions and replaces the rows.
  transfer.KeepDestinationDefinition = !IsExport;
  DataTransfer = &transfer;
  // A log text goes into the note of the table being copied and replaces the one before it.
  transfer.SetOnLog([this](const QString& text, TVelLogLevel) {
    if (CurrentItem) CurrentItem->setText(colNote, text);
    QApplication::processEvents();
  });
  transfer.SetOnProgress([this](int position, int max, const QString& text) {
    lblStatus->setText(text);
    // A maximum of 0 would turn the bar into a busy indicator, so it is at least 1, and the
    // position is capped to it: position 7 of 0 is shown as 1 of 1.
    prbMain->setMaximum(std::max(max, 1));
    prbMain->setValue(std::min(position, std::max(max, 1)));
    QApplication::processEvents();
  });
  int successes = 0, failures = 0;
  bool stopped = false;
  for (int i = 0; i < lvTables->topLevelItemCount() && !stopped; ++i) {
    QTreeWidgetItem* row = lvTables->topLevelItem(i);
    if (row->checkState(colTable) == Qt::Checked) {
      CurrentItem = row;
      row->setText(colState, Dt("正在转储"));
      PaintRow(row);
      if (OnTableStart) OnTableStart(row->text(colTable));
      int count = 0;
      // Three results are possible. A failed table is counted and the loop goes on with the next;
      // a cancelled one ends the loop and enters neither count, which is why Cancelled is asked
      // before a failure is assumed.
      if (transfer.Transfer(row->text(colTable), count)) {
        row->setText(colState, Dt("转储成功"));
        row->setText(colNote, Dt("已转储 %1 条数据").arg(count));
        ++successes;
      } else if (transfer.Cancelled()) {
        row->setText(colState, Dt("已取消"));
        stopped = true;
      } else {
        // The note keeps the error the transfer logged.
        row->setText(colState, Dt("转储失败"));
        ++failures;
      }
      PaintRow(row);
    }
    // Reads the request itself: a click handled while a table was just finishing with success
    // would not show in the result of Transfer, and the loop would go on to the next table.
    stopped = stopped || transfer.Cancel();
    QApplication::processEvents();
  }
  VelDialogs::ShowInfo(Dt("数据导出完成，成功 %1 笔，失败 %2 笔。").arg(successes).arg(failures));
}
