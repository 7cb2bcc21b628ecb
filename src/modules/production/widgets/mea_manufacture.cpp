/*
 * Stores quantities read from a measuring device and confirms stored measurements. The measuring
 * action lets the user choose a task, copies its values into SessionParam and opens a modal window
 * with the task's port settings. In the window, Enter takes a reading and the OK button calls back
 * into SaveMeasurement, which inserts a row and adds it to the grid. The window and the data proxy
 * exist only while that dialog runs. The confirming action goes through the selected rows and
 * sends each one not yet confirmed to its own proxy.
 */
#include "modules/production/widgets/mea_manufacture.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "controls/VelWindowBehaviour.h"
#include "core/cio_mea_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "editors/VelSerialPortSettings.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/devices/VelMeterPlugin.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/sys_lookup_frm.h"

#include <QEvent>
#include <QPushButton>
#include <cmath>

namespace MeaManufactureImpl {

QString Mt(const char* utf8) { return QString::fromUtf8(utf8); }
void Info(const QString& text) { VelDialogs::MessageBox(text, Mt("信息"), TVelMsgIcon::Information, mbOK); }

const char* const kTable = "mea_manufacture";
const char* const kConfirmed = "确认";

}  // namespace MeaManufactureImpl

using MeaManufactureImpl::Mt;

// ---- 计量 ----------------------------------------------------------------------

Tfrm_mea_manufacture_measure::Tfrm_mea_manufacture_measure(QWidget* AOwner) : TVelDialogForm(AOwner) {
  setWindowTitle(Mt("计量"));
  setObjectName(Mt("frm_mea_manufacture_measure"));
  SetClientSize(this, 300, 110);
  edt_nMakeQty = new TVelFloatEdit(this);
  edt_nMakeQty->setObjectName(Mt("edt_nMakeQty"));
  edt_nMakeQty->_EditLabel()->SetCaption(Mt("计量数量"));
  edt_nMakeQty->Set_LabelPosition(lpLeft);
  edt_nMakeQty->SetBounds(90, 20, 180, edt_nMakeQty->height());
  MakeBevel(this, Mt("Bevel1"), QRect(10, 60, 280, 2));
  btn_ok = new QPushButton(Mt("确定"), this);
  btn_ok->setObjectName(Mt("btn_ok"));
  btn_ok->setGeometry(130, 74, 75, 25);
  BitBtn2 = MakeCancelButton(this, Mt("BitBtn2"), 211, 74);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  RouteEnterToButton(edt_nMakeQty, btn_ok);
  // Qt calls the most recently installed event filter first, so the form sees Enter ahead of
  // filters put on the edit earlier.
  edt_nMakeQty->installEventFilter(this);
  setTabOrder(edt_nMakeQty, btn_ok);
}

// Needs Port and Parameter to be set beforehand. Port 0 or empty settings mark the device as
// unusable, and TakeReading then does not touch it.
void Tfrm_mea_manufacture_measure::FormInit() {
  FComPort = 0;
  FComSettings.clear();
  const QString port = Port.trimmed();
  // "COM3" gives 3 and "com12" gives 12, while "COMx" converts to 0 and is reported below.
  if (port.size() >= 4 && port.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0) FComPort = port.mid(3).toInt();
  // A bad port does not end the method, so faulty settings are reported in the same run.
  if (FComPort <= 0) {
    FComPort = 0;
    MeaManufactureImpl::Info(Mt("错误的端口号：") + Port);
  }
  TVelSerialPortSettings settings;
  if (!settings.SetSettings(Parameter) || settings.Rate.trimmed().isEmpty()) {
    MeaManufactureImpl::Info(Mt("错误的串口通讯参数定义。"));
    return;
  }
  FComSettings = settings.DeviceText();
}

