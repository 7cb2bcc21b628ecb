#pragma once
// The record actions of the pivot maintenance screens. They work like
// 增加, 复制, 修改 and 删除 with the same record dialog and data accessor,
// but a cell stands for several records: the selection, the values of a new
// record and the results go through the screen's data repository instead
// of grid rows. The dialog closes after each store.
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_gaf;

class TVelPivotInsert : public TVelActionButton, public IVelTestable {
  VEL_CLASS(TVelPivotInsert, TVelActionButton)
public:
  TVelPivotInsert();
  ~TVelPivotInsert() override;

  TVelActionResult Execute(QVariant& rec) override;
  // A sample record from the form's edits stored silently and placed.
  void Test(TVelTestExecuteInfo& Info, QString& ResultText) override;

  Tfrm_sys_gaf* Dialog() const { return FGAF.get(); }
  // Values found by "记录定位", added to every record stored.
  TVelParameters& AdditionalParam() { return *FAdditionalParam; }

protected:
  bool GetEnabled() const override { return true; }
  QString GetGrantName() const override { return QStringLiteral("增加"); }
  virtual bool DoInsert();
  virtual bool AfterInsert() { return true; }
  virtual bool BeforeInsert(bool& Cancel) {
    Cancel = false;
    return true;
  }
  virtual void BeforeShowDialog() {}

  bool FCopyMode = false;
  QString FTableName;
  QVariant FSelectedParamStr;

private:
  bool SaveRecord();
  std::unique_ptr<Tfrm_sys_gaf> FGAF;
  std::unique_ptr<TVelParameters> FAdditionalParam;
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
