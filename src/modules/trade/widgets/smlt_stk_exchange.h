#pragma once
// The base of the handheld-terminal actions (数据下载 / 数据上传): the grant
// check, a grid required ("外部程序未传递Grid"), the function's operation
// table, and the terminal found anew on every run (VelStkExchange.h).
#include "runtime/widgets/VelActionButton.h"

class TVelTerminal;

class Tsmlt_stk_exchange : public TVelActionButton {
  VEL_CLASS(Tsmlt_stk_exchange, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  QString GetTerminalRoot() const;
  void GetDownloadInfo(const QString& Kind, QString& Rule, QString& Folder) const;
  void GetUploadInfo(const QString& Kind, QString& Rule, QString& Folder) const;

protected:
  bool GetEnabled() const override { return true; }
  QString FTableName;
};