void Tfrm_mea_manufacture_measure::TakeReading() {
  // Emptied first, so that a failed reading cannot leave the previous quantity behind to be stored
  // again.
  edt_nMakeQty->Set_Value(QVariant());
  if (FComPort == 0 || FComSettings.isEmpty()) return;
  const double reading = TVelMeterPlugin::Read(FComPort, FComSettings);
  // NaN is how a missing reading arrives; a reading of 0 is a value and is shown.
  if (std::isnan(reading)) {
    MeaManufactureImpl::Info(Mt("计量设备“%1”没有返回读数。").arg(Equipment));
    return;
  }
  edt_nMakeQty->Set_Value(reading);
}

void Tfrm_mea_manufacture_measure::btn_okClick() {
  // An empty edit is ignored without a message, but a quantity of 0 passes. The window is not
  // closed here.
  if (VarIsEmptyOrNull(edt_nMakeQty->_Value()) || edt_nMakeQty->_Value().toString().isEmpty()) return;
  if (Action) Action(this);
}

// Device errors are caught on the spot, because an exception should not travel through Qt's event
// dispatch. The event then goes on to the inherited filter, so taking a reading does not swallow
// the Enter key.
bool Tfrm_mea_manufacture_measure::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edt_nMakeQty && VelIsEnterEvent(Event)) {
    try {
      TakeReading();
    } catch (const EVelError& e) {
      VelDialogs::MessageBox(e.Message(), Mt("错误"), TVelMsgIcon::Error, mbOK);
    }
  }
  return TVelDialogForm::eventFilter(Watched, Event);
}

// ---- the measuring action --------------------------------------------------------

Tmea_manufacture_measure::Tmea_manufacture_measure() = default;
Tmea_manufacture_measure::~Tmea_manufacture_measure() = default;

// The action's Session text names the function whose records are offered. Without it there is
// nothing to choose from, and Execute stops.
bool Tmea_manufacture_measure::ChooseTask() {
  const QString taskFunction = ActionInfo().Session().trimmed();
  if (taskFunction.isEmpty()) return false;
  TVelParameters global(GlobalParamstr());
  global.SetValue(Mt("功能信息.功能名称"), taskFunction);
  return SelectDataDefault(global.Str(), QString(), false, RetParamstr);
}

TVelActionResult Tmea_manufacture_measure::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Drops the task chosen in an earlier run before a new choice is made.
  RetParamstr = QVariant();
  if (!ChooseTask()) return result;
  // The task's values without its row's own ids.
  SessionParam.Clear();
  const TVelParameters task(RetParamstr);
  static const QStringList ids{QStringLiteral("rid"), QStringLiteral("vid"), QStringLiteral("orderno"), QStringLiteral("hSeqStamp"),
                               QStringLiteral("sStatus")};
  // Names are compared without regard to case, so "RID" is left out as well as "rid". The
  // measurement becomes a row of its own and must not carry the task's ids or status.
  for (int i = 0, n = task.Count(); i < n; ++i)
    if (!ids.contains(task.GetName(i), Qt::CaseInsensitive)) SessionParam.SetValue(task.GetName(i), task.GetValueAt(i));
  // The task's voucher number becomes the measurement's reference number.
  SessionParam.SetValue(Mt("sRefno"), SessionParam.GetValue(Mt("sVocno")));
  const QString equipment = SessionParam.GetValue(Mt("sEquipment")).toString().trimmed();
  if (equipment.isEmpty()) {
    MeaManufactureImpl::Info(Mt("当前任务未定义计量设备名称。"));
    return result;
  }
  if (SessionParam.GetValue(Mt("sPort")).toString().trimmed().isEmpty()) {
    MeaManufactureImpl::Info(Mt("未定义计量设备 %1 的通讯端口。").arg(equipment));
    return result;
  }
  if (SessionParam.GetValue(Mt("sParameter")).toString().trimmed().isEmpty()) {
    MeaManufactureImpl::Info(Mt("未定义计量设备 %1 的通讯参数。").arg(equipment));
    return result;
  }
  // The proxy and the Measure pointer must both be set before the window runs, since
  // SaveMeasurement works with them. They are cleared after it closes because the window is a
  // local object.
  cio_sys_data = std::make_unique<Tcio_sys_data>(GlobalParam.GetValue(Mt("帐套信息.帐套位置")).toString());
  Tfrm_mea_manufacture_measure window;
  Measure = &window;
  window.SetGlobalParamstr(GlobalParamstr());
  window.Action = [this](QObject* Sender) { return SaveMeasurement(Sender); };
  window.Port = SessionParam.GetValue(Mt("sPort")).toString();
  window.Parameter = SessionParam.GetValue(Mt("sParameter")).toString();
  window.Equipment = equipment;
  // Comes after Port and Parameter are assigned, as it parses both.
  window.FormInit();
  VelDialogs::ExecModal(&window);
  Measure = nullptr;
  cio_sys_data.reset();
  return result;
}

