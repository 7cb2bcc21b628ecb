#pragma once
// "明细" of a grouped statement: opens another function (the action's
// Session text, else its parameter "TargetFunction") as a modal window and
// hands it the current row, the grouping options ("<field>" and
// "GroupBy_<field>" = "是" for each field of "查询选项.GroupBy字段") and the
// merged, filled-in "wherestr" as navigation parameters. The window is made
// once, after the catalogue and grant checks, and kept for the next click.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelForm;

class TVelDetailView : public TVelActionButton {
  VEL_CLASS(TVelDetailView, TVelActionButton)
public:
  TVelDetailView();
  ~TVelDetailView() override;

  TVelActionResult Execute(QVariant& rec) override;

  // The function the action opens: Session, else "TargetFunction".
  QString TargetFunction() const;
  // The navigation parameters of the present row and session.
  QVariant NavigationParamstr() const;
  TVelForm* DetailForm() const { return FDetailForm.get(); }

private:
  // The target's window with its global values, FormInit run.
  bool CreateDetailForm(const QString& Target);

  std::unique_ptr<TVelForm> FDetailForm;
};
