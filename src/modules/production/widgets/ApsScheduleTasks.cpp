/*
 * Two toolbar actions walk the grid's rows, call the business server and write its answers back
 * into the grid. Choose makes one call per row that still lacks a device, while Process groups the
 * rows by task number and makes one call per group. Both build column names from the operation
 * table plus an underscore. An abort is noticed between calls, so whatever was sent before it
 * stays done.
 */
#include "modules/production/widgets/ApsScheduleTasks.h"
#include "modules/production/widgets/VelApsActionGrid.h"

#include "core/VelParameters.h"
#include "core/cio_aps_special.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace ApsScheduleTasksImpl {

QString Tt(const char* utf8) { return QString::fromUtf8(utf8); }

// True only when the grid and its dataset both exist, which is why the Execute methods can use
// them unchecked after this test.
bool HasRows(const TVelActionButton& a) {
  const TVelRecordsetPtr rows = a.DBGrid() ? a.DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

// The row's values under their own names (Prefixed) or without the prefix.
void TaskRowValues(const TVelRecordset& rows, int row, const QString& prefix, bool prefixed, TVelParameters& out) {
  const QStringList names = rows.FieldNames();
  for (int f = 0; f < names.size(); ++f) {
    // The selection column belongs to the grid's display and is left out of the parameters.
    if (names[f].compare(QLatin1String("selectcol"), Qt::CaseInsensitive) == 0) continue;
    // With the prefix "T_", the column "T_sVocno" goes out as "sVocno" when prefixed is false; a
    // column without the prefix keeps its name.
    const QString name = !prefixed && names[f].startsWith(prefix, Qt::CaseInsensitive) ? names[f].mid(prefix.size()) : names[f];
    out.SetValue(name, rows.ValueAt(row, f));
  }
}

}  // namespace ApsScheduleTasksImpl

using namespace ApsScheduleTasksImpl;

bool Taps_schedule_choose_device::GetEnabled() const { return HasRows(*this); }

TVelActionResult Taps_schedule_choose_device::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!HasRows(*this)) {
    VelDialogs::ShowInfo(Tt("没有需要进行设备选择的记录"));
    return result;
  }
  ExecuteWithProgress(Tt("设备选择..."), DBGrid()->GridDataSet()->RecordCount(),
                      [&](TVelProgressIndicator* indicator, QObject*) { Choose(indicator); });
  return result;
}

int Taps_schedule_choose_device::Choose(TVelProgressIndicator* Indicator) {
  TVelDBGridEh* grid = VelApsGrid(*this);
  if (!grid || !grid->DataSet()) return 0;
  const QString table = VelApsOperationTable(*this), prefix = table + QLatin1Char('_');
  const TVelRecordsetPtr rows = grid->DataSet();
  // Looked up once for the whole run; a negative index means the grid lacks the column.
  const int status = rows->FieldIndex(prefix + QStringLiteral("sStatus")), device = rows->FieldIndex(prefix + QStringLiteral("sDeviceCode"));
  Tcio_aps_special proxy(VelSuiteLocation(GlobalParam));
  int sent = 0;
  const int total = rows->RecordCount();
  for (int r = 0; r < total; ++r) {
    if (Indicator) {
      Indicator->SetText(Tt("正在进行设备选择 (%1 / %2)").arg(r + 1).arg(total));
      if (Indicator->Abort()) break;
    }
    // Without a status column the state is empty, so no row counts as open and nothing is sent.
    const QString state = status < 0 ? QString() : rows->ValueAt(r, status).toString().trimmed();
    const bool open = state == Tt("1-编制") || state == Tt("2-确认");
    // Without a device column every open row is sent, as none can be shown to have a device
    // already.
    if (open && (device < 0 || rows->ValueAt(r, device).toString().trimmed().isEmpty())) {
      // Both sets are cleared for each row so that no value of the previous row travels along. The
      // record set keeps the prefixed names and the session set takes the bare ones; the table
      // name must be added after the clearing.
      RecordParam.Clear();
      TaskRowValues(*rows, r, prefix, true, RecordParam);
      SessionParam.Clear();
      TaskRowValues(*rows, r, prefix, false, SessionParam);
      SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), table);
      // A refusal shows its warning; the run goes on with the next row.
      if (proxy.ChooseDevice(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
        const TVelRecordsetPtr answer = VarToRecordset(rstrs);
        // Grid rows count from 1 and recordset rows from 0, hence r + 1. An empty answer leaves
        // the grid row as it was.
        if (answer && !answer->IsEmpty()) grid->_UpdateRecord(rstrs, r + 1);
      }
      // Refused rows count too: the result is the number of calls, not of devices chosen.
      ++sent;
    }
    // Skipped rows also step, so the bar reaches the total.
    if (Indicator) Indicator->StepIt();
  }
  return sent;
}

