// The store devices' bytes over a pseudo-terminal pair and over a loopback
// TCP connection, the scale's lines and the till's device settings.
#include "base/VelError.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"

#include "VelTestPty.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a device: a pty master or an accepted TCP connection.
class TFarEnd {
public:
  // The fixture deletes the ends through this base class.
  virtual ~TFarEnd() = default;
  // The text a TVelDevicePort needs to reach this end.
  virtual QString Setting() = 0;
  // Call it after the port is opened. A pseudo-terminal is connected from the start, so the
  // default does nothing.
  virtual void Accept() {}
  // What arrived within Msec (stops once Want bytes are in).
  virtual QByteArray Received(qsizetype Want, int Msec = 1000) = 0;
  // Plays the device's part, for instance a scale sending its lines.
  virtual void Send(const QByteArray& Bytes) = 0;
};

class TPtyEnd : public TFarEnd {
public:
  QString Setting() override { return QStringLiteral("serial:%1,9600,N,8,1").arg(FPty.Name); }
  // Msec limits each wait, not the whole call. The result can be shorter than Want after a
  // time-out, and longer when one read brings more.
  QByteArray Received(qsizetype Want, int Msec) override {
    QByteArray got;
    while (got.size() < Want) {
      pollfd p{FPty.Master, POLLIN, 0};
      if (::poll(&p, 1, Msec) <= 0) break;
      char chunk[256];
      const ssize_t n = ::read(FPty.Master, chunk, sizeof chunk);
      if (n <= 0) break;
      got.append(chunk, n);
    }
    return got;
  }
  void Send(const QByteArray& Bytes) override { EXPECT_EQ(::write(FPty.Master, Bytes.constData(), size_t(Bytes.size())), Bytes.size()); }

private:
  TVelTestPty FPty;
};

class TTcpEnd : public TFarEnd {
public:
  // Port 0 lets the system choose a free one; Setting() then asks the server which it was.
  TTcpEnd() { EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0)); }
  QString Setting() override { return QStringLiteral("tcp:127.0.0.1:%1").arg(FServer.serverPort()); }
  // Takes the connection the port has made and keeps it, so repeated calls from Received and Send
  // do no harm.
  void Accept() override {
    if (FSocket) return;
    FServer.waitForNewConnection(2000);
    FSocket = FServer.nextPendingConnection();
    ASSERT_NE(FSocket, nullptr);
  }
  QByteArray Received(qsizetype Want, int Msec) override {
    Accept();
    // Reads what is already buffered first: waitForReadyRead reports new data and would wait in
    // vain for bytes that came earlier.
    QByteArray got = FSocket->readAll();
    while (got.size() < Want && FSocket->waitForReadyRead(Msec)) got.append(FSocket->readAll());
    return got;
  }
  void Send(const QByteArray& Bytes) override {
    Accept();
    FSocket->write(Bytes);
    // write() just fills Qt's buffer. With no event loop running here, this wait is what sends the
    // bytes.
    FSocket->waitForBytesWritten(1000);
  }

private:
  QTcpServer FServer;
  // Belongs to FServer, as sockets from nextPendingConnection do, so it is not deleted here.
  QTcpSocket* FSocket = nullptr;
};

enum class TLink { Pty, Tcp };

class StoreDevices : public ::testing::TestWithParam<TLink> {
protected:
  void SetUp() override {
    if (GetParam() == TLink::Pty)
      FEnd = std::make_unique<TPtyEnd>();
    else
      FEnd = std::make_unique<TTcpEnd>();
  }
  std::unique_ptr<TFarEnd> FEnd;
};

