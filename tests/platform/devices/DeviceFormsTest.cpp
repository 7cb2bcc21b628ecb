// The device windows on Qt's offscreen platform: the simulator's cards
// reach the reader class, and the settings' test buttons reach the
// simulated devices the simulator shows.
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelRFM1Card.h"
#include "platform/devices/VelSimulatedCardReader.h"
#include "platform/devices/widgets/VelDeviceForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Clicks through the simulator and settings windows and checks that the real device classes see
// the effect. The windows and the code under test meet in process-wide simulated devices found by
// name: the simulator window places cards and sets the scale, the settings window's test buttons
// send to the devices, and Refresh shows what arrived. Since these devices outlive a single test,
// the fixture empties their received bytes first and moves the card file to a temporary folder.
// The last test needs no window and decodes receipt and display bytes directly.
class DeviceForms : public ::testing::Test {
protected:
  // Runs once, before the first test of the fixture, so the path is in place before a window
  // opens. The folder is static and stays until the program ends.
  static void SetUpTestSuite() {
    // The process's simulated reader keeps its cards here, not in the
    // user's folder.
    static QTemporaryDir cards;
    qputenv("VELMOR_SIMULATED_CARDS_FILE", cards.filePath(QStringLiteral("cards.json")).toLocal8Bit());
  }
  void SetUp() override {
    for (const QString& name : {VelReceiptPrinterName, VelCashDrawerName, VelCustomerDisplayName})
      VelSimulatedDevice(name).ClearSent();
  }
  // New for each test, unlike the card folder, so a saved settings file cannot reach another test.
  QTemporaryDir FDir;
};

TEST_F(DeviceForms, PlacingACardInTheSimulatorRaisesOnNewCard) {
  Tfrm_dev_simulator simulator;
  // The simulated reader may already hold cards, so the test counts from here. Rows start at 0,
  // which makes this also the row of the card added next.
  const int before = simulator.lst_Cards->count();
  simulator.btn_NewCard->click();
  ASSERT_EQ(simulator.lst_Cards->count(), before + 1);
  // Asks for the process's simulated driver, the one whose cards the window lists, so the window
  // and this reader look at the same state.
  TVelRFM1Card reader(QStringLiteral("A1B2C3D4E5F6"), VelCardReaderDriver(QStringLiteral("simulated")));
  ASSERT_TRUE(reader.TryConnect(115200));
  int arrivals = 0, removals = 0;
  reader.SetOnNewCard([&](TVelRFM1Card*) { ++arrivals; });
  reader.SetOnCardRemoved([&](TVelRFM1Card*) { ++removals; });
  QListWidgetItem* item = simulator.lst_Cards->item(before);
  // Double-clicking puts the card on the reader; doing it again takes it off. The reader class
  // notices neither until Poll runs.
  emit simulator.lst_Cards->itemDoubleClicked(item);
  reader.Poll();
  EXPECT_EQ(arrivals, 1);
  EXPECT_TRUE(simulator.lst_Cards->item(before)->text().contains(QStringLiteral("在读卡器上")));
  // Fetches the item from the list again, so the test does not depend on the earlier pointer
  // outliving a refilled list.
  emit simulator.lst_Cards->itemDoubleClicked(simulator.lst_Cards->item(before));
  reader.Poll();
  EXPECT_EQ(removals, 1);
  // The cards are kept for the next start.
  TVelSimulatedCardReader next;
  // A separate reader object loads the file, which shows that the cards were written to disk and
  // not just held in memory.
  next.LoadCards(qEnvironmentVariable("VELMOR_SIMULATED_CARDS_FILE"));
  EXPECT_EQ(int(next.Cards().size()), before + 1);
}

