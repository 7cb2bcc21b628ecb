#pragma once
// The toolbar actions of the detailed schedule that work row by row on the
// business server: "设备选择..." (Taps_schedule_choose_device) and
// "并行处理..." (Taps_schedule_parallel).
#include "runtime/widgets/VelActionButton.h"

class TVelProgressIndicator;

// A device for every row in "1-编制" or "2-确认" that has none: the server
// chooses the least-loaded one of the row's group and writes it to every
// row of the operation; the grid row shows what it stored.
class Taps_schedule_choose_device : public TVelActionButton {
  VEL_CLASS(Taps_schedule_choose_device, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // Answers how many rows were sent.
  int Choose(TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override;
};

// One "并行处理" call per task number (sVocno) of the grid's rows; the
// times of the record answered go into every row of that task.
class Taps_schedule_parallel : public TVelActionButton {
  VEL_CLASS(Taps_schedule_parallel, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // Answers how many tasks were sent.
  int Process(TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override;
};
