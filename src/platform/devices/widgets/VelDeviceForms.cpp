/*
 * Builds two windows: a dialog that edits and saves the device settings, and a window that plays
 * the part of the devices. In the dialog, each test button builds a device from the text now in
 * the boxes, saved or not, and goes through one wrapper that puts the result or the error text in
 * a label. The simulator reads back the logs of bytes sent to the simulated devices and redraws
 * from them on a timer, while its scale tab feeds readings the other way. Open or shut for the
 * drawer is worked out from a pulse count kept outside the window.
 */
#include "platform/devices/widgets/VelDeviceForms.h"

#include "base/VelError.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelRFM1Card.h"
#include "platform/devices/VelSimulatedCardReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// ---- Tfrm_dev_settings -----------------------------------------------------

Tfrm_dev_settings::Tfrm_dev_settings(QWidget* Parent, QString FileName) : QDialog(Parent), FFileName(std::move(FileName)) {
  setWindowTitle(QStringLiteral("收银设备设置"));
  setObjectName(QStringLiteral("frm_dev_settings"));
  auto* form = new QFormLayout;
  // Edit and Test are references to the member pointers, so each call creates the widgets and
  // stores them in the members. Anything that touches such a box, the later placeholder changes
  // included, must come after its row call.
  auto row = [&](const QString& Caption, QLineEdit*& Edit, QPushButton*& Test, const QString& TestCaption) {
    Edit = new QLineEdit(this);
    Edit->setPlaceholderText(QStringLiteral("simulated / serial:/dev/ttyUSB0,9600,N,8,1 / tcp:host:9100 / file:/dev/usb/lp0"));
    Test = new QPushButton(TestCaption, this);
    auto* line = new QHBoxLayout;
    line->addWidget(Edit, 1);
    line->addWidget(Test);
    form->addRow(Caption, line);
  };
  row(QStringLiteral("读卡器"), edt_CardReader, btn_TestReader, QStringLiteral("连接读卡器"));
  edt_CardReader->setPlaceholderText(QStringLiteral("simulated / serial:/dev/ttyUSB0 / library:libreader.so"));
  row(QStringLiteral("小票打印机"), edt_ReceiptPrinter, btn_TestPrinter, QStringLiteral("打印测试页"));
  cbx_PaperWidth = new QComboBox(this);
  // Settings() turns the item text into the number and SetSettings() picks by position, so the
  // items must stay plain numbers in this order.
  cbx_PaperWidth->addItems({QStringLiteral("58"), QStringLiteral("80")});
  form->addRow(QStringLiteral("纸宽(毫米)"), cbx_PaperWidth);
  row(QStringLiteral("钱箱"), edt_CashDrawer, btn_TestDrawer, QStringLiteral("打开钱箱"));
  // Replaces the general hint set by row: an empty box here is a valid choice, which TestDrawer
  // follows by using the printer's port.
  edt_CashDrawer->setPlaceholderText(QStringLiteral("空 = 经小票打印机"));
  row(QStringLiteral("客显"), edt_CustomerDisplay, btn_TestDisplay, QStringLiteral("客显测试"));
  row(QStringLiteral("电子秤"), edt_Scale, btn_TestScale, QStringLiteral("读取重量"));
  lbl_Result = new QLabel(this);
  lbl_Result->setWordWrap(true);
  btn_Simulator = new QPushButton(QStringLiteral("模拟设备"), this);
  btn_OK = new QPushButton(QStringLiteral("确定"), this);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_Simulator);
  buttons->addStretch(1);
  buttons->addWidget(btn_OK);
  buttons->addWidget(btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(lbl_Result);
  layout->addLayout(buttons);
  connect(btn_TestReader, &QPushButton::clicked, this, &Tfrm_dev_settings::TestReader);
  connect(btn_TestPrinter, &QPushButton::clicked, this, &Tfrm_dev_settings::TestPrinter);
  connect(btn_TestDrawer, &QPushButton::clicked, this, &Tfrm_dev_settings::TestDrawer);
  connect(btn_TestDisplay, &QPushButton::clicked, this, &Tfrm_dev_settings::TestDisplay);
  connect(btn_TestScale, &QPushButton::clicked, this, &Tfrm_dev_settings::TestScale);
  connect(btn_Simulator, &QPushButton::clicked, this, [this] { Tfrm_dev_simulator::ShowSimulator(this); });
  connect(btn_OK, &QPushButton::clicked, this, &Tfrm_dev_settings::Apply);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because SetSettings writes straight into the boxes, which must all exist by now.
  SetSettings(TVelDeviceSettings::Load(FFileName));
}

