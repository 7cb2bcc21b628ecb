#pragma once
// 装入 of picking files a device wrote (VelPickFile.h): every entry of the
// chosen XML files becomes one stock record of the function's table, after
// the business unit of the entry is looked up ("业务单位查询"). A refused
// entry asks whether to go on; a bad file is reported and the run goes on.
// At the end the files whose every entry was stored may be deleted.
#include "runtime/widgets/VelActionButton.h"

#include <QStringList>

class TVelProgressIndicator;
class Tcio_sys_data;

class TStkPickLoadFromDevice : public TVelActionButton {
  VEL_CLASS(TStkPickLoadFromDevice, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The run over the files, in the progress window's action; false when
  // the user ended it.
  void LoadFiles(TVelProgressIndicator* Indicator, Tcio_sys_data& Proxy, const QStringList& Files);
  const QStringList& SuccessFiles() const { return FSuccessFiles; }

protected:
  QString GetGrantName() const override { return QStringLiteral("装入"); }
  bool GetEnabled() const override { return true; }

private:
  // One entry's record; false when the user chose to stop.
  bool StoreEntry(Tcio_sys_data& Proxy, const QVector<QPair<QString, QString>>& Entry, bool& Stored);
  QStringList FSuccessFiles;
  QString FTableName;
};
