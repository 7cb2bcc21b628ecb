/*
 * Imports punches from terminal export files and matches stored punches against schedules. For an
 * import, Execute picks the file, LoadFile reads and decodes it, and ImportInto sends each punch
 * through InsertCheckIn, counting in FAdded and FPresent. TAtmCheckInHandle queries the schedules
 * of a date range, sends them to the server in blocks and then has exceptions marked. Both actions
 * refill SessionParam for each request, so whatever is needed from it must be read beforehand.
 */
#include "modules/hr/widgets/VelAtmCheckInActions.h"

#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/cio_atm_special.h"
#include "core/cio_sys_data.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QFile>
#include <QFileDialog>

namespace VelAtmCheckInActionsImpl {

QString ImportText(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelAtmCheckInActionsImpl

using VelAtmCheckInActionsImpl::ImportText;

QString TAtmCheckInLoadFromHWFile::FileFilter() const { return ImportText("汉王考勤机导出文件(*.txt)"); }
QString TAtmCheckInLoadFromZKFile::FileFilter() const { return ImportText("中控考勤机导出文件(*.txt)"); }

TVelActionResult TAtmCheckInLoadFromDevice::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Taken now because InsertCheckIn clears SessionParam, which this lookup is given; every insert
  // then uses the stored name.
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  QFileDialog dialog;
  dialog.setNameFilter(FileFilter());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (VelDialogs::ExecModal(&dialog) != mrOk || dialog.selectedFiles().isEmpty()) return result;
  FFileName = dialog.selectedFiles().front();
  LoadFile(FFileName);
  return result;
}

void TAtmCheckInLoadFromDevice::LoadFile(const QString& FileName) {
  FAdded = FPresent = 0;
  // Turns true once the file has been decoded and split into punches, so the totals appear even
  // when the user stops the import midway.
  bool read = false;
  // The maximum starts at 0 because the number of punches is known only after reading; SetMax
  // supplies it then.
  ExecuteWithProgress(ImportText("导入..."), 0, [&](TVelProgressIndicator* indicator, QObject*) {
    indicator->SetText(ImportText("正在读取考勤文件，请稍候"));
    QFile f(FileName);
    // Checked before readAll, so an oversized file is never loaded into memory. A missing file has
    // size 0 and fails at open instead.
    if (f.size() > VelPunchFileMaxBytes) throw EVelError(ImportText("考勤文件超过 64 MB，不能导入。"));
    if (!f.open(QIODevice::ReadOnly)) throw EVelError(ImportText("无法读取考勤文件 %1。").arg(FileName));
    const QList<TVelPunchLine> punches = ReadLines(VelDecodePunchFile(f.readAll()));
    read = true;
    indicator->SetMax(int(punches.size()));
    ImportInto(indicator, punches);
  });
  if (read) VelDialogs::ShowInfo(ImportText("导入完成：新增 %1 条打卡记录，%2 条已经存在。").arg(FAdded).arg(FPresent));
}

// Answers true for a punch newly added and false for one the server already had; a refusal is
// raised as EVelError with the server's text, which ImportInto puts to the user.
bool TAtmCheckInLoadFromDevice::InsertCheckIn(const TVelPunchLine& Punch) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  proxy.SetSilenceMode(true);
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("sEmpCode"), Punch.sEmpCode);
  SessionParam.SetValue(QStringLiteral("sEmpName"), Punch.sEmpName);
  SessionParam.SetValue(QStringLiteral("dTrxDate"), Punch.dTrxDate);
  SessionParam.SetValue(QStringLiteral("tTrxTime"), Punch.tTrxTime);
  SessionParam.SetValue(QStringLiteral("sKind"), ImportText("刷卡形成"));
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), ImportText("增加"));
  if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) throw EVelError(rststr);
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  // Success without a returned row is how an existing punch shows itself; there is then nothing to
  // add to the repository.
  if (!rs || rs->IsEmpty()) return false;
  AddToRepository(rstrs);
  return true;
}

QPair<int, int> TAtmCheckInLoadFromDevice::Import(const QList<TVelPunchLine>& Punches) {
  ExecuteWithProgress(ImportText("导入..."), int(Punches.size()),
                      [&](TVelProgressIndicator* indicator, QObject*) { ImportInto(indicator, Punches); });
  return {FAdded, FPresent};
}

