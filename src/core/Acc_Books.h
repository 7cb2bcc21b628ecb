#pragma once
// The installation's account-suite list, config.mdb in the program folder:
// the table 帐套管理 (one row per suite) and acc_param (installation
// parameters, among them the administrator password of the suite window).
//
// config.mdb is a SQLite file, created with both tables on first use (0600).
// The administrator password ("管理密码") is kept only as a salted hash, and
// values marked sEncrypt = "是" are sealed with the installation key
// (VelCrypto.h), never scrambled with a key built into the program.
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"

#include <QString>
#include <QVariant>
#include <memory>

// The full path of config.mdb in a program folder (with or without a
// trailing separator).
QString VelConfigDatabasePath(const QString& folder);
// The connection string of config.mdb.
QString VelConfigDatabaseConnectionString(const QString& folder);
// Opens config.mdb, creating the file and its two tables when the folder
// exists and the file does not. Raises "找不到文件"path"" when it cannot.
TVelConnectionPtr VelOpenConfigDatabase(const QString& folder);

class TAccBook {
public:
  explicit TAccBook(const QString& FilePath);
  ~TAccBook();

  // Starts a new local suite row; raises name + "帐套已存在" when the local
  // suite exists. The row is written by the next SetBookParamstr.
  void NewBook(const QString& AccBookName);
  // Starts editing the row (name, location), or a new row when none exists.
  void AddBook(const QString& AccBookName, const QString& RemoteHostName);
  void DeleteBook();
  void ShareBook(bool CanShare);
  // The shared local suites; from now on the object lists only those.
  TVelRecordsetPtr GetSharedAccBookList();

  QString AccBookName() const;
  void SetAccBookName(const QString& Value);

  QVariant BookParamstr();
  void SetBookParamstr(const QVariant& Value);
  QVariant AccParamstr() const;
  int BookCount() const { return Count(); }
  int Count() const;

  // The rows as currently listed (帐套名称, 帐套位置, 帐套类型, 帐套连接, 是否共享).
  const TVelRecordsetPtr& Rows() const { return FRows; }

private:
  void Reload();
  bool LocateRow(const QString& name, const QString& location);

  QString FFilePath;
  TVelParameters AccBookParam;
  TVelConnectionPtr FConnection;
  TVelRecordsetPtr FRows;
  QString FSelect;
  enum class Pending { None, Insert, Edit } FPending = Pending::None;
};

class TAccParam {
public:
  explicit TAccParam(const QString& FilePath);
  ~TAccParam();

  // Every row of kind "参数" as the parameter sSystem + "." + sName; sealed
  // values are opened first. The administrator password never appears.
  QVariant AccParamstr() const;

  // Stores the new administrator password (as a salted hash); false when
  // there is no "管理密码" row.
  bool ChangePassword(const QString& NewPassword);
  // True when APassword is the administrator password (no row: the empty
  // password); otherwise shows "密码错误" and answers false.
  bool CheckPassword(const QString& APassword) const;
  // The same without the message box.
  bool PasswordMatches(const QString& APassword) const;

  // Writes an installation parameter (sealed when Encrypt).
  void SetParam(const QString& System, const QString& Name, const QString& Value, bool Encrypt = false);

private:
  QString FFilePath;
  TVelConnectionPtr FConnection;
};
