#include "modules/hr/widgets/VelAtmCaptureForms.h"

#include "core/VelClassRegistry.h"
#include "core/cio_atm_special.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/hr/widgets/VelHrDialogParts.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/VelPeriodManager.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace VelAtmCaptureFormsImpl {

QString CaptureText(const char* utf8) { return QString::fromUtf8(utf8); }

// The attendance object answers its table's own column names; the grid of
// a maintain window names them "<table>_<column>". The rows under the
// grid's names, so that a generated row shows its values there (a column
// already carrying the prefix keeps its name). Rows unchanged without a
// table.
QVariant UnderTableNames(const QVariant& Rows, const QString& Table) {
  const TVelRecordsetPtr rows = VarToRecordset(Rows);
  if (Table.isEmpty() || !rows) return Rows;
  const QString prefix = Table + QLatin1Char('_');
  TVelRecordsetPtr named = TVelRecordset::Create();
  for (const TVelFieldDef& field : rows->FieldDefs()) {
    const QString name = field.Name.startsWith(prefix, Qt::CaseInsensitive) ? field.Name : prefix + field.Name;
    named->AddField(name, field.DataType, field.Size);
  }
  for (int r = 0; r < rows->RecordCount(); ++r) {
    QVariantList values;
    for (int f = 0; f < rows->FieldCount(); ++f) values << rows->ValueAt(r, f);
    named->AppendRecord(values);
  }
  named->First();
  return VarFromRecordset(named);
}

// One call of the attendance object with the form's session; the answered
// rows go to the target grid, under its names when Table is given. False
// when the server refused.
template <typename Call>
bool CallAttendance(Tfrm_sys_capture& Form, Call&& Method, const QString& Table = QString()) {
  Tcio_atm_special atm(VelSuiteLocation(Form.Globals()));
  QVariant rows;
  if (Method(atm, rows) != 1) return false;
  // A record made again (the same employee and period) comes back under its
  // id and replaces its row.
  if (Table.isEmpty()) Form.AppendGeneratedRecord(rows, true);
  else Form.PutGeneratedRecord(UnderTableNames(rows, Table), Table + QStringLiteral("_rid"));
  return true;
}

}  // namespace VelAtmCaptureFormsImpl

using namespace VelAtmCaptureFormsImpl;

// ---- 设置 --------------------------------------------------------------------------

TfrmAtmAttendanceGenConfig::TfrmAtmAttendanceGenConfig(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frmAtmAttendanceGenConfig"));
  setWindowTitle(CaptureText("设置"));
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(CaptureText("全勤计算方法"), this);
  auto* choices = new QVBoxLayout(group);
  rdoByDay = new QRadioButton(CaptureText("按出勤天数计算是否全勤"), group);
  rdoByDay->setObjectName(QStringLiteral("rdoByDay"));
  rdoByDay->setChecked(true);
  rdoByTime = new QRadioButton(CaptureText("按出勤时间计算是否全勤"), group);
  rdoByTime->setObjectName(QStringLiteral("rdoByTime"));
  choices->addWidget(rdoByDay);
  choices->addWidget(rdoByTime);
  outer->addWidget(group);
  outer->addLayout(VelOkCancelRow(this, btnOK, btnCancel));
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

QString TfrmAtmAttendanceGenConfig::Means() const { return rdoByDay->isChecked() ? CaptureText("按天") : CaptureText("按时间"); }

// ---- 日考勤生成 ----------------------------------------------------------------------

bool TfrmAtmAttendanceGen::ConfirmBeforeCapture() {
  TfrmAtmAttendanceGenConfig dialog(this);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  FFullAttendanceCalcMeans = dialog.Means();
  return true;
}

void TfrmAtmAttendanceGen::BeforeGenerate() {
  Tfrm_sys_data_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
}

bool TfrmAtmAttendanceGen::GenerateRecord(bool&) {
  SessionParam().AddParamstr(CaptureParam().Str());
  SessionParam().SetValue(QStringLiteral("FullAttendanceCalcMeans"),
                          FFullAttendanceCalcMeans.isEmpty() ? CaptureText("按天") : FFullAttendanceCalcMeans);
  // The target is the daily attendance window this form was opened from.
  const TVelDataInfo* target = TargetSchema() && TargetSchema()->Datas().Count() > 0 ? TargetSchema()->Datas().Default() : nullptr;
  return CallAttendance(
      *this,
      [&](Tcio_atm_special& atm, QVariant& rows) {
        return atm.GenDailyAttend(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rows);
      },
      target ? target->TableName() : QString());
}

// ---- 考勤工资计算 --------------------------------------------------------------------

bool TfrmAtmSalaryCalc::ConfirmBeforeCapture() {
  TVelPeriodManager periods;
  periods.SetGlobalParamstr(GlobalParamstr());
  periods.Refresh();
  return periods.ShowPeriodSelectDialog(CaptureText("业务期间"), FPeriodYear, FPeriodNo, FBegDate, FEndDate);
}

void TfrmAtmSalaryCalc::SetPeriod(const QString& Year, const QString& No, const QVariant& Begin, const QVariant& End) {
  FPeriodYear = Year;
  FPeriodNo = No;
  FBegDate = Begin;
  FEndDate = End;
}

void TfrmAtmSalaryCalc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
}