// Runs once for each accepted OK click and inserts a new row each time. SessionParam keeps the
// task's values between clicks; only the quantity is read afresh from the window.
bool Tmea_manufacture_measure::SaveMeasurement(QObject* Sender) {
  Q_UNUSED(Sender);
  if (!Measure || !cio_sys_data) return false;
  SessionParam.SetValue(Mt("iRecno"), QVariant());
  SessionParam.SetValue(Mt("hSheet"), QVariant());
  SessionParam.SetValue(Mt("nMakeQty"), Measure->edt_nMakeQty->_Value());
  SessionParam.SetValue(Mt("会话信息.操作表名"), QString::fromLatin1(MeaManufactureImpl::kTable));
  SessionParam.SetValue(Mt("会话信息.操作名称"), Mt("增加"));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // The insert is evaluated first, so the measurement is stored even without a grid; the grid only
  // decides whether the new row is shown.
  if (cio_sys_data->insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1 && DBGrid())
    DBGrid()->GridAppendRecord(rstrs);
  // Returned after a successful insert too. The OK handler ignores it and leaves the window open
  // for the next measurement.
  return false;
}

// ---- 确认 ------------------------------------------------------------------------

TVelActionResult Tmea_manufacture_confirm::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  const TVelRecordsetPtr data = DBGrid()->GridDataSet();
  const QVector<TVelBookmark> rows = VelActionSelectedRows(*this);
  // Grid columns carry the table as a prefix, for example mea_manufacture_sStatus.
  const QString statusField = table + Mt("_sStatus");
  Tcio_mea_special proxy(GlobalParam.GetValue(Mt("帐套信息.帐套位置")).toString());
  ExecuteWithProgress(Mt("确认..."), rows.size(), [&](TVelProgressIndicator* Progress, QObject*) {
    int done = 0;
    for (const TVelBookmark bookmark : rows) {
      // Checked between rows, so stopping keeps the confirmations already made.
      if (Progress && Progress->Abort()) break;
      ++done;
      if (Progress) Progress->SetText(Mt("正在进行计量确认 (%1 / %2)").arg(done).arg(rows.size()));
      // The bookmark is resolved to a view row on each pass, and a row no longer in the view is
      // passed over.
      const int row = data->ViewRowOf(bookmark);
      if (row < 0) continue;
      const int status = data->FieldIndex(statusField);
      // Rows already confirmed are not sent again but still advance the progress.
      if (status >= 0 && data->ValueAt(row, status).toString().trimmed() == Mt(MeaManufactureImpl::kConfirmed)) {
        if (Progress) Progress->StepIt();
        continue;
      }
      RecordParam.SetStr(GetRecordsetRowParamStr(*data, row, QString()));
      SessionParam.SetStr(GetRecordsetRowParamStr(*data, row, table));
      SessionParam.SetValue(Mt("会话信息.操作表名"), table);
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      // The cell changes only after the proxy reports success. Without a status column the
      // confirmation is still sent and only the cell update is left out.
      if (proxy.Confirm(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1 && status >= 0)
        data->SetCellValue(row, status, Mt(MeaManufactureImpl::kConfirmed));
      if (Progress) Progress->StepIt();
    }
  });
  return result;
}
