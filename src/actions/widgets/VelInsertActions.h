#pragma once
// TVelInsert (增加) and TVelCopy (复制): the record dialog "输入" opened
// empty, or with the current row's values, for one record after another.
// Each confirmed record goes to the business server through the data
// accessor; the stored record is appended to the grid at once. A refused
// record keeps the dialog open with what was typed.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_gaf;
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

// Registers the action and dialog classes of the record actions.
void RegisterActionClasses();
