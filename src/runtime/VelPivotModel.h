#pragma once
// The records of one table kept as a cross table: one row per combination
// of group-by values, one column per pivot value; each cell lists the
// display values of the records whose group-by values match its row and
// whose pivot values match its column. The model keeps the grid's dataset
// (the window shows it as it is), the records themselves and which record
// lies in which cell, and answers the record actions as their data
// repository. It holds no widget: the grid that shows it answers the few
// questions of IVelPivotGrid (current cell, selected block, a record choice).
#include "definitions/VelDataRepository.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TVelGridInfo;
class TVelParameters;

// One pivot column: its title, its grid field and, per pivot field, the
// value the column stands for.
class TVelPivotColumnInfo {
public:
  TVelPivotColumnInfo(QString AColumnCaption, QString AColumnFieldName, QString APivotValue);
  QVariant GetValue(const QString& Name) const;
  void SetValue(const QString& Name, const QVariant& Value);
  bool HasValue(const QString& Name) const;
  const QString& ColumnCaption() const { return FColumnCaption; }
  const QString& ColumnFieldName() const { return FColumnFieldName; }
  const QString& PivotValue() const { return FPivotValue; }

private:
  QHash<QString, QVariant> FValues;  // by the pivot field's folded name
  QString FColumnFieldName;
  QString FPivotValue;
  QString FColumnCaption;
};

// One record placed in a cell.
struct TVelRidMapping {
  int RowId = 0;
  QString ColumnFieldName;
  int Rid = 0;
};

// What the model asks of the grid showing its dataset.
class IVelPivotGrid {
public:
  virtual ~IVelPivotGrid() = default;
  // The field of the grid's current cell; empty when no cell is selected.
  virtual QString SelectedField() const = 0;
  // The selection as row ids and pivot column fields (every pairing is a
  // selected cell); false when nothing is selected.
  virtual bool SelectedCells(QList<int>& RowIds, QStringList& Fields) = 0;
  // Lets the user pick one of several records (a cell holding more than
  // one); true with the chosen record's view row.
  virtual bool ChooseRecord(const TVelRecordsetPtr& Records, int& Row) = 0;
};

class TVelPivotModel : public IVelDataRepository {
public:
  TVelPivotModel();
  ~TVelPivotModel() override;

  // ---- parameters -----------------------------------------------------
  // Reads the function parameters through Param ("显示字段", "分组字段",
  // "多栏字段", "计算字段" split at ";", and the four query and dictionary
  // names) and checks them; raises the message of the first one missing.
  void LoadParameters(const std::function<QString(const QString&)>& Param, const QString& ATableName);

  QString TableName;
  QString DisplayField;
  QStringList GroupByFields, PivotFields, CalcFields;
  QString GroupByValueQueryLogic, PivotValueQueryLogic, PivotValueDataDic, GridMenuValueQueryLogic;
  // True: records are shown in their cells but not remembered there, so no
  // cell offers a record to act on.
  bool ReadOnlyPivot = false;
  // Called after the grid's rows or cells changed.
  std::function<void()> OnChanged;
  IVelPivotGrid* Grid = nullptr;

  // ---- columns ----------------------------------------------------------
  // Builds the grid layout from the function's grid: the group-by and calc
  // columns, one column per pivot value (display field + "_" + value,
  // titled by Caption, "\" → "|" without one), then the hidden "__row_id__",
  // "hBegValue" and "hEndValue"; a fresh empty grid dataset with those
  // fields. Raises on a column missing from Grid and on a repeated value.
  void BuildColumns(const TVelGridInfo& GridInfo, const QStringList& PivotValues,
                    const std::function<QString(const QString&)>& Caption = {});
  static QString DefaultPivotCaption(const QString& PivotValue);
  const TVelGridInfo* InnerGridInfo() const { return FInnerGridInfo.get(); }
  const std::vector<std::unique_ptr<TVelPivotColumnInfo>>& PivotColumnInfos() const { return FColumns; }
  TVelPivotColumnInfo* FindPivotColumn(const QString& FieldName) const;
  bool IsPivotColumn(const QString& FieldName) const { return FindPivotColumn(FieldName) != nullptr; }
  QString GetPivotValue(const QString& FieldName) const;
  bool IsGroupByField(const QString& Name) const { return GroupByFields.contains(Name, Qt::CaseInsensitive); }
  bool IsCalcField(const QString& Name) const { return CalcFields.contains(Name, Qt::CaseInsensitive); }

