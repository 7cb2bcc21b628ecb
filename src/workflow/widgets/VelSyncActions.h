#pragma once
// Toolbar actions that exchange a function's records with another system.
//
// TVelSyncIn / TVelSyncOut open "数据同步" for the definition named by the
// button parameter "SyncName"; the definition's direction decides whether
// records come in or go out, whichever of the two the button names. The
// window is made and initialised at the first press, kept, and shown
// modally at every press.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_data_sync;

class TVelSyncIn : public TVelActionButton {
  VEL_CLASS(TVelSyncIn, TVelActionButton)

public:
  TVelSyncIn();
  ~TVelSyncIn() override;
  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_data_sync* Form() const { return frmSync.get(); }
  // The definition's name: the button parameter "SyncName" ("" without).
  QString SyncName() const;

protected:
  bool GetEnabled() const override { return true; }

private:
  std::unique_ptr<Tfrm_sys_data_sync> frmSync;
};

class TVelSyncOut : public TVelSyncIn {
  VEL_CLASS(TVelSyncOut, TVelSyncIn)
};
