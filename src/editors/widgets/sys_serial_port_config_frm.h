#pragma once
// "通讯参数配置": the settings of a serial port (baud rate, parity, data
// bits, stop bits) chosen from four lists, and the data provider that runs
// it for an edit.
#include "editors/VelDataProvider.h"

#include <QDialog>

class QComboBox;
class QPushButton;

class Tfrm_sys_serial_port_config : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_serial_port_config(QWidget* parent = nullptr);

  // The settings text built from the four chosen items.
  QString Settings() const;
  // Selects in each list the item of the text's element (none when the
  // value is not in the list). A text that is no XML or lacks an element
  // leaves the lists not yet reached as they are.
  void SetSettings(const QString& Value);

  QComboBox* cboRate = nullptr;
  QComboBox* cboParity = nullptr;
  QComboBox* cboDataBit = nullptr;
  QComboBox* cboStopBit = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* BitBtn2 = nullptr;

  void accept() override;
};

class TVelSerialPortConfig : public TVelDataProvider {
  VEL_CLASS(TVelSerialPortConfig, TVelDataProvider)

public:
  // Shows the dialog on Value; on OK Value becomes the new settings.
  bool Execute() override;
};
