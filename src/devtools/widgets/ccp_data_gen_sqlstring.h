#pragma once
// Tccp_data_gen_sqlstring (生成SQL of the named statements): the selected
// statement rows get their SELECT text again from the design object, built
// from their data object's elements, and are stored.
#include "runtime/widgets/VelActionButton.h"

class TVelProgressIndicator;

class Tccp_data_gen_sqlstring : public TVelActionButton {
  VEL_CLASS(Tccp_data_gen_sqlstring, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  void GenSqlStrings(TVelProgressIndicator* Indicator);

private:
  QString FTableName;
};
