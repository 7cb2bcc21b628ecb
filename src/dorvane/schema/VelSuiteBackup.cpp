#include "dorvane/schema/VelSuiteBackup.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/VelZlib.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelConnection.h"

#include "dorvane/schema/VelDesignedTables.h"
#include "core/VelTableSchema.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <deque>
#include <future>
#include <functional>
#include <limits>
#include <memory>
#include <vector>
#include <map>

namespace VelSuiteBackupImpl {

const QByteArray kMagic("VELBAK");
constexpr quint16 kFormat1 = 1;
constexpr quint16 kFormat2 = 2;
constexpr int kHashSize = 32;

// Tables that a backup leaves out: the live state of the running servers
// (sessions, failed log-ons in a row, change stamps), which a restore keeps.
bool Skipped(const TVelTableDef& t) {
  return t.Name == QLatin1String("sys_logon") || t.Name == QLatin1String("sys_logon_failure") ||
         t.Name == QLatin1String("sys_stamp");
}

QString Corrupt() { return QStringLiteral("备份文件已损坏或不是本系统的备份文件，数据没有还原。"); }

// A name written into statements as it stands: letters, digits, "_".
bool PlainName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  return plain.match(name).hasMatch();
}

// A business table: one the designs name that is not the suite's own.
bool BusinessTableName(const QString& name) {
  return PlainName(name) && !VelFindSuiteTable(name) && !VelSqlGuard::IsProtectedName(name);
}

bool TableExists(TVelConnection& connection, const QString& table) {
  const bool pg = VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL;
  return !connection
              .QueryNative(pg ? QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                               "AND table_type = 'BASE TABLE' AND table_name = lower(?)")
                              : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                           {table})
              ->IsEmpty();
}

// The business tables of the suite: named by a data design or element,
// and present in the database as a table (a view holds no rows of its own).
QStringList BusinessTables(TVelConnection& connection) {
  TVelRecordsetPtr rs = connection.QueryNative(
      QStringLiteral("SELECT sTableName FROM sys_data UNION SELECT sTableName FROM sys_element"));
  QStringList out;
  QSet<QString> seen;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString name = rs->AsString(0).trimmed();
    if (!BusinessTableName(name) || seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    if (TableExists(connection, name)) out << name;
  }
  out.sort(Qt::CaseInsensitive);
  return out;
}

// The columns a table has (names as the database gives them).
QStringList TableColumns(TVelConnection& connection, const QString& table) {
  TVelRecordsetPtr rs = connection.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
  return rs->FieldNames();
}

// A column of a business table the restore has to create.
QString ColumnType(TVelFieldType type, bool pg) {
  switch (type) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger: return QStringLiteral("INTEGER");
    case TVelFieldType::ftLargeint: return QStringLiteral("BIGINT");
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("FLOAT");
    case TVelFieldType::ftBCD: return QStringLiteral("NUMERIC");
    case TVelFieldType::ftBoolean: return pg ? QStringLiteral("BOOLEAN") : QStringLiteral("INTEGER");
    case TVelFieldType::ftDate: return QStringLiteral("DATE");
    case TVelFieldType::ftTime: return QStringLiteral("TIME");
    case TVelFieldType::ftDateTime: return QStringLiteral("TIMESTAMP");
    case TVelFieldType::ftBlob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    default: return QStringLiteral("TEXT");
  }
}

// Replaces a table's rows with a recordset's (column names as the target
// spells them).
void ReplaceRows(TVelConnection& connection, const QString& table, const QStringList& columns, const TVelRecordsetPtr& rs,
                 const std::function<QVariant(int field, const QVariant& value)>& adjust) {
  connection.ExecuteNative(QStringLiteral("DELETE FROM %1").arg(table));
  if (columns.isEmpty()) return;
  QStringList marks;
  for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    QVariantList values;
    for (int f = 0; f < rs->FieldCount(); ++f) values << adjust(f, rs->Value(f));
    connection.ExecuteNative(sql, values);
  }
}


