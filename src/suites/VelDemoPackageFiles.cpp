/*
 * Creates two sample databases at fixed places under a package project folder, one with a starting
 * row and one with demonstration rows. Both go through WriteSamples, which replaces an existing
 * file and gives it the single table sal_sample. The files are written one after the other, so a
 * failure in the second leaves the first on disk.
 */
#include "suites/VelDemoPackageFiles.h"

#include "base/VelError.h"
#include "core/VelDatabase.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>

namespace VelDemoPackageFilesImpl {

QString PF(const char* utf8) { return QString::fromUtf8(utf8); }

// A fresh file with one table of samples and its rows.
void WriteSamples(const QString& file, const QList<QStringList>& rows) {
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) throw EVelError(PF("无法创建目录 %1。").arg(QFileInfo(file).absolutePath()));
  if (QFile::exists(file) && !QFile::remove(file)) throw EVelError(PF("无法写入文件 %1。").arg(file));
  TVelOpenOptions create;
  create.CreateFile = true;
  auto c = TVelConnection::Open(BuildAccessConnectionString(file, false), create);
  c->ExecuteNative(QStringLiteral("CREATE TABLE sal_sample (sCode TEXT, sName TEXT, sCustomer TEXT, nQty NUMERIC)"));
  // Each row must hold four strings, as they are read by index. An empty customer or quantity is
  // stored as NULL, not as an empty text or 0; a quantity such as "3" is bound as the number 3.0.
  for (const QStringList& r : rows)
    c->ExecuteNative(QStringLiteral("INSERT INTO sal_sample VALUES (?, ?, ?, ?)"),
                     {r[0], r[1], r[2].isEmpty() ? QVariant() : QVariant(r[2]), r[3].isEmpty() ? QVariant() : QVariant(r[3].toDouble())});
}

}  // namespace VelDemoPackageFilesImpl

using namespace VelDemoPackageFilesImpl;

QStringList VelWriteDemoPackageFiles(const QString& PackageFolder) {
  const QDir dir(PackageFolder);
  const QString init = dir.filePath(PF("设计/销售扩展/初始数据/样品初始数据.mdb"));
  // The sample every installation starts with; no customer, no quantity.
  WriteSamples(init, {{PF("YP000"), PF("标准样品"), QString(), QString()}});
  const QString demo = dir.filePath(PF("Demo/演示数据.mdb"));
  WriteSamples(demo, {{PF("YP101"), PF("演示样品甲"), PF("华东商贸"), PF("3")}, {PF("YP102"), PF("演示样品乙"), PF("华南实业"), PF("5")}});
  return {init, demo};
}
