#pragma once
// TVelParameters: the name/value set that carries every value between
// windows, actions, business-object proxies and the business server.
//
// The whole set, read through Str(), is the parameter string (paramstr): a
// QVariant holding a shared TVelRecordset with the eight columns below, one
// row a name. Names are compared ignoring capitals and stored lower-cased.
// Reading a value gives text for every kind except a byte array.
//
// A set is used by one thread at a time.
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class TVelParameters {
public:
  // The eight columns of a paramstr, in this order.
  enum TVelParamColumn {
    pcName = 0,      // ParamName, ftString 60: the name, lower-cased
    pcString = 1,    // ParamString, ftWideString 255: texts shorter than 256 characters
    pcInteger = 2,   // ParamInteger, ftInteger
    pcFloat = 3,     // ParamFloat, ftFloat: floating, currency and decimal values
    pcDateTime = 4,  // ParamDateTime, ftDate: no time of day
    pcBoolean = 5,   // ParamBoolean, ftBoolean
    pcBlob = 6,      // ParamBlob, ftBlob: byte arrays
    pcMemo = 7,      // ParamMemo, ftMemo: texts of 256 characters or more
  };
  static constexpr int ParamColumnCount = 8;
  // Texts of this many characters or more go to ParamMemo.
  static constexpr int MemoThreshold = 256;

  TVelParameters();
  // A set working on the recordset of a paramstr (as SetStr does).
  explicit TVelParameters(const QVariant& paramstr);
  ~TVelParameters();
  TVelParameters(const TVelParameters&) = delete;
  TVelParameters& operator=(const TVelParameters&) = delete;

  // Sets one entry. Empty removes the name; Null keeps the name without a
  // value. The value is converted first and the old entry replaced only
  // then, so a failing set loses nothing. The entry moves to the end of the
  // row order. Raises EVelConvertError for an integer outside 32 bits or a
  // value that is none of integer, float, date, boolean, text or bytes.
  void SetValue(const QString& Name, const QVariant& Value);
  // The value as text (a byte array stays a QByteArray); Empty when the name
  // is missing or was set to Null.
  QVariant GetValue(const QString& Name) const;
  // True when an entry of that name is present (also one set to Null).
  bool Exists(const QString& ParamName) const;
  void Clear();

  // Rebuilds the name list from the rows, in row order, and returns its
  // length. GetName and GetValueAt work on the list the last Count built.
  int Count() const;
  // Empty text beyond the last entry; EVelListError for a negative index.
  QString GetName(int Index) const;
  // Empty beyond the last entry; EVelListError for a negative index.
  QVariant GetValueAt(int Index) const;

  // The paramstr SetValue of every entry in turn makes of an empty set
  // (Names and Values pair by position), built in one pass when no two
  // names are the same (capitals ignored).
  static QVariant EntriesStr(const QStringList& Names, const QVariantList& Values);

  // A copy of the whole set as a paramstr, independent of the set.
  QVariant Str() const;
  // Empty or the empty text clears the set. A paramstr is adopted itself,
  // not copied: later changes through the set are seen by every holder of
  // it. Any other value is ignored and the set keeps its content.
  void SetStr(const QVariant& Value);
  // SetStr(Source.Str()): a copy of Source, independent of it.
  void SetStrOf(const TVelParameters& Source);

  // What GetValue reads back after SetValue(Name, Value): the text (bytes
  // stay bytes), Empty for Null and Empty. Raises as SetValue does.
  static QVariant StoredValue(const QString& Name, const QVariant& Value);

  // SetValue of every entry in turn, done in one pass.
  void SetValues(const QList<QPair<QString, QVariant>>& Entries);

  // Merges a paramstr: every row's value (as GetValue reads it) is set under
  // the row's name; a row without value removes the name. Empty, Null and
  // the empty text do nothing; any other non-paramstr raises EVelConvertError.
  void AddParamstr(const QVariant& ParamStr);

  // Replaces the placeholders "[name]" of Text: "[会话参数.x]" by entry x of
  // SessionParams (may be null), "[$N]" by today plus N days
  // ("yyyy-MM-dd"), any other by this set's entry (empty text when missing).
  // "[]" stays as written; a placeholder that keeps coming back through
  // values stops being replaced after a few rounds.
  QString ReplacePlaceholders(const TVelParameters* SessionParams, const QString& Text) const;

  // Copies the data description of a function's paramstr into this set
  // under names ending in "_" + Suffix.
  void AssignDataInfo(const QVariant& Paramstr, const QString& FunctionName, const QString& Suffix);

  // Sets every entry "参数绑定.x" of this set as "x" in Target.
  void ExtractParamBindings(TVelParameters& Target) const;

  // The recordset the set works on (shared).
  const TVelRecordsetPtr& Recordset() const { return AdoDataSet; }
  // Takes the entries of Source as they stand, with its name index: the
  // rows are shared until one of the two sets changes.
  void Assign(const TVelParameters& Source);
  // A new empty recordset with the eight paramstr columns.
  static TVelRecordsetPtr CreateParamRecordset();
  // True when the variant holds a recordset with the eight paramstr columns.
  static bool IsParamstr(const QVariant& Value);

private:
  int FindRow(const QString& Name) const { return FindKey(NameKey(Name)); }
  int FindKey(const QString& Key) const;
  // The key of a name in the index: compared ignoring capitals.
  static QString NameKey(const QString& Name);
  // The name in small letters, as QString::toLower makes it.
  static QString LowerName(const QString& Name);
  static QVariant RowValue(const TVelRecordset& Rs, int ViewRow);
  // Brings the name index in step with the recordset (rebuilt when the
  // recordset changed other than through SetValue).
  void CheckIndex() const;
  void DropIndex() const { FIndexed = nullptr; }

  mutable QStringList FList;
  TVelRecordsetPtr AdoDataSet;
  // The first row of every name (capitals folded) by its bookmark, so rows
  // deleted before it leave it alone; valid while FIndexed is the recordset
  // and FIndexStamp its change stamp.
  mutable QHash<QString, TVelBookmark> FIndex;
  mutable const TVelRecordset* FIndexed = nullptr;
  mutable quint64 FIndexStamp = 0;
  mutable bool FIndexHasDuplicates = false;
};

// A float as the general format writes it: up to 15 significant digits,
// "E" exponents ("0.5", "1234.56", "1E20", "1.5E-7").
QString VelFloatToStr(double Value);