// A format-1 backup: one deflated content, checked whole, then applied.
void RestoreFormat1(TVelConnection& connection, const QByteArray& backup) {
  // ---- read and check everything first ---------------------------------
  if (backup.size() < kMagic.size() + 2 + kHashSize || !backup.startsWith(kMagic)) throw EVelError(Corrupt());
  quint16 format = 0;
  {
    QDataStream head(backup.mid(kMagic.size(), 2));
    head >> format;
  }
  if (format != kFormat1) throw EVelError(QStringLiteral("不支持的备份文件格式（%1）。").arg(format));
  QByteArray content;
  try {
    content = VelInflate(backup.mid(kMagic.size() + 2, backup.size() - kMagic.size() - 2 - kHashSize));
  } catch (const EVelStreamError&) {
    throw EVelError(Corrupt());
  }
  if (QCryptographicHash::hash(content, QCryptographicHash::Sha256) != backup.right(kHashSize)) throw EVelError(Corrupt());

  QDataStream in(content);
  in.setVersion(QDataStream::Qt_6_4);
  qint32 version = 0, count = 0;
  in >> version >> count;
  if (in.status() != QDataStream::Ok || count < 0 || count > 10000) throw EVelError(Corrupt());
  if (version > VelSuiteSchemaVersion)
    throw EVelError(QStringLiteral("备份文件的帐套版本 %1 高于本程序支持的版本 %2，不能还原。").arg(version).arg(VelSuiteSchemaVersion));
  std::map<QString, std::pair<const TVelTableDef*, TVelRecordsetPtr>> tables;
  for (qint32 i = 0; i < count; ++i) {
    QString name;
    QByteArray bytes;
    in >> name >> bytes;
    if (in.status() != QDataStream::Ok) throw EVelError(Corrupt());
    const TVelTableDef* t = VelFindSuiteTable(name);
    if (!t || Skipped(*t)) throw EVelError(QStringLiteral("备份文件中的表 %1 不属于帐套，数据没有还原。").arg(name));
    TVelRecordsetPtr rs;
    try {
      rs = TVelRecordset::LoadFromBytes(bytes);
    } catch (const EVelError&) {
      throw EVelError(Corrupt());
    }
    for (const TVelFieldDef& f : rs->FieldDefs())
      if (!t->FindColumn(f.Name))
        throw EVelError(QStringLiteral("备份文件中的字段 %1.%2 不属于帐套，数据没有还原。").arg(t->Name, f.Name));
    tables[t->Name.toLower()] = {t, rs};
  }
  struct TBusiness {
    QString Table;
    TVelRecordsetPtr Rows;
    QStringList Columns;  // the target's spelling; empty: the table is created
  };
  std::vector<TBusiness> business;
  if (!in.atEnd()) {
    qint32 businessCount = 0;
    in >> businessCount;
    if (in.status() != QDataStream::Ok || businessCount < 0 || businessCount > 100000) throw EVelError(Corrupt());
    QSet<QString> seen;
    for (qint32 i = 0; i < businessCount; ++i) {
      TBusiness b;
      QByteArray bytes;
      in >> b.Table >> bytes;
      if (in.status() != QDataStream::Ok) throw EVelError(Corrupt());
      if (!BusinessTableName(b.Table) || seen.contains(b.Table.toLower()))
        throw EVelError(QStringLiteral("备份文件中的表 %1 不能还原，数据没有还原。").arg(b.Table));
      seen.insert(b.Table.toLower());
      try {
        b.Rows = TVelRecordset::LoadFromBytes(bytes);
      } catch (const EVelError&) {
        throw EVelError(Corrupt());
      }
      const QStringList present = TableExists(connection, b.Table) ? TableColumns(connection, b.Table) : QStringList();
      for (const TVelFieldDef& f : b.Rows->FieldDefs()) {
        if (!PlainName(f.Name)) throw EVelError(Corrupt());
        if (present.isEmpty()) continue;
        const auto at = std::find_if(present.begin(), present.end(),
                                     [&](const QString& c) { return c.compare(f.Name, Qt::CaseInsensitive) == 0; });
        if (at == present.end())
          throw EVelError(QStringLiteral("帐套的表 %1 没有备份文件中的字段 %2，数据没有还原。").arg(b.Table, f.Name));
        b.Columns << *at;
      }
      business.push_back(std::move(b));
    }
    if (!in.atEnd()) throw EVelError(Corrupt());
  }

  // ---- then replace every table's rows ---------------------------------
  // No other caller reads or writes the tables while they are replaced
  // (SQLite's write lock is held already).
  if (VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL) {
    QStringList names;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!Skipped(t)) names << t.Name;
    for (const TBusiness& b : business)
      if (!b.Columns.isEmpty()) names << b.Table;
    connection.ExecuteNative(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))));
  }
  const bool pg = VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL;
  for (TBusiness& b : business) {
    if (b.Columns.isEmpty()) {
      // Missing here (a fresh suite): made from the backup's columns.
      QStringList defs;
      for (const TVelFieldDef& f : b.Rows->FieldDefs()) {
        defs << f.Name + QLatin1Char(' ') + ColumnType(f.DataType, pg);
        b.Columns << f.Name;
      }
      if (defs.isEmpty()) continue;
      connection.ExecuteNative(QStringLiteral("CREATE TABLE %1 (%2)").arg(b.Table, defs.join(QStringLiteral(", "))));
    }
    ReplaceRows(connection, b.Table, b.Columns, b.Rows, [](int, const QVariant& v) { return v; });
  }
  for (const TVelTableDef& t : VelSuiteTables()) {
    if (Skipped(t)) continue;
    auto it = tables.find(t.Name.toLower());
    if (it == tables.end()) {
      connection.ExecuteNative(QStringLiteral("DELETE FROM %1").arg(t.Name));
      continue;
    }
    const TVelRecordsetPtr& rs = it->second.second;
    QStringList cols;
    for (const TVelFieldDef& f : rs->FieldDefs()) cols << t.FindColumn(f.Name)->Name;
    ReplaceRows(connection, t.Name, cols, rs, [&](int f, const QVariant& value) {
      // Columns that may not hold Null get their default back.
      if (!VarIsNull(value)) return value;
      const TVelColumnKind k = t.FindColumn(rs->FieldDef(f).Name)->Kind;
      if (k == TVelColumnKind::ckInteger || k == TVelColumnKind::ckBigInt || k == TVelColumnKind::ckFloat) return QVariant(0);
      if (k == TVelColumnKind::ckString || k == TVelColumnKind::ckDate || k == TVelColumnKind::ckDateTime) return QVariant(QString());
      return value;
    });
  }
  VelSuiteBuilder::ResetIdentities(connection);
}

}  // namespace VelSuiteBackupImpl

