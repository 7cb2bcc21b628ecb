/*
 * Lets the user pick four port settings from fixed lists and turns them into one settings text and
 * back. The kBoxes table ties each XML element and label to its combo box, and the constructor,
 * SetSettings and accept walk it, so a label and its box stay paired. TVelSerialPortConfig loads
 * its Value into the dialog, runs it, and stores the new text only after OK.
 */
#include "editors/widgets/sys_serial_port_config_frm.h"

#include "base/VelXmlBounds.h"
#include "editors/VelSerialPortSettings.h"
#include "platform/dialogs/VelDialogs.h"

#include <QComboBox>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sys_serial_port_config_frm_cpp {

QComboBox* ListBox(const QStringList& Items, QWidget* Parent) {
  auto* c = new QComboBox(Parent);
  c->setEditable(false);
  c->addItems(Items);
  // Starts with nothing selected, so accept can tell a list that was never set from one with a
  // choice.
  c->setCurrentIndex(-1);
  c->setFixedWidth(100);
  return c;
}

struct TBox {
  const char* Element;
  const char* Label;
  QComboBox* Tfrm_sys_serial_port_config::*Box;
};
const TBox kBoxes[] = {{"rate", "波特率", &Tfrm_sys_serial_port_config::cboRate},
                       {"parity", "校验值", &Tfrm_sys_serial_port_config::cboParity},
                       {"databit", "数据位", &Tfrm_sys_serial_port_config::cboDataBit},
                       {"stopbit", "停止位", &Tfrm_sys_serial_port_config::cboStopBit}};

}  // namespace sys_serial_port_config_frm_cpp

using namespace sys_serial_port_config_frm_cpp;

Tfrm_sys_serial_port_config::Tfrm_sys_serial_port_config(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("通讯参数配置"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* group = new QGroupBox(this);
  auto* grid = new QGridLayout(group);
  // The four boxes must be created before the loop below, which reaches them through the member
  // pointers in kBoxes.
  cboRate = ListBox(TVelSerialPortSettings::Rates(), group);
  cboParity = ListBox(TVelSerialPortSettings::Parities(), group);
  cboDataBit = ListBox(TVelSerialPortSettings::DataBits(), group);
  cboStopBit = ListBox(TVelSerialPortSettings::StopBits(), group);
  for (int i = 0; i < 4; ++i) {
    // Two label and box pairs to a row: entry 3 lands in row 1, with its label in column 2 and its
    // box in column 3.
    grid->addWidget(new QLabel(QString::fromUtf8(kBoxes[i].Label), group), i / 2, (i % 2) * 2);
    grid->addWidget(this->*kBoxes[i].Box, i / 2, (i % 2) * 2 + 1);
  }
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
  // accept is virtual, so the click runs the override with its check for empty boxes.
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  resize(335, 123);
}

QString Tfrm_sys_serial_port_config::Settings() const {
  TVelSerialPortSettings s;
  s.Rate = cboRate->currentText();
  s.Parity = cboParity->currentText();
  s.DataBit = cboDataBit->currentText();
  s.StopBit = cboStopBit->currentText();
  return s.Settings();
}

void Tfrm_sys_serial_port_config::SetSettings(const QString& Value) {
  QDomDocument doc;
  // The bounds check comes before the parser, and a null result from it means no error. Text that
  // fails either step leaves every list untouched.
  if (!VelXmlBoundsError(Value).isNull() || !doc.setContent(Value)) return;
  const QDomElement root = doc.documentElement();
  for (const TBox& b : kBoxes) {
    const QDomElement e = root.firstChildElement(QLatin1String(b.Element));
    if (e.isNull()) return;
    QComboBox* box = this->*b.Box;
    // findText gives -1 for a value that is not in the list. That clears the selection, and accept
    // then asks for this setting by its label.
    box->setCurrentIndex(box->findText(e.text().trimmed(), Qt::MatchExactly));
  }
}

void Tfrm_sys_serial_port_config::accept() {
  // An empty box would store an empty element that no port can use.
  for (const TBox& b : kBoxes)
    if ((this->*b.Box)->currentIndex() < 0) {
      VelDialogs::ShowInfo(QStringLiteral("请选择") + QString::fromUtf8(b.Label) + QStringLiteral("。"));
      return;
    }
  QDialog::accept();
}

bool TVelSerialPortConfig::Execute() {
  Tfrm_sys_serial_port_config dialog;
  dialog.SetSettings(Value());
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  SetValue(dialog.Settings());
  return true;
}
