/*
 * Keeps a list of account books and a table of named parameters in one database file per folder,
 * with a class for each table that opens its own connection. The book class works on a loaded row
 * set whose current row is the selected book: changes go to the table by rowid, then the rows are
 * loaded again and the cursor is put back. Adding a book takes two steps, a call that notes insert
 * or edit and then the parameter string that writes the row. The parameter class encrypts values
 * on request and stores the administrator password as a hash.
 */
#include "core/Acc_Books.h"

#include "core/VelCrypto.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "platform/dialogs/VelDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kBookTable = QStringLiteral("帐套管理");
const QString kAdminPassword = QStringLiteral("管理密码");
const QString kYes = QStringLiteral("是");

// The rowid is selected as row_id because updates, deletes and cursor restoring identify a book by
// it; names carry no unique constraint in the table. The shared list takes only books with an
// empty location.
QString BookSelect(bool sharedOnly) {
  QString sql = QStringLiteral("SELECT rowid AS row_id, 帐套名称, 帐套位置, 帐套类型, 帐套连接, 是否共享 FROM 帐套管理");
  if (sharedOnly) sql += QStringLiteral(" WHERE 是否共享='是' AND 帐套位置=''");
  return sql + QStringLiteral(" ORDER BY rowid");
}

QString Text(const TVelRecordset& rs, const QString& field) { return rs.IsEmpty() ? QString() : rs.AsString(field); }

}  // namespace

QString VelConfigDatabasePath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("config.mdb")); }

QString VelConfigDatabaseConnectionString(const QString& folder) {
  return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + VelConfigDatabasePath(folder) +
         QStringLiteral(";Persist Security Info=False");
}

// Opens the database in the folder and makes sure both tables exist, so callers can query them at
// once, even in a new file.
TVelConnectionPtr VelOpenConfigDatabase(const QString& folder) {
  const QString path = VelConfigDatabasePath(folder);
  const bool exists = QFileInfo::exists(path);
  // A missing file is accepted as long as its folder exists, since the open below may create it.
  // Only a missing folder fails here.
  if (!exists && !QFileInfo(folder).isDir())
    throw EVelError(QStringLiteral("找不到文件\"%1\"").arg(path));
  TVelOpenOptions options;
  options.CreateFile = true;
  TVelConnectionPtr c;
  try {
    c = TVelConnection::Open(VelConfigDatabaseConnectionString(folder), options);
  } catch (const EVelError&) {
    // Whatever made the open fail, the caller gets the same file-not-found message with the path.
    throw EVelError(QStringLiteral("找不到文件\"%1\"").arg(path));
  }
  if (!c->TableExists(kBookTable))
    c->ExecuteNative(QStringLiteral("CREATE TABLE 帐套管理 (帐套名称 TEXT NOT NULL DEFAULT '', 帐套位置 TEXT NOT NULL DEFAULT '', "
                                    "帐套类型 TEXT NOT NULL DEFAULT '', 帐套连接 TEXT NOT NULL DEFAULT '', 是否共享 TEXT NOT NULL DEFAULT '')"));
  if (!c->TableExists(QStringLiteral("acc_param")))
    c->ExecuteNative(QStringLiteral("CREATE TABLE acc_param (sType TEXT NOT NULL DEFAULT '', sSystem TEXT NOT NULL DEFAULT '', "
                                    "sName TEXT NOT NULL DEFAULT '', sValue TEXT NOT NULL DEFAULT '', sEncrypt TEXT NOT NULL DEFAULT '')"));
  return c;
}

// ---------------------------------------------------------------------------
// TAccBook

TAccBook::TAccBook(const QString& FilePath) : FFilePath(FilePath) {
  FConnection = VelOpenConfigDatabase(FilePath);
  FSelect = BookSelect(false);
  Reload();
}

TAccBook::~TAccBook() = default;

// Runs the current FSelect again and replaces the row set, which leaves the cursor on the first
// row. Callers that need their place must save a rowid or record number beforehand.
void TAccBook::Reload() {
  FRows = FConnection->QueryNative(FSelect);
  FRows->First();
}

// Besides testing for a match, this moves the cursor, and the methods that act on the current book
// rely on that.
bool TAccBook::LocateRow(const QString& name, const QString& location) {
  return FRows->Locate(QStringList{QStringLiteral("帐套名称"), QStringLiteral("帐套位置")}, QVariantList{name, location},
                       false);
}

// Writes nothing yet: it refuses a name already used by a book with an empty location, then marks
// the next SetBookParamstr as an insert.
void TAccBook::NewBook(const QString& AccBookName) {
  if (LocateRow(AccBookName, QString())) throw EVelError(AccBookName + QStringLiteral("帐套已存在"));
  FPending = Pending::Insert;
}

