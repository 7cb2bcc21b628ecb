#pragma once
// TVelTemplateManager: the business templates of the suite (sys_template:
// rid, sTemplateName, oContent, sSystem) as the function
// "系统管理-业务模板" reaches them: pick one of the caller's system
// ("业务模板选择"), read a template's content ("模板内容查询"), write it to
// a file, store a file as a new template. Set GlobalParamStr (with
// "功能信息.所属系统") first, then Initialize.
#include "core/VelParameters.h"

#include <memory>

class TVelFunctionSchema;
class TVelLookupProvider;

class TVelTemplateManager {
public:
  TVelTemplateManager();
  ~TVelTemplateManager();

  QVariant GlobalParamStr() const { return FGlobalParam.Str(); }
  // Merged into the global set; the system name is taken from it.
  void SetGlobalParamStr(const QVariant& Value);
  QString SystemName() const { return FSystemName; }
  // Once: the schema of "系统管理-业务模板" and its global values.
  void Initialize();
  // The lookup "业务模板选择" over the templates of the system; false when
  // cancelled or the content cannot be read.
  bool Select(QString& TemplateName, QVariant& Content);
  // The bytes of a template; false when the query fails or finds no row.
  bool GetContent(qint64 Rid, QVariant& Content);
  // The content written to FileName (replaced); raises the file's error.
  bool Download(qint64 Rid, const QString& FileName);
  // A file stored as a new template under its name without folder, for
  // the manager's system; InsertedRec is the stored record.
  bool Upload(const QString& FileName, QVariant& InsertedRec);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  std::unique_ptr<TVelFunctionSchema> FSchema;
  std::unique_ptr<TVelLookupProvider> FLookupProvider;
  QString FSystemName;
};

// A template's name as a file name: its base name only; empty when the name
// holds a folder separator or "..", which would leave the chosen folder.
QString VelTemplateFileName(const QString& TemplateName);
