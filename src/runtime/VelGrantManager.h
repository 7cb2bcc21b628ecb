#pragma once
// The current user's grants per deploy entry, loaded once after log-on.
// Users above level 2 pass every check.
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

class TVelGrantManager {
public:
  TVelGrantManager();
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // Loads the grants with GetUserGrant.
  void Initialize();
  // Uses grant rows the caller already has.
  void SetGrantInfos(const TVelRecordsetPtr& Rows) { FGrantInfos = Rows; }

  bool HasGrant(const QString& DeployName, bool ShowErrorMessage) const;
  QVariant GetGrantParamStr(const QString& DeployName) const;

private:
  int FindRow(const QString& DeployName) const;
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
  TVelRecordsetPtr FGrantInfos;
};

TVelGrantManager* VelGrantManager();
void SetVelGrantManager(TVelGrantManager* Manager);
