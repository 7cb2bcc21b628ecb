#pragma once
// The spreadsheet readers of the data loader: one sheet of a workbook read
// into the loader's recordset. The caller creates the reader for the
// file's extension, names the columns it needs (caption and full field
// name), calls Prepare, GetSheets, sets ActiveSheetName, asks
// GetMissingColumns and loads with LoadData.
//
// Row 1 holds the headers, from column A up to the first empty one; data
// rows follow from row 2 up to the first empty row. A header names a
// field by a required column's caption or by its full name. A value its
// field refuses (or a text longer than the field) marks the row in
// "LoadStatus" ("第 %d 行 %s 列“%s”：%s") and the row is listed in
// RefusedRows; nothing is cut or dropped in silence.
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class TVelXlsxReader;

using TVelImportProgressEvent = std::function<void(const QString& Msg, int Position, int Max)>;

class TVelBaseDataImport {
public:
  explicit TVelBaseDataImport(const QString& AFileName);
  virtual ~TVelBaseDataImport();
  TVelBaseDataImport(const TVelBaseDataImport&) = delete;
  TVelBaseDataImport& operator=(const TVelBaseDataImport&) = delete;

  // The captions of the required columns the active sheet lacks (by
  // caption and by full name), joined by ", "; empty when none is missing.
  virtual QString GetMissingColumns();
  // Opens the workbook; raises EVelError with the reason.
  virtual void Prepare() {}
  // Appends the names of the workbook's sheets in tab order.
  virtual void GetSheets(QStringList& SheetNames) { Q_UNUSED(SheetNames); }
  // Appends the rows of the active sheet to the dataset (its fields are
  // the caller's full names; others are left alone).
  virtual void LoadData(TVelRecordset& DataSet);

  void AddColumn(const QString& Caption, const QString& FullName);
  QString FileName() const { return FFileName; }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  void SetOnProgress(TVelImportProgressEvent Value) { FOnProgress = std::move(Value); }
  QString ActiveSheetName() const { return FActiveSheetName; }
  void SetActiveSheetName(const QString& Value);

  // After LoadData: the rows marked while reading (bookmark -> text) and a
  // note on rows left unread after an empty one (empty when none).
  const QHash<TVelBookmark, QString>& RefusedRows() const { return FRefusedRows; }
  QString Notice() const { return FNotice; }

  // The text the reader puts on a refused cell: "第 %d 行 %s 列“%s”：%s".
  static QString CellMessage(int Row, const QString& Column, const QString& Header, const QString& Reason);

protected:
  void DoProgress(const QString& Msg, int Position, int Max);
  // The sheet's rows: restart at row 1, then the next row holding a value
  // (its number from 1, its cells from column A); false at the end.
  virtual void RewindSheet() = 0;
  virtual bool ReadRow(int& Row, QVector<QVariant>& Cells) = 0;

private:
  QStringList Header();
  bool FCancel = false;
  TVelImportProgressEvent FOnProgress;
  QString FFileName;
  QVector<QPair<QString, QString>> FRequiredColumns;  // caption, full name
  QString FActiveSheetName;
  QStringList FColNames;  // read once per sheet
  QHash<TVelBookmark, QString> FRefusedRows;
  QString FNotice;
};

// .xls workbooks (the binary format), read through libfreexl.
class TVelExcelDataImport : public TVelBaseDataImport {
public:
  explicit TVelExcelDataImport(const QString& AFileName);
  ~TVelExcelDataImport() override;
  void Prepare() override;
  void GetSheets(QStringList& SheetNames) override;

protected:
  void RewindSheet() override;
  bool ReadRow(int& Row, QVector<QVariant>& Cells) override;

private:
  const void* FHandle = nullptr;
  QStringList FSheets;
  unsigned FRows = 0;
  unsigned short FColumns = 0;
  unsigned FNextRow = 0;
};

// .xlsx workbooks, read through TVelXlsxReader.
class TVelExcel2007DataImport : public TVelBaseDataImport {
public:
  explicit TVelExcel2007DataImport(const QString& AFileName);
  ~TVelExcel2007DataImport() override;
  void Prepare() override;
  void GetSheets(QStringList& SheetNames) override;

protected:
  void RewindSheet() override;
  bool ReadRow(int& Row, QVector<QVariant>& Cells) override;

private:
  std::unique_ptr<TVelXlsxReader> FReader;
};

// The reader for a file by its extension (".xls", ".xlsx", capitals
// ignored); raises "无法进行当前格式的文件导入。" for any other.
std::unique_ptr<TVelBaseDataImport> VelCreateDataImport(const QString& FileName);
