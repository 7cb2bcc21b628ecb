#pragma once
// 业务特征 of a visit: the characteristics record of the current visit
// record's business unit ("sUnitName"), found in the characteristics
// function the button names in its Session attribute. The unit's existing
// record opens in "业务特征"; without one an empty record opens, prefilled
// with the unit's code and name.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelFunctionSchema;

class THsmVisitProperty : public TVelActionButton {
  VEL_CLASS(THsmVisitProperty, TVelActionButton)
public:
  THsmVisitProperty();
  ~THsmVisitProperty() override;
  // arTrue whatever the dialog does; a failed query has shown its message
  // and opens nothing.
  TVelActionResult Execute(QVariant& rec) override;

  // The condition that finds the unit's record:
  // "WHERE  <table>.sUnitName = '<name>'" (quotes of the name doubled).
  static QString UnitCondition(const QString& Table, const QString& UnitName);

protected:
  // The characteristics function's schema, made once.
  virtual std::shared_ptr<TVelFunctionSchema> MakeSchema() const;

private:
  std::shared_ptr<TVelFunctionSchema> FSchema;
};
