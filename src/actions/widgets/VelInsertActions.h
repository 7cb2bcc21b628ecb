#pragma once
// TVelInsert (增加) and TVelCopy (复制): the record dialog "输入" opened
// empty, or with the current row's values, for one record after another.
// Each confirmed record goes to the business server through the data
// accessor; the stored record is appended to the grid at once. A refused
// record keeps the dialog open with what was typed.
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionButton.h"

#include <functional>
#include <memory>

class Tfrm_sys_gaf;
class TVelFunctionSchema;
class TVelDataAccessor;
class TVelTestExecuteInfo;
class QWidget;

// What 增加 and 复制 share on a grid and on a pivot screen's cells: the
// record dialog made on the first run, loaded with a copied record or the
// values a new one starts from; the save step with its hooks, each store
// handed to the repository (the grid, or the pivot screen's cells); and the
// tester's run.
class TVelRecordInsert : public TVelActionButton, public IVelTestable {
  VEL_CLASS(TVelRecordInsert, TVelActionButton)
public:
  TVelRecordInsert();
  ~TVelRecordInsert() override;

  TVelActionResult Execute(QVariant& rec) override;
  // One record of the form's sample values stored silently and placed;
  // ResultText is the server's refusal, or the error of a call that failed.
  void Test(TVelTestExecuteInfo& Info, QString& ResultText) override;

  Tfrm_sys_gaf* Dialog() const { return FGAF.get(); }
  // Values that fill the gaps of the dialog's values when a record is
  // stored: what a copy's "记录定位" found beyond the copied record.
  TVelParameters& AdditionalParam() { return FAdditionalParam; }

  // The widget of that object name in the dialog (capitals ignored, depth
  // first); null when there is none.
  QWidget* FindDialogControl(const QString& Name) const;

protected:
  bool GetEnabled() const override { return true; }
  QString GetGrantName() const override { return QStringLiteral("增加"); }
  // Hooks of the save step: stores the session values (into rstno,
  // rststr, rstrs); what follows a stored record; a veto before the store
  // (false keeps the dialog open with its values, true with Cancel clears
  // or closes it as if stored); the dialog about to be shown.
  virtual bool DoInsert();
  virtual bool AfterInsert() { return true; }
  virtual bool BeforeInsert(bool& Cancel) {
    Cancel = false;
    return true;
  }
  virtual void BeforeShowDialog() {}

  // Where the two kinds differ: the dialog made on the first run (through
  // NewDialog); the copied record put into the session values (false ends
  // the run without a dialog); the values of a new record when there is no
  // OnGetParameter; the table of the tester's run; placing what the tester
  // stored.
  virtual std::unique_ptr<Tfrm_sys_gaf> MakeDialog() = 0;
  virtual bool TakeCopiedRecord() = 0;
  virtual QVariant NewRecordValues() const = 0;
  virtual QString TestTable() const = 0;
  virtual void PlaceTestRecord() { AddToRepository(rstrs); }
  // The record dialog with this action's save step (see VelMakeRecordDialog).
  std::unique_ptr<Tfrm_sys_gaf> NewDialog(const QString& Caption, bool Repeat);

  bool FCopyMode = false;
  QString FTableName;
  TVelParameters FAdditionalParam;

private:
  bool SaveRecord();

  std::unique_ptr<Tfrm_sys_gaf> FGAF;
};

// 增加 on a grid: the dialog "输入" stays open for one record after
// another; a copy starts from the grid's current row.
class TVelInsert : public TVelRecordInsert {
  VEL_CLASS(TVelInsert, TVelRecordInsert)

protected:
  std::unique_ptr<Tfrm_sys_gaf> MakeDialog() override;
  // Raises "没有可以复制的记录。" without a current row.
  bool TakeCopiedRecord() override;
  QVariant NewRecordValues() const override { return QVariant(); }
  // The global "数据信息.表名", else the action's table.
  QString TestTable() const override;
  // A grid column the stored record lacks raises.
  void PlaceTestRecord() override;
};

class TVelCopy : public TVelInsert {
  VEL_CLASS(TVelCopy, TVelInsert)
public:
  TVelCopy() { FCopyMode = true; }

protected:
  bool GetEnabled() const override;
  // A copy is an insert: granted under "复制" when the user holds it, else
  // under "增加".
  QString GetGrantName() const override;
  // The copied row is kept, and the grid goes back to it after each store.
  void BeforeShowDialog() override;
  bool AfterInsert() override;

private:
  TVelBookmark FBookmark;
};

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

// The store of an add action's save step: Session marked as an insert
// into Table ("hCMode" removed, "HCtrlID", "会话信息.操作表名", "增加") and
// stored by Store; an error raised there is shown and answers false.
bool VelStoreInsert(TVelParameters& Session, const QString& Table, const QString& HCtrlID, const std::function<bool()>& Store);
// Stores Session as a new record through an accessor on Schema with the
// three sets (the record's dictionary string added when it has none).
bool VelAccessorInsert(const TVelFunctionSchema* Schema, TVelParameters& Global, TVelParameters& Record, TVelParameters& Session,
                       int& rstno, QString& rststr, QVariant& rstrs);

// Registers the action and dialog classes of the record actions.
void RegisterActionClasses();
