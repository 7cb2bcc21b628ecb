#pragma once
// The in-memory recordset that stands in for the disconnected ADO recordset:
// typed fields with sizes, Null, append/edit/post/delete, a cursor with
// First/Next/Eof/Bof/RecNo, bookmarks, ADO-style Filter and Sort texts,
// copies, and a versioned, bounds-checked binary persistence.
//
// A recordset travels inside a QVariant as a shared pointer
// (TVelRecordsetPtr); whoever holds the variant keeps it alive.
#include "platform/ado/VelPodArray.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

enum class TVelFieldType : quint8 {
  ftUnknown = 0,
  ftString = 1,      // text in the ANSI code page (held as QString)
  ftWideString = 2,  // Unicode text
  ftSmallint = 3,    // 16-bit integer
  ftInteger = 4,     // 32-bit integer
  ftLargeint = 5,    // 64-bit integer
  ftFloat = 6,       // double
  ftCurrency = 7,    // money, held as double
  ftBCD = 8,         // exact decimal, held as its canonical decimal text
  ftBoolean = 9,
  ftDate = 10,       // QDate
  ftTime = 11,       // QTime
  ftDateTime = 12,   // QDateTime
  ftBlob = 13,       // QByteArray
  ftMemo = 14,       // long ANSI text (held as QString)
  ftWideMemo = 15,   // long Unicode text
  ftGuid = 16,       // text "{xxxxxxxx-...}"
};

// Name of a field type as written in documents and error texts ("ftString").
QString VelFieldTypeName(TVelFieldType t);
bool VelFieldTypeIsText(TVelFieldType t);
bool VelFieldTypeIsNumeric(TVelFieldType t);

struct TVelFieldDef {
  QString Name;
  TVelFieldType DataType = TVelFieldType::ftUnknown;
  int Size = 0;  // characters for text fields, 0 elsewhere
  bool Required = false;
};

enum class TVelDataSetState { dsBrowse, dsEdit, dsInsert };

// A bookmark names a row for as long as the row exists, whatever the
// filter and sort do to its position.
using TVelBookmark = quint64;

class TVelRecordset;
using TVelRecordsetPtr = std::shared_ptr<TVelRecordset>;

class TVelRecordset {
public:
  TVelRecordset();
  ~TVelRecordset();
  TVelRecordset(const TVelRecordset&) = delete;
  TVelRecordset& operator=(const TVelRecordset&) = delete;

  static TVelRecordsetPtr Create() { return std::make_shared<TVelRecordset>(); }

  // ---- fields --------------------------------------------------------
  // Fields may be added while the recordset holds no rows.
  int AddField(const QString& name, TVelFieldType type, int size = 0, bool required = false);
  int FieldCount() const { return int(R().FFields.size()); }
  const TVelFieldDef& FieldDef(int index) const;
  const QVector<TVelFieldDef>& FieldDefs() const { return R().FFields; }
  // Index of the field of that name, capitals ignored; -1 when missing.
  int FieldIndex(const QString& name) const;
  bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
  // Index of the field of that name; raises EVelError when missing.
  int FieldByName(const QString& name) const;
  // The same look-ups for a Latin-1 name (a column name written in the
  // code), without making a QString of it.
  int FieldIndex(QLatin1StringView name) const;
  int FieldByName(QLatin1StringView name) const;
  QStringList FieldNames() const;

