#pragma once
// The edit button of a field that holds a business-clause code: opens
// "业务条款" on the clause kind the button's parameter "ArticleName" names
// and writes the chosen code into the field.
#include "editors/VelEditAction.h"

class TVelArticleEditor : public TVelEditAction {
  VEL_CLASS(TVelArticleEditor, TVelEditAction)

public:
  void Execute() override;
};
