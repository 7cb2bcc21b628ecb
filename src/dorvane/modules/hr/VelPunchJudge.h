#pragma once
// TVelPunchJudge: schedules judged by their punches on the business server.
// The schedules of a set and the punches around them are read in one pass
// each (ordered by employee and moment), every punch goes to the schedule
// whose window holds it (VelMatchShift), each schedule of the set is judged
// (VelJudgeShift, grace "人事管理.迟到早退宽限分钟") into atm_result, and the
// punches' marks (sShiftName, sResult "正常"/"异常") are written where they
// change, a punch no longer taken losing its marks; set-based updates of at
// most 500 ids a statement. A second run over the same data writes nothing.
//
// Also the attendance object's HandleCheckIn (one schedule in the session
// values or a block of schedule rows as the record argument; the stored
// schedules named by employee, day and shift are used, sent times ignored;
// rstno = schedules judged) and the operation "打卡异常标记" (begdate,
// enddate) of the punch table: punches of the range neither assigned nor
// judged become "禁用"/"异常", checked by the caller on the server's day.
#include "dorvane/objects/VelModuleOperations.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TVelCallContext;

struct TVelScheduleKey {
  QString sEmpCode;
  QString dTrxDate;
  QString sShiftName;
};

class TVelPunchJudge {
public:
  explicit TVelPunchJudge(TVelCallContext& c) : FC(c) {}
  // The stored schedules named; answers how many were judged.
  int JudgeKeys(const QList<TVelScheduleKey>& Keys);
  // Every stored schedule of the range (days "yyyy-MM-dd", both included).
  int JudgeRange(const QString& Begin, const QString& End);
  // Rows written by the last run (results and punch marks).
  int Writes() const { return FWrites; }

private:
  struct TSchedule;
  struct TScheduleTexts;
  struct TWanted;
  int Judge(std::vector<TSchedule>& All, const QString& Begin, const QString& End);
  TVelCallContext& FC;
  int FWrites = 0;
  std::shared_ptr<TWanted> FWanted;  // the keys JudgeKeys asked for
  std::shared_ptr<TScheduleTexts> FTexts;  // the texts of the schedules being judged
  bool FByKeys = false;
  std::optional<int> FGrace;  // read once for a run by keys
  // Set by a run: its writes leave the tables as a run over the same
  // schedules would leave them (every punch whose shift mark it changed
  // goes to the same schedule with its new mark).
  bool FStands = false;
};

namespace VelPunchJudge {

// The HandleCheckIn handler of the attendance object.
void HandleCheckIn(TVelCallContext& c);
// "打卡异常标记", for the table atm_checkin.
TVelModuleOperation MarkUnassigned();

}  // namespace VelPunchJudge