// An existing name and location pair becomes the current row, to be edited by the next
// SetBookParamstr; otherwise that call inserts a new row.
void TAccBook::AddBook(const QString& AccBookName, const QString& RemoteHostName) {
  FPending = LocateRow(AccBookName, RemoteHostName) ? Pending::Edit : Pending::Insert;
}

void TAccBook::DeleteBook() {
  if (FRows->IsEmpty()) throw EVelError(QStringLiteral("尚未定义帐套"));
  FConnection->ExecuteNative(QStringLiteral("DELETE FROM 帐套管理 WHERE rowid = ?"), {FRows->AsInteger(QStringLiteral("row_id"))});
  // Taken before Reload replaces the rows, so the cursor can return to the same position, where
  // the book after the deleted one now stands.
  const int recNo = FRows->RecNo();
  Reload();
  FRows->SetRecNo(recNo);
}

void TAccBook::ShareBook(bool CanShare) {
  if (FRows->IsEmpty()) throw EVelError(QStringLiteral("尚未定义帐套"));
  const qint64 id = FRows->AsInteger(QStringLiteral("row_id"));
  FConnection->ExecuteNative(QStringLiteral("UPDATE 帐套管理 SET 是否共享 = ? WHERE rowid = ?"),
                             {CanShare ? kYes : QString(), id});
  Reload();
  FRows->Locate(QStringLiteral("row_id"), id);
}

// FSelect stays on the shared query afterwards, so later reloads of this object also see shared
// books only. The caller gets a clone of the row set.
TVelRecordsetPtr TAccBook::GetSharedAccBookList() {
  FSelect = BookSelect(true);
  Reload();
  return FRows->Clone();
}

QString TAccBook::AccBookName() const {
  if (FRows->IsEmpty()) throw EVelError(QStringLiteral("尚未定义帐套"));
  return FRows->AsString(QStringLiteral("帐套名称"));
}

// Selects the book of that name with an empty location; it does not rename the current one.
void TAccBook::SetAccBookName(const QString& Value) {
  if (!LocateRow(Value, QString())) throw EVelError(Value + QStringLiteral("帐套不存在"));
}

// Refreshes the five book entries in AccBookParam from the current row and returns the whole set
// as one value. With no books the entries are empty strings rather than an error.
QVariant TAccBook::BookParamstr() {
  AccBookParam.SetValue(QStringLiteral("帐套信息.帐套名称"), Text(*FRows, QStringLiteral("帐套名称")));
  AccBookParam.SetValue(QStringLiteral("帐套信息.帐套位置"), Text(*FRows, QStringLiteral("帐套位置")));
  AccBookParam.SetValue(QStringLiteral("帐套信息.帐套类型"), Text(*FRows, QStringLiteral("帐套类型")));
  AccBookParam.SetValue(QStringLiteral("帐套信息.帐套连接"), Text(*FRows, QStringLiteral("帐套连接")));
  AccBookParam.SetValue(QStringLiteral("帐套信息.运行信息"), QString());
  return AccBookParam.Str();
}

