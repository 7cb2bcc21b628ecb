#pragma once
// TVelDelete (删除): after one question, the selected grid rows are deleted
// one by one through the data accessor in a progress window ("删除..."),
// with a second question for a row that carries attachments. Each deleted
// row leaves the grid; a refused row stays and the next one follows.
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelActionButton.h"

#include <functional>

// The deletion loop of 删除: when the grid has a current row and the user
// confirms "是否真的要删除所选记录？", the rows selected now are visited in
// their order in a progress window ("删除...", "正在删除(i / n)"), the grid
// on each, DeleteCurrent run for it; aborting stops before the next row.
void VelDeleteSelectedRows(TVelActionButton& Action, const std::function<void()>& DeleteCurrent);

class TVelDelete : public TVelActionButton, public IVelTestable {
  VEL_CLASS(TVelDelete, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // Deletes the current record (the first when none) silently; the row
  // leaves the grid.
  void Test(TVelTestExecuteInfo& Info, QString& ResultText) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("删除"); }
  // Called before each record: false or Cancel skips it.
  virtual bool BeforeDelete(bool& Cancel) {
    Cancel = false;
    return true;
  }
  // Called after each record the server deleted.
  virtual bool AfterDelete() { return true; }

private:
  // One row: true when the server deleted it.
  bool DeleteCurrent(class TVelDataAccessor& Accessor, const QString& Table);
};