namespace VelSuiteBackupImpl {

enum TFrameKind : quint8 { fkVersion = 1, fkTable = 2, fkChunk = 3, fkEnd = 4 };
// A frame's payload at most (a chunk holds one row at least, whatever its
// size).
constexpr quint32 kMaxFrame = quint32(256) * 1024 * 1024;

QByteArray Serialized(const std::function<void(QDataStream&)>& write) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_4);
  write(out);
  return bytes;
}

// Writes frames and keeps the digest of everything written.
class TFrameWriter {
public:
  TFrameWriter(QIODevice& out, qint64 limit) : FOut(out), FLimit(limit) {}
  void Put(TFrameKind kind, const QByteArray& payload) {
    QByteArray head(5, Qt::Uninitialized);
    head[0] = char(kind);
    const quint32 n = quint32(payload.size());
    for (int i = 0; i < 4; ++i) head[1 + i] = char((n >> (24 - 8 * i)) & 0xFF);
    Write(head);
    Write(payload);
  }
  void Finish() { Write(FHash.result(), false); }

private:
  void Write(const QByteArray& bytes, bool hashed = true) {
    FWritten += bytes.size();
    if (FLimit > 0 && FWritten > FLimit)
      throw EVelError(QStringLiteral("帐套数据超过 %1 MB，请使用分段备份。").arg((FLimit + 1024 * 1024 - 1) / (1024 * 1024)));
    if (hashed) FHash.addData(bytes);
    if (FOut.write(bytes) != bytes.size()) throw EVelError(QStringLiteral("无法写入备份文件：%1").arg(FOut.errorString()));
  }
  QIODevice& FOut;
  qint64 FLimit;
  qint64 FWritten = 0;
  QCryptographicHash FHash{QCryptographicHash::Sha256};
};

// Reads frames back, keeping the digest of everything read.
class TFrameReader {
public:
  explicit TFrameReader(QIODevice& in) : FIn(in) {}
  // False at the end of the frames (the digest follows).
  TFrameKind Next(QByteArray& payload) {
    const QByteArray head = Read(5);
    const quint8 kind = quint8(head[0]);
    quint32 n = 0;
    for (int i = 1; i < 5; ++i) n = (n << 8) | quint8(head[i]);
    if (kind < fkVersion || kind > fkEnd || n > kMaxFrame) throw EVelError(Corrupt());
    payload = Read(qint64(n));
    return TFrameKind(kind);
  }
  // The stored digest matches what was read, and nothing follows it.
  void CheckDigest() {
    const QByteArray digest = FHash.result();
    const QByteArray stored = FIn.read(kHashSize);
    if (stored != digest || !FIn.atEnd()) throw EVelError(Corrupt());
  }

private:
  QByteArray Read(qint64 n) {
    QByteArray bytes = FIn.read(n);
    if (bytes.size() != n) throw EVelError(Corrupt());
    FHash.addData(bytes);
    return bytes;
  }
  QIODevice& FIn;
  QCryptographicHash FHash{QCryptographicHash::Sha256};
};

