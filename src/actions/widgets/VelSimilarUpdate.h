#pragma once
// TVelSimilarUpdate (涂抹, "smear"): the user ticks the fields to copy and
// the fields that make records similar; every record of the grid equal to
// the one the action started on in the similar fields, and different from
// it in a field to copy, takes that record's values of the fields to copy.
// TVelVoucherSimilarUpdate does the same through the voucher service,
// which writes head fields on every line of a voucher.
#include "actions/widgets/VelRowActions.h"

class TVelSimilarUpdate : public TVelRowAction {
  VEL_CLASS(TVelSimilarUpdate, TVelRowAction)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("修改"); }
  // More than one record in the grid.
  bool GetEnabled() const override;
  // Stores the session values; true when the service answers 1.
  virtual bool DoUpdate(QVariant& Stored);

  QString FTableName;
};

class TVelVoucherSimilarUpdate : public TVelSimilarUpdate {
  VEL_CLASS(TVelVoucherSimilarUpdate, TVelSimilarUpdate)
protected:
  bool DoUpdate(QVariant& Stored) override;
};
