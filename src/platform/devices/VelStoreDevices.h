#pragma once
// The till's devices on a TVelDevicePort: the customer display, the cash
// drawer and the scale, and the till's device settings.
#include <QByteArray>
#include <QString>

class TVelDevicePort;

// The usual command set of a customer display: ESC @ starts, 0x0C clears,
// ESC s n lights one lamp (1 单价, 2 总计, 3 收款, 4 找零; 0 all off), and
// ESC Q A <figure> CR shows a figure.
class TVelCustomerDisplay {
public:
  enum TLamp { dlOff = 0, dlPrice = 1, dlTotal = 2, dlPaid = 3, dlChange = 4 };
  explicit TVelCustomerDisplay(TVelDevicePort& Port) : FPort(Port) {}
  void Initialize();
  void Clear();
  // Lights the lamp and shows the figure with two decimals.
  void Show(TLamp Lamp, double Value);
  static QByteArray InitializeBytes();
  static QByteArray ClearBytes();
  static QByteArray ShowBytes(TLamp Lamp, double Value);

private:
  TVelDevicePort& FPort;
};

// The drawer's kick pulse ESC p 0 25 250, through the receipt printer's port
// or a port of its own.
class TVelCashDrawer {
public:
  explicit TVelCashDrawer(TVelDevicePort& Port) : FPort(Port) {}
  void Open();
  static QByteArray OpenBytes();

private:
  TVelDevicePort& FPort;
};

// A scale sending lines such as "ST,GS,+0001.250kg" (ST stable, US
// unstable; GS gross, NT net; kg or g).
class TVelScale {
public:
  explicit TVelScale(TVelDevicePort& Port) : FPort(Port) {}
  // The first stable weight in kg, or NaN when none came within Msec.
  double ReadStableWeight(int Msec);
  // Parses one line: true with the weight in kg and whether it is stable.
  static bool ParseLine(const QByteArray& Line, double& Kg, bool& Stable);

private:
  TVelDevicePort& FPort;
};

// The till's devices, kept on this machine only ("Devices" section of
// the device settings file), never taken from the server or a call. Each
// device is a TVelDevicePort setting text; empty = none. CardReader is
// "simulated", "serial:<device>[,<device>…]" or "library:<file name>".
struct TVelDeviceSettings {
  QString CardReader;
  QString ReceiptPrinter;
  int PaperWidth = 58;  // 58 or 80 mm
  QString CustomerDisplay;
  QString CashDrawer;
  QString Scale;

  // $VELMOR_DEVICES_FILE, else ~/.config/Velmor/devices.ini.
  static QString DefaultFileName();
  static TVelDeviceSettings Load(const QString& FileName = DefaultFileName());
  void Save(const QString& FileName = DefaultFileName()) const;
};
