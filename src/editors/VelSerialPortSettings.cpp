/*
 * Keeps four serial line choices as plain text and converts them to and from XML, to a short
 * device text and onto a QSerialPort. Reading the XML stores whatever words it finds; they are
 * judged only when they are turned into a parity letter or applied to a port. The parity words tie
 * the conversions together: their position in the list is the index into the letters and into the
 * QSerialPort values, so the three must change together.
 */
#include "editors/VelSerialPortSettings.h"

#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "core/VelConfiguration.h"

#include <QDomDocument>
#include <QSerialPort>

const QStringList& TVelSerialPortSettings::Rates() {
  static const QStringList l{"110", "300", "600", "1200", "2400", "9600", "14000", "19200"};
  return l;
}

const QStringList& TVelSerialPortSettings::Parities() {
  static const QStringList l{QStringLiteral("偶数"), QStringLiteral("标记"), QStringLiteral("缺省"),
                             QStringLiteral("奇数"), QStringLiteral("空格")};
  return l;
}

const QStringList& TVelSerialPortSettings::DataBits() {
  static const QStringList l{"4", "5", "6", "7", "8"};
  return l;
}

const QStringList& TVelSerialPortSettings::StopBits() {
  static const QStringList l{"1", "1.5", "2"};
  return l;
}

QString TVelSerialPortSettings::Settings() const {
  QDomDocument doc;
  doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                  QStringLiteral("version=\"1.0\" encoding=\"GB2312\"")));
  QDomElement root = doc.createElement(QStringLiteral("config"));
  doc.appendChild(root);
  const std::pair<const char*, const QString*> items[] = {
      {"rate", &Rate}, {"parity", &Parity}, {"databit", &DataBit}, {"stopbit", &StopBit}};
  for (const auto& [name, value] : items) {
    QDomElement e = doc.createElement(QLatin1String(name));
    e.appendChild(doc.createTextNode(*value));
    root.appendChild(e);
  }
  // An indent of -1 adds no whitespace at all. The result is still a QString: the declared
  // encoding is only text here, and whoever writes the bytes has to match it.
  return doc.toString(-1);
}

bool TVelSerialPortSettings::SetSettings(const QString& Text) {
  QDomDocument doc;
  // A null error means the text is within bounds. A refused text never reaches the parser, and no
  // member has changed yet.
  if (!VelXmlBoundsError(Text).isNull() || !doc.setContent(Text)) return false;
  const QDomElement root = doc.documentElement();
  const std::pair<const char*, QString*> items[] = {
      {"rate", &Rate}, {"parity", &Parity}, {"databit", &DataBit}, {"stopbit", &StopBit}};
  for (const auto& [name, value] : items) {
    const QDomElement e = root.firstChildElement(QLatin1String(name));
    // Elements are looked up in the order above, so without "databit" the new rate and parity are
    // already stored. An element that is present but empty is accepted and stores "".
    if (e.isNull()) return false;
    *value = e.text().trimmed();
  }
  return true;
}

QString TVelSerialPortSettings::ParityLetter(const QString& Parity) {
  // Same order as Parities(): "奇数" is at index 3 and gives "O", "缺省" at index 2 gives "N".
  static const char* letters[] = {"E", "M", "N", "O", "S"};
  const int i = int(Parities().indexOf(Parity));
  return QLatin1String(i < 0 ? "N" : letters[i]);
}

QString TVelSerialPortSettings::DeviceText() const {
  return Rate + u',' + ParityLetter(Parity) + u',' + DataBit + u',' + StopBit;
}

void TVelSerialPortSettings::ApplyTo(QSerialPort& Port) const {
  bool ok = false;
  const int rate = Rate.toInt(&ok);
  // Rates() is not consulted: "115200" passes although the list lacks it, while "abc", "0" and
  // "-5" raise.
  if (!ok || rate <= 0) throw EVelError(QStringLiteral("串口不支持波特率“%1”。").arg(Rate));
  static const QSerialPort::Parity parities[] = {QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                 QSerialPort::NoParity, QSerialPort::OddParity,
                                                 QSerialPort::SpaceParity};
  const int p = int(Parities().indexOf(Parity));
  if (p < 0) throw EVelError(QStringLiteral("串口不支持校验值“%1”。").arg(Parity));
  // QSerialPort begins at five data bits, so the choice "4" can be stored and put in the device
  // text but raises here.
  QSerialPort::DataBits dataBits;
  if (DataBit == QLatin1String("5")) dataBits = QSerialPort::Data5;
  else if (DataBit == QLatin1String("6")) dataBits = QSerialPort::Data6;
  else if (DataBit == QLatin1String("7")) dataBits = QSerialPort::Data7;
  else if (DataBit == QLatin1String("8")) dataBits = QSerialPort::Data8;
  else throw EVelError(QStringLiteral("串口不支持数据位“%1”。").arg(DataBit));
  // 1.5 stop bits exist only on some Windows drivers; a Linux port cannot
  // set them.
  QSerialPort::StopBits stopBits;
  if (StopBit == QLatin1String("1")) stopBits = QSerialPort::OneStop;
  else if (StopBit == QLatin1String("2")) stopBits = QSerialPort::TwoStop;
  else throw EVelError(QStringLiteral("串口不支持停止位“%1”。").arg(StopBit));
  // QSerialPort only remembers settings while it is closed and hands them to the driver on
  // opening, so these calls mostly fail on an open port.
  const auto check = [&](bool done, const QString& what) {
    if (!done) throw EVelError(QStringLiteral("串口 %1 无法设置%2：%3").arg(Port.portName(), what, Port.errorString()));
  };
  check(Port.setBaudRate(rate), QStringLiteral("波特率“%1”").arg(Rate));
  check(Port.setParity(parities[p]), QStringLiteral("校验值“%1”").arg(Parity));
  check(Port.setDataBits(dataBits), QStringLiteral("数据位“%1”").arg(DataBit));
  check(Port.setStopBits(stopBits), QStringLiteral("停止位“%1”").arg(StopBit));
}
