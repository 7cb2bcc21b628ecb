#pragma once
// The edit button of a connection-string field: opens "数据连接" on the
// edit's text and writes the string back (the initial one when the dialog
// is cancelled), never with a password in it.
#include "editors/VelEditAction.h"

class TVelConnectionStringEditor : public TVelEditAction {
  VEL_CLASS(TVelConnectionStringEditor, TVelEditAction)

public:
  void Execute() override;
};
