#pragma once
// The toolbar actions of the element list of one data object (数据元素):
// 系统字段 adds the missing system columns of a table, 复制 copies elements of
// other data objects, 参照 adds them as references, 检查 opens the
// definition check of the data object.
//
// The list works on one data object: the session names it by "sDataName",
// "sSystem" and "sTableName" (or, on the data object's 数据元素 page, by the
// data object row's "sys_data_…" values), and "会话信息.操作表名" names the
// element table.
#include "runtime/widgets/VelActionButton.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>
#include <memory>

class TVelLookupProvider;
class TVelProgressIndicator;

class Tccp_element_add_system_fields : public TVelActionButton {
  VEL_CLASS(Tccp_element_add_system_fields, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The system columns the element table lacks for the target table,
  // offered for choosing; the chosen ones in FAddFields.
  void SelectSystemFields();
  void InsertSystemFields(TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override { return true; }

private:
  std::unique_ptr<TVelParameters> FBackupParam;
  QString FDataName;
  QString FTableName;
  QString FTargetTableName;
  QStringList FAddFields;
};

class Tccp_element_copy : public TVelActionButton {
  VEL_CLASS(Tccp_element_copy, TVelActionButton)
public:
  Tccp_element_copy();
  ~Tccp_element_copy() override;
  TVelActionResult Execute(QVariant& rec) override;
  void CopyElements(TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override { return true; }
  // The insert loop of the chosen rows inside the progress window.
  virtual void InsertElements(TVelProgressIndicator* Indicator) { CopyElements(Indicator); }
  // The session values of one chosen row; Reference adds those of a
  // reference.
  void InsertChosen(TVelProgressIndicator* Indicator, bool Reference);

  QString FDataName;
  QString FSystemName;
  QString FTableName;
  QString FTargetTableName;
  std::unique_ptr<TVelLookupProvider> FLookupProvider;
  TVelRecordsetPtr FSelectedRec;
};

class Tccp_element_reference : public Tccp_element_copy {
  VEL_CLASS(Tccp_element_reference, Tccp_element_copy)
public:
  void ReferenceElements(TVelProgressIndicator* Indicator);

protected:
  void InsertElements(TVelProgressIndicator* Indicator) override { ReferenceElements(Indicator); }
};

class Tccp_element_check : public TVelActionButton {
  VEL_CLASS(Tccp_element_check, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
