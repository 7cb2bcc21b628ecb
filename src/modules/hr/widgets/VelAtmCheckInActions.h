#pragma once
// The punch-file imports of the punch-record function: the Hanvon and the
// ZKTeco export files, each usable line one punch through the data
// object's "增加" (sKind "刷卡形成"). A refused line asks " 是否继续导入？";
// the closing note counts the punches added and those already stored.
#include "modules/hr/VelPunchFiles.h"
#include "runtime/widgets/VelActionButton.h"

class TVelProgressIndicator;

class TAtmCheckInLoadFromDevice : public TVelActionButton {
  VEL_CLASS(TAtmCheckInLoadFromDevice, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // One punch; false when the server already held it. Raises the server's
  // refusal.
  bool InsertCheckIn(const TVelPunchLine& Punch);
  // Imports the punches of a file's lines; answers {added, already stored}.
  QPair<int, int> Import(const QList<TVelPunchLine>& Punches);
  // Reads ("正在读取考勤文件，请稍候") and imports a file in one progress
  // window; the closing note when it was read.
  void LoadFile(const QString& FileName);
  int Added() const { return FAdded; }
  int Present() const { return FPresent; }

protected:
  bool GetEnabled() const override { return true; }
  virtual QString FileFilter() const = 0;
  virtual QList<TVelPunchLine> ReadLines(const QStringList& Lines) const = 0;
  // The import of Import, inside a progress window already shown.
  void ImportInto(TVelProgressIndicator* Indicator, const QList<TVelPunchLine>& Punches);

  QString FTableName;
  QString FFileName;
  int FAdded = 0;
  int FPresent = 0;
};

class TAtmCheckInLoadFromHWFile : public TAtmCheckInLoadFromDevice {
  VEL_CLASS(TAtmCheckInLoadFromHWFile, TAtmCheckInLoadFromDevice)

protected:
  QString FileFilter() const override;
  QList<TVelPunchLine> ReadLines(const QStringList& Lines) const override { return VelReadHanvonLines(Lines); }
};

class TAtmCheckInLoadFromZKFile : public TAtmCheckInLoadFromDevice {
  VEL_CLASS(TAtmCheckInLoadFromZKFile, TAtmCheckInLoadFromDevice)

protected:
  QString FileFilter() const override;
  QList<TVelPunchLine> ReadLines(const QStringList& Lines) const override { return VelReadZKLines(Lines); }
};

// 打卡处理: the schedules of a range ("排班信息查询") judged by the business
// server in blocks of up to 100 rows a call ("员工打卡处理"; cancel between
// blocks); only after the last block succeeded, the punches of the range
// neither assigned nor judged are marked ("打卡异常标记").
class TAtmCheckInHandle : public TVelActionButton {
  VEL_CLASS(TAtmCheckInHandle, TVelActionButton)

public:
  static constexpr int BlockRows = 100;
  TVelActionResult Execute(QVariant& rec) override;
  // The processing of a range; answers the schedules judged, or -1 when a
  // call failed or the run was cancelled (nothing marked then).
  int Handle(const QDate& Begin, const QDate& End);

protected:
  bool GetEnabled() const override { return true; }
};

void RegisterAtmCheckInActions();
