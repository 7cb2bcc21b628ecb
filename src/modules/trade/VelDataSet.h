#pragma once
// In-memory tables that load from and save to text. TVelCSVDataSet reads
// and writes the comma-separated files a handheld terminal exchanges with
// the desktop (its description file "interface.txt" too):
// - line 1 names the columns, every further line is one record, values
//   separated by "," without quoting; each column is a text of at most 255
//   characters;
// - values are read trimmed; one comma ending a line is ignored; a short
//   line leaves its last columns Null; a line with more values than the
//   title is refused with its line number;
// - a value holding ",", CR or LF cannot travel in this form, so writing
//   one is refused with its row and column;
// - files are written in GB18030 without a byte-order mark, every line
//   ended by CR LF; they are read in GB18030 unless a UTF-8 or UTF-16
//   byte-order mark says otherwise.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QStringList>
#include <memory>

class TVelKeyValues;

class TVelDataSet {
public:
  TVelDataSet();
  virtual ~TVelDataSet();
  TVelDataSet(const TVelDataSet&) = delete;
  TVelDataSet& operator=(const TVelDataSet&) = delete;

  // The table itself: insertion order kept, filter and sort by its texts.
  const TVelRecordsetPtr& DataSet() const { return FDataSet; }
  // Deletes every record; the columns stay.
  void Clear();
  virtual void LoadFromStrings(const QStringList& Strings);
  virtual void SaveToStrings(QStringList& Strings) const;
  // The file's lines (encoding as above) into LoadFromStrings.
  void LoadFromFile(const QString& FileName);
  // SaveToStrings into the file, replacing any file of that name.
  void SaveToFile(const QString& FileName) const;
  // SaveToStrings joined with CR LF / the text's lines into LoadFromStrings.
  QString Text() const;
  void SetText(const QString& Value);

protected:
  TVelRecordsetPtr FDataSet;
};

class TVelCSVDataSet : public TVelDataSet {
public:
  TVelCSVDataSet();
  ~TVelCSVDataSet() override;

  // A 255-character text column named Caption, filled from FieldName when
  // rows are copied in through SetRecordset.
  void AddField(const QString& Caption, const QString& FieldName);
  // Opens the table with the columns added so far (no rows).
  void CreateDataSet();
  const TVelKeyValues& Mappings() const { return *FMappings; }

  bool IncludeTitle() const { return FIncludeTitle; }
  void SetIncludeTitle(bool Value) { FIncludeTitle = Value; }

  void LoadFromStrings(const QStringList& Strings) override;
  void SaveToStrings(QStringList& Strings) const override;

  // The inner table.
  TVelRecordsetPtr Recordset() const { return FDataSet; }
  // Appends every row of Source (in view order): column i from the source
  // field that mapping i names; a missing source field leaves it Null.
  void SetRecordset(const TVelRecordset& Source);

  // The text of a value as this form writes it: dates "yyyy-MM-dd" (with
  // " hh:mm:ss" when the time is not midnight), numbers in plain decimals.
  static QString ValueText(const QVariant& Value);

private:
  std::unique_ptr<TVelKeyValues> FMappings;
  bool FIncludeTitle = true;
};

// Splits one line of the form: at every comma, each value trimmed of
// blanks and control characters, one final comma ignored.
QStringList VelCsvSplitLine(const QString& Line);
// The text of a file in GB18030, or as its byte-order mark says.
QString VelDecodeTextFile(const QByteArray& Bytes);
