/*
 * Loads a picking file into a list of entries and copies device field names to stock names.
 * VelReadPickFile checks size and XML bounds before parsing, then follows the element depth to
 * tell entries from fields; any refusal is raised as an EVelError, so a caller never gets a
 * partial list. VelPickFieldAliases works separately on a parameter set.
 */
#include "modules/trade/VelPickFile.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelParameters.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace VelPickFileImpl {
constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
constexpr int kMaxEntries = 100000;

QString PF(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace VelPickFileImpl

using VelPickFileImpl::PF;

QVector<TVelPickEntry> VelReadPickFile(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(PF("无法打开文件 %1：%2").arg(FileName, file.errorString()));
  if (file.size() > VelPickFileImpl::kMaxBytes)
    throw EVelError(PF("文件 %1 超过 10 MB，不能装入。").arg(QFileInfo(FileName).fileName()));
  // The cap also holds when the file grows after the size check.
  const QByteArray bytes = file.read(VelPickFileImpl::kMaxBytes + 1);
  const auto refuse = [&](const QString& why) {
    return EVelError(PF("文件 %1 不是有效的拣货文件：%2").arg(QFileInfo(FileName).fileName(), why));
  };
  if (const QString beyond = VelXmlBoundsError(bytes); !beyond.isNull()) throw refuse(beyond);
  QXmlStreamReader xml(bytes);
  QVector<TVelPickEntry> entries;
  // Depth 1 is the document element, 2 an entry and 3 a field of the latest entry.
  int depth = 0;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::DTD:
        throw refuse(PF("不接受文档类型定义（DTD）。"));
      case QXmlStreamReader::EntityReference:
        throw refuse(PF("不接受实体引用。"));
      case QXmlStreamReader::StartElement:
        ++depth;
        if (depth == 2) {
          if (entries.size() >= VelPickFileImpl::kMaxEntries) throw refuse(PF("条目超过 100000 个。"));
          entries.append(TVelPickEntry());
        } else if (depth == 3) {
          const QString name = xml.name().toString();
          const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
          // Leaves only the switch; atEnd is then true and the error is raised after the loop.
          if (xml.hasError()) break;
          entries.last().append({name, value});
          --depth;  // readElementText consumed the end element
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      default:
        break;
    }
  }
  // Broken or truncated XML ends the loop early and is refused here, whatever was collected so
  // far.
  if (xml.hasError()) throw refuse(xml.errorString());
  return entries;
}

void VelPickFieldAliases(TVelParameters& Session) {
  static const QPair<const char*, const char*> kAliases[] = {
      {"sUnit", "sUnitName"}, {"sPhase", "sItemPhase"}, {"sGrade", "sItemGrade"}, {"sIdNo", "sItemIdNo"}, {"sAlias", "sItemAlias"}};
  for (const auto& a : kAliases) {
    const QString from = QString::fromLatin1(a.first);
    // The source name stays and an existing target value is replaced; a name the device did not
    // send leaves its target untouched.
    if (Session.Exists(from)) Session.SetValue(QString::fromLatin1(a.second), Session.GetValue(from));
  }
}