void TAtmCheckInLoadFromDevice::ImportInto(TVelProgressIndicator* Indicator, const QList<TVelPunchLine>& Punches) {
  for (qsizetype i = 0; i < Punches.size(); ++i) {
    // Punches inserted before the stop stay, and stay counted.
    if (Indicator->Abort()) return;
    Indicator->SetText(ImportText("正在导入数据 (%1 / %2)").arg(i + 1).arg(Punches.size()));
    try {
      if (InsertCheckIn(Punches[i])) ++FAdded;
      else ++FPresent;
    } catch (const EVelError& e) {
      // One refused punch need not end the import. It counts neither as added nor as present: of
      // 10 punches with 1 refused, the totals add up to 9.
      if (VelDialogs::MessageBox(e.Message() + ImportText(" 是否继续导入？"), ImportText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
        return;
      continue;
    }
    Indicator->StepIt();
  }
}

TVelActionResult TAtmCheckInHandle::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  TfrmAtmCheckInHandle dialog;
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  const int judged = Handle(dialog.BeginDate(), dialog.EndDate());
  // A negative answer means the run was stopped or refused, so no completion text is shown.
  if (judged >= 0) VelDialogs::ShowInfo(ImportText("打卡处理完成：%1 个排班。").arg(judged));
  return result;
}

// Works in three steps: query the schedules, judge them block by block, then mark exceptions for
// the same dates. Answers the number judged, or -1 if any step was refused or the user stopped.
int TAtmCheckInHandle::Handle(const QDate& Begin, const QDate& End) {
  // Must precede the Clear below, since the lookup is given SessionParam.
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  Tcio_sys_data data(VelSuiteLocation(GlobalParam));
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("begdate"), Begin.toString(Qt::ISODate));
  SessionParam.SetValue(QStringLiteral("enddate"), End.toString(Qt::ISODate));
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), ImportText("排班信息查询"));
  if (data.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return -1;
  // Kept in its own pointer because HandleCheckIn is given rstrs for its answers while the loop
  // still reads the schedules.
  const TVelRecordsetPtr schedules = VarToRecordset(rstrs);
  const int rows = schedules ? schedules->RecordCount() : 0;
  int judged = 0;
  bool complete = true;
  ExecuteWithProgress(ImportText("打卡记录处理..."), rows, [&](TVelProgressIndicator* indicator, QObject*) {
    Tcio_atm_special atm(VelSuiteLocation(GlobalParam));
    // If BlockRows were 10, 25 schedules would go as rows 0–9, 10–19 and 20–24; std::min cuts the
    // last block short. A stop by the user takes effect only between blocks.
    for (int at = 0; at < rows; at += BlockRows) {
      if (indicator->Abort()) {
        complete = false;
        return;
      }
      indicator->SetText(ImportText("正在进行打卡记录处理 (%1 / %2)").arg(at + 1).arg(rows));
      // The block has the same fields in the same order, so values can be copied by field index.
      TVelRecordsetPtr block = schedules->CloneStructure();
      for (int r = at; r < std::min(rows, at + BlockRows); ++r) {
        QVariantList values;
        for (int f = 0; f < schedules->FieldCount(); ++f) values << schedules->ValueAt(r, f);
        block->AppendRecord(values);
      }
      // Removes the query's dates and operation name; the block's request carries only the table
      // name.
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), table);
      if (atm.HandleCheckIn(GlobalParamstr(), VarFromRecordset(block), SessionParamstr(), rstno, rststr, rstrs) == 0) {
        complete = false;
        return;
      }
      // rstno holds this block's count and is added up before the next call reuses it.
      judged += rstno;
      indicator->SetPosition(std::min(rows, at + BlockRows));
    }
  });
  // The marking covers the whole date range, so it is left out unless every block went through.
  // Blocks already judged are not undone here. With no schedules at all, the marking still runs.
  if (!complete) return -1;
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("begdate"), Begin.toString(Qt::ISODate));
  SessionParam.SetValue(QStringLiteral("enddate"), End.toString(Qt::ISODate));
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), table);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), ImportText("打卡异常标记"));
  // The marking is requested through insert, told apart by its operation name. If it is refused
  // the answer is -1, even though the schedules were judged.
  if (data.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return -1;
  return judged;
}

void RegisterAtmCheckInActions() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TAtmCheckInLoadFromHWFile>();
  r.RegisterClass<TAtmCheckInLoadFromZKFile>();
  r.RegisterClass<TAtmCheckInHandle>();
}
