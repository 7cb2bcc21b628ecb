#pragma once
// The till's devices on a TVelDevicePort: the customer display, the cash
// drawer and the scale, and the till's device settings.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class IVelCardReaderDriver;
class TVelDevicePort;
class TVelSimulatedCardReader;

// The devices' names: captions in messages and the simulated devices' names.
inline const QString VelReceiptPrinterName = QStringLiteral("小票打印机");
inline const QString VelCashDrawerName = QStringLiteral("钱箱");
inline const QString VelCustomerDisplayName = QStringLiteral("客显");
inline const QString VelScaleName = QStringLiteral("电子秤");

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
// ReceiptPrinter may also be a printer printed through pages: "printer"
// (the default one), "printer:<name>" or "pdf:<file>".
struct TVelDeviceSettings {
  QString CardReader;
  QString ReceiptPrinter;
  int PaperWidth = 58;  // 58 or 80 mm
  QString CustomerDisplay;
  QString CashDrawer;
  QString Scale;
  // Folders searched first for a handheld terminal's "interface.txt"
  // (a folder standing for the terminal's drive); a relative folder is
  // taken below the program folder. In the file: folders between "," (or
  // ";" inside quotes).
  QStringList TerminalRoots;

  // $VELMOR_DEVICES_FILE, else ~/.config/Velmor/devices.ini.
  static QString DefaultFileName();
  // devices.ini beside the program: the values a till starts with before
  // it has a file of its own.
  static QString StagedFileName();
  // A missing file reads the staged one, else the defaults.
  static TVelDeviceSettings Load(const QString& FileName = DefaultFileName());
  void Save(const QString& FileName = DefaultFileName()) const;
};

// The simulated card reader of this process; its cards are kept in
// $VELMOR_SIMULATED_CARDS_FILE, else ~/.config/Velmor/simulated-cards.json,
// and saved after every change.
std::shared_ptr<TVelSimulatedCardReader> VelSimulatedCardReader();
// The reader a CardReader setting names: "simulated"; "simulated-serial"
// (the simulated reader behind a pseudo-terminal, through the serial
// back-end); "serial" or "serial:<device>[,<device>…]"; "library:<file name>"
// (from the Plugins folder). Empty is "serial".
std::shared_ptr<IVelCardReaderDriver> VelCardReaderDriver(const QString& Setting);

// What the simulated devices show, decoded from the bytes they were sent.
// The receipt: text in GB18030 with one line per LF, commands dropped and a
// cut shown as a line of scissors.
QString VelDecodeReceipt(const QByteArray& Bytes);
// The display: the last lit lamp (0 when none) and the last figure shown.
void VelDecodeDisplay(const QByteArray& Bytes, int& Lamp, QString& Figure);
// How many drawer pulses the bytes hold.
int VelCountDrawerPulses(const QByteArray& Bytes);
