#pragma once
// 生成定义: the companion definitions of the selected data objects copied
// from the template rows of their kind (the pseudo data object
// "数据模板-<kind>模板"): query statements (built from the object's
// elements), grids, sessions and logics renamed after the object, and one
// data-selection entry per referenced data object.
#include "runtime/widgets/VelActionButton.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class TVelFunctionSchema;
class TVelProgressIndicator;
class Tcio_sys_data;

class Tccp_data_gen : public TVelActionButton {
  VEL_CLASS(Tccp_data_gen, TVelActionButton)
public:
  Tccp_data_gen();
  ~Tccp_data_gen() override;
  TVelActionResult Execute(QVariant& rec) override;
  void GenDataDefinitions();
  // The statements of the current data object (empty without elements).
  QString MakeSelectSql();
  QString MakeHeadSelectSql();

protected:
  // The change of one copied template row of a step.
  using TVelTemplateChange = std::function<void(TVelParameters& Session)>;
  void GenFromTemplates(const QString& What, const QString& TargetTable, const TVelTemplateChange& Change);
  void GenSqlStrings();
  void GenGrids();
  void GenSessions();
  void GenLogics();
  void GenDataSelects();
  TVelFunctionSchema* GetTemplateSchema(const QString& FunctionName);
  void LoadElements();

private:
  void Work(TVelProgressIndicator* Indicator);
  // Inserts the session's row; a refusal is kept for the object's report.
  void Insert(const QVariant& GlobalParamstr);
  void RenameAll(TVelParameters& Session, std::initializer_list<const char*> Names) const;

  QString FTableName;
  QString FDataKind;
  QString FDataName;
  QString FSystemName;
  QString FMaintainTableName;
  QString FTemplateName;
  QHash<QString, std::shared_ptr<TVelFunctionSchema>> FSchemas;
  TVelRecordsetPtr FElements;
  TVelRecordsetPtr FDefElements;
  Tcio_sys_data* cio_sys_data = nullptr;
  TVelProgressIndicator* FIndicator = nullptr;
  QStringList FFailures;
};