// Collects what the boxes hold now, without checking it. Blanks around an address are trimmed, so
// a box with only spaces counts as empty.
TVelDeviceSettings Tfrm_dev_settings::Settings() const {
  TVelDeviceSettings s;
  s.CardReader = edt_CardReader->text().trimmed();
  s.ReceiptPrinter = edt_ReceiptPrinter->text().trimmed();
  s.PaperWidth = cbx_PaperWidth->currentText().toInt();
  s.CustomerDisplay = edt_CustomerDisplay->text().trimmed();
  s.CashDrawer = edt_CashDrawer->text().trimmed();
  s.Scale = edt_Scale->text().trimmed();
  return s;
}

void Tfrm_dev_settings::SetSettings(const TVelDeviceSettings& Value) {
  edt_CardReader->setText(Value.CardReader);
  edt_ReceiptPrinter->setText(Value.ReceiptPrinter);
  // Any width other than 80 falls back to the first item. A loaded 76, for example, shows as 58
  // and is saved as 58 on OK.
  cbx_PaperWidth->setCurrentIndex(Value.PaperWidth == 80 ? 1 : 0);
  edt_CustomerDisplay->setText(Value.CustomerDisplay);
  edt_CashDrawer->setText(Value.CashDrawer);
  edt_Scale->setText(Value.Scale);
}

void Tfrm_dev_settings::Apply() {
  try {
    // Save comes before accept: if it throws, accept is skipped and the dialog stays open with the
    // typed values.
    Settings().Save(FFileName);
    accept();
  } catch (const EVelError& e) {
    lbl_Result->setText(e.Message());
  }
}

// Shared frame of the five tests. A test returns its success text or throws EVelError, and either
// ends up in lbl_Result; only that type is caught here, so a test should report its failures with
// it.
void Tfrm_dev_settings::Run(const std::function<QString()>& Test) {
  try {
    lbl_Result->setText(Test());
  } catch (const EVelError& e) {
    lbl_Result->setText(e.Message());
  }
}

QByteArray Tfrm_dev_settings::TestPage(int PaperWidth) {
  // Width 80 gives 48 columns and every other value 32. The dashes fill exactly one line of that
  // length, so a wrapped or short rule on paper shows that the chosen width does not fit the
  // printer.
  const int columns = PaperWidth == 80 ? 48 : 32;
  // The Chinese text goes out as GB18030 bytes; the dashes and line feeds are plain ASCII, which
  // is the same in that encoding, and need no conversion.
  QStringEncoder gb18030("GB18030");
  QByteArray page("\x1b@\x1c&", 4);
  page += gb18030.encode(QStringLiteral("打印测试页")) + '\n';
  page += QByteArray(columns, '-') + '\n';
  page += gb18030.encode(QStringLiteral("纸宽 %1 毫米，每行 %2 字符").arg(PaperWidth).arg(columns)) + '\n';
  // The length is given because the last byte is zero: built from a plain C string, the array
  // would end before it and the command would be sent one byte short.
  page += QByteArray("\n\n\x1d\x56\x42\x00", 6);
  return page;
}

void Tfrm_dev_settings::TestReader() {
  Run([this] {
    TVelRFM1Card reader(QStringLiteral("FFFFFFFFFFFF"), VelCardReaderDriver(edt_CardReader->text()));
    // A refused connection comes back as false, not as an exception, so it is turned into
    // EVelError for Run to show.
    if (!reader.TryConnect(115200)) throw EVelError(QStringLiteral("连接读卡器失败。"));
    reader.Beep();
    return QStringLiteral("读卡器已连接：端口 %1，%2。").arg(reader.Port()).arg(reader.Version());
  });
}

void Tfrm_dev_settings::TestPrinter() {
  Run([this] {
    TVelDevicePort port(VelReceiptPrinterName, edt_ReceiptPrinter->text());
    port.Write(TestPage(cbx_PaperWidth->currentText().toInt()));
    // Says only that the write did not throw; whether the page came out has to be seen at the
    // printer.
    return QStringLiteral("测试页已发送。");
  });
}