TEST_F(DeviceForms, EveryTestButtonReachesItsSimulatedDevice) {
  const QString file = FDir.filePath(QStringLiteral("devices.ini"));
  Tfrm_dev_settings settings(nullptr, file);
  EXPECT_EQ(settings.windowTitle(), QStringLiteral("收银设备设置"));
  for (QLineEdit* edit : {settings.edt_CardReader, settings.edt_ReceiptPrinter, settings.edt_CustomerDisplay,
                          settings.edt_CashDrawer, settings.edt_Scale})
    edit->setText(QStringLiteral("simulated"));
  Tfrm_dev_simulator simulator;
  // Shown as 1.250 below: the settings window prints three decimals.
  simulator.edt_Weight->setValue(1.25);

  settings.btn_TestDisplay->click();
  EXPECT_EQ(settings.lbl_Result->text(), QStringLiteral("客显已显示 8888.88。"));
  settings.btn_TestDrawer->click();
  EXPECT_EQ(settings.lbl_Result->text(), QStringLiteral("钱箱已打开。"));
  settings.btn_TestPrinter->click();
  EXPECT_EQ(settings.lbl_Result->text(), QStringLiteral("测试页已发送。"));
  settings.btn_TestScale->click();
  EXPECT_EQ(settings.lbl_Result->text(), QStringLiteral("重量：1.250 千克"));
  settings.btn_TestReader->click();
  EXPECT_TRUE(settings.lbl_Result->text().startsWith(QStringLiteral("读卡器已连接"))) << settings.lbl_Result->text().toStdString();

  // The window shows what the devices have received as of this call.
  simulator.Refresh();
  EXPECT_EQ(simulator.lbl_DisplayFigure->text(), QStringLiteral("8888.88"));
  EXPECT_EQ(simulator.lbl_DisplayLamp->text(), QStringLiteral("● 总计"));
  EXPECT_EQ(simulator.lbl_DrawerState->text(), QStringLiteral("打开，已打开 1 次"));
  // Closing changes the state but not the count of openings.
  simulator.btn_CloseDrawer->click();
  EXPECT_EQ(simulator.lbl_DrawerState->text(), QStringLiteral("关闭，已打开 1 次"));
  const QString receipt = simulator.mmo_Receipt->toPlainText();
  EXPECT_TRUE(receipt.contains(QStringLiteral("打印测试页"))) << receipt.toStdString();
  EXPECT_TRUE(receipt.contains(QStringLiteral("每行 32 字符")));
  EXPECT_TRUE(receipt.contains(QStringLiteral("✂")));

  // An unsteady scale gives no reading; a reader behind a pseudo-terminal
  // answers through the serial back-end.
  simulator.chk_Stable->setChecked(false);
  // The scale still sends, but its weight is marked as not stable, which counts as no reading.
  settings.btn_TestScale->click();
  EXPECT_EQ(settings.lbl_Result->text(), QStringLiteral("电子秤没有返回稳定的读数。"));
  settings.edt_CardReader->setText(QStringLiteral("simulated-serial"));
  settings.btn_TestReader->click();
  EXPECT_TRUE(settings.lbl_Result->text().startsWith(QStringLiteral("读卡器已连接"))) << settings.lbl_Result->text().toStdString();
  settings.edt_CardReader->setText(QStringLiteral("serial:/nonexistent/ttyVEL3"));
  settings.btn_TestReader->click();
  EXPECT_EQ(settings.lbl_Result->text(), QStringLiteral("连接读卡器失败。"));

  // The second entry is the 80 mm paper; the receipt above was printed at 32 characters per line
  // before this change.
  settings.cbx_PaperWidth->setCurrentIndex(1);
  settings.btn_OK->click();
  const TVelDeviceSettings saved = TVelDeviceSettings::Load(file);
  // The reader setting is saved as typed, although its test has just failed.
  EXPECT_EQ(saved.CardReader, QStringLiteral("serial:/nonexistent/ttyVEL3"));
  EXPECT_EQ(saved.Scale, QStringLiteral("simulated"));
  EXPECT_EQ(saved.PaperWidth, 80);
}

TEST(DeviceBytes, TheReceiptIsDecodedWithItsCut) {
  // The length is given because these are raw command bytes; the calls below that contain a zero
  // byte would be cut short without one.
  QByteArray bytes("\x1b@\x1c&\x1d!\x11", 7);
  bytes += QStringEncoder("GB18030").encode(QStringLiteral("中性笔"));
  const char rest[] = "\n\x1d!\x00 2 x 1.50\n\x1dVB\x00";
  // Leaves out just the terminator the compiler adds. The zero bytes inside the array, one of them
  // the last byte of the cut command, stay in.
  bytes += QByteArray(rest, sizeof rest - 1);
  bytes += QByteArray("\x1bp\x00\x19\xfa", 5);
  // Commands for start, character set and size leave no trace, the cut becomes the line with the
  // scissors, and the drawer pulse is counted separately.
  EXPECT_EQ(VelDecodeReceipt(bytes), QStringLiteral("中性笔\n 2 x 1.50\n✂--------------------------------\n"));
  EXPECT_EQ(VelCountDrawerPulses(bytes), 1);
  int lamp = -1;
  QString figure;
  // Two figures follow each other with a clear in between; the later one wins, so lamp 1 with 1.50
  // gives way to lamp 4 with 70.03.
  VelDecodeDisplay(QByteArray("\x1b@\x1bs1\x1bQA" "1.50\r\x0c\x1bs4\x1bQA" "70.03\r"), lamp, figure);
  EXPECT_EQ(lamp, 4);
  EXPECT_EQ(figure, QStringLiteral("70.03"));
}

}  // namespace