// Writes the given parameters to the table, as a new row or over the current one, and leaves the
// cursor on that row. AccBookParam is cleared first, so entries from an earlier call cannot leak
// into this one.
void TAccBook::SetBookParamstr(const QVariant& Value) {
  AccBookParam.Clear();
  AccBookParam.AddParamstr(Value);
  static const struct {
    const char* param;
    const char* column;
  } kColumns[] = {{"帐套信息.帐套名称", "帐套名称"},
                  {"帐套信息.帐套位置", "帐套位置"},
                  {"帐套信息.帐套类型", "帐套类型"},
                  {"帐套信息.帐套连接", "帐套连接"}};
  QStringList columns;
  QVariantList values;
  for (const auto& c : kColumns) {
    const QString param = QString::fromUtf8(c.param);
    // An absent parameter leaves its column out of the statement: an update keeps the old value
    // and an insert takes the column's default.
    if (!AccBookParam.Exists(param)) continue;
    columns << QString::fromUtf8(c.column);
    values << AccBookParam.GetValue(param).toString();
  }
  // An empty list forces an insert even without a pending one, as there is no current row to
  // update.
  if (FPending == Pending::Insert || FRows->IsEmpty()) {
    if (columns.isEmpty()) {
      FConnection->ExecuteNative(QStringLiteral("INSERT INTO 帐套管理 DEFAULT VALUES"));
    } else {
      // One mark per column, in the same order as values: name and location alone give (帐套名称,帐套位置)
      // VALUES (?,?).
      QStringList marks;
      for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
      FConnection->ExecuteNative(QStringLiteral("INSERT INTO 帐套管理 (%1) VALUES (%2)")
                                     .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                 values);
    }
    // Must be asked on the same connection and before another insert, because SQLite keeps the
    // last rowid per connection.
    const qint64 rowid = FConnection->QueryValue(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    FPending = Pending::None;
    Reload();
    FRows->Locate(QStringLiteral("row_id"), rowid);
    return;
  }
  const qint64 rowid = FRows->AsInteger(QStringLiteral("row_id"));
  if (!columns.isEmpty()) {
    QStringList sets;
    for (const QString& c : columns) sets << c + QStringLiteral(" = ?");
    // Appended last to match the final mark, the one in the WHERE clause.
    values << rowid;
    FConnection->ExecuteNative(QStringLiteral("UPDATE 帐套管理 SET %1 WHERE rowid = ?").arg(sets.join(QLatin1Char(','))), values);
  }
  FPending = Pending::None;
  Reload();
  FRows->Locate(QStringLiteral("row_id"), rowid);
}

// Reads through a temporary TAccParam, which opens the same folder's database on a connection of
// its own.
QVariant TAccBook::AccParamstr() const { return TAccParam(FFilePath).AccParamstr(); }

int TAccBook::Count() const { return FRows->RecordCount(); }

// ---------------------------------------------------------------------------
// TAccParam

TAccParam::TAccParam(const QString& FilePath) : FFilePath(FilePath) { FConnection = VelOpenConfigDatabase(FilePath); }

TAccParam::~TAccParam() = default;

// Builds keys as system, dot, name, and decrypts the values whose row is flagged as encrypted.
QVariant TAccParam::AccParamstr() const {
  auto rows = FConnection->QueryNative(
      QStringLiteral("SELECT sSystem, sName, sValue, sEncrypt FROM acc_param WHERE sType = '参数' ORDER BY rowid"));
  TVelParameters params;
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const QString name = rows->AsString(QStringLiteral("sName"));
    if (name == kAdminPassword) continue;  // a hash, of no use to anybody outside this class
    QString value = rows->AsString(QStringLiteral("sValue"));
    if (rows->AsString(QStringLiteral("sEncrypt")) == kYes) value = VelDecryptSecret(value);
    params.SetValue(rows->AsString(QStringLiteral("sSystem")) + QLatin1Char('.') + name, value);
  }
  return params.Str();
}

// Only updates: without a password row nothing is stored and the result is false. SetParam can
// create that row.
bool TAccParam::ChangePassword(const QString& NewPassword) {
  return FConnection->ExecuteNative(QStringLiteral("UPDATE acc_param SET sValue = ?, sEncrypt = '是' WHERE sName = ?"),
                                    {VelPasswordHash(NewPassword), kAdminPassword}) > 0;
}

// With no password row, or a blank stored value, only an empty password matches. Otherwise the
// first row by rowid is checked against its hash.
bool TAccParam::PasswordMatches(const QString& APassword) const {
  auto rows = FConnection->QueryNative(QStringLiteral("SELECT sValue FROM acc_param WHERE sName = ? ORDER BY rowid"),
                                       {kAdminPassword});
  if (rows->IsEmpty()) return APassword.isEmpty();
  rows->First();
  const QString stored = rows->AsString(0).trimmed();
  if (stored.isEmpty()) return APassword.isEmpty();
  return VelPasswordVerify(APassword, stored);
}

bool TAccParam::CheckPassword(const QString& APassword) const {
  if (PasswordMatches(APassword)) return true;
  VelDialogs::ShowInfo(QStringLiteral("密码错误"));
  return false;
}

// Updates the parameter with this system and name, or inserts it when no row was changed. The
// administrator password is hashed whatever Encrypt says; its row is still flagged 是, but
// AccParamstr skips it by name before decrypting.
void TAccParam::SetParam(const QString& System, const QString& Name, const QString& Value, bool Encrypt) {
  const QString stored = Name == kAdminPassword ? VelPasswordHash(Value) : (Encrypt ? VelEncryptSecret(Value) : Value);
  const QString encrypt = (Encrypt || Name == kAdminPassword) ? kYes : QString();
  // Groups the update and the possible insert, so that the check for a changed row and the insert
  // that depends on it belong to one transaction.
  TVelTransaction tx(*FConnection);
  const int changed = FConnection->ExecuteNative(
      QStringLiteral("UPDATE acc_param SET sValue = ?, sEncrypt = ? WHERE sType = '参数' AND sSystem = ? AND sName = ?"),
      {stored, encrypt, System, Name});
  if (changed == 0)
    FConnection->ExecuteNative(
        QStringLiteral("INSERT INTO acc_param (sType, sSystem, sName, sValue, sEncrypt) VALUES ('参数', ?, ?, ?, ?)"),
        {System, Name, stored, encrypt});
  tx.Commit();
}
