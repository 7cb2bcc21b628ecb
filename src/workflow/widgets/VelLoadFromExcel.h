#pragma once
// Imports into a function's list through the data loader window ("数据装入"):
//
// - TVelLoadFromExcel (装入): rows of a workbook, each inserted through the
//   function's data accessor in silent mode (the service's message goes to
//   the row's "装入状态"), a step of rows to a call of the service; a
//   stored row joins the function's grid. Its
//   "涂抹" handler updates the record the business server locates by the
//   unique key ("记录定位") with the fields the user chose. Descendants
//   override ImportRecord.
// - TVelLoadFromXml (XML装入): records of an XML file (any root, one record
//   per child, one field per grandchild named without the table prefix),
//   each stored through the data service's "load".
//
// Every value the action's button gives (its session values) reaches every
// imported record.
#include "core/VelParameters.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/sys_data_loader_frm.h"

#include <memory>

class TVELDBGrids;
class TVelDataAccessor;

// The loader of one press of an import action: the action's pointer to it
// is set for the run and cleared however the run ends.
class TVelLoaderRun {
public:
  explicit TVelLoaderRun(Tfrm_sys_data_loader*& Slot) : FSlot(Slot) { FSlot = &FLoader; }
  ~TVelLoaderRun() { FSlot = nullptr; }
  TVelLoaderRun(const TVelLoaderRun&) = delete;
  TVelLoaderRun& operator=(const TVelLoaderRun&) = delete;
  Tfrm_sys_data_loader& Loader() { return FLoader; }

private:
  Tfrm_sys_data_loader*& FSlot;
  Tfrm_sys_data_loader FLoader;
};

class TVelLoadFromExcel : public TVelActionButton {
  VEL_CLASS(TVelLoadFromExcel, TVelActionButton)

public:
  TVelLoadFromExcel();
  ~TVelLoadFromExcel() override;
  void Initialize() override;
  TVelActionResult Execute(QVariant& rec) override;

  // The loader's row handlers ("装入", "涂抹"); public for the loader's
  // owners that reuse them.
  void LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  void UpdateRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  // "装入" of a step of rows in one call of the data service (LoadRows):
  // each row's session values made as LoadRow makes them (a row whose
  // value its element refuses keeps that reason and is not sent); the
  // stored records join the function's grid together.
  void LoadRows(std::deque<TVelLoadRow>& Rows);
  Tfrm_sys_data_loader* Loader() const { return frm_sys_data_loader; }

protected:
  // True when "装入" sends its rows a step at a time through LoadRows: for
  // this class itself. Descendants override ImportRecord, so they get one
  // row at a time unless they say otherwise.
  virtual bool ImportsRowsTogether() const;
  QString GetGrantName() const override { return QStringLiteral("装入"); }
  bool GetEnabled() const override { return true; }
  // Stores the record of the session values; false with the service's
  // message when it refuses.
  virtual bool ImportRecord(QString& ErrorText);
  // The session values of a row: the button's values, then the row's under
  // their element's field name (a full name of the default data object
  // becomes the field name; other names stay), then OnGetParameter's.
  void RowSession(const TVelParameters& LoadParam);
  // The data accessor on this action's parameter sets, in silent mode.
  void UseAccessor();

  QString TableName;
  TVelParameters FAdditionalParam;
  std::unique_ptr<TVelDataAccessor> FDataAccessor;
  Tfrm_sys_data_loader* frm_sys_data_loader = nullptr;
};

// TVelPivotLoadFromExcel (装入 of a pivot maintenance screen): the loader
// shows the screen's own columns; each sheet row stores one record per
// filled pivot cell (group values, the cell's pivot value, its value in
// the display column), taken into the screen's records. The layout comes
// from the session values "PivotConfig_*" the screen gives its actions.
class TVelPivotLoadFromExcel : public TVelActionButton {
  VEL_CLASS(TVelPivotLoadFromExcel, TVelActionButton)

public:
  TVelPivotLoadFromExcel();
  ~TVelPivotLoadFromExcel() override;
  void Initialize() override;
  TVelActionResult Execute(QVariant& rec) override;
  void LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  Tfrm_sys_data_loader* Loader() const { return frm_sys_data_loader; }
  // Reads "PivotConfig_*" of the session values.
  void ReadPivotConfig();
  const QStringList& GroupByColumns() const { return FGroupByColumns; }
  const QStringList& PivotMappings() const { return FPivotMappings; }

protected:
  QString GetGrantName() const override { return QStringLiteral("装入"); }
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
  TVelParameters FAdditionalParam;
  std::unique_ptr<TVelDataAccessor> FDataAccessor;
  QStringList FGroupByColumns;
  QStringList FPivotMappings;  // grid field = pivot value
  QString FPivotColumn;
  QString FDisplayColumn;
  Tfrm_sys_data_loader* frm_sys_data_loader = nullptr;
};

// A grid definition of the columns a grid control shows (its own check and
// row-number columns and hidden helper columns left out).
std::unique_ptr<TVelGridInfo> VelGridInfoOfControl(const TVELDBGrids* Grid);

class TVelLoadFromXml : public TVelActionButton {
  VEL_CLASS(TVelLoadFromXml, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The open handler: the file the user chooses into the loader's grid.
  void OpenXml(TVELDBGrids* Grid);
  // Reads FileName into the grid: one row per record, fields matched as
  // "<table>_" + element name; a field still Null gets 0 (numbers), false
  // (yes/no) or an empty text. Raises the parser's error.
  void ReadXmlFile(const QString& FileName, TVELDBGrids* Grid);
  void LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  Tfrm_sys_data_loader* Loader() const { return frm_sys_data_loader; }

protected:
  QString GetGrantName() const override { return QStringLiteral("装入"); }
  bool GetEnabled() const override { return true; }
  // One row through the data service's "load": the insert named, the row's
  // values without the table prefix (after the window's values when
  // asked); false with the service's message.
  bool LoadThroughService(const TVelParameters& LoadParam, bool WithWindowValues, QString& ErrorMsg);

  QString TableName;
  Tfrm_sys_data_loader* frm_sys_data_loader = nullptr;
};

// TVelLoadFromAccess (Access装入): one table of a database file into the
// loader (columns matched by the list's captions, "找不到列 … 是否继续？"),
// each row stored through "load". A .mdb that is an SQLite file is read
// from a private copy, so the user's file is never written; a file of the
// old Jet format is refused with a message (reading it needs a converter
// this program does not bring yet).
class TVelLoadFromAccess : public TVelLoadFromXml {
  VEL_CLASS(TVelLoadFromAccess, TVelLoadFromXml)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // The open handler: the file the user chooses.
  void OpenDatabase(TVELDBGrids* Grid);
  // Reads a table of FileName into the grid (Table empty: the only one,
  // else the user's choice through SelectLoadTable).
  void ReadDatabaseFile(const QString& FileName, TVELDBGrids* Grid, QString Table = QString());
  void LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  // True for a file of the old Jet/ACE format.
  static bool IsJetFile(const QString& FileName);
};

// The name of a row value without the table prefix: a name that contains
// "<table>_" (lower case) loses as many leading characters.
QString VelStripTablePrefix(const QString& Name, const QString& Table);
