#pragma once
// "数据转储": copies chosen tables of the logged-on suite, definition and
// rows, into a new dump file (a SQLite file made by DDL), or replaces the
// rows of chosen suite tables with those of a dump file. Works on the
// suite's database itself (its connection comes from the suite's
// config.ini), so it runs only where the suite is reached without a
// server location. Each table is copied whole or not at all.
#include "core/widgets/VelForm.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVelConnection;
class TVelDataTransfer;

class Tfrm_sys_data_transfer : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_transfer, TVelForm)

public:
  explicit Tfrm_sys_data_transfer(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_transfer() override;
  bool FormInit() override;

  // The list's columns.
  enum { colTable, colSystem, colCaption, colState, colNote };

  QTreeWidget* lvTables;
  QCheckBox* chkSelectAll;
  QPushButton* btnImport;
  QPushButton* btnExport;
  QPushButton* btnCancel;
  QPushButton* btnClose;
  QLabel* lblStatus;
  QProgressBar* prbMain;
  QMenu* pmTable;

  // The table's row, nullptr when the list has none.
  QTreeWidgetItem* Row(const QString& Table) const;
  // Ticks the rows of one system as the popup's item does.
  void SystemMenuItemClick(const QString& System, bool Checked);
  // Fills the popup's ticks from the ticked rows (before it shows).
  void pmTablePopup();

  // Copies the ticked tables into a new dump file / from a dump file into
  // the suite. The buttons ask for the file and call these.
  void ExportTo(const QString& FileName);
  void ImportFrom(const QString& FileName);

  // Called before each table starts (tests stop a run with it).
  std::function<void(const QString& Table)> OnTableStart;

private:
  void btnExportClick();
  void btnImportClick();
  void LoadTables();
  void LoadSystemMenu();
  bool AnyTicked() const;
  void RunTransfer(TVelConnection& File, bool IsExport);
  void BeginTransferState();
  void EndTransferState();
  void PaintRow(QTreeWidgetItem* Row) const;

  std::unique_ptr<TVelConnection> InternalConnection;
  TVelDataTransfer* DataTransfer = nullptr;
  QTreeWidgetItem* CurrentItem = nullptr;
  QString FSuitePath;
};