void Tfrm_dev_settings::TestDrawer() {
  Run([this] {
    const QString own = edt_CashDrawer->text().trimmed();
    // Name and address are switched together: with no drawer address, the pulse goes out under the
    // printer's name to the printer's address. With the simulator this puts it in the printer's
    // log, which is why DrawerPulses counts both logs.
    TVelDevicePort port(own.isEmpty() ? VelReceiptPrinterName : VelCashDrawerName,
                        own.isEmpty() ? edt_ReceiptPrinter->text() : own);
    TVelCashDrawer(port).Open();
    return QStringLiteral("钱箱已打开。");
  });
}

void Tfrm_dev_settings::TestDisplay() {
  Run([this] {
    TVelDevicePort port(VelCustomerDisplayName, edt_CustomerDisplay->text());
    TVelCustomerDisplay display(port);
    display.Initialize();
    display.Show(TVelCustomerDisplay::dlTotal, 8888.88);
    return QStringLiteral("客显已显示 8888.88。");
  });
}

void Tfrm_dev_settings::TestScale() {
  Run([this] {
    TVelDevicePort port(VelScaleName, edt_Scale->text());
    const double kg = TVelScale(port).ReadStableWeight(3000);
    // NaN stands for no stable reading. It must be caught before the text is built, or it would be
    // shown as a weight.
    if (std::isnan(kg)) throw EVelError(QStringLiteral("电子秤没有返回稳定的读数。"));
    return QStringLiteral("重量：%1 千克").arg(kg, 0, 'f', 3);
  });
}

// ---- Tfrm_dev_simulator ----------------------------------------------------

namespace VelDeviceFormsImpl {

// The QPointer turns null by itself when the window is deleted on closing, so ShowSimulator can
// tell a closed window from a live one and build a new one.
QPointer<Tfrm_dev_simulator>& TheSimulator() {
  static QPointer<Tfrm_dev_simulator> simulator;
  return simulator;
}

// Sums both logs, as a drawer may be opened through its own port or through the receipt printer.
// The sum can fall when a log is cleared, which Refresh allows for.
int DrawerPulses() {
  return VelCountDrawerPulses(VelSimulatedDevice(VelCashDrawerName).Sent()) +
         VelCountDrawerPulses(VelSimulatedDevice(VelReceiptPrinterName).Sent());
}

// The pulses counted when the drawer was last shut by hand: it stands open
// after any later one, whether the simulator was open then or not.
int& DrawerShutAt() {
  static int shutAt = 0;
  return shutAt;
}

// An unknown lamp number gives an empty caption; 0 means no lamp, and Refresh does not ask for its
// caption.
QString LampCaption(int Lamp) {
  switch (Lamp) {
    case 1: return QStringLiteral("单价");
    case 2: return QStringLiteral("总计");
    case 3: return QStringLiteral("收款");
    case 4: return QStringLiteral("找零");
    default: return QString();
  }
}

}  // namespace VelDeviceFormsImpl

using namespace VelDeviceFormsImpl;

