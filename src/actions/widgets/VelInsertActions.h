#pragma once
// TVelInsert (增加) and TVelCopy (复制): the record dialog "输入" opened
// empty, or with the current row's values, for one record after another.
// Each confirmed record goes to the business server through the data
// accessor; the stored record is appended to the grid at once. A refused
// record keeps the dialog open with what was typed.
#include "runtime/widgets/VelActionButton.h"

#include <functional>
#include <memory>

class Tfrm_sys_gaf;
class TVelFunctionSchema;
class TVelDataAccessor;
class TVelTestExecuteInfo;
class QWidget;

class TVelInsert : public TVelActionButton {
  VEL_CLASS(TVelInsert, TVelActionButton)
public:
  TVelInsert();
  ~TVelInsert() override;

  TVelActionResult Execute(QVariant& rec) override;

  Tfrm_sys_gaf* Dialog() const { return FDialog.get(); }
  // Values added to every record sent (name=value lines or a paramstr).
  QVariant FAdditionalParam;

  // The widget of that object name in the dialog (capitals ignored, depth
  // first); null when there is none.
  QWidget* FindDialogControl(const QString& Name) const;

protected:
  bool GetEnabled() const override { return true; }
  virtual bool IsCopy() const { return false; }
  // Hooks: a veto before the dialog opens, the dialog about to be shown,
  // the save step and what follows a stored record.
  virtual void BeforeInsert(bool& Cancel) {}
  virtual void BeforeShowDialog() {}
  virtual bool DoInsert(TVelParameters& Session, QVariant& Stored);
  virtual void AfterInsert(const QVariant& Stored) {}

  // The table of the function's default data object.
  QString TableName() const;

private:
  void MakeDialog();
  bool SaveRecord();

  std::unique_ptr<Tfrm_sys_gaf> FDialog;
};

class TVelCopy : public TVelInsert {
  VEL_CLASS(TVelCopy, TVelInsert)
protected:
  bool GetEnabled() const override { return TVelBaseAction::GetEnabled(); }
  bool IsCopy() const override { return true; }
  // A copy is an insert: granted under "复制" when the user holds it, else
  // under "增加".
  QString GetGrantName() const override;
};

// The table a record action works on: the session value
// "会话信息.操作表名", else the table of the schema's default data object,
// else the global "数据信息.数据名称".
QString VelRecordActionTable(const TVelFunctionSchema* Schema, const TVelParameters& Global, const TVelParameters& Session);

// The record dialog of an action, made once: the action's global values,
// data dictionaries and schema form "GAF", titled by the button's caption
// (else Caption); Save is its confirm step (true: saved).
std::unique_ptr<Tfrm_sys_gaf> VelMakeRecordDialog(const TVelActionButton& Action, const QString& Caption, bool CopyMode,
                                                  bool Repeat, std::function<bool()> Save);

// Starts a tester's run of a record action: false when the grid holds no
// record. Else the grid is on a row (the first when it had none), Info is
// stamped, Record holds the row under its full and its short names, the
// accessor is silent on Global and Record, and Table is the run's table.
bool VelBeginActionTest(const TVelActionButton& Action, TVelParameters& Global, TVelParameters& Record,
                        TVelParameters& Session, TVelDataAccessor& Accessor, TVelTestExecuteInfo& Info, QString& Table);
// The record a call changes: "rid" from the grid's "<table>_rid",
// "会话信息.操作表名" and "会话信息.操作名称".
void VelSetRecordTarget(TVelParameters& Session, const IVelActionGrid* Grid, const QString& Table, const QString& Operation);

// Registers the action and dialog classes of the record actions.
void RegisterActionClasses();
