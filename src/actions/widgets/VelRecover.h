#pragma once
// TVelRecover (恢复): a toolbar action of the operation-log function. The
// current log row must be a "删除"; after one question the deleted record
// is read from the row's parameter text and inserted again, through the
// data object, into the table it was deleted from, as an "增加" of the
// function that deleted it. The business server checks the log row and the
// rights, and logs the recovery itself.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tcio_sys_data;

class TVelRecover : public TVelActionButton {
  VEL_CLASS(TVelRecover, TVelActionButton)
public:
  TVelRecover();
  ~TVelRecover() override;
  void Initialize() override;
  TVelActionResult Execute(QVariant& rec) override;
  // The server writes the one 恢复 row of the operation log.
  bool LogsItsOwnRun() const override { return true; }

private:
  // The insert of the logged record; the global function name is the
  // logged one only for its time.
  void Recover();
  std::unique_ptr<Tcio_sys_data> FProxy;
};
