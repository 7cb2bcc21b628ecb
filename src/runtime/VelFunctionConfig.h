#pragma once
// The configuration of a function for the logged-on user: named values
// (the default view of a view container, say) that the business server
// keeps per user and function ("功能信息.功能名称" of the global set), loaded
// and saved in one piece. Each value named X is held under
// "功能配置.X"; a write that changes nothing does not mark the
// configuration changed, and only a changed configuration is saved.
#include "platform/ado/VelRecordset.h"
#include "runtime/VelParameteredObject.h"

class TVelFunctionConfig : public TVelParameteredObject {
  VEL_CLASS(TVelFunctionConfig, TVelParameteredObject)

public:
  TVelFunctionConfig();
  ~TVelFunctionConfig() override;

  // Reads the user's values from the business server; on success they
  // replace the held ones and the configuration is unchanged; on failure
  // (the proxy has said why) nothing changes. True on success.
  bool LoadConfig();
  // Sends the held values when something changed since the last load or
  // save; True when nothing needed saving or the save succeeded.
  bool SaveConfig();

  QString ReadString(const QString& Name, const QString& Default) const;
  // The value as a whole number; Default when it is none.
  int ReadInteger(const QString& Name, int Default) const;
  // The value as a number with a decimal point; Default when it is none.
  double ReadDouble(const QString& Name, double Default) const;
  // True exactly when the value (Default standing as "是" or "否") is "是".
  bool ReadBoolean(const QString& Name, bool Default) const;

  // A value equal to the held one, ignoring capitals, changes nothing.
  void WriteString(const QString& Name, const QString& Value);
  void WriteInteger(const QString& Name, int Value);
  void WriteFloat(const QString& Name, double Value);
  void WriteBoolean(const QString& Name, bool Value);

  bool Changed() const { return FChanged; }
  // The held values: ConfigName ("功能配置.X"), ConfigValue.
  const TVelRecordset& Configs() const { return *FConfigs; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  int FindRow(const QString& Name) const;

  TVelRecordsetPtr FConfigs;
  bool FChanged = false;
};
