#pragma once
// 全部信息 of a processing task: every record sharing the current row's
// trace number (sTraceNo), in the detail view of the function named after
// the current function and the button's caption ("<function>-<caption>",
// each "\" of the caption as "-").
#include "runtime/widgets/VelActionButton.h"

class Tmcs_task_all_info_trace : public TVelActionButton {
  VEL_CLASS(Tmcs_task_all_info_trace, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // "<function>-<caption>" with "\" of the caption as "-".
  static QString TraceFunction(const QString& Function, const QString& Caption);
  // "WHERE <table>.sTraceNo = '<trace number>'" (quotes doubled).
  static QString TraceCondition(const QString& Table, const QString& TraceNo);
};