Tfrm_dev_simulator::Tfrm_dev_simulator(QWidget* Parent) : QWidget(Parent, Qt::Window) {
  setWindowTitle(QStringLiteral("模拟设备"));
  setObjectName(QStringLiteral("frm_dev_simulator"));
  pgc_Devices = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgc_Devices);

  auto* reader = new QWidget(pgc_Devices);
  lst_Cards = new QListWidget(reader);
  btn_NewCard = new QPushButton(QStringLiteral("新卡"), reader);
  auto* readerLayout = new QVBoxLayout(reader);
  readerLayout->addWidget(new QLabel(QStringLiteral("双击放上或取走会员卡。"), reader));
  readerLayout->addWidget(lst_Cards, 1);
  readerLayout->addWidget(btn_NewCard);
  pgc_Devices->addTab(reader, QStringLiteral("读卡器"));

  auto* display = new QWidget(pgc_Devices);
  lbl_DisplayFigure = new QLabel(display);
  QFont big = lbl_DisplayFigure->font();
  big.setPointSize(big.pointSize() * 3);
  lbl_DisplayFigure->setFont(big);
  lbl_DisplayLamp = new QLabel(display);
  auto* displayLayout = new QVBoxLayout(display);
  displayLayout->addWidget(lbl_DisplayFigure);
  displayLayout->addWidget(lbl_DisplayLamp);
  displayLayout->addStretch(1);
  pgc_Devices->addTab(display, QStringLiteral("客显"));

  auto* drawer = new QWidget(pgc_Devices);
  lbl_DrawerState = new QLabel(drawer);
  btn_CloseDrawer = new QPushButton(QStringLiteral("关上钱箱"), drawer);
  auto* drawerLayout = new QVBoxLayout(drawer);
  drawerLayout->addWidget(lbl_DrawerState);
  drawerLayout->addWidget(btn_CloseDrawer);
  drawerLayout->addStretch(1);
  pgc_Devices->addTab(drawer, QStringLiteral("钱箱"));

  auto* receipt = new QWidget(pgc_Devices);
  mmo_Receipt = new QPlainTextEdit(receipt);
  mmo_Receipt->setReadOnly(true);
  btn_ClearReceipt = new QPushButton(QStringLiteral("清空"), receipt);
  auto* receiptLayout = new QVBoxLayout(receipt);
  receiptLayout->addWidget(mmo_Receipt, 1);
  receiptLayout->addWidget(btn_ClearReceipt);
  pgc_Devices->addTab(receipt, QStringLiteral("小票"));

  auto* scale = new QWidget(pgc_Devices);
  edt_Weight = new QDoubleSpinBox(scale);
  // Set before the range, because the spin box rounds its limits to its decimals: with the default
  // two, 999.999 would become 1000.
  edt_Weight->setDecimals(3);
  edt_Weight->setRange(0, 999.999);
  edt_Weight->setSuffix(QStringLiteral(" kg"));
  chk_Stable = new QCheckBox(QStringLiteral("稳定"), scale);
  chk_Stable->setChecked(true);
  auto* scaleLayout = new QVBoxLayout(scale);
  scaleLayout->addWidget(edt_Weight);
  scaleLayout->addWidget(chk_Stable);
  scaleLayout->addStretch(1);
  pgc_Devices->addTab(scale, QStringLiteral("电子秤"));

  connect(lst_Cards, &QListWidget::itemDoubleClicked, this, &Tfrm_dev_simulator::ToggleCard);
  connect(btn_NewCard, &QPushButton::clicked, this, [this] {
    VelSimulatedCardReader()->NewCard();
    Refresh();
  });
  connect(btn_CloseDrawer, &QPushButton::clicked, this, [this] {
    // Shutting the drawer only notes the current count and leaves the logs alone, so the total of
    // openings stays on show.
    DrawerShutAt() = DrawerPulses();
    Refresh();
  });
  connect(btn_ClearReceipt, &QPushButton::clicked, this, [this] {
    // The printer's log may hold drawer pulses too, so clearing the receipt can also lower the
    // drawer count.
    VelSimulatedDevice(VelReceiptPrinterName).ClearSent();
    Refresh();
  });
  connect(edt_Weight, &QDoubleSpinBox::valueChanged, this, &Tfrm_dev_simulator::ScaleChanged);
  connect(chk_Stable, &QCheckBox::toggled, this, &Tfrm_dev_simulator::ScaleChanged);
  // The signals fire only on a change, so this first call gives the scale its reading of 0.000
  // before anyone edits the weight.
  ScaleChanged();
  // The devices are written from the till's windows; a light poll keeps
  // the tabs current without hooks into every writer.
  FRefresh = new QTimer(this);
  FRefresh->setInterval(300);
  connect(FRefresh, &QTimer::timeout, this, &Tfrm_dev_simulator::Refresh);
  FRefresh->start();
  // Fills the tabs at once instead of leaving them blank until the first tick.
  Refresh();
  resize(420, 480);
}

// Takes the line source away, so the simulated scale stops sending the last weight once the window
// is gone.
Tfrm_dev_simulator::~Tfrm_dev_simulator() { VelSimulatedDevice(VelScaleName).SetLineSource({}); }