bool Taps_schedule_parallel::GetEnabled() const { return HasRows(*this); }

TVelActionResult Taps_schedule_parallel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!HasRows(*this)) {
    VelDialogs::ShowInfo(Tt("没有需要进行并行处理的记录"));
    return result;
  }
  ExecuteWithProgress(Tt("并行处理..."), DBGrid()->GridDataSet()->RecordCount(),
                      [&](TVelProgressIndicator* indicator, QObject*) { Process(indicator); });
  return result;
}

int Taps_schedule_parallel::Process(TVelProgressIndicator* Indicator) {
  TVelDBGridEh* grid = VelApsGrid(*this);
  if (!grid || !grid->DataSet()) return 0;
  const QString table = VelApsOperationTable(*this), prefix = table + QLatin1Char('_');
  const TVelRecordsetPtr rows = grid->DataSet();
  const int vocno = rows->FieldIndex(prefix + QStringLiteral("sVocno")), rid = rows->FieldIndex(prefix + QStringLiteral("rid"));
  if (vocno < 0) return 0;
  // The rows of each task number, in order of first appearance.
  QStringList tasks;
  // The hash has no order of its own, so tasks keeps the sequence. Rows numbered A, B, A, C, B
  // give the tasks A, B, C and three calls, with rows 0 and 2 under A.
  QHash<QString, QVector<int>> rowsOf;
  for (int r = 0; r < rows->RecordCount(); ++r) {
    // Trimmed and lowercased only as a key, so "A01 " and "a01" are one task; the call sends the
    // value as the first row holds it.
    const QString v = rows->ValueAt(r, vocno).toString().trimmed().toLower();
    if (!rowsOf.contains(v)) tasks << v;
    rowsOf[v] << r;
  }
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  int done = 0, sent = 0;
  const int total = rows->RecordCount();
  static const char* const times[] = {"nPrepareTime", "nPlanTime", "nFinishTime"};
  for (const QString& task : tasks) {
    // Tested per task and not per row, so an abort never leaves a task with only some of its rows
    // updated.
    if (Indicator && Indicator->Abort()) break;
    const QVector<int>& taskRows = rowsOf[task];
    SessionParam.SetValue(QStringLiteral("sVocno"), rows->ValueAt(taskRows.first(), vocno));
    if (rid >= 0) SessionParam.SetValue(QStringLiteral("rid"), rows->ValueAt(taskRows.first(), rid));
    SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), Tt("并行处理"));
    SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), table);
    const bool ok = proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1;
    ++sent;
    // A refused call leaves this null; the task's rows then keep their times but still advance the
    // progress.
    const TVelRecordsetPtr answer = ok ? VarToRecordset(rstrs) : nullptr;
    // The answer is placed on its first record once and not moved on, so every row of the task
    // receives the same three times.
    if (answer) answer->First();
    for (int r : taskRows) {
      if (Indicator) Indicator->SetText(Tt("正在进行并行处理 (%1 / %2)").arg(++done).arg(total));
      if (answer && !answer->Eof()) {
        // SetFieldValue takes no row number, so the grid must first stand on the row to be
        // written.
        grid->Set_Row(r + 1);
        for (const char* t : times) {
          const QString name = QString::fromLatin1(t);
          // The stored record answers under its prefixed names.
          const QVariant value = answer->HasField(prefix + name) ? answer->Value(prefix + name) : answer->Value(name);
          grid->SetFieldValue(prefix + name, value);
        }
      }
      if (Indicator) Indicator->StepIt();
    }
  }
  return sent;
}