bool TfrmAtmSalaryCalc::GenerateRecord(bool&) {
  TVelParameters& session = SessionParam();
  session.AddParamstr(CaptureParam().Str());
  session.SetValue(QStringLiteral("begdate"), FBegDate);
  session.SetValue(QStringLiteral("enddate"), FEndDate);
  session.SetValue(QStringLiteral("sPeriodYear"), FPeriodYear);
  session.SetValue(QStringLiteral("sPeriodNo"), FPeriodNo);
  return CallAttendance(*this, [&](Tcio_atm_special& atm, QVariant& rows) {
    return atm.CalcSalary(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rows);
  });
}

// ---- 打卡生成 ------------------------------------------------------------------------

bool TfrmAtmCheckInCapture::GenerateRecord(bool&) {
  const TVelRecordsetPtr rows = Grid() ? Grid()->DataSet() : TVelRecordsetPtr();
  const int row = CurrentSourceRow();
  auto text = [&](const char* name) {
    if (!rows || row < 0) return QString();
    // The grid's field of that short name, whatever the table prefix.
    const QString suffix = QLatin1Char('_') + QString::fromLatin1(name);
    for (int f = 0; f < rows->FieldCount(); ++f) {
      const QString field = rows->FieldDef(f).Name;
      if (field.compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0 || field.endsWith(suffix, Qt::CaseInsensitive))
        return rows->TextAt(row, f).trimmed();
    }
    return QString();
  };
  auto moment = [&](const char* name) { return QDateTime::fromString(text(name), QStringLiteral("yyyy-MM-dd hh:mm:ss")); };
  QList<QDateTime> punches{moment("tBegTime")};
  if (text("sCheckInMeans") == CaptureText("两班考勤") && moment("tRestTime").isValid())
    punches << moment("tRestTime") << moment("tRestTime").addSecs(60LL * text("nRestMinute").toInt());
  punches << moment("tEndTime");
  bool all = true;
  for (const QDateTime& at : punches) {
    if (!at.isValid()) {
      all = false;
      continue;
    }
    TVelParameters p;
    p.AddParamstr(CaptureParam().Str());
    p.SetValue(QStringLiteral("sResult"), CaptureText("正常"));
    p.SetValue(QStringLiteral("sStatus"), CaptureText("启用"));
    // Each punch on the day of its own moment: a night shift's off punch
    // falls on the next date.
    p.SetValue(QStringLiteral("dTrxDate"), at.date().toString(Qt::ISODate));
    p.SetValue(QStringLiteral("tTrxTime"), at.time().toString(QStringLiteral("hh:mm:ss")));
    QVariant added;
    if (!InsertTargetRecord(p, added, true)) all = false;
  }
  return all;
}

void RegisterAtmCaptureForms() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TfrmAtmAttendanceGen>();
  r.RegisterClass<TfrmAtmSalaryCalc>();
  r.RegisterClass<TfrmAtmCheckInCapture>();
}
