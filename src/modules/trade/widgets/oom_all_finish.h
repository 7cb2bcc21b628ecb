#pragma once
// 结案 and 反结案 of outsourcing contracts: the contract of each selected
// row (its "sContractNo") is closed or reopened on the business server
// ("结案" / "反结案"), and the row leaves the list shown; a failure stops
// the run, rows done before stay done and gone from the list.
#include "runtime/widgets/VelActionButton.h"

class Toom_all_finish : public TVelActionButton {
  VEL_CLASS(Toom_all_finish, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  // "结案" or "反结案".
  virtual QString Operation() const;
  // The grid field of the contract number.
  virtual QString ContractField() const;
};

class Toom_all_unfinish : public Toom_all_finish {
  VEL_CLASS(Toom_all_unfinish, Toom_all_finish)

protected:
  QString Operation() const override;
  QString ContractField() const override;
};
