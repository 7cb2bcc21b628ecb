#include "devtools/VelInstallBuilder.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "devtools/VelCustomization.h"
#include "devtools/VelDeployTools.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace VelInstallBuilderImpl {

QString IB(const char* utf8) { return QString::fromUtf8(utf8); }

QString WithSlash(const QString& path) {
  if (path.isEmpty()) return path;
  QString p = QDir::fromNativeSeparators(path);
  return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

}  // namespace VelInstallBuilderImpl

using namespace VelInstallBuilderImpl;

TVelInstallBuilder::TVelInstallBuilder(const QString& SrcPath, const QString& DestPath)
    : FSrcPath(WithSlash(SrcPath)), FDestPath(WithSlash(DestPath)), FConfigFile(FSrcPath + QStringLiteral("config.txt")) {}

void TVelInstallBuilder::GetSteps(QStringList& Steps) {
  for (const char* name : {"准备", "初始化产品配置", "初始化产品数据库", "查找表", "创建表结构", "装入初始数据", "拷贝文件", "拷贝操作图标",
                           "拷贝功能图标", "创建试用帐套", "创建演示帐套", "压缩安装包"})
    Steps << IB(name);
}

void TVelInstallBuilder::Log(const QString& Text, bool Error) const {
  if (OnLog) OnLog(Text, Error);
}

