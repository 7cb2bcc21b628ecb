#pragma once
// Measurement of production tasks:
// - Tmea_manufacture_measure ("计量"): the task is chosen in the data
//   selection of the task function the button's Session attribute names;
//   its measuring device (sEquipment, sPort, sParameter) is read through
//   the measuring-device plug-in in "计量", and every 确定 stores one
//   measurement (nMakeQty, sRefno = the task's number) while the window
//   stays open.
// - Tmea_manufacture_confirm ("确认..."): the selected measurements not yet
//   "确认" are confirmed by the business server (mea_special.Confirm).
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "runtime/widgets/VelActionButton.h"

#include <functional>
#include <memory>

class QPushButton;
class Tcio_sys_data;
class TVelFloatEdit;

// "计量": one reading of the device on entering the quantity; 确定 (or
// Enter in it) hands the quantity to Action; 取消 closes.
class Tfrm_mea_manufacture_measure : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_mea_manufacture_measure(QWidget* AOwner = nullptr);

  QString Port, Parameter;
  // The device's name, for the message of a failed reading.
  QString Equipment;
  std::function<bool(QObject* Sender)> Action;
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // The port number ("COM3" → 3) and the device settings ("9600,E,8,1")
  // of Port and Parameter; the messages "错误的端口号：" + port and
  // "错误的串口通讯参数定义。" when they cannot be read.
  void FormInit();
  int ComPort() const { return FComPort; }
  const QString& ComSettings() const { return FComSettings; }
  // One reading into the quantity: empty when the port or settings are
  // unusable, or (with "计量设备“…”没有返回读数。") when the device gave
  // none. A missing plug-in raises its message.
  void TakeReading();
  // Hands a quantity to Action; an empty quantity stores nothing.
  void btn_okClick();

  TVelFloatEdit* edt_nMakeQty;
  QPushButton* btn_ok;
  QPushButton* BitBtn2;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TVelParameters FGlobalParam;
  int FComPort = 0;
  QString FComSettings;
};

class Tmea_manufacture_measure : public TVelActionButton {
  VEL_CLASS(Tmea_manufacture_measure, TVelActionButton)
public:
  Tmea_manufacture_measure();
  ~Tmea_manufacture_measure() override;
  TVelActionResult Execute(QVariant& rec) override;
  // Stores one measurement of the task; false (the window stays open).
  bool SaveMeasurement(QObject* Sender);

  // The chosen task's values (short names).
  QVariant RetParamstr;

protected:
  bool GetEnabled() const override { return true; }
  // The task chosen in the task function's data selection; false when none was.
  virtual bool ChooseTask();

private:
  std::unique_ptr<Tcio_sys_data> cio_sys_data;
  Tfrm_mea_manufacture_measure* Measure = nullptr;
};

class Tmea_manufacture_confirm : public TVelActionButton {
  VEL_CLASS(Tmea_manufacture_confirm, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