  // ---- cursor --------------------------------------------------------
  // Counts and positions follow the current filter and sort.
  int RecordCount() const { return int(R().FView.size()); }
  bool IsEmpty() const { return R().FView.empty(); }
  void First();
  void Last();
  void Next();
  void Prior();
  void MoveBy(int distance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  // 1-based position of the current row in the view; 0 when there is none.
  int RecNo() const;
  void SetRecNo(int recNo);

  TVelBookmark Bookmark() const;
  bool BookmarkValid(TVelBookmark bm) const;
  // Moves to the row; false (cursor unchanged) when it is not in the view.
  bool GotoBookmark(TVelBookmark bm);
  // The bookmark of a row of the view (0-based); 0 outside the view.
  TVelBookmark BookmarkAt(int viewRow) const;
  // Where a bookmarked row stands in the view (0-based); -1 when it is not
  // in the view. Without filter and sort a binary search, else a scan.
  int ViewRowOf(TVelBookmark bm) const;

  // Finds the first row (in view order) whose field equals value (texts
  // compared ignoring capitals when caseInsensitive) and moves there.
  bool Locate(const QString& fieldName, const QVariant& value, bool caseInsensitive = true);
  bool Locate(const QStringList& fieldNames, const QVariantList& values, bool caseInsensitive = true);

  // ---- values of the current row (or of the edit buffer) --------------
  // Null comes back as VarNull(); a field of no current row raises.
  QVariant Value(int field) const;
  QVariant Value(const QString& fieldName) const { return Value(FieldByName(fieldName)); }
  bool IsNull(int field) const;
  bool IsNull(const QString& fieldName) const { return IsNull(FieldByName(fieldName)); }
  QString AsString(int field) const;
  QString AsString(const QString& fieldName) const { return AsString(FieldByName(fieldName)); }
  qint64 AsInteger(int field) const;
  qint64 AsInteger(const QString& fieldName) const { return AsInteger(FieldByName(fieldName)); }
  double AsFloat(int field) const;
  double AsFloat(const QString& fieldName) const { return AsFloat(FieldByName(fieldName)); }
  bool AsBoolean(int field) const;
  bool AsBoolean(const QString& fieldName) const { return AsBoolean(FieldByName(fieldName)); }
  QDateTime AsDateTime(int field) const;
  QDateTime AsDateTime(const QString& fieldName) const { return AsDateTime(FieldByName(fieldName)); }

  // Value of any row of the view, without moving the cursor (0-based).
  QVariant ValueAt(int viewRow, int field) const;

  // ---- typed reads of any row of the view (0-based), without a QVariant --
  // Each reads a cell as the As… read of the current row would (Null gives
  // 0, false, the empty text or an invalid date); a row or field outside
  // raises EVelListError, as ValueAt does.
  bool IsNullAt(int viewRow, int field) const;
  QString TextAt(int viewRow, int field) const;
  qint64 IntegerAt(int viewRow, int field) const;
  double FloatAt(int viewRow, int field) const;
  bool BooleanAt(int viewRow, int field) const;
  QDate DateAt(int viewRow, int field) const;
  QDateTime DateTimeAt(int viewRow, int field) const;
  // The bytes of a cell (a blob's own; other values as QVariant gives them).
  QByteArray BytesAt(int viewRow, int field) const;
  // The characters of a text cell where they lie: false (View untouched)
  // for Null and for a cell kept in another form. The view is valid until
  // the recordset next changes.
  bool TextViewAt(int viewRow, int field, QStringView& View) const;
  // The characters of a cell: where they lie when TextViewAt gives them,
  // else TextAt's text kept in Owned. Valid while both stay unchanged.
  QStringView TextViewOr(int viewRow, int field, QString& Owned) const;
  // The UTF-8 bytes of a text cell kept as UTF-8 (the texts of a database
  // read, or of a recordset that keeps them): false (Bytes untouched) for
  // Null, a null text and a cell kept in another form. Valid until the
  // recordset next changes.
  bool Utf8At(int viewRow, int field, QByteArrayView& Bytes) const;
  // The length (in UTF-16 units) of the text of a cell Utf8At gives, as
  // TextAt would give it, without decoding it: false (Length untouched)
  // where Utf8At gives false.
  bool Utf8TextLengthAt(int viewRow, int field, qsizetype& Length) const;
  // The number of a cell kept as an integer: false (Value untouched) for
  // Null and for a cell kept in another form.
  bool IntegerCellAt(int viewRow, int field, qint64& Value) const;
  // The number of a cell kept as a float (float and currency fields): false
  // (Value untouched) for Null and for a cell kept in another form.
  bool FloatCellAt(int viewRow, int field, double& Value) const;
  // Whether two cells of a text field certainly hold the same value (both
  // Null, or equal texts as kept): a cheap test for rows that repeat the
  // one before. False for other fields and whenever it cannot tell.
  bool SameTextAt(int viewRowA, int viewRowB, int field) const;

  // Grows with every change of fields, rows, values, filter or sort (cursor
  // moves are no change), so an index kept over the rows can tell it is
  // stale.
  quint64 ChangeStamp() const { return FChangeStamp; }

  // ---- grids and footers ----------------------------------------------
  // Sum of the non-Null cells of a numeric or yes/no field over the view,
  // with their count in *count.
  double ViewSum(int field, int* count = nullptr) const;
  // A field added to a recordset that may already hold rows (column by
  // column, so a large recordset costs one array): every row gets value
  // (Null when invalid). Only in browse state.
  int AddFilledField(const QString& name, TVelFieldType type, int size, const QVariant& value);
  void SetFieldRequired(int field, bool required);
  // Writes one cell of a view row straight into its column, converted to
  // the field's type (Empty and Null make it Null). The view keeps its rows
  // and order until the next filter, sort or Post. Only in browse state.
  void SetCellValue(int viewRow, int field, const QVariant& value);

  // ---- editing --------------------------------------------------------
  TVelDataSetState State() const { return FState; }
  // Starts a new row (all Null) that Post adds at the end.
  void Append();
  void Edit();
  // Writes into the edit buffer, converted to the field's type. Empty and
  // Null both make the field Null. Raises EVelConvertError when the value
  // does not convert, EVelError when not editing.
  void SetValue(int field, const QVariant& value);
  void SetValue(const QString& fieldName, const QVariant& value) { SetValue(FieldByName(fieldName), value); }
  void Post();
  void Cancel();
  // Deletes the current row; the cursor moves to the next row (or the last).
  void Delete();
  // Deletes the rows at these view positions in one pass (positions outside
  // the view are ignored); the cursor then stands on the first row.
  void DeleteRows(const std::vector<int>& viewRows);
  // Appends and posts one row, values in field order (missing ones Null).
  void AppendRecord(const QVariantList& values);
  // Appends rows whose values already have their fields' types (Null as an
  // invalid QVariant), as a database read produces them; the cursor then
  // stands on the first row. Only in browse state.
  void LoadRows(std::vector<QVector<QVariant>>&& rows);
  // The same one row at a time, then EndLoad (the view and the cursor).
  void LoadRow(QVector<QVariant>&& values);
  void EndLoad();
  // The same cell by cell, for readers that fill many rows: one Load… call
  // per field in field order, then LoadEndRow; EndLoad at the end (it drops
  // a row left unfinished by an error). The typed calls store straight into
  // the field's column when it holds that kind of value (LoadInteger:
  // integer fields, LoadFloat: float and currency, LoadText/LoadUtf8: texts,
  // ftBCD and ftGuid); anything else goes in as LoadValue would take it.
  void ReserveRows(qsizetype rows);
  void LoadNull();
  void LoadInteger(qint64 value);
  void LoadFloat(double value);
  void LoadText(QStringView text);
  // UTF-8 bytes, read exactly as QString::fromUtf8 reads them.
  void LoadUtf8(const char* utf8, qsizetype size);
  // The text fields of a recordset without rows keep the bytes LoadUtf8
  // gives them as they are, as a database read keeps them (a copy of such
  // cells then decodes nothing); a text given as UTF-16 turns its field
  // back to UTF-16.
  void KeepUtf8Texts();
  void LoadValue(const QVariant& value);
  void LoadEndRow();
  // For the readers of this library (VelRecordsetColumn.h): the column of a
  // field, to push one cell per field straight into; once the rows are in,
  // LoadEndDirectRows with their number gives them their bookmarks.
  struct Column;
  Column& LoadTarget(int field);
  void LoadEndDirectRows(size_t rows);
  // Removes every row; fields stay.
  void EmptyDataSet();

  // ---- filter and sort ------------------------------------------------
  // ADO-style filter text: comparisons (= <> < > <= >=, LIKE with % or *),
  // "IS NULL"/"= NULL", AND/OR/NOT and brackets; texts compare ignoring
  // capitals. An empty text shows every row. Raises EVelError on a text
  // that does not parse (the filter is then unchanged).
  void SetFilter(const QString& filter);
  QString Filter() const { return R().FFilterText; }
  // "a ASC , b DESC": stable, Null first. Empty text restores row order.
  void SetSort(const QString& sort);
  QString Sort() const { return R().FSortText; }

  // ---- copies -------------------------------------------------------
  // A deep copy of fields, every row, filter and sort; cursor at the first row.
  TVelRecordsetPtr Clone() const;
  // Only the field definitions, no rows.
  TVelRecordsetPtr CloneStructure() const;
  // Replaces this recordset's fields and rows by a deep copy of another's.
  void CopyFrom(const TVelRecordset& other);

  // ---- persistence --------------------------------------------------
  // Every row (whatever the filter), with filter and sort texts. See
  // docs/recordset-format.md.
  QByteArray SaveToBytes() const;
  // Raises EVelStreamError on a malformed or truncated stream; never
  // allocates more than the stream can describe.
  static TVelRecordsetPtr LoadFromBytes(const QByteArray& bytes);

  // Converts a value to what a field of that type holds; raises EVelConvertError.
  static QVariant ConvertForField(TVelFieldType type, const QVariant& value, const QString& fieldName);

  // A parsed filter condition (internal to the filter parser).
  struct FilterNode;

private:
  int RowCount() const { return int(R().FIds.size()); }
  int CurrentRow() const { return R().FView[size_t(FCursor)]; }
  Column& LoadColumn();
  void DropPartialRow();
  void RebuildView(TVelBookmark keep = 0);
  bool RowMatchesFilter(int row) const;
  bool EvalFilter(const FilterNode& node, int row) const;
  int RowIndexOfBookmark(TVelBookmark bm) const;
  void CheckBrowse(const char* op) const;
  const Column& CellColumn(int viewRow, int field, size_t& row) const;
  void IndexFields();

  // Fields, rows, filter and sort. Copies of a recordset (Clone, CopyFrom)
  // share them until one of the two changes: every change goes through W(),
  // which first takes a copy of its own while another recordset shares them.
  struct TData {
    QVector<TVelFieldDef> FFields;
    // Field look-up by name: a hash of each name with capitals folded, and
    // an open-addressed table of field numbers (-1 free), made per field list.
    std::vector<quint32> FFieldHashes;
    std::vector<int> FFieldSlots;
    std::vector<Column> FColumns;     // one per field, each with one cell per row
    TVelPodArray<TVelBookmark> FIds;  // per row, growing with the row order
    int FLoadField = 0;               // the field the next Load… call fills
    TVelPodArray<int> FView;          // row indices, in view order
    TVelBookmark FNextId = 1;
    QString FFilterText;
    std::shared_ptr<FilterNode> FFilter;
    QString FSortText;
    std::vector<std::pair<int, bool>> FSortKeys;  // field, descending
  };
  explicit TVelRecordset(std::shared_ptr<TData> data);
  const TData& R() const { return *FData; }
  TData& W() {
    if (FData.use_count() > 1) Detach();
    ++FChangeStamp;
    return *FData;
  }
  void Detach();

  std::shared_ptr<TData> FData;
  quint64 FChangeStamp = 0;
  int FCursor = 0;  // index into the view
  bool FEof = true;
  bool FBof = true;
  TVelDataSetState FState = TVelDataSetState::dsBrowse;
  QVector<QVariant> FBuffer;
};

Q_DECLARE_METATYPE(TVelRecordsetPtr)

// A recordset carried in a variant.
QVariant VarFromRecordset(const TVelRecordsetPtr& rs);
// The recordset a variant holds, or nullptr.
TVelRecordsetPtr VarToRecordset(const QVariant& v);
bool VarIsRecordset(const QVariant& v);

// The text of a cell of the view (0-based row); the empty text for Null,
// a missing column or a row outside the view.
QString VelCellText(const TVelRecordset& rs, int viewRow, const QString& column);
// The first view row whose column holds exactly that text; -1 when none.
int VelFindRow(const TVelRecordset& rs, const QString& column, const QString& text);