// A recordset of the same fields holding rows [from, to) of another.
TVelRecordsetPtr RowsOf(const TVelRecordset& rs, int from, int to) {
  TVelRecordsetPtr part = TVelRecordset::Create();
  for (const TVelFieldDef& f : rs.FieldDefs()) part->AddField(f.Name, f.DataType, f.Size);
  for (int r = from; r < to; ++r) {
    QVariantList values;
    for (int f = 0; f < rs.FieldCount(); ++f) values << rs.ValueAt(r, f);
    part->AppendRecord(values);
  }
  return part;
}

// One table's rows, a chunk at a time, in the caller's transaction.
// PostgreSQL: one streamed read (the server produces rows while the last
// chunk is packed); SQLite: windows of rowid.
class TChunkSource {
public:
  TChunkSource(TVelConnection& connection, QString selectList, QString table)
      : FConnection(connection), FSelect(std::move(selectList)), FTable(std::move(table)) {
    if (VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL)
      FStream = FConnection.OpenRowStream(QStringLiteral("SELECT %1 FROM %2").arg(FSelect, FTable));
  }
  // The next rows (at most n); an empty recordset at the end.
  TVelRecordsetPtr Next(int n) {
    if (FStream) return FStream->Next(n);
    const QVariant last = FConnection.QueryNative(QStringLiteral("SELECT MAX(rowid) FROM (SELECT rowid FROM %1 WHERE rowid > ? "
                                                                 "ORDER BY rowid LIMIT %2)")
                                                      .arg(FTable)
                                                      .arg(n),
                                                  {FAfter})
                              ->ValueAt(0, 0);
    const qint64 upto = VarIsNull(last) ? FAfter : last.toLongLong();
    TVelRecordsetPtr rs = FConnection.QueryNative(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid > ? AND rowid <= ? ORDER BY rowid").arg(FSelect, FTable), {FAfter, upto});
    FAfter = upto;
    return rs;
  }

private:
  TVelConnection& FConnection;
  QString FSelect;
  QString FTable;
  std::unique_ptr<TVelRowStream> FStream;
  qint64 FAfter = std::numeric_limits<qint64>::min();
};

// A chunk made ready for the file: its deflated parts (one, or halves
// while a part is larger than the byte limit) and its size before.
struct TPackedChunk {
  QList<QByteArray> Parts;
  qint64 RawBytes = 0;
  int Rows = 0;
};

TPackedChunk Pack(const TVelRecordset& rs, qint64 limit) {
  TPackedChunk out;
  out.Rows = rs.RecordCount();
  QByteArray raw = rs.SaveToBytes();
  out.RawBytes = raw.size();
  if (raw.size() <= limit || out.Rows <= 1) {
    out.Parts << VelDeflate(raw);
    return out;
  }
  raw.clear();
  // Too large in one: halves until each part fits (or is one row).
  std::function<void(int, int)> put = [&](int from, int to) {
    QByteArray bytes = RowsOf(rs, from, to)->SaveToBytes();
    if (bytes.size() > limit && to - from > 1) {
      const int mid = from + (to - from) / 2;
      bytes.clear();
      put(from, mid);
      put(mid, to);
      return;
    }
    out.Parts << VelDeflate(bytes);
  };
  put(0, out.Rows);
  return out;
}

// Chunks packed on threads of their own while the next ones are read,
// their frames written in the order the chunks came.
class TChunkPacker {
public:
  TChunkPacker(TFrameWriter& frames, qint64 limit) : FFrames(frames), FLimit(limit) {
    FPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
  }
  ~TChunkPacker() { FPool.waitForDone(); }
  void Add(TVelRecordsetPtr rs) {
    auto task = std::make_shared<std::packaged_task<TPackedChunk()>>([rs, limit = FLimit] { return Pack(*rs, limit); });
    FPending.push_back(task->get_future());
    FPool.start([task] { (*task)(); });
    while (FPending.size() > size_t(FPool.maxThreadCount()) + 1) WriteOldest();
  }
  // Every chunk's frames written.
  void Flush() {
    while (!FPending.empty()) WriteOldest();
  }
  // Bytes a row took before deflating in the chunks written so far of
  // the table at hand (0: none yet).
  qint64 BytesPerRow() const { return FRows > 0 ? std::max<qint64>(1, FRawBytes / FRows) : 0; }
  void NewTable() { FRawBytes = FRows = 0; }

private:
  void WriteOldest() {
    TPackedChunk chunk = FPending.front().get();
    FPending.pop_front();
    for (const QByteArray& part : chunk.Parts) FFrames.Put(fkChunk, part);
    FRawBytes += chunk.RawBytes;
    FRows += chunk.Rows;
  }
  TFrameWriter& FFrames;
  qint64 FLimit;
  QThreadPool FPool;
  std::deque<std::future<TPackedChunk>> FPending;
  qint64 FRawBytes = 0;
  qint64 FRows = 0;
};

struct TTableToWrite {
  QString Name;
  QString SelectList;
  bool Business = false;
  qint64 Rows = 0;
};

// What pass 1 learnt of a table of the file.
struct TTableInFile {
  QString Name;  // as the suite spells it
  bool Business = false;
  QStringList Fields;      // the file's field names
  QList<qint32> Types;     // and their field types
  QStringList Columns;     // the suite's spelling of each; empty for a business table still to make
  qint64 Rows = 0;
};

void Report(const TVelBackupProgress& progress, int pass, qint64 done, qint64 total, const QString& table) {
  if (!progress) return;
  const bool goOn = progress(TVelBackupStep{pass, done, total, table});
  if (!goOn && pass != 2) throw EVelBackupCancelled();
}

// The suite's columns of a business table (empty when there is no such table).
QStringList PresentColumns(TVelConnection& connection, const QString& table) {
  return TableExists(connection, table) ? TableColumns(connection, table) : QStringList();
}

QString Matching(const QStringList& names, const QString& name) {
  for (const QString& n : names)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
  return QString();
}

}  // namespace VelSuiteBackupImpl