bool TVelInstallBuilder::SelectConfigFile() {
  QStringList names;
  for (const QFileInfo& f : QDir(FSrcPath).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
    const QString name = f.fileName();
    if (name.startsWith(QStringLiteral("Config"), Qt::CaseInsensitive) && name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
      names << name;
  }
  if (names.isEmpty()) throw EVelError(IB("缺少打包配置文件。"));
  QString chosen = names.first();
  if (names.size() > 1) {
    chosen.clear();
    if (!OnChooseConfig || !OnChooseConfig(names, chosen) || !names.contains(chosen)) return false;
  }
  FConfigFile = FSrcPath + chosen;
  return true;
}

QString TVelInstallBuilder::ReplaceDatePlaceholders(const QString& Value) {
  const QDateTime now = VelNow();
  QString v = Value;
  v.replace(QStringLiteral("[YYYY]"), QString::number(now.date().year()));
  v.replace(QStringLiteral("[MM]"), QStringLiteral("%1").arg(now.date().month(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[DD]"), QStringLiteral("%1").arg(now.date().day(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[hh]"), QStringLiteral("%1").arg(now.time().hour(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[mm]"), QStringLiteral("%1").arg(now.time().minute(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[ss]"), QStringLiteral("%1").arg(now.time().second(), 2, 10, QLatin1Char('0')));
  return v;
}

QString TVelInstallBuilder::Parameter(const QString& Name) const {
  for (const auto& p : FParameters)
    if (p.first.compare(Name, Qt::CaseInsensitive) == 0) return p.second;
  return QString();
}

bool TVelInstallBuilder::ReadConfig() {
  QFile file(FConfigFile);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(IB("无法打开文件 %1：%2").arg(FConfigFile, file.errorString()));
  QDomDocument doc;
  QString error;
  int line = 0, column = 0;
  if (!doc.setContent(VelDecodeXmlFile(file.readAll()), &error, &line, &column))
    throw EVelError(IB("文件 %1 不是有效的 XML 文件：第 %2 行 %3").arg(QFileInfo(FConfigFile).fileName()).arg(line).arg(error));
  const QDomElement root = doc.documentElement();
  for (const char* node : {"parameters", "functions", "systems"})
    if (root.firstChildElement(IB(node)).isNull())
      throw EVelError(IB("配置文件错误，未发现<%1></%1>节点。").arg(IB(node)));
  FParameters.clear();
  FSystemNames.clear();
  FDesignPaths.clear();
  FInitDataMappings.clear();
  const QDomElement systems = root.firstChildElement(IB("systems"));
  for (QDomElement s = systems.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
    const QString name = s.firstChildElement(IB("name")).text().trimmed();
    if (!FSystemNames.contains(name)) FSystemNames << name;
    const QString path = VelResolveDesignPath(FSrcPath, s.firstChildElement(IB("subdir")).text().trimmed());
    if (!FDesignPaths.contains(path)) FDesignPaths << path;
  }
  const QDomElement parameters = root.firstChildElement(IB("parameters"));
  for (QDomElement p = parameters.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
    FParameters << qMakePair(p.attribute(IB("name")), ReplaceDatePlaceholders(p.attribute(IB("value"))));
  const QDomElement initdatas = root.firstChildElement(IB("initdatas"));
  for (QDomElement d = initdatas.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
    FInitDataMappings << qMakePair(d.attribute(IB("name")).trimmed(), d.text());
  FProductCode = Parameter(IB("产品信息.产品代码")).trimmed();
  FProductName = Parameter(IB("产品信息.产品名称")).trimmed();
  FInstallName = Parameter(IB("产品信息.安装文件")).trimmed();
  FInstallName.replace(IB("[VERSION]"), Parameter(IB("产品信息.产品版本")).trimmed());
  if (FProductCode.isEmpty()) throw EVelError(IB("配置文件错误，未定义产品编码。"));
  if (FProductName.isEmpty()) throw EVelError(IB("配置文件错误，未定义产品名称。"));
  if (FInstallName.isEmpty()) throw EVelError(IB("配置文件错误，未定义安装包命名方式。"));
  if (LoadDesignFile) {
    QStringList missing;
    for (const QString& path : FDesignPaths)
      if (!QFileInfo(path).isDir()) missing << path;
    if (!missing.isEmpty()) {
      if (!OnMissingFolders || !OnMissingFolders(missing)) return false;
      for (const QString& path : missing) Log(IB("缺少目录：") + path + IB("，用户选择了继续打包。"));
    }
  }
  return true;
}

int TVelInstallBuilder::CopyTableData(TVelConnection& Source, const QString& Query, TVelConnection& Dest, const QString& Table) {
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  if (!plain.match(Table).hasMatch()) throw EVelError(IB("表名“%1”不合法。").arg(Table));
  // One SELECT: no comment, no second statement, no bound value, nothing
  // that writes (SELECT … INTO makes a table).
  bool first = true;
  for (const TVelSqlToken& t : VelSqlTokenize(Query, true)) {
    if (t.kind == TVelSqlToken::Space) continue;
    const bool refused = t.kind == TVelSqlToken::Comment || t.kind == TVelSqlToken::Param || t.IsSymbol(";") || t.Is("INTO") ||
                         (first && !t.Is("SELECT"));
    if (refused) throw EVelError(IB("初始数据的查询只能是一条 SELECT 语句：%1").arg(Query));
    first = false;
  }
  if (first) throw EVelError(IB("初始数据的查询只能是一条 SELECT 语句：%1").arg(Query));
  if (!Dest.TableExists(Table)) throw EVelError(IB("目标表 %1 不存在。").arg(Table));
  const TVelRecordsetPtr shape = Dest.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table));
  const TVelRecordsetPtr source = Source.Query(Query);
  // The source's columns the table has, in the source's order.
  QStringList columns;
  QVector<int> from;
  QVector<TVelFieldType> types;
  TVelRecordsetPtr rows = TVelRecordset::Create();
  for (int i = 0; i < source->FieldCount(); ++i) {
    const int d = shape->FieldIndex(source->FieldDef(i).Name);
    if (d < 0) continue;
    const TVelFieldDef& def = shape->FieldDef(d);
    columns << def.Name;
    from << i;
    types << def.DataType;
    rows->AddField(def.Name, def.DataType == TVelFieldType::ftUnknown ? source->FieldDef(i).DataType : def.DataType, def.Size);
  }
  if (columns.isEmpty()) return 0;
  // Every column of the source has its place and no value is null: the
  // rows go in as they were read.
  bool asRead = columns.size() == source->FieldCount();
  for (source->First(); asRead && !source->Eof(); source->Next())
    for (int c = 0; asRead && c < columns.size(); ++c) asRead = !source->IsNull(c);
  const auto insert = [&](const TVelRecordset& rows) {
    Dest.BeginTrans();
    try {
      Dest.BulkInsert(Table, columns, rows);
      Dest.CommitTrans();
    } catch (...) {
      Dest.RollbackTrans();
      throw;
    }
    return rows.RecordCount();
  };
  if (asRead) return insert(*source);
  QVariantList values(columns.size());
  for (source->First(); !source->Eof(); source->Next()) {
    for (int c = 0; c < columns.size(); ++c) {
      const QVariant v = source->Value(from[c]);
      const TVelFieldType type = types[c];
      if (!v.isNull() || type == TVelFieldType::ftBlob || type == TVelFieldType::ftDate || type == TVelFieldType::ftTime ||
          type == TVelFieldType::ftDateTime)
        values[c] = v;
      else if (VelFieldTypeIsNumeric(type) || type == TVelFieldType::ftBoolean)
        values[c] = 0;
      else
        values[c] = QString();
    }
    rows->AppendRecord(values);
  }
  return insert(*rows);
}