// Sends through the real port and compares what comes out at the far end, so both the command
// bytes and the link are tested.
TEST_P(StoreDevices, CommandBytesReachTheDevice) {
  TVelDevicePort port(QStringLiteral("客显"), FEnd->Setting());
  port.Open();
  // Comes after Open, because a TCP client must have connected before there is something to
  // accept.
  FEnd->Accept();
  TVelCustomerDisplay display(port);
  // The drawer hangs on the same port as the display, so their bytes arrive in one stream, in the
  // order of the calls.
  TVelCashDrawer drawer(port);
  struct TCase {
    const char* Name;
    std::function<void()> Send;
    // Amounts go out with two decimals and a point: 9.9 as 9.90, 100 as 100.00. The drawer command
    // contains a zero byte and therefore needs its length.
    QByteArray Want;
  } cases[] = {
      {"start", [&] { display.Initialize(); }, QByteArray("\x1b@", 2)},
      {"clear", [&] { display.Clear(); }, QByteArray("\x0c", 1)},
      {"price", [&] { display.Show(TVelCustomerDisplay::dlPrice, 9.9); }, QByteArray("\x1bs1\x1bQA" "9.90\r")},
      {"total", [&] { display.Show(TVelCustomerDisplay::dlTotal, 29.97); }, QByteArray("\x1bs2\x1bQA" "29.97\r")},
      {"paid", [&] { display.Show(TVelCustomerDisplay::dlPaid, 100); }, QByteArray("\x1bs3\x1bQA" "100.00\r")},
      {"change", [&] { display.Show(TVelCustomerDisplay::dlChange, 70.03); }, QByteArray("\x1bs4\x1bQA" "70.03\r")},
      {"lamps off", [&] { display.Show(TVelCustomerDisplay::dlOff, 0); }, QByteArray("\x1bs0\x1bQA" "0.00\r")},
      {"drawer", [&] { drawer.Open(); }, QByteArray("\x1bp\x00\x19\xfa", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Send();
    // Compared as hex so that a failure prints readable control bytes.
    EXPECT_EQ(FEnd->Received(c.Want.size()).toHex(' '), c.Want.toHex(' '));
  }
}

TEST_P(StoreDevices, TheScaleGivesTheFirstStableWeight) {
  TVelDevicePort port(QStringLiteral("电子秤"), FEnd->Setting());
  port.Open();
  FEnd->Accept();
  TVelScale scale(port);
  // Four lines in one go: an unstable weight and noise to be skipped, then 1250 g, which is 1.25
  // kg, and a second stable weight.
  FEnd->Send("US,GS,+0001.100kg\r\nnoise\r\nST,NT,+0001250g\r\nST,GS,+0002.000kg\r\n");
  EXPECT_DOUBLE_EQ(scale.ReadStableWeight(1000), 1.25);
  // The 2 kg line arrived together with the first, so the scale must keep what it has not used yet
  // for the next call.
  EXPECT_DOUBLE_EQ(scale.ReadStableWeight(1000), 2.0);
  FEnd->Send("US,GS,+0003.000kg\r\n");
  // An unstable weight alone never counts; after the 300 ms the result is NaN.
  EXPECT_TRUE(std::isnan(scale.ReadStableWeight(300)));
}

INSTANTIATE_TEST_SUITE_P(Links, StoreDevices, ::testing::Values(TLink::Pty, TLink::Tcp),
                         [](const auto& info) { return info.param == TLink::Pty ? std::string("Pty") : std::string("Tcp"); });

TEST(DevicePort, ScaleLines) {
  struct TCase {
    const char* Line;
    bool Ok;
    // Always kilograms, so the 750 g line is expected as 0.75. Unused when Ok is false.
    double Kg;
    // ST gives true and US false. An unstable line is still a valid one, unlike a line in pounds,
    // with an unknown status, without a weight or with letters for digits.
    bool Stable;
  } cases[] = {{"ST,GS,+0001.250kg", true, 1.25, true}, {"US,GS,+0001.250kg", true, 1.25, false},
               {"ST,NT,-0000.500kg", true, -0.5, true}, {"ST,GS,+0000750g", true, 0.75, true},
               {"ST,GS,+0001.250lb", false, 0, false},  {"XX,GS,+0001.250kg", false, 0, false},
               {"ST,GS", false, 0, false},              {"ST,GS,abckg", false, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    double kg = 0;
    bool stable = false;
    EXPECT_EQ(TVelScale::ParseLine(c.Line, kg, stable), c.Ok);
    // After a refused line the two results carry no meaning, so they are not compared.
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(kg, c.Kg);
      EXPECT_EQ(stable, c.Stable);
    }
  }
}

TEST(DevicePort, BadSettingsAndAbsentDevicesAreReported) {
  struct TCase {
    const char* Setting;
    const char* Message;
  } cases[] = {{"usb:/dev/x", "设备“小票打印机”设置有误：usb:/dev/x"},
               {"tcp:127.0.0.1", "设备“小票打印机”设置有误：tcp:127.0.0.1"},
               {"serial:/dev/ttyS0,fast", "设备“小票打印机”设置有误：serial:/dev/ttyS0,fast"},
               {"serial:/dev/ttyS0,9600,X,8,1", "设备“小票打印机”设置有误：serial:/dev/ttyS0,9600,X,8,1"},
               {"file:/nonexistent/folder/lp0", "设备“小票打印机”没有响应。"},
               {"serial:/nonexistent/ttyVEL9,9600,N,8,1", "设备“小票打印机”没有响应。"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    // Building a port with a bad setting raises nothing, or the error would escape the try below;
    // it comes with the first use.
    TVelDevicePort port(QStringLiteral("小票打印机"), QString::fromUtf8(c.Setting));
    try {
      // Write is called without Open, so the port has to open itself and report a failure from
      // here. A bad setting is quoted in the message, an absent device is named.
      port.Write("x");
      ADD_FAILURE();
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
  }
  // Nobody listening on a closed port.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  // The number of a port that was free a moment ago; once the probe is closed, a connection to it
  // should be refused.
  const quint16 closed = probe.serverPort();
  probe.close();
  TVelDevicePort port(QStringLiteral("钱箱"), QStringLiteral("tcp:127.0.0.1:%1").arg(closed));
  EXPECT_THROW(port.Open(), EVelError);
}

TEST(DevicePort, ADeviceThatTakesNothingIsReportedAfterTwoSeconds) {
  TPtyEnd end;  // nobody reads the far end: the pty fills up
  TVelDevicePort port(QStringLiteral("小票打印机"), end.Setting());
  port.Open();
  QElapsedTimer clock;
  clock.start();
  try {
    // 4 MiB is far more than a pseudo-terminal buffers, so the write gets stuck partway and has to
    // give up by itself.
    port.Write(QByteArray(4 * 1024 * 1024, 'x'));
    ADD_FAILURE() << "the write should not have finished";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("设备“小票打印机”没有响应。"));
  }
  // The limits leave a little room below two seconds for timer rounding and more above for a busy
  // machine.
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_LT(clock.elapsed(), 4000);
}

TEST(DevicePort, AFileDeviceAndASimulatedOneTakeTheBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lp0"));
  {
    // The scope closes the port before the file is read, so the bytes are in it by then.
    TVelDevicePort port(QStringLiteral("小票打印机"), QStringLiteral("file:") + path);
    TVelCashDrawer(port).Open();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), TVelCashDrawer::OpenBytes());
  // Simulated devices are kept by name for the whole process, so bytes from earlier use are
  // dropped first.
  VelSimulatedDevice(QStringLiteral("测试钱箱")).ClearSent();
  // The port finds its simulated device by the name given here, the same one used to read Sent()
  // below.
  TVelDevicePort simulated(QStringLiteral("测试钱箱"), QStringLiteral("simulated"));
  TVelCashDrawer(simulated).Open();
  EXPECT_EQ(VelSimulatedDevice(QStringLiteral("测试钱箱")).Sent(), TVelCashDrawer::OpenBytes());
  TVelDevicePort scalePort(QStringLiteral("测试秤"), QStringLiteral("simulated"));
  // The source stands in for the serial line. Its text has no line end, unlike what a real scale
  // sends.
  VelSimulatedDevice(QStringLiteral("测试秤")).SetLineSource([] { return QByteArray("ST,GS,+0000.420kg"); });
  EXPECT_DOUBLE_EQ(TVelScale(scalePort).ReadStableWeight(100), 0.42);
  // Without a source no line arrives, so the read ends in NaN. It also leaves the device without a
  // callback for later users.
  VelSimulatedDevice(QStringLiteral("测试秤")).SetLineSource({});
  EXPECT_TRUE(std::isnan(TVelScale(scalePort).ReadStableWeight(100)));
}

TEST(DeviceSettings, AreKeptInTheirFile) {
  QTemporaryDir dir;
  // Neither the file nor its folder exists yet: Load has to cope with that and give defaults, and
  // Save has to create the folder.
  const QString file = dir.filePath(QStringLiteral("Velmor/devices.ini"));
  TVelDeviceSettings empty = TVelDeviceSettings::Load(file);
  EXPECT_EQ(empty.PaperWidth, 58);
  EXPECT_TRUE(empty.CardReader.isEmpty());
  TVelDeviceSettings s;
  s.CardReader = QStringLiteral("simulated");
  s.ReceiptPrinter = QStringLiteral("tcp:192.168.1.20:9100");
  // Differs from the default of 58, so finding 80 again proves that the value came from the file.
  s.PaperWidth = 80;
  s.CustomerDisplay = QStringLiteral("serial:/dev/ttyUSB1,2400,N,8,1");
  s.CashDrawer = QStringLiteral("simulated");
  s.Scale = QStringLiteral("serial:/dev/ttyUSB2,9600,N,8,1");
  s.Save(file);
  const TVelDeviceSettings back = TVelDeviceSettings::Load(file);
  EXPECT_EQ(back.CardReader, s.CardReader);
  EXPECT_EQ(back.ReceiptPrinter, s.ReceiptPrinter);
  EXPECT_EQ(back.PaperWidth, 80);
  EXPECT_EQ(back.CustomerDisplay, s.CustomerDisplay);
  EXPECT_EQ(back.CashDrawer, s.CashDrawer);
  EXPECT_EQ(back.Scale, s.Scale);
}

}  // namespace
