/*
 * Checks the serial port dialog and its provider, which pass rate, parity, data bits and stop bits
 * around as one settings text. Stored builds such a text for a given rate, and PressOk plays the
 * user and turns the form's result into a modal code. The first test goes through the provider
 * with a queued answer; the second drives the form directly.
 */
#include "VelTestDialogs.h"
#include "editors/VelSerialPortSettings.h"
#include "editors/widgets/sys_serial_port_config_frm.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace SerialPortConfigTest {

QString Stored(const char* Rate) {
  TVelSerialPortSettings s;
  s.Rate = QString::fromUtf8(Rate);
  s.Parity = QStringLiteral("偶数");
  s.DataBit = QStringLiteral("8");
  s.StopBit = QStringLiteral("1");
  return s.Settings();
}

int PressOk(QObject* d) {
  auto* form = qobject_cast<Tfrm_sys_serial_port_config*>(d);
  form->btn_ok->click();
  // A refused OK leaves the form unaccepted and is reported as a cancel.
  return form->result() == QDialog::Accepted ? mrOk : mrCancel;
}

TEST(SerialPortConfig, OpensOnTheStoredSettingsAndReturnsThem) {
  TVelDialogRecorder boxes;
  TVelSerialPortConfig provider;
  provider.SetValue(Stored("9600"));
  QStringList shown;
  boxes.QueueModal([&](QObject* d) {
    auto* form = qobject_cast<Tfrm_sys_serial_port_config*>(d);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("通讯参数配置"));
    shown << form->cboRate->currentText() << form->cboParity->currentText() << form->cboDataBit->currentText()
          << form->cboStopBit->currentText();
    EXPECT_FALSE(form->cboRate->isEditable());
    return PressOk(d);
  });
  ASSERT_TRUE(provider.Execute());
  EXPECT_EQ(shown, QStringList({"9600", "偶数", "8", "1"}));
  EXPECT_EQ(provider.Value(), Stored("9600"));

  // Cancel keeps the value.
  EXPECT_FALSE(provider.Execute());
  // No answer was queued for this second run, and it counts as a cancel.
  EXPECT_EQ(provider.Value(), Stored("9600"));
}

TEST(SerialPortConfig, EmptyBoxesAreRefused) {
  TVelDialogRecorder boxes;
  Tfrm_sys_serial_port_config fresh;
  EXPECT_EQ(fresh.cboRate->currentIndex(), -1);
  EXPECT_EQ(fresh.cboStopBit->currentIndex(), -1);

  // A rate not in the list opens without a rate; OK then asks for one.
  Tfrm_sys_serial_port_config form;
  form.SetSettings(Stored("4800"));
  EXPECT_EQ(form.cboRate->currentIndex(), -1);
  EXPECT_EQ(form.cboParity->currentText(), QStringLiteral("偶数"));
  form.btn_ok->click();
  EXPECT_NE(form.result(), int(QDialog::Accepted));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("请选择波特率。")});

  // Malformed text keeps the boxes as they are.
  form.cboRate->setCurrentIndex(form.cboRate->findText(QStringLiteral("1200")));
  // The tags are left open, so this is not well-formed XML. The 9600 in it must not reach the box,
  // which still shows 1200.
  form.SetSettings(QStringLiteral("<config><rate>9600"));
  EXPECT_EQ(form.cboRate->currentText(), QStringLiteral("1200"));
  form.btn_ok->click();
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

}  // namespace SerialPortConfigTest