Tfrm_dev_simulator* Tfrm_dev_simulator::ShowSimulator(QWidget* Beside) {
  auto& simulator = TheSimulator();
  if (!simulator) {
    // Made without a parent, so closing or deleting the window it was opened from does not take it
    // along.
    simulator = new Tfrm_dev_simulator(nullptr);
    simulator->setAttribute(Qt::WA_DeleteOnClose);
    // Placed 8 pixels to the right of the caller's top-level window, only when newly made; a
    // simulator already open stays where the user moved it.
    if (Beside) {
      const QWidget* top = Beside->window();
      simulator->move(top->frameGeometry().topRight() + QPoint(8, 0));
    }
  }
  simulator->show();
  simulator->raise();
  return simulator;
}

void Tfrm_dev_simulator::ScaleChanged() {
  const double kg = edt_Weight->value();
  const bool stable = chk_Stable->isChecked();
  // Weight and state are captured by value, so the source never reaches into the widgets and each
  // change has to install a new one. The number is padded with zeros to nine characters: a stable
  // 1.25 gives "ST,GS,+00001.250kg", and the same weight unstable starts with "US".
  VelSimulatedDevice(VelScaleName).SetLineSource([kg, stable] {
    return QByteArray(stable ? "ST" : "US") + ",GS," + (kg < 0 ? "-" : "+") +
           QByteArray::number(std::fabs(kg), 'f', 3).rightJustified(9, '0') + "kg";
  });
}

void Tfrm_dev_simulator::ToggleCard(QListWidgetItem* Item) {
  if (!Item) return;
  auto reader = VelSimulatedCardReader();
  // The serial was stored in the item by Refresh; the visible text is not parsed.
  const std::uint32_t serial = Item->data(Qt::UserRole).toUInt();
  if (reader->PlacedSerial() == serial)
    reader->Remove();
  else
    reader->Place(serial);
  Refresh();
}

void Tfrm_dev_simulator::Refresh() {
  auto reader = VelSimulatedCardReader();
  const std::uint32_t placed = reader->PlacedSerial();
  const auto cards = reader->Cards();
  // Rows are rebuilt only when the number of cards changes. Clearing on every tick would drop the
  // user's selection several times a second and could delete a row in the middle of a double
  // click.
  if (lst_Cards->count() != int(cards.size())) {
    lst_Cards->clear();
    for (const auto& card : cards) {
      // Giving the list as parent both appends the item and hands over its ownership.
      auto* item = new QListWidgetItem(lst_Cards);
      item->setData(Qt::UserRole, uint(card.Serial));
    }
  }
  // The texts are renewed on each pass, since a card can be issued, placed or removed without the
  // count changing.
  for (int i = 0; i < lst_Cards->count(); ++i) {
    auto* item = lst_Cards->item(i);
    const std::uint32_t serial = item->data(Qt::UserRole).toUInt();
    // A card counts as issued once the first six bytes of its block 7 are no longer all FF.
    const bool issued = reader->Block(serial, 7).left(6) != QByteArray::fromHex("ffffffffffff");
    item->setText(QStringLiteral("%1  %2%3")
                      .arg(serial, 8, 16, QLatin1Char('0'))
                      .arg(issued ? QStringLiteral("已开卡") : QStringLiteral("新卡"))
                      .arg(serial == placed ? QStringLiteral("  ◀ 在读卡器上") : QString()));
  }
  // With lamp 0 and an empty figure to start from, both labels stay empty unless decoding the log
  // yields something.
  int lamp = 0;
  QString figure;
  VelDecodeDisplay(VelSimulatedDevice(VelCustomerDisplayName).Sent(), lamp, figure);
  lbl_DisplayFigure->setText(figure);
  lbl_DisplayLamp->setText(lamp ? QStringLiteral("● %1").arg(LampCaption(lamp)) : QString());
  const int pulses = DrawerPulses();
  // A cleared device log counts from 0 again.
  if (DrawerShutAt() > pulses) DrawerShutAt() = pulses;
  lbl_DrawerState->setText(QStringLiteral("%1，已打开 %2 次")
                               .arg(pulses > DrawerShutAt() ? QStringLiteral("打开") : QStringLiteral("关闭"))
                               .arg(pulses));
  const QString receipt = VelDecodeReceipt(VelSimulatedDevice(VelReceiptPrinterName).Sent());
  // Setting the text resets the cursor, selection and scroll position, so it is done only when the
  // receipt differs; otherwise nobody could scroll or copy between ticks.
  if (mmo_Receipt->toPlainText() != receipt) mmo_Receipt->setPlainText(receipt);
}
