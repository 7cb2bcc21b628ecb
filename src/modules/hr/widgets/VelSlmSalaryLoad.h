#pragma once
// Tslm_salary_LoadFromExcel ("装入" of a salary list): the data loader
// window on a workbook in the list's layout (the head columns and one
// column per salary item); each loaded line stores one salary record per
// item column it fills (an existing record overwritten only after the
// question "当前记录已经存在，是否需要覆盖？", whose "不再提示" answer holds
// for the rest of the load; a record is existing when it was stored before
// the line), then shows the line's employee again in the list.
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelDataAccessor;
class TVelGridInfo;
class TVelMessageBox;
class Tfrm_sys_data_loader;

class Tslm_salary_LoadFromExcel : public TVelActionButton {
  VEL_CLASS(Tslm_salary_LoadFromExcel, TVelActionButton)

public:
  Tslm_salary_LoadFromExcel();
  ~Tslm_salary_LoadFromExcel() override;
  void Initialize() override;
  TVelActionResult Execute(QVariant& rec) override;

  // Stores one loaded line (the loader's "装入").
  void LoadRow(TVelParameters& LoadParam, bool& Success, QString& ErrorMsg);
  Tfrm_sys_data_loader* Loader() const { return frm_sys_data_loader; }
  // The item names of a line: the names after "<table>_mAmt_" (capitals
  // ignored) of its values, in the line's order.
  static QStringList ItemNames(const TVelParameters& Line, const QString& Table);

protected:
  QString GetGrantName() const override { return QStringLiteral("装入"); }
  bool GetEnabled() const override { return true; }

private:
  // The loader's columns: the default grid's, the amount column replaced by
  // one column per item the list shows.
  std::unique_ptr<TVelGridInfo> LoaderGrid();
  // The list's columns (no rows) when the list was never queried.
  TVelRecordsetPtr ItemColumns();
  // Shows the line's employee again: the list's row of that employee and
  // period replaced by the stored one, or added.
  void RefreshListRow();
  // The session of one item of a line (RecordParam emptied, the accessor
  // on the action's parameter sets).
  void ItemSession(const TVelParameters& LoadParam, const QVariant& Extra, const QString& Item);
  // The stored record of the session's item ("记录定位"); null when none.
  TVelRecordsetPtr LocateItem();

  QString TableName;
  TVelParameters FAdditionalParam;
  std::unique_ptr<TVelDataAccessor> FDataAccessor;
  std::unique_ptr<TVelMessageBox> FMessageBox;
  Tfrm_sys_data_loader* frm_sys_data_loader = nullptr;
};
