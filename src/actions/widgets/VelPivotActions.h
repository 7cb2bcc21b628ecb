#pragma once
// The record actions of the pivot maintenance screens. They work like
// 增加, 复制, 修改 and 删除 with the same record dialog and data accessor,
// but a cell stands for several records: the selection, the values of a new
// record and the results go through the screen's data repository instead
// of grid rows. The dialog closes after each store.
#include "actions/widgets/VelInsertActions.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_gaf;

// 增加 and 复制 of a cell: the dialog "增加" + the function's name closes
// after the store; the new record starts from the session values (the
// cell's), a copy from the record the cell offers.
class TVelPivotInsert : public TVelRecordInsert {
  VEL_CLASS(TVelPivotInsert, TVelRecordInsert)

protected:
  std::unique_ptr<Tfrm_sys_gaf> MakeDialog() override;
  // False when the repository offers no record.
  bool TakeCopiedRecord() override;
  QVariant NewRecordValues() const override { return SessionParam.Str(); }
  // The global "数据信息.表名".
  QString TestTable() const override;

  QVariant FSelectedParamStr;
};

class TVelPivotCopy : public TVelPivotInsert {
  VEL_CLASS(TVelPivotCopy, TVelPivotInsert)
public:
  TVelPivotCopy() { FCopyMode = true; }

protected:
  bool GetEnabled() const override;
  QString GetGrantName() const override { return QStringLiteral("复制"); }
};

class TVelPivotUpdate : public TVelActionButton {
  VEL_CLASS(TVelPivotUpdate, TVelActionButton)
public:
  TVelPivotUpdate();
  ~TVelPivotUpdate() override;
  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_gaf* Dialog() const { return FGAF.get(); }

protected:
  bool GetEnabled() const override;
  QString GetGrantName() const override { return QStringLiteral("修改"); }
  virtual bool AfterUpdate() { return true; }
  virtual bool BeforeUpdate(bool& Cancel) {
    Cancel = false;
    return true;
  }

  QString FTableName;
  int FRid = 0;
  QVariant FUpdateParamStr;

private:
  bool SaveRecord();
  std::unique_ptr<Tfrm_sys_gaf> FGAF;
};

class TVelPivotDelete : public TVelActionButton {
  VEL_CLASS(TVelPivotDelete, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  bool GetEnabled() const override;
  QString GetGrantName() const override { return QStringLiteral("删除"); }
  virtual bool AfterDelete() { return true; }
  virtual bool BeforeDelete(bool& Cancel) {
    Cancel = false;
    return true;
  }
};

// The record check of a record given as parameters ("<table>_<field>"
// names): the refusal message, empty when the action may go on.
QString VelPivotRecordRefusal(const TVelBaseAction& Action, const QVariant& ParamStr, const QString& Table,
                              const QString& ActionName);

void RegisterPivotActionClasses();
