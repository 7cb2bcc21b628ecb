// The measuring-device plug-in as the program loads it from its Plugins
// folder: a scale on a pseudo-terminal answers the reading request with a
// line, a garbled line or nothing (past the plug-in's time-out); the
// simulated scale of the port map; a missing plug-in file.
#include "VelTestFolders.h"
#include "VelTestPty.h"
#include "base/VelError.h"
#include "platform/devices/VelMeterPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A scale on the master side of a pseudo-terminal: waits for "R\r\n" and
// answers Reply (nothing when it is empty).
class TFakeScale {
public:
  explicit TFakeScale(QByteArray Reply) : FReply(std::move(Reply)) {
    FThread = std::thread([this] {
      QByteArray got;
      while (!got.contains("R\r\n")) {
        pollfd p{FPty.Master, POLLIN, 0};
        if (::poll(&p, 1, 4000) <= 0) return;
        char chunk[64];
        const ssize_t n = ::read(FPty.Master, chunk, sizeof chunk);
        if (n <= 0) return;
        got.append(chunk, n);
      }
      FAsked = true;
      if (!FReply.isEmpty()) (void)!::write(FPty.Master, FReply.constData(), size_t(FReply.size()));
    });
  }
  ~TFakeScale() {
    if (FThread.joinable()) FThread.join();
  }
  const QString& Name() const { return FPty.Name; }
  bool Asked() {
    if (FThread.joinable()) FThread.join();
    return FAsked;
  }

private:
  QByteArray FReply;
  TVelTestPty FPty;
  std::thread FThread;
  bool FAsked = false;
};

class MeterPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPlugins = QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins");
    QDir().mkpath(FPlugins);
    QFile::remove(TVelMeterPlugin::FileName());
    ASSERT_TRUE(QFile::copy(VelTestStageDir() + QStringLiteral("/Plugins/libwexmeter.so"), TVelMeterPlugin::FileName()));
  }
  void TearDown() override {
    QFile::remove(FPlugins + QStringLiteral("/wexmeter.ini"));
    QFile::remove(TVelMeterPlugin::FileName());
  }
  // The port map: COM5 on Device.
  void MapCom5(const QString& Device) {
    QFile ini(FPlugins + QStringLiteral("/wexmeter.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&ini) << "[Ports]\nCOM5=" << Device << "\n";
  }
  QString FPlugins;
};

TEST_F(MeterPluginTest, AScaleOnASerialLineIsReadOnce) {
  struct Case {
    const char* What;
    QByteArray Reply;
    double Reading;  // NaN: none
  } const cases[] = {
      {"a reading", "12.50\r\n", 12.5},
      {"a negative reading", "-0.75\r\n", -0.75},
      {"a garbled line", "12,5kg?\r\n", std::nan("")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    TFakeScale scale(k.Reply);
    MapCom5(scale.Name());
    const double reading = TVelMeterPlugin::Read(5, QStringLiteral("9600,N,8,1"));
    EXPECT_TRUE(scale.Asked());
    if (std::isnan(k.Reading))
      EXPECT_TRUE(std::isnan(reading)) << reading;
    else
      EXPECT_DOUBLE_EQ(reading, k.Reading);
  }
}

TEST_F(MeterPluginTest, ASilentScaleGivesNoReadingAfterTheTimeOut) {
  TFakeScale scale{QByteArray()};
  MapCom5(scale.Name());
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(std::isnan(TVelMeterPlugin::Read(5, QStringLiteral("9600,N,8,1"))));
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(MeterPluginTest, TheSimulatedScaleAndAMissingPlugIn) {
  MapCom5(QStringLiteral("simulated"));
  EXPECT_DOUBLE_EQ(TVelMeterPlugin::Read(5, QStringLiteral("9600,E,8,1")), 12.35);
  // A port without an entry and no such device: no reading.
  EXPECT_TRUE(std::isnan(TVelMeterPlugin::Read(250, QStringLiteral("9600,E,8,1"))));
  QFile::remove(TVelMeterPlugin::FileName());
  try {
    TVelMeterPlugin::Read(5, QStringLiteral("9600,E,8,1"));
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("找不到文件“%1”").arg(TVelMeterPlugin::FileName()));
  }
}

}  // namespace
