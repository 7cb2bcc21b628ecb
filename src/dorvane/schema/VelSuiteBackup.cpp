#include "dorvane/schema/VelSuiteBackup.h"

#include "core/VelError.h"
#include "core/VelVariant.h"
#include "core/VelZlib.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <map>

namespace VelSuiteBackupImpl {

const QByteArray kMagic("VELBAK");
constexpr quint16 kFormat = 1;
constexpr int kHashSize = 32;

// Tables that a backup leaves out.
bool Skipped(const TVelTableDef& t) { return t.Name == QLatin1String("sys_logon"); }

QString Corrupt() { return QStringLiteral("备份文件已损坏或不是本系统的备份文件，数据没有还原。"); }

}  // namespace VelSuiteBackupImpl

namespace VelSuiteBackup {

QByteArray Backup(TVelConnection& connection) {
  using namespace VelSuiteBackupImpl;
  QByteArray content;
  {
    QDataStream out(&content, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    QVector<const TVelTableDef*> tables;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!Skipped(t)) tables << &t;
    out << qint32(VelSuiteSchemaVersion) << qint32(tables.size());
    for (const TVelTableDef* t : tables) {
      TVelRecordsetPtr rs = connection.QueryNative(QStringLiteral("SELECT %1 FROM %2").arg(VelSelectList(*t), t->Name));
      out << t->Name << rs->SaveToBytes();
    }
  }
  QByteArray file = kMagic;
  QDataStream head(&file, QIODevice::Append);
  head << kFormat;
  file += VelDeflate(content);
  file += QCryptographicHash::hash(content, QCryptographicHash::Sha256);
  return file;
}

void Restore(TVelConnection& connection, const QByteArray& backup) {
  using namespace VelSuiteBackupImpl;
  // ---- read and check everything first ---------------------------------
  if (backup.size() < kMagic.size() + 2 + kHashSize || !backup.startsWith(kMagic)) throw EVelError(Corrupt());
  quint16 format = 0;
  {
    QDataStream head(backup.mid(kMagic.size(), 2));
    head >> format;
  }
  if (format != kFormat) throw EVelError(QStringLiteral("不支持的备份文件格式（%1）。").arg(format));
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

  // ---- then replace every table's rows ---------------------------------
  // No other caller reads or writes the tables while they are replaced
  // (SQLite's write lock is held already).
  if (VelSuiteBuilder::EngineOf(connection) == TVelSuiteEngine::sePostgreSQL) {
    QStringList names;
    for (const TVelTableDef& t : VelSuiteTables())
      if (!Skipped(t)) names << t.Name;
    connection.ExecuteNative(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(names.join(QStringLiteral(", "))));
  }
  for (const TVelTableDef& t : VelSuiteTables()) {
    if (Skipped(t)) continue;
    connection.ExecuteNative(QStringLiteral("DELETE FROM %1").arg(t.Name));
    auto it = tables.find(t.Name.toLower());
    if (it == tables.end()) continue;
    const TVelRecordsetPtr& rs = it->second.second;
    QStringList cols, marks;
    for (const TVelFieldDef& f : rs->FieldDefs()) {
      cols << t.FindColumn(f.Name)->Name;
      marks << QStringLiteral("?");
    }
    if (cols.isEmpty()) continue;
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(t.Name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (rs->First(); !rs->Eof(); rs->Next()) {
      QVariantList values;
      for (int f = 0; f < rs->FieldCount(); ++f) {
        QVariant v = rs->Value(f);
        // Columns that may not hold Null get their default back.
        if (VarIsNull(v)) {
          const TVelColumnKind k = t.FindColumn(rs->FieldDef(f).Name)->Kind;
          if (k == TVelColumnKind::ckInteger || k == TVelColumnKind::ckFloat) v = 0;
          else if (k == TVelColumnKind::ckString || k == TVelColumnKind::ckDate || k == TVelColumnKind::ckDateTime) v = QString();
        }
        values << v;
      }
      connection.ExecuteNative(sql, values);
    }
  }
  VelSuiteBuilder::ResetIdentities(connection);
}

}  // namespace VelSuiteBackup