// ---------------------------------------------------------------------------

void TVelSuiteBackupWriter::Write(QIODevice& out) {
  using namespace VelSuiteBackupImpl;
  QVector<TTableToWrite> tables;
  for (const TVelTableDef& t : VelSuiteTables())
    if (!Skipped(t)) tables.push_back({t.Name, VelSelectList(t), false, 0});
  for (const QString& b : BusinessTables(FConnection)) tables.push_back({b, QStringLiteral("*"), true, 0});
  qint64 total = 0;
  for (TTableToWrite& t : tables) {
    t.Rows = FConnection.QueryNative(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.Name))->ValueAt(0, 0).toLongLong();
    total += t.Rows;
  }
  {
    QDataStream head(&out);
    out.write(kMagic);
    head << kFormat2;
  }
  TFrameWriter frames(out, FSizeLimit);
  frames.Put(fkVersion, Serialized([&](QDataStream& s) { s << qint32(VelSuiteSchemaVersion) << total; }));
  qint64 done = 0;
  QVector<QPair<QString, qint64>> counts;
  TChunkPacker packer(frames, FChunkBytes);
  for (const TTableToWrite& t : tables) {
    Report(FOnProgress, 0, done, total, t.Name);
    TChunkSource source(FConnection, t.SelectList, t.Name);
    // A small first window tells the size of a row; later ones aim at the
    // byte limit.
    int window = std::min(FChunkRows, 64);
    qint64 rows = 0;
    bool headWritten = false;
    packer.NewTable();
    for (;;) {
      TVelRecordsetPtr rs = source.Next(window);
      if (!headWritten) {
        packer.Flush();
        QList<qint32> types;
        for (const TVelFieldDef& f : rs->FieldDefs()) types << qint32(f.DataType);
        frames.Put(fkTable, Serialized([&](QDataStream& s) { s << t.Name << t.Business << rs->FieldNames() << types; }));
        headWritten = true;
      }
      const int n = rs->RecordCount();
      if (n == 0) break;
      packer.Add(rs);
      if (rows == 0) packer.Flush();  // the first chunk's size sets the windows
      rows += n;
      done += n;
      if (const qint64 perRow = packer.BytesPerRow()) window = int(std::clamp<qint64>(FChunkBytes / perRow, 1, FChunkRows));
      Report(FOnProgress, 0, done, total, t.Name);
    }
    counts.push_back({t.Name, rows});
  }
  packer.Flush();
  frames.Put(fkEnd, Serialized([&](QDataStream& s) {
               s << qint32(counts.size());
               for (const auto& c : counts) s << c.first << c.second;
             }));
  frames.Finish();
  Report(FOnProgress, 0, done, std::max(total, done), QString());
}

