/*
 * Fetches resource rows from the server through Tcio_sys_system and writes each accepted one as a
 * file in a destination folder. Both DownloadNavigateFiles overloads end in Download, taking the
 * system name and folder from FGlobalParam, so SetGlobalParamStr has to come first. Refused names
 * gather in FErrors across calls.
 */
#include "devtools/VelResourceManager.h"

#include "core/cio_sys_system.h"
#include "platform/ado/VelRecordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TVelResourceManager::TVelResourceManager()
    : FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()) {}

TVelResourceManager::~TVelResourceManager() = default;

void TVelResourceManager::Download(const QString& SystemName, const QString& Kind, const QString& Name, const QString& DestPath) {
  if (DestPath.isEmpty()) return;
  QDir dir(DestPath);
  if (!dir.exists()) QDir().mkpath(DestPath);
  Tcio_sys_system proxy(FGlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  // The parameter object is reused by every call, so it is emptied before this request's three
  // values go in.
  FSessionParam->Clear();
  FSessionParam->SetValue(QStringLiteral("sSystem"), SystemName);
  FSessionParam->SetValue(QStringLiteral("sKind"), Kind);
  FSessionParam->SetValue(QStringLiteral("sName"), Name);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetResource(FGlobalParam->Str(), FRecordParam->Str(), FSessionParam->Str(), rstno, rststr, rstrs) == 0) return;
  TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return;
  const int nameField = rows->FieldIndex(QStringLiteral("sName")), content = rows->FieldIndex(QStringLiteral("oContent"));
  if (nameField < 0 || content < 0) return;
  for (int i = 0; i < rows->RecordCount(); ++i) {
    const QString stored = rows->TextAt(i, nameField);
    // Only the base name counts: a row never writes outside the folder.
    const QString path = QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // After the slashes are unified, "a\b.htm" gives "b.htm", while "a/" gives an empty base and
    // is refused below.
    const QString base = QFileInfo(path).fileName();
    // The whole path is tested as well as the base: "../x.htm" has the harmless base "x.htm" but
    // is still refused.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || path.startsWith(QLatin1Char('/')) ||
        path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
      FErrors << QStringLiteral("“%1”不是有效的文件名。").arg(stored);
      continue;
    }
    // Rows sharing a base name go to the same file, and Truncate leaves the content of the last
    // one written.
    QFile file(dir.filePath(base));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) continue;
    file.write(rows->BytesAt(i, content));
  }
}

void TVelResourceManager::DownloadNavigateFiles() {
  DownloadNavigateFiles(FGlobalParam->GetValue(QStringLiteral("功能信息.所属系统")).toString());
}

void TVelResourceManager::DownloadNavigateFiles(const QString& SystemName) {
  // With no help folder set, Download returns before any request is made.
  Download(SystemName, QStringLiteral("业务导航"), QString(), FGlobalParam->GetValue(QStringLiteral("运行信息.Help目录")).toString());
}
