#pragma once
// TVelRecordShare (共享): the current record shared with the users the user
// ticks ("请选择相关人员：", the users holding it already ticked). The
// business server keeps the shares in sys_record_grant; a shared record is
// listed for those users and may be changed by them.
#include "runtime/widgets/VelActionButton.h"

class TVelRecordShare : public TVelActionButton {
  VEL_CLASS(TVelRecordShare, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