void TVelSuiteBackupWriter::WriteFile(const QString& file) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) throw EVelError(QStringLiteral("无法写入文件 %1。").arg(file));
  // The temporary file holds the whole suite too: the owner's only.
  QFile::setPermissions(out.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  try {
    Write(out);
  } catch (...) {
    out.cancelWriting();
    throw;
  }
  if (!out.commit()) throw EVelError(QStringLiteral("无法写入文件 %1。").arg(file));
  QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ---------------------------------------------------------------------------

namespace VelSuiteBackupImpl {

// The format after the magic; raises for anything else.
int ReadHead(QIODevice& in) {
  if (!in.seek(0)) throw EVelError(Corrupt());
  if (in.read(kMagic.size()) != kMagic) throw EVelError(Corrupt());
  const QByteArray f = in.read(2);
  if (f.size() != 2) throw EVelError(Corrupt());
  const quint16 format = quint16((quint8(f[0]) << 8) | quint8(f[1]));
  if (format != kFormat1 && format != kFormat2) throw EVelError(QStringLiteral("不支持的备份文件格式（%1）。").arg(format));
  return format;
}

TVelRecordsetPtr ReadChunk(const QByteArray& payload) {
  try {
    return TVelRecordset::LoadFromBytes(VelInflate(payload));
  } catch (const EVelError&) {
    throw EVelError(Corrupt());
  }
}

// Reads the frames of a format-2 backup. Pass 1 fills `tables` (and checks
// them against the suite); pass 2 hands each table and chunk to `apply`.
void ReadFrames(QIODevice& in, TVelConnection& connection, int pass, const TVelBackupProgress& progress,
                std::vector<TTableInFile>& tables, int& version, qint64& total,
                const std::function<void(TTableInFile&)>& beginTable,
                const std::function<void(TTableInFile&, TVelRecordset&)>& apply) {
  ReadHead(in);
  TFrameReader frames(in);
  QByteArray payload;
  auto stream = [](const QByteArray& bytes) {
    auto s = std::make_unique<QDataStream>(bytes);
    s->setVersion(QDataStream::Qt_6_4);
    return s;
  };
  if (frames.Next(payload) != fkVersion) throw EVelError(Corrupt());
  {
    auto s = stream(payload);
    qint32 v = 0;
    *s >> v >> total;
    if (s->status() != QDataStream::Ok || v <= 0 || total < 0) throw EVelError(Corrupt());
    version = v;
  }
  if (version > VelSuiteSchemaVersion)
    throw EVelError(QStringLiteral("备份文件的帐套版本 %1 高于本程序支持的版本 %2，不能还原。").arg(version).arg(VelSuiteSchemaVersion));
  QSet<QString> seen;
  size_t at = 0;  // pass 2: the table of `tables` at hand
  TTableInFile* current = nullptr;
  qint64 done = 0;
  bool suitePart = true;
  for (;;) {
    const TFrameKind kind = frames.Next(payload);
    if (kind == fkEnd) break;
    if (kind == fkTable) {
      auto s = stream(payload);
      TTableInFile t;
      *s >> t.Name >> t.Business >> t.Fields >> t.Types;
      if (s->status() != QDataStream::Ok || !s->atEnd() || t.Types.size() != t.Fields.size()) throw EVelError(Corrupt());
      if (pass == 1) {
        if (seen.contains(t.Name.toLower())) throw EVelError(Corrupt());
        seen.insert(t.Name.toLower());
        if (!t.Business) {
          // The suite's own tables come before the business tables.
          if (!suitePart) throw EVelError(Corrupt());
          const TVelTableDef* def = VelFindSuiteTable(t.Name);
          if (!def || Skipped(*def)) throw EVelError(QStringLiteral("备份文件中的表 %1 不属于帐套，数据没有还原。").arg(t.Name));
          t.Name = def->Name;
          for (const QString& f : t.Fields) {
            const TVelColumnDef* c = def->FindColumn(f);
            if (!c) throw EVelError(QStringLiteral("备份文件中的字段 %1.%2 不属于帐套，数据没有还原。").arg(def->Name, f));
            t.Columns << c->Name;
          }
        } else {
          suitePart = false;
          if (!BusinessTableName(t.Name)) throw EVelError(QStringLiteral("备份文件中的表 %1 不能还原，数据没有还原。").arg(t.Name));
          const QStringList present = PresentColumns(connection, t.Name);
          for (const QString& f : t.Fields) {
            if (!PlainName(f)) throw EVelError(Corrupt());
            if (present.isEmpty()) continue;
            const QString c = Matching(present, f);
            if (c.isEmpty()) throw EVelError(QStringLiteral("帐套的表 %1 没有备份文件中的字段 %2，数据没有还原。").arg(t.Name, f));
            t.Columns << c;
          }
        }
        tables.push_back(t);
        current = &tables.back();
      } else {
        if (at >= tables.size() || tables[at].Name.compare(t.Name, Qt::CaseInsensitive) != 0) throw EVelError(Corrupt());
        current = &tables[at++];
        beginTable(*current);
      }
      Report(progress, pass, done, total, current->Name);
      continue;
    }
    if (kind != fkChunk || !current) throw EVelError(Corrupt());
    TVelRecordsetPtr rs = ReadChunk(payload);
    if (rs->FieldNames() != current->Fields) throw EVelError(Corrupt());
    done += rs->RecordCount();
    if (pass == 1) {
      current->Rows += rs->RecordCount();
    } else {
      apply(*current, *rs);
    }
    Report(progress, pass, done, total, current->Name);
  }
  // The end: every table's count, then the digest.
  auto s = stream(payload);
  qint32 n = 0;
  *s >> n;
  if (s->status() != QDataStream::Ok || size_t(n) != tables.size()) throw EVelError(Corrupt());
  for (qint32 i = 0; i < n; ++i) {
    QString name;
    qint64 rows = 0;
    *s >> name >> rows;
    if (s->status() != QDataStream::Ok || size_t(i) >= tables.size() ||
        tables[size_t(i)].Name.compare(name, Qt::CaseInsensitive) != 0 || tables[size_t(i)].Rows != rows)
      throw EVelError(Corrupt());
  }
  if (!s->atEnd() || done != total) throw EVelError(Corrupt());
  frames.CheckDigest();
}

}  // namespace VelSuiteBackupImpl

struct TVelSuiteBackupReader::TState {
  std::vector<VelSuiteBackupImpl::TTableInFile> Tables;
};

TVelSuiteBackupReader::TVelSuiteBackupReader(QIODevice& in) : FIn(in) {}

TVelSuiteBackupReader::~TVelSuiteBackupReader() = default;

void TVelSuiteBackupReader::Check(TVelConnection& connection) {
  using namespace VelSuiteBackupImpl;
  FChecked = false;
  FFormat = ReadHead(FIn);
  if (FFormat == kFormat1) {
    // One content: checked whole by the apply, before it changes anything.
    FChecked = true;
    return;
  }
  FState = std::make_unique<TState>();
  ReadFrames(FIn, connection, 1, FOnProgress, FState->Tables, FVersion, FTotalRows, nullptr, nullptr);
  FChecked = true;
}

void TVelSuiteBackupReader::Apply(TVelConnection& connection) {
  using namespace VelSuiteBackupImpl;
  if (!FChecked) throw EVelError(QStringLiteral("备份文件还没有检查，数据没有还原。"));
  if (FFormat == kFormat1) {
    if (!FIn.seek(0)) throw EVelError(Corrupt());
    RestoreFormat1(connection, FIn.readAll());
    return;
  }
  const bool pg = VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL;
  // No other caller reads or writes the tables while they are replaced
  // (SQLite's write lock is held already).
  if (pg) {
    QStringList names;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!Skipped(t)) names << t.Name;
    for (const TTableInFile& t : FState->Tables)
      if (t.Business && !t.Columns.isEmpty()) names << t.Name;
    connection.ExecuteNative(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))));
  }
  // Emptied whole: on PostgreSQL a truncation (the tables are locked, it
  // goes with the transaction), so the rows loaded next meet no dead rows
  // in the table or its indexes.
  auto empty = [&](const QString& table) {
    connection.ExecuteNative((pg ? QStringLiteral("TRUNCATE TABLE %1") : QStringLiteral("DELETE FROM %1")).arg(table));
  };
  // The suite's tables the file does not hold are emptied.
  QSet<QString> inFile;
  for (const TTableInFile& t : FState->Tables) inFile.insert(t.Name.toLower());
  for (const TVelTableDef& t : VelSuiteTables())
    if (!Skipped(t) && !inFile.contains(t.Name.toLower())) empty(t.Name);

  const TVelTableDef* def = nullptr;
  std::vector<TVelColumnKind> kinds;
  // One load per table across its chunks: on PostgreSQL one COPY, so the
  // server stores a chunk's rows while the next one is unpacked here.
  std::unique_ptr<TVelBulkInsert> load;
  auto endLoad = [&] {
    if (load) load->Finish();
    load.reset();
  };
  auto beginTable = [&](TTableInFile& t) {
    endLoad();
    def = t.Business ? nullptr : VelFindSuiteTable(t.Name);
    if (t.Business && t.Columns.isEmpty() && !t.Fields.isEmpty()) {
      // Missing here (a fresh suite): made from its design, restored by
      // now with the suite's tables, when the design holds every column of
      // the file; else from the file's columns.
      std::unique_ptr<TVelTableSchema> designed = VelDesignedTables::DesignedSchema(connection, t.Name);
      bool covers = designed != nullptr;
      for (const QString& f : t.Fields)
        if (covers && !designed->FindField(f)) covers = false;
      if (covers) {
        VelDesignedTables::EnsureTable(connection, t.Name);
        const QStringList present = PresentColumns(connection, t.Name);
        for (const QString& f : t.Fields) t.Columns << Matching(present, f);
      } else {
        QStringList defs;
        for (int i = 0; i < t.Fields.size(); ++i)
          defs << t.Fields[i] + QLatin1Char(' ') + ColumnType(TVelFieldType(t.Types[i]), pg);
        connection.ExecuteNative(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.Name, defs.join(QStringLiteral(", "))));
        t.Columns = t.Fields;
      }
    } else {
      empty(t.Name);
    }
    kinds.clear();
    if (def)
      for (const QString& c : t.Columns) kinds.push_back(def->FindColumn(c)->Kind);
  };
  auto apply = [&](TTableInFile& t, TVelRecordset& rs) {
    if (def) {
      // Columns that may not hold Null get their default back.
      const int n = rs.RecordCount();
      for (int f = 0; f < rs.FieldCount(); ++f) {
        const TVelColumnKind k = kinds[size_t(f)];
        QVariant empty;
        if (k == TVelColumnKind::ckInteger || k == TVelColumnKind::ckBigInt || k == TVelColumnKind::ckFloat)
          empty = QVariant(0);
        else if (k == TVelColumnKind::ckString || k == TVelColumnKind::ckDate || k == TVelColumnKind::ckDateTime)
          empty = QVariant(QString());
        else
          continue;
        for (int r = 0; r < n; ++r)
          if (rs.IsNullAt(r, f)) rs.SetCellValue(r, f, empty);
      }
    }
    if (rs.RecordCount() == 0) return;
    if (!load) load = connection.OpenBulkInsert(t.Name, t.Columns);
    load->Add(rs);
  };
  std::vector<TTableInFile> tables = FState->Tables;
  int version = 0;
  qint64 total = 0;
  ReadFrames(FIn, connection, 2, FOnProgress, tables, version, total, beginTable, apply);
  endLoad();
  if (version < VelSuiteSchemaVersion) VelSuiteBuilder::UpgradeSchema(connection);
  VelSuiteBuilder::ResetIdentities(connection);
  // Every server of the suite forgets what it knew of the tables.
  VelSuiteBuilder::MoveChangeStamp(connection);
  if (pg)
    for (const TTableInFile& t : tables)
      if (t.Business && Matching(PresentColumns(connection, t.Name), QStringLiteral("rid")).size())
        VelSuiteBuilder::ResetIdentity(connection, t.Name);
}

void TVelSuiteBackupReader::Restore(TVelConnection& connection) {
  Check(connection);
  Apply(connection);
}

// ---------------------------------------------------------------------------

namespace VelSuiteBackup {

QByteArray Backup(TVelConnection& connection, qint64 sizeLimit) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  TVelSuiteBackupWriter writer(connection);
  writer.SetSizeLimit(sizeLimit);
  writer.Write(buffer);
  return bytes;
}

void Restore(TVelConnection& connection, const QByteArray& backup) {
  QBuffer buffer;
  buffer.setData(backup);
  buffer.open(QIODevice::ReadOnly);
  TVelSuiteBackupReader(buffer).Restore(connection);
}

}  // namespace VelSuiteBackup
