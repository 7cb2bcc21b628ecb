#pragma once
// TVelDataAccessor: one record operation of a function (insert, update,
// delete, query) on the generic data service, with the three parameter
// sets the caller owns. Before an insert or update it completes the
// record's values from the schema: defaults from the global values
// "参数绑定.<field>", then every value converted to its element's type and
// size (an over-long text raises the conversion's message and nothing is
// sent).
#include "core/VelParameters.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QPair>
#include <memory>

class TVelFunctionSchema;
class Tcio_sys_data;

class TVelDataAccessor {
public:
  explicit TVelDataAccessor(const TVelFunctionSchema* Schema = nullptr);
  ~TVelDataAccessor();
  TVelDataAccessor(const TVelDataAccessor&) = delete;
  TVelDataAccessor& operator=(const TVelDataAccessor&) = delete;

  // Borrowed: the caller assigns all three before the first operation.
  TVelParameters* GlobalParam = nullptr;
  TVelParameters* RecordParam = nullptr;
  TVelParameters* SessionParam = nullptr;

  bool SilenceMode() const { return FSilenceMode; }
  // Reaches the proxy at once when it exists, else when it is made.
  void SetSilenceMode(bool Value);

  // True exactly when the service answers 1.
  bool Insert(int& rstno, QString& rststr, QVariant& rstrs);
  bool Insert(QVariant& rstrs);
  bool Update(int& rstno, QString& rststr, QVariant& rstrs);
  bool Update(QVariant& rstrs);
  bool Delete(int& rstno, QString& rststr, QVariant& rstrs);
  bool Delete(QVariant& rstrs);
  bool Query(int& rstno, QString& rststr, QVariant& rstrs);
  bool Query(QVariant& rstrs);
  // Several rows of an import in one call: the session values are what the
  // rows share, Rows their own values (TVelLoadRowsBuilder); the answer
  // has a row for each (LoadStatus: why it was refused, else the stored
  // record). True exactly when the service answers 1.
  bool LoadRows(const QVariant& Rows, int& rstno, QString& rststr, QVariant& rstrs);
  // The names other callers use.
  bool InsertWithMessage(QVariant& rstrs) { return Insert(rstrs); }
  bool UpdateWithMessage(QVariant& rstrs) { return Update(rstrs); }

  // One "dictionary=value" line per field with a data dictionary (the
  // first element of a field name wins), CR LF between lines.
  QString DataDicString();
  QString GetDataDicString() { return DataDicString(); }

  // Defaults and conversions of the session values (no schema: nothing).
  void PrepareSessionValues();

private:
  enum class TOp { Insert, Update, Delete, Query };
  bool Run(TOp Op, int& rstno, QString& rststr, QVariant& rstrs);
  Tcio_sys_data& Proxy();

  const TVelFunctionSchema* FSchema = nullptr;
  bool FSilenceMode = false;
  bool FDataDicsBuilt = false;
  QVector<QPair<QString, QString>> FDataDics;
  std::unique_ptr<Tcio_sys_data> FProxy;
};

// The rows of one LoadRows call: a recordset (iRow, sName, sValue, bValue)
// of each row's session values that differ from the shared ones (a shared
// name the row lacks, or holds without value, goes without value), a
// name-less entry opening every row, and the call's record under row -1.
class TVelLoadRowsBuilder {
public:
  TVelLoadRowsBuilder(const TVelParameters& Shared, const TVelParameters* Record);
  void AddRow(int Row, const TVelParameters& Values);
  bool IsEmpty() const { return FRowCount == 0; }
  QVariant Rows() const;

private:
  void Add(int Row, const QString& Name, const QVariant& Value);

  QHash<QString, QVariant> FShared;  // by the name with capitals folded
  QStringList FSharedNames;
  TVelRecordsetPtr FRows;
  int FRowCount = 0;
};
