/*
 * Picks, reads, exports and stores business templates as records of the generic data service. The
 * global set must be filled first and Initialize called next, because the lookup and the service
 * calls take their context from that set. Select ends in GetContent, and Download goes through it
 * too, so both share its rules for failure. FSessionParam is reused between calls.
 */
#include "actions/widgets/VelTemplateManager.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "runtime/widgets/VelLookupProvider.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString TmText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// " a.doc " gives "a.doc", while "x/a.doc" and "a..doc" give an empty string, which callers must
// treat as a refusal.
QString VelTemplateFileName(const QString& TemplateName) {
  const QString name = TemplateName.trimmed();
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(TmText("..")))
    return QString();
  return name;
}

TVelTemplateManager::TVelTemplateManager() = default;
TVelTemplateManager::~TVelTemplateManager() = default;

void TVelTemplateManager::SetGlobalParamStr(const QVariant& Value) {
  FGlobalParam.AddParamstr(Value);
  // Read from the merged set, not from Value, so a later call that brings other values only does
  // not lose the system name.
  FSystemName = FGlobalParam.GetValue(TmText("功能信息.所属系统")).toString();
}

void TVelTemplateManager::Initialize() {
  if (FSchema) return;
  // The function name has to be in the set before the schema receives it; the values the schema
  // adds are merged back below for the later calls.
  FGlobalParam.SetValue(TmText("功能信息.功能名称"), TmText("系统管理-业务模板"));
  FSchema = std::make_unique<TVelFunctionSchema>();
  FSchema->SetGlobalParamstr(FGlobalParam.Str());
  FSchema->Initialize();
  FGlobalParam.AddParamstr(FSchema->GlobalParamstr());
}

bool TVelTemplateManager::Select(QString& TemplateName, QVariant& Content) {
  if (!FLookupProvider) {
    FLookupProvider = std::make_unique<TVelLookupProvider>();
    // The provider is made once and keeps the global set of this first call; only the system
    // filter below is built anew each time.
    FLookupProvider->SetGlobalParamstr(FGlobalParam.Str());
    FLookupProvider->SetAlwaysShowDialog(true);
  }
  QString system = FSystemName;
  // A quote inside the name is doubled so that it does not end the filter's literal: A'B becomes
  // A''B.
  system.replace(QLatin1Char('\''), TmText("''"));
  TVelRecordsetPtr rec;
  if (!FLookupProvider->Lookup(TmText("业务模板选择"), TmText("系统管理-业务模板选择"), QString(),
                               TmText("sys_template.sSystem = '%1'").arg(system), rec) ||
      !rec || rec->IsEmpty())
    return false;
  rec->First();
  // Assigned before the content is read, so a caller may use the name only when Select answers
  // true.
  TemplateName = rec->AsString(TmText("sTemplateName"));
  return GetContent(rec->AsInteger(TmText("rid")), Content);
}

bool TVelTemplateManager::GetContent(qint64 Rid, QVariant& Content) {
  Tcio_sys_data proxy(FGlobalParam.GetValue(TmText("帐套信息.帐套位置")).toString());
  FSessionParam.SetValue(TmText("rid"), Rid);
  FSessionParam.SetValue(TmText("会话信息.操作名称"), TmText("模板内容查询"));
  // Only 0 counts as a failed query; any other answer still needs a recordset with a row. Content
  // is left untouched on every false.
  if (proxy.query(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return false;
  const TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs || rs->IsEmpty()) return false;
  rs->First();
  Content = rs->Value(rs->FieldIndex(TmText("oContent")));
  return true;
}

bool TVelTemplateManager::Download(qint64 Rid, const QString& FileName) {
  QVariant content;
  if (!GetContent(Rid, content)) return false;
  // QSaveFile writes beside the target and replaces it at commit, so a failed write leaves an
  // existing file as it was.
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(content.toByteArray()) < 0 || !file.commit())
    throw EVelError(TmText("不能写入文件“%1”：%2").arg(FileName, file.errorString()));
  return true;
}

bool TVelTemplateManager::Upload(const QString& FileName, QVariant& InsertedRec) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(TmText("不能读取文件“%1”：%2").arg(FileName, file.errorString()));
  const QByteArray bytes = file.readAll();
  FSessionParam.Clear();
  FSessionParam.SetValue(TmText("sTemplateName"), QFileInfo(FileName).fileName());
  FSessionParam.SetValue(TmText("oContent"), bytes);
  FSessionParam.SetValue(TmText("sSystem"), FSystemName);
  FSessionParam.SetValue(TmText("会话信息.操作表名"), TmText("sys_template"));
  FSessionParam.SetValue(TmText("会话信息.操作名称"), TmText("增加"));
  Tcio_sys_data proxy(FGlobalParam.GetValue(TmText("帐套信息.帐套位置")).toString());
  // The stored record goes to InsertedRec, so rstrs still holds the result of an earlier query.
  const int result = proxy.insert(FGlobalParam.Str(), FRecordParam.Str(), FSessionParam.Str(), rstno, rststr, InsertedRec);
  return result == 1;
}
