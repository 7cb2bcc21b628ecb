#pragma once
// The till's device windows. Tfrm_dev_settings ("收银设备设置") edits the
// local device settings and tests each device; Tfrm_dev_simulator ("模拟设备")
// shows what the simulated devices were sent and holds the simulated cards.
#include "platform/devices/VelStoreDevices.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

class Tfrm_dev_settings : public QDialog {
  Q_OBJECT

public:
  // FileName is the settings file (TVelDeviceSettings::DefaultFileName()).
  explicit Tfrm_dev_settings(QWidget* Parent = nullptr, QString FileName = TVelDeviceSettings::DefaultFileName());

  QLineEdit* edt_CardReader;
  QLineEdit* edt_ReceiptPrinter;
  QComboBox* cbx_PaperWidth;
  QLineEdit* edt_CustomerDisplay;
  QLineEdit* edt_CashDrawer;
  QLineEdit* edt_Scale;
  QPushButton* btn_TestReader;   // 连接读卡器
  QPushButton* btn_TestPrinter;  // 打印测试页
  QPushButton* btn_TestDrawer;   // 打开钱箱
  QPushButton* btn_TestDisplay;  // 客显测试
  QPushButton* btn_TestScale;    // 读取重量
  QPushButton* btn_Simulator;    // 模拟设备
  QPushButton* btn_OK;
  QPushButton* btn_Cancel;
  // The outcome of the last test.
  QLabel* lbl_Result;

  TVelDeviceSettings Settings() const;
  void SetSettings(const TVelDeviceSettings& Value);
  // Saves and closes; a file that cannot be written is shown in lbl_Result.
  void Apply();

  // The page a test prints.
  static QByteArray TestPage(int PaperWidth);

private:
  void TestReader();
  void TestPrinter();
  void TestDrawer();
  void TestDisplay();
  void TestScale();
  void Run(const std::function<QString()>& Test);

  QString FFileName;
};

class Tfrm_dev_simulator : public QWidget {
  Q_OBJECT

public:
  explicit Tfrm_dev_simulator(QWidget* Parent = nullptr);
  ~Tfrm_dev_simulator() override;
  // The one simulator window, made on first use and shown.
  static Tfrm_dev_simulator* ShowSimulator(QWidget* Beside = nullptr);

  QTabWidget* pgc_Devices;
  // 读卡器
  QListWidget* lst_Cards;
  QPushButton* btn_NewCard;
  // 客显
  QLabel* lbl_DisplayFigure;
  QLabel* lbl_DisplayLamp;
  // 钱箱
  QLabel* lbl_DrawerState;
  QPushButton* btn_CloseDrawer;
  // 小票
  QPlainTextEdit* mmo_Receipt;
  QPushButton* btn_ClearReceipt;
  // 电子秤
  QDoubleSpinBox* edt_Weight;
  QCheckBox* chk_Stable;

  // Places the card of that row, or takes it away when it lies on the reader.
  void ToggleCard(QListWidgetItem* Item);
  void Refresh();

private:
  void ScaleChanged();

  QTimer* FRefresh;
};
