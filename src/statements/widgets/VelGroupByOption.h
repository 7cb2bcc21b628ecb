#pragma once
// Yes/no options of a statement's next query, defined as the action's
// parameters: key = the option's caption, value = the grid column tied to
// it, ";" and "是" when the option is on at start. The choices go into the
// session (arFilterParameter) and show or hide the tied columns, now and
// again after the grid is rebuilt by the next query.
// TVelOptionalGroupbyOption lets every option be off.
#include "runtime/widgets/VelActionButton.h"

class TVelGroupByOption : public TVelActionButton {
  VEL_CLASS(TVelGroupByOption, TVelActionButton)
public:
  TVelGroupByOption();
  ~TVelGroupByOption() override;

  TVelActionResult Execute(QVariant& rec) override;
  // After the caller applied the result: the tied columns of the rebuilt
  // grid shown or hidden, each column line used once.
  void AfterExecute() override;
  virtual bool IsOptional() const { return false; }

  // "column=caption" lines of the options met so far.
  const QStringList& OptionColumns() const { return FOptionColumns; }
  // The option values of the last confirmed dialog.
  const TVelParameters& OptionParams() const { return FOptionParams; }

protected:
  bool GetEnabled() const override { return true; }

private:
  // Shows or hides each grid column tied to an option by the session's
  // value of that option; with Consume, a line that was used is removed.
  void AdjustColumns(bool Consume);

  bool FRequireAdjustGrid = false;
  QStringList FOptionColumns;
  TVelParameters FOptionParams;
};

class TVelOptionalGroupbyOption : public TVelGroupByOption {
  VEL_CLASS(TVelOptionalGroupbyOption, TVelGroupByOption)
public:
  bool IsOptional() const override { return true; }
};