  // ---- rows and cells -----------------------------------------------------
  // The grid's dataset: the window attaches this very recordset.
  const TVelRecordsetPtr& GridData() const { return FGridData; }
  // Adds one row per group-by record (every field the grid has copied) and
  // marks the cells outside each row's "hBegValue".."hEndValue". Answers the
  // message to show when the records lack a group-by field (no row added).
  QString LoadGroupByRows(const TVelRecordsetPtr& Rows);
  int CurrentRowId() const;
  int RowIdAt(int ViewRow) const;
  bool LocateRow(int RowId);
  int ViewRowOfRowId(int RowId) const;
  // False for group-by and calc fields and for cells outside their row's
  // validity range (the current row without ViewRow).
  bool IsCellEditable(const QString& FieldName) const;
  bool IsCellEditableAt(int ViewRow, const QString& FieldName) const;
  QString CellText(int RowId, const QString& FieldName) const;
  const QSet<QString>& InvalidCells() const { return FInvalidCells; }
  static QString CellKey(int RowId, const QString& FieldName);
  int InnerRowId() const { return FInnerRowId; }

  // ---- records ------------------------------------------------------------
  const TVelRecordsetPtr& InnerDataSet() const { return FInnerDataSet; }
  QList<TVelRidMapping> RidMappings() const;
  // The record ids of one cell, in the order they were placed.
  QList<int> CellRids(int RowId, const QString& FieldName) const;
  // Name less a leading "<table>_" (capitals ignored).
  QString ShortFieldName(const QString& Name) const;
  // The current row's group-by and calc values and the column's pivot
  // values, under their short names; Empty unless FieldName is a pivot column.
  QVariant GetCellParamStr(const QString& FieldName) const;
  // Every field of the record with that id, under its full and its short
  // name; Empty when the record is not shown.
  QVariant GetRecordParamStr(int Id) const;
  // Fills Session with what the pivot record actions read: the selected
  // cell's values, the table, the group-by, pivot and display fields and
  // the column → pivot value lines (each line ending in CR LF).
  void AddPivotSessionParameters(TVelParameters& Session) const;

  // ---- IVelDataRepository --------------------------------------------------
  bool AddToRepository(const QVariant& rec) override;
  bool UpdateToRepository(const QVariant& rec) override;
  bool RemoveFromRepository(int Id) override;
  bool HasRepositoryItemSelected() override;
  bool GetSelectedRepositoryIds(QList<int>& Ids) override;
  bool GetRepositoryParameters(QVariant& ParamStr) override;
  bool GetRepositoryParametersById(int Id, QVariant& ParamStr) override;
  void ClearRepository() override;

private:
  int FindGroupRow(const TVelRecordset& Rec) const;
  int AppendGroupRow(const TVelRecordset& Rec);
  void Place(const TVelRecordset& Rec);
  int RidOf(const TVelRecordset& Rec) const;
  int InnerRowOf(int Id) const;
  void Changed() const;

  std::unique_ptr<TVelGridInfo> FInnerGridInfo;
  std::vector<std::unique_ptr<TVelPivotColumnInfo>> FColumns;
  QHash<QString, int> FColumnIndex;  // folded field name → FColumns index
  TVelRecordsetPtr FGridData;
  TVelRecordsetPtr FInnerDataSet;
  int FInnerRowId = 0;
  QSet<QString> FInvalidCells;  // folded cell keys
  // Which record lies where: per folded cell key its record ids in order,
  // per record id its cell.
  QHash<QString, QList<int>> FCellRids;
  QHash<int, TVelRidMapping> FRidCells;
  QList<int> FRidOrder;
};

// The pivot values of a day range: "yyyy-MM-dd" for every day from Begin to
// End, leaving out the days IsWorkDay refuses when WorkDaysOnly.
QStringList VelPivotDays(const QDate& Begin, const QDate& End, bool WorkDaysOnly,
                         const std::function<bool(const QDate&)>& IsWorkDay);
// The title of a day column: the weekday ("一".."日") and CR LF when
// ShowWeek, then the day of month (the value's last two characters).
QString VelPivotDayCaption(const QString& PivotValue, bool ShowWeek);
// Monday to Friday.
bool VelIsWeekDay(const QDate& Day);
