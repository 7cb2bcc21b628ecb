#pragma once
// A pseudo-terminal pair in raw mode for serial-device tests: the program
// under test opens Name (the slave side), the test plays the device on
// Master. Header-only.
#include <QString>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

struct TVelTestPty {
  TVelTestPty() {
    char name[256] = {};
    EXPECT_EQ(openpty(&Master, &Slave, name, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(Slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(Slave, TCSANOW, &raw);
    Name = QString::fromLocal8Bit(name);
  }
  ~TVelTestPty() {
    ::close(Master);
    ::close(Slave);
  }
  TVelTestPty(const TVelTestPty&) = delete;
  TVelTestPty& operator=(const TVelTestPty&) = delete;

  int Master = -1, Slave = -1;
  QString Name;
};
